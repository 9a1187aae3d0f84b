#pragma once
// The internal calls of NorvaEngine.Font: the one list both the script side
// (Font.cpp) and the engine's bodies (Runtime/Managed/FontBindings.cpp) are
// checked against.
#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_FONT_CALLS(X)                                                                                                \
    X(Font, get_material, "()", trx::Object*, trx::Object*)                                                                \
    X(Font, HasCharacter, "(System.Char)", bool, trx::Object*, char16_t)                                                   \
    X(Font, get_dynamic, "()", bool, trx::Object*)                                                                         \
    X(Font, get_fontSize, "()", int32_t, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_FONT_CALLS)
