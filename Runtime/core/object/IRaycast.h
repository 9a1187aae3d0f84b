#pragma once
// Interface of the 3D physics raycast module, reached through GetIRaycast()
// (null when the module is absent; callers then find nothing). Lens-flare
// occlusion, the camera's mouse rays and particle collision use it.
#include <cstdint>

#include "Runtime/core/math/Ray.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

class Collider;
class GameObject;

// One ray hit, as the script API shares it (48 bytes).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The source triangle of a triangle-mesh hit, -1 for other shapes.
    int32_t faceID;
    float distance;
    // Barycentric coordinates of the hit.
    Vector2f uv;
    Collider* collider;
};
static_assert(sizeof(RaycastHit) == 48, "RaycastHit is shared with the script API");

// Four particle segments, lane by lane. Lanes whose element index is not
// below the valid count are unused.
struct RaycastSegmentBatch
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};

// The same with one result per lane (1 hit, 0 not), for the collider test.
struct RaycastSegmentColliderBatch : RaycastSegmentBatch
{
    int32_t result[4];
};

// A particle segment that met a collider.
struct RaycastSegmentHit
{
    int32_t index;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f point;
    int32_t colliderInstanceID;
    // The collider's rigid body, or the collider itself without one.
    int32_t bodyInstanceID;
};

class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // The closest hit of each valid segment within its length; candidates
    // from one broad-phase pass over the whole batch, at most maxCandidates.
    virtual void BatchRaycast(const RaycastSegmentBatch* batches, int32_t batchCount, int32_t validCount, dynamic_array<RaycastSegmentHit>& hits,
                              uint32_t layerMask, bool includeDynamic, int32_t maxCandidates, int32_t triggerInteraction,
                              bool acceptInitialOverlap) const = 0;
    // Whether each segment meets any of the given colliders.
    virtual void BatchRaycastColliders(RaycastSegmentColliderBatch* batches, int32_t batchCount, Collider* const* colliders, int32_t colliderCount) const = 0;
    // The closest hit within maxDistance; out is left alone without one.
    virtual bool Raycast(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, RaycastHit& out, float maxDistance) = 0;
    // Every hit within maxDistance, appended in the kit's order.
    virtual void RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance, dynamic_array<RaycastHit>& out) = 0;
    // The game object of the hit collider's rigid body, else the collider's;
    // null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) const = 0;
};
