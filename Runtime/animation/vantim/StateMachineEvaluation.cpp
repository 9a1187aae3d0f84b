/*
 * Runs one evaluation of a state machine: it advances the playing state's normalized time, starts
 * or continues a transition, and writes clips, times and weights into a playable graph.
 * EvaluateStateMachine drives the steps and shares constant, input, output, memory and workspace
 * with the helpers through MachineEvaluation. State that must outlast a call lives in
 * StateMachineMemory, and a finished transition is recorded there first and carried out on the
 * graph's ports at the start of the next evaluation. The order matters, because blend trees set
 * the input weights that the clip times, events and port blend then read. Conditions read
 * parameter values without changing them, and used triggers are marked in the workspace. The end
 * of the file allocates and frees the workspaces and the output.
 */
#include "Runtime/animation/vantim/StateMachineEvaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/animation/vantim/BlendTree.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"

namespace vantim
{
namespace
{
// Everything one evaluation reads and writes, so the steps share it.
struct MachineEvaluation
{
    // These references are bound for one call of EvaluateStateMachine, which keeps this struct on
    // its stack; nothing here is owned.
    const StateMachineConstant& machine;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;

    ConditionContext Conditions() const { return ConditionContext{workspace.valueConstant, input.values}; }
    // The memory and the constant may disagree on the number of motion sets, so loops that index
    // both stop at the smaller one.
    uint32_t MotionSetCount() const { return std::min(memory.GetMotionSetCount(), machine.m_MotionSetCount); }
};

// Memories can come from a restored blob, so every index they hold is
// checked against the constant before it is followed.
const StateConstant* StateAt(const StateMachineConstant& machine, uint32_t index)
{
    // An index out of range and an empty slot both give null, so callers have one case to handle.
    return index < machine.m_StateConstantArray.size() ? machine.m_StateConstantArray[index].Get() : nullptr;
}

// Writes value only when it returns true, so a caller can preload the default it wants kept.
// Identifier 0 means that no parameter is bound. A bool or a trigger answers a kBoolType request
// as 1 or 0; an int parameter matches neither kind of request.
bool LookupParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, uint32_t type, float& value)
{
    if (values == nullptr || id == 0)
        return false;
    const int32_t index = FindValueIndex(constant, id);
    if (index < 0)
        return false;
    const ValueConstant& entry = constant->m_ValueArray[uint32_t(index)];
    if (entry.m_Type == kFloatType && type == kFloatType && entry.m_Index < values->m_FloatValues.size())
        value = values->m_FloatValues[entry.m_Index];
    else if ((entry.m_Type == kBoolType || entry.m_Type == kTriggerType) && type == kBoolType && entry.m_Index < values->m_BoolValues.size())
        value = values->m_BoolValues[entry.m_Index] ? 1.0f : 0.0f;
    else
        return false;
    return true;
}

// An empty list holds, which lets an exit time alone fire a transition and lets a selector have an
// unconditional way out. A null entry makes the whole list fail.
bool AllConditionsHold(const OffsetArray<OffsetPtr<ConditionConstant>>& conditions, const ConditionContext& context)
{
    for (const OffsetPtr<ConditionConstant>& condition : conditions)
        if (condition.IsNull() || !EvaluateCondition(*condition, context.constant, context.values))
            return false;
    return true;
}

// A port other than the current one reads the next state's time.
float NormalizedTimeOf(const StateMachineMemory& memory, uint32_t port)
{
    return port == kCurrentStatePort ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
}

// Evaluates the state's blend tree in each motion set, copies the leaf weights and clip settings
// to the inputs of the port, and returns the blended duration in seconds. The result is 0 when no
// motion set has a tree, which UpdateStateTime has to replace before dividing.
float EvaluateStateBlendTrees(MachineEvaluation& eval, const StateConstant& state, uint32_t port)
{
    const ConditionContext context = eval.Conditions();
    float mirrorValue = 0.0f;
    // A bound mirror parameter overrides the state's own flag; the flag counts only when the
    // lookup fails.
    const bool mirror = LookupParameter(context.constant, context.values, state.m_MirrorParamID, kBoolType, mirrorValue) ? mirrorValue != 0.0f : state.m_Mirror;
    float cycleOffset = state.m_CycleOffset;
    LookupParameter(context.constant, context.values, state.m_CycleOffsetParamID, kFloatType, cycleOffset);
    cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);

    StateMachineGraph* graph = eval.output.graph;
    MotionSetWorkspace* sets = eval.workspace.motionSets;
    const uint32_t setCount = eval.MotionSetCount();
    for (uint32_t i = 0; i < setCount; ++i)
    {
        const uint32_t inputs = graph != nullptr ? graph->GetStateInputCount(i, port) : 0;
        // Clearing first matters because the leaf list names only the clips in use now; a clip
        // that dropped out since the last evaluation would otherwise keep its old weight. The last
        // input is cleared too.
        for (uint32_t k = 0; k < inputs; ++k)
            graph->SetStateInputWeight(i, port, k, 0.0f);
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr || sets == nullptr || i >= sets->count || sets->leaves[i] == nullptr || sets->scratch[i] == nullptr)
            continue;
        BlendLeafList& leaves = *sets->leaves[i];
        const BlendParameterSource parameters{context.constant, context.values};
        EvaluateBlendTree(*tree, parameters, leaves, *sets->scratch[i], eval.input.clips, eval.input.clipCount);
        // The list ends at the first leaf without a clip, or at its capacity when it is full.
        for (uint32_t l = 0; l < leaves.capacity && leaves.leaves[l].clipIndex != kNoClip; ++l)
        {
            const BlendLeaf& leaf = leaves.leaves[l];
            // The last input is kept for the captured pose that UpdateStateTime may switch on, so
            // with 4 inputs the ordinals 0 to 2 are accepted and 3 is skipped.
            if (leaf.ordinal < 0 || uint32_t(leaf.ordinal) + 1 >= inputs)
                continue;
            const uint32_t slot = uint32_t(leaf.ordinal);
            graph->SetStateInputWeight(i, port, slot, leaf.weight);
            StateClipSettings settings;
            // The state's speed keeps its sign here, while UpdateStateTime uses its magnitude.
            // Playing backwards is thus passed on through the clip settings and not through the
            // state's normalized time.
            settings.speed = state.m_Speed * leaf.reciprocalDuration;
            // The two flags cancel out: a mirrored leaf in a mirrored state plays unmirrored.
            settings.mirror = uint8_t((leaf.mirror != 0) != mirror);
            // Mirroring the state shifts the clip by half a cycle. The sum is not wrapped here: a
            // state offset of 0.75 with mirroring gives 1.25.
            settings.cycleOffset = cycleOffset + leaf.cycleOffset + (mirror ? 0.5f : 0.0f);
            settings.nameID = state.m_NameID;
            settings.pathID = state.m_PathID;
            settings.fullPathID = state.m_FullPathID;
            settings.tagID = state.m_TagID;
            settings.loop = state.m_Loop;
            graph->SetStateClipSettings(i, port, slot, settings);
        }
    }
    // Later motion sets cover earlier ones by their timing weight, so the
    // sum runs from the last motion set back.
    float duration = 0.0f;
    // The share not yet covered by later motion sets. With durations 1 and 2 and weights 1 and
    // 0.25, the last set adds 2 * 0.25 = 0.5 and leaves 0.75, then the first adds 1 * 1 * 0.75,
    // giving 1.25 in total.
    float laterShare = 1.0f;
    for (uint32_t r = setCount; r-- > 0;)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, r);
        if (tree == nullptr || sets == nullptr || r >= sets->count || sets->leaves[r] == nullptr)
            continue;
        // Without timing weights the last motion set that has a tree decides the duration alone,
        // since its weight of 1 leaves a share of 0 for the earlier ones.
        const float w = eval.input.motionSetTimingWeights != nullptr ? eval.input.motionSetTimingWeights[r] : 1.0f;
        duration += sets->leaves[r]->duration * w * laterShare;
        laterShare *= 1.0f - w;
    }
    return duration;
}

// Advances the state at the port and hands its clip playables their times.
void UpdateStateTime(MachineEvaluation& eval, const StateConstant& state, uint32_t port, uint32_t& codeSlot, bool takeRequest)
{
    StateMachineMemory& memory = eval.memory;
    const StateMachineInput& input = eval.input;
    // This comes first because it sets the input weights that the loop below reads to choose
    // events and to detect an empty state.
    float blended = EvaluateStateBlendTrees(eval, state, port);
    // A state without motion counts as one second long, which also keeps the division for the
    // increment away from zero.
    if (blended == 0.0f)
        blended = 1.0f;
    float speedParameter = 1.0f;
    const ConditionContext context = eval.Conditions();
    LookupParameter(context.constant, context.values, state.m_SpeedParamID, kFloatType, speedParameter);
    // Controller speed and speed parameter keep their signs, so either can run the normalized time
    // backwards; the state's own speed cannot.
    const float m = input.controllerSpeed * speedParameter * std::fabs(state.m_Speed);
    // A stopped state has infinite duration. Dividing a request's seconds by it then adds 0, and
    // code that multiplies by the duration has to test for infinity first.
    const float stateDuration = m == 0.0f ? std::numeric_limits<float>::infinity() : blended / std::fabs(m);
    // The step in normalized time: at rate 1.5, a 0.1 second frame of a 2 second motion advances
    // it by 0.075. Dividing by the blended length gives a plain 0 when the rate is 0.
    const float increment = m * input.deltaTime / blended;
    // Rate and duration go into the memory because the transition steps later in this evaluation
    // measure overshoot and transition progress with them.
    if (port == kCurrentStatePort)
    {
        memory.m_CurrentStateSpeedModifier = speedParameter;
        memory.m_CurrentStateDuration = stateDuration;
    }
    else
    {
        memory.m_NextStateSpeedModifier = speedParameter;
        memory.m_NextStateDuration = stateDuration;
    }

    StateRequest* request = input.request;
    float u = NormalizedTimeOf(memory, port) + increment;
    // CheckTransitionList leaves this request with state identifier 0 when a transition fires. The
    // remembered time belongs to an earlier state, so it is replaced: offset 0.25 plus 0.1 seconds
    // of a 2 second state gives 0.3. Clearing the flag and the seconds makes the jump happen once.
    if (request != nullptr && memory.m_ActiveGotoState && request->m_StateID == 0)
    {
        u = request->m_NormalizedOffset + request->m_TimeSeconds / stateDuration;
        memory.m_ActiveGotoState = false;
        request->m_TimeSeconds = 0.0f;
    }
    else if (request != nullptr && takeRequest)
    {
        // StartRequestedTransition has already put the starting point into
        // m_NextStatePreviousTime, so only the request's extra seconds are added and the frame's
        // own increment is left out.
        u = memory.m_NextStatePreviousTime + request->m_TimeSeconds / stateDuration;
        request->m_TimeSeconds = 0.0f;
    }
    // Derived from the new time rather than from the remembered one, so after a jump the clips see
    // an interval of one step and not the whole distance jumped.
    const float previous = u - increment;
    const uint32_t entered = input.firstEval == 1 ? kStateEntered : kStateUpdated;

    StateMachineGraph* graph = eval.output.graph;
    const uint32_t setCount = eval.MotionSetCount();
    for (uint32_t i = 0; graph != nullptr && i < setCount; ++i)
    {
        const uint32_t inputs = graph->GetStateInputCount(i, port);
        if (inputs == 0)
            continue;
        bool anyWeighted = false;
        // The last input holds a captured pose, not a clip, so it gets no time and no event.
        for (uint32_t k = 0; k + 1 < inputs; ++k)
        {
            const float weight = graph->GetStateInputWeight(i, port, k);
            // Noted before the length test, so a weighted input counts as motion even when no clip
            // length can be had for it.
            anyWeighted = anyWeighted || weight > 0.0f;
            float length = 0.0f;
            if (!graph->GetStateClipLength(i, port, k, length))
                continue;
            // A code that is already set stays, which is why EvaluateStateMachine clears the codes
            // before it updates the states.
            if (weight > 0.0f && graph->GetStateClipEventCode(i, port, k) == kStateNoEvent)
                graph->SetStateClipEventCode(i, port, k, entered);
            StateClipTime time;
            time.ikOnFeet = state.m_IKOnFeet;
            // The shared normalized time is scaled by each clip's own length, which keeps blended
            // clips in phase: 0.5 is 0.4 seconds into a 0.8 second clip and 0.6 seconds into a 1.2
            // second one.
            time.time = u * length;
            time.previousTime = previous * length;
            time.memory = &memory;
            time.firstEval = input.firstEval;
            time.writeDefaultValues = state.m_WriteDefaultValues;
            time.normalizedTime = u;
            time.stateDuration = stateDuration;
            time.stateSpeed = state.m_Speed;
            time.speedParameter = speedParameter;
            graph->SetStateClipTime(i, port, k, time);
        }
        if (!anyWeighted && !state.m_WriteDefaultValues)
        {
            // Nothing plays here and defaults are not written, so the pose is captured and held
            // through the last input at full weight. CountWeightedStateInputs counts that input,
            // so a held pose passes for motion in the transition blend.
            graph->SetStateInputWeight(i, port, inputs - 1, 1.0f);
            graph->CaptureStatePose(i, port);
            eval.output.keepPose = 1;
        }
        else
        {
            graph->SetStateInputWeight(i, port, inputs - 1, 0.0f);
            eval.output.keepPose = 0;
        }
    }
    // A code set earlier wins, so the entered code that a starting transition put into the slot
    // survives.
    if (codeSlot == kStateNoEvent)
        codeSlot = entered;
    // Stored at the end because the time computation above reads the old value.
    if (port == kCurrentStatePort)
        memory.m_CurrentStatePreviousTime = u;
    else
        memory.m_NextStatePreviousTime = u;
}

// Assigns the tree's clips to the inputs of the port in node order, one slot for each node that
// has a clip. EvaluateStateBlendTrees addresses the same slots by leaf ordinal, so ordinals have
// to follow this order or weights land on the wrong clips.
void BindStateClips(MachineEvaluation& eval, const StateConstant& state, uint32_t port)
{
    eval.output.clipsRebound = 1;
    StateMachineGraph* graph = eval.output.graph;
    const uint32_t setCount = eval.MotionSetCount();
    for (uint32_t i = 0; graph != nullptr && i < setCount; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr)
            continue;
        const uint32_t inputs = graph->GetStateInputCount(i, port);
        uint32_t next = 0;
        for (const OffsetPtr<BlendTreeNodeConstant>& node : tree->m_NodeArray)
        {
            if (node.IsNull() || node->m_ClipID == kNoClip)
                continue;
            // Clips beyond the inputs available are left unbound, and the last input is again kept
            // for the captured pose.
            if (next + 1 < inputs)
                graph->SetStateClip(i, port, next, node->m_ClipID);
            ++next;
        }
        // Empties the slots this tree does not need, so clips of a state bound here before do not
        // linger.
        for (; next + 1 < inputs; ++next)
            graph->SetStateClip(i, port, next, kNoClip);
    }
}

// Starts the first firing transition of the list. started tells whether one
// did; the answer is false when the evaluation must stop (graph invalid).
bool CheckTransitionList(MachineEvaluation& eval, const OffsetArray<OffsetPtr<TransitionConstant>>& transitions, uint32_t countToCheck,
                         const TransitionWindow& window, TransitionResult& result, int32_t sourceStateIndex, bool& started)
{
    StateMachineMemory& memory = eval.memory;
    const ConditionContext context = eval.Conditions();
    // An interrupted transition with ordered interruption passes a smaller count, which limits the
    // test to entries ahead of it.
    const uint32_t count = std::min(countToCheck, transitions.size());
    started = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = transitions[i].Get();
        if (transition == nullptr)
            continue;
        EvaluateTransition(*transition, window, result, context);
        if (!result.fires)
            continue;
        // Outside a running transition, a way back to the current state needs
        // m_CanTransitionToSelf. The raw destination is compared, so a selector that leads back to
        // the current state is not caught here.
        if (transition->m_DestinationState == memory.m_CurrentStateIndex && !transition->m_CanTransitionToSelf && !memory.m_InTransition)
            continue;
        // Done only for the transition that starts, so the triggers of skipped entries stay
        // unmarked.
        MarkConsumedTriggers(transition->m_ConditionConstantArray, transition->m_ConditionConstantArray.size(), context.constant, eval.workspace);
        memory.m_InTransition = true;
        // Must be set before the destination is resolved, because each selector crossed adds 2 for
        // an entry or 4 for an exit. One exit followed by one entry gives 1 + 4 + 2 = 7.
        memory.m_TransitionType = 1;
        uint32_t next = ResolveSelectorDestination(eval.machine, context, transition->m_DestinationState, eval.input, memory, eval.workspace);
        // Resolving can send messages through the callback, and the graph may be gone afterwards;
        // the evaluation then has to stop before it touches the graph again.
        if (StateMachineGraphInvalid(eval.input))
            return false;
        // A destination that names no state falls back to the first one.
        if (StateAt(eval.machine, next) == nullptr)
            next = 0;
        memory.m_NextStateIndex = next;
        memory.m_TransitionIndex = int32_t(i);
        memory.m_TransitionSourceStateIndex = sourceStateIndex;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = transition->m_TransitionDuration;
        memory.m_TransitionOffset = transition->m_TransitionOffset;
        // With an exit time the start is the exit time itself and not the time reached by this
        // frame.
        memory.m_TransitionStartTime = transition->m_HasExitTime ? transition->m_ExitTime : window.current;
        // Together with state identifier 0 in the request below, this tells UpdateStateTime to
        // start the next state at the transition's offset.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_HasFixedDuration;
        if (StateRequest* request = eval.input.request)
        {
            request->m_StateID = 0;
            request->m_NormalizedOffset = memory.m_TransitionOffset;
            // Overshoot is normalized time and is converted to seconds here: 0.05 of a 2 second
            // state is 0.1 seconds. A stopped state has infinite duration, and multiplying by it
            // would give infinity or NaN, so 0 is used.
            request->m_TimeSeconds = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : result.overshoot * memory.m_CurrentStateDuration;
        }
        eval.output.nextStateCode = kStateEntered;
        started = true;
        return true;
    }
    // Needed because a self transition skipped above leaves its result marked as firing.
    result = TransitionResult{};
    return true;
}

void SetMotionSetWeights(MachineEvaluation& eval, float port0, float port1)
{
    if (eval.output.graph == nullptr)
        return;
    for (uint32_t i = 0; i < eval.MotionSetCount(); ++i)
    {
        eval.output.graph->SetPortWeight(i, kCurrentStatePort, port0);
        eval.output.graph->SetPortWeight(i, kNextStatePort, port1);
    }
}

// kNone marks a pass that has no list to test.
enum class PassList
{
    kNone,
    kAnyState,
    kCurrent,
    kNext,
};

// Which list pass p tests, by the active transition's interruption source.
PassList ListOfPass(const TransitionConstant* active, uint32_t pass)
{
    if (pass == 0)
        return PassList::kAnyState;
    // With no active transition the order is that of source 1: the any-state list, then the
    // current state's own.
    const uint32_t source = active != nullptr ? active->m_InterruptionSource : 1;
    // 1 stands for the current state's list, 2 for the next state's, 3 for current before next and
    // 4 for next before current.
    switch (source)
    {
    case 1:
        return pass == 1 ? PassList::kCurrent : PassList::kNone;
    case 2:
        return pass == 1 ? PassList::kNext : PassList::kNone;
    case 3:
        return pass == 1 ? PassList::kCurrent : PassList::kNext;
    case 4:
        return pass == 1 ? PassList::kNext : PassList::kCurrent;
    default:
        return PassList::kNone;
    }
}

// The any-state list plus the lists the interruption source allows. Other sources give 0, so such
// a transition cannot be interrupted, not even from the any-state list.
uint32_t PassCount(const TransitionConstant* active)
{
    if (active == nullptr)
        return 2;
    switch (active->m_InterruptionSource)
    {
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
        return 3;
    default:
        return 0;
    }
}

// The pass that tests the active transition's own list; -1 for none.
int32_t OwnListPass(const TransitionConstant& active, uint32_t group)
{
    if (group == 0)
        return 0;
    // Group 1 is the current state's list and group 2 that of another state. For source 4 the next
    // state's list comes first, so group 2 is found in pass 1 and group 1 in pass 2.
    switch (active.m_InterruptionSource)
    {
    case 1:
        return group == 1 ? 1 : -1;
    case 2:
        return group == 2 ? 1 : -1;
    case 3:
        return group == 1 ? 1 : 2;
    case 4:
        return group == 2 ? 1 : 2;
    default:
        return -1;
    }
}

// Step 6: tests the transition lists in the order the active transition allows.
// False when the evaluation must stop.
bool RunTransitionPasses(MachineEvaluation& eval, float previousCurrentTime, bool& fired, float& overshoot)
{
    StateMachineMemory& memory = eval.memory;
    const StateMachineConstant& machine = eval.machine;
    const TransitionConstant* active = GetActiveTransition(machine, memory);
    // Read before the passes, because a starting transition sets m_InTransition and would make
    // every start look like an interruption.
    const bool running = memory.m_InTransition;
    const uint32_t passes = PassCount(active);
    // Which list the active transition came from: 0 any-state, 1 the current state's, 2 another
    // state's.
    uint32_t group = 0;
    if (active != nullptr)
        group = memory.m_TransitionSourceStateIndex == -1 ? 0 : (uint32_t(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1 : 2);
    // Ordered interruption lets through only transitions that rank ahead of the active one, so its
    // own list is looked up to know where to stop.
    const bool ordered = running && active != nullptr && active->m_OrderedInterruption;
    const int32_t ownPass = ordered ? OwnListPass(*active, group) : -1;

    // The current state has already been advanced, so the window runs from its time before this
    // frame to its time now.
    const TransitionWindow currentWindow{memory.m_CurrentStatePreviousTime, previousCurrentTime};
    const float nextDuration = memory.m_NextStateDuration;
    // The next state is advanced later, in AdvanceTransition, so its window is the step leading up
    // to the time it last reached. An unknown or infinite duration gives an empty window, in which
    // no exit time can be met.
    const float nextStep = nextDuration != 0.0f && !std::isinf(nextDuration) ? eval.input.controllerSpeed * eval.input.deltaTime / nextDuration : 0.0f;
    const TransitionWindow nextWindow{memory.m_NextStatePreviousTime, memory.m_NextStatePreviousTime - nextStep};

    for (uint32_t pass = 0; pass < passes; ++pass)
    {
        // Lists after the active transition's own rank below it.
        if (ownPass >= 0 && int32_t(pass) > ownPass)
            break;
        const PassList list = ListOfPass(active, pass);
        const OffsetArray<OffsetPtr<TransitionConstant>>* transitions = nullptr;
        int32_t source = -1;
        const TransitionWindow* window = &currentWindow;
        if (list == PassList::kAnyState)
            transitions = &machine.m_AnyStateTransitionConstantArray;
        else if (list == PassList::kCurrent || list == PassList::kNext)
        {
            const uint32_t index = list == PassList::kCurrent ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
            const StateConstant* state = StateAt(machine, index);
            if (state == nullptr)
                continue;
            transitions = &state->m_TransitionConstantArray;
            // Stored with the transition's index, since GetActiveTransition needs both to find it
            // again; -1 stands for the any-state list.
            source = int32_t(index);
            if (list == PassList::kNext)
                window = &nextWindow;
        }
        if (transitions == nullptr)
            continue;
        uint32_t count = transitions->size();
        // Within its own list only the entries ahead of the active transition may interrupt: with
        // index 2, entries 0 and 1 are tested. A list of a state other than the current one is
        // tested in full.
        if (int32_t(pass) == ownPass && group != 2 && memory.m_TransitionIndex >= 0)
            count = std::min(count, uint32_t(memory.m_TransitionIndex));
        TransitionResult result;
        bool started = false;
        if (!CheckTransitionList(eval, *transitions, count, *window, result, source, started))
            return false;
        if (started)
        {
            fired = true;
            overshoot = result.overshoot;
            eval.output.interruptedNow = uint8_t(running);
            return true;
        }
    }
    return true;
}

// Turns a request for a state into a running transition whose settings come from the request. With
// index -1 GetActiveTransition finds nothing, so later steps rely on the duration and fixed flag
// stored in the memory.
void StartRequestedTransition(MachineEvaluation& eval, uint32_t stateIndex)
{
    StateMachineMemory& memory = eval.memory;
    const StateRequest& request = *eval.input.request;
    // Read before the flag is overwritten; it decides whether the blend so far has to be frozen.
    const bool wasRunning = memory.m_InTransition;
    // Keeps the same request from starting again in the next evaluation.
    memory.m_ActiveGotoState = false;
    memory.m_InTransition = true;
    // Blocks the transition lists until the transition completes, so only another request can
    // interrupt it.
    memory.m_InDynamicTransition = true;
    memory.m_NextStateIndex = stateIndex;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionDuration = request.m_TransitionDuration;
    memory.m_TransitionOffset = request.m_NormalizedOffset;
    memory.m_TransitionTime = request.m_NormalizedTransitionTime;
    memory.m_FixedTransition = request.m_FixedDuration;
    memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
    // A request may begin part way through its transition, and the state's start moves along with
    // it: offset 0.25 and transition time 0.5 give 0.75.
    memory.m_NextStatePreviousTime = request.m_NormalizedOffset + request.m_NormalizedTransitionTime;
    eval.output.interruptedNow = uint8_t(wasRunning);
    eval.output.nextStateCode = kStateEntered;
}

// Makes the next state the current one in the memory. The graph still has the old state at port 0;
// FinishTransitionGraph moves the ports in the next evaluation, so this frame's blend stays
// intact.
void CompleteTransition(MachineEvaluation& eval)
{
    StateMachineMemory& memory = eval.memory;
    // The leaving state has to be saved before the current fields are overwritten below.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
    eval.output.currentStateCode = kStateLeft;
    // Sent while the current port still holds what is being left, so the code reaches those inputs
    // and not the new state's clips.
    NotifyStateEvent(kStateLeft, memory, eval.output, kCurrentStatePort);
    memory.m_InTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionOffset = 0.0f;
    memory.m_InDynamicTransition = false;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    // Asks the next evaluation to bring the graph's ports in line with the memory before it looks
    // up the current state's inputs.
    memory.m_CleanAfterTransition = true;
}

// Step 8: the transition's time, the next state's time and the blend of both.
void AdvanceTransition(MachineEvaluation& eval, bool started, bool fired, float overshoot)
{
    StateMachineMemory& memory = eval.memory;
    const StateMachineInput& input = eval.input;
    const StateConstant* next = StateAt(eval.machine, memory.m_NextStateIndex);
    if (next == nullptr)
    {
        // A restored memory whose next state names nothing: the transition is dropped.
        memory.m_InTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        return;
    }
    // At the start the next port may still hold clips of another state; a reset graph has to be
    // bound again even in the middle of a transition.
    if (started || memory.m_ResetPlayableGraph)
        BindStateClips(eval, *next, kNextStatePort);
    const TransitionConstant* active = GetActiveTransition(eval.machine, memory);
    // A fixed transition measures its duration in seconds, the other kind in the current state's
    // normalized time.
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    const float currentDuration = memory.m_CurrentStateDuration;
    float step = 0.0f;
    // On the frame a listed transition fires, only the part after the exit time counts, and that
    // is the overshoot added below. For a 2 second current state and a duration of 0.25, a 0.1
    // second frame at speed 1 advances a normalized transition by 0.05 / 0.25 = 0.2 and a fixed
    // one by 0.1 / 0.25 = 0.4.
    if (!fired)
        step = input.controllerSpeed * input.deltaTime / (fixed ? 1.0f : (currentDuration == 0.0f ? 1.0f : currentDuration));
    // Overshoot is normalized, so a fixed transition needs it in seconds: 0.05 of a 2 second state
    // becomes 0.1. It is 0 when no listed transition fired.
    step += overshoot * (fixed ? (std::isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f);
    // A transition without duration completes in the frame it starts, and the division by zero is
    // avoided.
    if (memory.m_TransitionDuration == 0.0f)
        memory.m_TransitionTime += 1.0f;
    else
        memory.m_TransitionTime += step / memory.m_TransitionDuration;

    // Has to run before the blend below, which asks whether the next port has weighted inputs.
    UpdateStateTime(eval, *next, kNextStatePort, eval.output.nextStateCode, started && memory.m_InDynamicTransition);
    eval.output.ikOnFeet = next->m_IKOnFeet;
    // Follows the update because only inputs that already have weight receive the code.
    if (started)
        NotifyStateEvent(kStateEntered, memory, eval.output, kNextStatePort);

    // The transition time may run past 1, for example to 1.4, and the port weights must not.
    const float w = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    for (uint32_t i = 0; eval.output.graph != nullptr && i < eval.MotionSetCount(); ++i)
    {
        // When just one side has motion in this motion set, that side takes the full port weight
        // and the fade moves to the motion set's auto weight. At w = 0.3 a motion found only in
        // the next state gets port weight 1 and auto weight 0.3; one found only in the current
        // state gets 1 and 0.7.
        const bool currentWeighted = CountWeightedStateInputs(eval.output, memory, i, kCurrentStatePort) > 0;
        const bool nextWeighted = CountWeightedStateInputs(eval.output, memory, i, kNextStatePort) > 0;
        float port0 = 1.0f - w;
        float port1 = w;
        if (nextWeighted && !currentWeighted)
        {
            port0 = 0.0f;
            port1 = 1.0f;
            memory.m_MotionSetAutoWeightArray[i] = w;
        }
        else if (currentWeighted && !nextWeighted)
        {
            port0 = 1.0f;
            port1 = 0.0f;
            memory.m_MotionSetAutoWeightArray[i] = 1.0f - w;
        }
        eval.output.graph->SetPortWeight(i, kCurrentStatePort, port0);
        eval.output.graph->SetPortWeight(i, kNextStatePort, port1);
    }
    // Comes last, because completing overwrites the current state that the blend above was
    // computed for.
    if (memory.m_TransitionTime >= 1.0f)
        CompleteTransition(eval);
}
} // namespace

// Unknown parameters, missing values and modes that do not fit the parameter's type make the
// condition false rather than fail.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* constant, const ValueArray* values)
{
    if (values == nullptr)
        return false;
    const int32_t index = FindValueIndex(constant, condition.m_EventID);
    if (index < 0)
        return false;
    const ValueConstant& entry = constant->m_ValueArray[uint32_t(index)];
    const uint32_t mode = condition.m_ConditionMode;
    const float threshold = condition.m_EventThreshold;
    switch (entry.m_Type)
    {
    case kIntType:
    {
        if (entry.m_Index >= values->m_IntValues.size())
            return false;
        // Integers are compared as floats, so magnitudes above 16777216 may be rounded before the
        // comparison.
        const float value = float(values->m_IntValues[entry.m_Index]);
        switch (mode)
        {
        case kConditionEquals:
            return value == threshold;
        case kConditionNotEqual:
            return !(value == threshold);
        case kConditionGreater:
            return value > threshold;
        case kConditionLess:
            return value < threshold;
        default:
            return false;
        }
    }
    case kFloatType:
    {
        if (entry.m_Index >= values->m_FloatValues.size())
            return false;
        const float value = values->m_FloatValues[entry.m_Index];
        // Floats know only greater and less; an equality mode on a float parameter does not hold.
        if (mode == kConditionGreater)
            return value > threshold;
        if (mode == kConditionLess)
            return value < threshold;
        return false;
    }
    // A trigger is read like a bool, and reading does not use it up; MarkConsumedTriggers records
    // that separately.
    case kBoolType:
    case kTriggerType:
    {
        if (entry.m_Index >= values->m_BoolValues.size())
            return false;
        const bool value = values->m_BoolValues[entry.m_Index];
        if (mode == kConditionIf)
            return value;
        if (mode == kConditionIfNot)
            return !value;
        return false;
    }
    default:
        return false;
    }
}

void EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window, TransitionResult& result, const ConditionContext& context)
{
    // The result is reset first, so each early return below means that the transition does not
    // fire.
    result = TransitionResult{};
    float overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        const float exitTime = transition.m_ExitTime;
        const float c = window.current;
        const float p = window.previous;
        bool onTime = false;
        // Exit times up to 1 are met once in every loop of the state; larger ones count whole
        // loops and are met once.
        if (exitTime <= 1.0f)
        {
            // Both times are measured from the start of the loop that holds the previous one. For
            // 2.9 to 3.1 and exit time 0.95, the window is 0.9 to 1.1 and the overshoot 0.15.
            const float wholeP = std::trunc(p);
            const float sinceP = c - wholeP;
            // The window leaves out its start and includes its end, so an exit time that falls
            // exactly on a frame fires in that frame and not again in the next.
            if (p - wholeP < exitTime && exitTime <= sinceP)
            {
                onTime = true;
                overshoot = sinceP - exitTime;
            }
            else if (wholeP != std::trunc(c))
            {
                // The frame crossed into a new loop, so the exit time is tried in that loop as
                // well. For 2.9 to 3.1 and exit time 0.05, the window is -0.1 to 0.1 and the
                // overshoot 0.05.
                const float wholeC = std::trunc(c);
                const float fracC = c - wholeC;
                if (p - wholeC < exitTime && exitTime <= fracC)
                {
                    onTime = true;
                    overshoot = fracC - exitTime;
                }
            }
        }
        else if (p < exitTime && exitTime <= c)
        {
            // No loops are removed here: exit time 2.5 is met when the time goes from 2.4 to 2.6,
            // with an overshoot of 0.1.
            onTime = true;
            overshoot = c - exitTime;
        }
        // Conditions that become true after the exit time has passed have to wait until it is
        // crossed again.
        if (!onTime)
            return;
    }
    else if (transition.m_ConditionConstantArray.empty())
        return;
    if (!AllConditionsHold(transition.m_ConditionConstantArray, context))
        return;
    result.fires = 1;
    result.overshoot = overshoot;
}

// Records which triggers a taken transition used. The values are left alone, so later conditions
// in the same evaluation still read the trigger as set.
void MarkConsumedTriggers(const OffsetArray<OffsetPtr<ConditionConstant>>& conditions, uint32_t count, const ValueArrayConstant* constant,
                          StateMachineWorkspace& workspace)
{
    const uint32_t n = std::min(count, conditions.size());
    for (uint32_t i = 0; i < n; ++i)
    {
        // A condition that asks for a trigger to be unset does not use it up.
        const ConditionConstant* condition = conditions[i].Get();
        if (condition == nullptr || condition->m_ConditionMode != kConditionIf)
            continue;
        const int32_t index = FindValueIndex(constant, condition->m_EventID);
        if (index < 0)
            continue;
        const ValueConstant& entry = constant->m_ValueArray[uint32_t(index)];
        if (entry.m_Type == kTriggerType && entry.m_Index < workspace.triggerResetCount)
            workspace.triggerResets[entry.m_Index] = 1;
    }
}

// Follows selector states until a plain state index is reached. Destinations from
// kSelectorStateBase up name selectors, so base + 2 is selector 2; lower values are returned as
// they are. Dead ends, cycles and kNoDestination give state 0.
uint32_t ResolveSelectorDestination(const StateMachineConstant& machine, const ConditionContext& context, uint32_t destination,
                                    const StateMachineInput& input, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t selectorCount = machine.m_SelectorStateConstantArray.size();
    // Selectors that hand on to each other would loop forever; a chain
    // longer than the selectors can only be such a cycle.
    for (uint32_t hops = 0; destination >= kSelectorStateBase && destination != kNoDestination; ++hops)
    {
        const uint32_t index = destination - kSelectorStateBase;
        if (hops > selectorCount || index >= selectorCount || machine.m_SelectorStateConstantArray[index].IsNull())
            return 0;
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[index];
        // Added on to the 1 that CheckTransitionList stored, so the sum tells what kinds of
        // selectors were crossed.
        memory.m_TransitionType += selector.m_IsEntry ? 2 : 4;
        if (input.callback != nullptr && input.callback->WantsStateMachineMessages())
        {
            // The receiver may invalidate the graph, hence the test straight after.
            // CheckTransitionList repeats that test and drops the 0 returned here.
            input.callback->SendStateMachineMessage(selector.m_FullPathID, input.layerIndex, selector.m_IsEntry ? kEntrySelectorCrossed : kExitSelectorCrossed);
            if (StateMachineGraphInvalid(input))
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        // The first transition whose conditions hold wins, so the order of the array is its
        // priority.
        for (const OffsetPtr<SelectorTransitionConstant>& transition : selector.m_TransitionConstantArray)
            if (!transition.IsNull() && AllConditionsHold(transition->m_ConditionConstantArray, context))
            {
                taken = transition.Get();
                break;
            }
        if (taken == nullptr)
            return 0;
        MarkConsumedTriggers(taken->m_ConditionConstantArray, taken->m_ConditionConstantArray.size(), context.constant, workspace);
        destination = taken->m_Destination;
    }
    return destination == kNoDestination ? 0 : destination;
}

// Matches the full path, path or name identifier. When several states match, for example by a
// shared name, the first in the array is returned; -1 means none.
int32_t FindStateIndex(const StateMachineConstant& machine, uint32_t id)
{
    for (uint32_t i = 0; i < machine.m_StateConstantArray.size(); ++i)
    {
        const StateConstant* state = machine.m_StateConstantArray[i].Get();
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return int32_t(i);
    }
    return -1;
}

// Finds the running transition again from the indices in the memory. Null means that none is
// active, that it came from a request, or that the indices do not fit the constant.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const OffsetArray<OffsetPtr<TransitionConstant>>* list = &machine.m_AnyStateTransitionConstantArray;
    if (memory.m_TransitionSourceStateIndex != -1)
    {
        const StateConstant* source = memory.m_TransitionSourceStateIndex < 0 ? nullptr : StateAt(machine, uint32_t(memory.m_TransitionSourceStateIndex));
        if (source == nullptr)
            return nullptr;
        list = &source->m_TransitionConstantArray;
    }
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    return index < list->size() ? (*list)[index].Get() : nullptr;
}

// The index array maps a motion set to one of the state's trees; a negative or out of range index
// means no motion for that set.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexArray.size())
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantArray.size())
        return nullptr;
    return state.m_BlendTreeConstantArray[uint32_t(index)].Get();
}

// Without a callback nobody can report the graph as gone, so it counts as valid.
bool StateMachineGraphInvalid(const StateMachineInput& input)
{
    return input.callback != nullptr && !input.callback->IsGraphValid();
}

uint32_t CountWeightedStateInputs(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, uint32_t port)
{
    // In an interrupted transition the current port holds the frozen pose, which counts as motion.
    // That also keeps EvaluateStateMachine from binding clips over it.
    if (port == kCurrentStatePort && memory.m_InInterruptedTransition)
        return 1;
    if (output.graph == nullptr)
        return 0;
    uint32_t weighted = 0;
    const uint32_t inputs = output.graph->GetStateInputCount(motionSet, port);
    // Unlike the clip loops this one includes the last input, so a captured pose counts.
    for (uint32_t k = 0; k < inputs; ++k)
        if (output.graph->GetStateInputWeight(motionSet, port, k) != 0.0f)
            ++weighted;
    return weighted;
}

// Gives the code to the weighted clips of a port and clears it on the others. Passing
// kStateNoEvent therefore wipes the whole port.
void NotifyStateEvent(uint32_t code, const StateMachineMemory& memory, StateMachineOutput& output, uint32_t port)
{
    StateMachineGraph* graph = output.graph;
    for (uint32_t i = 0; graph != nullptr && i < memory.GetMotionSetCount(); ++i)
    {
        const uint32_t inputs = graph->GetStateInputCount(i, port);
        for (uint32_t k = 0; k + 1 < inputs; ++k)
            graph->SetStateClipEventCode(i, port, k, graph->GetStateInputWeight(i, port, k) > 0.0f ? code : uint32_t(kStateNoEvent));
    }
}

void FinishTransitionGraph(StateMachineOutput& output, StateMachineMemory& memory)
{
    StateMachineGraph* graph = output.graph;
    for (uint32_t i = 0; graph != nullptr && i < memory.GetMotionSetCount(); ++i)
    {
        if (memory.m_InInterruptedTransition)
        {
            // 1 -> 0, 2 -> 1, 0 -> 2.
            graph->SwapPorts(i, kCurrentStatePort, kNextStatePort);
            // This second swap returns the spare pose playable to its own port, ready for the next
            // interruption.
            graph->SwapPorts(i, kNextStatePort, kSparePosePort);
        }
        else
        {
            // After the swap the state just left sits at the next port; its weights and clips are
            // cleared so that it neither plays on nor mixes with the next transition.
            graph->SwapPorts(i, kCurrentStatePort, kNextStatePort);
            const uint32_t inputs = graph->GetStateInputCount(i, kNextStatePort);
            for (uint32_t k = 0; k + 1 < inputs; ++k)
            {
                graph->SetStateInputWeight(i, kNextStatePort, k, 0.0f);
                graph->SetStateClip(i, kNextStatePort, k, kNoClip);
            }
        }
        // Port weights travel with a swap, so both idle ports are set to 0 again. Port 0 gets its
        // weight from SetMotionSetWeights straight after this call.
        graph->SetPortWeight(i, kNextStatePort, 0.0f);
        graph->SetPortWeight(i, kSparePosePort, 0.0f);
    }
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace)
{
    MachineEvaluation eval{machine, input, output, memory, workspace};
    output.interruptedNow = 0;
    output.clipsRebound = 0;
    const uint32_t setCount = eval.MotionSetCount();
    if (machine.m_StateConstantArray.empty())
    {
        // With no state to play, each motion set fades out completely.
        for (uint32_t i = 0; i < memory.GetMotionSetCount(); ++i)
            memory.m_MotionSetAutoWeightArray[i] = 0.0f;
        return;
    }
    // A restored memory may name states the constant does not hold.
    if (StateAt(machine, memory.m_CurrentStateIndex) == nullptr)
    {
        // Falls back to the default state and drops a running transition, whose indices cannot be
        // relied on either.
        memory.m_CurrentStateIndex = machine.m_DefaultState;
        memory.m_InTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        if (StateAt(machine, memory.m_CurrentStateIndex) == nullptr)
            return;
    }

    output.currentStateCode = kStateNoEvent;
    output.nextStateCode = kStateNoEvent;
    // Codes from the last evaluation must go before UpdateStateTime runs, since it leaves a code
    // that is already set.
    NotifyStateEvent(kStateNoEvent, memory, output, kCurrentStatePort);
    NotifyStateEvent(kStateNoEvent, memory, output, kNextStatePort);
    // The memory already names the new current state while its clips are still at the next port,
    // so the ports have to be swapped before anything addresses port 0.
    if (memory.m_CleanAfterTransition)
        FinishTransitionGraph(output, memory);
    const StateConstant& current = *StateAt(machine, memory.m_CurrentStateIndex);
    // No weighted input means nothing is playing at the port, as on a first evaluation, so the
    // clips are bound. Motion set 0 stands in for the others.
    if (CountWeightedStateInputs(output, memory, 0, kCurrentStatePort) == 0 || memory.m_ResetPlayableGraph)
        BindStateClips(eval, current, kCurrentStatePort);
    // The current state gets full weight at first; AdvanceTransition replaces this when a
    // transition is running.
    SetMotionSetWeights(eval, 1.0f, 0.0f);

    // Saved before the update overwrites it, because exit times are tested against the span
    // between the two.
    const float previousCurrentTime = memory.m_CurrentStatePreviousTime;
    // After an interruption the current port shows a frozen pose, so the state that was left no
    // longer advances.
    if (!memory.m_InInterruptedTransition)
        UpdateStateTime(eval, current, kCurrentStatePort, output.currentStateCode, false);
    // The starting value for the transition blend, which changes it only where one of the two
    // states lacks motion.
    for (uint32_t i = 0; i < setCount; ++i)
        memory.m_MotionSetAutoWeightArray[i] = CountWeightedStateInputs(output, memory, i, kCurrentStatePort) > 0 ? 1.0f : 0.0f;

    bool requestStarted = false;
    // State identifier 0 is how CheckTransitionList marks its own use of the request, so it is not
    // a request for a state.
    if (memory.m_ActiveGotoState && input.request != nullptr && input.request->m_StateID != 0)
    {
        const int32_t index = FindStateIndex(machine, input.request->m_StateID);
        if (index >= 0)
        {
            StartRequestedTransition(eval, uint32_t(index));
            requestStarted = true;
        }
    }
    // Without a callback the evaluation ends with the current state; transitions are neither
    // tested nor advanced.
    if (input.callback == nullptr)
        return;

    bool fired = false;
    float overshoot = 0.0f;
    // The lists are skipped while a requested transition starts or runs. A false result means the
    // graph has become invalid, so nothing below may touch it.
    if (!requestStarted && !memory.m_InDynamicTransition && !RunTransitionPasses(eval, previousCurrentTime, fired, overshoot))
        return;
    // A transition or request that cut into a running one: the blend so far
    // is frozen in the spare pose playable, which takes port 0.
    if (output.interruptedNow)
    {
        for (uint32_t i = 0; output.graph != nullptr && i < setCount; ++i)
        {
            if (!memory.m_InInterruptedTransition)
                output.graph->SwapPorts(i, kCurrentStatePort, kSparePosePort);
            // The state left behind at the spare port takes no part in the
            // blend from the frozen pose; its weight came along with it.
            output.graph->SetPortWeight(i, kSparePosePort, 0.0f);
        }
        memory.m_InInterruptedTransition = true;
        // The capture comes after the swap, so the pose lands in the spare playable, and before
        // AdvanceTransition, which rebinds the next port whose clips are part of the blend being
        // frozen.
        for (uint32_t i = 0; output.graph != nullptr && i < setCount; ++i)
            output.graph->CapturePortPose(i, kCurrentStatePort);
    }
    // A request counts as started but not as fired, so its first frame advances the transition by
    // the full step instead of by an overshoot.
    if (memory.m_InTransition)
        AdvanceTransition(eval, requestStarted || fired, fired, overshoot);
    // Cleared at the very end, once both ports could be bound again; an early return leaves it set
    // for the next evaluation.
    memory.m_ResetPlayableGraph = false;
}

// Allocates one leaf list and one scratch buffer for each motion set. It gives null when memory
// runs out, after releasing what it had already taken.
MotionSetWorkspace* CreateMotionSetWorkspace(uint32_t motionSetCount, uint32_t leafCapacity, uint32_t nodeCapacity, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(MotionSetWorkspace), alignof(MotionSetWorkspace));
    if (block == nullptr)
        return nullptr;
    MotionSetWorkspace* workspace = new (block) MotionSetWorkspace();
    if (motionSetCount == 0)
        return workspace;
    workspace->leaves = static_cast<BlendLeafList**>(allocator.Allocate(sizeof(BlendLeafList*) * motionSetCount, alignof(BlendLeafList*)));
    workspace->scratch = static_cast<BlendWeightScratch**>(allocator.Allocate(sizeof(BlendWeightScratch*) * motionSetCount, alignof(BlendWeightScratch*)));
    if (workspace->leaves == nullptr || workspace->scratch == nullptr)
    {
        // The count is still 0 here, so the destroy function does not read the arrays, whose slots
        // are not yet set.
        DestroyMotionSetWorkspace(workspace, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        // Slots are nulled before the count is set, so a failure part way through the loop below
        // does not leave uninitialized pointers for the destroy function.
        workspace->leaves[i] = nullptr;
        workspace->scratch[i] = nullptr;
    }
    workspace->count = motionSetCount;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        workspace->leaves[i] = CreateBlendLeafList(leafCapacity, allocator);
        workspace->scratch[i] = CreateBlendWeightScratch(nodeCapacity, allocator);
        if (workspace->leaves[i] == nullptr || workspace->scratch[i] == nullptr)
        {
            DestroyMotionSetWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

// Accepts null and partly built workspaces. The lists go first, because their pointers are stored
// in the arrays freed after them.
void DestroyMotionSetWorkspace(MotionSetWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->count; ++i)
    {
        DestroyBlendLeafList(workspace->leaves[i], allocator);
        DestroyBlendWeightScratch(workspace->scratch[i], allocator);
    }
    if (workspace->leaves != nullptr)
        allocator.Deallocate(workspace->leaves);
    if (workspace->scratch != nullptr)
        allocator.Deallocate(workspace->scratch);
    allocator.Deallocate(workspace);
}

// Sizes the buffers from the constant, so a workspace belongs to the machine it was created for.
// Null means the allocator had no room, and nothing is left allocated then.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, memory::Allocator& allocator)
{
    // Every leaf is a node of its tree: the largest tree bounds both.
    const uint32_t capacity = LargestBlendTreeNodeCount(machine);
    void* block = allocator.Allocate(sizeof(StateMachineWorkspace), alignof(StateMachineWorkspace));
    if (block == nullptr)
        return nullptr;
    StateMachineWorkspace* workspace = new (block) StateMachineWorkspace();
    workspace->leafCapacity = capacity;
    workspace->motionSets = CreateMotionSetWorkspace(machine.m_MotionSetCount, capacity, capacity, allocator);
    if (workspace->motionSets == nullptr)
    {
        // The motion set pointer is null at this point, which DestroyMotionSetWorkspace accepts.
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // Must come before the workspace itself is freed, since the pointer is read from it.
    DestroyMotionSetWorkspace(workspace->motionSets, allocator);
    allocator.Deallocate(workspace);
}

// Returns a value-initialized output, or null when there is no room; release it through the same
// allocator.
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineOutput), alignof(StateMachineOutput));
    return block != nullptr ? new (block) StateMachineOutput() : nullptr;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output != nullptr)
        allocator.Deallocate(output);
}
} // namespace vantim
