#pragma once
// Helpers the kit's own files share: memory through the host allocator,
// conversions to Bullet's types, the world membership of actors.
#include <new>
#include <utility>

#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <LinearMath/btTransform.h>

#include "Platform/PhysicsKit/PxPhysicsKit.h"

class btDiscreteDynamicsWorld;
class btCollisionShape;

namespace physx
{
// Through the foundation's allocator (global new before there is one).
void* KitAllocate(size_t size);
void KitDeallocate(void* memory);

template<class T, class... Args>
T* KitNew(Args&&... args)
{
    return new (KitAllocate(sizeof(T))) T(std::forward<Args>(args)...);
}

template<class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitDeallocate(object);
}

// Our collision objects carry this in their second user index, so that
// code walking Bullet's objects knows the user pointer is an actor.
constexpr int kKitObjectTag = 0x50584B54;

inline PxRigidActor* ActorOfKitObject(const btCollisionObject* object);

// What a contact of two materials is solved with, each combined as the
// materials ask.
PxReal CombinedFriction(const PxMaterial& a, const PxMaterial& b);
PxReal CombinedRestitution(const PxMaterial& a, const PxMaterial& b);

// Our own checks report here, as the kit's do.
void KitError(PxErrorCode code, const char* file, int line, const char* message);

btCollisionShape* CreateKitShape(const PxGeometry& geometry);
void KitDeleteBullet(btCollisionShape* shape);
void AddToKitWorld(btDiscreteDynamicsWorld& world, PxRigidActor& actor);
void RemoveFromKitWorld(btDiscreteDynamicsWorld& world, PxRigidActor& actor);

inline btVector3 ToKit(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline PxVec3 FromKit(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
inline btTransform ToKit(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), btVector3(t.p.x, t.p.y, t.p.z));
}
inline PxTransform FromKit(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return PxTransform(FromKit(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}
inline bool IsFinite(const PxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const PxTransform& t)
{
    return IsFinite(t.p) && std::isfinite(t.q.x) && std::isfinite(t.q.y) && std::isfinite(t.q.z) && std::isfinite(t.q.w);
}
inline bool IsIdentity(const PxTransform& t)
{
    return t.p.x == 0.0f && t.p.y == 0.0f && t.p.z == 0.0f && t.q.x == 0.0f && t.q.y == 0.0f && t.q.z == 0.0f && t.q.w == 1.0f;
}
inline PxRigidActor* ActorOfKitObject(const btCollisionObject* object)
{
    if (object == nullptr || object->getUserIndex2() != kKitObjectTag)
        return nullptr;
    return static_cast<PxRigidActor*>(object->getUserPointer());
}
} // namespace physx
