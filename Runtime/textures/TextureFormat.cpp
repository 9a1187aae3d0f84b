/*
 * Answers questions about a pixel format from its number, using constant tables, range tests and
 * switches. GetBytesPerPixel feeds the row, padding and uncompressed size calculations, while
 * block and bit-rate formats read 0 there and get their size from their own branches in
 * ComputeTextureSize. ComputeMipLevelOffset adds up those sizes level by level, and
 * ComputeMipChainSize is that same sum taken past the last level. The ranges are written as plain
 * numbers, so a new or renumbered format means checking each predicate, table and switch.
 */
#include "Runtime/textures/TextureFormat.h"

#include <algorithm>

namespace
{
// Indexed directly by format number, so entries must stay in enum order. A 0 means there is no
// whole-byte pixel size to multiply by.
const int kBytesPerPixel[kTexFormatTableCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,    // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,     // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0,   // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // 50-59
    0, 0,                             // 60-61
};

// Zero bits marks a channel the format does not store, in integer and float layouts alike.
constexpr PixelFormatChannel kNone = {0, 0, 0};

// Integer layouts.
constexpr PixelFormatLayout Integer(int bytes, PixelFormatChannel a, PixelFormatChannel r, PixelFormatChannel g, PixelFormatChannel b)
{
    return PixelFormatLayout{true, false, false, bytes, {a, r, g, b}};
}
constexpr PixelFormatLayout Float(bool half, int bytes, PixelFormatChannel a, PixelFormatChannel r, PixelFormatChannel g, PixelFormatChannel b)
{
    // One flag sets both fields, so a layout made here is either half or float, never both.
    return PixelFormatLayout{false, !half, half, bytes, {a, r, g, b}};
}
// The mask is already shifted into place: mask first, then shift down. For ARGB4444 alpha, pixel
// 0xA123 gives (0xA123 & 0xF000) >> 12 = 10.
constexpr PixelFormatChannel C(uint32_t bits, uint32_t shift, uint32_t mask)
{
    return PixelFormatChannel{bits, shift, mask};
}
constexpr PixelFormatChannel F(uint32_t index)
{
    return PixelFormatChannel{1, index, 1u << index};
}

const PixelFormatLayout kLayoutAlpha8 = Integer(1, C(8, 0, 0xFF), kNone, kNone, kNone);
const PixelFormatLayout kLayoutARGB4444 = Integer(2, C(4, 12, 0xF000), C(4, 8, 0x0F00), C(4, 4, 0x00F0), C(4, 0, 0x000F));
const PixelFormatLayout kLayoutRGBA4444 = Integer(2, C(4, 0, 0x000F), C(4, 12, 0xF000), C(4, 8, 0x0F00), C(4, 4, 0x00F0));
const PixelFormatLayout kLayoutRGB565 = Integer(2, kNone, C(5, 11, 0xF800), C(6, 5, 0x07E0), C(5, 0, 0x001F));
const PixelFormatLayout kLayoutRGB24 = Integer(3, kNone, C(8, 0, 0xFF), C(8, 8, 0xFF00), C(8, 16, 0xFF0000));
const PixelFormatLayout kLayoutBGR24 = Integer(3, kNone, C(8, 16, 0xFF0000), C(8, 8, 0xFF00), C(8, 0, 0xFF));
// Red has shift 0 because it is the first byte in memory: bytes 11 22 33 44 (hex) read
// little-endian as 0x44332211, whose low byte is red.
const PixelFormatLayout kLayoutRGBA32 = Integer(4, C(8, 24, 0xFF000000), C(8, 0, 0xFF), C(8, 8, 0xFF00), C(8, 16, 0xFF0000));
const PixelFormatLayout kLayoutARGB32 = Integer(4, C(8, 0, 0xFF), C(8, 8, 0xFF00), C(8, 16, 0xFF0000), C(8, 24, 0xFF000000));
const PixelFormatLayout kLayoutBGRA32 = Integer(4, C(8, 24, 0xFF000000), C(8, 16, 0xFF0000), C(8, 8, 0xFF00), C(8, 0, 0xFF));
const PixelFormatLayout kLayoutABGR32 = Integer(4, C(8, 0, 0xFF), C(8, 24, 0xFF000000), C(8, 16, 0xFF0000), C(8, 8, 0xFF00));
const PixelFormatLayout kLayoutRHalf = Float(true, 2, kNone, F(0), kNone, kNone);
const PixelFormatLayout kLayoutRGHalf = Float(true, 4, kNone, F(0), F(1), kNone);
const PixelFormatLayout kLayoutRGBAHalf = Float(true, 8, F(3), F(0), F(1), F(2));
const PixelFormatLayout kLayoutRFloat = Float(false, 4, kNone, F(0), kNone, kNone);
const PixelFormatLayout kLayoutRGFloat = Float(false, 8, kNone, F(0), F(1), kNone);
const PixelFormatLayout kLayoutRGBFloat = Float(false, 12, kNone, F(0), F(1), F(2));
const PixelFormatLayout kLayoutRGBAFloat = Float(false, 16, F(3), F(0), F(1), F(2));
// Alpha is component 0 here but component 3 in the RGBA layouts, so code must take the index from
// the channel and not assume an order.
const PixelFormatLayout kLayoutARGBFloat = Float(false, 16, F(0), F(1), F(2), F(3));

inline bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Rounds up, so a partly covered block counts as a whole one: 5 pixels in blocks of 4 give (5 + 3)
// / 4 = 2. The divisor must not be 0.
inline uint64_t DivUp(uint64_t value, uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// Indexed by render texture format, a separate numbering from TextureFormat. Its length must match
// the 0 to 22 check in GetRenderTextureFormatBytesPerPixel.
const int kRenderTextureBytes[23] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
} // namespace

bool IsValidTextureFormat(TextureFormat format)
{
    return InRange(format, 1, 27) || InRange(format, 30, 36) || InRange(format, 41, 61);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 36) || InRange(format, 41, 59);
}

bool IsASTCTextureFormat(TextureFormat format)
{
    return InRange(format, 48, 59);
}

int GetASTCBlockSize(TextureFormat format)
{
    static const int kSizes[6] = {4, 5, 6, 8, 10, 12};
    // The RGB formats (48-53) and RGBA formats (54-59) list the same six sizes in the same order,
    // so the remainder serves both: 57 gives 9 % 6 = 3, a side of 8.
    return IsASTCTextureFormat(format) ? kSizes[(format - 48) % 6] : 0;
}

int GetBytesPerPixel(TextureFormat format)
{
    // Its number, 1000, lies far beyond the table, so it has to be answered before the range
    // check.
    if (format == kTexFormatABGR32)
        return 4;
    return InRange(format, 0, kTexFormatTableCount - 1) ? kBytesPerPixel[format] : 0;
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // Block formats give 0 here. The product is a plain int, unlike the 64-bit sums of
    // ComputeTextureSize.
    return width * GetBytesPerPixel(format);
}

int GetTextureFormatBlockWidth(TextureFormat format)
{
    // PVRTC and ASTC formats also answer 1, so a result of 1 does not prove that a format is
    // uncompressed; ASTC sides come from GetASTCBlockSize.
    return (InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) || InRange(format, 41, 47)) ? 4 : 1;
}

int GetTextureFormatMinimumSize(TextureFormat format)
{
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33 || format == 60 || format == 61)
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || InRange(format, 34, 36) || InRange(format, 41, 47))
        return 4;
    return 1;
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14:
        case 17: case 20: case 25: case 31: case 33: case 36: case 46: case 47: case 61:
            return true;
        default:
            // Of the ASTC formats, the upper six are the RGBA ones.
            return InRange(format, 54, 59);
    }
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return InRange(format, 15, 17);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == 6 || format == 18 || format == 19 || format == 20 || format == 23;
}

bool IsHDRTextureFormat(TextureFormat format)
{
    // 24 (BC6H) is block-compressed and in neither test, so it is added by number.
    return IsHalfTextureFormat(format) || IsFloatTextureFormat(format) || format == 24;
}

int GetTextureDataPaddingBytes(TextureFormat format)
{
    // One pixel's worth of bytes for uncompressed formats.
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

const PixelFormatLayout& GetPixelFormatLayout(int format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return kLayoutAlpha8;
        case kTexFormatARGB4444: return kLayoutARGB4444;
        case kTexFormatRGBA4444: return kLayoutRGBA4444;
        case kTexFormatRGB565: return kLayoutRGB565;
        case kTexFormatRGB24: return kLayoutRGB24;
        case kTexFormatBGR24: return kLayoutBGR24;
        case kTexFormatARGB32: return kLayoutARGB32;
        case kTexFormatBGRA32: return kLayoutBGRA32;
        case kTexFormatABGR32: return kLayoutABGR32;
        case kTexFormatRHalf: return kLayoutRHalf;
        case kTexFormatRGHalf: return kLayoutRGHalf;
        case kTexFormatRGBAHalf: return kLayoutRGBAHalf;
        case kTexFormatRFloat: return kLayoutRFloat;
        case kTexFormatRGFloat: return kLayoutRGFloat;
        case kTexFormatRGBFloat: return kLayoutRGBFloat;
        case kTexFormatRGBAFloat: return kLayoutRGBAFloat;
        case kTexFormatARGBFloat: return kLayoutARGBFloat;
        // The fallback can disagree with GetBytesPerPixel: format 9 has 2 bytes per pixel there,
        // but gets this 4-byte layout. Callers must check the format first if that matters.
        default: return kLayoutRGBA32;
    }
}

bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

int GetRenderTextureFormatBytesPerPixel(int renderTextureFormat)
{
    return InRange(renderTextureFormat, 0, 22) ? kRenderTextureBytes[renderTextureFormat] : 0;
}

int CalculateMipMapCount(int width, int height, int depth)
{
    const uint32_t largest = std::max({uint32_t(width), uint32_t(height), uint32_t(depth)});
    // __builtin_clz is undefined for 0, so this case must leave first.
    if (largest == 0)
        return 0;
    // The position of the highest set bit, counted from 1: for 256, 32 - 23 = 9 levels, from 256
    // down to 1. A negative side turns into a huge unsigned value and gives 32.
    return 32 - __builtin_clz(largest);
}

uint64_t ComputeTextureSize(int width, int height, TextureFormat format)
{
    if (width < 1 || height < 1)
        return 0;
    // Widened before multiplying, since 65536 x 65536 pixels at 4 bytes already exceed 32 bits.
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    const uint64_t blocks = DivUp(w, 4) * DivUp(h, 4);
    switch (format)
    {
        case 11: case 12: case 24: case 25: case 27: case 36:
            // A 5 x 5 image takes 2 x 2 blocks, so 64 bytes here and 32 in the 8-byte group below.
            return blocks * 16;
        case 10: case 26: case 35:
            return blocks * 8;
        case 30: case 31:
            // Small levels are still stored at the minimum size, 16 x 8 pixels at 2 bits: a 4 x 4
            // level takes 32 bytes. The + 7 rounds bits up to whole bytes.
            return (std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 + 7) / 8;
        case 32: case 33:
            return (std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 + 7) / 8;
        default:
            break;
    }
    // Raising each side to 4 keeps the last mip levels at one full block: 1 x 1 counts as 16
    // pixels, so 8 bytes at 4 bits per pixel.
    const uint64_t g = std::max<uint64_t>(w, 4) * std::max<uint64_t>(h, 4);
    switch (format)
    {
        case 34: case 41: case 42: case 45: case 46: case 60:
            return (g * 4 + 7) / 8;
        case 43: case 44: case 47: case 61:
            return g;
        case 21:
            return w * h * 2;
        default:
            break;
    }
    if (const int footprint = GetASTCBlockSize(format))
        return DivUp(w, uint64_t(footprint)) * DivUp(h, uint64_t(footprint)) * 16;
    // Formats with a 0 in the table that no branch above caught, such as 28 and 29, end up with
    // size 0.
    return h * w * uint64_t(GetBytesPerPixel(format));
}

uint64_t ComputeMipLevelOffset(int width, int height, TextureFormat format, int level)
{
    if (width == 0 || height == 0)
        return 0;
    uint64_t offset = 0;
    // The 32 limit keeps the shifts below the width of an int. Sides stop at 1, so a 4 x 2 RGBA32
    // image has levels of 32, 8 and 4 bytes, and level 2 starts at offset 40.
    for (int i = 0; i < level && i < 32; ++i)
        offset += ComputeTextureSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return offset;
}

uint64_t ComputeMipChainSize(int width, int height, TextureFormat format)
{
    // The offset of the level just after the last equals the size of the whole chain: 44 bytes for
    // that 4 x 2 image.
    return ComputeMipLevelOffset(width, height, format, CalculateMipMapCount(width, height, 1));
}
