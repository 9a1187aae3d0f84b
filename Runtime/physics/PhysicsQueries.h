#pragma once
// Scene queries against the 3D physics scene: closest, any and all hits of
// a ray, a box overlap feeding a collector, and the batched particle
// segment tests. The layer mask, trigger rule, back faces and the bodies'
// hit-by-queries flag are applied by the query filter.
#include <cstdint>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/IRaycast.h"

// Trigger interaction of a query: 0 the manager's setting, 1 ignore
// triggers, 2 hit them.
enum QueryTriggerInteraction
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerInteraction, const physx::PxRigidActor* ignoredActor = nullptr);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxHitFlags& queryFlags) override;
    // Hits at distance 0 or less (the ray starts inside) are dropped.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

protected:
    const physx::PxRigidActor* m_IgnoredActor;
    physx::PxQueryHitType::Enum m_HitType;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// All three ray casts are main-thread calls between steps; the direction is
// a unit vector. RaycastAll returns the manager's result vector, valid
// until the next call.
bool RaycastClosest(const Ray& ray, RaycastHit* out, int32_t layerMask, int32_t triggerInteraction, float maxDistance);
bool RaycastAny(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance);
const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance);
bool OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask, int32_t triggerInteraction,
                OverlapCollector& collector);

class PhysXRaycast final : public IRaycast
{
public:
    void BatchRaycast(const RaycastSegmentBatch* batches, int32_t batchCount, int32_t validCount, dynamic_array<RaycastSegmentHit>& hits,
                      uint32_t layerMask, bool includeDynamic, int32_t maxCandidates, int32_t triggerInteraction,
                      bool acceptInitialOverlap) const override;
    void BatchRaycastColliders(RaycastSegmentColliderBatch* batches, int32_t batchCount, Collider* const* colliders, int32_t colliderCount) const override;
    bool Raycast(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, RaycastHit& out, float maxDistance) override;
    void RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance, dynamic_array<RaycastHit>& out) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) const override;
};

// Made and registered with SetIRaycast at the physics start-up.
void CreatePhysicsRaycast();
void DestroyPhysicsRaycast();
