/*
 * Holds a camera's settings, derives its view, projection and clip matrices from them, and
 * converts points between world, screen and viewport space. Setters only store a value and raise
 * dirty flags; the const getters rebuild a stale matrix on demand and cache it, so reading a
 * matrix also writes to the camera. Each matrix, and the aspect, has an implicit flag: while it is
 * true the value is derived, and an explicit set clears it until the matching reset. The render
 * target is held as a texture ID beside raw surface handles, and these decide the pixel size,
 * which in turn feeds the implicit aspect and so the projection. While the camera is added to its
 * manager, changes to depth or target take it out of the camera registry and add it again.
 */
#include "Runtime/camera/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/effects/HaloManager.h"
#include "Runtime/camera/lighting/CameraShadowCache.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/renderers/LODGroupManager.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/serialize/transfer/BitField.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/RenderTexture.h"

NORVA_IMPLEMENT_OBJECT(Camera)
NORVA_IMPLEMENT_OBJECT_FACTORY(Camera)

namespace
{
const ColorRGBAf kDefaultBackground(0.19215687f, 0.3019608f, 0.4745098f, 0.0f);

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Treats the point as having w = 1 and returns w undivided, so callers can test it before
// dividing. Matrix access is (row, column).
Vector4f MultiplyPoint4(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector4f(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3),
                    m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3),
                    m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3),
                    m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3));
}

// Unprojects with the inverse; false when w is too small to divide by.
bool PerspectiveMultiplyPoint(const Matrix4x4f& m, const Vector3f& v, Vector3f& out)
{
    const Vector4f r = MultiplyPoint4(m, v);
    if (std::fabs(r.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
    return true;
}

// A last row of (0, 0, 0, 1) leaves w at 1 for any point, which means there is no perspective
// divide. The comparison is exact, so a custom matrix with a tiny error in that row counts as
// perspective.
bool IsOrthographicMatrix(const Matrix4x4f& m)
{
    return m(3, 0) == 0.0f && m(3, 1) == 0.0f && m(3, 2) == 0.0f && m(3, 3) == 1.0f;
}

// The viewport is stored as a version-2 "Rectf" node.
struct StoredViewportRect
{
    // A reference, so that a load through this temporary wrapper writes straight into the camera's
    // own rectangle.
    Rectf& rect;

    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

void HandleTransformChanged(Camera& camera, MessageData&)
{
    camera.TransformChanged();
}

} // namespace

// Rounds the edges, not the size, so that rectangles sharing an edge still share it afterwards.
// With x = 10.4 and width = 10.4 the edges 10.4 and 20.8 become 10 and 21, giving a width of 11,
// and a neighbour starting at 20.8 starts at 21.
RectInt RoundRectToInt(const Rectf& rect)
{
    auto left = [](float v) -> int32_t {
        const float shifted = v + 0.5f;
        // Only NaN differs from itself; casting it to an integer would be undefined behaviour.
        if (!(shifted == shifted))
            return 0;
        // The limit is the largest float that fits in an int32_t, so huge or infinite values stay
        // castable.
        if (shifted >= 0.0f)
            return int32_t(std::min(shifted, 2147483520.0f));
        // The cast truncates towards zero, so nearly one is taken off first to make negative
        // values round down. For v = -2.8 the shifted value is -2.3, which becomes about -3.3 and
        // then -3.
        return int32_t(std::max(shifted - 0.99999994f, -2147483520.0f));
    };
    auto right = [](float v) -> int32_t {
        const float shifted = v + 0.5f;
        // Written as a negated comparison so that NaN takes the zero branch together with edges at
        // or below zero.
        if (!(shifted > 0.0f))
            return 0;
        return int32_t(uint32_t(std::min(shifted, 2147483520.0f)));
    };
    RectInt out;
    out.x = left(rect.x);
    out.y = left(rect.y);
    out.width = right(rect.x + rect.width) - out.x;
    out.height = right(rect.y + rect.height) - out.y;
    return out;
}

// Scales the normalized viewport to pixels and cuts it to the target. On a target 800 wide, x =
// -0.25 and width = 0.5 give the span -200 to 200, which is cut to x = 0 and width = 200. A
// viewport wholly outside ends with size 0, not a negative one.
Rectf CalculatePixelRect(const Rectf& viewport, float width, float height)
{
    const Rectf r(viewport.x * width, viewport.y * height, viewport.width * width, viewport.height * height);
    const float x = std::max(r.x, 0.0f);
    const float y = std::max(r.y, 0.0f);
    return Rectf(x, y, std::max(0.0f, std::min(r.x + r.width, width) - x), std::max(0.0f, std::min(r.y + r.height, height) - y));
}

// Builds the factors that turn a depth buffer value d into a distance as 1 / (z * d + w); x and y
// do the same for distance divided by the far plane. With near 1 and far 100 the normal case gives
// z = -0.99 and w = 1, so d = 0 yields 1 and d = 1 yields 100. Reversed depth gives z = 0.99 and w
// = 0.01, so d = 1 yields 1. Neither plane may be 0, since both are divisors.
Vector4f CalculateZBufferParams(float nearPlane, float farPlane, bool reversedDepth)
{
    const float r = farPlane / nearPlane;
    if (reversedDepth)
        return Vector4f(r - 1.0f, 1.0f, (r - 1.0f) / farPlane, 1.0f / farPlane);
    return Vector4f(1.0f - r, r, (1.0f - r) / farPlane, r / farPlane);
}

// Sets here what Reset leaves alone, such as the target, the culling mask and the implicit flags.
// ResetFields then fills in the rest and marks the matrices dirty, so the identity matrices above
// are replaced on first use.
Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_WorldToCameraMatrix = m_ProjectionMatrix = m_WorldToClipMatrix = Matrix4x4f::identity;
    m_SkyboxProjectionMatrix = m_CullingMatrix = m_PreviousViewProjection = Matrix4x4f::identity;
    m_TargetTexture = RenderTextureReference();
    std::fill(m_TargetColorBuffers, m_TargetColorBuffers + kMaxSupportedRenderTargets, nullptr);
    std::fill(m_TargetBufferOwners, m_TargetBufferOwners + kMaxSupportedRenderTargets, kInstanceIDNone);
    m_TargetDepthBuffer = nullptr;
    // One slot holding a null surface is the state without explicit buffers; GetTargetSize then
    // moves on to the display or the screen.
    m_TargetBufferCount = 1;
    m_ReplacementShader = kInstanceIDNone;
    m_CullingMask = 0xFFFFFFFFu;
    m_EventMask = 0xFFFFFFFFu;
    m_Velocity = m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    std::fill(m_LayerCullDistances, m_LayerCullDistances + 32, 0.0f);
    m_DepthTextureMode = 0;
    m_TargetWidthOverride = m_TargetHeightOverride = 0;
    m_StereoSeparation = 0.022f;
    m_StereoConvergence = 10.0f;
    m_CameraType = 1;
    m_ImplicitWorldToCamera = m_ImplicitProjection = m_ImplicitSkyboxProjection = true;
    m_ImplicitCullingMatrix = m_ImplicitAspect = m_ImplicitFieldOfView = true;
    m_OcclusionCulling = true;
    m_LayerCullSpherical = false;
    m_StereoMirrorMode = false;
    m_IsRendering = m_IsCulling = false;
    m_ShadowCache = CreateCameraShadowCache();
    m_CommandBuffers = NORVA_NEW(RenderEventCommandBuffers, kMemRenderer)(kCameraEventCount);
    m_CurrentTarget = kInstanceIDNone;
    m_CurrentRenderLoop = nullptr;
    m_UsingHDRNow = false;
    m_PostRenderCallbacks.set_memory_label(label);
    ResetFields();
}

// Frees the two objects the constructor made. CleanupBeforeDestroy still uses both of them, so it
// has to run before this.
Camera::~Camera()
{
    NORVA_DELETE(m_CommandBuffers, kMemRenderer);
    DestroyCameraShadowCache(m_ShadowCache);
}

void Camera::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    m_CommandBuffers->Add(event, buffer);
}

// Remembers the texture by ID rather than by pointer, so one destroyed while it is the current
// target is looked up as null instead of being left dangling.
void Camera::SetCurrentTarget(RenderTexture* target)
{
    m_CurrentTarget = target != nullptr ? target->GetInstanceID() : kInstanceIDNone;
}

RenderTexture* Camera::GetCurrentTarget() const
{
    Object* target = m_CurrentTarget != kInstanceIDNone ? FindObjectByInstanceID(m_CurrentTarget) : nullptr;
    return target != nullptr && target->IsDerivedFrom(TypeOf<RenderTexture>()) ? static_cast<RenderTexture*>(target) : nullptr;
}

RenderTexture* Camera::GetTargetForBuiltinKind(int kind) const
{
    // During rendering the current target counts, since it may differ from the texture set on the
    // camera; outside rendering only the latter has a meaning.
    if (kind == kBuiltinTargetCameraTarget)
        return m_IsRendering ? GetCurrentTarget() : GetTargetTexture();
    if (kind == kBuiltinTargetCurrentActive)
        return RenderTexture::GetActive();
    // The remaining kinds belong to the running render loop, so they are null when none is set.
    return m_CurrentRenderLoop != nullptr ? m_CurrentRenderLoop->GetBuiltinTexture(kind) : nullptr;
}

void Camera::ClearPerFrameData()
{
    m_CommandBuffers->ReleaseResources();
    ClearCameraShadowCache(*m_ShadowCache);
}

void Camera::InitializeClass()
{
    // Lets data stored under the old field name load into the name that Transfer uses.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    // This message is what makes the cached view matrix stale; without it a moved camera would go
    // on drawing from its old place.
    RegisterMessageHandler<Camera, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterRenderingPropertyNames();
}

void Camera::CleanupClass()
{
    // The registry and the halo manager belong to the graphics settings'
    // class, which is cleaned up after this one.
}

void Camera::ResetFields()
{
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = kDefaultBackground;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    // -1 means no choice of its own: GetRenderingPath then takes the path from the graphics
    // settings of the active tier.
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    MarkAllDirty();
}

void Camera::Reset()
{
    Super::Reset();
    ResetFields();
}

// The clip matrix contains the projection, so it goes stale too. GetProjectionMatrix does not
// raise that flag itself and relies on this method having done so. The view matrix does not depend
// on the projection and stays valid.
void Camera::MarkProjectionDirty()
{
    m_DirtyProjection = m_DirtyWorldToClip = m_DirtySkyboxProjection = true;
}

// Only raises flags, so several moves within a frame cost one rebuild at the next read. With an
// explicit view matrix the rebuild is skipped and the clip matrix comes out the same.
void Camera::TransformChanged()
{
    m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
}

void Camera::MarkAllDirty()
{
    m_DirtyWorldToCamera = true;
    MarkProjectionDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored values may be anything: a NaN plane or size is made finite so
    // that nothing downstream divides by it.
    auto finiteOr = [](float& value, float fallback) {
        if (!std::isfinite(value))
            value = fallback;
    };
    finiteOr(m_NearClip, 0.3f);
    finiteOr(m_FarClip, 1000.0f);
    finiteOr(m_FieldOfView, 60.0f);
    finiteOr(m_OrthographicSize, 5.0f);
    finiteOr(m_Depth, 0.0f);
    finiteOr(m_NormalizedViewPortRect.x, 0.0f);
    finiteOr(m_NormalizedViewPortRect.y, 0.0f);
    finiteOr(m_NormalizedViewPortRect.width, 1.0f);
    finiteOr(m_NormalizedViewPortRect.height, 1.0f);
    for (float& distance : m_LayerCullDistances)
        finiteOr(distance, 0.0f);
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // A perspective divide needs a near plane in front of the camera; an orthographic camera may
    // have it at zero or behind. This precedes the far plane test, which builds on the corrected
    // value.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Keeps the planes apart so that the depth range is not empty: near 5 with far 2 gives far
    // 5.01.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
    MarkAllDirty();
}

void Camera::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // A loaded depth may differ from the one the registry sorted by.
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        GetCameraRegistry().RemoveCamera(*this);
        GetCameraRegistry().AddCamera(*this);
    }
    MarkAllDirty();
    // The viewport and target that the ratio comes from may have just been loaded. An aspect set
    // explicitly is kept.
    if (m_ImplicitAspect)
        ResetAspect();
    // Made from code (AddComponent): the enabled scripts already on the game
    // object filter its picture too.
    if ((mode & 4) != 0)
        CollectCameraImageFilters(*this);
}

// Prepares the state that carries over between frames before the camera is registered. The aspect
// comes first because the stored view-projection depends on it. Taking the present position as the
// last one keeps the first velocity update from reporting the jump made while the camera was out
// of the manager.
void Camera::AddToManager()
{
    if (m_ImplicitAspect)
        ResetAspect();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    StorePreviousViewProjection();
    GetCameraRegistry().AddCamera(*this);
}

void Camera::RemoveFromManager()
{
    GetCameraRegistry().RemoveCamera(*this);
}

void Camera::CleanupBeforeDestroy()
{
    // The target's surfaces go with the camera (releasing the active one
    // says so and returns to the back buffer); the texture is made again on
    // its next use. A texture not loaded has no surfaces: it stays unloaded.
    Object* target = FindObjectByInstanceID(m_TargetTexture.instanceID, true);
    if (target != nullptr && target->IsDerivedFrom(TypeOf<RenderTexture>()))
        static_cast<RenderTexture*>(target)->Release();
    // The camera's own ties to other systems are cut here, before the base class cleanup at the
    // end.
    ForgetCameraImageFilters(GetInstanceID());
    ClearPerFrameData();
    if (LODGroupManager* lod = GetLODGroupManager())
        lod->RemoveCamera(this);
    m_CommandBuffers->Clear();
    Super::CleanupBeforeDestroy();
}

RenderTexture* Camera::GetTargetTexture() const
{
    PPtr<RenderTexture> target;
    target.SetInstanceID(m_TargetTexture.instanceID);
    return target;
}

// Reduces both cases to SetTargetBuffers: a texture passes its own surfaces with itself as owner,
// and null selects the back buffer. Before a graphics device exists the back buffer handles are
// null.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    if (texture != nullptr)
    {
        RenderSurfaceHandle color = texture->GetColorSurface();
        SetTargetBuffers(texture, 1, &color, texture->GetDepthSurface(), &texture);
        return;
    }
    RenderSurfaceHandle color = nullptr, depth = nullptr;
    if (IsGfxDeviceCreated())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    SetTargetBuffers(nullptr, 1, &color, depth, nullptr);
}

// Switches the target and then updates what depends on it: the implicit aspect and the camera's
// registration. The colors array must hold at least count entries after clamping; owners may be
// null, which records no owner for the surfaces.
void Camera::SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture* const* owners)
{
    count = std::clamp(count, 0, int(kMaxSupportedRenderTargets));
    const InstanceID textureID = texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
    // The texture's ID alone decides here; the surfaces are not compared. Without a texture the
    // test below has to compare every surface, because the ID is then the same for any set of
    // buffers.
    if (texture != nullptr && textureID == m_TargetTexture.instanceID)
        return;
    if (textureID == m_TargetTexture.instanceID && count == m_TargetBufferCount && depth == m_TargetDepthBuffer &&
        std::equal(colors, colors + count, m_TargetColorBuffers))
        return;
    // Must be read before the fields are overwritten, as it is compared with the new state at the
    // end.
    const bool hadTarget = m_TargetTexture.instanceID != kInstanceIDNone || m_TargetBufferOwners[0] != kInstanceIDNone;
    m_TargetTexture.instanceID = textureID;
    // Runs over all slots, not just the new count, so that going from four buffers to one leaves
    // no old handles in the other three.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        RenderTexture* owner = i < count && owners != nullptr ? owners[i] : nullptr;
        m_TargetBufferOwners[i] = owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone;
    }
    m_TargetBufferCount = count;
    m_TargetDepthBuffer = depth;
    if (m_ImplicitAspect)
        ResetAspect();
    CameraRegistry& registry = GetCameraRegistry();
    // Read before the camera leaves the registry, because removal may change which camera is
    // current. The role is handed back below only if the camera had a texture or an owned buffer
    // both before and after the change.
    const bool wasCurrent = registry.GetCurrentCamera() == this;
    if (IsAddedToManager())
    {
        registry.RemoveCamera(*this);
        registry.AddCamera(*this);
    }
    const bool hasTarget = m_TargetTexture.instanceID != kInstanceIDNone || m_TargetBufferOwners[0] != kInstanceIDNone;
    if (wasCurrent && hadTarget && hasTarget)
        registry.SetCurrentCamera(this);
}

RenderSurfaceHandle Camera::GetTargetColorBuffer(int index) const
{
    // Slots past the current buffer count are kept null, so an index between the count and the
    // maximum also yields null.
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_TargetColorBuffers[index] : nullptr;
}

RenderTexture* Camera::GetTargetBufferOwner(int index) const
{
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return nullptr;
    PPtr<RenderTexture> owner;
    owner.SetInstanceID(m_TargetBufferOwners[index]);
    return owner;
}

// Drops the camera's surface handles when one of them, or the camera's target texture, is
// released; the handles are raw and would otherwise outlive their surfaces. The texture ID is
// kept, so the camera still targets that texture. The error is raised only for buffers set without
// a target texture.
void Camera::OnRenderTextureReleased(RenderTexture* owner, RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    bool inBuffers = surface == m_TargetDepthBuffer;
    for (int i = 0; i < m_TargetBufferCount; ++i)
        inBuffers = inBuffers || m_TargetColorBuffers[i] == surface;
    const bool ownTarget = owner != nullptr && owner->GetInstanceID() == m_TargetTexture.instanceID;
    if (!inBuffers && !ownTarget)
        return;
    // All slots go, even if only one surface matched, so the camera is not left with part of a
    // buffer set.
    std::fill(m_TargetColorBuffers, m_TargetColorBuffers + kMaxSupportedRenderTargets, nullptr);
    std::fill(m_TargetBufferOwners, m_TargetBufferOwners + kMaxSupportedRenderTargets, kInstanceIDNone);
    m_TargetBufferCount = 1;
    m_TargetDepthBuffer = nullptr;
    if (inBuffers && m_TargetTexture.instanceID == kInstanceIDNone)
        ErrorStringObject("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!",
                          GetInstanceID());
}

// Unlike a release, destruction ends the link for good: the camera returns to the back buffer,
// which also updates its aspect and registration.
void Camera::OnRenderTextureDestroyed(RenderTexture* texture)
{
    if (texture == nullptr || texture->GetInstanceID() != m_TargetTexture.instanceID)
        return;
    SetTargetTexture(nullptr);
    ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", GetInstanceID());
}

void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    m_ImplicitFieldOfView = false;
    MarkProjectionDirty();
}

// The value is stored as given, without the limits that CheckConsistency applies. IsValidToRender
// turns down a pair of planes that cannot be drawn with.
void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

// Fixes the ratio: later changes of viewport or target size no longer touch it until ResetAspect
// is called.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

// Takes the ratio from the clipped pixel rectangle and hands control back to the camera. The left
// half of a 1920 by 1080 target gives 960 / 1080, about 0.89. A height of zero, as when no screen
// exists yet, gives 1.
void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    // The registry sorts by depth, so a registered camera has to be added again to take its new
    // place.
    m_Depth = depth;
    if (IsAddedToManager())
    {
        GetCameraRegistry().RemoveCamera(*this);
        GetCameraRegistry().AddCamera(*this);
    }
}

void Camera::SetDepthTextureMode(int32_t mode)
{
    if ((mode & kDepthTextureMotionVectors) != 0 && (mode & kDepthTextureDepth) == 0)
    {
        WarningStringObject("Motion vectors require depth texture. Adding this flag to depthTexureMode", GetInstanceID());
        mode |= kDepthTextureDepth;
    }
    m_DepthTextureMode = mode;
}

// The caller must pass as many floats as the member array holds, one for each of 32 layers; the
// count is not checked and null is not allowed.
void Camera::SetLayerCullDistances(const float* distances)
{
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

// Turns the requested path into one that can run now. Path 1 is forward and is the fallback for
// missing hardware support, an unsuitable projection or a missing deferred shader. The answer can
// therefore change with the projection or the graphics settings while m_RenderingPath stays the
// same.
int32_t Camera::GetRenderingPath() const
{
    int32_t path = m_RenderingPath;
    if (path == -1)
    {
        GraphicsSettings* settings = GetGraphicsSettingsPtr();
        path = settings != nullptr ? settings->GetTierSettings(GetGraphicsCaps().activeTier).renderingPath : 1;
    }
    if (path == 0 || path == 1)
        return path;
    // Deferred shading needs four colour targets and depth textures.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool supported = path == 3 ? caps.allowsRenderingPathDeferred && caps.maxMRTs >= 4 : caps.allowsRenderingPathLegacy;
    // Orthographic and oblique projections light forward.
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (!supported || m_Orthographic || projection.m_Data[2] != 0.0f || projection.m_Data[6] != 0.0f)
        return 1;
    // Without its light shader the deferred shading loop cannot run and the
    // camera draws forward; culling must know that now, or it gathers the
    // lights for a deferred path that never comes and the forward passes get
    // none. (The legacy loop runs without its light shader.)
    if (path == 3)
    {
        GraphicsSettings* settings = GetGraphicsSettingsPtr();
        if (settings == nullptr || ResolvePPtrInstanceID(settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Shader.instanceID) == nullptr)
            return 1;
    }
    return path;
}

// Shadows past the far plane would never be seen, so that plane is the upper limit: a quality
// distance of 150 with far at 100 gives 100.
float Camera::GetShadowDistance() const
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float distance = quality != nullptr ? quality->GetCurrentShadowDistance() : m_FarClip;
    return std::min(m_FarClip, distance);
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // Cached until the transform reports a change ("OnTransformChanged").
    if (m_ImplicitWorldToCamera && m_DirtyWorldToCamera)
    {
        Matrix4x4f view;
        // Transforms look along +Z but view space looks along -Z, so Z is flipped after the
        // world-to-local step. A point 5 units ahead ends up at z = -5.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        GameObject* go = GetGameObjectPtr();
        Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
        if (transform != nullptr)
            view *= transform->GetWorldToLocalMatrix();
        m_WorldToCameraMatrix = view;
        m_DirtyWorldToCamera = false;
        // The clip matrix was built from the old view, so it has to follow. GetWorldToClipMatrix
        // relies on this when it asks for the view first.
        m_DirtyWorldToClip = true;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    Matrix4x4f::Invert_Full(GetWorldToCameraMatrix(), out);
    return out;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ImplicitProjection && m_DirtyProjection)
    {
        if (m_Orthographic)
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Both getters must run before the dirty flag is tested, because rebuilding the view raises
    // it.
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (m_DirtyWorldToClip)
    {
        m_WorldToClipMatrix = Multiply(projection, view);
        m_DirtyWorldToClip = false;
    }
    // Culling follows the camera's clip matrix unless it has been given a matrix of its own.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = m_WorldToClipMatrix;
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // Called for its side effect: it refreshes the culling matrix when that is implicit.
    GetWorldToClipMatrix();
    return m_CullingMatrix;
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearPlane) const
{
    if (m_ImplicitSkyboxProjection && m_DirtySkyboxProjection)
    {
        if (m_Orthographic)
            m_SkyboxProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_SkyboxProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtySkyboxProjection = false;
    }
    // The new near plane is applied to a copy, so the cache stays valid for callers that ask for
    // another one.
    Matrix4x4f out = m_SkyboxProjectionMatrix;
    out.AdjustDepthRange(m_NearClip, nearPlane, m_FarClip);
    return out;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // Nonzero terms here make depth vary with x and y, which tilts the near plane. Such a
    // projection is not taken over for the sky, which keeps the one it had.
    if (matrix(2, 0) == 0.0f && matrix(2, 1) == 0.0f)
    {
        m_SkyboxProjectionMatrix = matrix;
        m_ImplicitSkyboxProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ImplicitSkyboxProjection = true;
    MarkProjectionDirty();
}

// Recovers the near distance from an explicit projection by adding its third row to its fourth,
// which gives the near plane. For near 1 and far 100 the sums are -200/99 for z and -200/99 for
// the constant, and the quotient is 1. A matrix with skewed or off-centre terms falls back to the
// stored near plane.
float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjection)
        return m_NearClip;
    const Matrix4x4f& m = m_ProjectionMatrix;
    if (m(0, 1) != 0.0f || m(0, 2) != 0.0f || m(1, 0) != 0.0f || m(1, 2) != 0.0f || m(2, 0) != 0.0f || m(2, 1) != 0.0f)
        return m_NearClip;
    const Vector3f n(m(3, 0) + m(2, 0), m(3, 1) + m(2, 1), m(3, 2) + m(2, 2));
    const float length = Magnitude(n);
    return length > 0.0f ? -(m(3, 3) + m(2, 3)) / length : m_NearClip;
}

// The same as for the near plane, but with the rows subtracted. For near 1 and far 100 that leaves
// 2/99 for z and 200/99 for the constant, so the result is 100.
float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjection)
        return m_FarClip;
    const Matrix4x4f& m = m_ProjectionMatrix;
    if (m(0, 1) != 0.0f || m(0, 2) != 0.0f || m(1, 0) != 0.0f || m(1, 2) != 0.0f || m(2, 0) != 0.0f || m(2, 1) != 0.0f)
        return m_FarClip;
    const Vector3f n(m(3, 0) - m(2, 0), m(3, 1) - m(2, 1), m(3, 2) - m(2, 2));
    const float length = Magnitude(n);
    return length > 0.0f ? (m(3, 3) - m(2, 3)) / length : m_FarClip;
}

void Camera::SaveMatrices(CameraMatricesRecord& record) const
{
    record.worldToCamera = GetWorldToCameraMatrix();
    record.projection = GetProjectionMatrix();
    // Copied without a refresh. A stale value does no harm while it is implicit, since
    // RestoreMatrices marks it dirty and it is rebuilt; an explicit one is already current.
    record.skyboxProjection = m_SkyboxProjectionMatrix;
    record.implicitWorldToCamera = m_ImplicitWorldToCamera;
    record.implicitProjection = m_ImplicitProjection;
    record.implicitSkyboxProjection = m_ImplicitSkyboxProjection;
}

void Camera::RestoreMatrices(const CameraMatricesRecord& record)
{
    m_WorldToCameraMatrix = record.worldToCamera;
    m_ProjectionMatrix = record.projection;
    m_SkyboxProjectionMatrix = record.skyboxProjection;
    m_ImplicitWorldToCamera = record.implicitWorldToCamera;
    m_ImplicitProjection = record.implicitProjection;
    m_ImplicitSkyboxProjection = record.implicitSkyboxProjection;
    // Must follow the flags: matrices restored as implicit are rebuilt from the camera's present
    // state, while explicit ones keep the recorded values.
    MarkAllDirty();
}

// The first source that applies wins: the override, the target texture, a directly set surface,
// another display, then the main screen. With none of them the size is 0 by 0, which the callers
// in this class guard against before dividing.
void Camera::GetTargetSize(float& width, float& height) const
{
    if (m_TargetWidthOverride > 0 && m_TargetHeightOverride > 0)
    {
        width = float(m_TargetWidthOverride);
        height = float(m_TargetHeightOverride);
        return;
    }
    if (const RenderTexture* target = GetTargetTexture())
    {
        width = float(target->GetDataWidth());
        height = float(target->GetDataHeight());
        return;
    }
    // Covers buffers set without a texture. Back buffer surfaces are passed over, so their size
    // comes from the display or the screen.
    if (m_TargetColorBuffers[0] != nullptr && m_TargetColorBuffers[0]->backBuffer == 0)
    {
        width = float(m_TargetColorBuffers[0]->width);
        height = float(m_TargetColorBuffers[0]->height);
        return;
    }
    // Another display that exists has its own rendering size.
    if (m_TargetDisplay != 0)
        if (const NorvaDisplayRecord* display = NorvaDisplayRenderingSize(m_TargetDisplay))
        {
            width = float(display->width);
            height = float(display->height);
            return;
        }
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

// Negative sizes become 0, and the override counts only when both sizes are above 0, so passing 0
// for either one turns it off.
void Camera::SetTargetSizeOverride(int32_t width, int32_t height)
{
    m_TargetWidthOverride = std::max(width, 0);
    m_TargetHeightOverride = std::max(height, 0);
    if (m_ImplicitAspect)
        ResetAspect();
}

Rectf Camera::GetPixelRect() const
{
    float width = 0.0f, height = 0.0f;
    GetTargetSize(width, height);
    return CalculatePixelRect(m_NormalizedViewPortRect, width, height);
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // Written so that NaN fails every test.
    if (!(v.width > 1e-5f) || !(v.height > 1e-5f))
        return false;
    // The viewport has to overlap the unit square. With x = -0.5 and width = 0.4 the right edge is
    // at -0.1, so nothing would be visible.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f) || !(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    if (!m_Orthographic && !(m_NearClip > 0.0f))
        return false;
    // Only the magnitude matters: a negative size or angle passes, while one close to zero would
    // collapse the projection.
    const float size = m_Orthographic ? m_OrthographicSize : m_FieldOfView;
    return std::fabs(size) >= 1e-6f;
}

Vector3f Camera::GetPosition() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Divides the clip position by w and maps -1..1 onto the viewport: 0.5 in a viewport 800 wide
// starting at 0 gives 1.5 * 800 * 0.5 = 600. The returned z is the distance ahead of the camera in
// world units, not a depth buffer value. A point behind the camera still succeeds and shows a
// negative z.
Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    const RectInt rect = GetScreenViewportRect();
    const Vector4f clip = MultiplyPoint4(GetWorldToClipMatrix(), p);
    if (std::fabs(clip.w) <= 1e-7f)
    {
        if (ok != nullptr)
            *ok = false;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (ok != nullptr)
        *ok = true;
    const Vector3f cameraPoint = GetWorldToCameraMatrix().MultiplyPoint3(p);
    return Vector3f(float(rect.x) + (clip.x / clip.w + 1.0f) * float(rect.width) * 0.5f,
                    float(rect.y) + (clip.y / clip.w + 1.0f) * float(rect.height) * 0.5f, -cameraPoint.z);
}

// Goes through screen space and then makes the result relative to the pixel rectangle; z passes
// through as the distance. An empty rectangle gives 0 for its axis instead of a division by zero.
Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    const Rectf rect = GetPixelRect();
    const Vector3f s = WorldToScreenPoint(p);
    return Vector3f(rect.width != 0.0f ? (s.x - rect.x) / rect.width : 0.0f, rect.height != 0.0f ? (s.y - rect.y) / rect.height : 0.0f, s.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf rect = GetPixelRect();
    return Vector3f(rect.width != 0.0f ? (p.x - rect.x) / rect.width : 0.0f, rect.height != 0.0f ? (p.y - rect.y) / rect.height : 0.0f, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    const Rectf rect = GetPixelRect();
    return Vector3f(rect.x + p.x * rect.width, rect.y + p.y * rect.height, p.z);
}

// Unprojects one point on the pixel's line of sight, then moves it so that its distance along the
// view direction is s.z. This reverses WorldToScreenPoint, whose z has the same meaning. On
// failure it returns the origin, so callers that must tell this from a real result have to pass
// ok.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& s, bool* ok) const
{
    // Cleared first so that each early return below reports a failure.
    if (ok != nullptr)
        *ok = false;
    const RectInt rect = GetScreenViewportRect();
    if (rect.width <= 0 || rect.height <= 0)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Matrix4x4f& clip = GetWorldToClipMatrix();
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert_Full(clip, inverse))
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Maps pixels back to -1..1: 600 in a viewport 800 wide starting at 0 gives 0.5.
    const float e = (s.x - float(rect.x)) * 2.0f / float(rect.width) - 1.0f;
    const float f = (s.y - float(rect.y)) * 2.0f / float(rect.height) - 1.0f;
    Vector3f q;
    // The depth only picks a point on the line; its true distance is measured and corrected below.
    if (!PerspectiveMultiplyPoint(inverse, Vector3f(e, f, 0.95f), q))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f c = GetPosition();
    // The camera looks along its negative Z axis, so the axis is negated to point ahead.
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    const float d = Dot(q - c, forward);
    // A point level with the camera has no usable distance to scale by.
    if (std::fabs(d) < 1e-6f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (ok != nullptr)
        *ok = true;
    // Orthographic lines of sight are parallel, so the point slides along the view direction: with
    // d = 50 and s.z = 10 it moves back by 40. In perspective the lines meet at the camera, so the
    // offset from it is scaled instead, here by 0.2.
    if (IsOrthographicMatrix(GetProjectionMatrix()))
        return q - forward * (d - s.z);
    return c + (q - c) * (s.z / d);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(p));
}

// The ray starts on the near plane, not at the camera. If the pixel cannot be unprojected, the
// result is a ray from the camera's position along world +Z, so a caller cannot see the failure
// from the ray alone.
Ray Camera::ScreenPointToRay(const Vector2f& s) const
{
    bool okOrigin = false;
    const Vector3f origin = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip), &okOrigin);
    if (!okOrigin)
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    if (IsOrthographicMatrix(GetProjectionMatrix()))
    {
        // The view direction serves for every pixel here, so no second point is needed.
        const Vector3f forward = -GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(forward);
        if (length <= 1e-5f)
            return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
        return Ray(origin, forward / length);
    }
    bool okFar = false;
    // A second point on the same pixel, 1000 units deeper, gives the direction; the wide gap keeps
    // rounding errors small relative to it.
    const Vector3f farPoint = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip + 1000.0f), &okFar);
    const Vector3f direction = farPoint - origin;
    const float length = Magnitude(direction);
    if (!okFar || length <= 1e-5f)
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(origin, direction / length);
}

Ray Camera::ViewportPointToRay(const Vector2f& p) const
{
    const Vector3f s = ViewportToScreenPoint(Vector3f(p.x, p.y, 0.0f));
    return ScreenPointToRay(Vector2f(s.x, s.y));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& p) const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(GetProjectionMatrix(), inverse);
    const float depth = m_FarClip != 0.0f ? 2.0f * (p.z - m_NearClip) / m_FarClip - 1.0f : 0.0f;
    const Vector4f r = MultiplyPoint4(inverse, Vector3f(2.0f * p.x - 1.0f, 2.0f * p.y - 1.0f, depth));
    if (std::fabs(r.w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, p.z);
    return Vector3f(r.x / r.w, r.y / r.w, p.z);
}

// Measured in world space between two corners that share a screen row. If neither corner can be
// unprojected, both are the origin and the width is 0.
float Camera::GetFarPlaneWidth() const
{
    const Rectf rect = GetPixelRect();
    const Vector3f a = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(b - a);
}

void Camera::CalculateShaderParameters(bool flippedProjection, bool reversedDepth, CameraShaderParameters& out) const
{
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    const Matrix4x4f& projection = GetProjectionMatrix();
    const Vector3f c = GetPosition();
    out.worldSpaceCameraPos = Vector4f(c.x, c.y, c.z, 0.0f);
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Undoes the Z flip of the view matrix, so that shaders get a camera space in which points
    // ahead have positive z.
    out.worldToCamera = Multiply(flipZ, view);
    Matrix4x4f::InvertAffine(out.worldToCamera, out.cameraToWorld);
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    Matrix4x4f noTranslation = out.worldToCamera;
    // A reflection lookup works on directions, so the camera's position must not shift them.
    noTranslation(0, 3) = noTranslation(1, 3) = noTranslation(2, 3) = 0.0f;
    out.reflection = Multiply(flipY, noTranslation);
    // Shaders compare against the planes of the clip space they run in.
    Matrix4x4f deviceProjection = projection;
    // Without a device the planes are taken from the unconverted projection.
    if (IsGfxDeviceCreated())
        GetGfxDevice().CalculateDeviceProjectionMatrix(deviceProjection, GetGraphicsCaps().usesOpenGLClipSpace, flippedProjection);
    const Matrix4x4f viewProjection = Multiply(deviceProjection, view);
    Plane planes[6];
    ExtractFrustumPlanes(viewProjection, planes);
    for (int i = 0; i < 6; ++i)
        out.clipPlanes[i] = Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].d);
    // Read from the matrix in force, so an explicit projection reports its own planes and not the
    // stored clip distances.
    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    out.projectionParams = Vector4f(flippedProjection ? -1.0f : 1.0f, nearPlane, farPlane, farPlane != 0.0f ? 1.0f / farPlane : 0.0f);
    const Rectf rect = GetPixelRect();
    // The last two values are one plus the size of a pixel: a width of 800 gives 1.00125.
    out.screenParams = Vector4f(rect.width, rect.height, rect.width != 0.0f ? 1.0f + 1.0f / rect.width : 1.0f,
                                rect.height != 0.0f ? 1.0f + 1.0f / rect.height : 1.0f);
    // The helper divides by both planes, so a zero in either one skips it.
    out.zBufferParams = nearPlane != 0.0f && farPlane != 0.0f ? CalculateZBufferParams(nearPlane, farPlane, reversedDepth) : Vector4f();
    out.orthoParams = Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, IsOrthographicMatrix(projection) ? 1.0f : 0.0f);
    out.projection = projection;
    Matrix4x4f::Invert_Full(projection, out.inverseProjection);
}

void Camera::StorePreviousViewProjection()
{
    // A copy, because the device conversion changes the matrix in place and must not reach the
    // cached projection.
    Matrix4x4f projection = GetProjectionMatrix();
    if (IsGfxDeviceCreated())
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLClipSpace, false);
    MultiplyMatrices4x4(projection, GetWorldToCameraMatrix(), m_PreviousViewProjection);
}

void Camera::AddPostRenderCallback(PostRenderCallback callback, void* userData)
{
    if (callback != nullptr)
        m_PostRenderCallbacks.push_back(PostRenderEntry{callback, userData});
}

void Camera::InvokePostRenderCallbacks()
{
    // By index: a callback may add another, which runs too, or destroy the camera.
    const InstanceID self = GetInstanceID();
    for (size_t i = 0; i < m_PostRenderCallbacks.size(); ++i)
    {
        m_PostRenderCallbacks[i].callback(*this, m_PostRenderCallbacks[i].userData);
        // The ID was copied beforehand and the lookup touches no member, so the test is valid even
        // if the callback destroyed this object; going on would read freed memory.
        if (FindObjectByInstanceID(self) != this)
            return;
    }
}

// Expects one call per frame with the inverse of the frame time: a move of 0.5 units in 1/60
// second gives 0.5 * 60 = 30 units per second. A second call in the same frame would measure from
// the position just stored and report zero.
void Camera::UpdateVelocity(float inverseFrameTime)
{
    const Vector3f position = GetPosition();
    m_Velocity = (position - m_LastPosition) * inverseFrameTime;
    m_LastPosition = position;
}

Shader* Camera::GetReplacementShader() const { return dynamic_cast<Shader*>(FindObjectByInstanceID(m_ReplacementShader)); }

void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    m_ReplacementShader = shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone;
    m_ReplacementTag = tag != nullptr ? tag : "";
}

// Copies the settings along with the transform and layer, but not what belongs to this camera
// alone: its command buffers, shadow cache, post-render callbacks and previous view-projection.
// The target is shared, so both cameras then refer to the same texture and surfaces.
void Camera::CopyFrom(const Camera& other)
{
    GameObject* go = GetGameObjectPtr();
    GameObject* otherGo = other.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
    Transform* otherTransform = otherGo != nullptr ? otherGo->GetTransform() : nullptr;
    if (transform != nullptr && otherTransform != nullptr)
    {
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(Normalize(otherTransform->GetRotation()));
    }
    if (go != nullptr && otherGo != nullptr)
        go->SetLayer(otherGo->GetLayer());
    // The copied matrices matter where the matching implicit flag is false; the others are rebuilt
    // after the final MarkAllDirty from this camera's own transform and settings.
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_SkyboxProjectionMatrix = other.m_SkyboxProjectionMatrix;
    m_CullingMatrix = other.m_CullingMatrix;
    m_FieldOfView = other.m_FieldOfView;
    m_TargetTexture = other.m_TargetTexture;
    std::copy(other.m_TargetColorBuffers, other.m_TargetColorBuffers + kMaxSupportedRenderTargets, m_TargetColorBuffers);
    std::copy(other.m_TargetBufferOwners, other.m_TargetBufferOwners + kMaxSupportedRenderTargets, m_TargetBufferOwners);
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetBufferCount = other.m_TargetBufferCount;
    m_TargetDisplay = other.m_TargetDisplay;
    m_TargetEye = other.m_TargetEye;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_RenderingPath = other.m_RenderingPath;
    std::memcpy(m_LayerCullDistances, other.m_LayerCullDistances, sizeof(m_LayerCullDistances));
    m_Aspect = other.m_Aspect;
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_TargetWidthOverride = other.m_TargetWidthOverride;
    m_TargetHeightOverride = other.m_TargetHeightOverride;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_ImplicitSkyboxProjection = other.m_ImplicitSkyboxProjection;
    m_ImplicitCullingMatrix = other.m_ImplicitCullingMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_ImplicitFieldOfView = other.m_ImplicitFieldOfView;
    m_Orthographic = other.m_Orthographic;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_HDR = other.m_HDR;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_CameraType = other.m_CameraType;
    m_StereoMirrorMode = other.m_StereoMirrorMode;
    MarkAllDirty();
}

// Runs for loading as well as saving, so each field is passed by reference and may be changed. The
// names, their order and the alignment calls make up the stored format; changing any of them
// affects data that already exists.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    TransferRenderColor(transfer, m_BackGroundColor, "m_BackGroundColor");
    StoredViewportRect viewport{m_NormalizedViewPortRect};
    transfer.Transfer(viewport, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    // Bools take less room than the fields after them, so the stream is padded back to its
    // boundary before the next float.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    BitField mask(m_CullingMask);
    transfer.Transfer(mask, "m_CullingMask");
    // Copies the mask back from the temporary: needed when loading, without effect when saving.
    m_CullingMask = mask.m_Bits;
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    // Only the reference is stored. The surface handles exist at run time alone and are not part
    // of the data.
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    // A load may have replaced the values that the cached matrices were built from.
    MarkAllDirty();
}

NORVA_IMPLEMENT_TRANSFER(Camera)
