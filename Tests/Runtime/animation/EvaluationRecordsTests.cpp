// The evaluation records: what each starts with, and that every destroy
// gives back all its create (and a run-time tree or controller shell) took.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"

using namespace vantim;

namespace
{
// Counts the blocks it hands out that are not given back.
class CountingAllocator : public memory::Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        void* memory = m_Heap.Allocate(size, alignment);
        if (memory != nullptr)
            m_Live.insert(memory);
        return memory;
    }
    void Deallocate(void* pointer) override
    {
        if (pointer == nullptr)
            return;
        EXPECT_EQ(1u, m_Live.erase(pointer)) << "freed twice or never handed out";
        m_Heap.Deallocate(pointer);
    }
    size_t Live() const { return m_Live.size(); }

private:
    memory::VantimAllocator m_Heap{kMemAnimation};
    std::set<void*> m_Live;
};
} // namespace

TEST(VantimEvaluationRecords, EachStartsAsItShouldAndItsDestroyFreesAll)
{
    TestController controller;
    controller.Build();
    ClipMuscleConstant muscle;
    Clip clip;
    clip.m_StreamedClip.curveCount = 2;
    clip.m_DenseClip.m_CurveCount = 3;
    memory::ChainedAllocator blob;
    muscle.m_Clip = &clip;
    clip.m_ConstantClip.data.Allocate(blob, 4);

    CountingAllocator allocator;
    {
        ClipSampleBuffer* buffer = CreateClipSampleBuffer(muscle, allocator);
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(9u, buffer->count);
        EXPECT_EQ(0.0f, buffer->values[8]);
        DestroyClipSampleBuffer(buffer, allocator);
    }
    {
        StreamedClipCursor* cursor = CreateStreamedClipCursor(clip, 10, allocator);
        ASSERT_NE(nullptr, cursor);
        EXPECT_EQ(2u, cursor->curveCount);
        EXPECT_EQ(5u, cursor->constantCurveCount);
        EXPECT_TRUE(std::isinf(cursor->lastTime) && cursor->lastTime < 0.0f);
        EXPECT_EQ(0.0f, cursor->slots[1].d);
        DestroyStreamedClipCursor(cursor, allocator);
    }
    {
        ControllerStepInput* input = CreateControllerStepInput(*controller.constant, allocator);
        ASSERT_NE(nullptr, input);
        EXPECT_EQ(1.0f, input->factor);
        EXPECT_EQ(1u, input->layerCount);
        EXPECT_EQ(0u, input->layers[0].words[2]);
        DestroyControllerStepInput(input, allocator);
    }
    {
        BlendLeafList* leaves = CreateBlendLeafList(3, allocator);
        ASSERT_NE(nullptr, leaves);
        EXPECT_EQ(1.0f, leaves->leaves[2].reciprocalDuration);
        EXPECT_EQ(0.0f, leaves->leaves[2].weight);
        DestroyBlendLeafList(leaves, allocator);
        BlendWeightScratch* scratch = CreateBlendWeightScratch(3, allocator);
        ASSERT_NE(nullptr, scratch);
        EXPECT_EQ(0, scratch->closestChildren[2]);
        DestroyBlendWeightScratch(scratch, allocator);
        BlendParameterSource* source = CreateBlendParameterSource(controller.constant->m_Values.Get(), allocator);
        ASSERT_NE(nullptr, source);
        EXPECT_EQ(nullptr, source->values);
        DestroyBlendParameterSource(source, allocator);
    }
    EXPECT_EQ(0u, allocator.Live());
    // No curves, no layers, nothing to hold: the holders alone.
    ClipMuscleConstant empty;
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(empty, allocator);
    EXPECT_EQ(nullptr, buffer->values);
    DestroyClipSampleBuffer(buffer, allocator);
    DestroyClipSampleBuffer(nullptr, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST(VantimEvaluationRecords, ARunTimeTreeAndControllerShellAreFreedWhole)
{
    CountingAllocator allocator;
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    tree->m_NodeArray.Allocate(allocator, 2);
    for (uint32_t n = 0; n < 2; ++n)
    {
        BlendTreeNodeConstant* node = NewBlobRecord<BlendTreeNodeConstant>(allocator);
        tree->m_NodeArray[n] = node;
        node->m_ChildIndices.Allocate(allocator, 2);
        node->m_Blend1dData = NewBlobRecord<Blend1dDataConstant>(allocator);
        node->m_Blend1dData->m_ChildThresholdArray.Allocate(allocator, 2);
        Blend2dDataConstant* planar = NewBlobRecord<Blend2dDataConstant>(allocator);
        node->m_Blend2dData = planar;
        planar->m_ChildPositionArray.Allocate(allocator, 2);
        planar->m_ChildMagnitudeArray.Allocate(allocator, 2);
        planar->m_ChildPairVectorArray.Allocate(allocator, 4);
        planar->m_ChildPairAvgMagInvArray.Allocate(allocator, 4);
        planar->m_ChildNeighborListArray.Allocate(allocator, 2);
        planar->m_ChildNeighborListArray[1].m_NeighborArray.Allocate(allocator, 1);
        node->m_BlendDirectData = NewBlobRecord<BlendDirectDataConstant>(allocator);
        node->m_BlendDirectData->m_ChildBlendEventIDArray.Allocate(allocator, 2);
    }
    EXPECT_EQ(28u, allocator.Live());
    DestroyBlendTreeConstant(tree, allocator);
    EXPECT_EQ(0u, allocator.Live());

    ControllerConstant* shell = NewBlobRecord<ControllerConstant>(allocator);
    shell->m_LayerArray.Allocate(allocator, 2);
    shell->m_StateMachineArray.Allocate(allocator, 1);
    DestroyControllerConstantShell(shell, allocator);
    DestroyControllerConstantShell(nullptr, allocator);
    EXPECT_EQ(0u, allocator.Live());
}
