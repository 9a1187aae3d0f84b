// Per-light render data and the lights a camera's cull gathers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCasterCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/math/Plane.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
// A light as the list holds it: one reference, dropped at the end of the scope.
struct ScopedLight
{
    SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
    // Release gets the same label the light was allocated with. The destructor runs when the test
    // body ends, so a count that is back at one in a test's last checks means this call is the one
    // that frees the light.
    ~ScopedLight() { light->Release(kMemRenderer); }
    SharedLightData* operator->() { return light; }
};

void Place(SharedLightData& light, const Vector3f& position)
{
    // worldToLocal is the inverse of localToWorld, so both are set in one place. Moving only the
    // first would leave a pair that disagrees about where the light is.
    light.localToWorld.SetTranslate(position);
    Matrix4x4f::Invert_Full(light.localToWorld, light.worldToLocal);
}
} // namespace

TEST(Lights, PrecalcDerivedValues)
{
    ScopedLight spot;
    spot->type = kLightSpot;
    spot->spotAngle = 90.0f;
    // Half of 90 degrees is 45, whose cotangent is 1 and whose inverse cosine is the square root
    // of 2, about 1.41421.
    spot->Precalc();
    EXPECT_NEAR(spot->cotanHalfSpotAngle, 1.0f, 1e-6f);
    EXPECT_NEAR(spot->invCosHalfSpotAngle, 1.4142135f, 1e-5f);
    EXPECT_EQ(spot->vertexLightData.attenuation, 25.0f / 100.0f);

    ScopedLight area;
    area->type = kLightArea;
    area->intensity = 0.5f;
    area->areaSize[0] = 2.0f;
    area->areaSize[1] = 4.0f;
    area->Precalc();
    // The area results fit sqrt(intensity / 0.005 - 1) * 2: an intensity of 0.5 gives sqrt(99) * 2
    // = 19.8997, and 0.005 below gives sqrt(0) = 0.
    EXPECT_NEAR(area->areaRange, std::sqrt(99.0f) * 2.0f, 1e-4f);
    EXPECT_NEAR(area->GetReach(), 19.899749f, 1e-4f);
    area->intensity = 0.005f;
    // Derived values don't follow the fields by themselves, so Precalc has to run again after the
    // intensity changes.
    area->Precalc();
    EXPECT_EQ(area->areaRange, 0.0f);

    ScopedLight bright;
    bright->color = ColorRGBAf(2.0f, 0.5f, 1.0f, 1.0f);
    bright->Precalc();
    // A channel above 1 takes a plain power, 2^2.2 = 4.5948; the sRGB formula would give about
    // 4.95. 0.5 lies on the sRGB curve and becomes 0.21404, and 1 maps exactly to itself.
    EXPECT_NEAR(bright->linearColor.r, 4.5947938f, 1e-5f);
    EXPECT_NEAR(bright->linearColor.g, 0.21404114f, 1e-6f);
    EXPECT_EQ(bright->linearColor.b, 1.0f);
}

TEST(Lights, UsabilityAndBrightest)
{
    ScopedLight a, b, c;
    // The rows work in contrasts. The same tiny range rules out a spot but not a point light, and
    // the same baked index rules out bake type 2 but not type 1.
    struct Case
    {
        const char* label;
        int32_t type;
        float range, intensity;
        int32_t bakedIndex, bakeType;
        uint32_t mask;
        bool usable;
    } cases[] = {
        {"spot too short", kLightSpot, 0.0005f, 1, -1, 1, ~0u, false},
        {"point as short", kLightPoint, 0.0005f, 1, -1, 1, ~0u, true},
        {"area", kLightArea, 10, 1, -1, 1, ~0u, false},
        {"baked with data", kLightPoint, 10, 1, 0, 2, ~0u, false},
        {"mixed with data", kLightPoint, 10, 1, 0, 1, ~0u, true},
        {"dark", kLightDirectional, 10, 0.0005f, -1, 1, ~0u, false},
        {"other layers", kLightDirectional, 10, 1, -1, 1, 2u, false},
    };
    for (const Case& t : cases)
    {
        // Every field the table varies is written for each row, so no row inherits a value from
        // the one before. The camera side is the layer mask 1u, which a light mask of 2u shares no
        // bit with.
        a->type = t.type;
        a->range = t.range;
        a->intensity = t.intensity;
        a->bakedIndex = t.bakedIndex;
        a->bakeType = t.bakeType;
        a->cullingMask = t.mask;
        EXPECT_EQ(IsLightUsable(*a.light, 1u), t.usable) << t.label;
    }

    // The light a keeps the last row's directional type and its mask of 2u. It still wins the tie
    // below, so the search for the brightest light does not look at layers; that is left to
    // IsLightUsable.
    a->intensity = b->intensity = c->intensity = 1.0f;
    const SharedLightData* lights[3] = {a.light, b.light, c.light};
    EXPECT_EQ(FindBrightestLightIndex(lights, 3), 0); // a tie goes to the first
    // Equal intensities no longer tie once one light casts shadows, so b moves ahead of a although
    // it comes later in the array.
    b->shadowType = 1;
    EXPECT_EQ(FindBrightestLightIndex(lights, 3), 1);
    b->renderMode = kLightRenderNotImportant;
    EXPECT_EQ(FindBrightestLightIndex(lights, 3), 0);
    // The one-element slice holds only b, which is marked not important. With no candidate left
    // the result is -1, which callers must check before using it as an index.
    EXPECT_EQ(FindBrightestLightIndex(lights + 1, 1), -1);
}

TEST(Lights, SpheresNearTheViewFadeOut)
{
    // The plane faces +z through the origin, so a sphere's z is its signed distance and a negative
    // z is the amount it lies outside.
    const Plane front(Vector3f(0, 0, 1), 0.0f);
    float nearness = 0.0f;
    EXPECT_EQ(ClassifyLightSphere(Vector4f(0, 0, 0.5f, 1), &front, 1, nearness), 1);
    // Between one and two radii outside, the sphere counts as near the view and gets 2 - distance
    // / radius: here 2 - 1.5 = 0.5. At exactly two radii the value would reach 0 and the sphere is
    // dropped.
    EXPECT_EQ(ClassifyLightSphere(Vector4f(0, 0, -1.5f, 1), &front, 1, nearness), 2);
    EXPECT_FLOAT_EQ(nearness, 0.5f);
    EXPECT_EQ(ClassifyLightSphere(Vector4f(0, 0, -2.0f, 1), &front, 1, nearness), 0);
}

TEST(Lights, CameraCullGathersTheViewsLights)
{
    // The list has to exist before GetLightList is dereferenced, and it must start empty because
    // the counts below are exact.
    CreateLightList();
    dynamic_array<SharedLightData*>& list = *GetLightList();
    ASSERT_TRUE(list.empty());
    ScopedLight first, second, quiet, point, behind;
    for (SharedLightData* light : {first.light, second.light, quiet.light})
        light->type = kLightDirectional;
    second->shadowType = 1;
    second->intensity = 0.0625f; // x16 for its shadows: equal to the first
    // With intensity 8 this light would beat the other two on brightness alone. Only its render
    // mode keeps it from becoming the main light.
    quiet->renderMode = kLightRenderNotImportant;
    quiet->intensity = 8.0f;
    point->type = kLightPoint;
    point->range = 2.0f;
    Place(*point.light, Vector3f(0, 0, 10));
    behind->type = kLightPoint;
    behind->range = 2.0f;
    // At 50 units behind the view with a range of 2, this light is far beyond the two-radii band
    // in which off-screen lights are kept, so it must be missing from the result.
    Place(*behind.light, Vector3f(0, 0, -50));
    // The quiet light goes in first on purpose: the main light can only end up at index 0 if the
    // cull moves it there.
    for (SharedLightData* light : {quiet.light, first.light, second.light, point.light, behind.light})
    {
        light->Precalc();
        // The list holds plain pointers and takes no reference: the count checked at the end is 1
        // while the light is still listed.
        list.push_back(light);
    }

    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(400, 400);
    {
        CameraCullingData data;
        camera->Cull(data, kCullFlagForceEvenIfDisabled);
        ASSERT_NE(data.activeLights, nullptr);
        const ActiveLightList& lights = *data.activeLights;
        // Four of the five lights remain, the one behind the view being dropped. The directional
        // ones come first, then the local ones, so index 3 is the point light.
        ASSERT_EQ(lights.lights.size(), 4u);
        EXPECT_TRUE(lights.hasMainLight);
        EXPECT_TRUE(lights.directionalShadows);
        EXPECT_EQ(lights.directionalCount, 3u);
        // The first of two equally important lights leads; the quiet one never does.
        EXPECT_EQ(lights.lights[0].light, first.light);
        EXPECT_EQ(lights.lights[1].light, quiet.light);
        EXPECT_EQ(lights.lights[2].light, second.light);
        // shadowEntry is an index into shadowCasters, with -1 for a light that has no entry there.
        EXPECT_EQ(lights.lights[2].shadowEntry, 0);
        EXPECT_EQ(lights.lights[0].shadowEntry, -1);
        EXPECT_EQ(lights.shadowCasters.size(), 1u);
        // A directional light reaches everywhere, so its rectangle is the whole view in 0..1
        // units.
        EXPECT_EQ(lights.lights[0].screenRects[0], Rectf(0, 0, 1, 1));

        const ActiveLight& local = lights.lights[3];
        EXPECT_EQ(local.light, point.light);
        EXPECT_EQ(lights.pointOnScreen, 1u);
        EXPECT_EQ(lights.pointOffScreen, 0u);
        EXPECT_TRUE(local.drawnAsPixelLight);
        // The light sits on the view axis, so its rectangle is centred on 0.5. A sphere of radius
        // 2 at distance 10 in a 60 degree view spans about 0.35 of the width, well inside the
        // loose limits below.
        EXPECT_NEAR(local.screenRects[0].x + local.screenRects[0].width * 0.5f, 0.5f, 1e-4f);
        EXPECT_NEAR(local.screenRects[0].y + local.screenRects[0].height * 0.5f, 0.5f, 1e-4f);
        EXPECT_GT(local.screenRects[0].width, 0.1f);
        EXPECT_LT(local.screenRects[0].width, 0.5f);
        EXPECT_EQ(local.bounds.m_Extent, Vector3f(2, 2, 2));
        EXPECT_FALSE(local.intersectsNear);
        // One reference belongs to the ScopedLight, the other to the culling data, which is why
        // the data lives in a scope of its own.
        EXPECT_EQ(first->GetRefCount(), 2);
    }
    // The culling data's end drops its references.
    EXPECT_EQ(first->GetRefCount(), 1);
    // The lights are still alive here. They are released after the list that points at them is
    // gone.
    list.clear();
    DestroyLightList();
}

namespace
{
// A light-culling handler as the particle lights module would be one: it
// adds its own point light in the point group and counts it.
struct AddedLights
{
    // Borrowed from the test's ScopedLight, so it must outlive the handler's registration.
    SharedLightData* light;
    std::vector<int32_t> types;
};

void AddPointLight(void* userData, const LightViewPlane& view, CameraCullingData& data, ActiveLightList& list, uint64_t& counter, int32_t type)
{
    AddedLights& added = *static_cast<AddedLights*>(userData);
    // Recorded before the early return, so the test also sees the calls for groups in which the
    // handler adds nothing.
    added.types.push_back(type);
    if (type != kLightPoint)
        return;
    const Vector3f p = added.light->GetPosition();
    ActiveLight* entry = AddActiveLight(list);
    // A fatal assertion returns from the enclosing function, which works here only because the
    // handler returns void.
    ASSERT_NE(entry, nullptr);
    FillLocalActiveLight(view, *data.shadowCullData, *added.light, Vector4f(p.x, p.y, p.z, added.light->range), Rectf(0.25f, 0.25f, 0.5f, 0.5f), true,
                         1.0f, *entry);
    // The counter belongs to the group being gathered; this increment is what the test later reads
    // as pointOnScreen.
    ++counter;
}
} // namespace

TEST(Lights, CullingHandlersAddTheirLightsWithoutSceneLights)
{
    CreateLightList();
    ScopedLight particle;
    particle->type = kLightPoint;
    particle->range = 3.0f;
    Place(*particle.light, Vector3f(0, 0, 12));
    particle->Precalc();
    AddedLights added{particle.light, {}};
    ASSERT_TRUE(GetGlobalCallbacks().setupLights.Register(&AddPointLight, &added));

    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(400, 400);
    {
        CameraCullingData data;
        camera->Cull(data, kCullFlagForceEvenIfDisabled);
        ASSERT_NE(data.activeLights, nullptr);
        const ActiveLightList& lights = *data.activeLights;
        // The handler is called once for spots and then once for points, even though the scene's
        // light list is empty.
        EXPECT_EQ(added.types, (std::vector<int32_t>{kLightSpot, kLightPoint}));
        ASSERT_EQ(lights.lights.size(), 1u);
        EXPECT_FALSE(lights.hasMainLight);
        EXPECT_EQ(lights.pointOnScreen, 1u);
        EXPECT_EQ(lights.spotOnScreen, 0u);
        EXPECT_EQ(lights.lights[0].light, particle.light);
        // The rectangle handed in by the handler arrives unchanged instead of being computed from
        // the sphere.
        EXPECT_EQ(lights.lights[0].screenRects[0], Rectf(0.25f, 0.25f, 0.5f, 0.5f));
        EXPECT_EQ(lights.lights[0].bounds.m_Extent, Vector3f(3, 3, 3));
        EXPECT_EQ(particle->GetRefCount(), 2);
    }
    EXPECT_EQ(particle->GetRefCount(), 1);
    // Function and user data together identify the registration. It is removed before the second
    // cull and before added goes out of scope.
    GetGlobalCallbacks().setupLights.Unregister(&AddPointLight, &added);

    // Without handlers or scene lights nothing is gathered.
    added.types.clear();
    CameraCullingData data;
    camera->Cull(data, kCullFlagForceEvenIfDisabled);
    EXPECT_TRUE(added.types.empty());
    // Either form of an empty result is accepted, since a cull may leave the list out altogether.
    EXPECT_TRUE(data.activeLights == nullptr || data.activeLights->lights.empty());
    DestroyLightList();
}

// A point light whose sphere lies 1.5 radii outside the view (beyond its
// right plane) is kept off screen with fade 0.5; one 2 radii out is dropped.
TEST(Lights, LightsNearTheViewAreKeptOffScreenWithTheirFade)
{
    CreateLightList();
    dynamic_array<SharedLightData*>& list = *GetLightList();
    ScopedLight near, far;
    near->type = far->type = kLightPoint;
    near->range = far->range = 2.0f;
    // The right plane of the 60 degree view passes the origin with normal
    // (-cos 30, 0, sin 30): at z 10 a point x across is 0.866 x - 5 outside.
    const float cos30 = std::sqrt(3.0f) * 0.5f;
    // For the near light x is 8 / 0.866 = 9.24, which lies 8 - 5 = 3 units outside, or 1.5 radii.
    // The far one lies 9 - 5 = 4 units outside, exactly 2 radii.
    Place(*near.light, Vector3f((5.0f + 3.0f) / cos30, 0, 10));
    Place(*far.light, Vector3f((5.0f + 4.0f) / cos30, 0, 10));
    for (SharedLightData* light : {near.light, far.light})
    {
        light->Precalc();
        list.push_back(light);
    }
    ScopedManager<Camera> camera;
    // The square target makes the horizontal angle equal to the vertical one; another aspect would
    // move the right plane and spoil the distances above.
    camera->SetTargetSizeOverride(400, 400);
    {
        CameraCullingData data;
        camera->Cull(data, kCullFlagForceEvenIfDisabled);
        ASSERT_NE(data.activeLights, nullptr);
        const ActiveLightList& lights = *data.activeLights;
        ASSERT_EQ(lights.lights.size(), 1u);
        EXPECT_EQ(lights.pointOffScreen, 1u);
        EXPECT_EQ(lights.pointOnScreen, 0u);
        const ActiveLight& kept = lights.lights[0];
        EXPECT_EQ(kept.light, near.light);
        EXPECT_TRUE(kept.offScreen);
        EXPECT_FALSE(kept.drawnAsPixelLight);
        // The fade is 2 - 3 / 2 = 0.5, the same rule the sphere classification follows.
        EXPECT_NEAR(kept.fade, 0.5f, 1e-5f);
        EXPECT_EQ(kept.screenRects[0], Rectf(0, 0, 0, 0));
    }
    list.clear();
    DestroyLightList();
}

// A particle's light copies the template's settings and command buffers but
// has its own identity and reference count, and outlives the template.
TEST(Lights, AParticleLightNodeIsACopyOfItsTemplateWithItsOwnIdentity)
{
    SharedLightData* templateLight = NORVA_NEW(SharedLightData, kMemRenderer)();
    templateLight->instanceID = 4242;
    templateLight->type = kLightPoint;
    templateLight->range = 3.0f;
    templateLight->color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    templateLight->localToWorld.SetTranslate(Vector3f(1, 2, 3));
    RenderingCommandBuffer* buffer = NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "light");
    templateLight->GetCommandBuffers().Add(kLightEventAfterShadowMap, buffer);
    // The template's buffer list keeps the buffer alive from here on, so the creator's own
    // reference can go.
    buffer->Release(kMemRenderer);
    // Raises the template's count to 2, so a node that copied the count would show 2 instead of 1
    // below.
    templateLight->Retain();

    ParticleLightNode* node = ParticleLightNode::Create(*templateLight, kMemRenderer);
    EXPECT_EQ(1, node->GetRefCount());
    EXPECT_NE(kInstanceIDNone, node->instanceID);
    EXPECT_NE(4242, node->instanceID);
    EXPECT_EQ(kLightPoint, node->type);
    EXPECT_EQ(3.0f, node->range);
    EXPECT_EQ(0.5f, node->color.g);
    EXPECT_EQ(Vector3f(1, 2, 3), node->GetPosition());
    EXPECT_EQ(nullptr, node->next);
    ASSERT_NE(nullptr, node->FindCommandBuffers());
    EXPECT_EQ(1u, node->FindCommandBuffers()->Get(kLightEventAfterShadowMap).size());
    EXPECT_NE(templateLight->FindCommandBuffers()->Get(kLightEventAfterShadowMap)[0], node->FindCommandBuffers()->Get(kLightEventAfterShadowMap)[0])
        << "a copy of the list, not the template's";
    EXPECT_EQ(2, templateLight->GetRefCount()) << "the template's count is its own";

    // Two releases match the creation and the Retain above. The template is gone afterwards, and
    // the next check reads the node's buffers without it.
    templateLight->Release(kMemRenderer);
    templateLight->Release(kMemRenderer);
    EXPECT_EQ(1u, node->FindCommandBuffers()->Get(kLightEventAfterShadowMap).size());
    // Release returns true when it drops the last reference, so the node must not be touched after
    // this line.
    EXPECT_TRUE(node->Release(kMemRenderer));
}
