#include "Libraries/VectorGraphics/SVGConversion.h"

#include <algorithm>
#include <string>
#include "Libraries/VectorGraphics/SVGConversionBudget.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGElementDrawing.h"

#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGDocument.h"
#include "Libraries/VectorGraphics/SVGException.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGMeshAssembler.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGShapes.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Mesh;

namespace
{
// The region an element's style clips it to, its bounding-box clips laid
// over the bounds of its geometry; clipsAll when nothing is left.
SVGContourList ClipRegion(const SVGStyleContext& style, const SVGContourList& geometry, bool& clipsAll)
{
    clipsAll = style.clipsAll;
    SVGContourList region = style.clipContours;
    if (clipsAll || style.boundingBoxClips.empty())
        return region;
    const NorvaEngine::Rect box = SVGFillStrokeMesher::ContourBounds(geometry);
    for (const SVGContourList& unitClip : style.boundingBoxClips)
    {
        SVGContourList placed = unitClip;
        for (SVGPoints& contour : placed)
            for (NorvaEngine::Vector2& p : contour)
                p = {box.x + p.x * box.width, box.y + p.y * box.height};
        if (region.empty())
            region = std::move(placed);
        else if (const SVGContourListPtr both = SVGClipperBridge::IntersectContourSets(std::make_shared<SVGContourList>(std::move(region)),
                                                                                      std::make_shared<SVGContourList>(std::move(placed))))
            region = *both;
        else
            region.clear();
        if (region.empty())
        {
            clipsAll = true;
            break;
        }
    }
    return region;
}

// Whether the region is one upright rectangle (a viewport's cut), and which.
bool UprightRectangle(const SVGContourList& region, NorvaEngine::Rect& rect)
{
    if (region.size() != 1 || region[0].size() != 4)
        return false;
    const SVGPoints& p = region[0];
    const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!across && !down)
        return false;
    rect = SVGFillStrokeMesher::ContourBounds(region);
    return true;
}

SVGContourList Clipped(SVGContourList contours, const SVGContourList& region)
{
    if (region.empty())
        return contours;
    // Cut to a viewport, what lies inside it is kept as it is and what
    // lies outside it is not drawn, without the clipping's work; only what
    // crosses its edge is cut. Art whose viewBox was written from its own
    // bounds, rounded, pokes out by a hair: a ten-thousandth of the
    // viewport (or the clipping's own thousandth of a unit) counts as inside.
    NorvaEngine::Rect rect{};
    if (UprightRectangle(region, rect))
    {
        const NorvaEngine::Rect box = SVGFillStrokeMesher::ContourBounds(contours);
        const float hair = std::max(std::max(rect.width, rect.height) * 1e-4f, 1e-3f);
        if (box.x >= rect.x - hair && box.y >= rect.y - hair && box.x + box.width <= rect.x + rect.width + hair &&
            box.y + box.height <= rect.y + rect.height + hair)
            return contours;
        if (box.x > rect.x + rect.width || box.y > rect.y + rect.height || box.x + box.width < rect.x || box.y + box.height < rect.y)
            return {};
    }
    const SVGContourListPtr clipped =
        SVGClipperBridge::IntersectContourSets(std::make_shared<SVGContourList>(std::move(contours)), std::make_shared<SVGContourList>(region));
    return clipped != nullptr ? *clipped : SVGContourList();
}

// Stroke outlines are made in the element's own user space, where its
// width, dashes and joins are measured, and then carried to the document
// by the element's matrix, so a scale widens them and a skew shears them.
// The document's flattened contours are carried back first, keeping their
// precision. A matrix that only moves changes nothing and is not applied.
std::optional<SVGContourList> StrokeOutlines(const SVGContourList& contours, const SVGStyleContext& style, int32_t closeMode, const SVGMatrix& matrix)
{
    if (matrix.a == 1.0f && matrix.b == 0.0f && matrix.c == 0.0f && matrix.d == 1.0f)
        return SVGFillStrokeMesher::BuildStrokeOutlinesForContours(contours, style, closeMode);
    SVGMatrix inverse;
    try
    {
        inverse = matrix.Inverse();
    }
    catch (const SVGException&)
    {
        // Squashed flat: the stroke has no area a viewer could see.
        return std::nullopt;
    }
    auto carry = [](SVGContourList& list, const SVGMatrix& by) {
        for (SVGPoints& contour : list)
            for (NorvaEngine::Vector2& p : contour)
                p = by.TransformPoint(p.x, p.y);
    };
    SVGContourList local = contours;
    carry(local, inverse);
    std::optional<SVGContourList> outlines = SVGFillStrokeMesher::BuildStrokeOutlinesForContours(std::move(local), style, closeMode);
    if (outlines)
        carry(*outlines, matrix);
    return outlines;
}

// The record copies the mesh, which is not needed afterwards.
void Record(Mesh* mesh, const AttributeList& attributes, const char* fallbackName, const SVGStyleContext& style, SVGFill* fill)
{
    if (NorvaEngine::Object::op_Equality(mesh, nullptr))
        return;
    // Past the vertices one mesh holds the shape is refused whole, and the
    // document's budget leaves out the shapes after it.
    if (SVGConversionBudget::ChargeVertices(uint64_t(std::max(0, mesh->get_vertexCount()))))
    {
        const std::u16string& id = attributes.Get(u"id");
        mesh->set_name(id.empty() ? trx::String::FromUtf8(fallbackName) : trx::String::New(id));
        SVGMeshAssembler::AddRecord(SVGMeshAssembler(mesh, style, fill));
    }
    NorvaEngine::Object::DestroyImmediate(mesh);
}

// While a group of its own opacity is drawn, it shows as one layer at that
// opacity, as a viewer composites it: what an opaque shape of the group
// covers hides the group's shapes below it, instead of each shape showing
// at the opacity over the ones below. The group's shapes are drawn last
// first, each cut by what the later ones cover, and their records put back
// in document order. A shape of its own opacity is such a group of its
// fill and its stroke.
struct Flattening
{
    float opacity = 1.0f;         // the group's opacity, as its shapes inherit it
    SVGContourList covered;       // what the group's shapes drawn so far (the later ones) hide
    uint64_t state = 0;           // names the group and what it covers, for a refusal's conditions
};
Flattening* s_Flattening = nullptr;
uint64_t s_FlatteningStates = 0;

// What a shape's outlines depend on beyond its own node, matrix and style:
// the flattened group it is drawn in and what that covers so far.
uint64_t DrawingSetting()
{
    return s_Flattening != nullptr ? s_Flattening->state : 0;
}

// Contours wound one way and holes the other, by the rule given.
SVGContourList Normalized(const SVGContourList& contours, int32_t rule)
{
    if (contours.empty())
        return {};
    std::optional<SVGContourList> simple = SVGClipperBridge::SimplifyContours(contours, rule);
    return simple ? std::move(*simple) : SVGContourList();
}

SVGContourList United(const SVGContourList& a, const SVGContourList& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    SVGContourList both(a);
    both.insert(both.end(), b.begin(), b.end());
    return Normalized(both, SVGClipperBridge::kNonZero);
}

bool OpaqueInGroup(const SVGStyleContext& style, float paintOpacity, float alpha)
{
    return s_Flattening != nullptr && style.opacity == s_Flattening->opacity && paintOpacity == 1.0f && alpha == 1.0f;
}

void RenderOutlines(const SVGContourList& contours, const AttributeList& attributes, const SVGStyleContext& style, const SVGMatrix& matrix, bool fill,
                    int32_t closeMode)
{
    bool clipsAll = false;
    const SVGContourList region = ClipRegion(style, contours, clipsAll);
    if (clipsAll)
        return;
    const bool drawsFill = fill && style.HasFill();
    std::optional<SVGContourList> outlines;
    if (style.HasStroke())
        outlines = StrokeOutlines(contours, style, closeMode, matrix);
    SVGFill* strokePaint = nullptr;
    const NorvaEngine::Color strokeColor = outlines ? SVGFillStrokeMesher::StrokeColor(style, strokePaint) : NorvaEngine::Color();
    SVGContourList fillShape = drawsFill ? Clipped(contours, region) : SVGContourList();
    SVGContourList strokeShape = outlines ? Clipped(std::move(*outlines), region) : SVGContourList();

    Flattening own;
    Flattening* group = s_Flattening;
    if (style.opacity < 1.0f && (group == nullptr || group->opacity != style.opacity))
    {
        // Its own opacity (or one between it and the flattened group): its
        // stroke still hides its fill, and what the group hides hides both.
        own.opacity = style.opacity;
        if (group != nullptr)
            own.covered = group->covered;
        group = &own;
    }
    SVGContourList strokeCover;
    if (style.opacity < 1.0f)
    {
        const int32_t rule = style.fillRule == 1 ? SVGClipperBridge::kEvenOdd : SVGClipperBridge::kNonZero;
        if (!strokeShape.empty())
        {
            strokeShape = SVGClipperBridge::SubtractContourSets(Normalized(strokeShape, SVGClipperBridge::kNonZero), group->covered);
            Flattening* saved = s_Flattening;
            s_Flattening = group;
            if (OpaqueInGroup(style, style.strokeOpacity, strokeColor.a / (style.strokeOpacity * style.opacity)))
                strokeCover = strokeShape;
            s_Flattening = saved;
        }
        if (!fillShape.empty())
            fillShape = SVGClipperBridge::SubtractContourSets(Normalized(fillShape, rule), United(group->covered, strokeCover));
    }
    if (drawsFill && !fillShape.empty())
    {
        SVGFill* paint = nullptr;
        Mesh* mesh = SVGFillStrokeMesher::BuildFillMesh(fillShape, style, matrix, paint);
        Record(mesh, attributes, "Fill", style, paint);
    }
    if (!strokeShape.empty())
    {
        Mesh* mesh = SVGMeshUtility::TriangulateContours(strokeShape, strokePaint->color);
        Record(mesh, attributes, "Stroke", style, strokePaint);
    }
    // What this shape hides of the group's earlier shapes.
    if (s_Flattening != nullptr && group == s_Flattening)
    {
        const bool solidFill = style.GetFillKind() == 0 && (!style.fill || style.fill->color.a == 1.0f);
        SVGContourList cover = strokeCover;
        if (drawsFill && solidFill && OpaqueInGroup(style, style.fillOpacity, 1.0f))
            cover = United(cover, fillShape);
        if (!cover.empty())
        {
            s_Flattening->covered = United(s_Flattening->covered, cover);
            s_Flattening->state = ++s_FlatteningStates;
        }
    }
}

bool Drawn(const SVGStyleContext& style)
{
    return style.visibility == 0 && style.display != SVGStyleContext::kDisplayNone;
}

} // namespace

void SVGConversion::Render(const SVGRenderable& element)
{
    SVGElementDrawing::Begin();
    SVGConversionBudget::BeginDrawing();
    RenderWithin(element, 1.0f, false);
}

void SVGConversion::RenderWithin(const SVGRenderable& element, float outerOpacity, bool backwards)
{
    if (const auto* group = dynamic_cast<const SVGGroupElement*>(&element))
    {
        if (!group->refusal.empty())
        {
            const SVGConversionLog::ElementScope named(group->get_tagName(), group->get_attributes().Get(u"id"));
            SVGElementDrawing::DrawWhole(*group, group->get_attributes(), group->CombinedMatrix(), group->get_style(), DrawingSetting(), [] {});
            return;
        }
        const std::vector<std::unique_ptr<SVGRenderable>>& children = group->get_children();
        const float opacity = group->get_style().opacity;
        if (!(opacity < outerOpacity) || children.empty())
        {
            // Inside a flattened group its shapes are met last first.
            if (backwards)
                for (auto child = children.rbegin(); child != children.rend(); ++child)
                    RenderWithin(**child, opacity, true);
            else
                for (const std::unique_ptr<SVGRenderable>& child : children)
                    RenderWithin(*child, opacity, false);
            return;
        }
        // A group of its own opacity: its shapes hide each other first. A
        // group inside another flattened one is also hidden by what the
        // outer group's later shapes cover, but does not hide its earlier
        // ones (it shows them through).
        Flattening flattening;
        flattening.opacity = opacity;
        flattening.state = ++s_FlatteningStates;
        if (s_Flattening != nullptr)
            flattening.covered = s_Flattening->covered;
        Flattening* outer = s_Flattening;
        s_Flattening = &flattening;
        std::vector<SVGMeshAssembler>& records = SVGMeshAssembler::Records();
        const size_t first = records.size();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            RenderWithin(**child, opacity, true);
        s_Flattening = outer;
        if (!backwards)
            std::reverse(records.begin() + std::ptrdiff_t(first), records.end());
        return;
    }
    std::vector<SVGMeshAssembler>& records = SVGMeshAssembler::Records();
    const size_t first = records.size();
    if (const auto* shape = dynamic_cast<const SVGShapeElement*>(&element))
    {
        if (!Drawn(shape->get_style()))
            return;
        const SVGConversionLog::ElementScope named(shape->get_tagName(), shape->get_attributes().Get(u"id"));
        const SVGMatrix matrix = shape->CombinedMatrix();
        SVGElementDrawing::DrawWhole(*shape, shape->get_attributes(), matrix, shape->get_style(), DrawingSetting(), [&] {
            SVGPoints outline = shape->BuildOutline(matrix);
            SVGConversionState::s_CurrentOutline = outline;
            const bool open = shape->get_kind() == SVG_ELEMENT_LINE || shape->get_kind() == SVG_ELEMENT_POLYLINE;
            RenderOutlines({std::move(outline)}, shape->get_attributes(), shape->get_style(), matrix, shape->get_kind() != SVG_ELEMENT_LINE,
                           open ? SVGMeshUtility::kOpen : SVGMeshUtility::kClosed);
        });
    }
    else if (const auto* path = dynamic_cast<const SVGPathElement*>(&element))
    {
        if (!Drawn(path->get_style()))
            return;
        const SVGConversionLog::ElementScope named(u"path", path->get_attributes().Get(u"id"));
        const SVGMatrix matrix = path->CombinedMatrix();
        SVGElementDrawing::DrawWhole(*path, path->get_attributes(), matrix, path->get_style(), DrawingSetting(), [&] {
            RenderOutlines(path->Flatten(matrix), path->get_attributes(), path->get_style(), matrix, true, SVGMeshUtility::kClosedWhenEndsMeet);
        });
    }
    // Met last first, a shape's own records (fill, then stroke) are turned
    // round too, so the flattened group's final turn puts them back.
    if (backwards)
        std::reverse(records.begin() + std::ptrdiff_t(first), records.end());
}

Mesh* SVGConversion::Convert(std::u16string_view text, float quality, trx::Array<NorvaEngine::Material*>*& materials)
{
    return Convert(text, quality, materials, nullptr);
}

Mesh* SVGConversion::Convert(std::u16string_view text, float quality, trx::Array<NorvaEngine::Material*>*& materials,
                             const std::function<void(Mesh*)>& inspect)
{
    materials = trx::Array<NorvaEngine::Material*>::New(0);
    // What the document leaves out is said when its conversion ends.
    const SVGConversionLog::DocumentScope leftOut;
    const SVGConversionBudget::Scope budget;
    const SVGConversionState state(quality);
    SVGConversionState::Reset();
    SVGConversionState::EnsureLists();
    SVGMeshAssembler::ClearRecords();
    SVGDocumentReader::ResetIds();
    // Whatever ends the conversion, an exception too, the next one starts
    // from nothing.
    struct Cleanup
    {
        ~Cleanup()
        {
            SVGMeshAssembler::ClearRecords();
            SVGConversionState::Reset();
            SVGDocument::ClearIds();
        }
    } cleanup;
    Mesh* mesh = nullptr;
    try
    {
        const SVGDocument document(text);
        if (document.get_isRead())
        {
            Render(*document.get_root());
            mesh = SVGMeshAssembler::BuildDocumentMesh(materials);
            if (mesh == nullptr)
                SVGConversionLog::Error("SVG conversion: the document draws nothing.");
        }
    }
    catch (const SVGException& error)
    {
        // A model error (a transform with the wrong number of arguments,
        // say) ends this document, not the program that converts it.
        SVGConversionLog::Error(std::string("SVG conversion: ") + error.what());
        if (mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(mesh);
        materials = trx::Array<NorvaEngine::Material*>::New(0);
        return nullptr;
    }
    if (inspect)
    {
        try
        {
            inspect(mesh);
        }
        catch (...)
        {
            if (mesh != nullptr)
                NorvaEngine::Object::DestroyImmediate(mesh);
            throw;
        }
    }
    return mesh;
}
} // namespace VectorGraphics
