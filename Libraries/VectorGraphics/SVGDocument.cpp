#include "Libraries/VectorGraphics/SVGDocument.h"
#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <cmath>
#include <optional>
#include <string>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGColorNames.h"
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

std::u16string_view GroupTag(int32_t kind)
{
    return kind == SVG_ELEMENT_SVG ? u"svg" : kind == SVG_ELEMENT_SYMBOL ? u"symbol" : kind == SVG_ELEMENT_USE ? u"use" : u"g";
}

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

// An element read with the kernels' refusals on the way caught: it keeps
// the reason and is left out when the document is drawn.
template<class Make>
void AddElement(SVGElements& elements, Make make)
{
    const SVGConversionLog::RefusalScope caught;
    std::unique_ptr<SVGRenderable> element = make();
    element->KeepRefusal(caught.Reason(), caught.File(), caught.Line());
    elements.push_back(std::move(element));
}

void AddGroup(SVGDocumentReader& reader, SVGElements& elements, const SVGStyleContext& style, const SVGTransformList& inherited)
{
    if (s_GroupNesting >= SVGGroupElement::kMaxNesting)
    {
        const SVGNode& node = *reader.Current();
        const SVGConversionLog::ElementScope element(GroupTag(node.kind), node.attributes.Get(u"id"));
        SVGConversionLog::LeftOut("SVG document: groups nest more than " + std::to_string(SVGGroupElement::kMaxNesting) + " deep; the inner ones are left out.");
        SkipSubtree(reader);
        return;
    }
    AddElement(elements, [&] { return std::make_unique<SVGGroupElement>(reader, inherited, &style, false); });
}

// What of the document's space the root shows: its viewport, of the size
// it gives, where its viewBox is fitted in; or its viewBox, placed as the
// root's transform places it, when it gives no size. None when it gives
// neither (a viewer would fill its window), or only unreadable ones.
std::optional<NorvaEngine::Rect> RootShown(const AttributeList& attributes)
{
    auto absolute = [](const std::u16string& text, float& value) {
        float number = 0.0f;
        uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
        if (text.empty() || !SVGLength::TryParseLength(text, number, unit) || unit == SVG_LENGTHTYPE_PERCENTAGE)
            return false;
        value = SVGLength::ConvertToUserUnits(unit, number);
        return value > 0.0f && std::isfinite(value);
    };
    float width = 0.0f, height = 0.0f;
    const bool sized = absolute(attributes.Get(u"width"), width) && absolute(attributes.Get(u"height"), height);
    const std::u16string& viewBoxText = attributes.Get(u"viewBox");
    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool boxed = false;
    if (!viewBoxText.empty())
    {
        const std::vector<std::u16string> pieces = SVGAttributeText::SplitNumbers(viewBoxText);
        boxed = pieces.size() == 4;
        for (size_t i = 0; boxed && i < 4; ++i)
        {
            uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
            boxed = SVGLength::TryParseLength(pieces[i], box[i], unit) && std::isfinite(box[i]);
        }
        boxed = boxed && box[2] > 0.0f && box[3] > 0.0f;
        if (!boxed)
            return std::nullopt;
    }
    if (sized)
    {
        if (boxed)
            return NorvaEngine::Rect{box[0], box[1], width, height};
        const std::u16string& x = attributes.Get(u"x");
        const std::u16string& y = attributes.Get(u"y");
        return NorvaEngine::Rect{x.empty() ? 0.0f : SVGLength(x).get_value(), y.empty() ? 0.0f : SVGLength(y).get_value(), width, height};
    }
    // Unsized, the root moves its viewBox by the viewBox's origin.
    if (boxed)
        return NorvaEngine::Rect{box[0] * 2.0f, box[1] * 2.0f, box[2], box[3]};
    return std::nullopt;
}

// The current gradient node, with what it links to, joins the style's
// table of its kind under its id.
template<class Element>
void AddGradient(SVGDocumentReader& reader, SVGStyleContext& style, void (SVGStyleContext::*add)(const std::u16string&, std::shared_ptr<Element>))
{
    reader.ResolveGradientLink();
    const std::u16string id = reader.Current()->attributes.Get(u"id");
    (style.*add)(id, std::make_shared<Element>(reader, *reader.Current()));
}

// One node of the list, and what it holds, read into elements.
void ReadOne(SVGDocumentReader& reader, SVGElements& elements, SVGStyleContext& style, const SVGTransformList& inherited, SVGNode* node);

// Whether a child of a switch passes its tests as this conversion takes
// them: it has no extensions, every feature (as viewers now take
// requiredFeatures), and English for the user's language.
bool PassesTests(const AttributeList& attributes)
{
    const auto& map = attributes.get_attrs();
    if (map == nullptr)
        return true;
    if (map->count(u"requiredExtensions") != 0)
        return false;
    const auto languages = map->find(u"systemLanguage");
    if (languages == map->end())
        return true;
    for (const std::u16string& language : SVGAttributeText::Split(languages->second, u","))
    {
        const std::u16string lower = ToLowerInvariant(SVGAttributeText::Trim(language));
        if (lower == u"en" || lower.compare(0, 3, u"en-") == 0)
            return true;
    }
    return false;
}

bool IsDrawnKind(int32_t kind)
{
    return (kind >= SVG_ELEMENT_RECT && kind <= SVG_ELEMENT_GROUP) || kind == SVG_ELEMENT_ANCHOR || kind == SVG_ELEMENT_SWITCH || kind == SVG_ELEMENT_USE;
}

// A switch draws the first of its children that passes its tests, as a
// viewer does, and none of the others; what defines (gradients, style
// sheets) is read wherever it stands.
void ReadSwitch(SVGDocumentReader& reader, SVGElements& elements, SVGStyleContext& style, const SVGTransformList& inherited)
{
    bool chosen = false;
    while (reader.MoveNext())
    {
        SVGNode* node = reader.Current();
        if (node->type == SVGNodeType::kEnd)
            return;
        if (IsDrawnKind(node->kind))
        {
            if (chosen || !PassesTests(node->attributes))
            {
                if (node->type == SVGNodeType::kStart)
                    SkipSubtree(reader);
                continue;
            }
            chosen = true;
        }
        ReadOne(reader, elements, style, inherited, node);
    }
}

void ReadOne(SVGDocumentReader& reader, SVGElements& elements, SVGStyleContext& style, const SVGTransformList& inherited, SVGNode* node)
{
    switch (node->kind)
    {
    case SVG_ELEMENT_RECT:
    case SVG_ELEMENT_LINE:
    case SVG_ELEMENT_CIRCLE:
    case SVG_ELEMENT_ELLIPSE:
    case SVG_ELEMENT_POLYLINE:
    case SVG_ELEMENT_POLYGON:
        AddElement(elements, [&] { return std::make_unique<SVGShapeElement>(node->kind, *node, inherited, &style); });
        // What a shape holds (a title, an animation) draws nothing and
        // must not end the group around it.
        if (node->type == SVGNodeType::kStart)
            SkipSubtree(reader);
        break;
    case SVG_ELEMENT_PATH:
        AddElement(elements, [&] { return std::make_unique<SVGPathElement>(*node, inherited, &style); });
        if (node->type == SVGNodeType::kStart)
            SkipSubtree(reader);
        break;
    case SVG_ELEMENT_SVG:
    case SVG_ELEMENT_GROUP:
    case SVG_ELEMENT_SYMBOL:
        if (node->type != SVGNodeType::kLeaf)
            AddGroup(reader, elements, style, inherited);
        break;
    case SVG_ELEMENT_LINEAR_GRADIENT: AddGradient<SVGLinearGradientElement>(reader, style, &SVGStyleContext::AddLinearGradient); break;
    case SVG_ELEMENT_RADIAL_GRADIENT: AddGradient<SVGRadialGradientElement>(reader, style, &SVGStyleContext::AddRadialGradient); break;
    case SVG_ELEMENT_ALTERNATE_RADIAL_GRADIENT:
        AddGradient<SVGAlternateRadialGradientElement>(reader, style, &SVGStyleContext::AddAlternateRadialGradient);
        break;
    // A container written self-closed holds nothing, and reading on would
    // take its parent's later children.
    case SVG_ELEMENT_DEFS:
    case SVG_ELEMENT_ANCHOR:
        if (node->type == SVGNodeType::kStart)
            SVGDocumentReader::ReadChildren(reader, elements, style, inherited);
        break;
    case SVG_ELEMENT_SWITCH:
        if (node->type == SVGNodeType::kStart)
            ReadSwitch(reader, elements, style, inherited);
        break;
    case SVG_ELEMENT_USE:
    {
        // What a use holds itself (a title) follows its expansion, or it,
        // up to its own end, which must not end the group around it.
        const bool holds = node->type == SVGNodeType::kStart;
        if (reader.ExpandUse())
            AddGroup(reader, elements, style, inherited);
        if (holds)
            SkipSubtree(reader);
        break;
    }
    case SVG_ELEMENT_STYLE:
        if (node->text)
            style.MergeStyleSheet(*node->text);
        break;
    default: break;
    }
}
} // namespace

void SVGDocumentReader::ReadChildren(SVGDocumentReader& reader, std::vector<std::unique_ptr<SVGRenderable>>& elements, SVGStyleContext& style,
                                     const SVGTransformList& inherited)
{
    while (reader.MoveNext())
    {
        SVGNode* node = reader.Current();
        if (node->type == SVGNodeType::kEnd)
            return;
        ReadOne(reader, elements, style, inherited, node);
    }
}

SVGGroupElement::SVGGroupElement(SVGDocumentReader& documentReader, const SVGTransformList& inherited, const SVGStyleContext* parentStyle, bool root)
    : SVGTransformable(inherited), reader(&documentReader), style(parentStyle != nullptr ? SVGStyleContext(parentStyle, documentReader.Current()->attributes,
                                                                                                            SVGStyleContext::UserSpaceOf(inherited, documentReader.Current()->attributes))
                                                                                            : SVGStyleContext(documentReader.Current()->attributes)),
      isRoot(root)
{
    const Nesting nesting;
    const SVGNode* node = reader->Current();
    kind = node->kind;
    attributes = node->attributes;
    name = attributes.Get(u"id");
    NorvaEngine::Rect viewport = style.viewport;
    const std::u16string& overflow = attributes.Get(u"overflow");
    const bool overflows = overflow == u"visible" || overflow == u"auto";
    if (isRoot)
    {
        viewportTransform = RootViewportTransform(attributes, viewport);
        // The root shows what lies in its viewport, as a viewer's window
        // does: what an author left outside it is not drawn and does not
        // move the art that the asset is centred on.
        if (const std::optional<NorvaEngine::Rect> shown = RootShown(attributes); shown && !overflows)
            CutToViewport(*shown, inherited);
    }
    else if (node->kind == SVG_ELEMENT_SVG || node->kind == SVG_ELEMENT_SYMBOL || node->kind == SVG_ELEMENT_USE)
    {
        NorvaEngine::Rect placement;
        viewportTransform = NestedViewportTransform(attributes, viewport, placement);
        // A nested svg, or a symbol, of a given size shows only what lies
        // in its viewport unless its overflow is visible.
        if (node->kind != SVG_ELEMENT_USE && !attributes.Get(u"width").empty() && !attributes.Get(u"height").empty() && !overflows)
            CutToViewport(placement, inherited);
    }
    else
        viewportTransform = ViewportTransform(attributes, viewport, true);
    style.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    SVGTransformList own(attributes.Get(u"transform"));
    own.AppendItem(SVGTransform(viewportTransform));
    SetOwnList(own);
    // A viewport of no width or height shows nothing of what it holds.
    auto empty = [&](const char16_t* name) {
        float number = 0.0f;
        uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
        const std::u16string& text = attributes.Get(name);
        return !text.empty() && SVGLength::TryParseLength(text, number, unit) && !(SVGLength::ConvertToUserUnits(unit, number) > 0.0f);
    };
    if ((node->kind == SVG_ELEMENT_SVG || isRoot) && node->type == SVGNodeType::kStart && (empty(u"width") || empty(u"height")))
    {
        SVGConversionLog::WarningOnce("empty viewport", "SVG document: an svg element is " + ToUtf8(attributes.Get(u"width")) + " x " +
                                                            ToUtf8(attributes.Get(u"height")) + "; nothing in it is drawn.");
        SkipSubtree(*reader);
        return;
    }
    // A viewBox of no width or height shows nothing either, as viewers
    // draw it (one that is negative or does not read is not given).
    auto zeroViewBox = [&] {
        const std::u16string& text = attributes.Get(u"viewBox");
        const std::vector<std::u16string> pieces = SVGAttributeText::SplitNumbers(text);
        float size[2] = {1.0f, 1.0f};
        uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
        for (size_t i = 0; i < 2 && pieces.size() == 4; ++i)
            if (!SVGLength::TryParseLength(pieces[i + 2], size[i], unit))
                size[i] = 1.0f;
        return pieces.size() == 4 && (size[0] == 0.0f || size[1] == 0.0f);
    };
    if ((node->kind == SVG_ELEMENT_SVG || node->kind == SVG_ELEMENT_SYMBOL || isRoot) && node->type == SVGNodeType::kStart && zeroViewBox())
    {
        SVGConversionLog::WarningOnce("empty viewBox", "SVG document: the viewBox '" + ToUtf8(attributes.Get(u"viewBox")) +
                                                           "' has no width or height; nothing in it is drawn.");
        SkipSubtree(*reader);
        return;
    }
    SVGDocumentReader::ReadChildren(*reader, children, style, get_combinedList());
}

std::u16string_view SVGGroupElement::get_tagName() const
{
    return GroupTag(kind);
}

void SVGGroupElement::CutToViewport(const NorvaEngine::Rect& placement, const SVGTransformList& inherited)
{
    const SVGMatrix around = SVGStyleContext::UserSpaceOf(inherited, attributes);
    SVGPoints corners = {around.TransformPoint(placement.x, placement.y), around.TransformPoint(placement.x + placement.width, placement.y),
                         around.TransformPoint(placement.x + placement.width, placement.y + placement.height),
                         around.TransformPoint(placement.x, placement.y + placement.height)};
    SVGContourList cut{std::move(corners)};
    if (style.clipsAll)
        return;
    if (style.clipContours.empty())
    {
        style.clipContours = std::move(cut);
        return;
    }
    const SVGContourListPtr both =
        SVGClipperBridge::IntersectContourSets(std::make_shared<SVGContourList>(std::move(style.clipContours)), std::make_shared<SVGContourList>(std::move(cut)));
    style.clipContours = both != nullptr ? *both : SVGContourList();
    style.clipsAll = style.clipContours.empty();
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
    SVGShapeElement::ForgetReadNumbers();
    if (!reader.Read(text))
        return;
    reader.set_index(0);
    while (!reader.IsAtEnd() && reader.Current()->kind != SVG_ELEMENT_SVG)
        reader.MoveNext();
    if (reader.IsAtEnd())
    {
        SVGConversionLog::Error("SVG document: no svg element; nothing is read.");
        return;
    }
    const SVGConversionLog::RefusalScope caught;
    root = std::make_unique<SVGGroupElement>(reader, SVGTransformList(), nullptr, true);
    root->KeepRefusal(caught.Reason(), caught.File(), caught.Line());
    reader.SayLeftOut();
}
} // namespace VectorGraphics
