// The messages from an Animator's state machines to the script behaviours
// of their states: which methods a behaviour class may implement (checked
// once per class by the scripting host) and the delivery after each step.
#include "Runtime/animation/Animator.h"

#include <algorithm>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/RuntimeAnimatorController.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Platform/Trevix/ScriptingApi.h"

namespace
{
// The script method cache slots of the seven messages, in bit order.
constexpr int kFirstBehaviourSlot = 22;
// The position ties the name to its message bit and cache slot: "OnStateMove" at 3 has the ID 1 <<
// 3 = 8 and the slot 22 + 3 = 25. Reordering the names would deliver messages to the wrong
// methods.
const char* const kBehaviourMessageNames[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK", "OnStateMachineEnter",
                                              "OnStateMachineExit"};
// The names before this index take a state's info; the last two, at 5 and 6, are the state machine
// messages, which take a path hash in its place.
constexpr int kStateMessageCount = 5;

ScriptingClassPtr Int32Class()
{
    // Null without a scripting manager; the validators pass it on as the expected class.
    const ManagedManager* manager = GetScriptingManager();
    return manager != nullptr ? manager->GetCommonClasses().int32 : nullptr;
}

// (Animator, AnimatorStateInfo, int), or with the controller playable last.
ScriptingMethodPtr ValidateStateMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context)
{
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    // The parameter count picks the signature to check against. Four means the playable is
    // expected last; any other count is held to the three-parameter form. A method that doesn't
    // fit comes back as null.
    if (GetManagedMethodParamCount(method) == 4)
        return ValidateMethodParameters(method, klass, classes.animator, classes.animatorStateInfo, Int32Class(), classes.animatorControllerPlayable, context)
                   ? method
                   : nullptr;
    return ValidateMethodParameters(method, klass, classes.animator, classes.animatorStateInfo, Int32Class(), context) ? method : nullptr;
}

// (Animator, int), or with the controller playable last.
ScriptingMethodPtr ValidateStateMachineMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context)
{
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    // The same choice with one parameter fewer, since no state info is passed.
    if (GetManagedMethodParamCount(method) == 3)
        return ValidateMethodParameters(method, klass, classes.animator, Int32Class(), classes.animatorControllerPlayable, context) ? method : nullptr;
    return ValidateMethodParameters(method, klass, classes.animator, Int32Class(), context) ? method : nullptr;
}

// The slot of a one-bit message ID; -1 for anything else.
int SlotOfMessage(uint32_t messageID)
{
    // Compares whole values, so a combined mask has no slot: 4 gives 22 + 2 = 24, while 6 (two
    // bits) gives -1.
    for (int bit = 0; bit < 7; ++bit)
        if (messageID == (1u << bit))
            return kFirstBehaviourSlot + bit;
    return -1;
}
} // namespace

void RegisterStateMachineBehaviourMessages()
{
    for (int i = 0; i < 7; ++i)
        RegisterScriptCacheMethod(kFirstBehaviourSlot + i, i < kStateMessageCount ? &ValidateStateMessage : &ValidateStateMachineMessage,
                                  kBehaviourMessageNames[i]);
}

// Sends the messages of the last step that are in mask, state machine by state machine, and
// returns whether at least one behaviour method ran without an exception. Callbacks run inside the
// loops, so IsReady is asked again before each further delivery.
bool Animator::DispatchStateMachineBehaviours(uint32_t mask)
{
    if (m_OutputHandle.GetPlayable() == nullptr || !m_HasStateMachineBehaviours || m_ControllerPlayable == nullptr)
        return false;
    AnimatorControllerPlayable& playable = *m_ControllerPlayable;
    const vantim::ControllerConstant* constant = playable.GetConstant();
    const vantim::ControllerMemory* memory = playable.GetControllerMemory();
    // No messages until the controller memory has m_FirstEval set.
    if (constant == nullptr || memory == nullptr || memory->m_FirstEval == 0)
        return false;
    bool delivered = false;
    // The index is used on the playable and on the memory's array alike, so the smaller count
    // bounds it.
    const uint32_t machines = std::min(playable.GetStateMachineCount(), memory->GetStateMachineCount());
    for (uint32_t i = 0; i < machines && IsReady(); ++i)
    {
        // The selectors were crossed inside the step, before the states it
        // left or entered: their messages go first.
        for (size_t k = 0; (mask & kOnStateEnter) != 0 && IsReady(); ++k)
        {
            // Asked again each time: a callback may have rebuilt the state.
            const dynamic_array<StateMachineMessage>* crossed = playable.GetCrossedSelectors(i);
            // Compared with the list just fetched: one that a callback shortened or removed ends
            // the loop. The loop's test on kOnStateEnter keeps a pass for other messages from
            // sending the crossed selectors again.
            if (crossed == nullptr || k >= crossed->size())
                break;
            // A copy, because the callback may rebuild the list that holds the element.
            const StateMachineMessage message = (*crossed)[k];
            delivered |= DeliverStateMachineMessage(message.pathHash, message.layerIndex, message.messageID);
        }
        uint32_t first = 0, second = 0;
        const vantim::StateMachineMemory* machine = memory->m_StateMachineMemory[i].Get();
        if (!IsReady() || machine == nullptr || !playable.GetStateMachineMessages(i, first, second) || ((first | second) & mask) == 0)
            continue;
        // Tested on the unmasked bits: which states the two message sets belong to depends on what
        // the step did, not on what this pass delivers.
        const bool left = (first & kOnStateExit) != 0;
        // With exit index 3, current 5 and next 7, a step that left a state sends first to 3 and
        // second to 5. Without the exit bit, first goes to 5 and second to 7.
        const uint32_t firstState = left ? machine->m_ExitStateIndex : machine->m_CurrentStateIndex;
        const uint32_t secondState = left ? machine->m_CurrentStateIndex : machine->m_NextStateIndex;
        for (uint32_t j = 0; j < constant->GetLayerCount() && IsReady(); ++j)
        {
            // Several layers may run on one state machine; each of them gets the messages, with
            // its own layer index and state info.
            const vantim::LayerConstant* layer = constant->m_LayerArray[j].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != i)
                continue;
            AnimatorStateInfo info;
            // The masked bits go on as one message ID, so mask has to leave a single bit of each
            // set: SlotOfMessage finds no slot for a combination.
            if ((first & mask) != 0 && playable.GetStateInfoByIndex(int32_t(j), firstState, info))
                delivered |= DeliverStateMessage(info, int32_t(j), first & mask);
            // Asked again because the first delivery may have run a script that made the Animator
            // unready.
            if (IsReady() && (second & mask) != 0 && playable.GetStateInfoByIndex(int32_t(j), secondState, info))
                delivered |= DeliverStateMessage(info, int32_t(j), second & mask);
        }
    }
    return delivered;
}

bool Animator::DeliverStateMessage(const AnimatorStateInfo& info, int32_t layerIndex, uint32_t messageID)
{
    // The cast gives the hash its unsigned form, as the stored state IDs have it. 4 is the
    // parameter count of a method that also takes the playable.
    return DeliverBehaviourMessage(uint32_t(info.fullPathHash), layerIndex, messageID, 4, [&](ManagedInvocation& call) {
        call.AddStruct(&info);
        call.AddInt(layerIndex);
    });
}

bool Animator::DeliverStateMachineMessage(uint32_t pathHash, int32_t layerIndex, uint32_t messageID)
{
    // The script receives the same 32 bits as a signed int, so a hash of 0xFFFFFFFF arrives as -1.
    return DeliverBehaviourMessage(pathHash, layerIndex, messageID, 3, [&](ManagedInvocation& call) { call.AddInt(int32_t(pathHash)); });
}

// Finds the range stored for the state and layer, walks the behaviour indices it selects, and
// calls the message's method on each live, enabled instance. addArguments supplies what differs
// between the two kinds of message, and optionalCount is the parameter count at which the playable
// is added.
template<class AddArguments>
bool Animator::DeliverBehaviourMessage(uint32_t key, int32_t layerIndex, uint32_t messageID, int optionalCount, const AddArguments& addArguments)
{
    RuntimeAnimatorController* controller = m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetController() : nullptr;
    if (controller == nullptr)
        return false;
    const StateMachineBehaviourVectorDescription& description = controller->GetStateMachineBehaviourVectorDescription();
    // This Animator's own instances, in the controller's order.
    const dynamic_array<InstanceID>& behaviours = m_ControllerPlayable->GetBehaviourInstances();
    const StateRange* range = nullptr;
    for (const auto& [entryKey, entry] : description.m_StateMachineBehaviourRanges)
        if (entryKey.m_StateID == key && entryKey.m_LayerIndex == layerIndex)
        {
            // Repeated keys are kept in stored order, so the first match decides.
            range = &entry;
            break;
        }
    if (range == nullptr)
        return false;
    const int slot = SlotOfMessage(messageID);
    bool delivered = false;
    const size_t indexCount = description.m_StateMachineBehaviourIndices.size();
    for (uint32_t k = 0; k < range->m_Count && IsReady(); ++k)
    {
        // Indices come from the stored controller: one out of range names no behaviour.
        const size_t position = size_t(range->m_StartIndex) + k;
        // With a start of 4, a count of 3 and six stored indices, positions 4 and 5 are used and 6
        // is skipped. The index found there is then checked against this Animator's own instances,
        // which may be fewer.
        if (position >= indexCount || description.m_StateMachineBehaviourIndices[position] >= behaviours.size())
            continue;
        // Looked up from its instance ID on each pass, since a callback of the one before may have
        // destroyed it.
        ManagedBehaviour* behaviour = PPtr<ManagedBehaviour>(behaviours[description.m_StateMachineBehaviourIndices[position]]);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        if (slot < 0)
        {
            ErrorStringObject(Format("Unknow Message ID: %x", messageID), GetInstanceID());
            continue;
        }
        // Null when the class has no such method or its parameters were refused at registration's
        // check; the behaviour is then passed over silently.
        ScriptingMethodPtr method = behaviour->GetMethod(slot);
        if (method == nullptr)
            continue;
        ManagedInvocation call(behaviour->GetInstance(), method);
        // The order of the arguments has to match the one the validators checked: Animator, the
        // message's own, then the playable.
        call.AddObject(GetManagedWrapper(this));
        addArguments(call);
        // The optional last parameter: the controller playable, as its handle.
        const PlayableHandle handle = m_ControllerPlayable->GetHandle();
        if (GetManagedMethodParamCount(method) == optionalCount)
            call.AddStruct(&handle);
        call.contextInstanceID = behaviour->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        // The exception is taken here, so one failing behaviour doesn't keep the following ones
        // from their message.
        call.Invoke(&exception);
        delivered |= exception == nullptr;
    }
    return delivered;
}
