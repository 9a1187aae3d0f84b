// Particles against the 3D physics world: the collision module's world type
// and the trigger module through the real raycast interface, over a static
// box of the test world.
#include <gtest/gtest.h>

#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/CollisionModule.h"
#include "Runtime/particles/modules/TriggerModule.h"
#include "Tests/Runtime/physics/PhysicsTestSupport.h"

namespace
{
class ParticleWorldCollision : public PhysicsTest
{
protected:
    // n particles 0.1 above the box's top at x = i * 0.2, falling at 2 units
    // a second: their step of 0.1 s crosses the top.
    void MakeFalling(size_t n)
    {
        particles.Reserve(n + 3);
        particles.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            particles.position[0][i] = -0.4f + 0.2f * float(i);
            particles.position[1][i] = 0.45f;
            particles.position[2][i] = 0.0f;
            for (int a = 0; a < 3; ++a)
                particles.animatedVelocity[a][i] = 0.0f;
            particles.velocity[0][i] = particles.velocity[2][i] = 0.0f;
            particles.velocity[1][i] = -2.0f;
            particles.size[0][i] = 0.02f;
            particles.agePercent[i] = 10.0f;
            particles.invStartLifetime[i] = 1.0f;
            particles.randomSeed[i] = uint32_t(i);
        }
    }

    ParticleSystemParticles particles;
    ParticleSystemSettings settings;
    ParticleSystemState state;
};
} // namespace

TEST_F(ParticleWorldCollision, ParticlesBounceOffAStaticBox)
{
    TestCollider* box = MakeStatic("Box", physx::PxBoxGeometry(physx::PxVec3(1.0f, 0.5f, 1.0f)), Vector3f(0, 0, 0));
    ASSERT_NE(GetIRaycast(), nullptr);
    MakeFalling(5);
    settings.moveWithTransform = kParticleSpaceWorld;
    CollisionModule module;
    module.type = kCollisionWorld;
    module.collisionMode = kCollision3D;
    module.collisionMessages = true;
    state.workWords[0] = 8;
    module.Update(settings, state, particles, 0, 0.1f, ParticleCollisionQueries{GetIRaycast(), nullptr});
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(particles.velocity[1][i], 2.0f, 1e-4f) << i;
        EXPECT_GE(particles.position[1][i], 0.5f) << i;
    }
    ASSERT_EQ(particles.collisionEvents.size(), 5u);
    EXPECT_EQ(particles.collisionEvents[0].hitInstanceID, box->GetInstanceID());
    EXPECT_NEAR(particles.collisionEvents[0].normal.y, 1.0f, 1e-4f);
}

TEST_F(ParticleWorldCollision, ATriggerBoxKillsTheParticlesInsideIt)
{
    TestCollider* zone = MakeStatic("Zone", physx::PxBoxGeometry(physx::PxVec3(0.25f, 1.0f, 1.0f)), Vector3f(0, 0, 0), physx::PxQuat(), true);
    MakeFalling(5);
    settings.moveWithTransform = kParticleSpaceWorld;
    TriggerModule module;
    module.collisionShapes[0] = PPtr<Norva::Component>(zone);
    const ParticleCollisionQueries queries{GetIRaycast(), nullptr};
    // The main thread resolves the colliders before the update runs.
    module.ResolveColliders(queries);
    module.Update(settings, state, particles, 0, 0.1f, queries);
    // x = -0.4, -0.2, 0, 0.2, 0.4: the middle three lie in the zone.
    EXPECT_EQ(particles.agePercent[0], 10.0f);
    EXPECT_EQ(particles.agePercent[1], 100.0f);
    EXPECT_EQ(particles.agePercent[2], 100.0f);
    EXPECT_EQ(particles.agePercent[3], 100.0f);
    EXPECT_EQ(particles.agePercent[4], 10.0f);
}
