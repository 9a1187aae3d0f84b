/*
 * Checks blits, scaling, views, clears, reshaping and mip chains on images of a few pixels, where
 * each expected byte can be calculated by hand. Most tests wrap a vector in an ImageRef, run one
 * operation through the view and then compare the vector itself, since the view writes straight
 * into that storage. The blit mode decides the rules: a copy converts between formats, bilinear
 * scaling of floats insists on equal formats, and a filtered resize converts as well as scales.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageMipMap.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The view borrows the vector's storage with tightly packed rows, so the vector must outlive it
// and must not reallocate while the view is in use.
template<class T>
ImageRef ViewOf(std::vector<T>& pixels, int width, int height, TextureFormat format)
{
    return ImageRef(width, height, width * GetBytesPerPixel(format), format, pixels.data());
}

uint16_t Half(float f)
{
    return FloatToHalf(f);
}
} // namespace

TEST(Image, ConversionsOfOnePixel)
{
    struct Case
    {
        int from;
        std::vector<uint8_t> source;
        int to;
        std::vector<uint8_t> expected;
    };
    // The low byte comes first, matching how a 16-bit pixel lies in little-endian memory.
    auto bytes16 = [](uint16_t v) { return std::vector<uint8_t>{uint8_t(v & 0xFF), uint8_t(v >> 8)}; };
    auto floats = [](std::vector<float> f) {
        std::vector<uint8_t> b(f.size() * 4);
        std::memcpy(b.data(), f.data(), b.size());
        return b;
    };
    auto halves = [](std::vector<uint16_t> h) {
        std::vector<uint8_t> b(h.size() * 2);
        std::memcpy(b.data(), h.data(), b.size());
        return b;
    };
    // Conversions scale nibbles by 17 (8 becomes 136) and clamp floats to 0..1 before going to
    // bytes, so 2.0 gives 255, -1.0 gives 0 and 0.5 gives 128. Channels that RFloat lacks are
    // filled with 1, whereas Alpha8 to RGBA32 fills its colour with 0.
    const Case cases[] = {
        {kTexFormatRGB565, bytes16(0xF800), kTexFormatRGB24, {255, 0, 0}},
        {kTexFormatRGB24, {255, 255, 255}, kTexFormatRGB565, bytes16(0xFFFF)},
        {kTexFormatARGB4444, bytes16(0x8F00), kTexFormatARGB32, {136, 255, 0, 0}},
        {kTexFormatAlpha8, {200}, kTexFormatRGBA32, {0, 0, 0, 200}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatBGRA32, {3, 2, 1, 4}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatABGR32, {4, 3, 2, 1}},
        {kTexFormatRGB565, bytes16(0x07E0), kTexFormatARGB4444, bytes16(0xF0F0)},
        {kTexFormatRFloat, floats({0.25f}), kTexFormatRGBAHalf, halves({Half(0.25f), Half(1.0f), Half(1.0f), Half(1.0f)})},
        {kTexFormatRGBAFloat, floats({2.0f, -1.0f, 0.5f, 1.0f}), kTexFormatARGB32, {255, 255, 0, 128}},
        {kTexFormatARGB32, {255, 0, 51, 255}, kTexFormatRGBFloat, floats({0.0f, 51 * 0.003921569f, 1.0f * 255 * 0.003921569f})},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> source = c.source;
        // The fill 0xCD is not among the expected bytes, so a byte that the blit leaves alone
        // shows up. The four extra bytes are cut off again before the comparison.
        std::vector<uint8_t> destination(c.expected.size() + 4, 0xCD);
        ImageRef to = ViewOf(destination, 1, 1, c.to);
        to.BlitImage(ViewOf(source, 1, 1, c.from), kBlitCopy);
        destination.resize(c.expected.size());
        EXPECT_EQ(destination, c.expected) << c.from << " -> " << c.to;
    }
}

TEST(Image, BilinearAndPointSteps)
{
    // 4 -> 2 wide averages pairs; 2 -> 4 wide ends just short of the last pixel.
    std::vector<uint8_t> four = {0, 100, 200, 40};
    std::vector<uint8_t> two(2);
    ImageRef half = ViewOf(two, 2, 1, kTexFormatAlpha8);
    half.BlitImage(ViewOf(four, 4, 1, kTexFormatAlpha8), kBlitBilinearScale);
    // (0 + 100) / 2 = 50 and (200 + 40) / 2 = 120.
    EXPECT_EQ(two, (std::vector<uint8_t>{50, 120}));

    std::vector<uint8_t> pair = {0, 255};
    std::vector<uint8_t> wide(4);
    ImageRef up = ViewOf(wide, 4, 1, kTexFormatAlpha8);
    up.BlitImage(ViewOf(pair, 2, 1, kTexFormatAlpha8), kBlitBilinearScale);
    // Steps of 21845: fractions 0, 85, 170 and 255 of 256.
    EXPECT_EQ(wide, (std::vector<uint8_t>{0, 84, 169, 254}));

    std::vector<uint8_t> three = {10, 20, 30};
    std::vector<uint8_t> point(2);
    ImageRef picked = ViewOf(point, 2, 1, kTexFormatAlpha8);
    picked.BlitImage(ViewOf(three, 3, 1, kTexFormatAlpha8), kBlitPointScale);
    // The result fits sampling at destination centres: 0.75 and 2.25 fall in source pixels 0 and
    // 2. Stepping by 1.5 from the left edge would pick 10 and 20.
    EXPECT_EQ(point, (std::vector<uint8_t>{10, 30}));
}

TEST(Image, FloatScalingNeedsOneFormat)
{
    std::vector<float> source = {1.0f, 2.0f, 3.0f, 4.0f};
    std::vector<uint16_t> halves(1, 0x1234);
    LogCapture log;
    ImageRef half(1, 1, 2, kTexFormatRHalf, halves.data());
    // A plain copy does convert RFloat to half floats, but scaling between the two is refused, and
    // the destination keeps its old value.
    half.BlitImage(ImageRef(4, 1, 16, kTexFormatRFloat, source.data()), kBlitBilinearScale);
    EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(halves[0], 0x1234);

    std::vector<float> scaled(2);
    ImageRef same(2, 1, 8, kTexFormatRFloat, scaled.data());
    same.BlitImage(ImageRef(4, 1, 16, kTexFormatRFloat, source.data()), kBlitBilinearScale);
    EXPECT_EQ(scaled, (std::vector<float>{1.5f, 3.5f}));
}

TEST(Image, ViewsFlipsAndClears)
{
    std::vector<uint8_t> pixels(8 * 4 * 4);
    ImageRef image = ViewOf(pixels, 8, 4, kTexFormatRGBA32);
    // Columns -2..7 are cut to 0..7, giving width 8, and rows 1..10 to 1..3, giving height 3. The
    // view then starts one row of 8 * 4 = 32 bytes into the same storage.
    const ImageRef clipped = image.ClipImage(-2, 1, 10, 10);
    EXPECT_EQ(clipped.GetWidth(), 8);
    EXPECT_EQ(clipped.GetHeight(), 3);
    EXPECT_EQ(clipped.GetImageData(), pixels.data() + 32);
    // Both views get a valid pointer, so HasPixels also judges the description of the image.
    EXPECT_FALSE(ImageRef(4, 4, 8, 9, pixels.data()).HasPixels());
    EXPECT_FALSE(ImageRef(0, 4, 8, 4, pixels.data()).HasPixels());

    std::vector<uint8_t> rows = {1, 2, 3};
    ImageRef column = ViewOf(rows, 1, 3, kTexFormatAlpha8);
    // With three rows the outer two swap and the middle one stays where it is.
    column.FlipImageY();
    EXPECT_EQ(rows, (std::vector<uint8_t>{3, 2, 1}));

    std::vector<uint16_t> words(2, 0x5555);
    ImageRef argb(2, 1, 4, kTexFormatARGB4444, words.data());
    argb.ClearImage(ColorRGBA32(255, 128, 0, 255), 1);
    // Mode 1 writes colour and leaves alpha: the top nibble keeps its 5, and 255, 128 and 0 become
    // F, 8 and 0.
    EXPECT_EQ(words[0], 0x5F80);

    LogCapture log;
    std::vector<float> floats(4);
    ImageRef(1, 1, 16, kTexFormatRGBAFloat, floats.data()).ClearImage(ColorRGBA32(1, 1, 1, 1), 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));

    std::vector<uint8_t> normals = {0, 128, 0, 128, 0, 255, 0, 255};
    ViewOf(normals, 2, 1, kTexFormatRGBA32).UnpackNormalMap();
    // X is taken from alpha and y from green, and z is worked out from them. For the first pixel
    // both are near zero, so z is almost 1 (254). For the second, x and y are both 1, which leaves
    // no length for z, and blue ends as 0.
    EXPECT_EQ(normals, (std::vector<uint8_t>{128, 128, 254, 255, 255, 255, 0, 255}));
}

TEST(Image, BlitAtAndReshape)
{
    std::vector<uint8_t> source = {1, 2, 3, 4};
    std::vector<uint8_t> target(9, 0);
    ImageRef to = ViewOf(target, 3, 3, kTexFormatAlpha8);
    // At (-1, -1) just the source's last pixel, 4, overlaps the target, and it lands at (0, 0). At
    // (5, 5) nothing overlaps and the blit writes nothing.
    to.BlitImageAt(-1, -1, ViewOf(source, 2, 2, kTexFormatAlpha8));
    EXPECT_EQ(target, (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 0}));
    to.BlitImageAt(5, 5, ViewOf(source, 2, 2, kTexFormatAlpha8));
    EXPECT_EQ(target[8], 0);

    Image image(4, 4, kTexFormatRGBA32);
    uint8_t* buffer = image.GetImageData();
    // A smaller size fits in the existing allocation, so the buffer pointer stays the same. Code
    // that holds on to the pointer cannot count on that for a larger image.
    image.SetImage(2, 2, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), buffer);
    image.SetImage(3, 3, kTexFormatRGBA32, true);
    EXPECT_EQ(image.GetRowBytes(), 12);
}

TEST(Image, FilteredResizeConvertsThroughOneWorkingFormat)
{
    // RGB565 -> RGBA32 works in RGBA32 (the destination); a flat colour stays flat.
    std::vector<uint16_t> source(64, 0xF800);
    std::vector<uint8_t> destination(16 * 4, 0);
    ImageRef to = ViewOf(destination, 4, 4, kTexFormatRGBA32);
    to.BlitImage(ImageRef(8, 8, 16, kTexFormatRGB565, source.data()), kBlitFilteredResize);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((std::vector<uint8_t>(destination.begin() + i * 4, destination.begin() + i * 4 + 4)), (std::vector<uint8_t>{255, 0, 0, 255}));

    std::vector<float> floats(8 * 8 * 4, 0.5f);
    std::vector<float> smaller(3 * 3 * 4, 0.0f);
    ImageRef floatTarget(3, 3, 48, kTexFormatRGBAFloat, smaller.data());
    // Going from 8 to 3 pixels makes the filter cover fractional source pixels. A constant input
    // comes back unchanged if the weights add up to 1; the tolerance absorbs float rounding.
    floatTarget.BlitImage(ImageRef(8, 8, 128, kTexFormatRGBAFloat, floats.data()), kBlitFilteredResize);
    for (float v : smaller)
        EXPECT_NEAR(v, 0.5f, 1e-6f);
}

TEST(MipMap, LevelsAreBilinearHalves)
{
    // 5x5 -> 2x2 samples at 0.75 and 3.25: weights 1/4 and 3/4.
    std::vector<uint8_t> chain(25 + 4 + 1, 0);
    // Columns hold 0, 40, 80, 120 and 160, so positions 0.75 and 3.25 give 30 and 130. The last
    // level, at offset 25 + 4, is their mean, 80.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            chain[size_t(y * 5 + x)] = uint8_t(x * 40);
    CreateMipMap(chain.data(), 5, 5, 1, kTexFormatAlpha8);
    EXPECT_EQ(chain[25], 30);
    EXPECT_EQ(chain[26], 130);
    EXPECT_EQ(chain[29], 80);

    // A 4x4x3 volume: level 1 is 2x2x1 from slices 0 and 1, bytes averaged.
    std::vector<uint8_t> volume(4 * 4 * 3 * 4 + 2 * 2 * 4 + 4, 0);
    // The slices hold 1, 101 and 201. An odd depth of 3 halves to 1, and the third slice does not
    // contribute to level 1, which starts at byte 4 * 4 * 3 * 4 = 192.
    for (int slice = 0; slice < 3; ++slice)
        std::memset(volume.data() + slice * 64, slice * 100 + 1, 64);
    CreateMipMap(volume.data(), 4, 4, 3, kTexFormatRGBA32);
    EXPECT_EQ(volume[192], (1 + 101) / 2);

    LogCapture log;
    CreateMipMap(chain.data(), 0, 5, 1, kTexFormatAlpha8);
    EXPECT_TRUE(log.Contains("Invalid width (0) or height (5) used for creating mipmaps."));
}

TEST(MipMap, PaddingAndEdges)
{
    std::vector<uint8_t> etc(2 * 2 * 8);
    for (size_t i = 0; i < etc.size(); ++i)
        etc[i] = uint8_t(i + 1);
    std::vector<uint8_t> padded(4 * 4 * 8, 0xEE);
    // A 6x6 image takes 2x2 blocks of 8 bytes and the 16x16 target 4x4. Each target block row is
    // 32 bytes: 16 copied, then 16 zeroed, so source byte 17 moves to offset 32. The fill 0xEE
    // shows that the padding is really written as zero.
    PadCompressedImage(34, etc.data(), 6, 6, padded.data(), 16, 16, true);
    EXPECT_EQ(padded[0], 1);
    EXPECT_EQ(padded[15], 16);
    EXPECT_EQ(padded[16], 0);
    EXPECT_EQ(padded[32], 17);
    EXPECT_EQ(padded[127], 0);

    std::vector<uint8_t> pixels = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    ImageRef image = ViewOf(pixels, 3, 3, kTexFormatAlpha8);
    // Only the top left 2x2 holds image data. Its last column is repeated to the right and its
    // last row downwards, so the corner becomes 4.
    ExtendImageEdges(image, 2, 2);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 2, 3, 4, 4, 3, 4, 4}));
}
