// Hashes against published results and against straightforward reference
// forms written here from the algorithms' public definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/math/FNVHash.h"
#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/core/math/SHA1.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/core/utility/StringUtility.h"

namespace
{
// The published SpookyHash test message: byte i is i + 128.
std::vector<uint8_t> SpookyTestMessage(size_t length)
{
    std::vector<uint8_t> message(length);
    for (size_t i = 0; i < length; ++i)
        message[i] = uint8_t(i + 128);
    return message;
}

uint64_t RefRot(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

uint64_t RefWord(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The long form written as the rules behind its unrolled steps: state word i
// takes data word i, then i+2 ^= i+10, i+11 ^= i, rotate i, i+11 += i+1.
void ReferenceSpookyLong(const uint8_t* data, size_t length, uint64_t& seed1, uint64_t& seed2)
{
    static const int kMixRot[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    static const int kEndRot[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    const uint64_t kConst = 0xdeadbeefdeadbeefULL;
    uint64_t h[12];
    for (int i = 0; i < 12; ++i)
        h[i] = i % 3 == 0 ? seed1 : (i % 3 == 1 ? seed2 : kConst);

    auto mix = [&](const uint64_t* w) {
        for (int i = 0; i < 12; ++i)
        {
            h[i] += w[i];
            h[(i + 2) % 12] ^= h[(i + 10) % 12];
            h[(i + 11) % 12] ^= h[i];
            h[i] = RefRot(h[i], kMixRot[i]);
            h[(i + 11) % 12] += h[(i + 1) % 12];
        }
    };
    auto endPartial = [&] {
        for (int i = 0; i < 12; ++i)
        {
            h[(i + 11) % 12] += h[(i + 1) % 12];
            h[(i + 2) % 12] ^= h[(i + 11) % 12];
            h[(i + 1) % 12] = RefRot(h[(i + 1) % 12], kEndRot[i]);
        }
    };

    size_t offset = 0;
    uint64_t words[12];
    for (; length - offset >= 96; offset += 96)
    {
        for (int i = 0; i < 12; ++i)
            words[i] = RefWord(data + offset + 8 * i);
        mix(words);
    }
    uint8_t last[96] = {};
    const size_t remainder = length - offset;
    for (size_t i = 0; i < remainder; ++i)
        last[i] = data[offset + i];
    last[95] = uint8_t(remainder);
    for (int i = 0; i < 12; ++i)
        h[i] += RefWord(last + 8 * i);
    endPartial();
    endPartial();
    endPartial();
    seed1 = h[0];
    seed2 = h[1];
}

// The published verification value of the common hash test suite: keys
// {}, {0}, {0, 1}, ... {0 .. 254}, key n hashed with seed 256 - n, the 256
// results (bytes in memory order) hashed again with seed 0, and the first four
// bytes of that read as a little-endian 32-bit value.
template<size_t kHashBytes, class Hash>
uint32_t VerificationValue(Hash hash)
{
    uint8_t key[256] = {};
    uint8_t results[kHashBytes * 256] = {};
    for (int n = 0; n < 256; ++n)
    {
        key[n] = uint8_t(n);
        hash(key, n, uint32_t(256 - n), results + n * kHashBytes);
    }
    uint8_t final[kHashBytes] = {};
    hash(results, int(sizeof(results)), 0u, final);
    return uint32_t(final[0]) | uint32_t(final[1]) << 8 | uint32_t(final[2]) << 16 | uint32_t(final[3]) << 24;
}
}

TEST(SpookyHash, ShortFormMatchesPublishedResults)
{
    // The published 32-bit results (low word, seeds 0) for lengths 0 to 7.
    const uint32_t kExpected[8] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233};
    const std::vector<uint8_t> message = SpookyTestMessage(8);
    for (size_t length = 0; length < 8; ++length)
    {
        uint64_t a = 0, b = 0;
        SpookyHash::Hash128(message.data(), length, &a, &b);
        EXPECT_EQ(uint32_t(a), kExpected[length]) << "length " << length;
    }
}

TEST(SpookyHash, BoundaryBetweenShortAndLongForms)
{
    const std::vector<uint8_t> message = SpookyTestMessage(512);
    for (size_t length : {size_t(191), size_t(192), size_t(193), size_t(287), size_t(288), size_t(500)})
    {
        uint64_t a = 0x12345678, b = 0x12345678;
        SpookyHash::Hash128(message.data(), length, &a, &b);
        uint64_t shortA = 0x12345678, shortB = 0x12345678;
        SpookyHash::Short(message.data(), length, &shortA, &shortB);
        if (length < 192)
        {
            EXPECT_EQ(a, shortA);
            EXPECT_EQ(b, shortB);
        }
        else
        {
            uint64_t refA = 0x12345678, refB = 0x12345678;
            ReferenceSpookyLong(message.data(), length, refA, refB);
            EXPECT_EQ(a, refA) << "length " << length;
            EXPECT_EQ(b, refB) << "length " << length;
            EXPECT_NE(a, shortA);
        }
    }
}

TEST(SpookyHash, UnalignedInputAndChainingIntoHash128)
{
    std::vector<uint8_t> buffer(300);
    const std::vector<uint8_t> message = SpookyTestMessage(299);
    std::memcpy(buffer.data() + 1, message.data(), message.size());
    for (size_t length : {size_t(13), size_t(250)})
    {
        uint64_t a = 7, b = 9, c = 7, d = 9;
        SpookyHash::Hash128(message.data(), length, &a, &b);
        SpookyHash::Hash128(buffer.data() + 1, length, &c, &d);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
    }

    // Chaining: the second piece is hashed with the first result as seeds.
    Hash128 hash;
    SpookyHash::Hash128("ab", 2, &hash.u64[0], &hash.u64[1]);
    const Hash128 first = hash;
    SpookyHash::Hash128("cd", 2, &hash.u64[0], &hash.u64[1]);
    uint64_t a = first.u64[0], b = first.u64[1];
    SpookyHash::Hash128("cd", 2, &a, &b);
    EXPECT_EQ(hash, Hash128(a, b));
    EXPECT_NE(hash, first);
    EXPECT_EQ(Hash128ToString(hash).size(), 32u);
}

TEST(MurmurHash, SixtyFourBitGivesThePublishedVerificationValue)
{
    const uint32_t verification = VerificationValue<8>([](const void* data, int length, uint32_t seed, uint8_t* out) {
        const uint64_t h = MurmurHash64A(data, length, seed);
        std::memcpy(out, &h, sizeof(h));
    });
    EXPECT_EQ(verification, 0x1F0D3804u);
    // Empty input with seed 0 hashes to 0.
    EXPECT_EQ(MurmurHash64A("", 0, 0), 0u);
}

TEST(MurmurHash, TwoAGivesThePublishedVerificationValueAndMixesEmptyInput)
{
    const uint32_t verification = VerificationValue<4>([](const void* data, int length, uint32_t seed, uint8_t* out) {
        const uint32_t h = MurmurHash2A(data, size_t(length), seed);
        std::memcpy(out, &h, sizeof(h));
    });
    EXPECT_EQ(verification, 0x7FBD4396u);

    // Empty input still mixes the empty tail word and the length 0.
    EXPECT_NE(MurmurHash2A(nullptr, 0, 0xd00dd00d), 0xd00dd00du);
    // Chained shader hashing: each result seeds the next.
    std::vector<uint8_t> data(16);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(200 - i * 13);
    const uint32_t first = MurmurHash2A(data.data(), 8, 0x9747b28c);
    EXPECT_NE(MurmurHash2A(data.data() + 8, 8, first), MurmurHash2A(data.data() + 8, 8, 0x9747b28c));
}

TEST(MurmurHash, TwoHashesEveryTailLengthWithTheShaderSeed)
{
    // The plain (not incremental) form: the length enters the seed first.
    const struct
    {
        const char* text;
        uint32_t seed;
        uint32_t hash;
    } kCases[] = {
        {"", 0, 0x00000000u},         {"", 0x9747b28c, 0x106e08d9u},     {"a", 0x9747b28c, 0xa2d0b27cu},
        {"ab", 0x9747b28c, 0x12d8262au}, {"abc", 0x9747b28c, 0x1c94221bu}, {"abcd", 0x9747b28c, 0xb11ab5f4u},
        {"abcde", 0x9747b28c, 0x1b897eddu}, {"abcde", 0, 0x5f09a8deu},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(MurmurHash2(c.text, std::strlen(c.text), c.seed), c.hash) << c.text << " " << c.seed;
}

TEST(SHA1, PublishedDigestsAsLowerCaseHex)
{
    const struct
    {
        const char* text;
        const char* digest;
    } kCases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ComputeSHA1HexString(c.text, std::strlen(c.text)), c.digest) << c.text;
}

TEST(FNVHash, KnownValuesAndSignedBytes)
{
    EXPECT_EQ(ComputeFNVHash(""), 0x5902879Eu);
    EXPECT_EQ(ComputeFNVHash("abc"), 0x02062503u);
    EXPECT_EQ(ComputeFNVHash(nullptr), ComputeFNVHash(""));

    // A byte from 0x80 up enters sign-extended, as a signed char.
    uint32_t h = 2166136261u;
    h ^= 0xFFFFFFE9u;  // (signed char)0xE9
    h *= 16777619u;
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    EXPECT_EQ(ComputeFNVHash("\xE9"), h);
}
