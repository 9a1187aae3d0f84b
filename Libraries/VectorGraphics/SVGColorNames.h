#pragma once
// SVGColorNames: the colour texts of paint values (rgb(...), #rgb, #rrggbb
// and the 147 keywords) as opaque engine colours. Malformed components read
// as 0; nothing here depends on the machine's locale.
#include <cstdint>
#include <string>
#include <string_view>

#include "Libraries/NorvaEngine/MathTypes.h"

namespace VectorGraphics
{
// Lower-cases A-Z only: keyword comparisons never depend on the locale.
std::u16string ToLowerInvariant(std::u16string_view text);

class SVGColorNames
{
public:
    SVGColorNames() = delete;

    static bool IsRgbColor(std::u16string_view text);
    static NorvaEngine::Color ParseRgbColor(std::u16string_view text);
    static bool IsHexColor(std::u16string_view text);
    static NorvaEngine::Color ParseHexColor(std::u16string_view text);
    static bool IsColorKeyword(std::u16string_view text);
    // Black, with a logged error, for a text that is no keyword.
    static NorvaEngine::Color GetKeywordColor(std::u16string_view text);
    static NorvaEngine::Color ColorFromBytes(int32_t r, int32_t g, int32_t b);
    static int32_t HexDigitValue(char16_t c);
    // A number, or a percentage of 256; rounded half to even and held to
    // the 32-bit range. 0 for text that reads as no number.
    static int32_t ParseColorComponent(std::u16string_view text);
    static size_t KeywordCount();
    // A colour in any form a style sheet may give one, as paints read it:
    // keywords and "transparent", #rgb, #rgba, #rrggbb and #rrggbbaa, and
    // rgb(), rgba(), hsl() and hsla() with commas or spaces (and an alpha
    // after a '/'), letters in any case, white space around. False, and
    // nothing changed, for any other text, which the paint then treats as
    // not given.
    static bool TryParseCssColor(std::u16string_view text, NorvaEngine::Color& color);
};
} // namespace VectorGraphics
