// Bit layouts of the three packed forms, their limits on damaged data and
// compressed rotation curves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/meshes/PackedBitVector.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

namespace
{
std::vector<uint8_t> BytesOf(const PackedBitVector& v)
{
    return std::vector<uint8_t>(v.GetData().begin(), v.GetData().end());
}
}

TEST(PackedBitVector, FloatsQuantizeBetweenStartAndRange)
{
    PackedFloatVector v;
    const float values[] = {0.0f, 0.5f, 1.0f};
    // Arguments run: source, floats per chunk, bytes from chunk to chunk, chunk count, bits,
    // adjust flag. Two bits give steps 0 to 3, so 0.5 becomes 1.5 and is stored as 2.
    v.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(0.0f, v.GetStart());
    EXPECT_EQ(1.0f, v.GetRange());
    // Items fill each byte from its lowest bit: 0, then 2 << 2, then 3 << 4 give 0x38.
    EXPECT_EQ(std::vector<uint8_t>{0x38}, BytesOf(v));
    float back[3] = {};
    ASSERT_TRUE(v.UnpackFloats(back, 1, 4, 0, -1));
    EXPECT_EQ(0.0f, back[0]);
    EXPECT_FLOAT_EQ(0.6666667f, back[1]);
    EXPECT_EQ(1.0f, back[2]);
    // From item 1 on, one chunk of two.
    float tail[2] = {};
    ASSERT_TRUE(v.UnpackFloats(tail, 2, 8, 1, 1));
    EXPECT_EQ(1.0f, tail[1]);
}

TEST(PackedBitVector, FloatEdgeCases)
{
    const struct
    {
        const char* name;
        std::vector<float> values;
        int bits;
        bool adjust;
        int expectedBits;
    } cases[] = {
        {"equal values", {2.5f, 2.5f, 2.5f}, 8, false, 0},
        {"range 4 adds 2 bits", {0.0f, 4.0f}, 8, true, 10},
        {"range 0.25 removes 2 bits", {0.0f, 0.25f}, 8, true, 6},
        {"clamped to 32", {0.0f, 1e30f}, 30, true, 32},
    };
    for (const auto& c : cases)
    {
        PackedFloatVector v;
        // With adjust on, the bit count shifts by the power of two of the range: 4 is 2^2, so 8
        // becomes 10, and 0.25 is 2^-2, so 8 becomes 6.
        v.PackFloats(c.values.data(), 1, 4, uint32_t(c.values.size()), c.bits, c.adjust);
        EXPECT_EQ(c.expectedBits, v.GetBitSize()) << c.name;
        // Bits round up to whole bytes: two items of 10 bits take 20 bits, hence 3 bytes, and a
        // bit size of 0 stores none.
        EXPECT_EQ((c.values.size() * size_t(c.expectedBits) + 7) / 8, v.GetData().size()) << c.name;
    }
    PackedFloatVector equal;
    const float same[] = {2.5f, 2.5f};
    equal.PackFloats(same, 1, 4, 2, 8, false);
    float back[2] = {};
    ASSERT_TRUE(equal.UnpackFloats(back, 1, 4, 0, -1));
    EXPECT_EQ(2.5f, back[1]);

    // NaN stays out of the range and decodes to the start.
    PackedFloatVector withNaN;
    const float mixed[] = {1.0f, NAN, 3.0f};
    withNaN.PackFloats(mixed, 1, 4, 3, 8, false);
    float decoded[3] = {};
    ASSERT_TRUE(withNaN.UnpackFloats(decoded, 1, 4, 0, -1));
    // Start is 1 and range 2, taken from the two ordinary values; a NaN in either would spoil the
    // decoding of its neighbours too.
    EXPECT_EQ(1.0f, decoded[1]);
    EXPECT_EQ(3.0f, decoded[2]);
}

TEST(PackedBitVector, IntegersTakeTheBitsOfTheLargest)
{
    PackedIntVector v;
    const uint32_t values[] = {0, 5, 3};
    v.PackInts(values, 3);
    EXPECT_EQ(3, v.GetBitSize());
    // The largest value, 5, needs 3 bits: 0, 5 << 3 and 3 << 6 add up to 0xE8, and the ninth bit,
    // the zero top bit of 3, opens a second byte.
    EXPECT_EQ((std::vector<uint8_t>{0xE8, 0x00}), BytesOf(v));
    uint16_t back[3] = {};
    ASSERT_TRUE(v.UnpackInts(back));
    EXPECT_EQ(5, back[1]);
    EXPECT_EQ(3, back[2]);

    PackedIntVector zeros;
    const uint16_t none[] = {0, 0, 0, 0};
    zeros.PackInts(none, 4);
    EXPECT_EQ(0, zeros.GetBitSize());
    EXPECT_TRUE(zeros.GetData().empty());
    uint32_t out[4] = {9, 9, 9, 9};
    ASSERT_TRUE(zeros.UnpackInts(out));
    EXPECT_EQ(0u, out[3]);
}

TEST(PackedBitVector, QuaternionsTakeThirtyTwoBits)
{
    PackedQuatVector v;
    const Quaternionf identity(0, 0, 0, 1);
    v.PackQuaternions(&identity, 1);
    // The low three bits hold 3 for the largest component, w; x follows in 9 bits, then y and z in
    // 10 each. Zero falls between two steps: 255 of 511 decodes to -1/511, and 511 of 1023 to
    // -1/1023. w is rebuilt from the unit length.
    EXPECT_EQ((std::vector<uint8_t>{0xFB, 0xF7, 0xDF, 0x7F}), BytesOf(v));
    Quaternionf back;
    ASSERT_TRUE(v.UnpackQuaternions(&back));
    EXPECT_NEAR(-0.0019569f, back.x, 1e-7f);
    EXPECT_NEAR(-0.0009775f, back.y, 1e-7f);
    EXPECT_NEAR(-0.0009775f, back.z, 1e-7f);
    EXPECT_NEAR(0.9999971f, back.w, 1e-7f);

    // A negative largest component keeps its sign.
    const Quaternionf turned(0.0f, -0.8f, 0.6f, 0.0f);
    v.PackQuaternions(&turned, 1);
    ASSERT_TRUE(v.UnpackQuaternions(&back));
    EXPECT_NEAR(-0.8f, back.y, 5e-3f);
    EXPECT_NEAR(0.6f, back.z, 5e-3f);
}

TEST(PackedBitVector, DamagedDataIsNeverReadPastItsBytes)
{
    // Stored forms whose item count or bit size the bytes cannot hold.
    const struct
    {
        const char* name;
        uint32_t items;
        uint8_t bits;
        uint32_t bytes;
    } cases[] = {
        {"more items than bytes", 100, 8, 4},
        {"bit size above 32", 1, 33, 64},
        {"item count near the limit", 0xFFFFFFFFu, 32, 8},
    };
    for (const auto& c : cases)
    {
        Bytes stored;
        auto put32 = [&stored](uint32_t value) {
            for (int i = 0; i < 4; ++i)
                stored.push_back(uint8_t(value >> (8 * i)));
        };
        // Item count, byte count and bytes come first, then the bit size padded to 4 bytes: the
        // order the read expects.
        put32(c.items);
        put32(c.bytes);
        stored.resize(stored.size() + c.bytes, 0xAB);
        stored.push_back(c.bits);
        stored.resize(stored.size() + 3, 0);
        PackedIntVector v;
        ReadValueWith<BinaryReadTransfer>(stored, v);
        EXPECT_EQ(c.items, v.GetItemCount()) << c.name;
        std::vector<uint32_t> out(8, 0);
        EXPECT_FALSE(v.HoldsItems(0, c.items, c.bits)) << c.name;
        // out has 8 elements and UnpackInts takes no length, so counts above 8 are checked through
        // HoldsItems and UnpackFloats.
        if (c.items <= out.size())
        {
            EXPECT_FALSE(v.UnpackInts(out.data())) << c.name;
        }
        float floats[8];
        EXPECT_FALSE(v.UnpackFloats(floats, 1, 4, 0, -1)) << c.name;
    }
}

TEST(PackedBitVector, StoredFloatFormRoundTrips)
{
    PackedFloatVector v;
    const float values[] = {-1.0f, 0.25f, 3.0f, 2.0f};
    // Two chunks of two floats, 8 bytes apart, make 4 items of 10 bits: 40 bits, or 5 bytes. The
    // range of 4 adds no bits with adjust off.
    v.PackFloats(values, 2, 8, 2, 10, false);
    const Bytes bytes = WriteValue(v);
    // Items, range, start, byte count and 5 bytes padded to 8, bit size padded to 4.
    ASSERT_EQ(4u + 4u + 4u + 4u + 8u + 4u, bytes.size());
    PackedFloatVector back;
    ReadValueWith<BinaryReadTransfer>(bytes, back);
    EXPECT_EQ(BytesOf(v), BytesOf(back));
    EXPECT_EQ(v.GetRange(), back.GetRange());
    EXPECT_EQ(10, back.GetBitSize());
}
