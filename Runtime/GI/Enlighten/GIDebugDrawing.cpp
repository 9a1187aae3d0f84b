/*
 * Draws an on-screen inspection view of one renderer's realtime GI system: a box around the
 * renderer in the world, then the system's texture in a framed overlay with the mesh's layout in
 * wireframe on top. DrawGIDebugViewForCamera is the entry for a camera, and it runs
 * UpdateGIDebugView on a single shared view state created and destroyed with the engine's init and
 * cleanup. The update picks the renderer, resolves its system, remakes the texture only when a
 * content hash changes, and then calls the two drawing functions. Those put back the device
 * matrices, viewport and wireframe flag they change, so the rest of the camera's frame is
 * unaffected.
 */
#include "Runtime/GI/Enlighten/GIDebugDrawing.h"

#include <map>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIInputRendering.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/files/LightingInputHashes.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
// Looked up by name through the script mapper; when one cannot be found, the part drawn with it is
// left out.
const char* const kTextureShader = "Hidden/GIDebug/TextureUV";
const char* const kColorShader = "Unlit/Color";
const char* const kLayoutShader = "Hidden/GIDebug/UV1sAsPositions";
// Shared by the bounding box and the layout wireframe.
const ColorRGBAf kLayoutColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
const ColorRGBAf kBorderColor(1.0f, 1.0f, 1.0f, 1.0f);
// In front of everything the camera drew: the unit-square projection's near end.
const float kOverlayDepth = 0.99f;

// Owned by the registration below; null before initialisation and after cleanup, so users test it
// first.
GIDebugView* s_DebugView = nullptr;

// The view's texture goes before the engine destroys its objects.
void ReleaseDebugViewTexture()
{
    // The null tests let this run twice, from the shutdown callback and again from cleanup.
    if (s_DebugView != nullptr && s_DebugView->texture != nullptr)
    {
        DestroyObject(s_DebugView->texture);
        s_DebugView->texture = nullptr;
        // The hash must go with the texture: with a matching hash left behind, UpdateGIDebugView
        // would skip creation and draw nothing.
        s_DebugView->contentHash = Hash128();
    }
}

const InitCleanupRegistration s_DebugViewEntry(
    [](void*) {
        s_DebugView = new GIDebugView();
        GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Register(&ReleaseDebugViewTexture);
    },
    [](void*) {
        // Unregistered before the delete, so the callback registered at initialisation does not
        // outlive the view.
        GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Unregister(&ReleaseDebugViewTexture);
        // Covers a cleanup in which the shutdown callback has not run; otherwise it finds a null
        // texture and does nothing.
        ReleaseDebugViewTexture();
        delete s_DebugView;
        s_DebugView = nullptr;
    });

struct DebugNames
{
    FastPropertyName mainTex = MakeFastPropertyName("_MainTex");
    FastPropertyName staticUV1 = MakeFastPropertyName("_StaticUV1");
    FastPropertyName decodeHDR = MakeFastPropertyName("_Decode_HDR");
    FastPropertyName convertToLinear = MakeFastPropertyName("_ConvertToLinearSpace");
    FastPropertyName color = MakeFastPropertyName("_Color");
};

// Built on the first call and kept, so the names are made once, when something is first drawn, and
// not during static initialisation.
const DebugNames& Names()
{
    static const DebugNames names;
    return names;
}

// Makes pass 0 of the material current; the vertex channels, or null.
const uint32_t* SetPassZero(Material& material)
{
    // Null comes back when the global shader state, the shader or its runtime form is absent, and
    // callers then skip their drawing. Every caller sets the material's properties before calling
    // this.
    GlobalShaderState* state = GetGlobalShaderState();
    const Shader* shader = material.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return state != nullptr && runtime != nullptr ? material.SetPass(0, *state, runtime->m_ActiveSubShader) : nullptr;
}

void DrawUnitQuad(GfxDevice& device, const uint32_t* channels)
{
    // Each corner serves as both position and texture coordinate, so under a 0 to 1 projection the
    // texture fills the viewport exactly, with u to the right and v upwards.
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const auto& corner : kCorners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], kOverlayDepth);
    }
    device.ImmediateEnd();
}

// Restores the viewport and the three matrices when the scope ends, which covers early returns
// too. The wireframe flag is not included and has to be restored separately.
struct DeviceStateSaver
{
    explicit DeviceStateSaver(GfxDevice& d)
        : device(d), viewport(d.GetViewport()), view(d.GetViewMatrix()), world(d.GetWorldMatrix()), projection(d.GetProjectionMatrix())
    {
    }
    ~DeviceStateSaver()
    {
        device.SetViewport(viewport);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        device.SetProjectionMatrix(projection);
    }
    GfxDevice& device;
    // Held by value, so later changes to the device do not alter what is restored.
    RectInt viewport;
    Matrix4x4f view, world, projection;
};

// Goes from renderer to input system hash through the scene mapping, then from hash to guid
// through the manager. The result is zero when there are no settings, the renderer has no system,
// or that system is not loaded.
Hash128 SystemGuidOf(const EnlightenRuntimeManager& manager, InstanceID renderer)
{
    const LightmapSettings* settings = GetLightmapSettings();
    const Hash128 hash = settings != nullptr ? settings->GetEnlightenSceneMapping().GetRendererInputSystemHash(renderer) : Hash128();
    return hash != Hash128() ? manager.GetSystemGuid(hash) : Hash128();
}

// Steps to the next renderer of the mapping (a terrain's chunk grid counts once).
void CycleDebugView(GIDebugView& view, const EnlightenRuntimeManager& manager)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<InstanceID> renderers;
    for (const EnlightenRendererInformation& record : mapping.GetRenderers())
    {
        const InstanceID id = record.renderer.GetInstanceID();
        // A terrain has one record per chunk, all with the same renderer ID. Only the record of
        // its first system is kept: with a first system of 4, records for 5 and 6 are skipped, so
        // cycling does not stop at the same terrain repeatedly.
        int32_t firstSystem = -1;
        if (mapping.GetTerrainChunks(id, firstSystem) && firstSystem != record.systemId)
            continue;
        renderers.push_back(id);
    }
    if (renderers.empty())
        return;
    // The list is rebuilt on each step and may have shrunk, so the index is checked against its
    // current size. With three renderers, index 2 steps to 3 and wraps to 0.
    int32_t next = view.currentIndex + 1;
    if (next >= int32_t(renderers.size()) || next < 0)
        next = 0;
    view.currentIndex = next;
    view.renderer = renderers[size_t(next)];
    view.systemGuid = SystemGuidOf(manager, view.renderer);
}
} // namespace

// The view stays owned here; callers may change its fields but must not delete it.
GIDebugView* GetGIDebugView()
{
    return s_DebugView;
}

// Leaves the texture alone: a new guid or type changes the content hash, and the next
// UpdateGIDebugView replaces it. Without a manager the guid stays zero and is resolved there
// later.
void SetGIDebugViewTarget(InstanceID renderer, int32_t textureType)
{
    if (s_DebugView == nullptr)
        return;
    s_DebugView->renderer = renderer;
    s_DebugView->textureType = textureType;
    const EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    s_DebugView->systemGuid = manager != nullptr ? SystemGuidOf(*manager, renderer) : Hash128();
}

Material* FindDebugMaterial(const std::string& shaderName)
{
    // Kept for the run; a destroyed one (the engine's objects go at shutdown)
    // is made again.
    static std::map<std::string, InstanceID> s_Materials;
    // A reference into the map, so assigning the new ID below updates the cache entry directly.
    InstanceID& id = s_Materials[shaderName];
    if (id != kInstanceIDNone)
        if (Material* material = dynamic_cast<Material*>(FindLiveObject(id)))
            return material;
    // Cleared before creation, so a failed attempt leaves no stale ID and the next call tries
    // again.
    id = kInstanceIDNone;
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, 61) : nullptr;
    if (material != nullptr)
        id = material->GetInstanceID();
    return material;
}

// Draws with the camera's own view and projection, replacing only the world matrix, because the
// bounds are already in world space.
void DrawGIBounds(const Vector3f& center, const Vector3f& extents)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    Material* material = FindDebugMaterial(kColorShader);
    if (material != nullptr)
    {
        material->SetColor(Names().color, kLayoutColor);
        if (const uint32_t* channels = SetPassZero(*material))
        {
            // Grown by one percent so the lines do not coincide with surfaces touching the bounds:
            // an extent of 10 is drawn as 10.1.
            const Vector3f lo = center - extents * 1.01f, hi = center + extents * 1.01f;
            const Vector3f bottom[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
            const Vector3f top[4] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
            device.ImmediateBegin(kPrimitiveLines, channels);
            // Each ring gives four edges, with the modulo joining corner 3 back to corner 0; the
            // loop after it adds the four uprights, making twelve lines.
            for (const Vector3f* ring : {bottom, top})
                for (int i = 0; i < 4; ++i)
                {
                    device.ImmediateVertex(ring[i].x, ring[i].y, ring[i].z);
                    device.ImmediateVertex(ring[(i + 1) % 4].x, ring[(i + 1) % 4].y, ring[(i + 1) % 4].z);
                }
            for (int i = 0; i < 4; ++i)
            {
                device.ImmediateVertex(bottom[i].x, bottom[i].y, bottom[i].z);
                device.ImmediateVertex(top[i].x, top[i].y, top[i].z);
            }
            device.ImmediateEnd();
        }
    }
    device.SetWorldMatrix(world);
}

// Draws three layers in order: frame, texture, then layout wireframe. Each needs the one before to
// have obtained its pass, so a missing shader also drops the later layers.
void DrawGITexture(Texture2D* texture, Renderer* renderer, int32_t textureType)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (texture == nullptr || screen == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // Declared before any device change, so every return below restores the state.
    DeviceStateSaver saved(device);
    GITextureRect area, border;
    ComputeGITextureLayout(texture->GetDataWidth(), texture->GetDataHeight(), float(screen->GetWidth()), float(screen->GetHeight()), area, border);
    if (area.width <= 0 || area.height <= 0)
        return;
    Matrix4x4f ortho;
    // Maps the unit square to the whole viewport, so placing and sizing a layer is done by the
    // viewport alone.
    ortho.SetOrtho(0, 1, 0, 1, -1, 1);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    Material* frame = FindDebugMaterial(kColorShader);
    const uint32_t* frameChannels = nullptr;
    if (frame != nullptr)
    {
        // The border rectangle is filled completely; the texture drawn over it next leaves only
        // the rim visible.
        device.SetViewport(RectInt(border.x, border.y, border.width, border.height));
        frame->SetColor(Names().color, kBorderColor);
        frameChannels = SetPassZero(*frame);
        if (frameChannels != nullptr)
            DrawUnitQuad(device, frameChannels);
    }
    Material* flat = frameChannels != nullptr ? FindDebugMaterial(kTextureShader) : nullptr;
    const uint32_t* flatChannels = nullptr;
    if (flat != nullptr)
    {
        const bool gamma = GetActiveColorSpace() != 1;
        // Types 2 and 3 replace this decode and ask for conversion to linear only in gamma colour
        // space; other types keep these values and are not converted.
        ColorRGBAf decode(-1, 1, 0, 0);
        float convert = 0.0f;
        if (textureType == 2)
            decode = ColorRGBAf(97, 1, 0, 0), convert = gamma ? 1.0f : 0.0f;
        else if (textureType == 3)
            decode = ColorRGBAf(5, 1, 0, 0), convert = gamma ? 1.0f : 0.0f;
        flat->SetTexture(Names().mainTex, texture);
        flat->SetFloat(Names().staticUV1, 0.0f);
        // Set as given: the decode values are not a colour to linearise.
        flat->SetColorComponent(Names().decodeHDR, 0, decode.r);
        flat->SetColorComponent(Names().decodeHDR, 1, decode.g);
        flat->SetColorComponent(Names().decodeHDR, 2, decode.b);
        flat->SetColorComponent(Names().decodeHDR, 3, decode.a);
        flat->SetFloat(Names().convertToLinear, convert);
        SetLightmapScaleOffset(Vector4f(1, 1, 0, 0));
        flatChannels = SetPassZero(*flat);
        device.SetViewport(RectInt(area.x, area.y, area.width, area.height));
        if (flatChannels != nullptr)
            DrawUnitQuad(device, flatChannels);
    }
    MeshRenderer* meshRenderer = renderer != nullptr ? dynamic_cast<MeshRenderer*>(renderer) : nullptr;
    const LightmapSettings* settings = GetLightmapSettings();
    // Null for anything but a mesh renderer present in the mapping, in which case the texture is
    // shown without a layout.
    const EnlightenRendererInformation* record =
        meshRenderer != nullptr && settings != nullptr ? settings->GetEnlightenSceneMapping().GetRenderer(meshRenderer->GetInstanceID()) : nullptr;
    Material* layout = flatChannels != nullptr && record != nullptr ? FindDebugMaterial(kLayoutShader) : nullptr;
    if (layout != nullptr)
    {
        // Refreshed before the mesh is read; the mesh may still be null and is tested below.
        meshRenderer->UpdateCachedMesh();
        Mesh* mesh = meshRenderer->GetCachedMesh();
        layout->SetColor(Names().color, kLayoutColor);
        layout->SetFloat(Names().staticUV1, 0.0f);
        // Replaces the identity scale and offset used for the texture with the renderer's
        // placement within its system. The viewport is still the texture's, so the wireframe lines
        // up with the texels.
        SetLightmapScaleOffset(record->dynamicLightmapSTInSystem);
        const uint32_t* channels = SetPassZero(*layout);
        if (mesh != nullptr && channels != nullptr)
        {
            // Saved by hand because DeviceStateSaver does not cover it.
            const bool wire = device.GetWireframe();
            device.SetWireframe(true);
            RenderNodeQueue queue(kMemTempAlloc);
            const int32_t node = AddMeshRenderNode(queue, *mesh, Matrix4x4f::identity);
            // One node serves all material slots, each drawing its own subset. A negative node
            // means none was added, so both the loop and the release are skipped.
            for (int32_t slot = 0; node >= 0 && slot < meshRenderer->GetMaterialCount(); ++slot)
                DrawMeshNode(queue.GetNodes(), uint32_t(node), *channels, meshRenderer->GetSubsetIndex(slot));
            if (node >= 0)
                ReleaseMeshNode(queue, uint32_t(node));
            device.SetWireframe(wire);
        }
    }
}

void UpdateGIDebugView(GIDebugView& view, EnlightenRuntimeManager& manager)
{
    if (view.cycling != 0 && view.cyclingPaused == 0)
    {
        const TimeManager* time = GetTimeManager();
        const double now = time != nullptr ? time->GetRealtime() : 0.0;
        if (now > view.nextSwitchTime)
        {
            // Counted from the present time, so a long stall causes one step and not several: at
            // time 30 with an interval of 5, the next switch comes after 35.
            view.nextSwitchTime = now + double(view.interval);
            CycleDebugView(view, manager);
        }
    }
    // Found again by ID on each call, after any cycling, so a destroyed renderer ends the drawing
    // and a newly chosen one shows at once.
    Renderer* renderer = view.renderer != kInstanceIDNone ? dynamic_cast<Renderer*>(FindLiveObject(view.renderer)) : nullptr;
    if (renderer == nullptr)
        return;
    // A zero guid is retried on every call, which picks up a system that loads after the target
    // was chosen.
    if (view.systemGuid == Hash128())
        view.systemGuid = SystemGuidOf(manager, view.renderer);
    // The guid seeds the hash, then the type and the matching version are mixed in. For type 2, an
    // albedo version going from 4 to 5 forces a new texture, while a change in the output version
    // does not.
    uint64_t a = view.systemGuid.u64[0], b = view.systemGuid.u64[1];
    SpookyHash::Hash128(&view.textureType, sizeof(view.textureType), &a, &b);
    uint32_t version = 0;
    if (view.textureType == 1 || view.textureType == 2)
        version = manager.GetAlbedoVersion();
    else if (view.textureType == 3 || view.textureType == 4 || view.textureType == 7)
        version = manager.GetOutputTextureVersion();
    SpookyHash::Hash128(&version, sizeof(version), &a, &b);
    const Hash128 content(a, b);
    if (content != view.contentHash)
    {
        // The view owns the texture made by the manager, so the old one is destroyed before its
        // pointer is overwritten.
        if (view.texture != nullptr)
            DestroyObject(view.texture);
        view.texture = manager.CreateGITexture(view.systemGuid, view.textureType);
        // Stored even when no texture was made, so a type that gives none is not attempted again
        // until the content changes.
        view.contentHash = content;
    }
    if (view.texture == nullptr)
        return;
    // The view's filter applies only while drawing; the texture's own mode is put back at the end.
    const int32_t filter = view.texture->GetSettings().m_FilterMode;
    view.texture->SetFilterMode(view.filterMode);
    DrawGIBounds(renderer->GetWorldAABB().m_Center, renderer->GetWorldAABB().m_Extent);
    DrawGITexture(view.texture, renderer, view.textureType);
    view.texture->SetFilterMode(filter);
}

// Does nothing unless the view and the manager both exist and the player is in play mode.
void DrawGIDebugViewForCamera()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (s_DebugView == nullptr || manager == nullptr || !IsPlaying())
        return;
    UpdateGIDebugView(*s_DebugView, *manager);
}
