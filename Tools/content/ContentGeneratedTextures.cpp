/*
 * Turns a kind name into pixels: GenerateEffectPicture picks a branch, and Fill sizes the picture
 * and hands each texel's four bytes to that branch's lambda, row by row from y = 0. Noise and
 * scratch create their PictureRandom inside the branch, so repeated calls give the same pixels.
 */
#include "Tools/content/ContentGeneratedTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/textures/image/Image.h"

namespace
{
// The same bytes on every build: a fixed xorshift sequence, not the
// engine's random state.
struct PictureRandom
{
    // Must start non-zero: xorshift maps zero to zero, so every byte would then be 0.
    uint32_t state = 0x9E3779B9u;
    uint8_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return uint8_t(state >> 24);
    }
};

uint8_t Byte(float value)
{
    // Clamping first keeps out-of-range input from wrapping in the cast; 0.5 gives 127.5, which
    // rounds to 128.
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

template<class Texel>
void Fill(Image& picture, int width, int height, Texel texel)
{
    picture.SetImage(width, height, kTexFormatRGBA32, true);
    for (int y = 0; y < height; ++y)
    {
        // Stepping by the image's own row size avoids assuming that rows are packed at width * 4.
        uint8_t* row = picture.GetImageData() + size_t(y) * size_t(picture.GetRowBytes());
        for (int x = 0; x < width; ++x)
            texel(x, y, row + x * 4);
    }
}
} // namespace

bool GenerateEffectPicture(const std::string& kind, Image& picture, std::string& error)
{
    if (kind == "noise")
    {
        PictureRandom random;
        Fill(picture, 64, 64, [&](int, int, uint8_t* out) {
            for (int c = 0; c < 4; ++c)
                out[c] = random.Next();
        });
    }
    else if (kind == "ramp")
    {
        Fill(picture, 256, 1, [](int x, int, uint8_t* out) {
            out[0] = out[1] = out[2] = uint8_t(x);
            out[3] = 255;
        });
    }
    else if (kind == "strip")
    {
        Fill(picture, 256, 16, [](int x, int y, uint8_t* out) {
            // Red runs within a slice and blue steps per slice: x = 37 is column 5 of slice 2,
            // giving red 85 and blue 34.
            out[0] = Byte(float(x % 16) / 15.0f);
            out[1] = Byte(float(y) / 15.0f);
            out[2] = Byte(float(x / 16) / 15.0f);
            out[3] = 255;
        });
    }
    else if (kind == "strip-swapped")
    {
        // The lookup that swaps red and blue, laid out as a strip import
        // reads it (green counted down from the top row).
        Fill(picture, 256, 16, [](int x, int y, uint8_t* out) {
            out[0] = Byte(float(x / 16) / 15.0f);
            out[1] = Byte(float(15 - y) / 15.0f);
            out[2] = Byte(float(x % 16) / 15.0f);
            out[3] = 255;
        });
    }
    else if (kind == "ramp-inverted")
    {
        Fill(picture, 256, 1, [](int x, int, uint8_t* out) {
            out[0] = out[1] = out[2] = uint8_t(255 - x);
            out[3] = 255;
        });
    }
    else if (kind == "edgemask")
    {
        Fill(picture, 64, 64, [](int x, int y, uint8_t* out) {
            // Distance to the nearest border over 8: border texels are 0, 4 texels in gives 0.5
            // (byte 128), 8 or more clamps to white.
            const float edge = float(std::min(std::min(x, 63 - x), std::min(y, 63 - y))) / 8.0f;
            out[0] = out[1] = out[2] = Byte(edge);
            out[3] = 255;
        });
    }
    else if (kind == "scratch")
    {
        PictureRandom random;
        uint8_t columns[64];
        // Drawn before the fill so every row repeats the same columns; 23 of the 256 byte values
        // pass, about one column in eleven.
        for (uint8_t& column : columns)
            column = random.Next() > 232 ? 255 : 0;
        Fill(picture, 64, 64, [&](int x, int, uint8_t* out) {
            out[0] = out[1] = out[2] = columns[x];
            out[3] = 255;
        });
    }
    else if (kind == "disc")
    {
        Fill(picture, 32, 32, [](int x, int y, uint8_t* out) {
            const float dx = (float(x) + 0.5f - 16.0f) / 16.0f, dy = (float(y) + 0.5f - 16.0f) / 16.0f;
            // The factor 8 keeps alpha full until the outer eighth of the radius, 2 of 16 texels,
            // then fades it to 0.
            const float coverage = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * 8.0f, 0.0f, 1.0f);
            out[0] = out[1] = out[2] = 255;
            out[3] = Byte(coverage);
        });
    }
    else if (kind == "particle")
    {
        // A soft round spot: white, its alpha falling smoothly from the
        // centre to nothing at the rim, so overlapping particles blend.
        Fill(picture, 64, 64, [](int x, int y, uint8_t* out) {
            const float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 32.0f) / 32.0f;
            const float falloff = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
            out[0] = out[1] = out[2] = 255;
            // Squaring flattens the fade at the rim: half way out, 0.75 becomes 0.5625, byte 143.
            out[3] = Byte(falloff * falloff);
        });
    }
    else
    {
        error = "\"" + kind + "\" is not a generated picture (noise, ramp, ramp-inverted, strip, strip-swapped, edgemask, scratch, disc or particle)";
        return false;
    }
    return true;
}
