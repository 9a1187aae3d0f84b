// The mesh half of SVGMeshUtility: outlines and contours triangulated into
// engine meshes (the outline geometry is in SVGStrokeOutline.cpp).
#include "Libraries/VectorGraphics/SVGMeshUtility.h"

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGPolygonTessellator.h"
#include "Platform/Trevix/Gc.h"

namespace VectorGraphics
{
using NorvaEngine::Mesh;

// Gives null both when tessellation fails and when it succeeds without a vertex, so a caller never
// receives an empty mesh.
Mesh* SVGMeshUtility::TriangulateContours(const SVGContourList& contours, NorvaEngine::Color32 color)
{
    if (contours.empty())
        return nullptr;
    SVGTriangles triangles;
    if (!SVGPolygonTessellator::Tessellate(contours, SVGWindingRule::kPositive, triangles) || triangles.vertices.empty())
        return nullptr;
    // Positions and colours share this count, because each vertex needs one entry in both arrays.
    const int32_t count = int32_t(triangles.vertices.size());
    auto* positions = trx::Array<NorvaEngine::Vector3>::New(count);
    auto* colors = trx::Array<NorvaEngine::Color32>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // Contours are flat, so every vertex lies at z 0.
        positions->Data()[i] = {triangles.vertices[size_t(i)].x, triangles.vertices[size_t(i)].y, 0.0f};
        colors->Data()[i] = color;
    }
    auto* indices = trx::Array<int32_t>::New(int32_t(triangles.indices.size()));
    // The indices are copied unchanged, which holds only because the positions above keep the
    // tessellator's vertex order.
    std::copy(triangles.indices.begin(), triangles.indices.end(), indices->Data());
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    // Vertices go in before the triangles and colours, which refer to them by position.
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->set_triangles(indices);
    SVGMeshTools::SetColors32(mesh, colors);
    return mesh;
}

Mesh* SVGMeshUtility::BuildStrokeMeshFromPaths(const std::vector<SVGSegments>& paths, NorvaEngine::Color32 color, int32_t join, int32_t cap,
                                               std::vector<float>* dashes, int32_t closeMode, float width, float miterLimit, float dashOffset,
                                               float roundDensity)
{
    // All paths become one contour list and so one mesh; overlapping strokes are resolved together
    // by the positive winding rule.
    const std::optional<SVGContourList> outlines =
        BuildStrokeOutlines(paths, join, cap, dashes, closeMode, width, miterLimit, dashOffset, roundDensity);
    // No outlines and outlines without area both end as null.
    return outlines ? TriangulateContours(*outlines, color) : nullptr;
}

Mesh* SVGMeshUtility::BuildStrokeMesh(const SVGSegments& segments, NorvaEngine::Color32 color, int32_t join, int32_t cap, std::vector<float>* dashes,
                                      int32_t closeMode, float width, float miterLimit, float dashOffset, float roundDensity)
{
    // The braces make a list of one path holding a copy of the segments, so the caller's own stay
    // untouched.
    return BuildStrokeMeshFromPaths({segments}, color, join, cap, dashes, closeMode, width, miterLimit, dashOffset, roundDensity);
}
} // namespace VectorGraphics
