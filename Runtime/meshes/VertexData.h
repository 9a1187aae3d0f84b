#pragma once
// The vertices of one mesh: up to eight channels in up to four interleaved
// streams inside one aligned block. Every producer of geometry shares this
// vocabulary -- channel numbers, channel formats, the rule that lays the
// streams out, resizing and converting without losing content, and the
// stored form.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/VertexChannelAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class JsonReadTransfer;
class JsonWriteTransfer;

// Channel numbers; the bit of a channel is 1 << its number.
typedef VertexChannel ShaderChannel;

enum ShaderChannelMask : uint32_t
{
    kShaderChannelMaskPosition = 1u << kVertexChannelPosition,
    kShaderChannelMaskNormal = 1u << kVertexChannelNormal,
    kShaderChannelMaskColor = 1u << kVertexChannelColor,
    kShaderChannelMaskTexCoord0 = 1u << kVertexChannelTexCoord0,
    kShaderChannelMaskTexCoords = 0x78,
    kShaderChannelMaskTangent = 1u << kVertexChannelTangent,
    kShaderChannelMaskAll = 0xFF,
};

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    // Unsigned byte read as 0..1.
    kChannelFormatColor = 2,
    // Signed byte read as value / 127.
    kChannelFormatByte = 3,
    kChannelFormatUInt32 = 4,
    kChannelFormatCount = 5,
};

// A channel's format and number of components (0: absent).
struct ChannelFormat
{
    uint8_t format;
    uint8_t dimension;
};

// Position and normal 3 floats, colour 4 bytes, texture coordinates 2
// floats each, tangent 4 floats.
extern const ChannelFormat kDefaultChannelFormats[kShaderChannelCount];

enum { kMaxVertexStreams = 4 };

// Which channels each of the four streams takes.
struct VertexStreamLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

// Every channel in stream 0.
extern const VertexStreamLayout kDefaultStreamLayout;
// Position, normal and tangent in stream 0; colour and texture coordinates in stream 1.
extern const VertexStreamLayout kSplitStreamLayout;

// Bytes of one component; 0 for a format outside the table.
uint32_t GetChannelFormatSize(uint32_t format);
// The name mesh messages use for a channel ("vertices", "normals", "colors",
// "uv", "uv2", "uv3", "uv4", "tangents").
const char* GetShaderChannelName(int channel);

// Vertex blocks carry this many zero bytes past the last vertex.
constexpr uint32_t kVertexDataPadding = 16;

class VertexData
{
public:
    explicit VertexData(MemoryLabel label = kMemVertexData);
    // Holds the given channels of source, in source's streams and formats.
    VertexData(const VertexData& source, uint32_t channels, MemoryLabel label = kMemVertexData);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Lays the streams out for vertexCount vertices of the channel set
    // addChannels | (current & ~removeChannels): channels of addChannels take
    // their entry of formats, the others keep theirs. The block is not touched.
    // False when the layout would not fit 32-bit sizes (nothing then changes).
    bool UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamLayout& layout,
                       const ChannelFormat* formats);
    // The same, keeping the content of the channels present before and after.
    // Channels added now are zero, except those of unsetChannels, which the
    // caller writes in full right after (their bytes are left as they are).
    // False (and nothing changed) when the layout does not fit or no memory is left.
    // No vertices leave the data null and the block aside, for the next
    // resize whose layout fits in it.
    bool Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamLayout& layout,
                const ChannelFormat* formats, uint32_t unsetChannels = 0);
    // Replaces everything with the given channels of source, in source's
    // streams and formats.
    void CopyFrom(const VertexData& source, uint32_t channels);
    void Swap(VertexData& other);
    // Frees the block and forgets the layout.
    void Clear();
    // As newly made, but the block is kept aside for the next layout that
    // fits in it (a mesh emptied to be filled again).
    void ClearKeepingBlock();
    // Frees the block only: the layout and the vertex count stay (the CPU
    // copy of an uploaded mesh nobody reads).
    void ReleaseBlock() { FreeBlock(); }

    // A non-owning description of count elements of one channel held in an
    // outside array (stream 0, offset 0).
    void MakeChannelView(void* data, uint32_t count, int channel, ChannelFormat format);

    // {null, 1} when there is no block, the channel is absent or is -1.
    StridedChannelPointer GetChannelPointer(int channel, uint32_t vertexIndex = 0) const;
    // Vertex 0 of the channel when it holds format with at least
    // minDimension components, else {null, 0}.
    StridedChannelPointer GetChannelPointerIfFormat(int channel, uint32_t format, uint32_t minDimension) const;
    // Colour bytes 0xFF, every other channel 0.
    void FillDefaults(uint32_t firstVertex, uint32_t count, uint32_t channels);
    // Reverses the bytes of every float and half component (big-endian data).
    void SwapEndianness();

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    // The channels' formats as a table (absent channels {0, 0}).
    void GetChannelFormats(ChannelFormat* out) const;
    // The streams' channel masks.
    VertexStreamLayout GetStreamLayout() const;
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    bool IsBatchable() const { return m_Batchable; }
    // 1 + the highest stream holding a channel (1 when none).
    uint32_t GetStreamCount() const;
    VertexLayoutView GetLayoutView() const { return VertexLayoutView{m_Channels, m_Streams, m_Data, kMaxVertexStreams}; }

    // Stored data whose channel table or byte count the layout cannot stand
    // for; the mesh that owns it drops it.
    bool IsCorrupt() const { return m_Corrupt; }
    const char* GetCorruptionReason() const { return m_CorruptionReason; }

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void RecomputeBatchable();
    enum WidenResult { kWidened, kNotWidening, kNoMemory };
    // Resizing within the same block when channels are only added to a
    // single stream: the block grows and its vertices spread out from the
    // last down, so no second block is filled. The layout is already the new one.
    WidenResult WidenInPlace(const ChannelInfo* oldChannels, const StreamInfo& oldStream, uint32_t oldMask, uint32_t unsetChannels);
    // Zeroes the new block except the given channels of the first count
    // vertices: stream gaps, uncovered vertex bytes and the padding included.
    void ClearUnwritten(uint32_t writtenChannels, uint32_t count);
    bool AllocateBlock(uint32_t size);
    // A block of at least size bytes and the padding, not cleared: the one
    // kept aside when it is large enough, else a new one. capacity: its bytes
    // before the padding.
    void* NewBlock(uint32_t size, uint32_t& capacity);
    // The block and the one kept aside.
    void FreeBlock();
    void FreeOwnedBlock();
    // An emptied block goes aside, the larger of it and the one already there.
    void KeepBlockAside();
    void ResetLayout();
    // Reading: the stored channel list turned into the layout.
    void ApplyStoredChannels(dynamic_array<ChannelInfo>& stored);
    void MarkCorrupt(const char* reason);
    void TransferJsonRead(JsonReadTransfer& transfer);
    void TransferJsonWrite(JsonWriteTransfer& transfer);

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint64_t m_VertexSize;
    uint8_t* m_Data;
    // The bytes an owned block holds before its padding (at least m_DataSize).
    uint32_t m_BlockSize;
    // A block given up when the vertices were emptied, for the next to fill.
    uint8_t* m_SpareBlock;
    uint32_t m_SpareSize;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    MemoryLabel m_Label;
    bool m_Batchable;
    bool m_OwnsData;
    bool m_Corrupt;
    const char* m_CorruptionReason;
};

// Converts the given channels of vertexCount vertices from one layout into
// another; unsupported format pairs log an error and leave that channel zero.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channels, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                          const uint8_t* sourceData, const StreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData);

// count elements of size bytes from a run of srcStride to one of dstStride.
void CopyStridedElements(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, uint32_t size, uint32_t count);
// Two channels into one interleaved run of dstStride in one walk: count
// elements of sizeA bytes from a run of srcStrideA to dstA, and of sizeB
// bytes from packed srcB to dstB.
void CopyTwoStridedChannels(uint8_t* dstA, uint8_t* dstB, size_t dstStride, const uint8_t* srcA, size_t srcStrideA, uint32_t sizeA,
                            const uint8_t* srcB, uint32_t sizeB, uint32_t count);
// The same into a block none of whose other bytes hold a value yet (each is
// written after this walk, or never read), dstA before dstB in each vertex:
// elements may be moved as wider moves whose spare bytes land there.
void CopyTwoStridedChannelsIntoUnwritten(uint8_t* dstA, uint8_t* dstB, size_t dstStride, const uint8_t* srcA, size_t srcStrideA, uint32_t sizeA,
                                         const uint8_t* srcB, uint32_t sizeB, uint32_t count);

// Running offsets of the mask's channels in one stream (written to offsets
// when given, indexed by channel) and the resulting stride.
uint32_t ComputeSingleStreamOffsets(uint32_t channels, const ChannelFormat* formats, uint8_t* offsets);
// One stream, channels in channel order, from a 2-byte-per-channel format
// table; entries of other channels are left as they are. Returns the stride.
uint32_t BuildSingleStreamChannelLayout(uint32_t channels, const ChannelFormat* formats, ChannelInfo* layout);
// The same over channelsA | channelsB, formats from A for A's channels.
uint32_t BuildMergedChannelLayout(uint32_t channelsA, const ChannelFormat* formatsA, uint32_t channelsB, const ChannelFormat* formatsB,
                                  ChannelInfo* layout);
