// Native bodies of NorvaEngine.Camera and NorvaEngine.Graphics.
#include "Libraries/NorvaEngine/CameraCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/textures/RenderTexture.h"

// Only the point's x and y count: the ray starts on the near plane.
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, Vector3f& position, Ray& result)
{
    result = NativeObjectOrThrow<Camera>(self).ScreenPointToRay(Vector2f(position.x, position.y));
}

// A destroyed or missing source copies nothing in; a missing destination is
// the screen.
void Graphics_CUSTOM_Blit(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    Object* from = GetNativeObject(source);
    Object* to = GetNativeObject(dest);
    BlitCopy(from != nullptr && from->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(from) : nullptr,
             to != nullptr && to->IsDerivedFrom(TypeOf<RenderTexture>()) ? static_cast<RenderTexture*>(to) : nullptr);
}

InternalCallBindingTable GetCameraBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CAMERA_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
