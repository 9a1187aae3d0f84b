#pragma once
// What the Vantim core changes while it evaluates, kept apart from the
// read-only constants: the avatar memory, the controller memory with one
// state-machine memory per state machine and the parameter values. Every
// pointer inside is an offset pointer, so a memory with everything it
// reaches copies as one block of bytes.
#include <cstdint>

#include "Runtime/animation/vantim/ClipMuscleConstant.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/OffsetPtr.h"

namespace vantim
{
struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};
static_assert(sizeof(AvatarMemory) == 176, "an avatar memory is 176 bytes");

struct StateMachineMemory
{
    // One automatic weight per motion set; its count is the motion set count.
    OffsetArray<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    uint32_t GetMotionSetCount() const { return m_MotionSetAutoWeightArray.count; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(StateMachineMemory) == 96, "a state-machine memory is 96 bytes");

struct ControllerMemory
{
    // One memory per state machine, in the constant's order; the count comes first.
    OffsetArray<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    // The current weight of each layer; the count is the layer count.
    OffsetArray<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // 1 on the first evaluation.
    uint32_t m_FirstEval = 0;
    // Restored from a blob copy.
    bool m_InPlayback = false;

    uint32_t GetStateMachineCount() const { return m_StateMachineMemory.count; }
    uint32_t GetLayerCount() const { return m_LayerWeights.count; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineMemory, "m_StateMachineMemory");
        transfer.Transfer(m_LayerWeights, "m_LayerWeights");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};
static_assert(sizeof(ControllerMemory) == 48, "a controller memory is 48 bytes");
static_assert(sizeof(ValueArray) == 96, "a value array is 96 bytes");

// Three identity transforms, a zero pivot weighted 0.5, first evaluation pending. Null when out of memory.
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* avatar, memory::Allocator& allocator);

// Starts in the constant's default state with zero motion-set weights.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* machine, memory::Allocator& allocator);

// Layer weights from the layers' default weights, the parameters at their
// defaults, one state-machine memory per state machine. Null (and nothing
// kept) when out of memory.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* controller, memory::Allocator& allocator);

// A copy in one block (see CopyIntoOffsetBlob): the holder's block when it
// takes the copy, else a new one. Null when no block can hold it.
ControllerMemory* CopyControllerMemory(const ControllerMemory& controller, memory::Allocator& allocator, void*& block, uint64_t& blockSize);
AvatarMemory* CopyAvatarMemory(const AvatarMemory& avatar, memory::Allocator& allocator, void*& block, uint64_t& blockSize);
} // namespace vantim
