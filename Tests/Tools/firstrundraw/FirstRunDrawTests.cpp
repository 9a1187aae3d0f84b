// The first-run quad drawn as the player draws it: the bundle built by
// norva-content (built-in shaders included) is loaded on the OpenGL ES main
// device, the quad's renderer gives its render node, its material slot
// applies the material's pass and the node's draw callback draws the mesh.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/camera/renderloop/Skybox.h"
#include "Runtime/camera/renderloop/SkyboxComponent.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"
#include "Tests/Tools/common/BuiltContent.h"
#include "Tests/common/LogCapture.h"

namespace
{
class FirstRunDraw : public GLESMainDeviceTest
{
protected:
    void SetUp() override
    {
        GLESMainDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        GlobalShaderState::Create();
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        for (auto it = m_ToDestroy.rbegin(); it != m_ToDestroy.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObject(object);
        if (m_OwnsPool)
            DestroyTemporaryRenderTexturePool();
        DestroyPreloadManager();
        DestroyRuntimeSceneManager();
        delete m_Manager;
        SetPersistentManager(nullptr);
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        GlobalShaderState::Destroy();
        GLESMainDeviceTest::TearDown();
    }

    // norva-content builds the first-run bundle (with the built-in
    // resources); its level0 is loaded with its level managers.
    void BuildAndLoadFirstRun(NorvaScene*& scene)
    {
        const std::filesystem::path source = std::filesystem::path(NORVA_SOURCE_DIR) / "Content";
        std::string failure;
        const std::filesystem::path bundle = BuiltContentBundle({source / "builtin", source / "firstrun"}, failure);
        ASSERT_FALSE(bundle.empty()) << failure;
        m_Manager = new PathNamePersistentManager();
        m_Manager->SetDataFolder((bundle / "Data").string());
        m_Manager->SetPathRemap("library/norva default resources", (bundle / "Data" / "norva default resources").string());
        scene = GetRuntimeSceneManager().LoadSceneSync("level0", "level0", "sharedassets0.assets", NorvaGUID(), 0, kSceneLoadAdditive);
        ASSERT_NE(scene, nullptr);
        for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
            if (scene->GetLevelManagerID(slot) != kInstanceIDNone)
                m_ToDestroy.push_back(scene->GetLevelManagerID(slot));
        // The shaders the quad's, the sprites' and the monitor's materials loaded.
        for (int id : {4, 6, 7})
            if (Material* material = PPtr<Material>(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", id)))
                m_ToDestroy.push_back(material->GetShaderInstanceID());
    }

    // The first-run assets the scene loaded go with the test. The scene's
    // script component loads its script asset; without scripting started
    // here its class is not found, which it says once.
    void ReleaseSharedAssetsAndScript(LogCapture& log)
    {
        for (int id = 1; id <= 7; ++id)
            m_ToDestroy.push_back(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", id));
        m_ToDestroy.push_back(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", 2));
        EXPECT_EQ(log.Count("The referenced script on this Behaviour is missing!"), 1u);
        log.Clear();
    }

    PathNamePersistentManager* m_Manager = nullptr;
    bool m_CreatedFileSystem = false;
    std::vector<GameObject*> m_GameObjects;
    bool m_OwnsPool = false;
    std::vector<InstanceID> m_ToDestroy;
    // Builds the first-run bundle, loads its scene and answers the quad's
    // renderer, its material and the checker's texels.
    void LoadQuad()
    {
        LogCapture log;
        NorvaScene* scene = nullptr;
        ASSERT_NO_FATAL_FAILURE(BuildAndLoadFirstRun(scene));
        Transform* quad = nullptr;
        for (Transform* t = scene->GetFirstRootTransform(); t != nullptr; t = NorvaScene::GetNextRootTransform(*t))
        {
            m_GameObjects.push_back(t->GetGameObjectPtr());
            if (std::strcmp(t->GetGameObjectPtr()->GetName(), "Quad") == 0)
                quad = t;
        }
        ReleaseSharedAssetsAndScript(log);
        ASSERT_NE(quad, nullptr);
        MeshRenderer* renderer = quad->GetGameObjectPtr()->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->GetCachedMesh(), nullptr);
        m_ToDestroy.push_back(renderer->GetCachedMesh()->GetInstanceID());
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        Material* material = renderer->GetMaterial(0);
        ASSERT_NE(material, nullptr);
        m_ToDestroy.push_back(material->GetShaderInstanceID());
        ASSERT_STREQ(material->GetShader()->GetName(), "Legacy Shaders/Diffuse");
        Texture2D* checker = PPtr<Texture2D>(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2));
        ASSERT_NE(checker, nullptr);
        m_Renderer = renderer;
        m_Material = material;
        checker->GetPixels32(0, m_Texels, 64);
        for (const auto& message : log.Messages())
            ADD_FAILURE() << "unexpected message while loading: " << message.message;
    }

    // A built-in shader by its path ID (it goes with the test) and a script
    // mapper of the global managers that names it, as the player's does.
    Shader* MapBuiltinShader(int64_t pathID, const char* name)
    {
        Shader* shader = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", pathID));
        if (shader == nullptr)
            return nullptr;
        m_ToDestroy.push_back(shader->GetInstanceID());
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_ToDestroy.push_back(mapper->GetInstanceID());
        mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        mapper->GetShaders().RebuildIndex();
        SetGameManager(kScriptMapperIndex, mapper);
        return shader;
    }

    // The back buffer as the target, GUI points as its pixels (top row
    // first), no view or world transform.
    void UseGUIPixelSpace()
    {
        GfxDevice& device = Device();
        device.SetRenderTargets(BackBufferSetup());
        device.SetViewport(RectInt(0, 0, kWidth, kHeight));
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, float(kWidth), float(kHeight), 0.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }

    // Renders that need temporaries get the pool; one made here goes with
    // the test.
    void UseTemporaryPool()
    {
        if (GetTemporaryRenderTexturePool() != nullptr)
            return;
        CreateTemporaryRenderTexturePool();
        m_OwnsPool = true;
    }

    static void ExpectNoMessages(const LogCapture& log)
    {
        for (const auto& message : log.Messages())
            ADD_FAILURE() << "unexpected message: " << message.message;
    }

    // The scene's own camera joined the registry when it loaded; the tests
    // draw through a camera of their own. The sprites stay out as well
    // unless asked for: the quad alone is checked.
    void DisableSceneCameras(bool sprites)
    {
        for (GameObject* loaded : m_GameObjects)
        {
            if (Camera* sceneCamera = loaded->QueryComponent<Camera>())
                sceneCamera->SetEnabled(false);
            if (!sprites)
                continue;
            if (SpriteRenderer* sprite = loaded->QueryComponent<SpriteRenderer>())
                sprite->SetEnabled(false);
        }
    }

    // An orthographic camera of the test's target size that sees the quad,
    // clearing to blue.
    Camera& MakeTestCamera(float farPlane = 10.0f)
    {
        GameObject* go = CreateGameObject("Test Camera", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(go);
        Camera& camera = *go->QueryComponent<Camera>();
        camera.SetTargetSizeOverride(kWidth, kHeight);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(1.0f);
        camera.SetAspect(1.0f);
        camera.SetNear(0.1f);
        camera.SetFar(farPlane);
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
        return camera;
    }

    // Pixel x 8..23 spans the 8 texels across, y 4..11 the 8 rows (bottom
    // row first, as the texture stores them); the clear colour elsewhere.
    // shift moves the quad's pixels along x.
    void ExpectTintedCheckerOnClearColour(const std::array<uint8_t, 4>& clear = {0, 0, 255, 255}, int shift = 0)
    {
        const float tint[4] = {1.0f, 0.8f, 0.6f, 1.0f};
        int inside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const std::array<uint8_t, 4> pixel = Pixel(x, y);
                if (x < 8 + shift || x >= 24 + shift || y < 4 || y >= 12)
                {
                    EXPECT_EQ(pixel, clear) << x << ", " << y;
                    continue;
                }
                ++inside;
                const ColorRGBA32& texel = m_Texels[(y - 4) * 8 + (x - 8 - shift) / 2];
                const uint8_t channelsOfTexel[4] = {texel.r, texel.g, texel.b, texel.a};
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(pixel[c], std::lround(channelsOfTexel[c] * tint[c]), 2) << x << ", " << y << " channel " << c;
            }
        EXPECT_EQ(inside, 128);
    }

    MeshRenderer* m_Renderer = nullptr;
    Material* m_Material = nullptr;
    ColorRGBA32 m_Texels[64];
};
} // namespace

// The quad (a unit square at z 4, facing a camera at the origin) under an
// orthographic projection of x and y in [-1, 1] covers the middle half of the 32x16 target: each of its
// pixels is the checker texel under it times the material's tint, and the
// clear colour stays around it.
TEST_F(FirstRunDraw, QuadDrawsThroughItsMaterialAtItsProjectedRectangle)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    MeshRenderer* renderer = m_Renderer;
    Material* material = m_Material;
    LogCapture log;
    // The renderer's node: its world matrix and the mesh's draw callback.
    RenderNodeQueue queue(kMemTempAlloc);
    const VisibleRenderer visible[] = {{renderer}};
    ASSERT_EQ(PrepareRenderNodes(queue, visible, 1, 0), 1u);
    const RenderNode& node = queue.GetNode(0);
    ASSERT_NE(node.drawCallback, nullptr);

    // A camera at the origin looking along +z, as cameras look.
    Matrix4x4f view, projection;
    view.SetScale(Vector3f(1, 1, -1));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    Device().SetViewMatrix(view);
    Device().SetProjectionMatrix(projection);
    Device().SetWorldMatrix(node.worldMatrix);
    Device().SetRenderTargets(BackBufferSetup());
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    const uint32_t* channels = material->SetPass(0, *GetGlobalShaderState(), 0);
    ASSERT_NE(channels, nullptr);
    node.drawCallback(queue.GetNodes(), 0, *channels, 0);
    EXPECT_EQ(Device().GetFrameStats().m_Draw.triangles, 2u);
    ExpectNoMessages(log);

    ExpectTintedCheckerOnClearColour();
}

// The same quad drawn the way a camera draws it: its scene node culled
// visible, the node queue of the render's snapshot, the queue entries of
// its material and the forward loop, which clears the target with the
// camera's colour first.
TEST_F(FirstRunDraw, QuadDrawsThroughTheForwardLoop)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    LogCapture log;
    SceneNode sceneNode;
    sceneNode.renderer = m_Renderer;
    const int32_t visible[] = {0};
    RenderNodeSources sources;
    sources.lists[0] = RenderNodeSourceList{&sceneNode, visible, 1};
    SharedRendererScene* slot = nullptr;
    SharedRendererScene* scene = GetOrCreateSharedRendererScene(slot, sources);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->renderNodeQueue.GetNodeCount(), 1u);

    RenderLoopCameraState camera;
    camera.worldToCamera.SetScale(Vector3f(1, 1, -1));
    camera.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    camera.orthographic = true;
    camera.clearFlags = 2;
    camera.backgroundColor = ColorRGBAf(0, 0, 1, 1);
    camera.viewport[2] = kWidth;
    camera.viewport[3] = kHeight;
    Device().SetRenderTargets(BackBufferSetup());
    Device().SetViewport(RectInt(0, 0, kWidth, kHeight));
    CameraRenderLoop holder;
    ASSERT_NE(RenderLoopContext::Create(camera, scene, holder), nullptr);
    ReleaseSharedRendererScene(slot);
    DoRenderLoop(holder);
    ASSERT_EQ(holder.context->opaque.size(), 1u);
    EXPECT_EQ(holder.context->transparent.size(), 0u);
    holder.EndFrame();
    EXPECT_EQ(Device().GetFrameStats().m_Draw.triangles, 2u);
    ExpectNoMessages(log);
    ExpectTintedCheckerOnClearColour();
}

// Material slots in the render queue: the quad's material has no queue of
// its own, so its node slot says none and its entry takes the shader's
// (opaque); one the material sets is its own (transparent); a slot naming
// nothing holds the built-in fallback material (what it draws is the
// player's error shader: player_e2e_missing_material).
TEST_F(FirstRunDraw, SlotsTakeTheMaterialsOwnQueueAndAMissingMaterialDrawsWithTheFallback)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    // Made as the engine's graphics start.
    if (Material::GetDefaultMaterial() == nullptr)
        GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    Material* fallback = Material::GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    SceneNode sceneNode;
    sceneNode.renderer = m_Renderer;
    const int32_t visible[] = {0};
    RenderNodeSources sources;
    sources.lists[0] = RenderNodeSourceList{&sceneNode, visible, 1};
    RenderLoopCameraState camera;
    camera.worldToCamera.SetScale(Vector3f(1, 1, -1));
    camera.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    camera.orthographic = true;
    camera.clearFlags = 2;
    camera.backgroundColor = ColorRGBAf(0, 0, 1, 1);
    camera.viewport[2] = kWidth;
    camera.viewport[3] = kHeight;
    struct Slot
    {
        const ThreadSharedObject* material = nullptr;
        int32_t queue = -2;
    };
    // The first slot of the quad's node, then the loop's lists and drawing.
    const auto render = [&](size_t opaque, size_t transparent) {
        Slot slot;
        SharedRendererScene* held = nullptr;
        SharedRendererScene* scene = GetOrCreateSharedRendererScene(held, sources);
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr)
            return slot;
        if (scene->renderNodeQueue.GetNodeCount() == 1)
            slot = Slot{scene->renderNodeQueue.GetNode(0).firstMaterial, scene->renderNodeQueue.GetNode(0).firstMaterialQueue};
        Device().SetRenderTargets(BackBufferSetup());
        Device().SetViewport(RectInt(0, 0, kWidth, kHeight));
        CameraRenderLoop holder;
        EXPECT_NE(RenderLoopContext::Create(camera, scene, holder), nullptr);
        ReleaseSharedRendererScene(held);
        DoRenderLoop(holder);
        EXPECT_EQ(holder.context->opaque.size(), opaque);
        EXPECT_EQ(holder.context->transparent.size(), transparent);
        holder.EndFrame();
        return slot;
    };
    LogCapture log;
    EXPECT_EQ(render(1, 0).queue, -1);
    m_Material->SetCustomRenderQueue(3000);
    EXPECT_EQ(render(0, 1).queue, 3000);
    m_Material->SetCustomRenderQueue(-1);

    m_Renderer->SetMaterial(PPtr<Material>(), 0);
    const Slot missing = render(1, 0);
    EXPECT_EQ(missing.material, fallback->GetSharedMaterialData());
    EXPECT_EQ(missing.queue, -1);
    ExpectNoMessages(log);
}

// The rendering phase of the player's frame: a camera object in the
// registry (depth order, culling of the scene's renderers, its clear colour)
// renders display 0 through the services the player installs.
TEST_F(FirstRunDraw, QuadDrawsThroughTheRenderingPhaseOfTheFrame)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    DisableSceneCameras(true);
    Camera& camera = MakeTestCamera();
    // The quad's renderer joined the scene when its game object was loaded.
    GetRendererRegistry().PrepareRenderersForRendering();

    const FramePresentationServices saved = GetFramePresentationServices();
    FramePresentationServices presentation = {};
    InstallCameraRenderingServices(presentation);
    SetFramePresentationServices(&presentation);
    LogCapture log;
    Device().GetFrameStats().ResetFrame();
    RenderFrame(false);
    SetFramePresentationServices(&saved);
    SetFrameAwaitingPresent(false);
    GetCameraRegistry().RemoveCamera(camera);
    EXPECT_EQ(Device().GetFrameStats().m_Draw.triangles, 2u);
    ExpectNoMessages(log);
    ExpectTintedCheckerOnClearColour();
}

namespace
{
std::function<void(RenderTexture*, RenderTexture*)> s_OpaqueFilterBody;
void RunOpaqueFilter(Object*, RenderTexture* source, RenderTexture* destination)
{
    s_OpaqueFilterBody(source, destination);
}
} // namespace

// A camera image filter marked to run after the opaque objects runs between
// the opaque and the transparent objects: it reads the opaque quad but not
// the badge (a sprite, queue 3000), and the badge lands on top of what it
// wrote, depth-tested against the quad's depth.
TEST_F(FirstRunDraw, AfterOpaqueFilterRunsBetweenOpaqueAndTransparentObjects)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    bool badgeFound = false;
    for (GameObject* loaded : m_GameObjects)
    {
        if (Camera* sceneCamera = loaded->QueryComponent<Camera>())
            sceneCamera->SetEnabled(false);
        if (SpriteRenderer* sprite = loaded->QueryComponent<SpriteRenderer>())
        {
            const bool badge = std::strcmp(loaded->GetName(), "Badge") == 0;
            badgeFound = badgeFound || badge;
            sprite->SetEnabled(badge);
        }
    }
    ASSERT_TRUE(badgeFound);
    // The chain's last copy to the screen goes through the built-in copy shader.
    ASSERT_NE(MapBuiltinShader(10753, "Hidden/BlitCopy"), nullptr);
    UseTemporaryPool();

    Camera& camera = MakeTestCamera();
    GetRendererRegistry().PrepareRenderersForRendering();
    const FramePresentationServices saved = GetFramePresentationServices();
    FramePresentationServices presentation = {};
    InstallCameraRenderingServices(presentation);
    LogCapture log;
    auto renderFrame = [&] {
        SetFramePresentationServices(&presentation);
        RenderFrame(false);
        SetFramePresentationServices(&saved);
        SetFrameAwaitingPresent(false);
        RenderTexture::SetActive(nullptr);
    };
    // Pixel (16, 8) lies in the quad, (16, 1) in the badge, (2, 8) in neither.
    renderFrame();
    const std::array<uint8_t, 4> quad = Pixel(16, 8), badge = Pixel(16, 1);
    const std::array<uint8_t, 4> clear = {0, 0, 255, 255}, filled = {255, 0, 255, 255};
    ASSERT_EQ(Pixel(2, 8), clear);
    ASSERT_NE(quad, clear);
    ASSERT_NE(badge, clear);

    // The filter notes what it reads and fills what it writes with magenta.
    std::array<uint8_t, 4> quadRead = {}, badgeRead = {}, topRead = {};
    int calls = 0;
    RenderTexture* written = nullptr;
    s_OpaqueFilterBody = [&](RenderTexture* source, RenderTexture* destination) {
        ++calls;
        written = destination;
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(RenderTexture::SetActive(source));
        quadRead = Pixel(16, 8);
        badgeRead = Pixel(16, 1);
        topRead = Pixel(16, 14);
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        Device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
    };
    ImageFilter filter;
    filter.component = camera.GetInstanceID();
    filter.renderFunction = &RunOpaqueFilter;
    filter.afterOpaque = true;
    GetCameraImageFilters(camera).AddImageFilter(filter);
    renderFrame();
    GetCameraImageFilters(camera).RemoveImageFilter(filter);
    s_OpaqueFilterBody = nullptr;
    SetGameManager(kScriptMapperIndex, nullptr);
    GetCameraRegistry().RemoveCamera(camera);

    EXPECT_EQ(calls, 1);
    EXPECT_NE(written, nullptr) << "the filter writes a texture the transparent objects then draw into";
    EXPECT_EQ(quadRead, quad) << "the filter sees the opaque quad";
    EXPECT_EQ(badgeRead, clear) << "the filter does not see the transparent badge";
    EXPECT_EQ(topRead, clear);
    EXPECT_EQ(Pixel(16, 8), filled) << "the quad as the filter left it";
    EXPECT_EQ(Pixel(2, 8), filled);
    EXPECT_EQ(Pixel(16, 1), badge) << "the badge drawn over the filtered picture";
    EXPECT_EQ(Pixel(16, 14), filled);
    ExpectNoMessages(log);
    GetTemporaryRenderTexturePool()->ExpireTemporaries(0);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
}

// A camera that keeps the screen's content (clear flags 4) draws straight
// onto the back buffer; its end filter still reads the finished picture,
// copied into the texture the filters start from.
TEST_F(FirstRunDraw, EndFilterOfACameraDrawingOnTheScreenReadsItsPicture)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    DisableSceneCameras(true);
    UseTemporaryPool();
    Camera& camera = MakeTestCamera();
    camera.SetClearFlags(4);
    GetRendererRegistry().PrepareRenderersForRendering();

    std::array<uint8_t, 4> quadRead = {}, outsideRead = {};
    bool readsScreen = true;
    s_OpaqueFilterBody = [&](RenderTexture* source, RenderTexture*) {
        ASSERT_NE(source, nullptr);
        readsScreen = false;
        ASSERT_TRUE(RenderTexture::SetActive(source));
        quadRead = Pixel(16, 8);
        outsideRead = Pixel(2, 8);
        RenderTexture::SetActive(nullptr);
    };
    ImageFilter filter;
    filter.component = camera.GetInstanceID();
    filter.renderFunction = &RunOpaqueFilter;
    GetCameraImageFilters(camera).AddImageFilter(filter);
    const FramePresentationServices saved = GetFramePresentationServices();
    FramePresentationServices presentation = {};
    InstallCameraRenderingServices(presentation);
    SetFramePresentationServices(&presentation);
    LogCapture log;
    RenderFrame(false);
    SetFramePresentationServices(&saved);
    SetFrameAwaitingPresent(false);
    GetCameraImageFilters(camera).RemoveImageFilter(filter);
    s_OpaqueFilterBody = nullptr;
    GetCameraRegistry().RemoveCamera(camera);
    ExpectNoMessages(log);
    EXPECT_FALSE(readsScreen);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(quadRead, Pixel(16, 8)) << "the quad as drawn on the screen";
    EXPECT_EQ(outsideRead, Pixel(2, 8)) << "the screen's content the camera kept";
    EXPECT_NE(quadRead, outsideRead);
    GetTemporaryRenderTexturePool()->ExpireTemporaries(0);
}

// A camera asking for the depth-normals texture draws its opaque quad with
// the graphics settings' built-in depth-normals shader: at z 4 of a far
// plane at 16 the depth 0.25 splits into 63/255 and 191/255; the quad,
// without normals, faces the camera (0.5, 0.5); the rest stays at the
// clear value. The sprites ("RenderType" Transparent) draw nothing there.
TEST_F(FirstRunDraw, DepthNormalsTextureEncodesTheQuadsDepth)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    DisableSceneCameras(false);
    Shader* depthNormals = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", 10757));
    ASSERT_NE(depthNormals, nullptr);
    m_ToDestroy.push_back(depthNormals->GetInstanceID());
    EXPECT_STREQ(depthNormals->GetName(), "Hidden/Internal-DepthNormalsTexture");
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_ToDestroy.push_back(settings->GetInstanceID());
    settings->m_DepthNormals.m_Shader.instanceID = depthNormals->GetInstanceID();
    SetGameManager(kGraphicsSettingsIndex, settings);
    UseTemporaryPool();

    Camera& camera = MakeTestCamera(16.0f);
    camera.SetDepthTextureMode(kDepthTextureDepthNormals);
    // Command buffers of events 2 and 3 run around the texture, before the
    // opaque objects' event 10.
    static std::vector<int> s_Events;
    for (int event : {kCameraEventBeforeDepthNormalsTexture, kCameraEventAfterDepthNormalsTexture, kCameraEventBeforeForwardOpaque})
    {
        RenderingCommandBuffer* buffer = NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "events");
        const RenderCommandPluginEvent record = {[](int id) { s_Events.push_back(id); }, event, 0};
        buffer->AddCommand(kRenderCommandPluginEvent, &record, sizeof(record));
        camera.AddCommandBuffer(event, buffer);
        buffer->Release(kMemRenderer);
    }
    s_Events.clear();
    GetRendererRegistry().PrepareRenderersForRendering();
    const FramePresentationServices saved = GetFramePresentationServices();
    FramePresentationServices presentation = {};
    InstallCameraRenderingServices(presentation);
    LogCapture log;
    // Answers the texture the frame drew (back in the pool after it).
    auto renderFrame = [&]() -> RenderTexture* {
        SetFramePresentationServices(&presentation);
        RenderFrame(false);
        SetFramePresentationServices(&saved);
        SetFrameAwaitingPresent(false);
        dynamic_array<Object*> textures(kMemTempAlloc);
        FindObjectsOfType(TypeOf<RenderTexture>(), textures);
        for (Object* texture : textures)
            if (std::strcmp(texture->GetName(), "Camera DepthNormalsTexture") == 0)
                return static_cast<RenderTexture*>(texture);
        return nullptr;
    };
    RenderTexture* texture = renderFrame();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(s_Events, (std::vector<int>{2, 3, 10}));
    EXPECT_EQ(texture->GetDataWidth(), kWidth);
    EXPECT_EQ(texture->GetDataHeight(), kHeight);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u) << "released at the end of the frame";
    const ShaderPropertySheet& globals = GetGlobalShaderState()->GetProperties();
    for (const char* name : {"_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture"})
    {
        const int32_t index = globals.FindPropertyIndex(MakeFastPropertyName(name), kShaderPropTexture);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(globals.GetTextureValue(index)->textureID.m_ID, texture->GetTextureID().m_ID) << name;
    }
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    const std::array<uint8_t, 4> inQuad = Pixel(16, 8), outside = Pixel(2, 8), inBadge = Pixel(16, 1);
    RenderTexture::SetActive(nullptr);
    const int expectedQuad[4] = {128, 128, 63, 191}, expectedOutside[4] = {128, 128, 255, 255};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(inQuad[c], expectedQuad[c], 1) << "channel " << c;
        EXPECT_NEAR(outside[c], expectedOutside[c], 1) << "channel " << c;
        EXPECT_NEAR(inBadge[c], expectedOutside[c], 1) << "channel " << c;
    }

    // The player settings' 16-bit choice gives the texture a 16-bit depth buffer.
    PlayerSettings* player = static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_ToDestroy.push_back(player->GetInstanceID());
    player->uiUse16BitDepthBuffer = true;
    Object* savedPlayer = GetGameManagerPtr(kPlayerSettingsIndex);
    SetGameManager(kPlayerSettingsIndex, player);
    GetTemporaryRenderTexturePool()->ExpireTemporaries(0);
    texture = renderFrame();
    SetGameManager(kPlayerSettingsIndex, savedPlayer);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDepthFormat(), 1);

    // Mode 0 turns the texture off although the shader is set.
    GetTemporaryRenderTexturePool()->ExpireTemporaries(0);
    settings->m_DepthNormals.m_Mode = 0;
    EXPECT_EQ(renderFrame(), nullptr);
    SetGameManager(kGraphicsSettingsIndex, nullptr);
    GetCameraRegistry().RemoveCamera(camera);
    ExpectNoMessages(log);
}

// Clearing with a camera's skybox (a one-pass colour shader drawing the
// sky sphere in magenta) fills the active target; the sky lies at the far
// end of the depth range, so it shows only where the depth was cleared.
TEST_F(FirstRunDraw, ClearWithSkyboxFillsTheTargetWithTheCamerasSky)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    Shader* colored = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", 69));
    ASSERT_NE(colored, nullptr);
    m_ToDestroy.push_back(colored->GetInstanceID());
    Material* sky = Material::CreateMaterial(colored, 0);
    ASSERT_NE(sky, nullptr);
    m_ToDestroy.push_back(sky->GetInstanceID());
    sky->SetColor(MakeFastPropertyName("_Color"), ColorRGBAf(1, 0, 1, 1));
    sky->SetFloat(MakeFastPropertyName("_SrcBlend"), 1);
    sky->SetFloat(MakeFastPropertyName("_DstBlend"), 0);
    sky->SetFloat(MakeFastPropertyName("_Cull"), 0);
    sky->SetFloat(MakeFastPropertyName("_ZWrite"), 0);
    GameObject* go = CreateGameObject("Sky Camera", "Transform", "Camera", "Skybox", nullptr);
    m_GameObjects.push_back(go);
    Camera& camera = *go->QueryComponent<Camera>();
    camera.SetTargetSizeOverride(kWidth, kHeight);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    camera.SetEnabled(false);

    LogCapture log;
    const std::array<uint8_t, 4> blue = {0, 0, 255, 255}, magenta = {255, 0, 255, 255};
    const auto clearToBlueAtDepth = [&](float depth) {
        Device().SetRenderTargets(BackBufferSetup());
        Device().SetViewport(RectInt(0, 0, kWidth, kHeight));
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), depth, 0);
    };
    clearToBlueAtDepth(1.0f);
    ClearWithSkybox(true, nullptr);
    ClearWithSkybox(true, &camera);
    EXPECT_EQ(Pixel(16, 8), blue) << "no camera, or a camera without a sky: nothing";

    go->QueryComponent<Skybox>()->SetMaterial(sky);
    clearToBlueAtDepth(0.0f);
    ClearWithSkybox(false, &camera);
    EXPECT_EQ(Pixel(16, 8), blue) << "the depth left at the near plane hides the sky";
    ClearWithSkybox(true, &camera);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{16, 8}, std::pair{31, 15}, std::pair{3, 12}})
        EXPECT_EQ(Pixel(x, y), magenta) << x << ", " << y;
    const Matrix4x4f view = Device().GetViewMatrix(), worldToCamera = camera.GetWorldToCameraMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view.m_Data[i], worldToCamera.m_Data[i]) << "the device keeps the camera's view, entry " << i;
    GetCameraRegistry().RemoveCamera(camera);
    ExpectNoMessages(log);
}

// The first-run frame with its two cameras: the monitor camera (depth -1)
// draws the badge into "GameView" on its orange clear colour first; the
// screen's camera, here framing the monitor quad alone, then draws that
// texture on the back buffer, which is current again afterwards.
TEST_F(FirstRunDraw, MonitorCameraDrawsIntoGameViewBeforeTheScreen)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    Camera* screen = nullptr;
    Camera* monitor = nullptr;
    for (GameObject* loaded : m_GameObjects)
        if (Camera* camera = loaded->QueryComponent<Camera>())
            (std::strcmp(loaded->GetName(), "Main Camera") == 0 ? screen : monitor) = camera;
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(monitor, nullptr);
    RenderTexture* gameView = monitor->GetTargetTexture();
    ASSERT_NE(gameView, nullptr);
    EXPECT_STREQ(gameView->GetName(), "GameView");
    // The monitor quad spans x 1.25..2.25, y -1.75..-0.75: at 16 pixels a
    // unit it covers columns 8 to 23 and every row of the 32x16 target.
    screen->GetGameObject().GetTransform()->SetPosition(Vector3f(1.75f, -1.25f, 0.0f));
    screen->SetOrthographicSize(0.5f);
    screen->SetTargetSizeOverride(kWidth, kHeight);
    GetRendererRegistry().PrepareRenderersForRendering();

    const FramePresentationServices saved = GetFramePresentationServices();
    FramePresentationServices presentation = {};
    InstallCameraRenderingServices(presentation);
    SetFramePresentationServices(&presentation);
    LogCapture log;
    RenderFrame(false);
    SetFramePresentationServices(&saved);
    SetFrameAwaitingPresent(false);
    ExpectNoMessages(log);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the back buffer is current after the frame";
    ASSERT_TRUE(gameView->IsCreated());

    const std::array<uint8_t, 4> orange = {255, 128, 0, 255};
    const std::array<uint8_t, 4> clear = {26, 26, 38, 255};
    EXPECT_EQ(Pixel(4, 8), clear);
    EXPECT_EQ(Pixel(28, 8), clear);
    EXPECT_EQ(Pixel(9, 8), orange) << "left of the badge in the texture";
    EXPECT_EQ(Pixel(16, 0), orange) << "below the badge in the texture";
    const std::array<uint8_t, 4> onScreen = Pixel(17, 9);

    // The texture itself, 256x256 over x -0.75..0.75, y -1.75..-0.25: pixel
    // (152, 152) lies in the badge (x -0.5..0.5, y -1.5..-0.5, 8 texels a
    // unit, mirrored in x) on texel column 2 of row 5, tinted (1, 0.5, 0.5).
    ASSERT_TRUE(RenderTexture::SetActive(gameView));
    EXPECT_EQ(Pixel(0, 0), orange);
    EXPECT_EQ(Pixel(255, 20), orange);
    const std::array<uint8_t, 4> inTexture = Pixel(152, 152);
    const ColorRGBA32& texel = m_Texels[5 * 8 + 2];
    const int expected[4] = {texel.r, int(std::lround(texel.g * 0.5)), int(std::lround(texel.b * 0.5)), 255};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(inTexture[c], expected[c], 2) << "channel " << c;
        // Screen pixel (17, 9) samples the texture at (152, 152).
        EXPECT_NEAR(onScreen[c], inTexture[c], 2) << "channel " << c;
    }
    RenderTexture::SetActive(nullptr, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    for (Camera* camera : {screen, monitor})
        GetCameraRegistry().RemoveCamera(*camera);
}

// The first-run camera as norva-content writes it: loaded with the scene, it
// is orthographic with a solid clear colour and its cull over the renderer
// registry finds the quad, the badge and the script's sprite in front of it.
TEST_F(FirstRunDraw, SceneCameraLoadsAndCullsTheSceneRenderers)
{
    LogCapture log;
    NorvaScene* scene = nullptr;
    ASSERT_NO_FATAL_FAILURE(BuildAndLoadFirstRun(scene));
    Camera* camera = nullptr;
    for (Transform* t = scene->GetFirstRootTransform(); t != nullptr; t = NorvaScene::GetNextRootTransform(*t))
    {
        m_GameObjects.push_back(t->GetGameObjectPtr());
        Camera* found = t->GetGameObjectPtr()->QueryComponent<Camera>();
        if (found != nullptr && std::strcmp(t->GetGameObjectPtr()->GetName(), "Main Camera") == 0)
            camera = found;
        // What loading the quad brought in besides the scene.
        if (MeshRenderer* quad = t->GetGameObjectPtr()->QueryComponent<MeshRenderer>())
        {
            if (quad->GetCachedMesh() != nullptr)
                m_ToDestroy.push_back(quad->GetCachedMesh()->GetInstanceID());
            if (Material* material = quad->GetMaterial(0))
                m_ToDestroy.push_back(material->GetShaderInstanceID());
        }
    }
    ReleaseSharedAssetsAndScript(log);
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetGameObject().GetName(), "Main Camera");
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetOrthographicSize(), 2.0f);
    EXPECT_EQ(camera->GetClearFlags(), uint32_t(kCameraClearSolidColor));
    EXPECT_EQ(camera->GetBackgroundColor().b, 0.15f);
    EXPECT_EQ(camera->GetFar(), 100.0f);
    EXPECT_TRUE(camera->GetEnabled());
    EXPECT_TRUE(camera->IsValidToRender());

    camera->SetTargetSizeOverride(kWidth, kHeight);
    CameraCullingData culling;
    camera->Cull(culling);
    ASSERT_TRUE(culling.valid);
    std::vector<std::string> seen;
    for (int32_t i = 0; i < culling.visible[kDynamicRenderers].count; ++i)
        seen.push_back(culling.GetVisibleRenderer(kDynamicRenderers, i)->GetOwnerName());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Badge", "Drifter", "Monitor", "Quad"}));
    ExpectNoMessages(log);

    // Moved away, the camera sees nothing.
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(50, 0, 0));
    CameraCullingData away;
    camera->Cull(away);
    EXPECT_TRUE(away.valid);
    EXPECT_EQ(away.GetTotalVisibleCount(), 0);
}

// Command buffers on a camera of the frame's rendering phase reach its
// pixels: a global "_Color" set before the opaque objects tints the quad
// drawn with a material that leaves that colour to the global sheet, a
// colour clear after everything covers the whole picture, and a
// DrawRenderer after it draws the quad again with its own material.
TEST_F(FirstRunDraw, CameraCommandBuffersChangeTheFramePixels)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    DisableSceneCameras(true);
    // The built-in GUI texture shader declares "_MainTex" alone.
    Shader* shader = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", 10754));
    ASSERT_NE(shader, nullptr);
    ASSERT_STREQ(shader->GetName(), "Hidden/Internal-GUITexture");
    m_ToDestroy.push_back(shader->GetInstanceID());
    Material* material = Material::CreateMaterial(shader, 0);
    m_ToDestroy.push_back(material->GetInstanceID());
    material->SetTexture(MakeFastPropertyName("_MainTex"), PPtr<Texture2D>(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2)));
    m_Renderer->SetMaterial(PPtr<Material>(material), 0);

    Camera& camera = MakeTestCamera();
    GetRendererRegistry().PrepareRenderersForRendering();

    RenderingCommandBuffer* tint = NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "tint");
    const RenderCommandSetGlobalVector colour = {GetShaderPropertyID("_Color"), {1.0f, 0.8f, 0.6f, 1.0f}};
    tint->AddCommand(kRenderCommandSetGlobalVector, &colour, sizeof(colour));
    camera.AddCommandBuffer(kCameraEventBeforeForwardOpaque, tint);
    tint->Release(kMemRenderer);

    const FramePresentationServices saved = GetFramePresentationServices();
    FramePresentationServices presentation = {};
    InstallCameraRenderingServices(presentation);
    SetFramePresentationServices(&presentation);
    LogCapture log;
    RenderFrame(false);
    SetFrameAwaitingPresent(false);
    ExpectTintedCheckerOnClearColour();

    RenderingCommandBuffer* clear = NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "clear");
    const RenderCommandClearTarget green = {{0, 1, 0, 1}, kGfxClearColor, 1.0f, 0};
    clear->AddCommand(kRenderCommandClearTarget, &green, sizeof(green));
    camera.AddCommandBuffer(kCameraEventAfterEverything, clear);
    clear->Release(kMemRenderer);
    RenderFrame(false);
    SetFrameAwaitingPresent(false);
    const std::array<uint8_t, 4> greenPixel = {0, 255, 0, 255};
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{16, 8}, std::pair{kWidth - 1, kHeight - 1}})
        EXPECT_EQ(Pixel(x, y), greenPixel) << x << ", " << y;

    RenderCommandDrawRenderer draw = {};
    draw.renderer = m_Renderer->GetInstanceID();
    draw.material = m_Material->GetInstanceID();
    draw.subMeshAndPass = int32_t(0xFFFF0000u); // every pass of sub-mesh 0
    clear->AddCommand(kRenderCommandDrawRenderer, &draw, sizeof(draw));
    RenderFrame(false);
    SetFrameAwaitingPresent(false);
    ExpectTintedCheckerOnClearColour(greenPixel);

    // A buffer after it clears again and draws the quad's mesh half a unit
    // to the left (8 pixels) with its own matrix.
    RenderingCommandBuffer* mesh = NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "mesh");
    mesh->AddCommand(kRenderCommandClearTarget, &green, sizeof(green));
    RenderCommandDrawMesh drawMesh = {};
    Matrix4x4f left;
    left.SetTranslate(Vector3f(-0.5f, 0, 0));
    left *= m_Renderer->GetGameObject().GetTransform()->GetLocalToWorldMatrix();
    drawMesh.matrix = left;
    drawMesh.mesh = m_Renderer->GetCachedMesh()->GetInstanceID();
    drawMesh.material = m_Material->GetInstanceID();
    drawMesh.pass = -1;
    mesh->AddCommand(kRenderCommandDrawMesh, &drawMesh, sizeof(drawMesh));
    camera.AddCommandBuffer(kCameraEventAfterEverything, mesh);
    mesh->Release(kMemRenderer);
    RenderFrame(false);
    SetFramePresentationServices(&saved);
    SetFrameAwaitingPresent(false);
    GetCameraRegistry().RemoveCamera(camera);
    ExpectNoMessages(log);
    ExpectTintedCheckerOnClearColour(greenPixel, -8);
}

namespace
{
void WhiteTexel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
}
} // namespace

// The immediate-mode GUI's texture clip shader, as the built-in resources
// hold it, masks a red rectangle across the whole 32x16 target to the left
// half the clip texture matrix names; a clip of width 0 masks everything.
TEST_F(FirstRunDraw, TheGUITextureClipShaderMasksDrawingOutsideTheClipRectangle)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    Shader* clip = MapBuiltinShader(10770, "Hidden/Internal-GUITextureClip");
    ASSERT_NE(clip, nullptr);
    ASSERT_STREQ(clip->GetName(), "Hidden/Internal-GUITextureClip");
    Texture2D* white = CreateBuiltinTexture("GUI test white", 4, 4, kTexFormatRGBA32, WhiteTexel, 1, false);
    ASSERT_NE(white, nullptr);
    m_ToDestroy.push_back(white->GetInstanceID());

    const std::array<uint8_t, 4> clear = {0, 0, 0, 255}, red = {255, 0, 0, 255};
    LogCapture log;
    auto draw = [&](float clipWidth) {
        UseGUIPixelSpace();
        SetGUIClipTextureMatrix(0.0f, 0.0f, clipWidth, float(kHeight));
        DrawGUITextureClipped(Rectf(0.0f, 0.0f, float(kWidth), float(kHeight)), white, ColorRGBAf(1, 0, 0, 1), 0, 0, 0, 0);
    };
    draw(16.0f);
    for (const auto& [x, y] : {std::pair{1, 8}, std::pair{14, 2}, std::pair{8, 14}})
        EXPECT_EQ(Pixel(x, y), red) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{17, 8}, std::pair{30, 2}, std::pair{24, 14}})
        EXPECT_EQ(Pixel(x, y), clear) << x << ", " << y;
    draw(0.0f);
    EXPECT_EQ(Pixel(4, 8), clear);
    ReleaseGUIDrawing();
    ResetGUIDrawing();
    SetGameManager(kScriptMapperIndex, nullptr);
    ExpectNoMessages(log);
}

// A style's text goes through the built-in GUI text clip shader: the glyphs
// show in the left half the pushed clip leaves visible and nowhere right of it.
TEST_F(FirstRunDraw, GUIStyleTextDrawsThroughTheTextClipShaderInsideTheClip)
{
    LoadQuad();
    ASSERT_FALSE(HasFatalFailure());
    Shader* clipText = MapBuiltinShader(10771, "Hidden/Internal-GUITextureClipText");
    ASSERT_NE(clipText, nullptr);
    ASSERT_STREQ(clipText->GetName(), "Hidden/Internal-GUITextureClipText");
    const bool madeModule = GetITextRendering() == nullptr;
    if (madeModule)
        TextRendering::CreateTextRenderingModule();
    {
        TestFont font(16, false);
        GUIStyle style;
        style.m_Font.instanceID = font.font->GetInstanceID();
        style.m_States[0].m_TextColor = GUIStyleColor{1.0f, 1.0f, 1.0f, 1.0f};
        GUIContent content;
        content.text = UTF16String("WWWWWW");

        GUIState state;
        GUIEvent repaint(0);
        repaint.type = kGUIRepaint;
        state.SetEvent(repaint);
        state.clipState.BeginOnGUI(*state.currentEvent);
        state.clipState.Push(*state.currentEvent, Rectf(0.0f, 0.0f, 16.0f, float(kHeight)), Vector2f(), Vector2f());
        UseGUIPixelSpace();
        LogCapture log;
        EXPECT_TRUE(style.Draw(state, Rectf(0.0f, 0.0f, float(kWidth), float(kHeight)), content, false, false, false, false));
        int lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const std::array<uint8_t, 4> pixel = Pixel(x, y);
                if (x >= 17)
                    EXPECT_EQ(pixel[0], 0) << x << ", " << y;
                else if (pixel[0] > 128)
                    ++lit;
            }
        EXPECT_GT(lit, 10) << "the glyphs show inside the clip";
        state.clipState.Pop(*state.currentEvent);
        state.clipState.EndOnGUI(*state.currentEvent);
        ExpectNoMessages(log);
        TextRendering::TextMeshGenerator::Flush();
    }
    if (madeModule)
        TextRendering::DestroyTextRenderingModule();
    ReleaseGUIDrawing();
    ResetGUIDrawing();
    SetGameManager(kScriptMapperIndex, nullptr);
}
