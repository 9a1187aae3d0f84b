#pragma once
// The registry of the cameras that render, in depth order, and the render
// of one camera from its culling results: script callbacks around it, the
// scene snapshot, the target's viewport and matrices, and the render-loop
// dispatcher.
#include <cstdint>
#include <memory>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class BehaviourListNode;
class Camera;
class RenderTexture;
class Shader;
struct CameraCullingData;
struct RenderSurfaceBase;

enum CameraRenderFlags : uint32_t
{
    kCameraRenderEvenIfDisabled = 0x01,
    kCameraRenderSetTarget = 0x04,
    // A render from script that leaves the device state as it ends.
    kCameraRenderStandaloneNoRestore = 0x10,
    kCameraRenderSkipScriptCallbacks = 0x40,
};

// The managed camera callbacks: NorvaEngine.Camera's static "FireOnPreCull",
// "FireOnPreRender" and "FireOnPostRender", which call the delegates scripts
// set. Run with the camera's wrapper after the native message of the same
// moment, when scripting runs; a managed exception is logged with the camera
// as context and the render goes on.
enum class CameraScriptCallback
{
    kPreCull,
    kPreRender,
    kPostRender,
};
void FireManagedCameraCallback(Camera& camera, CameraScriptCallback which);

// Whether the device renders HDR on the rendering path: it has the HDR
// render texture format, and for deferred shading HDR multiple targets.
bool DeviceRendersHDROnPath(int32_t path);

// Draws the camera from its culling results. Re-entrant renders and a
// camera that its "OnPreRender" handlers made invalid are refused with a
// warning.
void RenderCamera(Camera& camera, CameraCullingData& culling, uint32_t flags);

// The camera's render set-up again, for a render loop whose pass drew
// elsewhere (a depth texture, a shadow map): with kCameraRenderSetTarget its
// current target and viewport, then its matrices, its built-in shader values
// and its billboard facing, all as the camera computes them now.
void StandaloneSetup(const Camera& camera, uint32_t flags);

// A render asked for by script (Camera.Render, Camera.RenderWithShader),
// also of a disabled camera: culls and renders it and, unless flags has
// kCameraRenderStandaloneNoRestore, puts the device state, the current
// camera and the depth-texture values back afterwards. With a replacement
// shader every object draws with the sub-shader whose replacementTag value
// matches its own shader's (all with the first sub-shader for an empty tag),
// and the script callbacks, halos and "OnRenderObject" listeners are
// skipped. False without a graphics device.
bool StandaloneRender(Camera& camera, uint32_t flags, Shader* replacementShader, const char* replacementTag);

// The scene gets ready for a render from script: renderers, canvases and
// the camera-setup listeners. False when a listener destroyed the camera.
bool PrepareSceneForStandaloneRender(Camera& camera);

// The device state, current camera and depth-texture values a render from
// script keeps; Restore puts them back.
struct CameraRenderOldState;
class SavedCameraRenderState
{
public:
    SavedCameraRenderState();
    ~SavedCameraRenderState();
    SavedCameraRenderState(const SavedCameraRenderState&) = delete;
    SavedCameraRenderState& operator=(const SavedCameraRenderState&) = delete;
    void Restore() const;

private:
    std::unique_ptr<CameraRenderOldState> m_State;
};

class CameraRegistry
{
public:
    CameraRegistry();
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;

    // The camera became (or stopped being) active and enabled; while a pass
    // renders the change waits for its end.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void ApplyPendingChanges();

    void RenderOffscreenCameras();
    void RenderDisplay(int32_t displayIndex);

    // A render texture's surface is released, or the texture destroyed:
    // cameras drawing into it drop it.
    void OnRenderTextureReleased(RenderTexture* owner, RenderSurfaceBase* surface);
    void OnRenderTextureDestroyed(RenderTexture* texture);
    // Frame begin: when an active camera asks for motion vectors, every
    // renderer keeps this frame's world matrix and every camera its
    // view-projection for the next frame.
    void UpdatePreviousFrameMatrices();
    // The screen's size changed: screen cameras whose aspect follows their
    // pixel rect take the new one.
    void OnScreenSizeChanged();

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    bool IsRendering() const { return m_IsRendering; }
    // Screen cameras first, then render-texture cameras.
    void GetCameras(dynamic_array<Camera*>& out) const;
    void GetScreenCameras(dynamic_array<Camera*>& out) const;
    void GetRenderTextureCameras(dynamic_array<Camera*>& out) const;
    // Empties every list (shutdown, tests).
    void Clear();
    // The batch-mode camera slot without graphics: nothing renders, so what
    // the cameras were given this frame goes now (queued bounds refreshed
    // first), render-texture cameras before screen cameras.
    void ClearAllIntermediateRenderersForBatchMode();

private:
    void Insert(dynamic_array<InstanceID>& list, Camera& camera);
    void RenderOne(Camera& camera);

    InstanceID m_CurrentCamera;
    dynamic_array<InstanceID> m_ScreenCameras;
    dynamic_array<InstanceID> m_RenderTextureCameras;
    dynamic_array<InstanceID> m_PendingAdds;
    dynamic_array<InstanceID> m_PendingRemovals;
    bool m_IsRendering;
};

CameraRegistry& GetCameraRegistry();

// Script behaviours with an "OnRenderObject" method, called in the order
// they joined after each camera's render. A node leaves by unlinking itself
// (BehaviourListNode::RemoveFromList), during the calls too.
void AddRenderObjectListener(BehaviourListNode& node);
void InvokeRenderObjectListeners();

// The rendering phase's entries: render-texture cameras, then the cameras
// of one display.
void RenderOffscreenCameras();
void RenderCamerasOfDisplay(int displayIndex);
