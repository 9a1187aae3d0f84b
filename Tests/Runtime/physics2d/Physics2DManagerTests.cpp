// The 2D module in the player loop: the fixed step and its write-back, the
// depth registry, the world renewal after a scene unload and the slots.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"

namespace
{
using Physics2DManagerTest = Physics2DEngineTest;

// The fixtures start the module the way the player's start-up does; it stops
// with the test process, as it does at the player's shutdown.
class Physics2DModuleEnvironment : public ::testing::Environment
{
public:
    // GoogleTest calls this once, after the last test, so the module lives on from one test to the
    // next.
    void TearDown() override { Physics2DModuleCleanup(); }
};
// The framework takes ownership of the environment and deletes it, so it must not be deleted here.
// The initializer of a namespace-scope variable registers it before the tests run.
const ::testing::Environment* const s_ModuleEnvironment = ::testing::AddGlobalTestEnvironment(new Physics2DModuleEnvironment);

Quaternionf AboutX(float degrees)
{
    // A quaternion holds half the rotation angle. For 30 degrees that is 15, which gives x =
    // 0.2588 and w = 0.9659.
    const float half = degrees * 0.017453292f * 0.5f;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}
}

TEST_F(Physics2DManagerTest, AFallingBodyMovesItsTransformAndKeepsDepthAndTilt)
{
    GameObject* faller = MakeObject("Faller", Vector3f(0.0f, 0.0f, 3.0f));
    // The solver knows just x, y and the turn about z. The depth of 3 and this tilt exist in the
    // Transform alone, and a careless write-back would wipe them out.
    faller->GetTransform()->SetRotation(AboutX(30.0f));
    Rigidbody2D* body = AddBody(*faller);
    ASSERT_NE(nullptr, body->GetBody());

    Step(50);

    const Vector3f position = faller->GetTransform()->GetPosition();
    // Fifty steps of 0.02 make one second. The velocity is updated before the position, so the
    // fall is 9.81 * 0.0004 * (1 + 2 + ... + 50) = 9.81 * 0.0004 * 1275 = 5.0031, and not the
    // 4.905 of the exact formula.
    EXPECT_NEAR(-5.0031f, position.y, 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, position.x);
    EXPECT_FLOAT_EQ(3.0f, position.z);
    const Quaternionf rotation = faller->GetTransform()->GetRotation();
    const Quaternionf tilt = AboutX(30.0f);
    EXPECT_NEAR(tilt.x, rotation.x, 1e-5f);
    EXPECT_NEAR(tilt.w, rotation.w, 1e-5f);
    EXPECT_NEAR(0.0f, rotation.z, 1e-5f);
}

TEST_F(Physics2DManagerTest, TheSettingsIterationCountsAndGravityDriveTheStep)
{
    Physics2DSettings& settings = InstallSettings();
    settings.SetGravity(Vector2f(0.0f, -1.0f));
    Rigidbody2D* body = MakeBody("Faller", Vector3f(0, 0, 0));
    Step(1);
    // One step at gravity -1 adds -1 * 0.02 to the velocity, so the step has to read the installed
    // settings rather than the defaults.
    EXPECT_NEAR(-0.02f, body->GetVelocity().y, 1e-6f);
}

TEST_F(Physics2DManagerTest, BodiesAreFiledByTheDepthOfTheirTransform)
{
    GameObject* root = MakeObject("Root", Vector3f(0, 0, 0));
    GameObject* middle = MakeObject("Middle", Vector3f(0, 0, 0), root);
    Rigidbody2D* deep = MakeBody("Deep", Vector3f(0, 0, 0), middle);
    Rigidbody2D* top = AddBody(*root);
    // The depth is the number of ancestors: Deep has Middle and Root above it and goes into list
    // 2, while Root goes into list 0.
    EXPECT_TRUE(Manager().GetDepthList(2).Contains(deep->GetDepthNode()));
    EXPECT_TRUE(Manager().GetDepthList(0).Contains(top->GetDepthNode()));

    // A change of parent re-files the body.
    deep->GetGameObject().GetTransform()->SetParent(nullptr);
    EXPECT_TRUE(Manager().GetDepthList(0).Contains(deep->GetDepthNode()));
    EXPECT_EQ(&deep->GetDepthNode(), Manager().GetDepthList(0).Front()) << "the newest filing goes first";

    // Deactivation takes it out of every list.
    deep->GetGameObject().SetActive(false);
    // The node must leave the list along with the solver body, or the write-back would come upon a
    // body without one.
    EXPECT_FALSE(deep->GetDepthNode().IsInList());
    EXPECT_EQ(nullptr, deep->GetBody());
}

TEST_F(Physics2DManagerTest, AStaticChildIsPutBackAtItsSolverPoseAfterItsParentMoves)
{
    Rigidbody2D* parent = MakeBody("Parent", Vector3f(0, 0, 0));
    Rigidbody2D* child = MakeBody("Child", Vector3f(1, 0, 0), &parent->GetGameObject());
    child->SetBodyType(kRigidbodyStatic, false);

    Step(10);

    const float parentY = parent->GetGameObject().GetTransform()->GetPosition().y;
    // The parent has to have fallen visibly, about 0.2 in ten steps, or the checks on the child
    // would pass without any correction.
    EXPECT_LT(parentY, -0.1f);
    const Vector3f childPosition = child->GetGameObject().GetTransform()->GetPosition();
    EXPECT_FLOAT_EQ(1.0f, childPosition.x);
    EXPECT_FLOAT_EQ(0.0f, childPosition.y) << "the static child stays where its solver body is";
    EXPECT_FLOAT_EQ(0.0f, child->GetBody()->GetPosition().y);
}

TEST_F(Physics2DManagerTest, ADynamicChildUnderAMovingParentEndsAtItsOwnSolverPose)
{
    Rigidbody2D* parent = MakeBody("Parent", Vector3f(0, 0, 0));
    Rigidbody2D* child = MakeBody("Child", Vector3f(1, 0, 0), &parent->GetGameObject());
    parent->SetGravityScale(0.0f);
    // The parent moves sideways while the child falls under gravity, so their motions can be told
    // apart on the x axis.
    parent->GetBody()->SetLinearVelocity(b2Vec2(5.0f, 0.0f));

    Step(5);

    const b2Vec2 solver = child->GetBody()->GetPosition();
    const Vector3f shown = child->GetGameObject().GetTransform()->GetPosition();
    EXPECT_NEAR(solver.x, shown.x, 1e-5f);
    EXPECT_NEAR(solver.y, shown.y, 1e-5f);
    EXPECT_NEAR(1.0f, shown.x, 1e-5f) << "the child does not ride along with its parent";
    // A velocity of 5 over 5 steps of 0.02 gives 5 * 0.1 = 0.5. Had the child been carried along,
    // it would stand at x = 1.5.
    EXPECT_NEAR(0.5f, parent->GetGameObject().GetTransform()->GetPosition().x, 1e-5f);
}

TEST_F(Physics2DManagerTest, ASleepingBodyAtTheRootIsNotWrittenBack)
{
    Rigidbody2D* body = MakeBody("Sleeper", Vector3f(0, 0, 0));
    body->SetSleeping(true);
    // Setting the position the body already has must not wake it; the sleep check after the steps
    // covers this too.
    body->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    // Moved behind the solver's back: a write-back would undo this.
    body->GetGameObject().GetTransform()->SetPositionAndRotationWithoutNotification(Vector3f(7, 7, 0), Quaternionf::Identity());
    Step(3);
    EXPECT_TRUE(body->IsSleeping());
    // The Transform still shows 7, 7 although the solver body lies elsewhere, so no write-back
    // took place for it.
    EXPECT_EQ(Vector3f(7, 7, 0), body->GetGameObject().GetTransform()->GetPosition());
}

TEST_F(Physics2DManagerTest, AnEmptyWorldIsRenewedAfterASceneUnloadWithTheSettingsGravity)
{
    Physics2DSettings& settings = InstallSettings();
    settings.SetGravity(Vector2f(1.0f, -2.0f));
    // The old world has stepped and holds a gravity the settings do not: a
    // world made afresh has neither. (The new world may well take the freed
    // one's block, so its address tells nothing.)
    Step(1);
    GetPhysics2DSolverWorld()->SetGravity(b2Vec2(5.0f, 5.0f));
    // This value is the inverse of the last step's length, zero until a world has stepped. It
    // tells the old world from a new one, so it must be above zero before the unload.
    ASSERT_GT(GetPhysics2DSolverWorld()->GetInvDt0(), 0.0f);
    // Invokes the callback as a scene unload does, which also proves that the module has
    // registered itself there.
    GetGlobalCallbacks().previousSceneObjectsUnloaded.Invoke();
    const b2World* after = GetPhysics2DSolverWorld();
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(0.0f, after->GetInvDt0()) << "the stepped world was kept";
    // The one body is the ground body, which the renewal has to create along with the world.
    EXPECT_EQ(1, after->GetBodyCount());
    EXPECT_FLOAT_EQ(1.0f, after->GetGravity().x);
    EXPECT_FLOAT_EQ(-2.0f, after->GetGravity().y);
    EXPECT_NE(nullptr, GetPhysics2DGroundBody());
}

// What a world still holds keeps it: the kept world is the one that has
// stepped and holds the gravity set on it, where a world made afresh would
// have neither (the settings' gravity differs; the new world may well take
// the freed one's block, so its address would tell nothing).
TEST_F(Physics2DManagerTest, AWorldThatStillHoldsSomethingIsKept)
{
    Physics2DSettings& settings = InstallSettings();
    settings.SetGravity(Vector2f(1.0f, -2.0f));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2FixtureDef def;
    def.shape = &circle;
    const struct
    {
        const char* name;
        bool fixtureOnTheGround;
    } holders[] = {{"a fixture on the ground body (a collider without a body)", true}, {"a rigid body's own body", false}};
    // The order of the cases matters: the fixture is removed at the end of its turn, while the
    // rigid body stays. With the body first, the fixture's case would not show that a fixture
    // alone keeps the world.
    for (const auto& holder : holders)
    {
        // Made on the solver's ground body directly, so the world's body count stays at one and
        // only the fixture speaks against the renewal.
        b2Fixture* fixture = holder.fixtureOnTheGround ? GetPhysics2DGroundBody()->CreateFixture(&def, false) : nullptr;
        Rigidbody2D* body = holder.fixtureOnTheGround ? nullptr : MakeBody("Kept", Vector3f(0, 0, 0));
        // Gives the world its mark, an inverse step length above zero, which a new world would
        // lack.
        Step(1);
        GetPhysics2DSolverWorld()->SetGravity(b2Vec2(5.0f, 5.0f));
        ASSERT_GT(GetPhysics2DSolverWorld()->GetInvDt0(), 0.0f) << holder.name;

        // Called directly and not through the unload callback, so the decision itself is tested.
        Physics2DManager::RenewWorldIfEmpty();
        const b2World* after = GetPhysics2DSolverWorld();
        ASSERT_NE(nullptr, after) << holder.name;
        EXPECT_GT(after->GetInvDt0(), 0.0f) << holder.name << ": the world was made afresh";
        EXPECT_FLOAT_EQ(5.0f, after->GetGravity().x) << holder.name;
        EXPECT_FLOAT_EQ(5.0f, after->GetGravity().y) << holder.name;
        // Two are the ground body and the rigid body's own.
        if (body != nullptr)
            EXPECT_EQ(2, after->GetBodyCount()) << holder.name << ": the rigid body's body is not in the world";
        // Takes away what held the world, so that the next case rests on its own holder.
        if (fixture != nullptr)
            GetPhysics2DGroundBody()->DestroyFixture(fixture, false);
    }
}

TEST_F(Physics2DManagerTest, TheSlotsAreInstalledAndDoNothingWhileNotPlaying)
{
    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    EXPECT_EQ(&Physics2DFixedStepSlot, table.slots[kPhysics2DFixedStepSlot]);
    EXPECT_EQ(&Physics2DInterpolationSlot, table.slots[kPhysics2DInterpolationSlot]);

    Rigidbody2D* body = MakeBody("Idle", Vector3f(0, 0, 0));
    body->SetInterpolation(kInterpolateInterpolate);
    // The checks below mean something only while nothing is playing. If a loop had run, the slots
    // would step the world and the body would fall.
    ASSERT_FALSE(IsPlayingThisFrame()) << "no player loop has run in this process";
    // The slots are called as the player loop would call them. The body has default gravity and
    // interpolation on, so a slot that did its work would show in the values checked next.
    Physics2DFixedStepSlot();
    Physics2DInterpolationSlot();
    EXPECT_EQ(0.0f, body->GetBody()->GetPosition().y);
    EXPECT_EQ(0.0f, body->GetVelocity().y);
    EXPECT_EQ(Vector3f(0, 0, 0), body->GetGameObject().GetTransform()->GetPosition());
}

TEST_F(Physics2DManagerTest, ABodyThatOutlivesItsWorldForgetsIt)
{
    Rigidbody2D* body = MakeBody("Outliving", Vector3f(0, 0, 0));
    // The constraint gives the body a joint in the solver world, a second pointer that has to be
    // cleared when the world goes.
    body->SetConstraints(kFreezePositionX);
    DestroyPhysics2DModule();
    EXPECT_EQ(nullptr, body->GetBody());
    EXPECT_EQ(nullptr, body->GetFreezeJointX());
    EXPECT_FALSE(body->GetDepthNode().IsInList());
    // The module is made again, because the destruction below and the tests after this one need
    // it.
    CreatePhysics2DModule();
    ASSERT_NE(nullptr, GetPhysics2DManager());
    // Destroying the component afterwards touches no freed world.
    DestroyObjectChecked(&body->GetGameObject());
    // Only the new world's ground body is counted: the old body was not carried over into it.
    EXPECT_EQ(1, GetPhysics2DSolverWorld()->GetBodyCount());
}

TEST_F(Physics2DManagerTest, AKinematicChildFollowsTheWriteBackButNotTheSmoothing)
{
    Rigidbody2D* parent = MakeBody("Parent", Vector3f(0, 0, 0));
    parent->SetInterpolation(kInterpolateInterpolate);
    Rigidbody2D* child = MakeBody("Child", Vector3f(1, 0, 0), &parent->GetGameObject());
    child->SetBodyType(kRigidbodyKinematic, false);

    Step(3);
    // The parent's write-back carried the child's Transform, and the child's
    // solver body followed it.
    const float parentY = parent->GetBody()->GetPosition().y;
    // Three steps move the parent by 9.81 * 0.0004 * 6 = 0.0235, enough to tell a child that
    // followed from one that stayed at 0.
    EXPECT_LT(parentY, -0.01f);
    EXPECT_NEAR(parentY, child->GetBody()->GetPosition().y, 1e-5f);

    // The per-frame smoothing moves the Transforms only.
    Manager().InterpolateAt(0.0f, 0.02f);
    // At time 0 the parent is shown at its previous pose, the one after two steps, about 0.0118
    // down. The child's Transform is carried there with it.
    EXPECT_NEAR(parent->GetPreviousPose().position.y, child->GetGameObject().GetTransform()->GetPosition().y, 1e-5f);
    // The child's solver body keeps the pose of the last step. If it followed the smoothing as
    // well, every drawn frame would shift the simulation.
    EXPECT_NEAR(parentY, child->GetBody()->GetPosition().y, 1e-5f);
}

TEST_F(Physics2DManagerTest, TransformsDeeperThanTheListsShareTheLastList)
{
    GameObject* parent = nullptr;
    // Makes a chain of 66 objects with depths 0 to 65, so the last two, at 64 and 65, lie beyond
    // the last list, number 63.
    for (int depth = 0; depth < 66; ++depth)
        parent = MakeObject("Link", Vector3f(0, 0, 0), parent);
    Rigidbody2D* deepest = AddBody(*parent);
    Rigidbody2D* nextDeepest = AddBody(*parent->GetTransform()->GetParent()->GetGameObjectPtr());
    EXPECT_TRUE(Manager().GetDepthList(63).Contains(deepest->GetDepthNode()));
    EXPECT_TRUE(Manager().GetDepthList(63).Contains(nextDeepest->GetDepthNode()));
    // The body added last is in front although it lies one level higher, so within the shared list
    // the order is that of filing and not of depth.
    EXPECT_EQ(&nextDeepest->GetDepthNode(), Manager().GetDepthList(63).Front());
}
