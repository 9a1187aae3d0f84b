#pragma once
// Animator: the component that animates its game object and the Transforms
// below it from a controller asset. It owns one controller playable, plays
// it through the Director and asks to be called back after two of the
// Director's phases: after the first it evaluates every Animator of the
// phase (one job each) and handles root motion on the main thread, after
// the second it writes the evaluated pose into the scene.
#include <cstdint>
#include <string>

#include "Runtime/animation/AnimationEvent.h"
#include "Runtime/animation/AnimatorBindings.h"
#include "Runtime/animation/AnimatorMoveBuiltinData.h"
#include "Runtime/animation/director/DirectorPlayer.h"
#include "Runtime/animation/playables/AnimationPlayable.h"
#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class AnimatorControllerPlayable;
class RuntimeAnimatorController;
namespace vantim
{
struct AvatarConstant;
struct AvatarEvaluationBuffers;
struct AvatarStepInput;
struct AvatarMemory;
struct HumanRetargetScratch;
struct SkeletonMatrixPose;
} // namespace vantim

// Global skeleton matrices a skinning job reads, and the global rotation of
// the node it asked for; a temporary pose goes back through ReleaseSkeletonPose.
struct AnimatorSkeletonPose
{
    const vantim::SkeletonMatrixPose* matrices = nullptr;
    vantim::float4 rootRotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool temporary = false;
};
class Transform;

enum AnimatorCullingMode : int32_t
{
    kCullNothing = 0,
    kCullWriteBack = 1,
    kCullEverything = 2,
};

enum AnimatorUpdateMode : int32_t
{
    kUpdateNormal = 0,
    kUpdatePhysicsRate = 1,
    kUpdateUnscaledTime = 2,
};

// Guard bits of the passes.
enum AnimatorRuntimeFlag : uint32_t
{
    kAnimatorInRootMotion = 0x2,
    kAnimatorInIK = 0x4,
    kAnimatorFiringEvents = 0x8,
    kAnimatorWritingPose = 0x10,
};


// The avatar asset an Animator names. No avatar class exists yet, so the
// reference is kept as stored and resolves to nothing the Animator uses.
struct AvatarReference
{
    InstanceID instanceID = kInstanceIDNone;
};

template<>
struct SerializeTraits<AvatarReference>
{
    typedef Object object_type;
    static constexpr TransferShape kShape = TransferShape::kReference;
    static const char* GetTypeString() { return "PPtr<Avatar>"; }
    static InstanceID GetInstanceID(const AvatarReference& p) { return p.instanceID; }
    static void SetInstanceIDForRead(AvatarReference& p, InstanceID id, bool) { p.instanceID = id; }
    static void SetInstanceIDForRemap(AvatarReference& p, InstanceID id) { p.instanceID = id; }
};

// Names the script methods of state machine behaviours in the scripting
// host's method cache, with the checks of their parameters.
void RegisterStateMachineBehaviourMessages();

class Animator : public DirectorPlayer
{
    NORVA_DECLARE_OBJECT(Animator, DirectorPlayer)
    NORVA_DECLARE_TRANSFER(Animator)

public:
    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override {}
    void AwakeAfterLoad(int mode) override;
    void CleanupBeforeDestroy() override;
    void Deactivate(int mode) override;
    void FixedUpdate() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    void CollectPostPhaseCallbacks(dynamic_array<PostPhaseRequest>& requests) override;
    uint32_t GetTimeMode() const override;
    void ApplyDefaultPhase() override;
    void Play(const PlayableHandle& handle, ScriptingObjectPtr playerData) override;
    void OnGraphTopologyChanged(FrameData& frame, Playable* root, int32_t outputIndex) override;
    // Makes the animation playable that the graph root leads to (past
    // pass-through playables) this Animator's output; a graph other than
    // its own controller's releases and destroys the controller playable.
    void AttachToOutput(Playable* playable, int32_t outputIndex);

    // Binds first when unbound; true when the Animator can be evaluated.
    bool IsBound();
    void Rebind();
    void ClearBindings();
    // Leaves the controller's users, when the controller is loaded (never loads it).
    void RemoveFromLoadedController();
    void RebindAll(bool writeDefaults);
    void WriteDefaultValues();
    void SetVisible(bool seen);
    void PushCulledState();
    void InitializeVisibilityCulling();
    void OnTransformChanged(int32_t mask);

    // --- parameters and speed ---
    // The CRC-32 of the UTF-8 name; null and "" give 0.
    static int32_t StringToHash(const char* name);
    uint32_t SetBoolID(int32_t id, bool value);
    uint32_t SetTriggerID(int32_t id);
    uint32_t ResetTriggerID(int32_t id);
    uint32_t SetFloatID(int32_t id, float value);
    uint32_t SetIntegerID(int32_t id, int32_t value);
    // The named forms log why a set did not happen (codes 2, 4 and 16).
    uint32_t SetBoolString(const char* name, bool value);
    uint32_t SetTriggerString(const char* name);
    uint32_t ResetTriggerString(const char* name);
    // Negative and NaN speeds store 0.
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;

    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    const PlayableHandle& GetOutputHandle() const { return m_OutputHandle; }
    bool IsVisible() const { return m_Visible; }
    uint32_t GetRuntimeFlags() const { return m_RuntimeFlags; }
    const AnimatorGenericBindingConstant* GetGenericBindings() const { return m_GenericBindings; }
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }

    // --- state machine behaviours ---
    // Delivers this step's messages of every state under the mask; true when
    // some behaviour method ran without an exception.
    bool DispatchStateMachineBehaviours(uint32_t mask);
    bool DeliverStateMessage(const AnimatorStateInfo& info, int32_t layerIndex, uint32_t messageID);
    bool DeliverStateMachineMessage(uint32_t pathHash, int32_t layerIndex, uint32_t messageID);
    // Calls the behaviours registered for (key, layer) with the message;
    // addArguments adds what follows the Animator.
    template<class AddArguments>
    bool DeliverBehaviourMessage(uint32_t key, int32_t layerIndex, uint32_t messageID, int optionalCount, const AddArguments& addArguments);

    // Fires, on the main thread, the clip events the last evaluation crossed.
    void FireAnimationEvents();
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    bool HasStateMachineBehaviours() const { return m_HasStateMachineBehaviours; }

    // The two post-phase callbacks.
    static void StateMachinePass(dynamic_array<PhaseEntry>* batch);
    static void WritePass(dynamic_array<PhaseEntry>* batch);
    static void RunPasses(dynamic_array<PhaseEntry>& batch, bool stateMachines, bool write, bool forced);

    // --- avatar ---
    // The avatar constant in use, building the avatar records first when
    // they were never built; null when the Animator cannot bind.
    const vantim::AvatarConstant* GetAvatarConstant();
    // The Transform the avatar's skeleton hangs from: of this Animator's
    // hierarchy, the one from which most skeleton nodes are reached by their
    // paths (by their names without a hierarchy); the own Transform when
    // none is reached or there is no avatar skeleton to match.
    Transform* FindAvatarRoot();
    bool IsHumanAvatar() const;
    // "" when the avatar reference resolves to nothing.
    std::string GetAvatarName() const;
    // Skinning jobs that read this Animator's pose chain behind this fence;
    // the Animator completes it before it evaluates again.
    JobFence& GetSkinningFence() { return m_SkinningFence; }
    // For Animators without a Transform hierarchy (any thread): false when
    // the Animator holds no global skeleton matrices.
    bool ComputeSkeletonPose(int32_t node, AnimatorSkeletonPose& pose);
    void ReleaseSkeletonPose(AnimatorSkeletonPose& pose);
    const vantim::AvatarEvaluationBuffers* GetAvatarEvaluationBuffers() const { return m_AvatarData.buffers; }
    // What the last evaluation of the output graph left: its values and root motion.
    const EvaluationBuffers* GetEvaluationBuffers() const { return m_Buffers; }
    const vantim::AvatarMemory* GetAvatarFrameState() const { return m_AvatarData.frameState; }

    // Stored.
    AvatarReference m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullNothing;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

private:
    // The generic binding constant, the set bindings and the evaluation buffers.
    void ReleaseBoundRecords();
    struct AvatarFrame
    {
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
    };

    bool IsReady() const { return m_Ready && m_GenericBindings != nullptr; }
    bool BindingsOutOfDate();
    void CreateAvatarDataSet();
    void CreateGenericBindings();
    void CreateControllerPlayable();
    void UpdateEvaluationConstant();
    // The skeleton node ID of the avatar's root-motion bone; 0 (the root) without one.
    uint32_t RootMotionNodeID() const;
    void DestroyControllerPlayable();
    void HandleGraphTopologyChange(Playable* root, int32_t outputIndex);
    void ClearCullingRenderers();
    void CollectPropertyRenderers();
    void ReleasePropertyRenderers();
    bool AnyCullingRendererVisible() const;
    static void OnRendererEvent(void* userData, Object* renderer, int kind);
    void CaptureAvatarFrame(bool position, bool rotation, bool scale);
    void PrepareForcedStep(float deltaTime);
    // Binds what this frame's graph walk asked for before the evaluation.
    void BindAfterWalk();
    void ApplyRootMotion();
    void ApplyBuiltinRootMotion();
    void FinishWrite(float deltaTime);
    void ClearFirstEvaluation(float deltaTime);
    static void EvaluateJob(void* userData, unsigned index);
    void Evaluate();
    static void ScheduleTransformWrites(const dynamic_array<Animator*>& writers);
    static void RunAnimatorJobs(void (*perAnimator)(void*, unsigned), dynamic_array<Animator*>& animators);
    static void WritePoseJob(void* userData, unsigned index);
    bool CanWritePose() const;
    void WritePose();
    void EvaluateRootMotion();
    template<class Setter>
    uint32_t ForEachControllerPlayable(Setter setter);
    void ReportParameterResult(uint32_t code, const char* name) const;

    // The avatar records of one binding, from their own allocator.
    struct ExposedTransform
    {
        Transform* transform;
        InstanceID instanceID;
        int32_t node;
        // Without a hierarchy: its scale is animated, here or above.
        bool writesScale = false;
    };
    using NodeValueIndices = AvatarNodeValueIndices;
    struct AvatarDataSet
    {
        const vantim::AvatarConstant* constant = nullptr;
        vantim::AvatarStepInput* stepInput = nullptr;
        vantim::AvatarEvaluationBuffers* buffers = nullptr;
        vantim::AvatarMemory* frameState = nullptr;
        vantim::HumanRetargetScratch* scratch = nullptr;
        // Without a Transform hierarchy: the children written from the skeleton pose.
        dynamic_array<ExposedTransform> exposed{kMemAnimation};
        // With a hierarchy: the Transform of each avatar node a human pose writes, null for none.
        dynamic_array<ExposedTransform> nodeTransforms{kMemAnimation};
        // Per avatar skeleton node, its values in the evaluated value array.
        dynamic_array<NodeValueIndices> nodeValues{kMemAnimation};
        // With a hierarchy and a human: the bound nodes' local transforms as the scene held them at binding.
        vantim::SkeletonPose* defaultPose = nullptr;
        InstanceID userOf = kInstanceIDNone;
        // The pass running (-1 the first, else the IK pass of that layer
        // index) and the last one that solves the goals with no script
        // heard before it: an earlier pass's rig and bone writes would be
        // overwritten unseen, so only that last pass makes them.
        int32_t lastGoalPass = -1;
        int32_t currentGoalPass = -1;
        bool ownsConstant = false;
        bool ready = false;
    };
    void DestroyAvatarDataSet();
    void MarkSkeletonPoseStale();
    // The humanoid part of an evaluation: its poses and the avatar's motion.
    void AttachHumanOutput(EvaluationBuffers& buffers);
    float IntegrateHumanMotion();
    static void RunHumanPasses(dynamic_array<Animator*>& writers);
    static void SolveHumanJob(void* userData, unsigned index);
    static void HumanGoalsJob(void* userData, unsigned index);
    static void WriteHumanPoseJob(void* userData, unsigned index);
    bool RunsIKPass(uint32_t layer) const;
    bool HasIKCallbacks() const;
    void RunIKPass(int32_t layer);
    void CollectAvatarNodeTransforms();
    void WriteAvatarNodeTransforms(const vantim::SkeletonPose& pose, size_t firstNode);
    void WriteHumanDefaultPose();
    void DropOptimizedTransformCurves();
    void UnbindHumanBoneCurves();
    void CollectExposedTransforms();
    void BuildSkeletonValueMap();
    void WriteOptimizedPose();
    void WriteExposedTransforms();

    vantim::memory::VantimAllocator m_AvatarAllocator{kMemAnimation};
    AvatarDataSet m_AvatarData;
    JobFence m_SkinningFence;
    vantim::memory::VantimAllocator m_BindingAllocator{kMemAnimation};
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    PlayableHandle m_OutputHandle = kNullPlayableHandle;
    AnimatorGenericBindingConstant* m_GenericBindings = nullptr;
    // Built from the output graph's clips when there is no controller.
    AnimationSetBindings* m_GraphSetBindings = nullptr;
    // A topology change heard off the main thread, handled by the next pass.
    bool m_TopologyChangePending = false;
    EvaluationBuffers* m_Buffers = nullptr;
    AnimationEvaluationConstant m_EvaluationConstant;
    // What the bindings were made from, to notice a rebuilt or destroyed controller.
    const RuntimeAnimatorController* m_BoundController = nullptr;
    InstanceID m_BoundControllerID = kInstanceIDNone;
    const vantim::ControllerConstant* m_BoundConstant = nullptr;
    dynamic_array<InstanceID> m_CullingRenderers{kMemDynamicArray};
    // The renderers whose material values the bound curves write, in the
    // order of those curves.
    dynamic_array<InstanceID> m_PropertyRenderers{kMemDynamicArray};
    AvatarFrame m_AvatarX;
    Vector3f m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // The event windows an evaluation job collected, fired and emptied by
    // the main-thread part of the same pass.
    dynamic_array<AnimationClipEventRange> m_FiredEvents{kMemTempJobAlloc};
    float m_Speed = 1.0f;
    float m_StepDeltaTime = 0.0f;
    uint32_t m_RuntimeFlags = 0;
    bool m_Ready = false;
    bool m_Visible = false;
    bool m_FirstEval = true;
    bool m_HasStateMachineBehaviours = false;
    bool m_FireEvents = true;
    // Set by the write pass until the bound transforms carry this frame's pose.
    bool m_WritePending = false;
    // Set by the write job that also marked the bound transforms changed.
    bool m_TransformChangesMarked = false;
};
