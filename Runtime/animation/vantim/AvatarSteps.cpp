/*
 * Carries out the avatar part of a frame in steps that share the work pose, the frame state and
 * the retarget scratch. A human pose is read from clip values through a slot-to-curve table, root
 * motion yields a new body or avatar transform, the pose is solved onto the human rig in the
 * scratch, goals are applied with IK, and the rig is written to the avatar skeleton. Foot
 * transforms and the pivot stay in the frame state for the next evaluation. The human steps return
 * without effect when a skeleton or buffer they depend on is absent.
 */
#include "Runtime/animation/vantim/AvatarSteps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/animation/vantim/HumanSolvers.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
// Each constant is the first slot of a group, and groups follow one another without gaps: a
// transform takes 7 slots (3 position, 4 rotation), so the root fills 7 to 13 and goals start at
// 14. FillHumanPose depends on this order.
constexpr uint32_t kRootSlot = 7;
constexpr uint32_t kFirstGoalSlot = 14;
constexpr uint32_t kFirstMuscleSlot = 42;
constexpr uint32_t kFirstLeftHandSlot = 94;
constexpr uint32_t kFirstRightHandSlot = 114;
constexpr uint32_t kFirstTDoFSlot = 134;

// Below these speeds (units and radians per second) a planted foot stays
// where it was; above the upper ones it catches up twice as fast.
constexpr float kFootStillSpeed = 0.1f;
constexpr float kFootFastSpeed = 1.0f;
constexpr float kFootStillTurn = 0.17453292f;
constexpr float kFootFastTurn = 1.7453293f;

// Shared by both pose readers, which differ only in where a slot's number comes from. The second
// argument of read is the value for a slot without a curve.
template<class Read>
void FillHumanPose(Read&& read, HumanPose& pose)
{
    auto readXform = [&](uint32_t slot, xform& x) {
        x.t = {read(slot, 0.0f), read(slot + 1, 0.0f), read(slot + 2, 0.0f), 0.0f};
        // Only the last component defaults to 1, so a rotation without any curves becomes the
        // identity instead of a zero quaternion that cannot be normalized.
        x.q = NormalizeQuaternion({read(slot + 3, 0.0f), read(slot + 4, 0.0f), read(slot + 5, 0.0f), read(slot + 6, 1.0f)});
    };
    readXform(kRootSlot, pose.m_RootX);
    pose.m_RootX.s = {1.0f, 1.0f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < uint32_t(kHumanGoalCount); ++i)
        readXform(kFirstGoalSlot + 7 * i, pose.m_GoalArray[i].m_X);
    for (uint32_t k = 0; k < uint32_t(kHumanDoFCount); ++k)
        pose.m_DoFArray[k] = read(kFirstMuscleSlot + k, 0.0f);
    for (uint32_t k = 0; k < uint32_t(kHandDoFCount); ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = read(kFirstLeftHandSlot + k, 0.0f);
        pose.m_RightHandPose.m_DoFArray[k] = read(kFirstRightHandSlot + k, 0.0f);
    }
    for (uint32_t k = 0; k < uint32_t(kTDoFCount); ++k)
    {
        const uint32_t slot = kFirstTDoFSlot + 3 * k;
        pose.m_TDoFArray[k] = {read(slot, 0.0f), read(slot + 1, 0.0f), read(slot + 2, 0.0f), 0.0f};
    }
}

// Slots past the end of the table count as unmapped, the same as a stored -1.
int32_t SlotCurve(const ClipMuscleConstant& clip, uint32_t slot)
{
    return slot < clip.m_IndexArray.capacity() ? clip.m_IndexArray[slot] : -1;
}

float3 Scale3ByVector(const float3& a, const float3& s)
{
    return {a.x * s.x, a.y * s.y, a.z * s.z, 0.0f};
}

// Obtained as the identity expressed relative to x.
xform InverseXform(const xform& x)
{
    return Relative(x, IdentityXform());
}

// 2 atan of each vector lane over w: the three angles of a rotation.
float3 RotationAngles(const float4& q)
{
    const float w = q.w == 0.0f ? 1e-30f : q.w;
    return {2.0f * PolyAtan(q.x / w), 2.0f * PolyAtan(q.y / w), 2.0f * PolyAtan(q.z / w), 0.0f};
}

float StepHalfAngleTangent(float a)
{
    constexpr float kPi = 3.14159265f;
    a = std::copysign(std::fmod(std::fabs(a) + kPi, 2.0f * kPi) - kPi, a);
    // The limit lies just short of pi/2, where the cosine reaches zero and the tangent has no
    // finite value.
    const float half = std::fmin(std::fmax(a * 0.5f, -1.5707954f), 1.5707954f);
    float sine, cosine;
    PolySinCos(half, sine, cosine);
    return sine / cosine;
}

// Undoes RotationAngles by putting half-angle tangents over w = 1. An angle of pi/2 about z gives
// (0, 0, 1, 1), which normalizes to (0, 0, 0.7071, 0.7071).
float4 RotationFromAngles(const float3& r)
{
    return NormalizeQuaternion({StepHalfAngleTangent(r.x), StepHalfAngleTangent(r.y), StepHalfAngleTangent(r.z), 1.0f});
}

// With limits 0.1 and 1.0, a speed of 0.1 gives 0, 0.5 stays 0.5, 1.0 stays 1.0 and 1.2 becomes
// 2.4. The result jumps at both limits.
float LimitFootSpeed(float speed, float still, float fast)
{
    if (speed <= still)
        return 0.0f;
    return speed > fast ? 2.0f * speed : speed;
}

// Steps that pass this check dereference the human, its skeleton and both human poses without
// further tests.
bool HumanStepsApply(const AvatarConstant& constant, const AvatarEvaluationBuffers& buffers)
{
    return AvatarHasHumanSkeleton(constant) && buffers.humanPose != nullptr && buffers.workPose != nullptr;
}

bool ScratchReady(const HumanRetargetScratch& scratch)
{
    return scratch.pose[0] != nullptr && scratch.pose[1] != nullptr && scratch.pose[2] != nullptr;
}
} // namespace

void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t valueCount, HumanPose& pose)
{
    FillHumanPose(
        [&](uint32_t slot, float unmapped) {
            // A curve index beyond the sampled values is treated as unmapped, so a short sample
            // buffer is not read past its end.
            const int32_t curve = SlotCurve(clip, slot);
            return curve >= 0 && uint32_t(curve) < valueCount ? values[curve] : unmapped;
        },
        pose);
}

// Same slot mapping as HumanPoseFromValues, but each number is the start value stored with the
// curve's delta.
void HumanPoseFromDeltaStart(const ClipMuscleConstant& clip, HumanPose& pose)
{
    FillHumanPose(
        [&](uint32_t slot, float unmapped) {
            const int32_t curve = SlotCurve(clip, slot);
            return curve >= 0 && uint32_t(curve) < clip.m_ValueArrayDelta.size() ? clip.m_ValueArrayDelta[uint32_t(curve)].m_Start : unmapped;
        },
        pose);
}

void LoopBlendHumanPose(HumanPose& pose, const ClipMuscleConstant& clip, float u)
{
    ScaleHumanPose(pose, clip.m_DeltaPose, u);
}

// The order matters: loop correction and mirroring work on the pose as sampled, with goals still
// relative to the root. Only then is the root replaced by the record's body root and each goal
// composed onto it, so neither earlier change touches the record's root.
void ComputeClipHumanPose(const ClipMuscleConstant& clip, const ClipSampleRequest& request, const ClipSampleBuffer& currentSamples,
                          const RootMotionRecord& record, HumanPose& pose)
{
    HumanPoseFromValues(clip, currentSamples.values, currentSamples.count, pose);
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        float position = 0.0f, cycles = 0.0f;
        // Only the position within the cycle is used, as the share of the clip's delta pose to
        // blend in.
        ComputeClipTime(true, position, cycles, request.normalizedTime < 0.0f, request.normalizedTime, 0.0f, 1.0f,
                        clip.m_CycleOffset + request.extraCycleOffset, request.speed);
        HumanPose blend;
        InitHumanPose(blend);
        LoopBlendHumanPose(blend, clip, position);
        ComposeHumanPose(pose, pose, blend);
    }
    // The two mirror settings cancel out: a mirrored clip played with a mirror request comes out
    // unmirrored.
    if (clip.m_Mirror != (request.mirror != 0))
        MirrorHumanPose(pose);
    pose.m_RootX = record.bodyRoot;
    for (HumanGoal& goal : pose.m_GoalArray.elements)
        goal.m_X = Compose(pose.m_RootX, goal.m_X);
}

float3 RootMotionDeltaPosition(const RootMotionRecord& record)
{
    return {record.linearVelocity.x * record.deltaTime, record.linearVelocity.y * record.deltaTime, record.linearVelocity.z * record.deltaTime, 0.0f};
}

// Treats angular velocity times delta time as an axis whose length is the angle. A velocity of (0,
// pi, 0) over 0.5 seconds gives an angle of pi/2 and the quaternion (0, 0.7071, 0, 0.7071).
float4 RootMotionDeltaRotation(const RootMotionRecord& record)
{
    const float3 axis = {record.angularVelocity.x * record.deltaTime, record.angularVelocity.y * record.deltaTime,
                         record.angularVelocity.z * record.deltaTime, 0.0f};
    const float angle = Length3(axis);
    // Written as a negated test so that a NaN length also returns the identity, as zero does.
    if (!(angle > 0.0f))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    float sine, cosine;
    PolySinCos(angle * 0.5f, sine, cosine);
    // Dividing by the angle normalizes the axis in the same multiplication that applies the sine.
    const float s = sine / angle;
    return {axis.x * s, axis.y * s, axis.z * s, cosine};
}

xform RootMotionDeltaXform(const RootMotionRecord& record)
{
    xform delta;
    delta.t = RootMotionDeltaPosition(record);
    delta.q = RootMotionDeltaRotation(record);
    delta.s = {1.0f, 1.0f, 1.0f, 1.0f};
    return delta;
}

// The reverse of RootMotionDeltaXform for translation and rotation. With a zero delta time no rate
// exists, so the linear velocity becomes zero.
void SetVelocitiesFromDelta(RootMotionRecord& record, const xform& delta)
{
    const float dt = record.deltaTime;
    record.linearVelocity = dt != 0.0f ? float4{delta.t.x / dt, delta.t.y / dt, delta.t.z / dt, 0.0f} : float4{};
    SetAngularVelocityFromDelta(record, delta.q);
}

// Corrects the step so that the foot pivot remembered from the last evaluation stays in place,
// then stores the resulting body transform in scratch.bodyX. The avatar transform itself is only
// read. The corrected linear velocity is written back to the record, where IntegrateRootMotion
// picks it up if it runs afterwards.
void IntegrateHumanRootMotion(const AvatarConstant& constant, const AvatarStepInput& input, AvatarFrameState& frameState, HumanRetargetScratch& scratch,
                              AvatarEvaluationBuffers& buffers)
{
    if (!HumanStepsApply(constant, buffers) || buffers.rootMotion == nullptr)
        return;
    RootMotionRecord& record = *buffers.rootMotion;
    const HumanConstant& human = *constant.m_Human;
    const HumanPose& work = *buffers.workPose;
    const float dt = record.deltaTime;
    float3 e = RootMotionDeltaPosition(record);
    const float4 g = RootMotionDeltaRotation(record);
    const float left = dt != 0.0f ? Length3(record.leftFoot.t) / dt : 0.0f;
    const float right = dt != 0.0f ? Length3(record.rightFoot.t) / dt : 0.0f;

    // The first evaluation has no remembered pivot to hold on to, so it takes the step unchanged.
    if (!frameState.m_FirstEval)
    {
        xform motion;
        motion.t = e;
        motion.q = g;
        motion.s = {1.0f, 1.0f, 1.0f, 1.0f};
        // Carries each foot goal along with the step and takes off the foot's own movement, which
        // tells where the foot would have started. The blend below must use last evaluation's
        // weight, so the weight is updated only after this block.
        const float3 before[2] = {
            Compose(Compose(motion, work.m_GoalArray[kLeftFootGoal].m_X), InverseXform(record.leftFoot)).t,
            Compose(Compose(motion, work.m_GoalArray[kRightFootGoal].m_X), InverseXform(record.rightFoot)).t,
        };
        const float3 carried = Add(before[0], Scale3(Sub(before[1], before[0]), frameState.m_PivotWeight));
        const float3 pivot = {frameState.m_Pivot.x, frameState.m_Pivot.y, frameState.m_Pivot.z, 0.0f};
        float3 c = Sub(pivot, carried);
        const float factor = input.feetPivotFactor * record.horizontalWeight;
        // Only horizontal drift is corrected; height is left to the root motion.
        c = {c.x * factor, 0.0f, c.z * factor, 0.0f};
        e = Add(e, Rotate(g, c));
        record.linearVelocity = dt != 0.0f ? float4{e.x / dt, e.y / dt, e.z / dt, 0.0f} : float4{};
    }

    const float speeds = left + right;
    // The weight runs from the left foot (0) to the right (1), so the pivot leans towards the
    // slower foot. Speeds of 3 left and 1 right at full horizontal weight give 0.75, three
    // quarters of the way to the right goal. Without any foot speed, or with a horizontal weight
    // of 0, it is the midpoint.
    frameState.m_PivotWeight =
        speeds != 0.0f ? 0.5f + (std::fmin(std::fmax(left / speeds, 0.0f), 1.0f) - 0.5f) * record.horizontalWeight : 0.5f;
    const float3& leftGoal = work.m_GoalArray[kLeftFootGoal].m_X.t;
    const float3& rightGoal = work.m_GoalArray[kRightFootGoal].m_X.t;
    const float3 pivot = Add(leftGoal, Scale3(Sub(rightGoal, leftGoal), frameState.m_PivotWeight));
    frameState.m_Pivot = {pivot.x, pivot.y, pivot.z, 0.0f};

    const xform& avatarX = frameState.m_AvatarX;
    const float3 moved = Scale3ByVector(Scale3(e, human.m_Scale), avatarX.s);
    scratch.bodyX.t = Add(avatarX.t, Rotate(avatarX.q, moved));
    scratch.bodyX.q = QuaternionMultiply(avatarX.q, g);
    scratch.bodyX.s = avatarX.s;
}

// Advances the avatar transform by the record's step, with the human scale applied for human
// avatars.
void IntegrateRootMotion(const AvatarConstant& constant, const AvatarStepInput&, const AvatarEvaluationBuffers& buffers, AvatarFrameState& frameState)
{
    if (buffers.rootMotion == nullptr)
        return;
    const RootMotionRecord& record = *buffers.rootMotion;
    float3 c = RootMotionDeltaPosition(record);
    if (AvatarHasHumanSkeleton(constant))
        c = Scale3(c, constant.m_Human->m_Scale);
    xform& avatarX = frameState.m_AvatarX;
    // The translation uses the rotation from before this step, so it has to be applied before the
    // turn below.
    avatarX.t = Add(avatarX.t, Rotate(avatarX.q, Scale3ByVector(c, avatarX.s)));
    avatarX.q = QuaternionMultiply(avatarX.q, RootMotionDeltaRotation(record));
}

// Lets a foot follow its goal no faster than the body and foot motion allow, then moves the goal
// sideways by the feet spacing. Both goal weights are set to 1 even when stabilization is off, so
// the IK step sees a full weight in either case.
void StabilizeFoot(int32_t foot, const AvatarConstant& constant, const AvatarStepInput& input, AvatarFrameState& frameState,
                   const HumanRetargetScratch& scratch, AvatarEvaluationBuffers& buffers)
{
    if (!HumanStepsApply(constant, buffers) || (foot != kLeftFootGoal && foot != kRightFootGoal))
        return;
    const HumanConstant& human = *constant.m_Human;
    HumanGoal& goal = buffers.workPose->m_GoalArray[foot];
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    const xform& avatarX = frameState.m_AvatarX;
    const float dt = input.deltaTime;
    // No time passed: the foot has nowhere to catch up to, and every speed below divides by dt.
    if (input.feetStabilization != 0 && !frameState.m_FirstEval && dt > 0.0f)
    {
        xform& stored = foot == kLeftFootGoal ? frameState.m_LeftFootX : frameState.m_RightFootX;
        const RootMotionRecord* record = buffers.rootMotion;
        const float footSpeed = record == nullptr ? 0.0f : foot == kLeftFootGoal ? record->leftFootTranslationSpeed : record->rightFootTranslationSpeed;
        const float footTurn = record == nullptr ? 0.0f : foot == kLeftFootGoal ? record->leftFootRotationSpeed : record->rightFootRotationSpeed;
        const float4 inverseStored = QuaternionConjugate(stored.q);
        const float4 inverseAvatar = QuaternionConjugate(avatarX.q);

        // The gap is measured in the stored foot's own frame, which is why it is rotated back by
        // the stored rotation when added.
        float3 offset = Rotate(inverseStored, Sub(goal.m_X.t, stored.t));
        const float distance = Length3(offset);
        if (distance > 0.0f)
        {
            // The difference between bodyX and the avatar transform is this step's body movement
            // only while the avatar transform still has the value bodyX was computed from.
            float v = Length3(Rotate(inverseAvatar, Sub(scratch.bodyX.t, avatarX.t))) / dt + footSpeed;
            v = LimitFootSpeed(v, kFootStillSpeed, kFootFastSpeed);
            // reach is the speed that would close the whole gap in this step. With a gap of 0.1
            // and a delta time of 0.02 it is 5: a limited speed of 0.5 closes a tenth of the gap,
            // and any speed of 5 or more closes it fully.
            const float reach = distance / dt;
            offset = Scale3(offset, std::fmin(v, reach) / reach);
        }

        float3 r = RotationAngles(QuaternionMultiply(inverseStored, goal.m_X.q));
        const float angle = Length3(r);
        float4 turn = {0.0f, 0.0f, 0.0f, 1.0f};
        if (angle > 0.0f)
        {
            float u = Length3(RotationAngles(QuaternionMultiply(inverseAvatar, scratch.bodyX.q))) / dt + footTurn;
            u = LimitFootSpeed(u, kFootStillTurn, kFootFastTurn);
            const float reach = angle / dt;
            r = Scale3(r, std::fmin(u, reach) / reach);
            turn = RotationFromAngles(r);
        }
        // The translation must come before the rotation update, because the offset is expressed in
        // the old rotation.
        stored.t = Add(stored.t, Rotate(stored.q, offset));
        stored.q = QuaternionMultiply(stored.q, turn);
        goal.m_X = stored;
    }
    // The left foot moves along the negative and the right along the positive z axis of its goal
    // rotation. The vertical part is dropped so that spacing does not lift or lower a foot.
    const float side = (foot == kLeftFootGoal ? -1.0f : 1.0f) * human.m_Scale * human.m_FeetSpacing;
    float3 spacing = Scale3(Rotate(goal.m_X.q, {0.0f, 0.0f, 1.0f, 0.0f}), side);
    spacing.y = 0.0f;
    goal.m_X.t = Add(goal.m_X.t, Scale3ByVector(spacing, avatarX.s));
}

// Fills the scratch rig from the evaluated human pose. With noIKPass set, the work pose restarts
// from the evaluated pose and no goals are passed; otherwise the goals already in the work pose
// are used.
void SolveHumanPoseToRig(const AvatarConstant& constant, const AvatarStepInput& input, AvatarEvaluationBuffers& buffers, AvatarFrameState& frameState,
                         HumanRetargetScratch& scratch, bool noIKPass)
{
    if (!HumanStepsApply(constant, buffers) || !ScratchReady(scratch))
        return;
    const HumanConstant& human = *constant.m_Human;
    HumanPose& work = *buffers.workPose;
    HumanPose ikPose;
    const HumanPose* goalPose = nullptr;
    if (noIKPass)
        CopyHumanPose(work, *buffers.humanPose, false);
    else
    {
        // The goals are taken from a copy because Retarget is also given the work pose itself.
        ikPose = work;
        goalPose = &ikPose;
    }
    HumanoidEvaluationSteps::Retarget(human, *buffers.humanPose, goalPose, frameState.m_AvatarX, work, *scratch.pose[0], *scratch.pose[1]);
    if (input.feetIK != 0)
    {
        StabilizeFoot(kLeftFootGoal, constant, input, frameState, scratch, buffers);
        StabilizeFoot(kRightFootGoal, constant, input, frameState, scratch, buffers);
    }
}

void ApplyHumanGoals(const AvatarConstant& constant, const AvatarStepInput&, AvatarEvaluationBuffers& buffers, AvatarFrameState& frameState,
                     HumanRetargetScratch& scratch, bool computeHints)
{
    if (!HumanStepsApply(constant, buffers) || !ScratchReady(scratch))
        return;
    const HumanConstant& human = *constant.m_Human;
    HumanPose& work = *buffers.workPose;
    SkeletonPose& local = *scratch.pose[0];
    SkeletonPose& global = *scratch.pose[1];
    // The root has to be in place before the global pose is computed, since the hints are
    // positions taken from that global pose.
    local.m_X[0] = work.m_RootX;
    if (computeHints)
    {
        SkeletonPoseLocalToGlobal(*human.m_Skeleton, local, global);
        for (int32_t i = 0; i < kHumanGoalCount; ++i)
        {
            const float4 hint = GetGoalHintPosition(human, global, i);
            work.m_GoalArray[i].m_HintT = {hint.x, hint.y, hint.z, hint.w};
        }
    }
    // The core's IK step, which the solver tests run too; without a weight
    // the feet still report where their goals stand.
    if (!HumanoidEvaluationSteps::SolveIK(human, work.m_RootX, work, local, global, *scratch.pose[2], frameState.m_LeftFootX,
                                          frameState.m_RightFootX))
    {
        frameState.m_LeftFootX = work.m_GoalArray[kLeftFootGoal].m_X;
        frameState.m_RightFootX = work.m_GoalArray[kRightFootGoal].m_X;
        ClearHumanIKWeights(work);
    }
}

// Converts the solved human rig into the avatar's local pose. The rig in pose[0] is copied first,
// so the twist step and the re-rooting below change only pose[1] and pose[2].
void WriteHumanRigToAvatarPose(const AvatarConstant& constant, const AvatarStepInput&, AvatarEvaluationBuffers& buffers,
                               const AvatarFrameState& frameState, HumanRetargetScratch& scratch)
{
    if (!HumanStepsApply(constant, buffers) || !ScratchReady(scratch) || buffers.skeletonPose == nullptr)
        return;
    const HumanConstant& human = *constant.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    SkeletonPose& humanLocal = *scratch.pose[1];
    SkeletonPose& humanGlobal = *scratch.pose[2];
    CopySkeletonPose(*scratch.pose[0], humanLocal);
    HumanoidEvaluationSteps::Twist(human, humanLocal, humanGlobal);

    SkeletonPose& avatarLocal = *buffers.skeletonPose;
    // Nodes without a human counterpart keep their rest transform. The root is then overwritten
    // with the avatar transform, so it must come after this copy.
    if (const SkeletonPose* rest = constant.m_AvatarSkeletonPose.Get())
        CopySkeletonPose(*rest, avatarLocal);
    if (avatarLocal.m_X.count > 0)
        avatarLocal.m_X[0] = frameState.m_AvatarX;

    const Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    const int32_t d = constant.m_HumanSkeletonIndexArray.count > 0 ? constant.m_HumanSkeletonIndexArray[0] : -1;
    if (avatarSkeleton != nullptr && d >= 0 && uint32_t(d) < avatarLocal.m_X.count && SkeletonNodeCount(humanSkeleton) > 1)
    {
        // Re-root the hips under the avatar node that stands for the human's
        // root: the human root takes that node's global transform, the hips
        // become local to it, then the root keeps the node's own local.
        humanGlobal.m_X[0] = humanLocal.m_X[0];
        SkeletonPoseLocalToGlobalChain(humanSkeleton, humanLocal, humanGlobal, 1, 1);
        // The global transform is built by composing parents upwards from node d. With parents 3
        // to 1 to 0, the result is local 0, then local 1, then local 3.
        xform avatarGlobal = avatarLocal.m_X[d];
        // A parent must precede its child, as the skeleton's own walks
        // require: a looping or out-of-range parent table ends the chain.
        const uint32_t nodes = std::min<uint32_t>(avatarSkeleton->m_Node.count, avatarLocal.m_X.count);
        for (int32_t child = d, n = uint32_t(d) < nodes ? SkeletonParent(*avatarSkeleton, d) : -1; n >= 0 && n < child;
             child = n, n = SkeletonParent(*avatarSkeleton, n))
            avatarGlobal = Compose(avatarLocal.m_X[n], avatarGlobal);
        // Putting the avatar node's global in the root slot makes the next call express the hips
        // relative to that node, while their own global transform stays the same.
        humanGlobal.m_X[0] = avatarGlobal;
        SkeletonPoseGlobalToLocalChain(humanSkeleton, humanGlobal, humanLocal, 1, 1);
        // Must follow the conversion above. Node d then gets its own local transform back when the
        // human root goes through the index array.
        humanLocal.m_X[0] = avatarLocal.m_X[d];
    }
    ScatterSkeletonPose(humanLocal, avatarLocal, constant.m_HumanSkeletonIndexArray.count, constant.m_HumanSkeletonIndexArray.begin());
}
} // namespace vantim
