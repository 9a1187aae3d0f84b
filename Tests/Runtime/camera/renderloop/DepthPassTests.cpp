// The depth pass's sort key and which slots it draws.
#include <gtest/gtest.h>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/DepthPass.h"
#include "Runtime/core/math/Matrix4x4.h"

TEST(DepthPass, SortKeyPacksSubShaderBatchDistanceMaterialAndSubMesh)
{
    // -3.0f is 0xC0400000: its top ten bits are 0x301.
    const uint64_t loose = MakeDepthPassSortKey(2, false, 0x12345, -3.0f, 0x1FE, 5);
    EXPECT_EQ(loose >> 56, 2u);
    EXPECT_EQ((loose >> 42) & 0x3FFF, 0x3FFFu) << "not statically batched: all ones";
    EXPECT_EQ((loose >> 32) & 0x3FF, 0x301u);
    EXPECT_EQ((loose >> 24) & 0xFF, 0xFFu);
    EXPECT_EQ((loose >> 16) & 0xFF, 5u);
    EXPECT_EQ(loose & 0xFFFF, 0x2345u);
    const uint64_t batched = MakeDepthPassSortKey(2, true, 0x12345, -3.0f, 0x1FE, 5);
    EXPECT_EQ((batched >> 42) & 0x3FFF, 0x2345u);
    EXPECT_LT(batched, loose) << "statically batched nodes come first for one sub-shader";
    EXPECT_LT(loose, MakeDepthPassSortKey(3, true, 0, 0.0f, 0, 0)) << "the sub-shader decides first";
}

TEST(DepthPass, NodesWithoutDrawableSlotsGiveNoEntries)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeMaterial slots[2] = {{nullptr, -1}, {nullptr, 2000}};
    RenderNode& empty = queue.GetNode(size_t(queue.AddNode()));
    empty.materialCount = 0;
    RenderNode& missing = queue.GetNode(size_t(queue.AddNode()));
    missing.materials = slots;
    missing.materialCount = 2;
    RenderNode& shadowsOnly = queue.GetNode(size_t(queue.AddNode()));
    shadowsOnly.materials = slots;
    shadowsOnly.materialCount = 2;
    shadowsOnly.data.rendererFlags = 3u << kRendererCastShadowsShift;
    dynamic_array<DepthPassEntry> entries(kMemTempAlloc);
    entries.push_back(DepthPassEntry{});
    BuildDepthPassEntries(queue, Matrix4x4f::identity, nullptr, -1, entries);
    EXPECT_TRUE(entries.empty());
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).materials = nullptr;
}
