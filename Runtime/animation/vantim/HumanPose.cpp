/*
 * Implements the muscle-space arithmetic that combines HumanPose records, with the tables that tie
 * bones, muscles, goals and translation offsets together. A weighted mix runs ZeroHumanPose, then
 * AccumulateHumanPose once per source, then FinishHumanPoseBlend with the summed weight; the
 * rotations are not unit length until that last step. Additive layers take a difference with
 * RelativeHumanPose, which ComposeHumanPose or AddHumanPoseMasked puts back on a base. Operations
 * built on ResetPart clear the parts outside the mask, while the masked override and add leave
 * them as they were. Look-at, goal weights, hints and grab data are written by InitHumanPose
 * alone.
 */
#include "Runtime/animation/vantim/HumanPose.h"

#include <cmath>
#include <utility>

#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
// Indexed by HumanGoalId, so the rows must stay in that order: left foot, right foot, left hand,
// right hand.
constexpr GoalLimb kGoalLimbs[kHumanGoalCount] = {
    {kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightUpperArm, kRightLowerArm, kRightHand},
};

// Per bone the muscles of its z, y and x (twist) axes.
constexpr int8_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1},
};

// Pairs of moved bone and parent. The row number is also the index into m_TDoFArray and the offset
// from kMaskFirstTDoFBit, and MirrorHumanPose swaps rows 3 with 4 and 5 with 6, so reordering
// affects all three.
constexpr int8_t kPoseTDoFBones[kTDoFCount][2] = {
    {kSpine, kHips}, {kChest, kSpine}, {kNeck, kChest}, {kLeftUpperLeg, kHips}, {kRightUpperLeg, kHips}, {kLeftShoulder, kChest}, {kRightShoulder, kChest},
};

const float4 kIdentityQ = {0.0f, 0.0f, 0.0f, 1.0f};
// The fourth component is 1 too, because MulX multiplies it like the others and a 0 would wipe it
// out.
const float3 kUnitScale = {1.0f, 1.0f, 1.0f, 1.0f};

xform IdentityX()
{
    xform x;
    x.t = {};
    x.q = kIdentityQ;
    x.s = kUnitScale;
    return x;
}

float3 Mad3(const float3& a, const float3& b, float w)
{
    return {a.x + b.x * w, a.y + b.y * w, a.z + b.z * w, a.unused + b.unused * w};
}

float4 Mad4(const float4& a, const float4& b, float w)
{
    return {a.x + b.x * w, a.y + b.y * w, a.z + b.z * w, a.w + b.w * w};
}

float4 Neg4(const float4& q)
{
    return {-q.x, -q.y, -q.z, -q.w};
}

float4 PoseConj(const float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// mul(a, b) of the pose records: rotation not renormalised.
xform MulX(const xform& a, const xform& b)
{
    // b is taken as lying in a's frame: its translation is scaled and rotated by a before a's
    // translation is added, so swapping the arguments gives a different result.
    xform r;
    const float3 scaled = {a.s.x * b.t.x, a.s.y * b.t.y, a.s.z * b.t.z, 0.0f};
    const float3 moved = Rotate(a.q, scaled);
    r.t = {a.t.x + moved.x, a.t.y + moved.y, a.t.z + moved.z, a.t.unused};
    r.q = QuaternionMultiply(a.q, b.q);
    r.s = {a.s.x * b.s.x, a.s.y * b.s.y, a.s.z * b.s.z, a.s.unused * b.s.unused};
    return r;
}

// The root and the four goal transforms are handled alike by most operations.
template<class Op>
void ForEachPoseX(HumanPose& pose, Op op)
{
    // The root is passed as index -1 to tell it from the goals, which get 0 to 3.
    op(pose.m_RootX, -1);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        op(pose.m_GoalArray[g].m_X, g);
}

template<class Op>
void ForEachValue(HumanPose& pose, Op op)
{
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        op(pose.m_DoFArray[i], i);
}

// Sets the parts whose mask bit is clear to identity or 0 and leaves the masked parts untouched.
// For goals only m_X is reset; their weights and hints stay.
void ResetPart(HumanPose& pose, const HumanPoseMask& mask)
{
    if (!HumanPoseMaskBit(mask, kMaskRootBit))
        pose.m_RootX = IdentityX();
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        if (!HumanPoseMaskBit(mask, kMaskFirstMuscleBit + uint32_t(i)))
            pose.m_DoFArray[i] = 0.0f;
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        if (!HumanPoseMaskBit(mask, kMaskFirstGoalBit + uint32_t(g)))
            pose.m_GoalArray[g].m_X = IdentityX();
    if (!HumanPoseMaskBit(mask, kMaskLeftHandBit))
        for (float& v : pose.m_LeftHandPose.m_DoFArray)
            v = 0.0f;
    if (!HumanPoseMaskBit(mask, kMaskRightHandBit))
        for (float& v : pose.m_RightHandPose.m_DoFArray)
            v = 0.0f;
    for (int32_t i = 0; i < kTDoFCount; ++i)
        if (!HumanPoseMaskBit(mask, kMaskFirstTDoFBit + uint32_t(i)))
            pose.m_TDoFArray[i] = {};
}

bool IsFullMask(const HumanPoseMask& mask)
{
    // The last used bit is kMaskFirstTDoFBit + 6 = 65, so only the two lowest bits of word2 count
    // and the rest of it is ignored.
    return mask.word0 == 0xFFFFFFFFu && mask.word1 == 0xFFFFFFFFu && (mask.word2 & 3u) == 3u;
}

// The rotation blend of the layer override: towards src.q on the near side.
float4 BlendRotation(const float4& from, const float4& to, float w)
{
    // q and -q are the same rotation, so a negative dot product means the straight blend would go
    // the long way round; flipping the target avoids that and the near-zero sums it can pass
    // through.
    const float4 target = Dot4(from, to) < 0.0f ? Neg4(to) : to;
    return NormalizeQuaternion(Mad4(from, {target.x - from.x, target.y - from.y, target.z - from.z, target.w - from.w}, w));
}

float4 ScaledRotation(const float4& q, float w)
{
    // Scaling only the vector part multiplies the tangent of the half angle by w. A 90 degree turn
    // at w 0.5 therefore becomes about 53 degrees, not 45, while w 1 keeps the rotation.
    return NormalizeQuaternion({q.x * w, q.y * w, q.z * w, q.w});
}
} // namespace

GoalLimb GetGoalLimb(int32_t goal)
{
    // An index outside the goal range falls back to the left foot's limb instead of reading past
    // the table.
    return kGoalLimbs[goal >= 0 && goal < kHumanGoalCount ? goal : 0];
}

void GetBoneMuscleIndices(int32_t bone, int32_t& z, int32_t& y, int32_t& x)
{
    // An unknown bone reports -1 for all three axes, the same value as an axis without a muscle,
    // so callers need one test only.
    if (bone < 0 || bone >= kHumanBoneCount)
    {
        z = y = x = -1;
        return;
    }
    z = kBoneMuscles[bone][0];
    y = kBoneMuscles[bone][1];
    x = kBoneMuscles[bone][2];
}

void GetTDoFBones(int32_t tdof, int32_t& bone, int32_t& parent)
{
    if (tdof < 0 || tdof >= kTDoFCount)
    {
        bone = parent = -1;
        return;
    }
    bone = kPoseTDoFBones[tdof][0];
    parent = kPoseTDoFBones[tdof][1];
}

bool HumanPoseMaskBit(const HumanPoseMask& mask, uint32_t bit)
{
    // Bit 57, for example, is bit 25 of word1. Bits from 96 up would land in word2, which is why
    // the return also tests the range.
    const uint32_t word = bit / 32 == 0 ? mask.word0 : (bit / 32 == 1 ? mask.word1 : mask.word2);
    return bit < 96 && ((word >> (bit % 32)) & 1u) != 0;
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    mask.word2 = 3u;
    return mask;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return HumanPoseMaskBit(mask, kMaskFirstGoalBit + kLeftFootGoal);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return HumanPoseMaskBit(mask, kMaskFirstGoalBit + kRightFootGoal);
}

void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    // musclesOnly keeps the destination's root and goal transforms, which lets a caller replace
    // the muscles after it has already placed the body and the goals.
    if (!musclesOnly)
    {
        destination.m_RootX = source.m_RootX;
        for (int32_t g = 0; g < kHumanGoalCount; ++g)
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
    }
    destination.m_DoFArray = source.m_DoFArray;
    destination.m_LeftHandPose.m_DoFArray = source.m_LeftHandPose.m_DoFArray;
    destination.m_RightHandPose.m_DoFArray = source.m_RightHandPose.m_DoFArray;
    destination.m_TDoFArray = source.m_TDoFArray;
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // Everything is copied first and the unmasked parts are then reset, so none of the
    // destination's earlier values survive in them. OverrideHumanPose is the one that keeps them.
    CopyHumanPose(destination, source, false);
    if (!IsFullMask(mask))
        ResetPart(destination, mask);
}

void MaskHumanPose(HumanPose& pose, const HumanPoseMask& mask)
{
    ResetPart(pose, mask);
}

// Applies b on top of a: transforms multiply with b in a's frame, muscles and offsets add up. Each
// element is computed before it is stored, so destination may be the same record as a or b.
void ComposeHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    destination.m_RootX = MulX(a.m_RootX, b.m_RootX);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        destination.m_GoalArray[g].m_X = MulX(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        destination.m_TDoFArray[i] = Mad3(a.m_TDoFArray[i], b.m_TDoFArray[i], 1.0f);
}

// The difference that takes b to a. For unit scales ComposeHumanPose(b, result) gives a again:
// muscle 0.7 against a base of 0.2 stores 0.5, and 0.2 + 0.5 returns 0.7.
void RelativeHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    auto relative = [](const xform& x, const xform& base) {
        xform r;
        // The conjugate is the inverse only for a unit quaternion, so the base rotations must be
        // normalised.
        const float4 inverse = PoseConj(base.q);
        r.t = Rotate(inverse, {x.t.x - base.t.x, x.t.y - base.t.y, x.t.z - base.t.z, 0.0f});
        r.q = QuaternionMultiply(inverse, x.q);
        // Scale takes no part in the difference; the result carries 1 so that composing leaves the
        // base's scale alone.
        r.s = kUnitScale;
        return r;
    };
    destination.m_RootX = relative(a.m_RootX, b.m_RootX);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        destination.m_GoalArray[g].m_X = relative(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        destination.m_TDoFArray[i] = Mad3(a.m_TDoFArray[i], b.m_TDoFArray[i], -1.0f);
}

// Weakens or strengthens a pose as a whole. Translations, muscles and offsets scale linearly,
// rotations through ScaledRotation, and the transforms' scales are set to 1 whatever the source
// holds.
void ScaleHumanPose(HumanPose& destination, const HumanPose& source, float w)
{
    auto scale = [w](const xform& x) {
        xform r;
        r.t = {x.t.x * w, x.t.y * w, x.t.z * w, x.t.unused * w};
        r.q = ScaledRotation(x.q, w);
        r.s = kUnitScale;
        return r;
    };
    destination.m_RootX = scale(source.m_RootX);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        destination.m_GoalArray[g].m_X = scale(source.m_GoalArray[g].m_X);
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i] * w;
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = source.m_LeftHandPose.m_DoFArray[i] * w;
        destination.m_RightHandPose.m_DoFArray[i] = source.m_RightHandPose.m_DoFArray[i] * w;
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        destination.m_TDoFArray[i] = Mad3({}, source.m_TDoFArray[i], w);
}

void MirrorHumanPose(HumanPose& pose)
{
    // In the order of the bone table (z, y, x), the z muscles keep their sign while the y and x
    // muscles flip. These six belong to spine and chest.
    static constexpr float kSpineSigns[6] = {1, -1, -1, 1, -1, -1};
    // Muscles 6 to 17: neck and head with three each, then two each for left eye, right eye and
    // jaw.
    static constexpr float kHeadSigns[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int32_t i = 0; i < 6; ++i)
        pose.m_DoFArray[i] *= kSpineSigns[i];
    for (int32_t i = 0; i < 12; ++i)
        pose.m_DoFArray[6 + i] *= kHeadSigns[i];
    // Limb muscles change sides without a sign change. Muscles 34 to 42 are the left arm from
    // shoulder to hand and 43 to 51 the right; the legs below use 18 to 25 and 26 to 33.
    for (int32_t i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[34 + i], pose.m_DoFArray[43 + i]);
    for (int32_t i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[18 + i], pose.m_DoFArray[26 + i]);
    // Only the transforms change sides; goal weights and hints stay in their slots.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    auto mirror = [](xform& x) {
        // Reflection across the plane x = 0: the position's x flips, and of the rotation the y and
        // z parts flip while x and w stay.
        x.t = {-x.t.x, x.t.y, x.t.z, 0.0f};
        x.q = {x.q.x, -x.q.y, -x.q.z, x.q.w};
    };
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        mirror(x);
        // A half turn about y for the feet and about z for the hands. It is multiplied on the
        // right, so it acts in the goal's own axes; the root gets none.
        const float4 halfTurn = g < 2 ? float4{0.0f, 1.0f, 0.0f, 0.0f} : float4{0.0f, 0.0f, 1.0f, 0.0f};
        x.q = NormalizeQuaternion(QuaternionMultiply(x.q, halfTurn));
    }
    mirror(pose.m_RootX);
    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        float3& t = pose.m_TDoFArray[i];
        t = {-t.x, t.y, t.z, 0.0f};
    }
    // After the reflection the upper leg and shoulder offsets change sides. Entries 0 to 2 sit on
    // spine, chest and neck and have no counterpart.
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

void ZeroHumanPose(HumanPose& pose)
{
    ForEachPoseX(pose, [](xform& x, int32_t) {
        x.t = {};
        // All four components are 0, not the identity, because AccumulateHumanPose adds weighted
        // quaternions on top. The pose is not usable as a rotation until FinishHumanPoseBlend has
        // run.
        x.q = {};
        x.s = kUnitScale;
    });
    ForEachValue(pose, [](float& v, int32_t) { v = 0.0f; });
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.0f;
        pose.m_RightHandPose.m_DoFArray[i] = 0.0f;
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        pose.m_TDoFArray[i] = {};
}

// Adds w times the source to running sums and normalises nothing. Scales are not accumulated, so
// the destination keeps those it started with.
void AccumulateHumanPose(HumanPose& destination, const HumanPose& source, float w)
{
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        destination.m_DoFArray[i] += w * source.m_DoFArray[i];
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] += w * source.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] += w * source.m_RightHandPose.m_DoFArray[i];
    }
    auto accumulate = [w](xform& d, const xform& s) {
        d.t = Mad3(d.t, s.t, w);
        // Each source is flipped to the side of the sum so far, otherwise two near-equal rotations
        // with opposite signs would cancel out.
        const float4 q = std::signbit(Dot4(s.q, d.q)) ? Neg4(s.q) : s.q;
        d.q = Mad4(d.q, q, w);
    };
    accumulate(destination.m_RootX, source.m_RootX);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        accumulate(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X);
    for (int32_t i = 0; i < kTDoFCount; ++i)
        destination.m_TDoFArray[i] = Mad3(destination.m_TDoFArray[i], source.m_TDoFArray[i], w);
}

void FinishHumanPoseBlend(HumanPose& pose, float totalWeight)
{
    float r = 1.0f - totalWeight;
    // Weight missing from 1 is filled up with the identity rotation. A half turn about y at total
    // weight 0.6 has the sum (0, 0.6, 0, 0); r is 0.4 and the result turns about 113 degrees.
    // Totals of 1 or more add nothing, and translations and muscles are never divided by the
    // total.
    r = r > 1.0f ? 1.0f : (r > 0.0f ? r : 0.0f);
    ForEachPoseX(pose, [r](xform& x, int32_t) { x.q = NormalizeQuaternion({x.q.x, x.q.y, x.q.z, x.q.w + r}); });
}

void OverrideHumanPose(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w)
{
    // Written as a negated comparison so that a NaN weight is turned away along with zero and
    // negative ones.
    if (!(w > 0.0f))
        return;
    // At full weight values are copied, not blended, so the source arrives without rounding. Below
    // it, 0.2 towards 0.6 at w 0.25 gives 0.15 + 0.15 = 0.3.
    const bool whole = w >= 1.0f;
    auto blend = [whole, w](float& d, float s) { d = whole ? s : (1.0f - w) * d + w * s; };
    auto blendX = [whole, w](xform& d, const xform& s) {
        if (whole)
        {
            d = s;
            return;
        }
        d.t = Mad3(d.t, {s.t.x - d.t.x, s.t.y - d.t.y, s.t.z - d.t.z, s.t.unused - d.t.unused}, w);
        d.s = Mad3(d.s, {s.s.x - d.s.x, s.s.y - d.s.y, s.s.z - d.s.z, s.s.unused - d.s.unused}, w);
        d.q = BlendRotation(d.q, s.q, w);
    };
    if (HumanPoseMaskBit(mask, kMaskRootBit))
        blendX(destination.m_RootX, source.m_RootX);
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        if (HumanPoseMaskBit(mask, kMaskFirstMuscleBit + uint32_t(i)))
            blend(destination.m_DoFArray[i], source.m_DoFArray[i]);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        if (HumanPoseMaskBit(mask, kMaskFirstGoalBit + uint32_t(g)))
            blendX(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X);
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        if (HumanPoseMaskBit(mask, kMaskLeftHandBit))
            blend(destination.m_LeftHandPose.m_DoFArray[i], source.m_LeftHandPose.m_DoFArray[i]);
        if (HumanPoseMaskBit(mask, kMaskRightHandBit))
            blend(destination.m_RightHandPose.m_DoFArray[i], source.m_RightHandPose.m_DoFArray[i]);
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        if (!HumanPoseMaskBit(mask, kMaskFirstTDoFBit + uint32_t(i)))
            continue;
        float3& d = destination.m_TDoFArray[i];
        const float3& s = source.m_TDoFArray[i];
        blend(d.x, s.x);
        blend(d.y, s.y);
        blend(d.z, s.z);
        blend(d.unused, s.unused);
    }
}

// Puts a weighted difference pose on top of the destination. The weight has no upper limit here,
// and unmasked parts as well as the destination's scales stay unchanged.
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w)
{
    if (!(w > 0.0f))
        return;
    auto addX = [w](xform& d, const xform& s) {
        const float3 scaled = {d.s.x * w * s.t.x, d.s.y * w * s.t.y, d.s.z * w * s.t.z, 0.0f};
        // The source's translation lies in the destination's frame, so it must be rotated by d.q
        // before the next lines change that rotation.
        const float3 moved = Rotate(d.q, scaled);
        d.t = {d.t.x + moved.x, d.t.y + moved.y, d.t.z + moved.z, d.t.unused};
        d.q = QuaternionMultiply(d.q, ScaledRotation(s.q, w));
    };
    if (HumanPoseMaskBit(mask, kMaskRootBit))
        addX(destination.m_RootX, source.m_RootX);
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        if (HumanPoseMaskBit(mask, kMaskFirstMuscleBit + uint32_t(i)))
            destination.m_DoFArray[i] += w * source.m_DoFArray[i];
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        if (HumanPoseMaskBit(mask, kMaskFirstGoalBit + uint32_t(g)))
            addX(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X);
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        if (HumanPoseMaskBit(mask, kMaskLeftHandBit))
            destination.m_LeftHandPose.m_DoFArray[i] += w * source.m_LeftHandPose.m_DoFArray[i];
        if (HumanPoseMaskBit(mask, kMaskRightHandBit))
            destination.m_RightHandPose.m_DoFArray[i] += w * source.m_RightHandPose.m_DoFArray[i];
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        if (HumanPoseMaskBit(mask, kMaskFirstTDoFBit + uint32_t(i)))
            destination.m_TDoFArray[i] = Mad3(destination.m_TDoFArray[i], source.m_TDoFArray[i], w);
}

void InitHumanPose(HumanPose& pose)
{
    pose.m_RootX = IdentityX();
    pose.m_LookAtPosition = {};
    pose.m_LookAtWeight = {};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = IdentityX();
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintT = {};
        goal.m_HintWeightT = 0.0f;
    }
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        hand->m_GrabX = IdentityX();
        for (float& v : hand->m_DoFArray)
            v = 0.0f;
        hand->m_Override = 0.0f;
        hand->m_CloseOpen = 0.0f;
        hand->m_InOut = 0.0f;
        hand->m_Grab = 0.0f;
    }
    for (float& v : pose.m_DoFArray)
        v = 0.0f;
    for (float3& t : pose.m_TDoFArray)
        t = {};
}

void ResetHumanPose(HumanPose& pose)
{
    // Relies on a default mask having no bit set, so that ResetPart clears every part it knows.
    ResetPart(pose, HumanPoseMask{});
}
} // namespace vantim
