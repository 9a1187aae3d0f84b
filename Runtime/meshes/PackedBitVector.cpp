/*
 * Packs floats, integers and quaternions into strings of bits and unpacks them again. Floats
 * become steps between the smallest and largest value, integers take the width of the largest one,
 * and a quaternion takes 32 bits. Packing replaces what the vector held: it sets the item count
 * and widths, fills the bytes with zeros and then appends through BitWriter. Unpacking asks
 * HoldsItems first, because BitReader does not look for the end of the bytes, and returns false
 * with the destination untouched if they are too few. The Transfer methods store only the fields
 * that their kind of vector needs.
 */
#include "Runtime/meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/serialize/transfer/TransferImplementation.h"

namespace
{
// Writes items of b bits one after another, least significant bit first.
class BitWriter
{
public:
    // The bytes must be zero beforehand and long enough for everything written; Write neither
    // clears nor checks them.
    explicit BitWriter(uint8_t* bytes) : m_Bytes(bytes), m_Bit(0) {}
    // Splits a value at byte borders. Writing 5 in 3 bits makes the first byte 0x05; writing 0x2A7
    // in 10 bits then puts its low 5 bits (7) above them, giving 0x3D, and its high 5 bits (0x15)
    // into the next byte.
    void Write(uint32_t value, uint32_t bits)
    {
        uint32_t written = 0;
        while (written < bits)
        {
            const uint32_t inByte = uint32_t(m_Bit & 7);
            const uint32_t n = std::min(8u - inByte, bits - written);
            const uint32_t part = (value >> written) & ((1u << n) - 1u);
            m_Bytes[m_Bit >> 3] = uint8_t(m_Bytes[m_Bit >> 3] | (part << inByte));
            m_Bit += n;
            written += n;
        }
    }

private:
    uint8_t* m_Bytes;
    // Counted in 64 bits, since a 32-bit item count times up to 32 bits does not fit in 32.
    uint64_t m_Bit;
};

// The mirror image; the caller has checked that the string holds every item read.
class BitReader
{
public:
    BitReader(const uint8_t* bytes, uint64_t firstBit) : m_Bytes(bytes), m_Bit(firstBit) {}
    // Reading 0 bits gives 0 and touches no byte, which is how vectors of width 0 are unpacked
    // from an empty string.
    uint32_t Read(uint32_t bits)
    {
        uint64_t value = 0;
        uint32_t collected = 0;
        while (collected < bits)
        {
            const uint32_t inByte = uint32_t(m_Bit & 7);
            const uint32_t n = std::min(8u - inByte, bits - collected);
            value |= uint64_t((m_Bytes[m_Bit >> 3] >> inByte) & ((1u << n) - 1u)) << collected;
            m_Bit += n;
            collected += n;
        }
        return uint32_t(value);
    }

private:
    const uint8_t* m_Bytes;
    uint64_t m_Bit;
};

uint32_t MaxValue(uint32_t bits)
{
    // Shifting a 32-bit value by 32 is undefined, so the full width has its own case. Ten bits
    // give 1023.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Gives 0 for 0, 3 for 5 and 16 for 65535.
uint32_t SignificantBits(uint32_t value)
{
    uint32_t bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}
} // namespace

void PackedBitVector::Clear()
{
    m_NumItems = 0;
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_Data.clear();
    m_BitSize = 0;
}

bool PackedBitVector::HoldsItems(uint64_t firstItem, uint64_t count, uint32_t bitSize) const
{
    // A width read from storage can be any byte value, but BitReader collects at most 32 bits per
    // item.
    if (bitSize > 32)
        return false;
    // Three items of 10 bits starting at item 2 end at bit 50, so 7 bytes are needed. The 64-bit
    // product cannot overflow for 32-bit item numbers.
    const uint64_t endBit = (firstItem + count) * bitSize;
    return (endBit + 7) / 8 <= m_Data.size();
}

// The stride is the distance in bytes between the starts of two chunks, so one channel can be
// packed straight out of interleaved data.
void PackedBitVector::PackFloats(const float* source, uint32_t itemsPerChunk, uint32_t stride, uint32_t chunkCount, int32_t bitSize,
                                 bool adjustBitSize)
{
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
    auto itemAt = [&](uint32_t chunk, uint32_t item) {
        float v;
        std::memcpy(&v, bytes + size_t(chunk) * stride + size_t(item) * sizeof(float), sizeof(float));
        return v;
    };
    for (uint32_t j = 0; j < chunkCount; ++j)
        for (uint32_t i = 0; i < itemsPerChunk; ++i)
        {
            const float v = itemAt(j, i);
            if (std::isnan(v))
                continue;
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    // No number at all (no items, or only NaN): an empty range at 0.
    if (minimum > maximum)
        minimum = maximum = 0.0f;
    const float range = maximum - minimum;
    // With adjustBitSize the width is meant for a range of 1 and grows or shrinks with the real
    // one, keeping the step about equal. Ten bits and a range of 8 give 13 bits; a range of 0.25
    // gives 8.
    if (range > 0.0f && adjustBitSize)
        bitSize += int32_t(std::ceil(std::log2(range)));
    bitSize = std::clamp(bitSize, 0, 32);
    // Equal values need no bits: m_Start alone restores them, and m_NumItems still tells how many
    // there are.
    if (minimum == maximum)
        bitSize = 0;

    m_NumItems = itemsPerChunk * chunkCount;
    m_Start = minimum;
    m_Range = range;
    m_BitSize = uint8_t(bitSize);
    m_Data.clear();
    // Without room the vector holds nothing (no items) rather than items past its bytes.
    if (!m_Data.resize_filled(size_t((uint64_t(m_NumItems) * uint32_t(bitSize) + 7) / 8), 0))
        m_NumItems = 0;
    if (bitSize == 0 || m_NumItems == 0)
        return;

    const float inverse = range > 0.0f ? 1.0f / range : 0.0f;
    const float levels = float(MaxValue(uint32_t(bitSize)));
    BitWriter writer(m_Data.data());
    for (uint32_t j = 0; j < chunkCount; ++j)
        for (uint32_t i = 0; i < itemsPerChunk; ++i)
        {
            float x = (itemAt(j, i) - minimum) * inverse;
            // Written so that NaN lands on 0.
            x = x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
            // Adding a half rounds to the nearest step. For values from 0 to 10 in 4 bits, 5
            // becomes 7.5 + 0.5 = 8 and is read back as 8 * 10 / 15, about 5.33.
            const float q = levels * x + 0.5f;
            // At 32 bits levels rounds up to 2^32 as a float, so the largest value would not fit;
            // converting it to uint32_t would be undefined.
            writer.Write(q >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(q), uint32_t(bitSize));
        }
}

bool PackedBitVector::UnpackFloats(float* destination, uint32_t itemsPerChunk, uint32_t stride, uint32_t firstItem, int32_t chunkCount) const
{
    if (itemsPerChunk == 0)
        return true;
    // A negative chunkCount means all whole chunks: 10 items in chunks of 3 give 3 chunks, and the
    // last item is not read. The division relies on the early return for empty chunks.
    const uint32_t chunks = chunkCount < 0 ? m_NumItems / itemsPerChunk : uint32_t(chunkCount);
    // The count and the bytes are stored as separate fields and may disagree, so the request is
    // checked against both.
    if (uint64_t(firstItem) + uint64_t(chunks) * itemsPerChunk > m_NumItems || !HoldsItems(firstItem, uint64_t(chunks) * itemsPerChunk, m_BitSize))
        return false;
    // Kept in double because a float cannot hold the steps of wide items exactly. Width 0 skips
    // the division, as MaxValue would be 0.
    double scale = m_Range;
    if (m_BitSize != 0)
        scale /= double(MaxValue(m_BitSize));
    BitReader reader(m_Data.data(), uint64_t(m_BitSize) * firstItem);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(destination);
    for (uint32_t j = 0; j < chunks; ++j)
        for (uint32_t i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t q = reader.Read(m_BitSize);
            const float v = float(scale * double(q) + double(m_Start));
            std::memcpy(bytes + size_t(j) * stride + size_t(i) * sizeof(float), &v, sizeof(float));
        }
    return true;
}

template<class T>
void PackedBitVector::PackIntegers(const T* source, uint32_t count)
{
    uint32_t maximum = 0;
    for (uint32_t i = 0; i < count; ++i)
        maximum = std::max<uint32_t>(maximum, source[i]);
    // The values 3, 9 and 4 take 4 bits each, 12 bits or 2 bytes in all. If all are 0 the width is
    // 0 and no bytes are kept, only the count.
    const uint32_t bitSize = SignificantBits(maximum);
    m_NumItems = count;
    m_BitSize = uint8_t(bitSize);
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_Data.clear();
    if (!m_Data.resize_filled(size_t((uint64_t(count) * bitSize + 7) / 8), 0))
        m_NumItems = 0;
    if (bitSize == 0 || m_NumItems == 0)
        return;
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(source[i], bitSize);
}

// The destination needs room for m_NumItems values. An item wider than T loses its upper bits in
// the cast.
template<class T>
bool PackedBitVector::UnpackIntegers(T* destination) const
{
    if (!HoldsItems(0, m_NumItems, m_BitSize))
        return false;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = T(reader.Read(m_BitSize));
    return true;
}

void PackedBitVector::PackInts(const uint32_t* source, uint32_t count) { PackIntegers(source, count); }
void PackedBitVector::PackInts(const uint16_t* source, uint32_t count) { PackIntegers(source, count); }
bool PackedBitVector::UnpackInts(uint32_t* destination) const { return UnpackIntegers(destination); }
bool PackedBitVector::UnpackInts(uint16_t* destination) const { return UnpackIntegers(destination); }

// Stores 3 bits for the index and sign of the component with the largest magnitude, then the other
// three in 9, 10 and 10 bits. The largest is not stored but worked out from the rest, which holds
// only for quaternions of unit length.
void PackedBitVector::PackQuaternions(const Quaternionf* source, uint32_t count)
{
    m_NumItems = count;
    // Widths differ within an item, so no single one is kept; UnpackQuaternions passes a fixed 32
    // to HoldsItems instead.
    m_BitSize = 0;
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_Data.clear();
    if (!m_Data.resize_filled(size_t(count) * 4, 0))
    {
        m_NumItems = 0;
        return;
    }
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        const float c[4] = {source[i].x, source[i].y, source[i].z, source[i].w};
        uint32_t largest = 0;
        for (uint32_t k = 1; k < 4; ++k)
            if (std::fabs(c[k]) > std::fabs(c[largest]))
                largest = k;
        writer.Write(largest + (c[largest] < 0.0f ? 4u : 0u), 3);
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            // The component after the largest, wrapping from w to x, gets the 9 bits. The reader
            // applies the same rule, so the two must change together.
            const uint32_t width = k == (largest + 1) % 4 ? 9 : 10;
            float x = (c[k] + 1.0f) * 0.5f;
            x = x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
            // The fraction is cut off: for 0, 0, 0, 1 x is stored as 255 of 511 and read back as
            // about -0.002.
            writer.Write(uint32_t(float(MaxValue(width)) * x), width);
        }
    }
}

bool PackedBitVector::UnpackQuaternions(Quaternionf* destination) const
{
    if (!HoldsItems(0, m_NumItems, 32))
        return false;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t code = reader.Read(3);
        const uint32_t largest = code & 3;
        float c[4] = {};
        float sum = 0.0f;
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const uint32_t width = k == (largest + 1) % 4 ? 9 : 10;
            const uint32_t u = reader.Read(width);
            c[k] = float(double(u) / (double(MaxValue(width)) * 0.5) - 1.0);
            sum += c[k] * c[k];
        }
        // Rounding or damaged bits can push the sum above 1; without the lower limit the square
        // root would be NaN.
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if ((code & 4) != 0)
            c[largest] = -c[largest];
        destination[i] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
    return true;
}

template<class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    // The byte array may end anywhere and the bit size is a small field, so each is followed by
    // its own alignment.
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    // Range and start are left out, as PackIntegers sets both to 0 and unpacking does not use
    // them.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    // The bit size is left out too, because each quaternion takes 32 bits.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}

template<class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}

NORVA_INSTANTIATE_TRANSFER(PackedFloatVector)
NORVA_INSTANTIATE_TRANSFER(PackedIntVector)
NORVA_INSTANTIATE_TRANSFER(PackedQuatVector)
NORVA_INSTANTIATE_TRANSFER(CompressedAnimationCurve)
