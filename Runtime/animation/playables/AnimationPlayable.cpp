#include "Runtime/animation/playables/AnimationPlayable.h"

#include <cmath>
#include <new>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/vantim/AvatarSteps.h"
#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace
{
using vantim::memory::Allocator;
using vantim::memory::VantimAllocator;

// Generic mixers passed through on the way to an animation input; a chain
// longer than this names no input, so a wired cycle cannot hold the walk.
constexpr int kMaxPassThrough = 64;

const vantim::HumanPoseMask kNoBodyMask{};

vantim::ClipBindings BindingsOfEntry(const ControllerClipEntry& entry, uint32_t& integerStride)
{
    vantim::ClipBindings bindings;
    bindings.positionCurves = entry.positions;
    bindings.quaternionCurves = entry.quaternions;
    bindings.eulerCurves = entry.eulers;
    bindings.rotationOrders = entry.rotationOrders;
    bindings.scaleCurves = entry.scales;
    bindings.floatCurves = entry.floats;
    bindings.intCurves = entry.pptrs;
    integerStride = uint32_t(sizeof(PPtr<Object>));
    if (entry.pptrCurveMapping != nullptr)
    {
        bindings.intTable = reinterpret_cast<const uint8_t*>(entry.pptrCurveMapping->data());
        bindings.intTableSize = uint32_t(entry.pptrCurveMapping->size() * sizeof(PPtr<Object>));
    }
    return bindings;
}

void ResetRootMotionOf(const AnimationEvaluationConstant& constant, AnimationEvaluationOutput& output)
{
    if ((constant.hasGenericRootMotion != 0 || constant.isHuman != 0) && output.buffers.rootMotion != nullptr)
        vantim::ResetRootMotionRecord(*output.buffers.rootMotion);
}

bool WithRootMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationOutput& output)
{
    return (constant.hasGenericRootMotion != 0 || constant.isHuman != 0) && output.buffers.rootMotion != nullptr;
}

bool WithHuman(const AnimationEvaluationConstant& constant, const EvaluationBuffers& buffers)
{
    return constant.isHuman != 0 && buffers.humanPose != nullptr;
}

void ResetHumanPosesOf(const AnimationEvaluationConstant& constant, EvaluationBuffers& buffers)
{
    if (!WithHuman(constant, buffers))
        return;
    vantim::ResetHumanPose(*buffers.humanPose);
    if (buffers.secondHumanPose != nullptr)
        vantim::ResetHumanPose(*buffers.secondHumanPose);
}

bool HasGenericRootMotionNode(const AnimationEvaluationConstant& constant)
{
    const vantim::AvatarConstant* avatar = constant.avatar;
    const vantim::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    return skeleton != nullptr && avatar->m_DefaultPose.Get() != nullptr && avatar->m_RootMotionBoneIndex > 0 &&
           uint32_t(avatar->m_RootMotionBoneIndex) < vantim::SkeletonNodeCount(*skeleton) && constant.nodeValueIndices != nullptr &&
           constant.nodeCount == vantim::SkeletonNodeCount(*skeleton) && avatar->m_DefaultPose->m_X.count == constant.nodeCount;
}

// Moves the motion x out of the root-motion node's values: the node keeps its
// place in the world while the skeleton's root takes the motion.
void ExtractGenericRootMotion(const AnimationEvaluationConstant& constant, const vantim::xform& x, vantim::ValueArray& values, Allocator& allocator)
{
    const vantim::AvatarConstant& avatar = *constant.avatar;
    const vantim::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    const int32_t node = avatar.m_RootMotionBoneIndex;
    vantim::SkeletonPose* local = vantim::CreateSkeletonPose(skeleton, allocator);
    vantim::SkeletonPose* global = vantim::CreateSkeletonPose(skeleton, allocator);
    if (local != nullptr && global != nullptr)
    {
        vantim::CopySkeletonPose(*avatar.m_DefaultPose, *local);
        auto valuesToNode = [&](int32_t n, bool toValues) {
            const AvatarNodeValueIndices& indices = constant.nodeValueIndices[n];
            vantim::xform& pose = local->m_X[n];
            if (indices.position >= 0 && uint32_t(indices.position) < values.m_PositionValues.count)
                toValues ? void(values.m_PositionValues[indices.position] = pose.t) : void(pose.t = values.m_PositionValues[indices.position]);
            if (indices.rotation >= 0 && uint32_t(indices.rotation) < values.m_QuaternionValues.count)
                toValues ? void(values.m_QuaternionValues[indices.rotation] = pose.q) : void(pose.q = values.m_QuaternionValues[indices.rotation]);
            if (indices.scale >= 0 && uint32_t(indices.scale) < values.m_ScaleValues.count)
                toValues ? void(values.m_ScaleValues[indices.scale] = pose.s) : void(pose.s = values.m_ScaleValues[indices.scale]);
        };
        for (int32_t n = node; n >= 0; n = vantim::SkeletonParent(skeleton, n))
            valuesToNode(n, false);
        vantim::SkeletonPoseLocalToGlobal(skeleton, *local, *global);
        const vantim::xform nodeGlobal = global->m_X[node];
        local->m_X[0] = x;
        const int32_t parent = vantim::SkeletonParent(skeleton, node);
        vantim::SkeletonPoseLocalToGlobalChain(skeleton, *local, *global, parent, 0);
        global->m_X[node] = nodeGlobal;
        vantim::SkeletonPoseGlobalToLocalChain(skeleton, *global, *local, node, node);
        local->m_X[0] = vantim::IdentityXform();
        valuesToNode(node, true);
    }
    vantim::DestroySkeletonPose(global, allocator);
    vantim::DestroySkeletonPose(local, allocator);
}

vantim::HumanPose* NewHumanPose(Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(vantim::HumanPose), alignof(vantim::HumanPose));
    if (memory == nullptr)
        return nullptr;
    vantim::HumanPose* pose = new (memory) vantim::HumanPose();
    vantim::InitHumanPose(*pose);
    return pose;
}

// The body mask a layer blends its human pose under: its hand bits only
// when the avatar's human has that hand.
vantim::HumanPoseMask LayerBodyMask(const AnimationEvaluationConstant& constant, const vantim::HumanPoseMask* mask)
{
    vantim::HumanPoseMask result = mask != nullptr ? *mask : vantim::FullHumanPoseMask();
    const vantim::HumanConstant* human = constant.avatar != nullptr ? constant.avatar->m_Human.Get() : nullptr;
    auto clear = [&](uint32_t bit) {
        uint32_t& word = bit < 32 ? result.word0 : bit < 64 ? result.word1 : result.word2;
        word &= ~(1u << (bit % 32));
    };
    if (human == nullptr || !human->m_HasLeftHand)
        clear(vantim::kMaskLeftHandBit);
    if (human == nullptr || !human->m_HasRightHand)
        clear(vantim::kMaskRightHandBit);
    return result;
}

} // namespace

// --- evaluation buffers ---

EvaluationBuffers* CreateEvaluationBuffers(const vantim::ValueArrayConstant& constant, bool rootMotion, Allocator& allocator)
{
    return CreateEvaluationBuffers(constant, rootMotion, false, false, allocator);
}

EvaluationBuffers* CreateEvaluationBuffers(const vantim::ValueArrayConstant& constant, bool rootMotion, bool human, bool withoutSecondPose,
                                           Allocator& allocator)
{
    rootMotion = rootMotion || human;
    void* memory = allocator.Allocate(sizeof(EvaluationBuffers), alignof(EvaluationBuffers));
    if (memory == nullptr)
        return nullptr;
    EvaluationBuffers* buffers = new (memory) EvaluationBuffers();
    buffers->values = vantim::CreateValueArray(constant, allocator);
    buffers->written = vantim::CreateValueArrayMask(constant, allocator);
    if (rootMotion)
    {
        if (void* record = allocator.Allocate(sizeof(vantim::RootMotionRecord), alignof(vantim::RootMotionRecord)))
            buffers->rootMotion = new (record) vantim::RootMotionRecord();
    }
    if (human)
    {
        buffers->humanPose = NewHumanPose(allocator);
        if (!withoutSecondPose)
            buffers->secondHumanPose = NewHumanPose(allocator);
    }
    if (buffers->values == nullptr || buffers->written == nullptr || (rootMotion && buffers->rootMotion == nullptr) ||
        (human && (buffers->humanPose == nullptr || (!withoutSecondPose && buffers->secondHumanPose == nullptr))))
    {
        DestroyEvaluationBuffers(buffers, allocator);
        return nullptr;
    }
    return buffers;
}

void DestroyEvaluationBuffers(EvaluationBuffers* buffers, Allocator& allocator)
{
    if (buffers == nullptr)
        return;
    vantim::DestroyValueArray(buffers->values, allocator);
    vantim::DestroyValueArrayMask(buffers->written, allocator);
    if (buffers->rootMotion != nullptr)
        allocator.Deallocate(buffers->rootMotion);
    if (buffers->humanPose != nullptr)
        allocator.Deallocate(buffers->humanPose);
    if (buffers->secondHumanPose != nullptr)
        allocator.Deallocate(buffers->secondHumanPose);
    allocator.Deallocate(buffers);
}

void CopyEvaluationBuffers(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion)
{
    if (source.values != nullptr && destination.values != nullptr)
        vantim::CopyValueArray(*source.values, *destination.values);
    if (source.written != nullptr && destination.written != nullptr)
        vantim::CopyValueArrayMask(*destination.written, *source.written);
    if (rootMotion && source.rootMotion != nullptr && destination.rootMotion != nullptr)
        vantim::CopyRootMotionRecord(*destination.rootMotion, *source.rootMotion, true, false, kNoBodyMask);
}

void CopyEvaluationBuffers(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion, bool human, const vantim::HumanPoseMask& bodyMask)
{
    if (!human)
    {
        CopyEvaluationBuffers(source, destination, rootMotion);
        return;
    }
    if (source.values != nullptr && destination.values != nullptr)
        vantim::CopyValueArray(*source.values, *destination.values);
    if (source.written != nullptr && destination.written != nullptr)
        vantim::CopyValueArrayMask(*destination.written, *source.written);
    if (source.rootMotion != nullptr && destination.rootMotion != nullptr)
        vantim::CopyRootMotionRecord(*destination.rootMotion, *source.rootMotion, rootMotion, true, bodyMask);
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        vantim::CopyHumanPoseMasked(*destination.humanPose, *source.humanPose, bodyMask);
    if (source.secondHumanPose != nullptr && destination.secondHumanPose != nullptr)
        vantim::CopyHumanPoseMasked(*destination.secondHumanPose, *source.secondHumanPose, bodyMask);
}

// --- AnimationPlayable ---

AnimationPlayable::AnimationPlayable() : Playable(kPlayableKindAnimation) {}

AnimationPlayable::AnimationPlayable(AnimationPlayableClass playableClass) : Playable(kPlayableKindAnimation), m_Class(playableClass) {}

AnimationPlayable::~AnimationPlayable() = default;

bool AnimationPlayable::SetInput(Playable* source, int32_t index)
{
    const bool set = Playable::SetInput(source, index);
    m_InputsChanged = 1;
    return set;
}

void AnimationPlayable::ReleaseScriptInstance()
{
    m_Bound.store(0);
    Playable::ReleaseScriptInstance();
}

ScriptingClassPtr AnimationPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationPlayable;
}

bool AnimationPlayable::IsKindOf(ScriptingClassPtr klass) const
{
    return klass != nullptr && (klass == GetScriptingClass() || klass == GetAnimationScriptingClasses().animationPlayable);
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(int32_t index) const
{
    const Playable* at = this;
    for (int step = 0; step < kMaxPassThrough; ++step)
    {
        Playable* input = at->GetInput(index);
        if (input == nullptr)
            return nullptr;
        if (input->GetKind() == kPlayableKindAnimation)
            return static_cast<AnimationPlayable*>(input);
        at = input;
        index = 0;
    }
    return nullptr;
}

void AnimationPlayable::Bind(const AnimationEvaluationConstant&)
{
    m_Bound.store(1);
}

void AnimationPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->Evaluate(constant, input, output);
}

void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectClips(clips);
}

void AnimationPlayable::BindEvaluationConstant(const AnimationEvaluationConstant& constant, const EvaluationBuffers* argument)
{
    m_InputsChanged = 0;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->BindEvaluationConstant(constant, argument);
}

bool AnimationPlayable::IsTopologyDirty() const
{
    bool dirty = m_InputsChanged != 0;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            dirty = child->IsTopologyDirty() || dirty;
    return dirty;
}

void AnimationPlayable::ReleaseBindingsTree()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->ReleaseBindingsTree();
}

void AnimationPlayable::CollectClipEventRanges(dynamic_array<AnimationClipEventRange>& ranges, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectClipEventRanges(ranges, weight * GetInputWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectControllerPlayables(playables);
}

void AnimationPlayable::DestroyStateMachineBehaviours()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->DestroyStateMachineBehaviours();
}

void AnimationPlayable::RegisterUsers(Object& user)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->RegisterUsers(user);
}

bool AnimationPlayable::AnyInputQuery(const void* argument) const
{
    bool any = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            any = child->AnyInputQuery(argument) || any;
    return any;
}

bool AnimationPlayable::HasStateMachineBehaviours(Object* animator)
{
    bool any = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            any = child->HasStateMachineBehaviours(animator) || any;
    return any;
}

void AnimationPlayable::DestroyTree(MemoryLabel label)
{
    // A playable already queued for destruction is left to whoever marked
    // it. The tree is gathered first, each playable once however many
    // parents it has, and unwired before any of it is freed: no port is
    // read after the playable it names has gone.
    if ((GetLifecycleFlags() & kPlayableQueuedForDestruction) != 0)
        return;
    SetLifecycleFlags(GetLifecycleFlags() | kPlayableQueuedForDestruction);
    dynamic_array<AnimationPlayable*> tree(kMemTempAlloc);
    tree.push_back(this);
    for (size_t next = 0; next < tree.size(); ++next)
        for (int32_t i = 0; i < tree[next]->GetInputCount(); ++i)
        {
            AnimationPlayable* child = tree[next]->GetAnimationInput(i);
            if (child == nullptr || (child->GetLifecycleFlags() & kPlayableQueuedForDestruction) != 0)
                continue;
            child->SetLifecycleFlags(child->GetLifecycleFlags() | kPlayableQueuedForDestruction);
            tree.push_back(child);
        }
    for (AnimationPlayable* playable : tree)
    {
        for (int32_t i = 0; i < playable->GetInputCount(); ++i)
            if (playable->GetInput(i) != nullptr)
                Playable::Disconnect(playable, i);
        for (int32_t o = 0; o < playable->GetOutputCount(); ++o)
            if (Playable* output = playable->GetOutput(o); output != nullptr && (output->GetLifecycleFlags() & kPlayableQueuedForDestruction) != 0)
                playable->SetOutput(nullptr, o);
    }
    for (AnimationPlayable* playable : tree)
        playable->Destroy(label);
}

void AnimationPlayable::Destroy(MemoryLabel label)
{
    // The destructor empties every port that still names this playable (a
    // script's mixer between two animation playables).
    NORVA_DELETE(this, label);
}

void SetEvaluationConstantOnTree(AnimationPlayable* playable, const AnimationEvaluationConstant& constant)
{
    if (playable == nullptr)
        return;
    playable->Bind(constant);
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        SetEvaluationConstantOnTree(playable->GetAnimationInput(i), constant);
}

void ReleaseBindingsOnTree(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        ReleaseBindingsOnTree(playable->GetAnimationInput(i));
    playable->ReleaseScriptInstance();
}

// --- AnimationClipPlayable ---

AnimationClipPlayable::AnimationClipPlayable() : AnimationPlayable(kAnimationPlayableClip)
{
    SetCapabilityLocks(kLockInputs);
    // Until a state machine fills the context, windows keep the playable's
    // own speed.
    eventContext.speedMultiplier = 1.0f;
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    DestroyCursors();
}

void AnimationClipPlayable::DestroyCursors()
{
    for (vantim::StreamedClipCursor** cursor : {&m_Cursor, &m_PreviousCursor})
    {
        if (*cursor != nullptr)
            vantim::DestroyStreamedClipCursor(*cursor, m_Allocator);
        *cursor = nullptr;
    }
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip.store(clip, std::memory_order_release);
    m_Duration = clip != nullptr ? double(clip->GetLength()) : 0.0;
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frame, Playable*)
{
    if (GetPlayState() == kPlayStatePaused)
        return;
    if (m_Advanced && frame.frameId == m_LastFrameId)
        return;
    const float step = float(frame.time - frame.previousTime);
    m_PreviousTime = m_Time;
    m_Time += timeMultiplier * step;
    m_LastFrameId = frame.frameId;
    m_Advanced = true;
    SetEvaluationFlags(128);
    if (m_StartState == 1)
        m_StartState = 2;
    if (m_StartState != 0)
        return;
    if (step != 0.0f)
    {
        SetEvaluationFlags(1);
        m_StartState = 1;
    }
}

void AnimationClipPlayable::SetDuration(double)
{
    WarningString("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip");
}

void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = m_Time;
    m_Time = float(time);
}

ScriptingClassPtr AnimationClipPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationClipPlayable;
}

void AnimationClipPlayable::ReleaseScriptInstance()
{
    if (IsBound())
    {
        DestroyCursors();
        m_ClipBindings = vantim::ClipBindings();
        m_ClipConstant = nullptr;
    }
    AnimationPlayable::ReleaseScriptInstance();
}

void AnimationClipPlayable::Bind(const AnimationEvaluationConstant& constant)
{
    AnimationClip* clip = m_Clip.load(std::memory_order_acquire);
    const vantim::ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClipConstant() : nullptr;
    if ((clip == nullptr && m_Cursor != nullptr) || muscle != m_ClipConstant)
        ReleaseBindingsTree();
    if (!IsBound() && muscle != nullptr && muscle->m_Clip.Get() != nullptr)
    {
        for (uint32_t i = 0; i < constant.clipCount; ++i)
        {
            const ControllerClipEntry& entry = constant.clipEntries[i];
            if (entry.clip != clip)
                continue;
            m_ClipBindings = BindingsOfEntry(entry, m_IntegerStride);
            const uint64_t curves = constant.curveCountFromEntry != 0 ? entry.neededCurveCount : vantim::GetClipCurveCount(*muscle);
            m_ClipConstant = muscle;
            // One cursor a sample: the previous time, sampled after the
            // current one for root motion, would send a single cursor back
            // to the stream's start every frame.
            m_Cursor = vantim::CreateStreamedClipCursor(*muscle->m_Clip, uint32_t(curves), m_Allocator);
            m_PreviousCursor = vantim::CreateStreamedClipCursor(*muscle->m_Clip, uint32_t(curves), m_Allocator);
            if (m_Cursor == nullptr || m_PreviousCursor == nullptr)
            {
                DestroyCursors();
                m_ClipConstant = nullptr;
            }
            break;
        }
    }
    m_Bound.store(1, std::memory_order_seq_cst);
}

void AnimationClipPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    output.footIK |= footIK;
    EvaluationBuffers& buffers = output.buffers;
    const bool root = WithRootMotion(constant, output);
    AnimationClip* clip = m_Clip.load(std::memory_order_acquire);
    if (m_ClipConstant == nullptr || m_Cursor == nullptr || clip == nullptr || constant.valueConstant == nullptr)
    {
        if (leaveUnwritten != 0)
            vantim::ClearValueArrayMask(*buffers.written);
        else
        {
            vantim::SetValueArrayMask(*buffers.written, true);
            if (input.baseValues != nullptr)
                vantim::CopyValueArrayMasked(*input.baseValues, *buffers.values, *buffers.written);
        }
        ResetRootMotionOf(constant, output);
        ResetHumanPosesOf(constant, buffers);
        return;
    }
    const vantim::ClipMuscleConstant& muscle = *m_ClipConstant;
    VantimAllocator temporary(kMemTempAlloc);
    const float length = clip->GetDuration();
    vantim::ClipSampleRequest request;
    request.normalizedTime = length != 0.0f ? m_Time / length : 0.0f;
    request.previousNormalizedTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
    request.speed = speed;
    request.mirror = mirror;
    request.extraCycleOffset = cycleOffset;
    request.absoluteMotion = constant.requestFlag;
    request.startRelative = 1;
    const bool negative = request.normalizedTime < 0.0f;
    const float offset = muscle.m_CycleOffset + cycleOffset;

    vantim::ClipSampleBuffer* current = vantim::CreateClipSampleBuffer(muscle, temporary);
    if (current == nullptr)
        return;
    float position = 0.0f, cycles = 0.0f;
    const float clipTime =
        vantim::ComputeClipTime(muscle.m_LoopTime, position, cycles, negative, request.normalizedTime, muscle.m_StartTime, muscle.m_StopTime, offset, speed);
    vantim::SampleMuscleClip(muscle, clipTime, *m_Cursor, *current);

    if (root)
    {
        vantim::ClipSampleBuffer* previous = vantim::CreateClipSampleBuffer(muscle, temporary);
        if (previous != nullptr)
        {
            float previousPosition = 0.0f, previousCycles = 0.0f;
            const float previousTime = vantim::ComputeClipTime(muscle.m_LoopTime, previousPosition, previousCycles, negative, request.previousNormalizedTime,
                                                               muscle.m_StartTime, muscle.m_StopTime, offset, speed);
            vantim::SampleMuscleClip(muscle, previousTime, *m_PreviousCursor, *previous);
            request.startRelative = requestFlag;
            vantim::ComputeClipRootMotion(muscle, request, *previous, *current, *buffers.rootMotion, constant.isHuman != 0);
            vantim::DestroyClipSampleBuffer(previous, temporary);
        }
    }

    const vantim::ValueArray* defaults = leaveUnwritten == 0 && input.baseValues != nullptr ? input.baseValues : constant.defaultValues;
    vantim::ValueArray* ownDefaults = nullptr;
    if (defaults == nullptr)
        defaults = ownDefaults = vantim::CreateValueArray(*constant.valueConstant, temporary);
    if (defaults != nullptr)
        vantim::WriteClipValues(*defaults, *current, m_ClipBindings, m_IntegerStride, *buffers.values, *buffers.written, leaveUnwritten == 0);

    const bool loopBlend = muscle.m_LoopTime && muscle.m_LoopBlend;
    vantim::ValueArray* start = nullptr;
    vantim::ValueArray* stop = nullptr;
    vantim::ValueArray* reference = nullptr;
    if (input.additive != 0 || loopBlend)
    {
        start = vantim::CreateValueArray(*constant.valueConstant, temporary);
        stop = vantim::CreateValueArray(*constant.valueConstant, temporary);
        reference = vantim::CreateValueArray(*constant.valueConstant, temporary);
        if (start != nullptr && stop != nullptr && reference != nullptr)
            vantim::WriteClipDeltaValues(muscle, m_ClipBindings, *buffers.written, *start, *stop, *reference);
    }

    if (root && WithHuman(constant, buffers))
        ComputeHumanOutput(muscle, request, *current, input.additive != 0, buffers);
    else if (root && constant.isHuman == 0 && HasGenericRootMotionNode(constant))
    {
        vantim::RootMotionRecord& record = *buffers.rootMotion;
        if (input.additive != 0)
            vantim::ResetRootMotionRecord(record);
        else
        {
            if (loopBlend && start != nullptr && stop != nullptr)
            {
                ExtractGenericRootMotion(constant, record.motionStart, *start, temporary);
                ExtractGenericRootMotion(constant, record.motionStop, *stop, temporary);
            }
            ExtractGenericRootMotion(constant, record.motion, *buffers.values, temporary);
        }
    }
    if (root)
    {
        vantim::RootMotionRecord& record = *buffers.rootMotion;
        if (input.additive != 0)
            vantim::ResetRootMotionRecord(record);
        const int32_t gravity = constant.gravityWeightIndex;
        if (gravity >= 0 && uint32_t(gravity) < buffers.values->m_FloatValues.size() && buffers.written->m_FloatValues[uint32_t(gravity)])
            record.gravityWeight = buffers.values->m_FloatValues[uint32_t(gravity)];
        else if (constant.isHuman != 0 || constant.hasGenericRootMotion != 0)
            record.gravityWeight = muscle.m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            record.gravityWeight = 1.0f;
        // Velocities times the clip's own delta time are the distances moved
        // this step; the Animator divides the blended result by its step, so
        // the clip's motion comes out the same at every frame rate.
        if (input.stepInput == nullptr || input.stepInput->velocitiesPerSecond == 0)
        {
            const float dt = record.deltaTime;
            record.linearVelocity = {record.linearVelocity.x * dt, record.linearVelocity.y * dt, record.linearVelocity.z * dt, record.linearVelocity.w};
            record.angularVelocity = {record.angularVelocity.x * dt, record.angularVelocity.y * dt, record.angularVelocity.z * dt,
                                      record.angularVelocity.w};
        }
        if (input.stepInput != nullptr && input.stepInput->targetBodyPart != -1)
            ComputeMatchTarget(muscle, request, *input.stepInput, constant, record);
    }

    if (start != nullptr && stop != nullptr && reference != nullptr)
    {
        if (input.additive != 0)
            vantim::SubtractValueArrayReference(*reference, *buffers.values, *buffers.written);
        if (loopBlend)
            vantim::ApplyLoopBlend(*start, *stop, *buffers.values, *buffers.written, position);
    }
    vantim::DestroyValueArray(start, temporary);
    vantim::DestroyValueArray(stop, temporary);
    vantim::DestroyValueArray(reference, temporary);
    vantim::DestroyValueArray(ownDefaults, temporary);
    vantim::DestroyClipSampleBuffer(current, temporary);
}

void AnimationClipPlayable::ComputeMatchTarget(const vantim::ClipMuscleConstant& muscle, const vantim::ClipSampleRequest& request,
                                               const vantim::AvatarStepInput& stepInput, const AnimationEvaluationConstant& constant,
                                               vantim::RootMotionRecord& record)
{
    VantimAllocator temporary(kMemTempAlloc);
    vantim::ClipSampleBuffer* samples = vantim::CreateClipSampleBuffer(muscle, temporary);
    if (samples == nullptr)
        return;
    vantim::ClipSampleRequest at = request;
    at.normalizedTime = stepInput.targetNormalizedTime;
    at.previousNormalizedTime = stepInput.targetNormalizedTime;
    at.absoluteMotion = 1;
    float position = 0.0f, cycles = 0.0f;
    const float time = vantim::ComputeClipTime(muscle.m_LoopTime, position, cycles, at.normalizedTime < 0.0f, at.normalizedTime, muscle.m_StartTime,
                                               muscle.m_StopTime, muscle.m_CycleOffset + cycleOffset, speed);
    vantim::SampleMuscleClip(muscle, time, *m_Cursor, *samples);
    vantim::RootMotionRecord targetRecord;
    vantim::ComputeClipRootMotion(muscle, at, *samples, *samples, targetRecord, constant.isHuman != 0);
    vantim::xform target = targetRecord.motion;
    const int32_t part = stepInput.targetBodyPart;
    if (constant.isHuman != 0 && part >= 1 && part <= 5)
    {
        // Body root (1) or a goal (2 to 5) at the target time, carried by that time's motion.
        vantim::HumanPose pose;
        vantim::InitHumanPose(pose);
        vantim::ComputeClipHumanPose(muscle, at, *samples, targetRecord, pose);
        target = vantim::Compose(target, part == 1 ? pose.m_RootX : pose.m_GoalArray[part - 2].m_X);
    }
    record.target = vantim::Relative(record.motion, target);
    vantim::DestroyClipSampleBuffer(samples, temporary);
}

void AnimationClipPlayable::ComputeHumanOutput(const vantim::ClipMuscleConstant& muscle, const vantim::ClipSampleRequest& request,
                                               const vantim::ClipSampleBuffer& samples, bool additive, EvaluationBuffers& buffers)
{
    vantim::HumanPose& pose = *buffers.humanPose;
    const vantim::RootMotionRecord& record = *buffers.rootMotion;
    vantim::ComputeClipHumanPose(muscle, request, samples, record, pose);
    if (additive)
    {
        // An additive clip adds its difference from its own reference pose.
        vantim::HumanPose reference;
        vantim::InitHumanPose(reference);
        if (muscle.m_ValueArrayReferencePose.size() > 0)
            vantim::HumanPoseFromValues(muscle, muscle.m_ValueArrayReferencePose.begin(), muscle.m_ValueArrayReferencePose.size(), reference);
        else
            vantim::HumanPoseFromDeltaStart(muscle, reference);
        if (muscle.m_Mirror)
            vantim::MirrorHumanPose(reference);
        pose.m_RootX = vantim::Compose(record.motion, pose.m_RootX);
        vantim::RelativeHumanPose(pose, pose, reference);
        for (vantim::HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = vantim::IdentityXform();
    }
    if (buffers.secondHumanPose != nullptr)
        vantim::CopyHumanPose(*buffers.secondHumanPose, pose, false);
}

void AnimationClipPlayable::CollectClipEventRanges(dynamic_array<AnimationClipEventRange>& ranges, float weight)
{
    AnimationClip* clip = m_Clip.load(std::memory_order_acquire);
    const bool flagged = (m_EvaluationFlags & (kClipFirstMovingFrame | kClipClampAtExitTime)) != 0;
    if (m_StartState != 0 && clip != nullptr && m_ClipConstant != nullptr && !clip->m_Events.empty() && (weight > 0.0f || flagged))
    {
        const vantim::ClipMuscleConstant& muscle = *m_ClipConstant;
        AnimationClipEventRange range;
        range.clip = clip;
        range.eventContext = eventContext;
        range.clipInstanceID = clip->GetInstanceID();
        range.weight = weight;
        range.speed = speed * eventContext.speedMultiplier;

        // The clip's length as SetClip took it on the main thread: this may
        // run in an evaluation job.
        const float length = m_Duration != 0.0 ? float(m_Duration) : 1.0f;
        const float offset = muscle.m_CycleOffset + cycleOffset;
        const bool negative = m_Time < 0.0f;
        float position = 0.0f, previousCycles = 0.0f, currentCycles = 0.0f;
        float previous = vantim::ComputeClipTime(muscle.m_LoopTime, position, previousCycles, negative, m_PreviousTime / length, muscle.m_StartTime,
                                                 muscle.m_StopTime, offset, speed);
        float current =
            vantim::ComputeClipTime(muscle.m_LoopTime, position, currentCycles, negative, m_Time / length, muscle.m_StartTime, muscle.m_StopTime, offset, speed);
        // A loop crossed within the frame lengthens the window by whole
        // lengths, so the events past the loop point are not skipped.
        if (currentCycles > previousCycles && range.speed > 0.0f)
            current += length * (currentCycles - previousCycles);
        else if (currentCycles < previousCycles && range.speed < 0.0f)
            current -= length * (previousCycles - currentCycles);

        if ((m_EvaluationFlags & kClipFirstMovingFrame) != 0)
        {
            // The window of the first moving frame includes its start.
            previous += range.speed > 0.0f ? -0.000001f : 0.000001f;
        }
        else if ((m_EvaluationFlags & kClipClampAtExitTime) != 0 && muscle.m_LoopTime && exitTimeSource != nullptr)
        {
            float exitCycles = 0.0f;
            float exitTime = vantim::ComputeClipTime(true, position, exitCycles, false, exitTimeSource->normalizedExitTime, muscle.m_StartTime,
                                                     muscle.m_StopTime, 0.0f, 1.0f);
            if (position == 0.0f && exitTimeSource->normalizedExitTime > 0.0f)
                exitTime += length;
            exitTime += exitTimeSource->offsetInSeconds != 0 ? exitTimeSource->offset : exitTimeSource->offset * length;
            if (exitTime <= current)
            {
                current = exitTime;
                if (previous > exitTime)
                    previous = exitTime;
            }
        }
        range.previousTime = previous;
        range.time = current;
        ranges.push_back(range);
    }
    AnimationPlayable::CollectClipEventRanges(ranges, weight);
}

void FireClipEventRange(const AnimationClipEventRange& range, Norva::Component& component)
{
    // The window names its clip by pointer and instance ID: fire only while
    // the two still agree.
    if (range.clip == nullptr || range.clipInstanceID == kInstanceIDNone || FindObjectByInstanceID(range.clipInstanceID) != range.clip)
        return;
    AnimatorClipInfo clipInfo;
    clipInfo.clipInstanceID = range.clipInstanceID;
    clipInfo.weight = range.weight;
    range.clip->FireEventsBetween(component, &range.eventContext, &clipInfo, std::signbit(range.speed), range.previousTime, range.time);
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (AnimationClip* clip = m_Clip.load(std::memory_order_acquire))
        clips.push_back(clip);
    AnimationPlayable::CollectClips(clips);
}

Object* AnimationClipPlayable::GetSourceObject() const
{
    return m_Clip.load(std::memory_order_acquire);
}

// --- AnimationMixerPlayable ---

ScriptingClassPtr AnimationMixerPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationMixerPlayable;
}

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    FreeBlendScratch();
}

void AnimationMixerPlayable::FreeBlendScratch()
{
    vantim::DestroyValueArrayWeight(m_Sums, m_Allocator);
    DestroyEvaluationBuffers(m_Scratch, m_Allocator);
    m_Sums = nullptr;
    m_Scratch = nullptr;
    m_ScratchLayout = nullptr;
    m_ScratchEntries = nullptr;
    m_ScratchEntryCount = 0;
    m_ScratchShape = 0;
}

void AnimationMixerPlayable::Bind(const AnimationEvaluationConstant& constant)
{
    // A new binding may bring a new layout, even at the old one's address.
    FreeBlendScratch();
    AnimationPlayable::Bind(constant);
}

bool AnimationMixerPlayable::PrepareBlendScratch(const AnimationEvaluationConstant& constant, bool root, bool human)
{
    const vantim::ValueArrayConstant& layout = *constant.valueConstant;
    const uint8_t shape = uint8_t((root ? 1 : 0) | (human ? 2 : 0) | (constant.skipHumanOutput != 0 ? 4 : 0));
    if (m_Scratch != nullptr && m_ScratchLayout == &layout && m_ScratchEntries == layout.m_ValueArray.begin() &&
        m_ScratchEntryCount == layout.m_ValueArray.count && m_ScratchShape == shape)
        return true;
    FreeBlendScratch();
    m_Sums = vantim::CreateValueArrayWeight(layout, m_Allocator);
    m_Scratch = CreateEvaluationBuffers(layout, root, human, constant.skipHumanOutput != 0, m_Allocator);
    if (m_Sums == nullptr || m_Scratch == nullptr)
    {
        FreeBlendScratch();
        return false;
    }
    m_ScratchLayout = &layout;
    m_ScratchEntries = layout.m_ValueArray.begin();
    m_ScratchEntryCount = layout.m_ValueArray.count;
    m_ScratchShape = shape;
    return true;
}

void AnimationMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    // The inputs that take part are the connected ones of positive weight.
    const int32_t inputCount = GetInputCount();
    int32_t activeCount = 0;
    int32_t firstActive = -1;
    for (int32_t i = 0; i < inputCount; ++i)
        if (GetInput(i) != nullptr && GetInputWeight(i) > 0.0f && activeCount++ == 0)
            firstActive = i;
    EvaluationBuffers& buffers = output.buffers;
    const bool root = WithRootMotion(constant, output);
    if (activeCount == 0)
    {
        vantim::ClearValueArrayMask(*buffers.written);
        ResetRootMotionOf(constant, output);
        ResetHumanPosesOf(constant, buffers);
        return;
    }
    const bool human = WithHuman(constant, buffers);
    if (activeCount == 1 && GetInputWeight(firstActive) == 1.0f)
    {
        if (AnimationPlayable* only = GetAnimationInput(firstActive))
            only->Evaluate(constant, input, output);
        return;
    }
    if (constant.valueConstant == nullptr)
        return;
    vantim::ClearValueArrayMask(*buffers.written);
    if (root)
        vantim::ClearRootMotionRecordForBlend(*buffers.rootMotion);
    if (human)
    {
        vantim::ZeroHumanPose(*buffers.humanPose);
        if (buffers.secondHumanPose != nullptr)
            vantim::ZeroHumanPose(*buffers.secondHumanPose);
    }
    if (!PrepareBlendScratch(constant, root, human))
        return;
    // The sums need no reset: a value's first written input sets its sum.
    vantim::ValueArrayWeight& sums = *m_Sums;
    EvaluationBuffers& scratch = *m_Scratch;
    const vantim::HumanPoseMask& bodyMask = input.bodyMask != nullptr ? *input.bodyMask : kNoBodyMask;
    float total = 0.0f;
    for (int32_t i = firstActive; i < inputCount; ++i)
    {
        if (GetInput(i) == nullptr)
            continue;
        const float weight = GetInputWeight(i);
        AnimationPlayable* playable = weight > 0.0f ? GetAnimationInput(i) : nullptr;
        if (playable == nullptr)
            continue;
        total += weight;
        AnimationEvaluationOutput child;
        child.buffers = scratch;
        playable->Evaluate(constant, input, child);
        output.footIK |= child.footIK;
        vantim::AccumulateValueArray(*buffers.values, sums, *buffers.written, *scratch.values, *scratch.written, weight);
        if (root)
            vantim::AccumulateRootMotionRecord(*buffers.rootMotion, *scratch.rootMotion, constant.hasGenericRootMotion != 0, constant.isHuman != 0, bodyMask,
                                               weight);
        if (human)
        {
            vantim::AccumulateHumanPose(*buffers.humanPose, *scratch.humanPose, weight);
            if (buffers.secondHumanPose != nullptr)
                vantim::AccumulateHumanPose(*buffers.secondHumanPose, scratch.secondHumanPose != nullptr ? *scratch.secondHumanPose : *scratch.humanPose,
                                            weight);
        }
    }
    vantim::FinishValueArrayBlend(*buffers.values, *buffers.written, sums, input.additive != 0 ? nullptr : constant.defaultValues);
    if (root)
        vantim::NormalizeRootMotionRecord(*buffers.rootMotion, constant.hasGenericRootMotion != 0, constant.isHuman != 0, bodyMask, total);
    if (human)
    {
        vantim::FinishHumanPoseBlend(*buffers.humanPose, total);
        if (buffers.secondHumanPose != nullptr)
            vantim::FinishHumanPoseBlend(*buffers.secondHumanPose, total);
    }
}

// --- AnimationLayerMixerPlayable ---

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeLayerBuffers();
}

void AnimationLayerMixerPlayable::FreeLayerBuffers()
{
    for (EvaluationBuffers* buffers : m_LayerBuffers)
        DestroyEvaluationBuffers(buffers, m_Allocator);
    m_LayerBuffers.clear();
}

bool AnimationLayerMixerPlayable::SetInput(Playable* source, int32_t index)
{
    const bool set = AnimationPlayable::SetInput(source, index);
    if (set)
        m_LayerSettings.resize_filled(size_t(GetInputCount()), LayerMixerSettings());
    return set;
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationLayerMixerPlayable;
}

void AnimationLayerMixerPlayable::ReleaseScriptInstance()
{
    if (IsBound())
        FreeLayerBuffers();
    AnimationPlayable::ReleaseScriptInstance();
}

void AnimationLayerMixerPlayable::CollectClipEventRanges(dynamic_array<AnimationClipEventRange>& ranges, float weight)
{
    // A layer that adds nothing to the pose fires none of its events.
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float layerWeight = weight * GetInputWeight(i);
        if (!(layerWeight > 0.0f))
            continue;
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectClipEventRanges(ranges, layerWeight);
    }
}

LayerMixerSettings* AnimationLayerMixerPlayable::GetLayerSettings(int32_t index)
{
    return index >= 0 && size_t(index) < m_LayerSettings.size() ? &m_LayerSettings[size_t(index)] : nullptr;
}

const EvaluationBuffers* AnimationLayerMixerPlayable::GetLayerBuffers(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerBuffers.size() ? m_LayerBuffers[size_t(index)] : nullptr;
}

void AnimationLayerMixerPlayable::Bind(const AnimationEvaluationConstant& constant)
{
    if (!IsBound() && constant.valueConstant != nullptr)
    {
        if (m_LayerBuffers.size() != size_t(GetInputCount()))
        {
            FreeLayerBuffers();
            for (int32_t i = 0; i < GetInputCount(); ++i)
                m_LayerBuffers.push_back(CreateEvaluationBuffers(*constant.valueConstant, constant.hasGenericRootMotion != 0 || constant.isHuman != 0,
                                                                 constant.isHuman != 0, constant.skipHumanOutput != 0, m_Allocator));
        }
        if (constant.defaultValues != nullptr)
            for (EvaluationBuffers* buffers : m_LayerBuffers)
                if (buffers != nullptr)
                    vantim::CopyValueArray(*constant.defaultValues, *buffers->values);
    }
    m_Bound.store(1);
}

void AnimationLayerMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    const int32_t layers = GetInputCount();
    // Without its buffers (not bound, or out of memory) the mixer writes nothing.
    if (layers == 0 || m_LayerBuffers.size() != size_t(layers) || m_LayerSettings.size() != size_t(layers))
    {
        vantim::ClearValueArrayMask(*output.buffers.written);
        ResetRootMotionOf(constant, output);
        ResetHumanPosesOf(constant, output.buffers);
        return;
    }
    for (EvaluationBuffers* buffers : m_LayerBuffers)
        if (buffers == nullptr)
            return;
    const bool root = WithRootMotion(constant, output);
    const vantim::ValueArray* base = m_LayerBuffers[0]->values;
    if (layers == 1)
    {
        AnimationPlayable* child = GetAnimationInput(0);
        if (child == nullptr)
            return;
        const LayerMixerSettings& settings = m_LayerSettings[0];
        AnimationEvaluationInput childInput = input;
        childInput.additive = settings.additive;
        childInput.bodyMask = settings.bodyMask != nullptr ? settings.bodyMask : input.bodyMask;
        childInput.baseValues = base;
        child->Evaluate(constant, childInput, output);
        if (settings.valueMask != nullptr)
            vantim::AndValueArrayMask(*output.buffers.written, *settings.valueMask);
        const vantim::HumanPoseMask bodyMask = childInput.bodyMask != nullptr ? *childInput.bodyMask : vantim::FullHumanPoseMask();
        if (WithHuman(constant, output.buffers))
            vantim::MaskHumanPose(*output.buffers.humanPose, bodyMask);
        CopyEvaluationBuffers(output.buffers, *m_LayerBuffers[0], root, WithHuman(constant, output.buffers), bodyMask);
        return;
    }
    vantim::SetValueArrayMask(*output.buffers.written, true);
    ResetRootMotionOf(constant, output);
    ResetHumanPosesOf(constant, output.buffers);
    const bool human = WithHuman(constant, output.buffers);
    for (int32_t i = 0; i < layers; ++i)
    {
        const float w = GetInputWeight(i);
        AnimationPlayable* child = GetAnimationInput(i);
        if (!(w > 0.0f) || child == nullptr)
            continue;
        const LayerMixerSettings& settings = m_LayerSettings[size_t(i)];
        AnimationEvaluationInput childInput = input;
        childInput.additive = settings.additive;
        childInput.bodyMask = settings.bodyMask != nullptr ? settings.bodyMask : input.bodyMask;
        childInput.baseValues = base;
        AnimationEvaluationOutput layerOutput;
        layerOutput.buffers = *m_LayerBuffers[size_t(i)];
        child->Evaluate(constant, childInput, layerOutput);
        output.footIK |= layerOutput.footIK;
        if (settings.valueMask != nullptr)
            vantim::AndValueArrayMask(*layerOutput.buffers.written, *settings.valueMask);
        if (constant.defaultValues != nullptr)
            vantim::BlendValueArrayLayer(*constant.defaultValues, *layerOutput.buffers.values, *layerOutput.buffers.written, settings.additive != 0,
                                         *output.buffers.values, *output.buffers.written, w);
        if (root && settings.additive == 0 && layerOutput.buffers.rootMotion != nullptr)
            vantim::LerpRootMotionRecord(*output.buffers.rootMotion, *layerOutput.buffers.rootMotion,
                                         constant.hasGenericRootMotion != 0 && settings.rootMotion != 0, constant.isHuman != 0,
                                         childInput.bodyMask != nullptr ? *childInput.bodyMask : kNoBodyMask, w);
        if (human && layerOutput.buffers.humanPose != nullptr)
        {
            const vantim::HumanPoseMask mask = LayerBodyMask(constant, childInput.bodyMask);
            auto blend = [&](vantim::HumanPose& destination, const vantim::HumanPose& source) {
                if (settings.additive != 0)
                    vantim::AddHumanPoseMasked(destination, source, mask, w);
                else
                    vantim::OverrideHumanPose(destination, source, mask, w);
            };
            blend(*output.buffers.humanPose, *layerOutput.buffers.humanPose);
            if (output.buffers.secondHumanPose != nullptr && vantim::HumanPoseMaskBit(mask, vantim::kMaskRootBit))
                blend(*output.buffers.secondHumanPose,
                      layerOutput.buffers.secondHumanPose != nullptr ? *layerOutput.buffers.secondHumanPose : *layerOutput.buffers.humanPose);
        }
    }
    vantim::InvertValueArrayMask(*output.buffers.written);
}

// --- AnimationPosePlayable ---

AnimationPosePlayable::~AnimationPosePlayable()
{
    DestroyEvaluationBuffers(m_Pose, m_Allocator);
}

void AnimationPosePlayable::ReleaseScriptInstance()
{
    if (IsBound())
    {
        DestroyEvaluationBuffers(m_Pose, m_Allocator);
        m_Pose = nullptr;
    }
    AnimationPlayable::ReleaseScriptInstance();
}

void AnimationPosePlayable::Bind(const AnimationEvaluationConstant& constant)
{
    if (!IsBound() && m_Pose == nullptr && constant.valueConstant != nullptr)
        m_Pose = CreateEvaluationBuffers(*constant.valueConstant, constant.hasGenericRootMotion != 0 || constant.isHuman != 0, constant.isHuman != 0,
                                         constant.skipHumanOutput != 0, m_Allocator);
    m_Bound.store(1);
}

void AnimationPosePlayable::BindEvaluationConstant(const AnimationEvaluationConstant& constant, const EvaluationBuffers* source)
{
    if (capturePending != 0 && m_Pose != nullptr && source != nullptr)
    {
        CopyEvaluationBuffers(*source, *m_Pose, constant.hasGenericRootMotion != 0 || constant.isHuman != 0, constant.isHuman != 0,
                              vantim::FullHumanPoseMask());
        capturePending = 0;
    }
    AnimationPlayable::BindEvaluationConstant(constant, source);
}

void AnimationPosePlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    if (m_Pose == nullptr)
    {
        vantim::ClearValueArrayMask(*output.buffers.written);
        ResetRootMotionOf(constant, output);
        ResetHumanPosesOf(constant, output.buffers);
        return;
    }
    CopyEvaluationBuffers(*m_Pose, output.buffers, WithRootMotion(constant, output), WithHuman(constant, output.buffers),
                          input.bodyMask != nullptr ? *input.bodyMask : vantim::FullHumanPoseMask());
}
