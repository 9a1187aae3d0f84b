/*
 * Plain CPU arithmetic on pixel buffers, with no device calls. RotateTexelBytes has to run first
 * on read-back pixels: it puts coverage into byte 3, the byte the dilation tests and weights by.
 * DilateAndDownsample then works on two scratch buffers that swap roles after each step, so a pass
 * reads only finished input. The cube-face conversion and the screen layout are independent of
 * that chain and keep no state between calls.
 */
#include "Runtime/GI/Enlighten/GIInputRendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// A texel stored as 10 20 30 40 becomes 20 30 40 10. Works in place on tightly packed rows;
// padding between rows would be rotated as if it were texels.
void RotateTexelBytes(uint8_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* t = pixels + i * 4;
        const uint8_t first = t[0];
        t[0] = t[1];
        t[1] = t[2];
        t[2] = t[3];
        t[3] = first;
    }
}

// Colours are weighted by coverage, so faint texels count for little. Two neighbours with red 255
// at coverage 255 and red 0 at coverage 51 weigh 1 and 0.2: red becomes 1 / 1.2 x 255, truncated
// to 212, and coverage about 153.
bool NeighbourAverage(const uint8_t* image, int32_t width, int32_t height, size_t stride, int32_t x, int32_t y, const float* identifiers, uint8_t out[4])
{
    const float centre = identifiers != nullptr ? identifiers[size_t(y) * size_t(width) + size_t(x)] : 0.0f;
    float sums[3] = {0, 0, 0};
    float weight = 0;
    int counted = 0;
    // The window is cut at the image's edges, so a corner texel looks at four texels instead of
    // nine.
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx)
        {
            // Exact comparison keeps colour from bleeding between neighbouring areas with
            // different identifiers.
            if (identifiers != nullptr && identifiers[size_t(ny) * size_t(width) + size_t(nx)] != centre)
                continue;
            const uint8_t* t = image + size_t(ny) * stride + size_t(nx) * 4;
            if (t[3] == 0)
                continue;
            const float w = float(t[3]) / 255.0f;
            for (int k = 0; k < 3; ++k)
                sums[k] += w * float(t[k]) / 255.0f;
            weight += w;
            ++counted;
        }
    // A counted texel has coverage of at least 1, so past this check the division by weight cannot
    // be by zero.
    if (counted == 0)
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(int(sums[k] / weight * 255.0f));
    // The mean is over the counted texels, not all nine: one fully covered neighbour is enough to
    // give full coverage.
    out[3] = uint8_t(int(weight / float(counted) * 255.0f));
    return true;
}

// Source and destination must differ. Filling in place would let a fresh texel feed the next one,
// and one pass would spread further than one texel. An empty texel without counted neighbours
// leaves the destination's bytes as they were.
void DilationPass(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, size_t stride, const float* identifiers)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* from = source + size_t(y) * stride + size_t(x) * 4;
            uint8_t* to = destination + size_t(y) * stride + size_t(x) * 4;
            if (from[3] != 0)
                std::memcpy(to, from, 4);
            else
                NeighbourAverage(source, width, height, stride, x, y, identifiers, to);
        }
}

void Downsample2x2(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination)
{
    // Into another buffer: halving in place made the reads' addresses twice
    // the writes' within one buffer, which GCC 12 at -O2 rewrote into an
    // address off a null base and then took the whole loop for one that
    // stores nothing, dropping it.
    const size_t stride = size_t(width) * 4;
    // For a width of 5 a source row is 20 bytes and an output row 8; the fifth column is never
    // read.
    const size_t outStride = size_t(width / 2) * 4;
    for (int32_t r = 0; r < height / 2; ++r)
    {
        const uint8_t* top = source + size_t(2 * r) * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* to = destination + size_t(r) * outStride;
        for (size_t i = 0; i < outStride; ++i)
        {
            // Output byte 5 is channel 1 of texel 1, so it reads from byte 9, channel 1 of source
            // texel 2.
            const size_t at = (i / 4) * 8 + i % 4;
            to[i] = uint8_t((unsigned(top[at]) + top[at + 4] + bottom[at] + bottom[at + 4]) >> 2);
        }
    }
}

bool DilateAndDownsample(const uint8_t* image, int32_t width, int32_t height, int halvings, int dilationPasses, uint8_t* output, const GIValueGrid* grid)
{
    if (image == nullptr || output == nullptr || width < 2 || height < 2 || halvings < 0 || halvings > 15 || dilationPasses < 0 || dilationPasses > 64)
        return false;
    const float* identifiers = nullptr;
    if (grid != nullptr && grid->data != nullptr && grid->width == width && grid->height == height)
        identifiers = grid->data;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // Working on a copy leaves the caller's image unchanged.
    std::vector<uint8_t> first(image, image + bytes), second(bytes, 0);
    uint8_t* current = first.data();
    uint8_t* other = second.data();
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        DilationPass(current, other, width, height, size_t(width) * 4, identifiers);
        std::swap(current, other);
    }
    int32_t w = width, h = height;
    for (int i = 0; i < halvings && w >= 2 && h >= 2; ++i)
    {
        Downsample2x2(current, w, h, other);
        std::swap(current, other);
        w /= 2;
        h /= 2;
    }
    // Repeated halving rounds down just as the shift does: 13 gives 6, then 3, and 13 >> 2 is 3.
    // If the loop stopped early because a side reached 1, the shifted side is 0 and nothing is
    // copied.
    std::memcpy(output, current, size_t(width >> halvings) * size_t(height >> halvings) * 4);
    return true;
}

// The sRGB curve up to 1 and a plain 2.2 power above it, so values brighter than white keep
// growing: 0.5 gives about 0.214, 2 gives about 4.59.
float GIToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

namespace
{
// The inverse of GIToLinear for values above zero; negative input becomes 0.
float FloatToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return 12.92f * v;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 1.0f / 2.2f);
}

// Uses the plain power over the whole range, unlike the float path; the input is a byte over 255
// and so lies within 0 to 1.
float ByteToGamma(float v)
{
    if (v == 0.0f || v == 1.0f)
        return v;
    return std::pow(v, 1.0f / 2.2f);
}
} // namespace

void ConvertCubeFace(const GIEnvironmentTarget& target, const void* face, int32_t format, int32_t size, size_t rowPitch, int32_t faceIndex, bool gamma)
{
    if (target.buffer == nullptr || face == nullptr || size <= 0 || faceIndex < 0 || faceIndex > 5)
        return;
    if (format != kGIFaceFormatRGBA8 && format != kGIFaceFormatRGBAFloat)
        return;
    const bool bytes = format == kGIFaceFormatRGBA8;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
        {
            // Faces follow one another, each size x size x 4 floats. With size 4, face 2, y 1 and
            // x 3 the offset is ((2 x 4 + 1) x 4 + 3) x 4 = 156.
            float* out = target.buffer + ((size_t(faceIndex) * size_t(size) + size_t(y)) * size_t(size) + size_t(x)) * 4;
            const uint8_t* row = static_cast<const uint8_t*>(face) + size_t(y) * rowPitch;
            for (int k = 0; k < 3; ++k)
            {
                float v;
                if (bytes)
                    v = float(row[size_t(x) * 4 + size_t(k) + 1]) / 255.0f;
                else
                    std::memcpy(&v, row + (size_t(x) * 4 + size_t(k) + 1) * 4, 4);
                // Intensity scales the gamma-encoded value before it is made linear, so its effect
                // is not proportional: intensity 0.5 on a full channel yields about 0.214.
                out[k] = gamma ? GIToLinear(target.intensity * v) : GIToLinear(target.intensity * (bytes ? ByteToGamma(v) : FloatToGamma(v)));
            }
            out[3] = 1.0f;
        }
}

// The texture fills the screen less five pixels on each side and keeps its aspect. A 512 x 256
// texture on 1920 x 1080 has 1910 x 1070 available; the height is min(1070, 0.5 x 1910) = 955 and
// the width 1910. An empty texture leaves both rectangles zero.
void ComputeGITextureLayout(int32_t textureWidth, int32_t textureHeight, float screenWidth, float screenHeight, GITextureRect& texture, GITextureRect& border)
{
    texture = GITextureRect();
    border = GITextureRect();
    if (textureWidth <= 0 || textureHeight <= 0)
        return;
    const float a = float(textureHeight) / float(textureWidth);
    const int32_t availH = int32_t(screenHeight - 10.0f + 0.5f);
    const int32_t availW = int32_t(screenWidth - 10.0f + 0.5f);
    const int32_t dh = std::min(availH, int32_t(a * float(availW)));
    const int32_t dw = int32_t(float(dh) / a);
    texture = GITextureRect{5, 5, dw, dh};
    border = GITextureRect{4, 4, dw + 2, dh + 2};
}
