// Native bodies of NorvaEngine.Camera.
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/camera/camera/Camera.h"

// Only the point's x and y count: the ray starts on the near plane.
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, Vector3f& position, Ray& result)
{
    result = NativeObjectOrThrow<Camera>(self).ScreenPointToRay(Vector2f(position.x, position.y));
}

InternalCallBindingTable GetCameraBindings()
{
    static const InternalCallBinding kBindings[] = {
        BindInternalCall("NorvaEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay),
    };
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
