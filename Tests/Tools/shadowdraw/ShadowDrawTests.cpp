// The shadow-cube content drawn as the player draws it, with a shadowed
// directional light in the scene's light list: the forward loop renders the
// light's shadow map from the cube and the floor's base pass takes the
// light away inside the cube's projected footprint.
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
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
class ShadowCubeDraw : public GLESMainDeviceTest
{
protected:
    void SetUp() override
    {
        GLESMainDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        GlobalShaderState::Create();
        CreateBuiltinTextures();
        // The player's pool of temporaries, which the shadow map comes from.
        if (GetTemporaryRenderTexturePool() == nullptr)
        {
            CreateTemporaryRenderTexturePool();
            m_CreatedPool = true;
        }
        char pattern[] = "/tmp/norva-shadow-cube-XXXXXX";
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
        if (m_Light != nullptr)
        {
            if (dynamic_array<SharedLightData*>* list = GetLightList())
                if (auto it = std::find(list->begin(), list->end(), m_Light); it != list->end())
                    list->erase(it);
            m_Light->Release(kMemRenderer);
        }
        if (m_CreatedLightList)
            DestroyLightList();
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
        if (m_CreatedPool)
            DestroyTemporaryRenderTexturePool();
        DestroyBuiltinTexturesForTests();
        GlobalShaderState::Destroy();
        GLESMainDeviceTest::TearDown();
    }

    // norva-content builds the shadow-cube bundle with the built-in resources;
    // its level0 is loaded with its level managers.
    void BuildAndLoad()
    {
        const std::filesystem::path source = std::filesystem::path(NORVA_SOURCE_DIR) / "Content";
        const std::filesystem::path bundle = m_Folder / "Game";
        const std::string build = std::string("'") + NORVA_CONTENT_TOOL + "' --out '" + bundle.string() + "' '" + (source / "builtin").string() +
                                  "' '" + (source / "shadow-cube").string() + "' > /dev/null 2>&1";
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
            if (MeshRenderer* renderer = t->GetGameObjectPtr()->QueryComponent<MeshRenderer>();
                renderer != nullptr && renderer->GetCachedMesh() != nullptr)
                m_ToDestroy.push_back(renderer->GetCachedMesh()->GetInstanceID());
        }
        ASSERT_NE(m_Camera, nullptr);
        // The bundle's quality level ("Good": shadows on), as the player's
        // global managers give it.
        m_Quality = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), 0, kMemManager, kCreateOnMainThread));
        ASSERT_NE(m_Quality, nullptr);
        m_Quality->Reset();
        m_Quality->SetCurrentIndexForLoad(3);
        if (GetGameManager(kQualitySettingsIndex) == nullptr)
            SetGameManager(kQualitySettingsIndex, m_Quality);
        ASSERT_EQ(GetQualitySettings(), m_Quality);
        ASSERT_NE(m_Quality->GetCurrent().shadows, 0);
    }

    // A white directional light shining down and along +x at 45 degrees.
    void AddDirectionalLight(int32_t shadowType)
    {
        if (GetLightList() == nullptr)
        {
            CreateLightList();
            m_CreatedLightList = true;
        }
        m_Light = NORVA_NEW(SharedLightData, kMemRenderer)();
        m_Light->type = kLightDirectional;
        m_Light->intensity = 1.0f;
        m_Light->shadowType = shadowType;
        // A map fine enough for the unit cube on the 8-unit view.
        m_Light->shadowCustomResolution = 1024;
        const float s = std::sqrt(0.5f);
        m_Light->localToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(s, s, 0), Vector3f(s, -s, 0));
        Matrix4x4f::Invert_Full(m_Light->localToWorld, m_Light->worldToLocal);
        m_Light->Precalc();
        GetLightList()->push_back(m_Light);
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

    std::filesystem::path m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    bool m_CreatedFileSystem = false;
    bool m_CreatedLightList = false;
    bool m_CreatedPool = false;
    std::vector<GameObject*> m_GameObjects;
    std::vector<InstanceID> m_ToDestroy;
    Camera* m_Camera = nullptr;
    QualitySettings* m_Quality = nullptr;
    SharedLightData* m_Light = nullptr;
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
