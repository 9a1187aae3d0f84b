#pragma once
// The CPU side of GI input rendering: the clean-up of read-back albedo and
// emission pixels (byte rotation, dilation inside charts, halving) and the
// conversion of rendered cube faces into the environment's float buffer;
// and the size rule of the GI texture drawn on screen for inspection.
#include <cstddef>
#include <cstdint>

#include "Runtime/GI/GIDataFiles.h"

// Moves the first byte of every 4-byte texel to its end.
void RotateTexelBytes(uint8_t* pixels, int32_t width, int32_t height);

// Averages an empty texel's covered neighbours (and itself) of the same
// identifier; false when none counted (out is left alone).
bool NeighbourAverage(const uint8_t* image, int32_t width, int32_t height, size_t stride, int32_t x, int32_t y, const float* identifiers, uint8_t out[4]);
void DilationPass(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, size_t stride, const float* identifiers);
// Writes the (width / 2) x (height / 2) truncated means of the source's 2x2
// blocks, rows packed, into destination (another buffer); an odd last row
// or column is left out, as the halved size rounds down.
void Downsample2x2(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
// Dilates, halves and copies (width >> halvings) x (height >> halvings)
// texels into output. A grid whose size differs from the image's counts as
// none. False for sizes it cannot work on.
bool DilateAndDownsample(const uint8_t* image, int32_t width, int32_t height, int halvings, int dilationPasses, uint8_t* output, const GIValueGrid* grid);

// Image formats the cube-face conversion reads.
enum GIFaceFormat
{
    kGIFaceFormatRGBA8 = 5,
    kGIFaceFormatRGBAFloat = 6,
};
struct GIEnvironmentTarget
{
    float* buffer = nullptr;
    float intensity = 1.0f;
};
// One face of size x size texels (first channel skipped) into face f of the buffer.
void ConvertCubeFace(const GIEnvironmentTarget& target, const void* face, int32_t format, int32_t size, size_t rowPitch, int32_t faceIndex, bool gamma);
float GIToLinear(float v);

// Where the inspection texture lands on a width x height screen.
struct GITextureRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};
void ComputeGITextureLayout(int32_t textureWidth, int32_t textureHeight, float screenWidth, float screenHeight, GITextureRect& texture, GITextureRect& border);
