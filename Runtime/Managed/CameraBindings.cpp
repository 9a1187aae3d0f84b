// Native bodies of NorvaEngine.Camera and NorvaEngine.Graphics.
#include "Libraries/NorvaEngine/CameraCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"

float Camera_CUSTOM_get_fieldOfView(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetFieldOfView();
}

void Camera_CUSTOM_set_fieldOfView(ScriptingObjectPtr self, float degrees)
{
    // Passed on as given; any limit on the angle is left to SetFieldOfView, so a script may read
    // back what the camera made of it.
    NativeObjectOrThrow<Camera>(self).SetFieldOfView(degrees);
}

float Camera_CUSTOM_get_orthographicSize(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetOrthographicSize();
}

void Camera_CUSTOM_set_orthographicSize(ScriptingObjectPtr self, float size)
{
    NativeObjectOrThrow<Camera>(self).SetOrthographicSize(size);
}

bool Camera_CUSTOM_get_hdr(ScriptingObjectPtr self)
{
    const Camera& camera = NativeObjectOrThrow<Camera>(self);
    // Both conditions must hold. A camera whose HDR flag is set still reads false when the device
    // can't render HDR on the camera's rendering path, so the result tells what is in effect and
    // not what was stored.
    return camera.GetHDR() && DeviceRendersHDROnPath(camera.GetRenderingPath());
}

bool Camera_CUSTOM_get_orthographic(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetOrthographic();
}

float Camera_CUSTOM_get_depth(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetDepth();
}

float Camera_CUSTOM_get_aspect(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetAspect();
}

void Camera_CUSTOM_set_cullingMask(ScriptingObjectPtr self, int32_t mask)
{
    // The signed mask keeps its bits in the conversion: -1 becomes 0xFFFFFFFF, with all 32 bits
    // set.
    NativeObjectOrThrow<Camera>(self).SetCullingMask(uint32_t(mask));
}

void Camera_CUSTOM_set_clearFlags(ScriptingObjectPtr self, int32_t flags)
{
    // Converted without a range check, so a negative value arrives as a large unsigned one.
    NativeObjectOrThrow<Camera>(self).SetClearFlags(uint32_t(flags));
}

void Camera_CUSTOM_INTERNAL_get_backgroundColor(ScriptingObjectPtr self, NorvaEngine::Color& color)
{
    const ColorRGBAf& stored = NativeObjectOrThrow<Camera>(self).GetBackgroundColor();
    // The channels are copied one by one into the caller's struct, because the engine's and the
    // script side's colours are separate types. The script gets a copy, and changing it does not
    // touch the camera.
    color = {stored.r, stored.g, stored.b, stored.a};
}

void Camera_CUSTOM_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, const NorvaEngine::Color& color)
{
    NativeObjectOrThrow<Camera>(self).SetBackgroundColor(ColorRGBAf(color.r, color.g, color.b, color.a));
}

void Camera_CUSTOM_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Camera& camera = NativeObjectOrThrow<Camera>(self);
    Object* object = GetNativeObject(texture);
    // A null or destroyed texture, or one that is not a RenderTexture, sets the target to none. It
    // is not an error and nothing is logged here.
    camera.SetTargetTexture(object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr);
}

void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f& matrix)
{
    // Assigned into the caller's storage, so the script holds a snapshot that does not follow the
    // camera when it moves later.
    matrix = NativeObjectOrThrow<Camera>(self).GetWorldToCameraMatrix();
}

void Camera_CUSTOM_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f& matrix)
{
    matrix = NativeObjectOrThrow<Camera>(self).GetProjectionMatrix();
}

void Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& result)
{
    result = NativeObjectOrThrow<Camera>(self).WorldToScreenPoint(position);
}

void Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& result)
{
    result = NativeObjectOrThrow<Camera>(self).WorldToViewportPoint(position);
}

void Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& result)
{
    result = NativeObjectOrThrow<Camera>(self).ScreenToWorldPoint(position);
}

void Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& result)
{
    result = NativeObjectOrThrow<Camera>(self).ScreenToViewportPoint(position);
}

ScriptingObjectPtr Camera_CUSTOM_get_main()
{
    Norva::Component* camera = FindMainCamera();
    // The lookup returns a plain component, so its class is tested before the cast. With no main
    // camera, nullptr goes to GetManagedWrapper.
    return GetManagedWrapper(camera != nullptr && camera->Is<Camera>() ? static_cast<Camera*>(camera) : nullptr);
}

void Camera_CUSTOM_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // Only self raises when it is missing. A bad source is a logged error further down.
    Camera& camera = NativeObjectOrThrow<Camera>(self);
    Object* source = GetNativeObject(other);
    // A null, destroyed or non-Camera source is logged against the receiving camera, which keeps
    // all its settings because CopyFrom is not reached.
    if (source == nullptr || !source->Is<Camera>())
    {
        ErrorStringObject("Camera to copy from must not be null", camera.GetInstanceID());
        return;
    }
    camera.CopyFrom(*static_cast<Camera*>(source));
}

int32_t Camera_CUSTOM_get_depthTextureMode(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetDepthTextureMode();
}

void Camera_CUSTOM_set_depthTextureMode(ScriptingObjectPtr self, int32_t mode)
{
    // The mode goes through as a plain integer with no check on its bits here.
    NativeObjectOrThrow<Camera>(self).SetDepthTextureMode(mode);
}

void Camera_CUSTOM_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr replacementTag)
{
    Camera& camera = NativeObjectOrThrow<Camera>(self);
    Object* object = GetNativeObject(shader);
    // A null tag becomes an empty string, so StandaloneRender is not given a null pointer. The
    // local must stay alive until the render returns, as tag.c_str() points into it.
    const std::string tag = replacementTag != nullptr ? ManagedStringArg(replacementTag).ToUtf8() : std::string();
    // A shader argument that is null, destroyed or of another class is passed as nullptr, and the
    // render is still requested.
    StandaloneRender(camera, 4, object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr, tag.c_str());
}

bool Camera_CUSTOM_Internal_RenderToCubeRT(ScriptingObjectPtr self, ScriptingObjectPtr texture, int32_t faceMask)
{
    Camera& camera = NativeObjectOrThrow<Camera>(self);
    Object* object = GetNativeObject(texture);
    // An unusable texture is not refused here: RenderToCubemap is called with nullptr, and its
    // answer is what the script sees. The face mask is passed on unchanged.
    return camera.RenderToCubemap(object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr, faceMask);
}

void Camera_CUSTOM_set_transparencySortMode(ScriptingObjectPtr self, int32_t mode)
{
    NativeObjectOrThrow<Camera>(self).SetTransparencySortMode(mode);
}

// Only the point's x and y count: the ray starts on the near plane.
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, Vector3f& position, Ray& result)
{
    // The point's z is dropped in the conversion, so (100, 50, 0) and (100, 50, 7) give the same
    // ray.
    result = NativeObjectOrThrow<Camera>(self).ScreenPointToRay(Vector2f(position.x, position.y));
}

// A destroyed or missing source copies nothing in; a missing destination is
// the screen.
void Graphics_CUSTOM_Blit(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    // There is no self to resolve, and neither argument raises: each is looked up separately and
    // may be absent.
    Object* from = GetNativeObject(source);
    Object* to = GetNativeObject(dest);
    // IsDerivedFrom accepts subclasses too, so the source may be a texture of any kind, while the
    // destination must be a RenderTexture or derived from it. The tests guard the casts, which
    // check nothing at run time.
    BlitCopy(from != nullptr && from->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(from) : nullptr,
             to != nullptr && to->IsDerivedFrom(TypeOf<RenderTexture>()) ? static_cast<RenderTexture*>(to) : nullptr);
}

InternalCallBindingTable GetCameraBindings()
{
    // The row count is computed from the array, so it follows the call list in CameraCalls.h
    // without a number to maintain here.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CAMERA_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
