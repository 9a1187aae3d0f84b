#pragma once
// SVGMeshTools: the package's toolbox for engine meshes, through the script
// API's mesh. Every builder returns a new mesh the caller owns.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"

namespace VectorGraphics
{
class SVGMeshTools : public trx::Object
{
public:
    // A new mesh with copies of all the source's data; null for null.
    static NorvaEngine::Mesh* CopyMesh(NorvaEngine::Mesh* source);
    // Four vertices (-hx, hy), (hx, hy), (-hx, -hy), (hx, -hy), two triangles,
    // texture coordinates over the unit square, opaque black colours.
    static NorvaEngine::Mesh* CreateQuad(NorvaEngine::Vector2 halfSize);
    // (columns + 1) x (rows + 1) vertices, row by row, centred on offset;
    // counts of 0 or less count as 1.
    static NorvaEngine::Mesh* CreateGrid(int32_t columns, int32_t rows, NorvaEngine::Color32 color, float width, float height,
                                         NorvaEngine::Vector3 offset);
    static void SetUV2(NorvaEngine::Mesh* mesh, NorvaEngine::Vector2 value);
    static void SetColor(NorvaEngine::Mesh* mesh, NorvaEngine::Color32 color);
    // One byte of every colour: 0 r, 1 g, 2 b, 3 a; other channels store the
    // colours back unchanged.
    static void SetColorChannel(NorvaEngine::Mesh* mesh, int32_t channel, uint8_t value);
    static void SetColorChannel(NorvaEngine::Mesh* mesh, int32_t channel, float value);
    // Merges vertices within distance of a kept one (quadratic in the count).
    static void WeldVertices(NorvaEngine::Mesh* mesh, float distance);

    static trx::Array<NorvaEngine::Color32>* GetColors32(NorvaEngine::Mesh* mesh);
    static void SetColors32(NorvaEngine::Mesh* mesh, trx::Array<NorvaEngine::Color32>* colors);
};

void RegisterMeshTools();
} // namespace VectorGraphics
