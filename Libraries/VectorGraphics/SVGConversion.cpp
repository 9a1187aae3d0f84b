#include "Libraries/VectorGraphics/SVGConversion.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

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

SVGContourList Clipped(SVGContourList contours, const SVGContourList& region)
{
    if (region.empty())
        return contours;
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
    const std::u16string& id = attributes.Get(u"id");
    mesh->set_name(id.empty() ? trx::String::FromUtf8(fallbackName) : trx::String::New(id));
    SVGMeshAssembler::AddRecord(SVGMeshAssembler(mesh, style, fill));
    NorvaEngine::Object::DestroyImmediate(mesh);
}

void RenderOutlines(const SVGContourList& contours, const AttributeList& attributes, const SVGStyleContext& style, const SVGMatrix& matrix, bool fill,
                    int32_t closeMode)
{
    bool clipsAll = false;
    const SVGContourList region = ClipRegion(style, contours, clipsAll);
    if (clipsAll)
        return;
    if (fill && style.HasFill())
    {
        SVGFill* paint = nullptr;
        Mesh* mesh = SVGFillStrokeMesher::BuildFillMesh(Clipped(contours, region), style, matrix, paint);
        Record(mesh, attributes, "Fill", style, paint);
    }
    if (style.HasStroke())
    {
        std::optional<SVGContourList> outlines = StrokeOutlines(contours, style, closeMode, matrix);
        if (!outlines)
            return;
        SVGFill* paint = nullptr;
        SVGFillStrokeMesher::StrokeColor(style, paint);
        Mesh* mesh = SVGMeshUtility::TriangulateContours(Clipped(std::move(*outlines), region), paint->color);
        Record(mesh, attributes, "Stroke", style, paint);
    }
}

bool Drawn(const SVGStyleContext& style)
{
    return style.visibility == 0 && style.display != SVGStyleContext::kDisplayNone;
}
} // namespace

void SVGConversion::Render(const SVGRenderable& element)
{
    if (const auto* group = dynamic_cast<const SVGGroupElement*>(&element))
    {
        for (const std::unique_ptr<SVGRenderable>& child : group->get_children())
            Render(*child);
    }
    else if (const auto* shape = dynamic_cast<const SVGShapeElement*>(&element))
    {
        if (!Drawn(shape->get_style()))
            return;
        const SVGMatrix matrix = shape->CombinedMatrix();
        SVGPoints outline = shape->BuildOutline(matrix);
        SVGConversionState::s_CurrentOutline = outline;
        const bool open = shape->get_kind() == SVG_ELEMENT_LINE || shape->get_kind() == SVG_ELEMENT_POLYLINE;
        RenderOutlines({std::move(outline)}, shape->get_attributes(), shape->get_style(), matrix, shape->get_kind() != SVG_ELEMENT_LINE,
                       open ? SVGMeshUtility::kOpen : SVGMeshUtility::kClosed);
    }
    else if (const auto* path = dynamic_cast<const SVGPathElement*>(&element))
    {
        if (!Drawn(path->get_style()))
            return;
        const SVGMatrix matrix = path->CombinedMatrix();
        RenderOutlines(path->Flatten(matrix), path->get_attributes(), path->get_style(), matrix, true, SVGMeshUtility::kClosedWhenEndsMeet);
    }
}

Mesh* SVGConversion::Convert(std::u16string_view text, float quality, trx::Array<NorvaEngine::Material*>*& materials)
{
    return Convert(text, quality, materials, nullptr);
}

Mesh* SVGConversion::Convert(std::u16string_view text, float quality, trx::Array<NorvaEngine::Material*>*& materials,
                             const std::function<void(Mesh*)>& inspect)
{
    materials = trx::Array<NorvaEngine::Material*>::New(0);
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
