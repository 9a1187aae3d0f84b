/*
 * Builds the lower levels of an uncompressed mip chain by halving the level before, and fits
 * block-compressed or partly filled pictures into larger storage. A chain is one buffer with its
 * levels back to back, and each pass reads the level the previous pass wrote, so level 0 must be
 * filled before the call. Slices of a volume are scaled one by one and then averaged in pairs.
 * Buffer sizes are not passed in, so the caller must provide room for everything written.
 */
#include "Runtime/textures/image/ImageMipMap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/textures/image/Image.h"

namespace
{
// Averages other into target in place. memcpy moves each half or float because the byte pointers
// need not be aligned.
void AverageSlices(uint8_t* target, const uint8_t* other, size_t bytes, TextureFormat format)
{
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, target + i, 2);
            std::memcpy(&b, other + i, 2);
            const uint16_t h = FloatToHalfTruncated((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(target + i, &h, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, target + i, 4);
            std::memcpy(&b, other + i, 4);
            const float r = (a + b) * 0.5f;
            std::memcpy(target + i, &r, 4);
        }
    }
    else
    {
        // The sum is taken in 32 bits so it cannot wrap, and the shift rounds down: 254 and 255
        // give 509 >> 1 = 254.
        for (size_t i = 0; i < bytes; ++i)
            target[i] = uint8_t((uint32_t(target[i]) + other[i]) >> 1);
    }
}
} // namespace

void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    CreateMipMapLevels(data, width, height, depth, format, CalculateMipMapCount(width, height, depth));
}

void CreateMipMapLevels(uint8_t* data, int width, int height, int depth, TextureFormat format, int levelCount)
{
    if (width == 0 || height == 0)
    {
        NORVA_LOG_WITH_MODE(Format("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height), kLogModeWarning, 0);
        return;
    }
    const int bpp = GetBytesPerPixel(format);
    const int levels = std::min(levelCount, CalculateMipMapCount(width, height, depth));
    // A single level leaves nothing to build, and without a byte size per pixel no offset could be
    // computed. Unlike a zero size, these cases return without a warning.
    if (levels < 2 || bpp == 0 || width < 0 || height < 0 || depth < 1)
        return;
    int w = width, h = height, d = depth;
    uint8_t* level = data;
    std::vector<uint8_t> scratch;
    for (int l = 0; l < levels - 1; ++l)
    {
        // Each side halves rounding down and stays at 1 once there, so 5 x 3 x 1 becomes 2 x 1 x
        // 1.
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const size_t sliceBytes = size_t(w) * size_t(h) * size_t(bpp);
        // The next level starts behind all d slices: 4 x 4 x 2 at 4 bytes per pixel puts it 128
        // bytes on.
        uint8_t* next = level + sliceBytes * size_t(d);
        const size_t nextSliceBytes = size_t(nw) * size_t(nh) * size_t(bpp);
        if (d < 2)
        {
            ImageRef from(w, h, w * bpp, format, level);
            ImageRef to(nw, nh, nw * bpp, format, next);
            to.BlitImage(from, kBlitBilinearScale);
        }
        else
        {
            scratch.assign(nextSliceBytes + size_t(bpp), 0);
            for (int k = 0; k < nd; ++k)
            {
                // nd is d / 2 in this branch, so 2k + 1 is at most d - 1 and both slices exist.
                ImageRef first(w, h, w * bpp, format, level + sliceBytes * size_t(2 * k));
                ImageRef second(w, h, w * bpp, format, level + sliceBytes * size_t(2 * k + 1));
                ImageRef to(nw, nh, nw * bpp, format, next + nextSliceBytes * size_t(k));
                ImageRef spare(nw, nh, nw * bpp, format, scratch.data());
                to.BlitImage(first, kBlitBilinearScale);
                spare.BlitImage(second, kBlitBilinearScale);
                AverageSlices(next + nextSliceBytes * size_t(k), scratch.data(), nextSliceBytes, format);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
}

void PadCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool zeroFill)
{
    int blockBytes = 16;
    switch (format)
    {
        case 10: case 26: case 34: case 35: case 41: case 42: case 45: case 46: blockBytes = 8; break;
        default: break;
    }
    const int footprint = IsASTCTextureFormat(format) ? GetASTCBlockSize(format) : 4;
    // Partial blocks count as whole ones: with a footprint of 4, a size of 5 takes 2 blocks.
    auto blocks = [footprint](int size) { return size_t((std::max(size, 0) + footprint - 1) / footprint); };
    const size_t sourceRow = blocks(sourceWidth) * size_t(blockBytes);
    const size_t destinationRow = blocks(destinationWidth) * size_t(blockBytes);
    const size_t rows = blocks(sourceHeight);
    // The destination is the larger layout; a narrower one gets what fits.
    const size_t copied = std::min(sourceRow, destinationRow);
    const size_t copiedRows = std::min(rows, blocks(destinationHeight));
    for (size_t r = 0; r < copiedRows; ++r)
    {
        // Rows here are rows of blocks. For 8-byte blocks, widths 5 and 16 give rows of 16 and 32
        // bytes, so 16 are copied and the other 16 cleared if zeroFill is set.
        std::memcpy(destination + r * destinationRow, source + r * sourceRow, copied);
        if (zeroFill)
            std::memset(destination + r * destinationRow + copied, 0, destinationRow - copied);
    }
    if (zeroFill && blocks(destinationHeight) > copiedRows)
        std::memset(destination + copiedRows * destinationRow, 0, (blocks(destinationHeight) - copiedRows) * destinationRow);
}

void ExtendImageEdges(ImageRef& image, int validWidth, int validHeight)
{
    if (!image.HasPixels() || validWidth < 1 || validHeight < 1)
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    const size_t bpp = size_t(GetBytesPerPixel(image.GetFormat()));
    // Columns come before rows: the last valid row is copied downwards whole, so its right part
    // must already be extended.
    for (int y = 0; y < validHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + size_t(validWidth - 1) * bpp;
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * bpp, edge, bpp);
    }
    const uint8_t* last = image.GetRowPtr(validHeight - 1);
    for (int y = validHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), last, size_t(width) * bpp);
}
