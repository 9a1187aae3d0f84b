// Native bodies of the camera members the pointer's script messages read,
// and the player loop's mouse-message step, which runs the managed
// SendMouseEvents pass once a frame.
#include "Runtime/Managed/MouseEventServices.h"

#include <cstring>

#include "Libraries/NorvaEngine/MouseEventCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/GUILayer.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/math/FrustumGeometry.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/physics2d/Physics2DQueries.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
// Components are copied as they come, with no scaling; CameraPointerRay is where the direction
// gets its unit length.
Ray NativeRay(const NorvaEngine::Ray& ray)
{
    Ray native;
    native.origin = Vector3f(ray.origin.x, ray.origin.y, ray.origin.z);
    native.direction = Vector3f(ray.direction.x, ray.direction.y, ray.direction.z);
    return native;
}

// Missing build settings count as "no mouse handlers", so the player loop can ask at a time when
// no settings are loaded.
bool UsesOnMouseEvents()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->usesOnMouseEvents;
}

// Runs the managed pass with the caller's flag as its one argument. It does not look at the
// build's usesOnMouseEvents flag itself; that question is a separate service, and a caller that
// wants to skip the pass has to ask it first.
void SendMouseEventsToScripts(int32_t skipRenderTextureCameras)
{
    // This test comes before the class cache is read, so a frame that runs before scripting is up
    // does nothing.
    if (!IsScriptingInitialized())
        return;
    // An engine image without the class leaves the messages out.
    ScriptingMethodPtr method = GetCoreScriptingClasses().doSendMouseEvents;
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.AddInt(skipRenderTextureCameras);
    invocation.Invoke();
}
} // namespace

// Counts by filling a temporary list from the same registry that Camera_CUSTOM_GetAllCameras
// reads. An array sized by this count therefore fits, as long as no camera is added between the
// two calls.
int32_t Camera_CUSTOM_get_allCamerasCount()
{
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    GetCameraRegistry().GetCameras(cameras);
    return static_cast<int32_t>(cameras.size());
}

int32_t Camera_CUSTOM_GetAllCameras(ScriptingObjectPtr into)
{
    CheckNotNull(into);
    const ScriptingClassPtr arrayClass = into->GetClass();
    const ScriptingClassPtr camera = GetManagedClassByName(kEngineAssembly, "NorvaEngine", "Camera");
    // The test runs from Camera towards the element class, so an array whose elements are a base
    // type of Camera is accepted too. An unrelated element type has to be refused here, because
    // the loop below writes raw references into the slots with no check of its own.
    if (!arrayClass->IsArray() || arrayClass->elementClass == nullptr || camera == nullptr || !trx::IsSubclassOf(camera, arrayClass->elementClass))
        RaiseArgumentException("The array does not hold cameras.");
    auto* array = static_cast<trx::ArrayBase*>(into);
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    GetCameraRegistry().GetCameras(cameras);
    // Checked before the first write, so an array that is too short is left untouched. With 3
    // cameras, a length of 2 raises, while a length of 5 passes.
    if (int64_t(cameras.size()) > array->Length())
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get "
                               "the needed size.");
    // The loop runs over the whole array and not just the cameras. With 3 cameras and 5 slots,
    // slots 3 and 4 are set to null, so an array reused from frame to frame keeps no stale cameras
    // at its end.
    for (int64_t i = 0; i < array->Length(); ++i)
    {
        ScriptingObjectPtr wrapper = size_t(i) < cameras.size() ? GetManagedWrapper(cameras[size_t(i)]) : nullptr;
        std::memcpy(GetManagedArrayElementPtr(array, i, sizeof(wrapper)), &wrapper, sizeof(wrapper));
    }
    // The result is the number of cameras written, which can be less than the array's length.
    return int32_t(cameras.size());
}

void Camera_CUSTOM_INTERNAL_get_pixelRect(ScriptingObjectPtr self, NorvaEngine::Rect& result)
{
    const Rectf rect = NativeObjectOrThrow<Camera>(self).GetPixelRect();
    result.x = rect.x;
    result.y = rect.y;
    result.width = rect.width;
    result.height = rect.height;
}

ScriptingObjectPtr Camera_CUSTOM_get_targetTexture(ScriptingObjectPtr self)
{
    return GetManagedWrapper(NativeObjectOrThrow<Camera>(self).GetTargetTexture());
}

// The cast keeps the bit pattern, so a mask with all 32 layers set reaches the script as -1. The
// culling mask below behaves the same way.
int32_t Camera_CUSTOM_get_eventMask(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<Camera>(self).GetEventMask());
}

int32_t Camera_CUSTOM_get_cullingMask(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<Camera>(self).GetCullingMask());
}

int32_t Camera_CUSTOM_get_clearFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<Camera>(self).GetClearFlags());
}

float Camera_CUSTOM_get_nearClipPlane(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetNear();
}

float Camera_CUSTOM_get_farClipPlane(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Camera>(self).GetFar();
}

namespace
{
// The camera's pointer ray as a unit ray and the layers it sees; false when
// there is no reach or no direction, and the physics world is not asked.
bool CameraPointerRay(const Camera& camera, const NorvaEngine::Ray& ray, float distance, Ray& native, int32_t& mask)
{
    // The comparison is negated so that NaN is refused along with zero and negative distances; NaN
    // fails every ordered comparison, and a plain "less than" test would let it through. An
    // infinite distance passes.
    if (!(distance >= 1.1920929e-7f))
        return false;
    native = NativeRay(ray);
    const float length = Magnitude(native.direction);
    // Guards the division below against a zero or tiny length, and again refuses NaN. On this path
    // native has already been written but mask has not, so callers must not use either after a
    // false result.
    if (!(length > 1e-5f))
        return false;
    // With a unit direction, the distance handed to the physics query is a length in world units.
    // A direction of (0, 0, 2) becomes (0, 0, 1), and a distance of 10 then reaches 10 units and
    // not 20.
    native.direction /= length;
    // The camera decides what its pointer sees; layer 2 never takes mouse events.
    mask = static_cast<int32_t>(camera.GetCullingMask() & camera.GetEventMask() & ~4u);
    return true;
}
} // namespace

// The layer mask passed by the script is ignored; the mask comes from the camera itself through
// CameraPointerRay. A missing physics module, an unusable ray and a ray that hits nothing all give
// the script null.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, NorvaEngine::Ray& ray, float distance, int32_t /*layerMask*/)
{
    const Camera& camera = NativeObjectOrThrow<Camera>(self);
    IRaycast* raycast = GetIRaycast();
    Ray native;
    int32_t mask = 0;
    RaycastHit hit;
    // The order matters: the module pointer is tested before it is used, and CameraPointerRay must
    // succeed before the query reads native and mask, which it fills.
    if (raycast == nullptr || !CameraPointerRay(camera, ray, distance, native, mask) || !raycast->Raycast(native, mask, 0, hit, distance))
        return nullptr;
    return GetManagedWrapper(raycast->GetHitGameObject(hit));
}

// The 2D counterpart of the body above, with the same camera mask and the same null results, but
// asking the 2D physics module, which may be absent independently of the 3D one.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, NorvaEngine::Ray& ray, float distance, int32_t /*layerMask*/)
{
    const Camera& camera = NativeObjectOrThrow<Camera>(self);
    IPhysics2D* physics = GetIPhysics2D();
    Ray native;
    int32_t mask = 0;
    RaycastHit2D hit;
    if (physics == nullptr || !CameraPointerRay(camera, ray, distance, native, mask) || !physics->GetRayIntersection(native, mask, hit, distance))
        return nullptr;
    return GetManagedWrapper(physics->GetHitGameObject(hit));
}

// The hit test works in two dimensions, so the z of the script's position is dropped.
ScriptingObjectPtr GUILayer_CUSTOM_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, NorvaEngine::Vector3& screenPosition)
{
    GUILayer& layer = NativeObjectOrThrow<GUILayer>(self);
    return GetManagedWrapper(layer.HitTest(Vector2f(screenPosition.x, screenPosition.y)));
}

InternalCallBindingTable GetMouseEventBindings()
{
    // The array is static because the returned table refers to it after this function has ended.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_MOUSE_EVENT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}

// Fills in just these two entries and leaves the other services as they are.
void InstallMouseEventServices(PlayerLoopServices& services)
{
    services.usesOnMouseEvents = &UsesOnMouseEvents;
    services.sendMouseEvents = &SendMouseEventsToScripts;
}
