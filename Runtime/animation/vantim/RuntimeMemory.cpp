/*
 * Allocates, fills, frees and copies the mutable memories that a controller and an avatar use
 * during evaluation. CreateControllerMemory is the centre: it takes counts, default state, default
 * weights and default parameters from the read-only constant and builds one state-machine memory
 * per state machine. A create function returns null when it fails, and the matching destroy
 * function needs the same allocator. The copy functions work differently: they pack a finished
 * memory, with everything it reaches, into one block held by the caller.
 */
#include "Runtime/animation/vantim/RuntimeMemory.h"

#include <new>

#include "Runtime/animation/vantim/OffsetBlobTransfer.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"

namespace vantim
{
// Visits the fields in their declaration order, the weight array first. A field added to the
// struct has to be added here too, or no transfer will see it.
template<class TransferFunction>
void StateMachineMemory::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MotionSetAutoWeightArray, "m_MotionSetAutoWeightArray");
    transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
    transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
    transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
    transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
    transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
    transfer.Transfer(m_TransitionType, "m_TransitionType");
    transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
    transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
    transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
    transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
    transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
    transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
    transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
    transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
    transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
    transfer.Transfer(m_TransitionTime, "m_TransitionTime");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
    transfer.Transfer(m_InTransition, "m_InTransition");
    transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
    transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
    transfer.Transfer(m_FixedTransition, "m_FixedTransition");
    transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
    transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
}
// The template's body is in this source file, so other source files can link only against the
// transfer types instantiated here. A new transfer type needs its own line.
template void StateMachineMemory::Transfer<OffsetBlobTransfer>(OffsetBlobTransfer&);

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AvatarMemory), alignof(AvatarMemory));
    if (block == nullptr)
        return nullptr;
    AvatarMemory* avatar = new (block) AvatarMemory();
    // The fourth lane of each scale is set explicitly, so it holds 1 whatever the default of xform
    // is.
    for (xform* x : {&avatar->m_AvatarX, &avatar->m_LeftFootX, &avatar->m_RightFootX})
        x->s.unused = 1.0f;
    return avatar;
}

void DestroyAvatarMemory(AvatarMemory* avatar, memory::Allocator& allocator)
{
    if (avatar != nullptr)
        allocator.Deallocate(avatar);
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineMemory), alignof(StateMachineMemory));
    if (block == nullptr)
        return nullptr;
    StateMachineMemory* machine = new (block) StateMachineMemory();
    if (!machine->m_MotionSetAutoWeightArray.Allocate(allocator, constant.m_MotionSetCount))
    {
        // The machine owns no array yet, so giving back its block is the whole clean-up.
        allocator.Deallocate(block);
        return nullptr;
    }
    machine->m_CurrentStateIndex = constant.m_DefaultState;
    return machine;
}

// The weights go first, because the offset pointer to them lies inside the machine's block. Null
// is accepted, since CreateControllerMemory leaves a null slot where a machine could not be made.
void DestroyStateMachineMemory(StateMachineMemory* machine, memory::Allocator& allocator)
{
    if (machine == nullptr)
        return;
    if (!machine->m_MotionSetAutoWeightArray.data.IsNull())
        allocator.Deallocate(machine->m_MotionSetAutoWeightArray.begin());
    allocator.Deallocate(machine);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ControllerMemory), alignof(ControllerMemory));
    if (block == nullptr)
        return nullptr;
    ControllerMemory* controller = new (block) ControllerMemory();
    // ok carries the first failure through the rest of the function: the later steps test it and
    // one exit at the end undoes what was built. The second array is not requested when the first
    // fails.
    bool ok = controller->m_StateMachineMemory.Allocate(allocator, constant.GetStateMachineCount()) &&
              controller->m_LayerWeights.Allocate(allocator, constant.GetLayerCount());
    for (uint32_t i = 0; ok && i < constant.GetStateMachineCount(); ++i)
    {
        const StateMachineConstant* machine = constant.m_StateMachineArray[i].Get();
        // A null entry in the constant counts as a failure just like a refused allocation, so a
        // returned controller has a memory for every state machine.
        StateMachineMemory* memory = machine != nullptr ? CreateStateMachineMemory(*machine, allocator) : nullptr;
        controller->m_StateMachineMemory[i] = memory;
        ok = memory != nullptr;
    }
    // Layers start at their default weights: the stored weight would otherwise never be used.
    for (uint32_t i = 0; ok && i < constant.GetLayerCount(); ++i)
        if (const LayerConstant* layer = constant.m_LayerArray[i].Get())
            controller->m_LayerWeights[i] = layer->m_DefaultWeight;
    if (ok)
    {
        const ValueArrayConstant empty;
        // A constant without parameters still gets a value array, built from an empty description,
        // so m_Values is set in every controller returned.
        const ValueArrayConstant& parameters = constant.m_Values.IsNull() ? empty : *constant.m_Values;
        ValueArray* values = CreateValueArray(parameters, allocator);
        controller->m_Values = values;
        ok = values != nullptr;
        if (ok && !constant.m_DefaultValues.IsNull())
            CopyValueArray(*constant.m_DefaultValues, *values);
    }
    if (!ok)
    {
        DestroyControllerMemory(controller, allocator);
        return nullptr;
    }
    return controller;
}

// Also cleans up a half-built controller, hence the null checks on both arrays. It works from the
// inside out: the machines before the array that points at them, and the controller's block last,
// because the offset pointers to the rest lie in it.
void DestroyControllerMemory(ControllerMemory* controller, memory::Allocator& allocator)
{
    if (controller == nullptr)
        return;
    for (OffsetPtr<StateMachineMemory>& machine : controller->m_StateMachineMemory)
        DestroyStateMachineMemory(machine.Get(), allocator);
    DestroyValueArray(controller->m_Values.Get(), allocator);
    if (!controller->m_LayerWeights.data.IsNull())
        allocator.Deallocate(controller->m_LayerWeights.begin());
    if (!controller->m_StateMachineMemory.data.IsNull())
        allocator.Deallocate(controller->m_StateMachineMemory.begin());
    allocator.Deallocate(controller);
}

// The result lies inside block, inner arrays included. It must not go to DestroyControllerMemory,
// which would try to free those arrays one by one; releasing block releases everything.
ControllerMemory* CopyControllerMemory(const ControllerMemory& controller, memory::Allocator& allocator, void*& block, uint64_t& blockSize)
{
    return CopyIntoOffsetBlob(controller, allocator, block, blockSize);
}

AvatarMemory* CopyAvatarMemory(const AvatarMemory& avatar, memory::Allocator& allocator, void*& block, uint64_t& blockSize)
{
    return CopyIntoOffsetBlob(avatar, allocator, block, blockSize);
}
} // namespace vantim
