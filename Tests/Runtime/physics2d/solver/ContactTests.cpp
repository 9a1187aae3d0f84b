/*
 * Follows contacts through their life in a b2World: which shape pairs get one, how the shapes are
 * ordered and materials mixed, and what warm starting, sensors, disabling and destruction do.
 * Bodies are added through AddBody, the world is stepped, and the outcome is read from the contact
 * list, from body state or from a RecordingListener, which has to be attached before the steps it
 * should count. Tests about pairing or mixing step with dt 0, so contacts appear without any
 * motion.
 */
#include <cmath>

#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Tests/Runtime/physics2d/solver/WorldTestSupport.h"

namespace
{
b2EdgeShape MakeEdge(const b2Vec2& a, const b2Vec2& b)
{
    b2EdgeShape edge;
    edge.m_vertex1 = a;
    edge.m_vertex2 = b;
    return edge;
}

// The one contact a step with dt 0 makes between two overlapping bodies.
b2Contact* OnlyContact(b2World& world)
{
    world.Step(0.0f, 8, 3);
    // ASSERT_EQ needs a function that returns void, so a wrong count is recorded here and the test
    // goes on. With no contact the returned list head is null.
    EXPECT_EQ(world.GetContactCount(), 1);
    return world.GetContactList();
}
} // namespace

TEST(Contact, EachClassSeesItsShapesInTheOrderOfItsName)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CircleShape circle = MakeCircle(0.5f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-0.5f, 0.0f), b2Vec2(0.5f, 0.0f), 0.25f);

    struct Case
    {
        const b2Shape* first;
        const b2Shape* second;
        b2Shape::Type expectedA;
    };
    // Polygons come before capsules and circles, and capsules before circles, whichever body was
    // added first. The polygon pairs are listed in both orders to show that the contact swaps them
    // where needed.
    const Case cases[] = {
        {&circle, &box, b2Shape::e_polygon},
        {&box, &circle, b2Shape::e_polygon},
        {&capsule, &box, b2Shape::e_polygon},
        {&box, &capsule, b2Shape::e_polygon},
        {&circle, &capsule, b2Shape::e_capsule},
    };
    for (const Case& c : cases)
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        BodySpec spec;
        b2Body* first = AddBody(world, *c.first, spec);
        // A small offset keeps the shapes overlapping without making their centres coincide.
        spec.position.Set(0.2f, 0.1f);
        AddBody(world, *c.second, spec);
        b2Contact* contact = OnlyContact(world);
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->GetFixtureA()->GetType(), c.expectedA);
        EXPECT_TRUE(contact->IsTouching());
        (void)first;
    }
}

TEST(Contact, EdgesAndChainsNeverCollideWithEachOther)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    const b2EdgeShape edge = MakeEdge(b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    const b2Vec2 points[3] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.CreateChain(points, 3));

    BodySpec spec;
    // All three shapes lie on the same line from -1 to 1, so the edge-chain and edge-edge pairs
    // overlap fully, and just their types can keep a contact from being made.
    AddBody(world, edge, spec);
    AddBody(world, chain, spec);
    AddBody(world, edge, spec);
    world.Step(0.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(Contact, MixesFrictionByRootAndRestitutionByMaximum)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    BodySpec spec;
    spec.friction = 0.4f;
    spec.restitution = 0.2f;
    AddBody(world, box, spec);
    spec.friction = 0.9f;
    spec.restitution = 0.5f;
    spec.position.Set(0.5f, 0.0f);
    AddBody(world, box, spec);

    const b2Contact* contact = OnlyContact(world);
    // sqrt(0.4 * 0.9) = sqrt(0.36) = 0.6, while restitution takes the larger of 0.2 and 0.5.
    EXPECT_FLOAT_EQ(contact->GetFriction(), 0.6f);
    EXPECT_FLOAT_EQ(contact->GetRestitution(), 0.5f);
}

TEST(Contact, PointsThatKeepTheirFeatureKeysKeepTheirImpulses)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGround(world);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodySpec spec;
    spec.position.Set(0.0f, 0.5f);
    AddBody(world, box, spec);

    StepN(world, 10);
    // The check starts after ten steps, when the box has settled: a point that has just appeared
    // has no earlier impulse to carry over.
    listener.checkWarmStart = true;
    StepN(world, 5);
    // Two resting points matched on every one of the five steps.
    EXPECT_EQ(listener.matchedPoints, 10);
}

TEST(Contact, SensorsTouchByOverlapWithoutPointsOrPreSolve)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    const b2PolygonShape zone = MakeBox(1.0f, 1.0f);
    BodySpec zoneSpec;
    zoneSpec.type = b2_staticBody;
    zoneSpec.sensor = true;
    AddBody(world, zone, zoneSpec);

    const b2CircleShape ball = MakeCircle(0.25f);
    BodySpec ballSpec;
    ballSpec.position.Set(-1.5f, 0.0f);
    b2Body* body = AddBody(world, ball, ballSpec);
    // At 10 units per second and 0.02 per step the ball advances 0.2 a step. Thirty steps take it
    // from -1.5 to 4.5, in through the zone's left side at -1 and out through the right, so one
    // begin and one end are expected.
    body->SetLinearVelocity(b2Vec2(10.0f, 0.0f));

    bool sawPoints = false;
    for (int i = 0; i < 30; ++i)
    {
        world.Step(0.02f, 8, 3);
        // The list is read after each step, because the contact is gone again once the ball has
        // left the zone.
        for (const b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
            sawPoints = sawPoints || c->GetManifold()->pointCount != 0;
    }
    EXPECT_FALSE(sawPoints);
    EXPECT_EQ(listener.Count('B'), 1);
    EXPECT_EQ(listener.Count('E'), 1);
    EXPECT_EQ(listener.Count('P'), 0);
    EXPECT_EQ(listener.Count('S'), 0);
    // The trigger never slowed the ball.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 10.0f);
}

TEST(Contact, AContactDisabledInPreSolveIsNotSolvedAndIsEnabledAgainByTheNextUpdate)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    RecordingListener listener;
    // The listener turns the contact off in each pre-solve call, so the flag has to be set again
    // by the next update or the following step would already see it disabled.
    listener.disableInPreSolve = true;
    world.SetContactListener(&listener);
    AddGround(world);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodySpec spec;
    spec.position.Set(0.0f, 0.6f);
    b2Body* body = AddBody(world, box, spec);

    StepN(world, 60);
    // More than one call is needed: the first comes before any disabling, so a later one has to
    // show that the contact was enabled again.
    EXPECT_GT(listener.Count('P'), 1);
    EXPECT_TRUE(listener.enabledOnPreSolve);
    // Nothing held the box up: it fell through the ground.
    EXPECT_LT(body->GetPosition().y, -3.0f);
}

TEST(Contact, DestroyingATouchingContactWakesBothBodiesAndASeparatedOneDoesNot)
{
    // With gap 0 gravity keeps the box resting on the ground. With gap 0.05 there is no gravity,
    // so the box hovers close enough for a contact to exist that is not touching.
    for (const float gap : {0.0f, 0.05f})
    {
        SCOPED_TRACE(gap);
        b2World world(b2Vec2(0.0f, gap == 0.0f ? -10.0f : 0.0f));
        b2Body* ground = AddGround(world);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        BodySpec spec;
        spec.position.Set(0.0f, 0.5f + gap);
        b2Body* body = AddBody(world, box, spec);

        StepN(world, 200);
        // Sleep is the precondition: a body that was still awake could not show whether the
        // destruction woke it.
        ASSERT_FALSE(body->IsAwake());
        ASSERT_EQ(world.GetContactCount(), 1);
        EXPECT_EQ(world.GetContactList()->IsTouching(), gap == 0.0f);

        // Removing the fixture also removes its contact. Only the contact that was touching wakes
        // the box, since a box that loses its support has to start falling.
        ground->DestroyFixture(ground->GetFixtureList(), true);
        EXPECT_EQ(world.GetContactCount(), 0);
        EXPECT_EQ(body->IsAwake(), gap == 0.0f);
        // The static ground does not count as awake in either row.
        EXPECT_FALSE(ground->IsAwake());
    }
}

TEST(Contact, ATriggerOnAMovingBodyDoesNotWakeWhatItPassesThrough)
{
    // The solid probe is the counter-check: it does wake the box, which proves that the path
    // really crosses it.
    for (const bool sensor : {true, false})
    {
        SCOPED_TRACE(sensor);
        b2World world(b2Vec2(0.0f, -10.0f));
        AddGround(world);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        BodySpec spec;
        spec.position.Set(0.0f, 0.5f);
        b2Body* sleeper = AddBody(world, box, spec);
        StepN(world, 100);
        ASSERT_FALSE(sleeper->IsAwake());

        BodySpec probeSpec;
        probeSpec.type = b2_kinematicBody;
        probeSpec.sensor = sensor;
        probeSpec.position.Set(-3.0f, 0.5f);
        b2Body* probe = AddBody(world, MakeCircle(0.3f), probeSpec);
        // The probe moves 0.1 per step, so sixty steps carry it from x = -3 to 3, right through
        // the box that covers -0.5 to 0.5.
        probe->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
        bool everAwake = false;
        for (int i = 0; i < 60; ++i)
        {
            world.Step(0.02f, 8, 3);
            // Collected over all steps, because the box could have fallen asleep again by the end.
            everAwake = everAwake || sleeper->IsAwake();
        }
        EXPECT_EQ(everAwake, !sensor);
    }
}
