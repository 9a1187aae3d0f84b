/*
 * Prepares the engine's global services, loads a built scene, renders a frame of it and takes
 * everything down again. A test calls SetUp, BuildAndLoad and RenderFrameOnce in that order. The
 * file system and the temporary texture pool are made only when the process has none, and flags
 * record this so that TearDown destroys just what this fixture made. BuildAndLoad fills
 * m_GameObjects and m_ToDestroy, the two lists TearDown works through.
 */
#include "Tests/Tools/common/ContentSceneDrawTest.h"

#include <string>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Tests/Tools/common/BuiltContent.h"

void ContentSceneDrawTest::SetUp()
{
    GLESMainDeviceTest::SetUp();
    // A fatal failure in the base class only returns from its own SetUp, so it has to be checked
    // here before the device is used.
    if (HasFatalFailure())
        return;
    GlobalShaderState::Create();
    CreateBuiltinTextures();
    if (m_WantsTemporaryPool && GetTemporaryRenderTexturePool() == nullptr)
    {
        CreateTemporaryRenderTexturePool();
        m_CreatedPool = true;
    }
    if (GetFileSystem() == nullptr)
    {
        CreateFileSystem();
        m_CreatedFileSystem = true;
    }
}

void ContentSceneDrawTest::TearDown()
{
    ReleaseSceneLights();
    for (GameObject* gameObject : m_GameObjects)
        DestroyObjectChecked(gameObject);
    // These are ids, not pointers, because an object may already be gone: a mesh shared by two
    // renderers is listed twice, and the second lookup finds nothing.
    for (auto it = m_ToDestroy.rbegin(); it != m_ToDestroy.rend(); ++it)
        if (Object* object = FindObjectByInstanceID(*it))
            DestroyObject(object);
    DestroyPreloadManager();
    DestroyRuntimeSceneManager();
    delete m_Manager;
    SetPersistentManager(nullptr);
    if (m_Quality != nullptr)
    {
        // The slot is emptied before the object is destroyed, and only if it holds this fixture's
        // settings, so no manager of someone else is dropped.
        if (GetGameManager(kQualitySettingsIndex) == m_Quality)
            SetGameManager(kQualitySettingsIndex, nullptr);
        DestroyObject(m_Quality);
    }
    if (m_CreatedFileSystem)
        DestroyFileSystem();
    if (m_CreatedPool)
        DestroyTemporaryRenderTexturePool();
    DestroyBuiltinTexturesForTests();
    GlobalShaderState::Destroy();
    GLESMainDeviceTest::TearDown();
}

// The assertions here only leave this method; a test that must not go on after a failed load has
// to check HasFatalFailure itself.
void ContentSceneDrawTest::BuildAndLoad(const char* contentFolder)
{
    const std::filesystem::path source = std::filesystem::path(NORVA_SOURCE_DIR) / "Content";
    // Every scene drawn here is lit by the shaders of Content/lit-shaders.
    std::string failure;
    const std::filesystem::path bundle = BuiltContentBundle({source / "builtin", source / "lit-shaders", source / contentFolder}, failure);
    ASSERT_FALSE(bundle.empty()) << failure;
    m_Manager = new PathNamePersistentManager();
    m_Manager->SetDataFolder((bundle / "Data").string());
    // The scene's files refer to the built-in resources by this fixed name, which is led to the
    // file inside the bundle.
    m_Manager->SetPathRemap("library/norva default resources", (bundle / "Data" / "norva default resources").string());
    NorvaScene* scene = GetRuntimeSceneManager().LoadSceneSync("level0", "level0", "sharedassets0.assets", NorvaGUID(), 0, kSceneLoadAdditive);
    ASSERT_NE(scene, nullptr);
    for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
        if (scene->GetLevelManagerID(slot) != kInstanceIDNone)
            m_ToDestroy.push_back(scene->GetLevelManagerID(slot));
    // Destroyed in reverse: a material looked up after a test destroyed it
    // loads again with its shader, so the shaders go last.
    for (int id = 1; id <= 2; ++id)
        m_ToDestroy.push_back(m_Manager->GetInstanceIDFromPathAndLocalID("litshaders.assets", id));
    // TearDown walks the list backwards: the meshes added below go first, then sharedassets0 ids
    // 3, 2, 1, then litshaders 2, 1, and the level managers last.
    for (int id = 1; id <= 3; ++id)
        m_ToDestroy.push_back(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", id));
    // Only the root objects' own components are looked at. A camera or mesh on a child is not
    // found, and with several root cameras the last one is kept.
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
    // The bundle's quality level ("Good"), as the player's global managers
    // give it.
    m_Quality = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), 0, kMemManager, kCreateOnMainThread));
    ASSERT_NE(m_Quality, nullptr);
    m_Quality->Reset();
    m_Quality->SetCurrentIndexForLoad(3);
    // Settings already in the slot are not replaced; the assertion below then fails, since the
    // frame would be drawn with another quality level.
    if (GetGameManager(kQualitySettingsIndex) == nullptr)
        SetGameManager(kQualitySettingsIndex, m_Quality);
    ASSERT_EQ(GetQualitySettings(), m_Quality);
}

void ContentSceneDrawTest::RenderFrameOnce()
{
    GetRendererRegistry().PrepareRenderersForRendering();
    // Kept by value, so the services that were installed before can be put back after the frame.
    const FramePresentationServices saved = GetFramePresentationServices();
    FramePresentationServices presentation = {};
    InstallCameraRenderingServices(presentation);
    SetFramePresentationServices(&presentation);
    // Statistics read after this call then cover this one frame.
    Device().GetFrameStats().ResetFrame();
    RenderFrame(false);
    SetFramePresentationServices(&saved);
    // Nothing presents the frame here, so the mark is cleared before the next one.
    SetFrameAwaitingPresent(false);
}
