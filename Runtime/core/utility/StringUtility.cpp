/*
 * Converts numbers, byte sizes and raw bytes to text and some of them back, and compares, joins,
 * trims and splits strings. Number output goes through NumberToString, hex through BytesToHex and
 * HexDigitValue, and the case-insensitive comparisons fold with ToLowerASCII, which changes only A
 * to Z whatever the locale. The comparison functions do not test their pointers, so callers must
 * pass non-null text.
 */
#include "Runtime/core/utility/StringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/core/utility/LabelledString.h"

namespace
{
constexpr size_t kNumberBufferSize = 255;

inline unsigned char ToLowerASCII(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

template<class Value>
std::string NumberToString(const char* format, Value value)
{
    char buffer[kNumberBufferSize];
    // snprintf keeps at most 254 characters and the terminator; the longest "%f" text of a finite
    // float has 47.
    snprintf(buffer, sizeof(buffer), format, value);
    return std::string(buffer);
}
}

std::string IntToString(int32_t value) { return NumberToString("%i", value); }
std::string UIntToString(uint32_t value) { return NumberToString("%u", value); }
std::string Int64ToString(int64_t value) { return NumberToString("%lli", static_cast<long long>(value)); }
std::string UInt64ToString(uint64_t value) { return NumberToString("%llu", static_cast<unsigned long long>(value)); }
// Six decimals: 0.5 gives "0.500000", and 0.0000001 gives "0.000000".
std::string FloatToString(float value) { return NumberToString("%f", static_cast<double>(value)); }

int StringToInt(const char* text)
{
    // atol without its undefined behaviour on out-of-range text.
    return text != nullptr ? static_cast<int>(strtol(text, nullptr, 10)) : 0;
}

uint64_t StringToUInt64(const char* text)
{
    return text != nullptr ? strtoull(text, nullptr, 10) : 0;
}

// Knows no white space and no exponent: "-12.5e3" yields -12.5 with 5 characters consumed.
float SimpleStringToFloat(const char* text, int* consumed)
{
    if (text == nullptr)
    {
        if (consumed != nullptr)
            *consumed = 0;
        return 0.0f;
    }
    const char* c = text;
    bool negative = false;
    if (*c == '+' || *c == '-')
    {
        negative = *c == '-';
        ++c;
    }
    // Sums in double and narrows once at the end, which keeps float rounding out of each step.
    double value = 0.0;
    while (*c >= '0' && *c <= '9')
    {
        value = value * 10.0 + (*c - '0');
        ++c;
    }
    if (*c == '.')
    {
        ++c;
        double weight = 0.1;
        while (*c >= '0' && *c <= '9')
        {
            value += (*c - '0') * weight;
            weight *= 0.1;
            ++c;
        }
    }
    if (consumed != nullptr)
        *consumed = static_cast<int>(c - text);
    return static_cast<float>(negative ? -value : value);
}

LabelledString FormatByteSize(int64_t bytes)
{
    if (bytes < 0)
        return LabelledString("Unknown", kMemString);
    if (bytes <= 511)
        return FormatToLabelledString("%lld B", static_cast<long long>(bytes));
    // The unit changes at half of the next one: 511 is "511 B", 512 is "0.5 KB" and 524288 is "0.5
    // MB".
    if (bytes <= 0x7FFFF)
        return FormatToLabelledString("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    // The integer division first drops what is below one MB: 1610612736 bytes become 1536, then
    // "1.50 GB".
    if (bytes > 0x1FFFFFFF)
        return FormatToLabelledString("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
    return FormatToLabelledString("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
}

std::string Hash128ToString(const Hash128& hash)
{
    // Bytes are taken in memory order, so the text depends on the machine's byte order.
    return BytesToHexString(hash.u64, sizeof(hash.u64));
}

void BytesToHex(const void* bytes, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        // The high digit comes first, so 0x3f gives "3f".
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 0xF];
    }
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    std::string result(2 * count, '\0');
    BytesToHex(bytes, count, result.data());
    return result;
}

bool HexStringToBytes(const char* text, size_t count, void* out)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    // strnlen stops at the terminator or at 2 * count, so longer text is accepted and its rest
    // ignored.
    const size_t available = text != nullptr ? strnlen(text, 2 * count) : 0;
    const size_t whole = available / 2;
    // With "abc" and a count of 2, the one whole pair gives 0xab; the odd digit is dropped, the
    // second byte stays unwritten and the call fails.
    for (size_t i = 0; i < whole; ++i)
        bytes[i] = static_cast<unsigned char>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
    if (whole == count)
        return true;
    ErrorString(Format("HexStringToBytes: expected %zu hex digits, the text holds %zu", 2 * count, available));
    return false;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // Testing the end of one text is enough: if b ends first, its 0 differs from *x and stops the
    // loop. Unsigned bytes make values from 0x80 up sort after ASCII.
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return int(*x) - int(*y);
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // Folding to lower case sorts "_" (95) before the letters (97 to 122), whereas StrCmp sorts it
    // after the capitals.
    while (*x != 0 && ToLowerASCII(*x) == ToLowerASCII(*y))
    {
        ++x;
        ++y;
    }
    return int(ToLowerASCII(*x)) - int(ToLowerASCII(*y));
}

int StrNICmp(const char* a, const char* b, size_t count)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
    {
        const int difference = int(ToLowerASCII(x[i])) - int(ToLowerASCII(y[i]));
        // Equal zero bytes mean that both texts have ended, so nothing past the terminators is
        // read.
        if (difference != 0 || x[i] == 0)
            return difference;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    // A shorter text differs at its terminator; an empty prefix matches any text.
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    return StrNICmp(text, prefix, strlen(prefix)) == 0;
}

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    // Must come before the subtraction below, which would otherwise point in front of text.
    if (length < suffixLength)
        return false;
    return memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    if (length < suffixLength)
        return false;
    const char* tail = text + length - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (ToLowerASCII(static_cast<unsigned char>(tail[i])) != ToLowerASCII(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}

std::string Concat(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

std::string Concat(const std::string& a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

std::string JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second)
{
    std::string result(first);
    if (!first.empty() && !second.empty())
        result += separator;
    result += second;
    return result;
}

std::string Trim(std::string_view text, const char* characters)
{
    const std::string_view set(characters);
    // For "  a b " and a space, begin is 2 and end is 4, so 3 characters remain. Once begin
    // exists, end does too.
    const size_t begin = text.find_first_not_of(set);
    if (begin == std::string_view::npos)
        return std::string();
    const size_t end = text.find_last_not_of(set);
    return std::string(text.substr(begin, end - begin + 1));
}

// Adds to out without clearing it first.
void Split(std::string_view text, char separator, std::vector<std::string>& out, size_t maxParts)
{
    size_t start = 0;
    if (maxParts != 1)
    {
        size_t cut = 0;
        size_t position;
        // The limit is tested before the search, and only non-empty pieces count towards it.
        // "a,,b,c" with maxParts 2 cuts "a" and leaves ",b,c" as the last piece; with 0 it gives
        // "a", "b" and "c".
        while ((maxParts == 0 || cut + 1 < maxParts) && (position = text.find(separator, start)) != std::string_view::npos)
        {
            if (position > start)
            {
                out.emplace_back(text.substr(start, position - start));
                ++cut;
            }
            start = position + 1;
        }
    }
    // A trailing separator leaves start at the end of text, so no empty piece is added.
    if (start < text.size())
        out.emplace_back(text.substr(start));
}

std::vector<std::string> SplitRange(const char* characters, size_t length, char separator)
{
    std::vector<std::string> pieces;
    // Null gives an empty list whatever length says; the characters need no terminator.
    if (characters != nullptr)
        Split(std::string_view(characters, length), separator, pieces, 0);
    return pieces;
}
