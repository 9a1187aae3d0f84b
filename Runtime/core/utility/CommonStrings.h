#pragma once
// The fixed text of the type and field names that type trees refer to by
// offset (with bit 31 set) and that shared name strings recognise by address.
// 100 zero-terminated names laid end to end, then one more zero byte: the
// empty string that shared names point at by default.

#include <cstddef>

constexpr size_t kTypeTreeCommonStringsSize = 1067;
// Offset of that final empty string.
constexpr size_t kTypeTreeCommonEmptyStringOffset = kTypeTreeCommonStringsSize - 1;

extern const char TypeTreeCommonStrings[kTypeTreeCommonStringsSize];

inline bool IsInTypeTreeCommonStrings(const char* text)
{
    // Compare as integers: relational operators between unrelated pointers are unspecified.
    const size_t begin = reinterpret_cast<size_t>(TypeTreeCommonStrings);
    const size_t address = reinterpret_cast<size_t>(text);
    return address >= begin && address < begin + kTypeTreeCommonStringsSize;
}
