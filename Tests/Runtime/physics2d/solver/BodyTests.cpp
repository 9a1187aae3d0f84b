/*
 * Checks how a body gets its mass, how it reacts to type and rotation changes, what it refuses
 * during a step, and how fixtures and contacts leave it. The helpers build a dynamic body whose
 * userData points to a FakeOwner and attach a fixture to it. The body takes a set mass or the
 * automatic mass flag from that owner and writes the resulting mass back, so the mass tests look
 * at both sides. The contact tests step the world before they look for contacts.
 */
#include "Tests/Runtime/physics2d/solver/WorldTestSupport.h"

namespace
{
// The owner must be configured before fixtures are added, since adding one already works out the
// mass. It may be null for a body that needs no owner.
b2Body* AddDynamic(b2World& world, FakeOwner* owner)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.userData = owner;
    return world.CreateBody(&def);
}

// Passing true to CreateFixture brings the mass up to date at once, which is why the clamping test
// can read it without calling ResetMassData.
b2Fixture* AddFixture(b2Body* body, const b2Shape& shape, float density, bool sensor = false)
{
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.isSensor = sensor;
    return body->CreateFixture(&def, true);
}
} // namespace

TEST(Body, MassComesFromTheOwnerAndFixturesWithoutMassCountAsOne)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    struct Case
    {
        const char* name;
        float density;
        bool sensor;
        bool autoMass;
        float ownerMass;
        float expectedMass;
        float expectedInertia;
    };
    // A unit box of density 1 has mass 1 and inertia (1 + 1) / 12 = 1/6. With a set mass of 3 that
    // becomes 3 * 1/6 = 0.5. Where the fixtures add up to no mass, the inertia is expected to be 1
    // whatever the owner's mass is.
    const Case cases[] = {
        {"zero density, set mass", 0.0f, false, false, 3.0f, 3.0f, 1.0f},
        {"all sensors, automatic mass", 2.0f, true, true, 3.0f, 1.0f, 1.0f},
        {"unit box, automatic mass", 1.0f, false, true, 3.0f, 1.0f, 1.0f / 6.0f},
        // The inertia scales with the owner's mass over the fixtures'.
        {"unit box, set mass", 1.0f, false, false, 3.0f, 3.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2World world(b2Vec2(0.0f, 0.0f));
        FakeOwner owner;
        owner.mass = c.ownerMass;
        owner.useAutoMass = c.autoMass;
        b2Body* body = AddDynamic(world, &owner);
        AddFixture(body, box, c.density, c.sensor);
        body->ResetMassData();
        EXPECT_FLOAT_EQ(body->GetMass(), c.expectedMass);
        EXPECT_FLOAT_EQ(body->GetCentroidalInertia(), c.expectedInertia);
        // In the automatic rows the owner starts at 3 and must end at 1, so this shows the write
        // back. In the rows with a set mass the value must survive unchanged.
        EXPECT_FLOAT_EQ(owner.mass, c.expectedMass);
        EXPECT_GT(owner.constraintUpdates, 0);
    }
}

TEST(Body, AutomaticMassIsClampedAndHandedToTheOwner)
{
    struct Case
    {
        float density;
        float expected;
    };
    // A unit box: the density is the fixtures' mass.
    for (const Case c : {Case{0.00001f, 0.0001f}, Case{2000000.0f, 1000000.0f}, Case{5.0f, 5.0f}})
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        FakeOwner owner;
        owner.useAutoMass = true;
        b2Body* body = AddDynamic(world, &owner);
        AddFixture(body, MakeBox(0.5f, 0.5f), c.density);
        EXPECT_FLOAT_EQ(body->GetMass(), c.expected);
        // The owner receives the clamped value, not the raw mass of the fixtures.
        EXPECT_FLOAT_EQ(owner.mass, c.expected);
    }
}

TEST(Body, SensorsNeverChangeMassOrCentre)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    FakeOwner owner;
    owner.useAutoMass = true;
    b2Body* body = AddDynamic(world, &owner);
    AddFixture(body, MakeBox(0.5f, 0.5f), 1.0f);
    const float mass = body->GetMass();
    const b2Vec2 centre = body->GetLocalCenter();
    // The sensor is heavy and off centre so that counting it would show: the mass would become 1 +
    // 10 = 11 and the centre would move to x = 30 / 11, about 2.7.
    AddFixture(body, MakeBox(0.5f, 0.5f, 3.0f, 0.0f), 10.0f, true);
    // Recomputed explicitly, so the result does not depend on whether adding a sensor triggers an
    // update by itself.
    body->ResetMassData();
    EXPECT_EQ(body->GetMass(), mass);
    EXPECT_EQ(body->GetLocalCenter(), centre);
}

TEST(Body, FixedRotationZeroesSpinAndInertiaOnce)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    FakeOwner owner;
    owner.useAutoMass = true;
    b2Body* body = AddDynamic(world, &owner);
    AddFixture(body, MakeBox(0.5f, 0.5f), 1.0f);
    body->SetAngularVelocity(3.0f);

    // Creating the fixture has already updated the owner, so the test compares against the count
    // at this point instead of zero.
    const int updates = owner.constraintUpdates;
    body->SetFixedRotation(true);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(body->GetCentroidalInertia(), 0.0f);
    // The inverse is zero as well, not 1 / 0, so that torques and impulses multiplied by it add no
    // spin.
    EXPECT_EQ(body->GetInvInertia(), 0.0f);
    EXPECT_EQ(owner.constraintUpdates, updates + 1);
    // Setting the value it already has must return early, without telling the owner again.
    body->SetFixedRotation(true);
    EXPECT_EQ(owner.constraintUpdates, updates + 1);
}

TEST(Body, TurningStaticPutsTheBodyToSleepWithoutVelocity)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* body = AddDynamic(world, nullptr);
    AddFixture(body, MakeBox(0.5f, 0.5f), 1.0f);
    // The velocities are set while the body is still dynamic, so the zeros checked below come from
    // the change of type.
    body->SetLinearVelocity(b2Vec2(1.0f, 2.0f));
    body->SetAngularVelocity(3.0f);
    body->SetType(b2_staticBody);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(body->GetMass(), 0.0f);
    // Waking a static body puts it to sleep.
    body->SetAwake(true);
    EXPECT_FALSE(body->IsAwake());
}

// Runs a request from inside the locked step.
class LockedProbe : public b2ContactListener
{
public:
    void PreSolve(b2Contact*, const b2Manifold*) override
    {
        // PreSolve can be called again for later contacts and steps, but the requests are made
        // once, so the recorded results belong to the first call.
        if (done)
            return;
        done = true;
        b2BodyDef def;
        // The world is locked here because Step is running, so the create calls must return null
        // and the calls after them must change nothing.
        createdBody = world->CreateBody(&def);
        b2FixtureDef fixtureDef;
        const b2CircleShape circle = MakeCircle(1.0f);
        fixtureDef.shape = &circle;
        createdFixture = body->CreateFixture(&fixtureDef, true);
        body->SetType(b2_staticBody);
        body->SetTransform(b2Vec2(100.0f, 100.0f), 0.0f);
        world->DestroyBody(body);
        // Read after DestroyBody and still inside the step, so a removal carried out at once would
        // show in the count.
        bodiesSeen = world->GetBodyCount();
    }

    // The test must set world and body before the first step, since PreSolve uses both without a
    // check.
    b2World* world = nullptr;
    b2Body* body = nullptr;
    bool done = false;
    // Both results start as a non-null marker that is never dereferenced. Finding null afterwards
    // proves that the call ran and returned null.
    b2Body* createdBody = reinterpret_cast<b2Body*>(1);
    b2Fixture* createdFixture = reinterpret_cast<b2Fixture*>(1);
    int32_t bodiesSeen = 0;
};

TEST(Body, OperationsWhileTheWorldStepsAreRefused)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    LockedProbe probe;
    world.SetContactListener(&probe);
    AddGround(world);
    BodySpec spec;
    // The box has a half height of 0.5, so at y = 0.45 its lower edge starts at -0.05. It overlaps
    // the ground from the outset, and the very first step reaches PreSolve.
    spec.position.Set(0.0f, 0.45f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* body = AddBody(world, box, spec);
    probe.world = &world;
    probe.body = body;

    world.Step(0.02f, 8, 3);
    // Without this the checks below would say nothing, because a probe that never ran leaves the
    // world unchanged too.
    ASSERT_TRUE(probe.done);
    EXPECT_EQ(probe.createdBody, nullptr);
    EXPECT_EQ(probe.createdFixture, nullptr);
    // Two is the ground and the box. A creation and a removal together would also give two, so the
    // null check on createdBody is needed beside it.
    EXPECT_EQ(probe.bodiesSeen, 2);
    EXPECT_EQ(world.GetBodyCount(), 2);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_EQ(body->GetFixtureCount(), 1);
    EXPECT_LT(body->GetPosition().x, 1.0f);
    // The probe is declared after the world and is destroyed before it, so it is detached to keep
    // the world from holding a dangling listener.
    world.SetContactListener(nullptr);
}

TEST(Body, DestroyingABodyTakesItsContactsAndFixturesAlong)
{
    RecordingPhysicsLabel label;
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        RecordingListener listener;
        world.SetContactListener(&listener);
        AddGround(world);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        BodySpec spec;
        spec.position.Set(0.0f, 0.5f);
        b2Body* body = AddBody(world, box, spec);
        StepN(world, 5);
        ASSERT_EQ(world.GetContactCount(), 1);
        world.DestroyBody(body);
        EXPECT_EQ(world.GetContactCount(), 0);
        EXPECT_EQ(world.GetBodyCount(), 1);
        // The proxy that remains is the ground's; the fixture's own left the broad phase with the
        // body.
        EXPECT_EQ(world.GetProxyCount(), 1);
        EXPECT_EQ(listener.Count('E'), 1);
        // More steps follow so that anything still referring to the destroyed body would be used
        // again.
        StepN(world, 5);
    }
    EXPECT_EQ(label.LiveCount(), 0u);
}

// A body of many fixtures, each touching a static box: however they are
// taken away (oldest first, as a collider destroys its pieces, newest first,
// every other one), the body's list keeps the others in order, each fixture
// leaves with exactly its own contacts, and a refilter marks only its own.
TEST(Body, FixturesLeaveInAnyOrderWithTheirOwnContacts)
{
    constexpr int kPieces = 12;
    const struct
    {
        const char* name;
        // Picks an index into pieces, which is kept newest first: 0 is the newest and left - 1 the
        // oldest. With one piece left, each of the three choices gives 0.
        int (*pick)(int step, int left);
    } orders[] = {{"oldest first", [](int, int left) { return left - 1; }},
                  {"newest first", [](int, int) { return 0; }},
                  {"from the middle", [](int, int left) { return left / 2; }}};
    for (const auto& order : orders)
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        const b2PolygonShape floor = MakeBox(20.0f, 0.5f);
        BodySpec still;
        still.type = b2_staticBody;
        AddBody(world, floor, still);
        FakeOwner owner;
        b2Body* body = AddDynamic(world, &owner);
        std::vector<b2Fixture*> pieces;
        for (int i = 0; i < kPieces; ++i)
        {
            // The pieces are 0.5 wide and 1 apart, so they stay clear of each other. They span y
            // from 0.25 to 0.75 and the floor's top is at 0.5, so each overlaps the floor and gets
            // one contact.
            const b2PolygonShape piece = MakeBox(0.25f, 0.25f, float(i), 0.5f);
            b2FixtureDef def;
            def.shape = &piece;
            def.density = 1.0f;
            // Inserting at the front mirrors the body's fixture list, which puts the newest first,
            // so the two can be compared directly later.
            pieces.insert(pieces.begin(), body->CreateFixture(&def, false));
        }
        world.Step(0.02f, 8, 3);
        ASSERT_EQ(kPieces, world.GetContactCount()) << order.name;

        // Index 3 is the piece made with i = 8, inside the list, so neighbours on both sides would
        // show a mark that went too far.
        pieces[3]->Refilter();
        for (const b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        {
            const bool own = c->GetFixtureA() == pieces[3] || c->GetFixtureB() == pieces[3];
            // The comparison works both ways: the piece's own contact must carry the flag and the
            // others must not. It is read before another step can process the flag.
            EXPECT_EQ(own, (c->GetFlags() & b2Contact::e_filterFlag) != 0) << order.name;
        }

        for (int step = 0; !pieces.empty(); ++step)
        {
            const int index = order.pick(step, int(pieces.size()));
            b2Fixture* doomed = pieces[size_t(index)];
            // The piece leaves the expected list first, so pieces already describes what the body
            // should hold after DestroyFixture.
            pieces.erase(pieces.begin() + index);
            body->DestroyFixture(doomed, false);

            // The list holds the others, newest first, and nothing else.
            std::vector<b2Fixture*> listed;
            for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
                listed.push_back(f);
            EXPECT_EQ(pieces, listed) << order.name << ", step " << step;
            EXPECT_EQ(int(pieces.size()), body->GetFixtureCount()) << order.name;
            // The world is not stepped inside this loop, so the drop in contacts must come from
            // DestroyFixture itself.
            EXPECT_EQ(int(pieces.size()), world.GetContactCount()) << order.name << ", step " << step;
            for (b2Fixture* f : pieces)
            {
                int own = 0;
                for (b2ContactEdge* edge = f->GetContactList(); edge != nullptr; edge = edge->next, ++own)
                    EXPECT_TRUE(edge->contact->GetFixtureA() == f || edge->contact->GetFixtureB() == f) << order.name;
                // Each remaining piece still has its one contact with the floor, so removing a
                // neighbour neither took it away nor linked a foreign one in.
                EXPECT_EQ(1, own) << order.name << ", step " << step;
            }
        }
    }
}
