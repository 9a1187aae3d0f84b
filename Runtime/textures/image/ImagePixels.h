#pragma once
// Single pixels, bilinear samples and rectangles of image data read and
// written as colours, in every uncompressed layout and, for reads, in the
// compressed formats the software decoders handle (only the blocks covering
// the requested pixels are decoded). Image data is width x height pixels of
// the format with rows GetRowBytesFromWidthAndFormat apart; dataSize is the
// number of bytes available, which every read is checked against.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/textures/TextureFormat.h"

class ImageRef;

ColorRGBAf ReadPixelColor(const uint8_t* pixel, TextureFormat format);
void WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, TextureFormat format);

// Coordinates outside the image are clamped (clamp) or wrapped.
void SetImagePixel(ImageRef& image, int x, int y, bool clamp, const ColorRGBAf& color);
ColorRGBAf GetImagePixel(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, int x, int y);
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, float u, float v);
bool GetImagePixels(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int rectWidth, int rectHeight,
                    ColorRGBAf* colors);
bool GetImagePixels32(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int rectWidth, int rectHeight,
                      ColorRGBA32* colors);
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth, int rectHeight, int colorCount,
                    const ColorRGBAf* colors);

// The RGBA32 pixels of the blocks covering a rectangle; pixel (px, py) of the
// image lies at row py - y0, column px - x0 of the buffer.
struct DecompressedRegion
{
    dynamic_array<uint8_t> buffer{kMemTempAlloc};
    int x0 = 0;
    int y0 = 0;
    int regionWidth = 0;
    int regionRows = 0;
};
bool DecompressImageRegion(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                           int rectHeight, DecompressedRegion& region);

// x and y moved into the image by clamping or wrapping.
int AddressPixel(int coordinate, int size, bool clamp);
