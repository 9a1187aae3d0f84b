/*
 * Turns text into numbers and back without consulting a locale, and clamps int32 results instead
 * of letting them wrap. Both parsers trim the text, walk it by hand and answer nullopt at the
 * first character out of place. Rounding and ceiling pass their result to SaturatingTruncate,
 * which holds the range limits for the conversions from double. No function keeps state between
 * calls.
 */
#include "Libraries/Game/util/InvariantNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Game
{
namespace
{
bool IsSpace(char c)
{
    // Spelled out because std::isspace asks the C locale and is undefined for negative char
    // values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<int32_t> ParseInvariantInt(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : text)
    {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value stays far from the int64 limit however long the text
        // is. One past the int32 maximum is let through because 2147483648 is valid after a minus;
        // without the minus, the range check after the loop rejects it.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

std::optional<double> ParseInvariantDouble(std::string_view text)
{
    text = Trim(text);
    // Rebuilt without group separators so from_chars, which knows no
    // locale, reads it; the shape is checked here, not left to it.
    std::string plain;
    plain.reserve(text.size());
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        // A plus is dropped, since from_chars accepts only a minus in front.
        if (text[i] == '-')
            plain.push_back('-');
        ++i;
    }
    size_t digits = 0;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == ','); ++i)
    {
        if (text[i] == ',')
        {
            // A comma needs a digit before it, but group sizes are not checked: "1,234" and
            // "12,34" both read as 1234, while ",5" fails.
            if (digits == 0)
                return std::nullopt;
            continue;
        }
        plain.push_back(text[i]);
        ++digits;
    }
    if (i < text.size() && text[i] == '.')
    {
        plain.push_back('.');
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            plain.push_back(text[i]);
    }
    // digits counts both sides of the point, so "5." and ".5" pass and "." fails.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        plain.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain.push_back(text[i++]);
        size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits)
            plain.push_back(text[i]);
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0.0;
    const char* end = plain.data() + plain.size();
    std::from_chars_result result = std::from_chars(plain.data(), end, value, std::chars_format::general);
    // Out of range is no number, as a parse that overflows fails.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::string FormatInvariantInt(int64_t value)
{
    char buffer[24];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string FormatInvariantReal(double value, int significantDigits)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, significantDigits);
    std::string text(buffer, result.ptr);
    // Infinity and NaN have returned above, so an e can only be the exponent's.
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    if (text == "-0")
        text = "0";
    return text;
}

int32_t SaturatingAdd(int32_t a, int32_t b)
{
    int32_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Only operands of the same sign can overflow, so the sign of b tells which end was passed.
    return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

int32_t SaturatingMultiply(int32_t a, int32_t b)
{
    int32_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    // An overflowing product has no zero operand, so differing signs mean it fell below the
    // minimum: 65536 * -65536 gives -2147483648.
    return (a < 0) != (b < 0) ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
}

int32_t SaturatingTruncate(double value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are exact as doubles, and the cast below is undefined outside them, so these
    // tests come first. Infinities are clamped here too.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int32_t SaturatingRoundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return SaturatingTruncate(std::nearbyint(value)); // the default rounding mode: halves to even
}

int32_t SaturatingCeilToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return SaturatingTruncate(std::ceil(value));
}
} // namespace Game
