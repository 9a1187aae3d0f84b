#pragma once
// Helpers the kit's own files share: memory through the host allocator,
// conversions to Bullet's types, the world membership of actors.
#include <new>
#include <utility>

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
inline bool IsIdentity(const PxTransform& t)
{
    return t.p.x == 0.0f && t.p.y == 0.0f && t.p.z == 0.0f && t.q.x == 0.0f && t.q.y == 0.0f && t.q.z == 0.0f && t.q.w == 1.0f;
}
} // namespace physx
