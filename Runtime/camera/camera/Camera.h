#pragma once
// Camera: the scene component that turns a view of the scene into pixels.
// It keeps its projection settings, derives its matrices from its transform
// and those settings, maps its normalized viewport onto the target and
// converts points between world, screen and viewport space. Culling with a
// camera fills a CameraCullingData record (camera/CameraCulling.cpp); the
// render loops read copies of what they need, never the camera itself.
// Main thread only.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Ray.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

struct AABB;
struct CameraCullingData;
struct CameraRenderLoop;
struct SceneNode;
class CameraShadowCache;
class RenderEventCommandBuffers;
class RenderingCommandBuffer;
class RenderTexture;
class Shader;
class Texture;

struct RenderTextureReferenceTag
{
    static const char* TypeName() { return "PPtr<RenderTexture>"; }
};
typedef NamedReference<RenderTextureReferenceTag> RenderTextureReference;

enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

enum CameraDepthTextureMode : int32_t
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
    kDepthTextureMotionVectors = 4,
};

enum CameraCullFlags : int32_t
{
    // Cull even when the camera or its game object is disabled.
    kCullFlagForceEvenIfDisabled = 1,
    kCullFlagOcclusionCulling = 2,
    kCullFlagShadowCasters = 4,
    kCullFlagStereo = 8,
};

// The integer rectangle of a float one: left = floor(x + 0.5), right =
// truncation of x + width + 0.5 (0 when negative), width = right - left.
RectInt RoundRectToInt(const Rectf& rect);
// The normalized viewport on a target of width x height, clamped to it.
Rectf CalculatePixelRect(const Rectf& viewport, float width, float height);
// "_ZBufferParams" for the clip planes; reversed for a reversed depth buffer.
Vector4f CalculateZBufferParams(float nearPlane, float farPlane, bool reversedDepth);

// The built-in shader values a camera render sets on the device.
struct CameraShaderParameters
{
    Vector4f worldSpaceCameraPos;   // "_WorldSpaceCameraPos"
    Matrix4x4f worldToCamera;       // "norva_WorldToCamera"
    Matrix4x4f cameraToWorld;       // "norva_CameraToWorld"
    Matrix4x4f reflection;          // "_Reflection"
    Vector4f clipPlanes[6];         // "norva_CameraWorldClipPlanes0".."5"
    Vector4f projectionParams;      // "_ProjectionParams"
    Vector4f screenParams;          // "_ScreenParams"
    Vector4f zBufferParams;         // "_ZBufferParams"
    Vector4f orthoParams;           // "norva_OrthoParams"
    Matrix4x4f projection;          // "norva_CameraProjection"
    Matrix4x4f inverseProjection;   // "norva_CameraInvProjection"
};

// What render loops save around a pass that changes the camera's matrices.
struct CameraMatricesRecord
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f skyboxProjection;
    bool implicitWorldToCamera;
    bool implicitProjection;
    bool implicitSkyboxProjection;
};

class Camera : public Behaviour
{
    NORVA_DECLARE_OBJECT(Camera, Behaviour)
    NORVA_DECLARE_TRANSFER(Camera)
public:
    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CleanupBeforeDestroy() override;

    // --- properties ---
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    // Width / height of the pixel rect (1 when the height is 0).
    void ResetAspect();
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const { return m_Depth; }
    // The registry keeps cameras in depth order: a registered camera moves.
    void SetDepth(float depth);
    int32_t GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetRenderingPathSetting(int32_t path) { m_RenderingPath = path; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int32_t mode) { m_TransparencySortMode = mode; }
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors without a depth texture add the depth texture, with a warning.
    void SetDepthTextureMode(int32_t mode);
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    // The camera-wide replacement shader culling falls back on when its
    // caller names none, and the tag name choosing its sub-shaders. Nothing
    // in the player sets them; CopyFrom carries them from camera to camera.
    Shader* GetReplacementShader() const;
    const EngineString& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(Shader* shader, const char* tag);
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    // 32 distances; 0 means the far plane.
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool value) { m_LayerCullSpherical = value; }
    const RenderTextureReference& GetTargetTextureReference() const { return m_TargetTexture; }
    // The render texture the camera draws into, or none (the screen).
    RenderTexture* GetTargetTexture() const;
    // Draws into the texture's surfaces, or with none into the back buffer.
    void SetTargetTexture(RenderTexture* texture);
    // Draws into count colour surfaces (owned by the owners, which may be
    // none) and a depth surface; a registered camera moves between the
    // registry's screen and render-texture lists.
    void SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture* const* owners);
    int GetTargetBufferCount() const { return m_TargetBufferCount; }
    RenderSurfaceHandle GetTargetColorBuffer(int index) const;
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferOwner(int index) const;
    // A render texture's surface is released: a camera drawing into it goes
    // back to no target buffers.
    void OnRenderTextureReleased(RenderTexture* owner, RenderSurfaceHandle surface);
    // A render texture is destroyed: a camera drawing into it draws to the screen.
    void OnRenderTextureDestroyed(RenderTexture* texture);
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    // -1 graphics settings, 0 vertex lit, 1 forward, 2 deferred lighting, 3 deferred shading.
    int32_t GetRenderingPath() const;
    float GetShadowDistance() const;

    // --- matrices ---
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    // The skybox projection with its depth range moved to (nearPlane, far).
    Matrix4x4f GetSkyboxProjectionMatrix(float nearPlane) const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    bool IsImplicitWorldToCamera() const { return m_ImplicitWorldToCamera; }
    bool IsImplicitProjection() const { return m_ImplicitProjection; }
    bool IsImplicitSkyboxProjection() const { return m_ImplicitSkyboxProjection; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    // Near and far as the projection has them (the fields unless a script
    // set a plain projection matrix).
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void SaveMatrices(CameraMatricesRecord& record) const;
    void RestoreMatrices(const CameraMatricesRecord& record);

    // --- rectangles and targets ---
    // The viewport on the target, clamped to it.
    Rectf GetPixelRect() const;
    RectInt GetScreenViewportRect() const { return RoundRectToInt(GetPixelRect()); }
    // Width and height of what the camera draws into.
    void GetTargetSize(float& width, float& height) const;
    // An explicit target size (an off-screen target the caller manages);
    // zero returns to the screen.
    void SetTargetSizeOverride(int32_t width, int32_t height);
    bool IsValidToRender() const;

    // --- conversions ---
    Vector3f GetPosition() const;
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    Vector3f ScreenToWorldPoint(const Vector3f& s, bool* ok = nullptr) const;
    Vector3f ViewportToWorldPoint(const Vector3f& p) const;
    Ray ScreenPointToRay(const Vector2f& s) const;
    Ray ViewportPointToRay(const Vector2f& p) const;
    Vector3f ViewportToCameraPoint(const Vector3f& p) const;
    float GetFarPlaneWidth() const;

    // The built-in shader values of a render with these device conventions.
    void CalculateShaderParameters(bool flippedProjection, bool reversedDepth, CameraShaderParameters& out) const;
    // Velocity from the position change over the frame; inverseFrameTime
    // is 1 / delta time.
    void UpdateVelocity(float inverseFrameTime);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // The projection as the device takes it times the view: what the next
    // frame's motion vectors start from.
    void StorePreviousViewProjection();
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjection; }
    // The HDR decision of the render in progress.
    bool IsUsingHDR() const { return m_UsingHDRNow; }
    void SetUsingHDR(bool hdr) { m_UsingHDRNow = hdr; }
    // Native functions called with the camera after each of its renders.
    typedef void (*PostRenderCallback)(Camera& camera, void* userData);
    void AddPostRenderCallback(PostRenderCallback callback, void* userData);
    void InvokePostRenderCallbacks();

    // Renders the surroundings into the faces of a readable Cubemap (read
    // back into its pixels, then uploaded) or a cube render texture; bit i
    // of faceMask picks face i. The camera's own settings come back after,
    // though a script-set world-to-camera matrix goes back to the
    // transform's. False (logged) for a texture of another kind
    // (probes/CubemapRendering.cpp). A caller test, when given, removes
    // renderers from every face's culling as the culling parameters' own.
    bool RenderToCubemap(Texture* texture, int faceMask,
                         int32_t (*callerTest)(const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count, void* userData) = nullptr,
                         void* callerData = nullptr);

    // Copies the other camera's transform, layer and every camera setting.
    void CopyFrom(const Camera& other);
    // The transform moved: the view and world-to-clip matrices are recomputed
    // on their next read.
    void TransformChanged();

    // --- culling (camera/CameraCulling.cpp) ---
    // Culls with flags | kCullFlagShadowCasters (| occlusion when set); the
    // results go into the caller's record, valid only when culling ran.
    void Cull(CameraCullingData& results, int32_t flags = 0);
    void CustomCull(int32_t flags, CameraCullingData& results);
    bool IsCulling() const { return m_IsCulling; }
    bool IsRendering() const { return m_IsRendering; }
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }
    // The shadow maps of this frame's lights; emptied at the end of each render.
    CameraShadowCache& GetShadowCache() { return *m_ShadowCache; }

    // --- command buffers ---
    // Attaches a buffer to one of the camera's render events (the camera
    // holds a reference until it is destroyed); runs on every later render.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    RenderEventCommandBuffers& GetCommandBuffers() const { return *m_CommandBuffers; }
    // What the render in progress draws into (null: the back buffer), and
    // the render loop holding its per-render textures; set by the render.
    void SetCurrentTarget(RenderTexture* target);
    RenderTexture* GetCurrentTarget() const;
    void SetCurrentRenderLoop(const CameraRenderLoop* loop) { m_CurrentRenderLoop = loop; }
    // A built-in target of command buffers: kind 2 the current target, any
    // other kind what the render loop holds (1 the active render texture).
    RenderTexture* GetTargetForBuiltinKind(int kind) const;
    // The end of a render: command buffers return their temporaries and
    // materials, the shadow cache empties.
    void ClearPerFrameData();

private:
    void ResetFields();
    void MarkProjectionDirty();
    void MarkAllDirty();

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_SkyboxProjectionMatrix;
    mutable Matrix4x4f m_CullingMatrix;
    Matrix4x4f m_PreviousViewProjection;
    float m_FieldOfView;
    RenderTextureReference m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffers[kMaxSupportedRenderTargets];
    RenderSurfaceHandle m_TargetDepthBuffer;
    // Held by ID: an owner may go away before the camera hears of it.
    InstanceID m_TargetBufferOwners[kMaxSupportedRenderTargets];
    int32_t m_TargetBufferCount;
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    // Held by ID: the shader may be unloaded while the camera lives.
    InstanceID m_ReplacementShader;
    EngineString m_ReplacementTag;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    uint32_t m_CullingMask;
    uint32_t m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_NearClip;
    float m_FarClip;
    int32_t m_RenderingPath;
    float m_LayerCullDistances[32];
    float m_Aspect;
    int32_t m_TransparencySortMode;
    int32_t m_DepthTextureMode;
    int32_t m_TargetWidthOverride;
    int32_t m_TargetHeightOverride;
    float m_StereoSeparation;
    float m_StereoConvergence;
    int32_t m_CameraType;

    mutable bool m_DirtyWorldToCamera;
    mutable bool m_DirtyProjection;
    mutable bool m_DirtyWorldToClip;
    mutable bool m_DirtySkyboxProjection;
    bool m_ImplicitWorldToCamera;
    bool m_ImplicitProjection;
    bool m_ImplicitSkyboxProjection;
    bool m_ImplicitCullingMatrix;
    bool m_ImplicitAspect;
    bool m_ImplicitFieldOfView;
    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_UsingHDRNow;
    bool m_StereoMirrorMode;
    bool m_IsRendering;
    CameraShadowCache* m_ShadowCache;
    bool m_IsCulling;
    RenderEventCommandBuffers* m_CommandBuffers;
    // Held by ID: an intermediate texture may go back to the pool first.
    InstanceID m_CurrentTarget;
    const CameraRenderLoop* m_CurrentRenderLoop;
    struct PostRenderEntry
    {
        PostRenderCallback callback;
        void* userData;
    };
    dynamic_array<PostRenderEntry> m_PostRenderCallbacks;
};
