/*
 * Renders what a camera sees in six directions into a readable cubemap or a cube render texture.
 * Each chosen face is drawn with a square 90-degree view into one temporary 2D texture, then read
 * back into the cubemap or blitted into that face of the render texture. The camera's own fields
 * are borrowed for this: path, field of view, aspect and target are overwritten before the face
 * loop and put back after it, and the view matrix is reset. A render may destroy the camera or the
 * temporary texture, so both are looked up again by instance ID before further use.
 */
#include "Runtime/camera/probes/CubemapRendering.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/IntermediateRenderers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/TextureFormat.h"

namespace
{
// Rows of each face's rotation: right, up and back axes (the face looks
// along the negated back axis). Up points down the faces, as cube
// textures store their rows.
const float kFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// The cubemap formats RenderToCubemap accepts for its readback; it turns any other away with an
// error before touching the camera.
bool IsCubemapReadbackFormat(TextureFormat format)
{
    return format == kTexFormatRGB24 || format == kTexFormatRGBA32 || format == kTexFormatARGB32;
}
} // namespace

// For position (1,2,3) and face 0, the world point (6,2,3) first moves to (5,0,0); the rows then
// give right 0, up 0 and back -5, so it lies five units straight ahead.
Matrix4x4f CubemapFaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f rotation;
    rotation.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            rotation(row, column) = kFaceRows[face][row][column];
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    // The translation goes in on the right, so points are moved first and turned second. Swapped,
    // the offset would be applied along the turned axes.
    rotation *= translation;
    return rotation;
}

// Bit f of faceMask selects face f: 4 draws only face 2, 63 draws all six. Every return of false
// happens before the camera's fields are overwritten, so those paths have only the frame to close.
bool Camera::RenderToCubemap(Texture* texture, int faceMask, CullingCallerTest callerTest, void* callerData)
{
    // At most one of the two pointers is set, and the rest of the method picks its branch by
    // testing cubemap.
    Cubemap* cubemap = texture != nullptr ? dynamic_cast<Cubemap*>(texture) : nullptr;
    RenderTexture* cubeTarget = texture != nullptr && cubemap == nullptr ? dynamic_cast<RenderTexture*>(texture) : nullptr;
    if (cubemap == nullptr && cubeTarget == nullptr)
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", GetInstanceID());
        return false;
    }
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    int drawingFormat = 0;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorStringObject("Unable to render to cubemap, make sure it's marked as'Readable'", cubemap->GetInstanceID());
            return false;
        }
        if (!IsCubemapReadbackFormat(cubemap->GetTextureFormat()))
        {
            ErrorStringObject("Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24", GetInstanceID());
            return false;
        }
        drawingFormat = device.GetDefaultRTFormat();
    }
    else
    {
        if (cubeTarget->GetDimension() != kTexDimCube)
        {
            ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
            return false;
        }
        drawingFormat = cubeTarget->GetColorFormat();
    }
    if (!GetGraphicsCaps().hasCubeRenderTargets)
        return false;

    // Only a frame begun here is ended here; a caller already inside one keeps it open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsInsideFrame())
        {
            device.EndFrame();
            return false;
        }
    }
    auto endFrame = [&] {
        if (beganFrame)
            device.EndFrame();
    };
    const InstanceID self = GetInstanceID();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (!PrepareSceneForStandaloneRender(*this))
    {
        endFrame();
        return false;
    }
    const int size = texture->GetDataWidth();
    RenderTexture* faceTexture =
        pool != nullptr ? pool->GetTemporary(size, size, 2, drawingFormat, 0, 0, 0, cubeTarget != nullptr ? std::max(cubeTarget->GetAntiAliasing(), 1) : 1)
                        : nullptr;
    if (faceTexture == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
        endFrame();
        return false;
    }
    const InstanceID faceTextureID = faceTexture->GetInstanceID();

    SavedCameraRenderState savedState;
    GetCameraRegistry().SetCurrentCamera(this);
    RenderTexture* savedTarget = GetTargetTexture();
    // Kept as an ID because the old target may be destroyed while the faces render; it is then
    // restored as null.
    const InstanceID savedTargetID = savedTarget != nullptr ? savedTarget->GetInstanceID() : kInstanceIDNone;
    const int32_t savedPath = m_RenderingPath;
    const float savedFieldOfView = m_FieldOfView, savedAspect = m_Aspect;
    const bool savedImplicitFieldOfView = m_ImplicitFieldOfView, savedImplicitAspect = m_ImplicitAspect;
    SetTargetTexture(faceTexture);
    // Six square views of 90 degrees meet edge to edge and cover every direction once. The fields
    // are written directly, so the projection has to be marked dirty by hand.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitFieldOfView = m_ImplicitAspect = false;
    MarkProjectionDirty();
    // The deferred paths draw into screen-sized buffers of their own; the
    // faces go through the forward loop.
    const int32_t path = GetRenderingPath();
    if (path == 2 || path == 3)
        m_RenderingPath = 1;
    // Read once, so that all faces share one viewpoint even if a render moves the camera.
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManager();
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        // The face rotations mirror the picture, so front faces wind the
        // other way; each render turns that off again when it ends.
        device.SetUserBackfaceMode(true);
        RenderTexture::SetActive(faceTexture);
        SetWorldToCameraMatrix(CubemapFaceWorldToCamera(face, position));
        CameraCullingData culling;
        culling.parameters.callerTest = callerTest;
        culling.parameters.callerData = callerData;
        // The cull and the render are both told to go ahead for a disabled camera; the reflection
        // probes' capture camera is kept disabled.
        CustomCull(kCullFlagForceEvenIfDisabled | kCullFlagShadowCasters | (m_OcclusionCulling ? kCullFlagOcclusionCulling : 0), culling);
        UpdateVelocity(time != nullptr ? time->GetActiveClock().inverseDeltaTime : 1.0f);
        RenderCamera(*this, culling, kCameraRenderEvenIfDisabled | kCameraRenderSetTarget);
        // The ID lookup comes before any member is touched, since this may already be gone.
        // Breaking out still runs the cleanup below.
        if (FindObjectByInstanceID(self) != this || FindObjectByInstanceID(faceTextureID) != faceTexture)
            break;
        ClearCameraIntermediateRenderers(*this);
        if (cubemap != nullptr)
        {
            // The render may have left another target active, and ReadPixels takes its pixels from
            // the active one.
            RenderTexture::SetActive(faceTexture);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix() ? 1 : 0);
        }
        else
        {
            RenderTexture::SetActive(cubeTarget, 0, face);
            BlitCopyToActiveTarget(faceTexture);
        }
    }

    if (FindObjectByInstanceID(self) == this)
    {
        m_RenderingPath = savedPath;
        ResetWorldToCameraMatrix();
        m_FieldOfView = savedFieldOfView;
        m_Aspect = savedAspect;
        m_ImplicitFieldOfView = savedImplicitFieldOfView;
        m_ImplicitAspect = savedImplicitAspect;
        MarkProjectionDirty();
        SetTargetTexture(savedTargetID != kInstanceIDNone ? dynamic_cast<RenderTexture*>(FindObjectByInstanceID(savedTargetID)) : nullptr);
    }
    savedState.Restore();
    device.SetUserBackfaceMode(false);
    // Released only after the camera has its old target back, so it does not keep pointing at a
    // texture the pool may hand out again.
    if (FindObjectByInstanceID(faceTextureID) == faceTexture)
        pool->ReleaseTemporary(faceTexture);
    if (cubemap != nullptr)
    {
        // ReadPixels filled the faces one at a time; a single upload after the loop sends them
        // together.
        cubemap->SetStoredColorSpaceNoApply(1);
        cubemap->UploadTexture();
    }
    endFrame();
    return true;
}
