// The 3D physics glue against raw Bullet on the same scenes, in one process:
// 0, 100 and 1000 boxes and spheres dropped on a ground box, the same shapes,
// margins, iterations and one step of 0.02 s per call. The glue steps
// through its kit (a small world's step on the calling thread, a larger
// one's as a job, the main thread helping) and through
// the manager's fixed step with the pose write-back to Transforms; raw
// Bullet calls stepSimulation. Queries: 10,000 closest rays into 1000
// shapes against btCollisionWorld::rayTest, and BatchRaycast over 10,000
// particle segments against one rayTest per segment. Events: a pile of 500
// boxes at rest with contact reports on for every pair, stepped through the
// manager with delivery to a native handler on every box, against raw Bullet
// followed by a plain walk over its manifolds; and 1000 trigger stay pairs
// delivered by the manager against a loop sending the same 1000 messages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/CompletionTask.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/physics/PhysicsQueries.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
// The raw worlds and KitStep are handed this step. PhysicsManager::Simulate takes no argument, so
// changing the value here alone would make the manager's timings cover a different step from the
// others.
constexpr float kStep = 0.02f;
// Twenty steps are 0.4 s of simulated time. The lowest layer starts with a gap of 0.5 to the
// ground and closes it in about 16 steps, so it has landed before timing starts.
constexpr int kWarmUpSteps = 20;

// One shape of the falling scene. RawWorld and GlueWorld both build from the same list, which
// keeps their scenes identical.
struct Placement
{
    bool sphere;
    btVector3 position;
};

// A grid of alternating boxes (half 0.5) and spheres (radius 0.5) above the ground.
std::vector<Placement> Layout(int count)
{
    std::vector<Placement> out;
    // The side is the cube root rounded up, so 100 shapes give side 5 and four layers of 25. Shape
    // 37 is then a sphere in column 2, layer 1, row 2, at (2.4, 2.2, 2.4). The spacing of 1.2
    // leaves 0.2 between neighbours, so nothing overlaps at the start. A count of 0 returns an
    // empty list.
    const int side = std::max(1, int(std::ceil(std::cbrt(double(count)))));
    for (int i = 0; i < count; ++i)
        out.push_back({i % 2 == 1, btVector3(float(i % side) * 1.2f, 1.0f + float(i / (side * side)) * 1.2f, float((i / side) % side) * 1.2f)});
    return out;
}

// A self-contained Bullet world. Member order matters: the world keeps pointers to the four
// objects it is built from, so they are declared before it and destroyed after it. The constructor
// body runs once all members exist, which is why it can use the shapes declared below the world.
struct RawWorld
{
    explicit RawWorld(int count)
    {
        // Bullet's own default is -10, and a rigid body takes the world's gravity when it is
        // added, so this comes before the bodies.
        world.setGravity(btVector3(0, -9.81f, 0));
        ground.setCollisionShape(&groundShape);
        ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // The ground box has a half height of 0.5, so a centre at -0.5 puts its top face at y = 0.
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (const Placement& p : Layout(count))
        {
            btCollisionShape* shape = p.sphere ? static_cast<btCollisionShape*>(&sphere) : &box;
            btVector3 inertia;
            // The bodies share two shapes but each needs an inertia for its mass. A unit box of
            // mass 1 gets 1/6 per axis and the sphere 0.1; left at zero, Bullet would treat the
            // rotation as locked.
            shape->calculateLocalInertia(1.0f, inertia);
            // There is no motion state, so the pose is set directly on the body before it joins
            // the world.
            bodies.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, shape, inertia)));
            bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), p.position));
            // These are lower than Bullet's defaults of 0.8 and 1.0, so a body must be slower
            // before it may sleep.
            bodies.back()->setSleepingThresholds(0.1f, 0.1f);
            world.addRigidBody(bodies.back().get());
        }
    }
    // The bodies vector is destroyed before the world, and the world's destructor still walks its
    // objects, so everything is taken out of the world first.
    ~RawWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&ground);
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(200, 0.5f, 200)};
    btCollisionObject ground;
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape sphere{0.5f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// The same scene as kit actors, each body with a game object the manager
// writes its pose back to.
struct GlueWorld
{
    // Unlike RawWorld this owns no scene: the actors go into the one scene of the process, which
    // every glue benchmark shares. Whatever is added here has to leave again in the destructor, or
    // the next benchmark would step it too.
    explicit GlueWorld(int count)
    {
        physx::PxPhysics& physics = *GetPhysicsObject();
        physx::PxMaterial& material = *GetFallbackPhysicsMaterial();
        ground = physics.createRigidStatic(physx::PxTransform(physx::PxVec3(0, -0.5f, 0)));
        ground->createShape(physx::PxBoxGeometry(physx::PxVec3(200, 0.5f, 200)), material);
        GetPhysicsScene()->addActor(*ground);
        for (const Placement& p : Layout(count))
        {
            auto body = std::make_unique<Rigidbody>();
            // The list of class names ends with a null pointer.
            body->m_GameObject = CreateGameObject("Body", "Transform", nullptr);
            // The Transform starts at the actor's own pose, so the two agree before the first
            // write-back.
            body->m_GameObject->GetTransform()->SetPosition(Vector3f(p.position.x(), p.position.y(), p.position.z()));
            body->m_Actor = physics.createRigidDynamic(physx::PxTransform(physx::PxVec3(p.position.x(), p.position.y(), p.position.z())));
            // The actor keeps a plain pointer to the Rigidbody. Moving the unique_ptr into the
            // vector later does not move the object, so this pointer and the list node inside the
            // body stay valid.
            body->m_Actor->userData = body.get();
            body->m_Actor->createShape(p.sphere ? physx::PxSphereGeometry(0.5f) : physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), material);
            body->m_Actor->setMass(1.0f);
            GetPhysicsScene()->addActor(*body->m_Actor);
            // KitStep does not use this list; it is the manager that has to know the body in order
            // to write its pose back.
            GetPhysicsManager()->GetBodyList(0).push_back(body->m_BodyListNode);
            bodies.push_back(std::move(body));
        }
    }
    ~GlueWorld()
    {
        // The actor goes first because its userData points at the body. The game object is held by
        // a plain pointer and needs its own destroy call; the Rigidbody itself is freed with the
        // vector afterwards.
        for (auto& body : bodies)
        {
            body->m_Actor->release();
            DestroyObjectChecked(body->m_GameObject);
        }
        ground->release();
    }
    // One kit step as the manager runs it, without the write-back.
    static void KitStep()
    {
        static CompletionTask s_Task;
        physx::PxScene& scene = *GetPhysicsScene();
        // One task object serves every step, so it is set up anew each time. By the PhysX task
        // convention a task runs when its last reference is dropped, so the caller gives up its
        // own reference before it waits. fetchResults then closes the step, which must happen
        // before the next simulate.
        s_Task.Init(scene);
        scene.simulate(kStep, &s_Task);
        s_Task.removeReference();
        s_Task.Wait();
        scene.fetchResults(true);
    }
    physx::PxRigidStatic* ground;
    std::vector<std::unique_ptr<Rigidbody>> bodies;
};

void BM_RawBulletStep(benchmark::State& state)
{
    // The world is built once per run and not reset between iterations, so later iterations see a
    // more settled scene than early ones.
    RawWorld raw(int(state.range(0)));
    // A substep limit of 0 makes Bullet take exactly one step of the given length. With the
    // default arguments, 0.02 s would be cut to one step of 1/60 s and the rest dropped or carried
    // over.
    for (int i = 0; i < kWarmUpSteps; ++i)
        raw.world.stepSimulation(kStep, 0, kStep);
    for (auto _ : state)
        raw.world.stepSimulation(kStep, 0, kStep);
}

void BM_GlueKitStep(benchmark::State& state)
{
    // Built and warmed up as in the raw benchmark, but the steps go straight to the kit. Comparing
    // this with the manager benchmark on the same count shows what the manager and the write-back
    // add.
    GlueWorld glue(int(state.range(0)));
    for (int i = 0; i < kWarmUpSteps; ++i)
        GlueWorld::KitStep();
    for (auto _ : state)
        GlueWorld::KitStep();
}

void BM_GlueManagerStepWithWriteBack(benchmark::State& state)
{
    GlueWorld glue(int(state.range(0)));
    for (int i = 0; i < kWarmUpSteps; ++i)
        GetPhysicsManager()->Simulate();
    for (auto _ : state)
        GetPhysicsManager()->Simulate();
}

// 1000 static boxes in a 10 x 10 x 10 block; rays from above, each meeting one column.
std::vector<btVector3> RayOrigins()
{
    std::vector<btVector3> origins;
    // The 10,000 origins form a 100 x 100 grid running from -0.2 to 9.106 on x and z. The block
    // spans -0.5 to 9.5, so every ray falls inside it, and from y = 20 it first meets the top face
    // at 9.5.
    for (int i = 0; i < 10000; ++i)
        origins.emplace_back(float(i % 100) * 0.094f - 0.2f, 20.0f, float((i / 100) % 100) * 0.094f - 0.2f);
    return origins;
}

// 1000 static unit boxes in a 10 x 10 x 10 block, in the raw world.
struct RawPosts
{
    // Borrows the world and its box shape, so it must be declared after the RawWorld it uses,
    // which also makes it go first.
    explicit RawPosts(RawWorld& world) : raw(world)
    {
        for (int i = 0; i < 1000; ++i)
        {
            posts.emplace_back(new btCollisionObject());
            posts.back()->setCollisionShape(&raw.box);
            posts.back()->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            // The index is read as decimal digits: post 237 stands at x = 7, y = 2, z = 3.
            // GluePosts uses the same formula, and the two must stay alike for the ray timings to
            // compare.
            posts.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(float(i % 10), float(i / 100), float((i / 10) % 10))));
            raw.world.addCollisionObject(posts.back().get());
        }
        // No step runs before the rays, so the broadphase bounds are brought up to date by hand.
        raw.world.updateAabbs();
    }
    ~RawPosts()
    {
        for (auto& post : posts)
            raw.world.removeCollisionObject(post.get());
    }
    RawWorld& raw;
    std::vector<std::unique_ptr<btCollisionObject>> posts;
};

void BM_RawBulletClosestRays(benchmark::State& state)
{
    RawWorld raw(0);
    RawPosts posts(raw);
    const std::vector<btVector3> origins = RayOrigins();
    int hits = 0;
    for (auto _ : state)
        for (const btVector3& o : origins)
        {
            // The callback remembers the closest hit fraction so far, so each ray needs a fresh
            // one. It takes the same end points as rayTest because it works out the hit point from
            // them.
            btCollisionWorld::ClosestRayResultCallback result(o, o - btVector3(0, 100, 0));
            raw.world.rayTest(o, o - btVector3(0, 100, 0), result);
            hits += result.hasHit() ? 1 : 0;
        }
    // Using the count keeps the compiler from dropping the queries as dead work.
    benchmark::DoNotOptimize(hits);
}

struct GluePosts
{
    GluePosts()
    {
        for (int i = 0; i < 1000; ++i)
        {
            physx::PxRigidStatic* actor =
                GetPhysicsObject()->createRigidStatic(physx::PxTransform(physx::PxVec3(float(i % 10), float(i / 100), float((i / 10) % 10))));
            actor->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *GetFallbackPhysicsMaterial());
            GetPhysicsScene()->addActor(*actor);
            actors.push_back(actor);
        }
    }
    // The scene is shared, so actors left behind would slow or block the queries of later
    // benchmarks.
    ~GluePosts()
    {
        for (physx::PxRigidStatic* actor : actors)
            actor->release();
    }
    std::vector<physx::PxRigidStatic*> actors;
};

// One static actor in the scene made of n unit boxes on a grid, shape by
// shape (each made, then moved), and released: each shape joins the
// compound as one child, and moves alone.
void BM_GlueCompoundBuild(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        physx::PxRigidStatic* actor = GetPhysicsObject()->createRigidStatic(physx::PxTransform(physx::PxVec3(0, 0, 0)));
        // The actor joins the scene while still empty, so every shape is added to an actor that is
        // already in it.
        GetPhysicsScene()->addActor(*actor);
        for (int i = 0; i < count; ++i)
        {
            physx::PxShape* shape = actor->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *GetFallbackPhysicsMaterial(),
                                                       physx::PxTransform(physx::PxVec3(float(i % 100), 0, float(i / 100))));
            // Moved once after it is made, as a collider places its shape.
            shape->setLocalPose(physx::PxTransform(physx::PxVec3(float(i % 100), 0.5f, float(i / 100))));
        }
        // The bounds are read while the actor still exists. The release after it is part of the
        // timed work as well.
        benchmark::DoNotOptimize(actor->getWorldBounds());
        actor->release();
    }
}

void BM_GlueClosestRays(benchmark::State& state)
{
    GluePosts posts;
    const std::vector<btVector3> origins = RayOrigins();
    int hits = 0;
    for (auto _ : state)
        for (const btVector3& o : origins)
        {
            RaycastHit hit;
            // Straight down with a length of 100, the same segment as the raw ray from this
            // origin.
            hits += RaycastClosest(Ray(Vector3f(o.x(), o.y(), o.z()), Vector3f(0, -1, 0)), &hit, -1, 0, 100.0f) ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
}

// Short particle segments just above and into the block's top.
std::vector<RaycastSegmentBatch> Segments()
{
    std::vector<RaycastSegmentBatch> batches(2500);
    for (int i = 0; i < 10000; ++i)
    {
        // Four segments share a batch: segment 4321 goes to batch 1080, lane 1. Its number is kept
        // in index, so a result can be traced back to it.
        RaycastSegmentBatch& b = batches[size_t(i / 4)];
        const int lane = i % 4;
        b.index[lane] = i;
        b.startX[lane] = b.endX[lane] = float(i % 100) * 0.094f - 0.2f;
        b.startZ[lane] = b.endZ[lane] = float((i / 100) % 100) * 0.094f - 0.2f;
        b.startY[lane] = 10.0f;
        // The block's top is at 9.5, so a segment from 10.0 to 9.2 crosses it 0.625 of the way
        // along and every one hits.
        b.endY[lane] = 9.2f;
        b.radius[lane] = 0.05f;
    }
    return batches;
}

void BM_RawBulletSegmentRays(benchmark::State& state)
{
    RawWorld raw(0);
    RawPosts posts(raw);
    const std::vector<RaycastSegmentBatch> batches = Segments();
    int hits = 0;
    for (auto _ : state)
        for (const RaycastSegmentBatch& b : batches)
            for (int lane = 0; lane < 4; ++lane)
            {
                const btVector3 from(b.startX[lane], b.startY[lane], b.startZ[lane]), to(b.endX[lane], b.endY[lane], b.endZ[lane]);
                // Only the end points are used here; the radius stored in the batch plays no part
                // in the raw test.
                btCollisionWorld::ClosestRayResultCallback result(from, to);
                raw.world.rayTest(from, to, result);
                hits += result.hasHit() ? 1 : 0;
            }
    benchmark::DoNotOptimize(hits);
}

void BM_GlueBatchRaycast(benchmark::State& state)
{
    GluePosts posts;
    const std::vector<RaycastSegmentBatch> batches = Segments();
    dynamic_array<RaycastSegmentHit> hits(kMemTempAlloc);
    for (auto _ : state)
    {
        // Cleared once per pass, not per call. A pass makes 40 calls: 39 with 64 batches, or 256
        // segments, and a last one with the 4 batches left over, which is why the count is
        // clamped.
        hits.clear();
        // The particle system hands batches of a few hundred segments.
        for (size_t first = 0; first < batches.size(); first += 64)
            GetIRaycast()->BatchRaycast(&batches[first], int32_t(std::min<size_t>(64, batches.size() - first)), 10000, hits, 0xFFFFFFFFu, true,
                                        256, 0, false);
    }
    benchmark::DoNotOptimize(hits.size());
}

// A native receiver of stay messages, as a script-free game would have.
class BenchContactSink : public Norva::Component
{
    NORVA_DECLARE_OBJECT(BenchContactSink, Norva::Component)
public:
    BenchContactSink(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    uint32_t GetSupportedMessageMask() const override { return 0x200u; }
    static void InitializeClass();
    // One counter for all sinks and for both kinds of message. Only the pile benchmark sets it
    // back to zero.
    static size_t s_Heard;
};

// Adds nothing to Collider but a type of its own, so CreateGameObject can make one by name and the
// benchmark can attach a shape by hand.
class BenchCollider : public Collider
{
    NORVA_DECLARE_OBJECT(BenchCollider, Collider)
public:
    BenchCollider(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
};
} // namespace

NORVA_IMPLEMENT_OBJECT(BenchContactSink)
NORVA_IMPLEMENT_OBJECT_FACTORY(BenchContactSink)
NORVA_IMPLEMENT_OBJECT(BenchCollider)
NORVA_IMPLEMENT_OBJECT_FACTORY(BenchCollider)

namespace
{
size_t BenchContactSink::s_Heard = 0;

void HearContact(BenchContactSink&, MessageData&) { ++BenchContactSink::s_Heard; }

void BenchContactSink::InitializeClass()
{
    // Both stay messages lead to the same handler, so either kind raises s_Heard.
    RegisterMessageHandler<BenchContactSink, &HearContact>(Messages::kOnCollisionStay, Messages::kOnCollisionStay.parameterType);
    RegisterMessageHandler<BenchContactSink, &HearContact>(Messages::kOnTriggerStay, Messages::kOnTriggerStay.parameterType);
}

NativeClassRegistrar s_BenchClasses([] {
    // The names given here are the strings the benchmarks pass to CreateGameObject, so they must
    // match.
    TypeRegistry::RegisterType(MakeTypeDescriptor<BenchContactSink>(2750, "BenchContactSink", "", &BenchContactSink::InitializeClass));
    TypeRegistry::RegisterType(MakeTypeDescriptor<BenchCollider>(2751, "BenchCollider", ""));
});

// These make 100 columns of five. Box 237 is the third in its column, at (10.5, 2.5, 6.0). Boxes
// in a column touch exactly, while columns stand 0.5 apart and do not meet.
constexpr int kPileBoxes = 500;
// The touch flags, moved up eight bits, become the first word of each shape's filter data. A zero
// word there is the variant without reports.
constexpr physx::PxU32 kTouchReports = (physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS | physx::PxPairFlag::eNOTIFY_TOUCH_LOST) << 8;

// Columns of five boxes resting on each other and on the ground.
btVector3 PilePosition(int i) { return btVector3(float(i / 5 % 10) * 1.5f, 0.5f + float(i % 5), float(i / 50) * 1.5f); }

void BM_RawBulletPileWithManifoldWalk(benchmark::State& state)
{
    RawWorld raw(0);
    std::vector<std::unique_ptr<btRigidBody>> pile;
    for (int i = 0; i < kPileBoxes; ++i)
    {
        btVector3 inertia;
        raw.box.calculateLocalInertia(1.0f, inertia);
        pile.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &raw.box, inertia)));
        pile.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), PilePosition(i)));
        pile.back()->setSleepingThresholds(0.1f, 0.1f);
        // A pile at rest would soon fall asleep and cost almost nothing to step. Keeping it awake
        // makes every timed step solve all the contacts; the glue version does the same.
        pile.back()->setActivationState(DISABLE_DEACTIVATION);
        raw.world.addRigidBody(pile.back().get());
    }
    for (int i = 0; i < kWarmUpSteps; ++i)
        raw.world.stepSimulation(kStep, 0, kStep);
    btScalar total = 0.0f;
    for (auto _ : state)
    {
        raw.world.stepSimulation(kStep, 0, kStep);
        // The step creates and removes manifolds, so they are counted afresh after it. A manifold
        // may hold no contact points and then adds nothing to the sum.
        btDispatcher* dispatcher = raw.world.getDispatcher();
        for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
        {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            for (int p = 0; p < manifold->getNumContacts(); ++p)
                total += manifold->getContactPoint(p).getAppliedImpulse();
        }
    }
    benchmark::DoNotOptimize(total);
    // The pile is destroyed before the world, so its bodies must be removed here.
    for (auto& body : pile)
        raw.world.removeRigidBody(body.get());
}

// Argument 1 with contact reports, 0 without (the step and write-back alone).
void BM_GluePileWithContactDelivery(benchmark::State& state)
{
    const physx::PxU32 reports = state.range(0) != 0 ? kTouchReports : 0u;
    GlueWorld glue(0);
    // The ground gets the same word as the boxes, so the bottom contacts are set up like the ones
    // between boxes.
    glue.ground->getShape(0)->setSimulationFilterData(physx::PxFilterData(reports, 0, 0, 0));
    std::vector<std::unique_ptr<Rigidbody>> pile;
    physx::PxPhysics& physics = *GetPhysicsObject();
    for (int i = 0; i < kPileBoxes; ++i)
    {
        const btVector3 p = PilePosition(i);
        auto body = std::make_unique<Rigidbody>();
        body->m_GameObject = CreateGameObject("Box", "Transform", "BenchCollider", "BenchContactSink", nullptr);
        body->m_GameObject->GetTransform()->SetPosition(Vector3f(p.x(), p.y(), p.z()));
        auto* collider = static_cast<Collider*>(body->m_GameObject->QueryComponentByType(TypeOf<BenchCollider>()));
        body->m_Actor = physics.createRigidDynamic(physx::PxTransform(physx::PxVec3(p.x(), p.y(), p.z())));
        body->m_Actor->userData = body.get();
        physx::PxShape* shape = body->m_Actor->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *GetFallbackPhysicsMaterial());
        // Shape and collider are linked both ways and the collider is tied to its body, so a
        // contact between two shapes can be followed to the game object that carries the sink.
        shape->userData = collider;
        shape->setSimulationFilterData(physx::PxFilterData(reports, 0, 0, 0));
        collider->SetShape(shape);
        collider->SetAttachedRigidbody(body.get());
        body->m_Actor->setMass(1.0f);
        body->m_Actor->getKitBody()->setActivationState(DISABLE_DEACTIVATION);
        GetPhysicsScene()->addActor(*body->m_Actor);
        GetPhysicsManager()->GetBodyList(0).push_back(body->m_BodyListNode);
        pile.push_back(std::move(body));
    }
    for (int i = 0; i < kWarmUpSteps; ++i)
        GetPhysicsManager()->Simulate();
    // Drops what was heard during the warm-up, so the counter covers the timed steps only.
    BenchContactSink::s_Heard = 0;
    for (auto _ : state)
        GetPhysicsManager()->Simulate();
    // Each column has five touching pairs, one with the ground and four between boxes, so 500 in
    // the pile. The iteration count is final only after the loop, hence the division here.
    state.counters["messages/step"] = double(BenchContactSink::s_Heard) / double(state.iterations());
    for (auto& body : pile)
    {
        body->m_Actor->release();
        DestroyObjectChecked(body->m_GameObject);
    }
}

// 1000 colliders inside one trigger, each pair wanting stay messages.
struct StayPairs
{
    StayPairs()
    {
        // The holder is never added to the scene, so no step can find these overlaps; the pairs
        // are reported to the manager by hand.
        holder = GetPhysicsObject()->createRigidStatic(physx::PxTransform());
        trigger = Make("Trigger");
        for (int i = 0; i < 1000; ++i)
            others.push_back(Make("Inside"));
        std::vector<physx::PxTriggerPair> found;
        for (Collider* other : others)
        {
            physx::PxTriggerPair pair;
            pair.triggerShape = trigger->GetShape();
            pair.otherShape = other->GetShape();
            pair.status = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND;
            found.push_back(pair);
        }
        GetPhysicsManager()->onTrigger(found.data(), physx::PxU32(found.size()));
        // This first delivery is spent on the newly found pairs, so the timed calls start with
        // pairs that are already inside.
        GetPhysicsManager()->DeliverEvents();
    }
    ~StayPairs()
    {
        // Reset comes while the reported colliders still exist. The holder goes last because it
        // carries the shapes of all of them.
        GetPhysicsManager()->Reset();
        for (GameObject* gameObject : objects)
            DestroyObjectChecked(gameObject);
        holder->release();
    }
    Collider* Make(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", "BenchCollider", "BenchContactSink", nullptr);
        // The trigger is recorded too, so the destructor has 1001 objects to destroy.
        objects.push_back(gameObject);
        auto* collider = static_cast<Collider*>(gameObject->QueryComponentByType(TypeOf<BenchCollider>()));
        physx::PxShape* shape = holder->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *GetFallbackPhysicsMaterial());
        shape->userData = collider;
        collider->SetShape(shape);
        return collider;
    }
    physx::PxRigidStatic* holder;
    Collider* trigger;
    std::vector<Collider*> others;
    std::vector<GameObject*> objects;
};

void BM_GlueTriggerStayDelivery(benchmark::State& state)
{
    StayPairs pairs;
    // Nothing is reported between calls, so the same pairs are still inside each time.
    for (auto _ : state)
        GetPhysicsManager()->DeliverEvents();
    benchmark::DoNotOptimize(BenchContactSink::s_Heard);
}

void BM_PlainTriggerStayLoop(benchmark::State& state)
{
    // The same set-up as the manager's version, though the loop goes past the manager's pairs and
    // sends directly, leaving only the cost of the messages.
    StayPairs pairs;
    for (auto _ : state)
        for (Collider* other : pairs.others)
            PhysicsManager::SendTriggerMessage(*pairs.trigger, *other, Messages::kOnTriggerStay);
    benchmark::DoNotOptimize(BenchContactSink::s_Heard);
}

void BM_GlueEmptySceneStep(benchmark::State& state)
{
    // The scene is empty only because the other glue benchmarks release their actors when they
    // finish.
    for (auto _ : state)
        GetPhysicsManager()->Simulate();
}
} // namespace

BENCHMARK(BM_RawBulletStep)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlueKitStep)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlueManagerStepWithWriteBack)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Stands in for an argument of 0 in the manager benchmark above, timed in nanoseconds.
BENCHMARK(BM_GlueEmptySceneStep)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RawBulletClosestRays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlueClosestRays)->Unit(benchmark::kMillisecond);
// Each count is four times the one before, so a time that grows much more than fourfold means the
// cost per shape rises with the size of the compound.
BENCHMARK(BM_GlueCompoundBuild)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletSegmentRays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlueBatchRaycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletPileWithManifoldWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GluePileWithContactDelivery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlueTriggerStayDelivery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTriggerStayLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    // The types have to be set up before the TypeOf and Produce calls below.
    InitializeEngineTypesForTests();
    CreateJobSystem();
    Object* time = Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread);
    time->Reset();
    time->AwakeAfterLoad(3);
    // The time manager is in its slot before the physics manager is created and woken.
    SetGameManager(kTimeManagerIndex, time);
    Object* manager = Object::Produce(TypeOf<PhysicsManager>(), 0, kMemManager, kCreateOnMainThread);
    manager->Reset();
    SetGameManager(kPhysicsManagerIndex, manager);
    manager->AwakeAfterLoad(0);
    // Takes the benchmark flags out of argc and argv. The benchmarks use the managers and the job
    // system, so they run only after all the set-up above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Tear-down runs in the reverse order. Each slot is cleared before its manager is destroyed,
    // so a lookup cannot return a dead object.
    SetGameManager(kPhysicsManagerIndex, nullptr);
    DestroyObjectChecked(manager);
    SetGameManager(kTimeManagerIndex, nullptr);
    DestroyObjectChecked(time);
    DestroyJobSystem();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
