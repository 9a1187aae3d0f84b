/*
 * Checks the texel work that prepares albedo and emission images for the lighting kit, along with
 * cube face conversion, debug layout and the emissive flag test. The cases use images small enough
 * to work out by hand and compare exact bytes where the result is an integer. Images are tightly
 * packed with four bytes per texel, and the fourth byte is the coverage that dilation reads. Each
 * test builds its own buffers, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/Enlighten/GIInputRendering.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"

namespace
{
typedef std::vector<uint8_t> TexelBytes;

void SetTexel(TexelBytes& image, int width, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t coverage)
{
    uint8_t* t = &image[size_t(y * width + x) * 4];
    t[0] = r;
    t[1] = g;
    t[2] = b;
    t[3] = coverage;
}
} // namespace

TEST(GIInputRendering, RotateMovesTheCoverageByteLast)
{
    TexelBytes image = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two texels in one row: 1 2 3 4 becomes 2 3 4 1, so the leading byte of each texel moves to
    // the end, where the dilation tests expect coverage.
    RotateTexelBytes(image.data(), 2, 1);
    EXPECT_EQ(image, (TexelBytes{2, 3, 4, 1, 6, 7, 8, 5}));
}

TEST(GIInputRendering, AnEmptyCornerTakesTheMeanOfItsCoveredNeighbours)
{
    TexelBytes image(4 * 4 * 4, 0), out(4 * 4 * 4, 0);
    SetTexel(image, 4, 1, 0, 10, 0, 0, 255);
    SetTexel(image, 4, 0, 1, 20, 0, 0, 255);
    SetTexel(image, 4, 1, 1, 30, 0, 0, 255);
    // Texel (0, 0) is empty and its covered neighbours hold 10, 20 and 30 in red, so it must
    // become 60 / 3 = 20 and count as covered. The row stride of 16 is 4 texels of 4 bytes.
    DilationPass(image.data(), out.data(), 4, 4, 16, nullptr);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[3], 255);
    // Texels that were covered are copied as they are.
    EXPECT_EQ(out[4], 10);
    // A texel with no covered neighbour stays empty.
    EXPECT_EQ(out[(3 * 4 + 3) * 4 + 3], 0);
}

TEST(GIInputRendering, DilationKeepsToTexelsOfTheSameIdentifier)
{
    TexelBytes image(3 * 3 * 4, 0), out(3 * 3 * 4, 0);
    std::vector<float> identifiers(9, 1.0f);
    // Only the centre texel differs, so all eight covered neighbours are barred from filling it.
    // The second pass, without identifiers, shows that they alone held it back.
    identifiers[4] = 2.0f;
    for (int i = 0; i < 9; ++i)
        if (i != 4)
            SetTexel(image, 3, i % 3, i / 3, 200, 100, 50, 255);
    DilationPass(image.data(), out.data(), 3, 3, 12, identifiers.data());
    EXPECT_EQ(out[4 * 4 + 3], 0) << "the centre is ringed by another identifier";
    DilationPass(image.data(), out.data(), 3, 3, 12, nullptr);
    EXPECT_EQ(out[4 * 4 + 0], 200);
    EXPECT_EQ(out[4 * 4 + 3], 255);
}

TEST(GIInputRendering, HalvingTakesTruncatedMeansOfEachBlock)
{
    TexelBytes image(4 * 4 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 % 251);
    TexelBytes output(2 * 2 * 4, 0);
    ASSERT_TRUE(DilateAndDownsample(image.data(), 4, 4, 1, 0, output.data(), nullptr));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k)
            {
                const auto at = [&](int x, int y) { return unsigned(image[size_t((y * 4 + x) * 4 + k)]); };
                const unsigned sum = at(2 * c, 2 * r) + at(2 * c + 1, 2 * r) + at(2 * c, 2 * r + 1) + at(2 * c + 1, 2 * r + 1);
                EXPECT_EQ(output[size_t((r * 2 + c) * 4 + k)], sum >> 2);
            }
    // Sizes it cannot work on are refused.
    EXPECT_FALSE(DilateAndDownsample(image.data(), 1, 4, 1, 1, output.data(), nullptr));
    EXPECT_FALSE(DilateAndDownsample(nullptr, 4, 4, 1, 1, output.data(), nullptr));
}

TEST(GIInputRendering, CubeFacesBecomeLinearFloats)
{
    // One texel of four floats for each of six faces. The -1 fill makes an untouched face
    // recognisable.
    std::vector<float> buffer(6 * 4, -1.0f);
    struct Case
    {
        uint8_t value;
        bool gamma;
        float expected;
    };
    const Case cases[] = {{255, false, 1.0f}, {255, true, 1.0f}, {0, false, 0.0f}, {128, true, GIToLinear(128.0f / 255.0f)}};
    for (const Case& c : cases)
    {
        // The leading 9 must not reach the output: colour is read from bytes 1 to 3, and the
        // fourth float written is 1.
        const uint8_t face[4] = {9, c.value, c.value, c.value};
        ConvertCubeFace(GIEnvironmentTarget{buffer.data(), 1.0f}, face, kGIFaceFormatRGBA8, 1, 4, 2, c.gamma);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(buffer[2 * 4 + size_t(k)], c.expected) << int(c.value);
        EXPECT_EQ(buffer[2 * 4 + 3], 1.0f);
    }
    // Float faces; other formats leave the buffer alone.
    const float face[4] = {0, 0.25f, 0.5f, 2.0f};
    ConvertCubeFace(GIEnvironmentTarget{buffer.data(), 1.0f}, face, kGIFaceFormatRGBAFloat, 1, 16, 0, true);
    EXPECT_FLOAT_EQ(buffer[0], GIToLinear(0.25f));
    EXPECT_FLOAT_EQ(buffer[2], GIToLinear(2.0f));
    ConvertCubeFace(GIEnvironmentTarget{buffer.data(), 1.0f}, face, 4, 1, 16, 1, true);
    EXPECT_EQ(buffer[4], -1.0f);
}

TEST(GIDebugDrawing, TheTextureFillsTheScreenLessItsBorder)
{
    struct Case
    {
        int width, height;
        GITextureRect texture, border;
    };
    // A margin of 5 on each side leaves 1014 x 758. The 256 x 128 image is bound by width, giving
    // 1014 / 2 = 507; the 64 x 256 one by height, giving 758 / 4 = 189.5, cut to 189. The border
    // is one pixel larger on every side.
    const Case cases[] = {{256, 128, {5, 5, 1014, 507}, {4, 4, 1016, 509}}, {64, 256, {5, 5, 189, 758}, {4, 4, 191, 760}}};
    for (const Case& c : cases)
    {
        GITextureRect texture, border;
        ComputeGITextureLayout(c.width, c.height, 1024, 768, texture, border);
        EXPECT_EQ(texture.x, c.texture.x);
        EXPECT_EQ(texture.y, c.texture.y);
        EXPECT_EQ(texture.width, c.texture.width) << c.width << "x" << c.height;
        EXPECT_EQ(texture.height, c.texture.height) << c.width << "x" << c.height;
        EXPECT_EQ(border.width, c.border.width);
        EXPECT_EQ(border.height, c.border.height);
        EXPECT_EQ(border.x, 4);
    }
}

TEST(GIInputRendering, OnlyEmissiveMaterialsDrawIntoTheEmissionTarget)
{
    struct Case
    {
        uint32_t flags;
        bool emissive;
    };
    // Bit 0 must be set and bit 2 clear: 3 still passes with bit 1 added, while 5 fails because of
    // bit 2.
    const Case cases[] = {{1, true}, {3, true}, {5, false}, {2, false}, {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsEmissiveMaterial(c.flags), c.emissive) << c.flags;
}
