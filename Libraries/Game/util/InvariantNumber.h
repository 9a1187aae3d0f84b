#pragma once
// Number text of the game in one culture whatever the device's locale: the
// full stop is the decimal separator, so level files, remote answers and
// stored texts read the same everywhere. Also the saturating conversions the
// model uses where a float or a sum may leave the int32 range.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Game
{
// Optional sign, white space around, decimal digits only.
std::optional<int32_t> ParseInvariantInt(std::string_view text);
// Optional sign, digits with "," group separators before the point, a
// fraction and an exponent; white space around. Infinities and NaN text
// are not numbers here.
std::optional<double> ParseInvariantDouble(std::string_view text);

std::string FormatInvariantInt(int64_t value);
// The general form with at most significantDigits significant digits
// ("1.5", "1E+10", "-0.25").
std::string FormatInvariantReal(double value, int significantDigits);
inline std::string FormatInvariantFloat(float value) { return FormatInvariantReal(double(value), 7); }
inline std::string FormatInvariantDouble(double value) { return FormatInvariantReal(value, 15); }

// int32 arithmetic that stops at the ends of the range instead of wrapping.
int32_t SaturatingAdd(int32_t a, int32_t b);
int32_t SaturatingMultiply(int32_t a, int32_t b);
// Truncation towards zero, clamped to the int32 range; NaN gives 0.
int32_t SaturatingTruncate(double value);
// Nearest integer with halves to the even neighbour, clamped; NaN gives 0.
int32_t SaturatingRoundToInt(double value);
int32_t SaturatingCeilToInt(double value);
} // namespace Game
