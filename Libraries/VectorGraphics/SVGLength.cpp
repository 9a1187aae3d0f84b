/*
 * Turns length texts such as "12.5cm" into a number, a unit code and a value in user units.
 * TryParseLength splits off the number, has ParseInvariantFloat read it and UnitOf name the unit;
 * ConvertToUserUnits then scales it. The text constructor and ParseLengthToUserUnits both take
 * that path, so they accept the same texts. A text that can't be read shows up as false, as 0 or
 * as a default length, depending on the entry point, with a warning unless the text is blank or a
 * keyword.
 */
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGColorNames.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <system_error>

#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
namespace
{
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

// Unit names compare without regard to letter case, but only ASCII letters
// fold: a dotted capital I from a Turkish culture never turns "in" into
// something else.
bool EqualsUpper(std::u16string_view rest, std::u16string_view upper)
{
    // Only rest is folded, so upper has to be given in capitals already.
    if (rest.size() != upper.size())
        return false;
    for (size_t i = 0; i < rest.size(); ++i)
        if (UpperAscii(rest[i]) != upper[i])
            return false;
    return true;
}

// The whole rest has to equal a unit name. An empty rest, as after "12", and a longer one such as
// "pxx" both give UNKNOWN, which ConvertToUserUnits leaves unscaled.
uint16_t UnitOf(std::u16string_view rest)
{
    static constexpr struct
    {
        std::u16string_view name;
        uint16_t unit;
    } kUnits[] = {{u"EM", SVG_LENGTHTYPE_EMS}, {u"EX", SVG_LENGTHTYPE_EXS}, {u"PX", SVG_LENGTHTYPE_PX}, {u"CM", SVG_LENGTHTYPE_CM},
        {u"MM", SVG_LENGTHTYPE_MM}, {u"IN", SVG_LENGTHTYPE_IN}, {u"PT", SVG_LENGTHTYPE_PT}, {u"PC", SVG_LENGTHTYPE_PC},
        {u"%", SVG_LENGTHTYPE_PERCENTAGE}};
    for (const auto& entry : kUnits)
        if (EqualsUpper(rest, entry.name))
            return entry.unit;
    return SVG_LENGTHTYPE_UNKNOWN;
}
} // namespace

// Unpaired surrogates become U+FFFD, so the result is well-formed UTF-8 even when the caller's
// cut, such as the 64 units kept for a warning, splits a pair.
std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        // A high and a low surrogate join into one code point, and ++i consumes the second: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bound on i + 1 keeps a high
        // surrogate at the end of the text from reading past it.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
}

// Copies the characters it accepts into an ASCII buffer and lets std::from_chars read that, which
// ignores the locale. result is written only on success.
bool ParseInvariantFloat(std::u16string_view text, float& result)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    std::string ascii;
    ascii.reserve(end - begin);
    bool negative = false;
    // std::from_chars takes no leading plus, so the sign is taken off here and put back at the
    // end. A second sign, as in "--5", meets an empty buffer in the loop and fails.
    if (begin < end && (text[begin] == u'+' || text[begin] == u'-'))
        negative = text[begin++] == u'-';
    bool inInteger = true, sawDigit = false;
    for (size_t i = begin; i < end; ++i)
    {
        const char16_t c = text[i];
        if (c >= 0x80)
            return false;
        if (c == u',')
        {
            // Group separators belong between integer digits only.
            if (!inInteger || !sawDigit)
                return false;
            // The comma is left out of the buffer, so "1,234.5" reads as 1234.5. Group sizes are
            // not checked: "1,2" reads as 12.
            continue;
        }
        if (c >= u'0' && c <= u'9')
            sawDigit = true;
        else if (c == u'.' || c == u'e' || c == u'E')
            inInteger = false;
        else if (!((c == u'+' || c == u'-') && !ascii.empty() && (ascii.back() == 'e' || ascii.back() == 'E')))
            return false;
        ascii += char(c);
    }
    if (ascii.empty() || !sawDigit)
        return false;
    float value = 0.0f;
    const auto [ptr, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    // from_chars stops at the first character it can't use and still reports success, so the end
    // pointer has to be checked too: "1.2.3" stops after 1.2 and is refused here.
    if (error != std::errc() || ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return false;
    result = negative ? -value : value;
    return true;
}

namespace
{
// Words some lengths take instead of a number (auto radii, font sizes,
// inherited values): read by their callers, no error here.
bool IsLengthKeyword(std::u16string_view text)
{
    static constexpr std::u16string_view kKeywords[] = {u"auto",    u"inherit", u"initial",  u"unset",    u"none",     u"normal",  u"medium", u"small",
                                                        u"large",   u"x-small", u"x-large",  u"xx-small", u"xx-large", u"smaller", u"larger"};
    const std::u16string lower = ToLowerInvariant(SVGAttributeText::Trim(text));
    for (std::u16string_view keyword : kKeywords)
        if (lower == keyword)
            return true;
    return false;
}

// A number written right but too large for a float (1e999).
bool IsOutOfFloatRange(std::u16string_view numberText)
{
    // Called once ParseInvariantFloat has failed, just to choose the wording of the warning. Plus
    // signs are dropped because from_chars takes no leading one, and an exponent reads the same
    // without it.
    std::string ascii;
    for (char16_t c : numberText)
        if (c != u' ' && c != u'+')
            ascii += char(c);
    double value = 0.0;
    const auto [ptr, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    (void)ptr;
    // Reading as double tells the cases apart: 1e39 fits a double but exceeds FLT_MAX, while 1e999
    // is already out of range for the double.
    return error == std::errc::result_out_of_range || (error == std::errc() && !(std::fabs(value) <= double(FLT_MAX)));
}
} // namespace

SVGLength::SVGLength(uint16_t unit, float number) : unitType(unit), valueInSpecifiedUnits(number), value(ConvertToUserUnits(unit, number)) {}

SVGLength::SVGLength(float number) : unitType(SVG_LENGTHTYPE_NUMBER), valueInSpecifiedUnits(number), value(number) {}

SVGLength::SVGLength(std::u16string_view text)
{
    float number = 0.0f;
    uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
    // On failure the member defaults stay: unit UNKNOWN and both numbers 0.
    if (TryParseLength(text, number, unit))
        *this = SVGLength(unit, number);
}

void SVGLength::SetValue(float number)
{
    // The number is taken as user units, so both fields hold it and the former unit is dropped.
    unitType = SVG_LENGTHTYPE_UNKNOWN;
    valueInSpecifiedUnits = number;
    value = number;
}

float SVGLength::ConvertToUserUnits(uint16_t unit, float number)
{
    // One inch comes out as 96 by each route: 2.54cm, 25.4mm, 72pt and 6pc. Plain numbers, px,
    // percentages, em, ex and unknown units fall to the default and keep their number.
    switch (unit)
    {
        // CSS's 96 user units to the inch, as viewers and drawing
        // programs measure them.
        case SVG_LENGTHTYPE_CM: return number * (96.0f / 2.54f);
        case SVG_LENGTHTYPE_MM: return number * (9.6f / 2.54f);
        case SVG_LENGTHTYPE_IN: return number * 96.0f;
        case SVG_LENGTHTYPE_PT: return number * (96.0f / 72.0f);
        case SVG_LENGTHTYPE_PC: return number * 16.0f;
        default: return number;
    }
}

float SVGLength::ParseLengthToUserUnits(std::u16string_view text)
{
    float number = 0.0f;
    uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
    // An unreadable text and a written 0 both give 0 here; a caller that must tell them apart
    // needs TryParseLength.
    if (!TryParseLength(text, number, unit))
        return 0.0f;
    return ConvertToUserUnits(unit, number);
}

// Collects number characters up to the first other character, skipping spaces, and takes the rest
// as the unit: "12 px" gives 12 and PX. Both out values are set together at the end, after the
// last check, so a failure leaves them as they were.
bool SVGLength::TryParseLength(std::u16string_view text, float& number, uint16_t& unit)
{
    std::u16string numberText;
    size_t i = 0;
    for (; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e')
            numberText += c;
        else if (c != u' ')
            break;
    }
    // The e of the units em and ex would otherwise end the number as a bare
    // exponent letter, which no number reads; it starts the unit instead.
    if (!numberText.empty() && numberText.back() == u'e')
    {
        numberText.pop_back();
        // In "2em" the loop has taken "2e" and stopped at m, so i goes back to the e and the rest
        // reads "em". Searching backwards also steps over spaces skipped after the e. An e
        // followed by digits stays in the number: "1e3" is 1000.
        i = text.find_last_of(u'e', i - 1);
    }
    // An unreadable value counts as not given (the attribute's default, or
    // what is inherited), said once per text and document; keywords that
    // some lengths take are no error.
    const std::string shown = ToUtf8(text.substr(0, 64));
    if (numberText.empty())
    {
        // Blank texts and keywords fail without a warning, since they are ordinary ways of giving
        // no number.
        if (!SVGAttributeText::Trim(text).empty() && !IsLengthKeyword(text))
            SVGConversionLog::WarningOnce("length " + shown, "SVG length '" + shown + "' holds no readable number; it counts as not given.");
        return false;
    }
    float parsed = 0.0f;
    const uint16_t parsedUnit = UnitOf(text.substr(i));
    if (!ParseInvariantFloat(numberText, parsed))
    {
        const char* fault = IsOutOfFloatRange(numberText) ? "is beyond the float range" : "holds no readable number";
        SVGConversionLog::WarningOnce("length " + shown, "SVG length '" + shown + "' " + fault + "; it counts as not given.");
        return false;
    }
    // A number that fits a float can still overflow when scaled: 1e37in would be 9.6e38, above the
    // float maximum of about 3.4e38.
    if (!std::isfinite(ConvertToUserUnits(parsedUnit, parsed)))
    {
        SVGConversionLog::WarningOnce("length " + shown, "SVG length '" + shown + "' is beyond the float range; it counts as not given.");
        return false;
    }
    number = parsed;
    unit = parsedUnit;
    return true;
}

SVGLength SVGLength::MultiplyLengths(const SVGLength& other) const
{
    SVGLength result;
    // The product is taken from the user-unit values, so 1in times 2in is 96 * 192 = 18432, marked
    // PX. Only two percentages stay a percentage, and their numbers multiply as written: 50% times
    // 50% holds 2500.
    result.unitType = (unitType == SVG_LENGTHTYPE_PERCENTAGE && other.unitType == SVG_LENGTHTYPE_PERCENTAGE) ? SVG_LENGTHTYPE_PERCENTAGE : SVG_LENGTHTYPE_PX;
    result.valueInSpecifiedUnits = value * other.value;
    result.value = result.valueInSpecifiedUnits;
    return result;
}

std::string SVGLength::ToString() const
{
    char buffer[64];
    // Writes the user-unit value without a unit, so a length of 1in gives "96".
    const auto [ptr, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return error == std::errc() ? std::string(buffer, ptr) : std::string();
}
} // namespace VectorGraphics
