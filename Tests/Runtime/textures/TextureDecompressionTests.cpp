/*
 * Checks the software decoder for block compressed textures. The ETC family is compared pixel by
 * pixel with a second, simple decoder over random blocks; DXT and PVRTC use small blocks whose
 * results can be worked out by hand, and ASTC decodes a picture that the test encodes first.
 * Further tests cover formats, sizes and source lengths that must be refused. Buffers are often
 * filled with 0xAB beforehand, so that a write outside the expected area can be seen. Most formats
 * are given by number, as the decoder takes a plain int.
 */
#include <gtest/gtest.h>

#include <astcenc.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/textures/TextureDecompression.h"
#include "Tests/Runtime/textures/TextureTestSupport.h"

namespace
{
// ---- A reference ETC2 decoder, written from the format's definition
// (OpenGL ES 3.0, annex on ETC2/EAC) one pixel at a time over the block's
// bytes, to check the production decoder against.
struct EtcReference
{
    // Points into the caller's data and owns nothing, so that data must outlive the struct.
    const uint8_t* b;  // 8 bytes, most significant first

    // Bits are numbered over the whole block, with 63 as the top bit of b[0] and 0 as the lowest
    // bit of b[7]. Bit 33, for example, is bit 1 of b[3].
    int Bit(int i) const { return (b[7 - i / 8] >> (i % 8)) & 1; }
    // Both ends are included and the high bit comes first: Bits(63, 59) is the top five bits of
    // b[0].
    int Bits(int high, int low) const
    {
        int v = 0;
        for (int i = high; i >= low; --i)
            v = (v << 1) | Bit(i);
        return v;
    }
    static int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
    // These four widen a short value to eight bits by repeating its top bits in the gap, so zero
    // stays 0 and the largest value becomes 255. Five(16) is 128 | 4 = 132.
    static int Four(int v) { return (v << 4) | v; }
    static int Five(int v) { return (v << 3) | (v >> 2); }
    static int Six(int v) { return (v << 2) | (v >> 4); }
    static int Seven(int v) { return (v << 1) | (v >> 6); }

    // One pixel (x column, y row) as r, g, b, a.
    std::array<int, 4> Pixel(int x, int y, bool punchThrough) const
    {
        // The order of the mode tests below matters, because one block can overflow in several
        // channels. Red is looked at first (T mode), then green (H mode), then blue (planar); only
        // a block without any overflow is plain differential.
        static const int kSmall[8] = {2, 5, 9, 13, 18, 24, 33, 47};
        static const int kLarge[8] = {8, 17, 29, 42, 60, 80, 106, 183};
        static const int kDistance[8] = {3, 6, 11, 16, 23, 32, 41, 64};
        // Pixels are numbered down the columns, so (1, 0) is pixel 4. Each has a low index bit at
        // i and a high one at i + 16.
        const int i = x * 4 + y;
        const int msb = Bit(i + 16), lsb = Bit(i);
        // Bit 33 has two meanings. With punch-through alpha it says whether the block is opaque,
        // and the block counts as differential either way; otherwise it chooses between individual
        // and differential mode.
        const bool opaque = Bit(33) == 1;
        const bool transparentIndex = punchThrough && !opaque && msb == 1 && lsb == 0;
        const bool diff = punchThrough || Bit(33) == 1;
        if (!diff)
        {
            // Bit 32 turns the split: set, the halves lie above each other; clear, they lie side
            // by side.
            const bool second = Bit(32) ? y >= 2 : x >= 2;
            const int base[3] = {Four(second ? Bits(59, 56) : Bits(63, 60)), Four(second ? Bits(51, 48) : Bits(55, 52)),
                                 Four(second ? Bits(43, 40) : Bits(47, 44))};
            const int table = second ? Bits(36, 34) : Bits(39, 37);
            // The low bit picks the larger step and the high bit the sign, so with table 0 the
            // indices 0 to 3 mean +2, +8, -2 and -8.
            const int m = (lsb ? kLarge[table] : kSmall[table]) * (msb ? -1 : 1);
            return {Clamp(base[0] + m), Clamp(base[1] + m), Clamp(base[2] + m), 255};
        }
        // Three-bit two's complement: 4 to 7 stand for -4 to -1.
        auto signed3 = [](int v) { return v >= 4 ? v - 8 : v; };
        const int r = Bits(63, 59), g = Bits(55, 51), bl = Bits(47, 43);
        // The sums are left unclamped on purpose, since leaving 0 to 31 is what signals the other
        // modes. Red 31 with a delta of 3 gives 34 and selects T mode.
        const int r2 = r + signed3(Bits(58, 56)), g2 = g + signed3(Bits(50, 48)), b2 = bl + signed3(Bits(42, 40));
        if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31)
        {
            int c1[3], c2[3], distanceIndex;
            const bool tMode = r2 < 0 || r2 > 31;
            if (tMode)
            {
                // The red value skips bit 58. That bit and bits 63 to 61 carry no colour; an
                // encoder sets them so that red overflows.
                c1[0] = Four((Bits(60, 59) << 2) | Bits(57, 56));
                c1[1] = Four(Bits(55, 52));
                c1[2] = Four(Bits(51, 48));
                c2[0] = Four(Bits(47, 44));
                c2[1] = Four(Bits(43, 40));
                c2[2] = Four(Bits(39, 36));
                distanceIndex = (Bits(35, 34) << 1) | Bit(32);
            }
            else
            {
                // Here bit 63 is skipped, which leaves it free to keep red in range, and bits 55
                // to 53 and 50 are free to make green overflow.
                c1[0] = Four(Bits(62, 59));
                c1[1] = Four((Bits(58, 56) << 1) | Bit(52));
                c1[2] = Four((Bit(51) << 3) | Bits(49, 47));
                c2[0] = Four(Bits(46, 43));
                c2[1] = Four(Bits(42, 39));
                c2[2] = Four(Bits(38, 35));
                const int first = c1[0] * 65536 + c1[1] * 256 + c1[2];
                const int secondValue = c2[0] * 65536 + c2[1] * 256 + c2[2];
                // Only two bits of the distance index are stored. The lowest one comes from the
                // order of the two colours, and equal colours give 1.
                distanceIndex = (Bit(34) << 2) | (Bit(32) << 1) | (first >= secondValue ? 1 : 0);
            }
            if (transparentIndex)
                return {0, 0, 0, 0};
            const int d = kDistance[distanceIndex];
            const int index = msb * 2 + lsb;
            std::array<int, 4> out{0, 0, 0, 255};
            for (int c = 0; c < 3; ++c)
            {
                int v;
                if (tMode)
                    v = index == 0 ? c1[c] : index == 1 ? c2[c] + d : index == 2 ? c2[c] : c2[c] - d;
                else
                    v = index == 0 ? c1[c] + d : index == 1 ? c1[c] - d : index == 2 ? c2[c] + d : c2[c] - d;
                out[size_t(c)] = Clamp(v);
            }
            return out;
        }
        if (b2 < 0 || b2 > 31)
        {
            // Planar blocks hold no pixel indices, only three colours: at the origin, four pixels
            // to the right and four pixels down. For that reason this mode returns before the
            // transparent index is considered.
            const int o[3] = {Six(Bits(62, 57)), Seven((Bit(56) << 6) | Bits(54, 49)), Six((Bit(48) << 5) | (Bits(44, 43) << 3) | Bits(41, 39))};
            const int h[3] = {Six((Bits(38, 34) << 1) | Bit(32)), Seven(Bits(31, 25)), Six(Bits(24, 19))};
            const int v[3] = {Six(Bits(18, 13)), Seven(Bits(12, 6)), Six(Bits(5, 0))};
            std::array<int, 4> out{0, 0, 0, 255};
            // Adding 2 before the shift rounds to nearest. The far corner lies beyond the three
            // given points and may leave the range: with o = 0 and h = v = 255, pixel (3, 3) gives
            // 1532 >> 2 = 383, which is clamped to 255.
            for (int c = 0; c < 3; ++c)
                out[size_t(c)] = Clamp((x * (h[c] - o[c]) + y * (v[c] - o[c]) + 4 * o[c] + 2) >> 2);
            return out;
        }
        if (transparentIndex)
            return {0, 0, 0, 0};
        const bool second = Bit(32) ? y >= 2 : x >= 2;
        const int base[3] = {Five(second ? r2 : r), Five(second ? g2 : g), Five(second ? b2 : bl)};
        const int table = second ? Bits(36, 34) : Bits(39, 37);
        int m = (lsb ? kLarge[table] : kSmall[table]) * (msb ? -1 : 1);
        // In a block that is not opaque, index 0 means the base colour itself, and index 2 has
        // already returned as transparent. The other two keep the large step.
        if (punchThrough && !opaque && msb == 0 && lsb == 0)
            m = 0;
        return {Clamp(base[0] + m), Clamp(base[1] + m), Clamp(base[2] + m), 255};
    }

    // EAC alpha of the block at b.
    int Alpha(int x, int y) const
    {
        static const int kTables[16][8] = {
            {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
            {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},  {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
            {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},   {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
            {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8},
        };
        // The second byte holds the multiplier in its high half and the table number in its low
        // half. A multiplier of 0 gives the base value for every pixel.
        const int base = b[0], multiplier = b[1] >> 4, table = b[1] & 15;
        const int i = x * 4 + y;
        // The three-bit indices run down from bit 47: pixel 0 uses bits 47 to 45 and pixel 15 uses
        // bits 2 to 0.
        const int index = Bits(47 - 3 * i, 45 - 3 * i);
        return Clamp(base + kTables[table][index] * multiplier);
    }
};

// Decodes width x height of random blocks with both decoders.
void CompareWithReference(int format, int seed)
{
    // Each call covers 250 images of 16 blocks, 4000 blocks in all. A failing ASSERT leaves only
    // this helper, so the caller goes on with the next format.
    const int width = 16, height = 16;
    const int blockBytes = format == 47 ? 16 : 8;
    // The fixed seed repeats the same blocks on every run, so the image and block numbers in a
    // failure message can be used to find the block again.
    std::mt19937 random{uint32_t(seed)};
    for (int image = 0; image < 250; ++image)
    {
        std::vector<uint8_t> data(size_t(width / 4) * (height / 4) * blockBytes);
        for (uint8_t& byte : data)
            byte = uint8_t(random());
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x5A);
        ASSERT_TRUE(DecompressTextureData(format, kTexFormatRGBA32, width, height, data.data(), data.size(), width, height, pixels.data()));
        for (int by = 0; by < height / 4; ++by)
            for (int bx = 0; bx < width / 4; ++bx)
            {
                const uint8_t* block = data.data() + size_t(by * (width / 4) + bx) * blockBytes;
                // Format 47 stores eight bytes of alpha in front of the colour block, so its
                // colour starts at byte 8. The alpha reader is built for every format but used
                // only for that one.
                const EtcReference color{format == 47 ? block + 8 : block};
                const EtcReference alpha{block};
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                    {
                        std::array<int, 4> expected = color.Pixel(x, y, format == 46);
                        if (format == 47)
                            expected[3] = alpha.Alpha(x, y);
                        // Turns block and inner position into an image position: block (1, 2),
                        // pixel (3, 0) is column 7 of row 8.
                        const uint8_t* p = pixels.data() + (size_t(by * 4 + y) * width + size_t(bx * 4 + x)) * 4;
                        const std::array<int, 4> actual{p[0], p[1], p[2], p[3]};
                        ASSERT_EQ(actual, expected) << "format " << format << " image " << image << " block " << bx << "," << by << " pixel " << x
                                                    << "," << y;
                    }
            }
    }
}

// Writes one eight-byte PVRTC block, with the modulation word in front of the colour word. The
// index counts blocks in storage order, and the vector must already be long enough.
void PutBlock(std::vector<uint8_t>& data, int index, uint32_t modulation, uint32_t colors)
{
    std::memcpy(data.data() + index * 8, &modulation, 4);
    std::memcpy(data.data() + index * 8 + 4, &colors, 4);
}

std::array<int, 4> PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    // Width is the row length of the destination buffer, which can be larger than the decoded
    // image.
    const uint8_t* p = pixels.data() + (size_t(y) * width + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Opaque red as colour A (mode flag in bit 0) and opaque blue as colour B.
constexpr uint32_t kRedA = 0xFC00;
// Bit 15 marks a colour as opaque. Below it, 0xFC00 has all five red bits set and 0x801F all five
// blue ones. Colour B sits in the upper half of the word, hence the shift.
constexpr uint32_t kBlueB = uint32_t(0x801F) << 16;
} // namespace

TEST(TextureDecompression, ETCMatchesTheReferenceOnRandomBlocks)
{
    // Format 34 is checked with the same reference as the ETC2 formats, so its blocks with
    // overflowing colours must also decode in the T, H and planar modes.
    CompareWithReference(34, 1);
    CompareWithReference(45, 2);
    CompareWithReference(46, 3);
    CompareWithReference(47, 4);
}

TEST(TextureDecompression, PunchThroughAlphaInDifferentialMode)
{
    // Differential, opaque flag clear: base (5-bit 16,16,16), no overflow.
    // Pixel (0,0): index 2 (msb 1, lsb 0); pixel (1,0): index 0.
    uint64_t v = (uint64_t(16) << 59) | (uint64_t(16) << 51) | (uint64_t(16) << 43) | (uint64_t(3) << 37);
    // Sets the high index bit of pixel 0 and no other, so the remaining pixels have index 0.
    v |= uint64_t(1) << (16 + 0);
    uint8_t block[8];
    for (int i = 0; i < 8; ++i)
        block[i] = uint8_t(v >> (56 - 8 * i));
    std::vector<uint8_t> pixels(16 * 4);
    ASSERT_TRUE(DecompressTextureData(46, 4, 4, 4, block, 8, 4, 4, pixels.data()));
    EXPECT_EQ(PixelAt(pixels, 4, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    // 132 is the five-bit 16 widened. The block selects table 3, whose small step is 13, so
    // applying the usual step by mistake would give 145.
    EXPECT_EQ(PixelAt(pixels, 4, 1, 0), (std::array<int, 4>{132, 132, 132, 255}));
}

TEST(TextureDecompression, BlocksAreClippedToTheDestination)
{
    // A 6x6 image needs 2x2 blocks of eight bytes, which cover 8x8 pixels. The 16 extra bytes
    // behind the destination show whether the surplus is written.
    std::vector<uint8_t> data(4 * 8, 0);
    std::vector<uint8_t> pixels(6 * 6 * 4 + 16, 0xAB);
    ASSERT_TRUE(DecompressTextureData(34, 4, 6, 6, data.data(), data.size(), 6, 6, pixels.data()));
    for (size_t i = 6 * 6 * 4; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 0xAB);
    // Alpha 255 in the last pixel, where the fill was 0xAB, proves that the cut-off block was
    // still decoded.
    EXPECT_EQ(PixelAt(pixels, 6, 5, 5)[3], 255);

    // An 8x8 image into a 10-wide destination leaves columns 8 and 9 alone.
    std::vector<uint8_t> wide(10 * 8 * 4, 0xAB);
    std::vector<uint8_t> blocks(4 * 8, 0);
    ASSERT_TRUE(DecompressTextureData(45, 4, 8, 8, blocks.data(), blocks.size(), 10, 8, wide.data()));
    EXPECT_EQ(PixelAt(wide, 10, 7, 7)[3], 255);
    EXPECT_EQ(PixelAt(wide, 10, 8, 7), (std::array<int, 4>{0xAB, 0xAB, 0xAB, 0xAB}));

    // Fewer source bytes than the blocks need: refused, nothing written.
    EXPECT_FALSE(DecompressTextureData(45, 4, 8, 8, blocks.data(), blocks.size() - 1, 8, 8, wide.data()));
}

// One block each: DXT1 with the smaller end colour first (three colours and
// transparent black), DXT3's explicit alpha nibbles, DXT5's eight-step alpha.
TEST(TextureDecompression, DXTBlocks)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> block;
        std::array<int, 4> texels[4]; // the first row
    };
    // In the DXT1 row the index byte 0xE4 gives the texels 0, 1, 2, 3 in turn, and 2 is the mean,
    // 127. DXT3 reads the low nibble first: F0 0F is 0, 15, 15, 0. In DXT5 the bits of 0x11 give
    // the indices 1, 2, 0, 0; index 1 is the second end value, 0, and index 2 is 6 * 255 / 7 =
    // 218.
    const Case cases[] = {
        {10, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0}, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {11, {0xF0, 0x0F, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, {{255, 0, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 0}}},
        {12, {255, 0, 0x11, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, {{255, 0, 0, 0}, {255, 0, 0, 218}, {255, 0, 0, 255}, {255, 0, 0, 255}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(4 * 4 * 4, 0xAB);
        ASSERT_TRUE(DecompressTextureData(c.format, 4, 4, 4, c.block.data(), c.block.size(), 4, 4, pixels.data())) << c.format;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(c.texels[x], PixelAt(pixels, 4, x, 0)) << c.format << " texel " << x;
        // One missing byte is enough for a refusal.
        EXPECT_FALSE(DecompressTextureData(c.format, 4, 4, 4, c.block.data(), c.block.size() - 1, 4, 4, pixels.data())) << c.format;
    }
}

// DXT is decoded (devices without S3TC sample it from the decoded pixels);
// BC6H/BC7, BC4/BC5, Crunch, ATC, EAC-only and plain formats are not.
TEST(TextureDecompression, UndecodedFamiliesAreRefused)
{
    for (int format : {24, 28, 35, 41, 4})
    {
        // 256 bytes are more than a 4x4 image needs in any of these formats, so the refusal cannot
        // come from a short source.
        std::vector<uint8_t> data(256, 1);
        std::vector<uint8_t> pixels(64, 0xAB);
        EXPECT_FALSE(DecompressTextureData(format, 4, 4, 4, data.data(), data.size(), 4, 4, pixels.data())) << format;
        EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0xAB)) << format;
    }
}

TEST(TextureDecompression, SidesPastTheLargestTextureAreRefusedBeforeTheirSizeIsComputed)
{
    // PVRTC, ETC, DXT, ASTC 4x4 and 12x12.
    for (int format : {30, 33, 34, 10, 12, 48, 53})
    {
        // Rounding such a side up to whole blocks would already overflow an int, so the check has
        // to come before the arithmetic. The size 0 stands for refusal.
        EXPECT_EQ(0u, GetDecompressionSourceSize(format, 0x7fffffff, 0x7fffffff)) << format;
        EXPECT_EQ(0u, GetDecompressionSourceSize(format, 65537, 4)) << format;
        EXPECT_EQ(0u, GetDecompressionSourceSize(format, 4, 0x7fffffff)) << format;
        // 65536 is still accepted and 65537 is not, which fixes the limit exactly.
        EXPECT_GT(GetDecompressionSourceSize(format, 65536, 16), 0u) << format;
        std::vector<uint8_t> data(256, 1);
        std::vector<uint8_t> pixels(64, 0xAB);
        EXPECT_FALSE(DecompressTextureData(format, 4, 0x7fffffff, 0x7fffffff, data.data(), data.size(), 4, 4, pixels.data())) << format;
        EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0xAB)) << format;
    }
}

TEST(TextureDecompression, PVRTCBlocks)
{
    // 4 bits per pixel, mode 1, every modulation value 2: punched through, half way.
    std::vector<uint8_t> data(4 * 8);
    // 0xAAAAAAAA is the bit pair 10 repeated, so every pixel has the value 2. The 1 added to the
    // colour word switches on mode 1, where that value mixes both colours equally, (255 + 0) / 2 =
    // 127, and sets alpha to 0.
    for (int i = 0; i < 4; ++i)
        PutBlock(data, i, 0xAAAAAAAA, kBlueB | kRedA | 1);
    std::vector<uint8_t> pixels(8 * 8 * 4);
    ASSERT_TRUE(DecompressTextureData(33, 4, 8, 8, data.data(), data.size(), 8, 8, pixels.data()));
    EXPECT_EQ(PixelAt(pixels, 8, 3, 5), (std::array<int, 4>{127, 0, 127, 0}));

    // 2 bits per pixel, mode 0: all bits 1 give colour B, all 0 colour A.
    std::vector<uint8_t> twoBit(4 * 8);
    for (int i = 0; i < 4; ++i)
        PutBlock(twoBit, i, 0xFFFFFFFF, kBlueB | kRedA);
    // At 2 bits per pixel a block covers 8x4 pixels, so the same four blocks make a 16x8 image.
    std::vector<uint8_t> wide(16 * 8 * 4);
    ASSERT_TRUE(DecompressTextureData(30, 4, 16, 8, twoBit.data(), twoBit.size(), 16, 8, wide.data()));
    EXPECT_EQ(PixelAt(wide, 16, 9, 2), (std::array<int, 4>{0, 0, 255, 255}));
    for (int i = 0; i < 4; ++i)
        PutBlock(twoBit, i, 0, kBlueB | kRedA);
    ASSERT_TRUE(DecompressTextureData(30, 4, 16, 8, twoBit.data(), twoBit.size(), 16, 8, wide.data()));
    EXPECT_EQ(PixelAt(wide, 16, 9, 2), (std::array<int, 4>{255, 0, 0, 255}));

    // The left block column red, the right one blue (colour A only): pixel
    // (0,0) blends the last column with the first, pixel (2,2) is pure red.
    std::vector<uint8_t> columns(4 * 8);
    // Blocks 0 and 1 are the left column from top to bottom, not the first row: PVRTC stores
    // blocks in an interleaved order.
    PutBlock(columns, 0, 0, kRedA);
    PutBlock(columns, 1, 0, kRedA);
    // As colour A, the lowest bit of 0x801F is the mode flag. That does no harm here, because
    // modulation 0 selects colour A in both modes.
    PutBlock(columns, 2, 0, 0x801F);
    PutBlock(columns, 3, 0, 0x801F);
    ASSERT_TRUE(DecompressTextureData(32, 4, 8, 8, columns.data(), columns.size(), 8, 8, pixels.data()));
    EXPECT_EQ(PixelAt(pixels, 8, 0, 0), (std::array<int, 4>{127, 0, 127, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 2, 2), (std::array<int, 4>{255, 0, 0, 255}));

    // Sizes that are no powers of two are refused.
    EXPECT_FALSE(DecompressTextureData(32, 4, 12, 8, columns.data(), 1024, 12, 8, pixels.data()));
}

TEST(TextureDecompression, ASTC)
{
    // An encoded 5x5 picture of footprint 4 is 2x2 blocks; only 5x5 texels come out.
    std::vector<uint8_t> picture(5 * 5 * 4);
    // One flat colour keeps the encoding loss small even with the fastest preset, so a tolerance
    // of 2 is enough below.
    for (size_t i = 0; i < picture.size(); i += 4)
    {
        picture[i] = 200;
        picture[i + 1] = 40;
        picture[i + 2] = 90;
        picture[i + 3] = 255;
    }
    astcenc_config config;
    ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_FASTEST, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    // The context is made for one thread, which is why the compress call passes thread index 0.
    ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    // astcenc takes an image as an array of slice pointers; a flat picture has just one.
    void* slices[1] = {picture.data()};
    astcenc_image image{5, 5, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> blocks(4 * 16);
    ASSERT_EQ(astcenc_compress_image(context, &image, &identity, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);

    // The destination is one pixel wider than the picture, so column 5 must keep its fill value in
    // every row.
    std::vector<uint8_t> pixels(6 * 5 * 4, 0xAB);
    ASSERT_TRUE(DecompressTextureData(48, 4, 5, 5, blocks.data(), blocks.size(), 6, 5, pixels.data()));
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            const std::array<int, 4> p = PixelAt(pixels, 6, x, y);
            EXPECT_NEAR(p[0], 200, 2);
            EXPECT_NEAR(p[1], 40, 2);
            EXPECT_NEAR(p[2], 90, 2);
            EXPECT_EQ(p[3], 255);
        }
        EXPECT_EQ(PixelAt(pixels, 6, 5, y), (std::array<int, 4>{0xAB, 0xAB, 0xAB, 0xAB}));
    }

    // A smaller destination height copies only its rows.
    std::vector<uint8_t> short2(5 * 3 * 4 + 4, 0xAB);
    // The source is still described as 5x5, and only the destination is three rows high. The four
    // bytes behind the third row must stay as they were.
    ASSERT_TRUE(DecompressTextureData(48, 4, 5, 5, blocks.data(), blocks.size(), 5, 3, short2.data()));
    EXPECT_EQ(short2.back(), 0xAB);

    // A block the codec finds invalid decodes to magenta.
    std::vector<uint8_t> invalid(16, 0);
    std::vector<uint8_t> magenta(4 * 4 * 4);
    // An invalid block is not treated as a failure: the call still returns true and fills the
    // block with opaque magenta.
    ASSERT_TRUE(DecompressTextureData(54, 4, 4, 4, invalid.data(), invalid.size(), 4, 4, magenta.data()));
    EXPECT_EQ(PixelAt(magenta, 4, 3, 3), (std::array<int, 4>{255, 0, 255, 255}));
}

TEST(TextureDecompression, WarningTexts)
{
    const std::pair<int, const char*> cases[] = {
        {10, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {36, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {42, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {47, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {55, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {25, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n"},
        {26, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"},
        {29, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {38, "WARNING: Compressed texture format (38) is not supported, decompressing texture\n"},
    };
    for (const auto& [format, text] : cases)
    {
        // A new console capture for each case, since the whole text is compared, including the
        // newline at its end.
        ConsoleText console;
        PrintTextureDecompressionWarning(format);
        EXPECT_EQ(console.Text(), text);
    }
    // Format 38 is in both lists. The print function writes a general text with the number when
    // asked about it, although this check does not count it as an unsupported compressed format.
    for (int format : {37, 38, 39, 40, 4, 18})
        EXPECT_FALSE(IsUnsupportedCompressedFormat(format)) << format;
}
