/*
 * Checks how pixels are addressed, converted, copied as rectangles and decoded from compressed
 * blocks, using small hand-made buffers whose results can be worked out on paper. Refused calls
 * are checked twice where a message matters: by the false result and by the text that LogCapture
 * picked up. A log must therefore be constructed before the call whose message is wanted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/textures/TextureDecompression.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImagePixels.h"
#include "Tests/common/LogCapture.h"

namespace
{
// EXPECT_FLOAT_EQ tolerates a few units in the last place, and a mismatch in one channel does not
// stop the others from being reported.
void ExpectColor(const ColorRGBAf& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}
} // namespace

TEST(ImagePixels, AddressingAndSampling)
{
    // Alpha8 4x4 whose pixel (x, y) holds 10 (4y + x).
    std::vector<uint8_t> data(16);
    // The largest value is 15 * 10 = 150, so no pixel wraps and each one has a distinct value.
    for (int i = 0; i < 16; ++i)
        data[size_t(i)] = uint8_t(i * 10);
    // With true the coordinate is clamped to 0..3, so -3 becomes 0 and 7 becomes 3. With false it
    // repeats: -3 + 4 = 1, and 7 - 4 = 3.
    EXPECT_EQ(AddressPixel(-3, 4, true), 0);
    EXPECT_EQ(AddressPixel(-3, 4, false), 1);
    EXPECT_EQ(AddressPixel(7, 4, true), 3);
    EXPECT_EQ(AddressPixel(7, 4, false), 3);
    // Clamping turns (-3, 7) into (0, 3), which is index 12 and value 120; repeating turns it into
    // (1, 3), index 13 and value 130.
    const ColorRGBAf clamped = GetImagePixel(data.data(), data.size(), 4, 4, kTexFormatAlpha8, true, -3, 7);
    EXPECT_FLOAT_EQ(clamped.a, float(data[12]) / 255.0f);
    const ColorRGBAf repeated = GetImagePixel(data.data(), data.size(), 4, 4, kTexFormatAlpha8, false, -3, 7);
    EXPECT_FLOAT_EQ(repeated.a, float(data[13]) / 255.0f);
    // With clamping, the coordinates 0 and 1 give exactly the edge pixels 0 and 3, with nothing
    // blended in from the opposite edge.
    const ColorRGBAf corner = GetImagePixelBilinear(data.data(), data.size(), 4, 4, kTexFormatAlpha8, true, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(corner.a, float(data[0]) / 255.0f);
    const ColorRGBAf right = GetImagePixelBilinear(data.data(), data.size(), 4, 4, kTexFormatAlpha8, true, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(right.a, float(data[3]) / 255.0f);
}

TEST(ImagePixels, ColourConversions)
{
    const uint8_t alpha = 128;
    // Alpha8 stores no colour and reads as white; 128 / 255 gives the alpha. RGB565 stores no
    // alpha and reads as opaque.
    ExpectColor(ReadPixelColor(&alpha, kTexFormatAlpha8), 1.0f, 1.0f, 1.0f, 0.5019608f);
    const uint16_t white565 = 0xFFFF;
    ExpectColor(ReadPixelColor(reinterpret_cast<const uint8_t*>(&white565), kTexFormatRGB565), 1.0f, 1.0f, 1.0f, 1.0f);

    uint16_t word = 0;
    WritePixelColor(reinterpret_cast<uint8_t*>(&word), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), kTexFormatARGB4444);
    // Half of 15 is 7.5 and each nibble comes out as 8; cutting the fraction off would give
    // 0x7777.
    EXPECT_EQ(word, 0x8888);

    float argb[4];
    WritePixelColor(reinterpret_cast<uint8_t*>(argb), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), kTexFormatARGBFloat);
    ExpectColor(ReadPixelColor(reinterpret_cast<uint8_t*>(argb), kTexFormatARGBFloat), 0.1f, 0.2f, 0.3f, 0.4f);

    std::vector<uint8_t> rgba(4, 0);
    ImageRef image(1, 1, 4, kTexFormatRGBA32, rgba.data());
    // In a 1x1 image the repeated coordinates (5, -2) land on the single pixel. The 0.5 channel is
    // 127.5 in bytes and is stored as 128.
    SetImagePixel(image, 5, -2, false, ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 0, 128, 255}));

    LogCapture log;
    uint8_t pixel[2] = {};
    WritePixelColor(pixel, ColorRGBAf(), 21);
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"));
}

TEST(ImagePixels, RectangleChecksAndMessages)
{
    std::vector<uint8_t> data(4 * 4 * 4, 7);
    std::vector<ColorRGBAf> colors(16);
    LogCapture log;
    // Columns 2 to 4 are asked of a width of 4, so the check is on the sum of offset and size, and
    // both numbers appear in the message.
    EXPECT_FALSE(GetImagePixels(data.data(), data.size(), 4, 4, kTexFormatRGBA32, 2, 0, 3, 1, colors.data()));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (2 + 3 > 4)"));
    // A zero width is reported as such even though the x offset is negative too.
    EXPECT_FALSE(GetImagePixels(data.data(), data.size(), 4, 4, kTexFormatRGBA32, -1, 0, 0, 1, colors.data()));
    EXPECT_TRUE(log.Contains("Width and height must be positive"));
    EXPECT_FALSE(GetImagePixels(data.data(), data.size(), 4, 4, kTexFormatRGB565 + 1, 0, 0, 1, 1, colors.data()));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf"));

    log.Clear();
    EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, 4, 4, 15, colors.data()));
    EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
    // BGRA32 can be read but not written, which is why the two format messages list different
    // formats.
    EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, kTexFormatBGRA32, 0, 0, 4, 4, 16, colors.data()));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"));
    EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, 34, 0, 0, 4, 4, 16, colors.data()));
    EXPECT_TRUE(SetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, 1, 1, 2, 2, 4, colors.data()));
    // Pixel (1, 1) starts at byte 20 and takes the zero colour, while pixel (0, 0) lies outside
    // the rectangle and keeps the fill value 7.
    EXPECT_EQ(data[(1 * 4 + 1) * 4], 0);
    EXPECT_EQ(data[0], 7);
}

TEST(ImagePixels, CompressedRegions)
{
    // 12x12 ETC (3x3 blocks): a rectangle at (5, 6) decodes the region from (4, 4).
    std::vector<uint8_t> blocks(9 * 8, 0);
    blocks[4 * 8] = 0xF0;  // block (1,1): red base 15 in the first sub-block
    DecompressedRegion region;
    // Pixels (5, 6) and (6, 6) both lie in the block covering 4..7 on each axis, so one 4x4 block
    // is enough to decode.
    ASSERT_TRUE(DecompressImageRegion(blocks.data(), blocks.size(), 12, 12, 34, 5, 6, 2, 1, region));
    EXPECT_EQ(region.x0, 4);
    EXPECT_EQ(region.y0, 4);
    EXPECT_EQ(region.regionWidth, 4);
    EXPECT_EQ(region.regionRows, 4);
    std::vector<ColorRGBA32> colors(2);
    ASSERT_TRUE(GetImagePixels32(blocks.data(), blocks.size(), 12, 12, 34, 5, 6, 2, 1, colors.data()));
    // Base 15 expands to 255, and the zero table and index bits add 2 to each channel: red
    // saturates at 255, green and blue become 2.
    EXPECT_EQ(colors[0], ColorRGBA32(255, 2, 2, 255));

    // PVRTC reads only the whole image.
    std::vector<uint8_t> pvrtc(4 * 8, 0);
    std::vector<ColorRGBAf> whole(64);
    EXPECT_TRUE(GetImagePixels(pvrtc.data(), pvrtc.size(), 8, 8, 32, 0, 0, 8, 8, whole.data()));
    LogCapture log;
    // The rectangle is aligned to whole 4x4 blocks and is still refused.
    EXPECT_FALSE(GetImagePixels(pvrtc.data(), pvrtc.size(), 8, 8, 32, 0, 0, 4, 4, whole.data()));
}
