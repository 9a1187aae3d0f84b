/*
 * Decodes block-compressed textures into rows of 8-bit RGBA on the CPU, for formats the device
 * cannot sample. DecompressTextureData asks GetDecompressionSourceSize how many bytes the image
 * needs, refuses shorter input and picks the decoder by format number. ETC and DXT blocks are
 * decoded straight into the destination and clipped at its edges, while ASTC decodes into a
 * temporary image that is then copied. The ASTC codec contexts are the shared state: they are made
 * on first use, kept per footprint and guarded by locks.
 */
#include "Runtime/textures/TextureDecompression.h"

#include <astcenc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/ConsoleOutput.h"

namespace
{
// ETC1 / ETC2 intensity modifiers per codeword, in pixel-index order
// (a, b, -a, -b).
const int kETCModifiers[8][4] = {
    {2, 8, -2, -8}, {5, 17, -5, -17}, {9, 29, -9, -29}, {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};
// Paint distances for the T and H modes of ETC2, picked by a 3-bit index.
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// The first byte lands in bits 63 to 56, so the bit numbers used by the ETC and EAC decoders count
// down from the start of the block.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Both ends are included, so Bits(v, 63, 59) is a 5-bit field. The span must stay below 64 bits,
// because the mask would otherwise shift by the full width, which is undefined.
inline uint32_t Bits(uint64_t v, int high, int low)
{
    return uint32_t((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Repeats the top bits in the gap at the bottom, so the full range is reached: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132. The two functions below do the same for 6 and 7 bits.
inline int Widen5(uint32_t c) { return int((c << 3) | (c >> 2)); }
inline int Widen6(uint32_t c) { return int((c << 2) | (c >> 4)); }
inline int Widen7(uint32_t c) { return int((c << 1) | (c >> 6)); }

// Reads three bits as two's complement: 3 stays 3, 4 becomes -4 and 7 becomes -1.
inline int SignExtend3(uint32_t v)
{
    return (v & 4) ? int(v) - 8 : int(v);
}

// One block into a 4x4 RGBA area; writeAlpha false leaves alpha bytes alone.
// punchThrough selects the 1-bit-alpha variant (bit 33 is then the opaque flag).
void DecodeETC2Block(uint64_t v, uint8_t* out, int pitch, int columns, int rows, bool writeAlpha, bool punchThrough)
{
    const bool flagBit = Bits(v, 33, 33) != 0;
    const bool flip = Bits(v, 32, 32) != 0;
    // A punch-through block has no individual mode; its bit 33 tells whether the block is opaque,
    // so the colours are read as base plus delta in either case.
    const bool differential = punchThrough || flagBit;
    const bool transparent = punchThrough && !flagBit;

    auto pixelIndex = [v](int x, int y) {
        // Pixels are numbered down the columns, and each index is split into two bit planes 16
        // bits apart. Pixel (1, 2) takes its low bit from bit 6 and its high bit from bit 22.
        const int bit = 4 * x + y;
        return int(((v >> (16 + bit)) & 1) << 1 | ((v >> bit) & 1));
    };
    auto put = [&](int x, int y, int r, int g, int b, int a) {
        uint8_t* p = out + y * pitch + x * 4;
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
        // In the RGBA format alpha belongs to the separate EAC block, and the decoder passes 255
        // for every pixel there, so nothing is written to the alpha byte.
        if (writeAlpha || a == 0)
            p[3] = uint8_t(a);
    };

    int base[2][3];
    if (!differential)
    {
        // Two independent 4-bit colours per block. Multiplying by 17 spreads 0..15 over 0..255: 8
        // becomes 136 and 15 becomes 255.
        base[0][0] = int(Bits(v, 63, 60)) * 17;
        base[1][0] = int(Bits(v, 59, 56)) * 17;
        base[0][1] = int(Bits(v, 55, 52)) * 17;
        base[1][1] = int(Bits(v, 51, 48)) * 17;
        base[0][2] = int(Bits(v, 47, 44)) * 17;
        base[1][2] = int(Bits(v, 43, 40)) * 17;
    }
    else
    {
        const int r1 = int(Bits(v, 63, 59)), g1 = int(Bits(v, 55, 51)), b1 = int(Bits(v, 47, 43));
        // The second colour is the first plus a delta of -4 to 3. A sum outside 0..31 marks one of
        // the extra ETC2 modes: with r1 = 30 and a delta of 3, red is 33 and the block is in T
        // mode. The tests must run in the order red, green, blue, because an earlier overflow
        // decides the mode whatever the later channels hold.
        const int r2 = r1 + SignExtend3(Bits(v, 58, 56));
        const int g2 = g1 + SignExtend3(Bits(v, 50, 48));
        const int b2 = b1 + SignExtend3(Bits(v, 42, 40));
        if (r2 < 0 || r2 > 31)
        {
            // T mode.
            int c1[3] = {int((Bits(v, 60, 59) << 2) | Bits(v, 57, 56)) * 17, int(Bits(v, 55, 52)) * 17, int(Bits(v, 51, 48)) * 17};
            int c2[3] = {int(Bits(v, 47, 44)) * 17, int(Bits(v, 43, 40)) * 17, int(Bits(v, 39, 36)) * 17};
            // Three bits, taken from both sides of bit 33, which keeps its meaning as the opaque
            // flag.
            const int d = kETCDistances[(Bits(v, 35, 34) << 1) | Bits(v, 32, 32)];
            int paint[4][3];
            for (int c = 0; c < 3; ++c)
            {
                // The first colour is used as it is; the second gives three paints, itself and one
                // step of d to either side.
                paint[0][c] = c1[c];
                paint[1][c] = Clamp255(c2[c] + d);
                paint[2][c] = c2[c];
                paint[3][c] = Clamp255(c2[c] - d);
            }
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                {
                    const int i = pixelIndex(x, y);
                    if (transparent && i == 2)
                        put(x, y, 0, 0, 0, 0);
                    else
                        put(x, y, paint[i][0], paint[i][1], paint[i][2], 255);
                }
            return;
        }
        if (g2 < 0 || g2 > 31)
        {
            // H mode.
            int c1[3] = {int(Bits(v, 62, 59)) * 17, int((Bits(v, 58, 56) << 1) | Bits(v, 52, 52)) * 17,
                         int((Bits(v, 51, 51) << 3) | Bits(v, 49, 47)) * 17};
            int c2[3] = {int(Bits(v, 46, 43)) * 17, int(Bits(v, 42, 39)) * 17, int(Bits(v, 38, 35)) * 17};
            // The order of the two colours carries a bit of its own. They are compared as 24-bit
            // numbers, and the result becomes the lowest bit of the distance index: bit 34 set,
            // bit 32 clear and first >= second give index 5, a distance of 32.
            const int first = (c1[0] << 16) | (c1[1] << 8) | c1[2];
            const int second = (c2[0] << 16) | (c2[1] << 8) | c2[2];
            const int d = kETCDistances[(Bits(v, 34, 34) << 2) | (Bits(v, 32, 32) << 1) | (first >= second ? 1 : 0)];
            int paint[4][3];
            for (int c = 0; c < 3; ++c)
            {
                // Each of the two colours gives a lighter and a darker paint; neither is used
                // unchanged.
                paint[0][c] = Clamp255(c1[c] + d);
                paint[1][c] = Clamp255(c1[c] - d);
                paint[2][c] = Clamp255(c2[c] + d);
                paint[3][c] = Clamp255(c2[c] - d);
            }
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                {
                    const int i = pixelIndex(x, y);
                    if (transparent && i == 2)
                        put(x, y, 0, 0, 0, 0);
                    else
                        put(x, y, paint[i][0], paint[i][1], paint[i][2], 255);
                }
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            // Planar mode.
            const int o[3] = {Widen6(Bits(v, 62, 57)), Widen7((Bits(v, 56, 56) << 6) | Bits(v, 54, 49)),
                              Widen6((Bits(v, 48, 48) << 5) | (Bits(v, 44, 43) << 3) | Bits(v, 41, 39))};
            // The colours that the gradient would reach at x = 4 and at y = 4, one step outside
            // the block. Green has 7 bits, red and blue 6.
            const int h[3] = {Widen6((Bits(v, 38, 34) << 1) | Bits(v, 32, 32)), Widen7(Bits(v, 31, 25)), Widen6(Bits(v, 24, 19))};
            const int w[3] = {Widen6(Bits(v, 18, 13)), Widen7(Bits(v, 12, 6)), Widen6(Bits(v, 5, 0))};
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                {
                    int c[3];
                    // Interpolates in quarters, with 2 added for rounding. With o = 100, h = 140
                    // and w = 100, the pixel at x = 2, y = 0 gets (400 + 2 + 80) >> 2 = 120. There
                    // are no pixel indices here, so every pixel is opaque.
                    for (int k = 0; k < 3; ++k)
                        c[k] = Clamp255((4 * o[k] + 2 + x * (h[k] - o[k]) + y * (w[k] - o[k])) >> 2);
                    put(x, y, c[0], c[1], c[2], 255);
                }
            return;
        }
        // No channel overflowed, so both colours are within 0..31 and can be widened.
        base[0][0] = Widen5(uint32_t(r1));
        base[1][0] = Widen5(uint32_t(r2));
        base[0][1] = Widen5(uint32_t(g1));
        base[1][1] = Widen5(uint32_t(g2));
        base[0][2] = Widen5(uint32_t(b1));
        base[1][2] = Widen5(uint32_t(b2));
    }
    const int codeword[2] = {int(Bits(v, 39, 37)), int(Bits(v, 36, 34))};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // The flip bit splits the block into an upper and a lower half; without it the halves
            // are left and right. Each half has its own base colour and codeword.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int i = pixelIndex(x, y);
            if (transparent && i == 2)
            {
                put(x, y, 0, 0, 0, 0);
                continue;
            }
            // In a block that is not opaque, index 2 was handled above as transparent black, and
            // index 0 gives the base colour unmodified. Otherwise the modifier is added to all
            // three channels: base 136 with codeword 1 and index 1 gives 136 + 17 = 153.
            const int modifier = (transparent && i == 0) ? 0 : kETCModifiers[codeword[sub]][i];
            put(x, y, Clamp255(base[sub][0] + modifier), Clamp255(base[sub][1] + modifier), Clamp255(base[sub][2] + modifier), 255);
        }
}

enum ETCKind
{
    kETCRGB,
    kETCPunchThrough,
    kETCRGBA,
};

// Walks the source in whole blocks, rounding partial ones up, and clips each at the destination's
// edge. Clipping uses only the destination's size: with a height of 6 and a destination of 8 rows,
// the padding rows 6 and 7 of the second block row are written too.
void DecompressETC(ETCKind kind, int width, int height, const uint8_t* src, int destWidth, int destHeight, uint8_t* dst)
{
    const int blockBytes = kind == kETCRGBA ? 16 : 8;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int pitch = destWidth * 4;
    for (int i = 0; i < blocksY; ++i)
    {
        const int rows = std::min(destHeight - 4 * i, 4);
        for (int j = 0; j < blocksX; ++j)
        {
            const int columns = std::min(destWidth - 4 * j, 4);
            if (rows <= 0 || columns <= 0)
                continue;
            const uint8_t* block = src + (size_t(i) * size_t(blocksX) + size_t(j)) * size_t(blockBytes);
            uint8_t* out = dst + size_t(4 * i) * size_t(pitch) + size_t(4 * j) * 4;
            if (kind == kETCRGBA)
            {
                // An RGBA block is 16 bytes, with alpha in the first 8 and colour in the last 8.
                // The colour decoder leaves the alpha bytes to the EAC decoder, which writes
                // through out + 3.
                DecodeETC2Block(ReadBigEndian64(block + 8), out, pitch, columns, rows, false, false);
                DecodeEACAlphaBlock(ReadBigEndian64(block), out + 3, pitch, columns, rows);
            }
            else
            {
                DecodeETC2Block(ReadBigEndian64(block), out, pitch, columns, rows, true, kind == kETCPunchThrough);
            }
        }
    }
}

// ---- DXT (BC1 to BC3): 4x4 blocks of two 565 end colours and 2-bit
// indices, with explicit 4-bit alpha (DXT3) or two end alphas and 3-bit
// indices (DXT5) in front.
void ExpandRGB565(uint16_t c, uint8_t rgb[3])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = uint8_t((r << 3) | (r >> 2));
    rgb[1] = uint8_t((g << 2) | (g >> 4));
    rgb[2] = uint8_t((b << 3) | (b >> 2));
}

void DecodeDXTColorBlock(const uint8_t* block, bool allowPunchThrough, uint8_t* out, int pitch, int columns, int rows)
{
    // End colours and indices are little-endian, unlike the ETC blocks above.
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    ExpandRGB565(c0, palette[0]);
    ExpandRGB565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // In DXT1 the order of the end colours selects the palette: c0 > c1 gives four opaque colours,
    // otherwise three and a transparent black. DXT3 and DXT5 keep alpha elsewhere and always use
    // four.
    const bool fourColors = !allowPunchThrough || c0 > c1;
    for (int k = 0; k < 3; ++k)
    {
        if (fourColors)
        {
            // Thirds between the end colours: for 255 and 0 these two entries are 170 and 85. The
            // three-colour palette has their midpoint, 127, instead.
            palette[2][k] = uint8_t((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = uint8_t((palette[0][k] + 2 * palette[1][k]) / 3);
        }
        else
        {
            palette[2][k] = uint8_t((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = fourColors ? 255 : 0;
    const uint32_t indices = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) | (uint32_t(block[7]) << 24);
    // Indices run along the rows, two bits each, lowest bits first: pixel (1, 2) is number 9 and
    // sits at bit 18. All four bytes are copied, so separate alpha has to be written after this.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            std::memcpy(out + y * pitch + x * 4, palette[(indices >> (2 * (y * 4 + x))) & 3], 4);
}

void DecodeDXT5AlphaBlock(const uint8_t* block, uint8_t* out, int pitch, int columns, int rows)
{
    uint8_t alpha[8];
    alpha[0] = block[0];
    alpha[1] = block[1];
    // The order of the two end alphas selects the table. With 255 and 0, entries 2 to 7 step down
    // from 218 to 36. With 0 and 255, entries 2 to 5 are 51, 102, 153 and 204, and the last two
    // are fixed at 0 and 255.
    if (alpha[0] > alpha[1])
        for (int k = 1; k < 7; ++k)
            alpha[k + 1] = uint8_t(((7 - k) * alpha[0] + k * alpha[1]) / 7);
    else
    {
        for (int k = 1; k < 5; ++k)
            alpha[k + 1] = uint8_t(((5 - k) * alpha[0] + k * alpha[1]) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The six bytes after the end alphas form one 48-bit little-endian number with 3 bits per
    // pixel, so an index may cross a byte boundary.
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k)
        bits |= uint64_t(block[2 + k]) << (8 * k);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            out[y * pitch + x * 4 + 3] = alpha[(bits >> (3 * (y * 4 + x))) & 7];
}

void DecompressDXT(TextureFormat format, int width, int height, const uint8_t* src, int destWidth, int destHeight, uint8_t* dst)
{
    const int blockBytes = format == 10 ? 8 : 16;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int pitch = destWidth * 4;
    for (int i = 0; i < blocksY; ++i)
    {
        // Clipped at the image as well as the destination, so the padding of a partial block is
        // not written even when the destination is larger.
        const int rows = std::min(std::min(destHeight, height) - 4 * i, 4);
        for (int j = 0; j < blocksX; ++j)
        {
            const int columns = std::min(std::min(destWidth, width) - 4 * j, 4);
            if (rows <= 0 || columns <= 0)
                continue;
            const uint8_t* block = src + (size_t(i) * size_t(blocksX) + size_t(j)) * size_t(blockBytes);
            uint8_t* out = dst + size_t(4 * i) * size_t(pitch) + size_t(4 * j) * 4;
            if (format == 10)
            {
                DecodeDXTColorBlock(block, true, out, pitch, columns, rows);
                continue;
            }
            // Colour comes first although it is stored second: it writes 255 into every alpha
            // byte, which the alpha step below then replaces.
            DecodeDXTColorBlock(block + 8, false, out, pitch, columns, rows);
            if (format == 12)
                DecodeDXT5AlphaBlock(block, out, pitch, columns, rows);
            else
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < columns; ++x)
                    {
                        const int n = y * 4 + x;
                        // Two pixels share a byte, the even one in the low half. Multiplying by 17
                        // makes 15 into 255.
                        const uint8_t nibble = uint8_t((block[n / 2] >> (4 * (n & 1))) & 15);
                        out[y * pitch + x * 4 + 3] = uint8_t(nibble * 17);
                    }
        }
    }
}

// ---- ASTC through the codec: one decoding context per footprint, each used
// by one thread at a time.
struct ASTCContext
{
    std::mutex lock;
    astcenc_context* context = nullptr;
    // Remembers a setup that did not succeed, so that later calls return null at once instead of
    // trying and reporting again.
    bool failed = false;
};
ASTCContext gASTCContexts[6];
std::mutex gASTCSetupLock;

void ReportASTCInternalError(const char* file, int line)
{
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

// Maps each footprint to its own slot. A context is set up for one block size, so a new footprint
// needs a new case and a larger array; the default would share a context with footprint 12.
int ASTCSlot(int footprint)
{
    switch (footprint)
    {
        case 4: return 0;
        case 5: return 1;
        case 6: return 2;
        case 8: return 3;
        case 10: return 4;
        default: return 5;
    }
}

// Returns the slot's context, creating it on first use, or null after a failure. One lock covers
// the setup of all slots, so two threads cannot both create the same context.
astcenc_context* ContextFor(int footprint, ASTCContext& slot)
{
    std::lock_guard<std::mutex> setup(gASTCSetupLock);
    if (slot.context != nullptr || slot.failed)
        return slot.context;
    astcenc_config config;
    astcenc_error error = astcenc_config_init(ASTCENC_PRF_LDR, unsigned(footprint), unsigned(footprint), 1, ASTCENC_PRE_FASTEST,
                                              ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    // The context is allocated for one thread, which is why DecompressASTC holds the slot's lock
    // while using it.
    if (error == ASTCENC_SUCCESS)
        error = astcenc_context_alloc(&config, 1, &slot.context);
    if (error != ASTCENC_SUCCESS)
    {
        ReportASTCInternalError(__FILE__, __LINE__);
        slot.context = nullptr;
        slot.failed = true;
    }
    return slot.context;
}

bool DecompressASTC(int footprint, int width, int height, const uint8_t* src, size_t sourceSize, int destWidth, int destHeight, uint8_t* dst)
{
    ASTCContext& slot = gASTCContexts[ASTCSlot(footprint)];
    astcenc_context* context = ContextFor(footprint, slot);
    if (context == nullptr)
        return false;
    // The codec writes a whole image of the source size, so it gets a buffer of its own and the
    // destination may be smaller or larger.
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4, 0);
    void* slices[1] = {texels.data()};
    astcenc_image image;
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    astcenc_error error;
    {
        // Decoding and reset share one lock, so the next caller finds the context ready for a new
        // image, also after an error. Other footprints can decode meanwhile.
        std::lock_guard<std::mutex> guard(slot.lock);
        error = astcenc_decompress_image(context, src, sourceSize, &image, &identity, 0);
        astcenc_decompress_reset(context);
    }
    if (error != ASTCENC_SUCCESS)
    {
        ReportASTCInternalError(__FILE__, __LINE__);
        return false;
    }
    // Copies the part that both images cover, with each side using its own row length; destination
    // pixels beyond it keep their contents.
    const int rows = std::min(destHeight, height);
    const size_t rowBytes = size_t(std::min(width, destWidth)) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + size_t(y) * size_t(destWidth) * 4, texels.data() + size_t(y) * size_t(width) * 4, rowBytes);
    return true;
}

// Defined after the context array, so at exit its destructor runs before the slots themselves are
// destroyed.
struct ASTCCleanup
{
    ~ASTCCleanup()
    {
        for (ASTCContext& slot : gASTCContexts)
            if (slot.context != nullptr)
                astcenc_context_free(slot.context);
    }
} gASTCCleanup;

bool DecompressionIsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

// Decodes the alpha half of an ETC2 RGBA block. It writes one byte in every four, so the caller
// passes the address of the first alpha byte. With base 100, multiplier 2 and table 13, index 7
// gives 100 + 9 * 2 = 118.
void DecodeEACAlphaBlock(uint64_t block, uint8_t* destination, int rowPitch, int columns, int rows)
{
    const int base = int(Bits(block, 63, 56));
    const int multiplier = int(Bits(block, 55, 52));
    const int* table = kEACModifiers[Bits(block, 51, 48)];
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // Three-bit indices run down the columns from the top: pixel (0, 0) uses bits 47 to 45
            // and pixel (3, 3) bits 2 to 0.
            const int high = 47 - 3 * (4 * x + y);
            const int index = int(Bits(block, high, high - 2));
            destination[y * rowPitch + x * 4] = uint8_t(Clamp255(base + table[index] * multiplier));
        }
}

// Gives the bytes of one image, or 0 for a format without a decoder here or a size out of range,
// which DecompressTextureData treats as a refusal. A partial block counts in full: 5x5 pixels in
// format 10 take 2 x 2 blocks of 8 bytes, 32 in all.
uint64_t GetDecompressionSourceSize(TextureFormat format, int width, int height)
{
    // Past the largest texture side the block arithmetic below could overflow.
    if (width < 1 || height < 1 || width > kMaxDecompressionSide || height > kMaxDecompressionSide)
        return 0;
    switch (format)
    {
        case 30: case 31: case 32: case 33:
        {
            const bool two = format <= 31;
            // PVRTC has at least two blocks on each side, so a 4x4 image still takes 2 x 2 x 8 =
            // 32 bytes.
            const uint64_t blocksX = std::max(width / (two ? 8 : 4), 2);
            const uint64_t blocksY = std::max(height / 4, 2);
            return blocksX * blocksY * 8;
        }
        case 10: case 34: case 45: case 46:
            return uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * 8;
        case 11: case 12: case 47:
            return uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * 16;
        default:
            break;
    }
    if (const int footprint = GetASTCBlockSize(format))
        return uint64_t((width + footprint - 1) / footprint) * uint64_t((height + footprint - 1) / footprint) * 16;
    return 0;
}

// Writes rows of destWidth * 4 bytes without padding, so dst must hold destWidth * destHeight * 4.
// The second format argument is ignored. False means that the input was refused or the codec
// failed.
bool DecompressTextureData(TextureFormat format, TextureFormat, int width, int height, const uint8_t* src, size_t sourceSize, int destWidth,
                           int destHeight, uint8_t* dst)
{
    // Checked before any decoder runs, since the ETC and DXT loops read whole blocks without
    // looking at the source length.
    const uint64_t needed = GetDecompressionSourceSize(format, width, height);
    if (needed == 0 || needed > sourceSize || src == nullptr || dst == nullptr || destWidth < 1 || destHeight < 1)
        return false;
    switch (format)
    {
        case 30: case 31:
        case 32: case 33:
            // The format's block grid wraps by masks: only powers of two decode.
            if (!DecompressionIsPowerOfTwo(width) || !DecompressionIsPowerOfTwo(height) || destWidth < width || destHeight < height)
                return false;
            // This decoder is not given the destination's height and so cannot clip to it, hence
            // the check above that the destination is at least as large as the image.
            return DecompressPVRTC(format <= 31, width, height, src, destWidth, dst);
        // ETC1 and ETC2 RGB share a decoder, because ETC2 uses only the overflowing deltas that
        // valid ETC1 data does not contain.
        case 34: case 45:
            DecompressETC(kETCRGB, width, height, src, destWidth, destHeight, dst);
            return true;
        case 46:
            DecompressETC(kETCPunchThrough, width, height, src, destWidth, destHeight, dst);
            return true;
        case 47:
            DecompressETC(kETCRGBA, width, height, src, destWidth, destHeight, dst);
            return true;
        case 10: case 11: case 12:
            DecompressDXT(format, width, height, src, destWidth, destHeight, dst);
            return true;
        default:
            break;
    }
    if (const int footprint = GetASTCBlockSize(format))
        return DecompressASTC(footprint, width, height, src, size_t(needed), destWidth, destHeight, dst);
    return false;
}

bool IsUnsupportedCompressedFormat(TextureFormat format)
{
    const bool compressed = (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
    // The range test comes first, so the capability table is indexed only with numbers from the
    // ranges above. True says that the device lacks the format, not that DecompressTextureData can
    // decode it.
    return compressed && GetGraphicsCaps().supportsTextureFormat[format] == 0;
}

void PrintTextureDecompressionWarning(TextureFormat format)
{
    const char* family = nullptr;
    // The ranges do not overlap, so their order is free. A format outside all of them is printed
    // by its number.
    if (format >= 10 && format <= 12) family = "DXT";
    else if (format >= 30 && format <= 33) family = "PVRTC";
    else if (format == 34) family = "ETC";
    else if (format == 35 || format == 36) family = "ATC";
    else if (format >= 41 && format <= 44) family = "EAC";
    else if (format >= 45 && format <= 47) family = "ETC2";
    else if (format >= 48 && format <= 59) family = "ASTC";
    else if (format == 24 || format == 25) family = "BC6H/BC7";
    else if (format == 26 || format == 27) family = "BC4/BC5";
    else if (format == 28 || format == 29) family = "Crunch";
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}
