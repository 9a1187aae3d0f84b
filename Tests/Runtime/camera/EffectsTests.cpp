// What a camera draws over its scene: halos, lens flares, the GUI layer,
// and the per-frame shadow cache and default reflection behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/camera/StaticObjectHolder.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/FlareLayer.h"
#include "Runtime/camera/effects/FlareManager.h"
#include "Runtime/camera/effects/GUILayer.h"
#include "Runtime/camera/effects/GUITexture.h"
#include "Runtime/camera/effects/HaloManager.h"
#include "Runtime/camera/lighting/CameraShadowCache.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/Runtime/shaders/UsableShaderTestSupport.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The halo manager for one test, when the camera class has not made it.
struct HaloManagerScope
{
    // Decided before the constructor body creates anything, so it records whether the manager was
    // missing when the scope began.
    bool owns = GetHaloManager() == nullptr;
    HaloManagerScope()
    {
        if (owns)
            CreateHaloManager();
    }
    ~HaloManagerScope()
    {
        // A manager made by this scope is destroyed whole. One that was there before must survive,
        // so only its halos are deleted, from the back, until none is left for the next test.
        if (owns)
            DestroyHaloManager();
        else
            while (!GetHaloManager()->GetEntries().empty())
                GetHaloManager()->DeleteHalo(GetHaloManager()->GetEntries().back().handle);
    }
    HaloManager& operator*() { return *GetHaloManager(); }
    HaloManager* operator->() { return GetHaloManager(); }
};

// Holds one reference to a light allocated under the renderer label and releases it with that same
// label when the scope ends, so early returns from failed assertions do not leak it.
struct EffectsScopedLight
{
    SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
    ~EffectsScopedLight() { light->Release(kMemRenderer); }
    SharedLightData* operator->() { return light; }
};
} // namespace

namespace
{
// A recording device, graphics settings of the test's own and a usable
// shader for one built-in effect; the materials the effect made for it go
// with the scope (the effect makes a new one when it next needs one).
struct EffectShaderScope
{
    // The members are initialised before this body, in the order they are declared: the device and
    // caps exist before the settings and the shader are produced. The body then creates the shader
    // state if there was none and puts the test's settings into the global table.
    explicit EffectShaderScope(const char* name)
    {
        caps->glslProgramKindCount = 1;
        caps->glslProgramKinds[0] = 4;
        if (ownsState)
            GlobalShaderState::Create();
        SetGameManager(kGraphicsSettingsIndex, settings);
        // A snapshot taken before the effect runs; the destructor treats any material missing from
        // it as one the effect made.
        FindObjectsOfType(TypeOf<Material>(), materialsBefore);
        // The parsed form must be filled in before AwakeAfterLoad, which works from it.
        FillUsableParsedForm(*shader->GetParsedForm(), name);
        shader->AwakeAfterLoad(0);
    }
    ~EffectShaderScope()
    {
        // Materials go before the shader they were made for, and only those absent from the
        // snapshot, so materials of other tests stay alive.
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Material>(), materials);
        for (Object* material : materials)
            if (std::find(materialsBefore.begin(), materialsBefore.end(), material) == materialsBefore.end())
                DestroyObjectChecked(material);
        // The saved settings return to the table before the test's own are destroyed, so the table
        // never points to a dead object.
        SetGameManager(kGraphicsSettingsIndex, savedSettings);
        DestroyObjectChecked(settings);
        DestroyObjectChecked(shader);
        if (ownsState)
            GlobalShaderState::Destroy();
    }
    // Declared first and therefore destroyed last: the device outlives the objects that the
    // destructor body tears down.
    RecordingDeviceScope device;
    lumicode_test::ScopedCaps caps;
    // Read before the constructor body can create the state. The destructor therefore destroys the
    // global shader state only if this scope made it.
    const bool ownsState = GetGlobalShaderState() == nullptr;
    Object* savedSettings = GetGameManagerPtr(kGraphicsSettingsIndex);
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    dynamic_array<Object*> materialsBefore{kMemTempAlloc};
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
};
} // namespace

TEST(Halos, HandlesKeepOrderAndAreNotReusedWhileLaterOnesLive)
{
    HaloManager manager;
    // Handles start at 1, which leaves 0 free to mean that a light has no halo.
    EXPECT_EQ(manager.AddHalo(), 1);
    EXPECT_EQ(manager.AddHalo(), 2);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(2);
    ASSERT_EQ(manager.GetEntries().size(), 2u);
    EXPECT_EQ(manager.GetEntries()[0].handle, 1);
    EXPECT_EQ(manager.GetEntries()[1].handle, 3);
    // Handle 2 is free again, but 3 is still alive, so the next handle is 4. The new entry goes to
    // the end and the list stays ordered by handle.
    EXPECT_EQ(manager.AddHalo(), 4);
    // Deleting an unknown handle does nothing: the entries 1, 3 and 4 remain.
    manager.DeleteHalo(99);
    EXPECT_EQ(manager.GetEntries().size(), 3u);
    const HaloEntry& fresh = manager.GetEntries()[2];
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1u);
}

TEST(Halos, CloseHalosFadeAndTheStripJoinsHalos)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    // k = floor(-255 x -3 / 2 - 255 + 0.5) + 1 = 129.
    EXPECT_EQ(FadeHaloColor(white, -3.0f, 2.0f), ColorRGBA32(128, 128, 128, 128));
    // Every channel, alpha included, is scaled by 129 / 256 and rounded down: 200 gives 100.8 and
    // so 100, 100 gives 50, 50 gives 25 and 255 gives 128.
    EXPECT_EQ(FadeHaloColor(ColorRGBA32(200, 100, 50, 255), -3.0f, 2.0f), ColorRGBA32(100, 50, 25, 128));
    // At a distance of twice the size the factor reaches 256 / 256, so the colour is unchanged
    // from there outwards; the fade covers only closer halos.
    EXPECT_EQ(FadeHaloColor(white, -4.0f, 2.0f), white);
    EXPECT_EQ(FadeHaloColor(white, -10.0f, 2.0f), white);

    HaloVertex strip[kHaloVertexCount];
    BuildHaloVertices(Vector3f(1, 2, -10), 2.0f, white, false, strip);
    // The centre is pulled a third of the size towards the camera, from z -10 to about -9.33, so
    // the halo is a shallow cone and not a flat square.
    const Vector3f centre(1, 2, -10 + 2 * 0.333f);
    // The centre returns between the rim points and is doubled at both ends. Two equal vertices in
    // a row make triangles without area, which lets the next halo continue the same strip without
    // a visible link.
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
        EXPECT_EQ(strip[i].position, centre) << i;
    // L, BL, B, BR, R, TR, T, TL, L.
    const float rim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
                             {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},   {-1, 0, 0, 0.5f}};
    for (int k = 0; k < 9; ++k)
    {
        // Rim points take the even places 2 to 18. The ninth repeats the first, left one, and so
        // closes the fan.
        const HaloVertex& v = strip[2 + 2 * k];
        EXPECT_EQ(v.position, Vector3f(1 + 2 * rim[k][0], 2 + 2 * rim[k][1], -10)) << k;
        EXPECT_EQ(v.uv.x, rim[k][2]);
        EXPECT_EQ(v.uv.y, rim[k][3]);
    }
    EXPECT_EQ(strip[0].uv.x, 0.5f);
    EXPECT_EQ(strip[0].color, white);
}

TEST(Halos, LightsShowTheirHaloAfterTheRenderSettingsApply)
{
    HaloManagerScope manager;
    EffectsScopedLight light;
    light->drawHalo = true;
    light->range = 4.0f;
    light->layer = 3;
    light->localToWorld.SetTranslate(Vector3f(1, 2, 3));
    SetupHalo(*light.light, 0.5f);
    // The light stores the handle of its entry, which lets later calls update that halo and not
    // add another one.
    ASSERT_EQ(light->haloHandle, manager->GetEntries().back().handle);
    const HaloEntry& entry = manager->GetEntries().back();
    // Size is range times strength: 4 x 0.5 = 2. The layer number becomes a mask, so layer 3 gives
    // 1 << 3 = 8, and the position comes from the translation of the light's matrix.
    EXPECT_EQ(entry.size, 2.0f);
    EXPECT_EQ(entry.worldPosition, Vector3f(1, 2, 3));
    EXPECT_EQ(entry.layerMask, 8u);
    // 0.5 to gamma is 0.7353569: 188 of 255.
    EXPECT_EQ(entry.color, ColorRGBA32(188, 188, 188, 188));

    // Strength 0: size 0 and black.
    SetupHalo(*light.light, 0.0f);
    // A halo without strength keeps its entry; it just has nothing to show.
    EXPECT_EQ(manager->GetEntries().back().size, 0.0f);
    EXPECT_EQ(manager->GetEntries().back().color, ColorRGBA32(0, 0, 0, 0));

    const size_t before = manager->GetEntries().size();
    // An inactive light gives up its entry and its handle returns to 0, so a later activation
    // starts with a new halo.
    light->activeAndEnabled = false;
    SetupHalo(*light.light, 0.5f);
    EXPECT_EQ(light->haloHandle, 0);
    EXPECT_EQ(manager->GetEntries().size(), before - 1);
}

TEST(Flares, BrightnessFadesInAndOutAndFreedSlotsRestart)
{
    // Speed 3, 0.1 s frames: 0.3 after one frame, 1 after four.
    float b = 0.0f;
    // One step adds speed x time, 3 x 0.1 = 0.3. Three more give 0.6, 0.9 and then 1.2, which is
    // cut to exactly 1; hence the exact comparison after the loop.
    b = StepFlareBrightness(b, 1.0f, 3.0f, 0.1f);
    EXPECT_NEAR(b, 0.3f, 1e-6f);
    for (int i = 0; i < 3; ++i)
        b = StepFlareBrightness(b, 1.0f, 3.0f, 0.1f);
    EXPECT_EQ(b, 1.0f);
    // Out at half the speed.
    EXPECT_NEAR(StepFlareBrightness(1.0f, 0.0f, 3.0f, 0.1f), 0.85f, 1e-6f);
    // Fading out takes 0.15 a frame, so 0.1 would become negative and is held at 0.
    EXPECT_EQ(StepFlareBrightness(0.1f, 0.0f, 3.0f, 0.1f), 0.0f);

    FlareManager manager;
    ScopedManager<Camera> camera;
    manager.AddCamera(*camera);
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    // A new flare starts dark for a camera that is already known, so it has to fade in.
    EXPECT_EQ(manager.GetBrightness(*camera, 1), 0.0f);
    // Deleting only marks the slot as unused, because the handle is the slot's index and moving
    // the others would break their handles. The next flare takes slot 0 again, and the one after
    // it extends the table to 2.
    manager.DeleteFlare(0);
    EXPECT_FALSE(manager.GetEntry(0)->used);
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 2);
    EXPECT_EQ(manager.GetBrightness(*camera, 2), 0.0f);
    manager.RemoveCamera(*camera);
    EXPECT_FALSE(manager.HasCamera(*camera));
    // -1 tells an unknown camera apart from a known one whose flare is dark, which is 0.
    EXPECT_EQ(manager.GetBrightness(*camera, 0), -1.0f);
}

TEST(Flares, OnlyFlaresOnScreenFadeIn)
{
    // The component names form a list of variable length that the closing nullptr ends. The
    // Transform comes first and the flare layer follows the camera it works with.
    GameObject* go = CreateGameObject("Flare Camera", "Transform", "Camera", "FlareLayer", nullptr);
    ASSERT_NE(go, nullptr);
    Camera& camera = *go->QueryComponent<Camera>();
    camera.SetTargetSizeOverride(64, 64);
    FlareManager& manager = GetFlareManager();
    ASSERT_TRUE(manager.HasCamera(camera)) << "the flare layer registers its camera";
    const int32_t seen = manager.AddFlare();
    const int32_t behind = manager.AddFlare();
    const int32_t beyond = manager.AddFlare();
    // One point is in view, one behind the camera and one at a depth of 2000, too far away to be
    // seen; only the first may brighten.
    manager.GetEntry(seen)->position = Vector3f(0, 0, 10);
    manager.GetEntry(behind)->position = Vector3f(0, 0, -10);
    manager.GetEntry(beyond)->position = Vector3f(0, 0, 2000);
    manager.UpdateVisibility(camera, 0.1f);
    // One frame of 0.1 s brightens the seen flare by 0.3, the same step as in the fading test,
    // while the other two stay at 0.
    EXPECT_NEAR(manager.GetBrightness(camera, seen), 0.3f, 1e-6f);
    EXPECT_EQ(manager.GetBrightness(camera, behind), 0.0f);
    EXPECT_EQ(manager.GetBrightness(camera, beyond), 0.0f);
    for (int32_t handle : {seen, behind, beyond})
        manager.DeleteFlare(handle);
    DestroyObjectChecked(go);
    EXPECT_FALSE(manager.HasCamera(camera));
}

namespace
{
// Reports a collider on every ray towards +z shorter than 20, and keeps what it was asked.
class WallAhead final : public IRaycast
{
public:
    // The remaining queries of the interface are stubs; the visibility update is expected to use
    // only the single Raycast.
    void BatchRaycast(const RaycastSegmentBatch*, int32_t, int32_t, dynamic_array<RaycastSegmentHit>&, uint32_t, bool, int32_t, int32_t, bool) const override {}
    void BatchRaycastColliders(RaycastSegmentColliderBatch*, int32_t, Collider* const*, int32_t) const override {}
    bool Raycast(const Ray& ray, int32_t layerMask, int32_t, RaycastHit&, float maxDistance) override
    {
        // Recorded before the answer is given, so rays that hit nothing are listed too, in the
        // order of the calls.
        masks.push_back(layerMask);
        distances.push_back(maxDistance);
        // The wall blocks a light at distance 10 but not one at 50, so both outcomes come from the
        // same object.
        return ray.direction.z > 0.5f && maxDistance < 20.0f;
    }
    void RaycastAll(const Ray&, int32_t, int32_t, float, dynamic_array<RaycastHit>&) override {}
    GameObject* GetHitGameObject(const RaycastHit&) const override { return nullptr; }
    std::vector<int32_t> masks;
    std::vector<float> distances;
};
} // namespace

// A collider between the camera and the light hides its flare: the ray goes
// to the light (or 10000 along a directional light) past the ignored layers.
TEST(Flares, CollidersBetweenCameraAndLightHideTheFlare)
{
    GameObject* go = CreateGameObject("Flare Camera", "Transform", "Camera", "FlareLayer", nullptr);
    ASSERT_NE(go, nullptr);
    Camera& camera = *go->QueryComponent<Camera>();
    camera.SetTargetSizeOverride(64, 64);
    FlareManager& manager = GetFlareManager();
    WallAhead wall;
    IRaycast* previous = GetIRaycast();
    // The interface is a global pointer to an object on this test's stack. It is put back right
    // after the update, before any assertion could leave the test early.
    SetIRaycast(&wall);
    const int32_t hidden = manager.AddFlare();
    const int32_t far = manager.AddFlare();
    manager.GetEntry(hidden)->position = Vector3f(0, 0, 10);
    // The value is a mask: 6 is bits 1 and 2, so the ray tests every layer except 1 and 2.
    manager.GetEntry(hidden)->ignoreLayers = 6;
    manager.GetEntry(far)->position = Vector3f(0, 0, 50);
    manager.UpdateVisibility(camera, 0.1f);
    SetIRaycast(previous);
    EXPECT_EQ(manager.GetBrightness(camera, hidden), 0.0f);
    EXPECT_NEAR(manager.GetBrightness(camera, far), 0.3f, 1e-6f);
    ASSERT_EQ(wall.masks.size(), 2u);
    EXPECT_EQ(wall.masks[0], ~int32_t(6)) << "all layers but the ignored ones";
    // A default flare has all ignore bits set, which inverts to a mask of 0: the ray is still
    // cast, but no layer takes part in it.
    EXPECT_EQ(wall.masks[1], ~int32_t(0xFFFFFFFFu)) << "a default flare ignores every layer";
    // The shorter of the two rays belongs to the light at z = 10 and runs the full way to it.
    EXPECT_NEAR(std::min(wall.distances[0], wall.distances[1]), 10.0f, 1e-4f);
    for (int32_t handle : {hidden, far})
        manager.DeleteFlare(handle);
    DestroyObjectChecked(go);
}

// Many flares are judged in jobs of ten, each writing its own flares only.
TEST(Flares, ManyFlaresAreJudgedInJobsOfTheirOwn)
{
    RecordingDeviceScope device;
    GameObject* go = CreateGameObject("Flare Camera", "Transform", "Camera", "FlareLayer", nullptr);
    ASSERT_NE(go, nullptr);
    Camera& camera = *go->QueryComponent<Camera>();
    camera.SetTargetSizeOverride(64, 64);
    FlareManager& manager = GetFlareManager();
    std::vector<int32_t> handles;
    for (int i = 0; i < 25; ++i)
    {
        handles.push_back(manager.AddFlare());
        // Every third flare lies behind the camera, so seen and unseen flares mix within each job.
        // In jobs of ten, 25 flares make blocks of 10, 10 and 5.
        manager.GetEntry(handles.back())->position = Vector3f(0, 0, i % 3 == 0 ? -10.0f : 10.0f);
    }
    // Flare 7 lies in front of the camera (7 % 3 is 1), so a job that failed to skip the freed
    // slot would raise it to 0.3.
    manager.DeleteFlare(handles[7]);
    manager.UpdateVisibility(camera, 0.1f);
    for (int i = 0; i < 25; ++i)
        if (i != 7)
            EXPECT_NEAR(manager.GetBrightness(camera, handles[i]), i % 3 == 0 ? 0.0f : 0.3f, 1e-6f) << i;
    EXPECT_EQ(manager.GetBrightness(camera, handles[7]), 0.0f) << "a freed slot is left alone";
    for (int i = 0; i < 25; ++i)
        if (i != 7)
            manager.DeleteFlare(handles[i]);
    DestroyObjectChecked(go);
}

TEST(Flares, RegistryIsMadeOnTheFirstFlareOperation)
{
    StaticObjectHolder<FlareManager>& holder = GetFlareManagerHolder();
    EXPECT_EQ(holder.GetMode(), kStaticObjectCreateOnFirstUse);
    EXPECT_EQ(holder.label, kMemRenderer);
    EXPECT_EQ(holder.alignment, 16u);
    // Earlier tests may have created the registry, so it is dropped first to make the next
    // creation observable.
    holder.Cleanup();
    EXPECT_EQ(GetFlareManagerIfExists(), nullptr);
    // A light without a flare asks nothing of the registry.
    EffectsScopedLight light;
    SetupFlare(*light.light, 1.0f, 3.0f);
    // Flare handles start at 0, so -1 marks a light that has none, unlike halos, where 0 does.
    EXPECT_EQ(light->flareHandle, -1);
    EXPECT_EQ(GetFlareManagerIfExists(), nullptr);
    // This call creates the registry, empty. The variant with IfExists only looks, which is why it
    // could be used for the checks before without disturbing them.
    EXPECT_EQ(GetFlareManager().GetEntryCount(), 0u);
    EXPECT_NE(GetFlareManagerIfExists(), nullptr);
}

TEST(Flares, TextureLayoutsPickTheImagesCell)
{
    // Half a texel of a 64-texel side, 0.0078. Cells are drawn in by it so that filtering does not
    // pick up the neighbouring image.
    const float h = 0.5f / 64.0f;
    struct Case
    {
        int32_t layout, image;
        float x, y, width, height; // after the flip
    };
    const Case cases[] = {
        // 2 x 2 grid: image 3 is the top-right cell before the flip.
        {3, 3, 0.5f + h, h, 0.5f - 2 * h, 0.5f - 2 * h},
        {3, 0, h, 0.5f + h, 0.5f - 2 * h, 0.5f - 2 * h},
        {2, 0, h, h, 1 - 2 * h, 1 - 2 * h},
        {0, 0, h, 0.5f + h, 1 - 2 * h, 0.5f - 2 * h},
        {0, 4, 0.5f + h, h, 0.5f - 2 * h, 0.25f - 2 * h},
        // The large and medium images of layout 1 have no inset at their lower edge.
        {1, 0, 0, 0.5f + h, 1 - h, 0.5f - h},
        {1, 2, 0, h, 0.5f - h, 0.25f - h},
        {1, 10, 0.75f + h, h, 0.25f - 2 * h, 0.125f - 2 * h},
    };
    for (const Case& c : cases)
    {
        // For layout 3 and image 3 the cell starts at 0.5 on both axes with side 0.5. The inset
        // gives x = 0.5078 and width 0.4844, and the flip moves the cell to the lower half, y =
        // 0.0078.
        const Rectf r = GetFlareImageRect(c.layout, c.image, h, h);
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.image);
        EXPECT_NEAR(r.x, c.x, 1e-6f);
        EXPECT_NEAR(r.y, c.y, 1e-6f);
        EXPECT_NEAR(r.width, c.width, 1e-6f);
        EXPECT_NEAR(r.height, c.height, 1e-6f);
    }
}

// A flare's quads lie on the line from the light's point through the screen
// centre: the light at position 0, the centre at 1, sized by depth (and by
// brightness when zoomed), turned along the line when rotated, coloured by
// the brightness in gamma space, with each image's cell of the texture.
TEST(Flares, QuadsRunFromTheLightThroughTheScreenCentre)
{
    // Each element isolates one feature, so a wrong vertex points to a single rule. Element i owns
    // the four vertices from 4 x i.
    std::vector<FlareElement> elements(5);
    elements[0].size = 10.0f;                         // at the light
    elements[1].position = 1.0f, elements[1].rotate = true;   // at the centre, turned
    elements[2].zoom = true;                          // sized by brightness too
    elements[3].useLightColor = true, elements[3].fade = false;
    elements[4].imageIndex = 3;                       // layout 3: the top-right cell
    for (size_t i = 1; i < elements.size(); ++i)
        elements[i].size = 10.0f;
    FlareGeometry flare;
    // With an identity view the position is already in view space, where -z is in front of the
    // camera; depth is therefore -10 in the sums below.
    flare.view = Matrix4x4f::identity;
    flare.position = Vector3f(3, 4, -10);
    flare.brightness = 1.0f;
    flare.color = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    flare.layout = 3;
    flare.elements = elements.data();
    flare.elementCount = elements.size();
    // The builder writes four vertices per element into memory the caller provides and does not
    // grow it, so the size must be settled here.
    std::vector<FlareVertex> quads(elements.size() * 4);
    BuildFlareQuads(flare, quads.data());
    // Half-size s = depth x size x 0.01 = -1: the corners about (3, 4).
    EXPECT_EQ(quads[0].position, Vector3f(4, 5, -10));
    EXPECT_EQ(quads[1].position, Vector3f(2, 5, -10));
    EXPECT_EQ(quads[2].position, Vector3f(2, 3, -10));
    EXPECT_EQ(quads[3].position, Vector3f(4, 3, -10));
    // Image 0 of a 2 x 2 grid, no inset: u 0..0.5, flipped v 0.5..1.
    EXPECT_EQ(quads[0].uv, Vector2f(0.5f, 1.0f));
    EXPECT_EQ(quads[2].uv, Vector2f(0.0f, 0.5f));
    EXPECT_EQ(quads[0].color, ColorRGBA32(255, 255, 255, 255));
    // At the centre, turned along (0.6, 0.8): the corner vector is 1.4 s that.
    EXPECT_NEAR(quads[4].position.x, 0.84f, 1e-5f);
    EXPECT_NEAR(quads[4].position.y, 1.12f, 1e-5f);
    // The light's colour without fading; the top-right cell.
    EXPECT_EQ(quads[12].color, ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(quads[16].uv, Vector2f(1.0f, 0.5f));

    // Half brightness: a zoomed element halves, colours take the gamma value.
    flare.brightness = 0.5f;
    BuildFlareQuads(flare, quads.data());
    // Element 2 is zoomed: its half-size goes from -1 to -0.5, so the corner moves from x = 4 to 3
    // + 0.5.
    EXPECT_NEAR(quads[8].position.x, 3.5f, 1e-5f);
    // Linear 0.5 is about 0.735 in gamma space, byte 188. It scales alpha as well as the colour
    // channels.
    const uint8_t gamma = ColorRGBA32::FloatToByte(LinearToGammaSpace(0.5f));
    EXPECT_EQ(quads[0].color, ColorRGBA32(gamma, gamma, gamma, gamma));
    // Element 3 has fading switched off, so it keeps the light's colour at half brightness.
    EXPECT_EQ(quads[12].color, ColorRGBA32(255, 128, 0, 255));
    // In linear colour space the colour bytes go back to linear.
    flare.linearColorSpace = true;
    BuildFlareQuads(flare, quads.data());
    EXPECT_NEAR(quads[0].color.r, 128, 1);
    // Only the colour channels are converted, back to about 128; alpha stays at the gamma value.
    EXPECT_EQ(quads[0].color.a, gamma);
    // Fog dims by exp(-(density x depth)^2).
    flare.linearColorSpace = false;
    flare.brightness = 1.0f;
    flare.useFog = true;
    flare.fogDensity = 0.1f;
    BuildFlareQuads(flare, quads.data());
    // Density 0.1 at depth 10 gives exp(-1), about 0.37, which then goes through the same gamma
    // step as brightness does.
    EXPECT_EQ(quads[0].color.r, ColorRGBA32::FloatToByte(LinearToGammaSpace(std::exp(-1.0f))));
    // A directional light sits twice the near plane in front, against its
    // direction: on the axis, the line has no direction and takes (1, 0).
    flare.useFog = false;
    flare.directional = true;
    // For a directional light this field holds a direction, not a place. Pointing along +z, it
    // puts the flare on the -z axis at twice the near distance, z = -0.6.
    flare.position = Vector3f(0, 0, 1);
    flare.twiceNear = 0.6f;
    BuildFlareQuads(flare, quads.data());
    EXPECT_NEAR(quads[0].position.z, -0.6f, 1e-6f);
    // Depth 0.6 x size 10 x 0.01 gives a half-size of 0.06, and the turned corner is 1.4 times
    // that, 0.084. The substitute direction (1, 0) avoids dividing by a length of zero.
    EXPECT_NEAR(quads[4].position.x, 1.4f * 0.6f * 10.0f * 0.01f, 1e-6f);
}

namespace
{
// The resolver is a plain function pointer and cannot capture anything, so the assets it searches
// have to live outside the test.
std::map<InstanceID, FlareAsset> s_FlareAssets;
const FlareAsset* FindTestFlare(InstanceID id)
{
    auto found = s_FlareAssets.find(id);
    // Null for an unknown ID is what makes the renderer leave that flare out.
    return found != s_FlareAssets.end() ? &found->second : nullptr;
}
} // namespace

// The camera's seen flares are drawn as quads of one chunk built in jobs,
// one draw per run of flares sharing a texture; a flare that is not seen,
// or whose asset does not resolve, is left out.
TEST(Flares, SeenFlaresAreDrawnOneDrawPerTexture)
{
    EffectShaderScope scope("Test/Flare");
    RecordingDeviceScope& device = scope.device;
    // The effect finds its shader through the graphics settings by instance ID, so the test's
    // shader has to be entered there before anything is drawn.
    scope.settings->m_LensFlare.m_Shader.instanceID = scope.shader->GetInstanceID();
    {
        // These textures live in an inner block and are released while the effect scope, with its
        // device, is still active.
        ScopedManager<Texture2D> first, second;
        FlareAsset two, one, other;
        two.texture = first->GetInstanceID();
        two.elements.resize(2);
        one.texture = first->GetInstanceID();
        one.elements.resize(1);
        other.texture = second->GetInstanceID();
        other.elements.resize(1);
        // Flare references of assets this test holds.
        s_FlareAssets = {{InstanceID(900001), two}, {InstanceID(900003), one}, {InstanceID(900005), other}};
        SetFlareAssetResolver(&FindTestFlare);

        GameObject* go = CreateGameObject("Flare Camera", "Transform", "Camera", "FlareLayer", nullptr);
        ASSERT_NE(go, nullptr);
        Camera& camera = *go->QueryComponent<Camera>();
        camera.SetTargetSizeOverride(64, 64);
        FlareManager& manager = GetFlareManager();
        std::vector<int32_t> handles;
        // In order: two quads of the first texture, one more of it, an ID that does not resolve,
        // one quad of the second texture, and a flare that is moved behind the camera below. The
        // unresolved one sits between drawn ones, so it must not leave a gap in the vertices.
        for (InstanceID flare : {InstanceID(900001), InstanceID(900003), InstanceID(777777), InstanceID(900005), InstanceID(900001)})
        {
            handles.push_back(manager.AddFlare());
            FlareEntry& entry = *manager.GetEntry(handles.back());
            entry.flare = flare;
            entry.brightness = 1.0f;
            entry.color = ColorRGBAf(1, 1, 1, 1);
            entry.position = Vector3f(0, 0, 10);
        }
        manager.GetEntry(handles[4])->position = Vector3f(0, 0, -10); // behind the camera
        manager.RenderFlares(camera, camera.GetWorldToCameraMatrix());
        const std::vector<RecordedChunkDraw>& draws = device.Device().Vbo().draws;
        ASSERT_EQ(2u, draws.size());
        // Three quads of the first texture, then one of the second.
        EXPECT_EQ(draws[0].firstIndexByte, 0u);
        // Three quads of six indices each. The flares of the first texture come from two different
        // assets, yet share one draw because they follow each other.
        EXPECT_EQ(draws[0].indexCount, 18u);
        // The second run starts after 18 indices of two bytes, at byte 36.
        EXPECT_EQ(draws[1].firstIndexByte, 3u * 6u * 2u);
        EXPECT_EQ(draws[1].indexCount, 6u);
        EXPECT_EQ(draws[0].stride, uint32_t(sizeof(FlareVertex)));
        // Both draws report the whole chunk of four quads, 16 vertices, since they share it.
        EXPECT_EQ(draws[0].vertexCount, 16u);
        ASSERT_EQ(draws[1].indices.size(), 6u);
        // Indices count from the start of the chunk, so the fourth quad begins at vertex 3 x 4 =
        // 12.
        EXPECT_EQ(draws[1].indices[0], 12u);
        const FlareVertex* vertices = reinterpret_cast<const FlareVertex*>(draws[0].vertices.data());
        EXPECT_LT(vertices[0].position.z, 0.0f) << "in front of the camera, in view space";
        for (int32_t handle : handles)
            manager.DeleteFlare(handle);
        DestroyObjectChecked(go);
        // The resolver is global as well; it is taken away before the assets are cleared, so
        // nothing can look them up afterwards.
        SetFlareAssetResolver(nullptr);
        s_FlareAssets.clear();
    }
}

TEST(CameraShadowCache, KeepsTheFirstEntryPerLightUntilCleared)
{
    CameraShadowCache* cache = CreateCameraShadowCache();
    // Looking up a light that was never added gives null, not an empty record.
    EXPECT_EQ(FindCachedShadow(*cache, 7), nullptr);
    CachedShadowData first;
    first.cascadeCount = 2;
    first.splitDistances[1] = 5.0f;
    AddCachedShadow(*cache, first, 7);
    CachedShadowData second;
    second.cascadeCount = 4;
    // A second add for light 7 changes nothing: the lookup below still returns 2 cascades and the
    // split at 5. Light 9 takes the same record because it is new.
    AddCachedShadow(*cache, second, 7);
    AddCachedShadow(*cache, second, 9);
    ASSERT_NE(FindCachedShadow(*cache, 7), nullptr);
    EXPECT_EQ(FindCachedShadow(*cache, 7)->cascadeCount, 2);
    EXPECT_EQ(FindCachedShadow(*cache, 7)->splitDistances[1], 5.0f);
    EXPECT_EQ(FindCachedShadow(*cache, 9)->cascadeCount, 4);
    // Entries without a map are skipped by the release.
    ClearCameraShadowCache(*cache);
    EXPECT_EQ(cache->GetCount(), 0u);
    EXPECT_EQ(FindCachedShadow(*cache, 7), nullptr);
    // Clearing an empty cache must work too.
    ClearCameraShadowCache(*cache);
    DestroyCameraShadowCache(cache);
}

TEST(ReflectionProbes, DefaultRecordStandsForTheSky)
{
    ReflectionProbes probes;
    // No texture is given, so the record has to fall back on the built-in black cube. The
    // intensity of 0.5 does not show up in the blend factor, which stays 0.
    probes.SetDefaultReflection(kInstanceIDNone, 0.5f);
    probes.RebuildProbeData();
    const ReflectionProbeBlend& blend = probes.GetDefaultBlend();
    const float inf = std::numeric_limits<float>::infinity();
    // All entries of the default blend get the same values, so whichever is read stands for the
    // sky. The infinite extent makes the bounds contain any point.
    for (const ReflectionProbeEntry& entry : blend.entries)
    {
        EXPECT_EQ(entry.bounds.m_Center, Vector3f(0, 0, 0));
        EXPECT_EQ(entry.bounds.m_Extent, Vector3f(inf, inf, inf));
        EXPECT_EQ(entry.textureID, int32_t(GetBuiltinBlackCubeTextureID().m_ID));
        EXPECT_EQ(entry.boxProjection, 0.0f);
        EXPECT_EQ(entry.position, Vector3f(0, 0, 0));
    }
    EXPECT_EQ(blend.blendFactor, 0.0f);
}

TEST(RenderSettingsSun, BrightestDirectionalLightStandsIn)
{
    RenderSettings::InitializeClass();
    ScopedManager<RenderSettings> settings;
    EXPECT_EQ(settings->GetSun(), nullptr);
    EffectsScopedLight dim, bright, point;
    dim->type = bright->type = kLightDirectional;
    dim->intensity = 0.5f;
    bright->intensity = 2.0f;
    point->type = kLightPoint;
    // The point light is the brightest of the three, which shows that the type is checked before
    // the intensity is compared.
    point->intensity = 8.0f;
    dynamic_array<SharedLightData*>& list = *GetLightList();
    // The strongest directional light goes in last, so taking the first directional light found
    // would fail.
    for (SharedLightData* light : {dim.light, point.light, bright.light})
        list.push_back(light);
    EXPECT_EQ(settings->GetSun(), bright.light);
    // The default reflection follows the reflection mode.
    settings->m_DefaultReflectionMode = 1;
    settings->m_CustomReflection.instanceID = 1234;
    settings->m_ReflectionIntensity = 0.75f;
    settings->ApplyRenderSettings();
    ASSERT_NE(GetReflectionProbes(), nullptr);
    EXPECT_EQ(GetReflectionProbes()->GetDefaultReflection(), 1234);
    EXPECT_EQ(GetReflectionProbes()->GetDefaultIntensity(), 0.75f);
    settings->m_DefaultReflectionMode = 0;
    settings->m_GeneratedSkyboxReflection.instanceID = 77;
    settings->ApplyRenderSettings();
    EXPECT_EQ(GetReflectionProbes()->GetDefaultReflection(), 77);
    // The list is global and holds plain pointers, so it is emptied before the scoped lights are
    // released at the end of the test.
    list.clear();
}

namespace
{
// A screen-space element: a fixed screen rectangle, counting its draws.
class TestGUIElement : public Behaviour, public GUIElement
{
    NORVA_DECLARE_OBJECT(TestGUIElement, Behaviour)
public:
    TestGUIElement(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    // Does nothing, so activating the component does not register it; MakeElement adds it to the
    // GUI set by hand.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    // The rectangle ignores the camera's own, so hit results depend only on the point tested and
    // the element's depth and layer.
    Rectf GetScreenRect(const Rectf&) override { return rect; }
    void RenderGUIElement(const Rectf&) override { drawOrder.push_back(GetInstanceID()); }

    Rectf rect = Rectf(0, 0, 32, 32);
    // Shared by all elements, because the test is about the order between them. The test clears it
    // before drawing.
    static std::vector<InstanceID> drawOrder;
};
NORVA_IMPLEMENT_OBJECT(TestGUIElement)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestGUIElement)
std::vector<InstanceID> TestGUIElement::drawOrder;

// Runs during static initialisation and hands in a step that registers the type, so that
// MakeElement can create the component by its class name.
NativeClassRegistrar s_TestGUIElementRegistrar([] { TypeRegistry::RegisterType(MakeTypeDescriptor<TestGUIElement>(2330, "TestGUIElement", "")); });

GameObject* MakeElement(float z, uint32_t layer)
{
    GameObject* go = CreateGameObject("Element", "Transform", "TestGUIElement", nullptr);
    // The local z is the element's depth: larger values draw later and answer hits first.
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, z));
    go->SetLayer(layer);
    AddGUIElement(go->QueryComponent<TestGUIElement>()->GetInstanceID());
    return go;
}
} // namespace

TEST(GUILayer, ElementsDrawByDepthAndTheNearestAnswersHits)
{
    GUILayer::InitializeClass();
    InitScreenManager();
    // Screen and camera target are both 64 x 64, so points passed to HitTest are also pixels of
    // the camera's rectangle.
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenResolution(64, 64);
    GameObject* cameraObject = CreateGameObject("GUI Camera", "Transform", "Camera", "GUILayer", nullptr);
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    camera.SetTargetSizeOverride(64, 64);
    GUILayer& layer = *cameraObject->QueryComponent<GUILayer>();
    GameObject* back = MakeElement(0.0f, 0);
    GameObject* front = MakeElement(1.0f, 0);
    GameObject* ignored = MakeElement(5.0f, 2);
    const InstanceID backID = back->QueryComponent<TestGUIElement>()->GetInstanceID();
    const InstanceID frontID = front->QueryComponent<TestGUIElement>()->GetInstanceID();

    TestGUIElement::drawOrder.clear();
    // The mask leaves out layer 2, so the third element is not drawn although it belongs to the
    // set. The deeper element is drawn first and the nearer one over it.
    layer.RenderGUILayer(~(1u << 2), camera.GetPixelRect());
    EXPECT_EQ(TestGUIElement::drawOrder, (std::vector<InstanceID>{backID, frontID}));
    EXPECT_EQ(GetGUIElementSet()->elements.size(), 3u);

    // Layer 2 never answers, even on the camera's mask.
    EXPECT_EQ(layer.HitTest(Vector2f(10, 10)), front->QueryComponent<TestGUIElement>());
    // The rectangles end at 32, so this point is on the camera but on no element.
    EXPECT_EQ(layer.HitTest(Vector2f(40, 40)), nullptr);
    // Viewport x = 1 is outside.
    EXPECT_EQ(layer.HitTest(Vector2f(64, 10)), nullptr);

    // The loop below removes the same element again, so removing an ID twice has to be harmless.
    RemoveGUIElement(frontID);
    for (GameObject* go : {back, front, ignored})
        RemoveGUIElement(go->QueryComponent<TestGUIElement>()->GetInstanceID());
    // Adding and removing only queue a change; the set itself is updated here, which is why it is
    // checked afterwards.
    GetGUIElementSet()->ApplyPending();
    EXPECT_TRUE(GetGUIElementSet()->elements.empty());
    // The elements left the GUI set above, so no ID in it refers to an object destroyed here.
    for (GameObject* go : {back, front, ignored, cameraObject})
        DestroyObjectChecked(go);
    ReleaseScreenManager();
    GUILayer::CleanupClass();
}

TEST(GUITexture, QuadAndNineSliceGeometry)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    const Vector2f texel(1.0f / 64, 1.0f / 64);
    // Both arrays have the largest size the builder can need, as it writes into them without being
    // told how long they are.
    GUITextureVertex v[kGUITextureMaxVertices];
    uint16_t indices[kGUITextureMaxIndices];
    int indexCount = 0;
    // Edges round to whole pixels; the source rectangle picks the texture part.
    ASSERT_EQ(BuildGUITextureGeometry(Rectf(10.4f, 20.6f, 30.0f, 40.0f), texel, 64, 64, Rectf(0.25f, 0.5f, 0.5f, 0.25f), GUITextureBorders(), white,
                                      1.0f, v, indices, indexCount),
              4);
    EXPECT_EQ(indexCount, 6);
    // Two triangles that share the diagonal from vertex 1 to vertex 2.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    // x runs from 10.4 to 40.4 and rounds to 10 and 40; y runs from 20.6 to 60.6 and rounds to 21
    // and 61. Edges are rounded, not the size. Vertex 0 is the lower left because y grows
    // downwards, while texture v grows upwards.
    EXPECT_EQ(v[0].position, Vector3f(10, 61, 0));
    EXPECT_EQ(v[3].position, Vector3f(40, 21, 0));
    EXPECT_EQ(v[0].uv.x, 0.25f);
    EXPECT_EQ(v[0].uv.y, 0.5f);
    EXPECT_EQ(v[3].uv.x, 0.75f);
    EXPECT_EQ(v[3].uv.y, 0.75f);
    EXPECT_EQ(v[1].color, white);

    // Borders of 4 on a 64 x 64 texture: inner coordinates 4/64 from each edge.
    GUITextureBorders borders;
    borders.left = borders.right = borders.top = borders.bottom = 4;
    ASSERT_EQ(BuildGUITextureGeometry(Rectf(0, 0, 32, 32), texel, 64, 64, Rectf(0, 0, 1, 1), borders, white, 1.0f, v, indices, indexCount), 16);
    // Borders turn the quad into a 4 x 4 grid of vertices, hence 16, with nine cells of six
    // indices each, 54. Cell 4, the centre, starts at index 24.
    EXPECT_EQ(indexCount, 54);
    // Vertex numbers run along each row from the bottom: 5 is row 1, column 1 and 10 is row 2,
    // column 2, the two opposite corners of the centre cell.
    EXPECT_FLOAT_EQ(v[5].uv.x, 4.0f / 64);
    EXPECT_FLOAT_EQ(v[5].uv.y, 4.0f / 64);
    EXPECT_FLOAT_EQ(v[10].uv.x, 60.0f / 64);
    EXPECT_FLOAT_EQ(v[10].uv.y, 60.0f / 64);
    // The border keeps its 4 pixels although the target is only 32 wide: the inner corner is 4
    // from the left and 32 - 4 = 28 from the top.
    EXPECT_EQ(v[5].position, Vector3f(4, 28, 0));
    EXPECT_EQ(v[15].position, Vector3f(32, 0, 0));
    // The centre cell: lower-left vertex 5.
    EXPECT_EQ(std::vector<uint16_t>(indices + 24, indices + 30), (std::vector<uint16_t>{5, 9, 6, 6, 9, 10}));
}

TEST(GUITexture, NullTextureIsRefused)
{
    LogCapture log;
    // The missing texture is reported and the call returns; the missing material and the pass of
    // -1 are not what stops it.
    DrawGUITexture(Rectf(0, 0, 8, 8), nullptr, ColorRGBAf(1, 1, 1, 1), nullptr, -1);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
}

TEST(GUITexture, PassBeyondTheMaterialsPassesIsRefused)
{
    // The material gets no shader, so it has no passes at all and any pass number from 0 up would
    // be too high. The name is set because the message quotes it.
    ScopedManager<Material> material;
    material->SetName("Plain");
    ScopedManager<Texture2D> texture;
    LogCapture log;
    DrawGUITexture(Rectf(0, 0, 8, 8), texture.Get(), ColorRGBAf(1, 1, 1, 1), material.Get(), 5);
    EXPECT_TRUE(log.Contains("Invalid pass number (5) for Graphics.DrawTexture. Material=Plain, npasses=0"));
}

// Halos in front of the camera are drawn as one strip whose geometry the
// jobs built, 64 halos a job; halos too close, behind or on unseen layers
// are left out.
TEST(Halos, HalosInViewAreDrawnAsOneStripBuiltInJobs)
{
    EffectShaderScope scope("Test/Halo");
    RecordingDeviceScope& device = scope.device;
    scope.settings->m_LightHalo.m_Shader.instanceID = scope.shader->GetInstanceID();
    {
        // An inner block again, so the halos are removed before the effect scope takes down its
        // shader and settings.
        HaloManagerScope manager;
        std::vector<Vector3f> drawn;
        for (int i = 0; i < 72; ++i)
        {
            HaloEntry& entry = *manager->Find(manager->AddHalo());
            entry.size = 1.0f;
            entry.color = ColorRGBA32(255, 255, 255, 255);
            // Each halo has its own x, so a job that wrote its vertices to another halo's place
            // would be noticed.
            entry.worldPosition = Vector3f(float(i), 0.0f, -10.0f);
            // Halos 3 and 4 fail for different reasons, distance and layer. Both fall within the
            // first 64, so the halos after them must move up two places.
            if (i == 3)
                entry.worldPosition.z = -0.5f; // closer than its size
            if (i == 4)
                entry.layerMask = 2;           // a layer the camera does not see
            if (i != 3 && i != 4)
                drawn.push_back(entry.worldPosition);
        }
        CameraCullingData culling;
        // With an identity view the world positions are view positions, and the mask 1 sees layer
        // 0 only, so an entry with mask 2 has no bit in common with it.
        manager->RenderHalos(culling, Matrix4x4f::identity, 1u);
        const std::vector<RecordedChunkDraw>& draws = device.Device().Vbo().draws;
        ASSERT_EQ(1u, draws.size());
        EXPECT_EQ(int32_t(kPrimitiveTriangleStrip), draws[0].topology);
        // 72 halos less the two left out make 70, each with a fixed number of vertices, in a
        // single draw.
        ASSERT_EQ(uint32_t(drawn.size() * kHaloVertexCount), draws[0].vertexCount);
        ASSERT_EQ(draws[0].vertices.size(), size_t(draws[0].vertexCount) * sizeof(HaloVertex));
        const HaloVertex* vertices = reinterpret_cast<const HaloVertex*>(draws[0].vertices.data());
        // The first and last halo of the strip, and 63 and 64 on either side of the border between
        // the two jobs, where a wrong offset would show.
        for (size_t i : {size_t(0), size_t(63), size_t(64), drawn.size() - 1})
        {
            HaloVertex expected[kHaloVertexCount];
            // The expected vertices come from the function that the geometry test checks on its
            // own, so this comparison is about where the jobs put them.
            BuildHaloVertices(drawn[i], 1.0f, ColorRGBA32(255, 255, 255, 255), false, expected);
            for (int v = 0; v < kHaloVertexCount; ++v)
                EXPECT_EQ(expected[v].position, vertices[i * kHaloVertexCount + v].position) << i << " " << v;
        }
    }
}
