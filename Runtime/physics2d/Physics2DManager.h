#pragma once
// The 2D physics module: the one solver world of the process with its static
// ground body (Physics2DWorld), and the manager that steps it from the
// player loop and keeps the registries the fixed step walks.
#include <cstdint>

#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/physics2d/CollisionListener2D.h"
#include "Runtime/physics2d/ContactFilter2D.h"
#include "Runtime/physics2d/Physics2DLists.h"
#include "Runtime/physics2d/solver/b2Math.h"

class b2Body;
class b2World;
class Collider2D;
class Effector2D;
class Rigidbody2D;
struct RaycastHit2D;
struct TypeRecord;

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int kDepthListCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    void Simulate() override;
    void* MakeCollision2D(const void* record) override;
    void Interpolate() override;
    bool GetRayIntersection(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    void ParticleCollisionCast(const ParticleCastBlock2D* blocks, int32_t blockCount, int32_t particleCount, dynamic_array<ParticleCollision2D>& collisions,
                               int32_t layerMask) override;
    int32_t GetColliders(const int32_t* instanceIDs, int32_t count, dynamic_array<Collider2D*>& colliders) override;
    void ParticleTriggerTest(ParticleTriggerBlock2D* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount) override;
    // The interpolation with the time since the last fixed step given (the
    // frame's own clock reading is what Interpolate passes).
    void InterpolateAt(float elapsed, float fixedDelta);
    Vector2f GetRigidbodyVelocity(const Rigidbody2D& body) override;
    bool GetUseFullKinematicContacts(const Rigidbody2D& body) override;

    // Files the body by the depth of its Transform (also after a re-parent).
    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);
    // Effectors push the bodies they touch after each step while filed.
    void AddEffector(Effector2D& effector);
    const Physics2DList<Effector2D>& GetEffectors() const { return m_Effectors; }
    // The world is going away: every filed body forgets its solver body.
    void DetachAllRigidbodies();
    // Switches "OnTransformChanged" off for colliders while poses are written.
    void SetColliderTransformMessages(bool enabled);
    bool GetColliderTransformMessages() const { return m_ColliderTransformMessages; }

    // Pairs of colliders that never collide, whatever else the filter says;
    // (a, b) and (b, a) are one pair. Changing a pair refilters both.
    void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore);
    bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const;
    // The collider leaves the world: no pair keeps its name.
    void ForgetIgnoredPairs(const Collider2D& collider);

    // --- queries ---
    // Every query passes the same filter: the settings' trigger switch, an
    // ignored collider, a layer mask and a depth range on the collider's
    // Transform z (swapped when given the wrong way round).

    // Hits of the ray from origin along direction (normalised here) up to
    // distance, nearest first; at most count are written. An infinite
    // distance casts 100000 units and reports fractions as distances.
    int Raycast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored, bool forceStartInColliders,
                RaycastHit2D* results, int count, float distance, float minDepth, float maxDepth) const;
    int Linecast(const Vector2f& a, const Vector2f& b, int32_t layerMask, const Collider2D* ignored, bool forceStartInColliders,
                 dynamic_array<RaycastHit2D>& results, float minDepth, float maxDepth) const;
    // The colliders a 3D ray meets as it passes through their depths, in
    // the order it meets them.
    int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, const Collider2D* ignored,
                              dynamic_array<RaycastHit2D>& results, float distance) const;
    int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, const Collider2D* ignored, RaycastHit2D* results,
                           int count, float distance) const;
    // Flag bit 0x1 also passes over every collider on the ignored collider's body.
    int CircleCast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored, int flags, RaycastHit2D* results,
                   int count, float radius, float distance, float minDepth, float maxDepth) const;
    // The colliders containing the point, by ascending Transform z.
    int OverlapPoint(const Vector2f& point, int32_t layerMask, const Collider2D* ignored, dynamic_array<Collider2D*>& results, float minDepth,
                     float maxDepth) const;

    // After a scene unload: an empty world is replaced by a fresh one with the
    // settings' gravity.
    static void RenewWorldIfEmpty();

    const Physics2DList<Rigidbody2D>& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    const Physics2DList<Rigidbody2D>& GetInterpolationList() const { return m_InterpolationList; }

private:
    void SetTypeTransformMessages(const TypeRecord* type, bool enabled);

    Physics2DList<Rigidbody2D> m_DepthLists[kDepthListCount];
    Physics2DList<Rigidbody2D> m_InterpolationList;
    Physics2DList<Effector2D> m_Effectors;
    // Instance IDs of the ignored pairs, the smaller first, sorted.
    dynamic_array<uint64_t> m_IgnoredPairs;
    dynamic_array<const TypeRecord*> m_ColliderTypes;
    bool m_ColliderTransformMessages;
    bool m_InterpolationListDirty;
};

// The record of the one world: the module object, the solver world, its
// static ground body, and the pair filter and contact listener installed in
// every world it makes.
// Null before the settings class starts and after it stops.
struct Physics2DWorld
{
    Physics2DManager* manager;
    b2World* world;
    b2Body* groundBody;
    ContactFilter2D filter;
    CollisionListener2D listener;
};

Physics2DWorld* GetPhysics2DWorld();
// The world and the ground body of the record; null without a record.
b2World* GetPhysics2DSolverWorld();
b2Body* GetPhysics2DGroundBody();
// The manager of the record, or null.
Physics2DManager* GetPhysics2DManager();

// Colliders made or taken apart together (objects awakened, activated or
// deactivated together, a rigid body rebuilding all its colliders) reset
// their body's mass once, when the outermost batch ends: a body with
// thousands of colliders would otherwise recompute its mass over all its
// fixtures once a collider. Batches nest; outside one the reset is at once.
class Physics2DColliderBatch
{
public:
    Physics2DColliderBatch();
    ~Physics2DColliderBatch();
    Physics2DColliderBatch(const Physics2DColliderBatch&) = delete;
    Physics2DColliderBatch& operator=(const Physics2DColliderBatch&) = delete;
};
// The mass reset a collider asks of its body after making or destroying its
// fixtures: at once, or at the end of the batch under way.
void ResetBodyMassAfterColliders(b2Body& body);

// Makes the world record, the world with gravity (0, -9.81) and fills the
// fixed-step and interpolation slots of the player loop.
void CreatePhysics2DModule();
void DestroyPhysics2DModule();

// The module's start-up and shutdown steps: the manager as the IPhysics2D module.
void Physics2DModuleInitialize();
void Physics2DModuleCleanup();

// The player-loop slots of the module (40: fixed step; 44: interpolation).
constexpr int kPhysics2DFixedStepSlot = 40;
constexpr int kPhysics2DInterpolationSlot = 44;
void Physics2DFixedStepSlot();
void Physics2DInterpolationSlot();
