/*
 * Reads and writes colours in raw image memory, as single pixels, bilinear samples or rectangles,
 * choosing the byte layout by format number. Uncompressed pixels are addressed by row and pixel
 * size and converted by ReadPixelColor, ReadPixel32 or WritePixelColor, which trust their pointer,
 * so the callers settle coordinates and data size first. Block-compressed formats go through
 * DecompressImageRegion, which unpacks the blocks around the wanted pixels to RGBA32. Single reads
 * and samples answer opaque white when they fail, while rectangle calls return false.
 */
#include "Runtime/textures/image/ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Runtime/textures/image/Image.h"

namespace
{
const char kReadUnsupported[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kWriteUnsupported[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// index counts components, not bytes. The copy through memcpy lets p have any alignment; Float,
// PutHalf, PutFloat and Word rely on the same.
inline float Half(const uint8_t* p, int index)
{
    uint16_t h;
    std::memcpy(&h, p + index * 2, 2);
    return HalfToFloat(h);
}

inline float Float(const uint8_t* p, int index)
{
    float f;
    std::memcpy(&f, p + index * 4, 4);
    return f;
}

inline void PutHalf(uint8_t* p, int index, float value)
{
    const uint16_t h = FloatToHalfTruncated(value);
    std::memcpy(p + index * 2, &h, 2);
}

inline void PutFloat(uint8_t* p, int index, float value)
{
    std::memcpy(p + index * 4, &value, 4);
}

// The comparison is arranged so that NaN fails it and becomes 0, which keeps the later conversion
// to an integer defined.
inline float Clamp01(float v)
{
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

inline uint32_t Quantize(float v, float scale)
{
    return uint32_t(Clamp01(v) * scale + 0.5f);
}

inline uint16_t Word(const uint8_t* p)
{
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

// Formats whose blocks can be decoded a row at a time. GetImagePixel and GetImagePixelBilinear
// spell out the same ranges, so a change here has to be made there too.
bool IsDecodableForRegions(TextureFormat format)
{
    return format == 34 || (format >= 45 && format <= 59);
}

bool IsPVRTC(TextureFormat format)
{
    return format >= 30 && format <= 33;
}

// Asks for the whole image, not just the pixel wanted, so one check covers any coordinate inside
// width and height. The product is taken in 64 bits so that large sizes do not wrap and pass.
bool HasUncompressedData(size_t dataSize, int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && uint64_t(GetRowBytesFromWidthAndFormat(width, format)) * uint64_t(height) <= dataSize;
}

// Each failed test overwrites the text of the one before, so one message is logged, for the last
// failure. With x = -1 and a rectangle that is also too tall, the height is what gets reported.
void LogOutOfBounds(int x, int y, int rectWidth, int rectHeight, int width, int height)
{
    std::string text;
    if (x < 0)
        text = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        text = Format("Texture rectangle is out of bounds (%d < 0)", y);
    if (int64_t(x) + rectWidth > width)
        text = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, rectWidth, width);
    if (int64_t(y) + rectHeight > height)
        text = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, rectHeight, height);
    if (text.size() > 255)
        text.resize(255);
    ErrorString(text);
}

// The sums are 64-bit, since x + rectWidth could overflow an int and look small. A negative
// rectangle size would pass, so callers reject sizes below 1 beforehand.
bool RectangleInside(int x, int y, int rectWidth, int rectHeight, int width, int height)
{
    return x >= 0 && y >= 0 && int64_t(x) + rectWidth <= width && int64_t(y) + rectHeight <= height;
}

// Byte formats are only reordered, which avoids a trip through float. The remaining ones are read
// by ReadPixelColor and converted.
ColorRGBA32 ReadPixel32(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
        case 1: return ColorRGBA32(255, 255, 255, p[0]);
        case 3: return ColorRGBA32(p[0], p[1], p[2], 255);
        case 4: return ColorRGBA32(p[0], p[1], p[2], p[3]);
        case 5: return ColorRGBA32(p[1], p[2], p[3], p[0]);
        case 14: return ColorRGBA32(p[2], p[1], p[0], p[3]);
        case 7:
        {
            const uint32_t w = Word(p);
            // The top bits are repeated in the low ones so that full intensity stays full: 31
            // gives 248 + 7 = 255 for red and blue, and 63 gives 252 + 3 = 255 for green.
            const uint32_t r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
            return ColorRGBA32(uint8_t(r * 8 + r / 4), uint8_t(g * 4 + g / 16), uint8_t(b * 8 + b / 4), 255);
        }
        default: return ColorRGBA32::FromColorRGBAf(ReadPixelColor(p, format));
    }
}

// Uncompressed formats that rectangle reads accept. The list is shorter than that of
// ReadPixelColor: 15 or 18, for example, can be read pixel by pixel but not as a rectangle.
bool IsRectangleFormat(TextureFormat format)
{
    switch (format)
    {
        case 1: case 3: case 4: case 5: case 7: case 14: case 17: case 20: return true;
        default: return false;
    }
}
} // namespace

// Brings a coordinate into 0 .. size - 1. For size 8, -1 becomes 0 when clamped and 7 when
// repeated. An empty size answers 0, which also avoids a modulo by zero, so callers still have to
// check for an empty image.
int AddressPixel(int coordinate, int size, bool clamp)
{
    if (size < 1)
        return 0;
    if (clamp)
        return std::min(std::max(coordinate, 0), size - 1);
    const int r = coordinate % size;
    // % keeps the sign of the dividend in C++, so a negative remainder is moved up by one size.
    return r < 0 ? r + size : r;
}

// Channels the format does not store read as 1. Half and float values are passed on unclamped, so
// the result may lie outside 0 .. 1. p must point at a complete pixel, as nothing is checked here.
ColorRGBAf ReadPixelColor(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
        case 1: return ColorRGBAf(1.0f, 1.0f, 1.0f, float(p[0]) / 255.0f);
        case 3: return ColorRGBAf(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f, 1.0f);
        case 8: return ColorRGBAf(float(p[2]) / 255.0f, float(p[1]) / 255.0f, float(p[0]) / 255.0f, 1.0f);
        case 4: return ColorRGBAf(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f, float(p[3]) / 255.0f);
        case 5: return ColorRGBAf(float(p[1]) / 255.0f, float(p[2]) / 255.0f, float(p[3]) / 255.0f, float(p[0]) / 255.0f);
        case 14: return ColorRGBAf(float(p[2]) / 255.0f, float(p[1]) / 255.0f, float(p[0]) / 255.0f, float(p[3]) / 255.0f);
        case 2:
        {
            // Alpha sits in the top four bits here, whereas format 13 keeps it in the lowest four.
            // The factor is 1/15, so 15 maps to about 1.
            const uint32_t w = Word(p);
            return ColorRGBAf(float((w >> 8) & 15) * 0.06666667f, float((w >> 4) & 15) * 0.06666667f, float(w & 15) * 0.06666667f,
                              float((w >> 12) & 15) * 0.06666667f);
        }
        case 13:
        {
            const uint32_t w = Word(p);
            return ColorRGBAf(float((w >> 12) & 15) * 0.06666667f, float((w >> 8) & 15) * 0.06666667f, float((w >> 4) & 15) * 0.06666667f,
                              float(w & 15) * 0.06666667f);
        }
        case 7:
        {
            const uint32_t w = Word(p);
            return ColorRGBAf(float((w >> 11) & 31) * 0.032258064f, float((w >> 5) & 63) * 0.015873017f, float(w & 31) * 0.032258064f, 1.0f);
        }
        case 15: return ColorRGBAf(Half(p, 0), 1.0f, 1.0f, 1.0f);
        case 16: return ColorRGBAf(Half(p, 0), Half(p, 1), 1.0f, 1.0f);
        case 17: return ColorRGBAf(Half(p, 0), Half(p, 1), Half(p, 2), Half(p, 3));
        case 18: return ColorRGBAf(Float(p, 0), 1.0f, 1.0f, 1.0f);
        case 19: return ColorRGBAf(Float(p, 0), Float(p, 1), 1.0f, 1.0f);
        case 23: return ColorRGBAf(Float(p, 0), Float(p, 1), Float(p, 2), 1.0f);
        case 20: return ColorRGBAf(Float(p, 0), Float(p, 1), Float(p, 2), Float(p, 3));
        case 6: return ColorRGBAf(Float(p, 1), Float(p, 2), Float(p, 3), Float(p, 0));
        default:
            ErrorString(kReadUnsupported);
            return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// The inverse of ReadPixelColor. Integer formats clamp to 0 .. 1 and round, half and float formats
// store the value unclamped, and channels without a place in the format are dropped. An
// unsupported format logs an error and leaves the memory untouched.
void WritePixelColor(uint8_t* p, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
        case 1: p[0] = uint8_t(Quantize(c.a, 255.0f)); return;
        case 3: p[0] = uint8_t(Quantize(c.r, 255.0f)); p[1] = uint8_t(Quantize(c.g, 255.0f)); p[2] = uint8_t(Quantize(c.b, 255.0f)); return;
        case 8: p[2] = uint8_t(Quantize(c.r, 255.0f)); p[1] = uint8_t(Quantize(c.g, 255.0f)); p[0] = uint8_t(Quantize(c.b, 255.0f)); return;
        case 4: case 5: case 14: case kTexFormatABGR32:
        {
            // Byte positions of r, g, b, a.
            static const int kRGBA32[4] = {0, 1, 2, 3}, kARGB32[4] = {1, 2, 3, 0}, kBGRA32[4] = {2, 1, 0, 3}, kABGR32[4] = {3, 2, 1, 0};
            // The chosen table maps a channel to its byte: for format 5 red goes to byte 1 and
            // alpha to byte 0.
            const int* at = format == 4 ? kRGBA32 : format == 5 ? kARGB32 : format == 14 ? kBGRA32 : kABGR32;
            p[at[0]] = uint8_t(Quantize(c.r, 255.0f));
            p[at[1]] = uint8_t(Quantize(c.g, 255.0f));
            p[at[2]] = uint8_t(Quantize(c.b, 255.0f));
            p[at[3]] = uint8_t(Quantize(c.a, 255.0f));
            return;
        }
        case 2:
        {
            const uint16_t w = uint16_t((Quantize(c.a, 15.0f) << 12) | (Quantize(c.r, 15.0f) << 8) | (Quantize(c.g, 15.0f) << 4) | Quantize(c.b, 15.0f));
            std::memcpy(p, &w, 2);
            return;
        }
        case 13:
        {
            const uint16_t w = uint16_t((Quantize(c.r, 15.0f) << 12) | (Quantize(c.g, 15.0f) << 8) | (Quantize(c.b, 15.0f) << 4) | Quantize(c.a, 15.0f));
            std::memcpy(p, &w, 2);
            return;
        }
        case 7:
        {
            // Each field is quantized to its own width before shifting, so pure red becomes 31 <<
            // 11 = 0xF800.
            const uint16_t w = uint16_t((Quantize(c.r, 31.0f) << 11) | (Quantize(c.g, 63.0f) << 5) | Quantize(c.b, 31.0f));
            std::memcpy(p, &w, 2);
            return;
        }
        case 15: PutHalf(p, 0, c.r); return;
        case 16: PutHalf(p, 0, c.r); PutHalf(p, 1, c.g); return;
        case 17: PutHalf(p, 0, c.r); PutHalf(p, 1, c.g); PutHalf(p, 2, c.b); PutHalf(p, 3, c.a); return;
        case 18: PutFloat(p, 0, c.r); return;
        case 19: PutFloat(p, 0, c.r); PutFloat(p, 1, c.g); return;
        case 23: PutFloat(p, 0, c.r); PutFloat(p, 1, c.g); PutFloat(p, 2, c.b); return;
        case 20: PutFloat(p, 0, c.r); PutFloat(p, 1, c.g); PutFloat(p, 2, c.b); PutFloat(p, 3, c.a); return;
        case 6: PutFloat(p, 0, c.a); PutFloat(p, 1, c.r); PutFloat(p, 2, c.g); PutFloat(p, 3, c.b); return;
        default: ErrorString(kWriteUnsupported); return;
    }
}

// Coordinates outside the image are clamped or wrapped rather than rejected, so the write lands on
// a pixel of the image.
void SetImagePixel(ImageRef& image, int x, int y, bool clamp, const ColorRGBAf& color)
{
    if (!image.HasPixels())
        return;
    x = AddressPixel(x, image.GetWidth(), clamp);
    y = AddressPixel(y, image.GetHeight(), clamp);
    WritePixelColor(image.GetRowPtr(y) + size_t(x) * size_t(GetBytesPerPixel(image.GetFormat())), color, image.GetFormat());
}

bool DecompressImageRegion(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                           int rectHeight, DecompressedRegion& region)
{
    if (data == nullptr || width < 1 || height < 1 || rectWidth < 1 || rectHeight < 1)
        return false;
    // PVRTC blocks depend on their neighbours and are not stored row by row, so the image is
    // decoded whole and the region starts at 0, 0.
    if (IsPVRTC(format))
    {
        if (!region.buffer.resize_initialized(size_t(width) * size_t(height) * 4))
            return false;
        region.x0 = region.y0 = 0;
        region.regionWidth = width;
        region.regionRows = height;
        return DecompressTextureData(format, kTexFormatRGBA32, width, height, data, dataSize, width, height, region.buffer.data());
    }
    if (!IsDecodableForRegions(format))
        return false;
    const int footprint = IsASTCTextureFormat(format) ? GetASTCBlockSize(format) : 4;
    const int blockBytes = (format == 47 || IsASTCTextureFormat(format)) ? 16 : 8;
    auto roundUp = [footprint](int64_t v) { return (v + footprint - 1) / footprint * footprint; };
    // Start rounds down and end rounds up to block borders. With a footprint of 4, x = 5 and
    // rectWidth = 6 give x0 = 4 and a width of 7 rounded up to 8, covering columns 4 to 11.
    region.x0 = x / footprint * footprint;
    region.y0 = y / footprint * footprint;
    region.regionWidth = int(roundUp(int64_t(x) + rectWidth - region.x0));
    region.regionRows = int(roundUp(int64_t(y) + rectHeight - region.y0));
    if (!region.buffer.resize_initialized(size_t(region.regionWidth) * size_t(region.regionRows) * 4))
        return false;
    // The stride comes from the full image width, not the region's: width 10 with 8-byte blocks of
    // 4 pixels is 3 blocks, or 24 bytes.
    const uint64_t rowBytes = uint64_t((width + footprint - 1) / footprint) * uint64_t(blockBytes);
    // Blocks beside each other in a row are contiguous in the data but those of the next row are a
    // stride away, so each pass decodes one row of blocks.
    for (int yb = region.y0; yb < region.y0 + region.regionRows; yb += footprint)
    {
        // With that stride of 24, yb = 8 and x0 = 4 give 2 * 24 + 1 * 8 = 56.
        const uint64_t offset = uint64_t(yb / footprint) * rowBytes + uint64_t(region.x0 / footprint) * uint64_t(blockBytes);
        // Must come before the decode call, where dataSize - offset would otherwise wrap to a huge
        // size.
        if (offset > dataSize)
            return false;
        uint8_t* out = region.buffer.data() + size_t(yb - region.y0) * size_t(region.regionWidth) * 4;
        if (!DecompressTextureData(format, kTexFormatRGBA32, region.regionWidth, footprint, data + offset, size_t(dataSize - offset),
                                   region.regionWidth, footprint, out))
            return false;
    }
    return true;
}

// Coordinates are made valid first, so any x and y may be passed for a non-empty image. An
// unsupported format logs an error; missing or too short uncompressed data answers white silently.
ColorRGBAf GetImagePixel(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, int x, int y)
{
    x = AddressPixel(x, width, clamp);
    y = AddressPixel(y, height, clamp);
    if (format == 34 || (format >= 45 && format <= 59))
    {
        // A 1 x 1 request still unpacks the whole block around the pixel, for each call. Reading
        // many pixels is cheaper through GetImagePixels or GetImagePixels32.
        DecompressedRegion region;
        if (!DecompressImageRegion(data, dataSize, width, height, format, x, y, 1, 1, region))
            return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        const uint8_t* p = region.buffer.data() + (size_t(y - region.y0) * size_t(region.regionWidth) + size_t(x - region.x0)) * 4;
        return ColorRGBAf(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f, float(p[3]) / 255.0f);
    }
    const bool known = (format >= 1 && format <= 8) || (format >= 13 && format <= 20) || format == 23;
    if (!known)
    {
        ErrorString(kReadUnsupported);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (data == nullptr || !HasUncompressedData(dataSize, width, height, format))
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // The offset is computed in 64 bits, as y times the row size can exceed an int in large
    // images.
    return ReadPixelColor(data + int64_t(y) * GetRowBytesFromWidthAndFormat(width, format) + int64_t(x) * GetBytesPerPixel(format), format);
}

// Blends the four pixels around u, v, where 1 stands for the full width or height. There is no
// half-pixel shift: u = 0 hits pixel 0 exactly, and u = 0.375 at width 4 gives fx = 1.5, an even
// mix of pixels 1 and 2.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, float u, float v)
{
    const bool compressed = format == 34 || (format >= 45 && format <= 59);
    const bool known = compressed || (format >= 1 && format <= 8) || (format >= 13 && format <= 20) || format == 23;
    if (!known || width < 1 || height < 1)
    {
        if (!known)
            ErrorString(kReadUnsupported);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    const float fx = u * float(width), fy = v * float(height);
    const float floorX = std::floor(fx), floorY = std::floor(fy);
    // Far outside the image only the addressing matters.
    const int x0 = int(std::clamp(floorX, -1.0e9f, 1.0e9f)), y0 = int(std::clamp(floorY, -1.0e9f, 1.0e9f));
    // The weights use the unclamped floor, so for finite coordinates they stay fractions. The
    // limit on x0 and y0 also keeps the x0 + 1 and y0 + 1 below from overflowing.
    const float wx = fx - floorX, wy = fy - floorY;
    ColorRGBAf c[4];
    // When all four pixels lie inside, one 2 x 2 read avoids decoding a block up to four times. It
    // fills c row by row, the same order as the branch below.
    if (compressed && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
    {
        if (!GetImagePixels(data, dataSize, width, height, format, x0, y0, 2, 2, c))
            return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        // Near or beyond a border each corner is addressed by itself: with repeat at width 4, x0 =
        // 3 pairs column 3 with column 0.
        c[0] = GetImagePixel(data, dataSize, width, height, format, clamp, x0, y0);
        c[1] = GetImagePixel(data, dataSize, width, height, format, clamp, x0 + 1, y0);
        c[2] = GetImagePixel(data, dataSize, width, height, format, clamp, x0, y0 + 1);
        c[3] = GetImagePixel(data, dataSize, width, height, format, clamp, x0 + 1, y0 + 1);
    }
    // Mixes along x within both rows, then along y between them.
    auto mix = [wx, wy](float c00, float c10, float c01, float c11) {
        return (c00 * (1.0f - wx) + c10 * wx) * (1.0f - wy) + (c01 * (1.0f - wx) + c11 * wx) * wy;
    };
    return ColorRGBAf(mix(c[0].r, c[1].r, c[2].r, c[3].r), mix(c[0].g, c[1].g, c[2].g, c[3].g), mix(c[0].b, c[1].b, c[2].b, c[3].b),
                      mix(c[0].a, c[1].a, c[2].a, c[3].a));
}

namespace
{
// Shared body of both rectangle reads. colors must hold rectWidth * rectHeight entries and is
// filled without gaps, in the image's row order. convert is used for uncompressed formats only;
// decoded regions are already RGBA32 bytes.
template<class Color, class Convert>
bool ReadRectangle(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int rectWidth, int rectHeight,
                   Color* colors, Convert convert)
{
    if (rectWidth <= 0 || rectHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (!RectangleInside(x, y, rectWidth, rectHeight, width, height))
    {
        LogOutOfBounds(x, y, rectWidth, rectHeight, width, height);
        return false;
    }
    // Since PVRTC is decoded whole, it is accepted only when the rectangle is the full image. A
    // smaller one falls through to the unsupported format error.
    const bool regionFormat = IsDecodableForRegions(format) || (IsPVRTC(format) && x == 0 && y == 0 && rectWidth == width && rectHeight == height);
    if (regionFormat)
    {
        DecompressedRegion region;
        if (!DecompressImageRegion(data, dataSize, width, height, format, x, y, rectWidth, rectHeight, region))
            return false;
        for (int j = 0; j < rectHeight; ++j)
            for (int i = 0; i < rectWidth; ++i)
            {
                // Image coordinates are turned into region coordinates, because the region may
                // begin before x and y.
                const uint8_t* p = region.buffer.data() + (size_t(y + j - region.y0) * size_t(region.regionWidth) + size_t(x + i - region.x0)) * 4;
                // Decided at compile time, so each instantiation contains just the assignment that
                // fits its colour type.
                if constexpr (std::is_same_v<Color, ColorRGBAf>)
                    colors[size_t(j) * size_t(rectWidth) + size_t(i)] = ColorRGBAf(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f,
                                                                                   float(p[3]) / 255.0f);
                else
                    colors[size_t(j) * size_t(rectWidth) + size_t(i)] = ColorRGBA32(p[0], p[1], p[2], p[3]);
            }
        return true;
    }
    if (!IsRectangleFormat(format))
    {
        ErrorString(kReadUnsupported);
        return false;
    }
    // Rejected without a message, unlike the format and rectangle errors above.
    if (data == nullptr || !HasUncompressedData(dataSize, width, height, format))
        return false;
    const int64_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int bpp = GetBytesPerPixel(format);
    for (int j = 0; j < rectHeight; ++j)
    {
        const uint8_t* row = data + int64_t(y + j) * rowBytes;
        for (int i = 0; i < rectWidth; ++i)
            colors[size_t(j) * size_t(rectWidth) + size_t(i)] = convert(row + int64_t(x + i) * bpp, format);
    }
    return true;
}

} // namespace

bool GetImagePixels(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int rectWidth, int rectHeight,
                    ColorRGBAf* colors)
{
    return ReadRectangle<ColorRGBAf>(data, dataSize, width, height, format, x, y, rectWidth, rectHeight, colors, &ReadPixelColor);
}

bool GetImagePixels32(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int rectWidth, int rectHeight,
                      ColorRGBA32* colors)
{
    return ReadRectangle<ColorRGBA32>(data, dataSize, width, height, format, x, y, rectWidth, rectHeight, colors, &ReadPixel32);
}

// The buffer's size is not a parameter, so data must hold the whole image. All checks precede the
// first write: a call that returns false has changed nothing.
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth, int rectHeight, int colorCount,
                    const ColorRGBAf* colors)
{
    // Compressed formats are refused first, so they report the format error even when the
    // rectangle is wrong as well.
    if ((format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59))
    {
        ErrorString(kWriteUnsupported);
        return false;
    }
    if (rectWidth <= 0 || rectHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Only a shortage is an error; colours beyond rectWidth * rectHeight are ignored. The product
    // is 64-bit so that it cannot overflow and let a short array through.
    if (int64_t(colorCount) < int64_t(rectWidth) * rectHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (!RectangleInside(x, y, rectWidth, rectHeight, width, height))
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Narrower than what WritePixelColor can store: 2, 13, 14 and 23, for example, work through
    // SetImagePixel but are refused here.
    switch (format)
    {
        case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: break;
        default: ErrorString(kWriteUnsupported); return false;
    }
    if (data == nullptr)
        return false;
    const int64_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int bpp = GetBytesPerPixel(format);
    for (int j = 0; j < rectHeight; ++j)
    {
        // Rows of the image are a full image width apart, while colors is packed at rectWidth,
        // hence the two different strides.
        uint8_t* row = data + int64_t(y + j) * rowBytes;
        for (int i = 0; i < rectWidth; ++i)
            WritePixelColor(row + int64_t(x + i) * bpp, colors[size_t(j) * size_t(rectWidth) + size_t(i)], format);
    }
    return true;
}
