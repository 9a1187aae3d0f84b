#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/core/math/BoxOverlap.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/OptimizedGradient.h"

TEST(ParseHtmlColor, Cases)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t rgba;  // r g b a as written
    };
    const Case cases[] = {
        {"#f00", true, 0xff0000ff},
        {"#ff00", true, 0xffff0000},
        {"#FF000080", true, 0xff000080},
        {"#12aBcD", true, 0x12abcdff},
        {"Magenta", true, 0xff00ffff},
        {"LIGHTBLUE", true, 0xadd8e6ff},
        {"aqua", true, 0x00ffffff},
        {"#12345", false, 0xffffffff},
        {"#1234567", false, 0xffffffff},
        {"#GG0000", false, 0xffffffff},
        {"#", false, 0xffffffff},
        {"#1", false, 0xffffffff},
        {"#123456789", false, 0xffffffff},
        {"redd", false, 0xffffffff},
        {"", false, 0xffffffff},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(c.text, out), c.ok) << c.text;
        const uint32_t written = uint32_t(out.r) << 24 | uint32_t(out.g) << 16 | uint32_t(out.b) << 8 | out.a;
        EXPECT_EQ(written, c.rgba) << c.text;
    }
}

TEST(ColorRGBA32, FromColorRGBAfClampsAndRounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ColorRGBA32::FromColorRGBAf(ColorRGBAf(0.5f, 1.5f, -1.0f, nan)), ColorRGBA32(128, 255, 0, 0));
    EXPECT_EQ(ColorRGBA32::FromColorRGBAf(ColorRGBAf(0.998f, 0.999f, 0.001f, 1.0f)), ColorRGBA32(254, 255, 0, 255));
}

namespace
{
// Red at 0 to blue at 1; alpha 0 at 0 to 255 at 0.5.
Gradient RedToBlue(int mode)
{
    Gradient g;
    g.GetKey(0) = ColorRGBA32(255, 0, 0, 0);
    g.GetKey(1) = ColorRGBA32(0, 0, 255, 255);
    g.GetColorTime(0) = 0;
    g.GetColorTime(1) = 65535;
    g.GetAlphaTime(0) = 0;
    g.GetAlphaTime(1) = 32768;
    g.SetMode(mode);
    return g;
}
} // namespace

// Black at 0 to white at 1, in blend or fixed mode.
Gradient BlackToWhite(int mode)
{
    Gradient g;
    g.GetKey(0) = ColorRGBA32(0, 0, 0, 255);
    g.GetKey(1) = ColorRGBA32(255, 255, 255, 255);
    g.SetMode(mode);
    return g;
}

ColorRGBA32 Grey(uint8_t v)
{
    return ColorRGBA32(v, v, v, 255);
}

TEST(Gradient, EvaluationRoundsByTheKeyScaleAndTheByteWeight)
{
    struct Case
    {
        int mode;
        float time;
        ColorRGBA32 expected;
    };
    const float nearZero = -0.4f / 65535.0f;
    const float atOrBelowHalfStep = -0.5f / 65535.0f;
    const Case cases[] = {
        // Blend: T = t x 65535 + 0.5, w = trunc(255 x fraction), and the byte
        // moves by floor((w (b - a) + 128) / 256).
        {0, 0.5f, Grey(127)},
        {0, 1.0f, Grey(254)},
        {0, 1.5f, Grey(254)},
        {0, 0.0f, Grey(0)},
        {0, -3.0f, Grey(0)},
        // Fixed: a key holds from just after the previous key up to its own time.
        {1, 0.0f, Grey(255)},
        {1, nearZero, Grey(255)},
        {1, atOrBelowHalfStep, Grey(0)},
        {1, 1.0f, Grey(255)},
    };
    for (const Case& c : cases)
    {
        const float times[4] = {c.time, c.time, c.time, c.time};
        ColorRGBA32 out[4];
        BlackToWhite(c.mode).Evaluate4(times, out);
        for (const ColorRGBA32& color : out)
            EXPECT_EQ(color, c.expected) << "mode " << c.mode << " t " << c.time;
    }
}

TEST(Gradient, LanesInDifferentSegmentsEachGetTheirOwn)
{
    Gradient g = RedToBlue(0);
    const float times[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    ColorRGBA32 out[4];
    g.Evaluate4(times, out);
    // w = 63, 191, 255: red 255 + floor((w x -255 + 128) / 256), blue the rest.
    EXPECT_EQ(out[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(out[1], ColorRGBA32(192, 0, 63, 127));
    EXPECT_EQ(out[2], ColorRGBA32(65, 0, 190, 254));
    EXPECT_EQ(out[3], ColorRGBA32(1, 0, 254, 254));
}

TEST(Gradient, FewKeysFallBackToWhiteOrToTheColourSlotsAlpha)
{
    // One alpha key: the alpha comes from the colour pass, blended between the
    // alpha bytes of the colour slots.
    Gradient g;
    g.GetKey(0) = ColorRGBA32(10, 20, 30, 0);
    g.GetKey(1) = ColorRGBA32(10, 20, 30, 200);
    g.SetNumAlphaKeys(1);
    const float times[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    ColorRGBA32 out[4];
    g.Evaluate4(times, out);
    EXPECT_EQ(out[0].a, 0);
    EXPECT_EQ(out[1].a, 99);
    EXPECT_EQ(out[2].a, 199);
    EXPECT_EQ(out[3].a, 199);
    EXPECT_EQ(out[1].r, 10);

    // One colour key: white with the alpha pass's alpha.
    g.SetNumColorKeys(1);
    g.SetNumAlphaKeys(2);
    g.Evaluate4(times, out);
    EXPECT_EQ(out[0], ColorRGBA32(255, 255, 255, 0));
    EXPECT_EQ(out[2], ColorRGBA32(255, 255, 255, 199));
}

TEST(Gradient, OversizedKeyCountsStayInsideTheSlots)
{
    Gradient g;
    g.SetNumColorKeys(200);
    g.SetNumAlphaKeys(255);
    const float times[4] = {0.0f, 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN()};
    ColorRGBA32 out[4];
    g.Evaluate4(times, out);
    OptimizedGradient table;
    table.Build(g);
    EXPECT_LE(table.count, OptimizedGradient::kMaxEntries);
}

TEST(OptimizedGradient, DefaultGradientMergesItsKeyTimes)
{
    OptimizedGradient table;
    table.Build(Gradient());
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(table.times[0], 0.0f);
    EXPECT_EQ(table.times[1], 1.0f);
    EXPECT_EQ(table.times[2], 1.0f);
    EXPECT_EQ(table.times[3], 1.0f);  // padding to a group of four
    EXPECT_FLOAT_EQ(table.inverseDeltas[1], 1.0f);
    EXPECT_EQ(table.inverseDeltas[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(table.colors[0], ColorRGBA32(255, 255, 255, 255));
}

TEST(OptimizedGradient, SortsKeyTimesAndSamplesTheirColours)
{
    OptimizedGradient table;
    table.Build(RedToBlue(0));
    // Colour times 0 and 1 plus alpha times 0 and 0.5: {0, 0.5, 1} and the appended 1.
    ASSERT_EQ(table.count, 4);
    EXPECT_FLOAT_EQ(table.times[1], 32768.0f / 65535.0f);
    EXPECT_EQ(table.colors[0], ColorRGBA32(255, 0, 0, 0));
    // The evaluators' byte rounding: a full weight moves a byte to 254.
    EXPECT_EQ(table.colors[1].a, 254);
    EXPECT_EQ(table.colors[2], ColorRGBA32(1, 0, 254, 254));
}

TEST(BoxOverlap, AnyOfFourAgainstAList)
{
    // SoA: centres (0,0,0), (10,0,0), (20,0,0), (30,0,0), all half extent 1.
    const float centers[12] = {0, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0};
    const float extents[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const AABB touching[] = {AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(22, 0, 0), Vector3f(1, 1, 1))};
    EXPECT_TRUE(AnyBoxOverlapsFour(centers, extents, touching, 2));
    const AABB apart[] = {AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(20, 3.5f, 0), Vector3f(1, 1, 1))};
    EXPECT_FALSE(AnyBoxOverlapsFour(centers, extents, apart, 2));
    EXPECT_FALSE(AnyBoxOverlapsFour(centers, extents, nullptr, 0));
}
