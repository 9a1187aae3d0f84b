/*
 * Computes a 128-bit hash by one of two routes, chosen by length. Inputs under 192 bytes go
 * through Short, which mixes a four-word state and folds in the tail with ShortEnd. Longer ones
 * run Mix over each whole 96-byte block with a twelve-word state, then End over a padded last
 * block. Both routes start from the caller's two seeds and write the result back over them.
 */
#include "Runtime/core/math/SpookyHash.h"

#include <cstring>

namespace
{
// Words in the long form's state; a block feeds one word to each.
const size_t kNumVars = 12;
const size_t kBlockSize = kNumVars * 8;  // 96
// Length at which Hash128 leaves the short form. Moving it changes the hashes of the lengths in
// between.
const size_t kBufferSize = 2 * kBlockSize;  // 192
const uint64_t kSpookyConst = 0xdeadbeefdeadbeefULL;

// Rotates left. k must be 1 to 63, since 0 would shift right by 64, which C++ leaves undefined.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Words are read through memcpy so unaligned input is fine; the hash is
// defined on little-endian words, which is the only byte order we target.
inline uint64_t Read64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Absorbs one block. Each row adds one data word and stirs it into words that later rows use, so
// the row order and rotation counts are part of the hash's definition.
inline void Mix(const uint64_t* data, uint64_t* s)
{
    s[0] += data[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = Rot64(s[0], 11);   s[11] += s[1];
    s[1] += data[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = Rot64(s[1], 32);   s[0] += s[2];
    s[2] += data[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = Rot64(s[2], 43);   s[1] += s[3];
    s[3] += data[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = Rot64(s[3], 31);   s[2] += s[4];
    s[4] += data[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = Rot64(s[4], 17);   s[3] += s[5];
    s[5] += data[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = Rot64(s[5], 28);   s[4] += s[6];
    s[6] += data[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = Rot64(s[6], 39);   s[5] += s[7];
    s[7] += data[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = Rot64(s[7], 57);   s[6] += s[8];
    s[8] += data[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = Rot64(s[8], 55);   s[7] += s[9];
    s[9] += data[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = Rot64(s[9], 54);   s[8] += s[10];
    s[10] += data[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = Rot64(s[10], 22); s[9] += s[11];
    s[11] += data[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = Rot64(s[11], 46); s[10] += s[0];
}

// Takes no input: over the twelve rows each word is added to, xored and rotated once, spreading
// differences through the state.
inline void EndPartial(uint64_t* h)
{
    h[11] += h[1];  h[2] ^= h[11]; h[1] = Rot64(h[1], 44);
    h[0] += h[2];   h[3] ^= h[0];  h[2] = Rot64(h[2], 15);
    h[1] += h[3];   h[4] ^= h[1];  h[3] = Rot64(h[3], 34);
    h[2] += h[4];   h[5] ^= h[2];  h[4] = Rot64(h[4], 21);
    h[3] += h[5];   h[6] ^= h[3];  h[5] = Rot64(h[5], 38);
    h[4] += h[6];   h[7] ^= h[4];  h[6] = Rot64(h[6], 33);
    h[5] += h[7];   h[8] ^= h[5];  h[7] = Rot64(h[7], 10);
    h[6] += h[8];   h[9] ^= h[6];  h[8] = Rot64(h[8], 13);
    h[7] += h[9];   h[10] ^= h[7]; h[9] = Rot64(h[9], 38);
    h[8] += h[10];  h[11] ^= h[8]; h[10] = Rot64(h[10], 53);
    h[9] += h[11];  h[0] ^= h[9];  h[11] = Rot64(h[11], 42);
    h[10] += h[0];  h[1] ^= h[10]; h[0] = Rot64(h[0], 54);
}

// The V2 end mix: the last block is added into the state before three partial rounds.
inline void End(const uint64_t* data, uint64_t* h)
{
    for (size_t i = 0; i < kNumVars; ++i)
        h[i] += data[i];
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

// One round over the short form's state. Short adds data to c and d before it and to a and b after
// it.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// Final stir once the tail and length are in; h0 and h1 become the result.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}
}

void SpookyHash::Short(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t remainder = length % 32;
    uint64_t a = *seed1;
    uint64_t b = *seed2;
    uint64_t c = kSpookyConst;
    uint64_t d = kSpookyConst;

    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            a += Read64(p + 16);
            b += Read64(p + 24);
        }
        // With 60 bytes, the loop takes 32 and leaves 28; this step takes 16 more and leaves 12
        // for the switch.
        if (remainder >= 16)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0 to 15 bytes and the length.
    d += uint64_t(length) << 56;
    // Odd bytes are added first, then cases fall through to a wider read: a tail of 13 puts p[12]
    // at bit 32 of d, bytes 8 to 11 below it and bytes 0 to 7 in c. Tail bytes reach no higher
    // than bit 55 of d, leaving the top byte to the length.
    switch (remainder)
    {
        case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
        case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
        case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
        case 12: d += Read32(p + 8); c += Read64(p); break;
        case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
        case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
        case 9: d += uint64_t(p[8]); [[fallthrough]];
        case 8: c += Read64(p); break;
        case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
        case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
        case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
        case 4: c += Read32(p); break;
        case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
        case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
        case 1: c += uint64_t(p[0]); break;
        // Reached when the length is a multiple of 16, including an empty input, of which no byte
        // is read.
        case 0: c += kSpookyConst; d += kSpookyConst; break;
    }
    ShortEnd(a, b, c, d);
    *seed1 = a;
    *seed2 = b;
}

void SpookyHash::Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    if (length < kBufferSize)
    {
        Short(data, length, seed1, seed2);
        return;
    }

    uint64_t h[kNumVars];
    // The seeds and the constant repeat in threes, so the seeds reach eight of the twelve words
    // before any data does.
    h[0] = h[3] = h[6] = h[9] = *seed1;
    h[1] = h[4] = h[7] = h[10] = *seed2;
    h[2] = h[5] = h[8] = h[11] = kSpookyConst;

    const uint8_t* p = static_cast<const uint8_t*>(data);
    const size_t wholeBlocks = length / kBlockSize;
    uint64_t block[kNumVars];
    for (size_t i = 0; i < wholeBlocks; ++i, p += kBlockSize)
    {
        // Copied to a local array so Mix can read whole words whatever the input's alignment.
        std::memcpy(block, p, kBlockSize);
        Mix(block, h);
    }

    // The last partial block, zero-padded, with its byte count in the final byte.
    const size_t remainder = length - wholeBlocks * kBlockSize;
    // At most 95 bytes remain, so the final byte is free for the count. For 200 bytes, two blocks
    // leave 8: eight data bytes, then zeros, then the value 8.
    uint8_t* blockBytes = reinterpret_cast<uint8_t*>(block);
    std::memcpy(blockBytes, p, remainder);
    std::memset(blockBytes + remainder, 0, kBlockSize - remainder);
    // Tells apart tails that differ just in trailing zero bytes.
    blockBytes[kBlockSize - 1] = uint8_t(remainder);

    End(block, h);
    *seed1 = h[0];
    *seed2 = h[1];
}
