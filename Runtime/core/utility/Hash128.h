#pragma once
// A 128-bit hash value: two 64-bit words, filled by the engine's hash functions.
#include <cstdint>

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    bool operator==(const Hash128& other) const { return u64[0] == other.u64[0] && u64[1] == other.u64[1]; }
};
