/*
 * Declares the camera and GUI layer calls needed to find what lies under the pointer: listing the
 * cameras, reading their rectangle, masks and clip planes, then casting a ray or testing a hit.
 * Structs such as Rect, Ray and Vector3 cross by reference, while script objects cross as plain
 * trx::Object pointers.
 */
#pragma once
// The internal calls the pointer's script messages read cameras through:
// the list both the script side (SendMouseEvents.cpp) and the engine's
// bodies (Runtime/Managed/MouseEventBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"

// A lone trx::Object* is not always the receiver. In get_eventMask it is the camera, but in
// GetAllCameras it is the Camera[] that the signature lists. The INTERNAL_CALL rows name their
// camera or layer in the signature itself, so there text and C++ parameters match one for one. The
// two RaycastTry rows have identical types and differ by name alone, so a mix-up between them
// would still compile.
#define NORVA_MOUSE_EVENT_CALLS(X)                                                                                              \
    X(Camera, get_allCamerasCount, "()", int32_t)                                                                               \
    X(Camera, GetAllCameras, "(NorvaEngine.Camera[])", int32_t, trx::Object*)                                                   \
    X(Camera, INTERNAL_get_pixelRect, "(NorvaEngine.Rect&)", void, trx::Object*, NorvaEngine::Rect&)                              \
    X(Camera, get_targetTexture, "()", trx::Object*, trx::Object*)                                                              \
    X(Camera, get_eventMask, "()", int32_t, trx::Object*)                                                                       \
    X(Camera, get_cullingMask, "()", int32_t, trx::Object*)                                                                     \
    X(Camera, get_clearFlags, "()", int32_t, trx::Object*)                                                                      \
    X(Camera, get_nearClipPlane, "()", float, trx::Object*)                                                                     \
    X(Camera, get_farClipPlane, "()", float, trx::Object*)                                                                      \
    X(Camera, INTERNAL_CALL_RaycastTry, "(NorvaEngine.Camera,NorvaEngine.Ray&,System.Single,System.Int32)", trx::Object*,       \
      trx::Object*, NorvaEngine::Ray&, float, int32_t)                                                                          \
    X(Camera, INTERNAL_CALL_RaycastTry2D, "(NorvaEngine.Camera,NorvaEngine.Ray&,System.Single,System.Int32)", trx::Object*,     \
      trx::Object*, NorvaEngine::Ray&, float, int32_t)                                                                          \
    X(GUILayer, INTERNAL_CALL_HitTest, "(NorvaEngine.GUILayer,NorvaEngine.Vector3&)", trx::Object*, trx::Object*, NorvaEngine::Vector3&)

// MathTypes.h is included above for the struct types these rows name.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_MOUSE_EVENT_CALLS)
