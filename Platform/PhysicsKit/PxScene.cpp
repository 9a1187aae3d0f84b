// The scene: a Bullet world stepped once per simulate call on the host's
// dispatcher, its pair filter, and the scene and geometry queries.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>
#include <type_traits>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "Platform/PhysicsKit/PxKitInternal.h"

namespace physx
{
namespace
{
// Our pair filter in Bullet's broad phase: the scene's filter shader decides.
struct KitPairFilter : btOverlapFilterCallback
{
    // Bullet asks this when two bounding boxes start to overlap and before it makes the pair, so a
    // false answer means the narrow phase does not see the two objects.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        auto* a = static_cast<btCollisionObject*>(proxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(proxy1->m_clientObject);
        auto* actorA = static_cast<PxRigidActor*>(a->getUserPointer());
        auto* actorB = static_cast<PxRigidActor*>(b->getUserPointer());
        // Installing this callback replaces Bullet's own group and mask test, so that test is
        // repeated here for objects that carry no actor.
        if (actorA == nullptr || actorB == nullptr || scene == nullptr)
            return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                   (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
        return scene->PairCollides(*actorA, *actorB);
    }
    // Borrowed. The PxScene constructor sets it before the filter is given to the pair cache.
    const PxScene* scene = nullptr;
};

btScalar SafeInverse(btScalar v) { return v == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / v; }

// Hands the collision object of every broad-phase leaf a walk reaches to visit.
template<class Visit>
struct LeafVisitor : btDbvt::ICollide
{
    // Only a reference is kept, so the visitor must outlive the walk.
    explicit LeafVisitor(Visit& v) : visit(v) {}
    void Process(const btDbvtNode* leaf) override
    {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        visit(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    Visit& visit;
};

// One query's walk over both broad-phase trees, with its own stack so that
// queries from several threads never share one.
struct RayWalk
{
    // A leaf is reached when the ray meets its bounding box, which is no proof of a hit; visit has
    // to do the exact test. Objects come in tree order, not by distance.
    template<class Visit>
    static void Run(btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to, Visit& visit)
    {
        LeafVisitor<Visit> policy(visit);
        btVector3 direction = to - from;
        const btScalar length = direction.length();
        // Written as a negation so that a length that is not a number is refused along with zero,
        // before the division below.
        if (!(length > 0.0f))
            return;
        direction /= length;
        const btVector3 inverse(SafeInverse(direction[0]), SafeInverse(direction[1]), SafeInverse(direction[2]));
        // 1 for an axis the ray runs down in the negative direction. The walk uses it to pick
        // which of a box's two faces on that axis is met first.
        unsigned int signs[3] = {inverse[0] < 0.0f, inverse[1] < 0.0f, inverse[2] < 0.0f};
        btAlignedObjectArray<const btDbvtNode*> stack;
        // Bullet keeps its objects in two trees, and an object may sit in either one, so both are
        // walked. The two zero vectors leave the node boxes ungrown because a ray has no
        // thickness.
        for (btDbvt& tree : broadphase.m_sets)
            tree.rayTestInternal(tree.m_root, from, to, inverse, signs, length, btVector3(0, 0, 0), btVector3(0, 0, 0), stack, policy);
    }
};

// Whatever is not static counts as dynamic here.
bool WantedByFlags(const PxRigidActor& actor, PxQueryFlags flags)
{
    return actor.getType() == PxActorType::eRIGID_STATIC ? (flags & PxQueryFlag::eSTATIC) != 0 : (flags & PxQueryFlag::eDYNAMIC) != 0;
}

// Strictly closer, so of two hits at the same distance the first one found stays.
bool Closer(const PxRaycastHit& a, const PxRaycastHit& b) { return a.distance < b.distance; }
// Overlaps have no distance to compare, so a later blocking overlap replaces the earlier one.
bool Closer(const PxOverlapHit&, const PxOverlapHit&) { return true; }

// One actor's query shapes through a query: the prefilter, the shape's own
// test (which fills the hit and answers whether there is one), the
// postfilter, and the hit kept as the closest block or handed over as a
// touch. False once the query is to stop.
template<class HitType, class ShapeTest>
bool QueryActorShapes(const PxRigidActor& actor, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, PxHitFlags hitFlags,
                      PxHitCallback<HitType>& hitCall, bool& touched, ShapeTest&& test)
{
    // An unwanted actor is passed over with true, because false would end the whole query and not
    // just this actor.
    if (!WantedByFlags(actor, filterData.flags))
        return true;
    for (PxU32 i = 0; i < actor.getNbShapes(); ++i)
    {
        const PxShape& shape = *actor.getShape(i);
        if ((shape.getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0)
            continue;
        // Without a prefilter every query shape counts as a block.
        PxQueryHitType::Enum type = PxQueryHitType::eBLOCK;
        // A fresh copy for each shape, so nothing the prefilter does to the flags carries over to
        // the next shape.
        PxHitFlags flags = hitFlags;
        if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePREFILTER) != 0)
            type = filterCall->preFilter(filterData.data, &shape, &actor, flags);
        if (type == PxQueryHitType::eNONE)
            continue;
        HitType hit;
        if (!test(shape, flags, hit))
            continue;
        // Runs only for shapes that were really hit, and its answer replaces the prefilter's. A
        // hit it turns into eNONE matches neither branch below and is dropped.
        if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePOSTFILTER) != 0)
            type = filterCall->postFilter(filterData.data, hit);
        if (type == PxQueryHitType::eBLOCK)
        {
            if (!hitCall.hasBlock || Closer(hit, hitCall.block))
            {
                hitCall.block = hit;
                hitCall.hasBlock = true;
            }
            // Any block will do for this kind of query, so the search ends at the first one, which
            // need not be the closest.
            if ((filterData.flags & PxQueryFlag::eANY_HIT) != 0)
                return false;
        }
        else if (type == PxQueryHitType::eTOUCH && hitCall.touches != nullptr && hitCall.maxNbTouches > 0)
        {
            // Recorded apart from nbTouches, which goes back to 0 at each handover and so cannot
            // tell at the end whether anything was touched.
            touched = true;
            hitCall.touches[hitCall.nbTouches++] = hit;
            // A full buffer is handed over at once and reused, so the write above stays in range.
            // With room for 4, the fourth touch triggers processTouches with 4 and the fifth lands
            // in slot 0 again.
            if (hitCall.nbTouches == hitCall.maxNbTouches)
            {
                const bool more = hitCall.processTouches(hitCall.touches, hitCall.nbTouches);
                hitCall.nbTouches = 0;
                if (!more)
                    return false;
            }
        }
    }
    return true;
}

// Ray against a box or sphere in its own frame: exact, and distance 0 when
// the ray starts inside.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, btScalar maxDist, btScalar& t, btVector3& normal)
{
    // Each axis cuts the ray to the stretch between two faces; enter is the latest entry so far
    // and exit the earliest way out. For half extents of 1, origin (-3,0,0) and direction (1,0,0),
    // the x axis gives 2 and 4, y and z leave them alone, and the hit is at 2 with normal
    // (-1,0,0).
    btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to these faces never crosses them: it misses if it starts outside them,
        // and otherwise this axis sets no limit. Dividing by the zero component is avoided as
        // well.
        if (d[i] == 0.0f)
        {
            if (o[i] < -h[i] || o[i] > h[i])
                return false;
            continue;
        }
        btScalar t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter)
        {
            enter = t0;
            axis = i;
        }
        exit = std::min(exit, t1);
        // The ray has left one pair of faces before entering another, so it passes the box by.
        if (enter > exit)
            return false;
    }
    // The box lies wholly behind the origin, or its near face is out of range.
    if (exit < 0.0f || enter > maxDist)
        return false;
    // The origin is inside the box or on its surface. No face was crossed, so the normal simply
    // points back along the ray.
    if (enter <= 0.0f || axis < 0)
    {
        t = 0.0f;
        normal = -d;
        return true;
    }
    t = enter;
    normal = btVector3(0, 0, 0);
    // The face that was entered looks against the ray, hence the opposite sign of the direction on
    // that axis.
    normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

// Solves the quadratic for a ray of unit direction and takes the nearer root. With origin
// (0,0,-5), direction (0,0,1) and radius 2, b is -5, c is 21 and the discriminant 4, so t is 3 and
// the normal (0,0,-1).
bool RaySphere(const btVector3& o, const btVector3& d, btScalar r, btScalar maxDist, btScalar& t, btVector3& normal)
{
    const btScalar b = o.dot(d);
    const btScalar c = o.dot(o) - r * r;
    if (c <= 0.0f)
    {
        t = 0.0f;
        normal = -d;
        return true;
    }
    // The origin is outside by now, and a positive b means the ray heads away from the centre.
    if (b > 0.0f)
        return false;
    const btScalar discriminant = b * b - c;
    if (discriminant < 0.0f)
        return false;
    t = -b - std::sqrt(discriminant);
    if (t > maxDist)
        return false;
    normal = (o + d * t) / r;
    return true;
}

// Keeps the closest hit of a single-object ray test. A shape may report several hits, and each one
// accepted shortens the ray for those that follow.
struct SingleRayResult : btCollisionWorld::RayResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = result.m_hitNormalLocal;
        (void)normalInWorldSpace; // rayTestSingle reports world normals for every shape we use
        // Bullet passes no shape info for convex shapes, so the pointer must be checked; -1 then
        // stands for no triangle.
        triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return result.m_hitFraction;
    }
    btVector3 normal;
    int triangle = -1;
};
} // namespace

namespace
{
// The index of the compound child a contact's side lies in, or -1 when that
// side is no compound's child. The wrappers nest from the object (no
// parent) through the compound's child down to a triangle of a mesh child.
int CompoundChildIndex(const btCollisionObjectWrapper* wrapper)
{
    if (wrapper == nullptr)
        return -1;
    const btCollisionObjectWrapper* child = wrapper;
    // Climbs until the parent is the object's own wrapper. From a triangle of a mesh child this
    // goes up one step to the child; a convex child is there already.
    while (child->m_parent != nullptr && child->m_parent->m_parent != nullptr)
        child = child->m_parent;
    // Turns away a plain object, which has no parent, and a triangle of a mesh that is the
    // object's whole shape, whose parent is no compound.
    if (child->m_parent == nullptr || child->m_parent->getCollisionShape() == nullptr || !child->m_parent->getCollisionShape()->isCompound())
        return -1;
    return child->m_index;
}

// The shape of its actor that a contact's side names, null when none does.
const PxShape* ShapeOfSide(const btCollisionObjectWrapper* wrapper, int part)
{
    const PxRigidActor* actor = wrapper != nullptr ? ActorOfKitObject(wrapper->getCollisionObject()) : nullptr;
    return actor != nullptr ? actor->ShapeOfPart(part) : nullptr;
}

// Bullet's points carry a compound child's index, but a triangle-mesh
// child's carry the triangle's instead: every point of a compound gets its
// child's index as its part, so that events and the solver see the shape
// that touched, and the triangle stays the point's face. The point is solved
// with the materials of the two shapes that touched, each shape of a
// compound keeping its own.
bool NameCompoundChild(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int, const btCollisionObjectWrapper* wrapper1, int, int)
{
    // The part ids come first because the shape lookups below read them.
    point.m_partId0 = CompoundChildIndex(wrapper0);
    point.m_partId1 = CompoundChildIndex(wrapper1);
    const PxShape* shape0 = ShapeOfSide(wrapper0, point.m_partId0);
    const PxShape* shape1 = ShapeOfSide(wrapper1, point.m_partId1);
    const PxMaterial* material0 = shape0 != nullptr ? shape0->getMaterial() : nullptr;
    const PxMaterial* material1 = shape1 != nullptr ? shape1->getMaterial() : nullptr;
    // If either side has no known material, the friction and restitution Bullet worked out for the
    // point stay as they are.
    if (material0 != nullptr && material1 != nullptr)
    {
        point.m_combinedFriction = CombinedFriction(*material0, *material1);
        point.m_combinedRestitution = CombinedRestitution(*material0, *material1);
    }
    return false;
}

// Bullet decides about pushing back per body, but a trigger is a shape: an
// actor with solid shapes and a trigger keeps its solid contacts while the
// trigger's own contacts (one manifold per child pair) are left out of the
// solve. They stay in the dispatcher, so the trigger is still heard.
bool ManifoldTouchesTrigger(const btPersistentManifold& manifold)
{
    // The shapes are read from a contact point, so an empty manifold cannot be judged. It has
    // nothing to solve either way.
    if (manifold.getNumContacts() == 0)
        return false;
    const PxRigidActor* actor0 = ActorOfKitObject(manifold.getBody0());
    const PxRigidActor* actor1 = ActorOfKitObject(manifold.getBody1());
    if (actor0 == nullptr || actor1 == nullptr)
        return false;
    // One point is enough: all points of a manifold belong to the same pair of children.
    const btManifoldPoint& first = manifold.getContactPoint(0);
    const PxShape* shape0 = actor0->ShapeOfPart(first.m_partId0);
    const PxShape* shape1 = actor1->ShapeOfPart(first.m_partId1);
    // A trigger on either side takes the manifold out of the solve.
    const PxU32 flags = (shape0 != nullptr ? shape0->getFlags() : 0u) | (shape1 != nullptr ? shape1->getFlags() : 0u);
    return (flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
}

// Filters the manifolds on their way into Bullet's solver and changes nothing else. The list is a
// member, so two solveGroup calls on one solver must not overlap.
class KitTriggerAwareSolver : public btSequentialImpulseConstraintSolver
{
public:
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                        btDispatcher* dispatcher) override
    {
        // Clearing keeps the capacity, so later groups seldom need to allocate.
        m_Solid.clear();
        for (int i = 0; i < numManifolds; ++i)
            if (!ManifoldTouchesTrigger(*manifolds[i]))
                m_Solid.push_back(manifolds[i]);
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, m_Solid.empty() ? nullptr : m_Solid.data(), int(m_Solid.size()),
                                                               constraints, numConstraints, info, debugDrawer, dispatcher);
    }

private:
    std::vector<btPersistentManifold*> m_Solid;
};
} // namespace

// The order of the members matters: the dispatcher takes the configuration's address while it is
// built, so the configuration must be declared first and is destroyed after it. The world only
// borrows these parts.
struct PxScene::KitParts
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    KitTriggerAwareSolver solver;
    KitPairFilter filter;
};

// The parts must exist before the world built on them, and the world before the setters at the
// end, which write straight into it.
PxScene::PxScene(const PxSceneDesc& desc)
{
    m_Kit = KitNew<KitParts>();
    m_Events = CreateEventParts();
    m_Kit->filter.scene = this;
    m_World = new btDiscreteDynamicsWorld(&m_Kit->dispatcher, &m_Kit->broadphase, &m_Kit->solver, &m_Kit->configuration);
    m_World->getPairCache()->setOverlapFilterCallback(&m_Kit->filter);
    // One global for the whole process, shared by all scenes. The function keeps no state, so
    // setting it again for each scene does no harm. Bullet calls it only for contacts where an
    // object carries the custom material callback flag.
    gContactAddedCallback = &NameCompoundChild;
    m_FilterShader = desc.filterShader;
    m_TaskManager.dispatcher = desc.cpuDispatcher;
    m_StepTask.scene = this;
    m_Flags = desc.flags;
    setGravity(desc.gravity);
    setBounceThresholdVelocity(desc.bounceThresholdVelocity);
    // Bodies fall asleep once they have been still for the wake counter's time.
    gDeactivationTime = desc.wakeCounterResetValue;
}

// Takes things down in the reverse order of their dependence: the running step, constraints, event
// parts, objects, the world, and last the parts the world points to.
PxScene::~PxScene()
{
    // Waits for a step still under way, so no worker is inside the world while it is taken apart.
    fetchResults(true);
    // Counting down keeps the remaining indexes valid as entries go. Constraints leave before the
    // bodies they refer to, and are only removed, not deleted.
    for (int i = m_World->getNumConstraints() - 1; i >= 0; --i)
        m_World->removeConstraint(m_World->getConstraint(i));
    DestroyEventParts(m_Events);
    m_Events = nullptr;
    for (int i = m_World->getNumCollisionObjects() - 1; i >= 0; --i)
    {
        btCollisionObject* object = m_World->getCollisionObjectArray()[i];
        m_World->removeCollisionObject(object);
        // The actor is unlinked, not destroyed, so it does not keep a pointer to a scene that is
        // gone.
        if (auto* actor = static_cast<PxRigidActor*>(object->getUserPointer()))
            actor->m_Scene = nullptr;
    }
    // Must come before the parts are deleted, since the world's destructor still uses its
    // dispatcher and broad phase.
    delete m_World;
    KitDelete(m_Kit);
}

void PxScene::release()
{
    // The scene is gone after this call, so no member may be used past it.
    KitDelete(this);
}

void PxScene::setGravity(const PxVec3& gravity)
{
    // An infinite or undefined component would spread into every body it moves, so the call is
    // refused and the old gravity stays.
    if (!(std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z)))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxScene::setGravity: gravity is not valid.");
        return;
    }
    m_World->setGravity(ToKit(gravity));
}

void PxScene::setBounceThresholdVelocity(PxReal velocity)
{
    if (!(std::isfinite(velocity) && velocity >= 0.0f))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxScene::setBounceThresholdVelocity: the velocity must be non-negative.");
        return;
    }
    m_BounceThreshold = velocity;
    // Contacts that close more slowly than this get no bounce from Bullet's solver, which lets
    // resting bodies settle.
    m_World->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

PxVec3 PxScene::getGravity() const { return FromKit(m_World->getGravity()); }

// Dynamic actors have to go in as rigid bodies, or Bullet would not integrate them or give them
// the world's gravity. Static ones go in as plain collision objects whose mask leaves out other
// statics.
void AddToKitWorld(btDiscreteDynamicsWorld& world, PxRigidActor& actor)
{
    btCollisionObject* object = actor.getKitObject();
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
        world.addRigidBody(static_cast<PxRigidDynamic&>(actor).getKitBody());
    else
        world.addCollisionObject(object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// Takes the same branch as AddToKitWorld, so that a rigid body also leaves the world's own list of
// bodies.
void RemoveFromKitWorld(btDiscreteDynamicsWorld& world, PxRigidActor& actor)
{
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
        world.removeRigidBody(static_cast<PxRigidDynamic&>(actor).getKitBody());
    else
        world.removeCollisionObject(actor.getKitObject());
}

void PxScene::addActor(PxRigidActor& actor)
{
    if (actor.m_Scene != nullptr || isSimulating())
    {
        KitError(eINVALID_OPERATION, __FILE__, __LINE__, "PxScene::addActor: the actor is in a scene already, or the scene is simulating.");
        return;
    }
    actor.m_Scene = this;
    (actor.getType() == PxActorType::eRIGID_DYNAMIC ? m_NbDynamic : m_NbStatic) += 1;
    // An actor without shapes belongs to the scene and is counted, but has nothing to collide with
    // and stays out of the Bullet world.
    if (actor.getNbShapes() > 0)
        AddToKitWorld(*m_World, actor);
}

void PxScene::removeActor(PxRigidActor& actor)
{
    if (actor.m_Scene != this)
        return;
    // Called while the actor is still linked to this scene and before its object is taken out of
    // the world.
    NoteRemovedShapes(actor);
    // Bullet sets this handle when an object enters the world, so null marks an actor that was
    // never put in, such as one without shapes.
    if (actor.getKitObject()->getBroadphaseHandle() != nullptr)
        RemoveFromKitWorld(*m_World, actor);
    (actor.getType() == PxActorType::eRIGID_DYNAMIC ? m_NbDynamic : m_NbStatic) -= 1;
    actor.m_Scene = nullptr;
}

// Adds up the counters that addActor and removeActor keep, so actors without shapes are included.
PxU32 PxScene::getNbActors(PxU32 selection) const
{
    PxU32 count = 0;
    if ((selection & PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0)
        count += m_NbDynamic;
    if ((selection & PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        count += m_NbStatic;
    return count;
}

void PxScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats.nbDynamicBodies = m_NbDynamic;
    stats.nbStaticBodies = m_NbStatic;
    // Counted afresh by walking the world's objects, so the cost grows with their number. Sleeping
    // bodies are left out.
    stats.nbActiveDynamicBodies = 0;
    for (int i = 0; i < m_World->getNumCollisionObjects(); ++i)
    {
        const btCollisionObject* object = m_World->getCollisionObjectArray()[i];
        if (!object->isStaticObject() && object->isActive())
            ++stats.nbActiveDynamicBodies;
    }
}

// Bullet pairs whole objects, so one accepted pair of shapes lets both actors through. Actors with
// 3 and 4 shapes cost at most 12 shader calls, and an actor without shapes collides with nothing.
bool PxScene::PairCollides(const PxRigidActor& a, const PxRigidActor& b) const
{
    if (a.getType() == PxActorType::eRIGID_STATIC && b.getType() == PxActorType::eRIGID_STATIC)
        return false;
    const PxFilterObjectAttributes attributesA = a.getFilterAttributes();
    const PxFilterObjectAttributes attributesB = b.getFilterAttributes();
    for (PxU32 i = 0; i < a.getNbShapes(); ++i)
    {
        for (PxU32 j = 0; j < b.getNbShapes(); ++j)
        {
            // Reset for each pair because the shader writes to it. Only the returned answer counts
            // here.
            PxPairFlags flags = 0;
            const PxFilterFlags answer =
                m_FilterShader(attributesA, a.getShape(i)->getSimulationFilterData(), attributesB, b.getShape(j)->getSimulationFilterData(), flags, nullptr, 0);
            if ((answer & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0)
                return true;
        }
    }
    return false;
}

// --- stepping ---
namespace
{
// Compared with all dynamic actors in the scene, sleeping ones included: 128 still step on the
// calling thread, 129 go to the dispatcher if there is one.
constexpr PxU32 kStepHereBodies = 128;
} // namespace

void PxScene::SceneTaskManager::submitTask(PxBaseTask& task)
{
    if (dispatcher != nullptr && !runHere)
    {
        dispatcher->submitTask(task);
        return;
    }
    // Does what a worker would do, in the same order: run, then release, which lets the
    // continuation proceed. All of it happens before submitTask returns.
    task.run();
    task.release();
}

void PxScene::StepTask::run()
{
    // One step of exactly the given time: no sub-steps, no leftover.
    scene->m_World->stepSimulation(scene->m_StepTime, 0, scene->m_StepTime);
    // Must stay last. It pairs with the acquire loads in fetchResults, so a thread that sees true
    // also sees everything the step wrote.
    scene->m_StepDone.store(true, std::memory_order_release);
}

void PxScene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (isSimulating())
    {
        KitError(eINVALID_OPERATION, __FILE__, __LINE__, "PxScene::simulate: the previous step has not been fetched.");
        return;
    }
    if (!(std::isfinite(elapsedTime) && elapsedTime > 0.0f))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxScene::simulate: the elapsed time must be positive.");
        return;
    }
    m_StepTime = elapsedTime;
    // A world of few moving bodies steps on the calling thread: handing its
    // step to a worker and back costs about as much as the step itself.
    m_TaskManager.runHere = m_NbDynamic <= kStepHereBodies;
    // Still on the calling thread, before the step can have begun.
    BeforeStep(elapsedTime);
    // Cleared before the task is let go. A step run on this thread finishes inside
    // removeReference, and clearing the flag later would wipe out its result and leave
    // fetchResults waiting forever.
    m_StepDone.store(false, std::memory_order_release);
    m_Simulating.store(true, std::memory_order_release);
    m_StepTask.setContinuation(m_TaskManager, completionTask);
    // Dropping this reference is what submits the task. The step may be running or already
    // finished from here on, so all its inputs have to be set above.
    m_StepTask.removeReference();
}

bool PxScene::fetchResults(bool block)
{
    // With no step pending there is nothing to wait for, and this counts as success. The
    // destructor relies on that.
    if (!isSimulating())
        return true;
    if (!m_StepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        while (!m_StepDone.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
    // Cleared before the events go out, so the step already counts as fetched while they are
    // reported.
    m_Simulating.store(false, std::memory_order_release);
    ReportEvents();
    return true;
}

// --- queries ---
PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxShape& shape, const PxTransform& pose, PxReal maxDist,
                               PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* hit)
{
    // The negated comparison also refuses a distance that is not a number. However large maxHits
    // is, at most one hit is written.
    if (maxHits == 0 || hit == nullptr || !(maxDist >= 0.0f))
        return 0;
    const btTransform world = ToKit(pose);
    const btTransform inverse = world.inverse();
    const btVector3 o = ToKit(origin), d = ToKit(unitDir);
    // The ray is moved into the shape's frame. The pose only turns and shifts, so a distance found
    // there holds in the world too; the direction is turned but not shifted.
    const btVector3 localOrigin = inverse * o;
    const btVector3 localDir = inverse.getBasis() * d;
    const PxGeometry& g = shape.getGeometry();
    btScalar t = 0.0f;
    btVector3 normal;
    bool found = false;
    switch (g.type)
    {
    case PxGeometryType::eBOX: found = RayBox(localOrigin, localDir, ToKit(g.halfExtents), maxDist, t, normal); break;
    case PxGeometryType::eSPHERE: found = RaySphere(localOrigin, localDir, g.radius, maxDist, t, normal); break;
    case PxGeometryType::ePLANE:
        // The plane faces along its local x axis and everything at or below x = 0 is solid, so an
        // origin there is a hit at distance 0. From x = 4 with a direction of -0.5 along x, the
        // distance is 8.
        if (localOrigin.x() <= 0.0f)
        {
            found = true;
            t = 0.0f;
            normal = -localDir;
        }
        else if (localDir.x() < 0.0f)
        {
            t = -localOrigin.x() / localDir.x();
            found = t <= maxDist;
            normal = btVector3(1, 0, 0);
        }
        break;
    default:
    {
        // Bullet's own tests for the other shapes; the ray is kept to a
        // length its fractions resolve.
        const btScalar length = std::min(maxDist, btScalar(1e7f));
        SingleRayResult result;
        // Triangles seen from behind are skipped unless the caller asks for both sides.
        if ((hitFlags & PxHitFlag::eMESH_BOTH_SIDES) == 0)
            result.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
        btTransform from(btQuaternion::getIdentity(), o), to(btQuaternion::getIdentity(), o + d * length);
        // The actor's object is only named in the result; shape and pose are the ones given.
        btCollisionWorld::rayTestSingle(from, to, shape.getActor()->getKitObject(), shape.getKitShape(), world, result);
        if (!result.hasHit())
            return 0;
        // Bullet answers with a fraction of the ray: 0.25 of a length of 40 is a distance of 10.
        t = result.m_closestHitFraction * length;
        hit->actor = shape.getActor();
        hit->shape = const_cast<PxShape*>(&shape);
        hit->distance = t;
        hit->position = FromKit(o + d * t);
        btVector3 n = result.normal;
        // A zero normal is passed on as it is, since normalizing it would divide by zero.
        if (n.length2() > 0.0f)
            n.normalize();
        hit->normal = FromKit(n);
        // Only a triangle mesh has a face to name; for other shapes all bits are set to say there
        // is none.
        hit->faceIndex = g.type == PxGeometryType::eTRIANGLEMESH && result.triangle >= 0 ? PxU32(result.triangle) : 0xFFFFFFFFu;
        hit->u = hit->v = 0.0f;
        return 1;
    }
    }
    if (!found)
        return 0;
    hit->actor = shape.getActor();
    hit->shape = const_cast<PxShape*>(&shape);
    hit->distance = t;
    hit->position = FromKit(o + d * t);
    // The box, sphere and plane normals are in the shape's frame and are turned back here. The
    // default case above returns earlier because its normals are in world space already.
    hit->normal = FromKit(world.getBasis() * normal);
    hit->faceIndex = 0xFFFFFFFFu;
    hit->u = hit->v = 0.0f;
    return 1;
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxShape& shape, const PxTransform& pose, float inflation)
{
    btVector3 minimum, maximum;
    shape.getKitShape()->getAabb(ToKit(pose), minimum, maximum);
    const btVector3 centre = 0.5f * (minimum + maximum), extents = 0.5f * (maximum - minimum) * inflation;
    PxBounds3 b;
    b.minimum = FromKit(centre - extents);
    b.maximum = FromKit(centre + extents);
    return b;
}

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxHitFlags hitFlags,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    const btVector3 o = ToKit(origin), d = ToKit(unitDir);
    // The direction must already be of unit length, within 0.001 on its square, because hit
    // distances are measured along it. Bad input returns before finalizeQuery is called.
    if (!(distance > 0.0f) || !std::isfinite(o.length2()) || !(std::fabs(d.length2() - 1.0f) < 1e-3f))
        return false;
    // A ray longer than the scene ends where the scene does: Bullet's walk
    // works in fractions of the ray, which an endless ray would flatten.
    btVector3 sceneMin, sceneMax;
    m_Kit->broadphase.getBroadphaseAabb(sceneMin, sceneMax);
    btScalar reach = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three low bits choose the larger or smaller bound per axis: corner 5 takes the
        // largest x, the smallest y and the largest z.
        const btVector3 c((corner & 1) ? sceneMax.x() : sceneMin.x(), (corner & 2) ? sceneMax.y() : sceneMin.y(), (corner & 4) ? sceneMax.z() : sceneMin.z());
        reach = std::max(reach, (c - o).length());
    }
    // The farthest corner plus 1 is enough to pass everything. If that corner is 200 away, a
    // request for 1e30 becomes 201.
    const btScalar length = std::min(btScalar(distance), reach + 1.0f);
    bool stop = false;
    bool touched = false;
    auto visit = [&](btCollisionObject* object) {
        auto* actor = static_cast<PxRigidActor*>(object->getUserPointer());
        // The tree walk cannot be broken off, so once the query is to stop the remaining leaves
        // are just ignored.
        if (stop || actor == nullptr)
            return;
        stop = !QueryActorShapes(*actor, filterData, filterCall, hitFlags, hitCall, touched, [&](const PxShape& shape, PxHitFlags flags, PxRaycastHit& hit) {
            // Once something blocks, later shapes are tested only as far as that block. This saves
            // work and keeps out touches that lie behind it.
            const btScalar reachHere = hitCall.hasBlock ? std::min(length, btScalar(hitCall.block.distance)) : length;
            return PxGeometryQuery::raycast(origin, unitDir, shape, PxShapeGlobalPose(shape, *actor), reachHere, flags, 1, &hit) != 0;
        });
    };
    RayWalk::Run(m_Kit->broadphase, o, o + d * length, visit);
    // Touches beyond the closest blocking hit do not count.
    if (hitCall.hasBlock && hitCall.nbTouches > 0)
    {
        // Touches found before the block may still lie beyond it. The kept ones move to the front
        // in place, which is sound because kept never passes i; a touch at exactly the block's
        // distance stays.
        PxU32 kept = 0;
        for (PxU32 i = 0; i < hitCall.nbTouches; ++i)
            if (hitCall.touches[i].distance <= hitCall.block.distance)
                hitCall.touches[kept++] = hitCall.touches[i];
        hitCall.nbTouches = kept;
    }
    // Hands over the last, partly filled buffer. The full ones went out during the walk.
    if (hitCall.nbTouches > 0)
    {
        hitCall.processTouches(hitCall.touches, hitCall.nbTouches);
        hitCall.nbTouches = 0;
    }
    hitCall.finalizeQuery();
    return hitCall.hasBlock || touched;
}

template<class Visit>
void PxScene::VisitBroadphaseBox(const PxVec3& minimum, const PxVec3& maximum, PxQueryFlags flags, Visit&& visit) const
{
    // Visit is deduced as a reference type when a named lambda is passed, so the reference is
    // stripped to get the plain type that LeafVisitor expects.
    LeafVisitor<std::remove_reference_t<Visit>> policy(visit);
    (void)flags;
    const btDbvtVolume volume = btDbvtVolume::FromMM(ToKit(minimum), ToKit(maximum));
    for (const btDbvt& tree : m_Kit->broadphase.m_sets)
        tree.collideTV(tree.m_root, volume, policy);
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                      PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (geometry.type != PxGeometryType::eBOX)
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxScene::overlap: only box queries are supported.");
        return false;
    }
    // Made for this query alone and freed after the walk. The visitor below uses it through box,
    // so it must live until then.
    btCollisionShape* queryShape = CreateKitShape(geometry);
    if (queryShape == nullptr)
        return false;
    auto* box = static_cast<btBoxShape*>(queryShape);
    const btTransform queryPose = ToKit(pose);
    btVector3 boxMin, boxMax;
    box->getAabb(queryPose, boxMin, boxMax);
    bool stop = false;
    bool touched = false;
    auto visit = [&](btCollisionObject* object) {
        auto* actor = static_cast<PxRigidActor*>(object->getUserPointer());
        if (stop || actor == nullptr)
            return;
        stop = !QueryActorShapes(*actor, filterData, filterCall, 0, hitCall, touched, [&](const PxShape& shape, PxHitFlags, PxOverlapHit& hit) {
            const btTransform shapePose = ToKit(PxShapeGlobalPose(shape, *actor));
            btVector3 shapeMin, shapeMax;
            shape.getKitShape()->getAabb(shapePose, shapeMin, shapeMax);
            // A cheap test first. The broad-phase box covers the whole actor, so a single shape of
            // it may be far from the query box.
            if (!TestAabbAgainstAabb2(boxMin, boxMax, shapeMin, shapeMax))
                return false;
            // Shapes that are neither convex nor a plane, such as triangle meshes, count as
            // overlapping as soon as the bounds meet.
            bool overlaps = true;
            if (shape.getKitShape()->isConvex())
            {
                btGjkEpaSolver2::sResults results;
                // Distance returns true when the shapes are apart. False may also mean the solver
                // failed, so the status has to say penetrating before it counts as an overlap.
                overlaps = !btGjkEpaSolver2::Distance(box, queryPose, static_cast<const btConvexShape*>(shape.getKitShape()), shapePose,
                                                      btVector3(1, 0, 0), results) &&
                           results.status == btGjkEpaSolver2::sResults::Penetrating;
            }
            else if (shape.getGeometryType() == PxGeometryType::ePLANE)
            {
                const btVector3 normal = shapePose.getBasis().getColumn(0);
                // The plane's inward direction is turned into the box's frame to find the corner
                // that reaches deepest. For a level plane at height 0 and a box of half height 1,
                // a centre at 0.8 puts that corner at -0.2, an overlap; a centre at 1.2 puts it at
                // 0.2, none.
                const btVector3 local = queryPose.getBasis().transpose() * -normal;
                const btVector3 deepest = box->localGetSupportingVertex(local);
                overlaps = normal.dot(queryPose * deepest - shapePose.getOrigin()) <= 0.0f;
            }
            // Filled in either way, but the caller drops the hit when the answer is false.
            hit.actor = actor;
            hit.shape = const_cast<PxShape*>(&shape);
            return overlaps;
        });
    };
    VisitBroadphaseBox(FromKit(boxMin), FromKit(boxMax), filterData.flags, visit);
    KitDeleteBullet(queryShape);
    // Overlaps have no distance, so unlike in raycast no touch is discarded because of a block.
    if (hitCall.nbTouches > 0)
    {
        hitCall.processTouches(hitCall.touches, hitCall.nbTouches);
        hitCall.nbTouches = 0;
    }
    hitCall.finalizeQuery();
    return hitCall.hasAnyHits();
}
} // namespace physx
