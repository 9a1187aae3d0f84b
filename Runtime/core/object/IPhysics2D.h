#pragma once
// Interface of the 2D physics module, reached through GetIPhysics2D() (null when the
// module is absent). The module declares its operations here, in this order.
#include <cstdint>

#include "Runtime/core/math/Ray.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

class Collider2D;
class GameObject;
class Rigidbody2D;
struct RaycastHit2D;

// Four particles of a moving particle system, lane by lane: where each starts
// and ends this step and its radius. Lanes whose index is not below the
// particle count are unused.
struct ParticleCastBlock2D
{
    int32_t index[4];
    float firstX[4], firstY[4], firstZ[4];
    float secondX[4], secondY[4];
    float radius[4];
};

// One particle that a 2D collider stopped.
struct ParticleCollision2D
{
    int32_t particleIndex;
    Vector3f position;
    Vector3f direction;
    Vector3f normal;
    Vector3f hitPosition;
    int32_t colliderInstanceID;
    // The collider's Rigidbody2D, or the collider itself without one.
    int32_t bodyInstanceID;
};

// Four particles tested against trigger colliders; inside becomes 1 for a
// lane whose circle of its radius, swept from first to second, touches one of
// them, and is never cleared here. A radius of 0.0001 or less tests the point
// and the segment alone.
struct ParticleTriggerBlock2D
{
    float firstX[4], firstY[4];
    float secondX[4], secondY[4];
    float radius[4];
    int32_t inside[4];
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the 2D world.
    virtual void Simulate() = 0;
    // The per-frame pose update of interpolating bodies.
    virtual void Interpolate() = 0;
    // The managed Collision2D of the contact record a collision message
    // carries, seen from the recipient it is being delivered to; null when
    // the managed classes are missing.
    virtual void* MakeCollision2D(const void* record) = 0;
    // The first 2D collider a 3D ray meets within distance, through the
    // colliders' depths; the cameras' mouse events use it.
    virtual bool GetRayIntersection(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) = 0;
    // The game object the hit's collider acts for: its Rigidbody2D's, else
    // its own; null when the hit has no collider.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    virtual void ParticleCollisionCast(const ParticleCastBlock2D* blocks, int32_t blockCount, int32_t particleCount,
                                       dynamic_array<ParticleCollision2D>& collisions, int32_t layerMask) = 0;
    // For each instance ID whose object exists, the first Collider2D of its
    // game object is appended; answers how many were.
    virtual int32_t GetColliders(const int32_t* instanceIDs, int32_t count, dynamic_array<Collider2D*>& colliders) = 0;
    virtual void ParticleTriggerTest(ParticleTriggerBlock2D* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount) = 0;
    // The same three particle operations under the names the particle
    // system's description of this interface gives them. The particle
    // modules here call ParticleCollisionCast, GetColliders and
    // ParticleTriggerTest; these forwarders keep the other names working for
    // code written against that description (only the tests use them now).
    void QueryParticleCollisions(const ParticleCastBlock2D* blocks, int32_t blockCount, int32_t particleCount,
                                 dynamic_array<ParticleCollision2D>& collisions, int32_t layerMask)
    {
        ParticleCollisionCast(blocks, blockCount, particleCount, collisions, layerMask);
    }
    int32_t GetTriggerColliders(const int32_t* instanceIDs, int32_t count, dynamic_array<Collider2D*>& colliders)
    {
        return GetColliders(instanceIDs, count, colliders);
    }
    void QueryParticleTriggers(ParticleTriggerBlock2D* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount)
    {
        ParticleTriggerTest(blocks, blockCount, colliders, colliderCount);
    }
    virtual Vector2f GetRigidbodyVelocity(const Rigidbody2D& body) = 0;
    virtual bool GetUseFullKinematicContacts(const Rigidbody2D& body) = 0;
};
