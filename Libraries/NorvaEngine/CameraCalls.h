/*
 * Each X entry of the list ties one script-side method to a typed C++ signature: class, method,
 * script parameter types as a string, C++ return type, then the C++ parameters. The list expands
 * to nothing until a macro is passed in as X, so the entries can be turned into whatever a user of
 * the list needs. Control goes from a Camera or Graphics method through its entry to the engine's
 * body. Objects cross as trx::Object* and structs by reference, so no engine class has to be
 * defined here.
 */
#pragma once
// The internal calls of Camera and Graphics: the one list both the script
// side and the engine's bodies (Runtime/Managed/CameraBindings.cpp) are
// checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
// Declarations are enough because the list passes these four by reference only. An entry taking
// one by value would need the full type wherever the call is made or its body defined.
struct Color;
struct Matrix4x4;
struct Ray;
struct Vector3;
} // namespace NorvaEngine

// The string leaves out the object for instance calls, so their C++ side has one parameter more:
// CopyFrom has one type in the string and two in C++. The INTERNAL_CALL_ entries name the camera
// in the string too, and both sides count three. get_main and Blit take no camera. Script enums,
// such as CameraClearFlags, arrive as int32_t. Struct results come back through a non-const
// reference, as in INTERNAL_get_backgroundColor.
#define NORVA_CAMERA_CALLS(X)                                                                                          \
    X(Camera, get_fieldOfView, "()", float, trx::Object*)                                                              \
    X(Camera, set_fieldOfView, "(System.Single)", void, trx::Object*, float)                                           \
    X(Camera, get_orthographicSize, "()", float, trx::Object*)                                                         \
    X(Camera, set_orthographicSize, "(System.Single)", void, trx::Object*, float)                                      \
    X(Camera, get_orthographic, "()", bool, trx::Object*)                                                              \
    X(Camera, get_hdr, "()", bool, trx::Object*)                                                                      \
    X(Camera, get_depth, "()", float, trx::Object*)                                                                    \
    X(Camera, get_aspect, "()", float, trx::Object*)                                                                   \
    X(Camera, set_cullingMask, "(System.Int32)", void, trx::Object*, int32_t)                                          \
    X(Camera, set_clearFlags, "(NorvaEngine.CameraClearFlags)", void, trx::Object*, int32_t)                           \
    X(Camera, INTERNAL_get_backgroundColor, "(NorvaEngine.Color&)", void, trx::Object*, Color&)                        \
    X(Camera, INTERNAL_set_backgroundColor, "(NorvaEngine.Color&)", void, trx::Object*, const Color&)                  \
    X(Camera, set_targetTexture, "(NorvaEngine.RenderTexture)", void, trx::Object*, trx::Object*)                      \
    X(Camera, INTERNAL_get_worldToCameraMatrix, "(NorvaEngine.Matrix4x4&)", void, trx::Object*, Matrix4x4&)            \
    X(Camera, INTERNAL_get_projectionMatrix, "(NorvaEngine.Matrix4x4&)", void, trx::Object*, Matrix4x4&)               \
    X(Camera, INTERNAL_CALL_WorldToScreenPoint, "(NorvaEngine.Camera,NorvaEngine.Vector3&,NorvaEngine.Vector3&)", void, \
      trx::Object*, const Vector3&, Vector3&)                                                                          \
    X(Camera, INTERNAL_CALL_WorldToViewportPoint, "(NorvaEngine.Camera,NorvaEngine.Vector3&,NorvaEngine.Vector3&)",    \
      void, trx::Object*, const Vector3&, Vector3&)                                                                    \
    X(Camera, INTERNAL_CALL_ScreenToWorldPoint, "(NorvaEngine.Camera,NorvaEngine.Vector3&,NorvaEngine.Vector3&)", void, \
      trx::Object*, const Vector3&, Vector3&)                                                                          \
    X(Camera, INTERNAL_CALL_ScreenToViewportPoint, "(NorvaEngine.Camera,NorvaEngine.Vector3&,NorvaEngine.Vector3&)",   \
      void, trx::Object*, const Vector3&, Vector3&)                                                                    \
    X(Camera, get_main, "()", trx::Object*)                                                                            \
    X(Camera, CopyFrom, "(NorvaEngine.Camera)", void, trx::Object*, trx::Object*)                                      \
    X(Camera, get_depthTextureMode, "()", int32_t, trx::Object*)                                                       \
    X(Camera, set_depthTextureMode, "(NorvaEngine.DepthTextureMode)", void, trx::Object*, int32_t)                     \
    X(Camera, RenderWithShader, "(NorvaEngine.Shader,System.String)", void, trx::Object*, trx::Object*, trx::String*)  \
    X(Camera, Internal_RenderToCubeRT, "(NorvaEngine.RenderTexture,System.Int32)", bool, trx::Object*, trx::Object*, int32_t) \
    X(Camera, set_transparencySortMode, "(NorvaEngine.TransparencySortMode)", void, trx::Object*, int32_t)             \
    X(Camera, INTERNAL_CALL_ScreenPointToRay, "(NorvaEngine.Camera,NorvaEngine.Vector3&,NorvaEngine.Ray&)", void, trx::Object*, Vector3&, Ray&) \
    X(Graphics, Blit, "(NorvaEngine.Texture,NorvaEngine.RenderTexture)", void, trx::Object*, trx::Object*)

// Passes the list by its macro name, to be expanded here, so it has to come after the list and the
// struct declarations. The list writes Color, Ray and the others unqualified, so they must be
// visible wherever it is expanded.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_CAMERA_CALLS)
