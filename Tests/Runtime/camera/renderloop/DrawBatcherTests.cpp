// The draw batcher: which items go to a node's batch callback together and
// which are drawn alone, with the sprite batch drawing on a recording
// device; and the per-draw LOD fade values.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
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

void CountSingle(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    s_Calls.push_back({nodeIndex});
}

void CountBatch(const RenderNode*, const RenderNodeDrawItem* items, uint32_t count, uint32_t)
{
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < count; ++i)
        nodes.push_back(items[i].nodeIndex);
    s_Calls.push_back(nodes);
}

void OtherSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channels, int32_t subMesh)
{
    CountSingle(nodes, nodeIndex, channels, subMesh);
}

struct CountingFixture : public ::testing::Test
{
    void SetUp() override { s_Calls.clear(); }
    void TearDown() override { s_Calls.clear(); }
    void AddNode(uint32_t batchingFlags = 1, float lodFade = 0.0f, RenderNodeDrawCallback single = CountSingle)
    {
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        node.drawCallback = single;
        node.batchDrawCallback = CountBatch;
        node.batchingFlags = batchingFlags;
        node.lodFade = lodFade;
    }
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
    for (int v = 0; v < 4; ++v)
        quad->vertices.push_back(SpriteVertex{{float(v & 1), float(v >> 1), 0}, {0, 0}});
    const uint16_t indices[6] = {0, 1, 3, 3, 2, 0};
    quad->indices.assign(indices, indices + 6);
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
    EXPECT_EQ(200u, batcher.GetPendingCount());
    batcher.Flush();
    const std::vector<RecordedChunkDraw>& draws = scope.Device().Vbo().draws;
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(800u, draws[0].vertexCount);
    EXPECT_EQ(1200u, draws[0].indexCount);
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
    batcher.SetAppliedPass(nullptr, true, false, 0);
    batcher.Add(0, 0);
    batcher.Flush();
    EXPECT_TRUE(s_Calls.empty());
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
    ASSERT_GE(values.lodFadeIndex, 0);
    const Vector4f* vectors = device.Device().GetBuiltinVectors();
    batcher.Add(0, 0);
    values.SetLODFade(batcher, 0.0f);
    EXPECT_EQ(1u, batcher.GetPendingCount());
    values.SetLODFade(batcher, -1.0f);
    EXPECT_EQ(0u, batcher.GetPendingCount());
    EXPECT_EQ(1.0f, vectors[values.lodFadeIndex].x);
    EXPECT_EQ(0.9375f, vectors[values.lodFadeIndex].y);
    batcher.Add(1, 0);
    batcher.Flush();
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1}}), s_Calls);
}
