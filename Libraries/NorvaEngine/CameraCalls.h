#pragma once
// The internal calls of Camera and Graphics: the one list both the script
// side and the engine's bodies (Runtime/Managed/CameraBindings.cpp) are
// checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
struct Ray;
struct Vector3;
} // namespace NorvaEngine

#define NORVA_CAMERA_CALLS(X)                                                                                          \
    X(Camera, INTERNAL_CALL_ScreenPointToRay, "(NorvaEngine.Camera,NorvaEngine.Vector3&,NorvaEngine.Ray&)", void, trx::Object*, Vector3&, Ray&) \
    X(Graphics, Blit, "(NorvaEngine.Texture,NorvaEngine.RenderTexture)", void, trx::Object*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_CAMERA_CALLS)
