// The lit-mesh-deferred content drawn as the player draws it: one camera
// renders forward into the left half of the target, one on the deferred
// shading path into the right half, from the same place. Point lights are
// handed to both cameras' light culling; the deferred light passes, drawn
// from the G-buffer and the depth copy, light the wall as the forward
// additive passes do.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/deferred/DeferredShadingLoop.h"
#include "Runtime/camera/deferred/MotionVectorLoop.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/shadows/ShadowMapSetup.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Tests/Tools/common/ContentSceneDrawTest.h"
#include "Tests/common/LogCapture.h"

namespace
{
struct OfferedLights
{
    std::vector<SharedLightData*> lights;
};

void OfferLights(void* userData, const LightViewPlane& view, CameraCullingData& data, ActiveLightList& list, uint64_t& counter, int32_t type)
{
    OfferedLights& offered = *static_cast<OfferedLights*>(userData);
    for (SharedLightData* light : offered.lights)
    {
        if (light->type != type)
            continue;
        light->Precalc();
        Rectf rect;
        if (!CalculateLightScreenRect(*data.shadowCullData, *light, rect))
            continue;
        const Vector3f p = light->GetPosition();
        ActiveLight* entry = AddActiveLight(list);
        if (entry == nullptr)
            return;
        FillLocalActiveLight(view, *data.shadowCullData, *light, Vector4f(p.x, p.y, p.z, light->range), rect, true, 1.0f, *entry);
        ++counter;
    }
}

class LitMeshDeferredDraw : public ContentSceneDrawTest
{
protected:

    LitMeshDeferredDraw() { m_WantsTemporaryPool = true; }

    void ReleaseSceneLights() override
    {
        GetGlobalCallbacks().setupLights.Unregister(&OfferLights, &m_Offered);
        for (SharedLightData* light : m_Offered.lights)
            light->Release(kMemRenderer);
        for (SharedLightData* light : m_SceneLights)
        {
            if (dynamic_array<SharedLightData*>* list = GetLightList())
                if (auto it = std::find(list->begin(), list->end(), light); it != list->end())
                    list->erase(it);
            light->Release(kMemRenderer);
        }
        if (m_CreatedLightList)
            DestroyLightList();
        if (m_Settings != nullptr && GetGameManager(kGraphicsSettingsIndex) == m_Settings)
            SetGameManager(kGraphicsSettingsIndex, nullptr);
        // The collection material goes with this bundle's shader.
        if (m_CollectionShader != kInstanceIDNone)
        {
            dynamic_array<Object*> materials(kMemTempAlloc);
            FindObjectsOfType(TypeOf<Material>(), materials);
            for (Object* object : materials)
                if (static_cast<Material*>(object)->GetShaderInstanceID() == m_CollectionShader)
                    DestroyObject(object);
        }
        CleanupScreenSpaceShadowsMaterial();
        if (m_Mapper != nullptr && GetGameManager(kScriptMapperIndex) == m_Mapper)
            SetGameManager(kScriptMapperIndex, nullptr);
        // The materials the loops made, and the copy material made for the
        // deferred targets' copy to the screen: this test's copy shader
        // goes with its bundle.
        DestroyDeferredMaterials();
        // The next test's built-in resources come from its own bundle.
        ForgetLightVolumeMeshes();
        if (m_BlitCopy != nullptr)
        {
            dynamic_array<Object*> materials(kMemTempAlloc);
            FindObjectsOfType(TypeOf<Material>(), materials);
            for (Object* object : materials)
                if (static_cast<Material*>(object)->GetShaderInstanceID() == m_BlitCopy->GetInstanceID())
                    DestroyObject(object);
        }

    }

    Shader* BuiltinShader(int64_t localID)
    {
        Shader* shader = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", localID));
        if (shader != nullptr)
            m_ToDestroy.push_back(shader->GetInstanceID());
        return shader;
    }

    // The scene with what the bundle's global managers carry: the built-in
    // deferred light shader in the graphics settings, the copy and
    // stencil-write shaders by name.
    void BuildAndLoad(const char* folder = "lit-mesh-deferred")
    {
        ASSERT_NO_FATAL_FAILURE(ContentSceneDrawTest::BuildAndLoad(folder));
        Shader* deferred = BuiltinShader(10758);
        ASSERT_NE(deferred, nullptr);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_ToDestroy.push_back(m_Mapper->GetInstanceID());
        for (const auto& [localID, name] : {std::pair<int64_t, const char*>{10753, "Hidden/BlitCopy"}, {10756, "Hidden/Internal-StencilWrite"},
                                              {10760, "Hidden/Internal-CombineDepthNormals"}})
        {
            Shader* shader = BuiltinShader(localID);
            ASSERT_NE(shader, nullptr);
            if (localID == 10753)
                m_BlitCopy = shader;
            m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        }
        m_Mapper->GetShaders().RebuildIndex();
        SetGameManager(kScriptMapperIndex, m_Mapper);
        // The light volume meshes come from the built-in resources by name,
        // looked up once; the rest of the built-in resources stay out of
        // reach, as in the other draw tests.
        InitializeBuiltinResources();
        LoadLightVolumeMeshes();
        for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"})
        {
            const InstanceID mesh = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Mesh>(), name);
            ASSERT_NE(FindObjectByInstanceID(mesh), nullptr) << name;
            m_ToDestroy.push_back(mesh);
        }
        GetBuiltinResourceManager().ResetForTests();
        m_Settings = static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_ToDestroy.push_back(m_Settings->GetInstanceID());
        m_Settings->m_Deferred.m_Shader.instanceID = deferred->GetInstanceID();
        SetGameManager(kGraphicsSettingsIndex, m_Settings);
        for (GameObject* gameObject : m_GameObjects)
            if (Camera* camera = gameObject->QueryComponent<Camera>())
            {
                camera->SetTargetSizeOverride(kWidth, kHeight);
                (camera->GetRenderingPathSetting() == 1 ? m_Forward : m_Deferred) = camera;
            }
        ASSERT_NE(m_Forward, nullptr);
        ASSERT_NE(m_Deferred, nullptr);
    }

    // Directional lights reach the cameras from the scene's light list.
    void AddDirectionalLight(const Vector3f& forward, float intensity, int32_t shadowType = 0)
    {
        if (GetLightList() == nullptr)
        {
            CreateLightList();
            m_CreatedLightList = true;
        }
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = kLightDirectional;
        light->intensity = intensity;
        light->shadowType = shadowType;
        light->shadowCustomResolution = 1024;
        Quaternionf rotation;
        ASSERT_TRUE(LookRotationToQuaternion(forward, Vector3f(0, 1, 0), rotation));
        light->localToWorld.SetTRS(Vector3f(0, 0, 0), rotation, Vector3f(1, 1, 1));
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
        light->Precalc();
        GetLightList()->push_back(light);
        m_SceneLights.push_back(light);
    }

    // A shadowed spot (shining down along +x through a wide cone) or point
    // light in the scene's light list, so that the light culling gathers its
    // casters. Its range is far beyond the floor: the shadowed diffuse
    // shader's additive pass leaves the falloff out, the deferred light
    // does not, and over this range it stays within a step of 1. A point
    // light's bias is a share of its range: over this one it is kept to the
    // fifth of a unit a light of range 20 has with the spot's bias.
    SharedLightData* AddShadowedLocalLight(int32_t type, const Vector3f& position)
    {
        if (GetLightList() == nullptr)
        {
            CreateLightList();
            m_CreatedLightList = true;
        }
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = type;
        light->intensity = 1.0f;
        light->range = 400.0f;
        light->spotAngle = 150.0f;
        light->shadowType = 1;
        light->shadowCustomResolution = 512;
        light->shadowBias = type == kLightPoint ? 0.00025f : 0.005f;
        const float s = std::sqrt(0.5f);
        light->localToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(s, s, 0), Vector3f(s, -s, 0));
        light->localToWorld[12] = position.x;
        light->localToWorld[13] = position.y;
        light->localToWorld[14] = position.z;
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
        light->Precalc();
        GetLightList()->push_back(light);
        m_SceneLights.push_back(light);
        return light;
    }

    // The graphics settings resolve the main light's cascaded map in screen
    // space through the built-in collection shader.
    void UseScreenSpaceShadows()
    {
        Shader* shader = BuiltinShader(10790);
        ASSERT_NE(shader, nullptr);
        m_CollectionShader = shader->GetInstanceID();
        m_Settings->m_ScreenSpaceShadows.m_Shader.instanceID = shader->GetInstanceID();
        m_Settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps = true;
    }

    // How many pixels' red differs by more than 3 between the halves.
    int DifferingPixels()
    {
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                differing += std::abs(int(Pixel(x, y)[0]) - int(Pixel(x + kWidth / 2, y)[0])) > 3 ? 1 : 0;
        return differing;
    }

    // Content/shadow-cube-deferred lit by the main light shining down along
    // +x: the half starting at the column shows the cube's shadow beyond it
    // in +x, the floor before it lit.
    void ExpectMainLightShadow(int half)
    {
        const int lit = Pixel(half + 2, 8)[0];
        EXPECT_GT(lit, 150) << half;
        for (int x = 10; x <= 12; ++x)
            for (int y = 7; y <= 8; ++y)
                EXPECT_LT(Pixel(half + x, y)[0], lit / 4) << "column " << half + x << " row " << y;
        EXPECT_NEAR(Pixel(half + 8, 8)[0], lit, 3) << half;
    }

    // The red of every pixel of the target.
    std::vector<int> Reds()
    {
        std::vector<int> reds;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reds.push_back(Pixel(x, y)[0]);
        return reds;
    }

    // A spot light at the position shining along +z onto the wall.
    void AddSpotLight(const Vector3f& position, float range, float angle, float intensity)
    {
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = kLightSpot;
        light->range = range;
        light->spotAngle = angle;
        light->intensity = intensity;
        light->localToWorld.SetTranslate(position);
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
        m_Offered.lights.push_back(light);
    }

    void AddPointLight(const Vector3f& position, float range, float intensity)
    {
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = kLightPoint;
        light->range = range;
        light->intensity = intensity;
        light->localToWorld.SetTranslate(position);
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
        m_Offered.lights.push_back(light);
    }

    // Two point lights one unit before the wall, left and right of its
    // middle, handed to both cameras' light culling.
    void OfferTwoPointLights()
    {
        AddPointLight(Vector3f(-0.6f, 0.0f, 3.0f), 2.0f, 3.0f);
        AddPointLight(Vector3f(0.6f, 0.3f, 3.0f), 2.0f, 3.0f);
        ASSERT_TRUE(GetGlobalCallbacks().setupLights.Register(&OfferLights, &m_Offered));
    }

    // Renders a frame with the deferred loop reporting into the stats
    // answered; any message the frame logs fails the test.
    DeferredShadingStats RenderFrameWithStats()
    {
        DeferredShadingStats stats;
        DeferredShadingStats* previous = SetDeferredShadingStatsSink(&stats);
        LogCapture log;
        RenderFrameOnce();
        SetDeferredShadingStatsSink(previous);
        for (const auto& message : log.Messages())
            ADD_FAILURE() << "unexpected message: " << message.message;
        return stats;
    }

    // The largest difference of a channel between the two halves, and the
    // brightest red of the left one.
    void CompareHalves(int& largest, int& brightest)
    {
        largest = 0;
        brightest = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
            {
                const auto left = Pixel(x, y), right = Pixel(x + kWidth / 2, y);
                for (int c = 0; c < 4; ++c)
                    largest = std::max(largest, std::abs(int(left[size_t(c)]) - int(right[size_t(c)])));
                brightest = std::max(brightest, int(left[0]));
            }
    }

    OfferedLights m_Offered;
    std::vector<SharedLightData*> m_SceneLights;
    bool m_CreatedLightList = false;
    GraphicsSettings* m_Settings = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_BlitCopy = nullptr;
    InstanceID m_CollectionShader = kInstanceIDNone;
    Camera* m_Forward = nullptr;
    Camera* m_Deferred = nullptr;
};
} // namespace

// Without lights both halves show the ambient-lit wall on the clear colour.
TEST_F(LitMeshDeferredDraw, TheAmbientLitWallLooksTheSameOnBothPaths)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    RenderFrameWithStats();
    EXPECT_EQ(m_Deferred->GetRenderingPath(), 3);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_LE(largest, 1);
    // The wall in the middle, the clear colour at the corner.
    EXPECT_EQ(Pixel(24, 8)[0], Pixel(8, 8)[0]);
    EXPECT_EQ(Pixel(17, 1)[2], 51);
}

// Two point lights one unit in front of the wall, whose volumes lie between
// the camera's planes: each deferred light marks its volume in the stencil
// and lights the pixels inside it, within a few steps of the forward
// additive passes.
TEST_F(LitMeshDeferredDraw, PointLightsLightTheWallAsTheForwardPassesDo)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    ASSERT_NO_FATAL_FAILURE(OfferTwoPointLights());
    const DeferredShadingStats stats = RenderFrameWithStats();
    // Each light marks its volume, then lights what lies inside it.
    EXPECT_EQ(stats.lightsDrawn, 2u);
    EXPECT_EQ(stats.markedLights, 2u);
    EXPECT_EQ(stats.lightPasses, 2u);
    EXPECT_EQ(stats.gbufferEntries, 1u);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    // The lights brighten the wall well past its ambient grey.
    EXPECT_GT(brightest, 100);
    EXPECT_LE(largest, 3);
    // Outside the wall the clear colour on both sides.
    EXPECT_EQ(Pixel(0, 0)[2], 51);
    EXPECT_EQ(Pixel(16, 0)[2], 51);
}

// An HDR camera on a device whose multiple targets may be half-float ones:
// the deferred camera's own target becomes the lighting buffer (target 3),
// the lights add into it linearly, no final pass decodes it and the events
// before and after the final pass still run; the picture, its cleared
// background included, is the forward camera's. The device's own answer
// is restored after the render.
TEST_F(LitMeshDeferredDraw, AnHDRCameraLightsItsOwnTargetWithoutAFinalPass)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_NE(caps.supportsRenderTextureFormat[2], 0) << "the device renders no half-float targets";
    const bool hdrTargets = caps.hasHDRMultipleRenderTargets;
    m_Deferred->SetHDR(true);
    m_Forward->SetHDR(true);
    ASSERT_NO_FATAL_FAILURE(OfferTwoPointLights());
    // Without HDR multiple targets the camera renders deferred without HDR.
    caps.hasHDRMultipleRenderTargets = false;
    const DeferredShadingStats ldr = RenderFrameWithStats();
    EXPECT_FALSE(ldr.hdr);
    EXPECT_TRUE(ldr.finalPass);

    caps.hasHDRMultipleRenderTargets = true;
    const DeferredShadingStats stats = RenderFrameWithStats();
    caps.hasHDRMultipleRenderTargets = hdrTargets;
    EXPECT_TRUE(stats.hdr);
    EXPECT_TRUE(m_Deferred->IsUsingHDR());
    EXPECT_FALSE(stats.finalPass);
    EXPECT_EQ(stats.targetCount, 4);
    EXPECT_EQ(stats.lightsDrawn, 2u);
    // Events 4-9: the final pass's 8 and 9 without it.
    EXPECT_EQ(stats.events, 0x3F0u);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_GT(brightest, 100);
    EXPECT_LE(largest, 3);
    EXPECT_EQ(Pixel(16, 0)[2], 51);
}

// With the wall's renderer disabled the opaque list is empty: the loop still
// clears the G-buffer in one empty job, runs the light events and its final
// pass, and the deferred half shows the clear colour the forward half shows.
TEST_F(LitMeshDeferredDraw, AnEmptyOpaqueListStillClearsTheGBufferAndRunsTheFinalPass)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    for (GameObject* gameObject : m_GameObjects)
        if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
            renderer->SetEnabled(false);
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_TRUE(stats.ran);
    EXPECT_EQ(stats.gbufferJobs, 1u);
    EXPECT_EQ(stats.gbufferEntries, 0u);
    EXPECT_EQ(stats.targetCount, 4);
    EXPECT_TRUE(stats.finalPass);
    EXPECT_FALSE(stats.hdr);
    // Events 4-9 around the G-buffer, the lights and the final pass.
    EXPECT_EQ(stats.events, 0x3F0u);
    // No visible lights: nothing needs a layer bit.
    EXPECT_EQ(stats.layerStencil.Mask(), 0u);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_EQ(largest, 0);
    EXPECT_EQ(Pixel(24, 8)[2], 51);
}

// A directional light shining slightly from above and the left, with a
// point light: the directional light is drawn as one quad over the whole
// view, unmarked, and both paths agree.
TEST_F(LitMeshDeferredDraw, ADirectionalLightIsOneQuadOverTheView)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    ASSERT_NO_FATAL_FAILURE(AddDirectionalLight(Vector3f(0.3f, -0.2f, 1.0f), 0.5f));
    AddPointLight(Vector3f(0.6f, 0.3f, 3.0f), 2.0f, 3.0f);
    ASSERT_TRUE(GetGlobalCallbacks().setupLights.Register(&OfferLights, &m_Offered));
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_EQ(stats.lightsDrawn, 2u);
    EXPECT_EQ(stats.markedLights, 1u);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_LE(largest, 3);
    // The directional light alone lights the wall's far corner.
    EXPECT_GT(Pixel(4, 12)[0], 80);
    EXPECT_EQ(Pixel(16, 0)[2], 51);
}

// The deferred camera asks for depth and motion vectors: each frame gets a
// motion texture, with the wall as an object item only in the frame after
// it moved.
TEST_F(LitMeshDeferredDraw, OnlyAMovedObjectGetsAMotionItem)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    Shader* motion = BuiltinShader(10759);
    ASSERT_NE(motion, nullptr);
    m_Settings->m_MotionVectors.m_Shader.instanceID = motion->GetInstanceID();
    m_Deferred->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    Transform* wall = nullptr;
    for (GameObject* gameObject : m_GameObjects)
        if (gameObject->QueryComponent<MeshRenderer>() != nullptr)
            wall = gameObject->QueryComponent<Transform>();
    ASSERT_NE(wall, nullptr);

    MotionVectorStats stats;
    MotionVectorStats* previous = SetMotionVectorStatsSink(&stats);
    LogCapture log;
    RenderFrameOnce();
    GetCameraRegistry().UpdatePreviousFrameMatrices();
    wall->SetLocalPosition(Vector3f(0.5f, 0.0f, 4.0f));
    RenderFrameOnce();
    const uint32_t afterMove = stats.objectItems;
    GetCameraRegistry().UpdatePreviousFrameMatrices();
    RenderFrameOnce();
    SetMotionVectorStatsSink(previous);
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    EXPECT_EQ(stats.textures, 3u);
    EXPECT_EQ(afterMove, 1u);
    EXPECT_EQ(stats.objectItems, 0u);
    // The deferred camera's own target is not multi-sampled: its depth is used.
    EXPECT_FALSE(stats.ownDepth);
    // Both paths draw the moved wall alike.
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_LE(largest, 1);
}

// A wall whose shader has no deferred pass (the built-in diffuse shader) is
// left to the forward loop by the deferred camera: the G-buffer draws
// nothing, and both halves show the wall the forward loop draws.
TEST_F(LitMeshDeferredDraw, AnObjectWithoutADeferredPassIsDrawnForward)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    Shader* diffuse = BuiltinShader(10751);
    ASSERT_NE(diffuse, nullptr);
    Material* material = PPtr<Material>(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 3));
    ASSERT_NE(material, nullptr);
    material->SetShader(diffuse);
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_TRUE(stats.ran);
    EXPECT_EQ(stats.leftovers, 1u);
    EXPECT_EQ(stats.gbufferEntries, 0u);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_EQ(largest, 0);
    // The wall is drawn, not the clear colour.
    EXPECT_NE(Pixel(24, 8)[2], 51);
}

// A deferred camera asking for the depth-normals texture gets it combined
// from its depth copy and the G-buffer's normals, and its picture is the
// forward camera's still.
TEST_F(LitMeshDeferredDraw, TheDepthNormalsTextureIsCombinedFromTheGBuffer)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Deferred->SetDepthTextureMode(kDepthTextureDepthNormals);
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_TRUE(stats.depthNormals);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_LE(largest, 1);
}

// With the graphics settings' deferred reflections the loop draws the
// reflections texture and adds it into the lighting buffer: the wall has no
// specular colour, so the picture stays the forward camera's.
TEST_F(LitMeshDeferredDraw, DeferredReflectionsAddNothingToASurfaceWithoutSpecular)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    Shader* reflections = BuiltinShader(10761);
    ASSERT_NE(reflections, nullptr);
    m_Settings->m_DeferredReflections.m_Shader.instanceID = reflections->GetInstanceID();
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_TRUE(stats.reflectionsDrawn);
    EXPECT_EQ(stats.reflections.probesDrawn, 0u);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_LE(largest, 1);

    // Mode 0 turns them off.
    m_Settings->m_DeferredReflections.m_Mode = 0;
    const DeferredShadingStats off = RenderFrameWithStats();
    EXPECT_TRUE(off.ran);
    EXPECT_FALSE(off.reflectionsDrawn);
}

// Content/shadow-cube-deferred: a cube on a floor seen from above by a
// forward and a deferred camera, lit by a shadowed directional light shining
// down and along +x at 45 degrees. The deferred light samples the main
// light's shadow map as the forward base pass does: the cube's shadow falls
// beyond it in +x on both halves (a half's pixel spans 0.36 units of floor).
TEST_F(LitMeshDeferredDraw, TheMainLightsShadowFallsAlikeOnBothPaths)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad("shadow-cube-deferred"));
    ASSERT_NE(m_Quality->GetCurrent().shadows, 0);
    ASSERT_NO_FATAL_FAILURE(AddDirectionalLight(Vector3f(1.0f, -1.0f, 0.0f), 1.0f, 1));
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_EQ(stats.shadowedLights, 1u);
    // The shadow's edge may fall a pixel apart: the deferred light finds
    // the floor's position again from the depth buffer, the forward pass
    // has it exactly, and the map is compared without a bias.
    EXPECT_LE(DifferingPixels(), 2);
    for (int half : {0, kWidth / 2})
        ExpectMainLightShadow(half);
}

// Shadowed spot and point lights besides the unlit main light on
// Content/shadow-cube-deferred: each deferred light renders its own map (a
// spot's depth map, a point light's distance cube) just before its passes
// and takes its light away behind the cube as the forward additive passes
// do. With both lights the second map replaces the first between their
// passes. The legacy deferred lighting path's light shader reads the same
// maps into its light buffer, which the shadowed diffuse shader's final
// pass reads.
struct LocalShadowCase
{
    const char* name;
    bool spot;
    bool point;
    bool legacy;
    // Soft shadows from coarse maps: the filtered edges span pixels, and
    // the deferred light filters as the forward pass does.
    bool soft = false;
};

class DeferredLocalLightShadows : public LitMeshDeferredDraw, public testing::WithParamInterface<LocalShadowCase>
{
};

TEST_P(DeferredLocalLightShadows, TheLightsShadowFallsAsOnTheForwardPath)
{
    const LocalShadowCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad("shadow-cube-deferred"));
    ASSERT_NE(m_Quality->GetCurrent().shadows, 0);
    if (c.legacy)
    {
        Shader* legacy = BuiltinShader(10762);
        ASSERT_NE(legacy, nullptr);
        m_Settings->m_LegacyDeferred.m_Shader.instanceID = legacy->GetInstanceID();
        m_Deferred->SetRenderingPathSetting(2);
        ASSERT_EQ(m_Deferred->GetRenderingPath(), 2);
    }
    ASSERT_NO_FATAL_FAILURE(AddDirectionalLight(Vector3f(1.0f, -1.0f, 0.0f), 0.0f));
    std::vector<SharedLightData*> local;
    if (c.spot)
        local.push_back(AddShadowedLocalLight(kLightSpot, Vector3f(-2.0f, 3.0f, 0.0f)));
    if (c.point)
        local.push_back(AddShadowedLocalLight(kLightPoint, Vector3f(2.0f, 3.0f, 0.5f)));
    // Two lights at half strength: the floor's red stays below 255, so
    // either light's shadow shows.
    for (SharedLightData* light : local)
    {
        light->shadowType = 0;
        light->intensity = 1.0f / float(local.size());
        if (c.soft)
            light->shadowCustomResolution = 32;
        light->Precalc();
    }
    RenderFrameWithStats();
    const std::vector<int> unshadowed = Reds();

    for (SharedLightData* light : local)
        light->shadowType = c.soft ? 2 : 1;
    const DeferredShadingStats stats = RenderFrameWithStats();
    // The unlit main light is not among the visible lights.
    EXPECT_EQ(stats.lightsDrawn, uint32_t(local.size()));
    EXPECT_EQ(stats.shadowedLights, uint32_t(local.size()));
    // The shadow's edge may fall a pixel apart, as the main light's does;
    // a point light's shadow starts right at the cube's foot, so the cube's
    // own edge there may too; a filtered edge, spread over several pixels,
    // turns the deferred light's slightly different positions into a few
    // more (an unfiltered deferred edge beside a filtered forward one
    // differs in over 100).
    EXPECT_LE(DifferingPixels(), c.soft ? 8 : (c.point ? 6 : 3));
    // The cube's shadow takes a light's share away from part of the floor
    // on both halves (the other light may still reach it).
    for (int half : {0, kWidth / 2})
    {
        int darkened = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = half; x < half + kWidth / 2; ++x)
                darkened += Pixel(x, y)[0] < unshadowed[size_t(y * kWidth + x)] - 30 ? 1 : 0;
        EXPECT_GE(darkened, 4) << "half at column " << half;
    }
}

INSTANTIATE_TEST_SUITE_P(SpotPointAndBoth, DeferredLocalLightShadows,
                         testing::Values(LocalShadowCase{"Spot", true, false, false}, LocalShadowCase{"Point", false, true, false},
                                         LocalShadowCase{"SpotAndPoint", true, true, false}, LocalShadowCase{"LegacySpot", true, false, true},
                                         LocalShadowCase{"LegacyPoint", false, true, true},
                                         LocalShadowCase{"LegacySpotAndPoint", true, true, true},
                                         LocalShadowCase{"SoftSpotAndPoint", true, true, false, true},
                                         LocalShadowCase{"LegacySoftSpotAndPoint", true, true, true, true}),
                         [](const testing::TestParamInfo<LocalShadowCase>& info) { return std::string(info.param.name); });

// With the tier's cascaded maps the deferred directional light reads the
// screen-space mask its two cascades were resolved into from the depth
// copy, as the forward base pass reads the forward camera's; first with
// the deferred camera rendering alone, then beside the forward one.
TEST_F(LitMeshDeferredDraw, TheMainLightsResolvedCascadesShadowAlikeOnBothPaths)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad("shadow-cube-deferred"));
    ASSERT_NO_FATAL_FAILURE(UseScreenSpaceShadows());
    QualitySetting& level = m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())];
    level.shadowCascades = 2;
    ASSERT_NO_FATAL_FAILURE(AddDirectionalLight(Vector3f(1.0f, -1.0f, 0.0f), 1.0f, 1));
    m_Forward->SetEnabled(false);
    const DeferredShadingStats alone = RenderFrameWithStats();
    EXPECT_EQ(alone.shadowedLights, 1u);
    ExpectMainLightShadow(kWidth / 2);

    m_Forward->SetEnabled(true);
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_EQ(stats.shadowedLights, 1u);
    EXPECT_LE(DifferingPixels(), 2);
    for (int half : {0, kWidth / 2})
        ExpectMainLightShadow(half);
}

// A spot light two units before the wall, its volume between the camera's
// planes: the pyramid is marked and its cone lights the middle of the wall
// on the deferred half, brightest under the light.
TEST_F(LitMeshDeferredDraw, ASpotLightLightsTheWallWithinItsPyramid)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    AddSpotLight(Vector3f(0.0f, 0.0f, 2.0f), 4.0f, 40.0f, 3.0f);
    ASSERT_TRUE(GetGlobalCallbacks().setupLights.Register(&OfferLights, &m_Offered));
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_EQ(stats.lightsDrawn, 1u);
    EXPECT_EQ(stats.markedLights, 1u);
    const int middle = Pixel(24, 8)[0];
    EXPECT_GT(middle, 60);
    // The wall's corners lie outside the 40 degree cone: ambient only.
    EXPECT_LE(Pixel(20, 4)[0], 12);
    EXPECT_LE(Pixel(28, 12)[0], 12);
}

// Content/lit-mesh-legacy, whose right camera is on the legacy deferred
// lighting path: the wall's normals, the two point lights into the light
// buffer and its final pass reading it light it as the forward passes do.
TEST_F(LitMeshDeferredDraw, TheLegacyDeferredPathLightsTheWallAsTheForwardPassesDo)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad("lit-mesh-legacy"));
    Shader* legacy = BuiltinShader(10762);
    ASSERT_NE(legacy, nullptr);
    m_Settings->m_LegacyDeferred.m_Shader.instanceID = legacy->GetInstanceID();
    EXPECT_EQ(m_Deferred->GetRenderingPath(), 2);
    ASSERT_NO_FATAL_FAILURE(OfferTwoPointLights());
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_TRUE(stats.ran);
    EXPECT_EQ(stats.gbufferEntries, 1u);
    EXPECT_EQ(stats.lightsDrawn, 2u);
    EXPECT_TRUE(stats.finalPass);
    // OpenGL ES 3 copies the depth buffer.
    EXPECT_FALSE(stats.basePassDepth);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_GT(brightest, 100);
    EXPECT_LE(largest, 3);

    // In HDR the light buffer holds the light itself, added with the light
    // shader's HDR pass, and the picture stays the forward camera's.
    m_Deferred->SetHDR(true);
    const DeferredShadingStats hdr = RenderFrameWithStats();
    EXPECT_TRUE(hdr.hdr);
    EXPECT_EQ(hdr.lightsDrawn, 2u);
    CompareHalves(largest, brightest);
    EXPECT_LE(largest, 3);
}

// On the legacy path a wall whose shader has no prepass (the built-in
// diffuse shader) is left to the forward loop, its depth added to the
// camera's before the copy the camera's depth texture reads: both halves
// show the wall the forward loop draws.
TEST_F(LitMeshDeferredDraw, TheLegacyPathLeavesAnObjectWithoutAPrepassToTheForwardLoop)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad("lit-mesh-legacy"));
    Shader* legacy = BuiltinShader(10762);
    Shader* diffuse = BuiltinShader(10751);
    ASSERT_NE(legacy, nullptr);
    ASSERT_NE(diffuse, nullptr);
    m_Settings->m_LegacyDeferred.m_Shader.instanceID = legacy->GetInstanceID();
    Material* material = PPtr<Material>(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 3));
    ASSERT_NE(material, nullptr);
    material->SetShader(diffuse);
    m_Deferred->SetDepthTextureMode(kDepthTextureDepth);
    const DeferredShadingStats stats = RenderFrameWithStats();
    EXPECT_TRUE(stats.ran);
    EXPECT_EQ(stats.leftovers, 1u);
    EXPECT_EQ(stats.gbufferEntries, 0u);
    int largest = 0, brightest = 0;
    CompareHalves(largest, brightest);
    EXPECT_EQ(largest, 0);
    EXPECT_NE(Pixel(24, 8)[2], 51);
}

// An OpenGL ES 2 device cannot copy the depth buffer into a texture: the
// legacy path draws the objects' depth again into "Deferred BasePassDepth"
// instead of the depth copy. The bundle's shaders have no OpenGL ES 2
// programs, so the device draws nothing of them and says so; the test sees
// only which depth texture the loop made.
class LitMeshDeferredDrawES2 : public LitMeshDeferredDraw
{
protected:
    LitMeshDeferredDrawES2() { m_Level = kGfxLevelES2; }
};

TEST_F(LitMeshDeferredDrawES2, TheLegacyPathDrawsItsOwnDepthTextureInsteadOfACopy)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad("lit-mesh-legacy"));
    ASSERT_EQ(Device().GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(m_Deferred->GetRenderingPath(), 2);
    DeferredShadingStats stats;
    DeferredShadingStats* previous = SetDeferredShadingStatsSink(&stats);
    {
        LogCapture unsupportedShaders;
        RenderFrameOnce();
    }
    SetDeferredShadingStatsSink(previous);
    EXPECT_TRUE(stats.ran);
    EXPECT_TRUE(stats.basePassDepth);
}
