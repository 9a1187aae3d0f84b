#pragma once
// A 128-bit hash value: two 64-bit words, filled by the engine's hash
// functions (SpookyHash, Runtime/core/math/SpookyHash.h). Stored data keeps it
// as its sixteen bytes in memory order, so it is never byte-swapped.
#include <cstdint>

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    constexpr Hash128() = default;
    constexpr Hash128(uint64_t first, uint64_t second) : u64{first, second} {}

    constexpr bool operator==(const Hash128& other) const { return u64[0] == other.u64[0] && u64[1] == other.u64[1]; }
    constexpr bool operator!=(const Hash128& other) const { return !(*this == other); }
    // Ordered by the first word, then the second, both unsigned (sorted hash tables rely on it).
    constexpr bool operator<(const Hash128& other) const
    {
        return u64[0] != other.u64[0] ? u64[0] < other.u64[0] : u64[1] < other.u64[1];
    }
};
