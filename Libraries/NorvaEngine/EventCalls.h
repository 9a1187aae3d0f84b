/*
 * Lists the native calls behind Event as rows of class, name, managed signature, result type and
 * C++ argument types, then passes the list to the macro that declares them. A call made through
 * NORVA_CHECKED_CALL names its row by class and method.
 */
#pragma once
// The internal calls of Event: the one list both the script side and the
// engine's bodies (Runtime/Managed/EventBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
// A forward declaration is enough, because the list uses Vector2 only by reference.
struct Vector2;
} // namespace NorvaEngine

// Instance calls take the object as an extra first C++ argument that the managed signature omits.
// Internal_SetNativeEvent and PopEvent are static, so their C++ arguments match the signature one
// for one.
#define NORVA_EVENT_CALLS(X)                                                                                           \
    X(Event, Init, "(System.Int32)", void, trx::Object*, int32_t)                                                      \
    X(Event, Cleanup, "()", void, trx::Object*)                                                                        \
    X(Event, get_rawType, "()", int32_t, trx::Object*)                                                                 \
    X(Event, get_type, "()", int32_t, trx::Object*)                                                                    \
    X(Event, Internal_GetMousePosition, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)                        \
    X(Event, get_modifiers, "()", int32_t, trx::Object*)                                                               \
    X(Event, get_character, "()", char16_t, trx::Object*)                                                              \
    X(Event, get_commandName, "()", trx::String*, trx::Object*)                                                        \
    X(Event, get_keyCode, "()", int32_t, trx::Object*)                                                                 \
    X(Event, Internal_SetNativeEvent, "(System.IntPtr)", void, intptr_t)                                               \
    X(Event, set_displayIndex, "(System.Int32)", void, trx::Object*, int32_t)                                          \
    X(Event, PopEvent, "(NorvaEngine.Event)", bool, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_EVENT_CALLS)
