// The humanoid maths: muscle conversion along limit frames, pose arithmetic,
// body helpers, retargeting, IK and limb twist, on small skeletons built
// here and on the synthetic humanoid of HumanoidTestSupport.
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/HumanSolvers.h"
#include "Runtime/animation/vantim/Skeleton.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Tests/Runtime/animation/HumanoidTestSupport.h"

using namespace vantim;

namespace
{
// A chain of nodes, each the child of the one before, with optional axes.
struct ChainSkeleton
{
    // The skeleton and both poses are allocated from here, so the pointers below are good for as
    // long as this object lives.
    memory::ChainedAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    explicit ChainSkeleton(uint32_t nodes, uint32_t axes = 0)
    {
        // Placement new runs the constructor on memory of the allocator; nothing here deletes the
        // skeleton separately.
        skeleton = new (allocator.Allocate(sizeof(Skeleton), 8)) Skeleton();
        skeleton->m_Node.Allocate(allocator, nodes);
        skeleton->m_ID.Allocate(allocator, nodes);
        skeleton->m_AxesArray.Allocate(allocator, axes);
        for (uint32_t i = 0; i < nodes; ++i)
        {
            // Node 0 gets parent -1 and is the root; node 3 gets parent 2. Parents come before
            // their children.
            skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            // The first nodes up to the axes count get axes of the same index and the rest get -1.
            // With 3 nodes and 1 axes entry the IDs are 0, -1, -1.
            skeleton->m_Node[i].m_AxesId = i < axes ? int32_t(i) : -1;
            // IDs start at 100 so that an ID cannot be mistaken for an index: node 1 has ID 101.
            skeleton->m_ID[i] = 100 + i;
        }
        // The poses are created from the skeleton, so its nodes must be set up first. Tests that
        // set just a few transforms rely on the others starting as identity.
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
    }
    BoneAxes& Axes(uint32_t i) { return skeleton->m_AxesArray[i]; }
};

float4 Q(float x, float y, float z, float w)
{
    // Normalising lets the tests write rough components and still pass a unit quaternion, which
    // the rotation helpers need.
    return NormalizeQuaternion({x, y, z, w});
}

float4 AxisAngleQ(float x, float y, float z, float angle)
{
    // A quaternion holds half the angle. The axis must have length 1, or the result is not a unit
    // quaternion.
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// Rotations equal up to sign.
void ExpectSameRotation(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    // q and -q are the same rotation, and the dot product is negative when the two lie on opposite
    // sides. Comparing (0, 0, 0, 1) with (0, 0, 0, -1) gives -1, so b is negated and they match.
    const float sign = Dot4(a, b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

void ExpectNear3(const float3& a, const float3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

float RotationAngle(const float4& a, const float4& b)
{
    // For unit quaternions the absolute dot product is the cosine of half the angle between them,
    // and taking it absolute ignores the sign. Rounding can push it just above 1, where acos would
    // return NaN, hence the clamp.
    const float d = std::fabs(Dot4(a, b));
    return 2.0f * std::acos(d > 1.0f ? 1.0f : d);
}

bool Finite(const xform& x)
{
    // The fourth components of translation and scale are left out, so a bad value there goes
    // unnoticed.
    const float v[] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z};
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    return true;
}

// Fills the parts with values that mostly change with the index, so a part that is dropped,
// swapped or copied to the wrong place shows up in a comparison.
HumanPose SamplePose()
{
    HumanPose pose;
    InitHumanPose(pose);
    pose.m_RootX.t = {0.1f, 0.9f, -0.2f, 0.0f};
    pose.m_RootX.q = Q(0.1f, 0.3f, -0.2f, 0.9f);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = {0.1f * g, -0.3f, 0.2f, 0.0f};
        pose.m_GoalArray[g].m_X.q = Q(0.2f, -0.1f * g, 0.05f, 0.8f);
        // Goals 0 to 3 get 0, 0.25, 0.5 and 0.75. Goal 0 is therefore without weight, and tests
        // about weights look at goals 2 and 3.
        pose.m_GoalArray[g].m_WeightT = 0.25f * g;
    }
    // Runs upwards from -0.2, so both signs occur: muscle 10 is -0.1, muscle 20 about 0 and muscle
    // 40 is 0.2.
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        pose.m_DoFArray[i] = 0.01f * float(i) - 0.2f;
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.02f * float(i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.03f * float(i);
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        pose.m_TDoFArray[i] = {0.01f * i, -0.02f, 0.03f, 0.0f};
    return pose;
}

// Compares translations, rotations, muscles, hands and translation offsets. Goal weights, hints,
// look-at values and scales are not compared, so a test that cares about them must check them
// itself.
void ExpectSamePose(const HumanPose& a, const HumanPose& b, float tolerance = 1e-5f)
{
    ExpectNear3(a.m_RootX.t, b.m_RootX.t, tolerance);
    ExpectSameRotation(a.m_RootX.q, b.m_RootX.q, tolerance);
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        ExpectNear3(a.m_GoalArray[g].m_X.t, b.m_GoalArray[g].m_X.t, tolerance);
        ExpectSameRotation(a.m_GoalArray[g].m_X.q, b.m_GoalArray[g].m_X.q, tolerance);
    }
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        EXPECT_NEAR(a.m_DoFArray[i], b.m_DoFArray[i], tolerance) << "muscle " << i;
    for (int32_t i = 0; i < kHandDoFCount; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tolerance);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tolerance);
    }
    for (int32_t i = 0; i < kTDoFCount; ++i)
        ExpectNear3(a.m_TDoFArray[i], b.m_TDoFArray[i], tolerance);
}
} // namespace

TEST(HumanMuscles, TypeZeroUnprojectsByTheLimitsAndWrapsTheAngle)
{
    ChainSkeleton chain(1, 1);
    chain.Axes(0).m_Type = 0;
    chain.Axes(0).m_Min = {-0.5f, -1.0f, -2.0f, 0.0f};
    chain.Axes(0).m_Max = {2.0f, 1.0f, 0.5f, 0.0f};
    struct Case
    {
        float4 muscles;
        float4 rotation;
    };
    // A positive muscle is scaled by the max, a negative one by the size of the min. So 0.5 x 2.0
    // gives 1 radian and -0.5 x 0.5 gives -0.25. The last, -2.0 x 2.0 = -4 radians, wraps by a
    // full turn to 2.2831853.
    const Case cases[] = {
        {{0.5f, 0.0f, 0.0f, 0.0f}, AxisAngleQ(1, 0, 0, 1.0f)},
        {{-0.5f, 0.0f, 0.0f, 0.0f}, AxisAngleQ(1, 0, 0, -0.25f)},
        {{0.0f, 0.0f, -2.0f, 0.0f}, AxisAngleQ(0, 0, 1, 2.2831853f)},
    };
    for (const Case& c : cases)
    {
        MusclesToBoneRotation(*chain.skeleton, *chain.local, c.muscles, 0);
        ExpectSameRotation(chain.local->m_X[0].q, c.rotation);
    }
}

TEST(HumanMuscles, OneSidedLimitsDropOrPassAWrongSignValue)
{
    ChainSkeleton chain(1, 1);
    // On x the min is zero, so a negative muscle has no range and gives no turn. On y the min is
    // above zero, and -0.4 then goes through unscaled as -0.4 radians.
    chain.Axes(0).m_Min = {0.0f, 0.5f, -1.0f, 0.0f};
    chain.Axes(0).m_Max = {1.0f, 1.0f, 1.0f, 0.0f};
    MusclesToBoneRotation(*chain.skeleton, *chain.local, {-0.4f, 0.0f, 0.0f, 0.0f}, 0);
    ExpectSameRotation(chain.local->m_X[0].q, {0, 0, 0, 1});
    MusclesToBoneRotation(*chain.skeleton, *chain.local, {0.0f, -0.4f, 0.0f, 0.0f}, 0);
    ExpectSameRotation(chain.local->m_X[0].q, AxisAngleQ(0, 1, 0, -0.4f));
}

TEST(HumanMuscles, TypesZeroToTwoRoundTripWithAnyFrameAndSigns)
{
    // The values stay within -1 and 1 and mix signs, so both the min and the max scaling are used.
    // The third is close to the end of the z range.
    const float4 muscles[] = {{0.3f, -0.2f, 0.5f, 0.0f}, {-0.9f, 0.7f, -0.4f, 0.0f}, {0.0f, 0.0f, 0.95f, 0.0f}, {0.6f, 0.0f, 0.0f, 0.0f}};
    for (int32_t type = 0; type < 3; ++type)
    {
        ChainSkeleton chain(1, 1);
        BoneAxes& axes = chain.Axes(0);
        axes.m_Type = type;
        // Different frames before and after the rotation, mixed signs and uneven limits leave no
        // symmetry that could hide a swapped frame, a lost sign or a min used as a max.
        axes.m_PreQ = Q(0.2f, -0.4f, 0.1f, 0.85f);
        axes.m_PostQ = Q(-0.3f, 0.1f, 0.5f, 0.7f);
        axes.m_Sgn = {-1.0f, 1.0f, -1.0f, 1.0f};
        axes.m_Min = {-1.1f, -0.6f, -1.3f, 0.0f};
        axes.m_Max = {0.9f, 0.8f, 1.2f, 0.0f};
        for (const float4& m : muscles)
        {
            // The rotation is written to the pose's node 0 and read back from there, so this
            // checks that the two conversions undo each other, not that either is right alone.
            MusclesToBoneRotation(*chain.skeleton, *chain.local, m, 0);
            const float4 back = BoneRotationToMuscles(*chain.skeleton, *chain.local, 0);
            EXPECT_NEAR(back.x, m.x, 2e-5f) << "type " << type;
            EXPECT_NEAR(back.y, m.y, 2e-5f) << "type " << type;
            EXPECT_NEAR(back.z, m.z, 2e-5f) << "type " << type;
            EXPECT_EQ(back.w, 0.0f);
        }
    }
}

TEST(HumanMuscles, TypeThreeReadsRadiansAndFoldsGimbalLockIntoX)
{
    ChainSkeleton chain(1, 1);
    chain.Axes(0).m_Type = 3;
    // Type 3 takes the muscles as angles in radians: x turns first, then y, then z, which is the
    // product z * y * x built below.
    MusclesToBoneRotation(*chain.skeleton, *chain.local, {0.3f, -0.5f, 0.4f, 0.0f}, 0);
    const float4 expected = QuaternionMultiply(QuaternionMultiply(AxisAngleQ(0, 0, 1, 0.4f), AxisAngleQ(0, 1, 0, -0.5f)), AxisAngleQ(1, 0, 0, 0.3f));
    ExpectSameRotation(chain.local->m_X[0].q, expected);
    const float4 back = BoneRotationToMuscles(*chain.skeleton, *chain.local, 0);
    ExpectNear3({back.x, back.y, back.z, 0.0f}, {0.3f, -0.5f, 0.4f, 0.0f}, 2e-5f);

    // With y at a quarter turn, the x and z turns act about the same axis and just their
    // difference counts. The result puts it all in x, 0.5 - 0.3 = 0.2, and sets z to exactly zero.
    chain.local->m_X[0].q = QuaternionMultiply(QuaternionMultiply(AxisAngleQ(0, 0, 1, 0.3f), AxisAngleQ(0, 1, 0, 1.5707964f)), AxisAngleQ(1, 0, 0, 0.5f));
    const float4 locked = BoneRotationToMuscles(*chain.skeleton, *chain.local, 0);
    EXPECT_EQ(locked.z, 0.0f);
    // The tolerance is wider than elsewhere because angles are poorly determined this close to the
    // locked position.
    EXPECT_NEAR(locked.x, 0.2f, 1e-3f);
}

TEST(HumanMuscles, ABoneWithoutAxesUsesTheHalfTangentAndAZeroScalarStaysFinite)
{
    ChainSkeleton chain(1, 0);
    MusclesToBoneRotation(*chain.skeleton, *chain.local, {0.3f, 0.4f, 0.2f, 0.0f}, 0);
    // Without axes the muscles are the rotation axis times the tangent of half the angle. That is
    // the quaternion (x, y, z, 1) before normalising, and dividing by w gives them back.
    ExpectSameRotation(chain.local->m_X[0].q, Q(0.3f, 0.4f, 0.2f, 1.0f));
    const float4 back = BoneRotationToMuscles(*chain.skeleton, *chain.local, 0);
    ExpectNear3({back.x, back.y, back.z, 0.0f}, {0.3f, 0.4f, 0.2f, 0.0f});

    ChainSkeleton limited(1, 1);
    for (ChainSkeleton* c : {&chain, &limited})
    {
        // A half turn about x has w = 0, where the half tangent x / w would be infinite. Both a
        // bone without axes and one with axes must return a large but finite x.
        c->local->m_X[0].q = {1.0f, 0.0f, 0.0f, 0.0f};
        const float4 m = BoneRotationToMuscles(*c->skeleton, *c->local, 0);
        EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z));
        EXPECT_GT(std::fabs(m.x), 1.0f);
    }
}

TEST(HumanMuscles, MirroredParentScalesFlipTheChildRotation)
{
    ChainSkeleton chain(2);
    const float4 child = Q(0.1f, 0.2f, 0.3f, 0.9f);
    chain.local->m_X[1].q = child;
    // With two mirrored axes, x and y change sign and z keeps it. This agrees with multiplying
    // each component by the signs of the other two axes: x gets -1 x 1 and z gets -1 x -1.
    chain.local->m_X[0].s = {-1.0f, -1.0f, 1.0f, 1.0f};
    const float4 flipped = GlobalRotationWithScaleSigns(*chain.skeleton, *chain.local, 1);
    EXPECT_FLOAT_EQ(flipped.x, -child.x);
    EXPECT_FLOAT_EQ(flipped.y, -child.y);
    EXPECT_FLOAT_EQ(flipped.z, child.z);
    // With all three axes mirrored the other two signs multiply to +1 for each component, so the
    // child rotation comes back as it was.
    chain.local->m_X[0].s = {-1.0f, -1.0f, -1.0f, 1.0f};
    const float4 same = GlobalRotationWithScaleSigns(*chain.skeleton, *chain.local, 1);
    EXPECT_FLOAT_EQ(same.x, child.x);
    EXPECT_FLOAT_EQ(same.z, child.z);
}

TEST(SkeletonPoses, ChainsComposeAndInvertWithTinyScalesTakenAsOne)
{
    ChainSkeleton chain(3);
    chain.local->m_X[0].t = {1, 0, 0, 0};
    chain.local->m_X[1].t = {0, 2, 0, 0};
    // Node 1 ends at (1, 2, 0) and is turned a quarter about z. That turn carries node 2's offset
    // (1, 0, 0) to (0, 1, 0), which puts node 2 at (1, 3, 0).
    chain.local->m_X[1].q = AxisAngleQ(0, 0, 1, 1.5707964f);
    chain.local->m_X[2].t = {1, 0, 0, 0};
    SkeletonPoseLocalToGlobal(*chain.skeleton, *chain.local, *chain.global);
    ExpectNear3(chain.global->m_X[2].t, {1, 3, 0, 0});
    // Spoils node 2 on purpose, so the chain call must really recompute it. From 2 to 2 it updates
    // that one node, using the parent's global transform already in the pose.
    chain.global->m_X[2].t = {5, 5, 5, 0};
    SkeletonPoseLocalToGlobalChain(*chain.skeleton, *chain.local, *chain.global, 2, 2);
    ExpectNear3(chain.global->m_X[2].t, {1, 3, 0, 0});

    // Node 2 lies (2, 2, 1) from its parent at (1, 2, 0). Dividing by the scale gives 2 / 2 = 1 on
    // y, while x stays 2 because 5e-10 is taken as 1; a real division would give 4e9.
    chain.global->m_X[1].s = {5e-10f, 2.0f, 1.0f, 1.0f};
    chain.global->m_X[1].q = {0, 0, 0, 1};
    chain.global->m_X[2].t = {3.0f, 4.0f, 1.0f, 0.0f};
    SkeletonPoseGlobalToLocalChain(*chain.skeleton, *chain.global, *chain.local, 2, 2);
    ExpectNear3(chain.local->m_X[2].t, {2.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_EQ(FindSkeletonNode(*chain.skeleton, 101), 1);
    EXPECT_EQ(FindSkeletonNode(*chain.skeleton, 7), -1);
}

TEST(HumanPoses, MaskedCopiesMatchTheCopyOrResetTheClearedParts)
{
    const HumanPose source = SamplePose();
    HumanPose copied;
    InitHumanPose(copied);
    CopyHumanPose(copied, source, false);
    HumanPose masked;
    InitHumanPose(masked);
    CopyHumanPoseMasked(masked, source, FullHumanPoseMask());
    ExpectSamePose(masked, copied, 0.0f);
    // The source has weight 0.5 here, so the zero shows that a masked copy does not bring goal
    // weights across.
    EXPECT_EQ(masked.m_GoalArray[2].m_WeightT, 0.0f);

    HumanPoseMask noGoal2 = FullHumanPoseMask();
    // Goal 2 is governed by bit 55, which is bit 23 of the second 32-bit word.
    noGoal2.word1 &= ~(1u << (55 - 32));
    CopyHumanPoseMasked(masked, source, noGoal2);
    // The pose was full from the copy before, so zero and identity here show that a cleared part
    // is reset, not left as it was.
    EXPECT_EQ(masked.m_GoalArray[2].m_X.t.x, 0.0f);
    EXPECT_EQ(masked.m_GoalArray[2].m_X.q.w, 1.0f);
    EXPECT_EQ(masked.m_GoalArray[3].m_X.t.x, source.m_GoalArray[3].m_X.t.x);
    EXPECT_EQ(masked.m_DoFArray[51], source.m_DoFArray[51]);
}

TEST(HumanPoses, BlendFinishAddsTheMissingWeightAsIdentity)
{
    HumanPose a = SamplePose();
    HumanPose out;
    InitHumanPose(out);
    // The sum has to start from all zeros. An initialised pose has w = 1 in its rotations, which
    // would mix an extra identity into the blend.
    ZeroHumanPose(out);
    AccumulateHumanPose(out, a, 0.25f);
    AccumulateHumanPose(out, a, 0.25f);
    // Saved first, because finishing the blend overwrites the sum.
    const float4 summed = out.m_RootX.q;
    FinishHumanPoseBlend(out, 0.5f);
    // The weights add up to 0.5, so the missing 0.5 goes onto w before normalising and pulls the
    // rotation towards identity.
    ExpectSameRotation(out.m_RootX.q, Q(summed.x, summed.y, summed.z, summed.w + 0.5f));
    // Muscles are a plain weighted sum: two quarters of -0.1 give -0.05. Here identity is zero, so
    // the missing weight adds nothing.
    EXPECT_NEAR(out.m_DoFArray[10], a.m_DoFArray[10] * 0.5f, 1e-6f);

    ZeroHumanPose(out);
    AccumulateHumanPose(out, a, 0.6f);
    AccumulateHumanPose(out, a, 0.6f);
    // Weights above 1 leave nothing to fill up; normalising alone gives the rotation back.
    FinishHumanPoseBlend(out, 1.2f);
    ExpectSameRotation(out.m_RootX.q, a.m_RootX.q);

    HumanPose negated = a;
    // The same rotation with the opposite sign. Summed as they stand, the two halves would cancel
    // to zero, so accumulating has to bring them to the same side first.
    negated.m_RootX.q = {-a.m_RootX.q.x, -a.m_RootX.q.y, -a.m_RootX.q.z, -a.m_RootX.q.w};
    ZeroHumanPose(out);
    AccumulateHumanPose(out, a, 0.5f);
    AccumulateHumanPose(out, negated, 0.5f);
    FinishHumanPoseBlend(out, 1.0f);
    ExpectSameRotation(out.m_RootX.q, a.m_RootX.q);
}

TEST(HumanPoses, MirrorTwiceScaleByZeroComposeAndRelative)
{
    const HumanPose source = SamplePose();
    HumanPose mirrored = source;
    MirrorHumanPose(mirrored);
    // Goals 0 and 1 trade places and x is negated: goal 1 has x = 0.1, so goal 0 gets -0.1.
    EXPECT_EQ(mirrored.m_GoalArray[0].m_X.t.x, -source.m_GoalArray[1].m_X.t.x);
    // Muscles 34 and 43 trade places with their signs kept, while muscle 1 has no partner and is
    // negated in place.
    EXPECT_EQ(mirrored.m_DoFArray[34], source.m_DoFArray[43]);
    EXPECT_EQ(mirrored.m_DoFArray[1], -source.m_DoFArray[1]);
    EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[3], source.m_RightHandPose.m_DoFArray[3]);
    // Weights stay with their slot and do not follow the swapped transforms: goal 0 keeps 0 and
    // does not take goal 1's 0.25.
    EXPECT_EQ(mirrored.m_GoalArray[0].m_WeightT, source.m_GoalArray[0].m_WeightT);
    MirrorHumanPose(mirrored);
    ExpectSamePose(mirrored, source);

    HumanPose scaled;
    InitHumanPose(scaled);
    ScaleHumanPose(scaled, source, 0.0f);
    HumanPose identity;
    InitHumanPose(identity);
    ExpectSamePose(scaled, identity, 1e-6f);
    // Scaling to weight zero goes towards identity, so the scale must end at 1 and not at 0.
    EXPECT_EQ(scaled.m_RootX.s.x, 1.0f);

    HumanPose delta;
    InitHumanPose(delta);
    HumanPose composed;
    InitHumanPose(composed);
    // A mirrored sample serves as base, so that the difference taken below is far from identity.
    const HumanPose base = [] {
        HumanPose p = SamplePose();
        MirrorHumanPose(p);
        return p;
    }();
    RelativeHumanPose(delta, source, base);
    // Composing with the base undoes the step before it. Base comes first and difference second,
    // matching how the difference was taken.
    ComposeHumanPose(composed, base, delta);
    ExpectSamePose(composed, source, 2e-5f);
}

TEST(HumanPoses, OverrideAndAdditiveLayersHonourWeightAndMask)
{
    const HumanPose source = SamplePose();
    HumanPose dst;
    InitHumanPose(dst);
    const HumanPose before = dst;
    // An empty mask selects no part, so even at half weight the target must stay exactly as it
    // was.
    OverrideHumanPose(dst, source, HumanPoseMask{}, 0.5f);
    ExpectSamePose(dst, before, 0.0f);
    // A NaN weight must leave the target untouched; if used in the blend it would turn the values
    // it reaches into NaN.
    OverrideHumanPose(dst, source, FullHumanPoseMask(), std::nanf(""));
    ExpectSamePose(dst, before, 0.0f);
    // The target is still at identity, so half weight gives half the source: muscle 40 goes to 0.1
    // and the root height to 0.45.
    OverrideHumanPose(dst, source, FullHumanPoseMask(), 0.5f);
    EXPECT_NEAR(dst.m_DoFArray[40], 0.5f * source.m_DoFArray[40], 1e-6f);
    EXPECT_NEAR(dst.m_RootX.t.y, 0.5f * source.m_RootX.t.y, 1e-6f);
    // Full weight must replace the half-blended values exactly, hence the zero tolerance.
    OverrideHumanPose(dst, source, FullHumanPoseMask(), 1.0f);
    ExpectSamePose(dst, source, 0.0f);

    HumanPose added;
    InitHumanPose(added);
    AddHumanPoseMasked(added, source, FullHumanPoseMask(), 1.0f);
    ExpectSamePose(added, source, 1e-6f);
    HumanPoseMask rootOnly;
    // Bit 0 of the first word is the root. Muscle 40 is outside the mask and must stay zero.
    rootOnly.word0 = 1u;
    InitHumanPose(added);
    AddHumanPoseMasked(added, source, rootOnly, 1.0f);
    EXPECT_EQ(added.m_DoFArray[40], 0.0f);
    ExpectNear3(added.m_RootX.t, source.m_RootX.t);
}

TEST(HumanPoses, ResetKeepsWeightsWhereInitClearsThem)
{
    HumanPose pose = SamplePose();
    pose.m_LookAtWeight = {1, 1, 1, 1};
    ResetHumanPose(pose);
    // SamplePose gave goal 3 the weight 0.25 x 3 = 0.75, and resetting clears transforms and
    // muscles but not weights.
    EXPECT_EQ(pose.m_GoalArray[3].m_WeightT, 0.75f);
    EXPECT_EQ(pose.m_LookAtWeight.x, 1.0f);
    EXPECT_EQ(pose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    InitHumanPose(pose);
    EXPECT_EQ(pose.m_GoalArray[3].m_WeightT, 0.0f);
    EXPECT_EQ(pose.m_LookAtWeight.x, 0.0f);
}

TEST(HumanBody, MissingNeckTurnsTheHeadAndMissingChestMovesTheSpineCentre)
{
    TestHumanoidOptions options;
    options.neck = false;
    TestHumanoid noNeck(options);
    HumanPose pose;
    InitHumanPose(pose);
    // Muscle 6 drives the neck. Folding has to clear it and pass its turn to the head, or the
    // movement would be lost on a humanoid without that bone.
    pose.m_DoFArray[6] = 0.5f;
    FoldMissingBoneMuscles(noNeck.Human(), pose);
    EXPECT_EQ(pose.m_DoFArray[6], 0.0f);
    SkeletonPose& local = noNeck.NewPose();
    // The conversion works on top of an existing pose, so nodes it does not drive, such as the
    // unmapped neck here, keep what is copied in.
    CopySkeletonPose(noNeck.DefaultPose(), local);
    HumanMusclesToSkeletonPose(noNeck.Human(), pose, local);
    EXPECT_GT(RotationAngle(local.m_X[TestHumanoid::NodeOf(kHead)].q, {0, 0, 0, 1}), 0.1f);
    EXPECT_EQ(local.m_X[TestHumanoid::NodeOf(kNeck)].q.w, 1.0f);

    options = {};
    options.chest = false;
    TestHumanoid noChest(options);
    TestHumanoid full;
    SkeletonPose& global = full.NewPose();
    SkeletonPoseLocalToGlobal(full.GetSkeleton(), full.DefaultPose(), global);
    const xform withChest = ComputeBodyX(full.Human(), global);
    // Both centres use the same global pose, taken from the full humanoid, so any difference comes
    // from the bone mapping and not from node positions.
    const xform without = ComputeBodyX(noChest.Human(), global);
    // Only the spine's centre and the chest's mass change.
    auto position = [&](int32_t bone) { return global.m_X[TestHumanoid::NodeOf(bone)].t; };
    const HumanConstant& h = full.Human();
    float mass = 0.0f;
    for (float m : h.m_HumanBoneMass)
        mass += m;
    const float spineMass = h.m_HumanBoneMass[kSpine];
    const float chestMass = h.m_HumanBoneMass[kChest];
    // With a chest, the spine's mass sits halfway between spine and chest.
    const float3 spineWith = Scale3(Add(position(kSpine), position(kChest)), 0.5f);
    // Without a chest it sits at 0.1 of the spine plus 0.45 of each upper arm. The shares add up
    // to 1, so it is still a weighted mean of positions.
    const float3 spineWithout = Add(Scale3(position(kSpine), 0.1f), Scale3(Add(position(kLeftUpperArm), position(kRightUpperArm)), 0.45f));
    const float3 chestCentre = Scale3(Add(Add(Add(position(kChest), position(kNeck)), position(kLeftShoulder)), position(kRightShoulder)), 0.25f);
    // The centre times the total mass is the sum of each bone's mass times its position. Taking
    // out the spine and chest terms leaves the part both bodies share.
    const float3 rest = Sub(Sub(Scale3(withChest.t, mass), Scale3(spineWith, spineMass)), Scale3(chestCentre, chestMass));
    // Puts the new spine term back and divides by the mass without the chest, since the chest no
    // longer counts.
    ExpectNear3(without.t, Scale3(Add(rest, Scale3(spineWithout, spineMass)), 1.0f / (mass - chestMass)), 1e-5f);
    ExpectSameRotation(withChest.q, {0, 0, 0, 1});
}

TEST(HumanRetarget, IdentityPlacementKeepsTheRootAndBacksTheFeetGoalsOff)
{
    TestHumanoid humanoid;
    HumanPose pose = SamplePose();
    HumanPose work;
    InitHumanPose(work);
    SkeletonPose& local = humanoid.NewPose();
    SkeletonPose& global = humanoid.NewPose();
    RetargetHumanPoseToSkeleton(humanoid.Human(), pose, nullptr, IdentityXform(), work, local, global);
    ExpectNear3(local.m_X[0].t, pose.m_RootX.t);
    ExpectSameRotation(local.m_X[0].q, pose.m_RootX.q);
    // The axes index is the node index minus one in this humanoid. The head and hand lookups
    // further down use the same rule.
    const float footLength = humanoid.GetSkeleton().m_AxesArray[TestHumanoid::NodeOf(kLeftFoot) - 1].m_Length;
    // The foot goal moves back along its own x axis by the length of the foot. Goal 2, a hand
    // goal, must stay where it is.
    const float3 back = Rotate(pose.m_GoalArray[0].m_X.q, {-footLength, 0, 0, 0});
    ExpectNear3(work.m_GoalArray[0].m_X.t, Add(pose.m_GoalArray[0].m_X.t, back));
    ExpectNear3(work.m_GoalArray[2].m_X.t, pose.m_GoalArray[2].m_X.t);
    // Bones without translation offsets keep their default translations.
    const int32_t knee = TestHumanoid::NodeOf(kLeftLowerLeg);
    ExpectNear3(local.m_X[knee].t, humanoid.DefaultPose().m_X[knee].t, 0.0f);
    for (uint32_t i = 0; i < TestHumanoid::kNodeCount; ++i)
        EXPECT_TRUE(Finite(local.m_X[i]));

    // The rotations come from the goal pose's muscles, the hips from the input's.
    HumanPose goals = pose;
    // Negating the muscles gives a goal pose clearly unlike the input, so it shows which of the
    // two each bone was taken from.
    for (float& m : goals.m_DoFArray)
        m = -m;
    SkeletonPose& withGoals = humanoid.NewPose();
    RetargetHumanPoseToSkeleton(humanoid.Human(), pose, &goals, IdentityXform(), work, withGoals, global);
    SkeletonPose& fromGoals = humanoid.NewPose();
    RetargetHumanPoseToSkeleton(humanoid.Human(), goals, nullptr, IdentityXform(), work, fromGoals, global);
    const int32_t hips = TestHumanoid::NodeOf(kHips);
    ExpectSameRotation(withGoals.m_X[hips].q, local.m_X[hips].q);
    ExpectSameRotation(withGoals.m_X[knee].q, fromGoals.m_X[knee].q);
    // Without a real difference between the two knees, the check above would pass whichever pose
    // was used.
    EXPECT_GT(RotationAngle(withGoals.m_X[knee].q, local.m_X[knee].q), 1e-3f);
}

TEST(HumanRetarget, TranslationOffsetsMoveBonesInTheParentLimitFrame)
{
    TestHumanoidOptions options;
    options.translationDoFs = true;
    options.scale = 2.0f;
    TestHumanoid humanoid(options);
    HumanPose pose;
    InitHumanPose(pose);
    HumanPose work;
    SkeletonPose& local = humanoid.NewPose();
    SkeletonPose& global = humanoid.NewPose();
    RetargetHumanPoseToSkeleton(humanoid.Human(), pose, nullptr, IdentityXform(), work, local, global);
    const int32_t spine = TestHumanoid::NodeOf(kSpine);
    ExpectNear3(local.m_X[spine].t, humanoid.DefaultPose().m_X[spine].t);
    // Offset 0 belongs to the spine. It is given in units of the human scale, which is 2 here.
    pose.m_TDoFArray[0] = {0.05f, 0.0f, 0.0f, 0.0f};
    RetargetHumanPoseToSkeleton(humanoid.Human(), pose, nullptr, IdentityXform(), work, local, global);
    // The hips' limit frame turns x up: the offset raises the spine by 2 x 0.05.
    ExpectNear3(local.m_X[spine].t, Add(humanoid.DefaultPose().m_X[spine].t, {0.0f, 0.1f, 0.0f, 0.0f}));
}

namespace
{
struct IKFixture
{
    TestHumanoid humanoid;
    HumanPose pose;
    HumanPose work;
    // These refer to poses the humanoid hands out, so humanoid must be declared before them:
    // members are initialised in the order of declaration.
    SkeletonPose& local;
    SkeletonPose& global;
    SkeletonPose& scratch;

    explicit IKFixture(const TestHumanoidOptions& options = {})
        : humanoid(options), local(humanoid.NewPose()), global(humanoid.NewPose()), scratch(humanoid.NewPose())
    {
        InitHumanPose(pose);
        InitHumanPose(work);
        RetargetHumanPoseToSkeleton(humanoid.Human(), pose, nullptr, IdentityXform(), work, local, global);
        // Starts with no active goal, so each test switches on just the weights it wants to
        // examine.
        ClearHumanIKWeights(work);
        SkeletonPoseLocalToGlobal(humanoid.GetSkeleton(), local, global);
    }
    float3 Position(int32_t bone)
    {
        // Refreshes all global transforms from the local ones first, so a position asked for after
        // a solve is current. The call therefore also overwrites global.
        SkeletonPoseLocalToGlobal(humanoid.GetSkeleton(), local, global);
        return global.m_X[TestHumanoid::NodeOf(bone)].t;
    }
    float LegLength()
    {
        return Length3(Sub(Position(kLeftLowerLeg), Position(kLeftUpperLeg))) + Length3(Sub(Position(kLeftFoot), Position(kLeftLowerLeg)));
    }
};
} // namespace

TEST(HumanIK, AReachableFootGoalIsMet)
{
    IKFixture f;
    const float3 hip = f.Position(kLeftUpperLeg);
    // The goal lies about 0.67 from the hip, which the leg can reach without being straight.
    f.work.m_GoalArray[0].m_X.t = Add(hip, {0.15f, -0.6f, 0.25f, 0.0f});
    f.work.m_GoalArray[0].m_WeightT = 1.0f;
    SolveHumanIK(f.humanoid.Human(), f.work, f.local, f.global, f.scratch);
    ExpectNear3(f.Position(kLeftFoot), f.work.m_GoalArray[0].m_X.t, 2e-6f);
    // The other leg stays where it was.
    ExpectNear3(f.Position(kRightFoot), IKFixture().Position(kRightFoot), 0.0f);
}

TEST(HumanIK, AFarGoalStretchesTheLimbByTheEasedAmount)
{
    TestHumanoidOptions options;
    options.legStretch = 0.2f;
    IKFixture f(options);
    const float3 hip = f.Position(kLeftUpperLeg);
    // Shin and foot offsets are saved before the solve, because stretching lengthens these local
    // translations.
    const float3 shin = f.local.m_X[TestHumanoid::NodeOf(kLeftLowerLeg)].t;
    const float3 foot = f.local.m_X[TestHumanoid::NodeOf(kLeftFoot)].t;
    f.work.m_GoalArray[0].m_X.t = Add(hip, {0.0f, -1.1f * f.LegLength(), 0.0f, 0.0f});
    f.work.m_GoalArray[0].m_WeightT = 1.0f;
    SolveHumanIK(f.humanoid.Human(), f.work, f.local, f.global, f.scratch);
    // 1.1125 agrees with a squared ease: 1.1 lies 0.75 of the way from 0.8 to 1.2, and 0.2 x 0.75
    // x 0.75 = 0.1125. The limb ends slightly longer than the distance to the goal, so it is not
    // pulled quite straight.
    ExpectNear3(f.local.m_X[TestHumanoid::NodeOf(kLeftLowerLeg)].t, Scale3(shin, 1.1125f));
    ExpectNear3(f.local.m_X[TestHumanoid::NodeOf(kLeftFoot)].t, Scale3(foot, 1.1125f));
}

TEST(HumanIK, HalfWeightMovesTheHipByTheEasedShare)
{
    // A goal on the sphere the foot already lies on: the knee stays as it is
    // and only the hip swings (no stretch, which would bend the knee).
    TestHumanoidOptions options;
    options.legStretch = 0.0f;
    IKFixture f(options);
    const int32_t hipNode = TestHumanoid::NodeOf(kLeftUpperLeg);
    const float3 hip = f.Position(kLeftUpperLeg);
    const float3 toFoot = Sub(f.Position(kLeftFoot), hip);
    const float4 turn = AxisAngleQ(0, 0, 1, 0.35f);
    const float3 goal = Add(hip, Rotate(turn, toFoot));
    const float4 start = f.local.m_X[hipNode].q;
    const float4 parent = f.global.m_X[TestHumanoid::NodeOf(kHips)].q;
    const float4 hipGlobal = f.global.m_X[hipNode].q;
    // The full-weight answer: the swing is applied to the hip's global rotation, and the parent's
    // inverse then brings the result back into local space.
    const float4 swung = QuaternionMultiply(QuaternionConjugate(parent), QuaternionMultiply(turn, hipGlobal));
    f.work.m_GoalArray[0].m_X.t = goal;
    f.work.m_GoalArray[0].m_WeightT = 0.5f;
    SolveHumanIK(f.humanoid.Human(), f.work, f.local, f.global, f.scratch);
    // At weight 0.5 a share of 0.5 to the fourth power, 0.0625, of the start rotation remains and
    // 0.9375 is the swing. The components are mixed and then normalised.
    const float4 expected = NormalizeQuaternion({swung.x + (start.x - swung.x) * 0.0625f, swung.y + (start.y - swung.y) * 0.0625f,
                                                 swung.z + (start.z - swung.z) * 0.0625f, swung.w + (start.w - swung.w) * 0.0625f});
    ExpectSameRotation(f.local.m_X[hipNode].q, expected, 2e-5f);
    // Mixing components is close to, but not exactly, an even split of the angle, hence the looser
    // tolerance.
    EXPECT_NEAR(RotationAngle(f.local.m_X[hipNode].q, start) / RotationAngle(swung, start), 0.9375f, 2e-3f);
}

TEST(HumanIK, AHintActsOnlyBeyondTheThresholdAndEasesIn)
{
    // T at the origin, E at (2, 0, 0), the middle joint h off the axis.
    struct Case
    {
        float h;
        float expectedTurn;
    };
    // The full turn is 90 degrees, whose half angle has tangent 1. Half weight halves that tangent
    // and not the angle, giving about 0.927 radians instead of 0.785.
    const float halfWeight = 2.0f * std::atan(0.5f);
    // Chosen so that h divided by the total bone length, 2 * sqrt(1 + h * h), is 0.075. Measured
    // that way the three cases are about 0.045, 0.075 and 0.224: below the 0.05 passed to the
    // call, halfway from 0.05 to 0.1, and beyond that.
    const float h75 = std::sqrt(0.0225f / 0.9775f);
    const Case cases[] = {{0.09f, 0.0f}, {h75, halfWeight}, {0.5f, 1.5707964f}};
    for (const Case& c : cases)
    {
        ChainSkeleton chain(3);
        chain.local->m_X[1].t = {1.0f, c.h, 0.0f, 0.0f};
        chain.local->m_X[2].t = {1.0f, -c.h, 0.0f, 0.0f};
        SkeletonPoseLocalToGlobal(*chain.skeleton, *chain.local, *chain.global);
        // The hint lies off the axis towards z while the joint lies towards y, so full weight
        // turns the limb by a quarter turn.
        ApplyLimbHint(*chain.skeleton, 0, 1, 2, {1.0f, 0.0f, 3.0f, 0.0f}, *chain.local, *chain.global, 1.0f, 0.05f);
        EXPECT_NEAR(RotationAngle(chain.local->m_X[0].q, {0, 0, 0, 1}), c.expectedTurn, 1e-4f) << "offset " << c.h;
    }
}

TEST(HumanIK, AZeroLengthBoneSkipsTheTwoBoneSolve)
{
    ChainSkeleton chain(3, 3);
    // The middle joint sits on the root, so the upper bone has length zero and the angles of the
    // limb's triangle are undefined. The solve must leave the rotations at identity.
    chain.local->m_X[1].t = {0.0f, 0.0f, 0.0f, 0.0f};
    chain.local->m_X[2].t = {1.0f, 0.0f, 0.0f, 0.0f};
    SkeletonPoseLocalToGlobal(*chain.skeleton, *chain.local, *chain.global);
    SolveTwoBoneLimb(*chain.skeleton, 0, 1, 2, {0.0f, 0.5f, 0.0f, 0.0f}, *chain.local, *chain.global, 1.0f);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Finite(chain.local->m_X[i]));
        EXPECT_EQ(chain.local->m_X[i].q.w, 1.0f);
    }
}

TEST(HumanIK, RotationGoalsAndLookAtStayFiniteAndTheStepsClearTheWeights)
{
    IKFixture f;
    f.work.m_GoalArray[2].m_X.q = Q(0.3f, 0.2f, -0.4f, 0.8f);
    f.work.m_GoalArray[2].m_WeightR = 1.0f;
    f.work.m_GoalArray[1].m_HintT = {1.0f, 0.5f, 1.0f, 0.0f};
    // A weight above 1 is passed on purpose; the result must still be finite.
    f.work.m_GoalArray[1].m_HintWeightT = 2.0f;
    f.work.m_LookAtPosition = {1.0f, 1.5f, 2.0f, 0.0f};
    f.work.m_LookAtWeight = {0.5f, 1.0f, 1.0f, 1.0f};
    xform left, right;
    EXPECT_TRUE(HumanoidEvaluationSteps::SolveIK(f.humanoid.Human(), IdentityXform(), f.work, f.local, f.global, f.scratch, left, right));
    EXPECT_FALSE(HasHumanIKWeights(f.work));
    // The first solve cleared the weights, so the same call now finds nothing to do and returns
    // false.
    EXPECT_FALSE(HumanoidEvaluationSteps::SolveIK(f.humanoid.Human(), IdentityXform(), f.work, f.local, f.global, f.scratch, left, right));
    for (uint32_t i = 0; i < TestHumanoid::kNodeCount; ++i)
        EXPECT_TRUE(Finite(f.local.m_X[i]));
    // The hand's limit frame reaches the goal rotation.
    SkeletonPoseLocalToGlobal(f.humanoid.GetSkeleton(), f.local, f.global);
    const int32_t hand = TestHumanoid::NodeOf(kLeftHand);
    const float4 post = f.humanoid.GetSkeleton().m_AxesArray[hand - 1].m_PostQ;
    // The goal describes the hand's limit frame and not the node itself, so the global rotation is
    // multiplied by the post rotation before comparing.
    ExpectSameRotation(QuaternionMultiply(f.global.m_X[hand].q, post), Q(0.3f, 0.2f, -0.4f, 0.8f), 2e-5f);
}

TEST(LimbTwist, HalfShareHalvesATypeOneUpperArmTwistAndKeepsTheForearm)
{
    TestHumanoidOptions options;
    // The other three shares are set to 1, which hands nothing on, so the change measured below
    // comes from the upper arm's share alone.
    options.foreArmTwist = 1.0f;
    options.legTwist = 1.0f;
    options.upperLegTwist = 1.0f;
    TestHumanoid humanoid(options);
    HumanPose pose;
    InitHumanPose(pose);
    pose.m_DoFArray[36] = 0.3f;
    pose.m_DoFArray[37] = -0.2f;
    pose.m_DoFArray[38] = 0.6f;
    SkeletonPose& local = humanoid.NewPose();
    CopySkeletonPose(humanoid.DefaultPose(), local);
    HumanMusclesToSkeletonPose(humanoid.Human(), pose, local);
    SkeletonPose& scratch = humanoid.NewPose();
    SkeletonPose& before = humanoid.NewPose();
    // Global rotations are kept from before the step, because the forearm's local rotation has to
    // change to make up for the twist taken from the upper arm.
    SkeletonPoseLocalToGlobal(humanoid.GetSkeleton(), local, before);
    const int32_t arm = TestHumanoid::NodeOf(kLeftUpperArm);
    const int32_t forearm = TestHumanoid::NodeOf(kLeftLowerArm);
    const float4 m0 = BoneRotationToMuscles(humanoid.GetSkeleton(), local, arm);
    DistributeLimbTwist(humanoid.Human(), local, scratch);
    const float4 m1 = BoneRotationToMuscles(humanoid.GetSkeleton(), local, arm);
    // x is the twist about the bone and halves; y and z, the swing, must not move.
    EXPECT_NEAR(m1.x, 0.5f * m0.x, 1e-5f);
    EXPECT_NEAR(m1.y, m0.y, 1e-5f);
    EXPECT_NEAR(m1.z, m0.z, 1e-5f);
    SkeletonPose& after = humanoid.NewPose();
    SkeletonPoseLocalToGlobal(humanoid.GetSkeleton(), local, after);
    ExpectSameRotation(after.m_X[forearm].q, before.m_X[forearm].q);
    ExpectSameRotation(after.m_X[TestHumanoid::NodeOf(kLeftHand)].q, before.m_X[TestHumanoid::NodeOf(kLeftHand)].q);
}

TEST(LimbTwist, FullSharesLeaveThePoseUnchanged)
{
    for (int32_t type = 0; type < 3; ++type)
    {
        TestHumanoidOptions options;
        options.axesType = type;
        // A share of 1 means a bone keeps its whole twist, so the step has nothing to pass to the
        // next bone, whichever axes type is used.
        options.armTwist = options.foreArmTwist = options.upperLegTwist = options.legTwist = 1.0f;
        TestHumanoid humanoid(options);
        HumanPose pose = SamplePose();
        SkeletonPose& local = humanoid.NewPose();
        CopySkeletonPose(humanoid.DefaultPose(), local);
        HumanMusclesToSkeletonPose(humanoid.Human(), pose, local);
        SkeletonPose& original = humanoid.NewPose();
        // The step changes the pose in place, so the comparison needs its own copy.
        CopySkeletonPose(local, original);
        SkeletonPose& scratch = humanoid.NewPose();
        HumanoidEvaluationSteps::Twist(humanoid.Human(), local, scratch);
        for (uint32_t i = 0; i < TestHumanoid::kNodeCount; ++i)
            ExpectSameRotation(local.m_X[i].q, original.m_X[i].q, 2e-5f);
    }
}

TEST(HumanRetarget, AZeroRootRotationGivesFiniteTransforms)
{
    TestHumanoid humanoid;
    HumanPose pose = SamplePose();
    // A zero quaternion has no direction, and normalising it plainly would divide by zero. One NaN
    // here would spread from the root to the bones below it.
    pose.m_RootX.q = {0.0f, 0.0f, 0.0f, 0.0f};
    pose.m_GoalArray[1].m_X.q = {0.0f, 0.0f, 0.0f, 0.0f};
    HumanPose work;
    SkeletonPose& local = humanoid.NewPose();
    SkeletonPose& global = humanoid.NewPose();
    SkeletonPose& scratch = humanoid.NewPose();
    HumanoidEvaluationSteps::Retarget(humanoid.Human(), pose, nullptr, IdentityXform(), work, local, global);
    // Weights are set on the work pose after retargeting, as that is the pose the solver reads.
    work.m_GoalArray[1].m_WeightT = 1.0f;
    work.m_GoalArray[1].m_WeightR = 1.0f;
    xform left, right;
    HumanoidEvaluationSteps::SolveIK(humanoid.Human(), IdentityXform(), work, local, global, scratch, left, right);
    HumanoidEvaluationSteps::Twist(humanoid.Human(), local, scratch);
    SkeletonPoseLocalToGlobal(humanoid.GetSkeleton(), local, global);
    for (uint32_t i = 0; i < TestHumanoid::kNodeCount; ++i)
        EXPECT_TRUE(Finite(global.m_X[i])) << TestHumanoid::NodeName(i);
}

TEST(SkeletonPoses, ChainsDeeperThanTheWalkBufferComposeAsTheWholePose)
{
    ChainSkeleton chain(300);
    for (uint32_t i = 1; i < 300; ++i)
    {
        // The y offset cycles through 0, 0.02 and 0.04, so a node skipped or visited twice in the
        // walk shifts the end of the chain.
        chain.local->m_X[i].t = {0.01f, 0.02f * float(i % 3), 0.0f, 0.0f};
        chain.local->m_X[i].q = AxisAngleQ(0, 0, 1, 0.01f);
    }
    SkeletonPose* whole = CreateSkeletonPose(*chain.skeleton, chain.allocator);
    SkeletonPoseLocalToGlobal(*chain.skeleton, *chain.local, *whole);
    SkeletonPoseLocalToGlobalChain(*chain.skeleton, *chain.local, *chain.global, 299, 0);
    // Zero tolerance: walking the chain must give the very same result as the whole pose, even at
    // 300 nodes.
    ExpectNear3(chain.global->m_X[299].t, whole->m_X[299].t, 0.0f);
    GlobalRotationsAlongChain(*chain.skeleton, *chain.local, *chain.global, 299, 0);
    ExpectSameRotation(chain.global->m_X[299].q, whole->m_X[299].q, 1e-5f);
}

TEST(HumanBody, GoalHintsSitAtTheElbowOrInFrontOfTheKnee)
{
    TestHumanoid humanoid;
    SkeletonPose& global = humanoid.NewPose();
    SkeletonPoseLocalToGlobal(humanoid.GetSkeleton(), humanoid.DefaultPose(), global);
    const float4 elbow = GetGoalHintPosition(humanoid.Human(), global, kLeftHandGoal);
    ExpectNear3({elbow.x, elbow.y, elbow.z, 0.0f}, global.m_X[TestHumanoid::NodeOf(kLeftLowerArm)].t, 0.0f);
    // The foot's limit frame turns about y (its x runs forward), so the hint
    // lies a quarter of the human scale below the knee.
    TestHumanoidOptions options;
    options.scale = 2.0f;
    TestHumanoid tall(options);
    const float4 knee = GetGoalHintPosition(tall.Human(), global, kRightFootGoal);
    // A quarter of scale 2 is 0.5 below the knee. The positions come from the first humanoid; the
    // tall one supplies the scale.
    ExpectNear3({knee.x, knee.y, knee.z, 0.0f}, Add(global.m_X[TestHumanoid::NodeOf(kRightLowerLeg)].t, {0.0f, -0.5f, 0.0f, 0.0f}));
    ExpectSameRotation(GetGoalAxisRotation(kLeftFootGoal), {0.5f, -0.5f, 0.5f, 0.5f}, 0.0f);
}

TEST(HumanMuscles, PinnedInverseFunctionsFollowTheStandardOnes)
{
    // Includes both ends, where acos and asin are steepest, and zero. Pairing the list with itself
    // takes PolyAtan2 through all four quadrants and along the axes.
    const float values[] = {-1.0f, -0.999f, -0.7f, -0.2f, 0.0f, 0.3f, 0.8f, 0.9999f, 1.0f};
    for (float v : values)
    {
        EXPECT_NEAR(PolyAcos(v), std::acos(v), 2e-6f) << v;
        EXPECT_NEAR(PolyAsin(v), std::asin(v), 2e-6f) << v;
        for (float x : values)
            EXPECT_NEAR(PolyAtan2(v, x), std::atan2(v, x), 2e-6f) << v << ", " << x;
    }
    EXPECT_EQ(PolyAtan2(0.0f, 0.0f), 0.0f);
    // The float nearest a quarter turn is where the tangent shoots up, and the result must still
    // be a finite number.
    EXPECT_TRUE(std::isfinite(PolyTan(1.5707964f)));
}

TEST(HumanPoses, FinishingAnEmptyBlendGivesIdentityRotations)
{
    HumanPose pose = SamplePose();
    ZeroHumanPose(pose);
    // With total weight 0 the missing weight is 1, which goes onto w and gives identity directly.
    FinishHumanPoseBlend(pose, 0.0f);
    ExpectSameRotation(pose.m_RootX.q, {0, 0, 0, 1}, 0.0f);
    ZeroHumanPose(pose);
    // The weight claims to be complete but nothing was added, so the quaternion is still all zero
    // and has no missing share to fill it. Finishing must fall back to identity instead of
    // dividing by zero.
    FinishHumanPoseBlend(pose, 1.0f);
    ExpectSameRotation(pose.m_GoalArray[2].m_X.q, {0, 0, 0, 1}, 0.0f);
}

namespace
{
// The angle at the head between where its aim axis reaches and the target.
float HeadAimError(IKFixture& f, const float3& target)
{
    SkeletonPoseLocalToGlobal(f.humanoid.GetSkeleton(), f.local, f.global);
    const int32_t head = TestHumanoid::NodeOf(kHead);
    const xform& x = f.global.m_X[head];
    const float4 post = f.humanoid.GetSkeleton().m_AxesArray[head - 1].m_PostQ;
    // The point between the eyes in the head's space, from their default offsets, turned by the
    // head's present rotation.
    const float3 eyes = Rotate(x.q, Scale3(Add(f.humanoid.DefaultPose().m_X[TestHumanoid::NodeOf(kLeftEye)].t,
                                                f.humanoid.DefaultPose().m_X[TestHumanoid::NodeOf(kRightEye)].t),
                                           0.5f));
    const float3 aimPoint = Add(x.t, eyes);
    // Follows the aim axis, y of the head's limit frame, for as far as the target is away. If the
    // aim is right this lands on the target and the angle is zero.
    const float3 aimed = Add(aimPoint, Scale3(Rotate(QuaternionMultiply(x.q, post), {0, 1, 0, 0}), Length3(Sub(target, aimPoint))));
    const float3 a = Sub(aimed, x.t);
    const float3 b = Sub(target, x.t);
    const float c = (a.x * b.x + a.y * b.y + a.z * b.z) / (Length3(a) * Length3(b));
    // Rounding can lift the cosine just above 1 when the two directions agree, and acos would then
    // return NaN.
    return std::acos(c > 1.0f ? 1.0f : c);
}
} // namespace

TEST(HumanIK, TheHeadTurnsToTheLookAtTargetUnlessTheClampHoldsIt)
{
    const float3 target = {1.0f, 1.9f, 2.0f, 0.0f};
    IKFixture f;
    const float before = HeadAimError(f, target);
    // Makes sure the head starts well off the target, so that the small error after the solve
    // means it really turned.
    EXPECT_GT(before, 0.3f);
    f.work.m_LookAtPosition = target;
    // The third weight turns the head and the first is the clamp, here open. In the second half
    // the clamp is 1 and the same target must leave the aim error as it was.
    f.work.m_LookAtWeight = {0.0f, 0.0f, 1.0f, 0.0f};
    SolveHumanIK(f.humanoid.Human(), f.work, f.local, f.global, f.scratch);
    EXPECT_LT(HeadAimError(f, target), 1e-3f);

    IKFixture held;
    held.work.m_LookAtPosition = target;
    held.work.m_LookAtWeight = {1.0f, 0.0f, 1.0f, 0.0f};
    SolveHumanIK(held.humanoid.Human(), held.work, held.local, held.global, held.scratch);
    EXPECT_NEAR(HeadAimError(held, target), before, 1e-3f);
}
