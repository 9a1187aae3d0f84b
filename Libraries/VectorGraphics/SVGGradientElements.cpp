/*
 * Reads gradient elements and their stops from the document reader into plain objects that brushes
 * later use. The base constructor takes the shared attributes and then moves the reader through
 * the child nodes, building a stop from each stop element. The derived constructors run after that
 * and add the geometry lengths, with a default text for each one left out.
 */
#include "Libraries/VectorGraphics/SVGGradientElements.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
namespace
{
// Returns the text after the first colon untrimmed. The flag tells a missing colon from an empty
// value: "stop-color:" is found and yields an empty string, which then replaces the attribute's
// value.
std::u16string ValueAfterColon(const std::u16string& part, bool& found)
{
    const size_t colon = part.find(u':');
    found = colon != std::u16string::npos;
    if (!found)
    {
        SVGConversionLog::Warning("SVG gradient stop: '" + ToUtf8(part) + "' names a property without a value; it is left out.");
        return std::u16string();
    }
    return part.substr(colon + 1);
}

// The number before any trailing '%' signs.
bool ReadPercentNumber(std::u16string_view text, float& value, bool& percent)
{
    // Every trailing sign is dropped, so "50%%" reads as 50 with the percent flag set.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == u'%')
        --end;
    percent = end < text.size();
    return ParseInvariantFloat(text.substr(0, end), value);
}

SVGLength LengthOr(const AttributeList& attributes, const char16_t* name, const char16_t* fallback)
{
    // An attribute that is present but empty gets the fallback too.
    const std::u16string& text = attributes.Get(name);
    return SVGLength(text.empty() ? std::u16string_view(fallback) : std::u16string_view(text));
}
} // namespace

SVGGradientStop::SVGGradientStop(const AttributeList& attributes)
{
    std::u16string colorText = attributes.Get(u"stop-color");
    std::u16string offsetText = attributes.Get(u"offset");
    std::u16string opacityText = attributes.Get(u"stop-opacity");
    const std::u16string& style = attributes.Get(u"style");
    size_t start = 0;
    // Runs one step past the last character so that a final part without a semicolon is handled as
    // well. Style parts are read after the attributes and replace them, and a later part replaces
    // an earlier one of the same name.
    for (size_t i = 0; !style.empty() && i <= style.size(); ++i)
    {
        if (i < style.size() && style[i] != u';')
            continue;
        const std::u16string part = style.substr(start, i - start);
        start = i + 1;
        bool found = false;
        // The name is searched for within the part, so spaces after a semicolon do no harm.
        if (part.find(u"stop-color") != std::u16string::npos)
        {
            std::u16string value = ValueAfterColon(part, found);
            if (found)
                colorText = std::move(value);
        }
        else if (part.find(u"stop-opacity") != std::u16string::npos)
        {
            std::u16string value = ValueAfterColon(part, found);
            if (found)
                opacityText = std::move(value);
        }
        else if (part.find(u"offset") != std::u16string::npos)
        {
            std::u16string value = ValueAfterColon(part, found);
            if (found)
                offsetText = std::move(value);
        }
    }
    // The colour has to be set before the opacity, which replaces the alpha of the parsed paint
    // instead of multiplying it. Both "50%" and "0.5" give 0.5.
    color = SVGPaint(colorText);
    if (!opacityText.empty())
    {
        float alpha = 0.0f;
        bool percent = false;
        if (ReadPercentNumber(opacityText, alpha, percent))
            color.color.a = percent ? alpha * 0.01f : alpha;
        else
            SVGConversionLog::Warning("SVG gradient stop: the opacity '" + ToUtf8(opacityText) + "' is no number; it is left out.");
    }
    const std::u16string_view trimmed = SVGAttributeText::Trim(offsetText);
    if (!trimmed.empty())
    {
        float number = 0.0f;
        bool percent = false;
        // Kept in percent: "25%" and "0.25" both become 25. The brush applies the limits and the
        // rising order.
        if (ReadPercentNumber(trimmed, number, percent))
            offset = percent ? number : number * 100.0f;
        else
            SVGConversionLog::Warning("SVG gradient stop: the offset '" + ToUtf8(trimmed) + "' is no number; it counts as 0.");
    }
}

SVGGradientElement::SVGGradientElement(SVGDocumentReader& documentReader, const SVGNode& node)
    : id(node.attributes.Get(u"id")), reader(&documentReader), attributes(node.attributes)
{
    // Any other value keeps the default of 1, the bounding box; likewise an unknown spread method
    // stays at 1, which the brush turns into padding.
    if (attributes.Get(u"gradientUnits") == u"userSpaceOnUse")
        units = 0;
    transform = SVGTransformList(attributes.Get(u"gradientTransform"));
    const std::u16string& spread = attributes.Get(u"spreadMethod");
    if (spread == u"reflect")
        spreadMethod = 2;
    else if (spread == u"repeat")
        spreadMethod = 3;
    // Only a start node has children to read; for another node the reader must not move, or it
    // would swallow the nodes that follow.
    if (node.type != SVGNodeType::kStart)
        return;
    while (reader->MoveNext())
    {
        const SVGNode* current = reader->Current();
        if (current->type == SVGNodeType::kEnd)
            break;
        // Nodes of other kinds are passed over.
        if (current->kind == SVG_ELEMENT_STOP)
            stops.emplace_back(current->attributes);
    }
}

const SVGGradientStop* SVGGradientElement::GetStop(int32_t index) const
{
    // The pointer leads into the element's own list, so it is valid no longer than the element.
    return index >= 0 && size_t(index) < stops.size() ? &stops[size_t(index)] : nullptr;
}

SVGLinearGradientElement::SVGLinearGradientElement(SVGDocumentReader& reader, const SVGNode& node) : SVGGradientElement(reader, node)
{
    // Read from the element's own attribute list, since the base constructor may already have
    // moved the reader on. The defaults run the gradient horizontally from the left edge to the
    // right.
    x1 = LengthOr(attributes, u"x1", u"0%");
    y1 = LengthOr(attributes, u"y1", u"0%");
    x2 = LengthOr(attributes, u"x2", u"100%");
    y2 = LengthOr(attributes, u"y2", u"0%");
}

SVGRadialGradientElement::SVGRadialGradientElement(SVGDocumentReader& reader, const SVGNode& node) : SVGGradientElement(reader, node)
{
    cx = LengthOr(attributes, u"cx", u"50%");
    cy = LengthOr(attributes, u"cy", u"50%");
    r = LengthOr(attributes, u"r", u"50%");
    // These defaults ignore cx and cy; the radial brush checks the attributes itself and uses the
    // centre for a focal coordinate that was not given.
    fx = LengthOr(attributes, u"fx", u"50%");
    fy = LengthOr(attributes, u"fy", u"50%");
}
} // namespace VectorGraphics
