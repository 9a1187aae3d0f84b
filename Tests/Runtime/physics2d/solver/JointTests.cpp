/*
 * Checks the wheel joint as a rail that fixes a body's x and leaves its y free, and the
 * bookkeeping the world does around any joint. The tests cover the constraint itself, the contact
 * filter between joined bodies, refused joint types, the joints that go when a body goes, and the
 * error at which an island may sleep. Most of them step a real world and then read positions,
 * counts and awake flags.
 */
#include "Runtime/physics2d/solver/b2WheelJoint.h"
#include "Tests/Runtime/physics2d/solver/WorldTestSupport.h"

namespace
{
// The joint the engine builds to hold a body's x: ground to body along y.
b2Joint* HoldX(b2World& world, b2Body* ground, b2Body* body)
{
    b2WheelJointDef def;
    // The axis is the direction left free, so x is the one held. The anchor is the body's centre
    // at this moment, which makes its current x the line to keep.
    def.Initialize(ground, body, body->GetWorldCenter(), b2Vec2(0.0f, 1.0f));
    def.collideConnected = true;
    // A frequency of 0 turns the spring along the axis off, so the body falls freely in y and the
    // damping ratio below has no effect.
    def.frequencyHz = 0.0f;
    def.dampingRatio = 0.7f;
    return world.CreateJoint(&def);
}
} // namespace

TEST(WheelJoint, HoldsTheBodyOnItsLineWhileItFalls)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodySpec spec;
    spec.position.Set(2.0f, 10.0f);
    b2Body* body = AddBody(world, box, spec);
    ASSERT_NE(HoldX(world, ground, body), nullptr);
    // The joint has to take away this sideways speed. The drop of more than 4 units checked below
    // shows that it does so without braking the fall.
    body->SetLinearVelocity(b2Vec2(3.0f, 0.0f));

    StepN(world, 50);
    EXPECT_NEAR(body->GetPosition().x, 2.0f, 1e-4f);
    EXPECT_LT(body->GetPosition().y, 6.0f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-4f);
}

TEST(WheelJoint, AJointThatStopsItsBodiesCollidingRemovesTheirContact)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = AddGround(world);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodySpec spec;
    spec.position.Set(0.0f, 0.5f);
    b2Body* body = AddBody(world, box, spec);
    // Contacts come into being while stepping, so the box, placed to rest on the ground, needs
    // steps before one can be counted.
    StepN(world, 2);
    ASSERT_EQ(world.GetContactCount(), 1);

    // The frequency keeps its default, unlike in HoldX, so the spring is on. Once the contact is
    // gone the spring is what carries the body.
    b2WheelJointDef def;
    def.Initialize(ground, body, body->GetWorldCenter(), b2Vec2(0.0f, 1.0f));
    def.collideConnected = false;
    b2Joint* joint = world.CreateJoint(&def);
    ASSERT_NE(joint, nullptr);
    // Creating the joint doesn't drop the contact at once; the pair is filtered again in the next
    // step.
    EXPECT_EQ(world.GetContactCount(), 1);
    StepN(world, 1);
    EXPECT_EQ(world.GetContactCount(), 0);

    // Destroying it wakes the body and lets the pair collide again.
    StepN(world, 100);
    world.DestroyJoint(joint);
    EXPECT_TRUE(body->IsAwake());
    // Only the moving body is woken; the static ground still answers that it is not awake.
    EXPECT_FALSE(ground->IsAwake());
    EXPECT_EQ(world.GetJointCount(), 0);
    StepN(world, 60);
    // With the joint gone, only a new contact can stop the fall, so a body still above -1 proves
    // that the pair collides again.
    EXPECT_GT(body->GetPosition().y, -1.0f);
}

TEST(WheelJoint, KindsTheSolverDoesNotBuildAndLockedWorldsGiveNoJoint)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    b2Body* a = world.CreateBody(&def);
    def.type = b2_dynamicBody;
    b2Body* b = world.CreateBody(&def);
    for (const int type : {0, 12, -3})
    {
        b2JointDef jointDef;
        jointDef.type = static_cast<b2JointType>(type);
        // Both bodies are valid, so the type alone can be the reason for the null result.
        jointDef.bodyA = a;
        jointDef.bodyB = b;
        EXPECT_EQ(world.CreateJoint(&jointDef), nullptr) << type;
    }
    EXPECT_EQ(world.GetJointCount(), 0);
}

TEST(WheelJoint, DestroyingABodyDestroysItsJoints)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* body = AddBody(world, box, BodySpec());
    HoldX(world, ground, body);
    // Two joints on the same pair make sure that the body's whole joint list is destroyed and not
    // just its first entry.
    HoldX(world, ground, body);
    EXPECT_EQ(world.GetJointCount(), 2);
    world.DestroyBody(body);
    EXPECT_EQ(world.GetJointCount(), 0);
    // The joints must also be unlinked from the surviving body, or the steps below would follow
    // links to freed joints.
    EXPECT_EQ(ground->GetJointList(), nullptr);
    StepN(world, 3);
}

TEST(WheelJoint, AnErrorOfOneSlopCountsAsSolved)
{
    // A kinematic body cannot be moved by the joint, so its error stays put
    // and only the solved answer decides whether the island may sleep.
    struct Case
    {
        float offset;
        bool sleeps;
    };
    // The slop is 0.005: an offset equal to it counts as solved and the body sleeps, while 0.006
    // keeps it awake.
    for (const Case c : {Case{0.005f, true}, Case{0.006f, false}})
    {
        SCOPED_TRACE(c.offset);
        b2World world(b2Vec2(0.0f, 0.0f));
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2BodyDef def;
        def.type = b2_kinematicBody;
        def.position.Set(c.offset, 0.0f);
        b2Body* body = world.CreateBody(&def);

        b2WheelJointDef joint;
        joint.bodyA = ground;
        joint.bodyB = body;
        // Both anchors stay at the body origins and the free axis is y, so the body's x offset is
        // exactly the joint's error.
        joint.localAxisA.Set(0.0f, 1.0f);
        joint.frequencyHz = 0.0f;
        ASSERT_NE(world.CreateJoint(&joint), nullptr);
        StepN(world, 40);
        EXPECT_EQ(!body->IsAwake(), c.sleeps);
        EXPECT_EQ(body->GetPosition().x, c.offset);
    }
}
