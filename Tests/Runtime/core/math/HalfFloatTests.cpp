#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/core/math/HalfFloat.h"

TEST(HalfFloat, TruncatingTablesConvertTheEdgesOfTheHalfRange)
{
    const struct
    {
        float value;
        uint16_t half;
    } kCases[] = {
        {65504.0f, 0x7bff},
        {65536.0f, 0x7c00},
        {std::ldexp(1.0f, -24), 0x0001},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {std::ldexp(1.0f, -25), 0x0000},
        {std::ldexp(1.0f, -14), 0x0400},
        {65519.0f, 0x7bff},  // truncated, not rounded up
        {-std::numeric_limits<float>::infinity(), 0xfc00},
        {std::numeric_limits<float>::quiet_NaN(), 0x7e00},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FloatToHalfTruncated(c.value), c.half) << c.value;
}

TEST(HalfFloat, SlowPathRoundsHalfUpAndDropsTinyValues)
{
    const struct
    {
        float value;
        uint16_t half;
    } kCases[] = {
        {65520.0f, 0x7c00},                       // rounds up into infinity
        {std::ldexp(1.0f, -25), 0x0001},          // half of the smallest denormal rounds up
        {-std::ldexp(1.0f, -30), 0x0000},         // too small: zero without the sign
        {-std::ldexp(1.0f, -24), 0x8001},
        {1e-30f, 0x0000},                         // exponent far below: no oversized shift
        {std::numeric_limits<float>::denorm_min(), 0x0000},
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {65504.0f, 0x7bff},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FloatToHalfSlow(FloatAsBits(c.value)), c.half) << c.value;
}

TEST(HalfFloat, RoundingTablesRoundTripEveryHalf)
{
    ASSERT_EQ(HalfTablesInitialized, 1);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x7c00), std::numeric_limits<float>::infinity());
    EXPECT_EQ(HalfToFloat(0x3c00), 1.0f);

    int mismatches = 0;
    for (uint32_t h = 0; h < 65536; ++h)
    {
        // -0 comes back as +0: zero and tiny values drop the sign on the way in.
        const uint16_t expected = h == 0x8000 ? 0 : uint16_t(h);
        if (FloatToHalf(HalfToFloat(uint16_t(h))) != expected)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);

    // Half-way between 1 and the next half rounds up; just below rounds down.
    EXPECT_EQ(FloatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3c01);
    EXPECT_EQ(FloatToHalf(std::nextafter(1.0f + std::ldexp(1.0f, -11), 0.0f)), 0x3c00);
}
