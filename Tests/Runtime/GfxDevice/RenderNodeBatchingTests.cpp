/*
 * Checks how render nodes are merged into few draws: static batches as index ranges of one draw,
 * dynamic batches as world-space vertices written into one chunk, and the single-mesh paths beside
 * them. Small meshes built in memory go in, and the tests look at what a recording device
 * received, down to the index values. Tests that start from nodes or draw a single mesh first
 * install PrepareAny as the hook that supplies buffers. That hook and gDrawnAlone are shared by
 * all tests here, so each test has to set up what it relies on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

TEST(RenderNodeBatching, StaticRangesMergeContiguousListsAndUseTriangleFormOfQuads)
{
    BatchSubMeshInfo a, b, c, strip;
    // Six 2-byte indices fill bytes 0 to 11, so b, which starts at byte 12, can join a's range.
    // The vertex ranges 4-7 and 0-2 need not touch for that.
    a.firstIndexByte = 0; a.indexCount = 6; a.firstVertex = 4; a.vertexCount = 4;
    b.firstIndexByte = 12; b.indexCount = 3; b.firstVertex = 0; b.vertexCount = 3;
    c.firstIndexByte = 100; c.indexCount = 8; c.topology = kPrimitiveQuads; c.firstVertex = 8; c.vertexCount = 8;
    // A quad of 4 indices becomes 2 triangles of 3, so 8 indices turn into 12.
    c.triangleFirstIndexByte = 200; c.triangleIndexCount = 12;
    strip.firstIndexByte = 300; strip.indexCount = 5; strip.topology = kPrimitiveTriangleStrip;
    const BatchSubMeshInfo* list[] = {&a, &b, &c, &strip};
    // One slot per sub-mesh is enough even for a list in which nothing merges.
    DrawBuffersRange ranges[4];
    ASSERT_EQ(BuildStaticBatchRanges(list, 4, false, ranges), 3u);
    // 6 + 3 indices; the vertex range spans both, from 0 to a's end at 8.
    EXPECT_EQ(ranges[0].indexCount, 9u);
    EXPECT_EQ(ranges[0].firstVertex, 0u);
    EXPECT_EQ(ranges[0].vertexCount, 8u);
    EXPECT_EQ(ranges[1].topology, kPrimitiveTriangles);
    EXPECT_EQ(ranges[1].firstIndexByte, 200u);
    EXPECT_EQ(ranges[1].indexCount, 12u);
    EXPECT_EQ(ranges[2].topology, kPrimitiveTriangleStrip);
    // With tessellation strips take their triangle form and quads stay.
    ASSERT_EQ(BuildStaticBatchRanges(list, 4, true, ranges), 3u);
    EXPECT_EQ(ranges[1].topology, kPrimitiveQuads);
    EXPECT_EQ(ranges[2].topology, kPrimitiveTriangles);

    DrawingTestDevice device;
    BatchPreparedBuffers buffers;
    Matrix4x4f world;
    world.SetIdentity();
    // All three ranges travel in one device call.
    DrawStaticBatch(device, world, list, 4, buffers, 1);
    ASSERT_EQ(device.bufferDraws.size(), 1u);
    EXPECT_EQ(device.bufferDraws[0].ranges.size(), 3u);
}

TEST(RenderNodeBatching, DynamicBatchWritesOneChunkThroughJobs)
{
    DrawingTestDevice device;
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<uint16_t> strip = {0, 1, 2};
    DynamicBatchMeshData mesh;
    mesh.layout.channels[0].dimension = 3;
    mesh.stride = 12;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(positions.data());
    mesh.vertexCount = 3;
    mesh.indexData = strip.data();
    mesh.indexCount = 3;
    BatchSubMeshInfo sub;
    sub.indexCount = 3;
    sub.vertexCount = 3;
    sub.topology = kPrimitiveTriangleStrip;
    Matrix4x4f a, b;
    a.SetIdentity();
    b.SetIdentity();
    b.Get(0, 3) = 5.0f;
    BatchSubMeshInfo outside = sub;
    outside.firstIndexByte = 64; // beyond the mesh's indices: skipped
    DynamicBatchItem items[3];
    items[0] = {&a, 0, &mesh, &sub, nullptr};
    items[1] = {&b, 0, &mesh, &outside, nullptr};
    items[2] = {&b, 0, &mesh, &sub, nullptr};
    DrawDynamicBatched(device, items, 3, 1, 1, mesh.layout, kPrimitiveTriangleStrip);

    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 1u);
    // The skipped item takes up no vertices: two meshes of 3 make 6.
    EXPECT_EQ(draws[0].vertexCount, 6u);
    // A strip of odd length repeats its last index to make the count even, then 2 and 3 link it to
    // the next mesh. The second mesh thus starts at position 6, an even one, which keeps its
    // triangles facing the same way. The closing 5 is the same repeat for the second strip.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 2, 3, 3, 4, 5, 5};
    EXPECT_EQ(draws[0].indices, expected);
    float x;
    // Vertex 3 is the first of the moved mesh; its x of 0 comes out as 5 because vertices are
    // written in world space.
    std::memcpy(&x, draws[0].vertices.data() + 3 * 12, 4);
    EXPECT_EQ(x, 5.0f);
}

namespace
{
// Nodes drawn through their own callback instead of in a batch. Nothing empties it between tests,
// so clear it before a run that is to be checked.
std::vector<uint32_t> gDrawnAlone;
void RecordAlone(const BatchRenderNode*, uint32_t nodeIndex, uint32_t, uint32_t) { gDrawnAlone.push_back(nodeIndex); }
VertexStreamSource gStream;
// Reports success for any mesh, with one default stream, so batching can be tested without real
// vertex buffers. gStream is global because only its address is handed on.
bool PrepareAny(const BatchNodeMeshData&, uint32_t, uint32_t, BatchPreparedBuffers& buffers)
{
    buffers.streams = &gStream;
    buffers.streamCount = 1;
    return true;
}

// A triangle-list mesh of n vertices with one sub-mesh.
struct TestMesh
{
    // data points into positions, indices and sub of the same object, so a TestMesh must stay in
    // place: in a copy, the pointers would still lead to the source.
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    BatchSubMeshInfo sub;
    BatchNodeMeshData data;
    // All vertices lie at the origin, and the index count is cut down to whole triangles: 301
    // vertices give 300 indices.
    explicit TestMesh(uint32_t n)
        : positions(size_t(n) * 3, 0.0f), indices(n - n % 3)
    {
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint16_t>(i);
        sub.indexCount = static_cast<uint32_t>(indices.size());
        sub.vertexCount = n;
        data.vertices.layout.channels[0].dimension = 3;
        data.vertices.stride = 12;
        data.vertices.vertexData = reinterpret_cast<const uint8_t*>(positions.data());
        data.vertices.vertexCount = n;
        data.vertices.indexData = indices.data();
        data.vertices.indexCount = sub.indexCount;
        data.vertices.batchFriendlyLayout = true;
        data.subMeshes = &sub;
        data.subMeshCount = 1;
    }
};

BatchRenderNode MeshNode(const TestMesh& mesh)
{
    BatchRenderNode node;
    node.worldMatrix.SetIdentity();
    node.rendererKind = 1;
    // Only the address is stored, so the mesh must outlive the node.
    node.meshData = &mesh.data;
    node.drawCallback = RecordAlone;
    return node;
}
} // namespace

TEST(RenderNodeBatching, SmallNeighboursBatchAndLargeMeshesDrawAlone)
{
    SetPrepareBatchDraw(PrepareAny);
    gDrawnAlone.clear();
    // 300 vertices still batch and 301 do not. Both meshes have 300 indices, so it is the vertex
    // count that decides.
    TestMesh small(3), large(301), justFits(300);
    const BatchRenderNode nodes[] = {MeshNode(small), MeshNode(small), MeshNode(large), MeshNode(justFits), MeshNode(justFits)};
    const BatchRequestItem items[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    DrawingTestDevice device;
    // The large mesh stands between the two pairs and splits them: 3 + 3 vertices go into the
    // first chunk, 300 + 300 into the second.
    DrawRenderNodesBatched(device, nodes, items, 5, true, 0x1);
    // Nodes 0-1 and 3-4 went into dynamic chunks; the 301-vertex mesh alone.
    EXPECT_EQ(gDrawnAlone, std::vector<uint32_t>{2});
    ASSERT_EQ(device.Vbo().draws.size(), 2u);
    EXPECT_EQ(device.Vbo().draws[0].vertexCount, 6u);
    EXPECT_EQ(device.Vbo().draws[1].vertexCount, 600u);

    // Without dynamic batching every node is drawn through its callback.
    gDrawnAlone.clear();
    DrawRenderNodesBatched(device, nodes, items, 2, false, 0x1);
    EXPECT_EQ(gDrawnAlone, (std::vector<uint32_t>{0, 1}));
    SetPrepareBatchDraw(nullptr);
}

TEST(RenderNodeBatching, NonUniformlyScaledMeshesGetInverseTransposeNormals)
{
    SetPrepareBatchDraw(PrepareAny);
    // Three vertices of {position, normal}; the normal leans 45 degrees.
    const float h = std::sqrt(0.5f);
    const std::vector<float> vertices = {0, 0, 0, h, h, 0, 1, 0, 0, h, h, 0, 0, 1, 0, h, h, 0};
    TestMesh mesh(3);
    // The normal starts 12 bytes into the vertex and has 3 components, which doubles the stride to
    // 24.
    mesh.data.vertices.layout.channels[1] = {0, 12, 0, 3};
    mesh.data.vertices.stride = 24;
    mesh.data.vertices.vertexData = reinterpret_cast<const uint8_t*>(vertices.data());
    BatchRenderNode a = MeshNode(mesh), b = MeshNode(mesh);
    for (BatchRenderNode* node : {&a, &b})
    {
        node->worldMatrix.Get(0, 0) = 2.0f;
        node->transformFlags = 2; // scaled along x only
    }
    // Moves b only; this must show in its positions and leave its normals alone.
    b.worldMatrix.Get(1, 3) = 4.0f;
    const BatchRenderNode nodes[] = {a, b};
    const BatchRequestItem items[] = {{0, 0}, {1, 0}};
    DrawingTestDevice device;
    // 0x3 asks for positions and normals, where the position-only tests pass 0x1.
    DrawRenderNodesBatched(device, nodes, items, 2, true, 0x3);
    ASSERT_EQ(device.Vbo().draws.size(), 1u);
    const std::vector<uint8_t>& written = device.Vbo().draws[0].vertices;
    ASSERT_EQ(written.size(), 6u * 24u);
    for (int v = 0; v < 6; ++v)
    {
        float normal[3];
        // The normal follows the 12 bytes of position in each 24-byte vertex. With h about 0.707,
        // (h, h, 0) must come out as about (0.354, 0.707, 0) for both meshes.
        std::memcpy(normal, written.data() + v * 24 + 12, sizeof(normal));
        // The transpose of the inverse of diag(2, 1, 1) halves x and keeps
        // the length it gives; the plain matrix would lean the other way.
        EXPECT_FLOAT_EQ(normal[0], 0.5f * h) << v;
        EXPECT_FLOAT_EQ(normal[1], h) << v;
        EXPECT_EQ(normal[2], 0.0f) << v;
    }
    float y;
    // Byte 76 is y of vertex 3, the first of b: 0 moved by 4.
    std::memcpy(&y, written.data() + 3 * 24 + 4, 4);
    EXPECT_EQ(y, 4.0f);
    SetPrepareBatchDraw(nullptr);
}

TEST(RenderNodeBatching, StaticRunsBreakOnAnotherRoot)
{
    SetPrepareBatchDraw(PrepareAny);
    TestMesh mesh(3);
    BatchRenderNode a = MeshNode(mesh), b = MeshNode(mesh), c = MeshNode(mesh);
    a.staticBatch = b.staticBatch = c.staticBatch = 1;
    // a and b share a root and merge into one draw; c has the same mesh, yet its own root forces a
    // second one.
    a.staticBatchRoot = b.staticBatchRoot = 7;
    c.staticBatchRoot = 8;
    const BatchRenderNode nodes[] = {a, b, c};
    const BatchRequestItem items[] = {{0, 0}, {1, 0}, {2, 0}};
    DrawingTestDevice device;
    DrawRenderNodesBatched(device, nodes, items, 3, true, 0x1);
    ASSERT_EQ(device.bufferDraws.size(), 2u);
    SetPrepareBatchDraw(nullptr);
}

TEST(RenderNodeBatching, DrawMeshNowClampsSubMeshAndDrawsAllWithMinusOne)
{
    SetPrepareBatchDraw(PrepareAny);
    BatchSubMeshInfo subs[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Three 2-byte indices take 6 bytes, so the sub-meshes start at 0, 6 and 12 and a draw can
        // be told by its first byte.
        subs[i].firstIndexByte = i * 6;
        subs[i].indexCount = 3;
        subs[i].vertexCount = 3;
    }
    BatchNodeMeshData mesh;
    mesh.subMeshes = subs;
    mesh.subMeshCount = 3;
    DrawingTestDevice device;
    // Sub-mesh 7 is past the end and becomes 2, the last one, which starts at byte 12.
    DrawMeshNow(device, 1, mesh, 7);
    ASSERT_EQ(device.bufferDraws.size(), 1u);
    EXPECT_EQ(device.bufferDraws[0].ranges[0].firstIndexByte, 12u);

    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = 3.0f;
    // -1 draws the three sub-meshes one by one although their indices are contiguous: 1 earlier
    // draw plus 3 makes 4.
    DrawMeshNow(device, 1, mesh, -1, m, 0);
    EXPECT_EQ(device.bufferDraws.size(), 4u);
    EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 0.0f); // restored

    // The text drawing's form: sub-mesh 0 only, the world matrix untouched.
    const size_t matrixSets = device.worldMatrices.size();
    DrawMeshNowFirstSubMesh(device, 1, mesh);
    ASSERT_EQ(device.bufferDraws.size(), 5u);
    EXPECT_EQ(device.bufferDraws[4].ranges[0].firstIndexByte, 0u);
    EXPECT_EQ(device.worldMatrices.size(), matrixSets);
    SetPrepareBatchDraw(nullptr);
}

namespace
{
// Counts in a static, so the number can be read after the object is gone. Other tests add to it
// too, so set it to 0 just before the step to be measured.
struct CountedData : ThreadSharedObject
{
    static inline int destroyed = 0;
    ~CountedData() override { ++destroyed; }
};
} // namespace

TEST(RenderNodeBatching, DynamicBatchKeepsVertexDataAliveUntilDrawn)
{
    SetPrepareBatchDraw(PrepareAny);
    TestMesh mesh(3);
    CountedData* owner = NORVA_NEW(CountedData, kMemVertexData)();
    mesh.data.vertices.owner = owner;
    const BatchRenderNode nodes[] = {MeshNode(mesh), MeshNode(mesh)};
    const BatchRequestItem items[] = {{0, 0}, {1, 0}};
    // Releases go through the device, after the batch's draw.
    struct ReleaseOrderDevice : DrawingTestDevice
    {
        // The number of recorded draws at each release; a 0 would mean that vertex data was let go
        // before its batch was drawn.
        std::vector<size_t> drawsAtRelease;
        void ReleaseVertexData(ThreadSharedObject* data) override
        {
            drawsAtRelease.push_back(Vbo().draws.size());
            DrawingTestDevice::ReleaseVertexData(data);
        }
    };
    ReleaseOrderDevice device;
    DrawRenderNodesBatched(device, nodes, items, 2, true, 0x1);
    EXPECT_EQ(device.Vbo().draws.size(), 1u);
    // One release for each of the two nodes, although they share one owner.
    EXPECT_EQ((std::vector<size_t>{1, 1}), device.drawsAtRelease);
    // Both retains were released again: the caller's reference is the last.
    EXPECT_EQ(owner->GetRefCount(), 1);
    CountedData::destroyed = 0;
    owner->Release(kMemVertexData);
    EXPECT_EQ(CountedData::destroyed, 1);
}

TEST(RenderNodeBatching, MeshRenderNodeCallbacksDrawAndDropReferences)
{
    SetPrepareBatchDraw(PrepareAny);
    TestMesh mesh(6);
    BatchRenderNode nodes[1] = {MeshNode(mesh)};
    CountedData* vertexData = NORVA_NEW(CountedData, kMemVertexData)();
    CountedData* geometry = NORVA_NEW(CountedData, kMemGeometry)();
    // Each filled slot owns one reference. vertexData sits in two slots, so the Retain below adds
    // to the reference it was created with; without it, releasing the second slot would touch a
    // destroyed object.
    nodes[0].sharedVertexData[0] = vertexData;
    nodes[0].sharedVertexData[1] = vertexData;
    vertexData->Retain();
    nodes[0].sharedGeometry[1] = geometry;

    ScopedMockMainDevice device;
    DrawMeshRenderNode(nodes, 0, 0x1, 5); // sub-mesh clamped to the only one
    EXPECT_EQ(device->CountCalls("DrawBuffers"), 1u);
    EXPECT_EQ(device->CountCalls("ApplySharedShaderProperties"), 0u);
    // A node without mesh data draws nothing, so the count stays at 1.
    nodes[0].meshData = nullptr;
    DrawMeshRenderNode(nodes, 0, 0x1, 0);
    EXPECT_EQ(device->CountCalls("DrawBuffers"), 1u);

    CountedData::destroyed = 0;
    // vertexData loses both references and geometry its only one, so two objects are destroyed.
    // Clearing the slots matters: otherwise the second call would release them again.
    ReleaseMeshRenderNode(nodes, 0);
    EXPECT_EQ(CountedData::destroyed, 2);
    EXPECT_EQ(nodes[0].sharedVertexData[0], nullptr);
    EXPECT_EQ(nodes[0].sharedGeometry[1], nullptr);
    ReleaseMeshRenderNode(nodes, 0); // nothing left to drop
}

// More strips than one job takes: every mesh joins the previous one's last
// index, also across jobs that run at the same time on workers.
TEST(RenderNodeBatching, StripJoinsAreRightAcrossJobs)
{
    // Creates the job system only if there is none and destroys it only in that case, so one set
    // up elsewhere stays.
    const bool ownsJobs = GetJobSystem() == nullptr;
    if (ownsJobs)
        CreateJobSystem();
    const std::vector<float> positions(4 * 3, 0.0f);
    const std::vector<uint16_t> strip = {0, 1, 2, 3};
    DynamicBatchMeshData mesh;
    mesh.layout.channels[0].dimension = 3;
    mesh.stride = 12;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(positions.data());
    mesh.vertexCount = 4;
    mesh.indexData = strip.data();
    mesh.indexCount = 4;
    BatchSubMeshInfo sub;
    sub.indexCount = 4;
    sub.vertexCount = 4;
    sub.topology = kPrimitiveTriangleStrip;
    Matrix4x4f identity;
    identity.SetIdentity();
    const int kMeshes = 70;
    std::vector<DynamicBatchItem> items(kMeshes, DynamicBatchItem{&identity, 0, &mesh, &sub, nullptr});
    std::vector<uint16_t> expected;
    for (int k = 0; k < kMeshes; ++k)
    {
        if (k > 0)
        {
            // For k = 1 the link is 3, 4: the last index of mesh 0, then the first of mesh 1.
            // Strips of 4 are even already and need no repeated index, so the total is 70 * 4 + 69
            // * 2 = 418.
            expected.push_back(static_cast<uint16_t>(4 * k - 1));
            expected.push_back(static_cast<uint16_t>(4 * k));
        }
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<uint16_t>(4 * k + i));
    }
    // A wrong join may depend on which job finishes first, so one good run would prove little.
    for (int run = 0; run < 50; ++run)
    {
        DrawingTestDevice device;
        DrawDynamicBatched(device, items.data(), kMeshes, 1, 1, mesh.layout, kPrimitiveTriangleStrip);
        const auto& draws = device.Vbo().draws;
        ASSERT_EQ(1u, draws.size());
        ASSERT_EQ(expected, draws[0].indices) << "run " << run;
    }
    if (ownsJobs)
        DestroyJobSystem();
}

// A strip mesh without indices writes nothing and joins nothing: the next
// mesh starts the strip, and no index before the chunk is read.
TEST(RenderNodeBatching, AStripMeshWithoutIndicesNeitherJoinsNorCounts)
{
    const std::vector<float> positions(3 * 3, 0.0f);
    const std::vector<uint16_t> indices = {0, 1, 2};
    DynamicBatchMeshData mesh;
    mesh.layout.channels[0].dimension = 3;
    mesh.stride = 12;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(positions.data());
    mesh.vertexCount = 3;
    mesh.indexData = indices.data();
    mesh.indexCount = 3;
    BatchSubMeshInfo empty;
    empty.indexCount = 0;
    // Vertices without indices: the result shows whether the two counts are kept apart.
    empty.vertexCount = 3;
    empty.topology = kPrimitiveTriangleStrip;
    BatchSubMeshInfo full = empty;
    full.indexCount = 3;
    Matrix4x4f identity;
    identity.SetIdentity();
    DynamicBatchItem items[2] = {{&identity, 0, &mesh, &empty, nullptr}, {&identity, 0, &mesh, &full, nullptr}};
    DrawingTestDevice device;
    DrawDynamicBatched(device, items, 2, 1, 1, mesh.layout, kPrimitiveTriangleStrip);
    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(1u, draws.size());
    // Starts at 3 because the empty mesh still takes up vertices 0 to 2. The 3 indices of the full
    // strip are made even by repeating 5, with no link before them.
    const std::vector<uint16_t> expected = {3, 4, 5, 5};
    EXPECT_EQ(expected, draws[0].indices);

    // The device's own batch: the same two meshes.
    device.BeginDynamicBatch(mesh.layout, 12, 6, 8, kPrimitiveTriangleStrip, nullptr);
    DynamicBatchDrawRecord record;
    record.worldMatrix = identity;
    // An index count of 0 here and 3 in the next call repeat the empty and the full item from
    // above.
    device.AddMeshToDynamicBatch(record, mesh, 0, 3, indices.data(), 0, 0);
    device.AddMeshToDynamicBatch(record, mesh, 0, 3, indices.data(), 3, 0);
    device.EndDynamicBatch(0);
    // draws refers to the device's own list, so it shows the second draw as well.
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(expected, draws[1].indices);
}
