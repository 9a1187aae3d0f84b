/*
 * Allocates and frees the working records of evaluation. The create functions build on NewZeroed,
 * so a record starts with null inner pointers; they then attach its arrays and, if one cannot be
 * had, give back what they already took and return null. Sizes come from the constants, which are
 * read and in places pointed to, not copied. The destroy functions free inner arrays before the
 * record that points to them. The last two release constants built at run time instead.
 */
#include "Runtime/animation/vantim/EvaluationRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/animation/vantim/StateMachineEvaluation.h"

namespace vantim
{
namespace
{
// Memory is zero-filled, not constructed: no constructor or default member value runs, so T must
// be valid as all zero bytes. A count of 0 also returns null, which is why callers take null for
// out of memory only when they asked for at least one element.
template<class T>
T* NewZeroed(memory::Allocator& allocator, uint64_t count = 1)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(count * sizeof(T), alignof(T));
    if (memory != nullptr)
        std::memset(memory, 0, size_t(count * sizeof(T)));
    return static_cast<T*>(memory);
}

void Free(memory::Allocator& allocator, const void* memory)
{
    if (memory != nullptr)
        allocator.Deallocate(const_cast<void*>(memory));
}

// Frees the array's storage only. Elements that own memory must be released first, since they
// cannot be reached afterwards.
template<class T>
void FreeArray(memory::Allocator& allocator, const OffsetArray<T>& array)
{
    if (!array.data.IsNull())
        allocator.Deallocate(array.begin());
}
} // namespace

ClipSampleBuffer* CreateClipSampleBuffer(const ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    ClipSampleBuffer* buffer = NewZeroed<ClipSampleBuffer>(allocator);
    if (buffer == nullptr)
        return nullptr;
    buffer->count = uint32_t(GetClipCurveCount(clip));
    buffer->values = NewZeroed<float>(allocator, buffer->count);
    if (buffer->count > 0 && buffer->values == nullptr)
    {
        Free(allocator, buffer);
        return nullptr;
    }
    return buffer;
}

void DestroyClipSampleBuffer(ClipSampleBuffer* buffer, memory::Allocator& allocator)
{
    if (buffer == nullptr)
        return;
    Free(allocator, buffer->values);
    Free(allocator, buffer);
}

StreamedClipCursor* CreateStreamedClipCursor(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    StreamedClipCursor* cursor = NewZeroed<StreamedClipCursor>(allocator);
    if (cursor == nullptr)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    // Added in 64 bits so that two large counts cannot wrap and make the constant part look bigger
    // than it is.
    const uint64_t sampled = uint64_t(streamed) + clip.m_DenseClip.m_CurveCount;
    cursor->curveCount = streamed;
    // Below every finite time, whereas the zero from the fill would equal a real sample time of 0.
    cursor->lastTime = -std::numeric_limits<float>::infinity();
    // Clamped at 0 instead of wrapping: 10 curves with 4 streamed and 3 dense leave 3 constant,
    // and 5 curves with 7 sampled leave 0.
    cursor->constantCurveCount = totalCurveCount > sampled ? uint32_t(totalCurveCount - sampled) : 0;
    cursor->slots = NewZeroed<StreamedKeySlot>(allocator, streamed);
    if (streamed > 0 && cursor->slots == nullptr)
    {
        Free(allocator, cursor);
        return nullptr;
    }
    return cursor;
}

void DestroyStreamedClipCursor(StreamedClipCursor* cursor, memory::Allocator& allocator)
{
    if (cursor == nullptr)
        return;
    Free(allocator, cursor->slots);
    Free(allocator, cursor);
}

ControllerStepInput* CreateControllerStepInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerStepInput* input = NewZeroed<ControllerStepInput>(allocator);
    if (input == nullptr)
        return nullptr;
    // The zero fill would mean a playback speed of 0, so normal speed is set here. The layers'
    // requests stay zero, the same as StateRequest's own defaults.
    input->factor = 1.0f;
    input->layerCount = constant.GetLayerCount();
    input->layers = NewZeroed<StateRequest>(allocator, input->layerCount);
    if (input->layerCount > 0 && input->layers == nullptr)
    {
        Free(allocator, input);
        return nullptr;
    }
    return input;
}

void DestroyControllerStepInput(ControllerStepInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    Free(allocator, input->layers);
    Free(allocator, input);
}

// A maximum, not a sum: trees of 3, 7 and 5 nodes give 7, enough for records that hold one tree at
// a time. Empty state and tree slots are skipped.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& machine)
{
    uint32_t largest = 0;
    for (const OffsetPtr<StateConstant>& state : machine.m_StateConstantArray)
        if (!state.IsNull())
            for (const OffsetPtr<BlendTreeConstant>& tree : state->m_BlendTreeConstantArray)
                if (!tree.IsNull())
                    largest = std::max(largest, tree->m_NodeArray.size());
    return largest;
}

ControllerScratch* CreateControllerScratch(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerScratch* scratch = NewZeroed<ControllerScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    const uint32_t machines = constant.GetStateMachineCount();
    ValueGroupCounts counts;
    if (!constant.m_Values.IsNull())
        CountValueGroups(*constant.m_Values, counts);
    scratch->workspaces = NewZeroed<StateMachineWorkspace*>(allocator, machines);
    scratch->outputs = NewZeroed<StateMachineOutput*>(allocator, machines);
    scratch->consumption = NewZeroed<uint8_t>(allocator, counts.bools);
    bool ok = (machines == 0 || (scratch->workspaces != nullptr && scratch->outputs != nullptr)) && (counts.bools == 0 || scratch->consumption != nullptr);
    // The counts stay 0 if an array is missing, because the destroy loop indexes outputs and
    // workspaces up to stateMachineCount and would read through null.
    if (ok)
    {
        // Counted before the records exist: the destroy below skips the missing ones.
        scratch->stateMachineCount = machines;
        scratch->consumptionCount = counts.bools;
    }
    uint32_t largestMotionSetCount = 0;
    for (uint32_t i = 0; ok && i < machines; ++i)
    {
        const StateMachineConstant* machine = constant.m_StateMachineArray[i].Get();
        StateMachineWorkspace* workspace = machine != nullptr ? CreateStateMachineWorkspace(*machine, allocator) : nullptr;
        // Both results are stored before either is tested: if one of the pair fails, the other is
        // already where DestroyControllerScratch finds it.
        scratch->workspaces[i] = workspace;
        scratch->outputs[i] = CreateStateMachineOutput(allocator);
        ok = workspace != nullptr && scratch->outputs[i] != nullptr;
        if (!ok)
            break;
        // The value constant is only pointed to and must stay alive as long as the workspaces use
        // it. All workspaces get the same consumption array, which the scratch frees, so a mark
        // set through one is visible through the others.
        workspace->valueConstant = constant.m_Values.Get();
        workspace->triggerResets = scratch->consumption;
        workspace->triggerResetCount = scratch->consumptionCount;
        largestMotionSetCount = std::max(largestMotionSetCount, machine->m_MotionSetCount);
    }
    if (ok)
    {
        // One buffer serves all state machines, so it is sized for the largest: machines with 2
        // and 5 motion sets give 5 floats. With no motion sets it stays null, which is no failure.
        scratch->motionSetWeights = NewZeroed<float>(allocator, largestMotionSetCount);
        ok = largestMotionSetCount == 0 || scratch->motionSetWeights != nullptr;
        scratch->motionSetCount = ok ? largestMotionSetCount : 0;
    }
    if (!ok)
    {
        DestroyControllerScratch(scratch, allocator);
        return nullptr;
    }
    return scratch;
}

void DestroyControllerScratch(ControllerScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    // State machine records go first: their pointers are read out of the two arrays freed below,
    // and the workspaces still point at consumption until they are gone.
    for (uint32_t i = 0; i < scratch->stateMachineCount; ++i)
    {
        DestroyStateMachineOutput(scratch->outputs[i], allocator);
        DestroyStateMachineWorkspace(scratch->workspaces[i], allocator);
    }
    Free(allocator, scratch->motionSetWeights);
    Free(allocator, scratch->consumption);
    Free(allocator, scratch->outputs);
    Free(allocator, scratch->workspaces);
    Free(allocator, scratch);
}

// The constant is borrowed, and values stays null here: it has to be set before parameter values
// can be read through it.
BlendParameterSource* CreateBlendParameterSource(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    BlendParameterSource* source = NewZeroed<BlendParameterSource>(allocator);
    if (source != nullptr)
        source->constant = constant;
    return source;
}

void DestroyBlendParameterSource(BlendParameterSource* source, memory::Allocator& allocator)
{
    Free(allocator, source);
}

BlendLeafList* CreateBlendLeafList(uint32_t n, memory::Allocator& allocator)
{
    BlendLeafList* list = NewZeroed<BlendLeafList>(allocator);
    if (list == nullptr)
        return nullptr;
    list->capacity = n;
    list->leaves = NewZeroed<BlendLeaf>(allocator, n);
    if (n > 0 && list->leaves == nullptr)
    {
        Free(allocator, list);
        return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i)
        list->leaves[i].reciprocalDuration = 1.0f;
    return list;
}

void DestroyBlendLeafList(BlendLeafList* list, memory::Allocator& allocator)
{
    if (list == nullptr)
        return;
    Free(allocator, list->leaves);
    Free(allocator, list);
}

BlendWeightScratch* CreateBlendWeightScratch(uint32_t n, memory::Allocator& allocator)
{
    BlendWeightScratch* scratch = NewZeroed<BlendWeightScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    scratch->count = n;
    scratch->nodeWeights = NewZeroed<float>(allocator, n);
    scratch->childWeights = NewZeroed<float>(allocator, n);
    scratch->closestChildren = NewZeroed<int32_t>(allocator, n);
    scratch->workPoints = NewZeroed<Vector2f>(allocator, n);
    // One test after all four requests is enough: those that failed are null, and
    // DestroyBlendWeightScratch passes over them.
    if (n > 0 && (scratch->nodeWeights == nullptr || scratch->childWeights == nullptr || scratch->closestChildren == nullptr || scratch->workPoints == nullptr))
    {
        DestroyBlendWeightScratch(scratch, allocator);
        return nullptr;
    }
    return scratch;
}

void DestroyBlendWeightScratch(BlendWeightScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    Free(allocator, scratch->workPoints);
    Free(allocator, scratch->closestChildren);
    Free(allocator, scratch->childWeights);
    Free(allocator, scratch->nodeWeights);
    Free(allocator, scratch);
}

// Expects each node, data record and array to be its own allocation, reached from one place only.
// A node listed in two slots would be freed twice, and a tree laid out inside one larger block
// must not be passed.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    for (const OffsetPtr<BlendTreeNodeConstant>& pointer : tree->m_NodeArray)
    {
        BlendTreeNodeConstant* node = pointer.Get();
        if (node == nullptr)
            continue;
        FreeArray(allocator, node->m_ChildIndices);
        if (const Blend1dDataConstant* data = node->m_Blend1dData.Get())
        {
            FreeArray(allocator, data->m_ChildThresholdArray);
            Free(allocator, data);
        }
        if (const Blend2dDataConstant* data = node->m_Blend2dData.Get())
        {
            FreeArray(allocator, data->m_ChildPositionArray);
            FreeArray(allocator, data->m_ChildMagnitudeArray);
            FreeArray(allocator, data->m_ChildPairVectorArray);
            FreeArray(allocator, data->m_ChildPairAvgMagInvArray);
            // Each neighbour list has an array of its own, reachable only through the list, so
            // these go before the array of lists.
            for (const MotionNeighborList& list : data->m_ChildNeighborListArray)
                FreeArray(allocator, list.m_NeighborArray);
            FreeArray(allocator, data->m_ChildNeighborListArray);
            Free(allocator, data);
        }
        if (const BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
        {
            FreeArray(allocator, data->m_ChildBlendEventIDArray);
            Free(allocator, data);
        }
        Free(allocator, node);
    }
    FreeArray(allocator, tree->m_NodeArray);
    Free(allocator, tree);
}

// m_Values is not freed either, so whoever made it needs another pointer to it before calling
// this.
void DestroyControllerConstantShell(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeArray(allocator, constant->m_LayerArray);
    FreeArray(allocator, constant->m_StateMachineArray);
    Free(allocator, constant);
}
} // namespace vantim
