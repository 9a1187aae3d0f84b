/*
 * Keeps vertices in one block of bytes divided into interleaved streams, and resizes, copies,
 * converts and serializes that block. UpdateStreams works out offsets and strides without touching
 * vertex bytes; Resize, CopyFrom and the reading transfers call it first and then supply a block
 * that fits. Owned blocks are allocated with kVertexDataPadding bytes beyond their data, and one
 * emptied block may wait aside for reuse. A view borrows foreign memory instead, which m_OwnsData
 * records so that it is not freed here. Stored data that cannot fit its layout ends in
 * MarkCorrupt, which empties the object and keeps a reason.
 */
#include "Runtime/meshes/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

// The order of these four calls is the stored order of a channel entry. The offset is stored too,
// but ApplyStoredChannels does not use it and computes offsets afresh.
template<>
struct SerializeTraits<ChannelInfo>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& channel, TransferFunction& transfer)
    {
        transfer.Transfer(channel.stream, "stream");
        transfer.Transfer(channel.offset, "offset");
        transfer.Transfer(channel.format, "format");
        transfer.Transfer(channel.dimension, "dimension");
    }
};

// Format and dimension for each channel number, used when stored data carries a channel mask but
// no usable channel entries. The positions follow the channel order: position, normal, colour,
// four texture coordinates, tangent.
const ChannelFormat kDefaultChannelFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};

// Each mask lists the channels of one stream by bit. 0xFF puts all eight into stream 0, while 0x83
// keeps bits 0, 1 and 7 (position, normal, tangent) there and 0x7C moves colour and the texture
// coordinates to stream 1.
const VertexStreamLayout kDefaultStreamLayout = {{0xFF, 0, 0, 0}};
const VertexStreamLayout kSplitStreamLayout = {{0x83, 0x7C, 0, 0}};

namespace
{
constexpr uint32_t kBlockAlignment = 32;
constexpr uint32_t kMaxComponents = 4;
// A stream of 8 channels of 4 components of 4 bytes stays within its 8-bit stride.
static_assert(kShaderChannelCount * kMaxComponents * 4 <= 255, "strides fit a byte");

// Rounds up to a multiple of 16, so 33 becomes 48 and 48 stays. The sum is done in 64 bits, and
// overflow is only ever set, not cleared, so one flag can collect the outcome of several calls.
// After an overflow the returned value is cut off and must not be used.
uint32_t AlignUp16(uint64_t value, bool& overflow)
{
    const uint64_t aligned = (value + 15) & ~uint64_t(15);
    overflow = overflow || aligned > 0xFFFFFFFFull;
    return static_cast<uint32_t>(aligned);
}

// Every channel that gets laid out passes this test, which keeps its size between one and sixteen
// bytes.
bool IsUsableFormat(uint32_t format, uint32_t dimension)
{
    return format < kChannelFormatCount && dimension >= 1 && dimension <= kMaxComponents;
}

// One component as a float, from any format but uint32.
float ReadComponent(const uint8_t* p, uint32_t format)
{
    switch (format)
    {
        case kChannelFormatFloat:
        {
            float f;
            // Copied through memcpy because a component may sit at any byte offset inside a
            // vertex, where a direct float read could be misaligned.
            std::memcpy(&f, p, 4);
            return f;
        }
        case kChannelFormatFloat16:
        {
            uint16_t h;
            std::memcpy(&h, p, 2);
            return HalfToFloat(h);
        }
        case kChannelFormatColor: return float(*p) / 255.0f;
        // The factor is 1/127, so 127 reads as 1 and -127 as -1; -128 reads slightly below -1 and
        // is clamped if it is written back through WriteComponent.
        case kChannelFormatByte: return float(int8_t(*p)) * 0.007874016f;
        default: return 0.0f;
    }
}

// Stores a float in normalized form, the counterpart of ReadComponent. The clamps are written so
// that NaN fails the first comparison and takes the lower bound, which keeps it out of the
// conversion to an integer.
void WriteComponent(uint8_t* p, uint32_t format, float value)
{
    switch (format)
    {
        case kChannelFormatFloat: std::memcpy(p, &value, 4); break;
        case kChannelFormatFloat16:
        {
            const uint16_t h = FloatToHalfTruncated(value);
            std::memcpy(p, &h, 2);
            break;
        }
        case kChannelFormatColor:
        {
            const float clamped = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
            *p = uint8_t(clamped * 255.0f + 0.5f);
            break;
        }
        case kChannelFormatByte:
        {
            // Floor rather than truncation makes negative values round properly: -1 gives -126.5
            // after the added half, which floors to -127 but would truncate to -126.
            const float clamped = value >= -1.0f ? (value <= 1.0f ? value : 1.0f) : -1.0f;
            *p = uint8_t(int8_t(std::floor(clamped * 127.0f + 0.5f)));
            break;
        }
        default: break;
    }
}

// 1 in the destination's encoding, for the fourth component of positions.
void WriteOne(uint8_t* p, uint32_t format)
{
    switch (format)
    {
        case kChannelFormatFloat:
        {
            const float one = 1.0f;
            std::memcpy(p, &one, 4);
            break;
        }
        case kChannelFormatFloat16:
        {
            // 0x3C00 is 1.0 as a 16-bit float.
            const uint16_t one = 0x3C00;
            std::memcpy(p, &one, 2);
            break;
        }
        case kChannelFormatColor: *p = 255; break;
        case kChannelFormatByte: *p = 127; break;
        case kChannelFormatUInt32:
        {
            const uint32_t one = 1;
            std::memcpy(p, &one, 4);
            break;
        }
        default: break;
    }
}

// count elements of size bytes from one strided run to another. The
// common element sizes copy with a fixed size, so the compiler turns each
// into a few moves instead of a call per vertex.
template<uint32_t N>
void CopyElements(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, uint32_t count)
{
    for (uint32_t v = 0; v < count; ++v, dst += dstStride, src += srcStride)
        std::memcpy(dst, src, N);
}

// Sets size bytes in each of count elements and leaves the rest of every stride alone. When the
// elements touch each other, one memset covers the whole run.
void FillStrided(uint8_t* dst, size_t stride, uint32_t size, uint32_t count, uint8_t value)
{
    if (size == 0 || count == 0)
        return;
    if (size == stride)
    {
        std::memset(dst, value, size_t(size) * count);
        return;
    }
    for (uint32_t v = 0; v < count; ++v, dst += stride)
        std::memset(dst, value, size);
}

// One side must be 32-bit float, so half to colour, for example, is refused. Equal formats are
// refused as well, because the caller copies those directly before asking.
bool IsSupportedConversion(uint32_t from, uint32_t to)
{
    if (to == kChannelFormatFloat)
        return from == kChannelFormatFloat16 || from == kChannelFormatColor || from == kChannelFormatByte;
    return from == kChannelFormatFloat && (to == kChannelFormatFloat16 || to == kChannelFormatColor || to == kChannelFormatByte);
}

// A stored or described number into one component of the format.
void EncodeNumber(uint8_t* p, uint32_t format, double value)
{
    if (std::isnan(value))
        value = 0.0;
    switch (format)
    {
        case kChannelFormatFloat:
        case kChannelFormatFloat16:
        {
            const float f = static_cast<float>(value);
            if (format == kChannelFormatFloat)
                std::memcpy(p, &f, 4);
            else
            {
                const uint16_t h = FloatToHalf(f);
                std::memcpy(p, &h, 2);
            }
            break;
        }
        case kChannelFormatColor: *p = uint8_t(std::clamp(std::round(value), 0.0, 255.0)); break;
        case kChannelFormatByte: *p = uint8_t(int8_t(std::clamp(std::round(value), -128.0, 127.0))); break;
        case kChannelFormatUInt32:
        {
            const uint32_t u = uint32_t(std::clamp(std::round(value), 0.0, 4294967295.0));
            std::memcpy(p, &u, 4);
            break;
        }
        default: break;
    }
}

// The inverse of EncodeNumber. A double holds every value of these formats exactly, including all
// 32-bit unsigned integers, so the description form loses nothing here.
double DecodeNumber(const uint8_t* p, uint32_t format)
{
    switch (format)
    {
        case kChannelFormatFloat:
        case kChannelFormatFloat16: return ReadComponent(p, format);
        case kChannelFormatColor: return *p;
        case kChannelFormatByte: return int8_t(*p);
        case kChannelFormatUInt32:
        {
            uint32_t u;
            std::memcpy(&u, p, 4);
            return u;
        }
        default: return 0.0;
    }
}
} // namespace

// Source and destination must not overlap, since all paths use memcpy. Only size bytes of each
// destination element are written, so the channels beside it in the same vertex keep their
// contents. When both strides equal the size, the run is contiguous and goes in one copy.
void CopyStridedElements(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, uint32_t size, uint32_t count)
{
    if (size == 0 || count == 0)
        return;
    if (size == dstStride && size == srcStride)
    {
        std::memcpy(dst, src, size_t(size) * count);
        return;
    }
    switch (size)
    {
        case 4: CopyElements<4>(dst, dstStride, src, srcStride, count); return;
        case 8: CopyElements<8>(dst, dstStride, src, srcStride, count); return;
        case 12: CopyElements<12>(dst, dstStride, src, srcStride, count); return;
        case 16: CopyElements<16>(dst, dstStride, src, srcStride, count); return;
        case 20: CopyElements<20>(dst, dstStride, src, srcStride, count); return;
        case 24: CopyElements<24>(dst, dstStride, src, srcStride, count); return;
        case 28: CopyElements<28>(dst, dstStride, src, srcStride, count); return;
        case 32: CopyElements<32>(dst, dstStride, src, srcStride, count); return;
        default:
            for (uint32_t v = 0; v < count; ++v, dst += dstStride, src += srcStride)
                std::memcpy(dst, src, size);
            return;
    }
}

namespace
{
// Both destinations advance by the same stride because they are channels of the same vertices. The
// second source has no stride of its own: it is tightly packed and advances by its element size.
template<uint32_t A, uint32_t B>
void CopyElementPairs(uint8_t* dstA, uint8_t* dstB, size_t dstStride, const uint8_t* srcA, size_t srcStrideA, const uint8_t* srcB,
                      uint32_t count)
{
    for (uint32_t v = 0; v < count; ++v, dstA += dstStride, dstB += dstStride, srcA += srcStrideA, srcB += B)
    {
        std::memcpy(dstA, srcA, A);
        std::memcpy(dstB, srcB, B);
    }
}

// The pair copy for the usual element sizes of the second channel; false for others.
template<uint32_t A>
bool CopyElementPairsOf(uint8_t* dstA, uint8_t* dstB, size_t dstStride, const uint8_t* srcA, size_t srcStrideA, const uint8_t* srcB,
                        uint32_t sizeB, uint32_t count)
{
    switch (sizeB)
    {
        case 4: CopyElementPairs<A, 4>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, count); return true;
        case 8: CopyElementPairs<A, 8>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, count); return true;
        case 12: CopyElementPairs<A, 12>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, count); return true;
        case 16: CopyElementPairs<A, 16>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, count); return true;
        default: return false;
    }
}
} // namespace

// Fills two channels of one interleaved block in a single walk, so each destination vertex is
// visited once. Sizes of 4, 8, 12 and 16 bytes on both sides use the fixed-size pair copies; if
// either size is different, the pair helper is skipped or answers false and control falls through
// to the runs below.
void CopyTwoStridedChannels(uint8_t* dstA, uint8_t* dstB, size_t dstStride, const uint8_t* srcA, size_t srcStrideA, uint32_t sizeA,
                            const uint8_t* srcB, uint32_t sizeB, uint32_t count)
{
    switch (sizeA)
    {
        case 4: if (CopyElementPairsOf<4>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, sizeB, count)) return; break;
        case 8: if (CopyElementPairsOf<8>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, sizeB, count)) return; break;
        case 12: if (CopyElementPairsOf<12>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, sizeB, count)) return; break;
        case 16: if (CopyElementPairsOf<16>(dstA, dstB, dstStride, srcA, srcStrideA, srcB, sizeB, count)) return; break;
        default: break;
    }
    // Other sizes a few dozen vertices at a time, each run written by both
    // while it is still in the nearest cache.
    constexpr uint32_t kRun = 64;
    for (uint32_t first = 0; first < count; first += kRun)
    {
        // The last run is shorter: 150 vertices go as 64, 64 and 22.
        const uint32_t n = std::min(kRun, count - first);
        CopyStridedElements(dstA + dstStride * first, dstStride, srcA + srcStrideA * first, srcStrideA, sizeA, n);
        CopyStridedElements(dstB + dstStride * first, dstStride, srcB + size_t(sizeB) * first, sizeB, sizeB, n);
    }
}

// May be used only while the bytes around the two channels hold nothing worth keeping, because the
// wide moves spill into them. Other channels of these vertices therefore have to be written
// afterwards.
void CopyTwoStridedChannelsIntoUnwritten(uint8_t* dstA, uint8_t* dstB, size_t dstStride, const uint8_t* srcA, size_t srcStrideA, uint32_t sizeA,
                                         const uint8_t* srcB, uint32_t sizeB, uint32_t count)
{
#if defined(__SSE2__)
    // Each element of 4 to 16 bytes goes as one 16-byte move: half the stores
    // of an exact copy of 12-byte elements, which bound this walk. The spare
    // bytes of a vertex's first move land under its second or on bytes not
    // yet written, those of its second under the next vertex or on bytes not
    // yet written, and every later move covers or skips what they hit. The
    // last vertices are copied exactly: their wide reads would pass the ends
    // of the sources and their wide moves the end of the block.
    constexpr uint32_t kExact = 4;
    // These conditions make the spill harmless: the first channel ends before the second begins,
    // and the second ends within the vertex. With 12 and 4 bytes and a stride of 16, the first
    // move writes bytes 0 to 15, the second 12 to 27, and the next vertex then rewrites 16 to 31.
    if (sizeA >= 4 && sizeA <= 16 && sizeB >= 4 && sizeB <= 16 && srcStrideA >= sizeA && dstA + sizeA <= dstB && dstB + sizeB <= dstA + dstStride &&
        count > kExact)
    {
        // Four exact vertices are enough even for the smallest elements: with 4 bytes each, the
        // last wide read starts five elements, or 20 bytes, before the end and takes 16.
        const uint32_t wide = count - kExact;
        for (uint32_t v = 0; v < wide; ++v, dstA += dstStride, dstB += dstStride, srcA += srcStrideA, srcB += sizeB)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dstA), _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcA)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dstB), _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcB)));
        }
        // The pointers have already advanced past the wide part, so this finishes the remaining
        // kExact vertices.
        CopyTwoStridedChannels(dstA, dstB, dstStride, srcA, srcStrideA, sizeA, srcB, sizeB, kExact);
        return;
    }
#endif
    CopyTwoStridedChannels(dstA, dstB, dstStride, srcA, srcStrideA, sizeA, srcB, sizeB, count);
}

// Bytes for one component, to be multiplied by the dimension for a whole channel. An unknown
// format answers 0 and so takes no space in a stride.
uint32_t GetChannelFormatSize(uint32_t format)
{
    static const uint8_t kSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
    return format < kChannelFormatCount ? kSizes[format] : 0;
}

// An out-of-range channel gives an empty string rather than null, so the result can be printed
// directly.
const char* GetShaderChannelName(int channel)
{
    static const char* const kNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : "";
}

VertexData::VertexData(MemoryLabel label)
    : m_VertexSize(0)
    , m_Data(nullptr)
    , m_BlockSize(0)
    , m_SpareBlock(nullptr)
    , m_SpareSize(0)
    , m_CurrentChannels(0)
    , m_VertexCount(0)
    , m_DataSize(0)
    , m_Label(label)
    , m_Batchable(true)
    , m_OwnsData(true)
    , m_Corrupt(false)
    , m_CorruptionReason("")
{
}

// Delegates to the plain constructor first, because CopyFrom starts by emptying this object and
// needs its pointers and sizes to be set.
VertexData::VertexData(const VertexData& source, uint32_t channels, MemoryLabel label) : VertexData(label)
{
    CopyFrom(source, channels);
}

VertexData::~VertexData()
{
    FreeBlock();
}

// Drops the current block and leaves the spare one. Borrowed memory is only forgotten, and
// ownership returns to true so that the next allocated block will be freed.
void VertexData::FreeOwnedBlock()
{
    if (m_OwnsData && m_Data != nullptr)
        FreeMemory(m_Data, m_Label);
    m_Data = nullptr;
    m_BlockSize = 0;
    m_OwnsData = true;
}

void VertexData::FreeBlock()
{
    FreeOwnedBlock();
    if (m_SpareBlock != nullptr)
        FreeMemory(m_SpareBlock, m_Label);
    m_SpareBlock = nullptr;
    m_SpareSize = 0;
}

// Retires the current block as the spare for NewBlock. Only one spare exists, so the larger of the
// two survives: with a spare of 400 bytes, a block of 300 is freed, while one of 500 replaces it.
// Borrowed memory cannot become the spare, as it would later be freed here.
void VertexData::KeepBlockAside()
{
    if (!m_OwnsData || m_Data == nullptr || (m_SpareBlock != nullptr && m_SpareSize > m_BlockSize))
    {
        FreeOwnedBlock();
        return;
    }
    if (m_SpareBlock != nullptr)
        FreeMemory(m_SpareBlock, m_Label);
    m_SpareBlock = m_Data;
    m_SpareSize = m_BlockSize;
    m_Data = nullptr;
    m_BlockSize = 0;
}

void* VertexData::NewBlock(uint32_t size, uint32_t& capacity)
{
    // The spare is handed over whole, so capacity can exceed size, and its fields are reset
    // because the block now belongs to the caller. Its old bytes are still in it and fresh memory
    // is not cleared either, so callers must clear or write what they use.
    if (m_SpareBlock != nullptr && m_SpareSize >= size)
    {
        void* block = m_SpareBlock;
        capacity = m_SpareSize;
        m_SpareBlock = nullptr;
        m_SpareSize = 0;
        return block;
    }
    capacity = size;
    return AllocateMemory(size_t(size) + kVertexDataPadding, kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// The new block is obtained before the old one is freed, so on failure the object still has its
// data. Everything up to the requested size and its padding is zeroed, which also wipes leftovers
// of a reused spare.
bool VertexData::AllocateBlock(uint32_t size)
{
    uint32_t capacity = 0;
    void* block = NewBlock(size, capacity);
    if (block == nullptr)
        return false;
    std::memset(block, 0, size_t(size) + kVertexDataPadding);
    FreeOwnedBlock();
    m_Data = static_cast<uint8_t*>(block);
    m_BlockSize = capacity;
    return true;
}

void VertexData::Clear()
{
    FreeBlock();
    ResetLayout();
}

// Unlike Clear, this keeps the memory for the next fill and also removes the corrupt mark.
void VertexData::ClearKeepingBlock()
{
    KeepBlockAside();
    ResetLayout();
    m_Corrupt = false;
    m_CorruptionReason = "";
}

void VertexData::ResetLayout()
{
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_Batchable = true;
}

// Clear comes first because the reason is recorded on an emptied object: after this there are no
// channels, no vertices and no block that could be read with a wrong layout.
void VertexData::MarkCorrupt(const char* reason)
{
    Clear();
    m_Corrupt = true;
    m_CorruptionReason = reason;
}

// Position, normal and tangent must be 32-bit float where present, and the texture coordinates
// together must fill whole 4-byte units. One coordinate of three half floats takes 6 bytes and
// fails; two of them take 12 and pass. Absent channels have dimension 0 and add nothing.
void VertexData::RecomputeBatchable()
{
    bool batchable = true;
    for (int channel : {int(kVertexChannelPosition), int(kVertexChannelNormal), int(kVertexChannelTangent)})
        if (m_Channels[channel].dimension != 0 && m_Channels[channel].format != kChannelFormatFloat)
            batchable = false;
    uint32_t uvBytes = 0;
    for (int channel = kVertexChannelTexCoord0; channel <= kVertexChannelTexCoord3; ++channel)
        uvBytes += GetChannelFormatSize(m_Channels[channel].format) * m_Channels[channel].dimension;
    m_Batchable = batchable && uvBytes % 4 == 0;
}

// Works on local copies and commits them only after the size check, so a false return leaves the
// object as it was. The block itself is not touched: until the caller resizes or replaces it,
// m_Data may not match the new layout. An added channel takes its format from formats, or keeps
// the one it has when formats is null.
bool VertexData::UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamLayout& layout,
                               const ChannelFormat* formats)
{
    ChannelInfo channels[kShaderChannelCount];
    std::copy(m_Channels, m_Channels + kShaderChannelCount, channels);
    StreamInfo streams[kMaxVertexStreams];
    // Channels without a usable format and dimension cannot be laid out.
    uint32_t wanted = (addChannels | (m_CurrentChannels & ~removeChannels)) & kShaderChannelMaskAll;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        if ((addChannels & bit) != 0 && formats != nullptr)
        {
            channels[c].format = formats[c].format;
            channels[c].dimension = formats[c].dimension;
        }
        if ((wanted & bit) != 0 && !IsUsableFormat(channels[c].format, channels[c].dimension))
            wanted &= ~bit;
    }

    uint64_t offset = 0;
    uint64_t vertexSize = 0;
    uint32_t taken = 0;
    bool overflow = false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // Excluding the channels already taken means that one named by two streams lands in the
        // first. A wanted channel that no stream names ends up outside taken and is removed below.
        const uint32_t mask = wanted & layout.channelMasks[s] & ~taken;
        if (mask == 0)
            continue;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            channels[c].stream = uint8_t(s);
            channels[c].offset = uint8_t(stride);
            stride += GetChannelFormatSize(channels[c].format) * channels[c].dimension;
        }
        streams[s].channelMask = mask;
        // Each stream starts on a 16-byte boundary. Three vertices with 40 bytes in stream 0 end
        // at 120, so stream 1 starts at 128; with a stride of 12 there, the data size becomes 128
        // + 36 = 164.
        streams[s].offset = AlignUp16(offset, overflow);
        streams[s].stride = uint8_t(stride);
        offset = uint64_t(streams[s].offset) + uint64_t(vertexCount) * stride;
        vertexSize += stride;
        taken |= mask;
    }
    // The limit leaves room for the padding, so data size plus padding still fits in 32 bits.
    if (overflow || offset > 0xFFFFFFFFull - kVertexDataPadding)
        return false;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((taken & (1u << c)) == 0)
            channels[c] = ChannelInfo();

    std::copy(channels, channels + kShaderChannelCount, m_Channels);
    std::copy(streams, streams + kMaxVertexStreams, m_Streams);
    m_CurrentChannels = taken;
    m_VertexCount = vertexCount;
    m_VertexSize = vertexSize;
    m_DataSize = static_cast<uint32_t>(offset);
    RecomputeBatchable();
    return true;
}

// Changes the vertex count and channels while keeping the data common to both layouts. The new
// layout is set first, and then the cheapest way to adapt the block is tried: put it aside,
// reallocate it, widen it in place, or convert into another one. unsetChannels names channels the
// caller will fill, which need not be cleared. When memory runs out, the old layout is restored so
// that it again describes the block still held.
bool VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamLayout& layout,
                        const ChannelFormat* formats, uint32_t unsetChannels)
{
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::copy(m_Channels, m_Channels + kShaderChannelCount, oldChannels);
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    const uint64_t oldVertexSize = m_VertexSize;
    const bool oldBatchable = m_Batchable;

    if (!UpdateStreams(vertexCount, addChannels, removeChannels, layout, formats))
        return false;
    auto restoreLayout = [&]() {
        std::copy(oldChannels, oldChannels + kShaderChannelCount, m_Channels);
        std::copy(oldStreams, oldStreams + kMaxVertexStreams, m_Streams);
        m_CurrentChannels = oldMask;
        m_VertexCount = oldCount;
        m_DataSize = oldSize;
        m_VertexSize = oldVertexSize;
        m_Batchable = oldBatchable;
    };

    // An emptied block waits for the next fill (a mesh cleared and filled
    // again each frame then allocates nothing).
    if (vertexCount == 0)
    {
        KeepBlockAside();
        return true;
    }

    // A single stream stays at offset 0 for any count, so a mere change of vertex count passes
    // this test. With several streams, a new count usually moves the later offsets, and the data
    // then has to be copied stream by stream.
    const bool sameLayout = std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0;
    if (m_Data != nullptr && m_OwnsData && sameLayout)
    {
        void* block = ReallocateMemory(m_Data, size_t(m_DataSize) + kVertexDataPadding, kBlockAlignment, m_Label,
                                       kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (block == nullptr)
        {
            restoreLayout();
            return false;
        }
        m_Data = static_cast<uint8_t*>(block);
        m_BlockSize = m_DataSize;
        // Clearing starts where the old data ends. Going from 10 to 12 vertices of 12 bytes clears
        // from byte 120 to 144 and then the padding; when shrinking, only the padding after the
        // new end is cleared.
        const uint32_t from = std::min(oldSize, m_DataSize);
        std::memset(m_Data + from, 0, size_t(m_DataSize) + kVertexDataPadding - from);
        return true;
    }

    if (m_Data != nullptr && m_OwnsData && oldCount == vertexCount)
    {
        // Widening is refused before the block is touched, so falling through to the copying path
        // still finds the old data in its old layout.
        switch (WidenInPlace(oldChannels, oldStreams[0], oldMask, unsetChannels))
        {
            case kWidened: return true;
            case kNoMemory: restoreLayout(); return false;
            case kNotWidening: break;
        }
    }

    uint8_t* oldData = m_Data;
    const bool ownedOld = m_OwnsData;
    uint32_t capacity = 0;
    // The old block must stay alive beside the new one until the conversion has read it, so it is
    // freed only at the end, and only if it was owned.
    void* block = NewBlock(m_DataSize, capacity);
    if (block == nullptr)
    {
        restoreLayout();
        return false;
    }
    m_Data = static_cast<uint8_t*>(block);
    m_BlockSize = capacity;
    m_OwnsData = true;
    // Only what neither the conversion nor the caller writes is cleared: a
    // channel added to a large mesh would otherwise clear the whole block
    // before most of it is copied over.
    const uint32_t kept = oldData != nullptr ? oldMask & m_CurrentChannels : 0;
    // Going from 100 to 150 vertices keeps 100; the last 50 have no source and are cleared in
    // every channel. Without old data nothing is kept.
    const uint32_t keptCount = oldData != nullptr ? std::min(oldCount, vertexCount) : 0;
    // Without old data the caller writes its channels for every vertex.
    if (oldData == nullptr)
        ClearUnwritten(unsetChannels & m_CurrentChannels, vertexCount);
    else
        ClearUnwritten(kept | (unsetChannels & m_CurrentChannels & ~oldMask), keptCount);
    if (oldData != nullptr)
    {
        ConvertVertexChannels(keptCount, kept, oldStreams, oldChannels, oldData, m_Streams, m_Channels, m_Data);
        if (ownedOld)
            FreeMemory(oldData, m_Label);
    }
    return true;
}

namespace
{
// One piece of every vertex moved (or cleared) while a block widens in place.
struct VertexMove
{
    uint32_t from;
    uint32_t to;
    uint32_t size;
    bool clear;
};

// A fixed-size move through a temporary: source and destination may overlap.
template<uint32_t N>
void MoveVerticesBackward(uint8_t* data, uint32_t oldStride, uint32_t newStride, const VertexMove& move, uint32_t count)
{
    // Testing before the decrement lets the unsigned counter run down through vertex 0 and stop,
    // and a count of zero does nothing.
    for (uint32_t v = count; v-- > 0;)
    {
        uint8_t bytes[N];
        std::memcpy(bytes, data + size_t(v) * oldStride + move.from, N);
        std::memcpy(data + size_t(v) * newStride + move.to, bytes, N);
    }
}
} // namespace

// Makes room inside each vertex without a second block. The plan of moves is built first and uses
// only the layouts, so every kNotWidening answer comes before memory is reallocated. The vertex
// count must be the same before and after, which Resize checks.
VertexData::WidenResult VertexData::WidenInPlace(const ChannelInfo* oldChannels, const StreamInfo& oldStream, uint32_t oldMask,
                                                 uint32_t unsetChannels)
{
    // One stream before and after, every old channel kept in its format:
    // each channel only moves up within its vertex, and each vertex only up
    // in the block, so walking from the last vertex down and from the last
    // channel down never overwrites bytes still to be read.
    const StreamInfo& stream = m_Streams[0];
    // Old and new layouts must each be one stream at offset 0, and no old channel may be dropped.
    // A smaller stride would need moves toward the front, for which the backward walk is wrong.
    if (oldStream.channelMask != oldMask || oldStream.offset != 0 || stream.channelMask != m_CurrentChannels || stream.offset != 0 ||
        (oldMask & ~m_CurrentChannels) != 0 || stream.stride < oldStream.stride || oldMask == 0)
        return kNotWidening;
    VertexMove moves[kShaderChannelCount];
    int moveCount = 0;
    for (int c = kShaderChannelCount - 1; c >= 0; --c)
    {
        const uint32_t bit = 1u << c;
        if ((m_CurrentChannels & bit) == 0)
            continue;
        const ChannelInfo& to = m_Channels[c];
        const uint32_t size = GetChannelFormatSize(to.format) * to.dimension;
        if ((oldMask & bit) == 0)
        {
            // An added channel is cleared unless the caller has promised to write it. Skipping it
            // leaves fewer pieces, which often makes the single-move path possible.
            if ((unsetChannels & bit) == 0)
                moves[moveCount++] = VertexMove{0, to.offset, size, true};
            continue;
        }
        const ChannelInfo& from = oldChannels[c];
        if (from.format != to.format || from.dimension != to.dimension)
            return kNotWidening;
        // Neighbours in both layouts move as one piece.
        VertexMove& last = moves[moveCount > 0 ? moveCount - 1 : 0];
        // Channels are visited from last to first, so a neighbour joins at the front of the
        // previous piece. Normals at 12 give {12, 12, 12}; positions of 12 bytes at 0 then extend
        // it to {0, 0, 24}, and both go in one move.
        if (moveCount > 0 && !last.clear && from.offset + size == last.from && to.offset + size == last.to)
        {
            last.from -= size;
            last.to -= size;
            last.size += size;
        }
        else
            moves[moveCount++] = VertexMove{from.offset, to.offset, size, false};
    }

    void* block = ReallocateMemory(m_Data, size_t(m_DataSize) + kVertexDataPadding, kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    if (block == nullptr)
        return kNoMemory;
    m_Data = static_cast<uint8_t*>(block);
    m_BlockSize = m_DataSize;
    const uint32_t oldStride = oldStream.stride, newStride = stream.stride;
    bool moved = false;
    // A single piece of a common size gets a fixed-size move per vertex. Other sizes reset moved,
    // so the general loop does the work.
    if (moveCount == 1 && !moves[0].clear)
    {
        moved = true;
        switch (moves[0].size)
        {
            case 12: MoveVerticesBackward<12>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            case 16: MoveVerticesBackward<16>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            case 24: MoveVerticesBackward<24>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            case 28: MoveVerticesBackward<28>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            case 32: MoveVerticesBackward<32>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            case 36: MoveVerticesBackward<36>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            case 40: MoveVerticesBackward<40>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            case 48: MoveVerticesBackward<48>(m_Data, oldStride, newStride, moves[0], m_VertexCount); break;
            default: moved = false; break;
        }
    }
    if (!moved)
        for (uint32_t v = m_VertexCount; v-- > 0;)
        {
            uint8_t* to = m_Data + size_t(v) * newStride;
            const uint8_t* from = m_Data + size_t(v) * oldStride;
            for (int i = 0; i < moveCount; ++i)
            {
                if (moves[i].clear)
                    std::memset(to + moves[i].to, 0, moves[i].size);
                else
                    std::memmove(to + moves[i].to, from + moves[i].from, moves[i].size);
            }
        }
    // The padding now lies further back, over bytes that were not cleared before, so it is zeroed
    // again.
    std::memset(m_Data + m_DataSize, 0, kVertexDataPadding);
    return kWidened;
}

// Clears exactly what neither the caller nor a conversion is going to write, so that no stale
// bytes stay in a new or reused block. writtenChannels counts as written for the first
// writtenCount vertices only. The walk goes from front to back, with at marking the end of the
// part already dealt with.
void VertexData::ClearUnwritten(uint32_t writtenChannels, uint32_t writtenCount)
{
    size_t at = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.channelMask == 0)
            continue;
        // The gap left by aligning the stream: if the previous one ended at 120 and this one
        // starts at 128, eight bytes are cleared.
        if (stream.offset > at)
            std::memset(m_Data + at, 0, stream.offset - at);
        uint8_t* base = m_Data + stream.offset;
        const uint32_t count = std::min(writtenCount, m_VertexCount);
        uint32_t covered = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            const uint32_t bytes = GetChannelFormatSize(m_Channels[c].format) * m_Channels[c].dimension;
            covered += bytes;
            if ((writtenChannels & (1u << c)) == 0)
                FillStrided(base + m_Channels[c].offset, stream.stride, bytes, count, 0);
        }
        // Bytes of a vertex no channel covers.
        if (covered < stream.stride)
            FillStrided(base + covered, stream.stride, stream.stride - covered, count, 0);
        const size_t end = size_t(stream.offset) + size_t(stream.stride) * m_VertexCount;
        // Vertices beyond the written count are cleared whole, in all channels of the stream.
        std::memset(base + size_t(stream.stride) * count, 0, end - (size_t(stream.offset) + size_t(stream.stride) * count));
        at = end;
    }
    // Whatever follows the last stream is cleared here, including the padding. With no streams at
    // all, this covers the block from its first byte.
    if (size_t(m_DataSize) + kVertexDataPadding > at)
        std::memset(m_Data + at, 0, size_t(m_DataSize) + kVertexDataPadding - at);
}

// source must be another object, since this one is emptied before source is read. The requested
// channels are limited to those source has, and they keep their formats and streams. A corrupt
// mark and its reason are copied as well. If source has no block or memory runs out, the layout is
// set but there is no data.
void VertexData::CopyFrom(const VertexData& source, uint32_t channels)
{
    ClearKeepingBlock();
    m_Corrupt = source.m_Corrupt;
    m_CorruptionReason = source.m_CorruptionReason;
    const uint32_t kept = channels & source.m_CurrentChannels;
    ChannelFormat formats[kShaderChannelCount];
    source.GetChannelFormats(formats);
    if (!UpdateStreams(source.m_VertexCount, kept, ~kept, source.GetStreamLayout(), formats))
        return;
    if (source.m_Data == nullptr || !AllocateBlock(m_DataSize))
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        ConvertVertexChannels(m_VertexCount, kept, source.m_Streams, source.m_Channels, source.m_Data, m_Streams, m_Channels, m_Data);
}

void VertexData::Swap(VertexData& other)
{
    std::swap_ranges(m_Channels, m_Channels + kShaderChannelCount, other.m_Channels);
    std::swap_ranges(m_Streams, m_Streams + kMaxVertexStreams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_BlockSize, other.m_BlockSize);
    std::swap(m_SpareBlock, other.m_SpareBlock);
    std::swap(m_SpareSize, other.m_SpareSize);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    // The label has to travel with the blocks, because both the current and the spare block are
    // freed under m_Label.
    std::swap(m_Label, other.m_Label);
    std::swap(m_Batchable, other.m_Batchable);
    std::swap(m_OwnsData, other.m_OwnsData);
    std::swap(m_Corrupt, other.m_Corrupt);
    std::swap(m_CorruptionReason, other.m_CorruptionReason);
}

// Wraps memory of the caller as a single tightly packed channel without copying it. The memory
// must stay valid as long as the view is used. An invalid channel or format leaves the object
// empty.
void VertexData::MakeChannelView(void* data, uint32_t count, int channel, ChannelFormat format)
{
    Clear();
    if (channel < 0 || channel >= kShaderChannelCount || !IsUsableFormat(format.format, format.dimension))
        return;
    const uint32_t elementSize = GetChannelFormatSize(format.format) * format.dimension;
    m_Data = static_cast<uint8_t*>(data);
    m_OwnsData = false;
    m_VertexCount = count;
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = m_CurrentChannels;
    // Offset 0 is already in place from Clear. Three 32-bit floats give a stride and a vertex size
    // of 12.
    m_Streams[0].stride = uint8_t(elementSize);
    m_VertexSize = elementSize;
    m_DataSize = count * elementSize;
    m_Channels[channel] = ChannelInfo{0, 0, format.format, format.dimension};
    RecomputeBatchable();
}

StridedChannelPointer VertexData::GetChannelPointer(int channel, uint32_t vertexIndex) const
{
    return ::GetChannelPointer(GetLayoutView(), channel, vertexIndex);
}

StridedChannelPointer VertexData::GetChannelPointerIfFormat(int channel, uint32_t format, uint32_t minDimension) const
{
    return ::GetChannelPointerIfFormat(GetLayoutView(), channel, int32_t(format), int32_t(minDimension));
}

void VertexData::GetChannelFormats(ChannelFormat* out) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = ChannelFormat{m_Channels[c].format, m_Channels[c].dimension};
}

// Returns only the channel masks; handing them back to UpdateStreams keeps each channel in the
// stream where it is now.
VertexStreamLayout VertexData::GetStreamLayout() const
{
    VertexStreamLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// The result is the highest stream in use plus one, so channels in streams 0 and 2 give 3 although
// stream 1 is empty. Without channels it is still 1.
uint32_t VertexData::GetStreamCount() const
{
    uint32_t count = 1;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension != 0)
            count = std::max<uint32_t>(count, m_Channels[c].stream + 1u);
    return count;
}

// Writes default bytes into the requested channels that exist and skips the others. Colour gets
// 0xFF in each byte, which is opaque white in the 8-bit colour format, and every other channel
// gets zeros.
void VertexData::FillDefaults(uint32_t firstVertex, uint32_t count, uint32_t channels)
{
    if (m_Data == nullptr || firstVertex >= m_VertexCount)
        return;
    // firstVertex is known to be below the count here, so the subtraction cannot wrap. With 10
    // vertices, a start of 8 and a count of 5, two vertices are filled.
    count = std::min(count, m_VertexCount - firstVertex);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & m_CurrentChannels & (1u << c)) == 0)
            continue;
        const StridedChannelPointer p = GetChannelPointer(c, firstVertex);
        const size_t bytes = GetChannelFormatSize(m_Channels[c].format) * m_Channels[c].dimension;
        uint8_t* at = static_cast<uint8_t*>(p.pointer);
        for (uint32_t v = 0; v < count; ++v, at += p.stride)
            std::memset(at, c == kVertexChannelColor ? 0xFF : 0, bytes);
    }
}

// Reverses the bytes of each float and half-float component on its own, so the component order
// stays. Single-byte formats have no byte order. Running it twice restores the data.
void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        const uint32_t size = GetChannelFormatSize(channel.format);
        if (channel.dimension == 0 || (channel.format != kChannelFormatFloat && channel.format != kChannelFormatFloat16))
            continue;
        const StridedChannelPointer p = GetChannelPointer(c, 0);
        uint8_t* at = static_cast<uint8_t*>(p.pointer);
        for (uint32_t v = 0; v < m_VertexCount; ++v, at += p.stride)
            for (uint32_t k = 0; k < channel.dimension; ++k)
                std::reverse(at + k * size, at + (k + 1) * size);
    }
}

// Moves the chosen channels between two layouts over the same number of vertices. Source and
// destination blocks must be distinct. A channel absent on either side is skipped, so its
// destination bytes stay as they are; for the others, every byte of the destination channel is
// written, which is what lets Resize leave kept channels uncleared.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channels, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                          const uint8_t* sourceData, const StreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData)
{
    if (sourceData == nullptr || destData == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destChannels[c];
        if (from.dimension == 0 || to.dimension == 0 || from.stream >= kMaxVertexStreams || to.stream >= kMaxVertexStreams)
            continue;
        const uint32_t fromSize = GetChannelFormatSize(from.format);
        const uint32_t toSize = GetChannelFormatSize(to.format);
        const uint32_t fromStride = sourceStreams[from.stream].stride;
        const uint32_t toStride = destStreams[to.stream].stride;
        const uint8_t* src = sourceData + sourceStreams[from.stream].offset + from.offset;
        uint8_t* dst = destData + destStreams[to.stream].offset + to.offset;
        const uint32_t fromBytes = fromSize * from.dimension;
        const uint32_t toBytes = toSize * to.dimension;

        // Equal formats are copied as bytes, which avoids any rounding. From two floats to four, 8
        // bytes are copied and the other 8 are zeroed; from four to two, the surplus is dropped.
        if (from.format == to.format)
        {
            const uint32_t copied = std::min(fromBytes, toBytes);
            CopyStridedElements(dst, toStride, src, fromStride, copied, vertexCount);
            FillStrided(dst + copied, toStride, toBytes - copied, vertexCount, 0);
            continue;
        }
        if (!IsSupportedConversion(from.format, to.format))
        {
            // The error is reported once per channel, and zeros take the place of values that
            // cannot be converted.
            ErrorString("Unsupported conversion of vertex formats");
            for (uint32_t v = 0; v < vertexCount; ++v, dst += toStride)
                std::memset(dst, 0, toBytes);
            continue;
        }
        const uint32_t converted = std::min<uint32_t>(from.dimension, to.dimension);
        for (uint32_t v = 0; v < vertexCount; ++v, src += fromStride, dst += toStride)
        {
            for (uint32_t k = 0; k < converted; ++k)
                WriteComponent(dst + k * toSize, to.format, ReadComponent(src + k * fromSize, from.format));
            for (uint32_t k = converted; k < to.dimension; ++k)
            {
                // A position widened from three to four components needs 1 as its fourth, because
                // with 0 a matrix would treat it as a direction and ignore its translation.
                if (k == 3 && c == kVertexChannelPosition)
                    WriteOne(dst + k * toSize, to.format);
                else
                    std::memset(dst + k * toSize, 0, toSize);
            }
        }
    }
}

// Packs the channels in number order into one vertex and returns its size. Positions of 12 bytes,
// colours of 4 and one texture coordinate of 8 get offsets 0, 12 and 16 and a stride of 24.
// offsets may be null when only the stride matters, and entries of absent channels are not
// written.
uint32_t ComputeSingleStreamOffsets(uint32_t channels, const ChannelFormat* formats, uint8_t* offsets)
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = uint8_t(stride);
        stride += GetChannelFormatSize(formats[c].format) * formats[c].dimension;
    }
    return stride;
}

uint32_t BuildSingleStreamChannelLayout(uint32_t channels, const ChannelFormat* formats, ChannelInfo* layout)
{
    // The second set is empty, so its formats are not read and the same array can be passed twice.
    return BuildMergedChannelLayout(channels, formats, 0, formats, layout);
}

// Lays out the union of two channel sets in one stream. A channel in both sets appears once, with
// the format of the first. Layout entries of absent channels are left untouched, so the caller
// must have initialized them if it reads them.
uint32_t BuildMergedChannelLayout(uint32_t channelsA, const ChannelFormat* formatsA, uint32_t channelsB, const ChannelFormat* formatsB,
                                  ChannelInfo* layout)
{
    const uint32_t channels = (channelsA | channelsB) & kShaderChannelMaskAll;
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount && (channels >> c) != 0; ++c)
    {
        const uint32_t bit = 1u << c;
        if ((channels & bit) == 0)
            continue;
        const ChannelFormat& format = (channelsA & bit) != 0 ? formatsA[c] : formatsB[c];
        layout[c] = ChannelInfo{0, uint8_t(stride), format.format, format.dimension};
        stride += GetChannelFormatSize(format.format) * format.dimension;
    }
    return stride;
}

// Rebuilds the layout from stored channel entries, whose number tells which form the data has. It
// expects m_CurrentChannels and m_VertexCount to have been read already. The stream, format and
// dimension of each entry are used, and UpdateStreams computes the offsets. If no entry has a
// dimension, the stored mask is used with the default formats in a single stream.
void VertexData::ApplyStoredChannels(dynamic_array<ChannelInfo>& stored)
{
    m_Corrupt = false;
    m_CorruptionReason = "";
    const uint32_t storedMask = m_CurrentChannels;
    const uint32_t vertexCount = m_VertexCount;
    ChannelInfo entries[kShaderChannelCount];
    uint32_t mask = storedMask;
    switch (stored.size())
    {
        case 0:
            // Data older than the channel list: bit 5 was the tangent.
            mask = (storedMask & 0x1F) | ((storedMask & 0x20) != 0 ? 0x80u : 0u);
            break;
        case 6:
            for (int c = 0; c < 5; ++c)
                entries[c] = stored[size_t(c)];
            // In a list of six, the first five entries match the present channel numbers and the
            // sixth is the tangent, which now has number 7. A present colour entry in the 8-bit
            // colour format becomes four components, because here one component is one byte.
            entries[kVertexChannelTangent] = stored[5];
            if (entries[kVertexChannelColor].format == kChannelFormatColor && entries[kVertexChannelColor].dimension != 0)
                entries[kVertexChannelColor].dimension = 4;
            break;
        case kShaderChannelCount:
            std::copy(stored.begin(), stored.end(), entries);
            break;
        default:
            ErrorString("Unknown shader channel count");
            mask = 0;
            break;
    }

    uint32_t present = 0;
    VertexStreamLayout layout = {{0, 0, 0, 0}};
    ChannelFormat formats[kShaderChannelCount] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& entry = entries[c];
        // Dimension 0 marks an absent channel, so its other fields are not checked.
        if (entry.dimension == 0)
            continue;
        if (!IsUsableFormat(entry.format, entry.dimension) || entry.stream >= kMaxVertexStreams)
        {
            // The stream has to be checked before it is used as an index into channelMasks just
            // below.
            MarkCorrupt("a vertex channel has an unknown format, dimension or stream");
            return;
        }
        present |= 1u << c;
        layout.channelMasks[entry.stream] |= 1u << c;
        formats[c] = ChannelFormat{entry.format, entry.dimension};
    }

    // UpdateStreams starts from the present channels, so they are emptied first; otherwise formats
    // from before the read could survive.
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    m_CurrentChannels = 0;
    const bool laidOut = present != 0 ? UpdateStreams(vertexCount, present, ~present, layout, formats)
                                      : UpdateStreams(vertexCount, mask, ~mask, kDefaultStreamLayout, kDefaultChannelFormats);
    if (!laidOut)
        MarkCorrupt("the vertex layout is too large");
}

// The binary form is the channel mask, the vertex count, the channel entries and then the raw
// block with its size. When reading, the layout is rebuilt before the block arrives, so m_DataSize
// first holds the size the layout needs and is then compared with the size stored. The two JSON
// transfers take their own routes.
template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, JsonReadTransfer>)
    {
        TransferJsonRead(transfer);
        return;
    }
    else if constexpr (std::is_same_v<TransferFunction, JsonWriteTransfer>)
    {
        TransferJsonWrite(transfer);
        return;
    }
    else
    {
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
        transfer.Transfer(m_VertexCount, "m_VertexCount");
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        if constexpr (!TransferFunction::kIsReading)
            channels.assign(m_Channels, m_Channels + kShaderChannelCount);
        transfer.Transfer(channels, "m_Channels");
        if constexpr (TransferFunction::kIsReading)
            ApplyStoredChannels(channels);

        uint32_t size = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypelessDataHeader(size, "m_DataSize");
        if constexpr (TransferFunction::kIsReading)
        {
            const uint32_t needed = m_DataSize;
            void* block = size > 0 ? AllocateMemory(size_t(size) + kVertexDataPadding, kBlockAlignment, m_Label,
                                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
                                   : nullptr;
            if (block != nullptr)
                std::memset(block, 0, size_t(size) + kVertexDataPadding);
            // Without a block the bytes are stepped over.
            transfer.TransferTypelessData(size, block);
            // This test comes after the bytes were taken from the stream, so even with a corrupt
            // layout or no memory the reader stands at the field that follows.
            if (m_Corrupt || (size > 0 && block == nullptr))
            {
                if (block != nullptr)
                    FreeMemory(block, m_Label);
                if (!m_Corrupt)
                    MarkCorrupt("no memory for the vertex data");
                return;
            }
            // The block from before the read, and any spare, go only now that the new one is
            // complete.
            FreeBlock();
            m_Data = static_cast<uint8_t*>(block);
            m_BlockSize = size;
            m_DataSize = size;
            // A larger stored block is accepted and kept at its full size. A smaller one would let
            // channel pointers run past its end, so the object is marked corrupt.
            if (!m_Corrupt && size < needed)
                MarkCorrupt("the vertex data is smaller than its layout");
        }
        else
        {
            transfer.TransferTypelessData(size, m_Data);
        }
    }
}

// The description form: the same fields, with the block as numbers, one per
// component, stream by stream, vertex by vertex, channel by channel.
void VertexData::TransferJsonWrite(JsonWriteTransfer& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    channels.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(channels, "m_Channels");
    dynamic_array<double> values(kMemTempAlloc);
    if (m_Data != nullptr)
    {
        // The reservation is an upper bound: eight channels of at most four components for each
        // vertex.
        values.reserve(size_t(m_VertexCount) * 4 * kShaderChannelCount);
        for (int s = 0; s < kMaxVertexStreams; ++s)
            for (uint32_t v = 0; v < m_VertexCount; ++v)
                for (int c = 0; c < kShaderChannelCount; ++c)
                {
                    const ChannelInfo& channel = m_Channels[c];
                    if ((m_Streams[s].channelMask & (1u << c)) == 0 || channel.dimension == 0)
                        continue;
                    const uint8_t* at = static_cast<const uint8_t*>(GetChannelPointer(c, v).pointer);
                    const uint32_t size = GetChannelFormatSize(channel.format);
                    for (uint32_t k = 0; k < channel.dimension; ++k)
                        values.push_back(DecodeNumber(at + k * size, channel.format));
                }
    }
    // The number list goes under the name that holds the block in the binary form, although it is
    // not a size.
    transfer.Transfer(values, "m_DataSize");
}

// Reads back what TransferJsonWrite lists, so the nesting of streams, vertices, channels and
// components must be the same in both. Nothing is decoded until the list length has been checked.
void VertexData::TransferJsonRead(JsonReadTransfer& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    transfer.Transfer(channels, "m_Channels");
    ApplyStoredChannels(channels);
    if (m_Corrupt)
        return;
    dynamic_array<double> values(kMemTempAlloc);
    transfer.Transfer(values, "m_DataSize");
    uint64_t components = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        components += m_Channels[c].dimension;
    // Positions with 3 components and colours with 4 need 70 numbers for 10 vertices. The product
    // is formed in 64 bits and cannot wrap, and the exact match is what allows the loop below to
    // advance next without a bounds check.
    const uint64_t needed = components * m_VertexCount;
    if (values.size() != needed)
    {
        ErrorString(Format("The vertex data lists %zu numbers; %u vertices of its channels need %llu.", values.size(), m_VertexCount,
                           static_cast<unsigned long long>(needed)));
        MarkCorrupt("the vertex data does not match its channels");
        return;
    }
    if (!AllocateBlock(m_DataSize))
    {
        MarkCorrupt("no memory for the vertex data");
        return;
    }
    size_t next = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        for (uint32_t v = 0; v < m_VertexCount; ++v)
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                const ChannelInfo& channel = m_Channels[c];
                if ((m_Streams[s].channelMask & (1u << c)) == 0 || channel.dimension == 0)
                    continue;
                uint8_t* at = static_cast<uint8_t*>(GetChannelPointer(c, v).pointer);
                const uint32_t size = GetChannelFormatSize(channel.format);
                for (uint32_t k = 0; k < channel.dimension; ++k)
                    EncodeNumber(at + k * size, channel.format, values[next++]);
            }
}

// The template body is visible only in this source file, so each transfer type that is used
// elsewhere needs an instantiation here or the program will not link.
template void VertexData::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void VertexData::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void VertexData::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void VertexData::Transfer<PointerRemapTransfer>(PointerRemapTransfer&);
template void VertexData::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void VertexData::Transfer<ConvertingReadTransfer>(ConvertingReadTransfer&);
template void VertexData::Transfer<JsonReadTransfer>(JsonReadTransfer&);
template void VertexData::Transfer<JsonWriteTransfer>(JsonWriteTransfer&);
