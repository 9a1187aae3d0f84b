#pragma once
// Collision with planes or with the world's colliders: the response
// (dampen, bounce, lifetime loss), kill speeds and the query settings.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/CollisionPlaneCache.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include "Runtime/serialize/transfer/BitField.h"

enum ParticleCollisionType : int32_t
{
    kCollisionPlanes = 0,
    kCollisionWorld = 1,
};

enum ParticleCollisionMode : int32_t
{
    kCollision3D = 0,
    kCollision2D = 1,
};

enum ParticleCollisionQuality : int32_t
{
    kCollisionQualityHigh = 0,
    kCollisionQualityMedium = 1,
    kCollisionQualityLow = 2,
};

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

// A plane of the planes type: normal . p + distance = 0 on it.
struct ParticleCollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID;
};

// One particle's contact this step, from the plane test or a world query.
struct ParticleCollisionHit
{
    uint32_t index;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f point;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};

// Where the world-collision queries of a system go; the running program's
// physics modules unless a test installs others.
struct ParticleCollisionQueries
{
    class IRaycast* raycast = nullptr;
    class IPhysics2D* physics2D = nullptr;
};

// The cache holds at most this many contacts; past it it starts afresh, so a
// long-moving emitter cannot grow it without bound.
constexpr size_t kMaxCachedParticleContacts = 65536;

class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;

    CollisionModule();
    void CheckConsistency();
    // Also a fresh start for the contact cache (playback restarts here).
    void ResetSeed(uint32_t randomSeed)
    {
        random.SetSeed(randomSeed);
        cache.Clear();
    }

    // Main thread, before the update job: the planes of the planes type in
    // world space.
    void CachePlanes();
    // In the job: the planes into the simulation space.
    void TransformPlanes(const ParticleSystemSettings& settings, const ParticleSystemState& state);
    void FreePlanes() { cachedPlanes.clear(); }
    // The post-update step for [first, live count): detection, then the
    // response to every hit; collision events when asked for.
    void Update(const ParticleSystemSettings& settings, ParticleSystemState& state, ParticleSystemParticles& particles, size_t first, float dt,
                const ParticleCollisionQueries& queries);

    // The steps of Update, for the tests.
    void TestPlanes(const ParticleSystemParticles& particles, size_t first, dynamic_array<ParticleCollisionHit>& hits) const;
    void QueryWorld(const ParticleSystemSettings& settings, ParticleSystemState& state, const ParticleSystemParticles& particles, size_t first, float dt,
                    const ParticleCollisionQueries& queries, dynamic_array<ParticleCollisionHit>& hits);
    void Respond(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, float dt,
                 dynamic_array<ParticleCollisionHit>& hits);
    float ParticleRadius(const ParticleSystemParticles& particles, size_t i) const;
    bool UsesCache() const;

    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t type;
    int32_t collisionMode;
    PPtr<Transform> planes[kMaxPlanes];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    BitField collidesWith;
    int32_t maxCollisionShapes;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    bool collidesWithDynamic;
    bool interiorCollisions;

    RandX4 random;
    // Called for each particle the response moved (the system's collision
    // sub-emitters).
    void (*onCollision)(void* userData, size_t particle) = nullptr;
    void* onCollisionUserData = nullptr;
    // Run-time only: the planes of the current update and the world contacts.
    dynamic_array<ParticleCollisionPlane> cachedPlanes{kMemParticles};
    CollisionPlaneCache cache;
};

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    bool oldResponse = false;
    if constexpr (TransferFunction::kIsConverting)
        oldResponse = transfer.IsVersionSmallerOrEqual(1);
    if (oldResponse)
    {
        // Plain numbers once.
        MinMaxCurve* curves[3] = {&m_Dampen, &m_Bounce, &m_EnergyLossOnCollision};
        const char* const names[3] = {"dampen", "bounce", "energyLossOnCollision"};
        for (int i = 0; i < 3; ++i)
        {
            float value = curves[i]->scalar;
            transfer.Transfer(value, names[i]);
            if (transfer.LastFieldWasRead())
                *curves[i] = MakeConstantCurve(value);
        }
    }
    else
    {
        transfer.Transfer(m_Dampen, "m_Dampen");
        transfer.Transfer(m_Bounce, "m_Bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    }
    if constexpr (TransferFunction::kIsRemap)
        return;
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (TransferFunction::kIsConverting)
    {
        // World collision of old data used particles a hundredth the size.
        if (transfer.IsVersionSmallerOrEqual(2) && type == kCollisionWorld && collisionMode == kCollision3D)
            radiusScale = 0.01f;
    }
}
