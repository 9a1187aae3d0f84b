#pragma once
// The internal calls of NorvaEngine.Font and TextMesh: the one list both the
// script side (Text.cpp) and the engine's bodies
// (Runtime/Managed/TextBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/String.h"

#define NORVA_TEXT_CALLS(X)                                                                                                \
    X(Font, get_material, "()", trx::Object*, trx::Object*)                                                                \
    X(Font, HasCharacter, "(System.Char)", bool, trx::Object*, char16_t)                                                   \
    X(Font, get_dynamic, "()", bool, trx::Object*)                                                                         \
    X(Font, get_fontSize, "()", int32_t, trx::Object*)                                                                     \
    X(TextMesh, set_text, "(System.String)", void, trx::Object*, trx::String*)                                             \
    X(TextMesh, INTERNAL_get_color, "(NorvaEngine.Color&)", void, trx::Object*, NorvaEngine::Color&)                       \
    X(TextMesh, INTERNAL_set_color, "(NorvaEngine.Color&)", void, trx::Object*, const NorvaEngine::Color&)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_TEXT_CALLS)
