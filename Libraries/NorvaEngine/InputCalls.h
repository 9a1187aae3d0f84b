#pragma once
// The internal calls of Input and Cursor: the one list both the script side
// and the engine's bodies (Runtime/Managed/InputBindings.cpp) are checked
// against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
struct ScriptTouch;
struct Vector2;
struct Vector3;
} // namespace NorvaEngine

#define NORVA_INPUT_CALLS(X)                                                                           \
    X(Input, GetKeyDownString, "(System.String)", bool, trx::String*)                                  \
    X(Input, GetAxisRaw, "(System.String)", float, trx::String*)                                       \
    X(Input, GetButtonDown, "(System.String)", bool, trx::String*)                                     \
    X(Input, GetMouseButton, "(System.Int32)", bool, int32_t)                                          \
    X(Input, GetMouseButtonDown, "(System.Int32)", bool, int32_t)                                      \
    X(Input, GetMouseButtonUp, "(System.Int32)", bool, int32_t)                                        \
    X(Input, INTERNAL_get_mousePosition, "(NorvaEngine.Vector3&)", void, Vector3&)                     \
    X(Input, INTERNAL_get_mouseScrollDelta, "(NorvaEngine.Vector2&)", void, Vector2&)                  \
    X(Input, get_mousePresent, "()", bool)                                                             \
    X(Input, INTERNAL_get_acceleration, "(NorvaEngine.Vector3&)", void, Vector3&)                      \
    X(Input, INTERNAL_CALL_GetTouch, "(System.Int32,NorvaEngine.Touch&)", void, int32_t, ScriptTouch&) \
    X(Input, get_touchCount, "()", int32_t)                                                            \
    X(Input, get_touchSupported, "()", bool)                                                           \
    X(Input, get_imeCompositionMode, "()", int32_t)                                                    \
    X(Input, set_imeCompositionMode, "(NorvaEngine.IMECompositionMode)", void, int32_t)                \
    X(Input, get_compositionString, "()", trx::String*)                                                \
    X(Input, INTERNAL_get_compositionCursorPos, "(NorvaEngine.Vector2&)", void, Vector2&)              \
    X(Input, INTERNAL_set_compositionCursorPos, "(NorvaEngine.Vector2&)", void, Vector2&)              \
    X(Cursor, get_lockState, "()", int32_t)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_INPUT_CALLS)
