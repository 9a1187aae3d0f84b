// The lit-mesh content drawn as the player draws it, with two point lights
// handed to the camera's light culling the way the particle lights module
// hands its lights over: the wall's base pass and one additive pass per
// pixel light, and each light's falloff in the pixels read back.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/LightAttenuation.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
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
#include "Runtime/textures/TextureBuiltins.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Point lights offered to every camera's light culling, as on-screen lights.
struct OfferedLights
{
    std::vector<SharedLightData*> lights;
    int offers = 0;
};

void OfferPointLights(void* userData, const LightViewPlane& view, CameraCullingData& data, ActiveLightList& list, uint64_t& counter, int32_t type)
{
    OfferedLights& offered = *static_cast<OfferedLights*>(userData);
    if (type != kLightPoint)
        return;
    ++offered.offers;
    for (SharedLightData* light : offered.lights)
    {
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

class LitMeshDraw : public GLESMainDeviceTest
{
protected:
    void SetUp() override
    {
        GLESMainDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        GlobalShaderState::Create();
        CreateBuiltinTextures();
        char pattern[] = "/tmp/norva-lit-mesh-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
    }
    void TearDown() override
    {
        GetGlobalCallbacks().setupLights.Unregister(&OfferPointLights, &m_Offered);
        for (SharedLightData* light : m_Offered.lights)
            light->Release(kMemRenderer);
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        for (auto it = m_ToDestroy.rbegin(); it != m_ToDestroy.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObject(object);
        DestroyPreloadManager();
        DestroyRuntimeSceneManager();
        delete m_Manager;
        SetPersistentManager(nullptr);
        if (m_Quality != nullptr)
        {
            if (GetGameManager(kQualitySettingsIndex) == m_Quality)
                SetGameManager(kQualitySettingsIndex, nullptr);
            DestroyObject(m_Quality);
        }
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        DestroyBuiltinTexturesForTests();
        GlobalShaderState::Destroy();
        GLESMainDeviceTest::TearDown();
    }

    // norva-content builds the lit-mesh bundle with the built-in resources;
    // its level0 is loaded with its level managers.
    void BuildAndLoad()
    {
        const std::filesystem::path source = std::filesystem::path(NORVA_SOURCE_DIR) / "Content";
        const std::filesystem::path bundle = m_Folder / "Game";
        const std::string build = std::string("'") + NORVA_CONTENT_TOOL + "' --out '" + bundle.string() + "' '" + (source / "builtin").string() +
                                  "' '" + (source / "lit-mesh").string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(build.c_str()), 0) << build;
        m_Manager = new PathNamePersistentManager();
        m_Manager->SetDataFolder((bundle / "Data").string());
        m_Manager->SetPathRemap("library/norva default resources", (bundle / "Data" / "norva default resources").string());
        NorvaScene* scene = GetRuntimeSceneManager().LoadSceneSync("level0", "level0", "sharedassets0.assets", NorvaGUID(), 0, kSceneLoadAdditive);
        ASSERT_NE(scene, nullptr);
        for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
            if (scene->GetLevelManagerID(slot) != kInstanceIDNone)
                m_ToDestroy.push_back(scene->GetLevelManagerID(slot));
        for (int id = 1; id <= 3; ++id)
            m_ToDestroy.push_back(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", id));
        for (Transform* t = scene->GetFirstRootTransform(); t != nullptr; t = NorvaScene::GetNextRootTransform(*t))
        {
            m_GameObjects.push_back(t->GetGameObjectPtr());
            if (Camera* camera = t->GetGameObjectPtr()->QueryComponent<Camera>())
                m_Camera = camera;
            if (MeshRenderer* wall = t->GetGameObjectPtr()->QueryComponent<MeshRenderer>(); wall != nullptr && wall->GetCachedMesh() != nullptr)
                m_ToDestroy.push_back(wall->GetCachedMesh()->GetInstanceID());
        }
        ASSERT_NE(m_Camera, nullptr);
        // The bundle's quality level ("Good": two pixel lights), as the
        // player's global managers give it.
        m_Quality = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), 0, kMemManager, kCreateOnMainThread));
        ASSERT_NE(m_Quality, nullptr);
        m_Quality->Reset();
        m_Quality->SetCurrentIndexForLoad(3);
        if (GetGameManager(kQualitySettingsIndex) == nullptr)
            SetGameManager(kQualitySettingsIndex, m_Quality);
        ASSERT_EQ(GetQualitySettings(), m_Quality);
        ASSERT_EQ(m_Quality->GetCurrent().pixelLightCount, 2);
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

    // Renders display 0 through the player's rendering phase.
    void RenderFrameOnce()
    {
        GetRendererRegistry().PrepareRenderersForRendering();
        const FramePresentationServices saved = GetFramePresentationServices();
        FramePresentationServices presentation = {};
        InstallCameraRenderingServices(presentation);
        SetFramePresentationServices(&presentation);
        Device().GetFrameStats().ResetFrame();
        RenderFrame(false);
        SetFramePresentationServices(&saved);
        SetFrameAwaitingPresent(false);
    }

    // What the additive pass gives a wall point (x, y at z 4) of the lights
    // in front of it: the colour times the falloff times the facing.
    float ExpectedLight(float x, float y) const
    {
        float sum = 0.0f;
        for (const SharedLightData* light : m_Offered.lights)
        {
            const Vector3f d = light->GetPosition() - Vector3f(x, y, 4.0f);
            const float facing = std::fabs(d.z) / std::sqrt(SqrMagnitude(d));
            sum += light->intensity * LightAttenuation(SqrMagnitude(d) / (light->range * light->range)) * facing;
        }
        return std::min(sum, 1.0f);
    }

    std::filesystem::path m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    bool m_CreatedFileSystem = false;
    std::vector<GameObject*> m_GameObjects;
    std::vector<InstanceID> m_ToDestroy;
    Camera* m_Camera = nullptr;
    QualitySettings* m_Quality = nullptr;
    OfferedLights m_Offered;
};
} // namespace

// The camera (orthographic, 8 x 4 units on the 32 x 16 target) sees the 4 x 4
// wall over pixel columns 8-23. Two point lights one unit in front of it,
// 2 units apart: the wall's base pass (no main light, no ambient) stays
// black, and an additive pass per light adds its falloff, brightest right
// under each light and dimming away from it.
TEST_F(LitMeshDraw, TwoPointLightsDrawTheBasePassAndOneAdditivePassEach)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    AddPointLight(Vector3f(-1.0f, 0.0f, 3.0f), 2.0f, 4.0f);
    AddPointLight(Vector3f(1.0f, 0.0f, 3.0f), 2.0f, 4.0f);
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);

    // Unlit first: the base pass alone.
    LogCapture log;
    RenderFrameOnce();
    EXPECT_EQ(Device().GetFrameStats().m_Draw.drawCalls, 1u);
    std::vector<int> unlit;
    for (int x = 8; x < 24; ++x)
        unlit.push_back(Pixel(x, 8)[0]);

    ASSERT_TRUE(GetGlobalCallbacks().setupLights.Register(&OfferPointLights, &m_Offered));
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    EXPECT_GE(m_Offered.offers, 1);
    // The base pass and two additive passes of two triangles each.
    EXPECT_EQ(Device().GetFrameStats().m_Draw.drawCalls, 3u);
    EXPECT_EQ(Device().GetFrameStats().m_Draw.triangles, 6u);

    // Outside the wall, the clear colour.
    EXPECT_EQ(Pixel(2, 8)[2], 51);
    EXPECT_EQ(Pixel(2, 8)[0], 0);
    // Pixel centres: world x = (px + 0.5) / 4 - 4, y = (py + 0.5) / 4 - 2.
    const auto world = [](int p, int size) { return (float(p) + 0.5f) * 8.0f / 32.0f - float(size) / 8.0f; };
    std::vector<int> row;
    for (int x = 8; x < 24; ++x)
    {
        const int measured = Pixel(x, 8)[0] - unlit[size_t(x - 8)];
        row.push_back(measured);
        const float expected = ExpectedLight(world(x, 32), world(8, 16));
        EXPECT_NEAR(measured, 255.0f * expected, 8.0f) << "column " << x;
        // A white light on a white wall: grey.
        EXPECT_NEAR(Pixel(x, 8)[1], Pixel(x, 8)[0], 2) << "column " << x;
    }
    // Under each light the brightest; the middle between them and the
    // wall's ends dimmer; symmetric about the middle.
    EXPECT_GT(row[11 - 8], row[8 - 8]);
    EXPECT_GT(row[11 - 8], row[15 - 8]);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(row[size_t(k)], row[size_t(15 - k)], 3) << k;
    // Further from the lights' row the light falls off too.
    EXPECT_LT(Pixel(11, 1)[0], Pixel(11, 8)[0]);
}
