// The draw batcher: which items go to a node's batch callback together and
// which are drawn alone, with the sprite batch drawing on a recording
// device; and the per-draw LOD fade values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/camera/lighting/SHShaderConstants.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"

namespace
{

// What the counting callbacks saw: batch sizes, 1 for a single draw.
std::vector<std::vector<uint32_t>> s_Calls;

// Checks how the draw batcher groups items and how per-draw values travel with them. The callbacks
// append the node indices of each call to one shared list, so comparing that list checks grouping
// and order together. A run initialises the batcher, applies a pass, adds items and flushes; the
// list is cleared between runs. The later tests set values through a cache that writes the
// device's builtin vectors and the batcher's pending sheet, and look at both.
void CountSingle(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    s_Calls.push_back({nodeIndex});
}

// Stores one inner list per call, so {{0}, {1, 2}} means a call with node 0 and then one with
// nodes 1 and 2. A batch of one looks the same as a single draw.
void CountBatch(const RenderNode*, const RenderNodeDrawItem* items, uint32_t count, uint32_t)
{
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < count; ++i)
        nodes.push_back(items[i].nodeIndex);
    s_Calls.push_back(nodes);
}

// Draws just as CountSingle does; only its address differs, which is enough to keep its nodes out
// of a batch of CountSingle nodes.
void OtherSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channels, int32_t subMesh)
{
    CountSingle(nodes, nodeIndex, channels, subMesh);
}

// The call list outlives a test, so it is cleared on both sides of each one. device is declared
// before queue and so is set up first and torn down last.
struct CountingFixture : public ::testing::Test
{
    void SetUp() override { s_Calls.clear(); }
    void TearDown() override { s_Calls.clear(); }
    // The batch callback is the same for each node, and with the defaults the nodes are alike, so
    // a split in a test comes from what that test changed.
    void AddNode(uint32_t batchingFlags = 1, float lodFade = 0.0f, RenderNodeDrawCallback single = CountSingle)
    {
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        node.drawCallback = single;
        node.batchDrawCallback = CountBatch;
        node.batchingFlags = batchingFlags;
        node.lodFade = lodFade;
    }
    // Adds the nodes in queue order with sub-mesh 0. The flush is needed because the last batch
    // stays pending until something pushes it out. mode is the pass's disable-batching mode: 0
    // never, 1 by batching-flag bit 0, 2 while fading.
    void DrawAll(bool allowsBatching, int32_t mode)
    {
        DrawBatcher batcher;
        batcher.Init(queue, true);
        batcher.SetAppliedPass(&channels, allowsBatching, false, mode);
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            batcher.Add(i, 0);
        batcher.Flush();
    }
    RecordingDeviceScope device;
    RenderNodeQueue queue{kMemTempAlloc};
    uint32_t channels = 0x0D;
};
} // namespace

TEST(DrawBatcher, TwoHundredSpritesSharingAMaterialAreOneBatchOfOneDraw)
{
    RecordingDeviceScope scope;
    RenderNodeQueue queue(kMemTempAlloc);
    SharedSpriteRenderData* quad = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
    // Bit 0 of v is x and bit 1 is y, so the corners are (0,0), (1,0), (0,1) and (1,1); the
    // indices below split the quad along the diagonal from 0 to 3.
    for (int v = 0; v < 4; ++v)
        quad->vertices.push_back(SpriteVertex{{float(v & 1), float(v >> 1), 0}, {0, 0}});
    const uint16_t indices[6] = {0, 1, 3, 3, 2, 0};
    quad->indices.assign(indices, indices + 6);
    // Sized once up front, because the nodes keep pointers to the records and a growing vector
    // would move them.
    std::vector<SpriteNodeRecord> records(200);
    for (uint32_t i = 0; i < 200; ++i)
    {
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        node.worldMatrix = Matrix4x4f::identity;
        records[i].renderData = quad;
        node.customData = &records[i];
        node.drawCallback = DrawSpriteNode;
        node.batchDrawCallback = DrawSpriteNodeBatch;
        node.batchingFlags = 1;
    }
    const uint32_t channels = 0x0D;
    DrawBatcher batcher;
    batcher.Init(queue, true);
    batcher.SetAppliedPass(&channels, true, false, 0);
    for (uint32_t i = 0; i < 200; ++i)
        batcher.Add(i, 0);
    // All 200 are still waiting: adding draws nothing while the items can share a batch.
    EXPECT_EQ(200u, batcher.GetPendingCount());
    batcher.Flush();
    const std::vector<RecordedChunkDraw>& draws = scope.Device().Vbo().draws;
    ASSERT_EQ(1u, draws.size());
    // 200 quads of 4 vertices and 6 indices make 800 and 1200, all in the one draw.
    EXPECT_EQ(800u, draws[0].vertexCount);
    EXPECT_EQ(1200u, draws[0].indexCount);
    // Dropped only after the flush, since the records the draw reads point at this quad.
    quad->Release(kMemSprites);
}

TEST_F(CountingFixture, DisableBatchingDrawsItsNodesAlone)
{
    // Mode 1: nodes with batching-flag bit 0 alone, the others batched.
    AddNode(1);
    AddNode(1);
    AddNode(0);
    AddNode(0);
    DrawAll(true, 1);
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1}, {2, 3}}), s_Calls);

    // Mode 2: alone only while fading.
    s_Calls.clear();
    queue.GetNode(0).lodFade = 0.5f;
    // All four nodes now carry bit 0, so the fade of node 0 is the only thing that can set a node
    // apart in mode 2.
    queue.GetNode(2).batchingFlags = queue.GetNode(3).batchingFlags = 1;
    DrawAll(true, 2);
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1, 2, 3}}), s_Calls);
}

TEST_F(CountingFixture, PassesThatMayNotBatchAndChangedCallbacksSplitTheBatch)
{
    AddNode();
    AddNode();
    AddNode(1, 0.0f, OtherSingle);
    AddNode(1, 0.0f, OtherSingle);
    DrawAll(true, 0);
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, 1}, {2, 3}}), s_Calls);
    s_Calls.clear();
    DrawAll(false, 0);
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1}, {2}, {3}}), s_Calls);
    // Without an applied pass nothing is drawn.
    s_Calls.clear();
    DrawBatcher batcher;
    batcher.Init(queue, true);
    // The pass is said to allow batching, yet the null channels alone mean that no pass is
    // applied.
    batcher.SetAppliedPass(nullptr, true, false, 0);
    batcher.Add(0, 0);
    batcher.Flush();
    EXPECT_TRUE(s_Calls.empty());
}

// Entries of the pending batch's class join it on the entry alone; every
// other entry goes the node's way, so both ways give the same draws.
TEST_F(CountingFixture, QueueEntriesBatchAsTheirNodesDo)
{
    for (int i = 0; i < 6; ++i)
        AddNode();
    queue.GetNode(2).propertyHash = 7;
    queue.GetNode(5).lodFade = 0.5f;
    // In node order 0 1 | 2 | 3 4 | 5 are alike; drawn in the order below.
    const uint32_t order[6] = {0, 1, 3, 2, 4, 5};
    // Equal classes promise that nodes are alike, but different classes do not promise the
    // opposite: nodes 0 and 3 are alike and have classes 1 and 3.
    const uint16_t byNode[6] = {1, 1, 2, 3, 3, 4};
    // Node 3 joins 0 and 1 through the comparison of nodes, since its class differs from theirs.
    // Node 2 has another property hash and ends that batch, so node 4 cannot reach it although it
    // is like node 3. Node 5 is fading and mode 2 draws it alone.
    const std::vector<std::vector<uint32_t>> expected = {{0, 1, 3}, {2}, {4}, {5}};
    for (bool entries : {true, false})
    {
        s_Calls.clear();
        DrawBatcher batcher;
        batcher.Init(queue, true);
        batcher.SetAppliedPass(&channels, true, false, 2);
        for (uint32_t i = 0; i < 6; ++i)
        {
            RenderQueueEntry entry = {};
            entry.nodeIndex = order[i];
            entry.batchClass = byNode[order[i]];
            if (entries)
                batcher.Add(entry);
            else
                batcher.Add(entry.nodeIndex, 0);
        }
        batcher.Flush();
        EXPECT_EQ(expected, s_Calls) << (entries ? "entries" : "nodes");
    }
}

// Entries handed over together draw as when added one by one: over the
// reserved storage, across class changes, nodes drawn alone, a node past
// the queue, per-draw values set before the hand-over, and whether the
// items are handed over at once or in parts.
TEST_F(CountingFixture, EntriesHandedOverTogetherDrawAsWhenAddedOneByOne)
{
    constexpr uint32_t kNodes = 300;
    for (uint32_t i = 0; i < kNodes; ++i)
        AddNode();
    // Nodes 40 and 41 share a hash that no other node has, so they form a batch of their own
    // between the long runs.
    queue.GetNode(40).propertyHash = 7;
    queue.GetNode(41).propertyHash = 7;
    queue.GetNode(200).lodFade = 0.5f;
    std::vector<RenderQueueEntry> entries(kNodes + 1);
    std::vector<ForwardPassItem> items;
    for (uint32_t i = 0; i <= kNodes; ++i)
    {
        RenderQueueEntry& entry = entries[i];
        entry = {};
        // Node 300 is past the queue, in the middle of a class run.
        entry.nodeIndex = i == kNodes ? kNodes : i;
        entry.subMeshIndex = uint16_t(i % 3);
        // Node 201 is like node 202, but their classes are 0 and 3, so whether they batch has to
        // be settled by comparing the nodes.
        entry.batchClass = i < 40 ? 1 : i < 42 ? 2 : i == 200 ? 4 : i == 201 ? 0 : 3;
    }
    // Entries walked out of order, the node past the queue amid class 3.
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        items.push_back(ForwardPassItem{nullptr, i, 0});
        if (i == 150)
            items.push_back(ForwardPassItem{nullptr, kNodes, 0});
    }
    // Both swaps stay within one class, so they change the order but not the grouping. items[260]
    // holds entry 259, because the extra item after 150 moves the rest up by one.
    std::swap(items[10], items[20]);
    std::swap(items[45], items[260]);
    // A part of 1 gives the reference run through Add; larger parts go through AddEntriesWhile.
    // The result is a copy of the call list, so the next run's clear does not touch it.
    const auto draw = [&](uint32_t part, bool perDrawFirst) {
        s_Calls.clear();
        DrawBatcher batcher;
        batcher.Init(queue, true);
        batcher.SetAppliedPass(&channels, true, false, 2);
        for (uint32_t first = 0; first < items.size(); first += part)
        {
            // The last part may be short: 301 items in parts of 128 give 128, 128 and 45.
            const uint32_t count = std::min<uint32_t>(part, uint32_t(items.size()) - first);
            // In parts of 1 a value precedes each item but the first, in parts of 128 only two
            // items, and yet the draws must match. So a waiting value must not split a batch by
            // itself.
            if (perDrawFirst && first != 0)
                batcher.GetPerDrawProperties().AppendVector(int32_t(0 | kBuiltinVectorBit), Vector4f(1, 2, 3, 4));
            if (part == 1)
            {
                batcher.Add(entries[items[first].entryIndex]);
                continue;
            }
            const uint32_t added =
                batcher.AddEntriesWhile(count, [&](uint32_t k) -> const RenderQueueEntry* { return &entries[items[first + k].entryIndex]; });
            // The entry past the queue counts as added too, although nothing is drawn for it;
            // otherwise the part holding it would come out one short.
            EXPECT_EQ(count, added);
        }
        batcher.Flush();
        return s_Calls;
    };
    for (bool perDrawFirst : {false, true})
    {
        const std::vector<std::vector<uint32_t>> oneByOne = draw(1, perDrawFirst);
        // Checks the reference run itself before the others are held against it: 301 items go in
        // and 300 nodes are drawn.
        size_t drawn = 0;
        for (const std::vector<uint32_t>& call : oneByOne)
            drawn += call.size();
        EXPECT_EQ(size_t(kNodes), drawn);
        for (uint32_t part : {2u, 7u, 128u, 1000u})
            EXPECT_EQ(oneByOne, draw(part, perDrawFirst)) << "parts of " << part << (perDrawFirst ? " with per-draw values" : "");
    }
    // The hand-over ends at the first entry not given, at the start, within
    // the pending batch and at its end.
    for (uint32_t stop : {0u, 1u, 30u, 39u, 40u})
    {
        s_Calls.clear();
        DrawBatcher batcher;
        batcher.Init(queue, true);
        batcher.SetAppliedPass(&channels, true, false, 2);
        // A null entry ends the hand-over, and the return value is the number taken before it;
        // with stop 0 that is nothing at all.
        EXPECT_EQ(stop, batcher.AddEntriesWhile(kNodes, [&](uint32_t k) -> const RenderQueueEntry* { return k < stop ? &entries[k] : nullptr; }));
        // Nodes 0 to 39 form one batch, so whatever was taken is still pending: 30 taken, 30
        // waiting. A stop of 40 ends just where the class changes.
        EXPECT_EQ(std::min(stop, 40u), batcher.GetPendingCount()) << stop;
        batcher.Flush();
    }
}

TEST_F(CountingFixture, AnEntryOfThePendingClassStillSendsPendingPerDrawValues)
{
    AddNode();
    AddNode();
    DrawBatcher batcher;
    batcher.Init(queue, true);
    batcher.SetAppliedPass(&channels, true, false, 0);
    RenderQueueEntry entry = {};
    entry.batchClass = 1;
    batcher.Add(entry);
    batcher.GetPerDrawProperties().AppendVector(int32_t(0 | kBuiltinVectorBit), Vector4f(1, 2, 3, 4));
    entry.nodeIndex = 1;
    // This entry joins on its class alone, without a look at its node. The value appended since
    // the last item must still be applied here, and without ending the batch.
    batcher.Add(entry);
    EXPECT_TRUE(batcher.GetPerDrawProperties().GetPending().empty());
    EXPECT_TRUE(batcher.GetPerDrawProperties().IsEmpty());
    EXPECT_EQ(2u, batcher.GetPendingCount());
    batcher.Flush();
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, 1}}), s_Calls);
}

TEST(DrawBatcher, ForwardAddPassesNeverBatch)
{
    Lumicode::Pass add;
    add.m_PassType = Lumicode::kPassForwardAdd;
    Lumicode::Pass base;
    base.m_PassType = Lumicode::kPassForwardBase;
    EXPECT_FALSE(PassAllowsBatching(&add));
    EXPECT_TRUE(PassAllowsBatching(&base));
    EXPECT_FALSE(PassAllowsBatching(nullptr));
}

TEST(DrawBatcher, LODFadesCompareBySixteenths)
{
    struct Case
    {
        float a, b;
        bool equal;
    };
    // In sixteenths 0.50 is 8 and 0.53 is 8.48, the same step, while 0.57 is 9.12, the next one.
    // The sign counts too, and 0.01 differs from 0 although it lies below the first sixteenth,
    // since no fade and a slight fade are different states.
    const Case cases[] = {
        {0.50f, 0.53f, true}, {0.50f, 0.57f, false}, {-0.2f, -0.2000005f, true}, {-0.2f, 0.2f, false}, {0.0f, 0.0f, true}, {0.0f, 0.01f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, LODFadeEquals(c.a, c.b)) << c.a << " " << c.b;
}

TEST_F(CountingFixture, AChangedLODFadeFlushesAndReachesTheDevice)
{
    AddNode();
    AddNode();
    DrawBatcher batcher;
    batcher.Init(queue, true);
    batcher.SetAppliedPass(&channels, true, false, 0);
    PerDrawValues values;
    values.Init();
    // ASSERT, because the index is used on the device's vector array below.
    ASSERT_GE(values.lodFadeIndex, 0);
    const Vector4f* vectors = device.Device().GetBuiltinVectors();
    batcher.Add(0, 0);
    values.SetLODFade(batcher, 0.0f);
    // 0 is the value already set, so the pending item stays.
    EXPECT_EQ(1u, batcher.GetPendingCount());
    values.SetLODFade(batcher, -1.0f);
    // Node 0 was added under the old fade, so it has to be drawn before the device's value
    // changes; that is why the two nodes end up in separate calls.
    EXPECT_EQ(0u, batcher.GetPendingCount());
    EXPECT_EQ(1.0f, vectors[values.lodFadeIndex].x);
    EXPECT_EQ(0.9375f, vectors[values.lodFadeIndex].y);
    batcher.Add(1, 0);
    batcher.Flush();
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1}}), s_Calls);
}

namespace
{
int VectorIndex(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return index;
}

// Compares component by component and exactly, so a failure shows which component is wrong and
// infinite values compare equal to themselves.
void ExpectVector(const Vector4f& expected, const Vector4f& actual, const char* name)
{
    EXPECT_EQ(expected.x, actual.x) << name;
    EXPECT_EQ(expected.y, actual.y) << name;
    EXPECT_EQ(expected.z, actual.z) << name;
    EXPECT_EQ(expected.w, actual.w) << name;
}

// Coefficients whose seven packed vectors are all different from zero.
SphericalHarmonicsL2 SomeSH(float scale)
{
    SphericalHarmonicsL2 sh;
    // i + 1 keeps the first coefficient from being zero; with a scale of 0.25 they run 0.25, 0.5,
    // 0.75 and on.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = scale * float(i + 1);
    return sh;
}
} // namespace

TEST_F(CountingFixture, PerDrawStateStartsAtItsDefaults)
{
    DrawBatcher batcher;
    batcher.Init(queue, true, true);
    EXPECT_EQ(6, batcher.GetStateFlags());
    const float inf = std::numeric_limits<float>::infinity();
    PerDrawValues values;
    values.Init();
    const Vector4f* vectors = device.Device().GetBuiltinVectors();
    ExpectVector(Vector4f(1, 1, 0, 0), vectors[VectorIndex("norva_LightmapST")], "norva_LightmapST");
    ExpectVector(Vector4f(1, 1, 0, 0), vectors[VectorIndex("norva_DynamicLightmapST")], "norva_DynamicLightmapST");
    ExpectVector(Vector4f(0, 0, 0, 0), vectors[VectorIndex("norva_LODFade")], "norva_LODFade");
    for (const char* name : {"norva_SHAr", "norva_SHAg", "norva_SHAb", "norva_SHBr", "norva_SHBg", "norva_SHBb"})
        ExpectVector(Vector4f(0, 0, 0, 0), vectors[VectorIndex(name)], name);
    ExpectVector(Vector4f(0, 0, 0, 1), vectors[VectorIndex("norva_SHC")], "norva_SHC");
    ExpectVector(Vector4f(-inf, -inf, -inf, 0), vectors[VectorIndex("norva_ProbeVolumeMin")], "norva_ProbeVolumeMin");
    ExpectVector(Vector4f(1, 1, 1, 0), vectors[VectorIndex("norva_ProbeVolumeSizeInv")], "norva_ProbeVolumeSizeInv");
    // x is the switch of the volume: 0 here, and 1 once a node's volume is set.
    ExpectVector(Vector4f(0, 1, 1, 0), vectors[VectorIndex("norva_ProbeVolumeParams")], "norva_ProbeVolumeParams");
    int matrix = -1, texture = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("norva_ProbeVolumeWorldToObject", &matrix));
    ASSERT_TRUE(FindBuiltinTextureParam("norva_ProbeVolumeSH", &texture));
    EXPECT_EQ(0, std::memcmp(device.Device().GetBuiltinMatrices()[matrix].m_Data, Matrix4x4f::identity.m_Data, sizeof(float) * 16));
    EXPECT_EQ(kTexDim3D, device.Device().GetBuiltinTextures()[texture].dimension);
    EXPECT_EQ(0u, device.Device().GetBuiltinTextures()[texture].textureID.m_ID);
    // Defaults go to the device alone: nothing waits in the sheet.
    EXPECT_TRUE(batcher.GetPerDrawProperties().GetPending().empty());
}

TEST_F(CountingFixture, SHCoefficientsAreSentOnlyWhenTheyChange)
{
    AddNode();
    AddNode();
    DrawBatcher batcher;
    batcher.Init(queue, true);
    batcher.SetAppliedPass(&channels, true, false, 0);
    PerDrawValues values;
    values.Init();
    const SphericalHarmonicsL2 ambient = SomeSH(0.25f);
    Vector4f expected[kSHShaderConstantCount];
    // The expected vectors come from the packing function itself, so this test covers the sending
    // of the values and not the packing.
    SetSHShaderConstants(ambient, expected);
    values.SetSH(batcher, ambient);
    EXPECT_EQ(size_t(kSHShaderConstantCount), batcher.GetPerDrawProperties().GetPending().size());
    const int first = VectorIndex("norva_SHAr");
    // The packed vectors must sit next to each other in the device's array from norva_SHAr on, in
    // the order the packing writes them.
    for (int k = 0; k < kSHShaderConstantCount; ++k)
        ExpectVector(expected[k], device.Device().GetBuiltinVectors()[first + k], "SH");
    // The next item takes the values with it.
    batcher.Add(0, 0);
    EXPECT_TRUE(batcher.GetPerDrawProperties().GetPending().empty());
    values.SetSH(batcher, ambient);
    EXPECT_TRUE(batcher.GetPerDrawProperties().GetPending().empty());
    // Setting the same coefficients again neither refills the sheet nor pushes out the waiting
    // item.
    EXPECT_EQ(1u, batcher.GetPendingCount());
    // A change draws the pending item with the old values first.
    values.SetSH(batcher, SphericalHarmonicsL2{});
    EXPECT_EQ(0u, batcher.GetPendingCount());
    EXPECT_EQ(size_t(kSHShaderConstantCount), batcher.GetPerDrawProperties().GetPending().size());
    ExpectVector(Vector4f(0, 0, 0, 0), device.Device().GetBuiltinVectors()[first], "norva_SHAr");
}

TEST_F(CountingFixture, PerDrawValuesWithoutAPassAreDropped)
{
    AddNode();
    DrawBatcher batcher;
    batcher.Init(queue, true);
    PerDrawValues values;
    values.Init();
    values.SetSH(batcher, SomeSH(1.0f));
    EXPECT_FALSE(batcher.GetPerDrawProperties().GetPending().empty());
    // No pass was ever applied, so the item is not drawn, but its values must still go; left in
    // the sheet they would reach the next item that is drawn.
    batcher.Add(0, 0);
    EXPECT_TRUE(batcher.GetPerDrawProperties().GetPending().empty());
    batcher.Flush();
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(CountingFixture, LightmappedNodesSendTheirScaleOffsetsAndBatchedOnesTheIdentity)
{
    AddNode();
    RenderNode& lit = queue.GetNode(0);
    lit.data.lightmapIndex = 2;
    lit.data.lightmapST = Vector4f(0.5f, 0.25f, 0.125f, 0.0625f);
    lit.data.lightmapSTDynamic = Vector4f(2, 3, 4, 5);
    DrawBatcher batcher;
    batcher.Init(queue, true);
    PerDrawValues values;
    values.Init();
    const Vector4f* vectors = device.Device().GetBuiltinVectors();
    values.SetLightmapST(batcher, NodeDrawKey::Of(lit));
    ExpectVector(Vector4f(0.5f, 0.25f, 0.125f, 0.0625f), vectors[VectorIndex("norva_LightmapST")], "norva_LightmapST");
    ExpectVector(Vector4f(2, 3, 4, 5), vectors[VectorIndex("norva_DynamicLightmapST")], "norva_DynamicLightmapST");
    EXPECT_EQ(2u, batcher.GetPerDrawProperties().GetPending().size());
    // A sub-mesh count above 0 marks the node as statically batched, and its own scale and offset
    // then give way to (1, 1, 0, 0).
    lit.data.staticBatchInfo.subMeshCount = 1;
    values.SetLightmapST(batcher, NodeDrawKey::Of(lit));
    ExpectVector(Vector4f(1, 1, 0, 0), vectors[VectorIndex("norva_LightmapST")], "norva_LightmapST");
    // No item is added in between, so the sheet keeps growing: 2 vectors from the first call and 2
    // from this one.
    EXPECT_EQ(4u, batcher.GetPerDrawProperties().GetPending().size());
    values.SetLightmapST(batcher, NodeDrawKey::Of(lit));
    EXPECT_EQ(4u, batcher.GetPerDrawProperties().GetPending().size());
}

TEST_F(CountingFixture, AProxyVolumeIsSentOncePerChangeOfIndex)
{
    AddNode();
    DrawBatcher batcher;
    batcher.Init(queue, true);
    PerDrawValues values;
    values.Init();
    dynamic_array<ProbeVolumeRecord> records(kMemTempAlloc);
    ProbeVolumeRecord volume;
    volume.centre = Vector3f(1, 2, 3);
    volume.extents = Vector3f(2, 4, 8);
    volume.texelSize = 0.5f;
    volume.localSpace = false;
    records.push_back(volume);
    const Vector4f* vectors = device.Device().GetBuiltinVectors();
    values.SetNodeProbeVolume(batcher, records, 0);
    // The minimum is the centre less the extents: 1 - 2, 2 - 4 and 3 - 8. The size is twice the
    // extents, (4, 8, 16), and the next vector holds its inverse.
    ExpectVector(Vector4f(-1, -2, -5, 0), vectors[VectorIndex("norva_ProbeVolumeMin")], "norva_ProbeVolumeMin");
    ExpectVector(Vector4f(0.25f, 0.125f, 0.0625f, 0), vectors[VectorIndex("norva_ProbeVolumeSizeInv")], "norva_ProbeVolumeSizeInv");
    ExpectVector(Vector4f(1, 0, 0.5f, 0), vectors[VectorIndex("norva_ProbeVolumeParams")], "norva_ProbeVolumeParams");
    const size_t sent = batcher.GetPerDrawProperties().GetPending().size();
    EXPECT_EQ(4u, sent);
    values.SetNodeProbeVolume(batcher, records, 0);
    EXPECT_EQ(sent, batcher.GetPerDrawProperties().GetPending().size());
    // No volume, and an index past the records, draw with the default one
    // switched off.
    for (uint32_t index : {kNoProbeVolume, 7u, 0u})
    {
        // Only record 0 exists, so 7 is out of range and falls back like no volume. Coming back to
        // 0 must send the volume again, so the cache has to notice the switch to the default.
        values.SetNodeProbeVolume(batcher, records, index);
        const bool valid = index == 0;
        ExpectVector(valid ? Vector4f(0.25f, 0.125f, 0.0625f, 0) : Vector4f(1, 1, 1, 0), vectors[VectorIndex("norva_ProbeVolumeSizeInv")],
                     "norva_ProbeVolumeSizeInv");
        EXPECT_EQ(valid ? 1.0f : 0.0f, vectors[VectorIndex("norva_ProbeVolumeParams")].x);
    }
}

namespace
{
std::vector<std::vector<uint64_t>> s_PassDraws;
// Widens the arguments to 64 bits so that one list can hold them all and a whole call is compared
// at once.
void RecordPassDraw(const RenderNode*, uint32_t nodeIndex, uint32_t channels, int32_t subMesh, uint64_t packed)
{
    s_PassDraws.push_back({nodeIndex, channels, uint64_t(subMesh), packed});
}
} // namespace

// A draw with a pass goes out at once, after what was pending, alone even
// for a pass that batches; bits 32-39 pick the node's pass-draw callback.
TEST_F(CountingFixture, DrawWithPassDrawsOneNodeAtOnceThroughItsPassCallbackWhenAsked)
{
    // The fixture clears only the other call list, so this one is cleared here and again at the
    // end.
    s_PassDraws.clear();
    AddNode();
    AddNode();
    AddNode();
    queue.GetNode(1).passDrawCallback = RecordPassDraw;
    DrawBatcher batcher;
    batcher.Init(queue, true);
    batcher.SetAppliedPass(&channels, true, false, 0);
    batcher.Add(0, 0);
    batcher.Add(2, 0);
    // The low bits carry the sub-mesh, 3, and bit 32 lies in the range that asks for the pass-draw
    // callback. That callback gets the whole packed value as well as the sub-mesh.
    const uint64_t lastPosition = (uint64_t(1) << 32) | 3u;
    EXPECT_TRUE(batcher.DrawWithAppliedPass(&channels, true, 0, 1, lastPosition));
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, 2}}), s_Calls) << "the pending batch goes first";
    EXPECT_EQ((std::vector<std::vector<uint64_t>>{{1, 0x0D, 3, lastPosition}}), s_PassDraws);
    EXPECT_EQ(0u, batcher.GetPendingCount());
    EXPECT_EQ(0, batcher.GetStateFlags() & 3) << "never instanced";

    // Bits 32-39 clear, or no pass-draw callback: the node's single draw.
    s_Calls.clear();
    EXPECT_TRUE(batcher.DrawWithAppliedPass(&channels, true, 0, 1, 2));
    // 0x80 << 32 sets bit 39, the top of the range, so the pass-draw callback is asked for; node 2
    // has none and falls back to its single draw.
    EXPECT_TRUE(batcher.DrawWithAppliedPass(&channels, true, 0, 2, uint64_t(0x80) << 32));
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{1}, {2}}), s_Calls);
    EXPECT_EQ(1u, s_PassDraws.size());

    // A pass that cannot be applied draws nothing and drops the values set for it.
    s_Calls.clear();
    PerDrawValues values;
    values.Init();
    values.SetSH(batcher, SomeSH(1.0f));
    EXPECT_FALSE(batcher.DrawWithAppliedPass(nullptr, true, 0, 0, 0));
    EXPECT_TRUE(s_Calls.empty());
    // Both the sheet and its pending list must be empty, or the coefficients set for the failed
    // draw would go out with a later one.
    EXPECT_TRUE(batcher.GetPerDrawProperties().IsEmpty() && batcher.GetPerDrawProperties().GetPending().empty());
    s_PassDraws.clear();
}
