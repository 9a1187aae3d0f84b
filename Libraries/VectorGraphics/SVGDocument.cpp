#include "Libraries/VectorGraphics/SVGDocument.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <string>

#include "Libraries/VectorGraphics/SVGGradientElements.h"
#include "Libraries/VectorGraphics/SVGShapes.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
namespace
{
int32_t s_GroupNesting = 0;

struct Nesting
{
    Nesting() { ++s_GroupNesting; }
    ~Nesting() { --s_GroupNesting; }
};

// Past a start node whose group is left out: on to its own end node.
void SkipSubtree(SVGDocumentReader& reader)
{
    int32_t open = 1;
    while (open > 0 && reader.MoveNext())
    {
        const SVGNode* node = reader.Current();
        if (node->type == SVGNodeType::kStart)
            ++open;
        else if (node->type == SVGNodeType::kEnd)
            --open;
    }
}

void AddGroup(SVGDocumentReader& reader, SVGElements& elements, const SVGStyleContext& style, const SVGTransformList& inherited)
{
    if (s_GroupNesting >= SVGGroupElement::kMaxNesting)
    {
        SVGConversionLog::Error("SVG document: groups nest more than " + std::to_string(SVGGroupElement::kMaxNesting) + " deep; the inner ones are left out.");
        SkipSubtree(reader);
        return;
    }
    elements.push_back(std::make_unique<SVGGroupElement>(reader, inherited, &style, false));
}
} // namespace

void SVGDocumentReader::ReadChildren(SVGDocumentReader& reader, std::vector<std::unique_ptr<SVGRenderable>>& elements, SVGStyleContext& style,
                                     const SVGTransformList& inherited)
{
    while (!reader.get_isRefused() && reader.MoveNext())
    {
        SVGNode* node = reader.Current();
        if (node->type == SVGNodeType::kEnd)
            return;
        switch (node->kind)
        {
        case SVG_ELEMENT_RECT:
        case SVG_ELEMENT_LINE:
        case SVG_ELEMENT_CIRCLE:
        case SVG_ELEMENT_ELLIPSE:
        case SVG_ELEMENT_POLYLINE:
        case SVG_ELEMENT_POLYGON:
            elements.push_back(std::make_unique<SVGShapeElement>(node->kind, *node, inherited, &style));
            break;
        case SVG_ELEMENT_PATH: elements.push_back(std::make_unique<SVGPathElement>(*node, inherited, &style)); break;
        case SVG_ELEMENT_SVG:
        case SVG_ELEMENT_GROUP:
        case SVG_ELEMENT_SYMBOL:
            if (node->type != SVGNodeType::kLeaf)
                AddGroup(reader, elements, style, inherited);
            break;
        case SVG_ELEMENT_LINEAR_GRADIENT:
        {
            reader.ResolveGradientLink();
            const std::u16string id = reader.Current()->attributes.Get(u"id");
            style.AddLinearGradient(id, std::make_shared<SVGLinearGradientElement>(reader, *reader.Current()));
            break;
        }
        case SVG_ELEMENT_RADIAL_GRADIENT:
        {
            reader.ResolveGradientLink();
            const std::u16string id = reader.Current()->attributes.Get(u"id");
            style.AddRadialGradient(id, std::make_shared<SVGRadialGradientElement>(reader, *reader.Current()));
            break;
        }
        case SVG_ELEMENT_ALTERNATE_RADIAL_GRADIENT:
        {
            reader.ResolveGradientLink();
            const std::u16string id = reader.Current()->attributes.Get(u"id");
            style.AddAlternateRadialGradient(id, std::make_shared<SVGAlternateRadialGradientElement>(reader, *reader.Current()));
            break;
        }
        case SVG_ELEMENT_DEFS:
        case SVG_ELEMENT_ANCHOR:
        case SVG_ELEMENT_SWITCH: ReadChildren(reader, elements, style, inherited); break;
        case SVG_ELEMENT_USE:
            if (reader.ExpandUse())
                AddGroup(reader, elements, style, inherited);
            break;
        case SVG_ELEMENT_STYLE:
            if (node->text)
                style.MergeStyleSheet(*node->text);
            break;
        default: break;
        }
    }
}

SVGGroupElement::SVGGroupElement(SVGDocumentReader& documentReader, const SVGTransformList& inherited, const SVGStyleContext* parentStyle, bool root)
    : SVGTransformable(inherited), reader(&documentReader), style(parentStyle != nullptr ? SVGStyleContext(parentStyle, documentReader.Current()->attributes)
                                                                                            : SVGStyleContext(documentReader.Current()->attributes)),
      isRoot(root)
{
    const Nesting nesting;
    const SVGNode* node = reader->Current();
    attributes = node->attributes;
    name = attributes.Get(u"id");
    NorvaEngine::Rect viewport = style.viewport;
    if (isRoot)
        viewportTransform = RootViewportTransform(attributes, viewport);
    else if (node->kind == SVG_ELEMENT_SVG || node->kind == SVG_ELEMENT_SYMBOL || node->kind == SVG_ELEMENT_USE)
        viewportTransform = NestedViewportTransform(attributes, viewport);
    else
        viewportTransform = ViewportTransform(attributes, viewport, true);
    style.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    SVGTransformList own(attributes.Get(u"transform"));
    own.AppendItem(SVGTransform(viewportTransform));
    SetOwnList(own);
    SVGDocumentReader::ReadChildren(*reader, children, style, get_combinedList());
}

void SVGGroupElement::SetInheritedTransforms(const SVGTransformList& list)
{
    SetInheritedList(list);
    for (const std::unique_ptr<SVGRenderable>& child : children)
        child->SetInheritedTransforms(get_combinedList());
}

SVGDocument::SVGDocument(std::u16string_view text)
{
    SVGConversionLog::Begin();
    SVGTransformable::ResetItemBudget();
    if (!reader.Read(text) || !reader.CheckExpansionBudget())
        return;
    reader.set_index(0);
    while (!reader.IsAtEnd() && reader.Current()->kind != SVG_ELEMENT_SVG)
        reader.MoveNext();
    if (reader.IsAtEnd())
    {
        SVGConversionLog::Error("SVG document: no svg element; nothing is read.");
        return;
    }
    root = std::make_unique<SVGGroupElement>(reader, SVGTransformList(), nullptr, true);
    if (reader.get_isRefused())
        root.reset();
}
} // namespace VectorGraphics
