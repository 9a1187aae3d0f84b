// The collision module: the plane test, the response, its random draws and
// events, and world collision through a fake physics that sweeps spheres
// against the ground plane y = 0, with the budget window and the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/CollisionModule.h"
#include "Tests/Runtime/particles/ParticleTestArrays.h"
#include "Tests/Runtime/particles/ParticleTestScene.h"

namespace
{
// The ground y = 0, collider 7 on body 9; counts the lanes it is asked.
class GroundRaycast : public IRaycast
{
public:
    // Sweeps the sphere of each used lane from its start to its end against y = 0, and appends one
    // hit for each sphere whose lowest point crosses the ground. The remaining arguments, such as
    // the layer mask position and the flags without a name, do not influence the result.
    void BatchRaycast(const RaycastSegmentBatch* batches, int32_t batchCount, int32_t validCount, dynamic_array<RaycastSegmentHit>& hits, uint32_t,
                      bool includeDynamic, int32_t, int32_t, bool) const override
    {
        lastDynamic = includeDynamic;
        batchesSeen += batchCount;
        for (int32_t b = 0; b < batchCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
            {
                const RaycastSegmentBatch& batch = batches[b];
                // An index at or past validCount marks a spare lane of a partly filled batch. It
                // is counted apart, so a test can tell padding from real queries.
                if (batch.index[lane] >= validCount)
                {
                    ++skippedLanes;
                    continue;
                }
                ++lanesSeen;
                const Vector3f s(batch.startX[lane], batch.startY[lane], batch.startZ[lane]);
                const Vector3f e(batch.endX[lane], batch.endY[lane], batch.endZ[lane]);
                const float r = batch.radius[lane];
                // The bottom of the sphere must start at or above the ground and end below it. A
                // sphere that already starts in the ground, or ends exactly on it, gives no hit.
                // The negated form also drops NaN coordinates.
                if (!(s.y - r >= 0.0f && e.y - r < 0.0f))
                    continue;
                // The share of the path at which the bottom of the sphere reaches y = 0. From y =
                // 0.05 to -0.05 with radius 0 this is 0.05 / 0.1 = 0.5. The condition above
                // ensures s.y > e.y, so the divisor is positive.
                const float t = (s.y - r) / (s.y - e.y);
                RaycastSegmentHit hit;
                hit.index = batch.index[lane];
                hit.start = s;
                // The direction keeps the full length of the segment; it is not normalized.
                hit.direction = e - s;
                hit.normal = Vector3f(0, 1, 0);
                // This is the centre of the sphere at contact, so its y equals the radius rather
                // than 0.
                hit.point = s + (e - s) * t;
                hit.colliderInstanceID = 7;
                hit.bodyInstanceID = 9;
                hits.push_back(hit);
            }
    }
    // The other queries are stubs that find nothing; they exist so that the class can be
    // instantiated.
    void BatchRaycastColliders(RaycastSegmentColliderBatch*, int32_t, Collider* const*, int32_t) const override {}
    bool Raycast(const Ray&, int32_t, int32_t, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, int32_t, int32_t, float, dynamic_array<RaycastHit>&) override {}
    GameObject* GetHitGameObject(const RaycastHit&) const override { return nullptr; }

    // Mutable because BatchRaycast is const. The counts add up over calls, while lastDynamic holds
    // just the flag of the latest call.
    mutable int lanesSeen = 0;
    mutable int skippedLanes = 0;
    mutable int batchesSeen = 0;
    mutable bool lastDynamic = false;
};

class ParticleCollision : public ::testing::Test
{
protected:
    void MakeParticles(size_t n) { MakeRestingParticles(particles, n); }
    // Sets the state at the end of a step: the position is where the particle has already moved
    // to. With velocity y = -1 and a step of 0.1, a particle placed at y = -0.05 came from y =
    // 0.05, which is what lets the world sweep cross the ground.
    void Place(size_t i, const Vector3f& p, const Vector3f& v)
    {
        for (int a = 0; a < 3; ++a)
        {
            particles.position[a][i] = p[a];
            particles.velocity[a][i] = v[a];
        }
    }
    Vector3f Velocity(size_t i) const { return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]); }
    Vector3f Position(size_t i) const { return Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]); }
    // The ground as the one plane of the planes type.
    void UseGroundPlane(CollisionModule& module) const { module.cachedPlanes.push_back(ParticleCollisionPlane{Vector3f(0, 1, 0), 0.0f, 5}); }
    // The small radius scale keeps the swept spheres thin. A sphere that starts 0.05 above the
    // ground is only reported when its radius is at most 0.05.
    void UseWorld(CollisionModule& module, int32_t quality) const
    {
        module.type = kCollisionWorld;
        module.quality = quality;
        module.radiusScale = 0.01f;
    }

    ParticleSystemParticles particles;
    ParticleSystemSettings settings;
    ParticleSystemState state;
    GroundRaycast ground;
    // Points at the ground of the same fixture. gtest builds a new fixture for each test, so
    // counters and work words never carry over between tests.
    ParticleCollisionQueries queries{&ground, nullptr};
};
} // namespace

TEST_F(ParticleCollision, PlaneBounceKeepsTheSpeed)
{
    MakeParticles(1);
    Place(0, Vector3f(0, -0.1f, 0), Vector3f(1, -2, 0));
    CollisionModule module;
    UseGroundPlane(module);
    module.Update(settings, state, particles, 0, 0.1f, queries);
    // The part along the plane is kept and the part along the normal is reversed: (1, -2) becomes
    // (1, 2).
    EXPECT_NEAR(Velocity(0).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Velocity(0).y, 2.0f, 1e-5f);
    EXPECT_GE(Position(0).y, 0.0f);
    // A hit without energy loss does not age the particle; 10 is the age it had before the update.
    EXPECT_FLOAT_EQ(particles.agePercent[0], 10.0f);
}

TEST_F(ParticleCollision, BounceAndDampenShapeTheResponse)
{
    struct Case
    {
        float bounce, dampen;
        Vector3f expected;
    };
    // Bounce 0 slides; dampen 1 stops; dampen 0.5 halves both parts.
    const Case cases[] = {{0.0f, 0.0f, {1, 0, 0}}, {1.0f, 1.0f, {0, 0, 0}}, {1.0f, 0.5f, {0.5f, 1.0f, 0}}};
    for (const Case& c : cases)
    {
        // The response overwrites position and velocity, so each case needs its particle placed
        // again.
        MakeParticles(1);
        Place(0, Vector3f(0, -0.1f, 0), Vector3f(1, -2, 0));
        CollisionModule module;
        UseGroundPlane(module);
        module.m_Bounce = MakeConstantCurve(c.bounce);
        module.m_Dampen = MakeConstantCurve(c.dampen);
        module.Update(settings, state, particles, 0, 0.1f, queries);
        // The incoming velocity is (1, -2). Bounce 0 removes the normal part and leaves (1, 0);
        // bounce 1 gives (1, 2), which dampen 0.5 scales to (0.5, 1).
        EXPECT_NEAR(Velocity(0).x, c.expected.x, 1e-5f);
        EXPECT_NEAR(Velocity(0).y, c.expected.y, 1e-5f);
    }
}

TEST_F(ParticleCollision, EnergyLossKillsOnTheSecondHit)
{
    MakeParticles(1);
    CollisionModule module;
    UseGroundPlane(module);
    module.m_EnergyLossOnCollision = MakeConstantCurve(0.5f);
    Place(0, Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0));
    module.Update(settings, state, particles, 0, 0.1f, queries);
    // The loss is a share of the whole lifetime: 10 + 0.5 * 100 = 60.
    EXPECT_FLOAT_EQ(particles.agePercent[0], 60.0f);
    // The first hit reversed the velocity, so the particle is put back below the plane to be hit
    // again.
    Place(0, Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0));
    module.Update(settings, state, particles, 0, 0.1f, queries);
    // 60 + 50 would be 110, but the age is held just above 100: enough to count as dead, without
    // running far past the end.
    EXPECT_GT(particles.agePercent[0], 100.0f);
    EXPECT_LT(particles.agePercent[0], 100.0001f);
}

TEST_F(ParticleCollision, KillSpeedsAndPlaneGeometry)
{
    MakeParticles(3);
    Place(0, Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0));
    // Parallel to the plane within its radius: no hit.
    Place(1, Vector3f(0, -0.1f, 0), Vector3f(1, 0, 0));
    // Moving away but still within the plane: a hit.
    Place(2, Vector3f(0, -0.1f, 0), Vector3f(0, 1, 0));
    CollisionModule module;
    UseGroundPlane(module);
    // With a limit of 0, a particle that hits and still has any speed dies.
    module.maxKillSpeed = 0.0f;
    module.Update(settings, state, particles, 0, 0.1f, queries);
    EXPECT_GT(particles.agePercent[0], 100.0f);
    // Its speed of 1 is over the limit as well, but it has no hit, and the kill speeds apply to
    // hits alone.
    EXPECT_FLOAT_EQ(particles.agePercent[1], 10.0f);
    EXPECT_GT(particles.agePercent[2], 100.0f);
}

TEST_F(ParticleCollision, ThreeDrawsForEveryGroupOfFourHits)
{
    MakeParticles(5);
    for (size_t i = 0; i < 5; ++i)
        Place(i, Vector3f(float(i), -0.1f, 0), Vector3f(0, -1, 0));
    CollisionModule module;
    UseGroundPlane(module);
    module.ResetSeed(31);
    RandX4 expected(31);
    // Five hits form two groups, four and one. The partial group costs as much as a full one, so 2
    // * 3 = 6 draws of four lanes each.
    for (int k = 0; k < 6; ++k)
        RandomGet(expected);
    module.Update(settings, state, particles, 0, 0.1f, queries);
    // Comparing the generator's state instead of drawn values also catches draws whose results
    // have no visible effect.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(module.random.w[lane], expected.w[lane]);
}

TEST_F(ParticleCollision, NothingToDoLeavesEvenTheEventFlag)
{
    MakeParticles(2);
    CollisionModule module;
    UseGroundPlane(module);
    module.collisionMessages = true;
    // The first index equals the particle count, so the range is empty and the update leaves
    // before it touches the recording flag, although messages are on.
    module.Update(settings, state, particles, 2, 0.1f, queries);
    EXPECT_FALSE(particles.recordsCollisionEvents);
}

TEST_F(ParticleCollision, EventsCarryTheHitInWorldSpaceSortedByReceiver)
{
    MakeParticles(2);
    Place(0, Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0));
    Place(1, Vector3f(1, -0.1f, 0), Vector3f(0, -1, 0));
    settings.moveWithTransform = kParticleSpaceLocal;
    // Local simulation with the system at x = 10: the hits near local x = 0 and 1 must be reported
    // near 10 and 11.
    state.localToWorld.SetTRS(Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    CollisionModule module;
    module.cachedPlanes.push_back(ParticleCollisionPlane{Vector3f(0, 1, 0), 0.0f, 12});
    module.collisionMessages = true;
    module.Update(settings, state, particles, 0, 0.1f, queries);
    ASSERT_EQ(particles.collisionEvents.size(), 2u);
    // Both events have the same receiver, so the sort does not settle which comes first; the
    // tolerance of 1.5 accepts either.
    EXPECT_NEAR(particles.collisionEvents[0].intersection.x, 10.0f, 1.5f);
    EXPECT_EQ(particles.collisionEvents[0].componentInstanceID, 12);
    EXPECT_EQ(particles.collisionEvents[0].hitInstanceID, 12);
    // The event holds the velocity before the bounce, not the reflected +1.
    EXPECT_FLOAT_EQ(particles.collisionEvents[0].velocity.y, -1.0f);
}

TEST_F(ParticleCollision, WorldQueryAtHighQualityBouncesOffTheGround)
{
    MakeParticles(5);
    for (size_t i = 0; i < 5; ++i)
        Place(i, Vector3f(float(i), -0.05f, 0), Vector3f(0, -1, 0));
    CollisionModule module;
    UseWorld(module, kCollisionQualityHigh);
    // Work word 0 is the query budget. Eight covers all five particles, so none depends on the
    // cache.
    state.workWords[0] = 8;
    module.Update(settings, state, particles, 0, 0.1f, queries);
    // Five particles: two batches, the three spare lanes skipped.
    EXPECT_EQ(ground.batchesSeen, 2);
    EXPECT_EQ(ground.lanesSeen, 5);
    EXPECT_EQ(ground.skippedLanes, 3);
    EXPECT_TRUE(ground.lastDynamic);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(Velocity(i).y, 1.0f, 1e-5f);
}

TEST_F(ParticleCollision, CacheServesParticlesOfOneCellAndDirection)
{
    MakeParticles(4);
    // 0 is queried; 1 shares its cell and direction; 2 moves mainly along
    // +x; 3 did not move and asks nothing.
    Place(0, Vector3f(0.1f, -0.05f, 0.1f), Vector3f(0, -1, 0));
    Place(1, Vector3f(0.2f, -0.05f, 0.2f), Vector3f(0, -1, 0));
    Place(2, Vector3f(0.2f, -0.05f, 0.2f), Vector3f(20, -1, 0));
    Place(3, Vector3f(0.2f, -0.05f, 0.2f), Vector3f(0, 0, 0));
    CollisionModule module;
    UseWorld(module, kCollisionQualityMedium);
    module.collidesWithDynamic = true;
    // A budget of one: particle 0 uses it up, and the others can only be served from the cache.
    state.workWords[0] = 1;
    module.Update(settings, state, particles, 0, 0.1f, queries);
    EXPECT_EQ(ground.lanesSeen, 1);
    // Medium quality leaves dynamic colliders out even though the module asks for them.
    EXPECT_FALSE(ground.lastDynamic);
    EXPECT_EQ(module.cache.GetCount(), 1u);
    EXPECT_NEAR(Velocity(0).y, 1.0f, 1e-5f);
    EXPECT_NEAR(Velocity(1).y, 1.0f, 1e-5f);
    // Another main direction misses the cache and the budget is spent, so this particle passes
    // through the ground unchanged.
    EXPECT_NEAR(Velocity(2).y, -1.0f, 1e-5f);
    // The window moved on by the budget.
    EXPECT_EQ(state.workWords[1], 1u);
    // A restart starts the cache afresh.
    module.ResetSeed(1);
    EXPECT_EQ(module.cache.GetCount(), 0u);
}

TEST_F(ParticleCollision, NoCellSizeCachesNothing)
{
    MakeParticles(2);
    Place(0, Vector3f(0, -0.05f, 0), Vector3f(0, -1, 0));
    Place(1, Vector3f(0, -0.05f, 0), Vector3f(0, -1, 0));
    CollisionModule module;
    UseWorld(module, kCollisionQualityLow);
    // Without a cell size there is no cache key. Particle 1 equals particle 0 in every value, yet
    // only particle 0, which gets the single query, bounces.
    module.voxelSize = 0.0f;
    state.workWords[0] = 1;
    module.Update(settings, state, particles, 0, 0.1f, queries);
    EXPECT_EQ(module.cache.GetCount(), 0u);
    EXPECT_NEAR(Velocity(0).y, 1.0f, 1e-5f);
    EXPECT_NEAR(Velocity(1).y, -1.0f, 1e-5f);
}

TEST_F(ParticleCollision, WithoutPhysicsTheWorldFindsNothing)
{
    MakeParticles(1);
    Place(0, Vector3f(0, -0.05f, 0), Vector3f(0, -1, 0));
    CollisionModule module;
    UseWorld(module, kCollisionQualityHigh);
    state.workWords[0] = 4;
    // Empty queries carry no raycaster; the update must find no hit instead of calling through a
    // null pointer.
    module.Update(settings, state, particles, 0, 0.1f, ParticleCollisionQueries{});
    EXPECT_NEAR(Velocity(0).y, -1.0f, 1e-5f);
}

namespace
{
class ParticleCollisionSystem : public ParticleTestScene
{
protected:
    void TearDown() override
    {
        // The test hands over the address of a local, which is gone once its body returns. The
        // queries are therefore cleared before the base class tears the scene down.
        SetParticleCollisionQueriesForTests(nullptr);
        ParticleTestScene::TearDown();
    }
};
} // namespace

TEST_F(ParticleCollisionSystem, TheUpdateBouncesParticlesOffTheWorld)
{
    GroundRaycast ground;
    const ParticleCollisionQueries queries{&ground, nullptr};
    SetParticleCollisionQueriesForTests(&queries);
    ParticleSystem& system = MakeSystem("Falling");
    system.GetSettings().moveWithTransform = kParticleSpaceWorld;
    // No gravity keeps the speed at exactly 1 through the step, and size 0 gives a sphere of
    // radius 0, so starting 0.01 above the ground counts as above it.
    system.GetInitialModule().gravityModifier = MakeConstantCurve(0.0f);
    system.GetInitialModule().startSize = MakeConstantCurve(0.0f);
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = kCollisionWorld;
    system.Play();
    system.Emit(3);
    ParticleSystemParticles& p = system.GetParticles();
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        // Set after the emission, which chooses its own values. A step of 0.02 at speed -1 goes
        // from 0.01 to -0.01 and crosses the ground halfway.
        p.position[1][i] = 0.01f;
        p.velocity[1][i] = -1.0f;
    }
    system.UpdateImmediate(0, 4, 0.02f);
    EXPECT_EQ(ground.lanesSeen, 3);
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        EXPECT_NEAR(p.velocity[1][i], 1.0f, 1e-5f);
}
