#pragma once
// SVGMeshTools: the package's toolbox for engine meshes, through the script
// API's mesh. Every builder returns a new mesh the caller owns.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"

namespace VectorGraphics
{
// What welding does to a vertex list: the vertices it keeps, in first-seen
// order, and for every vertex the place in that list of the first kept one
// within the distance. A vertex with a coordinate that is not a number or
// infinite is never within any distance of another, so it is always kept.
struct SVGWeldMap
{
    std::vector<int32_t> kept;
    std::vector<int32_t> remap;
};
// Linear in the count: a distance of 0 matches exact positions through a
// map, any other a grid of cells one distance wide, so only a few kept
// vertices of the neighbouring cells are ever compared.
SVGWeldMap MapWeld(const NorvaEngine::Vector3* positions, size_t count, float distance);

class SVGMeshTools : public trx::Object
{
public:
    // Scale and offset of the texture coordinates the next ribbon build
    // computes; every ribbon build puts them back.
    static NorvaEngine::Vector2 s_UVScale;
    static NorvaEngine::Vector2 s_UVOffset;
    static void ResetUVTransform();

    // A new mesh with copies of all the source's data; null for null.
    static NorvaEngine::Mesh* CopyMesh(NorvaEngine::Mesh* source);
    // Four vertices (-hx, hy), (hx, hy), (-hx, -hy), (hx, -hy), two triangles,
    // texture coordinates over the unit square, opaque black colours.
    static NorvaEngine::Mesh* CreateQuad(NorvaEngine::Vector2 halfSize);
    // (columns + 1) x (rows + 1) vertices, row by row, centred on offset;
    // counts of 0 or less count as 1.
    static NorvaEngine::Mesh* CreateGrid(int32_t columns, int32_t rows, NorvaEngine::Color32 color, float width, float height,
                                         NorvaEngine::Vector3 offset);
    static NorvaEngine::Mesh* CreateQuad(float halfSize) { return CreateQuad(NorvaEngine::Vector2{halfSize, halfSize}); }
    static NorvaEngine::Mesh* CreateQuad() { return CreateQuad(1.0f); }
    // Corners (+-0.5, +-0.5) through vertexMatrix (z then 0), texture
    // coordinates through uvMatrix plus 0.5.
    static NorvaEngine::Mesh* CreateUnitQuad(const NorvaEngine::Matrix4x4& vertexMatrix, const NorvaEngine::Matrix4x4& uvMatrix);
    // A ring of segments + 1 vertices (at least 4 segments) and a centre.
    static NorvaEngine::Mesh* CreateDisc(int32_t segments, const NorvaEngine::Matrix4x4& vertexMatrix, const NorvaEngine::Matrix4x4& uvMatrix);
    static void SetUV(NorvaEngine::Mesh* mesh, NorvaEngine::Vector2 value);
    static void SetUV2(NorvaEngine::Mesh* mesh, NorvaEngine::Vector2 value);
    static void SetUV3(NorvaEngine::Mesh* mesh, NorvaEngine::Vector2 value);
    static void TranslateVertices(NorvaEngine::Mesh* mesh, NorvaEngine::Vector3 offset);
    static void RotateVertices(NorvaEngine::Mesh* mesh, NorvaEngine::Quaternion rotation);
    // Nothing for a null mesh or a factor equal to one.
    static void ScaleVertices(NorvaEngine::Mesh* mesh, NorvaEngine::Vector3 factor);
    static void ScaleVertices(NorvaEngine::Mesh* mesh, float factor);
    static NorvaEngine::Material* CopyMaterial(NorvaEngine::Material* source);
    // A copy of the root's hierarchy, at the root's place, holding one mesh
    // made of every mesh below the root (centred on its bounds) with the
    // first material found; the copy's descendants are destroyed at the end
    // of the frame. The root itself is left as it was.
    static NorvaEngine::GameObject* CombineChildren(NorvaEngine::GameObject* root);
    static void SetColor(NorvaEngine::Mesh* mesh, NorvaEngine::Color32 color);
    // One byte of every colour: 0 r, 1 g, 2 b, 3 a; other channels store the
    // colours back unchanged.
    static void SetColorChannel(NorvaEngine::Mesh* mesh, int32_t channel, uint8_t value);
    static void SetColorChannel(NorvaEngine::Mesh* mesh, int32_t channel, float value);
    // Merges vertices within distance of a kept one; every vertex channel
    // and every sub-mesh follows the kept vertices.
    static void WeldVertices(NorvaEngine::Mesh* mesh, float distance);

    // A ribbon along points: 2 × max(detail, 1) vertices across at every
    // point, colours and direction offsets used when there is one per point,
    // widths (1 when absent) at least one per point, texture coordinates
    // along and across through uvScale and uvOffset (reset afterwards).
    // Null for fewer than two points, and, with a logged error, for more
    // vertices than a mesh holds.
    static NorvaEngine::Mesh* CreateLineMesh(int32_t detail, trx::Array<NorvaEngine::Vector3>* points, trx::Array<NorvaEngine::Color32>* colors,
                                             trx::Array<float>* widths, trx::Array<NorvaEngine::Vector3>* offsets, bool closed);
    static NorvaEngine::Mesh* CreateLineMesh(int32_t detail, trx::Array<NorvaEngine::Vector2>* points, trx::Array<NorvaEngine::Color32>* colors,
                                             trx::Array<float>* widths, trx::Array<NorvaEngine::Vector3>* offsets, bool closed);
    static NorvaEngine::Mesh* CreateLineMesh(int32_t detail, trx::Array<NorvaEngine::Vector3>* points, NorvaEngine::Color32 color, bool closed,
                                             float width);
    static NorvaEngine::Mesh* CreateLineMesh(int32_t detail, trx::Array<NorvaEngine::Vector2>* points, NorvaEngine::Color32 color, bool closed,
                                             float width);
    // A band two vertices wide: closeMode 0 closed, 2 closed when the ends
    // meet, anything else open. Null for fewer than two points.
    static NorvaEngine::Mesh* CreateStrokeMesh(trx::Array<NorvaEngine::Vector2>* points, NorvaEngine::Color32 color, int32_t closeMode, float width);

    // count copies of value.
    template<class T>
    static trx::Array<T>* Filled(int32_t count, T value)
    {
        auto* values = trx::Array<T>::New(count);
        for (int32_t i = 0; i < count; ++i)
            values->Data()[i] = value;
        return values;
    }

    static trx::Array<NorvaEngine::Color32>* GetColors32(NorvaEngine::Mesh* mesh);
    static void SetColors32(NorvaEngine::Mesh* mesh, trx::Array<NorvaEngine::Color32>* colors);
};

void RegisterMeshTools();
} // namespace VectorGraphics
