#pragma once
// The pixel formats of every texture, image and render target: their numbers,
// families, bytes per pixel, block geometry and minimum stored sizes, the bit
// layouts of the uncompressed ones, and the byte sizes of image levels and mip
// chains. Pure data and pure functions.
#include <cstdint>

typedef int32_t TextureFormat;
enum : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatETC_RGB4_3DS = 60,
    kTexFormatETC_RGBA8_3DS = 61,
    kTexFormatTableCount = 62,
    // An image layout only, never a texture format.
    kTexFormatABGR32 = 1000,
};

// One channel of a layout: for integer layouts {bit count, shift, mask} of
// the pixel read as a little-endian integer; for float and half layouts
// {present, component index, 1 << component index}.
struct PixelFormatChannel
{
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

struct PixelFormatLayout
{
    bool isInteger;
    bool isFloat;
    bool isHalf;
    int32_t bytesPerPixel;
    // Alpha, red, green, blue.
    PixelFormatChannel channels[4];
};

enum { kLayoutAlpha = 0, kLayoutRed = 1, kLayoutGreen = 2, kLayoutBlue = 3 };

bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
bool IsASTCTextureFormat(TextureFormat format);
// The block side of an ASTC format (4, 5, 6, 8, 10 or 12); 0 for other formats.
int GetASTCBlockSize(TextureFormat format);
// 0 for block and bit-rate formats and for values outside 0-61.
int GetBytesPerPixel(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
int GetTextureFormatBlockWidth(TextureFormat format);
int GetTextureFormatMinimumSize(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool IsHDRTextureFormat(TextureFormat format);
int GetTextureDataPaddingBytes(TextureFormat format);
// The record of 4 for every value without a record of its own.
const PixelFormatLayout& GetPixelFormatLayout(int format);

bool IsDepthRenderTextureFormat(int renderTextureFormat);
// Bytes per pixel of a RenderTextureFormat (0-22), for memory accounting; 0 outside.
int GetRenderTextureFormatBytesPerPixel(int renderTextureFormat);

// floor(log2(max(width, height, depth))) + 1 over unsigned values; 0 for all zero.
int CalculateMipMapCount(int width, int height, int depth);
// Bytes of one image level.
uint64_t ComputeTextureSize(int width, int height, TextureFormat format);
// Bytes of the levels before level inside a mip chain.
uint64_t ComputeMipLevelOffset(int width, int height, TextureFormat format, int level);
uint64_t ComputeMipChainSize(int width, int height, TextureFormat format);
