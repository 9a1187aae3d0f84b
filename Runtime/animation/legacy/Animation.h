#pragma once
// Animation: the legacy component that plays keyframe clips on its game
// object and the Transform hierarchy below it. One state per clip; states are
// started, queued, cross-faded and stopped here, advanced once per frame (or
// once per fixed step) from the player loop, and sampled straight into the
// objects through name-addressed curves.
#include <cstdint>
#include <vector>

#include "Runtime/animation/legacy/AnimationState.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class AnimationClip;
class Renderer;
class Transform;
struct AnimationEvent;

enum PlayMode : int32_t
{
    kStopSameLayer = 0,
    kQueueAfterOthers = 1,
    kStopAllLayers = 4,
};

enum AnimationCullingType : int32_t
{
    kAnimateAlways = 0,
    kAnimateWhenVisible = 1,
};

// One bound address of the component's clips: the resolved target and the
// mask of the blending states that have a curve for it.
struct AnimationBoundCurve : BoundCurve
{
    InstanceID targetInstanceID = kInstanceIDNone;
    uint32_t stateMask = 0;
};

class Animation : public Behaviour
{
    NORVA_DECLARE_OBJECT(Animation, Behaviour)
    NORVA_DECLARE_TRANSFER(Animation)

public:
    static constexpr int kMaxMaskedStates = 32;

    struct UpdateNode
    {
        UpdateNode* previous = nullptr;
        UpdateNode* next = nullptr;
        Animation* owner = nullptr;
        bool IsLinked() const { return next != nullptr; }
    };

    struct QueuedAnimation
    {
        int32_t playMode;
        int32_t reserved;
        float fadeLength;
        AnimationState* state;
    };

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void BuildStates();
    AnimationState* GetStateForClip(AnimationClip* clip);
    bool PlayDefaultAnimation(int32_t mode);
    void PlayStateWithMode(AnimationState& state, int32_t mode);
    void PlayState(AnimationState& target, int32_t mode, bool clearQueue, float fadeLength);
    AnimationState* QueueState(AnimationState& state, bool playNow, int32_t playMode, float fadeLength);
    AnimationState* CloneState(AnimationState* state);
    void StopAll();
    void UpdateAnimation(double time);
    void Sample();
    void SyncLayer(int32_t layer);
    void UpdateQueue(bool& needsSample);

    void RefreshRendererVisibility();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }

    int32_t GetStateCount();
    // Null outside the states.
    AnimationState* GetStateAtIndex(int32_t index);

    // One clip event to the scripts of this game object, sent by a state.
    void FireEvent(AnimationEvent& event, AnimationState& state);

    // Settings and clip lists, as stored.
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kAnimateAlways;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;

    // Run-time state, open to the sampler, the network provider and tests.
    std::vector<AnimationState*>& GetStates() { return m_States; }
    const dynamic_array<AnimationBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    const UpdateNode& GetUpdateNode() const { return m_UpdateNode; }
    std::vector<int32_t>& GetSyncedLayers() { return m_SyncedLayers; }
    int32_t GetActiveBlendStateCount() const { return m_ActiveBlendStateCount; }
    // Which pass the last sample used: true for the masked one.
    bool LastSampleWasMasked() const { return m_LastSampleMasked; }

private:
    void CollectRenderers(Transform& transform);
    void ReleaseRenderers();
    void RecomputeVisibility();
    static void OnRendererEvent(void* userData, Object* renderer, int kind);
    void DeleteState(size_t index);
    void ClearStates();

    void ValidateBoundCurves();
    void RebuildBoundCurves();
    // Resolves every entry of the rebuild's curve address set.
    void BindCurves(void* curveIDSet);
    void SortStates();
    bool UpdateActiveStateMasks();
    void BlendAdditive();
    void NotifyAnimatedTransforms();

    bool m_Visible = false;
    std::vector<Transform*> m_AnimatedTransforms;
    int32_t m_TransformChangeMask = 0;
    std::vector<Renderer*> m_CullingRenderers;
    dynamic_array<AnimationBoundCurve> m_BoundCurves;
    std::vector<AnimationState*> m_States;
    AnimationState* m_ActiveBlendStates[kMaxMaskedStates] = {};
    int32_t m_ActiveBlendStateCount = 0;
    int32_t m_DirtyFlags = 0;
    // The registry's unregister count when the targets were last checked.
    uint64_t m_ValidatedUnregisterCount = ~uint64_t(0);
    UpdateNode m_UpdateNode;
    std::vector<int32_t> m_SyncedLayers;
    std::vector<QueuedAnimation> m_Queue;
    bool m_LastSampleMasked = false;
};

// The routine behind the two player-loop slots.
void UpdateLegacyAnimations();
// Process-wide set-up and tear-down of the legacy animation module.
void RegisterLegacyAnimationUpdate();
void CleanupLegacyAnimationUpdate();
