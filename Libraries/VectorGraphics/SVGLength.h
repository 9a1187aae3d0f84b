#pragma once
// SVGLength: a length as the document writes it (number and unit) and the
// same length in user units. Absolute units convert at 90 user units per
// inch; percentages and font-relative units keep their number, callers
// resolve them. Number texts are read the same way whatever the locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace VectorGraphics
{
enum SVGLengthType : uint16_t
{
    SVG_LENGTHTYPE_UNKNOWN = 0,
    SVG_LENGTHTYPE_NUMBER = 1,
    SVG_LENGTHTYPE_PERCENTAGE = 2,
    SVG_LENGTHTYPE_EMS = 3,
    SVG_LENGTHTYPE_EXS = 4,
    SVG_LENGTHTYPE_PX = 5,
    SVG_LENGTHTYPE_CM = 6,
    SVG_LENGTHTYPE_MM = 7,
    SVG_LENGTHTYPE_IN = 8,
    SVG_LENGTHTYPE_PT = 9,
    SVG_LENGTHTYPE_PC = 10,
};

struct SVGLength
{
    uint16_t unitType = SVG_LENGTHTYPE_UNKNOWN;
    float valueInSpecifiedUnits = 0.0f;
    float value = 0.0f;

    SVGLength() = default;
    SVGLength(uint16_t unit, float number);
    explicit SVGLength(float number);
    // A text without a readable number gives unit 0 and both numbers 0.
    explicit SVGLength(std::u16string_view text);

    void SetValue(float number);
    float get_value() const { return value; }
    uint16_t get_unitType() const { return unitType; }

    static float ConvertToUserUnits(uint16_t unit, float number);
    static float ParseLengthToUserUnits(std::u16string_view text);
    // False, with the out values untouched, when the text starts with no
    // number. A number text that does not read (1.2.3, 1e) or whose value
    // is beyond the float range is logged and also answers false.
    static bool TryParseLength(std::u16string_view text, float& number, uint16_t& unit);

    SVGLength MultiplyLengths(const SVGLength& other) const;
    // Shortest text that reads back to the same float, with a full stop.
    std::string ToString() const;
};

// Reads a whole number text as a float: optional white space around it, a
// leading sign, a decimal point, comma group separators in the integer part
// and an exponent. Never depends on the locale. False for anything else,
// including values beyond the float range.
bool ParseInvariantFloat(std::u16string_view text, float& result);

std::string ToUtf8(std::u16string_view text);
} // namespace VectorGraphics
