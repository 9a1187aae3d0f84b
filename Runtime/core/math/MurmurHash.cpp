/*
 * Each hash mixes whole blocks into h, folds in the leftover bytes, then shifts and multiplies h
 * so that the last bytes affect more of the result. Nothing is kept between calls. The two 32-bit
 * hashes share a multiplier but aren't interchangeable: MurmurHash2 puts the length into the
 * starting value, while MurmurHash2A mixes it in after the data.
 */
#include "Runtime/core/math/MurmurHash.h"

#include <cstring>

uint64_t MurmurHash64A(const void* data, int length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    // A negative length hashes as empty input. Left alone, a length of -8 would put end before p
    // and the loop would run past it.
    if (length < 0)
        length = 0;

    uint64_t h = seed ^ (uint64_t(length) * m);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint8_t* end = p + (length / 8) * 8;
    for (; p != end; p += 8)
    {
        uint64_t k;
        // Copying the bytes lets data start at any alignment.
        std::memcpy(&k, p, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    // With 11 bytes, the loop takes one block and cases 3, 2 and 1 fold in the rest, p[0] lowest.
    // The casts must precede the shifts, as a promoted int can't be shifted by 32 or more.
    switch (length & 7)
    {
        case 7: h ^= uint64_t(p[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(p[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(p[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(p[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(p[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(p[1]) << 8; [[fallthrough]];
        case 1:
            h ^= uint64_t(p[0]);
            h *= m;
            break;
        default: break;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace
{
inline void MurmurMix(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5bd1e995;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}
}

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = seed;
    size_t left = length;
    for (; left >= 4; left -= 4, p += 4)
    {
        uint32_t k;
        std::memcpy(&k, p, 4);
        MurmurMix(h, k);
    }

    uint32_t tail = 0;
    switch (left)
    {
        case 3: tail ^= uint32_t(p[2]) << 16; [[fallthrough]];
        case 2: tail ^= uint32_t(p[1]) << 8; [[fallthrough]];
        case 1: tail ^= uint32_t(p[0]); break;
        default: break;
    }
    // Runs even when no bytes are left: k is then 0 and the step just multiplies h, which still
    // changes the hash.
    MurmurMix(h, tail);
    // The length enters as a 32-bit word, as in the published algorithm.
    MurmurMix(h, uint32_t(length));

    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The length enters as a 32-bit word, as in the published algorithm.
    uint32_t h = seed ^ uint32_t(length);
    size_t left = length;
    for (; left >= 4; left -= 4, p += 4)
    {
        uint32_t k;
        std::memcpy(&k, p, 4);
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
    }
    switch (left)
    {
        case 3: h ^= uint32_t(p[2]) << 16; [[fallthrough]];
        case 2: h ^= uint32_t(p[1]) << 8; [[fallthrough]];
        case 1:
            h ^= uint32_t(p[0]);
            h *= m;
            break;
        default: break;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
