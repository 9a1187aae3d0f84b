/*
 * Runs an animated character's playable graph each frame and writes the result into its
 * Transforms, renderers and other bound properties. Rebind builds avatar data, curve bindings,
 * evaluation buffers and the controller playable; ClearBindings tears them down, and IsBound
 * rebuilds them lazily when a target, the controller or its constant changed. The player loop
 * enters through two phases: the first evaluates graphs in jobs, then fires events, behaviours and
 * root motion on the main thread, and the second writes poses. Between them the state lives in
 * m_Buffers and m_AvatarData. Flags in m_RuntimeFlags mark stretches such as pose writing, where
 * callbacks must not free what is in use.
 */
#include "Runtime/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>

#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/RuntimeAnimatorController.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/meshes/renderers/RendererAnimationBinding.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Animator)
NORVA_IMPLEMENT_OBJECT_FACTORY(Animator)

namespace
{
// The meta flag the stored form gives its four switches.
constexpr uint32_t kAnimatorToggleMeta = 0x800000;
// The layers' root-motion byte and value masks live on the layer mixer at
// the controller playable's first input.
AnimationLayerMixerPlayable* LayerMixerOf(AnimatorControllerPlayable& playable)
{
    // The cast below checks no type, so it relies on the controller playable keeping its layer
    // mixer at input 0. A mixer without inputs counts as not built yet and gives null.
    if (playable.GetInputCount() == 0 || playable.GetInput(0) == nullptr || playable.GetInput(0)->GetInputCount() == 0)
        return nullptr;
    return static_cast<AnimationLayerMixerPlayable*>(playable.GetInput(0));
}

void HandleTransformChanged(Animator& animator, MessageData& data)
{
    animator.OnTransformChanged(data.GetInt());
}

void HandleBindingsChanged(Animator& animator, MessageData&)
{
    // Controller, motion and avatar changes all end here. Clearing is enough: m_Ready goes down,
    // so the next IsBound call rebuilds everything from the changed asset.
    animator.ClearBindings();
}

// Global callback list 1: every Animator lets go of its clips and bindings.
// The whole bound state goes, not the generic constant alone: the graph's
// playables hold the evaluation constant made from it. The next pass binds
// again; an Animator writing its pose ignores the call, as ClearBindings does.
void ReleaseEveryAnimatorsBindings()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Animator>(), animators);
    for (Object* object : animators)
        static_cast<Animator*>(object)->ClearBindings();
}

void HandleComponentAdded(Animator& animator, MessageData& data)
{
    // A renderer added later is unknown to the culling list, so the whole list is gathered again
    // rather than patched. Other components change nothing here.
    Object* added = data.GetObject();
    if (added != nullptr && added->IsDerivedFrom(TypeOf<Renderer>()))
        animator.InitializeVisibilityCulling();
}

// The delta of one batch: its first record's step.
float BatchStep(const dynamic_array<PhaseEntry>& batch)
{
    // An empty batch, or one whose first entry has no record, steps by 0. Times of 2.50 and 2.48
    // give a step of 0.02; the difference is taken before the cast to float.
    if (batch.empty() || batch[0].record == nullptr)
        return 0.0f;
    return float(batch[0].record->frame.time - batch[0].record->frame.previousTime);
}

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // Dot gives the squared length, so the limit of 1e-30 stands for a length of about 1e-15. A
    // zero quaternion, or one holding NaN, fails the comparison and becomes the identity instead
    // of dividing by nothing.
    const float length = Dot(q, q);
    return length > 1e-30f ? Normalize(q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// Each Animator's job is its own, so they run in a few jobs that take a few
// consecutive Animators at a time (the calling thread taking its share)
// rather than a job apiece; the main thread waits for all of them. A job
// carries at least 16: an Animator's step or write is a microsecond or two,
// waking a worker several.
constexpr int kAnimatorsPerJob = 16;


// Immediate destruction stays refused while callbacks into scripts run. A
// scope inside one that already refuses it (every Animator's root motion
// within the pass's scope) leaves the setting alone: the exchange is a
// locked write, paid per Animator for nothing.
class RefuseImmediateDestruction
{
public:
    RefuseImmediateDestruction() : m_Previous(IsImmediateDestructionDisabled())
    {
        // Bit 0 is the refusal. If it was clear, this scope sets it and keeps what the setter
        // returns for the destructor; if it was set, an outer scope owns it and this one must not
        // lift it early.
        m_Changed = (m_Previous & 1u) == 0;
        if (m_Changed)
            m_Previous = SetDisableImmediateDestruction(m_Previous | 1u);
    }
    ~RefuseImmediateDestruction()
    {
        if (m_Changed)
            SetDisableImmediateDestruction(m_Previous);
    }
    // A copy would restore the setting a second time, perhaps while another scope still needs it.
    RefuseImmediateDestruction(const RefuseImmediateDestruction&) = delete;
    RefuseImmediateDestruction& operator=(const RefuseImmediateDestruction&) = delete;

private:
    uint32_t m_Previous;
    bool m_Changed;
};
} // namespace

// Calls perAnimator once per index with the array as user data and returns when all calls are
// done. The wait has to be here: the job points at the caller's list, which is usually a temporary
// that dies soon after.
void Animator::RunAnimatorJobs(void (*perAnimator)(void*, unsigned), dynamic_array<Animator*>& animators)
{
    RangedJob ranged = {perAnimator, animators.data(), unsigned(animators.size()), 0};
    JobFence fence;
    RunRanged(fence, ranged, kAnimatorsPerJob);
    if (fence.HasGroup())
        SyncJobFence(fence);
}

Animator::Animator(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

Animator::~Animator()
{
    // Skinning jobs may still read the skeleton pose held by the avatar data, so they finish
    // before that data is freed.
    SyncJobFence(m_SkinningFence);
    DestroyAvatarDataSet();
    DestroyControllerPlayable();
}

void Animator::InitializeClass()
{
    RegisterMessageHandler<Animator, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    // Four messages share one handler because each makes something the bindings were built from
    // stale, and the answer is the same for all.
    RegisterMessageHandler<Animator, &HandleBindingsChanged>(Messages::kOnDidModifyAnimatorController, nullptr);
    RegisterMessageHandler<Animator, &HandleBindingsChanged>(Messages::kOnDidModifyMotion, nullptr);
    RegisterMessageHandler<Animator, &HandleBindingsChanged>(Messages::kOnDidDeleteMotion, nullptr);
    RegisterMessageHandler<Animator, &HandleBindingsChanged>(Messages::kOnDidModifyAvatar, nullptr);
    RegisterMessageHandler<Animator, &HandleComponentAdded>(Messages::kOnDidAddComponent, Messages::kOnDidAddComponent.parameterType);
    RegisterStateMachineBehaviourMessages();
    // The callback list is global and holds a plain function, so CleanupClass has to take out the
    // same function again.
    GetGlobalCallbacks().registeredNeverInvoked1.Register(&ReleaseEveryAnimatorsBindings);
}

void Animator::CleanupClass()
{
    GetGlobalCallbacks().registeredNeverInvoked1.Unregister(&ReleaseEveryAnimatorsBindings);
}

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullNothing;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Loading passes false, so the scene's own values stay as they were loaded and no defaults are
    // written over them.
    RebindAll(false);
}

// Starts the binding over and forgets the output. A controller gets its output back from
// CreateControllerPlayable at once; a foreign graph is found again by AttachToOutput in the next
// pass.
void Animator::RebindAll(bool writeDefaults)
{
    // The defaults are reached through the current bindings, so they must be written before those
    // are cleared.
    if (writeDefaults)
        WriteDefaultValues();
    if ((m_RuntimeFlags & kAnimatorWritingPose) != 0)
        return;
    // Rebind clears too, but it returns early on an inactive object, and by then the output handle
    // is gone. Clearing here lets the output playable release its bindings while the handle still
    // leads to it.
    ClearBindings();
    m_OutputHandle = kNullPlayableHandle;
    Rebind();
    InitializeVisibilityCulling();
}

void Animator::AddToManager()
{
    // The playable is handed to Play again because the record may have been stopped while the
    // Animator was out of its managers.
    if (IsAddedToManager() && m_ControllerPlayable != nullptr)
        Play(m_ControllerPlayable->GetHandle(), nullptr);
    // Playables hold their own copy or view of the evaluation constant's data, so a tree that
    // becomes active again is given the current one. Without bindings there is nothing valid to
    // give.
    if (AnimationPlayable* output = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable()))
        if (m_GenericBindings != nullptr)
            SetEvaluationConstantOnTree(output, m_EvaluationConstant);
}

void Animator::RemoveFromManager()
{
    if (!IsAddedToManager())
        Stop();
}

void Animator::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // ClearBindings leaves m_PropertyRenderers alone, so the renderers are released separately;
    // otherwise they would go on showing the last animated material values.
    ReleasePropertyRenderers();
    ClearBindings();
    ClearCullingRenderers();
}

void Animator::CollectPropertyRenderers()
{
    m_PropertyRenderers.clear();
    if (m_GenericBindings == nullptr)
        return;
    const Object* previous = nullptr;
    bool any = false;
    for (const BoundCurve& curve : m_GenericBindings->genericCurves)
    {
        // Only a neighbour is compared, so curves on renderers A, A, B are listed as A, B, while a
        // target that returns later is listed again. The any flag is needed because a null first
        // target equals the initial previous.
        if (curve.bindType != RendererMaterialAnimationBinding::kBindingKind || (any && curve.targetObject == previous))
            continue;
        // IDs are kept instead of pointers, since a renderer may be destroyed long before
        // ReleasePropertyRenderers looks it up.
        m_PropertyRenderers.push_back(curve.targetObject != nullptr ? curve.targetObject->GetInstanceID() : kInstanceIDNone);
        previous = curve.targetObject;
        any = true;
    }
}

void Animator::ReleasePropertyRenderers()
{
    // The renderers show their materials' own values again.
    for (InstanceID id : m_PropertyRenderers)
    {
        Object* object = FindObjectByInstanceID(id, true);
        if (object != nullptr && object->IsDerivedFrom(TypeOf<Renderer>()))
            static_cast<Renderer*>(object)->ReleaseAnimatedProperties();
    }
    m_PropertyRenderers.clear_and_free();
}

void Animator::RemoveFromLoadedController()
{
    // Only a loaded controller can hold this Animator as a user: clearing and
    // destroying must not load one (a file read and freed whole would leak it).
    Object* object = FindObjectByInstanceID(m_Controller.GetInstanceID(), true);
    // Undoes the AddUser made in CreateGenericBindings. It goes by m_Controller, so a caller that
    // wants to reset that pointer has to clear the bindings first.
    if (object != nullptr && object->IsDerivedFrom(TypeOf<RuntimeAnimatorController>()))
        static_cast<RuntimeAnimatorController*>(object)->RemoveUser(*this);
}

void Animator::CleanupBeforeDestroy()
{
    // ClearBindings does this as well, but it returns at once while a pose is being written. The
    // explicit call makes sure the controller does not keep a destroyed Animator as a user.
    RemoveFromLoadedController();
    ClearBindings();
    ClearCullingRenderers();
    // The record goes first: no phase may walk a graph that is gone.
    Stop();
    DestroyControllerPlayable();
    Super::CleanupBeforeDestroy();
}

void Animator::DestroyControllerPlayable()
{
    if (m_ControllerPlayable == nullptr)
        return;
    // The handle is compared and reset while the playable still exists. A handle to some other
    // graph's playable is left as it is.
    if (m_OutputHandle.GetPlayable() == m_ControllerPlayable)
        m_OutputHandle = kNullPlayableHandle;
    ReleaseBindingsOnTree(m_ControllerPlayable);
    // It owns the playables below it and frees them with itself.
    NORVA_DELETE(m_ControllerPlayable, kMemDirector);
    m_ControllerPlayable = nullptr;
}

// --- binding ---

bool Animator::BindingsOutOfDate()
{
    if (m_GenericBindings != nullptr && !AreBoundTargetsAlive(*m_GenericBindings))
        return true;
    // Comparing IDs comes before GetRuntimeAnimatorController, so a swapped controller is noticed
    // without having to resolve the new one here.
    if (m_BoundControllerID != m_Controller.GetInstanceID())
        return true;
    // A destroyed or rebuilt controller leaves the bindings pointing at a
    // constant that no longer exists.
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // The ID can stay the same while the object behind it was destroyed and loaded again, which
    // only the pointer comparison shows. For a graph without a controller both sides are null and
    // the bindings count as current.
    if (controller != m_BoundController)
        return true;
    return controller != nullptr && controller->GetControllerConstant(1) != m_BoundConstant;
}

// More than a query: it may throw away and rebuild all bindings, so pointers into
// m_GenericBindings or m_Buffers taken before the call must not be used after it. A true result
// means the Animator can be evaluated now.
bool Animator::IsBound()
{
    // A data set without bindings is a binding that failed: it is tried
    // again only once what it was made from changed.
    if (!m_Ready || BindingsOutOfDate())
        Rebind();
    // SetSpeed can be called while no playable exists, so the stored speed is passed on again at
    // each check.
    if (m_ControllerPlayable != nullptr && m_Controller.GetInstanceID() != kInstanceIDNone)
        m_ControllerPlayable->SetSpeed(m_Speed);
    return IsReady();
}

void Animator::ReleaseBoundRecords()
{
    // The generic bindings point at the set they were made from, so they go before
    // m_GraphSetBindings. A controller's set belongs to the controller; in that case
    // m_GraphSetBindings is null and the set is not touched.
    DestroyGenericBindingConstant(m_GenericBindings, m_BindingAllocator);
    m_GenericBindings = nullptr;
    DestroyAnimationSetBindings(m_GraphSetBindings, m_BindingAllocator);
    m_GraphSetBindings = nullptr;
    DestroyEvaluationBuffers(m_Buffers, m_BindingAllocator);
    m_Buffers = nullptr;
}

// Drops every record made by Rebind and returns to the unbound state. While this Animator writes
// its pose the call does nothing, because the write is walking the very arrays that would be
// freed.
void Animator::ClearBindings()
{
    if ((m_RuntimeFlags & kAnimatorWritingPose) != 0)
        return;
    // A skinned renderer reading this Animator's skeleton pose drops its link.
    InvokeEvent(kObjectEventAnimation);
    m_Ready = false;
    // The wait must come before the avatar data is destroyed, since skinning jobs read the pose in
    // it.
    SyncJobFence(m_SkinningFence);
    DestroyAvatarDataSet();
    ReleaseBoundRecords();
    // The constant is a bundle of raw pointers into the records just freed, so it is emptied
    // together with them.
    m_EvaluationConstant = AnimationEvaluationConstant();
    m_HasStateMachineBehaviours = false;
    // Windows of a graph about to be rebuilt fire nothing.
    m_FiredEvents.clear_and_free();
    if (m_ControllerPlayable != nullptr)
    {
        // The controller playable itself survives and is reused; only its script instance and its
        // controller are let go, and CreateControllerPlayable sets the controller again.
        m_ControllerPlayable->ReleaseScriptInstance();
        m_ControllerPlayable->SetController(nullptr);
    }
    if (AnimationPlayable* output = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable()))
    {
        output->ReleaseBindingsTree();
        // This Animator's copies of the controller's behaviours go with its bindings.
        output->DestroyStateMachineBehaviours();
    }
    RemoveFromLoadedController();
    // With the remembered ID back to none, BindingsOutOfDate reports true as soon as a controller
    // is assigned, which leads to a new binding.
    m_BoundController = nullptr;
    m_BoundControllerID = kInstanceIDNone;
    m_BoundConstant = nullptr;
    // An Animator outside its managers must not keep a running record. This is also why RunPasses
    // avoids unbinding disabled Animators while it holds their records.
    if (!IsAddedToManager())
        Stop();
}

void Animator::Rebind()
{
    if ((m_RuntimeFlags & kAnimatorWritingPose) != 0)
        return;
    // An inactive object is not bound, and whatever it holds is left untouched. The next attempt
    // on an active object does the work.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ClearBindings();
    CreateAvatarDataSet();
    // CreateAvatarDataSet has to leave m_Ready raised for the rest to run. The order below
    // matters: the controller playable takes layer data from the generic bindings, and the
    // renderer list is read from their curves.
    if (m_Ready)
    {
        CreateGenericBindings();
        CreateControllerPlayable();
        CollectPropertyRenderers();
    }
}

// Makes the bindings and buffers from one of two sources: the controller's shared set, or a set
// built here from the clips of a graph played directly. An early return leaves m_GenericBindings
// null.
void Animator::CreateGenericBindings()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // Recorded before anything can fail. BindingsOutOfDate compares against these, so a binding
    // that failed is not tried again each frame but only after the controller changed.
    m_BoundController = controller;
    m_BoundControllerID = m_Controller.GetInstanceID();
    Transform* root = FindAvatarRoot();
    if (controller == nullptr)
    {
        // A graph played on the Animator: its clips make a one-layer set.
        // The own controller playable left without its controller binds nothing.
        auto* output = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable());
        if (output == nullptr || output == m_ControllerPlayable || root == nullptr)
            return;
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        output->CollectClips(clips);
        // One layer and no parameters: a bare graph has no controller to supply them. The Animator
        // owns this set and frees it in ReleaseBoundRecords, also when a later step here fails.
        m_GraphSetBindings = BuildAnimationSetBindings(clips.data(), uint32_t(clips.size()), 1, nullptr, m_BindingAllocator);
        if (m_GraphSetBindings == nullptr)
            return;
        output->RegisterUsers(*this);
        m_GenericBindings = CreateGenericBindingConstant(m_GraphSetBindings, *root, nullptr, m_AllowConstantClipSamplingOptimization, m_BindingAllocator);
        if (m_GenericBindings == nullptr)
            return;
        // A destroyed clip unbinds the Animator like a destroyed target.
        for (AnimationClip* clip : clips)
            if (clip != nullptr)
                m_GenericBindings->targets.push_back(AnimatorBoundTarget{clip, clip->GetInstanceID()});
    }
    else
    {
        const vantim::ControllerConstant* constant = controller->GetControllerConstant(1);
        // Registering as a user comes before the checks, so even an Animator whose binding fails
        // is known to the controller. ClearBindings removes it again.
        controller->AddUser(*this);
        // The pointer is stored even when null, so BindingsOutOfDate sees a constant that appears
        // later as a change.
        m_BoundConstant = constant;
        const AnimationSetBindings* set = controller->GetAnimationSetBindings();
        if (set == nullptr || constant == nullptr || root == nullptr)
            return;
        // Unlike the graph case, the node ID of the avatar's root-motion bone is passed along.
        m_GenericBindings = CreateGenericBindingConstant(set, *root, constant, m_AllowConstantClipSamplingOptimization, m_BindingAllocator, RootMotionNodeID());
        if (m_GenericBindings == nullptr)
            return;
    }
    const AnimationSetBindings* set = m_GenericBindings->set;
    // Root motion needs its own record in the buffers if the Animator applies it, the clips carry
    // it, the avatar is human, or the avatar names a root-motion bone. One of the four is enough.
    const bool withRootMotion = m_ApplyRootMotion || (set->clipBindingSet->rootMotion != 0) || IsHumanAvatar() ||
                                (m_AvatarData.constant != nullptr && m_AvatarData.constant->m_RootMotionBoneIndex != -1);
    m_Buffers = CreateEvaluationBuffers(*set->clipBindingSet->values, withRootMotion, m_BindingAllocator);
    // Bindings without buffers could not be evaluated, so they are taken back and the Animator
    // stays unbound rather than half bound.
    if (m_Buffers == nullptr)
    {
        DestroyGenericBindingConstant(m_GenericBindings, m_BindingAllocator);
        m_GenericBindings = nullptr;
        return;
    }
    // The buffers start from the values found at binding, so a write before the first evaluation
    // puts back what was there.
    vantim::CopyValueArray(*m_GenericBindings->defaultValues, *m_Buffers->values);
    if (!m_HasTransformHierarchy || (m_AvatarData.constant != nullptr && m_AvatarData.constant->m_RootMotionBoneIndex != -1))
        BuildSkeletonValueMap();
    // The evaluation constant is filled last because it reads the buffers and the node value map
    // made just above.
    UnbindHumanBoneCurves();
    UpdateEvaluationConstant();
}

uint32_t Animator::RootMotionNodeID() const
{
    const vantim::AvatarConstant* avatar = m_AvatarData.constant;
    const vantim::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    // The sign is tested before the cast: -1 as unsigned would be 4294967295. With 20 bones the
    // valid indices are 0 to 19, and anything else, like a missing skeleton, gives 0 for no node.
    if (skeleton == nullptr || avatar->m_RootMotionBoneIndex < 0 || uint32_t(avatar->m_RootMotionBoneIndex) >= skeleton->m_ID.size())
        return 0;
    return skeleton->m_ID[uint32_t(avatar->m_RootMotionBoneIndex)];
}

// Collects in one record what the playables need to evaluate. It stores pointers, not copies of
// the arrays, so it must run again whenever the bindings, buffers or avatar data are replaced, and
// the result must then be sent to the tree.
void Animator::UpdateEvaluationConstant()
{
    // Starting from an empty record makes sure that without bindings no pointer of an earlier set
    // remains.
    m_EvaluationConstant = AnimationEvaluationConstant();
    if (m_GenericBindings == nullptr || m_GenericBindings->set == nullptr)
        return;
    const ControllerClipSet& clipSet = *m_GenericBindings->set->clipBindingSet;
    m_EvaluationConstant.valueConstant = clipSet.values;
    m_EvaluationConstant.defaultValues = m_GenericBindings->defaultValues;
    m_EvaluationConstant.clipEntries = clipSet.clips;
    m_EvaluationConstant.clipCount = clipSet.clipCount;
    m_EvaluationConstant.gravityWeightIndex = clipSet.gravityWeightIndex;
    // With every constant transform curve pruned, clips sample only the curves that vary.
    m_EvaluationConstant.curveCountFromEntry = m_GenericBindings->constantsMatchDefaults ? 1 : 0;
    m_EvaluationConstant.isHuman = IsHumanAvatar() ? 1 : 0;
    m_EvaluationConstant.avatar = m_AvatarData.constant;
    m_EvaluationConstant.skipHumanOutput = m_AvatarData.stepInput != nullptr ? m_AvatarData.stepInput->skipHumanOutput : 0;
    // An empty map is passed as null with a count of 0, so the playables get no pointer to
    // elements that do not exist.
    m_EvaluationConstant.nodeValueIndices = m_AvatarData.nodeValues.empty() ? nullptr : m_AvatarData.nodeValues.data();
    m_EvaluationConstant.nodeCount = uint32_t(m_AvatarData.nodeValues.size());
    // Relies on isHuman having been set above: a human's root motion takes another route, so this
    // is 1 only for a non-human avatar whose buffers hold a root-motion record.
    m_EvaluationConstant.hasGenericRootMotion = m_EvaluationConstant.isHuman == 0 && m_Buffers != nullptr && m_Buffers->rootMotion != nullptr ? 1 : 0;
}

// Connects the playables to the bindings. With a controller it creates or reuses the Animator's
// own playable; without one it only hands the constant to the foreign graph that is already the
// output.
void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller == nullptr)
    {
        auto* output = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable());
        if (output == nullptr || output == m_ControllerPlayable || m_GenericBindings == nullptr)
            return;
        m_HasStateMachineBehaviours = output->HasStateMachineBehaviours(this);
        UpdateEvaluationConstant();
        SetEvaluationConstantOnTree(output, m_EvaluationConstant);
        output->BindEvaluationConstant(m_EvaluationConstant, nullptr);
        return;
    }
    // The playable outlives ClearBindings, so a rebind normally finds the old one and only gives
    // it the controller again.
    if (m_ControllerPlayable == nullptr)
        m_ControllerPlayable = NORVA_NEW(AnimatorControllerPlayable, kMemDirector)();
    m_ControllerPlayable->SetController(controller);
    m_ControllerPlayable->SetSpeed(m_Speed);
    // Must be set before Play below. Play calls AttachToOutput, which clears all bindings when the
    // output differs; with the handle already in place it sees the same playable and keeps the
    // bindings just made.
    m_OutputHandle = m_ControllerPlayable->GetHandle();
    m_HasStateMachineBehaviours = m_ControllerPlayable->HasStateMachineBehaviours(this);
    if (IsAddedToManager())
        Play(m_OutputHandle, nullptr);
    if (m_GenericBindings != nullptr)
        if (AnimationLayerMixerPlayable* layers = LayerMixerOf(*m_ControllerPlayable))
        {
            const ControllerClipSet& clipSet = *m_GenericBindings->set->clipBindingSet;
            for (int32_t i = 0; i < layers->GetInputCount(); ++i)
                if (LayerMixerSettings* settings = layers->GetLayerSettings(i))
                {
                    // The mixer may have more inputs than the bindings have layers. A layer beyond
                    // the range gets root motion 0 and no mask instead of a read past the end.
                    settings->rootMotion = size_t(i) < m_GenericBindings->layerRootMotion.size() ? m_GenericBindings->layerRootMotion[size_t(i)] : 0;
                    settings->valueMask = clipSet.layerMasks != nullptr && i < clipSet.layerCount ? clipSet.layerMasks[i] : nullptr;
                }
        }
    UpdateEvaluationConstant();
    if (m_GenericBindings != nullptr)
    {
        // The constant goes to the whole tree first, and then the root binds with it. Without
        // bindings both steps are skipped, since the constant is empty.
        SetEvaluationConstantOnTree(m_ControllerPlayable, m_EvaluationConstant);
        m_ControllerPlayable->BindEvaluationConstant(m_EvaluationConstant, nullptr);
    }
}

void Animator::WriteDefaultValues()
{
    if (m_GenericBindings == nullptr)
        return;
    WriteGenericBoundValues(*m_GenericBindings, *m_GenericBindings->defaultValues);
    WriteHumanDefaultPose();
    // Here no Transform is named as the root, while WritePose passes the Animator's own. The
    // defaults therefore include the root's channels, which a normal pose write leaves to the
    // root-motion step.
    WriteTransformBoundCurves(*m_GenericBindings, *m_GenericBindings->defaultValues, nullptr);
}

void Animator::Play(const PlayableHandle& handle, ScriptingObjectPtr playerData)
{
    // The base class starts the record first. A handle that no longer leads to a playable changes
    // nothing about the attachment.
    Super::Play(handle, playerData);
    if (Playable* playable = handle.GetPlayable())
        AttachToOutput(playable, 0);
    // The playable may have been created while the Animator was hidden, so it is told at once
    // whether to run or pause.
    PushCulledState();
}

namespace
{
// As many pass-through playables as the evaluation itself follows.
constexpr int kMaxPassThroughSteps = 64;
} // namespace

// Finds the animation playable behind the given root and makes it the output. It runs for each
// Animator in every evaluation pass, so the usual case, an unchanged output, returns before
// touching the bindings.
void Animator::AttachToOutput(Playable* playable, int32_t outputIndex)
{
    // Pass-through playables hand on the input at the output index, then input 0.
    Playable* target = playable;
    // The output index counts only at the root. With index 2 the walk takes the root's input 2 and
    // from there on input 0 of each playable.
    int32_t index = outputIndex;
    for (int step = 0; target != nullptr && target->GetKind() != kPlayableKindAnimation; ++step)
    {
        // A missing input or a chain of more than 64 steps ends with no output; the step limit
        // also ends a chain that loops back on itself.
        if (step == kMaxPassThroughSteps || index < 0 || index >= target->GetInputCount())
            target = nullptr;
        else
            target = target->GetInput(index);
        index = 0;
    }
    if (target == m_OutputHandle.GetPlayable())
        return;
    // Clearing comes before m_Controller is reset below, because the controller is told to drop
    // this user through that pointer.
    ClearBindings();
    if (m_ControllerPlayable != nullptr && m_OutputHandle.GetPlayable() == m_ControllerPlayable)
    {
        // Another graph plays on the Animator now: its own controller goes.
        m_Controller = PPtr<RuntimeAnimatorController>();
        DestroyControllerPlayable();
    }
    m_OutputHandle = target != nullptr ? target->GetHandle() : kNullPlayableHandle;
}

void Animator::OnGraphTopologyChanged(FrameData&, Playable* root, int32_t outputIndex)
{
    // The graph walk may run in a job: rebinding waits for the main thread.
    if (!Thread::CurrentThreadIsMainThread())
    {
        // Only a flag is set in the job. RunPasses looks at it on the main thread and then calls
        // HandleGraphTopologyChange with the entry's root.
        m_TopologyChangePending = true;
        return;
    }
    HandleGraphTopologyChange(root, outputIndex);
}

void Animator::HandleGraphTopologyChange(Playable* root, int32_t outputIndex)
{
    // Lowered before the early returns, so a change that cannot be handled now is not tried again
    // each frame.
    m_TopologyChangePending = false;
    // Outside its managers an unbinding Animator stops the record being walked.
    if ((m_RuntimeFlags & kAnimatorWritingPose) != 0 || !IsAddedToManager())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // The own playable without a controller means the bindings were cleared. The next IsBound
    // rebuilds everything, so there is nothing to adjust here.
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetController() == nullptr)
        return;
    // If the output turns out to be another playable, this clears the bindings. IsReady then fails
    // below and the new graph is bound by the IsBound call that follows in RunPasses.
    AttachToOutput(root, outputIndex);
    auto* output = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable());
    if (output == nullptr)
        return;
    // The controller's own graph rewires its clips within the controller's
    // set; another graph's set is made from the clips it holds, so a
    // reshaped graph binds them again.
    if (output != m_ControllerPlayable && output->IsTopologyDirty() && IsReady())
    {
        // Properties animated only by the old clips would otherwise keep their last value. The old
        // bindings are needed for this, so it comes before their release.
        WriteDefaultValues();
        // Only the records made from clips are replaced. The avatar data stays, which makes this
        // cheaper than a full Rebind.
        ReleaseBoundRecords();
        output->ReleaseBindingsTree();
        CreateGenericBindings();
        CreateControllerPlayable();
    }
    if (IsReady())
    {
        UpdateEvaluationConstant();
        SetEvaluationConstantOnTree(output, m_EvaluationConstant);
    }
}

// --- visibility ---

void Animator::InitializeVisibilityCulling()
{
    // Gathers the renderers below this object whose visibility decides whether the Animator runs.
    // It can be called at any time and starts from scratch each time.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // Without this a second call would register the event twice on the same renderer and list its
    // ID twice.
    ClearCullingRenderers();
    // In this mode no renderer is listened to and the Animator counts as visible throughout.
    if (m_CullingMode == kCullNothing)
    {
        m_Visible = true;
        PushCulledState();
        return;
    }
    Transform* root = gameObject->GetTransform();
    dynamic_array<Transform*> pending(kMemTempAlloc);
    if (root != nullptr)
        pending.push_back(root);
    // Walks the hierarchy with its own stack, so a deep one cannot exhaust the call stack.
    // Children are pushed last to first, which makes the first child come off first.
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (GameObject* owner = transform->GetGameObjectPtr())
            if (Renderer* renderer = owner->QueryComponent<Renderer>())
            {
                m_CullingRenderers.push_back(renderer->GetInstanceID());
                renderer->AddEvent(&Animator::OnRendererEvent, this);
            }
        for (size_t i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(&transform->GetChild(i));
    }
    m_Visible = AnyCullingRendererVisible();
    // The graph may have started playing before the renderers were known.
    PushCulledState();
}

void Animator::ClearCullingRenderers()
{
    // The function and user data must be the same pair that was given to AddEvent. Renderers that
    // no longer exist are skipped.
    for (InstanceID id : m_CullingRenderers)
        if (Object* renderer = FindObjectByInstanceID(id))
            renderer->RemoveEvent(&Animator::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

// An empty list gives false: with a culling mode other than kCullNothing, an Animator without
// renderers below it counts as hidden.
bool Animator::AnyCullingRendererVisible() const
{
    for (InstanceID id : m_CullingRenderers)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object != nullptr && object->IsDerivedFrom(TypeOf<Renderer>()) && static_cast<Renderer*>(object)->IsVisibleInScene())
            return true;
    }
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* renderer, int kind)
{
    Animator* self = static_cast<Animator*>(userData);
    // One renderer coming into view settles the answer. One going out of view does not, since
    // another may still be seen, so that case asks them all.
    if (kind == kObjectEventRendererChanged0)
        self->SetVisible(true);
    else if (kind == kObjectEventRendererChanged1)
        self->SetVisible(self->AnyCullingRendererVisible());
    else if (kind == kObjectEventDestroy)
    {
        const InstanceID id = renderer != nullptr ? renderer->GetInstanceID() : kInstanceIDNone;
        for (size_t i = 0; i < self->m_CullingRenderers.size(); ++i)
            if (self->m_CullingRenderers[i] == id)
            {
                // The last ID fills the gap: removing 7 from 7, 9, 4 leaves 4, 9. The order of the
                // list has no meaning, and the visibility is asked only after the removal so that
                // the dying renderer no longer counts.
                self->m_CullingRenderers[i] = self->m_CullingRenderers.back();
                self->m_CullingRenderers.pop_back();
                break;
            }
        self->SetVisible(self->AnyCullingRendererVisible());
    }
}

void Animator::SetVisible(bool seen)
{
    // The old value is needed to tell a hidden Animator coming into view from one that was already
    // visible, because only the first has to catch up.
    const bool becameVisible = seen && !m_Visible;
    m_Visible = seen;
    if (!IsPlaying())
        return;
    if (becameVisible)
    {
        const TimeManager* time = GetTimeManager();
        const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
        if (dt == 0.0f || m_CurrentRecord == nullptr)
            return;
        if (IsBound() && m_ControllerPlayable != nullptr)
        {
            // A frozen Animator catches up at once, so that it is never seen
            // in the pose it had when it went out of sight.
            const bool forceStateMachines = m_CullingMode == kCullEverything || m_FirstEval;
            // Raised after forceStateMachines has read the old value. From here the step counts as
            // a first evaluation, and the flag in the avatar's frame state is kept in line with
            // it.
            m_FirstEval = true;
            if (m_AvatarData.frameState != nullptr)
            {
                m_AvatarData.frameState->m_FirstEval = true;
                m_AvatarData.frameState->m_SkeletonPoseOutputReady = false;
            }
            // The record was not advanced for this extra step, so its time moves on by the frame's
            // delta before the batch reads its step from it.
            DirectorManager::AdvanceRecord(*m_CurrentRecord, dt, time->GetTimeScale());
            dynamic_array<PhaseEntry> batch(kMemTempAlloc);
            batch.push_back(PhaseEntry{m_CurrentRecord, this, 0, m_ControllerPlayable, 0});
            // A batch of one, run outside the player loop. With forceStateMachines false only the
            // write happens, using values already evaluated while hidden; forced also lets a
            // disabled Animator through.
            RunPasses(batch, forceStateMachines, true, true);
        }
    }
    PushCulledState();
}

void Animator::PushCulledState()
{
    // Pausing is limited to kCullEverything. In the other modes a hidden Animator keeps its graph
    // running, and only the pose write is left out.
    if (Playable* output = m_OutputHandle.GetPlayable())
        output->SetPlayState(m_CullingMode == kCullEverything && !m_Visible ? kPlayStatePaused : kPlayStatePlaying);
}

void Animator::CaptureAvatarFrame(bool position, bool rotation, bool scale)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    // Each part is read only on request, so a change of position does not disturb a rotation that
    // root motion has accumulated.
    if (position)
        m_AvatarX.position = transform->GetPosition();
    if (rotation)
        m_AvatarX.rotation = transform->GetRotation();
    if (scale)
        m_AvatarX.scale = transform->GetWorldScaleLossy();
}

void Animator::OnTransformChanged(int32_t mask)
{
    if (!m_Ready)
        return;
    // The mask is read by bit: 1 is position, 2 rotation, 8 scale. A mask of 9 therefore refreshes
    // position and scale and keeps the rotation.
    CaptureAvatarFrame((mask & 1) != 0, (mask & 2) != 0, (mask & 8) != 0);
}

// --- player loop ---

void Animator::CollectPostPhaseCallbacks(dynamic_array<PostPhaseRequest>& requests)
{
    // Any other stored mode plays as the normal one.
    const bool physics = m_UpdateMode == kUpdatePhysicsRate;
    // Evaluation and writing are two separate phases with the write one number later: 0 and 1 at
    // the physics rate, 3 and 4 otherwise. ApplyDefaultPhase uses the same 0 and 3, so the two
    // must change together.
    requests.push_back(PostPhaseRequest{&Animator::StateMachinePass, physics ? 0u : 3u});
    requests.push_back(PostPhaseRequest{&Animator::WritePass, physics ? 1u : 4u});
}

uint32_t Animator::GetTimeMode() const
{
    return m_UpdateMode == kUpdateUnscaledTime ? kTimeModeUnscaled : kTimeModeScaledAlternate;
}

void Animator::ApplyDefaultPhase()
{
    if (m_CurrentRecord != nullptr)
        PlayRecord::SetPhase(*m_CurrentRecord, m_UpdateMode == kUpdatePhysicsRate ? 0u : 3u);
}

void Animator::StateMachinePass(dynamic_array<PhaseEntry>* batch)
{
    RunPasses(*batch, true, false, false);
}

void Animator::WritePass(dynamic_array<PhaseEntry>* batch)
{
    RunPasses(*batch, false, true, false);
}

// Does the work of both phases on a batch. The state-machine half decides who is evaluated, runs
// the jobs and then the callbacks; the write half puts the poses into the scene. SetVisible may
// ask for both at once with forced set.
void Animator::RunPasses(dynamic_array<PhaseEntry>& batch, bool stateMachines, bool write, bool forced)
{
    const float step = BatchStep(batch);
    if (stateMachines)
    {
        dynamic_array<Animator*> kept(kMemTempAlloc);
        for (PhaseEntry& entry : batch)
        {
            auto* animator = static_cast<Animator*>(entry.player);
            // A disabled Animator is not attached: unbinding one outside its
            // managers would stop its record while the batch holds it.
            if (entry.root == nullptr || animator == nullptr || (!forced && !animator->GetEnabled()))
                continue;
            // A change reported by a job is dealt with now. Otherwise the attachment is only
            // checked, as the entry's root may have been given another input since the last pass.
            if (animator->m_TopologyChangePending)
                animator->HandleGraphTopologyChange(entry.root, entry.outputIndex);
            else
                animator->AttachToOutput(entry.root, entry.outputIndex);
            if (animator->m_OutputHandle.GetPlayable() == nullptr)
                continue;
            if (!animator->IsBound())
                continue;
            // A hidden Animator that culls everything is skipped, except for its first evaluation,
            // so that it has a valid pose from the start.
            if (!animator->m_FirstEval && animator->m_CullingMode == kCullEverything && !animator->m_Visible)
                continue;
            kept.push_back(animator);
        }
        const TimeManager* time = GetTimeManager();
        for (Animator* animator : kept)
        {
            // Unscaled time is taken from the time manager only while playing; otherwise and in
            // the other modes the batch's own step counts. It is stored per Animator because one
            // batch may hold different modes.
            animator->m_StepDeltaTime =
                animator->m_UpdateMode == kUpdateUnscaledTime && IsPlaying() && time != nullptr ? float(time->GetUnscaledDeltaTime()) : step;
            if (vantim::AvatarStepInput* input = animator->m_AvatarData.stepInput)
            {
                input->deltaTime = animator->m_StepDeltaTime;
                input->velocitiesPerSecond = animator->m_LinearVelocityBlending ? 1 : 0;
            }
            // In the player loop the graph walk has already stepped the state machines. A forced
            // step had no walk, so the Animator steps them itself.
            if (forced)
                animator->PrepareForcedStep(animator->m_StepDeltaTime);
            else
                animator->BindAfterWalk();
        }
        // Skinning jobs still reading a pose finish before it is evaluated again.
        for (Animator* animator : kept)
        {
            SyncJobFence(animator->m_SkinningFence);
            animator->MarkSkeletonPoseStale();
        }
        RunAnimatorJobs(&Animator::EvaluateJob, kept);
        {
            // Scripts that destroy objects from their callbacks get deferred destruction.
            RefuseImmediateDestruction refuse;
            // Events and state callbacks of all Animators come before any root motion, so a script
            // sees no Animator of this batch already moved by this step.
            for (Animator* animator : kept)
            {
                if (animator->IsReady())
                    animator->FireAnimationEvents();
                // Asked again because an event receiver may have disabled the object or changed
                // its controller, which clears the bindings.
                if (animator->IsReady())
                    animator->DispatchStateMachineBehaviours(kOnStateEnter | kOnStateExit | kOnStateUpdate);
            }
            for (Animator* animator : kept)
            {
                if (!animator->IsReady())
                    continue;
                animator->ApplyRootMotion();
                if (animator->m_ControllerPlayable != nullptr)
                {
                    // Comes after ApplyRootMotion, which still dispatches the move callbacks of
                    // the state behaviours from these messages.
                    animator->m_ControllerPlayable->AdvanceFirstEvaluation();
                    animator->m_ControllerPlayable->ClearStateMachineMessages();
                }
                // A visible Animator ends its first evaluation in FinishWrite. A hidden one is not
                // written, so it has to happen here.
                if (!animator->m_Visible)
                    animator->ClearFirstEvaluation(step);
            }
        }
    }
    if (write)
    {
        dynamic_array<Animator*> writers(kMemTempAlloc);
        for (PhaseEntry& entry : batch)
        {
            auto* animator = static_cast<Animator*>(entry.player);
            if (animator == nullptr || (!forced && !animator->GetEnabled()) || !animator->IsBound() || !animator->m_Visible)
                continue;
            // WritePose lowers this flag, so each pose is written once, either by a job or by
            // FinishWrite on the main thread.
            animator->m_WritePending = true;
            writers.push_back(animator);
        }
        // Human poses are finished first because the transform writes after it read their result.
        // Generic values and change notifications follow for each writer in FinishWrite.
        RunHumanPasses(writers);
        ScheduleTransformWrites(writers);
        RefuseImmediateDestruction refuse;
        for (Animator* animator : writers)
            animator->FinishWrite(step);
    }
}

void Animator::RunIKPass(int32_t layer)
{
    // Marks the time in which scripts may use the IK calls; it is lowered again after both kinds
    // of receivers have run.
    m_RuntimeFlags |= kAnimatorInIK;
    {
        // Scripts that destroy objects from their IK callbacks get deferred destruction.
        RefuseImmediateDestruction refuse;
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->WillHandleMessage(Messages::kOnAnimatorIK))
        {
            MessageData data;
            data.SetInt(layer, Messages::kOnAnimatorIK.parameterType);
            DispatchMessage(Messages::kOnAnimatorIK, data);
        }
        // The message above runs scripts that may unbind the Animator, so readiness is asked again
        // before the behaviours run.
        if (IsReady())
            DispatchStateMachineBehaviours(kOnStateIK);
    }
    m_RuntimeFlags &= ~kAnimatorInIK;
}

void Animator::ScheduleTransformWrites(const dynamic_array<Animator*>& writers)
{
    // A job writes only the hierarchy of its own Animator: Animators that
    // share a transform hierarchy (one nested in another's) may bind the
    // same Transforms and mark the same subtrees, so those keep writing on
    // the main thread in batch order.
    struct Owner
    {
        const TransformHierarchy* hierarchy;
        Animator* animator;
    };
    dynamic_array<Owner> owners(kMemTempAlloc);
    owners.reserve(writers.size());
    for (Animator* animator : writers)
    {
        // An optimized Animator writes from its skeleton pose, on the main thread.
        const Transform* transform =
            animator->m_HasTransformHierarchy && animator->CanWritePose() ? animator->GetGameObject().GetTransform() : nullptr;
        if (const TransformHierarchy* hierarchy = transform != nullptr ? transform->GetHierarchyInternal() : nullptr)
            owners.push_back(Owner{hierarchy, animator});
    }
    // Sorting puts Animators of the same hierarchy side by side, so looking at the two neighbours
    // is enough. std::less is used because a plain comparison of unrelated pointers has no
    // guaranteed order.
    std::sort(owners.begin(), owners.end(), [](const Owner& a, const Owner& b) { return std::less<const TransformHierarchy*>()(a.hierarchy, b.hierarchy); });
    dynamic_array<Animator*> alone(kMemTempAlloc);
    alone.reserve(owners.size());
    for (size_t i = 0; i < owners.size(); ++i)
    {
        // For hierarchies A, A, B only the Animator of B is alone. The two of A get no job; their
        // pending flag stays up and FinishWrite writes them one after the other.
        const bool shared = (i > 0 && owners[i - 1].hierarchy == owners[i].hierarchy) ||
                            (i + 1 < owners.size() && owners[i + 1].hierarchy == owners[i].hierarchy);
        if (!shared)
            alone.push_back(owners[i].animator);
    }
    RunAnimatorJobs(&Animator::WritePoseJob, alone);
}

void Animator::BindAfterWalk()
{
    // The owned controller playable, or the root of the graph played here.
    AnimationPlayable* root = m_ControllerPlayable;
    if (root == nullptr)
        root = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable());
    if (root == nullptr)
        return;
    // An interruption in this frame's walk freezes the pose each layer gave
    // last; rewired clips bind to the constant again.
    if (root->needsBind != 0)
        root->BindEvaluationConstant(m_EvaluationConstant, nullptr);
    // Served after the bind, since a playable that has just frozen or rewired its inputs may need
    // the constant throughout its tree.
    if (root->needsRebind != 0)
        SetEvaluationConstantOnTree(root, m_EvaluationConstant);
    // A controller playable lowers its own flags at its next step; another
    // root only ever has them raised, so they are lowered once served.
    if (root != m_ControllerPlayable)
        root->needsBind = root->needsRebind = 0;
}

void Animator::PrepareForcedStep(float deltaTime)
{
    if (m_ControllerPlayable == nullptr || !m_ControllerPlayable->IsValid())
        return;
    // Stepping can start an interruption and rewire clips, so the flags are looked at after it.
    // The constant is then sent to the tree in any case, as the step may have connected new
    // playables.
    m_ControllerPlayable->StepStateMachines(deltaTime);
    if (m_ControllerPlayable->needsBind != 0)
        m_ControllerPlayable->BindEvaluationConstant(m_EvaluationConstant, nullptr);
    SetEvaluationConstantOnTree(m_ControllerPlayable, m_EvaluationConstant);
}

void Animator::EvaluateJob(void* userData, unsigned index)
{
    // Each index is a different Animator and Evaluate works on that Animator's own buffers, so the
    // jobs need no lock.
    static_cast<Animator**>(userData)[index]->Evaluate();
}

// Runs the graph into the buffers, possibly on a worker thread. Nothing in the scene is changed
// here; scripts, events and Transforms wait for the main thread.
void Animator::Evaluate()
{
    // Reset before the check below, so an Animator that cannot be evaluated reports no motion
    // rather than that of the step before.
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    auto* outputPlayable = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable());
    if (!IsReady() || m_Buffers == nullptr || outputPlayable == nullptr)
        return;
    // Values no playable writes keep what the scene held at binding.
    vantim::CopyValueArray(*m_GenericBindings->defaultValues, *m_Buffers->values);
    // The mask tells which slots this step wrote, so marks of the last step must go before the
    // playables add theirs.
    vantim::ClearValueArrayMask(*m_Buffers->written);
    if (m_Buffers->rootMotion != nullptr)
        vantim::ClearRootMotionRecordForBlend(*m_Buffers->rootMotion);
    AnimationEvaluationOutput output;
    // The output gets its own copy of the buffer record. AttachHumanOutput adds to that copy,
    // while m_Buffers stays as it was created.
    output.buffers = *m_Buffers;
    AttachHumanOutput(output.buffers);
    AnimationEvaluationInput input;
    input.stepInput = m_AvatarData.stepInput;
    outputPlayable->Evaluate(m_EvaluationConstant, input, output);
    // Foot IK is decided during evaluation but used by the later human passes, so it is carried
    // over in the step input.
    if (m_AvatarData.stepInput != nullptr)
        m_AvatarData.stepInput->feetIK = output.footIK;
    EvaluateRootMotion();
    // The windows are taken here, in the job, and fired on the main thread.
    if ((m_RuntimeFlags & kAnimatorFiringEvents) == 0)
        if (auto* root = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable()))
            root->CollectClipEventRanges(m_FiredEvents, 1.0f);
}

// Turns the blended root motion into world-space deltas and velocities and moves the avatar frame
// along. The Transform itself is moved later by ApplyRootMotion, if at all.
void Animator::EvaluateRootMotion()
{
    vantim::RootMotionRecord* motion = m_Buffers->rootMotion;
    if (motion == nullptr)
        return;
    const float dt = m_StepDeltaTime;
    motion->deltaTime = dt;
    if (!m_LinearVelocityBlending)
    {
        // Without velocity blending the record holds the motion of the whole step. A move of 0.1
        // in a step of 0.02 becomes 5 per second; a step of 0 gives a velocity of 0 instead of a
        // division by zero.
        const float inverse = dt != 0.0f ? 1.0f / dt : 0.0f;
        motion->linearVelocity.x *= inverse, motion->linearVelocity.y *= inverse, motion->linearVelocity.z *= inverse;
        motion->angularVelocity.x *= inverse, motion->angularVelocity.y *= inverse, motion->angularVelocity.z *= inverse;
    }
    // A human's motion is in its own units: the human scale makes it the scene's.
    const float h = IntegrateHumanMotion();
    const Quaternionf q = NormalizedOrIdentity(m_AvatarX.rotation);
    const Vector3f velocity = Vector3f(motion->linearVelocity.x, motion->linearVelocity.y, motion->linearVelocity.z) * h;
    const Vector3f angular(motion->angularVelocity.x, motion->angularVelocity.y, motion->angularVelocity.z);
    // The order is scale, then rotate. A velocity of 2 along z for 0.5 seconds at a scale of 3 is
    // 3 units along the frame's z axis, which the frame's rotation then turns into the world.
    m_DeltaPosition = RotateVectorByQuat(q, Scale(velocity * motion->deltaTime, m_AvatarX.scale));
    const Vector3f turn = angular * motion->deltaTime;
    const float angle = Magnitude(turn);
    // Without a turn there is no axis to divide out, and m_DeltaRotation keeps the identity set in
    // Evaluate. A quarter turn about y has a half angle of 45 degrees and gives (0, 0.707, 0,
    // 0.707).
    if (angle > 0.0f)
    {
        const Vector3f axis = turn / angle;
        const float s = std::sin(angle * 0.5f);
        m_DeltaRotation = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    }
    m_Velocity = RotateVectorByQuat(q, Scale(velocity, m_AvatarX.scale));
    // Turned into the world like the velocity but not scaled, because an angle does not grow with
    // the object's size.
    m_AngularVelocity = RotateVectorByQuat(q, angular);
    m_AvatarX.position = m_AvatarX.position + m_DeltaPosition;
    // The delta stands on the right, so the turn is applied in the frame's own space. Normalizing
    // each time keeps rounding errors from building up over many steps.
    m_AvatarX.rotation = NormalizedOrIdentity(m_AvatarX.rotation * m_DeltaRotation);
}

void Animator::FireAnimationEvents()
{
    // A receiver may cause another evaluation that comes back here. The outer call is still going
    // through the list, so the inner one leaves it alone.
    if ((m_RuntimeFlags & kAnimatorFiringEvents) != 0)
        return;
    m_RuntimeFlags |= kAnimatorFiringEvents;
    // Size and readiness are looked at before each window: a receiver that unbinds the Animator
    // also empties the list. With events switched off the windows are still dropped below, so they
    // do not pile up.
    if (m_FireEvents && m_OutputHandle.GetPlayable() != nullptr)
        for (size_t i = 0; i < m_FiredEvents.size() && IsReady(); ++i)
        {
            // A receiver may add windows by evaluating again: take a copy.
            const AnimationClipEventRange range = m_FiredEvents[i];
            FireClipEventRange(range, *this);
        }
    m_FiredEvents.clear_and_free();
    m_RuntimeFlags &= ~kAnimatorFiringEvents;
}

// Decides who moves the object: a script with the move message, a state behaviour, or the built-in
// motion if neither did. Afterwards the root's animated channels are written and the avatar frame
// is taken from the Transform.
void Animator::ApplyRootMotion()
{
    m_RuntimeFlags |= kAnimatorInRootMotion;
    bool handled = false;
    GameObject* gameObject = GetGameObjectPtr();
    bool moved = false;
    {
        RefuseImmediateDestruction refuse;
        if (gameObject != nullptr && gameObject->WillHandleMessage(Messages::kOnAnimatorMove))
        {
            MessageData data;
            DispatchMessage(Messages::kOnAnimatorMove, data);
            handled = true;
        }
        // The behaviours get their move callback even if a script handled the message, as long as
        // that script left the Animator bound.
        moved = IsReady() && DispatchStateMachineBehaviours(kOnStateMove);
    }
    if (IsReady())
    {
        if (!handled && !moved && m_ApplyRootMotion)
            ApplyBuiltinRootMotion();
        Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
        if (IsReady() && transform != nullptr)
        {
            // These are the channels WritePose leaves out. Writing them here keeps the root's
            // animation in the same step as its motion.
            if (HasRootTransformBindings(*m_GenericBindings, m_ApplyRootMotion))
                WriteRootTransformValues(*m_GenericBindings, *m_Buffers->values, *transform, m_ApplyRootMotion);
            // The frame computed in EvaluateRootMotion is replaced by where the object really is.
            // If a script ignored or limited the motion, the next step goes on from there.
            m_AvatarX.position = transform->GetPosition();
            m_AvatarX.rotation = transform->GetRotation();
        }
    }
    m_RuntimeFlags &= ~kAnimatorInRootMotion;
}

void Animator::ApplyBuiltinRootMotion()
{
    // Has an effect only while ApplyRootMotion runs, including a call made by a script from its
    // move callback. At other times the deltas belong to a step already applied.
    if ((m_RuntimeFlags & kAnimatorInRootMotion) == 0)
        return;
    AnimatorMoveBuiltinData record = {m_DeltaPosition, m_Ready ? NormalizedOrIdentity(m_AvatarX.rotation) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                      m_Buffers != nullptr && m_Buffers->rootMotion != nullptr ? m_Buffers->rootMotion->gravityWeight : 0.0f, 0};
    MessageData data;
    data.SetPointer(&record, nullptr);
    {
        RefuseImmediateDestruction refuse;
        DispatchMessage(Messages::kOnAnimatorMoveBuiltin, data);
    }
    // A receiver that moves the object itself sets handled in the record, and the Transform is
    // then left to it. Readiness is asked again because the message may have unbound the Animator.
    if (!IsReady() || record.handled != 0)
        return;
    // An object at rest is not written, so it raises no needless transform change.
    if (m_Velocity == Vector3f(0.0f, 0.0f, 0.0f) && m_AngularVelocity == Vector3f(0.0f, 0.0f, 0.0f))
        return;
    // m_AvatarX already contains this step's deltas, so the position is set as it is and not added
    // a second time.
    if (Transform* transform = GetGameObject().GetTransform())
        transform->SetPositionAndRotation(m_AvatarX.position, NormalizedOrIdentity(m_AvatarX.rotation));
}

bool Animator::CanWritePose() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && IsReady();
}

void Animator::WritePoseJob(void* userData, unsigned index)
{
    Animator& animator = *static_cast<Animator**>(userData)[index];
    animator.WritePose();
    // The job owns the hierarchy, so it settles the change flags there too;
    // the main thread is left to queue the hierarchy.
    const Transform* transform = animator.GetGameObject().GetTransform();
    animator.m_TransformChangesMarked =
        transform != nullptr && MarkAnimatedTransformsChangedInJob(*animator.m_GenericBindings, transform->GetHierarchyInternal());
}

void Animator::WritePose()
{
    // If a job has already written this pose, the second call from FinishWrite ends here.
    if (!m_WritePending)
        return;
    m_WritePending = false;
    // The root's own channels were written by the root-motion step.
    if (m_HasTransformHierarchy)
        WriteTransformBoundCurves(*m_GenericBindings, *m_Buffers->values, GetGameObject().GetTransform());
    else
        WriteOptimizedPose();
}

void Animator::FinishWrite(float deltaTime)
{
    const bool marked = m_TransformChangesMarked;
    // Taken and lowered before the early return, so a mark from this frame cannot be mistaken for
    // one of a later frame.
    m_TransformChangesMarked = false;
    if (!CanWritePose())
        return;
    // From here ClearBindings and Rebind do nothing, so a setter that calls back into the Animator
    // cannot free the bindings being walked.
    m_RuntimeFlags |= kAnimatorWritingPose;
    WritePose();
    // Generic values may belong to any kind of object, so they are written here on the main thread
    // and not in the pose jobs.
    WriteGenericBoundValues(*m_GenericBindings, *m_Buffers->values);
    // If the job has already marked the changed Transforms, the hierarchy only needs queuing.
    // Otherwise the marking is done here as well.
    if (marked)
        GetGameObject().GetTransform()->QueueChangedHierarchy();
    else
        PropagateAnimatorTransformChanges(*m_GenericBindings);
    m_RuntimeFlags &= ~kAnimatorWritingPose;
    ClearFirstEvaluation(deltaTime);
}

void Animator::ClearFirstEvaluation(float deltaTime)
{
    // A step of 0 does not use up the first evaluation, so a paused game still gets a proper first
    // step once time moves.
    if (deltaTime != 0.0f)
        m_FirstEval = false;
    if (m_AvatarData.frameState != nullptr)
        vantim::ClearFirstEvaluation(*m_AvatarData.frameState, deltaTime);
}

// --- parameters ---

int32_t Animator::StringToHash(const char* name)
{
    // A null or empty name is hashed to 0 without computing a checksum.
    if (name == nullptr || name[0] == '\0')
        return 0;
    // The checksum is stored as a signed number and may be negative. The setters cast it back to
    // unsigned, which restores the same 32 bits.
    return int32_t(ComputeCRC32(name, std::strlen(name)));
}

template<class Setter>
uint32_t Animator::ForEachControllerPlayable(Setter setter)
{
    auto* output = static_cast<AnimationPlayable*>(m_OutputHandle.GetPlayable());
    // Without an output no setter runs and the result is 64, which differs from the 0 given by a
    // graph that holds no controller playables.
    if (output == nullptr)
        return 64;
    // Collected at every call rather than kept: a script may destroy a
    // controller playable of its graph between two calls.
    dynamic_array<AnimatorControllerPlayable*> playables(kMemTempAlloc);
    output->CollectControllerPlayables(playables);
    uint32_t code = 0;
    // Each controller in the graph gets the value, also after one of them refused it. The codes
    // are joined by OR, so 0 means that none reported a problem.
    for (AnimatorControllerPlayable* playable : playables)
        code |= setter(*playable);
    return code;
}

uint32_t Animator::SetBoolID(int32_t id, bool value)
{
    // The setters by ID return the code without logging it. The string forms hash the name, call
    // these and log, as only they know a readable name.
    return ForEachControllerPlayable([id, value](AnimatorControllerPlayable& p) { return p.SetBool(uint32_t(id), value ? 1 : 0); });
}

uint32_t Animator::SetTriggerID(int32_t id)
{
    return ForEachControllerPlayable([id](AnimatorControllerPlayable& p) { return p.SetTrigger(uint32_t(id)); });
}

uint32_t Animator::ResetTriggerID(int32_t id)
{
    return ForEachControllerPlayable([id](AnimatorControllerPlayable& p) { return p.ResetTrigger(uint32_t(id)); });
}

uint32_t Animator::SetFloatID(int32_t id, float value)
{
    return ForEachControllerPlayable([id, value](AnimatorControllerPlayable& p) { return p.SetFloat(uint32_t(id), value); });
}

uint32_t Animator::SetIntegerID(int32_t id, int32_t value)
{
    return ForEachControllerPlayable([id, value](AnimatorControllerPlayable& p) { return p.SetInteger(uint32_t(id), value); });
}

void Animator::ReportParameterResult(uint32_t code, const char* name) const
{
    const char* text = code == kParameterTypeMismatch           ? "Parameter type '%s' does not match."
                       : code == kParameterDoesNotExist         ? "Parameter '%s' does not exist."
                       : code == kParameterIsControlledByCurve ? "Parameter '%s' is controlled by a curve."
                                                                 : nullptr;
    // Codes other than these three log nothing. The warning carries the Animator's instance ID, so
    // it can be traced to the object.
    if (text != nullptr)
        WarningStringObject(Format(text, name != nullptr ? name : ""), GetInstanceID());
}

uint32_t Animator::SetBoolString(const char* name, bool value)
{
    const uint32_t code = SetBoolID(StringToHash(name), value);
    ReportParameterResult(code, name);
    return code;
}

uint32_t Animator::SetTriggerString(const char* name)
{
    const uint32_t code = SetTriggerID(StringToHash(name));
    ReportParameterResult(code, name);
    return code;
}

uint32_t Animator::ResetTriggerString(const char* name)
{
    const uint32_t code = ResetTriggerID(StringToHash(name));
    ReportParameterResult(code, name);
    return code;
}

void Animator::SetSpeed(float speed)
{
    // Negative speeds become 0, and so does NaN, because it fails the comparison. If no playable
    // exists yet, the stored value is passed on when one is created.
    m_Speed = speed > 0.0f ? speed : 0.0f;
    if (m_ControllerPlayable != nullptr && m_Controller.GetInstanceID() != kInstanceIDNone)
        m_ControllerPlayable->SetSpeed(m_Speed);
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    // Resolving the pointer may load the controller. Code that must not load one goes by the
    // instance ID, as RemoveFromLoadedController does.
    return m_Controller;
}

// --- stored form ---

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the stored layout, so moving or adding a field needs a new
    // version and a conversion for older data.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    // A remapping transfer only follows object pointers. The avatar and the controller are
    // therefore outside this block, and the plain values inside it.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        if constexpr (TransferFunction::kIsConverting)
        {
            // Version 2 and older stored a switch for the physics rate.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                // Used only for old data: a stored true becomes kUpdatePhysicsRate and false
                // kUpdateNormal, replacing whatever m_UpdateMode held after the line above.
                bool animatePhysics = false;
                transfer.Transfer(animatePhysics, "m_AnimatePhysics");
                m_UpdateMode = animatePhysics ? kUpdatePhysicsRate : kUpdateNormal;
            }
        }
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimatorToggleMeta);
        transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kAnimatorToggleMeta);
        // The switches are stored in two pairs, and each pair is padded so that the next value
        // starts aligned. Leaving out one of the two calls would shift what follows.
        transfer.Align();
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorToggleMeta);
        transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kAnimatorToggleMeta);
        transfer.Align();
    }
}

NORVA_IMPLEMENT_TRANSFER(Animator)
