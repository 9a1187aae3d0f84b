/*
 * Implements the physx interface on top of Bullet: materials, shapes and actors hold the kit's own
 * values and drive the Bullet objects behind them. PxCreateFoundation has to come first, since it
 * routes Bullet's memory to the host allocator and installs the friction and restitution
 * callbacks; PxCreatePhysics then asks for that same foundation. An actor owns its shapes, one
 * Bullet object and one compound, and a changed shape tells its actor, which edits the compound in
 * place or rebuilds it in ShapesChanged. A dynamic actor's Bullet body sits at the centre of mass,
 * so poses crossing between actor and body go through the mass frame or its inverse.
 */
#include "Platform/PhysicsKit/PxPhysicsKit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <atomic>
#include <new>
#include <thread>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "Platform/PhysicsKit/PxKitInternal.h"

namespace physx
{
// Friction is solved with one coefficient per contact, the dynamic one; a material's static
// friction plays no part here.
PxReal CombinedFriction(const PxMaterial& a, const PxMaterial& b)
{
    return PxMaterial::combine(a.getDynamicFriction(), b.getDynamicFriction(), a.getFrictionCombineMode(), b.getFrictionCombineMode());
}

PxReal CombinedRestitution(const PxMaterial& a, const PxMaterial& b)
{
    return PxMaterial::combine(a.getRestitution(), b.getRestitution(), a.getRestitutionCombineMode(), b.getRestitutionCombineMode());
}

namespace
{
PxFoundation* s_Foundation = nullptr;
PxPhysics* s_Physics = nullptr;
// Stays set after the foundation goes: Bullet memory handed out through it
// must come back through it.
PxAllocatorCallback* s_Allocator = nullptr;

void* KitAlignedAlloc(size_t size, int alignment)
{
    (void)alignment; // the host allocator aligns to 16, all Bullet asks for
    // Without an allocator the memory comes from global new, which throws on failure; the host's
    // allocator may return null instead, which KitAllocate checks for.
    return s_Allocator != nullptr ? s_Allocator->allocate(size, "Bullet", __FILE__, __LINE__) : ::operator new(size);
}
// Null is accepted, so callers can hand back a pointer without testing it first.
void KitAlignedFree(void* memory)
{
    if (memory == nullptr)
        return;
    if (s_Allocator != nullptr)
        s_Allocator->deallocate(memory);
    else
        ::operator delete(memory);
}
// Bullet has separate hooks for plain and aligned memory. Both end in the same pair of functions,
// so a block is freed the way it was allocated.
void* KitAlloc(size_t size) { return KitAlignedAlloc(size, 16); }
void KitFree(void* memory) { KitAlignedFree(memory); }

const PxRigidActor* ActorOf(const btCollisionObject* object) { return ActorOfKitObject(object); }

// Serials start at 1, so a shape is not numbered 0. Relaxed order is enough, because the counter
// only has to give distinct numbers and publishes no other data.
std::atomic<PxU64> s_NextShapeSerial{1};

// Bullet asks for a pair's friction and restitution by body, before it
// knows which of a compound's shapes touched: this is the first shape's
// material that has one (an actor of one shape has only that one). A
// compound's points get the materials of the shapes that touched as they
// are added (NameCompoundChild, PxScene.cpp).
const PxMaterial* FirstShapeMaterial(const PxRigidActor& actor)
{
    for (PxU32 i = 0; i < actor.getNbShapes(); ++i)
        if (PxMaterial* material = actor.getShape(i)->getMaterial())
            return material;
    // An actor without shapes, or whose shapes all lack a material, ends here; the callbacks below
    // then fall back to Bullet's own rule.
    return nullptr;
}

// Bullet's own callbacks, saved when ours are installed. A non-null value also tells
// PxCreateFoundation that the installation is done.
CalculateCombinedCallback s_BulletFriction = nullptr;
CalculateCombinedCallback s_BulletRestitution = nullptr;

btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    const PxRigidActor* actorA = ActorOf(a);
    const PxRigidActor* actorB = ActorOf(b);
    const PxMaterial* ma = actorA != nullptr ? FirstShapeMaterial(*actorA) : nullptr;
    const PxMaterial* mb = actorB != nullptr ? FirstShapeMaterial(*actorB) : nullptr;
    // Both sides need a material. Otherwise Bullet's rule runs on the coefficients stored in the
    // objects themselves, which ShapesChanged copies from shape 0 for our actors.
    if (ma == nullptr || mb == nullptr)
        return s_BulletFriction(a, b);
    // The overload for materials lives in the enclosing namespace, where this function's name
    // hides it from ordinary lookup; it is found through the namespace of its PxMaterial
    // arguments.
    return CombinedFriction(*ma, *mb);
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    const PxRigidActor* actorA = ActorOf(a);
    const PxRigidActor* actorB = ActorOf(b);
    const PxMaterial* ma = actorA != nullptr ? FirstShapeMaterial(*actorA) : nullptr;
    const PxMaterial* mb = actorB != nullptr ? FirstShapeMaterial(*actorB) : nullptr;
    if (ma == nullptr || mb == nullptr)
        return s_BulletRestitution(a, b);
    return CombinedRestitution(*ma, *mb);
}

bool Finite(const PxVec3& v) { return IsFinite(v); }
bool Finite(const PxTransform& t) { return IsFinite(t); }

// A unit quaternion of the pose's rotation; false for one of no length.
bool NormalisedPose(const PxTransform& pose, PxTransform& out)
{
    // The quaternion (0, 0, 0, 2) has length 2 and comes out as (0, 0, 0, 1). The test is written
    // as !(length > 1e-6f) so that a NaN fails it too, and out is written only on success.
    const float length = std::sqrt(pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w);
    if (!Finite(pose) || !(length > 1e-6f))
        return false;
    out = PxTransform(pose.p, PxQuat(pose.q.x / length, pose.q.y / length, pose.q.z / length, pose.q.w / length));
    return true;
}
} // namespace

// Throws rather than returning null, because KitNew constructs straight into the result and has no
// check of its own.
void* KitAllocate(size_t size)
{
    void* memory = KitAlignedAlloc(size, 16);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void KitDeallocate(void* memory) { KitAlignedFree(memory); }

// Before a foundation exists, or after its release, the message is dropped silently.
void KitError(PxErrorCode code, const char* file, int line, const char* message)
{
    if (s_Foundation != nullptr)
        s_Foundation->error(code, file, line, message);
}

// --- foundation ---
void PxFoundation::error(PxErrorCode code, const char* file, int line, const char* message) const
{
    // The level is a bit mask of codes: a code that shares no bit with it is not reported.
    if ((int(m_ErrorLevel) & int(code)) != 0 && m_ErrorCallback != nullptr)
        m_ErrorCallback->reportError(code, message, file, line);
}

// Only the current foundation can be released; for another object the call does nothing.
void PxFoundation::release()
{
    if (s_Foundation != this)
        return;
    s_Foundation = nullptr;
    // The allocator is taken out first, because m_Allocator cannot be read once the destructor has
    // run. The object was allocated directly from it and goes back the same way.
    PxAllocatorCallback& allocator = *m_Allocator;
    this->~PxFoundation();
    allocator.deallocate(this);
}

// Failures are reported to the callback passed in, since KitError has no foundation to go through
// yet. Null comes back for a wrong version, a second foundation or a failed allocation.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        errorCallback.reportError(eINVALID_PARAMETER, "Wrong version: physics kit version does not match the foundation's", __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(eINVALID_OPERATION, "Foundation object exists already. Only one instance per process can be created.", __FILE__, __LINE__);
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    PxFoundation* foundation = new (memory) PxFoundation();
    foundation->m_Allocator = &allocator;
    foundation->m_ErrorCallback = &errorCallback;
    s_Allocator = &allocator;
    // Installed before any kit object is made, so the Bullet objects that actors and shapes create
    // afterwards take their memory from the host.
    btAlignedAllocSetCustom(&KitAlloc, &KitFree);
    btAlignedAllocSetCustomAligned(&KitAlignedAlloc, &KitAlignedFree);
    // Done once per process. If a second foundation, created after the first was released, saved
    // the callbacks again, it would save ours as Bullet's, and the fallback in CombinedFriction
    // would call itself without end.
    if (s_BulletFriction == nullptr)
    {
        s_BulletFriction = gCalculateCombinedFrictionCallback;
        s_BulletRestitution = gCalculateCombinedRestitutionCallback;
        // The name has two overloads in reach; the callback's type selects the one that takes
        // collision objects.
        gCalculateCombinedFrictionCallback = &CombinedFriction;
        gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    }
    s_Foundation = foundation;
    return foundation;
}

PxFoundation* PxGetFoundation() { return s_Foundation; }

// --- materials ---
PxReal PxMaterial::combine(PxReal a, PxReal b, PxCombineMode::Enum modeA, PxCombineMode::Enum modeB)
{
    // When the materials disagree, the mode with the higher enumerator wins, so swapping the two
    // sides gives the same result. For 0.2 and 0.6, multiply gives 0.12 and average 0.4.
    switch (std::max(modeA, modeB))
    {
    case PxCombineMode::eMIN: return std::min(a, b);
    case PxCombineMode::eMULTIPLY: return a * b;
    case PxCombineMode::eMAX: return std::max(a, b);
    case PxCombineMode::eAVERAGE:
    default: return 0.5f * (a + b);
    }
}

void PxMaterial::release()
{
    if (s_Physics != nullptr)
    {
        // The material leaves the physics' list before it is deleted; otherwise the destructor of
        // PxPhysics would delete it a second time.
        auto& list = s_Physics->m_Materials;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    KitDelete(this);
}

// --- shapes ---
PxShape::PxShape() : m_Serial(s_NextShapeSerial.fetch_add(1, std::memory_order_relaxed)) {}

// A shape owns its Bullet shape. For a mesh this is only the scaling wrapper, and the mesh's own
// Bullet shape stays with the mesh.
PxShape::~PxShape()
{
    KitDeleteBullet(m_Shape);
}

void PxShape::setLocalPose(const PxTransform& pose)
{
    if (!Finite(pose))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxShape::setLocalPose: pose is not valid.");
        return;
    }
    m_LocalPose = pose;
    // A shape that has no actor just stores the pose. ShapeMoved tries to shift the one child in
    // place and rebuilds the compound only when it cannot.
    if (m_Actor != nullptr)
        m_Actor->ShapeMoved(*this);
}

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~PxU32(flag));
    // The trigger flag decides whether the whole actor responds to contacts, so the actor works
    // its state out again.
    if (m_Actor != nullptr)
        m_Actor->ShapesChanged();
}

// A null material is allowed: ShapesChanged then uses friction 0.5 and restitution 0 if this is
// shape 0.
void PxShape::setMaterial(PxMaterial* material)
{
    m_Material = material;
    if (m_Actor != nullptr)
        m_Actor->ShapesChanged();
}

void PxShape::setGeometry(const PxGeometry& geometry)
{
    if (geometry.type != m_Geometry.type)
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxShape::setGeometry: the geometry type cannot change.");
        return;
    }
    // The replacement is built before the old shape is given up, so a geometry that is refused
    // leaves this shape unchanged.
    btCollisionShape* shape = CreateKitShape(geometry);
    if (shape == nullptr)
        return;
    KitDeleteBullet(m_Shape);
    m_Shape = shape;
    m_Geometry = geometry;
    if (m_Actor != nullptr)
        m_Actor->ShapesChanged();
}

// The caller owns the result. A case that breaks out of the switch reaches the report at the end
// and returns null.
btCollisionShape* CreateKitShape(const PxGeometry& g)
{
    // NaN and infinity are refused along with zero and negative sizes.
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    switch (g.type)
    {
    case PxGeometryType::eBOX:
        if (!positive(g.halfExtents.x) || !positive(g.halfExtents.y) || !positive(g.halfExtents.z))
            break;
        return new btBoxShape(btVector3(g.halfExtents.x, g.halfExtents.y, g.halfExtents.z));
    case PxGeometryType::eSPHERE:
        if (!positive(g.radius))
            break;
        return new btSphereShape(g.radius);
    case PxGeometryType::eCAPSULE:
        if (!positive(g.radius) || !(std::isfinite(g.halfHeight) && g.halfHeight >= 0.0f))
            break;
        // Bullet wants the full distance between the cap centres: a halfHeight of 0.5 passes 1.0,
        // and with radius 0.25 the capsule is 1.5 long from end to end. The axis is x, and a
        // halfHeight of 0 is valid.
        return new btCapsuleShapeX(g.radius, 2.0f * g.halfHeight);
    case PxGeometryType::ePLANE:
        // The plane passes through the shape's origin with its normal along +x; the shape's local
        // pose and the actor's pose turn and place it.
        return new btStaticPlaneShape(btVector3(1, 0, 0), 0);
    case PxGeometryType::eTRIANGLEMESH:
        if (g.triangleMesh == nullptr || !Finite(g.scale))
            break;
        // The wrapper refers to the mesh's Bullet shape and does not copy it, so several shapes
        // can share one mesh at different scales, and the mesh has to outlive them.
        return new btScaledBvhTriangleMeshShape(static_cast<btBvhTriangleMeshShape*>(g.triangleMesh->getKitShape()),
                                                btVector3(g.scale.x, g.scale.y, g.scale.z));
    case PxGeometryType::eCONVEXMESH:
        if (g.convexMesh == nullptr || !Finite(g.scale))
            break;
        return new btUniformScalingShape(static_cast<btConvexShape*>(g.convexMesh->getKitShape()), g.scale.x);
    case PxGeometryType::eHEIGHTFIELD:
        break;
    default:
        break;
    }
    KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "createShape: the geometry is not valid.");
    return nullptr;
}

void KitDeleteBullet(btCollisionShape* shape)
{
    // Plain delete is right here: Bullet's classes bring their own operator new and delete, which
    // lead to the hooks set in PxCreateFoundation. KitDelete is for objects made by KitNew.
    delete shape;
}

// --- actors ---
namespace
{
// An actor's compound: a moved child widens its bounds in place, where
// Bullet would walk every child to work them out again. The bounds never
// shrink on a move (they stay conservative) until the compound is built
// again.
class KitCompoundShape : public btCompoundShape
{
public:
    // False leaves out Bullet's tree over the children, so adding or moving a child has no tree to
    // keep up to date.
    KitCompoundShape() : btCompoundShape(false) {}
    void MoveChild(int index, const btTransform& transform)
    {
        // The last argument turns off Bullet's recalculation of the bounds over all children; the
        // lines below widen them instead. With bounds of -1 to 1 on x, a child of half width 0.5
        // moved to x = 3 makes them -1 to 3.5, and moving it back leaves 3.5.
        updateChildTransform(index, transform, false);
        btVector3 lowest, highest;
        m_children[index].m_childShape->getAabb(transform, lowest, highest);
        m_localAabbMin.setMin(lowest);
        m_localAabbMax.setMax(highest);
    }
};
} // namespace

PxRigidActor::PxRigidActor(PxActorType::Enum type) : m_Type(type)
{
    // The compound exists for the actor's whole life, even while a single shape is used directly.
    // The derived constructors create m_Object, since its Bullet type differs.
    m_Compound = new KitCompoundShape();
}

// The compound does not own its children, so the shapes are deleted one by one. The object goes
// before the compound it may point at. The actor must have left its world by now, which release()
// sees to.
PxRigidActor::~PxRigidActor()
{
    for (PxShape* shape : m_Shapes)
        KitDelete(shape);
    delete m_Object;
    delete m_Compound;
}

PxRigidStatic::PxRigidStatic() : PxRigidActor(PxActorType::eRIGID_STATIC)
{
    m_Object = new btCollisionObject();
    m_Object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    m_Object->setCollisionShape(m_Compound);
    m_Object->setUserPointer(this);
    // The tag and the user pointer belong together: ActorOfKitObject hands out the pointer only
    // when the tag matches.
    m_Object->setUserIndex2(kKitObjectTag);
}

PxRigidDynamic::PxRigidDynamic() : PxRigidActor(PxActorType::eRIGID_DYNAMIC)
{
    // Mass 1 and unit inertia hold until a mass or a shape is set. There is no motion state, so
    // the pose is read from and written to the body directly.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, m_Compound, btVector3(1, 1, 1));
    btRigidBody* body = new btRigidBody(info);
    // The same speeds that setSleepThreshold(0.005) would give.
    body->setSleepingThresholds(0.1f, 0.1f);
    m_Object = body;
    m_Object->setUserPointer(this);
    m_Object->setUserIndex2(kKitObjectTag);
}

btRigidBody* PxRigidDynamic::getKitBody() const { return static_cast<btRigidBody*>(m_Object); }

namespace
{
// The kit body of a dynamic actor sits at its centre of mass.
btTransform CMassOf(const PxRigidActor& actor)
{
    // Static actors have no mass frame; the identity lets callers multiply without asking for the
    // type.
    if (actor.getType() != PxActorType::eRIGID_DYNAMIC)
        return btTransform::getIdentity();
    return ToKit(static_cast<const PxRigidDynamic&>(actor).getCMassLocalPose());
}
} // namespace

PxTransform PxRigidActor::getGlobalPose() const
{
    const btTransform& body = m_Object->getWorldTransform();
    // The body's pose is the actor's times the mass frame, so the inverse takes it back. An actor
    // at x = 5 with its centre of mass at local x = 1 has its body at 6, and 6 - 1 gives 5 again.
    if (m_Type == PxActorType::eRIGID_DYNAMIC && !IsIdentity(static_cast<const PxRigidDynamic*>(this)->getCMassLocalPose()))
        return FromKit(body * CMassOf(*this).inverse());
    const btQuaternion q = body.getRotation();
    return PxTransform(PxVec3(body.getOrigin().x(), body.getOrigin().y(), body.getOrigin().z()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    PxTransform unit;
    if (!NormalisedPose(pose, unit))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidActor::setGlobalPose: pose is not valid.");
        return;
    }
    const btTransform t = ToKit(unit) * CMassOf(*this);
    m_Object->setWorldTransform(t);
    // The interpolation pose moves along, so that Bullet does not take the jump for motion between
    // two steps.
    m_Object->setInterpolationWorldTransform(t);
    if (m_Type == PxActorType::eRIGID_DYNAMIC && autowake)
        m_Object->activate();
    // Bounds in the broadphase are refreshed at once, as queries made before the next step would
    // otherwise look in the old place. An actor without a broadphase handle is not in the world
    // and has none to refresh.
    if (m_Scene != nullptr && m_Object->getBroadphaseHandle() != nullptr)
        m_Scene->getKitWorld()->updateSingleAabb(m_Object);
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial& material, const PxTransform& localPose)
{
    if (!Finite(localPose))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "createShape: the local pose is not valid.");
        return nullptr;
    }
    // Checked before the Bullet shape is made, so a refusal leaves nothing to free.
    if (geometry.type == PxGeometryType::ePLANE && m_Type != PxActorType::eRIGID_STATIC)
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "createShape: planes can only belong to static actors.");
        return nullptr;
    }
    btCollisionShape* kitShape = CreateKitShape(geometry);
    if (kitShape == nullptr)
        return nullptr;
    PxShape* shape = KitNew<PxShape>();
    // Everything is filled in before ShapeAdded, which reads the pose, flags, material and Bullet
    // shape. The actor owns the new shape from here on, and the caller's pointer is good until the
    // shape is detached or the actor released.
    shape->m_Geometry = geometry;
    shape->m_LocalPose = localPose;
    shape->m_Material = &material;
    shape->m_Actor = this;
    shape->m_Shape = kitShape;
    m_Shapes.push_back(shape);
    ShapeAdded();
    return shape;
}

// Detaching also deletes the shape, so the caller's reference is dead afterwards. A shape that is
// not in this actor is ignored.
void PxRigidActor::detachShape(PxShape& shape)
{
    auto found = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (found == m_Shapes.end())
        return;
    // The scene hears of the removal while the shape can still be read.
    if (m_Scene != nullptr)
        m_Scene->NoteRemovedShape(shape);
    m_Shapes.erase(found);
    KitDelete(&shape);
    ShapesChanged();
}

PxFilterObjectAttributes PxRigidActor::getFilterAttributes() const
{
    PxFilterObjectAttributes attributes = 0;
    if (m_Type == PxActorType::eRIGID_DYNAMIC && static_cast<const PxRigidDynamic*>(this)->isKinematic())
        attributes |= PxFilterObjectFlag::eKINEMATIC;
    // One trigger shape is enough for the attribute, whereas ShapesChanged turns off contact
    // response only when all shapes are triggers.
    for (PxShape* shape : m_Shapes)
        if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
            attributes |= PxFilterObjectFlag::eTRIGGER;
    return attributes;
}

PxShape* PxRigidActor::ShapeOfPart(int part) const
{
    if (m_Shapes.empty())
        return nullptr;
    // Without the compound there is one shape and the part number carries no information, so it is
    // not looked at.
    if (m_Object->getCollisionShape() != m_Compound)
        return m_Shapes[0];
    // A part that names no child names no shape: taking shape 0 for it
    // would report, or solve, a contact as another shape's.
    if (part < 0 || size_t(part) >= m_Shapes.size())
        return nullptr;
    return m_Shapes[size_t(part)];
}

// Rebuilds the compound, the collision shape, flags, coefficients and mass from m_Shapes. This is
// the slow path, which works from any state; ShapeAdded and ShapeMoved avoid it when the compound
// is already in step.
void PxRigidActor::ShapesChanged()
{
    const bool inWorld = m_Object->getBroadphaseHandle() != nullptr;
    btDiscreteDynamicsWorld* world = m_Scene != nullptr ? m_Scene->getKitWorld() : nullptr;
    // The object leaves the world before its collision shape is replaced, because Bullet keeps
    // pairs and contact algorithms made for the old one.
    if (inWorld && world != nullptr)
        RemoveFromKitWorld(*world, *this);

    // Children are removed from the back, so none of the remaining ones changes its index.
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    // An actor without shapes does not count as all triggers.
    bool allTriggers = !m_Shapes.empty();
    // Children sit relative to the body, which is at the centre of mass.
    const btTransform toBody = CMassOf(*this).inverse();
    // With a mass frame other than the identity, even one shape at the actor's origin is off the
    // body's origin and needs the compound.
    const bool atCentre = m_Type != PxActorType::eRIGID_DYNAMIC || IsIdentity(static_cast<PxRigidDynamic*>(this)->getCMassLocalPose());
    for (size_t i = 0; i < m_Shapes.size(); ++i)
    {
        PxShape* shape = m_Shapes[i];
        // Child i is shape i. ShapeOfPart relies on this to name the shape of a contact, and
        // ShapeMoved to find the child.
        shape->m_Index = i;
        // With the centre of mass at local y = 1, a shape at the actor's origin becomes a child at
        // y = -1.
        m_Compound->addChildShape(toBody * ToKit(shape->m_LocalPose), shape->m_Shape);
        if ((shape->m_Flags & PxShapeFlag::eTRIGGER_SHAPE) == 0)
            allTriggers = false;
    }
    // A single shape at the actor's origin is the collision shape itself:
    // a compound around it would only add a level to every contact test.
    const bool single = m_Shapes.size() == 1 && atCentre && IsIdentity(m_Shapes[0]->m_LocalPose);
    m_Object->setCollisionShape(single ? m_Shapes[0]->m_Shape : static_cast<btCollisionShape*>(m_Compound));
    int flags = m_Object->getCollisionFlags();
    flags = allTriggers ? (flags | btCollisionObject::CF_NO_CONTACT_RESPONSE) : (flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A compound's contact points get their child's index as they are added
    // (see NameCompoundChild).
    flags = single ? (flags & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) : (flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_Object->setCollisionFlags(flags);
    if (!m_Shapes.empty())
    {
        m_Object->setFriction(m_Shapes[0]->m_Material != nullptr ? m_Shapes[0]->m_Material->getDynamicFriction() : 0.5f);
        m_Object->setRestitution(m_Shapes[0]->m_Material != nullptr ? m_Shapes[0]->m_Material->getRestitution() : 0.0f);
    }
    // Has to follow setCollisionShape, as the inertia is worked out from the object's current
    // collision shape.
    if (m_Type == PxActorType::eRIGID_DYNAMIC)
        static_cast<PxRigidDynamic*>(this)->updateMassAndInertia();
    // Asks for a scene, not for earlier membership: an actor that had no shapes enters the world
    // with its first one, and an actor that loses its last stays out.
    if (world != nullptr && !m_Shapes.empty())
        AddToKitWorld(*world, *this);
}

// True when the compound is in use and has exactly this many children. Zero is refused, so an
// empty compound takes the full rebuild.
bool PxRigidActor::IsWholeCompound(size_t shapes) const
{
    return shapes > 0 && m_Object->getCollisionShape() == m_Compound && size_t(m_Compound->getNumChildShapes()) == shapes;
}

void PxRigidActor::CompoundChildChanged()
{
    if (m_Type == PxActorType::eRIGID_DYNAMIC)
        static_cast<PxRigidDynamic*>(this)->updateMassAndInertia();
    // The broadphase learns the new bounds; contact algorithms see the
    // compound's new revision and take its children in at the next step.
    btDiscreteDynamicsWorld* world = m_Scene != nullptr ? m_Scene->getKitWorld() : nullptr;
    // The object stays in the world here, unlike in ShapesChanged, so its existing pairs are kept.
    if (world != nullptr && m_Object->getBroadphaseHandle() != nullptr)
        world->updateSingleAabb(m_Object);
}

void PxRigidActor::ShapeAdded()
{
    // A compound of every shape but the new one: child i stays shape i.
    if (m_Shapes.empty() || !IsWholeCompound(m_Shapes.size() - 1))
    {
        ShapesChanged();
        return;
    }
    PxShape& shape = *m_Shapes.back();
    shape.m_Index = m_Shapes.size() - 1;
    m_Compound->addChildShape(CMassOf(*this).inverse() * ToKit(shape.m_LocalPose), shape.m_Shape);
    // All triggers only while the new shape is one too; shape 0's material
    // and the contact callback's flag stay as they were.
    if ((shape.m_Flags & PxShapeFlag::eTRIGGER_SHAPE) == 0)
        m_Object->setCollisionFlags(m_Object->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    CompoundChildChanged();
}

// The index is checked against the list before it is used. A single shape used directly also fails
// the test, because once moved off the origin it needs the compound.
void PxRigidActor::ShapeMoved(PxShape& shape)
{
    if (shape.m_Index >= m_Shapes.size() || m_Shapes[shape.m_Index] != &shape || !IsWholeCompound(m_Shapes.size()))
    {
        ShapesChanged();
        return;
    }
    // The cast holds because the constructor makes every actor's compound a KitCompoundShape.
    static_cast<KitCompoundShape*>(m_Compound)->MoveChild(int(shape.m_Index), CMassOf(*this).inverse() * ToKit(shape.m_LocalPose));
    CompoundChildChanged();
}

// The bounds can be larger than the shapes need after a shape was moved in place, until the
// compound is rebuilt.
PxBounds3 PxRigidActor::getWorldBounds() const
{
    btVector3 minimum, maximum;
    m_Object->getCollisionShape()->getAabb(m_Object->getWorldTransform(), minimum, maximum);
    PxBounds3 b;
    b.minimum = PxVec3(minimum.x(), minimum.y(), minimum.z());
    b.maximum = PxVec3(maximum.x(), maximum.y(), maximum.z());
    return b;
}

void PxRigidActor::release()
{
    // Leaves the scene first, while the actor is whole; its destructor deletes the Bullet object
    // that the world refers to.
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    // KitDelete destroys the type it is given, so the actor is cast back to the class it was
    // created as.
    if (m_Type == PxActorType::eRIGID_DYNAMIC)
        KitDelete(static_cast<PxRigidDynamic*>(this));
    else
        KitDelete(static_cast<PxRigidStatic*>(this));
}

// Zero is accepted, and Bullet takes a body of mass 0 as one that forces do not move.
void PxRigidDynamic::setMass(PxReal mass)
{
    if (!(std::isfinite(mass) && mass >= 0.0f))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setMass: mass must be non-negative.");
        return;
    }
    m_Mass = mass;
    updateMassAndInertia();
}

void PxRigidDynamic::updateMassAndInertia()
{
    btRigidBody* body = getKitBody();
    btVector3 inertia(0, 0, 0);
    // Inertia set by the caller wins over the one derived from the shapes. With neither, it stays
    // 0 and the body does not turn under torque.
    if (m_ExplicitInertia)
        inertia = ToKit(m_Inertia);
    else if (!m_Shapes.empty() && m_Mass > 0.0f)
        body->getCollisionShape()->calculateLocalInertia(m_Mass, inertia);
    // A kinematic body gets mass 0 in Bullet while m_Mass and m_Inertia keep their values, so
    // clearing the flag brings them back.
    body->setMassProps(m_Kinematic ? 0.0f : m_Mass, m_Kinematic ? btVector3(0, 0, 0) : inertia);
    body->updateInertiaTensor();
}

void PxRigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    PxTransform unit;
    if (!NormalisedPose(pose, unit))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setCMassLocalPose: pose is not valid.");
        return;
    }
    // Read before the mass frame changes, because getGlobalPose uses that frame to get from the
    // body to the actor.
    const PxTransform actorPose = getGlobalPose();
    m_CMassLocalPose = unit;
    ShapesChanged();
    // Moves the body so that the actor stays put: with the actor at x = 5, shifting the centre
    // from 0 to 1 takes the body from 5 to 6.
    const btTransform t = ToKit(actorPose) * ToKit(unit);
    m_Object->setWorldTransform(t);
    m_Object->setInterpolationWorldTransform(t);
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    PxTransform unit;
    if (!m_Kinematic || !NormalisedPose(target, unit))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setKinematicTarget: the body is not kinematic, or the target is not valid.");
        return;
    }
    // Only stored here; the body moves in ApplyKinematicTarget, and a later call before that
    // replaces the target.
    m_KinematicTarget = unit;
    m_HasKinematicTarget = true;
    if (m_Scene != nullptr)
        m_Scene->NoteKinematicTarget(*this);
}

// True only from setting a target until it is applied; otherwise the argument is left untouched.
bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!m_Kinematic || !m_HasKinematicTarget)
        return false;
    target = m_KinematicTarget;
    return true;
}

void PxRigidDynamic::ApplyKinematicTarget(PxReal dt)
{
    if (!m_Kinematic || !m_HasKinematicTarget)
        return;
    // A target is used once. Without a new one the next call returns early.
    m_HasKinematicTarget = false;
    btRigidBody* body = getKitBody();
    const btTransform from = body->getWorldTransform();
    const btTransform to = ToKit(m_KinematicTarget) * CMassOf(*this);
    btVector3 linear, angular;
    // The body jumps to the target but carries the velocity of the move, so contacts can push with
    // it: 0.1 units in a dt of 0.02 is a speed of 5. The step must not be zero, as it divides the
    // distance.
    btTransformUtil::calculateVelocity(from, to, dt, linear, angular);
    body->setInterpolationWorldTransform(from);
    body->setWorldTransform(to);
    body->setLinearVelocity(linear);
    body->setAngularVelocity(angular);
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    // Stricter than setMass: zero is refused here, since mass is to be shared out among the
    // shapes.
    if (!(std::isfinite(mass) && mass > 0.0f) || (massLocalPose != nullptr && !Finite(*massLocalPose)))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidBodyExt::setMassAndUpdateInertia: mass must be positive and the centre finite.");
        return false;
    }
    // Each counted shape weighs by its bounding volume; its inertia about the
    // centre of mass adds its own (rotated) and the parallel-axis term.
    struct Part
    {
        btTransform pose;
        btScalar volume;
        const btCollisionShape* shape;
    };
    std::vector<Part> parts;
    btScalar total = 0.0f;
    btVector3 centre(0, 0, 0);
    for (PxU32 i = 0; i < body.getNbShapes(); ++i)
    {
        const PxShape& shape = *body.getShape(i);
        if ((shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !includeNonSimShapes)
            continue;
        btVector3 minimum, maximum;
        // Measured in the shape's own frame, so its rotation in the actor does not change its
        // weight.
        shape.getKitShape()->getAabb(btTransform::getIdentity(), minimum, maximum);
        const btVector3 extent = maximum - minimum;
        // The floor keeps a flat shape from weighing nothing, and so keeps total above zero for
        // the divisions below.
        const btScalar volume = std::max(extent.x() * extent.y() * extent.z(), btScalar(1e-9f));
        parts.push_back(Part{ToKit(shape.getLocalPose()), volume, shape.getKitShape()});
        total += volume;
        centre += parts.back().pose.getOrigin() * volume;
    }
    // No shape counted, either because there are none or because all are triggers: the body is
    // left as it was.
    if (parts.empty())
        return false;
    // Bounding volumes of 1 at x = 0 and 3 at x = 4 give a centre at 12 / 4 = 3. With mass 8 the
    // parts then weigh 2 and 6.
    centre = massLocalPose != nullptr ? ToKit(*massLocalPose) : centre / total;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& part : parts)
    {
        const btScalar partMass = mass * part.volume / total;
        btVector3 local(0, 0, 0);
        part.shape->calculateLocalInertia(partMass, local);
        const btMatrix3x3& r = part.pose.getBasis();
        // Turns the part's diagonal inertia from its own axes into the actor's: R * diag(local) *
        // R transposed.
        btMatrix3x3 own = r.scaled(local) * r.transpose();
        const btVector3 d = part.pose.getOrigin() - centre;
        const btScalar d2 = d.length2();
        // The parallel-axis term. The part of mass 2 at distance 3 along x adds 2 * 9 = 18 about y
        // and about z, and nothing about x.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                own[row][column] += partMass * ((row == column ? d2 : 0.0f) - d[row] * d[column]);
        tensor += own;
    }
    // The principal axes become the mass frame's rotation.
    btMatrix3x3 axes;
    btMatrix3x3 diagonal = tensor;
    // Works in place: diagonal ends up with the principal moments on its diagonal, within the
    // tolerance or after at most 20 rounds.
    diagonal.diagonalize(axes, btScalar(0.00001f), 20);
    btQuaternion rotation;
    axes.transpose().getRotation(rotation);
    body.setMass(mass);
    body.setCMassLocalPose(PxTransform(FromKit(centre), PxQuat(rotation.x(), rotation.y(), rotation.z(), rotation.w())));
    // Comes last, so that the mass is already set when the inertia goes to the body. Rounding can
    // leave a moment slightly below zero, and without the clamp the setter would refuse the whole
    // tensor.
    body.setMassSpaceInertiaTensor(PxVec3(std::max(diagonal[0][0], btScalar(0.0f)), std::max(diagonal[1][1], btScalar(0.0f)), std::max(diagonal[2][2], btScalar(0.0f))));
    return true;
}

void PxRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    if (!Finite(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setMassSpaceInertiaTensor: components must be non-negative.");
        return;
    }
    m_Inertia = inertia;
    // From here on updateMassAndInertia uses this value, so changes of mass or shapes no longer
    // alter the inertia.
    m_ExplicitInertia = true;
    btRigidBody* body = getKitBody();
    // A zero component keeps its inverse at 0: that axis does not turn.
    body->setMassProps(m_Kinematic ? 0.0f : m_Mass, m_Kinematic ? btVector3(0, 0, 0) : btVector3(inertia.x, inertia.y, inertia.z));
    body->updateInertiaTensor();
}

PxVec3 PxRigidDynamic::getMassSpaceInertiaTensor() const
{
    // A kinematic body has an inverse inertia of 0 in Bullet, which tells nothing, so the stored
    // value is returned.
    if (m_ExplicitInertia || m_Kinematic)
        return m_Inertia;
    const btVector3 inverse = getKitBody()->getInvInertiaDiagLocal();
    // Bullet keeps inverses. An axis that does not turn has inverse 0 and is reported as 0, not as
    // infinity.
    auto invert = [](btScalar v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    return PxVec3(invert(inverse.x()), invert(inverse.y()), invert(inverse.z()));
}

// The velocity of the centre of mass, where the body sits, and not of the actor's origin.
PxVec3 PxRigidDynamic::getLinearVelocity() const
{
    const btVector3& v = getKitBody()->getLinearVelocity();
    return PxVec3(v.x(), v.y(), v.z());
}

PxVec3 PxRigidDynamic::getAngularVelocity() const
{
    const btVector3& v = getKitBody()->getAngularVelocity();
    return PxVec3(v.x(), v.y(), v.z());
}

void PxRigidDynamic::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!Finite(velocity))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setLinearVelocity: velocity is not valid.");
        return;
    }
    getKitBody()->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
    // Bullet does not move a sleeping body, so the new velocity would have no effect until
    // something woke it.
    if (autowake)
        getKitBody()->activate();
}

void PxRigidDynamic::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!Finite(velocity))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setAngularVelocity: velocity is not valid.");
        return;
    }
    getKitBody()->setAngularVelocity(btVector3(velocity.x, velocity.y, velocity.z));
    if (autowake)
        getKitBody()->activate();
}

void PxRigidDynamic::setLinearDamping(PxReal damping)
{
    // Bullet sets both dampings in one call, so the other one is read and passed back unchanged.
    getKitBody()->setDamping(damping, getKitBody()->getAngularDamping());
}

void PxRigidDynamic::setAngularDamping(PxReal damping)
{
    getKitBody()->setDamping(getKitBody()->getLinearDamping(), damping);
}

bool PxRigidDynamic::isSleeping() const
{
    return getKitBody()->getActivationState() == ISLAND_SLEEPING;
}

// True forces the activation; without it Bullet ignores the call for static and kinematic objects.
void PxRigidDynamic::wakeUp() { getKitBody()->activate(true); }

void PxRigidDynamic::putToSleep()
{
    btRigidBody* body = getKitBody();
    // The velocities are cleared so that a later wake-up does not resume the old motion.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setActivationState(ISLAND_SLEEPING);
}

void PxRigidDynamic::setSleepThreshold(PxReal threshold)
{
    if (!(std::isfinite(threshold) && threshold >= 0.0f))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setSleepThreshold: threshold must be non-negative.");
        return;
    }
    // The threshold is a kinetic energy per unit mass; Bullet compares speeds.
    const float speed = std::sqrt(2.0f * threshold);
    // From e = v * v / 2 follows v = sqrt(2 * e): 0.005 becomes a speed of 0.1. The same number
    // serves for linear and angular speed.
    getKitBody()->setSleepingThresholds(speed, speed);
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 position, PxU32 velocity)
{
    (void)velocity;
    if (position < 1 || position > 255)
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidDynamic::setSolverIterationCounts: count must be in [1, 255].");
        return;
    }
    // Bullet's solver runs one count for the whole world: the scene takes
    // the largest its bodies ask for.
    if (m_Scene != nullptr)
    {
        btContactSolverInfo& info = m_Scene->getKitWorld()->getSolverInfo();
        // The count only rises: in a world at 10, asking for 4 leaves 10, and asking for 16 makes
        // it 16 for all bodies.
        info.m_numIterations = std::max(info.m_numIterations, int(position));
    }
}

// Only the kinematic flag has an effect; others are ignored.
void PxRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    if (flag != PxRigidBodyFlag::eKINEMATIC)
        return;
    m_Kinematic = value;
    btRigidBody* body = getKitBody();
    int flags = body->getCollisionFlags();
    flags = value ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT) : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setCollisionFlags(flags);
    body->setActivationState(value ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    // Reads m_Kinematic, so it has to come after the assignment: it takes the mass away from the
    // Bullet body or gives it back.
    updateMassAndInertia();
}

PxTransform PxShapeGlobalPose(const PxShape& shape, const PxRigidActor& actor)
{
    // The local pose applies first, then the actor's, which gives the shape's pose in the world.
    return FromKit(ToKit(actor.getGlobalPose()) * ToKit(shape.getLocalPose()));
}

// --- physics ---
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    // There is one physics at a time, and the foundation must be the live one. The report goes
    // through the foundation passed in.
    if (version != PX_PHYSICS_VERSION || s_Physics != nullptr || &foundation != s_Foundation)
    {
        foundation.error(eINVALID_OPERATION, __FILE__, __LINE__, "PxCreatePhysics: wrong version, or physics exists already.");
        return nullptr;
    }
    s_Physics = KitNew<PxPhysics>(scale);
    return s_Physics;
}

PxPhysics* PxGetPhysics() { return s_Physics; }

bool PxInitExtensions(PxPhysics& physics) { return &physics == s_Physics; }
void PxCloseExtensions() {}

PxPhysics::~PxPhysics()
{
    // Deletes directly instead of calling release(), which would erase from the list while it is
    // being walked.
    for (PxMaterial* material : m_Materials)
        KitDelete(material);
}

void PxPhysics::release()
{
    if (s_Physics == this)
        s_Physics = nullptr;
    KitDelete(this);
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    if (!std::isfinite(staticFriction) || !std::isfinite(dynamicFriction) || !std::isfinite(restitution))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "createMaterial: values must be finite.");
        return nullptr;
    }
    PxMaterial* material = KitNew<PxMaterial>();
    material->m_StaticFriction = staticFriction;
    material->m_DynamicFriction = dynamicFriction;
    material->m_Restitution = restitution;
    m_Materials.push_back(material);
    return material;
}

// Returns how many were written, so a caller can page through the list: of 5 materials, a start of
// 3 with room for 10 yields 2, and a start past the end yields 0.
PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Materials.size() && written < bufferSize; ++i)
        buffer[written++] = m_Materials[i];
    return written;
}

// The actor belongs to the caller until its release() and is in no scene yet. A pose that
// setGlobalPose refuses is reported there, and the actor is still returned.
PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    PxRigidDynamic* actor = KitNew<PxRigidDynamic>();
    actor->setGlobalPose(pose);
    return actor;
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    PxRigidStatic* actor = KitNew<PxRigidStatic>();
    actor->setGlobalPose(pose);
    return actor;
}

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    // The filter shader is required; a description without one gives null, as does a gravity that
    // is not finite.
    if (desc.filterShader == nullptr || !Finite(desc.gravity))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxPhysics::createScene: the scene description is not valid.");
        return nullptr;
    }
    return KitNew<PxScene>(desc);
}
} // namespace physx
