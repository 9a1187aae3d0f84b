// The evaluation records: what each starts with, and that every destroy
// gives back all its create (and a run-time tree or controller shell) took.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/RuntimeMemory.h"
#include "Runtime/animation/vantim/StateMachineEvaluation.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"

using namespace vantim;

namespace
{
// Counts the blocks it hands out that are not given back.
class CountingAllocator : public memory::Allocator
{
public:
    // Records the block only when the heap returned one, so a failed allocation does not count as
    // live.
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
        // erase returns how many entries it removed: 1 for a block still out, 0 for a second free
        // or a foreign pointer, which fails the test here.
        EXPECT_EQ(1u, m_Live.erase(pointer)) << "freed twice or never handed out";
        m_Heap.Deallocate(pointer);
    }
    size_t Live() const { return m_Live.size(); }

private:
    memory::VantimAllocator m_Heap{kMemAnimation};
    // Holds the addresses still out, so its size is the leak count the tests compare with zero.
    std::set<void*> m_Live;
};
} // namespace

TEST(VantimEvaluationRecords, EachStartsAsItShouldAndItsDestroyFreesAll)
{
    TestController controller;
    controller.Build();
    ClipMuscleConstant muscle;
    Clip clip;
    // The three curve kinds get different counts (2 streamed, 3 dense, 4 constant), so a count
    // taken from the wrong kind gives a wrong number below.
    clip.m_StreamedClip.curveCount = 2;
    clip.m_DenseClip.m_CurveCount = 3;
    memory::ChainedAllocator blob;
    muscle.m_Clip = &clip;
    clip.m_ConstantClip.data.Allocate(blob, 4);

    // Separate from the blob allocator above, so Live() counts the record blocks and not the
    // constant data the clip points at.
    CountingAllocator allocator;
    {
        ClipSampleBuffer* buffer = CreateClipSampleBuffer(muscle, allocator);
        ASSERT_NE(nullptr, buffer);
        // 2 streamed + 3 dense + 4 constant = 9, so index 8 is the last value.
        EXPECT_EQ(9u, buffer->count);
        EXPECT_EQ(0.0f, buffer->values[8]);
        DestroyClipSampleBuffer(buffer, allocator);
    }
    {
        StreamedClipCursor* cursor = CreateStreamedClipCursor(clip, 10, allocator);
        ASSERT_NE(nullptr, cursor);
        EXPECT_EQ(2u, cursor->curveCount);
        // Agrees with the 10 passed in less 2 streamed and 3 dense curves, not with the four
        // values of the constant clip.
        EXPECT_EQ(5u, cursor->constantCurveCount);
        // Minus infinity lies before any finite time, so no first sample can look like a step
        // backwards. isinf accepts both signs, hence the second test.
        EXPECT_TRUE(std::isinf(cursor->lastTime) && cursor->lastTime < 0.0f);
        EXPECT_EQ(0.0f, cursor->slots[1].d);
        DestroyStreamedClipCursor(cursor, allocator);
    }
    {
        ControllerStepInput* input = CreateControllerStepInput(*controller.constant, allocator);
        ASSERT_NE(nullptr, input);
        EXPECT_EQ(1.0f, input->factor);
        EXPECT_EQ(1u, input->layerCount);
        EXPECT_EQ(0u, input->layers[0].m_StateID);
        EXPECT_FALSE(input->layers[0].m_FixedDuration);
        DestroyControllerStepInput(input, allocator);
    }
    {
        BlendLeafList* leaves = CreateBlendLeafList(3, allocator);
        ASSERT_NE(nullptr, leaves);
        // Index 2 is the last of the three leaves, so an initialisation that stops early shows up
        // here.
        EXPECT_EQ(1.0f, leaves->leaves[2].reciprocalDuration);
        EXPECT_EQ(0.0f, leaves->leaves[2].weight);
        DestroyBlendLeafList(leaves, allocator);
        BlendWeightScratch* scratch = CreateBlendWeightScratch(3, allocator);
        ASSERT_NE(nullptr, scratch);
        EXPECT_EQ(0, scratch->closestChildren[2]);
        DestroyBlendWeightScratch(scratch, allocator);
        BlendParameterSource* source = CreateBlendParameterSource(controller.constant->m_Values.Get(), allocator);
        ASSERT_NE(nullptr, source);
        // The source is created from the value layout alone; the values themselves are still to be
        // set.
        EXPECT_EQ(nullptr, source->values);
        DestroyBlendParameterSource(source, allocator);
    }
    EXPECT_EQ(0u, allocator.Live());
    // No curves, no layers, nothing to hold: the holders alone.
    ClipMuscleConstant empty;
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(empty, allocator);
    EXPECT_EQ(nullptr, buffer->values);
    DestroyClipSampleBuffer(buffer, allocator);
    // A null record must be accepted: the count stays at zero and no unmatched free is reported.
    DestroyClipSampleBuffer(nullptr, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST(VantimEvaluationRecords, AControllerScratchIsSizedByItsConstantAndItsDestroyFreesAll)
{
    // The test controller plus a trigger, a float and a second state
    // machine of three motion sets without blend trees.
    TestController controller;
    controller.Build();
    ValueArrayConstant& values = *controller.constant->m_Values;
    values.m_ValueArray.Allocate(controller.allocator, 3);
    // The last number is the slot: the bool has 0 and the trigger 1, while the float starts again
    // at 0. That matches the two consumption entries expected below.
    values.m_ValueArray[0] = ValueConstant{TestNameHash("Thrust"), kBoolType, 0};
    values.m_ValueArray[1] = ValueConstant{TestNameHash("Speed"), kFloatType, 0};
    values.m_ValueArray[2] = ValueConstant{TestNameHash("Fire"), kTriggerType, 1};
    OffsetArray<OffsetPtr<StateMachineConstant>>& machines = controller.constant->m_StateMachineArray;
    // Allocate gives the array new storage, so the first machine's pointer is taken out before it
    // and put back after it.
    StateMachineConstant* first = machines[0].Get();
    machines.Allocate(controller.allocator, 2);
    machines[0] = first;
    machines[1] = controller.New<StateMachineConstant>();
    machines[1]->m_MotionSetCount = 3;

    CountingAllocator allocator;
    ControllerScratch* scratch = CreateControllerScratch(*controller.constant, allocator);
    ASSERT_NE(nullptr, scratch);
    EXPECT_EQ(2u, scratch->stateMachineCount);
    // The bool and the trigger; the float consumes nothing.
    ASSERT_EQ(2u, scratch->consumptionCount);
    // Or-ing the two entries lets one check cover both: a bit set in either makes the result
    // non-zero.
    EXPECT_EQ(0, scratch->consumption[0] | scratch->consumption[1]);
    ASSERT_EQ(3u, scratch->motionSetCount);
    EXPECT_EQ(0.0f, scratch->motionSetWeights[2]);
    // The largest tree is Thrust's four nodes; the second machine has none.
    EXPECT_EQ(4u, scratch->workspaces[0]->leafCapacity);
    EXPECT_EQ(0u, scratch->workspaces[1]->leafCapacity);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // Both workspaces point at the scratch's one consumption array, so the destroy must free
        // it once; a second free would fail in CountingAllocator.
        EXPECT_EQ(scratch->consumption, scratch->workspaces[i]->triggerResets);
        EXPECT_EQ(2u, scratch->workspaces[i]->triggerResetCount);
        EXPECT_EQ(&values, scratch->workspaces[i]->valueConstant);
        EXPECT_EQ(kStateNoEvent, scratch->outputs[i]->currentStateCode);
    }
    DestroyControllerScratch(scratch, allocator);
    EXPECT_EQ(0u, allocator.Live());

    // Nothing to step: the holder alone. A state machine that is not there: nothing at all.
    ControllerConstant empty;
    scratch = CreateControllerScratch(empty, allocator);
    ASSERT_NE(nullptr, scratch);
    EXPECT_TRUE(scratch->consumption == nullptr && scratch->motionSetWeights == nullptr && scratch->workspaces == nullptr);
    DestroyControllerScratch(scratch, allocator);
    DestroyControllerScratch(nullptr, allocator);
    // The array still has two entries, but the second is now null. Creation must return null and
    // leave no block behind from the work done before it met the gap.
    machines[1] = nullptr;
    EXPECT_EQ(nullptr, CreateControllerScratch(*controller.constant, allocator));
    EXPECT_EQ(0u, allocator.Live());
}

TEST(VantimEvaluationRecords, ARunTimeTreeAndControllerShellAreFreedWhole)
{
    CountingAllocator allocator;
    // Built from the counting allocator piece by piece, because the destroy under test hands each
    // piece back separately.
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
        // The pair arrays have one entry for each ordered pair of children: 2 x 2 = 4.
        planar->m_ChildPairVectorArray.Allocate(allocator, 4);
        planar->m_ChildPairAvgMagInvArray.Allocate(allocator, 4);
        planar->m_ChildNeighborListArray.Allocate(allocator, 2);
        // Only the second child gets neighbours, so the destroy meets both an empty and a filled
        // neighbour list.
        planar->m_ChildNeighborListArray[1].m_NeighborArray.Allocate(allocator, 1);
        node->m_BlendDirectData = NewBlobRecord<BlendDirectDataConstant>(allocator);
        node->m_BlendDirectData->m_ChildBlendEventIDArray.Allocate(allocator, 2);
    }
    // Each node takes 13 blocks: itself, its child indices, the 1D record and its thresholds, the
    // 2D record with five arrays and one neighbour array, and the direct record with its event
    // IDs. Two nodes make 26, and the tree and its node array bring it to 28.
    EXPECT_EQ(28u, allocator.Live());
    DestroyBlendTreeConstant(tree, allocator);
    EXPECT_EQ(0u, allocator.Live());

    // The shell is three blocks: the record and its two arrays. The array entries are left unset,
    // so there are no layers or machines behind them to free.
    ControllerConstant* shell = NewBlobRecord<ControllerConstant>(allocator);
    shell->m_LayerArray.Allocate(allocator, 2);
    shell->m_StateMachineArray.Allocate(allocator, 1);
    DestroyControllerConstantShell(shell, allocator);
    DestroyControllerConstantShell(nullptr, allocator);
    EXPECT_EQ(0u, allocator.Live());
}
