// Canvas batch building on its own: depths from overlaps, the draw-call
// split rules, the vertex limit, and the vertex writer's defaults, index
// remapping and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/ui/CanvasBatching.h"

using namespace UI;

namespace
{
// Each corner is stored with the opposite corner negated, so overlap becomes one "less than" per
// lane: a.rect[0] < b.rect[1]. Quad(50, 50, 100, 100) gives rect[0] = (50, 50, -150, -150) and
// rect[1] = (150, 150, -50, -50).
BatchElement Quad(float x, float y, float w, float h, InstanceID material, uint32_t texture, uint32_t vertices = 4, uint32_t indices = 6)
{
    BatchElement e;
    e.materialID = material;
    e.textureID = texture;
    e.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + w, y + h, 0));
    e.rect[0] = Vector4f(x, y, -(x + w), -(y + h));
    e.rect[1] = Vector4f(x + w, y + h, -x, -y);
    e.subMesh = UISubMesh{0, indices, 0, vertices};
    return e;
}

// Gives each element its position in the list as elementIndex, which DepthOf later uses to find
// the element's key.
dynamic_array<BatchElement> Numbered(std::initializer_list<BatchElement> list)
{
    dynamic_array<BatchElement> elements(kMemTest);
    for (const BatchElement& e : list)
    {
        elements.push_back(e);
        elements.back().elementIndex = int32_t(elements.size() - 1);
    }
    return elements;
}

struct Built
{
    dynamic_array<ElementSortKey> keys{kMemTest};
    CanvasBatchData data;
    dynamic_array<CanvasDrawRecord> records{kMemTest};
    uint32_t skipped = 0;
};

// The order matters: AssignDepths fills one key per element in element order, the sort rearranges
// them, and BuildBatches walks the sorted keys.
void Build(const dynamic_array<BatchElement>& elements, Built& out)
{
    AssignDepths(elements, 120, out.keys);
    SortElementKeys(out.keys);
    out.skipped = BuildBatches(elements, out.keys, 1.0f, false, out.data, out.records);
}

// Searches by index because the keys are sorted by the time a test asks. The -1 for a missing
// element matches no depth a test expects.
int32_t DepthOf(const Built& built, int32_t element)
{
    for (const ElementSortKey& key : built.keys)
        if (key.elementIndex == element)
            return key.depth;
    return -1;
}
} // namespace

// The second quad covers part of the first but can batch with it, so it stays level at depth 0.
// The single draw call then holds 4 + 4 vertices and 6 + 6 indices.
TEST(CanvasBatching, OverlappingElementsOfOneMaterialShareADepthAndADrawCall)
{
    Built built;
    Build(Numbered({Quad(0, 0, 100, 100, 7, 1), Quad(50, 50, 100, 100, 7, 1)}), built);
    EXPECT_EQ(0, DepthOf(built, 0));
    EXPECT_EQ(0, DepthOf(built, 1));
    ASSERT_EQ(1u, built.data.batches.size());
    EXPECT_EQ(1u, built.data.drawCallCount);
    EXPECT_EQ(8u, built.data.drawCalls[0].range.vertexCount);
    EXPECT_EQ(12u, built.data.drawCalls[0].range.indexCount);
}

// The third quad could batch with the first, but the highest element under it is the second, at
// depth 1 with another texture. It must go above that one, to depth 2, or it would be drawn in the
// wrong order.
TEST(CanvasBatching, AnOverlappingElementOfAnotherTextureBetweenThemForcesThreeDepths)
{
    Built built;
    Build(Numbered({Quad(0, 0, 100, 100, 7, 1), Quad(20, 20, 100, 100, 7, 2), Quad(40, 40, 100, 100, 7, 1)}), built);
    EXPECT_EQ(0, DepthOf(built, 0));
    EXPECT_EQ(1, DepthOf(built, 1));
    EXPECT_EQ(2, DepthOf(built, 2));
    EXPECT_EQ(3u, built.data.drawCallCount);
}

TEST(CanvasBatching, ApartElementsAllLieAtDepthZeroGroupedByMaterialThenTexture)
{
    Built built;
    Build(Numbered({Quad(0, 0, 10, 10, 9, 1), Quad(500, 0, 10, 10, 7, 2), Quad(0, 500, 10, 10, 9, 0), Quad(500, 500, 10, 10, 7, 1)}), built);
    for (const ElementSortKey& key : built.keys)
        EXPECT_EQ(0, key.depth);
    // Material 7 comes first with textures 1 and 2 (elements 3 and 1), then material 9 with
    // textures 0 and 1 (elements 2 and 0). Two materials make two batches, so a change of texture
    // alone does not start a batch.
    const int32_t expected[] = {3, 1, 2, 0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], built.keys[i].elementIndex);
    EXPECT_EQ(2u, built.data.batches.size());
}

// None of the three quads overlap and all share a material and texture, so only the rotation can
// raise the depths: the rotated quad takes 1 and the one after it starts from 2 instead of
// returning to 0.
TEST(CanvasBatching, ARotatedElementGetsItsOwnDepthAndWhatFollowsLiesAbove)
{
    BatchElement rotated = Quad(500, 500, 10, 10, 7, 1);
    rotated.isFlat = false;
    Built built;
    Build(Numbered({Quad(0, 0, 10, 10, 7, 1), rotated, Quad(900, 900, 10, 10, 7, 1)}), built);
    EXPECT_EQ(0, DepthOf(built, 0));
    EXPECT_EQ(1, DepthOf(built, 1));
    EXPECT_EQ(2, DepthOf(built, 2));
}

namespace
{
// Depths as the plain rule gives them: every flat element above the
// highest earlier element it overlaps since the last one that is not flat,
// or level with it when it batches with every element there.
std::vector<int32_t> ReferenceDepths(const dynamic_array<BatchElement>& elements)
{
    std::vector<int32_t> depths(elements.size());
    size_t segment = 0;
    int32_t highest = 0, base = 0;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const BatchElement& e = elements[i];
        if (!e.isFlat || e.isNestedCanvas)
        {
            // With highest at 0 this element gets depth 1 and the next segment starts at base 2.
            // Every earlier element then lies below base, which is why the overlap search can
            // begin at the new segment.
            depths[i] = ++highest;
            base = highest + 1;
            segment = i + 1;
            continue;
        }
        // h is the highest depth, relative to base, among the overlapped elements, and -1 means
        // none was found. batchable speaks only for the elements at that depth.
        int32_t h = -1;
        bool batchable = true;
        for (size_t j = segment; j < i; ++j)
        {
            const BatchElement& p = elements[j];
            // The comparisons are strict, so quads that merely share an edge do not overlap.
            if (!(p.rect[0].x < e.rect[1].x && e.rect[0].x < p.rect[1].x && p.rect[0].y < e.rect[1].y && e.rect[0].y < p.rect[1].y))
                continue;
            const int32_t d = depths[j] - base;
            // A higher element replaces the verdict of the lower ones, while elements at the same
            // depth must all agree to batch.
            if (d > h)
                batchable = CanBatchWith(p, e);
            else if (d == h)
                batchable = batchable && CanBatchWith(p, e);
            h = std::max(h, d);
        }
        // With nothing underneath the element lies at base; if it batches with everything at h it
        // joins that depth, otherwise it goes one above. For h = 1 and no batching, base 0 gives
        // depth 2.
        depths[i] = base + (h < 0 ? 0 : batchable ? h : h + 1);
        highest = std::max(highest, depths[i]);
    }
    return depths;
}
} // namespace

// Many small elements crowded into few cells (more than a cell's chunk
// holds), a few large ones over many cells, mixed materials, textures and
// clips, and elements that are not flat: the grid gives the plain rule's
// depths.
TEST(CanvasBatching, TheDepthGridMatchesThePlainOverlapRule)
{
    // A fixed seed repeats the same number sequence on every run. The unsigned arithmetic wraps by
    // design, and the shift drops the low bits, which vary least in a generator of this kind.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    dynamic_array<BatchElement> elements(kMemTest);
    for (int i = 0; i < 700; ++i)
    {
        const bool large = next(40) == 0;
        const float w = large ? float(100 + next(300)) : float(2 + next(12)), h = large ? float(100 + next(300)) : float(2 + next(12));
        BatchElement e = Quad(float(next(400)), float(next(200)), w, h, InstanceID(1 + next(2)), next(3) == 0 ? 2u : 1u);
        if (next(10) == 0)
        {
            e.hasRectClipping = true;
            // The third component is 50 or 100, so clipped elements come with two different
            // rectangles.
            e.clipRect = Vector4f(0, 0, float(50 + 50 * next(2)), 100);
        }
        // About one element in 150 is not flat, some four or five among the 700, so the scene is
        // cut into several segments.
        e.isFlat = next(150) != 0;
        e.elementIndex = int32_t(elements.size());
        elements.push_back(e);
    }
    dynamic_array<ElementSortKey> keys(kMemTest);
    // The keys are left unsorted here, so keys[i] still belongs to element i and can be compared
    // with expected[i].
    AssignDepths(elements, 120, keys);
    const std::vector<int32_t> expected = ReferenceDepths(elements);
    ASSERT_EQ(elements.size(), keys.size());
    // Counting gives one failure with a total instead of up to 700 separate messages.
    int mismatches = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        mismatches += keys[i].depth != expected[i];
    EXPECT_EQ(0, mismatches);
    // Guards the test itself: a scene in which nearly everything lay at depth 0 would match
    // without proving much.
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 10);
}

// Together the quads have 70000 vertices, more than the 65536 that 16-bit indices can reach. The
// second draw call therefore starts at base vertex 40000, although both quads could otherwise
// batch.
TEST(CanvasBatching, DrawCallsEndBeforeTheyPassTheVertexLimit)
{
    Built built;
    Build(Numbered({Quad(0, 0, 10, 10, 7, 1, 40000, 6), Quad(0, 0, 10, 10, 7, 1, 30000, 6)}), built);
    EXPECT_EQ(2u, built.data.drawCallCount);
    EXPECT_EQ(40000u, built.data.drawCalls[1].range.baseVertex);
}

// An element no draw call of 16-bit indices can hold used to stall the
// batch loop for good; it is left out and the rest still draws.
TEST(CanvasBatching, AnElementPastTheVertexLimitIsLeftOutAndTheLoopEnds)
{
    Built built;
    Build(Numbered({Quad(0, 0, 10, 10, 7, 1, 70000, 6), Quad(0, 0, 10, 10, 7, 1, 4, 6)}), built);
    EXPECT_EQ(1u, built.skipped);
    EXPECT_EQ(1u, built.data.drawCallCount);
    EXPECT_EQ(4u, built.data.drawCalls[0].range.vertexCount);
    // The element left out keeps its record, marked as not drawable, so record 1 still belongs to
    // element 1.
    EXPECT_FALSE(built.records[0].drawable);
    EXPECT_TRUE(built.records[1].drawable);
}

// b differs from a by 1e-7 and shares its draw call; c differs by a whole unit and needs a second
// one.
TEST(CanvasBatching, ClipRectanglesWithinTheToleranceJoin)
{
    BatchElement a = Quad(0, 0, 10, 10, 7, 1), b = Quad(0, 0, 10, 10, 7, 1), c = Quad(0, 0, 10, 10, 7, 1);
    a.hasRectClipping = b.hasRectClipping = c.hasRectClipping = true;
    a.clipRect = Vector4f(0, 0, 50, 50);
    b.clipRect = Vector4f(1e-7f, 0, 50, 50);
    c.clipRect = Vector4f(1.0f, 0, 50, 50);
    Built built;
    Build(Numbered({a, b, c}), built);
    EXPECT_EQ(2u, built.data.drawCallCount);
}

TEST(CanvasBatching, GatherSkipsInvisibleElementsAndKeepsOnePerSubMesh)
{
    dynamic_array<UIRenderRecord> records(kMemTest);
    records.resize_initialized(3);
    SharedMeshData* mesh = NORVA_NEW(SharedMeshData, kMemVertexData)();
    for (UIRenderRecord& r : records)
    {
        r.meshData = mesh;
        r.rect[0] = Vector4f(0, 0, -10, -10);
        r.rect[1] = Vector4f(10, 10, 0, 0);
        for (int k = 0; k < 3; ++k)
            r.subMeshes[k] = UISubMesh{0, 6, 0, 4};
    }
    records[0].elementCount = 2;  // three sub-meshes, two materials
    records[0].materials[0] = records[0].materials[1] = 5;
    records[1].elementCount = 0;  // no materials: one invisible element
    records[2].elementCount = 1;
    records[2].materials[0] = 5;
    records[2].rect[1] = Vector4f(0, 10, 0, 0);  // zero width
    const uint8_t live[3] = {3, 0, 1};
    dynamic_array<BatchElement> screen(kMemTest), world(kMemTest);
    const UIRecordColor colors[3];
    GatherBatchElements(records.data(), colors, live, 0, 3, true, screen);
    GatherBatchElements(records.data(), colors, live, 0, 3, false, world);
    // Record 0 gives two elements, as its two materials limit its three sub-meshes, and record 1
    // gives none. Record 2 has zero width, which drops it when the flag is true but not when it is
    // false: 2 against 2 + 1.
    EXPECT_EQ(2u, screen.size());
    EXPECT_EQ(3u, world.size());
    // The records only borrow the reference held by this test. Their pointers are cleared first so
    // that none still refers to the mesh data when it is released.
    for (UIRenderRecord& r : records)
        r.meshData = nullptr;
    mesh->Release(kMemVertexData);
}

// The mesh has positions and indices only, so every other channel read back must come from the
// writer's defaults.
TEST(CanvasBatching, TheVertexWriterFillsMissingChannelsAndRemapsIndices)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    mesh->Reset();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(positions, 4);
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetIndices(indices, 6, 0, 0, 0);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    dynamic_array<CanvasDrawRecord> records(kMemTest);
    for (int i = 0; i < 2; ++i)
    {
        CanvasDrawRecord& r = *records.emplace_back();
        r.meshData = data;
        r.subMesh = UISubMesh{0, 6, 0, 4};
        r.transform.SetScale(Vector3f(2, 2, 2));
        r.drawable = true;
    }
    // Room for exactly two records of four vertices and six indices each.
    uint8_t vertices[8 * kCanvasVertexStride];
    uint16_t out[12];
    ASSERT_TRUE(WriteCanvasVertices(records, false, vertices, sizeof(vertices), out, sizeof(out)));
    float normal[3], tangent[4];
    uint8_t color[4];
    // The channels are read at their byte offsets in the first vertex: normal at 12, colour at 24,
    // tangent at 44. memcpy is used because a byte buffer promises no alignment for floats.
    std::memcpy(normal, vertices + 12, sizeof(normal));
    std::memcpy(color, vertices + 24, sizeof(color));
    std::memcpy(tangent, vertices + 44, sizeof(tangent));
    // The record's scale of 2 does not reach the default normal, which stays at -1.
    EXPECT_FLOAT_EQ(-1.0f, normal[2]);
    EXPECT_EQ(255, color[0]);
    EXPECT_EQ(255, color[3]);
    EXPECT_FLOAT_EQ(1.0f, tangent[0]);
    EXPECT_FLOAT_EQ(-1.0f, tangent[3]);
    float x;
    // The fourth vertex is (1, 1, 0) in the mesh, so the scale puts its x at 2.
    std::memcpy(&x, vertices + 3 * kCanvasVertexStride, sizeof(x));
    EXPECT_FLOAT_EQ(2.0f, x);
    // The second record's vertices follow the first four, so its first index 0 becomes 4 and its
    // last index 3 becomes 7.
    EXPECT_EQ(4, out[6]);
    EXPECT_EQ(7, out[11]);
    // Too little mapped memory: nothing past it is written.
    EXPECT_FALSE(WriteCanvasVertices(records, false, vertices, 6 * kCanvasVertexStride, out, sizeof(out)));
    // The acquired mesh data is given back before the mesh itself is destroyed.
    data->Release(kMemVertexData);
    DestroyObjectChecked(mesh);
}

// Each vertex is written whole from its position and what its record gives
// every vertex; the channels a mesh has replace their part of it, and the
// tint becomes bytes as every colour does (clamped, NaN as zero, rounded).
TEST(CanvasBatching, TheVertexWriterKeepsTheMeshChannelsAndRoundsTints)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    mesh->Reset();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    const float uvs[6] = {0.25f, 0.5f, 0.75f, 1.0f, 0.125f, 0.375f};
    mesh->SetUVs(0, uvs, 2, 3);
    const Vector3f normals[3] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetNormals(normals, 3);
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetIndices(indices, 3, 0, 0, 0);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Several values lie just beside a rounding step: 0.0019 * 255 is about 0.48 and becomes 0,
    // 0.002 * 255 is 0.51 and becomes 1, and 0.998 * 255 is about 254.49 and becomes 254.
    const ColorRGBAf tints[] = {ColorRGBAf(0.5f, 0.25f, 1.0f, 0.998f), ColorRGBAf(nan, -1.0f, 2.0f, 0.0f), ColorRGBAf(0.0019f, 0.002f, 0.999f, 1.0f)};
    dynamic_array<CanvasDrawRecord> records(kMemTest);
    for (const ColorRGBAf& tint : tints)
    {
        CanvasDrawRecord& r = *records.emplace_back();
        r.meshData = data;
        r.subMesh = UISubMesh{0, 3, 0, 3};
        r.color = tint;
        // The record is already in the array, hence the minus one: the base vertices are 0, 3 and
        // 6.
        r.baseVertex = uint32_t(3 * (records.size() - 1));
        r.drawable = true;
    }
    uint8_t vertices[9 * kCanvasVertexStride];
    uint16_t out[9];
    ASSERT_TRUE(WriteCanvasVertices(records, false, vertices, sizeof(vertices), out, sizeof(out)));
    for (size_t v = 0; v < 9; ++v)
    {
        const uint8_t* vertex = vertices + v * kCanvasVertexStride;
        float normal[3], uv[2], uv1[2], tangent[4];
        ColorRGBA32 color;
        std::memcpy(normal, vertex + 12, sizeof(normal));
        std::memcpy(&color, vertex + 24, sizeof(color));
        std::memcpy(uv, vertex + 28, sizeof(uv));
        std::memcpy(uv1, vertex + 36, sizeof(uv1));
        std::memcpy(tangent, vertex + 44, sizeof(tangent));
        // The default normal points along -z, so a y of 1 shows that the mesh's own normal was
        // kept.
        EXPECT_EQ(1.0f, normal[1]) << v;
        // v / 3 picks the record and v % 3 the mesh vertex: vertex 7 has the tint of record 2 and
        // the UV pair (0.75, 1.0) of mesh vertex 1.
        EXPECT_EQ(ColorRGBA32::FromColorRGBAf(tints[v / 3]), color) << v;
        EXPECT_EQ(uvs[2 * (v % 3)], uv[0]) << v;
        EXPECT_EQ(uvs[2 * (v % 3) + 1], uv[1]) << v;
        EXPECT_EQ(0.0f, uv1[0]) << v;
        EXPECT_EQ(0.0f, uv1[1]) << v;
        EXPECT_EQ(1.0f, tangent[0]) << v;
        EXPECT_EQ(-1.0f, tangent[3]) << v;
    }
    // The loop compares with FromColorRGBAf's own result, so this pins that result for NaN, a
    // negative and an oversized component.
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 0), ColorRGBA32::FromColorRGBAf(tints[1]));
    data->Release(kMemVertexData);
    DestroyObjectChecked(mesh);
}

TEST(CanvasBatching, LinearColourSpaceConvertsVertexColours)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    mesh->Reset();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    const ColorRGBA32 colors[3] = {ColorRGBA32(128, 0, 0, 255), ColorRGBA32(128, 0, 0, 255), ColorRGBA32(128, 0, 0, 255)};
    mesh->SetColors32(colors, 3);
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetIndices(indices, 3, 0, 0, 0);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    dynamic_array<CanvasDrawRecord> records(kMemTest);
    CanvasDrawRecord& r = *records.emplace_back();
    r.meshData = data;
    r.subMesh = UISubMesh{0, 3, 0, 3};
    r.drawable = true;
    uint8_t vertices[3 * kCanvasVertexStride];
    uint16_t out[3];
    ASSERT_TRUE(WriteCanvasVertices(records, true, vertices, sizeof(vertices), out, sizeof(out)));
    // 128 / 255 is about 0.502 in sRGB, which is about 0.216 in linear space, and 0.216 * 255
    // rounds to 55.
    EXPECT_EQ(55, vertices[24]);
    // Writing again from the same mesh data gives 128, so the conversion touched only the output
    // and not the mesh's colours.
    ASSERT_TRUE(WriteCanvasVertices(records, false, vertices, sizeof(vertices), out, sizeof(out)));
    EXPECT_EQ(128, vertices[24]);
    data->Release(kMemVertexData);
    DestroyObjectChecked(mesh);
}
