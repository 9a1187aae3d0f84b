// A canvas drawn on the real OpenGL ES device (headless on Mesa) with the
// built-in UI shader: its panels land at their rectangles in their colours,
// a clip rectangle cuts one of them, and a world canvas's batch renderer
// draws it for a camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/IntermediateRenderers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasDrawing.h"
#include "Runtime/ui/CanvasManager.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "Tests/Runtime/shaders/ShaderDrawTestSupport.h"

namespace
{
class CanvasGLESTest : public ShaderVariantDrawTest
{
protected:
    void SetUp() override
    {
        ShaderVariantDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        // The UI shader's main texture defaults to the built-in white one.
        CreateBuiltinTextures();
        if (GetJobSystem() == nullptr)
        {
            CreateJobSystem();
            m_OwnsJobs = true;
        }
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        ClearAllIntermediateRenderers();
        if (m_OwnsJobs)
            DestroyJobSystem();
        DestroyBuiltinTexturesForTests();
        ShaderVariantDrawTest::TearDown();
    }
    Mesh* Panel(float x, float y, float w, float h)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        mesh->Reset();
        const Vector3f positions[4] = {Vector3f(x, y, 0), Vector3f(x + w, y, 0), Vector3f(x, y + h, 0), Vector3f(x + w, y + h, 0)};
        const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetIndices(indices, 6, 0, 0, 0);
        m_Objects.push_back(mesh->GetInstanceID());
        return mesh;
    }
    // The built-in UI shader, and the materials, canvases and cameras the
    // tear-down destroys.
    Shader* LoadUIShader() { return PackWriteAndLoad("shaders/UIDefault.json", std::string(NORVA_SOURCE_DIR) + "/Content/builtin"); }
    Material* NewMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }
    GameObject* NewCanvas(const char* name)
    {
        GameObject* go = CreateGameObject(name, "RectTransform", "Canvas", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    Camera* NewCamera(const char* name)
    {
        GameObject* go = CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        return go->QueryComponent<Camera>();
    }
    // A child of parent drawing mesh with material and the white texture.
    UI::CanvasRenderer* AddPanelRenderer(GameObject* parent, Mesh* mesh, Material* material)
    {
        GameObject* panel = CreateGameObject("Panel", "RectTransform", "CanvasRenderer", nullptr);
        panel->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        UI::CanvasRenderer* renderer = panel->QueryComponent<UI::CanvasRenderer>();
        renderer->SetMesh(mesh);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetTexture(GetBuiltinWhiteTexture());
        return renderer;
    }
    std::vector<InstanceID> m_Objects;
    bool m_OwnsJobs = false;
};
} // namespace

TEST_F(CanvasGLESTest, AnOverlayPanelIsDrawnAtItsRectangleInItsColour)
{
    Shader* shader = LoadUIShader();
    ASSERT_NE(nullptr, shader);
    Material* material = NewMaterial(shader);

    GameObject* root = NewCanvas("Canvas");
    UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kScreenSpaceOverlay);
    GameObject* panel = CreateGameObject("Panel", "RectTransform", "CanvasRenderer", nullptr);
    panel->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    UI::CanvasRenderer* renderer = panel->QueryComponent<UI::CanvasRenderer>();
    renderer->SetMesh(Panel(2, 2, 12, 10));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
    // As the UI library does for an image without a sprite.
    renderer->SetTexture(GetBuiltinWhiteTexture());

    // A green panel on the right, clipped to x 20..26 of canvas space.
    GameObject* clipped = CreateGameObject("Clipped", "RectTransform", "CanvasRenderer", nullptr);
    clipped->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    UI::CanvasRenderer* green = clipped->QueryComponent<UI::CanvasRenderer>();
    green->SetMesh(Panel(16, 2, 14, 10));
    green->SetMaterialCount(1);
    green->SetMaterial(material, 0);
    green->SetColor(ColorRGBAf(0, 1, 0, 1));
    green->SetTexture(GetBuiltinWhiteTexture());
    green->EnableRectClipping(Vector4f(20, 0, 6, 16));

    UI::GetCanvasManagerPtr()->UpdateCanvases();
    canvas->SyncBatchJobs();
    ASSERT_EQ(2u, canvas->GetBatchData().drawCallCount);
    s_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // Display 0's overlays over a screen of the target's size.
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenResolution(kWidth, kHeight);
    // What the last camera left for its own target.
    InitBuiltinShaderParamNames();
    int screenParams = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_ScreenParams", &screenParams));
    s_Device->GetBuiltinVectors()[screenParams] = Vector4f(7, 5, 3, 2);
    UI::DrawOverlayCanvases(0);
    if (ownScreen)
        ReleaseScreenManager();
    const Vector4f expected(float(kWidth), float(kHeight), 1.0f + 1.0f / float(kWidth), 1.0f + 1.0f / float(kHeight));
    EXPECT_EQ(expected, s_Device->GetBuiltinVectors()[screenParams]);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    EXPECT_EQ(red, ReadPixel(3, 3));
    EXPECT_EQ(red, ReadPixel(13, 11));
    EXPECT_EQ(blue, ReadPixel(1, 1));
    EXPECT_EQ(blue, ReadPixel(15, 3));
    EXPECT_EQ(blue, ReadPixel(3, 13));
    const std::array<uint8_t, 4> greenPixel = {0, 255, 0, 255};
    EXPECT_EQ(greenPixel, ReadPixel(21, 5));
    EXPECT_EQ(greenPixel, ReadPixel(25, 10));
    EXPECT_EQ(blue, ReadPixel(18, 5));
    EXPECT_EQ(blue, ReadPixel(28, 5));
}

// A world-space canvas reaches a camera that renders on request as one batch
// renderer per batch, with the canvas's placement, the sorting word of its
// sorting root and the hand-off's counter; its render node draws the panel
// with the camera's matrices. A camera-space canvas of another camera is not
// handed to it.
TEST_F(CanvasGLESTest, ACameraGetsABatchRendererThatDrawsTheWorldCanvas)
{
    Shader* shader = LoadUIShader();
    ASSERT_NE(nullptr, shader);
    Material* material = NewMaterial(shader);
    Camera* camera = NewCamera("Camera");

    GameObject* world = NewCanvas("World");
    world->SetLayer(3);
    UI::CanvasRenderer* renderer = AddPanelRenderer(world, Panel(0, 2, 8, 8), material);
    renderer->SetColor(ColorRGBAf(1, 1, 0, 1));
    // The canvas moves, its panel with it.
    world->QueryComponent<UI::RectTransform>()->SetAnchoredPosition(Vector2f(4, 0));
    world->QueryComponent<UI::Canvas>()->SetSortingOrder(-2);

    GameObject* other = NewCanvas("Other");
    other->QueryComponent<UI::Canvas>()->SetRenderMode(UI::kScreenSpaceCamera);
    other->QueryComponent<UI::Canvas>()->SetWorldCamera(NewCamera("Other Camera"));
    AddPanelRenderer(other, Panel(-100, -100, 200, 200), material);

    UI::GetCanvasManagerPtr()->UpdateCanvases();
    UI::AddCanvasesToCamera(*camera);
    IntermediateRenderers* list = FindCameraIntermediateRenderers(*camera);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1u, list->GetCount());
    auto* batch = static_cast<CanvasBatchIntermediateRenderer*>(list->GetRenderer(0));
    EXPECT_EQ(kRendererTypeCanvasBatch, batch->GetRendererType());
    EXPECT_EQ(3u, batch->GetLayer());
    EXPECT_EQ(material->GetInstanceID(), batch->GetMaterial(0).GetInstanceID());
    EXPECT_EQ(((0u << 16) ^ 0x80000000u) | uint32_t(-2 + 32768), batch->GetSortKey());
    EXPECT_EQ(1, batch->GetSortTieBreak());
    EXPECT_EQ(1u, batch->GetDrawCount());
    EXPECT_FLOAT_EQ(8.0f, batch->GetRendererData().worldAABB.m_Center.x);

    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeRequest request;
    request.renderer = batch;
    const int32_t index = batch->FillRenderNode(queue, request);
    ASSERT_GE(index, 0);
    const RenderNode& node = queue.GetNode(size_t(index));
    EXPECT_EQ(1, node.sortTieBreak);
    ASSERT_NE(nullptr, node.drawCallback);
    // The node holds its own references: the renderer may go first.
    ClearAllIntermediateRenderers();

    s_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, float(kWidth), 0.0f, float(kHeight), -1000.0f, 1000.0f);
    s_Device->SetProjectionMatrix(projection);
    s_Device->SetViewMatrix(Matrix4x4f::identity);
    s_Device->SetWorldMatrix(node.worldMatrix);
    const uint32_t* channels = material->SetPass(0, *GetGlobalShaderState(), shader->GetRuntimeShader()->m_ActiveSubShader);
    ASSERT_NE(nullptr, channels);
    node.drawCallback(queue.GetNodes(), uint32_t(index), *channels, 0);
    const std::array<uint8_t, 4> yellow = {255, 255, 0, 255}, blue = {0, 0, 255, 255};
    EXPECT_EQ(yellow, ReadPixel(5, 3));
    EXPECT_EQ(yellow, ReadPixel(11, 9));
    EXPECT_EQ(blue, ReadPixel(2, 3));
    EXPECT_EQ(blue, ReadPixel(20, 8));
}

// The frame's hand-offs: the on-screen cameras' hook gives every active and
// enabled screen camera the world canvases and the camera-space canvases
// that name it, numbering the batches across canvases and cameras; the
// render-texture cameras' hook first drops what an earlier frame left; a
// camera about to render on request gets its canvases through the engine
// event, disabled or not. A canvas destroyed after the hand-off leaves its
// batch renderer drawable.
TEST_F(CanvasGLESTest, CanvasesAreHandedToTheCamerasOfEachHookAndSurviveTheirCanvas)
{
    Shader* shader = LoadUIShader();
    ASSERT_NE(nullptr, shader);
    Material* material = NewMaterial(shader);
    auto makeCanvas = [&](const char* name, UI::RenderMode mode, Camera* camera) {
        GameObject* root = NewCanvas(name);
        UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
        canvas->SetRenderMode(mode);
        if (camera != nullptr)
            canvas->SetWorldCamera(camera);
        AddPanelRenderer(root, Panel(0, 0, 4, 4), material);
        return root;
    };
    Camera* first = NewCamera("First");
    Camera* second = NewCamera("Second");
    Camera* off = NewCamera("Off");
    off->SetEnabled(false);
    GameObject* worldA = makeCanvas("World A", UI::kWorldSpace, nullptr);
    makeCanvas("World B", UI::kWorldSpace, nullptr);
    makeCanvas("Second's", UI::kScreenSpaceCamera, second);
    UI::GetCanvasManagerPtr()->UpdateCanvases();

    CallPlayerLoopHook(102);
    CallPlayerLoopHook(101);
    auto tieBreaks = [](Camera* camera) {
        std::vector<int> out;
        if (IntermediateRenderers* list = FindCameraIntermediateRenderers(*camera))
            for (size_t i = 0; i < list->GetCount(); ++i)
                out.push_back(static_cast<CanvasBatchIntermediateRenderer*>(list->GetRenderer(i))->GetSortTieBreak());
        return out;
    };
    const std::vector<int> a = tieBreaks(first), b = tieBreaks(second);
    ASSERT_EQ(2u, a.size());
    ASSERT_EQ(3u, b.size());
    EXPECT_TRUE(tieBreaks(off).empty());
    // One counter for the whole hand-off: no two batches share a number.
    std::vector<int> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), all);

    // The next frame's hand-off starts from empty lists.
    CallPlayerLoopHook(102);
    EXPECT_TRUE(tieBreaks(first).empty());
    EXPECT_TRUE(tieBreaks(second).empty());

    // A render on request: the disabled camera gets the world canvases.
    GetGlobalCallbacks().cameraRenderingSetup.Invoke(*off);
    ASSERT_EQ(2u, tieBreaks(off).size());
    auto* batch = static_cast<CanvasBatchIntermediateRenderer*>(FindCameraIntermediateRenderers(*off)->GetRenderer(0));

    DestroyObjectChecked(worldA);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeRequest request;
    request.renderer = batch;
    const int32_t index = batch->FillRenderNode(queue, request);
    ASSERT_GE(index, 0);
    s_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, float(kWidth), 0.0f, float(kHeight), -1000.0f, 1000.0f);
    s_Device->SetProjectionMatrix(projection);
    s_Device->SetViewMatrix(Matrix4x4f::identity);
    s_Device->SetWorldMatrix(queue.GetNode(size_t(index)).worldMatrix);
    const uint32_t* channels = material->SetPass(0, *GetGlobalShaderState(), shader->GetRuntimeShader()->m_ActiveSubShader);
    ASSERT_NE(nullptr, channels);
    queue.GetNode(size_t(index)).drawCallback(queue.GetNodes(), uint32_t(index), *channels, 0);
    const std::array<uint8_t, 4> white = {255, 255, 255, 255};
    EXPECT_EQ(white, ReadPixel(2, 2));

    // A batch whose material went away after the hand-off makes no node.
    ClearAllIntermediateRenderers();
    GetGlobalCallbacks().cameraRenderingSetup.Invoke(*off);
    ASSERT_EQ(1u, tieBreaks(off).size());
    DestroyObjectChecked(material);
    RenderNodeQueue later(kMemTempAlloc);
    request.renderer = FindCameraIntermediateRenderers(*off)->GetRenderer(0);
    EXPECT_EQ(-1, request.renderer->FillRenderNode(later, request));
    ClearAllIntermediateRenderers();
}

// In batch mode without graphics no camera renders: the batch-mode camera
// slot drops what the cameras were given, so it never piles up.
TEST_F(CanvasGLESTest, TheBatchModeSlotDropsWhatTheCamerasWereGiven)
{
    Shader* shader = LoadUIShader();
    ASSERT_NE(nullptr, shader);
    Camera* camera = NewCamera("Camera");
    GameObject* world = NewCanvas("World");
    AddPanelRenderer(world, Panel(0, 0, 4, 4), NewMaterial(shader));
    UI::GetCanvasManagerPtr()->UpdateCanvases();
    GetCameraRegistry().ApplyPendingChanges();
    UI::AddCanvasesToCamera(*camera);
    IntermediateRenderers* list = FindCameraIntermediateRenderers(*camera);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1u, list->GetCount());
    GetCameraRegistry().ClearAllIntermediateRenderersForBatchMode();
    EXPECT_EQ(0u, list->GetCount());
}

// A batch renderer sits in the list of the canvas whose batch it draws.
// Whichever goes first, the renderer (cleared with its camera's list) or
// the canvas (destroyed while the renderer waits for the camera), leaves
// no link into freed memory: AddressSanitizer sees every later walk.
TEST_F(CanvasGLESTest, BatchRenderersLeaveTheirCanvasWhicheverGoesFirst)
{
    Shader* shader = LoadUIShader();
    ASSERT_NE(nullptr, shader);
    Material* material = NewMaterial(shader);
    Camera* camera = NewCamera("Camera");
    GameObject* world = NewCanvas("World");
    UI::Canvas* canvas = world->QueryComponent<UI::Canvas>();
    // Two materials: two batches, two renderers per hand-off.
    AddPanelRenderer(world, Panel(0, 0, 4, 4), material);
    AddPanelRenderer(world, Panel(10, 0, 4, 4), NewMaterial(shader));
    UI::GetCanvasManagerPtr()->UpdateCanvases();
    auto handOff = [&] {
        UI::AddCanvasesToCamera(*camera);
        IntermediateRenderers* list = FindCameraIntermediateRenderers(*camera);
        return list != nullptr ? list->GetCount() : size_t(0);
    };

    // Renderers first: the camera's clear unlinks them one by one.
    ASSERT_EQ(2u, handOff());
    EXPECT_EQ(2u, canvas->GetBatchRenderers().size());
    auto* first = static_cast<CanvasBatchIntermediateRenderer*>(FindCameraIntermediateRenderers(*camera)->GetRenderer(0));
    EXPECT_TRUE(first->IsLinkedToOwner());
    EXPECT_EQ(first, canvas->GetBatchRenderers().first()->GetOwner());
    ClearCameraIntermediateRenderers(*camera);
    EXPECT_TRUE(canvas->GetBatchRenderers().empty());

    // A second hand-off links the new frame's renderers only.
    ASSERT_EQ(2u, handOff());
    ClearCameraIntermediateRenderers(*camera);
    ASSERT_EQ(2u, handOff());
    EXPECT_EQ(2u, canvas->GetBatchRenderers().size());

    // The canvas first: its renderers are unlinked and still destroyable.
    auto* batch = static_cast<CanvasBatchIntermediateRenderer*>(FindCameraIntermediateRenderers(*camera)->GetRenderer(1));
    DestroyObjectChecked(world);
    EXPECT_FALSE(batch->IsLinkedToOwner());
    ClearCameraIntermediateRenderers(*camera);
    EXPECT_EQ(0u, handOff());
}

// A frame that only recolours a panel keeps the canvas's batches and writes
// its vertices again, all of them: the device hands out fresh storage for
// every write, so the panel stands where it stood, in its new colour.
TEST_F(CanvasGLESTest, ARecolouredPanelIsDrawnInItsNewColourWhereItStood)
{
    Shader* shader = LoadUIShader();
    ASSERT_NE(nullptr, shader);
    GameObject* root = NewCanvas("Canvas");
    UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kScreenSpaceOverlay);
    UI::CanvasRenderer* panel = AddPanelRenderer(root, Panel(2, 2, 12, 10), NewMaterial(shader));
    panel->SetColor(ColorRGBAf(1, 0, 0, 1));
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenResolution(kWidth, kHeight);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, yellow = {255, 255, 0, 255}, blue = {0, 0, 255, 255};
    auto draw = [&] {
        UI::GetCanvasManagerPtr()->UpdateCanvases();
        canvas->SyncBatchJobs();
        s_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        UI::DrawOverlayCanvases(0);
    };
    draw();
    EXPECT_EQ(red, ReadPixel(3, 3));
    panel->SetColor(ColorRGBAf(1, 1, 0, 1));
    UI::GetCanvasManagerPtr()->TakeDirtyRenderers(*canvas);
    EXPECT_EQ(UI::kListColorsDirty, canvas->GetRenderList().dirtyFlags & (UI::kListBatchesDirty | UI::kListColorsDirty));
    draw();
    EXPECT_EQ(yellow, ReadPixel(3, 3));
    EXPECT_EQ(yellow, ReadPixel(13, 11));
    EXPECT_EQ(blue, ReadPixel(1, 1));
    EXPECT_EQ(blue, ReadPixel(15, 3));
    if (ownScreen)
        ReleaseScreenManager();
}
