#pragma once
// Invariant-culture number formatting and parsing: what managed code's
// ToString, String.Format and Parse of the primitive types do, independent
// of the process locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace trx
{
class String;

// Standard format strings: "" or "G[n]", "D[n]", "X[n]"/"x[n]", "F[n]",
// "N[n]", "E[n]", "P[n]", "R". Unknown specifiers raise FormatException.
std::string FormatInteger(int64_t value, std::string_view format);
std::string FormatUnsigned(uint64_t value, std::string_view format);
// isSingle selects the precision of "G" (7 digits instead of 15).
std::string FormatFloating(double value, std::string_view format, bool isSingle);

// Optional surrounding white space and sign, then decimal digits. False on
// bad text or a value outside [minimum, maximum].
bool TryParseInteger(std::u16string_view text, int64_t minimum, int64_t maximum, int64_t& value);
// Invariant floating text: digits with "," group separators, ".", exponent,
// "NaN", "Infinity", "-Infinity".
bool TryParseFloating(std::u16string_view text, double& value);

// Parse forms that raise ArgumentNullException, FormatException or
// OverflowException as managed Parse does.
int32_t ParseInt32(String* text);
int64_t ParseInt64(String* text);
float ParseSingle(String* text);
double ParseDouble(String* text);
} // namespace trx
