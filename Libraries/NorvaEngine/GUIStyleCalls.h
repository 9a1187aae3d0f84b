#pragma once
// The internal calls of GUIStyleState and GUIStyle: the one list both the
// script side and the engine's bodies (Runtime/Managed/GUIStyleBindings.cpp)
// are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_GUI_STYLE_CALLS(X)                                                                                       \
    X(GUIStyleState, Init, "()", void, trx::Object*)                                                                   \
    X(GUIStyleState, Cleanup, "()", void, trx::Object*)                                                                \
    X(GUIStyleState, GetBackgroundInternalFromDeserialization, "()", trx::Object*, trx::Object*)                       \
    X(GUIStyle, Init, "()", void, trx::Object*)                                                                        \
    X(GUIStyle, Cleanup, "()", void, trx::Object*)                                                                     \
    X(GUIStyle, INTERNAL_CALL_GetStyleStatePtr, "(NorvaEngine.GUIStyle,System.Int32,System.IntPtr&)", void, trx::Object*, int32_t, intptr_t&) \
    X(GUIStyle, GetFontInternalDuringLoadingThread, "()", trx::Object*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_GUI_STYLE_CALLS)
