#pragma once
// The internal calls of GUI, GUIUtility, GUISettings and GUILayoutUtility:
// the one list both the script side and the engine's bodies
// (Runtime/Managed/IMGUIBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
struct Rect;
} // namespace NorvaEngine

#define NORVA_IMGUI_CALLS(X)                                                                                           \
    X(GUI, set_changed, "(System.Boolean)", void, bool)                                                                \
    X(GUILayoutUtility, INTERNAL_CALL_Internal_GetWindowRect, "(System.Int32,NorvaEngine.Rect&)", void, int32_t, Rect&) \
    X(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow, "(System.Int32,NorvaEngine.Rect&)", void, int32_t, Rect&)   \
    X(GUISettings, Internal_GetCursorFlashSpeed, "()", float)                                                          \
    X(GUIUtility, Internal_GetPixelsPerPoint, "()", float)                                                             \
    X(GUIUtility, Internal_GetHotControl, "()", int32_t)                                                               \
    X(GUIUtility, get_keyboardControl, "()", int32_t)                                                                  \
    X(GUIUtility, get_systemCopyBuffer, "()", trx::String*)                                                            \
    X(GUIUtility, set_systemCopyBuffer, "(System.String)", void, trx::String*)                                         \
    X(GUIUtility, Internal_GetDefaultSkin, "(System.Int32)", trx::Object*, int32_t)                                    \
    X(GUIUtility, Internal_ExitGUI, "()", void)                                                                        \
    X(GUIUtility, Internal_GetGUIDepth, "()", int32_t)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_IMGUI_CALLS)
