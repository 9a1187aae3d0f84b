#pragma once
// The internal calls of Font, TextGenerator and TextMesh: the one list both
// the script side (Text.cpp) and the engine's bodies
// (Runtime/Managed/TextBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
// The most characters of a text one layout places: the script side cuts
// texts there, and the engine's layout holds the same figure (checked where
// the two meet, in the text bindings).
constexpr int32_t kTextCharacterLimit = 16382;
} // namespace NorvaEngine

// In the order the engine registers them: TextMesh, Font, TextGenerator.
#define NORVA_TEXT_CALLS(X)                                                                                              \
    X(TextMesh, set_text, "(System.String)", void, trx::Object*, trx::String*)                                           \
    X(TextMesh, INTERNAL_get_color, "(NorvaEngine.Color&)", void, trx::Object*, NorvaEngine::Color&)                     \
    X(TextMesh, INTERNAL_set_color, "(NorvaEngine.Color&)", void, trx::Object*, const NorvaEngine::Color&)               \
    X(Font, get_material, "()", trx::Object*, trx::Object*)                                                              \
    X(Font, HasCharacter, "(System.Char)", bool, trx::Object*, char16_t)                                                \
    X(Font, get_dynamic, "()", bool, trx::Object*)                                                                       \
    X(Font, get_fontSize, "()", int32_t, trx::Object*)                                                                   \
    X(TextGenerator, Init, "()", void, trx::Object*)                                                                     \
    X(TextGenerator, Dispose_cpp, "()", void, trx::Object*)                                                              \
    X(TextGenerator, INTERNAL_CALL_Populate_Internal_cpp,                                                                \
      "(NorvaEngine.TextGenerator,System.String,NorvaEngine.Font,NorvaEngine.Color&,System.Int32,System.Single,"       \
      "System.Single,NorvaEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,NorvaEngine."       \
      "VerticalWrapMode,NorvaEngine.HorizontalWrapMode,System.Boolean,NorvaEngine.TextAnchor,System.Single,System."    \
      "Single,System.Single,System.Single,System.Boolean,System.Boolean,System.UInt32&)",                               \
      bool, trx::Object*, trx::String*, trx::Object*, const NorvaEngine::Color&, int32_t, float, float, int32_t, bool,   \
      bool, int32_t, int32_t, int32_t, int32_t, bool, int32_t, float, float, float, float, bool, bool, uint32_t&)         \
    X(TextGenerator, INTERNAL_get_rectExtents, "(NorvaEngine.Rect&)", void, trx::Object*, NorvaEngine::Rect&)           \
    X(TextGenerator, GetVerticesInternal, "(System.Object)", void, trx::Object*, trx::Object*)                           \
    X(TextGenerator, get_characterCount, "()", int32_t, trx::Object*)                                                    \
    X(TextGenerator, GetCharactersInternal, "(System.Object)", void, trx::Object*, trx::Object*)                         \
    X(TextGenerator, get_lineCount, "()", int32_t, trx::Object*)                                                         \
    X(TextGenerator, GetLinesInternal, "(System.Object)", void, trx::Object*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_TEXT_CALLS)
