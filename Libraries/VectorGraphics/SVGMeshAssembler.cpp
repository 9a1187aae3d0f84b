/*
 * Turns the fill and stroke meshes of a document into one engine mesh with its materials. The
 * constructor copies a source mesh into plain vectors and applies the static build scale, so that
 * must be set before records are made. BuildDocumentMesh then makes the border cuts if asked,
 * layers the records by depth in format 0, turns them back into temporary meshes and merges these
 * through Combine, which consumes them. The record list and the settings are static and unlocked,
 * so two conversions must not overlap.
 */
#include "Libraries/VectorGraphics/SVGMeshAssembler.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Libraries/Game/util/SpatialTree.h"
#include "Libraries/VectorGraphics/BoundsRect.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshSlicer.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Color32;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

float SVGMeshAssembler::s_BuildScale = 1.0f;
NorvaEngine::Vector4 SVGMeshAssembler::s_BuildBorder{0.0f, 0.0f, 0.0f, 0.0f};
bool SVGMeshAssembler::s_BuildSlice = false;
float SVGMeshAssembler::s_BuildDepthOffset = 0.001f;
int32_t SVGMeshAssembler::s_BuildFormat = 0;
bool SVGMeshAssembler::s_BuildCompressDepth = true;
// 1 after a transparent record, 0 after an opaque one. LayerRecords uses it when depth compression
// is off, and the value carries over from one call to the next.
int32_t SVGMeshAssembler::s_LastTransparency = 1;

namespace
{
// A null array becomes an empty vector, so the constructor can detect a missing channel with
// empty().
template<class T>
std::vector<T> ArrayCopy(trx::Array<T>* array)
{
    return array != nullptr ? std::vector<T>(array->Data(), array->Data() + array->Length()) : std::vector<T>();
}

template<class T>
trx::Array<T>* ToArray(const std::vector<T>& values)
{
    auto* array = trx::Array<T>::New(int32_t(values.size()));
    std::copy(values.begin(), values.end(), array->Data());
    return array;
}

// Drops z, since overlap is judged in the plane of the drawing alone.
SVGBounds Rect2D(const NorvaEngine::Bounds& box)
{
    return SVGBounds(box.get_min().x, box.get_min().y, box.get_max().x, box.get_max().y);
}

BoundsRect TreeRect(const SVGBounds& b)
{
    return BoundsRect(b.min.x, b.min.y, b.max.x, b.max.y);
}

// Combines meshes into one and lets the pieces go; null (said in the
// conversion's own words) when the pieces hold more vertices together than
// one mesh may.
Mesh* Combine(const std::vector<Mesh*>& meshes, bool mergeSubMeshes)
{
    // The total is checked before anything is built: two pieces of 40000 vertices make 80000,
    // which is over the limit of 65535.
    int64_t vertices = 0;
    for (Mesh* mesh : meshes)
        vertices += mesh != nullptr ? mesh->get_vertexCount() : 0;
    // A null piece comes from an earlier Combine that failed and has already reported why, so the
    // failure is passed on without a second message.
    if (vertices > int64_t(SVGMeshAssembler::kMaxMeshVertices) || std::find(meshes.begin(), meshes.end(), nullptr) != meshes.end())
    {
        if (vertices > int64_t(SVGMeshAssembler::kMaxMeshVertices))
            SVGConversionLog::ErrorOnce("mesh size", "SVG conversion: the document's shapes make " + std::to_string(vertices) +
                                                         " vertices, more than one mesh may hold (" + std::to_string(SVGMeshAssembler::kMaxMeshVertices) + ").");
        // The pieces are destroyed on this path too, so the caller gives them up whatever the
        // result.
        for (Mesh* mesh : meshes)
            if (mesh != nullptr)
                NorvaEngine::Object::DestroyImmediate(mesh);
        return nullptr;
    }
    auto* records = trx::Array<NorvaEngine::CombineInstance>::New(int32_t(meshes.size()));
    for (size_t i = 0; i < meshes.size(); ++i)
        records->Data()[i].set_mesh(meshes[i]);
    auto* combined = trx::New<Mesh>();
    combined->Construct();
    combined->CombineMeshes(records, mergeSubMeshes, false);
    for (Mesh* mesh : meshes)
        NorvaEngine::Object::DestroyImmediate(mesh);
    return combined;
}
} // namespace

SVGMeshAssembler::SVGMeshAssembler(Mesh* mesh, const SVGStyleContext& style, SVGFill* paint)
{
    if (NorvaEngine::Object::op_Equality(mesh, nullptr))
        return;
    if (trx::String* meshName = mesh->get_name())
        name = meshName->ToUtf8();
    // The record holds its own clone of the paint and owns the handle to it, which the destructor
    // or a move assignment frees.
    if (paint != nullptr)
        paintHandle = trx::NewStrongHandle(paint->Clone());
    // order is still 0 here, so the depth is zero until ApplyDepth runs with the final order.
    for (const Vector3& p : ArrayCopy(mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex)))
        vertices.push_back({p.x * s_BuildScale, p.y * s_BuildScale, -float(order) * s_BuildDepthOffset});
    if (!vertices.empty())
    {
        Vector3 low = vertices.front(), high = vertices.front();
        for (const Vector3& v : vertices)
        {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        bounds.SetMinMax(low, high);
    }
    const std::vector<int32_t> indices = ArrayCopy(mesh->get_triangles());
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const int32_t count = int32_t(vertices.size());
        // Drops a triangle that names a vertex outside the list, because the lookups below are
        // unchecked.
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
            continue;
        const Vector3 pa = vertices[size_t(a)], pb = vertices[size_t(b)], pc = vertices[size_t(c)];
        // s is minus twice the signed area, so it is negative for a counter-clockwise triangle
        // with y up. (0,0), (1,0), (0,1) gives 0 - 1 + 0 = -1 and keeps its order; the opposite
        // winding gives 1 and has b and c swapped. A triangle of zero area is kept, also swapped.
        const float s = (pb.x - pa.x) * (pa.y + pb.y) + (pc.x - pb.x) * (pb.y + pc.y) + (pa.x - pc.x) * (pc.y + pa.y);
        triangles.insert(triangles.end(), s < 0.0f ? std::initializer_list<int32_t>{a, b, c} : std::initializer_list<int32_t>{a, c, b});
    }
    colors = ArrayCopy(SVGMeshTools::GetColors32(mesh));
    if (colors.empty())
    {
        // The style's opacity reaches the vertices only when the mesh brings no colours of its
        // own. An opacity of 0.2 gives an alpha of 51.
        const uint8_t alpha = uint8_t(NorvaEngine::Mathf::RoundToInt(style.opacity * 255.0f) & 0xFF);
        colors.assign(vertices.size(), Color32{255, 255, 255, alpha});
    }
    uv = ArrayCopy(mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0));
    if (uv.empty())
        uv.assign(vertices.size(), Vector2{});
    uv2 = ArrayCopy(mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1));
    if (uv2.empty())
        uv2.assign(vertices.size(), Vector2{});
}

SVGMeshAssembler::~SVGMeshAssembler()
{
    if (paintHandle != -1)
        trx::FreeHandle(paintHandle);
}

// Leaving -1 in the source stops its destructor from freeing the handle that has moved here. This
// matters whenever the record vector grows and moves its elements.
SVGMeshAssembler::SVGMeshAssembler(SVGMeshAssembler&& other) noexcept
    : vertices(std::move(other.vertices)), uv(std::move(other.uv)), uv2(std::move(other.uv2)), colors(std::move(other.colors)),
      triangles(std::move(other.triangles)), order(other.order), name(std::move(other.name)), paintHandle(std::exchange(other.paintHandle, -1)),
      bounds(other.bounds)
{
}

SVGMeshAssembler& SVGMeshAssembler::operator=(SVGMeshAssembler&& other) noexcept
{
    // Without this test a self-move would free the handle and then store it again.
    if (this != &other)
    {
        if (paintHandle != -1)
            trx::FreeHandle(paintHandle);
        vertices = std::move(other.vertices);
        uv = std::move(other.uv);
        uv2 = std::move(other.uv2);
        colors = std::move(other.colors);
        triangles = std::move(other.triangles);
        order = other.order;
        name = std::move(other.name);
        paintHandle = std::exchange(other.paintHandle, -1);
        bounds = other.bounds;
    }
    return *this;
}

SVGFill* SVGMeshAssembler::get_paint() const
{
    return paintHandle != -1 ? static_cast<SVGFill*>(trx::GetHandleTarget(paintHandle)) : nullptr;
}

// Order 3 with an offset of 0.001 gives z = -0.003. The bounds are not updated, which does no harm
// to layering because it reads only their x and y.
void SVGMeshAssembler::ApplyDepth()
{
    for (Vector3& v : vertices)
        v.z = -float(order) * s_BuildDepthOffset;
}

Mesh* SVGMeshAssembler::ToMesh() const
{
    if (vertices.empty() || triangles.empty())
        return nullptr;
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, ToArray(vertices));
    mesh->set_triangles(ToArray(triangles));
    // A channel whose length differs from the vertex count is replaced by defaults, opaque white
    // or zero coordinates, so the mesh gets one entry per vertex in each channel.
    SVGMeshTools::SetColors32(mesh, ToArray(colors.size() == vertices.size() ? colors : std::vector<Color32>(vertices.size(), {255, 255, 255, 255})));
    mesh->SetArrayForChannel(Mesh::kTexCoord0, ToArray(uv.size() == vertices.size() ? uv : std::vector<Vector2>(vertices.size())));
    mesh->SetArrayForChannel(Mesh::kTexCoord0 + 1, ToArray(uv2.size() == vertices.size() ? uv2 : std::vector<Vector2>(vertices.size())));
    return mesh;
}

std::vector<SVGMeshAssembler>& SVGMeshAssembler::Records()
{
    // Never destroyed: records hold collector handles, which must not be
    // freed after the collector has shut down at exit.
    static auto* records = new std::vector<SVGMeshAssembler>();
    return *records;
}

void SVGMeshAssembler::LayerRecords()
{
    std::vector<SVGMeshAssembler>& records = Records();
    if (!s_BuildCompressDepth)
    {
        for (SVGMeshAssembler& record : records)
        {
            SVGFill* paint = record.get_paint();
            if (paint == nullptr)
                continue;
            // A transparent record that follows another transparent one takes ElementIndex instead
            // of asking for the next, so a run of transparent shapes advances the index at most
            // once.
            record.order = paint->transparent && s_LastTransparency != 0 ? SVGConversionState::ElementIndex() : SVGConversionState::NextElementIndex();
            s_LastTransparency = paint->transparent ? 1 : 0;
            record.ApplyDepth();
        }
        return;
    }
    SVGBounds all = SVGBounds::empty();
    for (const SVGMeshAssembler& record : records)
        if (record.get_paint() != nullptr)
            all.Encapsulate(Rect2D(record.bounds));
    if (all.isEmpty())
        return;
    // A tree over ten times the document's extent, one record per node
    // before it splits.
    const SVGBounds area(all.center, all.size * 10.0f);
    Game::SpatialTree<size_t> index(TreeRect(area), 1);
    for (size_t i = 0; i < records.size(); ++i)
    {
        SVGMeshAssembler& record = records[i];
        SVGFill* paint = record.get_paint();
        if (paint == nullptr)
            continue;
        const BoundsRect rect = TreeRect(Rect2D(record.bounds));
        // The query comes before the insert, so a record meets only earlier ones, whose orders are
        // already settled, and never itself.
        const std::unique_ptr<Game::SpatialTree<size_t>::List> hits = index.QueryIntersecting(rect);
        index.Insert(i, rect);
        if (hits == nullptr || hits->empty())
        {
            record.order = 0;
            record.ApplyDepth();
            continue;
        }
        // top stays null when every hit has order 0. Otherwise it is the first hit found with the
        // highest order.
        int32_t highest = 0;
        const SVGMeshAssembler* top = nullptr;
        for (const auto& hit : *hits)
        {
            const SVGMeshAssembler& other = records[hit->payload];
            if (other.order > 0 && other.order > highest)
            {
                highest = other.order;
                top = &other;
            }
        }
        // An opaque record goes one layer above everything it overlaps; a transparent one shares
        // the layer when top is null or itself transparent. Example: opaque A gets 0, opaque B
        // over A gets 1, transparent C over B gets 2, and transparent D over C stays at 2. top's
        // paint needs no null test because records without paint are never put in the tree.
        if (!paint->transparent)
            record.order = highest + 1;
        else
            record.order = top == nullptr || top->get_paint()->transparent ? highest : highest + 1;
        record.ApplyDepth();
    }
}

Mesh* SVGMeshAssembler::BuildDocumentMesh(trx::Array<NorvaEngine::Material*>*& materials)
{
    // Set first so that the early returns leave the caller an empty array.
    materials = trx::Array<NorvaEngine::Material*>::New(0);
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    atlas->MakeMaterials();
    if (s_BuildFormat != 0 && s_BuildFormat != 1 && s_BuildFormat != 2)
        return nullptr;
    // The cuts must come before layering and mesh building, which both read the records.
    if (s_BuildSlice)
        SVGMeshSlicer::ApplyBorderCuts();
    std::vector<SVGMeshAssembler>& records = Records();
    if (s_BuildFormat == 0)
    {
        LayerRecords();
        std::vector<Mesh*> opaque, transparent;
        for (const SVGMeshAssembler& record : records)
        {
            SVGFill* paint = record.get_paint();
            if (paint == nullptr)
                continue;
            Mesh* mesh = record.ToMesh();
            if (mesh == nullptr)
                continue;
            (paint->transparent ? transparent : opaque).push_back(mesh);
        }
        if (opaque.empty() && transparent.empty())
            return nullptr;
        // used and parts grow in step, opaque first, so each material lines up with the sub-mesh
        // it draws.
        std::vector<Mesh*> parts;
        std::vector<NorvaEngine::Material*> used;
        if (!opaque.empty())
        {
            used.push_back(atlas->gradientOpaqueMaterial);
            parts.push_back(Combine(opaque, true));
        }
        if (!transparent.empty())
        {
            used.push_back(atlas->gradientTransparentMaterial);
            parts.push_back(Combine(transparent, true));
        }
        materials = ToArray(used);
        // Passing false keeps the two parts as separate sub-meshes. The vertex limit applies again
        // to their sum: 40000 opaque and 30000 transparent vertices pass separately but fail here,
        // and the result is null.
        return parts.size() == 1 ? parts.front() : Combine(parts, false);
    }
    // Formats 1 and 2 neither layer the records nor test for paint, so records without paint are
    // built too, and the pieces are combined in record order under the transparent material.
    std::vector<Mesh*> meshes;
    for (const SVGMeshAssembler& record : records)
        if (Mesh* mesh = record.ToMesh())
            meshes.push_back(mesh);
    materials = ToArray(std::vector<NorvaEngine::Material*>{atlas->gradientTransparentMaterial});
    if (meshes.empty())
        return nullptr;
    return Combine(meshes, true);
}
} // namespace VectorGraphics
