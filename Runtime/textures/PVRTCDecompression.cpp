// PVRTC (2 and 4 bits per pixel): every pixel blends two low-resolution
// colour images, each bilinearly upscaled from the four nearest blocks,
// by the pixel's modulation weight.
#include <cstring>

#include "Runtime/textures/TextureDecompression.h"

namespace
{
// Weights are colour B's share in eighths: 0 is all A, 8 is all B. In the second table codes 1 and
// 2 both mix evenly; code 2 also clears alpha.
const int kWeights0[4] = {0, 3, 5, 8};
const int kWeights1[4] = {0, 4, 4, 8};

// Blocks are stored in an order that interleaves row bits (even places) with column bits (odd
// places). In a 4 x 4 grid, row 3 gives 5 and column 2 gives 8, so the block index is 13. Both
// counts must be powers of two.
uint32_t PVRTCTwiddleRow(int blocksY, int blocksX, uint32_t by)
{
    const int smaller = blocksY < blocksX ? blocksY : blocksX;
    uint32_t result = 0;
    int d = 0;
    for (; (1 << d) < smaller; ++d)
        result |= ((by >> d) & 1) << (2 * d);
    // The longer side's leftover bits go above the interleaved ones. With 8 rows and 2 columns,
    // row 5 gives 1 + 8 = 9.
    if (blocksY >= blocksX)
        result |= (by >> d) << (2 * d);
    return result;
}

uint32_t PVRTCTwiddleColumn(int blocksY, int blocksX, uint32_t bx)
{
    const int smaller = blocksY < blocksX ? blocksY : blocksX;
    uint32_t result = 0;
    int d = 0;
    for (; (1 << d) < smaller; ++d)
        result |= ((bx >> d) & 1) << (2 * d + 1);
    if (blocksY < blocksX)
        result |= (bx >> d) << (2 * d);
    return result;
}

// Holds 5-bit colour and 4-bit alpha when unpacked, and 0 to 255 after Interpolate.
struct Color4
{
    int r, g, b, a;
};

// Colour A (first == true) or B of one block's second word.
Color4 UnpackPVRTCColor(uint32_t word, bool first)
{
    // Bit 0 is the block's mode flag, not part of colour A, so it is masked off.
    const uint32_t v = first ? (word & 0xFFFE) : (word >> 16);
    Color4 c;
    if (v & 0x8000)
    {
        c.r = int((v >> 10) & 31);
        c.g = int((v >> 5) & 31);
        c.b = int(v & 31);
        // A's blue has only 4 bits here, so its top bit is copied into the empty lowest place: 16
        // becomes 17.
        if (first)
            c.b |= c.b >> 4;
        c.a = 15;
    }
    else
    {
        c.r = int(((v >> 7) & 0x1E) | ((v >> 11) & 1));
        c.g = int(((v >> 3) & 0x1E) | ((v >> 7) & 1));
        c.b = int((v & 0xF) << 1);
        // A's blue has 3 real bits and needs two filled in, B's has 4 and needs one. For A, 28
        // becomes 28 | 3 = 31.
        c.b |= first ? (c.b >> 3) : (c.b >> 4);
        c.a = int((v >> 11) & 0xE);
    }
    return c;
}

inline uint32_t ReadLE32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// p and q are the upper left and right colours, r and s the lower ones. Weights stay whole
// numbers, so the sums are 16 times too large, or 32 times for two bits per pixel.
Color4 Interpolate(const Color4& p, const Color4& q, const Color4& r, const Color4& s, int u, int v, bool twoBits)
{
    const int scale = twoBits ? 8 : 4;
    auto channel = [&](int cp, int cq, int cr, int cs) {
        const int top = cp * scale + u * (cq - cp);
        const int bottom = cr * scale + u * (cs - cr);
        return 4 * top + v * (bottom - top);
    };
    Color4 out{channel(p.r, q.r, r.r, s.r), channel(p.g, q.g, r.g, s.g), channel(p.b, q.b, r.b, s.b), channel(p.a, q.a, r.a, s.a)};
    // The shifts bring both formats to the same range before widening to 8 bits. At four bits per
    // pixel, colour 31 gives 496, then 248, then 248 + 7 = 255; alpha 15 gives 240 + 15 = 255.
    if (twoBits)
    {
        out.r >>= 2;
        out.g >>= 2;
        out.b >>= 2;
        out.a >>= 1;
    }
    else
    {
        out.r >>= 1;
        out.g >>= 1;
        out.b >>= 1;
    }
    out.r += out.r >> 5;
    out.g += out.g >> 5;
    out.b += out.b >> 5;
    out.a += out.a >> 4;
    return out;
}
} // namespace

// Width and height must be powers of two, because edges wrap by masking. destWidth counts pixels
// of 4 bytes, not bytes.
bool DecompressPVRTC(bool twoBitsPerPixel, int width, int height, const uint8_t* src, int destWidth, uint8_t* dst)
{
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    // At least two blocks are read each way, so even a 4 x 4 image needs four blocks, or 32 bytes.
    const int blocksX = width / blockWidth < 2 ? 2 : width / blockWidth;
    const int blocksY = height / 4 < 2 ? 2 : height / 4;
    // Modulation values and modes of the 2x2 neighbourhood.
    int values[8][16];
    int modes[8][16];
    Color4 colorA[4], colorB[4];
    // No block has index -1, so the first pixel always decodes its neighbourhood.
    int64_t lastBlocks[4] = {-1, -1, -1, -1};

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Moving back half a block finds the block whose centre lies at or before the pixel.
            // At width 8 with 4-pixel blocks, x = 0 gives column 1 and then column 0, so the left
            // edge blends with the right.
            const int bx0 = ((x - blockWidth / 2) & (width - 1)) / blockWidth;
            const int bx1 = (bx0 + 1) & (blocksX - 1);
            const int by0 = ((y - 2) & (height - 1)) / 4;
            const int by1 = (by0 + 1) & (blocksY - 1);
            const int columns[4] = {bx0, bx1, bx0, bx1};
            const int rowsOf[4] = {by0, by0, by1, by1};
            int64_t blocks[4];
            for (int k = 0; k < 4; ++k)
                blocks[k] = int64_t(PVRTCTwiddleRow(blocksY, blocksX, uint32_t(rowsOf[k])) + PVRTCTwiddleColumn(blocksY, blocksX, uint32_t(columns[k])));
            // Neighbouring pixels mostly share the same four blocks, so these are decoded again
            // only when one changes.
            if (blocks[0] != lastBlocks[0] || blocks[1] != lastBlocks[1] || blocks[2] != lastBlocks[2] || blocks[3] != lastBlocks[3])
            {
                for (int k = 0; k < 4; ++k)
                {
                    lastBlocks[k] = blocks[k];
                    const uint8_t* block = src + size_t(blocks[k]) * 8;
                    uint32_t modulation = ReadLE32(block);
                    const uint32_t colors = ReadLE32(block + 4);
                    colorA[k] = UnpackPVRTCColor(colors, true);
                    colorB[k] = UnpackPVRTCColor(colors, false);
                    const int mode = int(colors & 1);
                    const int rowBase = (k / 2) * 4;
                    const int columnBase = (k % 2) * blockWidth;
                    if (!twoBitsPerPixel)
                    {
                        for (int py = 0; py < 4; ++py)
                            for (int px = 0; px < 4; ++px)
                            {
                                values[rowBase + py][columnBase + px] = int(modulation & 3);
                                modes[rowBase + py][columnBase + px] = mode;
                                modulation >>= 2;
                            }
                    }
                    else if (mode == 0)
                    {
                        for (int py = 0; py < 4; ++py)
                            for (int px = 0; px < 8; ++px)
                            {
                                values[rowBase + py][columnBase + px] = (modulation & 1) ? 3 : 0;
                                modes[rowBase + py][columnBase + px] = 0;
                                modulation >>= 1;
                            }
                    }
                    else
                    {
                        for (int py = 0; py < 4; ++py)
                            for (int px = 0; px < 8; ++px)
                            {
                                modes[rowBase + py][columnBase + px] = 1;
                                // Only every second pixel, in a checkerboard, has a stored 2-bit
                                // value; the others get 0 here and take their weight from
                                // neighbours later.
                                if (((px ^ py) & 1) == 0)
                                {
                                    values[rowBase + py][columnBase + px] = int(modulation & 3);
                                    modulation >>= 2;
                                }
                                else
                                {
                                    values[rowBase + py][columnBase + px] = 0;
                                }
                            }
                    }
                }
            }
            int localX, u;
            if (twoBitsPerPixel)
            {
                localX = (x & 7) | ((~x & 4) << 1);
                u = localX - 4;
            }
            else
            {
                // Maps x into the two-block window: x = 2, 3, 4, 5 give 2, 3, 4, 5 and u = 0 to 3,
                // while x = 0 gives 4, the right block's first column.
                localX = (x & 3) | ((~x & 2) << 1);
                u = localX - 2;
            }
            // localY stays within 2 to 5, so the rows above and below, read for averaged weights,
            // are inside the 8-row table.
            const int localY = (y & 3) | ((~y & 2) << 1);
            const int v = localY - 2;
            const Color4 a = Interpolate(colorA[0], colorA[1], colorA[2], colorA[3], u, v, twoBitsPerPixel);
            const Color4 b = Interpolate(colorB[0], colorB[1], colorB[2], colorB[3], u, v, twoBitsPerPixel);

            const int m = modes[localY][localX];
            const int n = values[localY][localX];
            // Pixels without a stored value average the weights of their four neighbours, with 2
            // added for rounding: 0, 3, 5 and 8 give 18 / 4 = 4.
            int w;
            bool punchThrough = false;
            if (m == 0)
                w = kWeights0[n];
            else if (!twoBitsPerPixel)
            {
                w = kWeights1[n];
                punchThrough = n == 2;
            }
            else if (((x ^ y) & 1) == 0)
                w = kWeights0[n];
            else
                w = (kWeights0[values[localY - 1][localX]] + kWeights0[values[localY + 1][localX]] + kWeights0[values[localY][localX - 1]] +
                     kWeights0[values[localY][localX + 1]] + 2) / 4;

            uint8_t* out = dst + (size_t(y) * size_t(destWidth) + size_t(x)) * 4;
            // Mixes in eighths: 100 and 200 with weight 3 give (800 + 300) >> 3 = 137.
            out[0] = uint8_t((a.r * 8 + (b.r - a.r) * w) >> 3);
            out[1] = uint8_t((a.g * 8 + (b.g - a.g) * w) >> 3);
            out[2] = uint8_t((a.b * 8 + (b.b - a.b) * w) >> 3);
            out[3] = punchThrough ? 0 : uint8_t((a.a * 8 + (b.a - a.a) * w) >> 3);
        }
    }
    return true;
}
