// The avatar records built from an avatar constant, the human pose a clip
// yields, and the avatar steps that move the avatar, keep planted feet and
// carry the pivot between them.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/animation/vantim/AvatarSteps.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Tests/Runtime/animation/AvatarTestSupport.h"

namespace
{
using namespace vantim;

// Records of one avatar, released with it.
struct AvatarRecordSet
{
    // The root motion record is made here, on top of what CreateAvatarEvaluationBuffers returns,
    // and both copies of the time step get the same 0.02 s.
    explicit AvatarRecordSet(const AvatarConstant& avatar, bool poseOnly = false)
        : constant(avatar),
          frame(CreateAvatarFrameState(avatar, allocator)),
          input(CreateAvatarStepInput(avatar, allocator)),
          scratch(CreateHumanRetargetScratch(avatar, allocator)),
          buffers(CreateAvatarEvaluationBuffers(avatar, poseOnly, allocator))
    {
        // Placement new on memory from the set's own allocator. There is no separate release in
        // the destructor: the record hangs on buffers, and releasing the value buffers also leaves
        // this pointer null.
        void* record = allocator.Allocate(sizeof(RootMotionRecord), alignof(RootMotionRecord));
        buffers->rootMotion = new (record) RootMotionRecord();
        ResetRootMotionRecord(*buffers->rootMotion);
        // The time step is kept twice. RootMotionDeltaXform reads the one in the record,
        // StabilizeFoot is given the one in the input, so a test that pauses or stretches time
        // must change the copy its step reads, or both.
        input->deltaTime = 0.02f;
        buffers->rootMotion->deltaTime = 0.02f;
    }
    ~AvatarRecordSet()
    {
        // The body runs before any member is destroyed, so the allocator is still there for all
        // four calls.
        DestroyAvatarEvaluationBuffers(buffers, allocator);
        DestroyHumanRetargetScratch(scratch, allocator);
        DestroyAvatarStepInput(input, allocator);
        DestroyAvatarFrameState(frame, allocator);
    }
    // The set owns its records through raw pointers; a copy would release them a second time.
    AvatarRecordSet(const AvatarRecordSet&) = delete;
    AvatarRecordSet& operator=(const AvatarRecordSet&) = delete;

    // Must stay the first member: members are initialised in declaration order, and the Create
    // calls for the pointers below already allocate from it.
    memory::VantimAllocator allocator{kMemAnimation};
    // Only a reference, so the avatar has to outlive the set. Tests therefore declare the avatar's
    // owner before the set.
    const AvatarConstant& constant;
    AvatarFrameState* frame;
    AvatarStepInput* input;
    HumanRetargetScratch* scratch;
    AvatarEvaluationBuffers* buffers;
};

// One small skeleton seen through two avatars, one with a human and one without. Each test gets a
// fresh fixture, so a test may change the human without touching the next.
class AvatarStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Node 0 is the root, node 1 the hips, nodes 2 and 3 the legs, both children of the hips.
        // Each identifier is the hash of the full path, so "Hips/LeftLeg" and not "LeftLeg" is
        // what must match between skeletons.
        skeleton = builder.Skeleton({-1, 0, 1, 1}, {"", "Hips", "Hips/LeftLeg", "Hips/RightLeg"});
        // The human lies over the avatar's own skeleton, and the feet sit straight on the leg
        // nodes. Bones not listed here stay at -1.
        human = builder.Human(*skeleton, {{kHips, 1}, {kLeftFoot, 2}, {kRightFoot, 3}});
        // The -1 means no root-motion node. Each Pose call makes a separate pose, while the
        // skeleton is shared with the generic avatar below, which differs only in its null human.
        avatar = CreateAvatarConstant(skeleton, builder.Pose(*skeleton), builder.Pose(*skeleton), human, nullptr, -1, IdentityXform(), allocator);
        generic = CreateAvatarConstant(skeleton, builder.Pose(*skeleton), builder.Pose(*skeleton), nullptr, nullptr, -1, IdentityXform(), allocator);
    }
    void TearDown() override
    {
        // Only the avatar constants come from this allocator. The skeleton, the poses and the
        // human belong to the builder and go with it.
        DestroyAvatarConstant(avatar, allocator);
        DestroyAvatarConstant(generic, allocator);
    }

    TestSkeletonBuilder builder;
    memory::VantimAllocator allocator{kMemAnimation};
    Skeleton* skeleton = nullptr;
    HumanConstant* human = nullptr;
    AvatarConstant* avatar = nullptr;
    AvatarConstant* generic = nullptr;
};

float3 AvatarVec(float x, float y, float z)
{
    return {x, y, z, 0.0f};
}

// Compares x, y and z and leaves the fourth component out. A failure is reported at the lines in
// here, so callers wrap some calls in SCOPED_TRACE to tell which check it was.
void ExpectAvatarNear(const float3& expected, const float3& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST_F(AvatarStepTest, IndexArraysMapNodesByIdentifierAndTheLaterHumanNodeNamesTheAvatarNode)
{
    // Nodes 1 and 2 carry the same path, so both claim the avatar's hips, and node 3 has a path
    // the avatar lacks.
    Skeleton* twice = builder.Skeleton({-1, 0, 0, 0}, {"", "Hips", "Hips", "Missing"});
    HumanConstant* doubled = builder.Human(*twice);
    // Node 2 is passed as the root-motion node although the avatar has a human, to show below that
    // the human takes precedence.
    AvatarConstant* constant = CreateAvatarConstant(skeleton, nullptr, nullptr, doubled, nullptr, 2, IdentityXform(), allocator);
    ASSERT_NE(nullptr, constant);
    ASSERT_EQ(4u, constant->m_HumanSkeletonIndexArray.count);
    // One entry for each human node, giving the avatar node: the root finds 0, both "Hips" find 1,
    // "Missing" finds nothing and gets -1.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1, -1}), std::vector<int32_t>(constant->m_HumanSkeletonIndexArray.begin(), constant->m_HumanSkeletonIndexArray.end()));
    ASSERT_EQ(4u, constant->m_HumanSkeletonReverseIndexArray.count);
    // The other direction, one entry for each avatar node. Hips is written by human node 1 and
    // then by node 2, so 2 remains; the two legs have no human node and hold -1.
    EXPECT_EQ((std::vector<int32_t>{0, 2, -1, -1}),
              std::vector<int32_t>(constant->m_HumanSkeletonReverseIndexArray.begin(), constant->m_HumanSkeletonReverseIndexArray.end()));
    EXPECT_EQ(0u, constant->m_RootMotionSkeletonIndexArray.count) << "a human avatar takes its motion from the human";
    DestroyAvatarConstant(constant, allocator);

    // Generic avatars: no arrays without a root-motion node, only the root-motion one with it.
    Skeleton* motion = builder.Skeleton({-1, 0}, {"", "Hips/RightLeg"});
    // Same motion skeleton twice; only the root-motion node index, -1 against 1, decides whether
    // an index array is built.
    AvatarConstant* none = CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, motion, -1, IdentityXform(), allocator);
    AvatarConstant* moving = CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, motion, 1, IdentityXform(), allocator);
    EXPECT_EQ(0u, none->m_HumanSkeletonIndexArray.count + none->m_HumanSkeletonReverseIndexArray.count + none->m_RootMotionSkeletonIndexArray.count);
    EXPECT_EQ(0u, moving->m_HumanSkeletonIndexArray.count + moving->m_HumanSkeletonReverseIndexArray.count);
    ASSERT_EQ(2u, moving->m_RootMotionSkeletonIndexArray.count);
    EXPECT_EQ(0, moving->m_RootMotionSkeletonIndexArray[0]);
    // Node 1 of the motion skeleton is "Hips/RightLeg", which is node 3 in the avatar: the match
    // goes by identifier, not by position.
    EXPECT_EQ(3, moving->m_RootMotionSkeletonIndexArray[1]);
    EXPECT_EQ(1, moving->m_RootMotionBoneIndex);
    DestroyAvatarConstant(none, allocator);
    DestroyAvatarConstant(moving, allocator);
}

TEST_F(AvatarStepTest, RecordsAreSizedByTheAvatarAndTheFirstEvaluationEndsWithTheFirstTimeStep)
{
    {
        AvatarRecordSet humanRecords(*avatar);
        EXPECT_TRUE(AvatarHasHumanSkeleton(*avatar));
        // The four nodes are those of the fixture's skeleton. A range over the whole scratch array
        // catches a pose that was not made.
        for (SkeletonPose* pose : humanRecords.scratch->pose)
            ASSERT_TRUE(pose != nullptr && pose->m_X.count == 4u);
        ASSERT_NE(nullptr, humanRecords.buffers->humanPose);
        ASSERT_NE(nullptr, humanRecords.buffers->workPose);
        EXPECT_EQ(1.0f, humanRecords.buffers->workPose->m_GoalArray[0].m_X.q.w);
        EXPECT_NE(nullptr, humanRecords.buffers->globalMatrices);
        EXPECT_EQ(0.5f, humanRecords.frame->m_PivotWeight);
        EXPECT_EQ(-1, humanRecords.input->targetBodyPart);
        EXPECT_EQ(1.0f, humanRecords.input->feetPivotFactor);

        AvatarFrameState& frame = *humanRecords.frame;
        // A step of zero time must not use up the first evaluation, or a paused first frame would
        // leave later steps comparing with a pivot and feet that were never recorded.
        ClearFirstEvaluation(frame, 0.0f);
        EXPECT_TRUE(frame.m_FirstEval);
        ClearFirstEvaluation(frame, 0.02f);
        EXPECT_FALSE(frame.m_FirstEval);
        ClearFirstEvaluation(frame, 0.0f);
        EXPECT_FALSE(frame.m_FirstEval) << "once cleared it stays clear";
    }
    AvatarRecordSet genericRecords(*generic, true);
    EXPECT_EQ(nullptr, genericRecords.scratch->pose[0]);
    EXPECT_EQ(nullptr, genericRecords.buffers->skeletonPose) << "a generic avatar with a hierarchy needs no skeleton pose";
    EXPECT_EQ(nullptr, genericRecords.buffers->humanPose);

    // One float entry in the layout has to give exactly one float slot in the value buffers. The
    // layout array is allocated from the builder, which outlives these records.
    ValueArrayConstant layout;
    ASSERT_TRUE(layout.m_ValueArray.Allocate(builder.allocator, 1));
    layout.m_ValueArray[0] = ValueConstant{7, kFloatType, 0};
    ASSERT_TRUE(AllocateAvatarValueBuffers(*genericRecords.buffers, false, layout, genericRecords.allocator));
    EXPECT_EQ(1u, genericRecords.buffers->values->m_FloatValues.count);
    // This takes the root motion record with it, so nothing may read buffers->rootMotion
    // afterwards. The set's destructor still runs on the emptied buffers.
    ReleaseAvatarValueBuffers(*genericRecords.buffers, genericRecords.allocator);
    EXPECT_EQ(nullptr, genericRecords.buffers->values);
    EXPECT_EQ(nullptr, genericRecords.buffers->rootMotion);
}

TEST_F(AvatarStepTest, FeetThatStayStillKeepTheCarriedPivotAtTheirMidpoint)
{
    AvatarRecordSet records(*avatar);
    HumanPose& work = *records.buffers->workPose;
    // The goals at -0.1 and 0.3 have their midpoint at 0.1, the pivot expected for a weight of
    // 0.5.
    work.m_GoalArray[kLeftFootGoal].m_X.t = AvatarVec(-0.1f, 0.0f, 0.0f);
    work.m_GoalArray[kRightFootGoal].m_X.t = AvatarVec(0.3f, 0.0f, 0.0f);
    RootMotionRecord& record = *records.buffers->rootMotion;
    record.horizontalWeight = 1.0f;

    IntegrateHumanRootMotion(*avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    EXPECT_EQ(0.5f, records.frame->m_PivotWeight);
    EXPECT_NEAR(0.1f, records.frame->m_Pivot.x, 1e-6f);
    EXPECT_EQ(0.0f, record.linearVelocity.x) << "the first evaluation only records the pivot";

    // The feet drift forward without moving: the pivot correction pulls the body back.
    ClearFirstEvaluation(*records.frame, 0.02f);
    // Both goals shift by 0.1 while the foot motion in the record stays zero. The midpoint goes
    // from 0.1 to 0.2, so the body gets 0.1 - 0.2 = -0.1, and -0.1 / 0.02 s is the velocity of -5.
    work.m_GoalArray[kLeftFootGoal].m_X.t = AvatarVec(0.0f, 0.0f, 0.0f);
    work.m_GoalArray[kRightFootGoal].m_X.t = AvatarVec(0.4f, 0.0f, 0.0f);
    IntegrateHumanRootMotion(*avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    EXPECT_EQ(0.5f, records.frame->m_PivotWeight);
    EXPECT_NEAR(0.2f, records.frame->m_Pivot.x, 1e-6f);
    EXPECT_NEAR(-5.0f, record.linearVelocity.x, 1e-4f) << "0.1 back over 0.02 s";
    EXPECT_NEAR(-0.1f, records.scratch->bodyX.t.x, 1e-6f);

    // A moving left foot hands the pivot to the still right one.
    record.leftFoot.t = AvatarVec(0.02f, 0.0f, 0.0f);
    // The call before wrote -5 into the record, which would otherwise carry over as input to this
    // one.
    record.linearVelocity = {};
    IntegrateHumanRootMotion(*avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    EXPECT_EQ(1.0f, records.frame->m_PivotWeight);
    EXPECT_NEAR(0.4f, records.frame->m_Pivot.x, 1e-6f);
}

// The three human steps run first and must change nothing, so that the movement checked afterwards
// can come only from IntegrateRootMotion.
TEST_F(AvatarStepTest, RootMotionMovesEveryAvatarAndHumanStepsLeaveAGenericOneAlone)
{
    AvatarRecordSet records(*generic, true);
    RootMotionRecord& record = *records.buffers->rootMotion;
    // Differs on purpose from the input's 0.02 s: 2 units a second over 0.5 s is 1 unit, doubled
    // by the scale to 2. With the input's time the avatar would move only 0.08.
    record.deltaTime = 0.5f;
    record.linearVelocity = {2.0f, 0.0f, 0.0f, 0.0f};
    record.angularVelocity = {0.0f, 3.14159265f, 0.0f, 0.0f};
    records.frame->m_AvatarX.s = AvatarVec(2.0f, 2.0f, 2.0f);

    // A stored foot away from the origin shows whether a human step overwrites it.
    records.frame->m_LeftFootX.t = AvatarVec(0.5f, 0.0f, 0.0f);
    IntegrateHumanRootMotion(*generic, *records.input, *records.frame, *records.scratch, *records.buffers);
    ApplyHumanGoals(*generic, *records.input, *records.buffers, *records.frame, *records.scratch, true);
    SolveHumanPoseToRig(*generic, *records.input, *records.buffers, *records.frame, *records.scratch, true);
    ExpectAvatarNear(AvatarVec(0.0f, 0.0f, 0.0f), records.frame->m_AvatarX.t);
    ExpectAvatarNear(AvatarVec(0.5f, 0.0f, 0.0f), records.frame->m_LeftFootX.t);
    EXPECT_EQ(0.5f, records.frame->m_PivotWeight);
    EXPECT_EQ(1.0f, records.scratch->bodyX.q.w);

    IntegrateRootMotion(*generic, *records.input, *records.buffers, *records.frame);
    {
        SCOPED_TRACE("1 unit at scale 2");
        ExpectAvatarNear(AvatarVec(2.0f, 0.0f, 0.0f), records.frame->m_AvatarX.t);
    }
    // Pi radians a second over 0.5 s is a turn of pi/2. A quaternion holds the half angle, pi/4,
    // whose sine and cosine are both sqrt(0.5).
    EXPECT_NEAR(std::sqrt(0.5f), records.frame->m_AvatarX.q.y, 1e-5f) << "a quarter turn about y";
    EXPECT_NEAR(std::sqrt(0.5f), records.frame->m_AvatarX.q.w, 1e-5f);

    // The round trip: velocities to a delta and back must give the same velocities while the time
    // step is not zero.
    SetVelocitiesFromDelta(record, RootMotionDeltaXform(record));
    EXPECT_NEAR(2.0f, record.linearVelocity.x, 1e-5f);
    EXPECT_NEAR(3.14159265f, record.angularVelocity.y, 1e-4f);
    // With zero time the delta is no movement, and turning it back must give zero velocity and not
    // a division by zero.
    record.deltaTime = 0.0f;
    SetVelocitiesFromDelta(record, RootMotionDeltaXform(record));
    EXPECT_EQ(0.0f, record.linearVelocity.x);
    EXPECT_EQ(1.0f, RootMotionDeltaRotation(record).w) << "no time, no turn";
}

TEST_F(AvatarStepTest, SlowFeetKeepTheirStoredPlaceAndFastOnesCatchUpTwiceAsFast)
{
    AvatarRecordSet records(*avatar);
    records.input->feetStabilization = 1;
    // Past the first evaluation the foot is held against the place stored in the frame state, here
    // still the origin.
    ClearFirstEvaluation(*records.frame, 0.02f);
    HumanGoal& left = records.buffers->workPose->m_GoalArray[kLeftFootGoal];

    // 0.001 in 0.02 s is 0.05 units a second: below the still speed.
    left.m_X.t = AvatarVec(0.001f, 0.0f, 0.0f);
    StabilizeFoot(kLeftFootGoal, *avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    ExpectAvatarNear(AvatarVec(0.0f, 0.0f, 0.0f), left.m_X.t);
    // A held foot gets full weights, though the test set none, so that the goal counts when the
    // leg is solved.
    EXPECT_EQ(1.0f, left.m_WeightT);
    EXPECT_EQ(1.0f, left.m_WeightR);

    // The body runs at 2 units a second: the foot follows at twice that, 4 of the 5 it needs.
    records.scratch->bodyX.t = AvatarVec(0.04f, 0.0f, 0.0f);
    // The body's 0.04 in 0.02 s is 2 units a second, so the foot may do 4, or 0.08 in this step,
    // of the 0.1 it wants. The place reached is what the frame stores, and the next step starts
    // from there.
    left.m_X.t = AvatarVec(0.1f, 0.0f, 0.0f);
    StabilizeFoot(kLeftFootGoal, *avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    ExpectAvatarNear(AvatarVec(0.08f, 0.0f, 0.0f), left.m_X.t);
    ExpectAvatarNear(AvatarVec(0.08f, 0.0f, 0.0f), records.frame->m_LeftFootX.t);

    // A step without time (a paused frame) moves no foot and divides by nothing.
    records.input->deltaTime = 0.0f;
    left.m_X.t = AvatarVec(0.3f, 0.0f, 0.0f);
    StabilizeFoot(kLeftFootGoal, *avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    {
        SCOPED_TRACE("no time: the goal stands");
        ExpectAvatarNear(AvatarVec(0.3f, 0.0f, 0.0f), left.m_X.t);
    }
    // The left foot moves 0.1 in no time, which has no finite speed. The pivot weight has to stay
    // at 0.5 instead of going over to the right foot.
    records.buffers->rootMotion->deltaTime = 0.0f;
    records.buffers->rootMotion->leftFoot.t = AvatarVec(0.1f, 0.0f, 0.0f);
    IntegrateHumanRootMotion(*avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    EXPECT_EQ(0.5f, records.frame->m_PivotWeight);
    EXPECT_EQ(0.0f, records.buffers->rootMotion->linearVelocity.x);
    records.input->deltaTime = 0.02f;

    // Spacing moves the feet apart along their own z axis, flat.
    human->m_FeetSpacing = 0.1f;
    records.input->feetStabilization = 0;
    HumanGoal& right = records.buffers->workPose->m_GoalArray[kRightFootGoal];
    right.m_X.t = AvatarVec(0.3f, 0.0f, 0.0f);
    // A 60 degree turn about x tips the foot's z axis to (0, -0.866, 0.5). Flattened and brought
    // back to length 1 it is (0, 0, 1), so half the spacing moves the foot by 0.05; without the
    // new length it would be 0.025.
    right.m_X.q = {0.5f, 0.0f, 0.0f, 0.8660254f};
    StabilizeFoot(kRightFootGoal, *avatar, *records.input, *records.frame, *records.scratch, *records.buffers);
    ExpectAvatarNear(AvatarVec(0.3f, 0.0f, 0.05f), right.m_X.t);
}

TEST_F(AvatarStepTest, NoIKPassCopiesTheEvaluatedPoseAndTheStepsClearTheGoalWeights)
{
    AvatarRecordSet records(*avatar);
    HumanPose& first = *records.buffers->humanPose;
    HumanPose& work = *records.buffers->workPose;
    first.m_DoFArray[0] = 0.4f;
    first.m_LeftHandPose.m_DoFArray[2] = 0.25f;
    // Set beforehand so that the zeros expected after the step prove a clearing and not just a
    // default.
    work.m_GoalArray[kRightHandGoal].m_WeightT = 0.7f;
    work.m_LookAtWeight = {0.5f, 0.0f, 0.0f, 0.0f};

    // The last argument, true, asks for the pass without IK. The values are copied as they are, so
    // the checks compare exactly.
    SolveHumanPoseToRig(*avatar, *records.input, *records.buffers, *records.frame, *records.scratch, true);
    EXPECT_EQ(0.4f, work.m_DoFArray[0]);
    EXPECT_EQ(0.25f, work.m_LeftHandPose.m_DoFArray[2]);
    EXPECT_EQ(0.0f, work.m_GoalArray[kRightHandGoal].m_WeightT) << "goal weights last until retargeting";
    EXPECT_EQ(0.0f, work.m_LookAtWeight.x);

    // The goal is given no weight here, and its place is stored in the frame all the same.
    work.m_GoalArray[kLeftFootGoal].m_X.t = AvatarVec(0.5f, 0.0f, 0.0f);
    ApplyHumanGoals(*avatar, *records.input, *records.buffers, *records.frame, *records.scratch, false);
    {
        SCOPED_TRACE("the solved feet carry to the next update");
        ExpectAvatarNear(AvatarVec(0.5f, 0.0f, 0.0f), records.frame->m_LeftFootX.t);
    }
}

TEST(HumanoidAvatarSteps, TheAnimatorsGoalStepMeetsAReachableFootGoal)
{
    // The steps an Animator runs, on the synthetic humanoid: retarget, then a
    // weighted left foot goal below and before the hip, then the goal step.
    HumanoidRig rig;
    AvatarRecordSet records(*rig.constant);
    // Has to come first: it fills scratch->pose[0], which the position lambda reads and the goal
    // step then bends.
    SolveHumanPoseToRig(*rig.constant, *records.input, *records.buffers, *records.frame, *records.scratch, false);
    HumanPose& work = *records.buffers->workPose;
    SkeletonPose& local = *records.scratch->pose[0];
    SkeletonPose& global = rig.humanoid.NewPose();
    auto position = [&](int32_t bone) {
        // The root of the local pose is replaced by the root of the work pose, so positions come
        // out in the same space as the goals. The lambda reads the live poses, so each call gives
        // the state at that moment, returned as a copy.
        local.m_X[0] = work.m_RootX;
        SkeletonPoseLocalToGlobal(rig.humanoid.GetSkeleton(), local, global);
        return global.m_X[TestHumanoid::NodeOf(bone)].t;
    };
    // The offset is about 0.67 long, and the leg must be able to stretch that far for the foot to
    // arrive.
    const float3 goal = Add(position(kLeftUpperLeg), AvatarVec(0.15f, -0.6f, 0.25f));
    const float3 rightFoot = position(kRightFoot);
    // Without this distance the test would pass even if the goal step did nothing.
    ASSERT_GT(Length3(Sub(position(kLeftFoot), goal)), 0.1f) << "the foot starts away from its goal";
    work.m_GoalArray[kLeftFootGoal].m_X.t = goal;
    work.m_GoalArray[kLeftFootGoal].m_WeightT = 1.0f;
    ApplyHumanGoals(*rig.constant, *records.input, *records.buffers, *records.frame, *records.scratch, false);
    ExpectAvatarNear(goal, position(kLeftFoot), 1e-4f);
    // The right foot was given no weight, so solving the left leg must leave it where it was.
    ExpectAvatarNear(rightFoot, position(kRightFoot));
    ExpectAvatarNear(goal, records.frame->m_LeftFootX.t);
    EXPECT_EQ(0.0f, work.m_GoalArray[kLeftFootGoal].m_WeightT) << "the step clears the weights it used";
}

TEST(ClipHumanPose, ValuesFillTheMappedSlotsAndAMirroredClipSwapsItsGoals)
{
    ClipMuscleConstant clip;
    float samples[16] = {};
    // Left foot t (slots 14-16) and right foot t (21-23), muscle 5 (slot 47), translation offset 2's y (slot 141).
    const uint32_t slots[8] = {14, 15, 16, 21, 22, 23, 47, 141};
    const float values[8] = {-0.2f, 0.0f, 0.1f, 0.2f, 0.0f, 0.3f, 0.6f, 0.05f};
    for (int i = 0; i < 8; ++i)
    {
        // The index array leads from a slot to the place of its value in samples; slots not listed
        // stay unmapped.
        clip.m_IndexArray[slots[i]] = i;
        samples[i] = values[i];
    }
    ClipSampleBuffer buffer{samples, 16};
    RootMotionRecord record;
    ResetRootMotionRecord(record);
    record.bodyRoot.t = AvatarVec(0.0f, 1.0f, 0.0f);
    ClipSampleRequest request;
    HumanPose pose;
    InitHumanPose(pose);
    pose.m_GoalArray[kLeftFootGoal].m_WeightT = 0.3f;

    ComputeClipHumanPose(clip, request, buffer, record, pose);
    {
        SCOPED_TRACE("goals are carried by the body root");
        ExpectAvatarNear(AvatarVec(-0.2f, 1.0f, 0.1f), pose.m_GoalArray[kLeftFootGoal].m_X.t);
    }
    ExpectAvatarNear(AvatarVec(0.2f, 1.0f, 0.3f), pose.m_GoalArray[kRightFootGoal].m_X.t);
    EXPECT_EQ(1.0f, pose.m_GoalArray[kLeftFootGoal].m_X.q.w) << "an unmapped w reads 1";
    EXPECT_EQ(0.6f, pose.m_DoFArray[5]);
    EXPECT_EQ(0.05f, pose.m_TDoFArray[2].y);
    EXPECT_EQ(0.3f, pose.m_GoalArray[kLeftFootGoal].m_WeightT) << "weights are not the clip's";

    request.mirror = 1;
    ComputeClipHumanPose(clip, request, buffer, record, pose);
    // Mirroring swaps the feet and negates x: the right foot's (0.2, 1, 0.3) becomes the left
    // foot's (-0.2, 1, 0.3).
    ExpectAvatarNear(AvatarVec(-0.2f, 1.0f, 0.3f), pose.m_GoalArray[kLeftFootGoal].m_X.t);
    ExpectAvatarNear(AvatarVec(0.2f, 1.0f, 0.1f), pose.m_GoalArray[kRightFootGoal].m_X.t);
    // The clip's flag and the request's flag cancel each other, so the expected goals are those of
    // the first call again.
    clip.m_Mirror = true;
    ComputeClipHumanPose(clip, request, buffer, record, pose);
    {
        SCOPED_TRACE("a mirrored clip played mirrored plays as authored");
        ExpectAvatarNear(AvatarVec(-0.2f, 1.0f, 0.1f), pose.m_GoalArray[kLeftFootGoal].m_X.t);
    }

    // Loop blending adds the share of the delta pose the cycle has passed.
    clip.m_Mirror = false;
    request.mirror = 0;
    clip.m_LoopTime = true;
    clip.m_LoopBlend = true;
    clip.m_DeltaPose.m_DoFArray[5] = 1.0f;
    // Only the part of the time within the cycle counts, 0.25 of 1.25, so muscle 5 gets 0.6 + 0.25
    // * 1.0 = 0.85. Counting the full cycle as well would give 1.85.
    request.normalizedTime = 1.25f;
    ComputeClipHumanPose(clip, request, buffer, record, pose);
    EXPECT_NEAR(0.85f, pose.m_DoFArray[5], 1e-6f);
}
