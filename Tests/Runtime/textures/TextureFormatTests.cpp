/*
 * Pins down the arithmetic that texture storage rests on: byte sizes per format, mip chain sizes
 * and offsets, mip counts, and the properties of single formats. The expected values are written
 * out as plain numbers, so a change in rounding or in a minimum size shows up here. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Runtime/textures/TextureFormat.h"

TEST(TextureFormat, ImageSizes)
{
    struct Case
    {
        int width, height, format;
        uint64_t bytes;
    };
    // Sizes that don't divide evenly show the rounding. Format 49 takes 16 bytes at 5x5 and 144 at
    // 13x13, which is nine times 16, while format 34 takes 13 bytes at 5x5 and never less than 8
    // here. A zero width gives 0.
    const Case cases[] = {
        {1, 1, 10, 8},    {1, 1, 12, 16},   {1, 1, 30, 32},  {1, 1, 32, 32},  {1, 1, 34, 8},    {1, 1, 47, 16},
        {5, 5, 48, 64},   {5, 5, 49, 16},   {5, 5, 10, 32},  {2, 2, 12, 16},  {8, 8, 30, 32},   {2, 2, 34, 8},
        {5, 5, 34, 13},   {13, 13, 49, 144}, {3, 2, 4, 24},  {3, 2, 21, 12},  {7, 7, 22, 0},    {4, 4, 28, 0},
        {0, 4, 4, 0},     {16, 16, 53, 64}, {6, 6, 7, 72},   {9, 9, 59, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTextureSize(c.width, c.height, c.format), c.bytes) << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormat, MipChains)
{
    // Summed over nine levels: 4 * (65536 + 16384 + ... + 1) = 349524.
    EXPECT_EQ(ComputeMipChainSize(256, 256, kTexFormatRGBA32), 349524u);
    EXPECT_EQ(ComputeMipChainSize(4, 1, kTexFormatARGB32), 16u + 8u + 4u);
    EXPECT_EQ(ComputeMipLevelOffset(4, 1, kTexFormatARGB32, 2), 24u);
    EXPECT_EQ(ComputeMipLevelOffset(0, 8, kTexFormatARGB32, 2), 0u);
    struct Case
    {
        int width, height, depth, count;
    };
    // Halving rounds down, so 257 gives 9 levels just like 256, and the largest side decides,
    // depth included.
    const Case cases[] = {{1, 1, 1, 1}, {256, 1, 1, 9}, {257, 16, 1, 9}, {256, 64, 1, 9}, {5, 3, 1, 3}, {0, 0, 0, 0}, {1, 1, 64, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(CalculateMipMapCount(c.width, c.height, c.depth), c.count) << c.width << "x" << c.height << "x" << c.depth;
}

TEST(TextureFormat, Families)
{
    EXPECT_FALSE(IsValidTextureFormat(28));
    EXPECT_TRUE(IsCompressedTextureFormat(28));
    EXPECT_TRUE(IsValidTextureFormat(22));
    EXPECT_EQ(GetBytesPerPixel(22), 0);
    EXPECT_FALSE(IsCompressedTextureFormat(60));
    EXPECT_FALSE(IsValidTextureFormat(62));
    EXPECT_FALSE(IsValidTextureFormat(38));
    // Compares addresses: both formats must return the same layout object, not merely equal ones.
    EXPECT_EQ(&GetPixelFormatLayout(9), &GetPixelFormatLayout(4));
    EXPECT_EQ(GetPixelFormatLayout(7).channels[kLayoutGreen].mask, 0x07E0u);
    EXPECT_EQ(GetTextureFormatBlockWidth(34), 4);
    EXPECT_EQ(GetTextureFormatBlockWidth(48), 1);
    EXPECT_EQ(GetTextureFormatMinimumSize(30), 16);
    EXPECT_EQ(GetTextureFormatMinimumSize(33), 8);
    EXPECT_EQ(GetTextureFormatMinimumSize(49), 1);
    EXPECT_EQ(GetTextureDataPaddingBytes(kTexFormatRGBA32), 4);
    EXPECT_EQ(GetTextureDataPaddingBytes(34), 0);
    EXPECT_TRUE(HasAlphaTextureFormat(61));
    EXPECT_FALSE(HasAlphaTextureFormat(60));
    EXPECT_TRUE(IsHDRTextureFormat(24));
    EXPECT_EQ(GetRenderTextureFormatBytesPerPixel(11), 16);
    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
}
