// Rigidbody2D: forces and torque, body types, mass, one-step moves, frozen
// axes, stored values, and the poses it writes, interpolates and follows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/animation/AnimatorMoveBuiltinData.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2WheelJoint.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using Rigidbody2DTest = Physics2DEngineTest;

// Builds a pure z rotation from degrees, using the sine and cosine of half the angle: 90 gives z =
// w = 0.7071. The factor 0.017453292 is pi / 180.
Quaternionf BodyAboutZ(float degrees)
{
    const float half = degrees * 0.017453292f * 0.5f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}

// Puts the fixture directly on the solver body, at density 1, so that automatic mass follows from
// the circle's area. The shape and definition are locals, which works because Box2D clones the
// shape when it creates the fixture.
b2Fixture* AddCircle(Rigidbody2D& body, const b2Vec2& centre, float radius = 0.5f)
{
    b2CircleShape circle;
    circle.m_p = centre;
    circle.m_radius = radius;
    b2FixtureDef def;
    def.shape = &circle;
    def.density = 1.0f;
    return body.GetBody()->CreateFixture(&def, true);
}

// Reads the Transform, not the solver body. The two differ while a pose is being interpolated or
// extrapolated, so tests that care check both.
Vector3f PositionOf(Rigidbody2D& body)
{
    return body.GetGameObject().GetTransform()->GetPosition();
}
}

TEST_F(Rigidbody2DTest, ARelativeImpulseTurnsWithTheBody)
{
    GameObject* turned = MakeObject("Turned", Vector3f(0, 0, 0));
    turned->GetTransform()->SetRotation(BodyAboutZ(90.0f));
    Rigidbody2D* body = AddBody(*turned);
    body->SetMass(2.0f);
    body->AddRelativeForce(Vector2f(0.0f, 10.0f), kForceModeImpulse);
    // The quarter turn carries the local (0, 10) to the world (-10, 0), and dividing by the mass
    // of 2 gives -5. A world-space impulse would have changed y instead.
    EXPECT_NEAR(-5.0f, body->GetVelocity().x, 1e-5f);
    EXPECT_NEAR(0.0f, body->GetVelocity().y, 1e-5f);
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularVelocity()) << "an impulse at the centre does not spin";
}

TEST_F(Rigidbody2DTest, ForceModesAccumulateOrActAtOnce)
{
    Rigidbody2D* body = MakeBody("Pushed", Vector3f(0, 0, 0));
    body->SetGravityScale(0.0f);
    // Any mode but 0 is an impulse: the velocity changes before any step.
    body->AddTorque(3.0f, 2);
    // An angular impulse changes the spin by impulse times inverse inertia. Reading the inverse
    // inertia from the solver spares the test from assuming its value.
    EXPECT_FLOAT_EQ(3.0f * body->GetBody()->GetInvInertia(), body->GetBody()->GetAngularVelocity());
    body->AddForce(Vector2f(4.0f, 0.0f), kForceModeForce);
    EXPECT_EQ(0.0f, body->GetVelocity().x) << "a force waits for the step";
    EXPECT_FLOAT_EQ(4.0f, body->GetBody()->GetForce().x);
    Step(1);
    // A force of 4 over one 0.02 s step gives 0.08. This relies on the new body having a mass of 1
    // and no linear drag.
    EXPECT_NEAR(4.0f * 0.02f, body->GetVelocity().x, 1e-6f);
    EXPECT_EQ(0.0f, body->GetBody()->GetForce().x) << "the step consumes the force";
}

TEST_F(Rigidbody2DTest, AStaticBodyIgnoresForcesAndRefusesMoves)
{
    Rigidbody2D* body = MakeBody("Wall", Vector3f(1, 2, 0));
    body->SetBodyType(kRigidbodyStatic, false);
    body->AddForce(Vector2f(5, 5), kForceModeForce);
    body->AddForce(Vector2f(5, 5), kForceModeImpulse);
    body->AddRelativeForce(Vector2f(5, 5), kForceModeImpulse);
    body->AddTorque(5.0f, kForceModeImpulse);
    EXPECT_EQ(Vector2f(0, 0), body->GetVelocity());
    EXPECT_EQ(0.0f, body->GetBody()->GetForce().x);
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularVelocity());

    // The capture starts after the force calls, so the count of two below covers the refused moves
    // alone.
    LogCapture log;
    body->MovePosition(Vector2f(9, 9));
    body->MoveRotation(45.0f);
    ASSERT_EQ(2u, log.Messages().size());
    EXPECT_EQ("Cannot use 'MovePosition' on a static body.", log.Messages()[0].message);
    EXPECT_EQ("Cannot use 'MoveRotation' on a static body.", log.Messages()[1].message);
    EXPECT_EQ(body->GetInstanceID(), log.Messages()[0].instanceID);
    // A refused move must leave no pending state behind, or the next step would end a move that
    // never started.
    EXPECT_FALSE(body->IsMovePending());
}

TEST_F(Rigidbody2DTest, KinematicBodiesIgnoreForcesToo)
{
    Rigidbody2D* body = MakeBody("Platform", Vector3f(0, 0, 0));
    body->SetBodyType(kRigidbodyKinematic, false);
    // Impulses are used because they would show in the velocity at once, without a step.
    body->AddForce(Vector2f(5, 0), kForceModeImpulse);
    body->AddTorque(5.0f, kForceModeImpulse);
    EXPECT_EQ(Vector2f(0, 0), body->GetVelocity());
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularVelocity());
}

TEST_F(Rigidbody2DTest, SetMassClampsAndAutomaticMassRefuses)
{
    struct Case
    {
        float given;
        float stored;
    };
    // The accepted range is 0.0001 to 1000000, and values outside it go to the nearer end: -3
    // becomes 0.0001 and 5000000 becomes 1000000. NaN compares false with everything, so it needs
    // its own row; it must land on the lower end, not pass through.
    const Case cases[] = {{0.0f, 0.0001f}, {-3.0f, 0.0001f}, {5000000.0f, 1000000.0f}, {2.5f, 2.5f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0001f}};
    Rigidbody2D* body = MakeBody("Massive", Vector3f(0, 0, 0));
    for (const Case& c : cases)
    {
        body->SetMass(c.given);
        EXPECT_FLOAT_EQ(c.stored, body->GetMass()) << c.given;
        // The component and the solver body each report a mass, and the two must agree after every
        // call.
        EXPECT_FLOAT_EQ(c.stored, body->GetBody()->GetMass()) << c.given;
    }

    AddCircle(*body, b2Vec2(0, 0), 1.0f);
    body->SetUseAutoMass(true);
    // Recomputes the mass from the fixtures: pi * 1 * 1 * density 1 = 3.14159.
    body->GetBody()->ResetMassData();
    const float automatic = body->GetMass();
    EXPECT_NEAR(3.14159f, automatic, 1e-3f) << "the unit disc at density 1";
    LogCapture log;
    body->SetMass(7.0f);
    EXPECT_TRUE(log.Contains("Mass cannot be set on the rigid-body when it is using auto-mass."));
    // Exact equality, since a refused call must leave the mass untouched rather than set it and
    // work it out again.
    EXPECT_EQ(automatic, body->GetMass());
}

TEST_F(Rigidbody2DTest, TwoMovesBeforeAStepKeepTheFirstSavedVelocity)
{
    Rigidbody2D* body = MakeBody("Mover", Vector3f(0, 0, 0));
    body->SetGravityScale(0.0f);
    // This is the velocity the first move has to save. The second move finds the solver already
    // carrying the first move's speed, 1 / 0.02 = 50 along y, and must not save that in its place.
    body->GetBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    body->MovePosition(Vector2f(0.0f, 1.0f));
    body->MovePosition(Vector2f(0.0f, 2.0f));
    EXPECT_EQ(Vector2f(1.0f, 0.0f), body->GetVelocity()) << "the saved velocity is reported while moving";
    // Damping has to be off while a move is pending, since it would slow the body and leave it
    // short of the target.
    EXPECT_EQ(0.0f, body->GetBody()->GetLinearDamping());

    Step(1);
    EXPECT_NEAR(2.0f, PositionOf(*body).y, 1e-4f) << "the last target is reached in one step";
    EXPECT_FALSE(body->IsMovePending());
    // Read from the solver body, to show that the saved velocity was really put back after the
    // step and not just reported.
    EXPECT_FLOAT_EQ(1.0f, body->GetBody()->GetLinearVelocity().x);
    EXPECT_FLOAT_EQ(0.0f, body->GetBody()->GetLinearVelocity().y);
}

TEST_F(Rigidbody2DTest, MoveRotationTurnsTheShortWayInOneStep)
{
    Rigidbody2D* body = MakeBody("Turner", Vector3f(0, 0, 0));
    body->SetGravityScale(0.0f);
    body->MoveRotation(350.0f);
    // From angle 0, a target of 350 degrees is 10 degrees the other way: -0.17453 rad in 0.02 s is
    // about -8.73 rad/s. Going the long way would give about +305 rad/s.
    EXPECT_NEAR(-10.0f * 0.017453292f / 0.02f, body->GetBody()->GetAngularVelocity(), 1e-3f);
    Step(1);
    EXPECT_NEAR(-10.0f * 0.017453292f, body->GetBody()->GetAngle(), 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, body->GetBody()->GetAngularVelocity());
    // The body's own angular damping returns after the step. Left on during the move, 0.05 would
    // shorten the turn by about a thousandth, 1.7e-4 rad, which is more than the angle check above
    // allows.
    EXPECT_FLOAT_EQ(0.05f, body->GetBody()->GetAngularDamping());
}

TEST_F(Rigidbody2DTest, AFrozenXAxisLetsTheBodyFallButNotSlide)
{
    Rigidbody2D* body = MakeBody("Rail", Vector3f(2, 0, 0));
    body->SetConstraints(kFreezePositionX);
    // A frozen axis is held by a solver joint, and only the frozen axis has one. A joint corrects
    // drift rather than pinning the coordinate, hence the 0.01 tolerance on the position.
    ASSERT_NE(nullptr, body->GetFreezeJointX());
    EXPECT_EQ(nullptr, body->GetFreezeJointY());
    body->GetBody()->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    // 25 steps are half a second: unconstrained, the body would slide 1.5 to the right, while
    // gravity takes it down by more than 1.2.
    Step(25);
    const Vector3f position = PositionOf(*body);
    EXPECT_NEAR(2.0f, position.x, 0.01f);
    EXPECT_LT(position.y, -0.5f);

    // A new centre of mass moves the joint's anchor with it.
    AddCircle(*body, b2Vec2(1.0f, 0.0f));
    ASSERT_NE(nullptr, body->GetFreezeJointX());
    const b2Vec2 anchor = body->GetFreezeJointX()->GetAnchorA();
    const b2Vec2 centre = body->GetBody()->GetWorldCenter();
    EXPECT_NEAR(centre.x, anchor.x, 1e-5f);
    EXPECT_NEAR(centre.y, anchor.y, 1e-5f);
    // The circle is the only fixture, so the centre of mass is its centre, 1 to the right of the
    // body's origin. Comparing with the position read earlier proves that the anchor moved; the
    // two checks above would also pass if neither point had.
    EXPECT_NEAR(position.x + 1.0f, anchor.x, 0.01f);

    body->SetConstraints(0);
    EXPECT_EQ(nullptr, body->GetFreezeJointX());
}

TEST_F(Rigidbody2DTest, AFrozenYAxisLetsTheBodySlideButNotFall)
{
    Rigidbody2D* body = MakeBody("Shelf", Vector3f(0, 1, 0));
    // Constraints are bit flags and combine: the y axis is held while the rotation is fixed on the
    // solver body.
    body->SetConstraints(kFreezePositionY | kFreezeRotation);
    body->GetBody()->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    // 0.2 s at speed 3 covers about 0.6, while a free fall would drop about 0.2, well outside the
    // tolerance.
    Step(10);
    EXPECT_NEAR(1.0f, PositionOf(*body).y, 0.01f);
    EXPECT_GT(PositionOf(*body).x, 0.5f);
    EXPECT_TRUE(body->GetBody()->IsFixedRotation());
    body->AddTorque(5.0f, kForceModeImpulse);
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularVelocity()) << "a fixed rotation has no inverse inertia";
}

TEST_F(Rigidbody2DTest, BadStoredValuesAreRepairedWithAWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* field;
        float floatValue;
        int32_t intValue;
        // Selects which of the two values above is written over the field's four bytes.
        bool isFloat;
        const char* warning;
    };
    // Each row spoils one field and leaves the others at their Reset values, so exactly one
    // warning is expected. The numbers sit just outside what is accepted or well beyond it, and
    // the text shows large floats in exponent form, 2e7 as 2e+07.
    const Case cases[] = {
        {"m_BodyType", 0, 3, false, "body type of 3"},
        {"m_Mass", nan, 0, true, "mass of nan"},
        {"m_Mass", 0.0f, 0, true, "mass of 0"},
        {"m_LinearDrag", -2.0f, 0, true, "linear drag of -2"},
        {"m_AngularDrag", 2e7f, 0, true, "angular drag of 2e+07"},
        {"m_GravityScale", -3e6f, 0, true, "gravity scale of -3e+06"},
        {"m_Interpolate", 0, 7, false, "interpolation of 7"},
        {"m_SleepingMode", 0, -1, false, "sleeping mode of -1"},
        {"m_CollisionDetection", 0, 2, false, "collision detection of 2"},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D* written = static_cast<Rigidbody2D*>(Object::Produce(TypeOf<Rigidbody2D>(), 0, kMemBaseObject, kCreateOnMainThread));
        written->Reset();
        // The type tree supplies each field's place in the stream, so the test does not depend on
        // a fixed layout.
        const TypeTree tree = ObjectTypeTree(*written, sizeof(Rigidbody2D));
        Bytes bytes = WriteObjectBytes(*written);
        DestroyObjectChecked(written);
        const size_t offset = StreamOffsetOf(tree, c.field);
        // Keeps the four-byte copy below inside the buffer.
        ASSERT_LE(offset + 4, bytes.size()) << c.field;
        if (c.isFloat)
            std::memcpy(&bytes[offset], &c.floatValue, 4);
        else
            std::memcpy(&bytes[offset], &c.intValue, 4);

        Rigidbody2D* read = static_cast<Rigidbody2D*>(Object::Produce(TypeOf<Rigidbody2D>(), 0, kMemBaseObject, kCreateOnMainThread));
        read->Reset();
        ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
        // Opened after the read, so that only messages from CheckConsistency are counted.
        LogCapture log;
        read->CheckConsistency();
        ASSERT_EQ(1u, log.Messages().size()) << c.field;
        EXPECT_NE(std::string::npos, log.Messages()[0].message.find(c.warning)) << log.Messages()[0].message;
        // These checks run for every row: the spoiled field must be back in range, and the others
        // must have kept their defaults.
        EXPECT_EQ(kRigidbodyDynamic, read->GetBodyType());
        EXPECT_TRUE(read->GetMass() >= 0.0001f && read->GetMass() <= 1000000.0f) << c.field;
        EXPECT_TRUE(read->GetLinearDrag() >= 0.0f && read->GetAngularDrag() <= 1000000.0f) << c.field;
        EXPECT_GE(read->GetGravityScale(), -1000000.0f) << c.field;
        EXPECT_EQ(kInterpolateNone, read->GetInterpolation());
        EXPECT_EQ(kSleepStartAwake, read->GetSleepMode());
        EXPECT_EQ(0, read->GetCollisionDetection());
        if (std::string(c.field) == "m_Mass")
        {
            // A stored NaN mass becomes 1, whereas 0 is clamped to the minimum of 0.0001. This
            // differs from SetMass, where NaN also gives 0.0001.
            EXPECT_FLOAT_EQ(std::isnan(c.floatValue) ? 1.0f : 0.0001f, read->GetMass());
        }
        DestroyObjectChecked(read);
    }
}

TEST_F(Rigidbody2DTest, OldDataGivesTheBodyTypeAndFrozenRotation)
{
    Rigidbody2D* written = static_cast<Rigidbody2D*>(Object::Produce(TypeOf<Rigidbody2D>(), 0, kMemBaseObject, kCreateOnMainThread));
    written->Reset();
    TypeTree tree = ObjectTypeTree(*written, sizeof(Rigidbody2D));
    Bytes bytes = WriteObjectBytes(*written);
    DestroyObjectChecked(written);
    // Version 1 stored the kinematic and fixed-angle switches as bools where
    // the newer form has its first two flags.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        // Only the names in the tree change. The bytes and their offsets stay as written, so the
        // two flags keep their places in the stream under the old names.
        const char* name = tree.GetString(tree.GetNode(i).nameOffset);
        const char* renamed = std::strcmp(name, "m_Simulated") == 0 ? "m_IsKinematic" : std::strcmp(name, "m_UseFullKinematicContacts") == 0 ? "m_FixedAngle" : nullptr;
        if (renamed != nullptr)
        {
            uint32_t offset = 0;
            tree.InternString(renamed, offset);
            tree.GetNode(i).nameOffset = offset;
        }
    }
    // The lookups use the old names, so they work only after the renaming loop.
    bytes[StreamOffsetOf(tree, "m_IsKinematic")] = 1;
    bytes[StreamOffsetOf(tree, "m_FixedAngle")] = 1;
    // Node 0 is the root, whose version tells the reader which form the data has.
    tree.GetNode(0).version = 1;

    Rigidbody2D* read = static_cast<Rigidbody2D*>(Object::Produce(TypeOf<Rigidbody2D>(), 0, kMemBaseObject, kCreateOnMainThread));
    read->Reset();
    ConvertObjectBytes(bytes, tree, *read);
    // The stream still holds an m_BodyType written by a Reset body, which is dynamic, so a
    // kinematic result can come only from the old flag.
    EXPECT_EQ(kRigidbodyKinematic, read->GetBodyType());
    EXPECT_EQ(kFreezeRotation, read->GetConstraints());
    DestroyObjectChecked(read);
}

TEST_F(Rigidbody2DTest, TheStoredFieldsFollowTheStoredOrder)
{
    Rigidbody2D* body = MakeBody("Stored", Vector3f(0, 0, 0));
    const TypeTree tree = ObjectTypeTree(*body, sizeof(Rigidbody2D));
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
        names.emplace_back(child.Name());
    // Compared as a whole list, so a field that is added, dropped, renamed or moved fails the
    // test. A plain binary read takes fields by position, which makes the order part of the stored
    // format.
    const std::vector<std::string> expected = {"m_GameObject", "m_BodyType", "m_Simulated", "m_UseFullKinematicContacts",
                                               "m_UseAutoMass", "m_Mass", "m_LinearDrag", "m_AngularDrag", "m_GravityScale",
                                               "m_Material", "m_Interpolate", "m_SleepingMode", "m_CollisionDetection",
                                               "m_Constraints"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ(4, tree.GetNode(0).version);
    EXPECT_NE(0u, TypeTree::FindNodeByPath(tree.Root(), "m_BodyType").GetNode().metaFlags & 0x800000u);
    EXPECT_NE(0u, TypeTree::FindNodeByPath(tree.Root(), "m_Constraints").GetNode().metaFlags & 0x400000u);
}

TEST_F(Rigidbody2DTest, ANonFinitePoseIsShownAtTheOriginAtRest)
{
    Rigidbody2D* body = MakeBody("Lost", Vector3f(3, 4, 5));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bad pose goes straight into the solver body. Its y is a finite 1, yet the body must end
    // at y = 0 as well: the whole position is reset, not just the bad coordinate.
    body->GetBody()->SetTransform(b2Vec2(nan, 1.0f), 0.0f);
    body->GetBody()->SetLinearVelocity(b2Vec2(nan, nan));
    Step(1);
    const Vector3f position = PositionOf(*body);
    EXPECT_FLOAT_EQ(0.0f, position.x);
    EXPECT_NEAR(0.0f, position.y, 1e-6f);
    // Depth is not part of a 2D pose, so the Transform's z survives the reset.
    EXPECT_FLOAT_EQ(5.0f, position.z);
    EXPECT_EQ(Vector2f(0, 0), body->GetVelocity());
}

TEST_F(Rigidbody2DTest, AWorldGravityThatIsNotFiniteResetsEachBodyWithOneWarningNamingIt)
{
    Rigidbody2D* body = MakeBody("Lost", Vector3f(3, 4, 5));
    GetPhysics2DSolverWorld()->SetGravity(b2Vec2(0.0f, std::numeric_limits<float>::quiet_NaN()));
    LogCapture log;
    // The bad gravity spoils the velocity anew in each step, but three steps must still log a
    // single warning for the body.
    Step(3);
    // Restored before the ASSERT below, which leaves the test on failure and would otherwise leave
    // the world with NaN gravity.
    GetPhysics2DSolverWorld()->SetGravity(b2Vec2(0.0f, -9.81f));
    EXPECT_EQ(Vector3f(0, 0, 5), PositionOf(*body));
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("Rigidbody2D 'Lost' reached a position or angle that is not finite; it is put back at the origin.", log.Messages()[0].message);
    EXPECT_EQ(body->GetInstanceID(), log.Messages()[0].instanceID);
}

TEST_F(Rigidbody2DTest, InterpolationBlendsTheLastTwoFixedPoses)
{
    Rigidbody2D* body = MakeBody("Smooth", Vector3f(0, 0, 0));
    body->SetInterpolation(kInterpolateInterpolate);
    Step(2);
    const RigidbodyPose2D previous = body->GetPreviousPose();
    const RigidbodyPose2D current = body->GetCurrentPose();
    ASSERT_TRUE(body->IsPreviousPoseValid());
    // The two poses must differ, or the blend checks below would pass whatever the weight.
    ASSERT_LT(current.position.y, previous.position.y);

    struct Case
    {
        float elapsed;
        float weight;  // of the current pose
    };
    // The weight is elapsed / 0.02 clamped to 0..1: 0.01 gives 0.5, 0.05 stays at the current pose
    // rather than running past it, and a negative time stays at the previous one.
    const Case cases[] = {{0.0f, 0.0f}, {0.01f, 0.5f}, {0.02f, 1.0f}, {0.05f, 1.0f}, {-0.01f, 0.0f}};
    for (const Case& c : cases)
    {
        Manager().InterpolateAt(c.elapsed, 0.02f);
        const float expected = c.weight * current.position.y + (1.0f - c.weight) * previous.position.y;
        EXPECT_NEAR(expected, PositionOf(*body).y, 1e-6f) << c.elapsed;
        EXPECT_NEAR(current.position.y, body->GetBody()->GetPosition().y, 1e-6f) << "the solver keeps its pose";
    }
}

TEST_F(Rigidbody2DTest, ExtrapolationRunsAheadByTheVelocity)
{
    Rigidbody2D* body = MakeBody("Ahead", Vector3f(0, 0, 2));
    body->SetGravityScale(0.0f);
    body->SetInterpolation(kInterpolateExtrapolate);
    body->GetBody()->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    Step(2);
    const float current = body->GetCurrentPose().position.x;
    Manager().InterpolateAt(0.01f, 0.02f);
    // 0.01 s after the last step, at speed 2, the shown pose is 0.02 ahead of the solver's.
    EXPECT_NEAR(current + 0.02f, PositionOf(*body).x, 1e-6f);
    EXPECT_FLOAT_EQ(2.0f, PositionOf(*body).z);
}

TEST_F(Rigidbody2DTest, AScriptMoveTeleportsTheBodyAndEndsAPendingMove)
{
    Rigidbody2D* body = MakeBody("Placed", Vector3f(0, 0, 0));
    body->SetGravityScale(0.0f);
    body->GetBody()->SetLinearVelocity(b2Vec2(0.5f, 0.0f));
    body->MovePosition(Vector2f(3.0f, 0.0f));
    ASSERT_TRUE(body->IsMovePending());

    // SetPosition notifies the body, which takes the new pose at once; no step runs before the
    // checks.
    body->GetGameObject().GetTransform()->SetPosition(Vector3f(-4.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(-4.0f, body->GetBody()->GetPosition().x);
    EXPECT_FLOAT_EQ(1.0f, body->GetBody()->GetPosition().y);
    EXPECT_FALSE(body->IsMovePending());
    // Ending the move early must restore the saved 0.5. Otherwise the body would keep the move's
    // own speed, 3 / 0.02 = 150.
    EXPECT_FLOAT_EQ(0.5f, body->GetBody()->GetLinearVelocity().x);
    EXPECT_FLOAT_EQ(0.0f, body->GetBody()->GetLinearDamping());

    body->GetGameObject().GetTransform()->SetRotation(BodyAboutZ(90.0f));
    EXPECT_NEAR(1.5707964f, body->GetBody()->GetAngle(), 1e-5f);
}

TEST_F(Rigidbody2DTest, ARotatedTransformKeepsItsTiltWhileTheBodySpins)
{
    GameObject* tilted = MakeObject("Tilted", Vector3f(0, 0, 0));
    const float half = 30.0f * 0.017453292f * 0.5f;
    // A 30 degree tilt about x, which a 2D body cannot hold in its single angle, so it has to be
    // preserved on the Transform's side.
    const Quaternionf tilt(std::sin(half), 0.0f, 0.0f, std::cos(half));
    tilted->GetTransform()->SetRotation(tilt);
    Rigidbody2D* body = AddBody(*tilted);
    body->SetGravityScale(0.0f);
    body->GetBody()->SetAngularVelocity(1.0f);
    Step(10);
    const Quaternionf q = tilted->GetTransform()->GetRotation();
    // The spin multiplies from the left, so it turns about the world's z axis after the tilt. The
    // other order would spin about the tilted axis. 57.29578 turns radians into degrees for the
    // helper.
    const Quaternionf expected = BodyAboutZ(body->GetBody()->GetAngle() * 57.29578f) * tilt;
    EXPECT_NEAR(expected.x, q.x, 1e-5f);
    EXPECT_NEAR(expected.y, q.y, 1e-5f);
    EXPECT_NEAR(expected.z, q.z, 1e-5f);
    EXPECT_NEAR(expected.w, q.w, 1e-5f);
}

TEST_F(Rigidbody2DTest, AnInterpolatingBodyPutBackWhereItWasShownIsNotTeleported)
{
    Rigidbody2D* body = MakeBody("Smooth", Vector3f(0, 0, 0));
    body->SetInterpolation(kInterpolateInterpolate);
    Step(3);
    Manager().InterpolateAt(0.01f, 0.02f);
    const Vector3f shown = PositionOf(*body);
    const b2Vec2 solver = body->GetBody()->GetPosition();
    // Makes sure the shown and solver poses are apart: the third step falls about 0.012, so the
    // halfway pose is about 0.006 from the solver's.
    ASSERT_GT(std::fabs(shown.y - solver.y), 0.001f);

    // The new position has to be compared with the shown pose, not the solver's. Otherwise a
    // script that writes back what it read would pull the body half a step backwards.
    body->GetGameObject().GetTransform()->SetPosition(Vector3f(shown.x + 0.00005f, shown.y, shown.z));
    EXPECT_FLOAT_EQ(solver.y, body->GetBody()->GetPosition().y) << "within 0.0001 of the shown pose: no teleport";
    body->GetGameObject().GetTransform()->SetPosition(Vector3f(shown.x + 0.5f, shown.y, shown.z));
    EXPECT_FLOAT_EQ(shown.x + 0.5f, body->GetBody()->GetPosition().x);
    EXPECT_FALSE(body->IsPreviousPoseValid()) << "a teleport starts the smoothing over";
}

TEST_F(Rigidbody2DTest, TheSleepingModeDecidesHowAnAwakenedBodyStarts)
{
    struct Case
    {
        int32_t mode;
        bool asleep;
        bool mayFallAsleep;
    };
    // Starting asleep and being allowed to sleep are separate: only the never-sleep mode forbids
    // it, while a body that starts awake may still fall asleep later.
    const Case cases[] = {{kSleepNeverSleep, false, false}, {kSleepStartAwake, false, true}, {kSleepStartAsleep, true, true}};
    for (const Case& c : cases)
    {
        Rigidbody2D* body = MakeBody("Sleepy", Vector3f(0, 0, 0));
        body->SetSleepMode(c.mode);
        // The mode's starting state is checked after this call, so the mode has to be set first.
        body->AwakeAfterLoad(8);
        EXPECT_EQ(c.asleep, body->IsSleeping()) << c.mode;
        EXPECT_EQ(c.mayFallAsleep, body->GetBody()->IsSleepingAllowed()) << c.mode;
    }
}

TEST_F(Rigidbody2DTest, ALayerChangeWakesTheBody)
{
    Rigidbody2D* body = MakeBody("Layered", Vector3f(0, 0, 0));
    body->SetSleeping(true);
    body->GetGameObject().SetLayer(3);
    EXPECT_FALSE(body->IsSleeping());
}

TEST_F(Rigidbody2DTest, ATypeChangeKeepsTheBodyWhereItIs)
{
    Rigidbody2D* body = MakeBody("Changing", Vector3f(0, 0, 0));
    // Lets the body fall away from the origin first, so that a type change that put it back at its
    // starting place would show.
    Step(5);
    const b2Vec2 before = body->GetBody()->GetPosition();
    body->SetBodyType(kRigidbodyKinematic, false);
    EXPECT_EQ(b2_kinematicBody, body->GetBody()->GetType());
    EXPECT_EQ(before.y, body->GetBody()->GetPosition().y);
    // The earlier pose is dropped on a type change, so smoothing cannot blend across it.
    EXPECT_FALSE(body->IsPreviousPoseValid());
    body->SetBodyType(kRigidbodyStatic, false);
    EXPECT_EQ(b2_staticBody, body->GetBody()->GetType());
    EXPECT_EQ(Vector2f(0, 0), body->GetVelocity());
    EXPECT_TRUE(body->IsSleeping()) << "a static body never wakes";
}

TEST_F(Rigidbody2DTest, AnAnimationInThePhysicsUpdateMovesTheBodyByVelocity)
{
    Rigidbody2D* body = MakeBody("Animated", Vector3f(0, 0, 0));
    body->SetGravityScale(0.0f);
    Transform* transform = body->GetGameObject().GetTransform();
    // The Transform is changed silently and the body is then told by hand, so it sees the change
    // once, with exactly these flag bits. With them it treats the new position as the target of a
    // one-step move.
    transform->SetPositionWithoutNotification(Vector3f(1.0f, 0.0f, 0.0f));
    body->OnTransformChanged(0x1 | 0x20);
    EXPECT_EQ(0.0f, body->GetBody()->GetPosition().x) << "not teleported";
    EXPECT_TRUE(body->IsMovePending());
    // Covering 1 unit in one 0.02 s step takes a speed of 50.
    EXPECT_NEAR(50.0f, body->GetBody()->GetLinearVelocity().x, 1e-3f);
    Step(1);
    EXPECT_NEAR(1.0f, body->GetBody()->GetPosition().x, 1e-4f);
    // The velocity saved before the move was zero, and it is what comes back.
    EXPECT_EQ(0.0f, body->GetVelocity().x) << "the move lasts one step";
}

TEST_F(Rigidbody2DTest, ASimulatedBodyTakesAnAnimatorsRootMotionAndAStaticOneLeavesIt)
{
    struct Case
    {
        int32_t bodyType;
        uint8_t handled;
    };
    for (const Case& c : {Case{kRigidbodyDynamic, 1}, Case{kRigidbodyKinematic, 1}, Case{kRigidbodyStatic, 0}})
    {
        Rigidbody2D* body = MakeBody("Craft", Vector3f(1, 2, 0));
        body->SetGravityScale(0.0f);
        body->SetBodyType(c.bodyType, false);
        // A quarter turn about the plane's normal.
        AnimatorMoveBuiltinData record = {Vector3f(0.5f, -1.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f), 0.0f, 0};
        MessageData data;
        // The message carries a pointer to the local record, and the body answers by writing its
        // handled field, which is read back below.
        data.SetPointer(&record, nullptr);
        body->GetGameObject().DispatchMessage(Messages::kOnAnimatorMoveBuiltin, data);
        EXPECT_EQ(c.handled, record.handled) << c.bodyType;
        // A static body has left the motion alone, so there is no move to step or check.
        if (c.handled == 0)
            continue;
        // The motion is applied as a pending move, so the pose is reached after one step: (1, 2)
        // plus (0.5, -1) gives (1.5, 1), and the quarter turn gives 1.5708 rad.
        Step(1);
        EXPECT_NEAR(1.5f, PositionOf(*body).x, 1e-4f);
        EXPECT_NEAR(1.0f, PositionOf(*body).y, 1e-4f);
        EXPECT_NEAR(1.5707963f, body->GetBody()->GetAngle(), 1e-4f);
    }
}
