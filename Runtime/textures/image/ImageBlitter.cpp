// Copies pixels between images: plain row copies, conversions between pixel
// layouts (through ARGB32 for the packed layouts, through four floats for the
// float and half layouts), and point or bilinear scaling on 16.16 fixed-point
// positions, one row at a time.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/textures/image/Image.h"

namespace
{
// A number may join this list only if its pixel takes at most four bytes, because ReadPixelWord
// and WritePixelWord move it through one 32-bit local.
bool IsPackedFormat(int format)
{
    switch (format)
    {
        case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 13: case 14: case kTexFormatABGR32: return true;
        default: return false;
    }
}

// These formats store whole floats or halves, and their layouts are read differently:
// FloatFamilyToRGBA and RGBAToFloatFamily take a channel's shift as a component index, not as a
// bit position.
bool IsFloatFamily(int format)
{
    switch (format)
    {
        case 18: case 19: case 23: case 20: case 6: case 15: case 16: case 17: return true;
        default: return false;
    }
}

inline uint32_t ReadPixelWord(const uint8_t* p, int bytes)
{
    // Starting from zero matters for pixels of one to three bytes: memcpy fills only the first
    // bytes of v, and the rest must not add stray bits to the masks applied later.
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

inline void WritePixelWord(uint8_t* p, uint32_t v, int bytes)
{
    // The first bytes of v in memory are written, which on a little-endian machine are its low
    // bits, so memcpy also copes with 16-bit pixels at odd addresses.
    std::memcpy(p, &v, size_t(bytes));
}

// Repeats the high bits in the low ones so that full scale stays full scale: a 5-bit 31 becomes
// 248 | 7 = 255 and 16 becomes 128 | 4 = 132. Widths without a case are only masked to a byte, not
// scaled.
inline uint32_t WidenTo8(uint32_t v, uint32_t bits)
{
    switch (bits)
    {
        case 4: return v * 17;
        case 5: return (v << 3) | (v >> 2);
        case 6: return (v << 2) | (v >> 4);
        default: return v & 0xFF;
    }
}

// Bytes a, r, g, b.
void PackedToARGB32(int format, const uint8_t* source, uint8_t* destination, int count)
{
    const PixelFormatLayout& layout = GetPixelFormatLayout(format);
    const int bpp = layout.bytesPerPixel;
    if (format == kTexFormatARGB32)
    {
        std::memcpy(destination, source, size_t(count) * 4);
        return;
    }
    for (int i = 0; i < count; ++i, source += bpp, destination += 4)
    {
        const uint32_t pixel = ReadPixelWord(source, bpp);
        for (int c = 0; c < 4; ++c)
        {
            // The layout's channels are indexed in the order alpha, red, green, blue, the same as
            // the output bytes, so c serves for both.
            const PixelFormatChannel& channel = layout.channels[c];
            // A missing alpha reads as opaque and a missing colour as black, unlike
            // FloatFamilyToRGBA, which fills every gap with 1.
            if (channel.bits == 0)
                destination[c] = c == kLayoutAlpha ? 255 : 0;
            else
                destination[c] = uint8_t(WidenTo8((pixel & channel.mask) >> channel.shift, channel.bits));
        }
    }
}

// The reverse of PackedToARGB32. Low bits are cut, not rounded, which exactly undoes WidenTo8: a
// 5-bit 16 widened to 132 comes back as 132 >> 3 = 16.
void ARGB32ToPacked(int format, const uint8_t* source, uint8_t* destination, int count)
{
    const PixelFormatLayout& layout = GetPixelFormatLayout(format);
    const int bpp = layout.bytesPerPixel;
    if (format == kTexFormatARGB32)
    {
        std::memcpy(destination, source, size_t(count) * 4);
        return;
    }
    // Four 8-bit channels are a byte reordering; the two orders uploads
    // meet most (r, g, b, a and b, g, r, a) run as whole-word operations.
    bool bytewise = bpp == 4;
    int at[4] = {};
    for (int c = 0; c < 4 && bytewise; ++c)
    {
        // The loop stops at the first channel that is not a full byte on a byte boundary, so the
        // values in at are complete only while bytewise is still true.
        bytewise = layout.channels[c].bits == 8 && layout.channels[c].shift % 8 == 0;
        at[c] = layout.channels[c].shift / 8;
    }
    // The word tricks below rely on byte 0 being the lowest byte of the word; on a big-endian
    // machine the general loop does the work.
    if (bytewise && std::endian::native == std::endian::little)
    {
        if (at[0] == 3 && at[1] == 0 && at[2] == 1 && at[3] == 2)
        {
            for (int i = 0; i < count; ++i)
            {
                uint32_t v;
                std::memcpy(&v, source + size_t(i) * 4, 4);
                // Rotates a, r, g, b into r, g, b, a. Bytes 10 20 30 40 (hex) load as 0x40302010,
                // become 0x00403020 | 0x10000000 = 0x10403020, and are stored as 20 30 40 10.
                v = (v >> 8) | (v << 24);
                std::memcpy(destination + size_t(i) * 4, &v, 4);
            }
            return;
        }
        if (at[0] == 3 && at[1] == 2 && at[2] == 1 && at[3] == 0)
        {
            for (int i = 0; i < count; ++i)
            {
                uint32_t v;
                std::memcpy(&v, source + size_t(i) * 4, 4);
                // Reversing the four bytes turns a, r, g, b into b, g, r, a.
                v = __builtin_bswap32(v);
                std::memcpy(destination + size_t(i) * 4, &v, 4);
            }
            return;
        }
    }
    for (int i = 0; i < count; ++i, source += 4, destination += bpp)
    {
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c)
        {
            const PixelFormatChannel& channel = layout.channels[c];
            // Channels the format lacks are dropped. A value of 200 for a 5-bit channel at shift
            // 11 becomes 200 >> 3 = 25, then 25 << 11; a channel wider than 8 bits would make the
            // shift count negative.
            if (channel.bits != 0)
                pixel |= (uint32_t(source[c]) >> (8 - channel.bits)) << channel.shift;
        }
        WritePixelWord(destination, pixel, bpp);
    }
}

// Four floats r, g, b, a; channels the format lacks read as 1.
void FloatFamilyToRGBA(int format, const uint8_t* source, float* destination, int count)
{
    const PixelFormatLayout& layout = GetPixelFormatLayout(format);
    const int bpp = layout.bytesPerPixel;
    // The layout lists alpha first while the floats run r, g, b, a, so this table maps each output
    // position to its layout channel.
    static const int kOrder[4] = {kLayoutRed, kLayoutGreen, kLayoutBlue, kLayoutAlpha};
    for (int i = 0; i < count; ++i, source += bpp, destination += 4)
    {
        for (int c = 0; c < 4; ++c)
        {
            const PixelFormatChannel& channel = layout.channels[kOrder[c]];
            if (channel.bits == 0)
            {
                destination[c] = 1.0f;
                continue;
            }
            if (layout.isHalf)
            {
                uint16_t h;
                // The shift counts components here: shift 3 means byte offset 6 in a half layout
                // and 12 in a float layout.
                std::memcpy(&h, source + channel.shift * 2, 2);
                destination[c] = HalfToFloat(h);
            }
            else
            {
                std::memcpy(&destination[c], source + channel.shift * 4, 4);
            }
        }
    }
}

// Stores the values without clamping, so numbers below 0 or above 1 survive between two float
// layouts. A channel the format lacks is skipped and its input value is lost.
void RGBAToFloatFamily(int format, const float* source, uint8_t* destination, int count)
{
    const PixelFormatLayout& layout = GetPixelFormatLayout(format);
    const int bpp = layout.bytesPerPixel;
    static const int kOrder[4] = {kLayoutRed, kLayoutGreen, kLayoutBlue, kLayoutAlpha};
    for (int i = 0; i < count; ++i, source += 4, destination += bpp)
    {
        for (int c = 0; c < 4; ++c)
        {
            const PixelFormatChannel& channel = layout.channels[kOrder[c]];
            if (channel.bits == 0)
                continue;
            if (layout.isHalf)
            {
                const uint16_t h = FloatToHalf(source[c]);
                std::memcpy(destination + channel.shift * 2, &h, 2);
            }
            else
            {
                std::memcpy(destination + channel.shift * 4, &source[c], 4);
            }
        }
    }
}

// Multiplies by about 1 / 255, so byte 51 becomes about 0.2, and moves alpha from the first byte
// to the last float.
void ARGB32ToRGBA(const uint8_t* source, float* destination, int count)
{
    for (int i = 0; i < count; ++i, source += 4, destination += 4)
    {
        destination[0] = float(source[1]) * 0.003921569f;
        destination[1] = float(source[2]) * 0.003921569f;
        destination[2] = float(source[3]) * 0.003921569f;
        destination[3] = float(source[0]) * 0.003921569f;
    }
}

inline uint8_t UnitToByte(float v)
{
    // The test is written so that NaN fails v >= 0 and becomes 0. Clamping must come before the
    // cast, since converting an out-of-range float to an integer is undefined.
    const float clamped = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    // Adding a half rounds to the nearest byte: 0.5 gives 128.0 and so 128, while 1.0 gives 255.5,
    // which the cast cuts to 255.
    return uint8_t(clamped * 255.0f + 0.5f);
}

void RGBAToARGB32(const float* source, uint8_t* destination, int count)
{
    for (int i = 0; i < count; ++i, source += 4, destination += 4)
    {
        destination[0] = UnitToByte(source[3]);
        destination[1] = UnitToByte(source[0]);
        destination[2] = UnitToByte(source[1]);
        destination[3] = UnitToByte(source[2]);
    }
}

// One row of count pixels from one layout to another, through ARGB32 or four
// floats; false when no conversion exists between the two.
class RowConverter
{
public:
    RowConverter(int from, int to) : m_From(from), m_To(to) {}

    // Must be asked before Convert, which does no check of its own and would send an unknown
    // format down the packed path. Equal formats pass even when neither list has them, because
    // they need only a byte copy.
    bool IsSupported() const
    {
        if (m_From == m_To)
            return true;
        const bool fromKnown = IsPackedFormat(m_From) || IsFloatFamily(m_From);
        const bool toKnown = IsPackedFormat(m_To) || IsFloatFamily(m_To);
        return fromKnown && toKnown;
    }

    // The two rows must not overlap. The cheapest route is tried first: a plain copy, then floats
    // if either end needs them, then one packed pass if an end is already ARGB32, and two passes
    // otherwise.
    void Convert(const uint8_t* source, uint8_t* destination, int count)
    {
        if (m_From == m_To)
        {
            std::memcpy(destination, source, size_t(count) * size_t(GetBytesPerPixel(m_From)));
            return;
        }
        const bool fromFloat = IsFloatFamily(m_From), toFloat = IsFloatFamily(m_To);
        if (fromFloat || toFloat)
        {
            // The vector keeps its storage between calls, so converting many rows of one width
            // allocates only on the first.
            m_Floats.resize(size_t(count) * 4);
            if (fromFloat)
                FloatFamilyToRGBA(m_From, source, m_Floats.data(), count);
            else
            {
                m_Bytes.assign(size_t(count + 1) * 4, 0);
                PackedToARGB32(m_From, source, m_Bytes.data(), count);
                ARGB32ToRGBA(m_Bytes.data(), m_Floats.data(), count);
            }
            if (toFloat)
                RGBAToFloatFamily(m_To, m_Floats.data(), destination, count);
            else
            {
                // m_Bytes can be reused here without losing anything: this branch runs only when
                // the source was a float format, and then the fill above did not happen.
                m_Bytes.assign(size_t(count + 1) * 4, 0);
                RGBAToARGB32(m_Floats.data(), m_Bytes.data(), count);
                ARGB32ToPacked(m_To, m_Bytes.data(), destination, count);
            }
            return;
        }
        if (m_From == kTexFormatARGB32)
        {
            ARGB32ToPacked(m_To, source, destination, count);
            return;
        }
        if (m_To == kTexFormatARGB32)
        {
            PackedToARGB32(m_From, source, destination, count);
            return;
        }
        // Neither end is ARGB32, so the row is unpacked into m_Bytes and packed again from there.
        m_Bytes.assign(size_t(count + 1) * 4, 0);
        PackedToARGB32(m_From, source, m_Bytes.data(), count);
        ARGB32ToPacked(m_To, m_Bytes.data(), destination, count);
    }

private:
    int m_From, m_To;
    // Scratch rows rewritten by Convert, so one converter must not be used by two threads at once.
    std::vector<uint8_t> m_Bytes;
    std::vector<float> m_Floats;
};

// Converts the area both images share, counted from row 0 and column 0; the rest of a larger
// destination keeps its pixels. An unsupported pair returns without touching the destination.
void ConvertRows(const ImageRef& source, ImageRef& destination)
{
    RowConverter converter(source.GetFormat(), destination.GetFormat());
    if (!converter.IsSupported())
        return;
    const int width = std::min(source.GetWidth(), destination.GetWidth());
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    for (int y = 0; y < height; ++y)
        converter.Convert(source.GetRowPtr(y), destination.GetRowPtr(y), width);
}

// 16.16 positions along one axis.
struct Steps
{
    uint64_t start;
    uint64_t step;
};

// Both sizes must be at least 1, as the destination size is a divisor. Position i on the axis is
// start + i * step, with the pixel index in the bits above 16 and the fraction in the low 16.
Steps ComputeSteps(int sourceSize, int destinationSize, BlitMode mode)
{
    const uint64_t s = uint64_t(sourceSize), d = uint64_t(destinationSize);
    if (mode == kBlitPointScale)
    {
        const uint64_t step = (s << 16) / d;
        // Starting half a step in samples the middle of each destination pixel. From 2 to 4 pixels
        // the step is 32768 and the positions are 0.25, 0.75, 1.25 and 1.75, so the pixels taken
        // are 0, 0, 1, 1.
        return {step >> 1, step};
    }
    if (d < s)
    {
        const uint64_t step = (s << 16) / d;
        // Taking off half a source pixel centres the blend. From 4 to 2 pixels the positions are
        // 0.5 and 2.5, which mix pixels 0 with 1 and 2 with 3. As d < s, the step is at least
        // 65536 and the unsigned subtraction cannot wrap.
        return {(step >> 1) - 32768, step};
    }
    // Enlarging pins the first and last pixels of both images together. From 2 to 4 pixels the
    // step is 65536 / 3 = 21845, so the last position is 65535, a hair before pixel 1. The divisor
    // is kept from becoming zero for a single pixel.
    const uint64_t divisor = d > 1 ? d - 1 : 1;
    return {0, ((s << 16) - 65536) / divisor};
}

int ChooseWorkingFormat(int source, int destination, BlitMode mode, int sourceWidth, int destinationWidth)
{
    if (source == destination)
        return source;
    // Point scaling converts whichever row is narrower: when shrinking it works in the source
    // format and converts the output row, otherwise it converts the source row first.
    if (mode == kBlitPointScale)
        return destinationWidth < sourceWidth ? source : destination;
    // Order of preference when the formats differ: the first entry equal to either one wins. The
    // table holds every number IsPackedFormat accepts, so for two packed formats the result is one
    // of them and each row needs conversion on one side only. Keep the two lists in step.
    static const int kOrder[] = {5, kTexFormatABGR32, 14, 4, 3, 8, 7, 2, 13, 1};
    for (int candidate : kOrder)
        if (candidate == source || candidate == destination)
            return candidate;
    return 5;
}

// The fraction f runs from 0 to 255 and the weights add up to 256, so equal inputs come back
// unchanged. The result is cut: 0 and 255 at f = 255 give 65025 >> 8 = 254.
inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t f)
{
    return (a * (256 - f) + b * f) >> 8;
}

// One destination row of working-format pixels from two source rows.
void FilterRowPacked(int format, BlitMode mode, const uint8_t* row0, const uint8_t* row1, uint32_t fy, uint8_t* out, int sourceWidth,
                     int destinationWidth, Steps xs)
{
    const int bpp = GetBytesPerPixel(format);
    for (int j = 0; j < destinationWidth; ++j)
    {
        const uint64_t x = xs.start + uint64_t(j) * xs.step;
        // Clamping to the last pixel keeps the read inside the row whatever the position adds up
        // to.
        const int p = int(std::min<uint64_t>(x >> 16, uint64_t(sourceWidth - 1)));
        uint8_t* o = out + size_t(j) * size_t(bpp);
        if (mode == kBlitPointScale)
        {
            std::memcpy(o, row0 + size_t(p) * size_t(bpp), size_t(bpp));
            continue;
        }
        // At the right edge the last pixel serves as its own neighbour, so nothing is read past
        // the row.
        const int q = p + 1 < sourceWidth ? p + 1 : p;
        const uint8_t* a0 = row0 + size_t(p) * size_t(bpp);
        const uint8_t* b0 = row0 + size_t(q) * size_t(bpp);
        const uint8_t* a1 = row1 + size_t(p) * size_t(bpp);
        const uint8_t* b1 = row1 + size_t(q) * size_t(bpp);
        if (format == kTexFormatRGB565)
        {
            // Five bits of fraction are enough for fields of five and six bits, so the weights add
            // up to 32. A position halfway between pixels gives fx = 16.
            const uint32_t fx = uint32_t(x >> 11) & 31, a = fy >> 11;
            const uint32_t w00 = ReadPixelWord(a0, 2), w01 = ReadPixelWord(b0, 2), w10 = ReadPixelWord(a1, 2), w11 = ReadPixelWord(b1, 2);
            static const uint32_t kShift[3] = {11, 5, 0};
            static const uint32_t kMask[3] = {31, 63, 31};
            uint32_t result = 0;
            for (int c = 0; c < 3; ++c)
            {
                auto field = [&](uint32_t w) { return (w >> kShift[c]) & kMask[c]; };
                // Blends along the upper row, then h1 along the lower one, and the next line mixes
                // the two by a. Fields 10 and 20 at fx = 16 give (160 + 320) >> 5 = 15.
                const uint32_t h0 = (field(w00) * (32 - fx) + field(w01) * fx) >> 5;
                const uint32_t h1 = (field(w10) * (32 - fx) + field(w11) * fx) >> 5;
                result |= (((h0 * (32 - a) + h1 * a) >> 5) & kMask[c]) << kShift[c];
            }
            WritePixelWord(o, result, 2);
        }
        else if (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444)
        {
            // Both layouts are four 4-bit fields treated alike, so it does not matter here which
            // one is alpha. The fraction keeps four bits: fields 3 and 12 at fx = 8 give (24 + 96)
            // >> 4 = 7.
            const uint32_t fx = uint32_t(x >> 12) & 15, a = fy >> 12;
            const uint32_t w00 = ReadPixelWord(a0, 2), w01 = ReadPixelWord(b0, 2), w10 = ReadPixelWord(a1, 2), w11 = ReadPixelWord(b1, 2);
            uint32_t result = 0;
            for (uint32_t shift = 0; shift < 16; shift += 4)
            {
                auto nibble = [&](uint32_t w) { return (w >> shift) & 15; };
                const uint32_t h0 = (nibble(w00) * (16 - fx) + nibble(w01) * fx) >> 4;
                const uint32_t h1 = (nibble(w10) * (16 - fx) + nibble(w11) * fx) >> 4;
                result |= (((h0 * (16 - a) + h1 * a) >> 4) & 15) << shift;
            }
            WritePixelWord(o, result, 2);
        }
        else
        {
            // Every byte is blended as a channel of its own, so a working format whose channels do
            // not fill whole bytes needs its own branch above.
            const uint32_t fx = uint32_t(x >> 8) & 255, a = fy >> 8;
            for (int c = 0; c < bpp; ++c)
            {
                const uint32_t h0 = Lerp8(a0[c], b0[c], fx);
                const uint32_t h1 = Lerp8(a1[c], b1[c], fx);
                o[c] = uint8_t(Lerp8(h0, h1, a));
            }
        }
    }
}

void ScalePacked(const ImageRef& source, ImageRef& destination, BlitMode mode)
{
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    const int w = ChooseWorkingFormat(source.GetFormat(), destination.GetFormat(), mode, sw, dw);
    const int bpp = GetBytesPerPixel(w);
    RowConverter toWorking(source.GetFormat(), w);
    RowConverter toDestination(w, destination.GetFormat());
    if (!toWorking.IsSupported() || !toDestination.IsSupported())
        return;
    const Steps xs = ComputeSteps(sw, dw, mode);
    const Steps ys = ComputeSteps(sh, dh, mode);
    const bool convertSource = source.GetFormat() != w;
    const bool convertDestination = destination.GetFormat() != w;
    // One size fits both uses, a converted source row of sw pixels and an output row of dw pixels,
    // each in the working format.
    const size_t rowSize = size_t(std::max(sw, dw) + 1) * size_t(bpp);
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(convertSource ? rowSize : 0), std::vector<uint8_t>(convertSource ? rowSize : 0)};
    int held[2] = {-1, -1};
    std::vector<uint8_t> outRow(convertDestination ? rowSize : 0);

    // Keeps the last two converted rows, because neighbouring output rows often need the same
    // source rows. Converting row0 + 1 must not overwrite row0, whose pointer is still in use; the
    // choice of victim ensures that.
    auto sourceRow = [&](int row) -> const uint8_t* {
        if (!convertSource)
            return source.GetRowPtr(row);
        for (int b = 0; b < 2; ++b)
            if (held[b] == row)
                return buffers[b].data();
        // Replace the buffer that does not hold the row just before this one.
        const int victim = held[0] == row - 1 ? 1 : 0;
        toWorking.Convert(source.GetRowPtr(row), buffers[victim].data(), sw);
        held[victim] = row;
        return buffers[victim].data();
    };

    for (int i = 0; i < dh; ++i)
    {
        const uint64_t y = ys.start + uint64_t(i) * ys.step;
        const int row0 = int(std::min<uint64_t>(y >> 16, uint64_t(sh - 1)));
        const int row1 = row0 + 1 < sh ? row0 + 1 : row0;
        const uint32_t fy = uint32_t(y & 65535);
        const uint8_t* r0 = sourceRow(row0);
        // Point mode never reads the second row, so it is not converted.
        const uint8_t* r1 = mode == kBlitPointScale ? r0 : sourceRow(row1);
        // When the working format is the destination's own, the filter writes straight into the
        // image and no second pass follows.
        uint8_t* out = convertDestination ? outRow.data() : destination.GetRowPtr(i);
        FilterRowPacked(w, mode, r0, r1, fy, out, sw, dw, xs);
        if (convertDestination)
            toDestination.Convert(outRow.data(), destination.GetRowPtr(i), dw);
    }
}

inline float ReadComponent(const uint8_t* p, int index, bool half)
{
    if (half)
    {
        uint16_t h;
        std::memcpy(&h, p + index * 2, 2);
        return HalfToFloat(h);
    }
    float f;
    std::memcpy(&f, p + index * 4, 4);
    return f;
}

// Bilinear scaling between images of one float or half layout.
void ScaleFloatSameFormat(const ImageRef& source, ImageRef& destination)
{
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    const PixelFormatLayout& layout = GetPixelFormatLayout(source.GetFormat());
    const bool half = layout.isHalf;
    // Components are blended by position, whatever channel they hold, which is enough because both
    // images share one layout. A half layout of 8 bytes has 8 / 2 = 4 of them.
    const int components = layout.bytesPerPixel / (half ? 2 : 4);
    const int bpp = layout.bytesPerPixel;
    const Steps xs = ComputeSteps(sw, dw, kBlitBilinearScale);
    const Steps ys = ComputeSteps(sh, dh, kBlitBilinearScale);
    for (int i = 0; i < dh; ++i)
    {
        const uint64_t y = ys.start + uint64_t(i) * ys.step;
        const int row0 = int(std::min<uint64_t>(y >> 16, uint64_t(sh - 1)));
        const int row1 = std::min(row0 + 1, sh - 1);
        const float wy = float(y & 65535) * (1.0f / 65536.0f);
        const uint8_t* r0 = source.GetRowPtr(row0);
        const uint8_t* r1 = source.GetRowPtr(row1);
        uint8_t* out = destination.GetRowPtr(i);
        for (int j = 0; j < dw; ++j)
        {
            const uint64_t x = xs.start + uint64_t(j) * xs.step;
            const int p = int(std::min<uint64_t>(x >> 16, uint64_t(sw - 1)));
            const int q = p + 1 < sw ? p + 1 : p;
            const float wx = float(x & 65535) * (1.0f / 65536.0f);
            for (int c = 0; c < components; ++c)
            {
                // Weights the four neighbours in floating point: with wx = wy = 0.5 each counts a
                // quarter. Nothing is clamped, so values above 1 survive.
                const float v = (1.0f - wy) * ((1.0f - wx) * ReadComponent(r0 + p * bpp, c, half) + wx * ReadComponent(r0 + q * bpp, c, half)) +
                                wy * ((1.0f - wx) * ReadComponent(r1 + p * bpp, c, half) + wx * ReadComponent(r1 + q * bpp, c, half));
                uint8_t* o = out + size_t(j) * size_t(bpp);
                if (half)
                {
                    const uint16_t h = FloatToHalfTruncated(v);
                    std::memcpy(o + c * 2, &h, 2);
                }
                else
                {
                    std::memcpy(o + c * 4, &v, 4);
                }
            }
        }
    }
}

// Needs at least one float or half format. With a packed format on the other side, scaling is
// always done in the float layout, through a temporary image.
void BlitFloat(const ImageRef& source, ImageRef& destination, bool scale)
{
    const bool sourceFloat = IsFloatFamily(source.GetFormat());
    const bool destinationFloat = IsFloatFamily(destination.GetFormat());
    if (sourceFloat && destinationFloat)
    {
        if (!scale)
            ConvertRows(source, destination);
        else if (source.GetFormat() == destination.GetFormat())
            ScaleFloatSameFormat(source, destination);
        else
            ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    if (!IsPackedFormat(sourceFloat ? destination.GetFormat() : source.GetFormat()))
        return;
    if (!scale)
    {
        ConvertRows(source, destination);
        return;
    }
    if (sourceFloat)
    {
        // Scales first and converts last, so the blend sees the full float values before they are
        // clamped to bytes. If the temporary has no pixels, the destination stays as it was.
        Image scaled(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        if (!scaled.HasPixels())
            return;
        ScaleFloatSameFormat(source, scaled);
        ConvertRows(scaled, destination);
    }
    else
    {
        // Here the conversion comes first, at the source's size, and the scaling then writes
        // directly into the destination.
        Image converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
        if (!converted.HasPixels())
            return;
        ConvertRows(source, converted);
        ScaleFloatSameFormat(converted, destination);
    }
}
} // namespace

void BlitImagePixels(const ImageRef& source, ImageRef& destination, BlitMode mode)
{
    if (!source.HasPixels() || !destination.HasPixels())
        return;
    const bool sizesDiffer = source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight();
    // Equal sizes never go through the scalers, whatever the mode. Without a scaling mode, images
    // of different sizes are copied over their common area.
    const bool scale = sizesDiffer && (mode == kBlitPointScale || mode == kBlitBilinearScale);
    if (source.GetFormat() == destination.GetFormat() && !scale)
    {
        const int width = std::min(source.GetWidth(), destination.GetWidth());
        const int height = std::min(source.GetHeight(), destination.GetHeight());
        const size_t bytes = size_t(width) * size_t(GetBytesPerPixel(source.GetFormat()));
        // Rows are moved as raw bytes, so the format need not be in either list. memmove allows a
        // source row to overlap its destination row, as when an image is copied onto itself.
        for (int y = 0; y < height; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    if (IsFloatFamily(source.GetFormat()) || IsFloatFamily(destination.GetFormat()))
    {
        BlitFloat(source, destination, scale);
        return;
    }
    if (!IsPackedFormat(source.GetFormat()) || !IsPackedFormat(destination.GetFormat()))
        return;
    if (scale)
        ScalePacked(source, destination, mode);
    else
        ConvertRows(source, destination);
}
