// The shadow-cube content drawn as the player draws it, with a shadowed
// directional light in the scene's light list: the forward loop renders the
// light's shadow map from the cube and the floor's base pass takes the
// light away inside the cube's projected footprint.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/shadows/ShadowMapSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/lighting/CameraShadowCache.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Tests/Tools/common/ContentSceneDrawTest.h"
#include "Tests/Tools/common/SceneLightFeed.h"
#include "Tests/common/LogCapture.h"

namespace
{
class ShadowCubeDraw : public ContentSceneDrawTest
{
protected:
    // The shadow map comes from the player's pool of temporaries.
    ShadowCubeDraw() { m_WantsTemporaryPool = true; }

    void ReleaseSceneLights() override
    {
        if (m_Local != nullptr)
        {
            if (dynamic_array<SharedLightData*>* list = GetLightList())
                if (auto it = std::find(list->begin(), list->end(), m_Local); it != list->end())
                    list->erase(it);
            m_Local->Release(kMemRenderer);
        }
        // The main light last: the list goes with it when the feed made it.
        m_Feed.reset();
        m_Light = nullptr;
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
    }

    // The graphics settings of the content, with the current tier resolving
    // the main light's cascaded map in screen space through the built-in
    // collection shader.
    void UseScreenSpaceShadows()
    {
        Shader* shader = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", 10790));
        ASSERT_NE(shader, nullptr);
        m_ToDestroy.push_back(shader->GetInstanceID());
        m_CollectionShader = shader->GetInstanceID();
        m_Settings = static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_ToDestroy.push_back(m_Settings->GetInstanceID());
        m_Settings->m_ScreenSpaceShadows.m_Shader.instanceID = shader->GetInstanceID();
        m_Settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps = true;
        ASSERT_EQ(GetGameManagerPtr(kGraphicsSettingsIndex), nullptr);
        SetGameManager(kGraphicsSettingsIndex, m_Settings);
    }

    // The bundle's "Good" quality level has shadows on.
    void BuildAndLoad()
    {
        ASSERT_NO_FATAL_FAILURE(ContentSceneDrawTest::BuildAndLoad("shadow-cube"));
        ASSERT_NE(m_Quality->GetCurrent().shadows, 0);
    }

    // A white directional light shining down and along +x (or +z) at 45
    // degrees.
    void AddDirectionalLight(int32_t shadowType, bool alongZ = false)
    {
        m_Light = m_Feed->Add(kLightDirectional);
        m_Light->intensity = 1.0f;
        m_Light->shadowType = shadowType;
        // A map fine enough for the unit cube on the 8-unit view.
        m_Light->shadowCustomResolution = 1024;
        const float s = std::sqrt(0.5f);
        if (alongZ)
            m_Light->localToWorld.SetBasis(Vector3f(1, 0, 0), Vector3f(0, s, s), Vector3f(0, -s, s));
        else
            m_Light->localToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(s, s, 0), Vector3f(s, -s, 0));
        ASSERT_TRUE(m_Feed->Start());
    }

    // A spot (shining down along +x through a wide cone) or point light at
    // (-2, 3, 0) without shadows yet, beside an unlit main light that draws
    // the base pass; the local light adds its own.
    SharedLightData* AddLocalLight(int32_t type)
    {
        SharedLightData* local = NORVA_NEW(SharedLightData, kMemRenderer)();
        local->type = type;
        local->intensity = 1.0f;
        local->range = 20.0f;
        local->spotAngle = 150.0f;
        local->shadowType = 0;
        local->shadowCustomResolution = 512;
        // Depth steps are fine near the light.
        local->shadowBias = 0.005f;
        const float s = std::sqrt(0.5f);
        local->localToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(s, s, 0), Vector3f(s, -s, 0));
        local->localToWorld[12] = -2.0f;
        local->localToWorld[13] = 3.0f;
        Matrix4x4f::Invert_Full(local->localToWorld, local->worldToLocal);
        local->Precalc();
        m_Local = local;
        AddDirectionalLight(0);
        m_Light->intensity = 0.0f;
        m_Light->Precalc();
        GetLightList()->push_back(local);
        return local;
    }

    // A pooled depth map cleared to the nearest depth, looked up through a
    // matrix that puts every point behind it: all in shadow.
    CachedShadowData MakeAllShadowedMap()
    {
        CachedShadowData cached;
        TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
        EXPECT_NE(pool, nullptr);
        if (pool == nullptr)
            return cached;
        cached.shadowMap = pool->GetTemporary(16, 16, 1, GetGraphicsCaps().shadowMapTargetsAreDepthTextures ? 3 : 1, 0, 0, 0, 1);
        EXPECT_TRUE(cached.shadowMap != nullptr && (cached.shadowMap->IsCreated() || cached.shadowMap->Create()));
        RenderTexture::SetActive(cached.shadowMap);
        GraphicsHelper::Clear(Device(), kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 0.0f, 0, nullptr);
        RenderTexture::SetActive(nullptr);
        cached.cascadeCount = 1;
        Matrix4x4f behind;
        behind.SetScale(Vector3f(0.0f, 0.0f, 0.0f));
        behind[12] = behind[13] = behind[14] = 0.5f;
        cached.worldToShadow[0] = behind;
        return cached;
    }

    std::unique_ptr<SceneLightFeed> m_Feed = std::make_unique<SceneLightFeed>();
    SharedLightData* m_Light = nullptr;
    SharedLightData* m_Local = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    InstanceID m_CollectionShader = kInstanceIDNone;
};
} // namespace

// The camera looks straight down on the 8 x 4 floor (32 x 16 pixels, 4 per
// unit: pixel column x covers world x (x + 0.5) / 4 - 4, row y world z
// (y + 0.5) / 4 - 2). The unit cube stands on it at x, z in [-0.5, 0.5],
// y in [0.5, 1.5]; the light shines down and along +x at 45 degrees, so the
// cube's shadow falls on the floor over x in [0, 2] (the part beyond the
// cube's top, x in [0.5, 2], is seen), z in [-0.5, 0.5].
TEST_F(ShadowCubeDraw, TheCubeThrowsItsShadowWhereTheLightPutsIt)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);

    // The same light without shadows first: the whole floor lit alike.
    AddDirectionalLight(0);
    LogCapture log;
    RenderFrameOnce();
    const int lit = Pixel(21, 8)[0];
    // The light's share (cos 45 degrees) over a little ambient light.
    EXPECT_GT(lit, 170);
    EXPECT_NEAR(Pixel(6, 8)[0], lit, 2);

    m_Light->shadowType = 1;
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    // Inside the footprint, past the cube's top: the light is gone.
    for (int x = 19; x <= 23; ++x)
        for (int y = 7; y <= 8; ++y)
            EXPECT_LT(Pixel(x, y)[0], lit / 4) << "column " << x << " row " << y;
    // Outside it the floor stays lit: before the cube, beyond the shadow's
    // end, and beside it in z.
    for (const auto& [x, y] : {std::pair{6, 8}, std::pair{10, 7}, std::pair{27, 8}, std::pair{21, 2}, std::pair{21, 13}})
        EXPECT_NEAR(Pixel(x, y)[0], lit, 6) << "column " << x << " row " << y;
}

// A command buffer on the light after its shadow map clears the map again
// (the map is still the target then): the floor is lit where the cube's
// shadow was. One before the map changes nothing: the casters draw after it.
TEST_F(ShadowCubeDraw, TheLightsCommandBuffersRunAroundItsShadowMap)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    AddDirectionalLight(0);
    LogCapture log;
    RenderFrameOnce();
    const int lit = Pixel(21, 8)[0];
    m_Light->shadowType = 1;

    const RenderCommandClearTarget cleared = {{1, 1, 1, 1}, kGfxClearAll, 1.0f, 0};
    RenderingCommandBuffer* before = NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "before");
    before->AddCommand(kRenderCommandClearTarget, &cleared, sizeof(cleared));
    m_Light->GetCommandBuffers().Add(kLightEventBeforeShadowMap, before);
    before->Release(kMemRenderer);
    RenderFrameOnce();
    EXPECT_LT(Pixel(21, 8)[0], lit / 4) << "the shadow, drawn after the clear";

    RenderingCommandBuffer* after = NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "after");
    after->AddCommand(kRenderCommandClearTarget, &cleared, sizeof(cleared));
    m_Light->GetCommandBuffers().Add(kLightEventAfterShadowMap, after);
    after->Release(kMemRenderer);
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    EXPECT_NEAR(Pixel(21, 8)[0], lit, 6) << "the map cleared after its casters";
}

// A caster the camera does not see still throws its shadow into the view:
// the cube moved above the camera (behind its near plane) to x -4 shades
// the floor over x in [1, 3] through the light's own caster culling.
TEST_F(ShadowCubeDraw, ACasterOutsideTheViewThrowsItsShadowIntoIt)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    Transform* cube = nullptr;
    for (GameObject* gameObject : m_GameObjects)
        if (std::strcmp(gameObject->GetName(), "Cube") == 0)
            cube = gameObject->QueryComponent<Transform>();
    ASSERT_NE(cube, nullptr);
    cube->SetPosition(Vector3f(-4.0f, 6.0f, 0.0f));
    AddDirectionalLight(1);
    LogCapture log;
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    const int lit = Pixel(6, 8)[0];
    EXPECT_GT(lit, 170);
    for (int x = 21; x <= 26; ++x)
        for (int y = 7; y <= 8; ++y)
            EXPECT_LT(Pixel(x, y)[0], lit / 4) << "column " << x << " row " << y;
    for (const auto& [x, y] : {std::pair{16, 8}, std::pair{30, 8}, std::pair{23, 2}, std::pair{23, 13}})
        EXPECT_NEAR(Pixel(x, y)[0], lit, 6) << "column " << x << " row " << y;
}

// A light whose map is already in the camera's shadow cache is not drawn
// again that frame: a cached map cleared to the nearest depth, looked up
// through a matrix that puts every point behind it, shades the whole floor.
// The cache is emptied after the frame, so the next one draws the map anew.
TEST_F(ShadowCubeDraw, ACachedShadowMapIsUsedInsteadOfANewOne)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    AddDirectionalLight(1);
    m_Light->instanceID = AllocateRuntimeInstanceID();
    LogCapture log;
    RenderFrameOnce();
    const int lit = Pixel(6, 8)[0];
    EXPECT_GT(lit, 170);
    EXPECT_LT(Pixel(21, 8)[0], lit / 4);

    const CachedShadowData cached = MakeAllShadowedMap();
    ASSERT_NE(cached.shadowMap, nullptr);
    AddCachedShadow(m_Camera->GetShadowCache(), cached, m_Light->instanceID);
    RenderFrameOnce();
    for (const auto& [x, y] : {std::pair{6, 8}, std::pair{27, 8}, std::pair{21, 2}})
        EXPECT_LT(Pixel(x, y)[0], lit / 4) << "column " << x << " row " << y;
    EXPECT_EQ(FindCachedShadow(m_Camera->GetShadowCache(), m_Light->instanceID), nullptr);

    RenderFrameOnce();
    EXPECT_NEAR(Pixel(6, 8)[0], lit, 2);
    EXPECT_LT(Pixel(21, 8)[0], lit / 4);
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

// A spot light's map in the camera's shadow cache is used the same way:
// the floor loses the spot's light everywhere that frame, and the next
// frame draws the map anew.
TEST_F(ShadowCubeDraw, ACachedSpotMapIsUsedInsteadOfANewOne)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    SharedLightData* spot = AddLocalLight(kLightSpot);
    spot->shadowType = 1;
    spot->instanceID = AllocateRuntimeInstanceID();
    LogCapture log;
    RenderFrameOnce();
    const int lit = Pixel(4, 8)[0];
    const int shadowed = Pixel(21, 8)[0];
    EXPECT_LT(shadowed, lit / 3);

    const CachedShadowData cached = MakeAllShadowedMap();
    ASSERT_NE(cached.shadowMap, nullptr);
    AddCachedShadow(m_Camera->GetShadowCache(), cached, spot->instanceID);
    RenderFrameOnce();
    EXPECT_NEAR(Pixel(4, 8)[0], shadowed, 3) << "the cached map puts the floor in shadow";
    EXPECT_EQ(FindCachedShadow(m_Camera->GetShadowCache(), spot->instanceID), nullptr);

    RenderFrameOnce();
    EXPECT_NEAR(Pixel(4, 8)[0], lit, 2);
    EXPECT_NEAR(Pixel(21, 8)[0], shadowed, 2);
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

// A shadowed spot or point light besides the (unlit) main light: its
// additive pass on the floor takes its light away behind the cube, from
// the spot's depth map or the point light's distance cube. The light at
// (-2, 3, 0) (a spot shining down along +x through a wide cone) throws the
// cube's shadow over floor x in [-0.2, 3], seen past the cube's top from
// x 0.5, up to z +-1 at its far end.
class LocalLightShadowDraw : public ShadowCubeDraw, public testing::WithParamInterface<int32_t>
{
};

TEST_P(LocalLightShadowDraw, TheShadowFallsOnTheFloorInTheLightsAdditivePass)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    SharedLightData* local = AddLocalLight(GetParam());

    LogCapture log;
    RenderFrameOnce();
    int unshadowed[kWidth][kHeight];
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y)
            unshadowed[x][y] = Pixel(x, y)[0];
    // Over the ambient light's 9, though falling off over the range of 20.
    EXPECT_GT(unshadowed[21][8], 60) << "the light reaches the floor";

    local->shadowType = 1;
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    for (int x = 19; x <= 25; ++x)
        for (int y = 7; y <= 8; ++y)
            EXPECT_LT(Pixel(x, y)[0], unshadowed[x][y] / 3) << "column " << x << " row " << y;
    for (const auto& [x, y] : {std::pair{4, 8}, std::pair{29, 8}, std::pair{21, 1}, std::pair{21, 14}})
        EXPECT_NEAR(Pixel(x, y)[0], unshadowed[x][y], 3) << "column " << x << " row " << y;
}

INSTANTIATE_TEST_SUITE_P(SpotAndPoint, LocalLightShadowDraw, testing::Values(int32_t(kLightSpot), int32_t(kLightPoint)));

// With the tier's cascaded maps the light's two cascades are resolved into
// a screen-space mask from the camera's depth texture, and the floor reads
// the mask: the footprint is dark where the light puts it, for stable and
// close fit, and for a light along z too (a mask flipped in rows would put
// that shadow before the cube).
struct ScreenSpaceCase
{
    int32_t projection;
    bool alongZ;
    // A 60-degree perspective view from the same place instead: two
    // cascades, the floor 5 units away within the first.
    bool perspective;
};

class ScreenSpaceShadowDraw : public ShadowCubeDraw, public testing::WithParamInterface<ScreenSpaceCase>
{
};

TEST_P(ScreenSpaceShadowDraw, TheResolvedCascadedShadowFallsWhereTheLightPutsIt)
{
    const ScreenSpaceCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    ASSERT_NO_FATAL_FAILURE(UseScreenSpaceShadows());
    QualitySetting& level = m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())];
    level.shadowCascades = 2;
    level.shadowProjection = c.projection;
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    if (c.perspective)
    {
        m_Camera->SetOrthographic(false);
        m_Camera->SetFieldOfView(60.0f);
    }
    AddDirectionalLight(0, c.alongZ);
    LogCapture log;
    RenderFrameOnce();
    const int lit = Pixel(6, 2)[0];
    EXPECT_GT(lit, 170);

    m_Light->shadowType = 1;
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    // Light along x: the footprint beyond the cube's top is x in [0.5, 2],
    // z in [-0.5, 0.5]; along z it is z in [0.5, 2], x in [-0.5, 0.5]
    // (rows 10 to 15, columns 14 to 17).
    // In perspective pixel column x sees floor x ((x + 0.5) / 16 - 1) x
    // 5.77, row y floor z ((y + 0.5) / 8 - 1) x 2.89, and the cube hides the
    // floor up to x 0.71: columns 19 and 20 (x 1.1 to 1.8) are in the shadow.
    int x0 = c.alongZ ? 15 : 19, x1 = c.alongZ ? 16 : 23, y0 = c.alongZ ? 11 : 7, y1 = c.alongZ ? 14 : 8;
    if (c.perspective)
        x1 = 20;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            EXPECT_LT(Pixel(x, y)[0], lit / 4) << "column " << x << " row " << y;
    const std::vector<std::pair<int, int>> outside = c.alongZ        ? std::vector<std::pair<int, int>>{{15, 2}, {15, 5}, {6, 12}, {25, 12}}
                                                     : c.perspective ? std::vector<std::pair<int, int>>{{6, 8}, {10, 7}, {24, 8}, {20, 3}, {20, 12}}
                                                                     : std::vector<std::pair<int, int>>{{6, 8}, {10, 7}, {27, 8}, {21, 2}, {21, 13}};
    for (const auto& [x, y] : outside)
        EXPECT_NEAR(Pixel(x, y)[0], lit, 6) << "column " << x << " row " << y;
}

INSTANTIATE_TEST_SUITE_P(FitsAndDirections, ScreenSpaceShadowDraw,
                         testing::Values(ScreenSpaceCase{1, false, false}, ScreenSpaceCase{0, false, false}, ScreenSpaceCase{1, true, false},
                                         ScreenSpaceCase{1, false, true}, ScreenSpaceCase{0, false, true}));

// A soft-shadowed light's mask is resolved with the soft filter pass: along
// the row through the far edge of the footprint (x = 2, between columns 23
// and 24) the hard shadow steps from dark to lit, while the soft one passes
// through values between the two. A coarse map makes the filter's five
// texels span several pixels.
TEST_F(ShadowCubeDraw, ASoftShadowFadesWhereTheHardOneSteps)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    ASSERT_NO_FATAL_FAILURE(UseScreenSpaceShadows());
    QualitySetting& level = m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())];
    level.shadowCascades = 2;
    level.shadows = 2;
    ASSERT_GT(level.shadowDistance, 0.0f);
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    AddDirectionalLight(0);
    m_Light->shadowCustomResolution = 128;
    LogCapture log;
    RenderFrameOnce();
    const int lit = Pixel(6, 8)[0];
    ASSERT_GT(lit, 170);
    const auto row = [&]() {
        std::vector<int> values;
        for (int x = 16; x < kWidth; ++x)
            values.push_back(Pixel(x, 8)[0]);
        return values;
    };
    const auto between = [&](const std::vector<int>& values) {
        return int(std::count_if(values.begin(), values.end(), [&](int v) { return v > lit / 4 + 8 && v < lit - 12; }));
    };
    const auto describe = [](const std::vector<int>& values) {
        std::string text;
        for (int v : values)
            text += std::to_string(v) + " ";
        return text;
    };

    m_Light->shadowType = 1;
    RenderFrameOnce();
    const std::vector<int> hard = row();
    m_Light->shadowType = 2;
    RenderFrameOnce();
    const std::vector<int> soft = row();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    // Both are dark inside the footprint and lit well beyond it.
    for (const std::vector<int>* values : {&hard, &soft})
    {
        EXPECT_LT((*values)[20 - 16], lit / 4) << describe(*values);
        EXPECT_NEAR(values->back(), lit, 6) << describe(*values);
    }
    EXPECT_EQ(between(hard), 0) << describe(hard);
    EXPECT_GE(between(soft), 1) << describe(soft);
}

// A soft-shadowed light whose own map the receivers read (no screen-space
// mask: the directional light without the tier's cascaded maps, a spot's
// depth map, a point light's distance cube) filters its lookups: along row
// 8 past the cube, where the shadow's far edge crosses (x = 2 for the
// directional light, about x = 3 for the local lights), the hard shadow
// either keeps the light's share or takes it all, while the soft one also
// keeps parts of it. Coarse maps make the filter span several pixels.
struct SoftForwardCase
{
    int32_t lightType;
    int32_t resolution;
};

class SoftForwardShadowDraw : public ShadowCubeDraw, public testing::WithParamInterface<SoftForwardCase>
{
};

TEST_P(SoftForwardShadowDraw, ASoftShadowFadesWhereTheHardOneSteps)
{
    const SoftForwardCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    QualitySetting& level = m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())];
    level.shadows = 2;
    ASSERT_GT(level.shadowDistance, 0.0f);
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    SharedLightData* light = nullptr;
    if (c.lightType == kLightDirectional)
    {
        AddDirectionalLight(0);
        light = m_Light;
    }
    else
        light = AddLocalLight(c.lightType);
    light->shadowCustomResolution = c.resolution;
    LogCapture log;
    const auto row = [&]() {
        std::vector<int> values;
        for (int x = 18; x < kWidth; ++x)
            values.push_back(Pixel(x, 8)[0]);
        return values;
    };
    RenderFrameOnce();
    const std::vector<int> unshadowed = row();
    light->shadowType = 1;
    RenderFrameOnce();
    const std::vector<int> hard = row();
    light->shadowType = 2;
    RenderFrameOnce();
    const std::vector<int> soft = row();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;

    // The light's share each pixel keeps, and the pixels keeping part of it.
    const auto shares = [&](const std::vector<int>& values) {
        std::vector<float> kept;
        for (size_t i = 0; i < values.size(); ++i)
            kept.push_back(float(values[i]) / float(std::max(unshadowed[i], 1)));
        return kept;
    };
    const auto partial = [](const std::vector<float>& kept) {
        return int(std::count_if(kept.begin(), kept.end(), [](float k) { return k > 0.3f && k < 0.85f; }));
    };
    const auto describe = [](const std::vector<int>& values) {
        std::string text;
        for (int v : values)
            text += std::to_string(v) + " ";
        return text;
    };
    ASSERT_GT(unshadowed.front(), 100) << describe(unshadowed);
    for (const std::vector<int>* values : {&hard, &soft})
    {
        EXPECT_LT((*values)[20 - 18], unshadowed[20 - 18] / 3) << "inside the shadow: " << describe(*values);
        EXPECT_NEAR(values->back(), unshadowed.back(), 4) << "beyond it: " << describe(*values);
    }
    EXPECT_EQ(partial(shares(hard)), 0) << describe(hard) << "/ " << describe(unshadowed);
    EXPECT_GE(partial(shares(soft)), 1) << describe(soft) << "/ " << describe(unshadowed);
}

INSTANTIATE_TEST_SUITE_P(DirectionalSpotAndPoint, SoftForwardShadowDraw,
                         testing::Values(SoftForwardCase{int32_t(kLightDirectional), 128}, SoftForwardCase{int32_t(kLightSpot), 128},
                                         SoftForwardCase{int32_t(kLightPoint), 64}));

// A second shadowed directional light beside an unshadowed main light
// shining straight down: its own additive pass on the floor loses its share
// inside the cube's footprint (x in [0.5, 2], z in [-0.5, 0.5], as the main
// light's shadow would fall), from its own map or, with the tier's cascaded
// maps, from its own screen-space mask; the main light's share stays.
class SecondDirectionalShadowDraw : public ShadowCubeDraw, public testing::WithParamInterface<bool>
{
};

TEST_P(SecondDirectionalShadowDraw, TheSecondLightsShadowFallsInItsAdditivePass)
{
    const bool screenSpace = GetParam();
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    if (screenSpace)
    {
        ASSERT_NO_FATAL_FAILURE(UseScreenSpaceShadows());
        m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())].shadowCascades = 2;
    }
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    SharedLightData* main = m_Feed->Add(kLightDirectional);
    main->intensity = 0.5f;
    main->shadowType = 0;
    main->localToWorld.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    SharedLightData* second = m_Feed->Add(kLightDirectional);
    second->intensity = 0.0f;
    second->shadowType = 1;
    second->shadowCustomResolution = 1024;
    const float s = std::sqrt(0.5f);
    second->localToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(s, s, 0), Vector3f(s, -s, 0));
    ASSERT_TRUE(m_Feed->Start());
    LogCapture log;
    RenderFrameOnce();
    const int mainOnly = Pixel(21, 8)[0];
    EXPECT_NEAR(Pixel(6, 8)[0], mainOnly, 2);
    second->intensity = 0.4f;
    second->Precalc();
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    const int both = Pixel(6, 8)[0];
    EXPECT_GT(both, mainOnly + 40) << "the second light adds its share";
    for (int x = 19; x <= 23; ++x)
        for (int y = 7; y <= 8; ++y)
            EXPECT_NEAR(Pixel(x, y)[0], mainOnly, 4) << "column " << x << " row " << y;
    for (const auto& [x, y] : {std::pair{10, 7}, std::pair{27, 8}, std::pair{21, 2}, std::pair{21, 13}})
        EXPECT_NEAR(Pixel(x, y)[0], both, 6) << "column " << x << " row " << y;
}

INSTANTIATE_TEST_SUITE_P(MapAndMask, SecondDirectionalShadowDraw, testing::Bool());

// An object whose main light is not the scene's main light (that light's
// culling mask leaves out the objects' layer, 0) receives its own main
// light's shadow in its base pass: the brighter scene main light, shadowed
// too, reaches nothing here, and the floor lit by the second directional
// light loses it inside the cube's footprint.
TEST_F(ShadowCubeDraw, AnObjectsOwnMainLightThrowsItsShadowInItsBasePass)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);
    SharedLightData* elsewhere = m_Feed->Add(kLightDirectional);
    elsewhere->intensity = 1.0f;
    elsewhere->shadowType = 1;
    elsewhere->cullingMask = ~1u;
    elsewhere->localToWorld.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    SharedLightData* own = m_Feed->Add(kLightDirectional);
    own->intensity = 0.8f;
    own->shadowType = 0;
    own->shadowCustomResolution = 1024;
    const float s = std::sqrt(0.5f);
    own->localToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(s, s, 0), Vector3f(s, -s, 0));
    ASSERT_TRUE(m_Feed->Start());
    LogCapture log;
    RenderFrameOnce();
    const int lit = Pixel(21, 8)[0];
    EXPECT_GT(lit, 120) << "the floor is lit by its own main light";
    own->shadowType = 1;
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    for (int x = 19; x <= 23; ++x)
        for (int y = 7; y <= 8; ++y)
            EXPECT_LT(Pixel(x, y)[0], lit / 4) << "column " << x << " row " << y;
    for (const auto& [x, y] : {std::pair{6, 8}, std::pair{10, 7}, std::pair{27, 8}, std::pair{21, 2}, std::pair{21, 13}})
        EXPECT_NEAR(Pixel(x, y)[0], lit, 6) << "column " << x << " row " << y;
}
