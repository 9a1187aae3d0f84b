#pragma once
// Collision with planes or with the world's colliders: the response
// (dampen, bounce, lifetime loss), kill speeds and the query settings.
#include <cstdint>

#include "Runtime/core/object/PPtr.h"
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

class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;

    CollisionModule();
    void CheckConsistency();
    void ResetSeed(uint32_t randomSeed) { random.SetSeed(randomSeed); }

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
