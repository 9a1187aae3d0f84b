// Scenes of the 2D physics components on the engine's objects: triggers
// crossed by moving bodies (the contact messages), effectors pushing a crowd
// of bodies, a pile of bodies at one point loaded, stepped and unloaded, and
// ray, point and circle queries over a settled rain of shapes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/AreaEffector2D.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/CollisionListener2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DQueries.h"
#include "Runtime/physics2d/PointEffector2D.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

// Counts the 2D contact messages its game object receives.
class ContactMessageCounter : public Norva::Component
{
    NORVA_DECLARE_OBJECT(ContactMessageCounter, Norva::Component)
public:
    ContactMessageCounter(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    // Shared by every counter component and not reset between scenes, so readers take the
    // difference around the stretch they measure.
    static uint64_t s_Count;
};

NORVA_IMPLEMENT_OBJECT(ContactMessageCounter)
NORVA_IMPLEMENT_OBJECT_FACTORY(ContactMessageCounter)
uint64_t ContactMessageCounter::s_Count = 0;

namespace
{
// Ignores both the component and the message data, which is why one handler can serve trigger and
// collision messages whose parameters differ.
void Count(ContactMessageCounter&, MessageData&)
{
    ++ContactMessageCounter::s_Count;
}

void InitializeCounter()
{
    using namespace Messages;
    // Each message is registered with its own parameterType, so the one handler matches whatever
    // that message carries.
    for (const MessageRecord* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D, &kOnCollisionEnter2D, &kOnCollisionStay2D,
                                         &kOnCollisionExit2D})
        RegisterMessageHandler<ContactMessageCounter, &Count>(*message, message->parameterType);
}

void RegisterCounterClass()
{
    // The name given here is the string BM_TriggerMessages passes to AddComponent; the two have to
    // stay the same.
    TypeRegistry::RegisterType(MakeTypeDescriptor<ContactMessageCounter>(2500, "ContactMessageCounter", "", &InitializeCounter));
}

// Constructed with the program's statics, so the registration function is handed over before
// main's body runs.
NativeClassRegistrar s_Registrar(&RegisterCounterClass);

constexpr int kComponentWarmUpSteps = 100;
// Seconds per step for the scene that steps the solver world itself; the others go through
// Physics2DManager::Simulate.
constexpr float kStep = 0.02f;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A world of game objects that are all destroyed with the scene.
class ComponentScene
{
public:
    ComponentScene()
    {
        // Runs for every scene, and BM_PileAtOnePoint makes one per iteration, so this call has to
        // stand being repeated.
        Physics2DModuleInitialize();
        // A time manager is made just when the process has none. m_Time then records that this
        // scene owns it, and stays kInstanceIDNone when somebody else does.
        if (GetTimeManager() == nullptr)
        {
            Object* time = Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread);
            time->Reset();
            time->AwakeAfterLoad(3);
            // Entered in the table after Reset and AwakeAfterLoad, so no reader finds it half set
            // up.
            SetGameManager(kTimeManagerIndex, time);
            m_Time = time->GetInstanceID();
        }
    }
    ~ComponentScene()
    {
        // Newest first, the reverse of the order Make created them in. Objects are looked up by ID
        // rather than held by pointer, so one that is already gone is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        }
        if (m_Time != kInstanceIDNone)
        {
            // The table entry is cleared before the object goes, so it does not point at a
            // destroyed manager.
            SetGameManager(kTimeManagerIndex, nullptr);
            if (Object* time = FindObjectByInstanceID(m_Time, true))
                DestroyObjectChecked(time);
        }
    }
    ComponentScene(const ComponentScene&) = delete;
    ComponentScene& operator=(const ComponentScene&) = delete;

    // Creates a node with just a Transform and records it for destruction. The position is set
    // before the caller adds components, so bodies and colliders start in place instead of being
    // moved there.
    GameObject* Make(const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject("Node", "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetPosition(position);
        return gameObject;
    }
    BoxCollider2D* Box(GameObject& gameObject, const Vector2f& size)
    {
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(gameObject, "BoxCollider2D", nullptr));
        box->SetSize(size);
        return box;
    }
    CircleCollider2D* Circle(GameObject& gameObject, float radius)
    {
        CircleCollider2D* circle = static_cast<CircleCollider2D*>(AddComponent(gameObject, "CircleCollider2D", nullptr));
        circle->SetRadius(radius);
        return circle;
    }
    Rigidbody2D* Body(GameObject& gameObject) { return static_cast<Rigidbody2D*>(AddComponent(gameObject, "Rigidbody2D", nullptr)); }

private:
    std::vector<InstanceID> m_Objects;
    InstanceID m_Time = kInstanceIDNone;
};

// A small deterministic generator for scene layouts and query origins.
struct Lcg
{
    // The fixed seed starts each scene on the same sequence; changing it, or the number of draws,
    // changes the layouts and so the figures.
    uint32_t state = 12345u;
    float Next()
    {
        // Unsigned overflow wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1, and a
        // float holds 24 bits exactly, so nothing rounds up to 1. The seed 12345 steps to
        // 87628868, whose top bits are 342300, giving about 0.0204.
        return float(state >> 8) / float(1u << 24);
    }
};

// 200 trigger boxes in a 20 x 10 grid crossed by 100 bodies moving at
// constant velocities with no gravity, bouncing inside four walls.
void BM_TriggerMessages(benchmark::State& state)
{
    ComponentScene scene;
    b2World& world = *GetPhysics2DSolverWorld();
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    for (int row = 0; row < 10; ++row)
    {
        for (int column = 0; column < 20; ++column)
        {
            // Centres run from -19 to 19 across and -9 to 9 up. With 2 between centres and zones
            // 1.2 wide, the gaps are 0.8, so a mover 0.6 across can be clear of every zone and
            // enter messages keep coming.
            GameObject* zone = scene.Make(Vector3f(-19.0f + 2.0f * float(column), -9.0f + 2.0f * float(row), 0.0f));
            scene.Box(*zone, Vector2f(1.2f, 1.2f))->SetIsTrigger(true);
            AddComponent(*zone, "ContactMessageCounter", nullptr);
        }
    }
    // The inner faces lie at x = -20.5 and 20.5 and y = -10.5 and 10.5, just outside the zones,
    // and the walls overlap at the corners so that no gap is left. Like the zones, they get no
    // Rigidbody2D and stay put.
    const Vector2f wallSizes[4] = {Vector2f(42, 1), Vector2f(42, 1), Vector2f(1, 22), Vector2f(1, 22)};
    const Vector3f wallPlaces[4] = {Vector3f(0, -11, 0), Vector3f(0, 11, 0), Vector3f(-21, 0, 0), Vector3f(21, 0, 0)};
    for (int i = 0; i < 4; ++i)
        scene.Box(*scene.Make(wallPlaces[i]), wallSizes[i]);
    Lcg random;
    for (int i = 0; i < 100; ++i)
    {
        GameObject* mover = scene.Make(Vector3f(-19.0f + 38.0f * random.Next(), -9.0f + 18.0f * random.Next(), 0.0f));
        // The body is added before its collider, here and in the other scenes, so the collider is
        // not first set up without one.
        Rigidbody2D* body = scene.Body(*mover);
        body->SetGravityScale(0.0f);
        scene.Circle(*mover, 0.3f);
        // Movers count as well as zones, so the collision messages they receive from walls and
        // from each other are part of the total.
        AddComponent(*mover, "ContactMessageCounter", nullptr);
        // Each axis gets a speed from -8 to 8, at most 0.16 per step, which is small beside the
        // 1.2 zones and the walls 1 thick.
        body->GetBody()->SetLinearVelocity(b2Vec2(-8.0f + 16.0f * random.Next(), -8.0f + 16.0f * random.Next()));
    }
    CollisionListener2D& listener = *GetCollisionListener2D();
    // Messages are sent during the warm-up too, so those of the starting overlaps are delivered
    // before timing begins.
    for (int i = 0; i < kComponentWarmUpSteps; ++i)
    {
        world.Step(kStep, 8, 3);
        listener.SendMessages();
    }
    double stepMs = 0.0;
    double sendMs = 0.0;
    uint64_t messages = 0;
    int steps = 0;
    for (auto _ : state)
    {
        const Clock::time_point stepStart = Clock::now();
        // The solver is stepped directly, with 8 velocity and 3 position iterations, so that its
        // cost is measured apart from SendMessages.
        world.Step(kStep, 8, 3);
        stepMs += MillisecondsSince(stepStart);
        const uint64_t before = ContactMessageCounter::s_Count;
        const Clock::time_point sendStart = Clock::now();
        listener.SendMessages();
        sendMs += MillisecondsSince(sendStart);
        messages += ContactMessageCounter::s_Count - before;
        ++steps;
    }
    state.counters["step_ms"] = stepMs / steps;
    state.counters["send_ms"] = sendMs / steps;
    state.counters["messages_per_step"] = double(messages) / steps;
    state.counters["messages_per_ms"] = sendMs > 0.0 ? double(messages) / sendMs : 0.0;
    // The count left after the last step, not an average.
    state.counters["pairs"] = double(listener.GetPairCount());
    // The scene's destructor does not touch gravity, so it is put back here for the benchmarks
    // that run later in the process.
    world.SetGravity(b2Vec2(0.0f, -9.81f));
}
BENCHMARK(BM_TriggerMessages)->Iterations(1000)->Unit(benchmark::kMillisecond);

// 50 area and 50 point effectors in a 10 x 10 grid over 500 bodies.
void BM_Effectors(benchmark::State& state)
{
    ComponentScene scene;
    b2World& world = *GetPhysics2DSolverWorld();
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    for (int row = 0; row < 10; ++row)
    {
        for (int column = 0; column < 10; ++column)
        {
            // Centres run from -18 to 18 on both axes; boxes of 3.5 at a spacing of 4 leave strips
            // of 0.5 without an effector.
            GameObject* area = scene.Make(Vector3f(-18.0f + 4.0f * float(column), -18.0f + 4.0f * float(row), 0.0f));
            BoxCollider2D* box = scene.Box(*area, Vector2f(3.5f, 3.5f));
            box->SetIsTrigger(true);
            box->SetUsedByEffector(true);
            // A checkerboard: even sums of row and column get an area effector and odd ones a
            // point effector, which splits the 100 cells into 50 and 50.
            if ((row + column) % 2 == 0)
                static_cast<AreaEffector2D*>(AddComponent(*area, "AreaEffector2D", nullptr))->SetForceVariation(2.0f);
            else
                static_cast<PointEffector2D*>(AddComponent(*area, "PointEffector2D", nullptr))->SetForceMode(1);
        }
    }
    Lcg random;
    for (int i = 0; i < 500; ++i)
    {
        // Nothing walls in this crowd, so bodies may drift off the grid as the run goes on, and
        // the iteration count affects how many are still being pushed.
        GameObject* mover = scene.Make(Vector3f(-20.0f + 40.0f * random.Next(), -20.0f + 40.0f * random.Next(), 0.0f));
        scene.Body(*mover)->SetGravityScale(0.0f);
        scene.Circle(*mover, 0.25f);
    }
    Physics2DManager& manager = *GetPhysics2DManager();
    for (int i = 0; i < kComponentWarmUpSteps; ++i)
        manager.Simulate();
    double simulateMs = 0.0;
    int steps = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        // Goes through the manager, so step_ms covers all that Simulate does and does not compare
        // with the bare solver step of BM_TriggerMessages.
        manager.Simulate();
        simulateMs += MillisecondsSince(start);
        ++steps;
    }
    size_t contacts = 0;
    // Walks the manager's list of effectors once, after the timed loop, so the sum describes the
    // final state alone.
    for (Physics2DListNode<Effector2D>* node = manager.GetEffectors().Front(); node != nullptr; node = node->next)
        contacts += node->owner->GetContacts().size();
    state.counters["step_ms"] = simulateMs / steps;
    state.counters["effector_contacts"] = double(contacts);
    world.SetGravity(b2Vec2(0.0f, -9.81f));
}
BENCHMARK(BM_Effectors)->Iterations(1000)->Unit(benchmark::kMillisecond);

// 1000 dynamic 1x1 boxes heaped at one point over a ground box: every two
// overlap. The figures are the load (the components made), two steps, and
// the unload (each box destroyed, which costs its own contact pairs).
void BM_PileAtOnePoint(benchmark::State& state)
{
    double loadMs = 0.0;
    double stepMs = 0.0;
    double unloadMs = 0.0;
    size_t pairs = 0;
    int runs = 0;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        {
            // The inner block exists for its closing brace: the scene is destroyed there, between
            // the last reset of start and the unload reading. The load figure includes the scene's
            // constructor.
            ComponentScene scene;
            scene.Box(*scene.Make(Vector3f(0, -0.5f, 0)), Vector2f(16, 1));
            for (int i = 0; i < 1000; ++i)
            {
                // The boxes' lower edges are at 1.5 and the ground's top at 0, so the heap starts
                // clear of the ground. A thousand boxes make 1000 * 999 / 2 = 499500 pairs among
                // themselves.
                GameObject* box = scene.Make(Vector3f(0, 2, 0));
                scene.Body(*box);
                scene.Box(*box, Vector2f(1, 1));
            }
            loadMs += MillisecondsSince(start);
            start = Clock::now();
            Physics2DManager& manager = *GetPhysics2DManager();
            manager.Simulate();
            manager.Simulate();
            stepMs += MillisecondsSince(start);
            // Read while the scene still exists, since destroying the boxes takes their pairs
            // away. Each run overwrites it, unlike the times, which are averaged.
            pairs = GetCollisionListener2D()->GetPairCount();
            start = Clock::now();
        }
        unloadMs += MillisecondsSince(start);
        ++runs;
    }
    state.counters["load_ms"] = loadMs / runs;
    state.counters["two_steps_ms"] = stepMs / runs;
    state.counters["unload_ms"] = unloadMs / runs;
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_PileAtOnePoint)->Iterations(2)->Unit(benchmark::kMillisecond);

// 10k raycasts, 10k point overlaps and 1k circle casts a step over a rain
// of 1000 circles and boxes settled in a U of box colliders.
void BM_Queries(benchmark::State& state)
{
    ComponentScene scene;
    // The floor's top is at y = 0; the walls' inner faces are at x = -20 and 20 and reach up to y
    // = 31.
    scene.Box(*scene.Make(Vector3f(0, -0.5f, 0)), Vector2f(40, 1));
    scene.Box(*scene.Make(Vector3f(-20.5f, 15, 0)), Vector2f(1, 32));
    scene.Box(*scene.Make(Vector3f(20.5f, 15, 0)), Vector2f(1, 32));
    Lcg random;
    for (int i = 0; i < 1000; ++i)
    {
        // Pieces start between y = 2 and 42, some above the walls, but at least 1 inside them
        // sideways.
        GameObject* piece = scene.Make(Vector3f(-19.0f + 38.0f * random.Next(), 2.0f + 40.0f * random.Next(), 0.0f));
        scene.Body(*piece);
        if (i % 2 == 0)
            scene.Circle(*piece, 0.3f);
        else
            scene.Box(*piece, Vector2f(0.6f, 0.6f));
    }
    Physics2DManager& manager = *GetPhysics2DManager();
    for (int i = 0; i < 300; ++i)
        manager.Simulate();

    constexpr int kRays = 10000;
    constexpr int kPoints = 10000;
    constexpr int kCasts = 1000;
    // The points and casts reuse these origins, so kPoints may not exceed kRays, nor kCasts * 10.
    // They are drawn once, so each step asks the same questions of the pile.
    std::vector<Vector2f> origins(kRays);
    for (Vector2f& origin : origins)
        origin = Vector2f(-20.0f + 40.0f * random.Next(), 30.0f * random.Next());
    // Kept outside the loop so that one array serves all the point queries.
    dynamic_array<Collider2D*> overlaps(kMemTempAlloc);
    double rayMs = 0.0;
    double pointMs = 0.0;
    double castMs = 0.0;
    uint64_t hits = 0;
    for (auto _ : state)
    {
        RaycastHit2D hit;
        Clock::time_point start = Clock::now();
        // There is room for one hit, so a ray adds at most 1 to hits; an overlap query may add
        // more.
        for (const Vector2f& origin : origins)
            hits += uint64_t(manager.Raycast(origin, Vector2f(0.3f, -1.0f), -1, nullptr, false, &hit, 1, 10.0f, -INFINITY, INFINITY));
        rayMs += MillisecondsSince(start);
        start = Clock::now();
        for (int i = 0; i < kPoints; ++i)
            hits += uint64_t(manager.OverlapPoint(origins[size_t(i)], -1, nullptr, overlaps, -INFINITY, INFINITY));
        pointMs += MillisecondsSince(start);
        start = Clock::now();
        // Every tenth origin, up to index 9990, spreads the casts over the whole set.
        for (int i = 0; i < kCasts; ++i)
            hits += uint64_t(manager.CircleCast(origins[size_t(i) * 10], Vector2f(0.0f, -1.0f), -1, nullptr, 0, &hit, 1, 0.2f, 5.0f, -INFINITY, INFINITY));
        castMs += MillisecondsSince(start);
        // Falls after the last reading, so the per-query rates leave it out although the
        // benchmark's own time includes it.
        manager.Simulate();
    }
    const double n = double(state.iterations());
    state.counters["raycasts_per_ms"] = kRays * n / rayMs;
    state.counters["overlap_points_per_ms"] = kPoints * n / pointMs;
    state.counters["circle_casts_per_ms"] = kCasts * n / castMs;
    // All 21000 queries of a step over their summed time, so the slowest kind weighs most; it is
    // not the mean of the three rates.
    state.counters["queries_per_ms"] = (kRays + kPoints + kCasts) * n / (rayMs + pointMs + castMs);
    state.counters["hits_per_step"] = double(hits) / n;
}
BENCHMARK(BM_Queries)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace
