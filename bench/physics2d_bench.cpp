// The 2D solver against Chipmunk2D on the same scenes, stepped alternately in
// one process: a box pyramid, a rain of shapes into a U-shaped ground,
// bullets fired at thin edges, and chains of revolute joints swinging down.
// Each contact episode builds the scene in both, runs 100 warm-up steps and
// times the next steps one by one; the chains are timed from their release.
// A mean step is the thread's processor time over the timed steps, so a
// share of the core taken by another process on a loaded machine counts for
// neither side; the 95th percentile is of each step's wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include <time.h>

#include <chipmunk/chipmunk.h>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2JointKinds.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/player/application/NativeClasses.h"

namespace
{
// Both engines step by this amount: 100 warm-up steps cover 2 simulated seconds and 400 timed
// steps cover 8.
constexpr float kDt = 0.02f;
// Also used as the peer's iteration count; the position iterations below go to our solver alone.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr int kWarmUpSteps = 100;
constexpr int kTimedSteps = 400;
constexpr float kGravity = -9.81f;

// A static edge in world coordinates, which works because both engines attach it to a ground body
// left at the origin.
struct Segment
{
    float ax, ay, bx, by;
};

// One moving body, described without either engine's types so that both builders read the same
// scene. Mass isn't stored: each side derives it from the area at density 1.
struct Dynamic
{
    bool circle;
    float x, y;
    // Half-extent of a square box, or the circle's radius.
    float size;
    float vx, vy;
    // Read only when our world is built; the peer has no matching setting here.
    bool bullet;
};

struct Scene
{
    std::vector<Segment> statics;
    std::vector<Dynamic> bodies;
};

// Row r holds rows - r boxes, so the body count is rows * (rows + 1) / 2: 55, 210 and 820 for 10,
// 20 and 40 rows.
Scene Pyramid(int rows)
{
    Scene scene;
    scene.statics.push_back({-40.0f, 0.0f, 40.0f, 0.0f});
    const float h = 0.5f;
    for (int row = 0; row < rows; ++row)
    {
        const int count = rows - row;
        // Rows start exactly touching, with centres at 0.5, 1.5, 2.5 and so on.
        const float y = h + 2.0f * h * static_cast<float>(row);
        // Centres the row on x = 0. Neighbours are 1.05 apart, which leaves a gap of 0.05 between
        // unit boxes; ten boxes run from -4.725 to 4.725.
        const float x0 = -static_cast<float>(count - 1) * h * 1.05f;
        for (int i = 0; i < count; ++i)
            scene.bodies.push_back({false, x0 + 2.1f * h * static_cast<float>(i), y, h, 0.0f, 0.0f, false});
    }
    return scene;
}

Scene Rain(int count)
{
    Scene scene;
    scene.statics.push_back({-20.0f, 0.0f, 20.0f, 0.0f});
    scene.statics.push_back({-20.0f, 0.0f, -20.0f, 60.0f});
    scene.statics.push_back({20.0f, 0.0f, 20.0f, 60.0f});
    const int perRow = 36;
    for (int i = 0; i < count; ++i)
    {
        // Odd rows shift by 0.3 so that shapes don't fall in straight columns. Body 40 is in row
        // 1, column 4, at x = -13.7 and y = 3.2. Shapes are 0.8 wide and 1.0 apart, so none
        // overlap at the start.
        const float x = -18.0f + 1.0f * static_cast<float>(i % perRow) + 0.3f * static_cast<float>((i / perRow) % 2);
        const float y = 2.0f + 1.2f * static_cast<float>(i / perRow);
        // Circles and boxes alternate. As perRow is even, a given column holds the same kind in
        // every row.
        scene.bodies.push_back({i % 2 == 0, x, y, 0.4f, 0.0f, 0.0f, false});
    }
    return scene;
}

// Five upright edges stand 4 apart from x = 10 to x = 26, in the way of bullets that all start at
// x = -10.
Scene Bullets(int count)
{
    Scene scene;
    for (int i = 0; i < 5; ++i)
    {
        const float x = 10.0f + 4.0f * static_cast<float>(i);
        scene.statics.push_back({x, -30.0f, x, 30.0f});
    }
    for (int i = 0; i < count; ++i)
    {
        const float y = -25.0f + 50.0f * static_cast<float>(i) / static_cast<float>(count);
        // At 200 units a second a bullet covers 4 units per step, twenty times its diameter, so a
        // test of end positions alone could miss an edge altogether. The vertical speed cycles
        // through -3, 0 and 3.
        scene.bodies.push_back({true, -10.0f, y, 0.1f, 200.0f, 3.0f * static_cast<float>(i % 3 - 1), true});
    }
    return scene;
}

struct Timing
{
    double meanMs = 0.0;
    double p95Ms = 0.0;
    // The peer's bodies still awake after the last step.
    int32_t awake = 0;
};

// The calling thread's processor time, in milliseconds.
double ThreadCpuMs()
{
    // Seconds and nanoseconds are both turned into milliseconds: 1 s and 250,000,000 ns give 1250.
    // Work done on other threads isn't counted by this clock.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// samples: each step's wall time; cpuMs: the processor time of them all.
Timing Summarise(std::vector<double>& samples, double cpuMs)
{
    // Needs at least one sample, because it divides by the size and indexes from size - 1. The
    // caller's samples are left sorted, so their order in time is lost.
    Timing t;
    t.meanMs = cpuMs / static_cast<double>(samples.size());
    std::sort(samples.begin(), samples.end());
    // The index is rounded down: 400 samples give 0.95 * 399 = 379.05, so element 379; 600 samples
    // give element 569.
    t.p95Ms = samples[static_cast<size_t>(0.95 * static_cast<double>(samples.size() - 1))];
    return t;
}

// The phase times are first summed over the steps and then divided by their number. The chain run
// fills only the step timing, the solve time and the hash; its other fields stay 0.
struct OursResult
{
    Timing step;
    double collideMs = 0.0;
    double solveMs = 0.0;
    double toiMs = 0.0;
    int32_t stackHighWater = 0;
    int32_t contacts = 0;
    // Bodies still awake after the last step: where the two settle apart,
    // the one whose piles sleep sooner steps less.
    int32_t awake = 0;
    uint64_t hash = 0;
};

// Every body's final place and angle: the same in every run.
uint64_t WorldHash(const b2World& world)
{
    uint64_t hash = 1469598103934665603ull;
    // Mixes the exact bit pattern, so a difference in the last bit of one float changes the
    // result, and 0.0 and -0.0 count as different. Each step is an xor followed by a multiply,
    // which makes the order of values matter too.
    auto mix = [&hash](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        hash = (hash ^ bits) * 1099511628211ull;
    };
    // Follows the world's body list, ground included, so the hash also depends on the order in
    // which bodies were created.
    for (const b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        mix(b->GetPosition().x);
        mix(b->GetPosition().y);
        mix(b->GetAngle());
    }
    return hash;
}

// Builds a fresh world for each call, so no contacts, sleep state or cached impulses pass from one
// episode to the next. The world is a local and takes its bodies with it on return.
OursResult RunOurs(const Scene& scene)
{
    b2World world(b2Vec2(0.0f, kGravity));
    // Left at its defaults, a static body at the origin, so the segments' coordinates can be used
    // unchanged as local vertices.
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    for (const Segment& s : scene.statics)
    {
        b2EdgeShape edge;
        edge.m_vertex1.Set(s.ax, s.ay);
        edge.m_vertex2.Set(s.bx, s.by);
        b2FixtureDef fd;
        fd.shape = &edge;
        fd.friction = 0.6f;
        ground->CreateFixture(&fd, false);
    }
    for (const Dynamic& d : scene.bodies)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(d.x, d.y);
        def.linearVelocity.Set(d.vx, d.vy);
        def.bullet = d.bullet;
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fd;
        fd.density = 1.0f;
        fd.friction = 0.6f;
        // Both shapes are declared outside the branch because fd.shape keeps a pointer to one of
        // them until CreateFixture, which clones it.
        b2CircleShape circle;
        b2PolygonShape box;
        if (d.circle)
        {
            circle.m_radius = d.size;
            fd.shape = &circle;
        }
        else
        {
            // Corners run counter-clockwise from the lower left. With density 1 the mass equals
            // the area, 4 * size * size, the figure the peer's builder works out by hand.
            const b2Vec2 points[4] = {{-d.size, -d.size}, {d.size, -d.size}, {d.size, d.size}, {-d.size, d.size}};
            box.Set(points, 4);
            fd.shape = &box;
        }
        body->CreateFixture(&fd, true);
    }

    // Runs before either clock is read, so the first contacts and the growth of buffers stay out
    // of the timings.
    for (int i = 0; i < kWarmUpSteps; ++i)
        world.Step(kDt, kVelocityIterations, kPositionIterations);

    OursResult result;
    std::vector<double> samples;
    samples.reserve(kTimedSteps);
    const double cpuStart = ThreadCpuMs();
    for (int i = 0; i < kTimedSteps; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        world.Step(kDt, kVelocityIterations, kPositionIterations);
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // The profile describes the latest step only, so it has to be added up inside the loop.
        const b2Profile& profile = world.GetProfile();
        result.collideMs += profile.collide;
        result.solveMs += profile.solve;
        result.toiMs += profile.solveTOI;
    }
    // The processor clock is read while the arguments are evaluated, before Summarise starts, so
    // the sort isn't counted.
    result.step = Summarise(samples, ThreadCpuMs() - cpuStart);
    result.collideMs /= kTimedSteps;
    result.solveMs /= kTimedSteps;
    result.toiMs /= kTimedSteps;
    // A maximum since the world was created, so the warm-up steps count towards it as well.
    result.stackHighWater = world.GetStackAllocator().GetMaxAllocation();
    result.contacts = world.GetContactCount();
    // The type test keeps the static ground body out of the count.
    for (const b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        result.awake += b->GetType() == b2_dynamicBody && b->IsAwake() ? 1 : 0;

    result.hash = WorldHash(world);
    return result;
}

// Sets up the peer for both the contact scenes and the chains, so a change here moves both
// comparisons.
cpSpace* NewPeerSpace()
{
    cpSpace* space = cpSpaceNew();
    cpSpaceSetIterations(space, kVelocityIterations);
    cpSpaceSetGravity(space, cpv(0.0, kGravity));
    // Chipmunk never puts bodies to sleep unless a time threshold is set. Without this line the
    // peer would keep solving settled piles that our world has stopped stepping.
    cpSpaceSetSleepTimeThreshold(space, 0.5);
    cpSpaceSetIdleSpeedThreshold(space, 0.01);
    cpSpaceSetCollisionSlop(space, 0.005);
    return space;
}

// The times of the next steps.
Timing TimePeerSteps(cpSpace* space, int steps)
{
    // Takes its samples as our loops do, with wall time around each step and processor time around
    // the whole loop, so the two sides' figures can be compared.
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(steps));
    const double cpuStart = ThreadCpuMs();
    for (int i = 0; i < steps; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        cpSpaceStep(space, kDt);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Summarise(samples, ThreadCpuMs() - cpuStart);
}

// Constraints and shapes point at bodies, so they leave the space first, and nothing is freed
// until everything has been removed. cpSpaceFree releases only the space and its own static body,
// which is why the callers keep lists of what they created.
void FreePeerSpace(cpSpace* space, const std::vector<cpShape*>& shapes, const std::vector<cpBody*>& bodies, const std::vector<cpConstraint*>& joints)
{
    for (cpConstraint* joint : joints)
        cpSpaceRemoveConstraint(space, joint);
    for (cpShape* shape : shapes)
        cpSpaceRemoveShape(space, shape);
    for (cpBody* body : bodies)
        cpSpaceRemoveBody(space, body);
    for (cpConstraint* joint : joints)
        cpConstraintFree(joint);
    for (cpShape* shape : shapes)
        cpShapeFree(shape);
    for (cpBody* body : bodies)
        cpBodyFree(body);
    cpSpaceFree(space);
}

Timing RunPeer(const Scene& scene)
{
    cpSpace* space = NewPeerSpace();

    std::vector<cpShape*> shapes;
    std::vector<cpBody*> bodies;
    cpBody* staticBody = cpSpaceGetStaticBody(space);
    for (const Segment& s : scene.statics)
    {
        // cpSpaceAddShape returns the shape it was given, so creation and adding can be chained.
        // The segment has radius 0, a bare line like our edge.
        cpShape* shape = cpSpaceAddShape(space, cpSegmentShapeNew(staticBody, cpv(s.ax, s.ay), cpv(s.bx, s.by), 0.0));
        cpShapeSetFriction(shape, 0.6);
        shapes.push_back(shape);
    }
    for (const Dynamic& d : scene.bodies)
    {
        const double size = d.size;
        // Chipmunk takes mass and moment directly, so the area at density 1 is computed here: a
        // rain circle of radius 0.4 weighs about 0.503 and a box of the same half-extent 0.64.
        const double mass = d.circle ? 3.14159265 * size * size : 4.0 * size * size;
        // The box moment takes full width and height, hence twice the half-extent.
        const double moment = d.circle ? cpMomentForCircle(mass, 0.0, size, cpvzero) : cpMomentForBox(mass, 2.0 * size, 2.0 * size);
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, moment));
        cpBodySetPosition(body, cpv(d.x, d.y));
        cpBodySetVelocity(body, cpv(d.vx, d.vy));
        bodies.push_back(body);
        cpShape* shape = d.circle ? cpCircleShapeNew(body, size, cpvzero) : cpBoxShapeNew(body, 2.0 * size, 2.0 * size, 0.01);
        cpShapeSetFriction(cpSpaceAddShape(space, shape), 0.6);
        shapes.push_back(shape);
    }

    for (int i = 0; i < kWarmUpSteps; ++i)
        cpSpaceStep(space, kDt);

    Timing timing = TimePeerSteps(space, kTimedSteps);
    // Has to be counted before the space is torn down, since the bodies are freed there.
    for (cpBody* body : bodies)
        timing.awake += cpBodyIsSleeping(body) ? 0 : 1;
    FreePeerSpace(space, shapes, bodies, {});
    return timing;
}

// Averages the figures of all episodes. The contact, stack, awake and hash counters come from the
// last episode alone, as ours and peer are overwritten on each pass.
void Compare(benchmark::State& state, const Scene& scene)
{
    OursResult ours;
    Timing peer;
    double oursTotal = 0.0;
    double peerTotal = 0.0;
    double collide = 0.0;
    double solve = 0.0;
    double toi = 0.0;
    double oursP95 = 0.0;
    double peerP95 = 0.0;
    int episodes = 0;
    // The framework's own time covers building, warming up and stepping both engines, so the
    // comparison is in the counters and not in the reported time. Running both sides in each pass
    // spreads a slow drift of the machine over both.
    for (auto _ : state)
    {
        ours = RunOurs(scene);
        peer = RunPeer(scene);
        oursTotal += ours.step.meanMs;
        peerTotal += peer.meanMs;
        oursP95 += ours.step.p95Ms;
        peerP95 += peer.p95Ms;
        collide += ours.collideMs;
        solve += ours.solveMs;
        toi += ours.toiMs;
        ++episodes;
    }
    const double n = episodes;
    state.counters["bodies"] = static_cast<double>(scene.bodies.size());
    state.counters["ours_ms"] = oursTotal / n;
    state.counters["ours_p95_ms"] = oursP95 / n;
    state.counters["peer_ms"] = peerTotal / n;
    state.counters["peer_p95_ms"] = peerP95 / n;
    // A ratio of totals, in which the episode count cancels out. Below 1 our step is the cheaper:
    // 6 ms against 8 ms gives 0.75.
    state.counters["vs_peer"] = oursTotal / peerTotal;
    state.counters["collide_ms"] = collide / n;
    state.counters["solve_ms"] = solve / n;
    state.counters["toi_ms"] = toi / n;
    state.counters["contacts"] = ours.contacts;
    state.counters["stack_high_water"] = ours.stackHighWater;
    state.counters["ours_awake"] = ours.awake;
    state.counters["peer_awake"] = peer.awake;
    // The low 32 bits of the final-state hash: the same in every run.
    state.counters["hash_low"] = static_cast<double>(ours.hash & 0xffffffffu);
}

void BM_Pyramid(benchmark::State& state)
{
    Compare(state, Pyramid(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Pyramid)->Arg(10)->Arg(20)->Arg(40)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Rain(benchmark::State& state)
{
    Compare(state, Rain(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Rain)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Bullets(benchmark::State& state)
{
    Compare(state, Bullets(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Bullets)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

// 40 chains of 30 links, each link a box 0.5 long hinged to the next at
// its end and the first to the ground, released level so they swing down
// under gravity. The links never collide (one collision group for all), so
// only the joints are solved; 600 steps are timed from the release.
constexpr int kChains = 40;
constexpr int kLinksPerChain = 30;
// At 0.02 s a step this is 12 simulated seconds.
constexpr int kChainSteps = 600;
constexpr float kLinkHalfLength = 0.25f;
constexpr float kLinkHalfHeight = 0.0625f;

// Chains hang 2 apart, from x = -40 for chain 0 to x = 38 for chain 39. Each is 15 long when
// level, so neighbours overlap from the start and rely on the collision filter.
float ChainX(int chain)
{
    return 2.0f * static_cast<float>(chain - kChains / 2);
}

// There is no warm-up, so the timed steps include the first one, in which the solver meets all the
// joints for the first time.
OursResult RunOursChains()
{
    b2World world(b2Vec2(0.0f, kGravity));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape link;
    const float hx = kLinkHalfLength, hy = kLinkHalfHeight;
    const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    link.Set(corners, 4);
    b2FixtureDef fd;
    fd.shape = &link;
    fd.density = 1.0f;
    fd.friction = 0.6f;
    // Fixtures that share a negative group index never collide with each other, whatever their
    // category bits say.
    fd.filter.groupIndex = -1;
    for (int c = 0; c < kChains; ++c)
    {
        // The first link is hinged to the ground; from then on each link becomes the anchor body
        // of the next.
        b2Body* previous = ground;
        for (int i = 0; i < kLinksPerChain; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            // The centre of link i lies (2i + 1) half-lengths from the start of the chain: 0.25,
            // 0.75, 1.25 and so on.
            def.position.Set(ChainX(c) + hx * static_cast<float>(2 * i + 1), 20.0f);
            b2Body* body = world.CreateBody(&def);
            body->CreateFixture(&fd, true);
            b2RevoluteJointDef joint;
            // The hinge is at 0.5 * i, the left end of this link and the right end of the one
            // before. Initialize turns this world point into local anchors from the bodies'
            // current positions, so both bodies must already be in place.
            joint.Initialize(previous, body, b2Vec2(ChainX(c) + 2.0f * hx * static_cast<float>(i), 20.0f));
            world.CreateJoint(&joint);
            previous = body;
        }
    }
    OursResult result;
    std::vector<double> samples;
    samples.reserve(kChainSteps);
    const double cpuStart = ThreadCpuMs();
    for (int i = 0; i < kChainSteps; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        world.Step(kDt, kVelocityIterations, kPositionIterations);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        result.solveMs += world.GetProfile().solve;
    }
    result.step = Summarise(samples, ThreadCpuMs() - cpuStart);
    result.solveMs /= kChainSteps;
    result.hash = WorldHash(world);
    return result;
}

Timing RunPeerChains()
{
    cpSpace* space = NewPeerSpace();
    cpBody* staticBody = cpSpaceGetStaticBody(space);
    const double hx = kLinkHalfLength, hy = kLinkHalfHeight;
    // Full width times full height at density 1: 4 * 0.25 * 0.0625 = 0.0625, the mass our fixture
    // gets from its density.
    const double mass = 4.0 * hx * hy;
    // In Chipmunk, shapes in the same nonzero group don't collide, which matches the negative
    // group index on our side.
    const cpShapeFilter filter = cpShapeFilterNew(1, CP_ALL_CATEGORIES, CP_ALL_CATEGORIES);
    std::vector<cpShape*> shapes;
    std::vector<cpBody*> bodies;
    std::vector<cpConstraint*> joints;
    for (int c = 0; c < kChains; ++c)
    {
        cpBody* previous = staticBody;
        for (int i = 0; i < kLinksPerChain; ++i)
        {
            cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForBox(mass, 2.0 * hx, 2.0 * hy)));
            // Must come before the pivot joint is made, because cpPivotJointNew derives its local
            // anchors from where the bodies are at that moment.
            cpBodySetPosition(body, cpv(ChainX(c) + hx * (2 * i + 1), 20.0));
            bodies.push_back(body);
            cpShape* shape = cpSpaceAddShape(space, cpBoxShapeNew(body, 2.0 * hx, 2.0 * hy, 0.0));
            cpShapeSetFriction(shape, 0.6);
            cpShapeSetFilter(shape, filter);
            shapes.push_back(shape);
            joints.push_back(cpSpaceAddConstraint(space, cpPivotJointNew(previous, body, cpv(ChainX(c) + 2.0 * hx * i, 20.0))));
            previous = body;
        }
    }
    // Timed from the first step, like our chains, and only then torn down.
    const Timing timing = TimePeerSteps(space, kChainSteps);
    FreePeerSpace(space, shapes, bodies, joints);
    return timing;
}

void BM_JointChains(benchmark::State& state)
{
    double oursTotal = 0.0, peerTotal = 0.0, solve = 0.0, oursP95 = 0.0, peerP95 = 0.0;
    uint64_t hash = 0;
    int episodes = 0;
    for (auto _ : state)
    {
        const OursResult ours = RunOursChains();
        const Timing peer = RunPeerChains();
        oursTotal += ours.step.meanMs;
        oursP95 += ours.step.p95Ms;
        peerTotal += peer.meanMs;
        peerP95 += peer.p95Ms;
        solve += ours.solveMs;
        // Keeps the hash of the last episode only.
        hash = ours.hash;
        ++episodes;
    }
    const double n = episodes;
    // 40 * 30 = 1200, counting each chain's hinge to the ground.
    state.counters["joints"] = kChains * kLinksPerChain;
    state.counters["ours_ms"] = oursTotal / n;
    state.counters["ours_p95_ms"] = oursP95 / n;
    state.counters["peer_ms"] = peerTotal / n;
    state.counters["peer_p95_ms"] = peerP95 / n;
    state.counters["vs_peer"] = oursTotal / peerTotal;
    state.counters["solve_ms"] = solve / n;
    // Counters are doubles, which hold every 32-bit integer exactly but not every 64-bit one.
    state.counters["hash_low"] = static_cast<double>(hash & 0xffffffffu);
}
BENCHMARK(BM_JointChains)->Iterations(3)->Unit(benchmark::kMillisecond);

// A pile of unit boxes dropped at one point over a ground box: every box
// overlaps every other, so the first step makes n (n - 1) / 2 contacts at
// once. Timed is that first step alone (ours; the peer has no such scene).
void BM_CoLocatedFirstStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double totalMs = 0.0;
    int32_t contacts = 0;
    // Each pass builds a new world outside the timed part, since the mass creation of contacts
    // happens only in a world's first step.
    for (auto _ : state)
    {
        b2World world(b2Vec2(0.0f, kGravity));
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        // The ground's top is at 0.5 and the boxes start with their undersides at 1.5, so the pile
        // begins clear of it.
        const b2Vec2 groundCorners[4] = {{-20.0f, -0.5f}, {20.0f, -0.5f}, {20.0f, 0.5f}, {-20.0f, 0.5f}};
        b2PolygonShape groundBox;
        groundBox.Set(groundCorners, 4);
        b2FixtureDef groundFixture;
        groundFixture.shape = &groundBox;
        ground->CreateFixture(&groundFixture, true);
        const b2Vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        b2PolygonShape box;
        box.Set(corners, 4);
        b2FixtureDef boxFixture;
        boxFixture.shape = &box;
        boxFixture.density = 1.0f;
        // All boxes share one definition and one centre. The number of pairs grows with the square
        // of the count: 31,125 for 250 boxes, 124,750 for 500 and 499,500 for 1000.
        for (int i = 0; i < count; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(0.0f, 2.0f);
            world.CreateBody(&def)->CreateFixture(&boxFixture, true);
        }
        // Read after the bodies are in place, so only the step falls between the two clock
        // readings. This is wall time, unlike the mean steps of the other scenes.
        const auto start = std::chrono::steady_clock::now();
        world.Step(kDt, kVelocityIterations, kPositionIterations);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        contacts = world.GetContactCount();
    }
    state.counters["first_step_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["contacts"] = contacts;
}
BENCHMARK(BM_CoLocatedFirstStep)->Arg(250)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// The component scenes (Physics2DComponentScenes.cpp) run on the engine's
// objects, so the engine's types start first.
int main(int argc, char** argv)
{
    // The thread and its memory come first, then the init entries, then the engine types. Teardown
    // reverses the last two, so the types are cleaned up before the cleanup entries run.
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
