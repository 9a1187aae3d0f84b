/*
 * Checks PerlinNoise2D for zeros at whole-number points, known values, mirroring in both axes, a
 * period of 256, and defined results for coordinates that are huge, infinite or not a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/shaders/PerlinNoise.h"

TEST(PerlinNoise2D, IntegerPointsGiveZero)
{
    const float kPoints[][2] = {{0, 0}, {1, 2}, {255, 3}, {-7, 12}, {300, -300}};
    for (const auto& p : kPoints)
        EXPECT_EQ(PerlinNoise2D(p[0], p[1]), 0.0f) << p[0] << " " << p[1];
}

TEST(PerlinNoise2D, KnownValuesMirrorAndRepeatEvery256)
{
    const struct
    {
        float x, y, value;
    } kCases[] = {
        {0.5f, 0.5f, -0.25f},
        {0.25f, 0.75f, -0.07763671875f},
        {1.5f, 2.25f, 0.34912109375f},
    };
    for (const auto& c : kCases)
    {
        EXPECT_FLOAT_EQ(PerlinNoise2D(c.x, c.y), c.value) << c.x << " " << c.y;
        EXPECT_EQ(PerlinNoise2D(-c.x, c.y), PerlinNoise2D(c.x, c.y));
        EXPECT_EQ(PerlinNoise2D(c.x, -c.y), PerlinNoise2D(c.x, c.y));
        // The fractions are quarters and halves, so adding 256 or 512 is exact in a float and the
        // results can be compared for equality.
        EXPECT_EQ(PerlinNoise2D(c.x + 256.0f, c.y), PerlinNoise2D(c.x, c.y));
        EXPECT_EQ(PerlinNoise2D(c.x, c.y + 512.0f), PerlinNoise2D(c.x, c.y));
    }
    // Between the lattice points the value varies.
    EXPECT_NE(PerlinNoise2D(3.7f, 1.2f), PerlinNoise2D(3.8f, 1.2f));
}

TEST(PerlinNoise2D, CoordinatesBeyondAnIntOrNotANumberStayDefined)
{
    const float huge = 3.0e20f; // a whole number far past any int
    // The remainder by 256 is the same point within one period. Infinity and NaN have no such
    // remainder and count as 0.
    EXPECT_EQ(PerlinNoise2D(huge, 0.5f), PerlinNoise2D(std::fmod(huge, 256.0f), 0.5f));
    EXPECT_EQ(PerlinNoise2D(std::numeric_limits<float>::infinity(), 0.5f), PerlinNoise2D(0.0f, 0.5f));
    EXPECT_EQ(PerlinNoise2D(std::numeric_limits<float>::quiet_NaN(), 0.5f), PerlinNoise2D(0.0f, 0.5f));
}
