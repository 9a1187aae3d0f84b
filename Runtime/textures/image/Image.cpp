/*
 * Copies, clips, clears and rescales uncompressed pixels in main memory, through views that borrow
 * a buffer and images that own one. BlitImage is the common gate: it ignores calls where either
 * side has no pixels, sends filtered scaling between unequal sizes to FilteredResize and hands the
 * rest to BlitImagePixels. FilteredResize picks one working format, converts into it if needed,
 * filters, and converts back through BlitImage. A shape is recorded even when its memory could not
 * be had, so HasPixels, not the width, tells whether an image is usable.
 */
#include "Runtime/textures/image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

// The filtered resize takes its scratch memory from the temporary label and
// keeps stb's functions private to this file.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STBIR_MALLOC(size, context) ((void)(context), AllocateMemory((size), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))
#define STBIR_FREE(pointer, context) ((void)(context), FreeMemory((pointer), kMemTempAlloc))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

bool ImageRef::IsAcceptedFormat(int format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 21) || format == 23 || format == kTexFormatABGR32;
}

ImageRef::ImageRef(int width, int height, int rowBytes, TextureFormat format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Pixels(nullptr)
{
    if (width > 0 && height > 0 && format > 0 && IsAcceptedFormat(format))
        m_Pixels = static_cast<uint8_t*>(pixels);
}

// The view shares this image's pixels and stride, so it must not outlive the buffer.
ImageRef ImageRef::ClipImage(int x, int y, int width, int height) const
{
    ImageRef view;
    view.m_Format = m_Format;
    if (m_Pixels == nullptr)
        return view;
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The far edge is measured from the clamped origin: on an image 8 wide, x -3 with width 5
    // gives columns 0 to 4, not 0 and 1. BlitImageAt therefore trims before it clips. The 64-bit
    // sum keeps a huge width from overflowing.
    const int64_t right = std::min<int64_t>(int64_t(x) + width, m_Width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, m_Height);
    view.m_Width = right - x < 1 ? 0 : int(right - x);
    view.m_Height = bottom - y < 1 ? 0 : int(bottom - y);
    view.m_RowBytes = m_RowBytes;
    view.m_Pixels = m_Pixels + int64_t(y) * m_RowBytes + int64_t(x) * GetBytesPerPixel(m_Format);
    return view;
}

void ImageRef::BlitImageAt(int x, int y, const ImageRef& source)
{
    if (!HasPixels() || !source.HasPixels())
        return;
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    const int64_t right = std::min<int64_t>(m_Width, int64_t(x) + source.m_Width);
    const int64_t bottom = std::min<int64_t>(m_Height, int64_t(y) + source.m_Height);
    if (right <= left || bottom <= top)
        return;
    const int w = int(right - left), h = int(bottom - top);
    // left - x is the number of source columns that hang over the left edge. With x -2, a source 5
    // wide and a target 10 wide, left is 0, right is 3, and source columns 2 to 4 land on columns
    // 0 to 2.
    const ImageRef from = source.ClipImage(int(left - x), int(top - y), w, h);
    ImageRef to = ClipImage(int(left), int(top), w, h);
    to.BlitImage(from, kBlitCopy);
}

void ImageRef::FlipImageY()
{
    if (m_Pixels == nullptr || m_Width == 0 || m_Height < 2)
        return;
    const size_t bytes = size_t(m_Width) * size_t(GetBytesPerPixel(m_Format));
    std::vector<uint8_t> row(bytes);
    // Swaps rows from both ends inward: with 5 rows the pairs are 0 and 4, 1 and 3, and row 2
    // stays.
    for (int y = 0; y < m_Height / 2; ++y)
    {
        uint8_t* a = GetRowPtr(y);
        uint8_t* b = GetRowPtr(m_Height - 1 - y);
        std::memcpy(row.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, row.data(), bytes);
    }
}

void ImageRef::ClearImage(ColorRGBA32 color, int channels)
{
    if (IsHalfTextureFormat(m_Format) || IsFloatTextureFormat(m_Format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    switch (m_Format)
    {
        case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 13: case 14: case kTexFormatABGR32: break;
        default: return;
    }
    if (!HasPixels())
        return;
    const PixelFormatLayout& layout = GetPixelFormatLayout(m_Format);
    const uint8_t values[4] = {color.a, color.r, color.g, color.b};
    uint32_t value = 0, mask = 0;
    for (int c = 0; c < 4; ++c)
    {
        const PixelFormatChannel& channel = layout.channels[c];
        if (channel.bits == 0)
            continue;
        // Keeps the top bits of each 8-bit value: 200 in a 5-bit channel becomes 200 >> 3 = 25.
        value |= (uint32_t(values[c]) >> (8 - channel.bits)) << channel.shift;
        const bool alpha = c == kLayoutAlpha;
        if ((alpha && (channels & 2)) || (!alpha && (channels & 1)))
            mask |= channel.mask;
    }
    const int bpp = layout.bytesPerPixel;
    for (int y = 0; y < m_Height; ++y)
    {
        uint8_t* p = GetRowPtr(y);
        for (int x = 0; x < m_Width; ++x, p += bpp)
        {
            // Pixels can be narrower than the word and unaligned, hence memcpy. Bits outside mask
            // go back unchanged, which keeps the channels the caller left out.
            uint32_t pixel = 0;
            std::memcpy(&pixel, p, size_t(bpp));
            pixel = (value & mask) | (pixel & ~mask);
            std::memcpy(p, &pixel, size_t(bpp));
        }
    }
}

void ImageRef::UnpackNormalMap()
{
    if (!HasPixels() || GetBytesPerPixel(m_Format) != 4)
        return;
    uint8_t* p = m_Pixels;
    const int64_t count = int64_t(m_Width) * m_Height;
    for (int64_t i = 0; i < count; ++i, p += 4)
    {
        // Bytes map from 0..255 to -1..1, and z follows from unit length. With p[3] 255 and p[1]
        // 128, x is 1 and y about 0.004; the radicand falls just below zero and z becomes 0.
        const float x = float(p[3]) / 255.0f * 2.0f - 1.0f;
        const float y = float(p[1]) / 255.0f * 2.0f - 1.0f;
        const float root = std::sqrt(1.0f - x * x - y * y) * 255.0f;
        // A negative radicand gives NaN, which fails the test and lands on 0.
        uint32_t z = root > 0.0f ? (root > 255.0f ? 255u : uint32_t(root)) : 0u;
        // x must leave byte 3 before that byte is set to 255; y already sits in byte 1.
        p[0] = p[3];
        p[2] = uint8_t(z);
        p[3] = 255;
    }
}

// ---- the filtered resize -----------------------------------------------------

namespace
{
struct ResizeFormat
{
    stbir_datatype datatype;
    int channels;
    int alphaChannel;
};

bool ResizeFormatOf(int format, ResizeFormat& out)
{
    switch (format)
    {
        case 1: out = {STBIR_TYPE_UINT8, 1, STBIR_ALPHA_CHANNEL_NONE}; return true;
        case 3: case 8: out = {STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE}; return true;
        case 4: case 14: out = {STBIR_TYPE_UINT8, 4, 3}; return true;
        case 5: out = {STBIR_TYPE_UINT8, 4, 0}; return true;
        case 23: out = {STBIR_TYPE_FLOAT, 3, STBIR_ALPHA_CHANNEL_NONE}; return true;
        case 6: out = {STBIR_TYPE_FLOAT, 4, 0}; return true;
        case 20: out = {STBIR_TYPE_FLOAT, 4, 3}; return true;
        default: return false;
    }
}

// stb's Mitchell kernel lifted and rescaled so that it never goes negative.
double NonNegativeMitchell(double x)
{
    x = std::fabs(x);
    double m;
    if (x < 1.0)
        m = (21.0 * x * x * x - 36.0 * x * x + 16.0) / 18.0;
    else if (x < 2.0)
        m = (-7.0 * x * x * x + 36.0 * x * x - 60.0 * x + 32.0) / 18.0;
    else
        return 0.0;
    // The lift of 2/27 over a support 4 wide adds 8/27 to the kernel's area of 1, giving 35/27;
    // the factor 27/35 brings it back to 1. The lowest point, -0.036 near x = 1.43, ends up at
    // about 0.029, and x = 0 gives 26/35.
    return (m + 2.0 / 27.0) * 27.0 / 35.0;
}

// At distances 0 and 1 this gives 4/6 and 1/6, so it smooths rather than interpolates: an axis
// whose size does not change is still blended 1/6, 4/6, 1/6 with its neighbours.
double CubicBSpline(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (4.0 + x * x * (3.0 * x - 6.0)) / 6.0;
    if (x < 2.0)
        return (8.0 + x * (-12.0 + x * (6.0 - x))) / 6.0;
    return 0.0;
}

// The weights of one output position along one axis: source indices
// (clamped to the edge) and their normalised weights.
struct AxisWeights
{
    std::vector<int> first;
    std::vector<int> count;
    // Runs parallel to weight. An index may repeat for one output, because positions beyond the
    // image are clamped onto the edge pixel.
    std::vector<int> index;
    std::vector<double> weight;
};

// Shrinking widens the kernel by 1 / scale so that no source pixel is skipped. From 4 to 2, scale
// is 0.5 and radius 4; output 0 is centred on 1.0 and scans -3 to 5, where 5 weighs nothing and is
// dropped. Positions -3 to 0 land on pixel 0, and 3 and 4 on pixel 3. Both sizes must be positive.
void BuildAxis(int sourceSize, int destinationSize, AxisWeights& axis)
{
    const double scale = double(destinationSize) / double(sourceSize);
    const bool down = destinationSize < sourceSize;
    const double radius = down ? 2.0 / scale : 2.0;
    for (int o = 0; o < destinationSize; ++o)
    {
        const double center = (double(o) + 0.5) / scale;
        const int low = int(std::floor(center - radius));
        const int high = int(std::ceil(center + radius));
        axis.first.push_back(int(axis.index.size()));
        double total = 0.0;
        const size_t start = axis.weight.size();
        for (int i = low; i <= high; ++i)
        {
            const double distance = double(i) + 0.5 - center;
            const double w = down ? NonNegativeMitchell(distance * scale) : CubicBSpline(distance);
            if (w == 0.0)
                continue;
            axis.index.push_back(std::clamp(i, 0, sourceSize - 1));
            axis.weight.push_back(w);
            total += w;
        }
        // Weights are scaled to sum to 1, so a flat area keeps its value; in the 4 to 2 case they
        // add up to about 2 before this.
        if (total != 0.0)
            for (size_t k = start; k < axis.weight.size(); ++k)
                axis.weight[k] /= total;
        axis.count.push_back(int(axis.weight.size() - start));
    }
}

// Float images: separable, horizontal pass into a double-precision row
// buffer, then vertical.
void ResizeFloat(const ImageRef& source, ImageRef& destination, int channels)
{
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    AxisWeights horizontal, vertical;
    BuildAxis(sw, dw, horizontal);
    BuildAxis(sh, dh, vertical);
    // Every source row is resized in width first, because the vertical pass may need several of
    // them for one output row. Values stay double until the final cast, so rounding to float
    // happens once.
    std::vector<double> rows(size_t(sh) * size_t(dw) * size_t(channels));
    for (int y = 0; y < sh; ++y)
    {
        const float* in = reinterpret_cast<const float*>(source.GetRowPtr(y));
        double* out = &rows[size_t(y) * size_t(dw) * size_t(channels)];
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < channels; ++c)
            {
                double sum = 0.0;
                for (int k = 0; k < horizontal.count[size_t(x)]; ++k)
                {
                    const size_t entry = size_t(horizontal.first[size_t(x)] + k);
                    sum += horizontal.weight[entry] * in[size_t(horizontal.index[entry]) * size_t(channels) + size_t(c)];
                }
                out[size_t(x) * size_t(channels) + size_t(c)] = sum;
            }
    }
    for (int y = 0; y < dh; ++y)
    {
        float* out = reinterpret_cast<float*>(destination.GetRowPtr(y));
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < channels; ++c)
            {
                double sum = 0.0;
                for (int k = 0; k < vertical.count[size_t(y)]; ++k)
                {
                    const size_t entry = size_t(vertical.first[size_t(y)] + k);
                    sum += vertical.weight[entry] * rows[(size_t(vertical.index[entry]) * size_t(dw) + size_t(x)) * size_t(channels) + size_t(c)];
                }
                out[size_t(x) * size_t(channels) + size_t(c)] = float(sum);
            }
    }
}

void Resize(const ImageRef& source, ImageRef& destination, int workingFormat)
{
    ResizeFormat format;
    if (!ResizeFormatOf(workingFormat, format))
        return;
    if (format.datatype == STBIR_TYPE_FLOAT)
    {
        ResizeFloat(source, destination, format.channels);
        return;
    }
    const stbir_filter horizontal = destination.GetWidth() < source.GetWidth() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_filter vertical = destination.GetHeight() < source.GetHeight() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    // The premultiplied flag keeps stb from weighting colour by alpha, and the linear colour space
    // keeps it from applying a gamma curve, so channels are filtered independently, as in
    // ResizeFloat.
    stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), destination.GetImageData(),
                 destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(), format.datatype, format.channels,
                 format.alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
                 STBIR_COLORSPACE_LINEAR, nullptr);
}

// The position in kOrder decides when both formats qualify: 3 to 4 works in 3, so the conversion
// comes after. The destination's format is passed over when it would lose the source's alpha
// before filtering: 5 to 3 works in 5.
int ChooseResizeFormat(int sourceFormat, int destinationFormat)
{
    static const int kOrder[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};
    const bool destinationMayServe = !HasAlphaTextureFormat(sourceFormat) || HasAlphaTextureFormat(destinationFormat);
    for (int candidate : kOrder)
        if (candidate == sourceFormat || (candidate == destinationFormat && destinationMayServe))
            return candidate;
    // Reached when the source is not in kOrder and the destination is not either or was passed
    // over. For example, 13 to 7 works in 4, with a conversion on both sides.
    if (sourceFormat == 2 || destinationFormat == 2)
        return 5;
    if (sourceFormat == 13 || destinationFormat == 13)
        return 4;
    if (sourceFormat == 7 || destinationFormat == 7)
        return 3;
    return 0;
}

void FilteredResize(const ImageRef& source, ImageRef& destination)
{
    const int w = ChooseResizeFormat(source.GetFormat(), destination.GetFormat());
    if (w == 0)
        return;
    const bool sourceIsW = source.GetFormat() == w;
    const bool destinationIsW = destination.GetFormat() == w;
    if (sourceIsW && destinationIsW)
    {
        Resize(source, destination, w);
        return;
    }
    Image converted;
    const ImageRef* from = &source;
    if (!sourceIsW)
    {
        converted.SetImage(source.GetWidth(), source.GetHeight(), w, true);
        if (!converted.HasPixels())
            return;
        converted.BlitImage(source, kBlitCopy);
        from = &converted;
    }
    if (destinationIsW)
    {
        Resize(*from, destination, w);
        return;
    }
    Image resized(destination.GetWidth(), destination.GetHeight(), w);
    if (!resized.HasPixels())
        return;
    Resize(*from, resized, w);
    destination.BlitImage(resized, kBlitCopy);
}
} // namespace

void ImageRef::BlitImage(const ImageRef& source, BlitMode mode)
{
    if (!HasPixels() || !source.HasPixels())
        return;
    const bool sameSize = source.m_Width == m_Width && source.m_Height == m_Height;
    // Equal sizes skip the filter, which would blur the picture even at scale 1; the mode is then
    // passed on as a plain copy.
    if (mode == kBlitFilteredResize && !sameSize)
    {
        FilteredResize(source, *this);
        return;
    }
    BlitImagePixels(source, *this, mode == kBlitFilteredResize ? kBlitCopy : mode);
}

// ---- Image -------------------------------------------------------------------

uint64_t Image::BufferSizeFor(int width, int height, TextureFormat format, uint64_t spare)
{
    if (width <= 0 || height <= 0 || !IsAcceptedFormat(format))
        return 0;
    const uint64_t rowBytes = uint64_t(width) * uint64_t(GetBytesPerPixel(format));
    // Row strides are 32-bit.
    if (rowBytes > uint64_t(INT32_MAX))
        return 0;
    return rowBytes * uint64_t(height) + spare;
}

uint8_t* Image::AllocatePixels(uint64_t size)
{
    if (size == 0 || size > (uint64_t(1) << 40))
        return nullptr;
    return static_cast<uint8_t*>(AllocateMemory(size_t(size), 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void Image::FreePixels()
{
    if (m_Pixels != nullptr)
        FreeMemory(m_Pixels, kMemNewDelete);
    m_Pixels = nullptr;
}

Image::Image(int width, int height, TextureFormat format)
{
    SetImage(width, height, format, true);
}

Image::~Image()
{
    FreePixels();
}

void Image::SetImage(int width, int height, TextureFormat format, bool exactSize)
{
    // Measured from the current shape, not from what was allocated: after shrinking from 64 x 64
    // to 32 x 32 in a kept buffer, going back to 64 x 64 allocates again.
    const uint64_t oldSize = m_Pixels != nullptr ? uint64_t(m_RowBytes) * uint64_t(m_Height) + uint64_t(GetBytesPerPixel(m_Format)) : 0;
    const uint64_t newSize = BufferSizeFor(width, height, format, uint64_t(GetBytesPerPixel(format)));
    const bool keep = m_Pixels != nullptr && newSize != 0 && (exactSize ? oldSize == newSize : oldSize >= newSize);
    if (!keep)
    {
        FreePixels();
        const uint64_t allocation = BufferSizeFor(width, height, format, 16);
        if (allocation != 0)
        {
            m_Pixels = AllocatePixels(allocation);
            // Only the 16 spare bytes are zeroed; do not rely on the pixels of a new buffer until
            // they are written.
            if (m_Pixels != nullptr)
                std::memset(m_Pixels + allocation - 16, 0, 16);
        }
    }
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = newSize != 0 ? width * GetBytesPerPixel(format) : 0;
    if (newSize == 0)
        FreePixels();
}

void Image::CopyFrom(const ImageRef& source, bool exactSize)
{
    if (&source == this)
        return;
    // May free the old buffer, so source must not be a view into this image.
    SetImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    BlitImage(source, kBlitCopy);
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    Image reshaped(width, height, format);
    reshaped.BlitImage(*this, mode);
    // The old pixels go only after the blit has read them. If the new buffer could not be had, the
    // image ends with the new shape and no pixels.
    FreePixels();
    m_Pixels = reshaped.m_Pixels;
    m_Width = reshaped.m_Width;
    m_Height = reshaped.m_Height;
    m_Format = reshaped.m_Format;
    m_RowBytes = reshaped.m_RowBytes;
    // Ownership has moved to this image; without this, the destructor of reshaped would free the
    // buffer in use.
    reshaped.m_Pixels = nullptr;
}
