/*
 * Applies a human's muscle values to its skeleton and measures the posed body. Muscle values
 * become local bone rotations, body first and then hands; FoldMissingBoneMuscles changes the human
 * pose in place, so it affects those rotations only if it runs before them. The measuring
 * functions read a global pose instead and yield the body's mass centre and rotation and the hint
 * points for limb goals. Both sides find a bone's node through m_HumanBoneIndex, where a negative
 * entry means the skeleton lacks the bone.
 */
#include <cmath>

#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
float4 ConjQ(const float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

float3 Lerp3(const float3& a, const float3& b, float wa, float wb)
{
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.unused * wa + b.unused * wb};
}

float3 Sum3(const float3& a, const float3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.unused + b.unused};
}

float3 Times3(const float3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, a.unused * s};
}

// Over x, y, z; a zero vector stays zero.
float3 Normalized3(const float3& v)
{
    const float sum = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negation so that a NaN sum also returns zero.
    if (!(sum > 0.0f))
        return {};
    const float r = 1.0f / std::sqrt(sum);
    return {v.x * r, v.y * r, v.z * r, 0.0f};
}

float3 Cross3(const float3& a, const float3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

bool Has(const HumanConstant& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone] >= 0;
}

// A bone without a node, or with a node past the end of the pose, reads as the origin and not as
// an error. BoneCentre asks Has first where it has another formula to use.
float3 Position(const HumanConstant& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    return node >= 0 && uint32_t(node) < global.m_X.count ? global.m_X[node].t : float3{};
}

float3 BoneCentre(const HumanConstant& human, const SkeletonPose& global, int32_t bone)
{
    auto p = [&](int32_t id) { return Position(human, global, id); };
    auto mid = [&](int32_t a, int32_t b) { return Times3(Sum3(p(a), p(b)), 0.5f); };
    switch (bone)
    {
    case kHips: return Times3(Sum3(Sum3(p(kLeftUpperLeg), p(kRightUpperLeg)), p(kSpine)), 0.33333334f);
    case kLeftUpperLeg: return mid(kLeftUpperLeg, kLeftLowerLeg);
    case kRightUpperLeg: return mid(kRightUpperLeg, kRightLowerLeg);
    case kLeftLowerLeg: return mid(kLeftLowerLeg, kLeftFoot);
    case kRightLowerLeg: return mid(kRightLowerLeg, kRightFoot);
    case kSpine:
        if (Has(human, kChest))
            return mid(kSpine, kChest);
        // The weights add up to 1 over three points: 0.1 for the spine and 0.45 for each upper
        // arm. With the spine at height 1.0 and both arms at 1.4, the centre lies at 0.1 + 0.45 *
        // 2.8 = 1.36.
        return Lerp3(p(kSpine), Sum3(p(kLeftUpperArm), p(kRightUpperArm)), 0.1f, 0.45f);
    case kChest:
        if (Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder))
            return Times3(Sum3(Sum3(p(kChest), p(kNeck)), Sum3(p(kLeftShoulder), p(kRightShoulder))), 0.25f);
        return Times3(Sum3(Sum3(p(kChest), p(kLeftUpperArm)), p(kRightUpperArm)), 0.33333334f);
    case kNeck: return mid(kNeck, kHead);
    case kLeftShoulder: return mid(kLeftShoulder, kLeftUpperArm);
    case kRightShoulder: return mid(kRightShoulder, kRightUpperArm);
    case kLeftUpperArm: return mid(kLeftUpperArm, kLeftLowerArm);
    case kRightUpperArm: return mid(kRightUpperArm, kRightLowerArm);
    case kLeftLowerArm: return mid(kLeftLowerArm, kLeftHand);
    case kRightLowerArm: return mid(kRightLowerArm, kRightHand);
    default: return p(bone);
    }
}

float4 BodyRotation(const HumanConstant& human, const SkeletonPose& global)
{
    auto p = [&](int32_t id) { return Position(human, global, id); };
    const float3 up = Normalized3(Sub(Times3(Sum3(p(kLeftUpperArm), p(kRightUpperArm)), 0.5f), Times3(Sum3(p(kLeftUpperLeg), p(kRightUpperLeg)), 0.5f)));
    const float3 right = Normalized3(Sum3(Sub(p(kRightUpperLeg), p(kLeftUpperLeg)), Sub(p(kRightUpperArm), p(kLeftUpperArm))));
    // Right need not be square to up. z is perpendicular to both and x is rebuilt from up and z,
    // so the direction of up is kept exactly and the sideways one gives way.
    const float3 z = Cross3(right, up);
    const float3 x = Cross3(up, z);
    const float3& y = up;
    // Columns x, y, z: m[row][column].
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    float4 q;
    // Each branch builds on a component whose diagonal sum is at least 1, so normalising does not
    // divide by something near 0. An identity matrix takes the first branch: {0, 0, 0, 4} becomes
    // {0, 0, 0, 1}.
    if (m00 >= 0.0f && m11 + m22 >= 0.0f)
        q = {m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22};
    else if (m00 >= 0.0f)
        q = {1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    else if (m11 - m22 >= 0.0f)
        q = {m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20};
    else
        q = {m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01};
    q = NormalizeQuaternion(q);
    // Expressed relative to m_RootX.q: when the measured frame equals that rotation, the result is
    // identity.
    return NormalizeQuaternion(QuaternionMultiply(q, ConjQ(human.m_RootX.q)));
}
} // namespace

void BoneMusclesToSkeletonPose(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local, int32_t bone)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || bone < 0 || bone >= kHumanBoneCount)
        return;
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0 || uint32_t(node) >= local.m_X.count)
        return;
    int32_t z, y, x;
    // The indices come back in the order z, y, x but are packed below as x, y, z. A negative index
    // means the bone has no muscle for that axis, which then counts as 0.
    GetBoneMuscleIndices(bone, z, y, x);
    const float4 m = {x >= 0 ? pose.m_DoFArray[x] : 0.0f, y >= 0 ? pose.m_DoFArray[y] : 0.0f, z >= 0 ? pose.m_DoFArray[z] : 0.0f, 0.0f};
    MusclesToBoneRotation(*skeleton, local, m, node);
}

void HandMusclesToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local)
{
    for (int32_t finger = 0; finger < 5; ++finger)
    {
        // Four values per finger drive three bones: the first takes d[1] for y and d[0] for z, the
        // others one z value each. Finger 1 reads values 4 to 7 and bone entries 3 to 5.
        const float* d = &handPose.m_DoFArray[4 * finger];
        const float4 muscles[3] = {{0.0f, d[1], d[0], 0.0f}, {0.0f, 0.0f, d[2], 0.0f}, {0.0f, 0.0f, d[3], 0.0f}};
        for (int32_t phalanx = 0; phalanx < 3; ++phalanx)
        {
            const int32_t node = hand.m_HandBoneIndex[3 * finger + phalanx];
            if (node >= 0 && uint32_t(node) < local.m_X.count)
                MusclesToBoneRotation(skeleton, local, muscles[phalanx], node);
        }
    }
}

void HumanMusclesToSkeletonPose(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr)
        return;
    // Starts at 1, so bone 0 gets no rotation from body muscles.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        BoneMusclesToSkeletonPose(human, pose, local, bone);
    if (human.m_HasLeftHand && human.m_LeftHand.Get() != nullptr)
        HandMusclesToSkeletonPose(*human.m_LeftHand, *skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && human.m_RightHand.Get() != nullptr)
        HandMusclesToSkeletonPose(*human.m_RightHand, *skeleton, pose.m_RightHandPose, local);
}

// Passes the muscle values of bones the skeleton lacks on to other muscles. Each source is set to
// 0 after it is added, so a second call adds nothing. The sums are not clamped.
void FoldMissingBoneMuscles(const HumanConstant& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray.begin();
    auto fold = [m](int32_t to, int32_t from, float share) {
        m[to] += share * m[from];
    };
    if (!Has(human, kNeck))
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            fold(9 + i, 6 + i, 1.0f);
            m[6 + i] = 0.0f;
        }
    }
    if (!Has(human, kChest))
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            fold(i, 3 + i, 1.0f);
            m[3 + i] = 0.0f;
        }
    }
    if (!Has(human, kLeftShoulder))
    {
        // Only part of a shoulder value is passed on: 0.4 in m[34] adds 0.06 to m[36].
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
        m[34] = m[35] = 0.0f;
    }
    if (!Has(human, kRightShoulder))
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
        m[43] = m[44] = 0.0f;
    }
}

xform ComputeBodyX(const HumanConstant& human, const SkeletonPose& global)
{
    float mass = 0.0f;
    float3 centre = {};
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        // Absent bones add neither mass nor position, so the division below uses the mass actually
        // present: masses 1 and 3 at heights 0 and 2 give 6 / 4 = 1.5.
        mass += human.m_HumanBoneMass[bone];
        centre = Sum3(centre, Times3(BoneCentre(human, global, bone), human.m_HumanBoneMass[bone]));
    }
    xform body;
    body.t = mass > 0.0f ? Times3(centre, 1.0f / mass) : float3{};
    body.q = BodyRotation(human, global);
    body.s = {1.0f, 1.0f, 1.0f, 1.0f};
    return body;
}

float4 GetGoalHintPosition(const HumanConstant& human, const SkeletonPose& global, int32_t goal)
{
    const GoalLimb limb = GetGoalLimb(goal);
    const float3 knee = Position(human, global, limb.middle);
    // Relies on the hand goals being numbered after the foot goals. For a hand the limb's middle
    // joint is itself the hint.
    if (goal >= kLeftHandGoal)
        return {knee.x, knee.y, knee.z, knee.unused};
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t foot = human.m_HumanBoneIndex[limb.end];
    if (skeleton == nullptr || foot < 0 || uint32_t(foot) >= global.m_X.count)
        return {knee.x, knee.y, knee.z, knee.unused};
    const BoneAxes* axes = SkeletonNodeAxes(*skeleton, foot);
    const float4 post = axes != nullptr ? axes->m_PostQ : float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float4 q = NormalizeQuaternion(QuaternionMultiply(global.m_X[foot].q, post));
    // The second column of q's rotation matrix, which is where q turns the y axis; identity gives
    // {0, 1, 0}. The hint is the knee moved against it by a quarter of m_Scale.
    const float3 y = {2.0f * (q.x * q.y - q.z * q.w), 2.0f * (q.y * q.y + q.w * q.w) - 1.0f, 2.0f * (q.y * q.z + q.x * q.w), 0.0f};
    const float k = 0.25f * human.m_Scale;
    return {knee.x - k * y.x, knee.y - k * y.y, knee.z - k * y.z, knee.unused};
}

// The constants are of unit length to within rounding, and any goal but the two hands gets the
// default.
float4 GetGoalAxisRotation(int32_t goal)
{
    switch (goal)
    {
    case kLeftHandGoal: return {0.707107f, 0.0f, 0.707107f, 0.0f};
    case kRightHandGoal: return {0.0f, 0.707107f, 0.0f, 0.707107f};
    default: return {0.5f, -0.5f, 0.5f, 0.5f};
    }
}
} // namespace vantim
