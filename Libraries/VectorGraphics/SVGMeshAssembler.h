#pragma once
// SVGMeshAssembler: the record of one fill or stroke mesh of a conversion:
// its data scaled and copied out, triangles wound one way, a colour for
// every vertex, the paint it is drawn with and its bounds. The records of a
// document are layered in depth (later shapes in front of the earlier ones
// they overlap) and combined into one engine mesh, an opaque and a
// transparent sub-mesh, with the atlas materials that draw it.
#include <cstdint>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/VectorGraphics/SVGBounds.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGStyleContext.h"

namespace VectorGraphics
{
class SVGMeshAssembler
{
public:
    // Vertices one engine mesh may hold (16-bit indices).
    static constexpr int32_t kMaxMeshVertices = 65535;

    static float s_BuildScale;
    static NorvaEngine::Vector4 s_BuildBorder;
    static bool s_BuildSlice;
    static float s_BuildDepthOffset;
    // 0: an opaque and a transparent sub-mesh; 1 and 2: one sub-mesh.
    static int32_t s_BuildFormat;
    static bool s_BuildCompressDepth;
    static int32_t s_LastTransparency;

    // An empty record for a null mesh. paint is copied.
    SVGMeshAssembler(NorvaEngine::Mesh* mesh, const SVGStyleContext& style, SVGFill* paint);
    ~SVGMeshAssembler();
    SVGMeshAssembler(SVGMeshAssembler&& other) noexcept;
    SVGMeshAssembler& operator=(SVGMeshAssembler&& other) noexcept;
    SVGMeshAssembler(const SVGMeshAssembler&) = delete;
    SVGMeshAssembler& operator=(const SVGMeshAssembler&) = delete;

    int32_t get_order() const { return order; }
    const std::string& get_name() const { return name; }
    // Null for a record without paint.
    SVGFill* get_paint() const;
    const NorvaEngine::Bounds& get_bounds() const { return bounds; }
    std::vector<NorvaEngine::Vector3> vertices;
    std::vector<NorvaEngine::Vector2> uv, uv2;
    std::vector<NorvaEngine::Color32> colors;
    std::vector<int32_t> triangles;

    void ApplyDepth();
    // Null for a record without vertices or triangles.
    NorvaEngine::Mesh* ToMesh() const;

    // The conversion's records, in drawing order.
    static std::vector<SVGMeshAssembler>& Records();
    static void AddRecord(SVGMeshAssembler record) { Records().push_back(std::move(record)); }
    static void ClearRecords() { Records().clear(); }
    // Orders by overlap (or one per record) and sets every record's depth.
    static void LayerRecords();
    // The records as one mesh and the materials of its sub-meshes; null for
    // no record with vertices or a format that builds nothing.
    static NorvaEngine::Mesh* BuildDocumentMesh(trx::Array<NorvaEngine::Material*>*& materials);

private:
    int32_t order = 0;
    std::string name;
    int32_t paintHandle = -1;
    NorvaEngine::Bounds bounds{};
};
} // namespace VectorGraphics
