/*
 * Plays an Animator Controller by running its state machines and driving a private graph of
 * playables that produce the animation. Rebuild turns the controller's constant into step memory,
 * one record per state machine and the sub-graph: a layer mixer over one mixer per layer, each
 * over two state mixers and a pose. Each frame PrepareFrame steps the machines, which write their
 * messages into the records and the layer weights into the mixer; Evaluate then blends the graph
 * and copies curve-driven values back into the parameters, where the next step reads them. The
 * parameter and state queries work on that same memory and check IsValid first, because the
 * controller may have changed its constant since the last Rebuild.
 */
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"

#include <algorithm>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/RuntimeAnimatorController.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/objects/ObjectCloning.h"

namespace
{
// Scripts may neither rewire nor reweight the sub-graph, nor destroy it.
constexpr uint32_t kSubGraphLocks = 7;

// A state entered or updated this step also moves and takes IK.
uint32_t MessagesOfStateCode(uint32_t code)
{
    switch (code)
    {
        case vantim::kStateEntered: return kOnStateEnter | kOnStateMove | kOnStateIK;
        case vantim::kStateUpdated: return kOnStateUpdate | kOnStateMove | kOnStateIK;
        case vantim::kStateLeft: return kOnStateExit;
        default: return 0;
    }
}

// Hidden and not saved: a copy made for one controller instance.
constexpr uint32_t kBehaviourCopyHideFlags = 61;

// A behaviour every Animator playing the controller uses as it is.
bool IsSharedBehaviour(const ManagedBehaviour& behaviour)
{
    // Without a script cache nothing says the behaviour is shared, so it counts as one to be
    // copied.
    const ManagedScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr && cache->IsSharedBetweenAnimators();
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    SetCapabilityLocks(3);
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // Both calls belong in this body: they use m_Allocator and the inputs of the base classes,
    // which are destroyed only after it.
    ReleaseState();
    DestroyGraph();
}

RuntimeAnimatorController* AnimatorControllerPlayable::GetController() const
{
    return m_Controller;
}

bool AnimatorControllerPlayable::IsValid() const
{
    RuntimeAnimatorController* controller = GetController();
    // Compares addresses, not contents: once the controller holds another constant, everything
    // built from m_Constant is stale and the playable stays invalid until Rebuild runs.
    return m_Memory != nullptr && controller != nullptr && controller->GetControllerConstant(0) == m_Constant;
}

ScriptingClassPtr AnimatorControllerPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    // This playable goes in before those nested below it, so an outer controller precedes its
    // inner ones in the list.
    playables.push_back(this);
    AnimationPlayable::CollectControllerPlayables(playables);
}

Object* AnimatorControllerPlayable::GetSourceObject() const
{
    return GetController();
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again keeps the running states and parameter values; a Rebuild
    // would reset them.
    if (controller == GetController())
        return;
    m_Controller = controller;
    // Rebuild reads m_Controller, so the assignment has to come first. With null it only tears
    // down the old state and sub-graph.
    Rebuild();
    m_MultiThreaded = controller != nullptr && controller->GetMultiThreadedStateMachine() ? 1 : 0;
}

void AnimatorControllerPlayable::ReleaseScriptInstance()
{
    if (IsBound() && GetController() != nullptr)
    {
        // Rebuilding with a null controller is the teardown here: it frees the step state and
        // destroys the sub-graph without making new ones.
        m_Controller = nullptr;
        Rebuild();
        m_MultiThreaded = 0;
    }
    m_Bound.store(0);
    AnimationPlayable::ReleaseScriptInstance();
}

void AnimatorControllerPlayable::RefreshIfControllerChanged()
{
    // Without memory there is nothing to refresh. A controller whose constant could not be used is
    // therefore not tried again, nor warned about again, on each call.
    if (m_Memory != nullptr && !IsValid())
        Rebuild();
}

void AnimatorControllerPlayable::ReleaseBindingsTree()
{
    // Has to precede the walk over the inputs, since a Rebuild deletes the sub-graph's playables
    // and makes new ones.
    RefreshIfControllerChanged();
    AnimationPlayable::ReleaseBindingsTree();
}

void AnimatorControllerPlayable::ReleaseState()
{
    // Frees the step state but leaves the sub-graph standing. Callers follow it with DestroyGraph
    // or BuildGraph, as the mixers were made for the machines that go away here.
    vantim::DestroyControllerStepInput(m_StepInput, m_Allocator);
    vantim::DestroyControllerMemory(m_Memory, m_Allocator);
    vantim::DestroyControllerScratch(m_Scratch, m_Allocator);
    m_StepInput = nullptr;
    m_Memory = nullptr;
    m_Scratch = nullptr;
    m_Constant = nullptr;
    for (MachineRecords* records : m_Machines)
        NORVA_DELETE(records, kMemAnimation);
    m_Machines.clear();
    m_Clips.clear();
    m_ClipConstants.clear();
}

void AnimatorControllerPlayable::Rebuild()
{
    // Starts from nothing: parameter values, current states, layer weights and the speed given to
    // SetSpeed do not survive this.
    ReleaseState();
    RuntimeAnimatorController* controller = GetController();
    if (controller != nullptr)
    {
        m_Constant = controller->GetControllerConstant(1);
        if (m_Constant != nullptr)
        {
            m_StepInput = vantim::CreateControllerStepInput(*m_Constant, m_Allocator);
            m_Memory = vantim::CreateControllerMemory(*m_Constant, m_Allocator);
            m_Scratch = vantim::CreateControllerScratch(*m_Constant, m_Allocator);
            // All three or none. The other methods test only m_Memory and then use m_Constant,
            // m_StepInput and m_Scratch unchecked, so a partial allocation must not be kept.
            if (m_StepInput == nullptr || m_Memory == nullptr || m_Scratch == nullptr)
                ReleaseState();
        }
        else if (!controller->Is<AnimatorController>() || static_cast<AnimatorController*>(controller)->IsValid())
            // A damaged constant was reported by its controller, with the reason, once.
            WarningString(Format("The Animator Controller (%s) you have used is not valid. Animations will not play", controller->GetName()));
    }
    // Memory exists only when a controller gave a constant, so controller is not null inside this
    // block.
    if (m_Memory != nullptr)
    {
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
        {
            // A clip that does not resolve still takes a slot, as null, in both arrays. Dropping
            // it would shift the later clips away from their index in the controller's list.
            AnimationClip* resolved = clip;
            m_Clips.push_back(resolved);
            m_ClipConstants.push_back(resolved != nullptr ? resolved->GetMuscleClipConstant() : nullptr);
        }
        for (uint32_t i = 0; i < m_Constant->GetStateMachineCount(); ++i)
        {
            const vantim::StateMachineConstant& machine = *m_Constant->m_StateMachineArray[i];
            MachineRecords* records = NORVA_NEW(MachineRecords, kMemAnimation)();
            // One record per machine in the constant's order, so m_Machines[i] belongs to state
            // machine i. From here on ReleaseState deletes it.
            m_Machines.push_back(records);
            // Without room no layer's mixer is found for the machine: it drives nothing.
            if (!records->mixers.resize_filled(machine.m_MotionSetCount, nullptr))
                records->mixers.clear_and_free();
            // Every resolution crosses at most selector count + 1 selectors; a
            // step resolves a few times and the pass may see more than one step.
            records->selectors.capacity = 4 * (machine.m_SelectorStateConstantArray.size() + 2);
            // With 3 selectors the capacity is 4 * (3 + 2) = 20 messages, while one resolution
            // crosses at most 4. SendStateMachineMessage stops at this capacity, so the array does
            // not grow during a step.
            records->selectors.messages.reserve(records->selectors.capacity);
        }
        // Read here on the main thread: the steps may run on workers.
        const bool wanted = HasStateMachineBehaviours();
        // The overload without an argument only looks at the controller's list; it makes no copies
        // of the behaviours.
        for (MachineRecords* records : m_Machines)
            records->selectors.wanted = wanted;
    }
    // Called without memory too: BuildGraph then still removes the old sub-graph before it
    // returns.
    BuildGraph();
}

template<class T>
T* AnimatorControllerPlayable::NewSubPlayable()
{
    // m_SubGraph owns the playable from here on, and DestroyGraph deletes it under this same
    // label, so the two labels must stay equal.
    T* playable = NORVA_NEW(T, kMemDirector)();
    playable->SetCapabilityLocks(kSubGraphLocks);
    m_SubGraph.push_back(playable);
    return playable;
}

void AnimatorControllerPlayable::DestroyGraph()
{
    // Detaches the sub-graph from this playable first, so that no input of it points at something
    // about to be deleted.
    for (int32_t i = GetInputCount(); i-- > 0;)
        if (GetInput(i) != nullptr)
            Playable::Disconnect(this, i);
    // All links are cut in a pass of their own before the first deletion. Deleting while
    // disconnecting would leave a later playable linked to one already freed.
    for (Playable* playable : m_SubGraph)
        for (int32_t i = playable->GetInputCount(); i-- > 0;)
            Playable::Disconnect(playable, i);
    for (Playable* playable : m_SubGraph)
    {
        // Lets the playable drop its bindings through its own override while it is still whole;
        // the deletion comes after.
        playable->ReleaseScriptInstance();
        NORVA_DELETE(playable, kMemDirector);
    }
    m_SubGraph.clear();
    m_LayerMixer = nullptr;
    m_InputsChanged = 0;
}

void AnimatorControllerPlayable::BuildGraph()
{
    DestroyGraph();
    if (m_Memory == nullptr)
        return;
    m_LayerMixer = NewSubPlayable<AnimationLayerMixerPlayable>();
    // The layer mixer sits at input 0, where PrepareFrame and BindEvaluationConstant look for it.
    // Port -1 adds an input; after an earlier graph the port already exists and is used again.
    Playable::Connect(m_LayerMixer, 0, this, GetInputCount() == 0 ? -1 : 0);
    for (uint32_t l = 0; l < m_Constant->GetLayerCount(); ++l)
    {
        const vantim::LayerConstant* layer = m_Constant->m_LayerArray[l].Get();
        // Made and connected before the layer is checked, so that input l of the layer mixer is
        // layer l even when that layer is null. Weights and settings are set by this index.
        AnimationMixerPlayable* machineMixer = NewSubPlayable<AnimationMixerPlayable>();
        Playable::Connect(machineMixer, 0, m_LayerMixer, -1);
        if (layer == nullptr || layer->m_StateMachineIndex >= m_Machines.size())
            continue;
        MachineRecords& records = *m_Machines[layer->m_StateMachineIndex];
        vantim::StateMachineMemory* memory = m_Memory->m_StateMachineMemory[layer->m_StateMachineIndex].Get();
        // The pose playables made below hold no captured pose, so an interrupted transition must
        // not be carried over into the new graph.
        if (memory != nullptr)
            memory->m_InInterruptedTransition = false;
        // The machine's workspace says how many clips one state may need at once. With a capacity
        // of 3 each state mixer gets 4 inputs, clips at 0 to 2 and the pose at 3, and the layer
        // takes 1 + 2 * 5 + 1 = 12 playables.
        const uint32_t clipSlots = m_Scratch->workspaces[layer->m_StateMachineIndex]->leafCapacity;
        for (uint32_t port = 0; port < 2; ++port)
        {
            AnimationMixerPlayable* state = NewSubPlayable<AnimationMixerPlayable>();
            Playable::Connect(state, 0, machineMixer, -1);
            for (uint32_t j = 0; j < clipSlots; ++j)
            {
                AnimationClipPlayable* clip = NewSubPlayable<AnimationClipPlayable>();
                clip->SetPlayState(kPlayStatePaused);
                Playable::Connect(clip, 0, state, -1);
            }
            Playable::Connect(NewSubPlayable<AnimationPosePlayable>(), 0, state, -1);
            // Every slot starts silent, the pose included, so a clip playable that was given no
            // clip yet adds nothing.
            for (int32_t j = 0; j < state->GetInputCount(); ++j)
                state->SetInputWeight(j, 0.0f);
        }
        Playable::Connect(NewSubPlayable<AnimationPosePlayable>(), 0, machineMixer, -1);
        // Inputs 0 and 1 are the two state mixers, input 2 is the layer's pose. At the start the
        // first state mixer carries the whole layer.
        machineMixer->SetInputWeight(0, 1.0f);
        machineMixer->SetInputWeight(1, 0.0f);
        machineMixer->SetInputWeight(2, 0.0f);
        // Layers may share one machine, each with its own motion set: the layer with set 0 fills
        // mixers[0], one with set 1 fills mixers[1]. The size check also covers the array left
        // empty when it could not be allocated.
        if (layer->m_StateMachineMotionSetIndex < records.mixers.size())
            records.mixers[layer->m_StateMachineMotionSetIndex] = machineMixer;
        records.graph.SetMotionSetMixers(records.mixers.data(), uint32_t(records.mixers.size()));
        records.graph.SetClips(m_Clips.data(), uint32_t(m_Clips.size()));
    }
    m_InputsChanged = 0;
}

namespace
{
// The animation playable at the top of the single-output chain above p, or
// null when the chain forks or leaves animation playables.
AnimationPlayable* FindAnimationRoot(Playable* p)
{
    // Bounded by the playable count: a chain that loops back ends the walk.
    for (uint32_t steps = 0; p != nullptr && steps < 1u << 20; ++steps)
    {
        // Above a fork there is more than one way up and so no single root to report to.
        if (p->GetOutputCount() > 1)
            return nullptr;
        Playable* above = p->GetOutput(0);
        if (above == nullptr)
            return p->GetKind() == kPlayableKindAnimation ? static_cast<AnimationPlayable*>(p) : nullptr;
        if (above->GetKind() != kPlayableKindAnimation)
            return nullptr;
        p = above;
    }
    return nullptr;
}
} // namespace

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame, Playable* parent)
{
    // A paused playable does not step its machines, so states and parameters stand still until it
    // plays again.
    if (m_PlayState != kPlayStatePlaying || m_Memory == nullptr || GetInputCount() == 0 || GetInput(0) == nullptr)
        return;
    // A destroyed controller leaves the playable without state until a
    // controller is set.
    RefreshIfControllerChanged();
    // Tested again because the refresh may have ended without memory, and the lines below use it
    // unchecked.
    if (m_Memory == nullptr)
        return;
    // During playback the machines are not stepped from here; SetSpeed clears the flag.
    if (m_Memory->m_InPlayback)
        return;
    const float dt = float(frame.time - frame.previousTime);
    // m_FirstEval goes from 0 to 1 on the first frame in which time moves, and
    // AdvanceFirstEvaluation takes it from 1 to 2. Frames with a zero delta leave it at 0, and
    // every machine gets the value as an input.
    if (m_Memory->m_FirstEval == 0 && dt != 0.0f)
        m_Memory->m_FirstEval = 1;
    StepStateMachines(dt);
    // Inside a script's graph the Animator evaluates from the graph's root:
    // it learns there that this step froze a pose or rewired clips.
    if (AnimationPlayable* root = FindAnimationRoot(parent))
    {
        // Merged with or, not assigned: several controllers can sit below one root, and one that
        // needs nothing must not wipe out what another asked for.
        root->needsRebind |= needsRebind;
        root->needsBind |= needsBind;
    }
}

void AnimatorControllerPlayable::BindEvaluationConstant(const AnimationEvaluationConstant& constant, const EvaluationBuffers*)
{
    if (m_Memory == nullptr || GetInputCount() == 0)
        return;
    // The flags are cleared on this playable and on the layer mixer together, as binding takes the
    // inputs as they now are.
    m_InputsChanged = 0;
    auto* layers = dynamic_cast<AnimationLayerMixerPlayable*>(GetInput(0));
    if (layers == nullptr)
        return;
    layers->ClearInputsChanged();
    for (int32_t i = 0; i < layers->GetInputCount(); ++i)
        if (AnimationPlayable* machine = layers->GetAnimationInput(i))
        {
            // Each machine mixer is given its own layer's last result, so a pose frozen below it
            // is that layer's pose and not the blend of all layers.
            machine->BindEvaluationConstant(constant, layers->GetLayerBuffers(i));
            // A humanoid layer blends only the body parts of its mask.
            const vantim::LayerConstant* layer = uint32_t(i) < m_Constant->m_LayerArray.size() ? m_Constant->m_LayerArray[uint32_t(i)].Get() : nullptr;
            if (LayerMixerSettings* settings = layers->GetLayerSettings(i))
                settings->bodyMask = layer != nullptr ? &layer->m_BodyMask : nullptr;
        }
    // Answers the request a step raised for an interrupted transition. needsRebind is left as it
    // is.
    needsBind = 0;
}

void AnimatorControllerPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    // Has to come first: the copy at the end reads the values this call writes into output.
    AnimationPlayable::Evaluate(constant, input, output);
    if (!IsValid())
        return;
    // Only the first state machine is asked, so a transition in another machine does not end
    // target matching.
    if (m_Memory->GetStateMachineCount() > 0 && input.stepInput != nullptr)
        if (const vantim::StateMachineMemory* first = m_Memory->m_StateMachineMemory[0].Get(); first != nullptr && first->m_CleanAfterTransition)
            input.stepInput->targetBodyPart = -1;
    CopyCurveValuesToParameters(constant, *output.buffers.values);
}

void AnimatorControllerPlayable::CopyCurveValuesToParameters(const AnimationEvaluationConstant& constant, const vantim::ValueArray& evaluated)
{
    // Needs a valid controller, which Evaluate has checked. The values land in m_Memory->m_Values,
    // the array the machines get as input, so a curve evaluated this frame can decide a transition
    // in the next step.
    const AnimationSetBindings* bindings = GetController()->GetAnimationSetBindings();
    const ControllerClipSet* set = bindings != nullptr ? bindings->clipBindingSet : nullptr;
    const vantim::ValueArrayConstant* parameters = m_Constant->m_Values.Get();
    // The table holds one entry per parameter of this constant, naming an
    // entry of the layout the evaluation wrote.
    if (set == nullptr || set->parameterBindings == nullptr || parameters == nullptr || set->parameterCount != parameters->m_ValueArray.count ||
        constant.valueConstant == nullptr || constant.valueConstant != set->values)
        return;
    // The map has one entry per parameter, with -1 for a parameter no curve drives.
    // LocateParameter refuses writes by the same table.
    vantim::CopyValueArrayByDestinationMap(*constant.valueConstant, evaluated, *parameters, *m_Memory->m_Values, set->parameterBindings);
}

void AnimatorControllerPlayable::StepStateMachines(float deltaTime)
{
    // Cleared before the validity check, so an invalid controller does not go on asking for a bind
    // an earlier step wanted.
    needsBind = 0;
    needsRebind = 0;
    if (!IsValid())
        return;
    vantim::ValueArray* values = m_Memory->m_Values.Get();
    const uint32_t layerCount = m_Constant->GetLayerCount();
    vantim::ControllerScratch& scratch = *m_Scratch;
    // Cleared once per step and not per machine, as the marks of all machines are gathered before
    // the triggers are reset below.
    std::fill(scratch.consumption, scratch.consumption + scratch.consumptionCount, uint8_t(0));
    for (uint32_t i = 0; i < m_Machines.size(); ++i)
    {
        MachineRecords& records = *m_Machines[i];
        vantim::StateMachineMemory* memory = m_Memory->m_StateMachineMemory[i].Get();
        if (memory == nullptr)
            continue;
        vantim::StateMachineOutput& output = *scratch.outputs[i];
        output.graph = &records.graph;
        vantim::StateMachineInput input;
        input.deltaTime = deltaTime;
        input.clips = m_ClipConstants.data();
        input.clipCount = uint32_t(m_ClipConstants.size());
        input.controllerSpeed = m_StepInput->factor;
        input.values = values;
        input.motionSetTimingWeights = scratch.motionSetWeights;
        input.firstEval = m_Memory->m_FirstEval;
        input.callback = &records.selectors;
        for (uint32_t j = 0; j < layerCount; ++j)
        {
            const vantim::LayerConstant* layer = m_Constant->m_LayerArray[j].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != i || layer->m_StateMachineMotionSetIndex >= scratch.motionSetCount)
                continue;
            // Motion set 0 marks the layer the machine reports as its own: it supplies the request
            // and the layer index, and its timing counts in full. Another layer on the machine,
            // say set 1 with layer weight 0.5, puts 0.5 into motionSetWeights[1] when it affects
            // timing and 0 when it does not.
            if (layer->m_StateMachineMotionSetIndex == 0)
            {
                scratch.motionSetWeights[0] = 1.0f;
                input.request = &m_StepInput->layers[j];
                input.layerIndex = int32_t(j);
            }
            else
                scratch.motionSetWeights[layer->m_StateMachineMotionSetIndex] = layer->m_SyncedLayerAffectsTiming ? m_Memory->m_LayerWeights[j] : 0.0f;
        }
        vantim::EvaluateStateMachine(*m_Constant->m_StateMachineArray[i], input, output, *memory, *scratch.workspaces[i]);
        // Replaced at every step, so codes not read before the next step are lost. Crossed
        // selectors differ: they pile up until ClearStateMachineMessages.
        records.firstMessages = MessagesOfStateCode(output.currentStateCode);
        records.secondMessages = MessagesOfStateCode(output.nextStateCode);
        // An interrupted transition needs a bind and rewired clips need a rebind. One machine
        // asking is enough, so the requests add up over the loop.
        needsBind |= uint8_t(memory->m_InInterruptedTransition);
        needsRebind |= output.clipsRebound;
        memory->m_ResetPlayableGraph = false;
    }
    // A trigger a transition consumed is reset once every machine has run.
    for (uint32_t k = 0; k < scratch.consumptionCount && k < values->m_BoolValues.size(); ++k)
        if (scratch.consumption[k])
            values->m_BoolValues[k] = false;
    // Runs after all machines because a layer's weight depends on what its machine's step left in
    // memory.
    for (uint32_t l = 0; m_LayerMixer != nullptr && l < layerCount; ++l)
    {
        const vantim::LayerConstant* layer = m_Constant->m_LayerArray[l].Get();
        if (layer == nullptr)
            continue;
        // Layer 0 is the base and has full weight whatever m_LayerWeights[0] holds.
        float weight = 1.0f;
        if (l > 0)
        {
            const vantim::StateMachineMemory* memory =
                layer->m_StateMachineIndex < m_Memory->GetStateMachineCount() ? m_Memory->m_StateMachineMemory[layer->m_StateMachineIndex].Get() : nullptr;
            const float autoWeight = memory != nullptr && layer->m_StateMachineMotionSetIndex < memory->GetMotionSetCount()
                                         ? memory->m_MotionSetAutoWeightArray[layer->m_StateMachineMotionSetIndex]
                                         : 0.0f;
            // An automatic weight of 0.5 and a layer weight of 0.8 give 0.4. A layer whose machine
            // or motion set is not found gets 0 and so stays silent.
            weight = autoWeight * m_Memory->m_LayerWeights[l];
        }
        // A negative product is not passed on; the mixer input then keeps the weight it had.
        if (weight >= 0.0f)
            m_LayerMixer->SetInputWeight(int32_t(l), weight);
        if (LayerMixerSettings* settings = m_LayerMixer->GetLayerSettings(int32_t(l)))
            settings->additive = layer->m_LayerBlendingMode == 1 ? 1 : 0;
    }
}

bool AnimatorControllerPlayable::GetStateMachineMessages(uint32_t machine, uint32_t& first, uint32_t& second) const
{
    // Both outputs are zeroed before the checks, so a caller that ignores the result sees no
    // messages.
    first = second = 0;
    if (!IsValid() || machine >= m_Machines.size())
        return false;
    first = m_Machines[machine]->firstMessages;
    second = m_Machines[machine]->secondMessages;
    return true;
}

const dynamic_array<StateMachineMessage>* AnimatorControllerPlayable::GetCrossedSelectors(uint32_t machine) const
{
    // Points into the machine's record, so it must not be kept across a Rebuild, which deletes the
    // records.
    return IsValid() && machine < m_Machines.size() ? &m_Machines[machine]->selectors.messages : nullptr;
}

void AnimatorControllerPlayable::ClearStateMachineMessages()
{
    for (MachineRecords* records : m_Machines)
    {
        records->firstMessages = records->secondMessages = 0;
        records->selectors.messages.clear();
    }
}

void AnimatorControllerPlayable::SelectorQueue::SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t code)
{
    // Messages beyond the capacity set by Rebuild are dropped. Any code other than the entry
    // selector's counts as leaving the state machine.
    if (messages.size() < capacity)
        messages.push_back(StateMachineMessage{fullPathID, layerIndex, code == vantim::kEntrySelectorCrossed ? kOnStateMachineEnter : kOnStateMachineExit});
}

bool AnimatorControllerPlayable::HasStateMachineBehaviours() const
{
    RuntimeAnimatorController* controller = GetController();
    return controller != nullptr && !controller->GetStateMachineBehaviours().empty();
}

bool AnimatorControllerPlayable::HasStateMachineBehaviours(Object* animator)
{
    // m_Behaviours stays empty on this path, so a later call with a valid controller still makes
    // the copies.
    if (!IsValid())
        return true;
    // A filled list means the copies exist; making them again would orphan the first ones and lose
    // what their fields hold.
    if (!m_Behaviours.empty())
        return true;
    // Each Animator gets copies: what a behaviour keeps in its fields
    // belongs to the Animator whose states it hears.
    const dynamic_array<PPtr<ManagedBehaviour>>& sources = GetController()->GetStateMachineBehaviours();
    m_Behaviours.reserve(sources.size());
    for (const PPtr<ManagedBehaviour>& source : sources)
    {
        ManagedBehaviour* behaviour = source;
        // Such a behaviour is listed under its own ID. Every source adds exactly one entry: with A
        // shared, B copied and C failing to copy, m_Behaviours holds A, the copy of B and none,
        // and m_BehaviourCopies only the copy of B.
        if (behaviour == nullptr || behaviour->GetClass() == nullptr || IsSharedBehaviour(*behaviour))
        {
            m_Behaviours.push_back(source.GetInstanceID());
            continue;
        }
        Object* clone = CloneObject(*behaviour);
        if (clone == nullptr || !clone->Is<ManagedBehaviour>())
        {
            // The empty entry keeps later behaviours at the same index as in the controller's
            // list.
            m_Behaviours.push_back(kInstanceIDNone);
            continue;
        }
        clone->SetHideFlags(kBehaviourCopyHideFlags);
        m_Behaviours.push_back(clone->GetInstanceID());
        m_BehaviourCopies.push_back(clone->GetInstanceID());
    }
    // The inputs are asked only when this controller itself has no behaviours.
    return !m_Behaviours.empty() || AnimationPlayable::HasStateMachineBehaviours(animator);
}

void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    // Only what this playable made: a behaviour kept as it is (its class was
    // not known yet, or it is shared) is the controller's own.
    for (InstanceID id : m_BehaviourCopies)
        if (Object* copy = FindObjectByInstanceID(id))
            DestroyObjectChecked(copy);
    // With both lists empty the next call to HasStateMachineBehaviours for an Animator makes fresh
    // copies.
    m_BehaviourCopies.clear();
    m_Behaviours.clear();
}

bool AnimatorControllerPlayable::SetSpeed(float speed)
{
    // The speed lives in the step input and not in the playable: without one there is nowhere to
    // keep it, and the caller is told so.
    if (m_StepInput == nullptr || m_Memory == nullptr)
        return false;
    m_StepInput->factor = speed;
    // Setting a speed also leaves playback, so PrepareFrame steps the machines again.
    m_Memory->m_InPlayback = false;
    return true;
}

void AnimatorControllerPlayable::AdvanceFirstEvaluation()
{
    if (m_Memory != nullptr && m_Memory->m_FirstEval == 1)
        m_Memory->m_FirstEval = 2;
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid())
        return;
    // Takes the controller's whole list, not the clips the sub-graph holds at the moment, which
    // change with the states. Null entries are passed on, so the order matches the controller's.
    for (AnimationClip* clip : m_Clips)
        clips.push_back(clip);
}

namespace
{
bool IsOfKind(uint32_t type, uint32_t kind)
{
    // A trigger is stored as a bool and can be read and set as one; the other kinds must match
    // exactly.
    return kind == vantim::kBoolType ? (type == vantim::kBoolType || type == vantim::kTriggerType) : type == kind;
}

uint32_t GroupSize(const vantim::ValueArray& values, uint32_t kind)
{
    if (kind == vantim::kFloatType)
        return values.m_FloatValues.size();
    if (kind == vantim::kIntType)
        return values.m_IntValues.size();
    return values.m_BoolValues.size();
}
} // namespace

uint32_t AnimatorControllerPlayable::LocateParameter(uint32_t id, uint32_t kind, bool forWrite, uint32_t& index) const
{
    if (!IsValid())
        return kParameterControllerNotValid;
    // found is the parameter's place among all parameters, while m_Index is its place in the array
    // of its type. With a float, a bool and a float, the last one is found at 2 but is float
    // number 1. The curve table goes by the first, the value arrays by the second.
    const int32_t found = vantim::FindValueIndex(m_Constant->m_Values.Get(), id);
    if (found < 0)
        return kParameterDoesNotExist;
    if (forWrite)
    {
        // A parameter a clip's curve drives takes its value from the evaluation.
        const AnimationSetBindings* bindings = GetController()->GetAnimationSetBindings();
        const ControllerClipSet* set = bindings != nullptr ? bindings->clipBindingSet : nullptr;
        // Only writes are refused, as the next evaluation would overwrite them; reading a
        // curve-driven parameter is allowed.
        if (set != nullptr && set->parameterBindings != nullptr && uint32_t(found) < set->parameterCount && set->parameterBindings[found] != -1)
            return kParameterIsControlledByCurve;
    }
    const vantim::ValueConstant& entry = m_Constant->m_Values->m_ValueArray[uint32_t(found)];
    // The size check keeps the index inside the value array, so callers use it unchecked. They
    // must look at the code first, as index is set only on success.
    if (!IsOfKind(entry.m_Type, kind) || entry.m_Index >= GroupSize(*m_Memory->m_Values, kind))
        return kParameterTypeMismatch;
    index = entry.m_Index;
    return kParameterOk;
}

uint32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    uint32_t index = 0;
    const uint32_t code = LocateParameter(id, vantim::kFloatType, false, index);
    // value is written on failure too, as 0, so the caller never reads an uninitialised number.
    value = code == kParameterOk ? m_Memory->m_Values->m_FloatValues[index] : 0.0f;
    return code;
}

uint32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    uint32_t index = 0;
    const uint32_t code = LocateParameter(id, vantim::kFloatType, true, index);
    if (code == kParameterOk)
        m_Memory->m_Values->m_FloatValues[index] = value;
    return code;
}

uint32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    uint32_t index = 0;
    const uint32_t code = LocateParameter(id, vantim::kIntType, false, index);
    value = code == kParameterOk ? m_Memory->m_Values->m_IntValues[index] : 0;
    return code;
}

uint32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t index = 0;
    const uint32_t code = LocateParameter(id, vantim::kIntType, true, index);
    if (code == kParameterOk)
        m_Memory->m_Values->m_IntValues[index] = value;
    return code;
}

uint32_t AnimatorControllerPlayable::GetBool(uint32_t id, uint8_t& value) const
{
    uint32_t index = 0;
    const uint32_t code = LocateParameter(id, vantim::kBoolType, false, index);
    // Also answers for a trigger: it reads 1 from being set until a step in which a transition
    // consumed it.
    value = code == kParameterOk && m_Memory->m_Values->m_BoolValues[index] ? 1 : 0;
    return code;
}

uint32_t AnimatorControllerPlayable::SetBool(uint32_t id, uint8_t value)
{
    uint32_t index = 0;
    const uint32_t code = LocateParameter(id, vantim::kBoolType, true, index);
    // Any non-zero byte is stored as true. Set on a trigger, it stays true until StepStateMachines
    // resets it after use.
    if (code == kParameterOk)
        m_Memory->m_Values->m_BoolValues[index] = value != 0;
    return code;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    // Without a valid controller there is no layer count to check against, so this fails without
    // the warning.
    if (!IsValid())
        return false;
    if (layer >= 0 && uint32_t(layer) < m_Constant->GetLayerCount())
        return true;
    RuntimeAnimatorController* controller = GetController();
    WarningStringObject(Format("Invalid Layer Index '%d'", layer), controller != nullptr ? controller->GetInstanceID() : 0);
    return false;
}

uint32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? m_Constant->GetLayerCount() : 0;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    // Tests the layer itself instead of calling ValidateLayerIndex, so a wrong index gives false
    // without a warning.
    if (!IsValid() || layer < 0 || uint32_t(layer) >= m_Constant->GetLayerCount() || m_Constant->m_LayerArray[uint32_t(layer)].IsNull())
        return false;
    // The transition belongs to the machine, so all layers sharing it give the same answer.
    const uint32_t machine = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    const vantim::StateMachineMemory* memory = machine < m_Memory->GetStateMachineCount() ? m_Memory->m_StateMachineMemory[machine].Get() : nullptr;
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer) || m_Constant->m_LayerArray[uint32_t(layer)].IsNull())
        return false;
    const uint32_t machine = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    const vantim::StateMachineMemory* memory = machine < m_Memory->GetStateMachineCount() ? m_Memory->m_StateMachineMemory[machine].Get() : nullptr;
    if (memory == nullptr)
        return false;
    // Stays out of range when which names no state, for example 1 outside a transition, and
    // GetStateInfoByIndex then returns false.
    uint32_t index = 0xFFFFFFFFu;
    if (which == 0)
        index = memory->m_CurrentStateIndex;
    else if (which == 1 && memory->m_InTransition)
        index = memory->m_NextStateIndex;
    else if (which == 2)
        index = memory->m_ExitStateIndex;
    return GetStateInfoByIndex(layer, index, info);
}

bool AnimatorControllerPlayable::GetStateInfoByIndex(int32_t layer, uint32_t stateIndex, AnimatorStateInfo& info) const
{
    // Checks the layer again, since a caller can come here with its own state index and without
    // GetStateInfo's checks.
    if (!IsValid() || layer < 0 || uint32_t(layer) >= m_Constant->GetLayerCount() || m_Constant->m_LayerArray[uint32_t(layer)].IsNull())
        return false;
    const uint32_t machineIndex = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    if (machineIndex >= m_Constant->GetStateMachineCount() || machineIndex >= m_Memory->GetStateMachineCount())
        return false;
    const vantim::StateMachineConstant& machine = *m_Constant->m_StateMachineArray[machineIndex];
    const vantim::StateMachineMemory* memory = m_Memory->m_StateMachineMemory[machineIndex].Get();
    if (memory == nullptr || stateIndex >= machine.m_StateConstantArray.size() || machine.m_StateConstantArray[stateIndex].IsNull())
        return false;
    const vantim::StateConstant& state = *machine.m_StateConstantArray[stateIndex];
    // The casts keep the bits: an ID above 0x7FFFFFFF shows up as a negative hash.
    info.nameHash = int32_t(state.m_NameID);
    info.pathHash = int32_t(state.m_PathID);
    info.fullPathHash = int32_t(state.m_FullPathID);
    info.speed = state.m_Speed;
    info.tagHash = int32_t(state.m_TagID);
    info.loop = state.m_Loop ? 1 : 0;
    // The constant gives what is fixed about a state; time, length and speed multiplier come from
    // the machine's memory, which keeps one set each for the current, next and exit state.
    if (stateIndex == memory->m_CurrentStateIndex)
    {
        info.normalizedTime = memory->m_CurrentStatePreviousTime;
        info.length = memory->m_CurrentStateDuration;
        info.speedMultiplier = memory->m_CurrentStateSpeedModifier;
    }
    else if (stateIndex == memory->m_NextStateIndex)
    {
        info.normalizedTime = memory->m_NextStatePreviousTime;
        info.length = memory->m_NextStateDuration;
        info.speedMultiplier = memory->m_NextStateSpeedModifier;
    }
    else
    {
        // A state that is neither current nor next is reported as played exactly once to its end.
        info.normalizedTime = 1.0f;
        info.length = memory->m_ExitStateDuration;
        info.speedMultiplier = memory->m_ExitStateSpeedModifier;
    }
    return true;
}
