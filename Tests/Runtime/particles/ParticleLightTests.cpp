// Particle lights: which particles are lit, the pooled nodes placed and
// sized per step, and the limit on what a camera's light gathering gets.
#include "Tests/Runtime/particles/ParticleRenderingFixture.h"

#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/math/Plane.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/LightsModule.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Drives the lights module through real particle systems and checks what it leaves behind: light
// flags, pooled nodes and the list a camera gathers. The fixture installs a resolver that answers
// with one shared template, MakeLitSystem prepares marked particles, Step runs one round of the
// module, and TestCulling stands in for the camera. The template pointer is shared by the file
// because the resolver is a plain function without state of its own. It must therefore be set
// before any step and stay alive until the systems are done with it.
SharedLightData* s_Template = nullptr;

// The reference is ignored, so whatever light a module names resolves to the same template.
SharedLightData* ResolveTestTemplate(const LightReference&)
{
    return s_Template;
}

class ParticleLights : public ParticleRendering
{
protected:
    void SetUp() override
    {
        ParticleRendering::SetUp();
        // The creator's reference belongs to the fixture. TearDown gives it back under the same
        // memory label, and the last test counts on it being the only one left.
        s_Template = NORVA_NEW(SharedLightData, kMemRenderer)();
        s_Template->type = kLightPoint;
        s_Template->range = 2.0f;
        s_Template->intensity = 1.0f;
        SetParticleLightTemplateResolver(&ResolveTestTemplate);
    }
    void TearDown() override
    {
        // The base tear-down goes first, while the resolver and the template still exist, so
        // nothing it does can reach a released template.
        ParticleRendering::TearDown();
        SetParticleLightTemplateResolver(nullptr);
        s_Template->Release(kMemRenderer);
        s_Template = nullptr;
    }
    // n particles, every one lit, at x = 3 i (x = -50 for the hidden ones).
    ParticleSystem& MakeLitSystem(size_t n, size_t hidden = 0)
    {
        ParticleSystem& system = MakeSystem(n + hidden);
        LightsModule& lights = system.GetLightsModule();
        lights.enabled = true;
        lights.ratio = 1.0f;
        lights.randomDistribution = false;
        ParticleSystemParticles& p = system.GetParticles();
        p.usesLightFlags = true;
        // The module is switched on after the particles exist, so the flag array is sized and
        // filled by hand before any flag is set.
        p.lightFlags.Resize(p.GetParticleCount());
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            p.lightFlags.Set(i, true);
            // Visible particles come first: n = 3 gives x = 0, 3, 6. The hidden ones follow at
            // -50, outside the plane TestCulling sets up.
            p.position[0][i] = i < n ? 3.0f * float(i) : -50.0f;
        }
        return system;
    }
    void Step(ParticleSystem& system)
    {
        LightsModule& lights = system.GetLightsModule();
        // Prepare, update and release belong together in this order. The template is looked up
        // anew in each round, so a resolver removed between two steps takes effect in the next
        // one.
        lights.PrepareUpdate(false, kInstanceIDNone);
        lights.Update(system.GetSettings(), system.GetState(), system.GetParticles(), system.GetRenderModules());
        lights.ReleaseLightData();
    }
};

// A camera's culling set-up that sees everything in front of x = -10.
struct TestCulling
{
    TestCulling()
    {
        data.shadowCullData = NORVA_NEW(ShadowCullData, kMemTempJobAlloc)();
        ShadowCullData& camera = *data.shadowCullData;
        camera.viewDirection = Vector3f(0, 0, 1);
        camera.cameraPosition = Vector3f(0, 0, -100);
        camera.projectionNear = camera.cameraNear = 0.3f;
        camera.cameraFar = 1000.0f;
        camera.worldToClip.SetScale(Vector3f(0.01f, 0.01f, 0.01f));
        // A point is inside when x + 10 is not negative: x = 0 gives 10 and stays, x = -50 gives
        // -40 and is culled.
        data.parameters.planes[0] = Plane(Vector3f(1, 0, 0), 10.0f);
        data.parameters.planeCount = 1;
        // With the normal (0, 0, 1), the distance 100 cancels the camera's z of -100, so the plane
        // passes through the camera.
        view = LightViewPlane{camera.viewDirection, 100.0f, camera.cameraFar, false};
    }
    CameraCullingData data;
    ActiveLightList list;
    LightViewPlane view;
};
} // namespace

// Without a light component in the player a template light cannot resolve:
// the system says so once instead of lighting nothing in silence.
TEST_F(ParticleLights, ATemplateLightWithoutALightComponentIsReportedOnce)
{
    SetParticleLightTemplateResolver(nullptr);
    ParticleSystem& system = MakeSystem(4, "Lit");
    LightsModule& lights = system.GetLightsModule();
    lights.enabled = true;
    lights.ratio = 1.0f;
    // The reference needs some ID to count as set, and the system's own is at hand. Nothing looks
    // it up, since the resolver is gone.
    lights.light.instanceID = system.GetInstanceID();
    LogCapture log;
    system.Play();
    for (int frame = 0; frame < 3; ++frame)
        system.UpdateImmediate(0, 0, 0.02f);
    // Three updates must give one message. The check is fatal because the next lines index the
    // first message.
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("Particle system lights: no light component is available in this player, so the lights module's template light gives no lights",
              log.Messages()[0].message);
    EXPECT_EQ(system.GetInstanceID(), log.Messages()[0].instanceID);
}

TEST_F(ParticleLights, ARatioOfAQuarterLightsEveryFourthNewParticle)
{
    ParticleSystem& system = MakeLitSystem(0);
    LightsModule& lights = system.GetLightsModule();
    lights.ratio = 0.25f;
    system.Emit(12);
    const ParticleSystemParticles& p = system.GetParticles();
    auto litParticles = [&]() {
        std::vector<size_t> lit;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            if (p.lightFlags.Get(i))
                lit.push_back(i);
        return lit;
    };
    // Each new particle adds 0.25 to the accumulator and is lit when the sum reaches 1. Particles
    // 0 to 2 bring it to 0.75, particle 3 completes it, and the count starts again.
    EXPECT_EQ((std::vector<size_t>{3, 7, 11}), litParticles());
    // The share carries across emissions: two, then two more light one.
    system.Emit(2);
    EXPECT_EQ(3u, litParticles().size());
    system.Emit(2);
    EXPECT_EQ(4u, litParticles().size());

    lights.ResetSeed(1);
    EXPECT_EQ(0.0f, lights.ratioAccumulator);
    lights.randomDistribution = true;
    // With random choice only the ratios 0 and 1 have a certain outcome, so the test uses just
    // these: the count stays at 4, then all 4 new particles raise it to 8.
    lights.ratio = 0.0f;
    system.Emit(4);
    EXPECT_EQ(4u, litParticles().size()) << "ratio 0 lights none";
    lights.ratio = 1.0f;
    system.Emit(4);
    EXPECT_EQ(8u, litParticles().size()) << "ratio 1 lights all";
}

TEST_F(ParticleLights, NodesArePooledPlacedAndSizedPerStep)
{
    ParticleSystem& system = MakeLitSystem(3);
    system.GetState().emitterScale = Vector3f(8, 1, 1);
    Step(system);
    const ParticleLightPool& pool = system.GetLightsModule().pool;
    ASSERT_EQ(3u, pool.inUse.size());
    const ParticleLightNode* first = pool.inUse[0];
    // Particle 1 sits at x = 3 from MakeLitSystem, and the base fixture gives it z = 6.
    EXPECT_EQ(Vector3f(3, 0, 6), pool.inUse[1]->GetPosition());
    EXPECT_FLOAT_EQ(2.0f * 2.0f, pool.inUse[1]->range) << "scale 2 (cube root of 8) x size 1 x range 2";
    EXPECT_NE(s_Template->instanceID, first->instanceID);
    Step(system);
    // The node that was first is now last: nodes go back to the spares and are taken from the end,
    // so A, B, C return as C, B, A.
    EXPECT_EQ(first, pool.inUse[2]) << "the same nodes again, no allocation";
    EXPECT_TRUE(pool.spare.empty());
    // Without the template no light is placed; the nodes wait as spares.
    SetParticleLightTemplateResolver(nullptr);
    Step(system);
    EXPECT_TRUE(pool.inUse.empty());
    EXPECT_EQ(3u, pool.spare.size());
}

TEST_F(ParticleLights, GatheringHandsOverAtMostMaxLightsVisibleNodes)
{
    const struct
    {
        // Thirty visible nodes meet a limit below them, a limit above them and a limit of zero, so
        // the smaller of limit and visible count wins.
        int32_t maxLights;
        size_t handedOver;
    } cases[] = {{20, 20}, {40, 30}, {0, 0}};
    for (const auto& c : cases)
    {
        ParticleSystem& system = MakeLitSystem(30, 5);
        system.GetLightsModule().maxLights = c.maxLights;
        Step(system);
        TestCulling culling;
        uint64_t counter = 0;
        system.GetLightsModule().AddLightsForRendering(culling.list, culling.view, culling.data, counter, kLightPoint);
        EXPECT_EQ(c.handedOver, culling.list.lights.size()) << c.maxLights;
        // The caller's counter rises by exactly the number of lights appended to the list.
        EXPECT_EQ(c.handedOver, counter);
        for (const ActiveLight& entry : culling.list.lights)
            EXPECT_GT(entry.position.x, -10.0f) << "hidden nodes do not count";
        // Another type's gathering gets none.
        system.GetLightsModule().AddLightsForRendering(culling.list, culling.view, culling.data, counter, kLightSpot);
        EXPECT_EQ(c.handedOver, culling.list.lights.size());
    }
}

TEST_F(ParticleLights, DestroyingASystemReleasesEachNodeOnceWhileTheCameraHoldsIt)
{
    // Asking for the command buffers gives the template some, so the nodes have something to copy
    // and the pointers can be compared below.
    s_Template->GetCommandBuffers();
    ParticleSystem& system = MakeLitSystem(2);
    Step(system);
    TestCulling culling;
    uint64_t counter = 0;
    system.GetLightsModule().AddLightsForRendering(culling.list, culling.view, culling.data, counter, kLightPoint);
    ASSERT_EQ(2u, culling.list.lights.size());
    ASSERT_NE(nullptr, culling.list.lights[0].light->FindCommandBuffers()) << "each node has its own copy";
    EXPECT_NE(s_Template->FindCommandBuffers(), culling.list.lights[0].light->FindCommandBuffers());
    DestroyObjectChecked(&system.GetGameObject());
    // The fixture's list still names the destroyed object, so it is emptied to keep the tear-down
    // from handling it again.
    objects.clear();
    ParticleSystem::SyncJobs(true);
    EXPECT_EQ(1, culling.list.lights[0].light->GetRefCount()) << "the camera's reference is the last";
    culling.list.Clear();
    // Only the reference from SetUp remains, so the nodes gave back whatever they held on the
    // template.
    EXPECT_EQ(1, s_Template->GetRefCount());
}
