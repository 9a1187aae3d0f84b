#pragma once
// The internal calls of TouchScreenKeyboard, Handheld and Display: the one
// list both the script side and the engine's bodies
// (Runtime/Managed/KeyboardBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace trx
{
struct IntPtr;
} // namespace trx

namespace NorvaEngine
{
struct TouchScreenKeyboard_InternalConstructorHelperArguments;
} // namespace NorvaEngine

#define NORVA_KEYBOARD_CALLS(X)                                                                                        \
    X(TouchScreenKeyboard, TouchScreenKeyboard_InternalConstructorHelper, "(NorvaEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)", void, trx::Object*, TouchScreenKeyboard_InternalConstructorHelperArguments&, trx::String*, trx::String*) \
    X(TouchScreenKeyboard, Destroy, "()", void, trx::Object*)                                                          \
    X(TouchScreenKeyboard, get_text, "()", trx::String*, trx::Object*)                                                 \
    X(TouchScreenKeyboard, set_text, "(System.String)", void, trx::Object*, trx::String*)                              \
    X(TouchScreenKeyboard, set_hideInput, "(System.Boolean)", void, bool)                                              \
    X(TouchScreenKeyboard, get_active, "()", bool, trx::Object*)                                                       \
    X(TouchScreenKeyboard, set_active, "(System.Boolean)", void, trx::Object*, bool)                                   \
    X(TouchScreenKeyboard, get_done, "()", bool, trx::Object*)                                                         \
    X(TouchScreenKeyboard, get_wasCanceled, "()", bool, trx::Object*)                                                  \
    X(Handheld, Vibrate, "()", void)                                                                                   \
    X(Display, GetSystemExtImpl, "(System.IntPtr,System.Int32&,System.Int32&)", void, trx::IntPtr, int32_t&, int32_t&) \
    X(Display, GetRenderingExtImpl, "(System.IntPtr,System.Int32&,System.Int32&)", void, trx::IntPtr, int32_t&, int32_t&) \
    X(Display, RelativeMouseAtImpl, "(System.Int32,System.Int32,System.Int32&,System.Int32&)", int32_t, int32_t, int32_t, int32_t&, int32_t&)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_KEYBOARD_CALLS)
