// The trigger module over a fake 2D physics whose one trigger zone is the
// half plane x < 0 (touched by a particle's circle): its actions, the enter and exit tracking and the kill
// that leaves a particle one more update.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/TriggerModule.h"
#include "Tests/Runtime/particles/ParticleTestArrays.h"

namespace
{
// Drives the trigger module against a fake physics interface and reads the outcome from the
// particles' ages, event lists and flags. The fake answers two calls: it resolves non-zero
// instance IDs to a collider pointer while the zone is present, and it marks the lanes whose
// circle reaches below x = 0. The fixture keeps one module and one particle set for a whole test,
// so what an earlier step remembered about a particle is still there in the next one. Resolving
// comes before updating, since the update works with the colliders found last.
class HalfPlaneTrigger : public IPhysics2D
{
public:
    void Simulate() override {}
    void Interpolate() override {}
    void* MakeCollision2D(const void*) override { return nullptr; }
    bool GetRayIntersection(const Ray&, int32_t, RaycastHit2D&, float) override { return false; }
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return nullptr; }
    void ParticleCollisionCast(const ParticleCastBlock2D*, int32_t, int32_t, dynamic_array<ParticleCollision2D>&, int32_t) override {}
    // Appends the same pointer once for each non-zero ID and returns how many were added. Clearing
    // present makes the zone vanish while the module's slots keep their IDs.
    int32_t GetColliders(const int32_t* instanceIDs, int32_t count, dynamic_array<Collider2D*>& colliders) override
    {
        int32_t added = 0;
        for (int32_t i = 0; i < count; ++i)
            if (present && instanceIDs[i] != 0)
            {
                colliders.push_back(reinterpret_cast<Collider2D*>(&zoneStorage));
                ++added;
            }
        return added;
    }
    // A lane is inside when x minus the radius is below zero; a circle that just touches x = 0 is
    // outside. Only hits are written, so the other lanes keep the value the caller put there. The
    // colliders passed in are ignored.
    void ParticleTriggerTest(ParticleTriggerBlock2D* blocks, int32_t blockCount, Collider2D* const*, int32_t) override
    {
        for (int32_t b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (blocks[b].secondX[lane] - blocks[b].radius[lane] < 0.0f)
                    blocks[b].inside[lane] = 1;
    }
    Vector2f GetRigidbodyVelocity(const Rigidbody2D&) override { return Vector2f(0, 0); }
    bool GetUseFullKinematicContacts(const Rigidbody2D&) override { return false; }

    bool present = true;
    // Only its address is used, as a non-null collider pointer; the value is not read.
    int zoneStorage = 0;
};

class ParticleTrigger : public ::testing::Test
{
protected:
    void MakeParticles(const std::vector<float>& xs)
    {
        MakeRestingParticles(particles, xs.size());
        for (size_t i = 0; i < xs.size(); ++i)
        {
            particles.position[0][i] = xs[i];
            particles.size[0][i] = 0.1f;
        }
    }
    void Step(TriggerModule& module)
    {
        module.ResolveColliders(queries);
        module.Update(settings, state, particles, 0, 0.1f, queries);
    }
    // Copies a list into a std::vector, which the tests can compare with a literal. The index is 0
    // for inside, 1 for outside, 2 for enter and 3 for exit.
    std::vector<int32_t> List(int which) const { return std::vector<int32_t>(particles.triggerEvents[which].begin(), particles.triggerEvents[which].end()); }

    ParticleSystemParticles particles;
    ParticleSystemSettings settings;
    ParticleSystemState state;
    HalfPlaneTrigger physics;
    // Keeps a pointer to the fake, so a change to physics.present takes effect at the next
    // resolution.
    ParticleCollisionQueries queries{nullptr, &physics};
    TriggerModule module;
};
} // namespace

TEST_F(ParticleTrigger, TheDefaultKillsInsideAndLeavesOneUpdate)
{
    module.collisionShapes[0] = PPtr<Norva::Component>(InstanceID(5));
    MakeParticles({-1.0f, 1.0f});
    Step(module);
    // Exactly 100: alive until the age passes it in the next update.
    EXPECT_EQ(particles.agePercent[0], 100.0f);
    EXPECT_EQ(particles.agePercent[1], 10.0f);
    // The default actions track no enter or exit, so no flag bits are allocated.
    EXPECT_EQ(particles.triggerFlags.bitCount, 0u);
}

// The update job tests against the colliders resolved on the main thread
// before it: a list a script changes meanwhile waits for the next update.
TEST_F(ParticleTrigger, TheJobUsesTheCollidersResolvedBeforeIt)
{
    module.collisionShapes[0] = PPtr<Norva::Component>(InstanceID(5));
    module.ResolveColliders(queries);
    // Emptied after the resolution and before the update; the kill below shows that the update
    // does not read this list again.
    module.collisionShapes[0] = PPtr<Norva::Component>();
    MakeParticles({-1.0f});
    module.Update(settings, state, particles, 0, 0.1f, queries);
    EXPECT_EQ(particles.agePercent[0], 100.0f) << "killed by the collider resolved before the job";
    module.ResolveColliders(queries);
    // Rebuilding puts the age back to 10, since the first update left it at 100.
    MakeParticles({-1.0f});
    module.Update(settings, state, particles, 0, 0.1f, queries);
    EXPECT_EQ(particles.agePercent[0], 10.0f) << "the next resolution finds none";
}

TEST_F(ParticleTrigger, AllIgnoredDoesNothing)
{
    module.collisionShapes[0] = PPtr<Norva::Component>(InstanceID(5));
    module.inside = kTriggerIgnore;
    MakeParticles({-1.0f});
    Step(module);
    EXPECT_EQ(particles.agePercent[0], 10.0f);
    EXPECT_FALSE(particles.usesTriggerFlags);
}

TEST_F(ParticleTrigger, CallbacksListInsideOutsideEnterAndExit)
{
    // Slot 2 is filled while 0 and 1 stay empty, so a gap at the front must not end the search for
    // colliders.
    module.collisionShapes[2] = PPtr<Norva::Component>(InstanceID(5));
    module.inside = kTriggerCallback;
    module.outside = kTriggerCallback;
    module.enter = kTriggerCallback;
    module.exit = kTriggerCallback;
    MakeParticles({-1.0f, 1.0f, -2.0f});
    Step(module);
    EXPECT_EQ(List(0), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(List(1), (std::vector<int32_t>{1}));
    // A particle that was not tested before counts as coming from outside, so both inside
    // particles are listed as entering in the first step.
    EXPECT_EQ(List(2), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(List(3).empty());
    for (auto& list : particles.triggerEvents)
        list.clear();
    // Staying inside is no second enter; leaving is one exit.
    particles.position[0][2] = 3.0f;
    Step(module);
    EXPECT_TRUE(List(2).empty());
    EXPECT_EQ(List(3), (std::vector<int32_t>{2}));
}

TEST_F(ParticleTrigger, ExitIsListedOnceWhenTheCollidersGo)
{
    module.collisionShapes[0] = PPtr<Norva::Component>(InstanceID(5));
    // Without this the default kill would act on particle 0 in the first step.
    module.inside = kTriggerIgnore;
    module.exit = kTriggerCallback;
    MakeParticles({-1.0f, 1.0f});
    Step(module);
    EXPECT_TRUE(List(3).empty());
    // The slot still names its collider, but it resolves to nothing. Particle 0 was remembered as
    // inside and so is listed as leaving; the third step finds nothing remembered and lists no
    // exit.
    physics.present = false;
    Step(module);
    EXPECT_EQ(List(3), (std::vector<int32_t>{0}));
    particles.triggerEvents[3].clear();
    Step(module);
    EXPECT_TRUE(List(3).empty());
}

TEST_F(ParticleTrigger, OutsideKillSparesTheZone)
{
    module.collisionShapes[0] = PPtr<Norva::Component>(InstanceID(5));
    module.inside = kTriggerIgnore;
    module.outside = kTriggerKill;
    // Five particles are one more than a group of four, so index 4 checks that the second group is
    // handled too.
    MakeParticles({-1.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    Step(module);
    EXPECT_EQ(particles.agePercent[0], 10.0f);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(particles.agePercent[i], 100.0f);
}

TEST_F(ParticleTrigger, TheParticlesRadiusIsHalfItsSizeTimesTheRadiusScale)
{
    module.collisionShapes[0] = PPtr<Norva::Component>(InstanceID(5));
    // Size 0.1: a radius of 0.05 at scale 1 reaches the zone from 0.04, not
    // at scale 0.5.
    const struct
    {
        float radiusScale;
        float agePercent;
    } cases[] = {{1.0f, 100.0f}, {0.5f, 10.0f}};
    for (const auto& c : cases)
    {
        // At scale 1 the circle reaches 0.04 - 0.05 = -0.01 and is inside; at 0.5 it ends at 0.04
        // - 0.025 = 0.015 and is outside. The particle is rebuilt for each case, so a kill does
        // not carry over.
        module.radiusScale = c.radiusScale;
        MakeParticles({0.04f});
        Step(module);
        EXPECT_EQ(particles.agePercent[0], c.agePercent) << c.radiusScale;
    }
}
