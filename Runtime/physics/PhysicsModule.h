#pragma once
// The 3D physics module: the engine reaches the physics glue only through
// it. It keeps no state; every operation forwards to the manager, the
// queries, the collider code or the kit.
#include "Runtime/core/object/IPhysics.h"

class PhysicsModule final : public IPhysics
{
public:
    bool OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask, int32_t triggerInteraction,
                    OverlapCollector& collector) override;
    bool GetColliderShape(Collider* collider, ColliderShapeDescription& out) override;
    void GetCollidersInChildren(GameObject* gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out) override;
    void SetBodyState(Rigidbody* body, const BodyState& state) override;
    void GetBodyState(Rigidbody* body, BodyState& out) override;
    Vector3f GetBodyVelocity(Rigidbody* body) override;
    Vector3f GetGravity() override;
    bool IsKinematic(Rigidbody* body) override;
    void SetCapsuleHeight(Collider* collider, float height) override;
    void* ConvertCollision(const Collision& collision) override;
    int32_t GetColliderReference(Collider* collider) override;
    int32_t GetMeshColliderMesh(Collider* collider) override;
    void* CreateMeshFromMesh(Mesh* mesh, bool convex, bool inflate, const Matrix4x4f& transform, int32_t transformKind, float skinWidth) override;
    void CookMeshToBytes(Mesh* mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& out) override;
    void ReleaseHeightField(void* heightField) override;
    void* CreateHeightField(const physx::PxHeightFieldDesc& desc) override;
    void ReleaseTriangleMesh(void* mesh) override;
    void ReleaseConvexMesh(void* mesh) override;
    void* CreateMeshFromCookedData(bool convex, const void* data, uint32_t size) override;
    void FreeCookedData(void* data) override;
};

// The module's start-up and cleanup steps: made and registered with
// SetIPhysics, and freed again.
void PhysicsModuleInitialize();
void PhysicsModuleCleanup();
