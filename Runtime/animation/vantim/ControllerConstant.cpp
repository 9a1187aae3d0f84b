/*
 * Moves the controller records between memory and serialized data, upgrades older layouts while
 * they are converted, and checks a finished constant before its indices are followed. The Transfer
 * bodies name the fields in a fixed order, and the converting branches run after the current
 * fields, because they patch records that those fields have just filled. CountValueGroups tallies
 * parameters per storage group, and the checker uses the tally to hold the parameter table and the
 * default values to the same sizes. ValidateControllerConstant drives the checker from parameters
 * to state machines to layers, and later steps dereference pointers and indices that earlier ones
 * have accepted. The first failure ends the walk and leaves its text in the caller's string.
 */
#include "Runtime/animation/vantim/ControllerConstant.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/animation/vantim/OffsetBlobTransfer.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

namespace vantim
{
template<class TransferFunction>
void ValueArray::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PositionValues, "m_PositionValues", kMetaAABBVector);
    transfer.Transfer(m_QuaternionValues, "m_QuaternionValues", kMetaAABBVector);
    transfer.Transfer(m_ScaleValues, "m_ScaleValues", kMetaAABBVector);
    transfer.Transfer(m_FloatValues, "m_FloatValues");
    transfer.Transfer(m_IntValues, "m_IntValues");
    transfer.Transfer(m_BoolValues, "m_BoolValues");
    // Booleans may be read as a block of raw bytes: keep each one 0 or 1.
    if constexpr (TransferFunction::kIsReading)
    {
        // The bytes are visited as uint8_t because loading a bool that holds anything but 0 or 1
        // is undefined behaviour. A stored 0x80 becomes 1. The null test in the loop covers an
        // array without data.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(m_BoolValues.data.Get());
        for (uint32_t i = 0; bytes != nullptr && i < m_BoolValues.count; ++i)
            bytes[i] = bytes[i] != 0 ? 1 : 0;
    }
    transfer.Align();
}

template<class TransferFunction>
void LayerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    transfer.Transfer(m_BodyMask, "m_BodyMask");
    transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(m_Binding, "m_Binding");
    // The cast is part of the field's name string, not code. Tidying the string would change the
    // name the transfer sees.
    transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
}

// Align is called twice, once after each run of bool fields. A new bool belongs inside one of
// those runs, and moving a field across an Align changes the layout.
template<class TransferFunction>
void TransitionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionConstantArray, "m_ConditionConstantArray");
    transfer.Transfer(m_DestinationState, "m_DestinationState");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_UserID, "m_UserID");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
    transfer.Transfer(m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
    transfer.Align();
    // The field is unsigned in memory but transferred as a signed integer, so it goes through a
    // local. When writing, the assignment back restores the same value; when reading, it is what
    // stores the result. A stored -1 would come back as 0xFFFFFFFF.
    int32_t interruption = int32_t(m_InterruptionSource);
    transfer.Transfer(interruption, "m_InterruptionSource");
    m_InterruptionSource = uint32_t(interruption);
    transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

// All three blend data pointers are transferred whatever the blend type is; CheckBlendNode later
// looks only at the one the type selects.
template<class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    transfer.Transfer(m_ChildIndices, "m_ChildIndices");
    transfer.Transfer(m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Version 1 kept the thresholds on the node itself.
    if constexpr (TransferFunction::kIsConverting)
    {
        // Runs after m_Blend1dData has been transferred, so a record that is already there is
        // reused and one is created only when the pointer is null. With no current blob allocator
        // the pointer stays null and the old thresholds are not read.
        if (transfer.IsVersion(1))
        {
            if (m_Blend1dData.IsNull())
                if (memory::Allocator* allocator = BlobAllocatorScope::Current())
                    m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(*allocator));
            if (Blend1dDataConstant* data = m_Blend1dData.Get())
                transfer.Transfer(data->m_ChildThresholdArray, "m_ChildThresholdArray");
        }
    }
}

namespace
{
// Old states named their leaves by clip identifier; each leaf info maps the
// identifiers it lists onto consecutive clip indices from its offset.
void RemapLeafClipIDs(StateConstant& state, const OffsetArray<LeafInfoConstant>& leafInfos)
{
    // Works on trees already read into the state, so it has to follow the transfer of
    // m_BlendTreeConstantArray. Null trees and nodes are skipped here; refusing them is left to
    // ControllerChecker.
    for (const OffsetPtr<BlendTreeConstant>& treePointer : state.m_BlendTreeConstantArray)
    {
        const BlendTreeConstant* tree = treePointer.Get();
        if (tree == nullptr)
            continue;
        for (const OffsetPtr<BlendTreeNodeConstant>& nodePointer : tree->m_NodeArray)
        {
            // The tree is const but its node pointers lead to mutable records, so the clip index
            // is rewritten in place.
            BlendTreeNodeConstant* node = nodePointer.Get();
            if (node == nullptr)
                continue;
            for (const LeafInfoConstant& info : leafInfos)
            {
                // The identifier is copied before the list is searched, so an index just written
                // is not taken for a later identifier of the same list. With identifiers {7, 10}
                // and offset 10, a node naming 7 becomes 10 + 0 = 10; comparing the live field
                // would then match the second entry and turn it into 11.
                const uint32_t entering = node->m_ClipID;
                for (uint32_t l = 0; l < info.m_IDArray.count; ++l)
                    if (entering == info.m_IDArray[l])
                        node->m_ClipID = info.m_IndexOffset + l;
            }
        }
    }
}
} // namespace

template<class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    // The version steps below are cumulative: data of version 1 gets both the offset reset and the
    // clip remap, data of version 2 only the remap. A further layout change needs a higher number
    // here and a step of its own.
    transfer.SetVersion(3);
    transfer.Transfer(m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    transfer.Transfer(m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    if constexpr (TransferFunction::kIsConverting)
    {
        // Discards whatever was read into the field above, so states this old start their cycle at
        // 0.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_CycleOffset = 0.0f;
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // Kept apart from the index array's count; it stays in the blob unreferenced.
            OffsetArray<LeafInfoConstant> leafInfos;
            transfer.Transfer(leafInfos, "m_LeafInfoArray");
            RemapLeafClipIDs(*this, leafInfos);
        }
    }
}

// The header only declares these Transfer templates, and their bodies are visible in this source
// file alone. A record whose Transfer is defined here needs its own line, or other source files
// that use it will not link.
NORVA_INSTANTIATE_VANTIM_TRANSFER(ValueArray)
NORVA_INSTANTIATE_VANTIM_TRANSFER(LayerConstant)
NORVA_INSTANTIATE_VANTIM_TRANSFER(TransitionConstant)
NORVA_INSTANTIATE_VANTIM_TRANSFER(BlendTreeNodeConstant)
NORVA_INSTANTIATE_VANTIM_TRANSFER(StateConstant)

void RegisterControllerConstantRenames()
{
    // Each call gives the record type, the old name, then the current one. The type matters: m_ID
    // maps to m_PathID for StateConstant only, while TransitionConstant still has a field of its
    // own called m_ID.
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}

// Clears the counts before tallying, so the caller may pass a used struct. An unknown type does
// not stop the loop: the known values are still counted and the result is false. Three floats, a
// bool and a trigger give floats = 3 and bools = 2.
bool CountValueGroups(const ValueArrayConstant& constant, ValueGroupCounts& counts)
{
    counts = ValueGroupCounts();
    bool known = true;
    for (const ValueConstant& value : constant.m_ValueArray)
    {
        switch (value.m_Type)
        {
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.quaternions; break;
            case kScaleType: ++counts.scales; break;
            case kFloatType: ++counts.floats; break;
            case kIntType: ++counts.ints; break;
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            default: known = false; break;
        }
    }
    return known;
}

namespace
{
// The default branch stands for booleans and triggers. Other codes would land there too, so
// CheckValues calls this only after CountValueGroups has accepted every type.
uint32_t GroupCount(const ValueGroupCounts& counts, uint32_t type)
{
    switch (type)
    {
        case kPositionType: return counts.positions;
        case kQuaternionType: return counts.quaternions;
        case kScaleType: return counts.scales;
        case kFloatType: return counts.floats;
        case kIntType: return counts.ints;
        default: return counts.bools;
    }
}

// Walks a constant once; every index is checked before anything follows it.
class ControllerChecker
{
public:
    ControllerChecker(uint32_t clipCount, std::string& reason) : m_ClipCount(clipCount), m_Reason(reason) {}

    // State machines are checked before layers because a layer is tested against the motion set
    // count of the machine it names.
    bool Check(const ControllerConstant& constant)
    {
        if (!CheckValues(constant))
            return false;
        const uint32_t machineCount = constant.m_StateMachineArray.count;
        for (uint32_t i = 0; i < machineCount; ++i)
        {
            const StateMachineConstant* machine = constant.m_StateMachineArray[i].Get();
            if (machine == nullptr)
                return Fail(Format("state machine %u is missing", i));
            if (!CheckStateMachine(*machine, i))
                return false;
        }
        for (uint32_t i = 0; i < constant.m_LayerArray.count; ++i)
        {
            const LayerConstant* layer = constant.m_LayerArray[i].Get();
            if (layer == nullptr)
                return Fail(Format("layer %u is missing", i));
            if (!Finite({layer->m_DefaultWeight}, "a layer weight"))
                return false;
            if (layer->m_StateMachineIndex >= machineCount)
                return Fail(Format("layer %u runs state machine %u of %u", i, layer->m_StateMachineIndex, machineCount));
            // Dereferenced without a null test: the index was bounded just above, and the first
            // loop refused missing machines.
            const StateMachineConstant& machine = *constant.m_StateMachineArray[layer->m_StateMachineIndex];
            if (layer->m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                return Fail(Format("layer %u plays motion set %u of %u", i, layer->m_StateMachineMotionSetIndex, machine.m_MotionSetCount));
        }
        return true;
    }

private:
    // Returns false every time, so a check can record its reason and leave in one statement.
    bool Fail(std::string text)
    {
        m_Reason = std::move(text);
        return false;
    }

    // Times, speeds, weights and thresholds drive clocks and blends: none may be NaN or infinite.
    bool Finite(std::initializer_list<float> values, const char* what)
    {
        for (float value : values)
            if (!std::isfinite(value))
                return Fail(Format("%s that is not finite", what));
        return true;
    }

    bool CheckValues(const ControllerConstant& constant)
    {
        // Stays all zero when there is no parameter table, so in that case the default values must
        // be absent or empty as well.
        ValueGroupCounts parameters;
        const ValueArrayConstant* values = constant.m_Values.Get();
        if (values != nullptr)
        {
            if (!CountValueGroups(*values, parameters))
                return Fail("a parameter has an unknown type");
            for (uint32_t i = 0; i < values->m_ValueArray.count; ++i)
            {
                const ValueConstant& value = values->m_ValueArray[i];
                const uint32_t group = GroupCount(parameters, value.m_Type);
                // An index counts within the value's own group, not within the whole table. With
                // two floats and one int, the int may only have index 0 and the floats 0 or 1. An
                // index equal to the group size is refused.
                if (value.m_Index >= group)
                    return Fail(Format("parameter %u has index %u in a group of %u", i, value.m_Index, group));
            }
        }
        ValueGroupCounts defaults;
        if (const ValueArray* array = constant.m_DefaultValues.Get())
        {
            defaults.positions = array->m_PositionValues.count;
            defaults.quaternions = array->m_QuaternionValues.count;
            defaults.scales = array->m_ScaleValues.count;
            defaults.floats = array->m_FloatValues.count;
            defaults.ints = array->m_IntValues.count;
            defaults.bools = array->m_BoolValues.count;
        }
        // Sizes must be equal, not merely large enough. Together with the index check above, this
        // keeps each parameter's index inside its default value array.
        if (defaults.positions != parameters.positions || defaults.quaternions != parameters.quaternions || defaults.scales != parameters.scales ||
            defaults.floats != parameters.floats || defaults.ints != parameters.ints || defaults.bools != parameters.bools)
            return Fail("the default values do not match the parameters");
        return true;
    }

    bool CheckConditions(const OffsetArray<OffsetPtr<ConditionConstant>>& conditions)
    {
        for (const OffsetPtr<ConditionConstant>& condition : conditions)
            if (condition.IsNull())
                return Fail("a condition is missing");
            else if (!Finite({condition->m_EventThreshold, condition->m_ExitTime}, "a condition threshold"))
                return false;
        return true;
    }

    // States and selectors share one number space. With 5 states and 2 selectors, 0 to 4 are
    // states, 30000 and 30001 are selectors, and 5 or 30002 fails. The minimum keeps 30000 from
    // passing as a state when a machine has more states than that. The value 0xFFFFFFFF passes
    // only when allowNone is set, which is done for selector transitions and not for state
    // transitions.
    bool CheckDestination(uint32_t destination, uint32_t stateCount, uint32_t selectorCount, bool allowNone)
    {
        // Numbers from the selector base on name selectors, however many states there are.
        if (destination < std::min(stateCount, kSelectorBase) || (allowNone && destination == 0xFFFFFFFFu))
            return true;
        if (destination >= kSelectorBase && destination - kSelectorBase < selectorCount)
            return true;
        return Fail(Format("a transition leads to %u, with %u states and %u selectors", destination, stateCount, selectorCount));
    }

    bool CheckTransitions(const OffsetArray<OffsetPtr<TransitionConstant>>& transitions, uint32_t stateCount, uint32_t selectorCount)
    {
        for (const OffsetPtr<TransitionConstant>& pointer : transitions)
        {
            const TransitionConstant* transition = pointer.Get();
            if (transition == nullptr)
                return Fail("a transition is missing");
            if (!Finite({transition->m_TransitionDuration, transition->m_TransitionOffset, transition->m_ExitTime}, "a transition time") ||
                !CheckConditions(transition->m_ConditionConstantArray) ||
                !CheckDestination(transition->m_DestinationState, stateCount, selectorCount, false))
                return false;
        }
        return true;
    }

    bool CheckStateMachine(const StateMachineConstant& machine, uint32_t machineIndex)
    {
        const uint32_t stateCount = machine.m_StateConstantArray.count;
        const uint32_t selectorCount = machine.m_SelectorStateConstantArray.count;
        // Also refuses a machine without states, since the default state 0 is then not below 0.
        if (machine.m_DefaultState >= stateCount)
            return Fail(Format("state machine %u starts in state %u of %u", machineIndex, machine.m_DefaultState, stateCount));
        if (!CheckTransitions(machine.m_AnyStateTransitionConstantArray, stateCount, selectorCount))
            return false;
        for (uint32_t s = 0; s < stateCount; ++s)
        {
            const StateConstant* state = machine.m_StateConstantArray[s].Get();
            if (state == nullptr)
                return Fail(Format("state %u of state machine %u is missing", s, machineIndex));
            if (!Finite({state->m_Speed, state->m_CycleOffset}, "a state speed or cycle offset"))
                return false;
            if (!CheckTransitions(state->m_TransitionConstantArray, stateCount, selectorCount))
                return false;
            // Layers pick an entry by motion set, and their set is below m_MotionSetCount, so the
            // array needs at least that many entries. Extra entries are allowed, though their
            // indices are checked too.
            if (state->m_BlendTreeConstantIndexArray.count < machine.m_MotionSetCount)
                return Fail(Format("state %u names trees for %u of %u motion sets", s, state->m_BlendTreeConstantIndexArray.count, machine.m_MotionSetCount));
            const uint32_t treeCount = state->m_BlendTreeConstantArray.count;
            // -1 is accepted as naming no tree. The sign is tested before the cast, because -1 as
            // unsigned would be 4294967295 and fail the bound.
            for (int32_t index : state->m_BlendTreeConstantIndexArray)
                if (index < -1 || (index >= 0 && uint32_t(index) >= treeCount))
                    return Fail(Format("state %u plays blend tree %d of %u", s, index, treeCount));
            // A null tree has not recorded a reason yet, while a failed CheckBlendTree has. The
            // empty test keeps the more precise text, and relies on the string having been cleared
            // before the walk began.
            for (const OffsetPtr<BlendTreeConstant>& tree : state->m_BlendTreeConstantArray)
                if (tree.IsNull() || !CheckBlendTree(*tree))
                    return m_Reason.empty() ? Fail("a blend tree is missing") : false;
        }
        for (const OffsetPtr<SelectorStateConstant>& pointer : machine.m_SelectorStateConstantArray)
        {
            const SelectorStateConstant* selector = pointer.Get();
            if (selector == nullptr)
                return Fail("a selector is missing");
            for (const OffsetPtr<SelectorTransitionConstant>& transition : selector->m_TransitionConstantArray)
            {
                if (transition.IsNull())
                    return Fail("a selector transition is missing");
                if (!CheckConditions(transition->m_ConditionConstantArray) ||
                    !CheckDestination(transition->m_Destination, stateCount, selectorCount, true))
                    return false;
            }
        }
        // Has to come last: the cycle search follows selector pointers, transition pointers and
        // destinations without testing them, which holds only once the loop above has accepted
        // them all.
        return CheckSelectorsReachAState(machine);
    }

    // Selectors hand on to selectors until a state is reached: a cycle among
    // them would never reach one.
    bool CheckSelectorsReachAState(const StateMachineConstant& machine)
    {
        const uint32_t count = machine.m_SelectorStateConstantArray.count;
        // 0 unvisited, 1 on the walk, 2 done.
        std::vector<uint8_t> mark(count, 0);
        // Pairs of a selector and the position of its next transition to follow. An explicit stack
        // keeps a long chain of selectors from using up the call stack.
        std::vector<std::pair<uint32_t, uint32_t>> stack;
        for (uint32_t start = 0; start < count; ++start)
        {
            if (mark[start] != 0)
                continue;
            stack.push_back({start, 0});
            mark[start] = 1;
            while (!stack.empty())
            {
                // These are references into the stack, so advancing next updates the stored entry.
                // They become invalid after a push or a pop, which is why selector is marked
                // before the pop and neither name is used after the push.
                auto& [selector, next] = stack.back();
                const auto& transitions = machine.m_SelectorStateConstantArray[selector]->m_TransitionConstantArray;
                if (next == transitions.count)
                {
                    mark[selector] = 2;
                    stack.pop_back();
                    continue;
                }
                const uint32_t destination = transitions[next++]->m_Destination;
                // The walk has no further to go along a transition that ends in a state or has no
                // destination.
                if (destination == 0xFFFFFFFFu || destination < kSelectorBase)
                    continue;
                const uint32_t target = destination - kSelectorBase;
                // A target still on the current path closes a loop. If selector 0 leads to 30001
                // and selector 1 to 30000, the walk marks 0, then 1, and meets 0 again with mark
                // 1. A target marked 2 is fine: two selectors may hand on to the same third one.
                if (mark[target] == 1)
                    return Fail(Format("selector %u leads back to itself", target));
                if (mark[target] == 0)
                {
                    mark[target] = 1;
                    stack.push_back({target, 0});
                }
            }
        }
        return true;
    }

    bool CheckBlendTree(const BlendTreeConstant& tree)
    {
        const uint32_t nodeCount = tree.m_NodeArray.count;
        if (nodeCount == 0)
            return Fail("a blend tree has no nodes");
        for (uint32_t n = 0; n < nodeCount; ++n)
        {
            const BlendTreeNodeConstant* node = tree.m_NodeArray[n].Get();
            if (node == nullptr)
                return Fail(Format("blend tree node %u is missing", n));
            if (!CheckBlendNode(*node, n, nodeCount))
                return false;
        }
        return true;
    }

    bool CheckBlendNode(const BlendTreeNodeConstant& node, uint32_t index, uint32_t nodeCount)
    {
        const uint32_t children = node.m_ChildIndices.count;
        if (!Finite({node.m_Duration, node.m_CycleOffset}, "a blend tree duration or cycle offset"))
            return false;
        for (uint32_t child : node.m_ChildIndices)
            if (child <= index || child >= nodeCount)
                return Fail(Format("blend tree node %u has child %u of %u nodes", index, child, nodeCount));
        // A node without children is treated as a leaf: only its clip is checked, and its blend
        // type and blend data are ignored. kNoClip is accepted and stands for a leaf without a
        // clip.
        if (children == 0)
        {
            if (node.m_ClipID != kNoClip && node.m_ClipID >= m_ClipCount)
                return Fail(Format("blend tree node %u plays clip %u of %u", index, node.m_ClipID, m_ClipCount));
            return true;
        }
        if (node.m_BlendType > kBlendDirect)
            return Fail(Format("blend tree node %u has kind %u", index, node.m_BlendType));
        if (node.m_BlendType == kBlend1d)
        {
            // One threshold is required per child, so the two arrays can be indexed in step.
            const Blend1dDataConstant* data = node.m_Blend1dData.Get();
            if (data == nullptr || data->m_ChildThresholdArray.count != children)
                return Fail(Format("blend tree node %u has no threshold per child", index));
            for (float threshold : data->m_ChildThresholdArray)
                if (!Finite({threshold}, "a blend threshold"))
                    return false;
        }
        else if (node.m_BlendType == kBlendDirect)
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            if (data == nullptr || data->m_ChildBlendEventIDArray.count != children)
                return Fail(Format("blend tree node %u has no parameter per child", index));
        }
        else
        {
            const Blend2dDataConstant* data = node.m_Blend2dData.Get();
            // Widened before multiplying: 65537 children need 4295098369 pairs, which 32 bits
            // would cut down to 131073 and so accept an array far too short.
            const uint64_t pairs = uint64_t(children) * children;
            // Positions are required, whereas the magnitude, pair and neighbour arrays may each be
            // empty. One that is present must have its full size, so code reading them has to test
            // for an empty array first.
            if (data == nullptr || data->m_ChildPositionArray.count != children ||
                (data->m_ChildMagnitudeArray.count != 0 && data->m_ChildMagnitudeArray.count != children) ||
                (data->m_ChildPairVectorArray.count != 0 && data->m_ChildPairVectorArray.count != pairs) ||
                (data->m_ChildPairAvgMagInvArray.count != 0 && data->m_ChildPairAvgMagInvArray.count != pairs) ||
                (data->m_ChildNeighborListArray.count != 0 && data->m_ChildNeighborListArray.count != children))
                return Fail(Format("blend tree node %u has 2D data of the wrong sizes for %u children", index, children));
            for (const MotionNeighborList& list : data->m_ChildNeighborListArray)
                for (uint32_t neighbour : list.m_NeighborArray)
                    if (neighbour >= children)
                        return Fail(Format("blend tree node %u names neighbour %u of %u", index, neighbour, children));
        }
        return true;
    }

    // Part of the stored number format of destinations, so changing it would alter the meaning of
    // existing data.
    static constexpr uint32_t kSelectorBase = 30000;
    uint32_t m_ClipCount;
    // Refers to the caller's string, which must outlive the checker.
    std::string& m_Reason;
};
} // namespace

bool ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount, std::string& reason)
{
    // Needed for more than tidiness: the check of a state's blend trees takes a non-empty reason
    // to mean that a failure has already been described. On success the string is left empty.
    reason.clear();
    ControllerChecker checker(clipCount, reason);
    return checker.Check(constant);
}
} // namespace vantim
