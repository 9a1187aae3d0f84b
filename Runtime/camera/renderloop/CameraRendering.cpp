/*
 * Renders cameras, either from the registry's lists as part of the frame or singly through
 * StandaloneRender, which puts the surrounding device state back afterwards. Both ways cull first
 * and hand the result to RenderCamera, which builds a shared scene and a camera state from it,
 * draws depth textures, chooses where the picture goes, runs the render loop and then the
 * callbacks, overlays and image filters. Script can run between these steps and destroy the
 * camera, so cameras are remembered by instance ID and looked up again. The current camera, the
 * global shader state and the active render target are shared by all of it.
 */
#include "Runtime/camera/renderloop/CameraRendering.h"

#include <algorithm>
#include <optional>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/CameraEffects.h"
#include "Runtime/camera/camera/CameraShaderParameters.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/probes/ReflectionProbeUpdates.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/DepthNormalsTexture.h"
#include "Runtime/camera/renderloop/DepthPass.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/IntermediateRenderers.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/camera/renderloop/Skybox.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/shadows/ForwardShadows.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
// The canvas preparation hooks of the player loop, and the camera type
// whose standalone renders skip them.
const int kPlayerLoopCanvasHookFirst = 99;
const int kPlayerLoopCanvasHookSecond = 100;
const int32_t kCameraTypeSkipsStandaloneHooks = 4;

// Built-in keyword indices of the global keyword set.
enum
{
    kKeywordSoftParticlesOn = 20,
    kKeywordHDROn = 21,
};

BehaviourList& RenderObjectListeners()
{
    // Built on the first call, so a listener may register before anything else in the renderer has
    // been set up.
    static BehaviourList listeners;
    return listeners;
}

Camera* Resolve(InstanceID id)
{
    // Gives null for the none ID, for an object that no longer exists and for an ID that belongs
    // to something other than a camera. The registry's lists may therefore hold IDs of destroyed
    // cameras, and their walks simply pass over them.
    Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(TypeOf<Camera>()) ? static_cast<Camera*>(object) : nullptr;
}

void Erase(dynamic_array<InstanceID>& list, InstanceID id)
{
    // Compacts the list in place and keeps the order of what stays. Erasing 5 from [5, 7, 5, 9]
    // moves 7 and 9 to the front and cuts the list to 2 entries, so duplicates go as well; an
    // absent ID changes nothing.
    size_t write = 0;
    for (size_t read = 0; read < list.size(); ++read)
        if (list[read] != id)
            list[write++] = list[read];
    list.resize_initialized(write);
}

bool IsActiveAndEnabled(const Camera& camera)
{
    return camera.IsActive() && camera.GetEnabled();
}

void SendCameraMessage(Camera& camera, const MessageRecord& message)
{
    // Messages travel through the game object, so a camera without one is passed over. The message
    // carries empty data.
    if (camera.GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    camera.DispatchMessage(message, data);
}

RenderNodeSources SourcesOf(const CameraCullingData& culling)
{
    // The index and fade pointers are borrowed from the culling data, not copied. It has to stay
    // alive, with its arrays unresized, for as long as the sources are read.
    RenderNodeSources sources;
    for (int i = 0; i < kSceneCullingListCount && i < kRenderNodeSourceListCount; ++i)
    {
        sources.lists[i].nodes = culling.lists[i].nodes;
        sources.lists[i].indices = culling.visible[i].indices.data();
        // A negative count becomes 0; cast straight to size_t, -1 would turn into an enormous
        // length.
        sources.lists[i].count = culling.visible[i].count > 0 ? size_t(culling.visible[i].count) : 0;
    }
    sources.lodFades = culling.lodFades.data();
    sources.lodFadeCount = culling.lodFades.size();
    return sources;
}

void CopyRect(const RectInt& rect, int32_t out[4])
{
    out[0] = rect.x;
    out[1] = rect.y;
    out[2] = rect.width;
    out[3] = rect.height;
}

RenderLoopCameraState CameraStateOf(const Camera& camera, const CameraCullingData& culling)
{
    // A copy of the camera's settings for one render. PrepareImageFilters may later change the
    // viewport in this copy without touching the camera.
    RenderLoopCameraState state;
    state.worldToCamera = camera.GetWorldToCameraMatrix();
    state.projection = camera.GetProjectionMatrix();
    state.position = camera.GetPosition();
    CopyRect(camera.GetScreenViewportRect(), state.viewport);
    state.orthographic = camera.GetOrthographic();
    state.transparencySortMode = camera.GetTransparencySortMode();
    state.replacementShader = culling.replacementShader;
    state.replacementTag = culling.replacementTag;
    state.clearFlags = int32_t(camera.GetClearFlags());
    state.backgroundColor = camera.GetBackgroundColor();
    if (Material* skybox = GetSkyboxMaterial(camera))
    {
        state.skyboxMaterial = skybox->GetInstanceID();
        state.hasSkyboxMaterial = true;
    }
    state.nearClip = camera.GetNear();
    state.farClip = camera.GetFar();
    if (!state.orthographic)
        state.skyboxProjection = camera.GetSkyboxProjectionMatrix(camera.GetNear() * 0.01f);
    state.renderingPath = culling.renderingPath;
    return state;
}

void ReleaseSnapshot(SharedRendererScene* scene)
{
    // Has the plain function signature that RenderCamera registers as the scene release function.
    ReleaseSharedRendererScene(scene);
}

// Makes what the camera draws into current: its target texture (made on
// first use), else its target buffers, else the back buffer.
void ActivateCameraTarget(const Camera& camera)
{
    // The viewport is left alone here; SetupRender sets it itself once the target is active,
    // because a camera may cover just part of its target.
    const uint32_t flags = RenderTexture::kFlagDontSetViewport;
    if (RenderTexture* target = camera.GetTargetTexture())
    {
        RenderTexture::SetActive(target, 0, 0, 0, flags);
        return;
    }
    RenderSurfaceHandle first = camera.GetTargetColorBuffer(0);
    // The first colour buffer decides for the whole set: if it is missing or is the back buffer,
    // the other buffers are not looked at.
    if (first == nullptr || first->backBuffer != 0)
    {
        RenderTexture::SetActive(nullptr, 0, 0, 0, flags);
        return;
    }
    RenderSurfaceHandle colors[kMaxSupportedRenderTargets] = {};
    RenderTexture* owners[kMaxSupportedRenderTargets] = {};
    // Keeps the count within the two arrays and at least 1, so a camera reporting 0 buffers still
    // binds its first one, which was found above.
    const int count = std::clamp(camera.GetTargetBufferCount(), 1, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        colors[i] = camera.GetTargetColorBuffer(i);
        owners[i] = camera.GetTargetBufferOwner(i);
    }
    RenderTexture::SetActiveSurfaces(count, colors, camera.GetTargetDepthBuffer(), owners, 0, 0, 0, flags);
}

// Where a render with image filters draws: the filters' first texture
// (of the camera's pixel size) unless the camera keeps its old content on
// the back buffer, in which case it draws there directly.
struct CameraFilterTargets
{
    ImageFilters* filters = nullptr;
    RenderTexture* intermediate = nullptr;
    // Set when the picture has to pass through a texture even if no filter is present, as on the
    // deferred paths.
    bool needsIntermediate = false;
    // Set when the scene goes straight to the back buffer and the filters take over from there;
    // intermediate is then null.
    bool directToTarget = false;
    bool hdr = false;
};

// The HDR decision, whether multisampling applies and with how many
// samples, for the camera's path and the current quality level.
struct CameraSampling
{
    bool hdr = false;
    bool multisampling = false;
    int sampleCount = 1;
};

} // namespace

bool DeviceRendersHDROnPath(int32_t path)
{
    // ARGBHalf is the device's HDR render texture format.
    constexpr int kHDRFormat = 2;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Path 3 needs more than the texture format: it also asks for HDR support on several render
    // targets at once.
    return caps.supportsRenderTextureFormat[kHDRFormat] != 0 && (path != 3 || caps.hasHDRMultipleRenderTargets);
}

namespace
{
CameraSampling DecideCameraSampling(const Camera& camera, int32_t path)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const QualitySettings* quality = GetQualitySettings();
    // Without quality settings the render counts as not antialiased.
    const int antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    const bool deferred = path == 2 || path == 3;
    CameraSampling sampling;
    // On the non-deferred paths HDR gives way to antialiasing. With a quality level of 4 samples,
    // a forward camera that asks for HDR gets hdr false, while a deferred one can still have it
    // because the sample count does not apply there.
    sampling.hdr = camera.GetHDR() && DeviceRendersHDROnPath(path) && (antiAliasing == 0 || deferred);
    sampling.multisampling = caps.hasMultisampledRenderTargets && antiAliasing >= 2 && !caps.hasMultisampleResolveRestriction;
    if (!deferred && caps.hasMultisampledRenderTargets)
    {
        // A target texture's own sample count wins over the quality level. At a quality of 4, a
        // camera drawing into a texture with 1 sample gets 1 and a camera on the screen gets 4.
        // Deferred paths keep the default of 1.
        if (const RenderTexture* target = camera.GetTargetTexture())
            sampling.sampleCount = std::max(target->GetAntiAliasing(), 1);
        else if (antiAliasing > 1)
            sampling.sampleCount = antiAliasing;
    }
    return sampling;
}

void SetHDRKeyword(bool on)
{
    if (GlobalShaderState* global = GetGlobalShaderState())
    {
        // Written in both directions because the keyword set is global: without the disable, an
        // HDR camera would leave the keyword on for the next camera.
        if (on)
            global->GetKeywords().Enable(kKeywordHDROn);
        else
            global->GetKeywords().Disable(kKeywordHDROn);
    }
}

CameraFilterTargets PrepareImageFilters(Camera& camera, RenderLoopCameraState& state)
{
    // Decides on HDR and on the texture the scene is drawn into. Returning with a null
    // intermediate means that the camera's own target is used and state.viewport is unchanged.
    CameraFilterTargets targets;
    const CameraSampling sampling = DecideCameraSampling(camera, state.renderingPath);
    // Done before looking for filters, since the HDR flag and keyword matter to a camera without
    // filters too.
    camera.SetUsingHDR(sampling.hdr);
    SetHDRKeyword(sampling.hdr);
    targets.hdr = sampling.hdr;
    targets.filters = FindCameraImageFilters(camera);
    if (targets.filters == nullptr)
        return targets;
    ImageFilters& filters = *targets.filters;
    // Deferred paths draw through a texture regardless of filters. With multisampling it takes at
    // least one filter and a device able to sample such surfaces; otherwise just the filters that
    // run after the opaque objects call for it, as they need the picture halfway through.
    if (state.renderingPath == 2 || state.renderingPath == 3)
        targets.needsIntermediate = true;
    else if (sampling.multisampling)
        targets.needsIntermediate = GetGraphicsCaps().canSampleMultisampledSurfaces && !filters.IsEmpty();
    else
        targets.needsIntermediate = !filters.GetAfterOpaqueFilters().empty();
    if (filters.IsEmpty() && !targets.needsIntermediate)
        return targets;
    filters.Prepare(targets.needsIntermediate, sampling.hdr, sampling.sampleCount);
    RenderSurfaceHandle first = camera.GetTargetColorBuffer(0);
    // Drawing directly needs all of this at once: no texture required, no target texture, the back
    // buffer as destination, and either multisampling or clear flags 3 or 4. A forward camera on
    // the screen with clear flags 4 and no after-opaque filters is such a case.
    targets.directToTarget = !targets.needsIntermediate && camera.GetTargetTexture() == nullptr && (first == nullptr || first->backBuffer != 0) &&
                             (sampling.multisampling || state.clearFlags == 3 || state.clearFlags == 4);
    if (targets.directToTarget || filters.GetFirstTarget() == nullptr)
        return targets;
    targets.intermediate = filters.GetFirstTarget();
    // A camera that keeps its target texture's content starts from it.
    if ((state.clearFlags == 3 || state.clearFlags == 4) && camera.GetTargetTexture() != nullptr)
        BlitCopy(camera.GetTargetTexture(), targets.intermediate);
    // The texture holds just the camera's own rectangle, so drawing starts at its corner. A camera
    // at (100, 50) on the screen draws from (0, 0) here, with the texture's width and height.
    state.viewport[0] = state.viewport[1] = 0;
    state.viewport[2] = targets.intermediate->GetDataWidth();
    state.viewport[3] = targets.intermediate->GetDataHeight();
    return targets;
}

// The render's target, viewport and matrices.
void SetupRender(const Camera& camera, const RenderLoopCameraState& state, RenderTexture* intermediate, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // Without this flag the active target and viewport stay as the caller left them, and just the
    // matrices are set.
    if ((flags & kCameraRenderSetTarget) != 0)
    {
        if (intermediate != nullptr)
            RenderTexture::SetActive(intermediate, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
        else
            ActivateCameraTarget(camera);
        // Has to follow the activation above, which is told not to set a viewport.
        device.SetViewport(RectInt(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]));
    }
    SetCameraMatrices(state);
}

// While the pre-render callbacks run the camera is hidden (hide flag 0x40)
// and the renderer registry counts as rendering, so renderers enabled there
// are refused rather than joining a scene that is already culled. The flag
// goes back to what it was, on a camera the callbacks left alive.
struct PreRenderCallbackScope
{
    static constexpr uint32_t kHiddenWhileRendering = 0x40;
    explicit PreRenderCallbackScope(Camera& camera)
        : m_Camera(camera.GetInstanceID()), m_WasHidden((camera.GetHideFlags() & kHiddenWhileRendering) != 0)
    {
        GetRendererRegistry().BeginRender();
        camera.SetHideFlags(camera.GetHideFlags() | kHiddenWhileRendering);
    }
    ~PreRenderCallbackScope()
    {
        // Just the one bit is put back, so other hide flags changed by a callback survive. Flags
        // of 0x01 become 0x41 during the callbacks; if a callback adds 0x08, 0x49 goes back to
        // 0x09.
        if (Camera* camera = Resolve(m_Camera))
            camera->SetHideFlags(m_WasHidden ? camera->GetHideFlags() | kHiddenWhileRendering : camera->GetHideFlags() & ~kHiddenWhileRendering);
        // Runs whether or not the camera survived, to balance the BeginRender of the constructor.
        GetRendererRegistry().EndRender();
    }
    PreRenderCallbackScope(const PreRenderCallbackScope&) = delete;
    PreRenderCallbackScope& operator=(const PreRenderCallbackScope&) = delete;
    InstanceID m_Camera;
    bool m_WasHidden;
};

// The depth textures of the render in progress, returned to the pool when
// the render ends.
struct CameraDepthTextures
{
    CameraDepthTextures() = default;
    CameraDepthTextures(const CameraDepthTextures&) = delete;
    CameraDepthTextures& operator=(const CameraDepthTextures&) = delete;
    ~CameraDepthTextures() { Release(); }
    void Release()
    {
        // Walks the addresses of the two fields so that each can be set to null after its return.
        // A second call, such as the destructor's after an explicit Release, finds nothing to give
        // back.
        for (RenderTexture** texture : {&depth, &depthNormals})
        {
            if (*texture != nullptr)
                if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
                    pool->ReleaseTemporary(*texture);
            *texture = nullptr;
        }
    }
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
};

// The camera's depth texture, when its depth texture mode asks for one:
// the opaque objects' depth drawn with their shadow-caster passes into a
// temporary of the camera's pixel size, published as "_CameraDepthTexture"
// and "_LastCameraDepthTexture". Soft particles read it in perspective views.
// Then its depth-normals texture, when the mode asks for that too.
void RenderDepthTextures(Camera& camera, const CameraCullingData& culling, SharedRendererScene* scene, const RenderLoopCameraState& state,
                         CameraDepthTextures& textures)
{
    GlobalShaderState* global = GetGlobalShaderState();
    if (global == nullptr)
        return;
    ShaderKeywordSet& keywords = global->GetKeywords();
    // Switched off first because the keyword is global and may still be on from the previous
    // camera. The returns further down then leave it off unless this render turned it on.
    keywords.Disable(kKeywordSoftParticlesOn);
    const QualitySettings* quality = GetQualitySettings();
    const bool soft = !state.orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    const bool deferred = state.renderingPath == 2 || state.renderingPath == 3;
    // Deferred renders get the keyword straight away; other paths get it further down, once a
    // depth texture is known to be wanted.
    if (soft && deferred)
        keywords.Enable(kKeywordSoftParticlesOn);
    // Other bits of the mode, such as motion vectors, are dropped here, so that a camera asking
    // for those alone does not get a depth texture.
    int32_t wanted = camera.GetDepthTextureMode() & (kDepthTextureDepth | kDepthTextureDepthNormals);
    // Deferred paths always need the depth (no device here reads the depth
    // buffer directly) and write normals into their own buffers.
    if (deferred)
        wanted = (wanted | kDepthTextureDepth) & ~kDepthTextureDepthNormals;
    // A shadowed directional light resolved into screen space reads each
    // pixel's position from the depth texture.
    if (!deferred && state.replacementShader == nullptr && culling.activeLights != nullptr && culling.activeLights->directionalShadows &&
        ScreenSpaceShadowsWanted())
        wanted |= kDepthTextureDepth;
    // These returns come before any target is changed, so the caller's active target is still in
    // place.
    if (wanted == 0 || !GetGraphicsCaps().supportsDepthTextures || !camera.IsValidToRender())
        return;
    if (soft && (wanted & kDepthTextureDepth) != 0)
        keywords.Enable(kKeywordSoftParticlesOn);
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr || scene == nullptr)
        return;
    textures.Release();
    const Rectf rect = camera.GetPixelRect();
    RenderTexture* depth = (wanted & kDepthTextureDepth) != 0 ? pool->GetTemporary(int(rect.width), int(rect.height), 2, 1, 0, 0, 0, 1) : nullptr;
    if (depth != nullptr)
    {
        // Stored before the activation is tried, so that the texture goes back to the pool even if
        // that fails and nothing is drawn.
        textures.depth = depth;
        depth->SetName("Camera DepthTexture");
        depth->SetFilterMode(0);
    }
    if (depth != nullptr && RenderTexture::SetActive(depth))
    {
        GfxDevice& device = GetGfxDevice();
        // Pixels that no object covers keep the cleared depth of 1.
        GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0, nullptr);
        // This pass runs before SetupRender, so it has to set the camera's matrices and shader
        // parameters for itself.
        SetCameraMatrices(state);
        SetupCameraShaderParameters(camera);
        ExecuteCommandBufferEvent(&camera.GetCommandBuffers(), kCameraEventBeforeDepthTexture);
        // The pass draws with a copy of the global state, whereas the finished texture is
        // published in the global state itself.
        GlobalShaderState passState(*global);
        RenderDepthPassOverScene(scene->renderNodeQueue, state.worldToCamera, culling.replacementShader, culling.replacementTag, passState);
        global->GetProperties().SetTexture(CameraPropertyNames::kCameraDepthTexture, depth);
        global->GetProperties().SetTexture(CameraPropertyNames::kLastCameraDepthTexture, depth);
        // Runs after the texture is published, so command buffers on this event can already read
        // it by name.
        ExecuteCommandBufferEvent(&camera.GetCommandBuffers(), kCameraEventAfterDepthTexture);
    }
    // Does not depend on the depth texture: it is still made when that one was not wanted or could
    // not be obtained.
    if ((wanted & kDepthTextureDepthNormals) != 0)
        if (Shader* shader = GetDepthNormalsShader())
            textures.depthNormals = RenderDepthNormalsTexture(camera, state, scene->renderNodeQueue, *shader, *pool, *global);
    // What the camera draws next goes to its own target again.
    ActivateCameraTarget(camera);
}

struct RendererRegistryRenderScope
{
    // RenderCamera returns from many places, and the destructor closes the render on each of them.
    // PreRenderCallbackScope opens a second one inside it, so the registry sees nested pairs.
    RendererRegistryRenderScope() { GetRendererRegistry().BeginRender(); }
    ~RendererRegistryRenderScope() { GetRendererRegistry().EndRender(); }
    RendererRegistryRenderScope(const RendererRegistryRenderScope&) = delete;
    RendererRegistryRenderScope& operator=(const RendererRegistryRenderScope&) = delete;
};

// Held by instance ID: a script callback may destroy the camera mid-render.
struct RenderingGuard
{
    // While the flag is up, RenderCamera refuses a second render of the same camera, for instance
    // from one of its own callbacks.
    explicit RenderingGuard(Camera& camera) : m_Camera(camera.GetInstanceID()) { camera.SetIsRendering(true); }
    ~RenderingGuard()
    {
        if (Camera* camera = Resolve(m_Camera))
            camera->SetIsRendering(false);
    }
    InstanceID m_Camera;
};
} // namespace

void StandaloneSetup(const Camera& camera, uint32_t flags)
{
    // Sets up drawing for a camera without running its render loop. Just the matrices and viewport
    // are filled in; the other fields of the state keep their defaults.
    RenderLoopCameraState state;
    state.worldToCamera = camera.GetWorldToCameraMatrix();
    state.projection = camera.GetProjectionMatrix();
    CopyRect(camera.GetScreenViewportRect(), state.viewport);
    // The current target is the one RenderCamera stored, which may be a filter texture. If it is
    // null, SetupRender falls back to the camera's own target.
    SetupRender(camera, state, camera.GetCurrentTarget(), flags);
    SetupCameraShaderParameters(camera);
    SetupCameraBillboardParameters(camera);
}

void FireManagedCameraCallback(Camera& camera, CameraScriptCallback which)
{
    if (!IsScriptingInitialized())
        return;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Anything other than pre-cull and pre-render is taken as post-render, so a new callback kind
    // needs a case of its own here.
    ScriptingMethodPtr method = which == CameraScriptCallback::kPreCull     ? core.cameraFireOnPreCull
                                : which == CameraScriptCallback::kPreRender ? core.cameraFireOnPreRender
                                                                            : core.cameraFireOnPostRender;
    // An engine image without the camera class leaves these out.
    if (method == nullptr)
        return;
    // The script method receives the camera through its managed wrapper; without one there is
    // nothing to pass, and the call is dropped.
    ScriptingObjectPtr wrapper = GetManagedWrapper(&camera);
    if (wrapper == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.AddObject(wrapper);
    invocation.contextInstanceID = camera.GetInstanceID();
    invocation.Invoke();
}

void RenderCamera(Camera& camera, CameraCullingData& culling, uint32_t flags)
{
    // Draws one camera from a finished culling result. Wherever outside code may have run, the
    // later steps test whether the ID still leads to this same address before they touch the
    // camera again; comparing the address does not read the object. The culling data must stay
    // alive throughout, since the scene is built from pointers into it.
    if (!camera.IsValidToRender() || !culling.valid || !IsGfxDeviceCreated())
        return;
    if (camera.IsRendering())
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) if "
                            "you wish to do this.",
                            camera.GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // A frame begun here is not ended here. StandaloneRender begins its own beforehand, so that it
    // knows whether it has to end it.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Taken while the camera is certainly alive; the checks below depend on it.
    const InstanceID self = camera.GetInstanceID();
    RenderingGuard guard(camera);
    // Render nodes point at renderers: one removed by a callback of this
    // render keeps its registry node (without it) until the render is over.
    RendererRegistryRenderScope registryScope;
    GetCameraRegistry().SetCurrentCamera(&camera);
    GetGlobalCallbacks().cameraEvent.Invoke();
    if (FindObjectByInstanceID(self) != &camera)
        return;
    if ((flags & kCameraRenderSkipScriptCallbacks) == 0)
    {
        // Declared outside the inner block so that the answer outlives the callback scope. The
        // block closes the scope, which restores the hide flag, before the render goes on.
        bool alive = false;
        {
            PreRenderCallbackScope callbacks(camera);
            SendCameraMessage(camera, Messages::kOnPreRender);
            // A handler may have destroyed the camera.
            if (FindObjectByInstanceID(self) == &camera)
                FireManagedCameraCallback(camera, CameraScriptCallback::kPreRender);
            alive = FindObjectByInstanceID(self) == &camera;
        }
        if (!alive)
            return;
    }
    // Asked a second time because a handler may have changed the camera since the check at the
    // top.
    if (!camera.IsValidToRender())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.", self);
        return;
    }
    // Registered before a scene can be created, so a release function is in place by the time one
    // exists.
    SetSharedRendererSceneRelease(&ReleaseSnapshot);
    SharedRendererScene* scene = GetOrCreateSharedRendererScene(culling.snapshot, SourcesOf(culling), culling.activeLights, culling.renderingPath);
    // Read after the pre-render callbacks, so changes they made to the matrices, clear flags or
    // background count for this render. The culling result is older and does not reflect them.
    RenderLoopCameraState state = CameraStateOf(camera, culling);
    // Lives until the function returns, so the loop, the filters and the last command buffers can
    // all still read the depth textures.
    CameraDepthTextures depthTextures;
    RenderDepthTextures(camera, culling, scene, state, depthTextures);
    // Comes before SetupRender and the creation of the loop context because it may replace the
    // viewport in state, which both of them use.
    const CameraFilterTargets filterTargets = PrepareImageFilters(camera, state);
    SetupRender(camera, state, filterTargets.intermediate, flags);
    SetupCameraShaderParameters(camera);
    SetupCameraBillboardParameters(camera);
    CameraImageFilterStep filterStep;
    filterStep.filters = filterTargets.filters;
    filterStep.finalTarget = camera.GetTargetTexture();
    // Takes the camera's rectangle on its real target, not state.viewport, which may by now
    // describe the intermediate texture.
    CopyRect(camera.GetScreenViewportRect(), filterStep.pixelRect);
    filterStep.intermediate = filterTargets.needsIntermediate;
    filterStep.directToTarget = filterTargets.directToTarget;
    filterStep.hdr = filterTargets.hdr;
    CameraRenderLoop holder;
    // StandaloneSetup reads this, so a setup requested in the middle of the render binds the
    // texture the scene is being drawn into.
    camera.SetCurrentTarget(filterTargets.intermediate != nullptr ? filterTargets.intermediate : camera.GetTargetTexture());
    // The holder is a local variable, so the pointer has to be cleared again before this function
    // returns.
    camera.SetCurrentRenderLoop(&holder);
    holder.imageFilters = filterTargets.filters != nullptr ? &filterStep : nullptr;
    // If there is no scene or no context, just the drawing is skipped; the post-render callbacks
    // and the whole clean-up below still run.
    if (camera.IsValidToRender() && scene != nullptr && RenderLoopContext::Create(state, scene, holder) != nullptr)
    {
        holder.context->commandBuffers = &camera.GetCommandBuffers();
        DoRenderLoop(holder);
    }
    if ((flags & kCameraRenderSkipScriptCallbacks) == 0)
    {
        camera.InvokePostRenderCallbacks();
        if (FindObjectByInstanceID(self) == &camera)
            SendCameraMessage(camera, Messages::kOnPostRender);
        if (FindObjectByInstanceID(self) == &camera)
            FireManagedCameraCallback(camera, CameraScriptCallback::kPostRender);
    }
    // Realtime GI hears of every render of an enabled camera (or one
    // rendered even though disabled).
    if (FindObjectByInstanceID(self) == &camera && ((flags & kCameraRenderEvenIfDisabled) != 0 || camera.GetEnabled()) && IsRealtimeGIRunning())
        NotifyRealtimeGICameraRendered();
    // The loops may have changed the winding; materials and shaders changed
    // during the render are brought up to date before the next one.
    device.SetUserBackfaceMode(false);
    Shader::ProcessPendingUpdates();
    // A replacement-shader render skips halos, flares and the listeners.
    const bool drawsOverlays = FindObjectByInstanceID(self) == &camera && ((flags & kCameraRenderEvenIfDisabled) != 0 || camera.GetEnabled());
    if (drawsOverlays && culling.replacementShader == nullptr)
    {
        RenderHalosAndFlares(camera, culling);
        InvokeRenderObjectListeners();
        DrawGIDebugViewForCamera();
    }
    // The image filters write the picture into the camera's own target; a
    // camera its callbacks destroyed took its filters with it.
    const bool alive = FindObjectByInstanceID(self) == &camera;
    // Worked out anew rather than taken from drawsOverlays, because a listener may have disabled
    // or destroyed the camera in the meantime.
    const bool finishes = alive && ((flags & kCameraRenderEvenIfDisabled) != 0 || camera.GetEnabled());
    if (finishes)
        ExecuteCommandBufferEvent(&camera.GetCommandBuffers(), kCameraEventBeforeImageEffects);
    if (filterTargets.filters != nullptr && alive)
    {
        if (finishes)
        {
            // Read again because a callback may have given the camera another target texture since
            // the step was filled in.
            filterStep.finalTarget = camera.GetTargetTexture();
            RenderImageFilters(filterStep, false);
        }
        // Also reached when the camera was disabled during the render: the filters then do not
        // run, but their textures are still given back.
        filterTargets.filters->ReleaseTargets();
    }
    // A filter may have destroyed the camera.
    if (finishes && FindObjectByInstanceID(self) == &camera)
        ExecuteCommandBufferEvent(&camera.GetCommandBuffers(), kCameraEventAfterImageEffects);
    if (FindObjectByInstanceID(self) == &camera)
        camera.SetCurrentTarget(camera.GetTargetTexture());
    // A listener or a filter may have destroyed the camera.
    if (finishes && (flags & kCameraRenderSkipScriptCallbacks) == 0 && FindObjectByInstanceID(self) == &camera)
        RenderCameraGUILayer(camera);
    if (finishes && FindObjectByInstanceID(self) == &camera)
        ExecuteCommandBufferEvent(&camera.GetCommandBuffers(), kCameraEventAfterEverything);
    // The per-frame data of the render: the loop context and its scene
    // reference, what the command buffers acquired, the shadow cache.
    holder.EndFrame();
    if (FindObjectByInstanceID(self) == &camera)
    {
        camera.SetCurrentRenderLoop(nullptr);
        camera.ClearPerFrameData();
        // What was queued for this render was drawn (the nodes hold their own references).
        ClearCameraIntermediateRenderers(camera);
    }
}

// The device state a render from script saves and puts back, so drawing
// that was going on around it carries on as before.
struct CameraRenderOldState
{
    CameraRenderOldState()
    {
        GfxDevice& device = GetGfxDevice();
        viewport = device.GetViewport();
        scissor = device.GetScissorRect();
        scissorEnabled = device.IsScissorEnabled();
        RenderTexture* active = RenderTexture::GetActive();
        // The texture and the camera are kept by ID, because the render in between may destroy
        // either; a pointer could be left dangling.
        activeTexture = active != nullptr ? active->GetInstanceID() : kInstanceIDNone;
        Camera* current = GetCameraRegistry().GetCurrentCamera();
        currentCamera = current != nullptr ? current->GetInstanceID() : kInstanceIDNone;
        world = device.GetWorldMatrix();
        view = device.GetViewMatrix();
        projection = device.GetProjectionMatrix();
        if (GlobalShaderState* global = GetGlobalShaderState())
            for (int i = 0; i < 2; ++i)
            {
                const int32_t index = global->GetProperties().FindPropertyIndex(DepthTextureName(i), kShaderPropTexture);
                // Remembers whether the name was set at all, so that Restore writes back just
                // values that were really read.
                hasDepthTexture[i] = index >= 0;
                if (index >= 0)
                    depthTextures[i] = *global->GetProperties().GetTextureValue(index);
            }
    }
    void Restore() const
    {
        GfxDevice& device = GetGfxDevice();
        Object* camera = currentCamera != kInstanceIDNone ? FindObjectByInstanceID(currentCamera) : nullptr;
        if (camera != nullptr && camera->IsDerivedFrom(TypeOf<Camera>()))
        {
            Camera& saved = *static_cast<Camera*>(camera);
            GetCameraRegistry().SetCurrentCamera(&saved);
            // The camera's parameters go first, so the saved viewport and matrices written below
            // have the last word over anything this sets.
            SetupCameraShaderParameters(saved);
        }
        Object* texture = activeTexture != kInstanceIDNone ? FindObjectByInstanceID(activeTexture) : nullptr;
        // If the saved texture no longer exists, the back buffer becomes active instead. The
        // viewport is left to the next call, which writes the saved one.
        RenderTexture::SetActive(texture != nullptr && texture->IsDerivedFrom(TypeOf<RenderTexture>()) ? static_cast<RenderTexture*>(texture) : nullptr,
                                 0, 0, 0, RenderTexture::kFlagDontSetViewport);
        device.SetViewport(viewport);
        if (scissorEnabled)
            device.SetScissorRect(scissor);
        else
            device.DisableScissor();
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        if (GlobalShaderState* global = GetGlobalShaderState())
            for (int i = 0; i < 2; ++i)
                if (hasDepthTexture[i])
                    global->GetProperties().SetTextureValue(DepthTextureName(i), depthTextures[i]);
    }
    static FastPropertyName DepthTextureName(int i)
    {
        // Used for both saving and restoring, so an index means the same texture in both arrays: 0
        // for depth, 1 for depth-normals.
        return i == 0 ? CameraPropertyNames::kCameraDepthTexture : CameraPropertyNames::kCameraDepthNormalsTexture;
    }

    RectInt viewport;
    RectInt scissor;
    bool scissorEnabled = false;
    InstanceID activeTexture = kInstanceIDNone;
    InstanceID currentCamera = kInstanceIDNone;
    Matrix4x4f world, view, projection;
    bool hasDepthTexture[2] = {false, false};
    TexturePropertyValue depthTextures[2];
};

// The state is captured on construction and put back by an explicit Restore; the destructor
// restores nothing.
SavedCameraRenderState::SavedCameraRenderState() : m_State(std::make_unique<CameraRenderOldState>()) {}
// Defined after CameraRenderOldState because unique_ptr needs the complete type to delete it.
SavedCameraRenderState::~SavedCameraRenderState() = default;
void SavedCameraRenderState::Restore() const
{
    m_State->Restore();
}

bool PrepareSceneForStandaloneRender(Camera& camera)
{
    // Returns false just when a setup callback destroyed the camera, in which case the caller must
    // not touch it any more.
    GetRendererRegistry().PrepareRenderersForRendering();
    // Canvases and whoever else draws for cameras get ready first, unless
    // the camera is of the kind that skips them.
    const InstanceID self = camera.GetInstanceID();
    if (camera.GetCameraType() != kCameraTypeSkipsStandaloneHooks)
    {
        CallPlayerLoopHook(kPlayerLoopCanvasHookFirst);
        CallPlayerLoopHook(kPlayerLoopCanvasHookSecond);
        GetGlobalCallbacks().cameraRenderingSetup.Invoke(camera);
        if (FindObjectByInstanceID(self) != &camera)
            return false;
    }
    return true;
}

bool StandaloneRender(Camera& camera, uint32_t flags, Shader* replacementShader, const char* replacementTag)
{
    // A false result means that nothing was culled or drawn: there is no device, or the camera was
    // lost during the preparation.
    if (!IsGfxDeviceCreated())
        return false;
    const InstanceID self = camera.GetInstanceID();
    if (!PrepareSceneForStandaloneRender(camera))
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool keepState = (flags & kCameraRenderStandaloneNoRestore) == 0;
    std::optional<CameraRenderOldState> saved;
    // Saved after the preparation hooks, so Restore returns to the state they left and not to the
    // one before them.
    if (keepState)
        saved.emplace();
    GetCameraRegistry().SetCurrentCamera(&camera);
    if (camera.IsImplicitAspect())
        camera.ResetAspect();
    CameraCullingData culling;
    culling.replacementShader = replacementShader;
    // A tag counts only together with a replacement shader. With no shader, or with a null or
    // empty tag, the ID is -1.
    culling.replacementTag = replacementShader != nullptr && replacementTag != nullptr && replacementTag[0] != 0 ? Lumicode::GetShaderTagID(replacementTag) : -1;
    // The force flag lets a disabled camera be culled, as kCameraRenderEvenIfDisabled does for the
    // drawing below. Script can thus render a camera that is switched off.
    camera.Cull(culling, kCullFlagForceEvenIfDisabled);
    // Remembered so that just a frame begun here is ended here. When script renders in the middle
    // of a running frame, that frame stays open for the drawing around it.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    // Culling may have led to script that destroyed the camera; the saved state and the frame
    // below are still dealt with.
    if (FindObjectByInstanceID(self) == &camera)
    {
        const TimeManager* time = GetTimeManager();
        camera.UpdateVelocity(time != nullptr ? time->GetActiveClock().inverseDeltaTime : 1.0f);
        // A replacement shader also turns the script callbacks off, and with the same flag the GUI
        // layer.
        RenderCamera(camera, culling, flags | kCameraRenderEvenIfDisabled | (replacementShader != nullptr ? kCameraRenderSkipScriptCallbacks : 0u));
    }
    if (saved)
        saved->Restore();
    if (beganFrame)
        device.EndFrame();
    return true;
}

void AddRenderObjectListener(BehaviourListNode& node)
{
    BehaviourList& listeners = RenderObjectListeners();
    // Adding a node twice keeps one entry, so the behaviour is called once for a camera and not
    // twice.
    if (!listeners.Contains(node))
        listeners.PushBack(node);
}

void InvokeRenderObjectListeners()
{
    // A listener that leaves (or makes others leave) never breaks the walk,
    // and the ones left keep their order.
    RenderObjectListeners().ForEachOwner([](Behaviour& owner) {
        // Owners that are not managed behaviours stay in the list but are not called.
        if (owner.IsDerivedFrom(TypeOf<ManagedBehaviour>()))
            static_cast<ManagedBehaviour&>(owner).CallOnRenderObject();
    });
}

CameraRegistry::CameraRegistry()
    : m_CurrentCamera(kInstanceIDNone), m_ScreenCameras(kMemRenderer), m_RenderTextureCameras(kMemRenderer), m_PendingAdds(kMemRenderer),
      m_PendingRemovals(kMemRenderer), m_IsRendering(false)
{
}

void CameraRegistry::Insert(dynamic_array<InstanceID>& list, Camera& camera)
{
    const float depth = camera.GetDepth();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const Camera* other = Resolve(list[i]);
        // Only a strictly greater depth stops the search, so cameras of equal depth keep the order
        // in which they were added. Adding depth 1 to depths [0, 1, 1, 3] stops at the 3 and puts
        // the new camera at index 3. Destroyed cameras are passed over.
        if (other != nullptr && other->GetDepth() > depth)
        {
            // Grows the list by one empty entry, then moves everything from i up by one place,
            // starting from the back so that nothing is overwritten before it has moved.
            list.push_back(kInstanceIDNone);
            std::move_backward(list.begin() + i, list.end() - 1, list.end());
            list[i] = camera.GetInstanceID();
            return;
        }
    }
    list.push_back(camera.GetInstanceID());
}

void CameraRegistry::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (m_IsRendering)
    {
        // The latest request wins: adding a camera cancels a removal that was waiting, and
        // RemoveCamera does the reverse. An ID is therefore not left in both pending lists.
        Erase(m_PendingRemovals, id);
        m_PendingAdds.push_back(id);
        return;
    }
    Erase(m_PendingAdds, id);
    Erase(m_PendingRemovals, id);
    // Taking the camera out of both lists first makes a repeated add a move. That is how a changed
    // depth or target texture takes effect, as Insert reads the depth just once.
    Erase(m_ScreenCameras, id);
    Erase(m_RenderTextureCameras, id);
    Insert(camera.GetTargetTexture() != nullptr ? m_RenderTextureCameras : m_ScreenCameras, camera);
}

void CameraRegistry::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    Erase(m_PendingAdds, id);
    Erase(m_PendingRemovals, id);
    if (m_IsRendering)
        m_PendingRemovals.push_back(id);
    else
    {
        Erase(m_ScreenCameras, id);
        Erase(m_RenderTextureCameras, id);
    }
    // The first screen camera, the one drawn earliest, takes over as current; with no screen
    // cameras there is none.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_ScreenCameras.empty() ? kInstanceIDNone : m_ScreenCameras[0];
}

void CameraRegistry::ApplyPendingChanges()
{
    // Must run with m_IsRendering already false, or AddCamera would put the cameras back into the
    // pending list. The copies are needed because AddCamera edits the pending lists during the
    // walk.
    dynamic_array<InstanceID> removals(m_PendingRemovals);
    m_PendingRemovals.clear();
    for (InstanceID id : removals)
    {
        Erase(m_ScreenCameras, id);
        Erase(m_RenderTextureCameras, id);
        // Tested after the ID has left the lists, so the replacement cannot be the camera being
        // removed.
        if (m_CurrentCamera == id)
            m_CurrentCamera = m_ScreenCameras.empty() ? kInstanceIDNone : m_ScreenCameras[0];
    }
    dynamic_array<InstanceID> adds(m_PendingAdds);
    m_PendingAdds.clear();
    for (InstanceID id : adds)
        if (Camera* camera = Resolve(id))
            AddCamera(*camera);
}

void CameraRegistry::RenderOne(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    SetCurrentCamera(&camera);
    CameraCullingData culling;
    if (IsActiveAndEnabled(camera))
        camera.Cull(culling);
    // Asked again after culling, so a camera switched off in the meantime is not drawn.
    if (IsActiveAndEnabled(camera))
    {
        const TimeManager* time = GetTimeManager();
        // The velocity comes from the inverse frame time; without a time manager the factor is 1.
        camera.UpdateVelocity(time != nullptr ? time->GetActiveClock().inverseDeltaTime : 1.0f);
        RenderCamera(camera, culling, kCameraRenderSetTarget);
    }
    // A camera that did not render drops what was queued for it all the same.
    if (Resolve(id) == &camera)
        ClearCameraIntermediateRenderers(camera);
}

void CameraRegistry::RenderOffscreenCameras()
{
    // From here on cameras added or removed by script are queued, which keeps the index below
    // valid.
    m_IsRendering = true;
    // Walked by index: additions made meanwhile wait in the pending list.
    for (size_t i = 0; i < m_RenderTextureCameras.size(); ++i)
        if (Camera* camera = Resolve(m_RenderTextureCameras[i]))
            RenderOne(*camera);
    // Still inside the guarded part, so cameras added or removed during the probe work are queued
    // like the others.
    RunPerFrameReflectionProbeWork();
    m_IsRendering = false;
    // The screen's cameras and whatever draws after them start from the back buffer.
    if (!m_RenderTextureCameras.empty() && IsGfxDeviceCreated())
        RenderTexture::SetActive(nullptr);
    ApplyPendingChanges();
}

void CameraRegistry::ClearAllIntermediateRenderersForBatchMode()
{
    // Clears what RenderOne would have cleared after drawing. Without this, the renderers queued
    // for cameras would pile up when no camera is rendered.
    GetRendererRegistry().RefreshDirtyBounds();
    for (const dynamic_array<InstanceID>* list : {&m_RenderTextureCameras, &m_ScreenCameras})
        for (InstanceID id : *list)
            if (Camera* camera = Resolve(id))
                ClearCameraIntermediateRenderers(*camera);
}

void CameraRegistry::OnRenderTextureReleased(RenderTexture* owner, RenderSurfaceBase* surface)
{
    // Both lists are told because a camera that draws into target buffers without having a target
    // texture is kept among the screen cameras.
    for (const dynamic_array<InstanceID>* list : {&m_ScreenCameras, &m_RenderTextureCameras})
        for (InstanceID id : *list)
            if (Camera* camera = Resolve(id))
                camera->OnRenderTextureReleased(owner, surface);
}

void CameraRegistry::UpdatePreviousFrameMatrices()
{
    // A first pass looks for an active camera that wants motion vectors; without one, the matrix
    // work for the renderers and cameras is saved altogether.
    bool motionVectors = false;
    for (const dynamic_array<InstanceID>* list : {&m_ScreenCameras, &m_RenderTextureCameras})
        for (InstanceID id : *list)
            if (Camera* camera = Resolve(id); camera != nullptr && IsActiveAndEnabled(*camera) &&
                                              (camera->GetDepthTextureMode() & kDepthTextureMotionVectors) != 0)
                motionVectors = true;
    if (!motionVectors)
        return;
    GetRendererRegistry().UpdatePreviousFrameMatrices();
    // Once one camera needs it, all of them store their matrices, including those that are
    // disabled or did not ask.
    for (const dynamic_array<InstanceID>* list : {&m_ScreenCameras, &m_RenderTextureCameras})
        for (InstanceID id : *list)
            if (Camera* camera = Resolve(id))
                camera->StorePreviousViewProjection();
}

void CameraRegistry::OnScreenSizeChanged()
{
    // Texture cameras are left out, and an aspect that was set explicitly is kept.
    for (InstanceID id : m_ScreenCameras)
        if (Camera* camera = Resolve(id); camera != nullptr && camera->IsImplicitAspect())
            camera->ResetAspect();
}

void CameraRegistry::OnRenderTextureDestroyed(RenderTexture* texture)
{
    // Walked over a copy: a camera that loses its texture moves to the screen list.
    const dynamic_array<InstanceID> cameras(m_RenderTextureCameras);
    for (InstanceID id : cameras)
        if (Camera* camera = Resolve(id))
            camera->OnRenderTextureDestroyed(texture);
}

void CameraRegistry::RenderDisplay(int32_t displayIndex)
{
    // Queues camera changes as RenderOffscreenCameras does; they are applied after the last camera
    // of this display.
    m_IsRendering = true;
    for (size_t i = 0; i < m_ScreenCameras.size(); ++i)
    {
        Camera* camera = Resolve(m_ScreenCameras[i]);
        // Only the displays the platform renders (display 0 here) draw their cameras.
        if (camera == nullptr || camera->GetTargetDisplay() != displayIndex || !NorvaIsDisplayRendered(displayIndex))
            continue;
        RenderOne(*camera);
        // RenderOne has closed its render scope by now, so renderer nodes kept for that render can
        // go before the next camera is culled.
        GetRendererRegistry().ProcessPendingRemovals();
    }
    m_IsRendering = false;
    ApplyPendingChanges();
}

Camera* CameraRegistry::GetCurrentCamera() const
{
    // Null when the current camera has been destroyed, even though its ID is still stored.
    return Resolve(m_CurrentCamera);
}

void CameraRegistry::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : kInstanceIDNone;
}

void CameraRegistry::GetCameras(dynamic_array<Camera*>& out) const
{
    // Whatever the array held is dropped. Screen cameras come first, then texture cameras, each
    // group in drawing order. The result is plain pointers, so it should not be kept across
    // anything that may destroy a camera.
    out.clear();
    for (const dynamic_array<InstanceID>* list : {&m_ScreenCameras, &m_RenderTextureCameras})
        for (InstanceID id : *list)
            if (Camera* camera = Resolve(id))
                out.push_back(camera);
}

void CameraRegistry::GetScreenCameras(dynamic_array<Camera*>& out) const
{
    out.clear();
    for (InstanceID id : m_ScreenCameras)
        if (Camera* camera = Resolve(id))
            out.push_back(camera);
}

void CameraRegistry::GetRenderTextureCameras(dynamic_array<Camera*>& out) const
{
    out.clear();
    for (InstanceID id : m_RenderTextureCameras)
        if (Camera* camera = Resolve(id))
            out.push_back(camera);
}

void CameraRegistry::Clear()
{
    // Gives the memory back as well as emptying the lists, since the registry is a function static
    // that otherwise holds it until the process ends.
    m_ScreenCameras.clear_and_free();
    m_RenderTextureCameras.clear_and_free();
    m_PendingAdds.clear_and_free();
    m_PendingRemovals.clear_and_free();
    m_CurrentCamera = kInstanceIDNone;
    m_IsRendering = false;
}

CameraRegistry& GetCameraRegistry()
{
    static CameraRegistry registry;
    return registry;
}

void RenderOffscreenCameras()
{
    GetCameraRegistry().RenderOffscreenCameras();
}

void RenderCamerasOfDisplay(int displayIndex)
{
    GetCameraRegistry().RenderDisplay(displayIndex);
}
