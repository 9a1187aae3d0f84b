/*
 * Turns integers and floating-point values into text by a managed format string, and turns such
 * text back into numbers. On the way out, ParseSpec splits the format into kind, case and
 * precision, std::to_chars or std::to_string writes the digits, and small helpers add padding,
 * thousands commas and managed exponents. Integers asked for a form such as F or N are handed to
 * FormatFloating as doubles. On the way in, the TryParse functions report bad text by returning
 * false, and the Parse functions build on them and choose which managed exception to raise.
 */
#include "Platform/Trevix/corlib/Number.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace trx
{
namespace
{
// A parsed format string; the defaults are what an empty one means. kind is kept in upper case,
// and upper remembers the case the caller wrote, which decides the case of hex digits and of the
// exponent letter. A precision of -1 means none was given, which differs from 0: F prints two
// decimals, F0 none.
struct Spec
{
    char kind = 'G';
    bool upper = true;
    int precision = -1;
};

// Reads one letter and an optional number: "x8" gives kind X, upper false and precision 8. A kind
// accepted here may still be refused later, as D is for floating values.
Spec ParseSpec(std::string_view format)
{
    Spec spec;
    if (format.empty())
        return spec;
    const char c = format[0];
    spec.upper = !(c >= 'a' && c <= 'z');
    spec.kind = char(spec.upper ? c : c - 'a' + 'A');
    if (format.size() > 1)
    {
        int precision = 0;
        for (size_t i = 1; i < format.size(); ++i)
        {
            // The limit is tested before the next digit is added, so 999 is the highest precision.
            // This also keeps the int from overflowing on a long run of digits.
            if (format[i] < '0' || format[i] > '9' || precision > 99)
                RaiseException("System", "FormatException", "Format specifier was invalid.");
            precision = precision * 10 + (format[i] - '0');
        }
        spec.precision = precision;
    }
    switch (spec.kind)
    {
    case 'G': case 'D': case 'X': case 'F': case 'N': case 'E': case 'P': case 'R':
        return spec;
    default:
        RaiseException("System", "FormatException", "Format specifier was invalid.");
    }
}

// Puts a comma after a digit when the number of digits still to come is a multiple of three,
// except after the last one. For "1234567" that is after the 1 (six left) and the 4 (three left),
// giving "1,234,567". The input must be bare digits, since a sign or point would be counted too.
std::string GroupThousands(const std::string& digits)
{
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i)
    {
        out.push_back(digits[i]);
        if ((n - i - 1) % 3 == 0 && i + 1 < n)
            out.push_back(',');
    }
    return out;
}

// "1234.5" -> "1,234.5"; the sign stays in front.
std::string GroupFixed(const std::string& text)
{
    size_t start = text.empty() || text[0] != '-' ? 0 : 1;
    // Without a point, as when the precision is 0, the integer part runs to the end and the last
    // substr adds nothing.
    size_t point = text.find('.');
    if (point == std::string::npos)
        point = text.size();
    return text.substr(0, start) + GroupThousands(text.substr(start, point - start)) + text.substr(point);
}

// A negative precision asks for the shortest text that reads back as the same double. Otherwise
// precision counts digits after the point for fixed and scientific, and significant digits for
// general.
std::string ToChars(double value, std::chars_format format, int precision)
{
    char buffer[512];
    std::to_chars_result result = precision < 0 ? std::to_chars(buffer, buffer + sizeof(buffer), value, format)
                                                : std::to_chars(buffer, buffer + sizeof(buffer), value, format, precision);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

// Exponent text in the managed form: "E+15", "E-05" (at least minDigits).
std::string ManagedExponent(const std::string& text, bool upper, int minDigits)
{
    const size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, e);
    const char sign = text[e + 1] == '-' ? '-' : '+';
    // The exponent arrives with at least two digits, so leading zeros are stripped and then put
    // back up to minDigits: "1.5e+05" with minDigits 3 goes from "05" to "5" to "005" and ends as
    // "1.5E+005".
    std::string digits = text.substr(e + 2);
    while (digits.size() > 1 && digits[0] == '0')
        digits.erase(0, 1);
    if (int(digits.size()) < minDigits)
        digits = std::string(size_t(minDigits) - digits.size(), '0') + digits;
    return mantissa + (upper ? "E" : "e") + sign + digits;
}

// The sign is added after the zeros, so width counts digits only: 5 with width 3 and negative set
// gives "-005". A width of -1 pads nothing.
std::string Pad(std::string digits, int width, bool negative)
{
    if (int(digits.size()) < width)
        digits = std::string(size_t(width) - digits.size(), '0') + digits;
    return negative ? "-" + digits : digits;
}
} // namespace

// D, G, R and X work on the exact 64-bit value. The other kinds become a double first, which holds
// every integer exactly up to 2 to the 53rd.
std::string FormatUnsigned(uint64_t value, std::string_view format)
{
    Spec spec = ParseSpec(format);
    switch (spec.kind)
    {
    case 'X':
    {
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, 16);
        std::string text(buffer, result.ptr);
        // std::to_chars writes hex digits in lower case, so only X needs a change.
        if (spec.upper)
            for (char& c : text)
                c = char(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
        return Pad(text, spec.precision, false);
    }
    case 'D':
    case 'G':
    case 'R':
        return Pad(std::to_string(value), spec.kind == 'D' ? spec.precision : -1, false);
    default:
        return FormatFloating(double(value), format, false);
    }
}

std::string FormatInteger(int64_t value, std::string_view format)
{
    Spec spec = ParseSpec(format);
    // Hex shows the two's complement bits, not a sign: -1 becomes sixteen F digits.
    if (spec.kind == 'X')
        return FormatUnsigned(uint64_t(value), format);
    if (spec.kind == 'D' || spec.kind == 'G' || spec.kind == 'R')
    {
        const bool negative = value < 0;
        // Negating as unsigned also works for the lowest int64_t, whose magnitude
        // 9223372036854775808 has no positive int64_t form.
        const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        return Pad(std::to_string(magnitude), spec.kind == 'D' ? spec.precision : -1, negative);
    }
    return FormatFloating(double(value), format, false);
}

std::string FormatFloating(double value, std::string_view format, bool isSingle)
{
    // Parsed before NaN and infinity are looked at, so an unknown specifier raises for them too.
    // Past this point those values ignore the format.
    Spec spec = ParseSpec(format);
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0)
        value = 0; // no "-0"
    switch (spec.kind)
    {
    case 'R':
    {
        // Shortest round-trip text. A float has to be formatted as a float: widened to double,
        // 0.1f would print as 0.10000000149011612.
        std::string text = isSingle ? [&]() {
            char buffer[64];
            auto r = std::to_chars(buffer, buffer + sizeof(buffer), float(value), std::chars_format::general);
            return std::string(buffer, r.ptr);
        }()
                                    : ToChars(value, std::chars_format::general, -1);
        return ManagedExponent(text, true, 2);
    }
    case 'G':
    {
        // A precision of 0 counts as not given.
        const int precision = spec.precision > 0 ? spec.precision : (isSingle ? 7 : 15);
        return ManagedExponent(ToChars(value, std::chars_format::general, precision), spec.upper, 2);
    }
    case 'F':
        return ToChars(value, std::chars_format::fixed, spec.precision < 0 ? 2 : spec.precision);
    case 'N':
        return GroupFixed(ToChars(value, std::chars_format::fixed, spec.precision < 0 ? 2 : spec.precision));
    case 'P':
        return GroupFixed(ToChars(value * 100.0, std::chars_format::fixed, spec.precision < 0 ? 2 : spec.precision)) + " %";
    case 'E':
        // 1234.5 with "E2" gives "1.23E+003".
        return ManagedExponent(ToChars(value, std::chars_format::scientific, spec.precision < 0 ? 6 : spec.precision), spec.upper, 3);
    // D and X pass ParseSpec but don't apply to a floating value. The integer functions handle
    // both themselves, so their fallback never ends here.
    case 'D':
    case 'X':
    default:
        RaiseException("System", "FormatException", "Format specifier was invalid.");
    }
}

namespace
{
// Tab to carriage return, space and no-break space. Other Unicode spaces are not trimmed and so
// make a parse fail.
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0';
}

std::u16string_view TrimSpaces(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}
} // namespace

// Only ASCII digits count, and nothing may stand between sign and digits. value is left alone when
// the text is bad, but is already written when the final range test fails, so look at the result
// first.
bool TryParseInteger(std::u16string_view text, int64_t minimum, int64_t maximum, int64_t& value)
{
    text = TrimSpaces(text);
    bool negative = false;
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+'))
    {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    uint64_t magnitude = 0;
    for (char16_t c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
        // Keeps magnitude * 10 + 9 inside uint64_t. A number stopped here would be past the
        // int64_t range anyway.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - 9) / 10)
            return false;
        magnitude = magnitude * 10 + uint64_t(c - u'0');
    }
    if (negative)
    {
        // int64_t reaches one further below zero than above. That lowest value is picked out
        // because negating it as an int64_t would overflow.
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        value = magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    }
    else
    {
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        value = int64_t(magnitude);
    }
    return value >= minimum && value <= maximum;
}

// value is written only on success. The words are matched in exact case, so "nan" goes on to the
// digit scan and fails there.
bool TryParseFloating(std::u16string_view text, double& value)
{
    text = TrimSpaces(text);
    if (text == u"NaN")
    {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == u"Infinity" || text == u"+Infinity")
    {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == u"-Infinity")
    {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    // Copy to ASCII, dropping group separators of the integer part.
    std::string ascii;
    // These flags decide what may follow: commas only after a digit and before the point or
    // exponent, one point, and one exponent. Comma spacing is not checked, so "1,23,4" reads as
    // 1234.
    bool seenDigit = false;
    bool seenPoint = false;
    bool seenExponent = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9')
        {
            seenDigit = true;
            ascii.push_back(char(c));
        }
        else if (c == u',' && !seenPoint && !seenExponent && seenDigit)
            continue;
        else if (c == u'.' && !seenPoint && !seenExponent)
        {
            seenPoint = true;
            ascii.push_back('.');
        }
        else if ((c == u'e' || c == u'E') && seenDigit && !seenExponent)
        {
            seenExponent = true;
            ascii.push_back('e');
            // The exponent's sign is consumed here, because the loop otherwise accepts a sign only
            // at the start.
            if (i + 1 < text.size() && (text[i + 1] == u'+' || text[i + 1] == u'-'))
                ascii.push_back(char(text[++i]));
        }
        else if ((c == u'+' || c == u'-') && i == 0)
            ascii.push_back(char(c));
        else
            return false;
    }
    if (!seenDigit)
        return false;
    // std::from_chars takes a leading minus but not a plus. Reading the first character is fine,
    // since seenDigit means ascii is not empty.
    const char* begin = ascii.data();
    if (*begin == '+')
        ++begin;
    double parsed = 0;
    auto result = std::from_chars(begin, ascii.data() + ascii.size(), parsed);
    // All the text must be used: for "1e" the parse stops after the 1, and the leftover letter
    // makes this false.
    if (result.ptr != ascii.data() + ascii.size())
        return false;
    // Out of range: managed parsing of old runtimes raises; keep it an error.
    if (result.ec == std::errc::result_out_of_range && std::isinf(parsed))
        return false;
    value = parsed;
    return true;
}

namespace
{
// Tries the full int64_t range first and narrows to T afterwards, so "3000000000" read as an
// int32_t raises OverflowException, not FormatException.
template<class T>
T ParseIntegral(String* text)
{
    if (text == nullptr)
        RaiseArgumentNullException("s");
    int64_t value = 0;
    if (TryParseInteger(text->View(), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value))
    {
        if (value < int64_t(std::numeric_limits<T>::min()) || value > int64_t(std::numeric_limits<T>::max()))
            RaiseException("System", "OverflowException", "Value was either too large or too small.");
        return T(value);
    }
    // Digits that don't fit are an overflow, anything else bad format.
    std::u16string_view view = TrimSpaces(text->View());
    // Blank text and a lone sign end as bad format. Digits with an optional sign can only have
    // failed by size, as "99999999999999999999" does.
    bool digits = !view.empty();
    for (size_t i = 0; i < view.size(); ++i)
        digits = digits && ((view[i] >= u'0' && view[i] <= u'9') || (i == 0 && (view[i] == u'-' || view[i] == u'+') && view.size() > 1));
    if (digits)
        RaiseException("System", "OverflowException", "Value was either too large or too small.");
    RaiseException("System", "FormatException", "Input string was not in a correct format.");
}
} // namespace

int32_t ParseInt32(String* text)
{
    return ParseIntegral<int32_t>(text);
}

int64_t ParseInt64(String* text)
{
    return ParseIntegral<int64_t>(text);
}

double ParseDouble(String* text)
{
    if (text == nullptr)
        RaiseArgumentNullException("s");
    double value = 0;
    if (!TryParseFloating(text->View(), value))
        RaiseException("System", "FormatException", "Input string was not in a correct format.");
    return value;
}

float ParseSingle(String* text)
{
    const double value = ParseDouble(text);
    // Infinity and NaN given as words pass through; a finite double beyond the float range, such
    // as "1e39", is an overflow.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        RaiseException("System", "OverflowException", "Value was either too large or too small for a Single.");
    return float(value);
}
} // namespace trx
