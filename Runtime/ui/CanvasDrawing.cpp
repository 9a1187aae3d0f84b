/*
 * Turns the batches a build left in a canvas's batch data into device draws or into renderers
 * handed to a camera. Both routes go through WalkCanvas, which waits for a canvas's jobs before
 * reading their results and visits nested canvases where the batches mark them. The overlay route
 * sets the matrices and draws each batch at once; the camera route makes an intermediate renderer
 * for it, carrying the root's matrix, a sort key and a running counter. Either way a draw call's
 * values pass through PropertiesOf just before use.
 */
#include "Runtime/ui/CanvasDrawing.h"

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/IntermediateRenderers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/SharedGfxBuffer.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasManager.h"

namespace UI
{
namespace
{
constexpr uint32_t kBuiltinMaterialHideFlags = 61;
Material* s_DefaultMaterial = nullptr;
Material* s_ETC1Material = nullptr;
// Built from the same channel mask as the canvas vertex, so the declarations DrawBatch gets from
// it belong to the 60-byte vertices it binds.
StaticVertexFormat s_DrawFormat(kCanvasShaderChannels);

struct PropertyNames
{
    FastPropertyName mainTex = MakeFastPropertyName("_MainTex");
    FastPropertyName alphaTex = MakeFastPropertyName("_AlphaTex");
    FastPropertyName texelSize = MakeFastPropertyName("_MainTex_TexelSize");
    FastPropertyName sampleAdd = MakeFastPropertyName("_TextureSampleAdd");
    FastPropertyName useClipRect = MakeFastPropertyName("_UseClipRect");
    FastPropertyName clipRect = MakeFastPropertyName("_ClipRect");
    FastPropertyName zTestMode = MakeFastPropertyName("norva_GUIZTestMode");
};

// A function-local static, so the names are made at the first call and not during static
// initialisation, when other parts of the program may not be set up yet.
const PropertyNames& Names()
{
    static const PropertyNames names;
    return names;
}

// The first material made stays in the slot and is returned from then on, also when it had to use
// the error shader. A null result is not kept, so the next call tries again.
Material* BuiltinMaterial(Material*& slot, const char* shaderName, const char* materialName)
{
    if (slot != nullptr)
        return slot;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        shader = GetErrorShader();
    if (shader == nullptr)
        return nullptr;
    slot = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    if (slot != nullptr)
        slot->SetName(materialName);
    return slot;
}

// The per-draw sheet of a draw call: made once and kept with the call,
// filled from the values the batch job wrote (on the main thread, so the
// jobs never touch a sheet).
ShaderPropertySheet& PropertiesOf(CanvasDrawCall& call)
{
    // A sheet a camera's batch renderer or render node still holds keeps
    // its values; the call takes a new one.
    if (call.properties != nullptr && call.properties->GetRefCount() > 1)
    {
        // Gives up only the call's own reference; the other holder goes on using the old sheet
        // with the values it was given.
        call.properties->Release(kMemShader);
        call.properties = nullptr;
    }
    if (call.properties == nullptr)
        call.properties = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ShaderPropertySheet& sheet = *call.properties;
    // A reused sheet still holds the values of its last use. The textures below are set only for
    // non-zero ids, so without this a call that lost its texture would keep showing the old one.
    sheet.Clear(true);
    const PropertyNames& n = Names();
    const CanvasDrawParameters& p = call.parameters;
    // No texture: the material's own main texture (white for the UI shader).
    if (p.textureID != 0)
        sheet.SetTextureId(n.mainTex, TextureID(p.textureID), kTexDim2D);
    sheet.SetVector(n.texelSize, p.texelSize);
    if (p.alphaTextureID != 0)
        sheet.SetTextureId(n.alphaTex, TextureID(p.alphaTextureID), kTexDim2D);
    // An alpha-only texture gets (1, 1, 1, 0) and others get zeros: the offset applies to the
    // three colour components, and the fourth stays 0 in both cases.
    const float add = p.isAlpha8Texture ? 1.0f : 0.0f;
    sheet.SetVector(n.sampleAdd, Vector4f(add, add, add, 0.0f));
    sheet.SetFloat(n.useClipRect, p.hasRectClipping ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // The parameters hold position and size, the sheet takes minimum and maximum corners: (10, 20,
    // 100, 50) becomes (10, 20, 110, 70). Without clipping the rectangle is infinite, so any
    // finite point lies inside it even for a shader that ignores the flag.
    sheet.SetVector(n.clipRect, p.hasRectClipping ? Vector4f(p.clipRect.x, p.clipRect.y, p.clipRect.x + p.clipRect.z, p.clipRect.y + p.clipRect.w)
                                                  : Vector4f(-inf, -inf, inf, inf));
    return sheet;
}

// Goes pass by pass, drawing all calls of the batch with one pass before the next, so the material
// is set once per pass and not once per call. A batch whose buffers, material or shader cannot be
// had is left out quietly.
void DrawBatch(Canvas& canvas, const CanvasBatch& batch)
{
    CanvasBatchData& data = canvas.GetBatchData();
    if (data.vertexBuffer == nullptr || data.indexBuffer == nullptr || data.vertexBuffer->GetBuffer() == nullptr ||
        data.indexBuffer->GetBuffer() == nullptr)
        return;
    // The batch names its material by instance ID. An ID that finds nothing, or an object of
    // another type, leaves the material null and ends the draw at the check below.
    Object* object = FindObjectByInstanceID(batch.materialID);
    Material* material = object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
    GlobalShaderState* state = GetGlobalShaderState();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    VertexFormat* format = s_DrawFormat.GetVertexFormat();
    if (material == nullptr || state == nullptr || runtime == nullptr || format == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream{static_cast<VertexBuffer*>(data.vertexBuffer->GetBuffer()), kCanvasVertexStride};
    const int32_t passes = material->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const uint32_t* channels = material->SetPass(pass, *state, runtime->m_ActiveSubShader);
        // A pass without a channel mask cannot be drawn, but later passes still get their turn.
        // The mask also picks the vertex declaration, which is why that is fetched inside the
        // loop.
        if (channels == nullptr)
            continue;
        VertexDeclaration* declaration = format->GetVertexDeclaration(*channels, nullptr);
        for (uint32_t c = 0; c < batch.drawCallCount; ++c)
        {
            const uint32_t index = batch.firstDrawCall + c;
            // The count of calls in use is kept apart from the array's size, and the index must be
            // below both. Indices rise within a batch, so the first one out of range ends the
            // loop.
            if (index >= data.drawCallCount || index >= data.drawCalls.size())
                break;
            CanvasDrawCall& call = data.drawCalls[index];
            if (call.range.indexCount == 0)
                continue;
            device.ApplySharedShaderProperties(PropertiesOf(call));
            device.DrawBuffers(data.indexBuffer->GetBuffer(), &stream, 1, &call.range, 1, declaration, *channels);
        }
    }
}

// Walks the batches; a nested-canvas batch draws the next nested canvas.
template<class DrawOne>
void WalkCanvas(Canvas& canvas, const DrawOne& drawOne, int depth)
{
    // Bounds the recursion: canvases at depths 0 to 256 are visited, deeper ones are dropped.
    if (depth > 256)
        return;
    // Must come before the batches are read, as the build may still be writing them. Each nested
    // canvas is waited for by its own call.
    canvas.SyncBatchJobs();
    CanvasBatchData& data = canvas.GetBatchData();
    dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    // Without batches there are no markers saying where the nested canvases belong, so they are
    // visited in list order.
    if (data.batches.empty())
    {
        for (size_t i = 0; i < nested.size(); ++i)
            WalkCanvas(*nested[i], drawOne, depth + 1);
        return;
    }
    // Markers and nested canvases are paired by position, so the list must be in the order of the
    // markers. Batches own, nested, own, nested with the list A, B give own, A, own, B. A marker
    // beyond the end of the list draws nothing.
    size_t cursor = 0;
    for (size_t b = 0; b < data.batches.size(); ++b)
    {
        const CanvasBatch& batch = data.batches[b];
        if (batch.isNestedCanvas)
        {
            if (cursor < nested.size())
                WalkCanvas(*nested[cursor++], drawOne, depth + 1);
            continue;
        }
        drawOne(canvas, batch);
    }
}
} // namespace

Material* GetDefaultCanvasMaterial()
{
    return BuiltinMaterial(s_DefaultMaterial, "UI/Default", "Default UI Material");
}

Material* GetETC1SupportedCanvasMaterial()
{
    return BuiltinMaterial(s_ETC1Material, "UI/DefaultETC1", "ETC1 Supported UI Material");
}

// Clears the pointers without destroying the materials; a later request would make new ones.
void ReleaseDefaultCanvasMaterials()
{
    s_DefaultMaterial = nullptr;
    s_ETC1Material = nullptr;
}

// The value is global and stays until the next call, so the overlay and camera entry points each
// set their own before they start.
void SetGUIZTestMode(float value)
{
    if (GlobalShaderState* state = GetGlobalShaderState())
        state->GetProperties().SetFloat(Names().zTestMode, value);
}

void DrawOverlayCanvases(int32_t displayIndex)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const Vector2f size = Canvas::GetCanvasDisplaySize(displayIndex);
    const int32_t w = int32_t(std::lround(size.x)), h = int32_t(std::lround(size.y));
    // Also keeps zero out of the divisions by width and height below.
    if (w <= 0 || h <= 0)
        return;
    device.SetViewport(RectInt(0, 0, w, h));
    // UI shaders reading the screen's size see this display's, not what the
    // last camera left.
    static int s_ScreenParams = -1;
    // Looked up while the index is still negative, then kept for later calls.
    if (s_ScreenParams < 0)
    {
        InitBuiltinShaderParamNames();
        FindBuiltinVectorParam("_ScreenParams", &s_ScreenParams);
    }
    // A 1920 by 1080 display gives (1920, 1080, 1.00052, 1.00093).
    if (s_ScreenParams >= 0)
        device.GetBuiltinVectors()[s_ScreenParams] = Vector4f(float(w), float(h), 1.0f + 1.0f / float(w), 1.0f + 1.0f / float(h));
    SetGUIZTestMode(8.0f);
    dynamic_array<Canvas*> roots(kMemTempAlloc);
    roots.assign(manager->GetRootCanvases().begin(), manager->GetRootCanvases().end());
    for (Canvas* canvas : roots)
    {
        if (!manager->ContainsRootCanvas(*canvas) || canvas->GetTargetDisplay() != displayIndex || canvas->GetRenderMode() != kScreenSpaceOverlay)
            continue;
        Matrix4x4f projection;
        const Vector2f canvasSize = Canvas::GetCanvasDisplaySize(canvas->GetTargetDisplay());
        projection.SetOrtho(0.0f, canvasSize.x, 0.0f, canvasSize.y, -1000.0f, 1000.0f);
        // DrawCanvasWithProjection leaves view and world at identity, so the root's placement has
        // to be folded in here; this one matrix takes the vertices all the way to the display.
        projection *= canvas->GetRootCanvasLocalToWorld();
        DrawCanvasWithProjection(*canvas, projection);
    }
}

// Nested canvases are drawn with the same projection as the outer one, so their vertices must be
// in the same space.
void DrawCanvasWithProjection(Canvas& canvas, const Matrix4x4f& projection)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    WalkCanvas(canvas, [&](Canvas& owner, const CanvasBatch& batch) {
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        DrawBatch(owner, batch);
    }, 0);
}

namespace
{
// The sorting word of every renderer: the sorting root's layer value and
// order, both signed, biased into the two halves.
uint32_t CanvasSortKey(const Canvas& canvas)
{
    // Flipping the top bit and adding 32768 make signed values compare correctly as one unsigned
    // word, layer first. Layer 0 with order 0 gives 0x80008000; layer -1 with order -5 gives
    // 0x7FFF7FFB, which sorts before it. Orders must lie within -32768 to 32767, as the mask wraps
    // others: 32768 becomes 0.
    const uint32_t layer = (uint32_t(canvas.GetSortingLayerValue()) << 16) ^ 0x80000000u;
    return layer | uint32_t((canvas.GetSortingOrder() + 32768) & 0xFFFF);
}

void CreateBatchRenderer(Canvas& owner, const CanvasBatch& batch, const Matrix4x4f& matrix, int32_t layer, Camera& camera, uint16_t counter)
{
    CanvasBatchData& data = owner.GetBatchData();
    if (data.vertexBuffer == nullptr || data.indexBuffer == nullptr || data.vertexDeclaration == nullptr)
        return;
    // Bounds and sort key come from the sorting root, not the owner. Batches under one sorting
    // root therefore agree in both, and the counter is what keeps them in order.
    Canvas& root = owner.GetSortingRoot();
    const MinMaxAABB bounds = root.GetBoundsIncludingNested();
    // Written as a negated test so that NaN bounds are turned away along with an inverted, empty
    // box.
    if (!(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z))
        return;
    // Centre and half size: a side from 20 to 100 gives centre 60 and extent 40.
    const AABB local((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = CreateCanvasBatchIntermediateRenderer(&owner.GetBatchRenderers(), data.vertexBuffer,
        data.vertexDeclaration, data.vertexStride, data.indexBuffer, matrix, counter, local, batch.materialID, layer, &camera);
    if (renderer == nullptr)
        return;
    renderer->SetSortKey(CanvasSortKey(root));
    for (uint32_t c = 0; c < batch.drawCallCount; ++c)
    {
        const uint32_t index = batch.firstDrawCall + c;
        if (index >= data.drawCallCount || index >= data.drawCalls.size())
            break;
        CanvasDrawCall& call = data.drawCalls[index];
        renderer->AddDraw(call.range, &PropertiesOf(call));
    }
}

bool IsActiveAndEnabled(const Camera& camera)
{
    return camera.IsActive() && camera.GetEnabled();
}
} // namespace

void AddCanvasToCamera(Canvas& canvas, Camera& camera, uint16_t& counter, bool forced)
{
    canvas.SyncBatchJobs();
    if (!forced && !IsActiveAndEnabled(camera))
        return;
    // Layer and matrix are taken once from the canvas passed in and hold for its nested canvases
    // too; buffers and batches come from each batch's owner.
    GameObject* go = canvas.GetGameObjectPtr();
    const int32_t layer = go != nullptr ? int32_t(go->GetLayer()) : 0;
    const Matrix4x4f matrix = canvas.GetRootCanvasLocalToWorld();
    WalkCanvas(canvas, [&](Canvas& owner, const CanvasBatch& batch) {
        // Raised before use, so the first batch of a hand-off gets 1. It also advances for a batch
        // that ends up without a renderer, which leaves a gap but keeps the order.
        ++counter;
        CreateBatchRenderer(owner, batch, matrix, layer, camera, counter);
    }, 0);
}

void AddCanvasesToCameras(CameraListSelector selector)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    SetGUIZTestMode(4.0f);
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    if (selector == kRenderTextureCameras)
        GetCameraRegistry().GetRenderTextureCameras(cameras);
    else
        GetCameraRegistry().GetScreenCameras(cameras);
    dynamic_array<Canvas*> roots(kMemTempAlloc);
    roots.assign(manager->GetRootCanvases().begin(), manager->GetRootCanvases().end());
    // Runs on through all canvases and cameras. With two active cameras and world-space canvases A
    // and B of three batches each, the first camera gets 1 to 3 and 7 to 9, the second 4 to 6 and
    // 10 to 12, so A stays ahead of B in both.
    uint16_t counter = 0;
    for (Canvas* canvas : roots)
    {
        if (!manager->ContainsRootCanvas(*canvas))
            continue;
        const RenderMode mode = canvas->GetRenderMode();
        if (mode == kScreenSpaceOverlay)
            continue;
        for (Camera* camera : cameras)
            if (mode == kWorldSpace || canvas->GetWorldCamera() == camera)
                AddCanvasToCamera(*canvas, *camera, counter, false);
    }
}

// Passes forced, so the camera's active and enabled state is not asked. The counter starts afresh
// because this hand-off concerns one camera.
void AddCanvasesToCamera(Camera& camera)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    SetGUIZTestMode(4.0f);
    dynamic_array<Canvas*> roots(kMemTempAlloc);
    roots.assign(manager->GetRootCanvases().begin(), manager->GetRootCanvases().end());
    uint16_t counter = 0;
    for (Canvas* canvas : roots)
    {
        if (!manager->ContainsRootCanvas(*canvas))
            continue;
        const RenderMode mode = canvas->GetRenderMode();
        if (mode == kWorldSpace || (mode == kScreenSpaceCamera && canvas->GetWorldCamera() == &camera))
            AddCanvasToCamera(*canvas, camera, counter, true);
    }
}
} // namespace UI
