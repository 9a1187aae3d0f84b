#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2JointKinds.h"
#include "Tests/Runtime/physics2d/solver/WorldTestSupport.h"
#include "Tests/common/LogCapture.h"

extern char** environ;

TEST(World, FreeFallMatchesTheIntegrationOrder)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    StepN(world, 50);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -9.81f);
    EXPECT_NEAR(body->GetPosition().y, -5.0031f, 1e-4f);
    EXPECT_EQ(body->GetPosition().x, 0.0f);
}

TEST(World, AStepWithoutTimeIntegratesNothingButClearsForces)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    const b2CircleShape circle = MakeCircle(0.5f);
    BodySpec spec;
    b2Body* body = AddBody(world, circle, spec);
    world.Step(0.02f, 8, 3);
    const float invDt0 = world.GetInvDt0();
    const b2Vec2 position = body->GetPosition();
    const b2Vec2 velocity = body->GetLinearVelocity();

    body->ApplyForceToCenter(b2Vec2(100.0f, 0.0f), true);
    world.Step(0.0f, 8, 3);
    EXPECT_EQ(body->GetPosition(), position);
    EXPECT_EQ(body->GetLinearVelocity(), velocity);
    EXPECT_EQ(body->GetForce(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(world.GetInvDt0(), invDt0);
}

TEST(World, KinematicBodiesTouchButAreNeverPushedApart)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    BodySpec spec;
    spec.type = b2_kinematicBody;
    b2Body* a = AddBody(world, box, spec);
    spec.position.Set(1.0f, 0.0f);
    b2Body* b = AddBody(world, box, spec);
    a->SetLinearVelocity(b2Vec2(0.5f, 0.0f));

    StepN(world, 10);
    ASSERT_EQ(world.GetContactCount(), 1);
    EXPECT_TRUE(world.GetContactList()->IsTouching());
    EXPECT_NEAR(a->GetPosition().x, 0.1f, 1e-5f);
    EXPECT_EQ(b->GetPosition().x, 1.0f);
    EXPECT_EQ(a->GetLinearVelocity().x, 0.5f);
}

TEST(World, AnIslandSleepsAfterTheTimeToSleepAndOnlyWhenItsPositionConverged)
{
    struct Case
    {
        int positionIterations;
        int stepsAwake;
        bool asleepAfter;
    };
    for (const Case c : {Case{3, 24, true}, Case{0, 200, false}})
    {
        SCOPED_TRACE(c.positionIterations);
        b2World world(b2Vec2(0.0f, 0.0f));
        const b2CircleShape circle = MakeCircle(0.5f);
        b2Body* body = AddBody(world, circle, BodySpec());
        StepN(world, c.stepsAwake, 0.02f, 8, c.positionIterations);
        EXPECT_TRUE(body->IsAwake());
        StepN(world, 2, 0.02f, 8, c.positionIterations);
        EXPECT_EQ(!body->IsAwake(), c.asleepAfter);
    }
}

TEST(World, ABodyFasterThanTheStepLimitMovesExactlyTheLimit)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    const b2CircleShape circle = MakeCircle(0.5f);
    b2Body* body = AddBody(world, circle, BodySpec());
    body->SetLinearVelocity(b2Vec2(10000.0f, 0.0f));
    world.Step(0.02f, 8, 3);
    EXPECT_FLOAT_EQ(body->GetPosition().x, GetBox2DTuning().maxTranslation);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 5000.0f);
}

TEST(World, OnlyBulletsStopAtAThinEdge)
{
    for (const bool bullet : {false, true})
    {
        SCOPED_TRACE(bullet);
        b2World world(b2Vec2(0.0f, 0.0f));
        b2EdgeShape wall;
        wall.m_vertex1.Set(3.0f, -5.0f);
        wall.m_vertex2.Set(3.0f, 5.0f);
        BodySpec wallSpec;
        wallSpec.type = b2_staticBody;
        AddBody(world, wall, wallSpec);

        const b2CircleShape ball = MakeCircle(0.1f);
        BodySpec spec;
        spec.bullet = bullet;
        b2Body* body = AddBody(world, ball, spec);
        body->SetLinearVelocity(b2Vec2(250.0f, 0.0f));
        StepN(world, 10);
        if (bullet)
            EXPECT_LT(body->GetPosition().x, 3.0f);
        else
            EXPECT_GT(body->GetPosition().x, 3.0f);
    }
}

TEST(World, ABoxComesToRestOnTheGroundAndSleeps)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    AddGround(world);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodySpec spec;
    spec.position.Set(0.0f, 4.0f);
    spec.angle = 0.3f;
    b2Body* body = AddBody(world, box, spec);
    StepN(world, 400);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_NEAR(body->GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(std::remainder(body->GetAngle(), b2_pi / 2.0f), 0.0f, 0.01f);
}

namespace
{
// Two boxes stacked on the ground, stepped until the stack sleeps.
struct SleepingStack
{
    explicit SleepingStack(b2World& world)
    {
        AddGround(world);
        BodySpec spec;
        spec.position.Set(0.0f, 0.5f);
        bottom = AddBody(world, box, spec);
        spec.position.Set(0.0f, 1.5f);
        top = AddBody(world, box, spec);
        StepN(world, 300);
    }

    b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* bottom = nullptr;
    b2Body* top = nullptr;
};

bool HasContactBetween(b2Body* a, const b2Body* b)
{
    for (const b2ContactEdge* edge = a->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == b)
            return true;
    }
    return false;
}
} // namespace

// A pair filtered apart while both its bodies sleep loses its contact at the
// next step all the same, and the top box then falls through.
TEST(World, ASleepingPairFilteredApartLosesItsContact)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    SleepingStack stack(world);
    ASSERT_FALSE(stack.bottom->IsAwake());
    ASSERT_FALSE(stack.top->IsAwake());
    ASSERT_TRUE(HasContactBetween(stack.bottom, stack.top));

    for (b2Body* body : {stack.bottom, stack.top})
    {
        b2Filter filter = body->GetFixtureList()->GetFilterData();
        filter.groupIndex = -3;
        body->GetFixtureList()->SetFilterData(filter);
    }
    StepN(world, 1);
    EXPECT_FALSE(HasContactBetween(stack.bottom, stack.top));
    StepN(world, 30);
    EXPECT_LT(stack.top->GetPosition().y, 1.0f);
}

// A sleeping stack is left out of the step's work until something touches
// it: a box dropped on it wakes it, is held up by it, and all sleep again.
TEST(World, ABoxDroppedOnASleepingStackWakesItAndRestsOnIt)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    SleepingStack stack(world);
    const b2Vec2 bottomAsleep = stack.bottom->GetPosition();
    StepN(world, 20);
    EXPECT_EQ(stack.bottom->GetPosition().y, bottomAsleep.y);

    BodySpec spec;
    spec.position.Set(0.2f, 4.0f);
    b2Body* dropped = AddBody(world, stack.box, spec);
    bool bottomWoke = false;
    for (int i = 0; i < 400; ++i)
    {
        StepN(world, 1);
        bottomWoke = bottomWoke || stack.bottom->IsAwake();
    }
    EXPECT_TRUE(bottomWoke);
    EXPECT_NEAR(dropped->GetPosition().y, 2.5f, 0.05f);
    EXPECT_FALSE(dropped->IsAwake());
    EXPECT_FALSE(stack.bottom->IsAwake());

    // A push wakes the stack's body; one without waking leaves it asleep.
    stack.bottom->ApplyForceToCenter(b2Vec2(0.0f, 1.0f), false);
    StepN(world, 1);
    EXPECT_FALSE(stack.bottom->IsAwake());
    stack.top->ApplyLinearImpulse(b2Vec2(2.0f, 0.0f), stack.top->GetWorldCenter(), true);
    StepN(world, 1);
    EXPECT_TRUE(stack.top->IsAwake());
    EXPECT_GT(stack.top->GetPosition().x, 0.0f);
}

namespace
{
// Island k of the side-by-side scene, 100 apart so none meets another: a
// chain of links hinged to the ground and to each other (lengths differ, so
// their position passes converge after different numbers of iterations), or,
// every third, a box dropped on a floor of its own (it comes to rest and
// sleeps while the chains swing).
void AddIsland(b2World& world, b2Body* ground, int32_t k, std::vector<b2Body*>* bodies)
{
    const float x = 100.0f * static_cast<float>(k);
    if (k % 3 == 2)
    {
        BodySpec floor;
        floor.type = b2_staticBody;
        floor.position.Set(x, -1.0f);
        AddBody(world, MakeBox(5.0f, 1.0f), floor);
        BodySpec box;
        box.position.Set(x, 0.75f);
        box.angle = 0.2f;
        bodies->push_back(AddBody(world, MakeBox(0.5f, 0.5f), box));
        return;
    }
    const b2PolygonShape link = MakeBox(0.25f, 0.0625f);
    b2Body* previous = ground;
    for (int32_t i = 0; i < 2 + 3 * k; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x + 0.25f + 0.5f * static_cast<float>(i), 10.0f);
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.shape = &link;
        fixture.density = 1.0f;
        fixture.filter.groupIndex = -1;
        body->CreateFixture(&fixture, true);
        b2RevoluteJointDef joint;
        joint.Initialize(previous, body, b2Vec2(x + 0.5f * static_cast<float>(i), 10.0f));
        world.CreateJoint(&joint);
        bodies->push_back(body);
        previous = body;
    }
}
} // namespace

// The step solves several islands side by side, a joint of each in turn:
// each must still move exactly as it does alone, bit for bit, whatever the
// others do (converge sooner, sleep, share the ground).
TEST(World, IslandsSolvedSideBySideMoveAsEachAlone)
{
    constexpr int32_t kIslands = 9;
    b2World together(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* sharedGround = together.CreateBody(&groundDef);
    std::vector<b2Body*> bodiesTogether;
    for (int32_t k = 0; k < kIslands; ++k)
        AddIsland(together, sharedGround, k, &bodiesTogether);
    StepN(together, 90);

    size_t next = 0;
    int32_t asleep = 0;
    for (int32_t k = 0; k < kIslands; ++k)
    {
        b2World alone(b2Vec2(0.0f, -10.0f));
        std::vector<b2Body*> bodies;
        AddIsland(alone, alone.CreateBody(&groundDef), k, &bodies);
        StepN(alone, 90);
        for (const b2Body* body : bodies)
        {
            ASSERT_LT(next, bodiesTogether.size());
            const b2Body* other = bodiesTogether[next++];
            EXPECT_EQ(other->GetPosition(), body->GetPosition()) << "island " << k;
            EXPECT_EQ(other->GetAngle(), body->GetAngle()) << "island " << k;
            EXPECT_EQ(other->GetLinearVelocity(), body->GetLinearVelocity()) << "island " << k;
            EXPECT_EQ(other->GetAngularVelocity(), body->GetAngularVelocity()) << "island " << k;
            EXPECT_EQ(other->IsAwake(), body->IsAwake()) << "island " << k;
            asleep += body->IsAwake() ? 0 : 1;
        }
    }
    EXPECT_EQ(next, bodiesTogether.size());
    EXPECT_EQ(asleep, kIslands / 3);
}

// Every box of a pile at one point overlaps every other, so its first step
// makes n (n - 1) / 2 contacts at once, each of which must be found once
// however long the bodies' contact lists are (the cost once grew with the
// cube of the pile). Sensors keep the solver out of the measure (the
// benchmark times solid piles). A pile past the world's contact bound keeps
// the bound and says so once.
TEST(World, APileAtOnePointMakesEachContactOnceUpToTheBound)
{
    const struct
    {
        int count;
        int contacts;
        size_t warnings;
    } cases[] = {{500, 500 * 499 / 2, 0}, {600, b2_maxContacts, 1}};
    for (const auto& pile : cases)
    {
        LogCapture log;
        b2World world(b2Vec2(0.0f, -9.81f));
        AddGround(world);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        BodySpec spec;
        spec.position.Set(0.0f, 2.0f);
        spec.sensor = true;
        for (int i = 0; i < pile.count; ++i)
            AddBody(world, box, spec);
        world.Step(0.02f, 8, 3);
        world.Step(0.02f, 8, 3);
        // The pile starts above the ground: only the boxes touch, each pair once.
        EXPECT_EQ(pile.contacts, world.GetContactCount()) << pile.count;
        EXPECT_EQ(pile.warnings, log.Count("the most it keeps")) << pile.count;
        for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
            EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y));
    }
}

namespace
{
// Refuses every pair and counts what it was asked.
class RefusingFilter : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture*, b2Fixture*) override
    {
        ++asked;
        return false;
    }
    size_t asked = 0;
};
} // namespace

// A pile at one point past the pairs one step examines, whatever becomes of
// its pairs: each step examines the pair budget and little more (the queries
// under way when it is spent), the moved colliders left are paired over the
// steps after, and the world says one line, the first bound it met.
TEST(World, APileExaminesAtMostThePairBudgetEachStepHoweverItsPairsAreFiltered)
{
    constexpr int kCount = 1100;
    static_assert(size_t(kCount) * kCount > 2 * b2_pairBudget, "the pile takes more than two steps' budgets");
    enum Kind
    {
        kOneBody,
        kStaticBodies,
        kFilteredBodies,
        kTouchingSensors
    };
    const struct
    {
        const char* name;
        Kind kind;
        int contacts;
    } cases[] = {{"one body's fixtures", kOneBody, 0},
                 {"static bodies", kStaticBodies, 0},
                 {"bodies a filter keeps apart", kFilteredBodies, 0},
                 {"sensors that touch", kTouchingSensors, b2_maxContacts}};
    for (const auto& pile : cases)
    {
        LogCapture log;
        b2World world(b2Vec2(0.0f, 0.0f));
        RefusingFilter filter;
        if (pile.kind == kFilteredBodies)
            world.SetContactFilter(&filter);
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        BodySpec spec;
        spec.sensor = pile.kind == kTouchingSensors;
        spec.type = pile.kind == kStaticBodies ? b2_staticBody : b2_dynamicBody;
        b2Body* shared = pile.kind == kOneBody ? AddBody(world, box, spec) : nullptr;
        for (int i = shared != nullptr ? 1 : 0; i < kCount; ++i)
        {
            if (shared != nullptr)
            {
                b2FixtureDef def;
                def.shape = &box;
                def.density = 1.0f;
                shared->CreateFixture(&def, false);
            }
            else
                AddBody(world, box, spec);
        }
        if (shared != nullptr)
            shared->ResetMassData();

        int steps = 0;
        // Until every moved collider was paired, or the contacts are full
        // (the colliders left then wait until others part).
        for (; world.GetContactManager().m_broadPhase.GetMoveCount() != 0 && world.GetContactCount() < b2_maxContacts; ++steps)
        {
            ASSERT_LT(steps, 10) << pile.name;
            const size_t asked = filter.asked;
            world.Step(0.02f, 8, 3);
            const size_t examined = world.GetContactManager().GetPairsExaminedThisStep();
            EXPECT_LE(examined, b2_pairBudget + 4 * size_t(kCount)) << pile.name << ", step " << steps;
            EXPECT_LE(filter.asked - asked, examined) << pile.name << ", step " << steps;
        }
        EXPECT_GE(steps, 2) << pile.name;
        EXPECT_EQ(pile.contacts, world.GetContactCount()) << pile.name;
        if (pile.kind == kFilteredBodies)
            EXPECT_GE(filter.asked, size_t(kCount) * (kCount - 1) / 2) << pile.name;
        EXPECT_EQ(1u, log.Count("2D physics: ")) << pile.name;
        EXPECT_EQ(1u, log.Count("pairs in one step, the most a step examines")) << pile.name;
    }
}

namespace
{
class RecordingRayCast : public b2RayCastCallback
{
public:
    explicit RecordingRayCast(int mode) : m_Mode(mode) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float fraction) override
    {
        hits.push_back(fixture->GetBody()->GetPosition().x);
        points.push_back(point);
        if (m_Mode == 0)
            return 1.0f;
        if (m_Mode == 1)
            return fraction;
        return -1.0f;
    }
    std::vector<float> hits;
    std::vector<b2Vec2> points;

private:
    int m_Mode;
};
} // namespace

TEST(World, RayCastAnswersAllTheClosestOrNone)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodySpec spec;
    spec.type = b2_staticBody;
    for (const float x : {2.0f, 5.0f, 8.0f})
    {
        spec.position.Set(x, 0.0f);
        AddBody(world, box, spec);
    }
    world.Step(0.0f, 8, 3);

    RecordingRayCast all(0);
    world.RayCast(&all, b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 0.0f));
    EXPECT_EQ(all.hits.size(), 3u);

    RecordingRayCast closest(1);
    world.RayCast(&closest, b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 0.0f));
    ASSERT_FALSE(closest.hits.empty());
    EXPECT_EQ(closest.hits.back(), 2.0f);
    // A skin no thicker than the polygon radius is not cast.
    EXPECT_NEAR(closest.points.back().x, 1.5f, 1e-4f);

    RecordingRayCast ignoring(-1);
    world.RayCast(&ignoring, b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 0.0f));
    EXPECT_EQ(ignoring.hits.size(), 3u);
}

namespace
{
// A pile of boxes and circles dropped into a box: every body's raw state
// bits after 1000 steps, folded into one hash.
uint64_t MixedSceneHash()
{
    b2World world(b2Vec2(0.0f, -9.81f));
    AddGround(world, 6.0f);
    BodySpec wallSpec;
    wallSpec.type = b2_staticBody;
    for (const float x : {-6.0f, 6.0f})
    {
        wallSpec.position.Set(x, 5.0f);
        AddBody(world, MakeBox(0.5f, 6.0f), wallSpec);
    }
    const b2PolygonShape box = MakeBox(0.4f, 0.3f);
    const b2CircleShape circle = MakeCircle(0.35f);
    for (int i = 0; i < 60; ++i)
    {
        BodySpec spec;
        spec.position.Set(-4.5f + 0.9f * static_cast<float>(i % 10), 1.0f + 0.8f * static_cast<float>(i / 10));
        spec.angle = 0.1f * static_cast<float>(i % 7);
        spec.bullet = i % 11 == 0;
        spec.friction = 0.3f + 0.05f * static_cast<float>(i % 5);
        spec.restitution = 0.1f * static_cast<float>(i % 3);
        if (i % 2 == 0)
            AddBody(world, box, spec);
        else
            AddBody(world, circle, spec);
    }
    StepN(world, 1000);

    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        hash = (hash ^ bits) * 1099511628211ull;
    };
    for (const b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        mix(b->GetPosition().x);
        mix(b->GetPosition().y);
        mix(b->GetAngle());
        mix(b->GetLinearVelocity().x);
        mix(b->GetLinearVelocity().y);
        mix(b->GetAngularVelocity());
    }
    return hash;
}

constexpr const char* kHashChildVariable = "NORVA_PHYSICS2D_HASH_CHILD";
} // namespace

// Only run as the child of the determinism test: prints the scene's hash.
TEST(WorldDeterminism, ChildPrintsTheSceneHash)
{
    if (std::getenv(kHashChildVariable) == nullptr)
        GTEST_SKIP() << "run by WorldDeterminism.AMixedSceneGivesTheSameBitsInEveryRunAndProcess";
    std::printf("scene-hash=%016" PRIx64 "\n", MixedSceneHash());
    std::fflush(stdout);
}

TEST(WorldDeterminism, AMixedSceneGivesTheSameBitsInEveryRunAndProcess)
{
    const uint64_t first = MixedSceneHash();
    EXPECT_EQ(MixedSceneHash(), first);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    environment.emplace_back(std::string(kHashChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=WorldDeterminism.ChildPrintsTheSceneHash";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);

    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    char expected[64];
    std::snprintf(expected, sizeof(expected), "scene-hash=%016" PRIx64, first);
    EXPECT_NE(output.find(expected), std::string::npos) << output;
}
