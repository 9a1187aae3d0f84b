#pragma once
// Interface of the 3D physics module, reached through GetIPhysics() (null
// when the module is absent). Meshes, particles, audio, networking and the
// scripting host reach 3D physics only through it; the operations keep this
// slot order.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

class Collider;
class GameObject;
class Matrix4x4f;
class Mesh;
class Rigidbody;
struct Collision;

namespace physx
{
struct PxHeightFieldDesc;
}

// Position, rotation and velocities of a rigid body.
struct BodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

// A collider's shape in world space.
struct ColliderShapeDescription
{
    enum Kind
    {
        kMesh = 0,
        kBox = 1,
        kSphere = 2,
        kCapsule = 3,
    };
    Collider* collider = nullptr;
    int32_t kind = kBox;
    Vector3f center;
    Quaternionf rotation;
    Vector3f size;
    // The mesh of a mesh collider, else null.
    Mesh* mesh = nullptr;
};

// Receives the colliders a box overlap finds.
class OverlapCollector
{
public:
    virtual void Add(Collider* collider) = 0;

protected:
    ~OverlapCollector() = default;
};

class IPhysics
{
public:
    // 0: every collider whose shape overlaps the box reaches the collector;
    // answers whether the kit recorded a hit (it never does).
    virtual bool OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                            int32_t triggerInteraction, OverlapCollector& collector) = 0;
    // 1: false for null and for colliders of no known kind.
    virtual bool GetColliderShape(Collider* collider, ColliderShapeDescription& out) = 0;
    // 2: every collider of the game object and its descendants.
    virtual void GetCollidersInChildren(GameObject* gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out) = 0;
    // 3
    virtual void SetBodyState(Rigidbody* body, const BodyState& state) = 0;
    // 4
    virtual void GetBodyState(Rigidbody* body, BodyState& out) = 0;
    // 5
    virtual Vector3f GetBodyVelocity(Rigidbody* body) = 0;
    // 6
    virtual Vector3f GetGravity() = 0;
    // 7
    virtual bool IsKinematic(Rigidbody* body) = 0;
    // 8
    virtual void SetCapsuleHeight(Collider* collider, float height) = 0;
    // 9: the managed collision argument of an OnCollision message.
    virtual void* ConvertCollision(const Collision& collision) = 0;
    // 10
    virtual int32_t GetColliderReference(Collider* collider) = 0;
    // 11
    virtual int32_t GetMeshColliderMesh(Collider* collider) = 0;
    // 12: the kit mesh of a mesh, triangle or convex; null when it fails.
    virtual void* CreateMeshFromMesh(Mesh* mesh, bool convex, bool inflate, const Matrix4x4f& transform, int32_t transformKind, float skinWidth) = 0;
    // 13: the mesh cooked into bytes; empty when it fails.
    virtual void CookMeshToBytes(Mesh* mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& out) = 0;
    // 14
    virtual void ReleaseHeightField(void* heightField) = 0;
    // 15
    virtual void* CreateHeightField(const physx::PxHeightFieldDesc& desc) = 0;
    // 16
    virtual void ReleaseTriangleMesh(void* mesh) = 0;
    // 17
    virtual void ReleaseConvexMesh(void* mesh) = 0;
    // 18: a kit mesh from cooked bytes; null for bytes that are not one.
    virtual void* CreateMeshFromCookedData(bool convex, const void* data, uint32_t size) = 0;
    // 19: frees bytes handed out by this module; null is ignored.
    virtual void FreeCookedData(void* data) = 0;

protected:
    ~IPhysics() = default;
};
