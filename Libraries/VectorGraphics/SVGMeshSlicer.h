#pragma once
// SVGMeshSlicer: cuts a mesh along a straight line, splitting every
// triangle that crosses it so that the mesh gets vertices exactly on the
// line (position, colour and both texture coordinate sets interpolated,
// the winding kept), and runs the four nine-slice border cuts over the
// conversion's mesh records before they are assembled. MeshBuilder
// collects one side of a cut.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"

namespace VectorGraphics
{
class SVGMeshAssembler;

// A mesh's data as plain arrays, one entry per vertex in each attribute.
struct SVGSliceMesh
{
    std::vector<NorvaEngine::Vector3> vertices;
    std::vector<NorvaEngine::Color32> colors;
    std::vector<NorvaEngine::Vector2> uv, uv2;
    std::vector<int32_t> triangles;
};

struct MeshBuilder
{
    std::vector<NorvaEngine::Vector3> pos;
    std::vector<NorvaEngine::Color32> colors;
    std::vector<NorvaEngine::Vector2> uv, uv2;
    std::vector<int32_t> triangles;
    std::unordered_map<uint64_t, int32_t> indexMap;
    const SVGSliceMesh* source = nullptr;

    explicit MeshBuilder(const SVGSliceMesh& sourceMesh) : source(&sourceMesh) {}

    int32_t GetOrAddVertex(int32_t sourceIndex);
    void AddTriangle(int32_t a, int32_t b, int32_t c);
    bool IsOnLine(NorvaEngine::Vector2 point, NorvaEngine::Vector2 direction) const;
    SVGSliceMesh ToMesh() const;

    static void AddCutVertex(MeshBuilder& a, MeshBuilder& b, int32_t v, int32_t w, int32_t& indexInA, int32_t& indexInB, NorvaEngine::Vector2 point,
                             NorvaEngine::Vector2 direction);
    static void SplitTriangle(MeshBuilder& lone, MeshBuilder& pair, int32_t a, int32_t b, int32_t c, NorvaEngine::Vector2 point,
                              NorvaEngine::Vector2 direction);
};

class SVGMeshSlicer
{
public:
    SVGMeshSlicer() = delete;

    // Cuts along the line through point with direction; false (the mesh
    // untouched) when no triangle needs it or a side would lie on the line.
    static bool Slice(SVGSliceMesh& mesh, NorvaEngine::Vector2 point, NorvaEngine::Vector2 direction);
    // The same on an engine mesh, its bounds recalculated after a cut.
    static void Slice(NorvaEngine::Mesh* mesh, NorvaEngine::Vector2 point, NorvaEngine::Vector2 direction);
    // Cuts the record and welds the vertices the cut made at one position;
    // the record's bounds stay as they were.
    static void SliceRecord(SVGMeshAssembler& record, NorvaEngine::Vector2 point, NorvaEngine::Vector2 direction);
    // The border lines of the build settings, as fractions of the records'
    // united extent, cut every record.
    static void ApplyBorderCuts();
    // Vertices at exactly the same position become the first of them.
    static void WeldExact(SVGSliceMesh& mesh);
};
} // namespace VectorGraphics
