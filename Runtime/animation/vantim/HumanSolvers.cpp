/*
 * Turns a muscle-space HumanPose into the local transforms of a given skeleton, then adjusts them
 * with look-at, limb IK and twist sharing. HumanoidEvaluationSteps offers this as three steps:
 * Retarget fills work and local, SolveIK acts only if work holds a positive weight, and Twist
 * spreads limb twist. Retarget clears the weights, so they have to be set in work after it and
 * before SolveIK. The solvers share local, global and scratch: a typical step refreshes a chain of
 * global from local, edits one global rotation and converts that node back, leaving the nodes
 * below it stale until the next refresh.
 */
#include "Runtime/animation/vantim/HumanSolvers.h"

#include <cmath>

#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
// Needs static storage because PostQ returns a reference to it.
constexpr float4 kIdentityRotation = {0.0f, 0.0f, 0.0f, 1.0f};

float4 SolverConjQ(const float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

float4 Mul(const float4& a, const float4& b)
{
    return QuaternionMultiply(a, b);
}

float3 SolverCross(const float3& a, const float3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float Dot(const float3& a, const float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float3 Madd(const float3& a, const float3& b, float w)
{
    return {a.x + b.x * w, a.y + b.y * w, a.z + b.z * w, 0.0f};
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The shortest rotation taking u onto v, its vector part scaled by k; the
// identity when either direction is zero.
float4 ShortestArc(const float3& u, const float3& v, float k)
{
    // Cross product and dot product plus both lengths are in the ratio of sine to cosine of the
    // half angle, so no trigonometry is needed. Perpendicular vectors with k 1 give 90 degrees,
    // with k 0.5 about 53. Exactly opposite vectors have no cross product, hence no axis to turn
    // about.
    const float3 c = SolverCross(u, v);
    return NormalizeQuaternion({c.x * k, c.y * k, c.z * k, Dot(u, v) + std::sqrt(Dot(u, u) * Dot(v, v))});
}

// q moved by w towards target, on target's near side.
float4 BlendTowards(const float4& q, const float4& target, float w)
{
    // Negating the target leaves its rotation the same and makes the blend take the shorter way.
    const float4 near = Dot4(q, target) < 0.0f ? float4{-target.x, -target.y, -target.z, -target.w} : target;
    return NormalizeQuaternion({q.x + (near.x - q.x) * w, q.y + (near.y - q.y) * w, q.z + (near.z - q.z) * w, q.w + (near.w - q.w) * w});
}

float4 AxisAngle(const float3& axis, float angle)
{
    // The axis may have any length, as it is divided out below. A zero axis, such as the cross
    // product of parallel vectors, yields no rotation.
    const float length = Length3(axis);
    if (!(length > 0.0f))
        return kIdentityRotation;
    float s, c;
    PolySinCos(angle * 0.5f, s, c);
    const float k = s / length;
    return {axis.x * k, axis.y * k, axis.z * k, c};
}

xform SolverMulX(const xform& a, const xform& b)
{
    xform r;
    const float3 moved = Rotate(a.q, {a.s.x * b.t.x, a.s.y * b.t.y, a.s.z * b.t.z, 0.0f});
    r.t = {a.t.x + moved.x, a.t.y + moved.y, a.t.z + moved.z, a.t.unused};
    r.q = Mul(a.q, b.q);
    r.s = {a.s.x * b.s.x, a.s.y * b.s.y, a.s.z * b.s.z, a.s.unused * b.s.unused};
    return r;
}

// Rotation from a node's own axes to its limit frame. A node without axes uses the identity, so
// callers can multiply by it unconditionally.
const float4& PostQ(const Skeleton& skeleton, int32_t node)
{
    const BoneAxes* axes = SkeletonNodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostQ : kIdentityRotation;
}

bool InPose(const SkeletonPose& pose, int32_t node)
{
    // A bone the avatar lacks has index -1, which must be rejected before the unsigned comparison.
    return node >= 0 && uint32_t(node) < pose.m_X.count;
}

// The rotations from top down to end relative to top's parent, in scratch.
void RotationsBelowChainParent(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& scratch, int32_t end, int32_t top)
{
    const int32_t parent = SkeletonParent(skeleton, top);
    // Overwrites the parent's rotation in scratch, so scratch must not hold anything the caller
    // still needs. With no parent in range there is nothing to neutralise.
    if (InPose(scratch, parent))
        scratch.m_X[parent].q = kIdentityRotation;
    GlobalRotationsAlongChain(skeleton, local, scratch, end, top);
}

struct LimbNodes
{
    int32_t top, middle, end;
    bool valid;
};

LimbNodes NodesOfGoal(const HumanConstant& human, const SkeletonPose& local, int32_t goal)
{
    const GoalLimb limb = GetGoalLimb(goal);
    LimbNodes nodes = {human.m_HumanBoneIndex[limb.top], human.m_HumanBoneIndex[limb.middle], human.m_HumanBoneIndex[limb.end], false};
    // Valid only if all three bones exist in the pose; callers must test this before indexing with
    // the nodes.
    nodes.valid = InPose(local, nodes.top) && InPose(local, nodes.middle) && InPose(local, nodes.end);
    return nodes;
}

// An aim axis of a bone in skeleton space: given in the bone's limit frame,
// where the muscles' axes sit, so that it means the same on every rig.
float3 AimDirection(const Skeleton& skeleton, const SkeletonPose& global, int32_t node, const float3& axis)
{
    return Rotate(NormalizeQuaternion(Mul(global.m_X[node].q, PostQ(skeleton, node))), axis);
}

// Look-at: turns node in front of its global rotation so that its aim axis,
// reaching from aimPoint as far as the target, points at the target.
void AimBone(const Skeleton& skeleton, int32_t node, const float3& axis, const float3& aimPoint, const float3& target, float w,
             SkeletonPose& local, SkeletonPose& global)
{
    if (!(w > 0.0f))
        return;
    const float3& position = global.m_X[node].t;
    const float reach = Length3(Sub(target, aimPoint));
    const float3 aimed = Madd(aimPoint, AimDirection(skeleton, global, node, axis), reach);
    // The turn pivots on the bone's position, but the aim may start elsewhere, for the head
    // between the eyes. Swinging the point at the aim's far end towards the target takes that
    // offset into account.
    const float4 r = ShortestArc(Sub(aimed, position), Sub(target, position), w);
    global.m_X[node].q = NormalizeQuaternion(Mul(r, global.m_X[node].q));
    // Only this node's local rotation is updated. Global transforms of its descendants are out of
    // date until the chain is recomputed.
    LocalRotationsAlongChain(skeleton, global, local, node, node);
}

void SolveLookAt(const HumanConstant& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // The four weights act separately: x limits the angle, y drives spine and chest, z neck and
    // head, w the eyes.
    const float4 c = {Clamp(work.m_LookAtWeight.x, 0.0f, 1.0f), Clamp(work.m_LookAtWeight.y, 0.0f, 1.0f), Clamp(work.m_LookAtWeight.z, 0.0f, 1.0f),
                      Clamp(work.m_LookAtWeight.w, 0.0f, 1.0f)};
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const int32_t head = human.m_HumanBoneIndex[kHead];
    const int32_t leftEye = human.m_HumanBoneIndex[kLeftEye];
    const int32_t rightEye = human.m_HumanBoneIndex[kRightEye];
    if (!InPose(local, hips) || !InPose(local, head))
        return;
    const float3 up = {0.0f, 1.0f, 0.0f, 0.0f};
    float3 target = work.m_LookAtPosition;
    target.unused = 0.0f;
    auto headAimPoint = [&]() {
        float3 point = global.m_X[head].t;
        const SkeletonPose* defaults = human.m_SkeletonPose.Get();
        if (InPose(local, leftEye) && InPose(local, rightEye) && defaults != nullptr && InPose(*defaults, leftEye) && InPose(*defaults, rightEye))
        {
            // The midpoint of the eyes comes from the default pose, so turning the eyes cannot
            // shift it. Without both eyes the head's own position is used.
            const float3 mid = Scale3(Add(defaults->m_X[leftEye].t, defaults->m_X[rightEye].t), 0.5f);
            point = Add(point, Rotate(global.m_X[head].q, Mul(mid, global.m_X[head].s)));
        }
        return point;
    };
    auto turn = [&](int32_t bone, float w, const float3& axis) {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (!InPose(local, node) || !(w > 0.0f))
            return;
        // Earlier turns changed bones further up the chain, so the globals from the hips down to
        // this node are rebuilt before aiming.
        SkeletonPoseLocalToGlobalChain(skeleton, local, global, node, hips);
        const float3 aimPoint = bone == kHead ? headAimPoint() : global.m_X[node].t;
        AimBone(skeleton, node, axis, aimPoint, target, w, local, global);
    };
    SkeletonPoseLocalToGlobalChain(skeleton, local, global, head, hips);
    // A weight of 0 skips the limit altogether instead of applying the widest cone.
    if (c.x > 0.0f)
    {
        // Keep the target within a cone about the head's current aim.
        const float3 origin = headAimPoint();
        const float3 aim = AimDirection(skeleton, global, head, up);
        const float3 toTarget = Sub(target, origin);
        const float distance = Length3(toTarget);
        const float aimLength = Length3(aim);
        if (distance > 0.0f && aimLength > 0.0f)
        {
            // Weight 0.5 allows 45 degrees away from the current aim, weight 1 allows none, which
            // keeps the target straight ahead.
            const float limit = (1.0f - c.x) * 3.1415927f * 0.5f;
            // Rounding can push the cosine slightly past 1 or -1, outside the range of the arc
            // cosine.
            const float angle = PolyAcos(Clamp(Dot(aim, toTarget) / (aimLength * distance), -1.0f, 1.0f));
            if (angle > limit)
            {
                // Tilts the aim towards the target by just the allowed angle. The result has the
                // aim's length, so dividing by it below keeps the target at its original distance.
                // A target exactly behind gives no axis and ends up straight along the aim.
                const float3 onCone = Rotate(AxisAngle(SolverCross(aim, toTarget), limit), aim);
                target = Madd(origin, onCone, distance / aimLength);
            }
        }
    }
    if (c.y > 0.0f)
    {
        // With a chest present the spine turns part of the way and the chest then aims afresh from
        // there; without one the spine takes the whole weight. Neck and head share their turn in
        // the same manner.
        turn(kSpine, human.m_HumanBoneIndex[kChest] >= 0 ? 0.5f * c.y : c.y, up);
        turn(kChest, c.y, up);
    }
    if (c.z > 0.0f)
    {
        turn(kNeck, 0.5f * c.z, up);
        turn(kHead, c.z, up);
    }
    if (c.w > 0.0f)
    {
        // The eyes aim along the negative x axis of their limit frame, while the other bones aim
        // along y.
        const float3 eyeAxis = {-1.0f, 0.0f, 0.0f, 0.0f};
        turn(kLeftEye, c.w, eyeAxis);
        turn(kRightEye, c.w, eyeAxis);
    }
}
} // namespace

// Moves bones by the pose's translation offsets and writes the result to local. The global pose
// serves as working space and is left with transforms in partial frames, so it must be rebuilt
// before it is read as a skeleton-space pose.
void ApplyTranslationDoFs(const HumanConstant& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr)
        return;
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        int32_t bone, parentBone;
        GetTDoFBones(i, bone, parentBone);
        const int32_t a = human.m_HumanBoneIndex[bone];
        const int32_t p = human.m_HumanBoneIndex[parentBone];
        if (!InPose(local, a) || !InPose(local, p) || !InPose(global, a))
            continue;
        const int32_t above = SkeletonParent(*skeleton, p);
        // An identity grandparent together with the parent's local transform as its global one
        // lets the offset be worked out without the rest of the skeleton.
        if (InPose(global, above))
            global.m_X[above] = IdentityXform();
        global.m_X[p] = local.m_X[p];
        SkeletonPoseLocalToGlobalChain(*skeleton, local, global, a, p);
        const xform& parent = global.m_X[p];
        // Offsets are stored in normalised human units: 0.1 on an avatar with m_Scale 0.9 and a
        // parent of unit scale moves the bone by 0.09.
        const float3 offset = Scale3(Mul(parent.s, work.m_TDoFArray[i]), human.m_Scale);
        global.m_X[a].t = Add(global.m_X[a].t, Rotate(NormalizeQuaternion(Mul(parent.q, PostQ(*skeleton, p))), offset));
        // Converts the bone alone; its children keep their local transforms and follow along.
        SkeletonPoseGlobalToLocalChain(*skeleton, global, local, a, a);
    }
}

void RetargetHumanPoseToSkeleton(const HumanConstant& human, const HumanPose& pose, const HumanPose* goalPose, const xform& avatarX,
                                 HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const SkeletonPose* defaults = human.m_SkeletonPose.Get();
    // Nothing is written unless skeleton and default pose exist and both poses cover every node.
    if (skeleton == nullptr || defaults == nullptr || skeleton->m_Node.count == 0 || local.m_X.count < skeleton->m_Node.count ||
        global.m_X.count < skeleton->m_Node.count)
        return;
    const float scale = human.m_Scale;
    CopyHumanPose(work, pose, false);
    // The position is brought to the avatar's size before avatarX is applied, so the avatar's own
    // position is not scaled. Height 1 at m_Scale 1.2 under an unrotated avatar at height 5 gives
    // 6.2.
    work.m_RootX.t = Scale3(work.m_RootX.t, scale);
    work.m_RootX = SolverMulX(avatarX, work.m_RootX);
    // Root and body placement come from pose; goals, and later the final muscles, come from
    // goalPose when there is one.
    const HumanPose& goals = goalPose != nullptr ? *goalPose : pose;
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform x = goals.m_GoalArray[g].m_X;
        x.t = Scale3(x.t, scale);
        x = SolverMulX(avatarX, x);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            const BoneAxes* axes = SkeletonNodeAxes(*skeleton, human.m_HumanBoneIndex[g == kLeftFootGoal ? kLeftFoot : kRightFoot]);
            const float length = axes != nullptr ? axes->m_Length : 0.0f;
            // Shifts a foot goal by the foot's length against its own x axis. The offset uses the
            // goal's final rotation and scale, so it has to come after the multiplication with
            // avatarX.
            x.t = Add(x.t, Rotate(x.q, {-length * x.s.x, 0.0f, 0.0f, 0.0f}));
        }
        work.m_GoalArray[g].m_X = x;
    }

    CopySkeletonPose(*defaults, local);
    // Must precede the conversion, which would otherwise find muscles for bones that this avatar
    // does not have.
    FoldMissingBoneMuscles(human, work);
    HumanMusclesToSkeletonPose(human, work, local);
    SkeletonPoseLocalToGlobal(*skeleton, local, global);
    const xform body = ComputeBodyX(human, global);
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (InPose(local, hips))
    {
        const xform& g = global.m_X[hips];
        const float4 inverse = SolverConjQ(body.q);
        // Expresses the hips relative to the body's centre and rotation. Together with node 0
        // taking m_RootX at the end, this puts the body, not the hips, at the root transform.
        local.m_X[hips].t = Rotate(inverse, Sub(g.t, body.t));
        local.m_X[hips].q = Mul(inverse, g.q);
        local.m_X[hips].s = g.s;
    }
    if (goalPose != nullptr)
    {
        // Replaces the muscles only, so the root and goals prepared above survive. The body is not
        // measured again, hence the hips keep the placement derived from pose.
        CopyHumanPose(work, *goalPose, true);
        FoldMissingBoneMuscles(human, work);
        HumanMusclesToSkeletonPose(human, work, local);
    }
    if (human.m_HasTDoF)
        ApplyTranslationDoFs(human, work, local, global);
    local.m_X[0] = work.m_RootX;
}

// Lengthens both bones of a limb shortly before the target gets out of reach, so that the joint
// does not snap straight. Only local translations change; the caller has to refresh the globals.
void StretchLimb(const Skeleton&, int32_t top, int32_t middle, int32_t end, const float3& target, float stretch, SkeletonPose& local,
                 SkeletonPose& global)
{
    const float3& pt = global.m_X[top].t;
    const float3& pm = global.m_X[middle].t;
    const float3& pe = global.m_X[end].t;
    const float length = Length3(Sub(pm, pt)) + Length3(Sub(pe, pm));
    if (!(length > 0.0f) || !(stretch > 0.0f))
        return;
    // Distance to the target as a fraction of the straight limb's length.
    const float r = Length3(Sub(target, pt)) / length;
    if (r <= 1.0f - stretch)
        return;
    // Runs from 0 at ratio 1 - stretch to 1 at 1 + stretch. With stretch 0.05 a target at ratio 1
    // gives k 0.5 and factor 1.0125, and at ratio 1.05 the factor is 1.05, just reaching it.
    // Squaring k makes the lengthening start smoothly.
    const float k = Clamp((r - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float f = 1.0f + stretch * k * k;
    local.m_X[middle].t = Scale3(local.m_X[middle].t, f);
    local.m_X[end].t = Scale3(local.m_X[end].t, f);
}

// Sets the middle joint's angle so that the limb's reach fits the goal's distance, then swings the
// whole limb at the top to point at the goal. Global transforms from top to end must be current on
// entry and are not current on return.
void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& goal, SkeletonPose& local,
                      SkeletonPose& global, float w)
{
    // A bone of (nearly) no length has no joint angle to solve for.
    if (Length3(Sub(global.m_X[middle].t, global.m_X[top].t)) < 1e-6f || Length3(Sub(global.m_X[end].t, global.m_X[middle].t)) < 1e-6f)
        return;
    // Both starting rotations are kept because the weight is applied by blending back towards
    // them.
    const float4 topStart = local.m_X[top].q;
    const float4 middleStart = local.m_X[middle].q;

    float4 m = BoneRotationToMuscles(skeleton, local, middle);
    // Keeps the twist, drops the y part and draws the z part a tenth closer to 0, so the joint
    // bends as a hinge. The globals are then rebuilt, as the angles below are measured on this
    // adjusted joint.
    m = {m.x, 0.0f, 0.9f * m.z, 0.0f};
    MusclesToBoneRotation(skeleton, local, m, middle);
    SkeletonPoseLocalToGlobalChain(skeleton, local, global, end, middle);

    // The reference stays valid throughout, because nothing below moves the top bone's position.
    const float3& pt = global.m_X[top].t;
    const float3 upper = Sub(global.m_X[middle].t, pt);
    const float3 lower = Sub(global.m_X[end].t, global.m_X[middle].t);
    const float a = Length3(upper);
    const float b = Length3(lower);
    const float d = Length3(Sub(global.m_X[end].t, pt));
    const float reach = Length3(Sub(goal, pt));
    // Inner angle at the middle joint by the law of cosines. Two bones of length 1 with their ends
    // 1.414 apart give 90 degrees. A goal beyond reach drops below -1, is clamped there and yields
    // a straight limb.
    const float current = PolyAcos(Clamp((a * a + b * b - d * d) / (2.0f * a * b), -1.0f, 1.0f));
    const float wanted = PolyAcos(Clamp((a * a + b * b - reach * reach) / (2.0f * a * b), -1.0f, 1.0f));
    // A positive angle about this axis folds the limb further: from 120 degrees to a wanted 90 it
    // turns by 30. A perfectly straight limb has no such axis and stays unbent.
    const float4 bend = AxisAngle(SolverCross(upper, lower), current - wanted);
    global.m_X[middle].q = NormalizeQuaternion(Mul(bend, global.m_X[middle].q));
    LocalRotationsAlongChain(skeleton, global, local, middle, middle);

    // Blended before the swing is computed, so that the swing fits the joint angle the limb really
    // ends up with.
    local.m_X[middle].q = BlendTowards(middleStart, local.m_X[middle].q, w);
    SkeletonPoseLocalToGlobalChain(skeleton, local, global, end, middle);

    const float4 swing = ShortestArc(Sub(global.m_X[end].t, pt), Sub(goal, pt), 1.0f);
    global.m_X[top].q = NormalizeQuaternion(Mul(swing, global.m_X[top].q));
    LocalRotationsAlongChain(skeleton, global, local, top, top);

    const float rest = 1.0f - w;
    // The starting rotation fades out with the fourth power: at w 0.5 only 0.0625 of it is left,
    // so the limb points almost at the goal well before full weight.
    local.m_X[top].q = BlendTowards(local.m_X[top].q, topStart, rest * rest * rest * rest);
}

// Turns the limb about the line from top to end so that the middle joint faces the hint. The end
// stays where it is, since both compared directions are perpendicular to that line.
void ApplyLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& hint, SkeletonPose& local,
                   SkeletonPose& global, float w, float threshold)
{
    const float3& pt = global.m_X[top].t;
    const float3 limb = Sub(global.m_X[end].t, pt);
    const float length = Length3(limb);
    if (!(length > 0.0f))
        return;
    const float3 axis = Scale3(limb, 1.0f / length);
    const float3 toMiddle = Sub(global.m_X[middle].t, pt);
    const float3 toHint = Sub(hint, pt);
    // Subtracting the part along the limb leaves how far, and to which side, the middle joint
    // stands off the line; the next line does the same for the hint.
    const float3 offset = Madd(toMiddle, axis, -Dot(toMiddle, axis));
    const float3 wanted = Madd(toHint, axis, -Dot(toHint, axis));
    const float offsetLength = Length3(offset);
    if (!(offsetLength > 0.0f) || !(Length3(wanted) > 0.0f))
        return;
    // A nearly straight limb has no dependable bend direction, and following it would make the
    // limb flip. The minimum offset grows with the limb's length.
    const float margin = threshold * (Length3(toMiddle) + Length3(Sub(global.m_X[end].t, global.m_X[middle].t)));
    if (offsetLength <= margin)
        return;
    // Fades in between one and two margins. For bones of 0.5 each and threshold 0.05 the margin is
    // 0.05, so an offset of 0.075 gets half the weight and one above 0.1 all of it.
    const float k = offsetLength > 2.0f * margin ? w : w * (1.0f - (2.0f * margin - offsetLength) / margin);
    global.m_X[top].q = NormalizeQuaternion(Mul(ShortestArc(offset, wanted, k), global.m_X[top].q));
    LocalRotationsAlongChain(skeleton, global, local, top, top);
}

// Lets the middle bone take up twist found in the end bone, as a forearm follows the hand, while
// the end bone keeps its rotation relative to the middle bone's parent.
void MatchMiddleTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone, int32_t endBone)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t m = human.m_HumanBoneIndex[middleBone];
    const int32_t e = human.m_HumanBoneIndex[endBone];
    const BoneAxes* middleAxes = SkeletonNodeAxes(skeleton, m);
    const BoneAxes* endAxes = SkeletonNodeAxes(skeleton, e);
    if (middleAxes == nullptr || endAxes == nullptr || !InPose(scratch, e))
        return;
    // The end bone's rotation seen in its limit frame, where x is the twist axis; the arc tangent
    // of x over w gives half the twist. A tiny w is replaced to avoid dividing by zero.
    const float4 ql = NormalizeQuaternion(Mul(Mul(SolverConjQ(endAxes->m_PreQ), local.m_X[e].q), endAxes->m_PostQ));
    const float w = std::fabs(ql.w) < 1e-6f ? 1e-6f : ql.w;
    const float twist = std::fabs(2.0f * PolyAtan(ql.x / w)) * 57.29578f;
    if (twist < 0.05f)
        return;
    RotationsBelowChainParent(skeleton, local, scratch, e, m);
    const float4 middleStart = local.m_X[m].q;
    const float4 endGlobal = scratch.m_X[e].q;

    // Both bones are set to the rotation that is neutral in their limit frames, to learn where the
    // end bone would point without any bending or twist.
    local.m_X[m].q = NormalizeQuaternion(Mul(middleAxes->m_PreQ, SolverConjQ(middleAxes->m_PostQ)));
    local.m_X[e].q = NormalizeQuaternion(Mul(endAxes->m_PreQ, SolverConjQ(endAxes->m_PostQ)));
    GlobalRotationsAlongChain(skeleton, local, scratch, e, m);
    const float4 endAtRest = scratch.m_X[e].q;

    // Gives the middle bone the whole turn that leads from the neutral end rotation to the actual
    // one. The next call is handed the starting rotation to bring back the bone's direction, so
    // that the twist is what remains.
    local.m_X[m].q = NormalizeQuaternion(Mul(Mul(endGlobal, SolverConjQ(endAtRest)), local.m_X[m].q));
    RestoreBoneDirection(skeleton, middleStart, local.m_X[m].q, m);

    GlobalRotationsAlongChain(skeleton, local, scratch, e, m);
    scratch.m_X[e].q = endGlobal;
    // Other nodes may lie between middle and end, so the local rotation is taken against the end's
    // direct parent, not the middle bone.
    const int32_t endParent = SkeletonParent(skeleton, e);
    local.m_X[e].q = NormalizeQuaternion(Mul(SolverConjQ(InPose(scratch, endParent) ? scratch.m_X[endParent].q : kIdentityRotation), endGlobal));
}

// Takes desired as a rotation in skeleton space, so the end's parent must be current in global.
// Only local is updated, and the twist is matched afterwards because it is read from the new local
// rotation.
void SetEndRotation(const HumanConstant& human, const float4& desired, int32_t goal, SkeletonPose& local, SkeletonPose& global,
                    SkeletonPose& scratch)
{
    const GoalLimb limb = GetGoalLimb(goal);
    const int32_t node = human.m_HumanBoneIndex[limb.end];
    if (!InPose(local, node))
        return;
    const int32_t parent = SkeletonParent(*human.m_Skeleton, node);
    const float4 parentQ = InPose(global, parent) ? global.m_X[parent].q : kIdentityRotation;
    local.m_X[node].q = NormalizeQuaternion(Mul(SolverConjQ(parentQ), desired));
    MatchMiddleTwist(human, local, scratch, limb.middle, limb.end);
}

void SolveHumanIK(const HumanConstant& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || local.m_X.count < skeleton->m_Node.count || global.m_X.count < skeleton->m_Node.count ||
        scratch.m_X.count < skeleton->m_Node.count)
        return;
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (!InPose(local, hips))
        return;
    // Look-at comes first because turning spine and chest carries the arms along, which would pull
    // hands off goals already solved.
    SolveLookAt(human, work, local, global);

    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = work.m_GoalArray[g];
        const LimbNodes limb = NodesOfGoal(human, local, g);
        if (!limb.valid)
            continue;
        if (goal.m_WeightT > 0.0f)
        {
            const float w = goal.m_WeightT < 1.0f ? goal.m_WeightT : 1.0f;
            // Rebuilt from the hips down, as the look-at pass changed bones above the arms.
            SkeletonPoseLocalToGlobalChain(*skeleton, local, global, limb.end, hips);
            const float3 pe = global.m_X[limb.end].t;
            // Stretching works on a target moved only w of the way from the current end position,
            // so a small weight cannot lengthen the limb for a far goal.
            const float3 target = Madd(pe, Sub(goal.m_X.t, pe), w);
            const float stretch = w * (g < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch);
            StretchLimb(*skeleton, limb.top, limb.middle, limb.end, target, stretch, local, global);
            // StretchLimb changed local translations only, and the two-bone solver measures bone
            // lengths in global.
            SkeletonPoseLocalToGlobalChain(*skeleton, local, global, limb.end, limb.top);
            SolveTwoBoneLimb(*skeleton, limb.top, limb.middle, limb.end, goal.m_X.t, local, global, w);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            // The hint works with or without a position goal, and the solver above leaves global
            // out of date, so the limb is refreshed here.
            SkeletonPoseLocalToGlobalChain(*skeleton, local, global, limb.end, limb.top);
            ApplyLimbHint(*skeleton, limb.top, limb.middle, limb.end, goal.m_HintT, local, global, goal.m_HintWeightT < 1.0f ? goal.m_HintWeightT : 1.0f,
                          0.05f);
        }
    }

    // Rotations are set in a second pass, after positions and hints, since those turn the bones
    // above the end and would carry its rotation away.
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = work.m_GoalArray[g];
        const LimbNodes limb = NodesOfGoal(human, local, g);
        if (!limb.valid || !(goal.m_WeightR > 0.0f))
            continue;
        const float w = goal.m_WeightR < 1.0f ? goal.m_WeightR : 1.0f;
        SkeletonPoseLocalToGlobalChain(*skeleton, local, global, limb.end, hips);
        const float4& post = PostQ(*skeleton, limb.end);
        // Goal rotations are given in the end bone's limit frame. The current one is brought there
        // for the blend, and multiplying by the inverse of post afterwards returns to the bone's
        // own axes.
        const float4 current = NormalizeQuaternion(Mul(global.m_X[limb.end].q, post));
        const float4 blended = BlendTowards(current, goal.m_X.q, w);
        SetEndRotation(human, NormalizeQuaternion(Mul(blended, SolverConjQ(post))), g, local, global, scratch);
    }
}

// Leaves the top bone the given share of its twist and passes the rest to the child, whose
// rotation relative to the top's parent stays the same. The visible pose of the child is thus kept
// while the twist is spread.
void TwistBonePair(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int32_t topBone, int32_t childBone, const float& share)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t top = human.m_HumanBoneIndex[topBone];
    const int32_t child = human.m_HumanBoneIndex[childBone];
    if (!InPose(local, top) || !InPose(local, child) || !InPose(scratch, child) || SkeletonNodeAxes(skeleton, top) == nullptr)
        return;
    RotationsBelowChainParent(skeleton, local, scratch, child, top);
    const float4 childStart = scratch.m_X[child].q;
    const float4 topStart = local.m_X[top].q;

    float4 m = BoneRotationToMuscles(skeleton, local, top);
    // Only the twist is scaled: 0.8 with share 0.5 leaves 0.4, and a share of 1 changes nothing.
    m.x *= share;
    MusclesToBoneRotation(skeleton, local, m, top);
    RestoreBoneDirection(skeleton, topStart, local.m_X[top].q, top);

    GlobalRotationsAlongChain(skeleton, local, scratch, child, top);
    // The recomputed chain holds the child as carried along by the top bone. Putting the saved
    // rotation back before converting makes its local rotation absorb the difference.
    scratch.m_X[child].q = childStart;
    LocalRotationsAlongChain(skeleton, scratch, local, child, child);
}

void DistributeLimbTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch)
{
    if (human.m_Skeleton.Get() == nullptr)
        return;
    // The lower bone of each limb goes first. In reverse order the twist handed down by the upper
    // bone would be partly passed on again to the hand or foot.
    TwistBonePair(human, local, scratch, kLeftLowerArm, kLeftHand, human.m_ForeArmTwist);
    TwistBonePair(human, local, scratch, kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist);
    TwistBonePair(human, local, scratch, kRightLowerArm, kRightHand, human.m_ForeArmTwist);
    TwistBonePair(human, local, scratch, kRightUpperArm, kRightLowerArm, human.m_ArmTwist);
    TwistBonePair(human, local, scratch, kLeftLowerLeg, kLeftFoot, human.m_LegTwist);
    TwistBonePair(human, local, scratch, kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist);
    TwistBonePair(human, local, scratch, kRightLowerLeg, kRightFoot, human.m_LegTwist);
    TwistBonePair(human, local, scratch, kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist);
}

// Switches off every influence that HasHumanIKWeights tests, while goal transforms, hint positions
// and the look-at position are kept.
void ClearHumanIKWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = {};
}

bool HasHumanIKWeights(const HumanPose& pose)
{
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f)
            return true;
    const float4& look = pose.m_LookAtWeight;
    return look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f;
}

void HumanoidEvaluationSteps::Retarget(const HumanConstant& human, const HumanPose& pose, const HumanPose* goalPose, const xform& avatarX,
                                       HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    RetargetHumanPoseToSkeleton(human, pose, goalPose, avatarX, work, local, global);
    // CopyHumanPose never brings weights along, so this removes what work still held from earlier
    // use. It also happens when the retargeting returned early.
    ClearHumanIKWeights(work);
}

// Returns false without touching any output when there is no positive weight or the skeleton does
// not fit, so the foot transforms are set only when the result is true.
bool HumanoidEvaluationSteps::SolveIK(const HumanConstant& human, const xform& avatarX, HumanPose& work, SkeletonPose& local, SkeletonPose& global,
                                      SkeletonPose& scratch, xform& leftFootX, xform& rightFootX)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (!HasHumanIKWeights(work) || skeleton == nullptr || skeleton->m_Node.count == 0 || local.m_X.count < skeleton->m_Node.count)
        return false;
    // Retarget placed the goals under avatarX, so node 0 gets the same transform and the globals
    // share their space.
    local.m_X[0] = avatarX;
    SkeletonPoseLocalToGlobal(*skeleton, local, global);
    SolveHumanIK(human, work, local, global, scratch);
    // These are the requested foot goals, not the positions the limbs reached.
    leftFootX = work.m_GoalArray[kLeftFootGoal].m_X;
    rightFootX = work.m_GoalArray[kRightFootGoal].m_X;
    // Weights count for one solve; calling again without setting new ones returns false.
    ClearHumanIKWeights(work);
    return true;
}

// Changes local rotations only, so global transforms computed earlier no longer match the twisted
// bones.
void HumanoidEvaluationSteps::Twist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton != nullptr && skeleton->m_Node.count > 0)
        DistributeLimbTwist(human, local, scratch);
}
} // namespace vantim
