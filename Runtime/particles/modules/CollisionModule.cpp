#include "Runtime/particles/modules/CollisionModule.h"

#include "Runtime/particles/modules/ParticleModuleChecks.h"

CollisionModule::CollisionModule()
    : type(kCollisionPlanes), collisionMode(kCollision3D), m_Dampen(MakeConstantCurve(0.0f)), m_Bounce(MakeConstantCurve(1.0f)),
      m_EnergyLossOnCollision(MakeConstantCurve(0.0f)), minKillSpeed(0.0f), maxKillSpeed(10000.0f), radiusScale(1.0f), collidesWith(0xFFFFFFFFu),
      maxCollisionShapes(256), quality(0), voxelSize(0.5f), collisionMessages(false), collidesWithDynamic(true), interiorCollisions(true), random(MakeUniformRandX4(0))
{
}

void CollisionModule::CheckConsistency()
{
    ClampCurveScalar(m_Dampen, 0.0f, 1.0f);
    ClampCurveScalar(m_Bounce, 0.0f, 2.0f);
    ClampCurveScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    maxKillSpeed = maxKillSpeed >= 0.0f ? maxKillSpeed : 0.0f;
    if (!(minKillSpeed <= maxKillSpeed))
        minKillSpeed = maxKillSpeed;
    radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f;
    if (maxCollisionShapes < 0)
        maxCollisionShapes = 0;
}
