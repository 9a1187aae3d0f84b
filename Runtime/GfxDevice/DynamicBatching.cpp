/*
 * Merges small meshes into one draw by transforming their vertices on the CPU into a shared chunk
 * of the dynamic vertex buffer. BeginDynamicBatch reserves the chunk, AddMeshToDynamicBatch
 * appends one mesh's vertices and rebased indices, and EndDynamicBatch draws the result with an
 * identity world matrix; they share the device's batch state and must run in that order. The free
 * functions decide whether a mesh qualifies, work out the packed output vertex, and copy or
 * convert indices. Channels travel as bit masks: bit 0 position, 1 normal, 2 colour, 3 to 6 uvs, 7
 * tangent.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/meshes/renderers/BatchingTransform.h"

namespace
{
// TransformVerticesForBatch takes flags of the first set but masks out the inverse-transpose bit
// with the second set's name, so the two enums must keep equal values.
static_assert(uint32_t(kBatchDefaultNormal) == kBatchingGenerateNormal && uint32_t(kBatchDefaultColor) == kBatchingGenerateColor &&
                  uint32_t(kBatchDefaultTexCoord0) == kBatchingGenerateTexCoord && uint32_t(kBatchDefaultTangent) == kBatchingGenerateTangent &&
                  uint32_t(kBatchNormalsInverseTranspose) == kBatchingNormalsInverseTranspose,
              "a batched mesh's flags are those of the batching transform");

uint32_t DefaultFlagsToChannels(uint32_t flags)
{
    uint32_t channels = 0;
    if (flags & kBatchDefaultNormal)
        channels |= 1u << 1;
    if (flags & kBatchDefaultColor)
        channels |= 1u << 2;
    if (flags & kBatchDefaultTexCoord0)
        channels |= 1u << 3;
    if (flags & kBatchDefaultTangent)
        channels |= 1u << 7;
    return channels;
}

// An unknown format has size 0, so such a channel adds no bytes.
uint32_t ChannelBytes(const ChannelInfo& channel)
{
    return channel.dimension * GetBatchVertexFormatSize(channel.format);
}

// Bytes of the colour and uv channels a batched vertex copies (those the
// mesh has), padded to whole words.
uint32_t CopiedBlockBytes(const VertexChannelsInfo& layout, uint32_t available)
{
    uint32_t bytes = 0;
    for (int c = 2; c <= 6; ++c)
        if (available & (1u << c))
            bytes += ChannelBytes(layout.channels[c]);
    return (bytes + 3) & ~3u;
}
} // namespace

uint32_t GetBatchVertexFormatSize(uint8_t format)
{
    // float, half, colour (unorm8 x4 as one), unorm8, snorm8, unorm16, snorm16,
    // uint8, sint8, uint16, sint16, uint32, sint32
    static const uint8_t kSizes[] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format < sizeof(kSizes) ? kSizes[format] : 0;
}

uint32_t GetChannelMask(const VertexChannelsInfo& layout)
{
    uint32_t mask = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (layout.channels[i].dimension != 0)
            mask |= 1u << i;
    return mask;
}

bool IsBatchFriendlyVertexLayout(const VertexChannelsInfo& layout)
{
    // Positions, normals and tangents are transformed as float x3, x3 and
    // x4, read at offsets after the position.
    const ChannelInfo& position = layout.channels[0];
    // The other channels are free in format because they are copied as raw bytes; position must be
    // three floats, 12 bytes.
    if (position.dimension != 3 || position.format != 0)
        return false;
    const int transformed[2][2] = {{1, 3}, {7, 4}};
    for (const int* t : transformed)
    {
        const ChannelInfo& ch = layout.channels[t[0]];
        // An absent channel passes. A present one must start at least 12 bytes after the position,
        // so its relative offset can never be mistaken for the -1 that marks a missing channel.
        if (ch.dimension != 0 && (ch.format != 0 || ch.dimension != t[1] || ch.offset < position.offset + 12))
            return false;
    }
    uint32_t uvBytes = 0;
    for (int c = 3; c <= 6; ++c)
        uvBytes += layout.channels[c].dimension * GetBatchVertexFormatSize(layout.channels[c].format);
    return uvBytes % 4 == 0;
}

bool CanDynamicBatch(const DynamicBatchMeshData& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxVertices || mesh.indexData == nullptr)
        return false;
    // The cost is channels times vertices: a mask of 4 channels with 100 vertices counts as 400
    // attributes against the limit. Within it, the layout flag stored with the mesh still decides.
    if (uint32_t(std::popcount(channelMask)) * vertexCount <= kDynamicBatchMaxAttributes)
        return mesh.batchFriendlyLayout;
    return false;
}

// Closes gaps among the colour and uv bits, leaving position, normal and tangent as they are. For
// 0x25 the block is 0x24, its lowest bit 2 and highest 5, so bits 2 to 5 (0x3C) are set and the
// result is 0x3D.
uint32_t FillBatchChannelMask(uint32_t mask)
{
    const uint32_t block = mask & 0x7Cu;
    if (block == 0)
        return mask;
    const int low = std::countr_zero(block);
    const int high = 31 - std::countl_zero(block);
    const uint32_t fill = ((1u << (high + 1)) - 1) & ~((1u << low) - 1);
    return mask | fill;
}

// Rebases a mesh's indices onto its place in the batch and returns how many were written. A strip
// can grow by up to three entries, two to join and one for parity, so dst needs that much extra
// room.
uint32_t CopyIndicesWithOffset(uint16_t* dst, const uint16_t* src, uint32_t n, uint32_t firstVertex, uint32_t vertexOffset, bool strip,
                               int32_t joinFrom)
{
    if (n == 0)
        return 0;
    // The subtraction may wrap, and 16-bit arithmetic undoes it: with firstVertex 100 and
    // vertexOffset 40 the delta is 65476, and source index 100 becomes 40.
    const uint16_t delta = static_cast<uint16_t>(vertexOffset - firstVertex);
    uint32_t written = 0;
    if (joinFrom >= 0 && strip)
    {
        // Two degenerate triangles bridge from the previous strip.
        dst[0] = static_cast<uint16_t>(joinFrom);
        dst[1] = static_cast<uint16_t>(src[0] + delta);
        written = 2;
    }
    for (uint32_t i = 0; i < n; ++i)
        dst[written++] = static_cast<uint16_t>(src[i] + delta);
    // Repeating the last index keeps the count even, so the next strip starts on an even position
    // and keeps its winding. Joining 0 1 2 at vertex offset 4 after a strip ending in 3 gives 3 4
    // 4 5 6 6.
    if (strip && (n & 1))
    {
        dst[written] = dst[written - 1];
        ++written;
    }
    return written;
}

// Splits each quad along its first and third corners: 0 1 2 3 becomes 0 1 2, 0 2 3. Indices past
// the last whole quad are dropped, so 10 indices give 12. The output is larger than the input, and
// dst must hold it.
uint32_t ConvertQuadIndicesToTriangles(uint16_t* dst, const uint16_t* src, uint32_t quadIndexCount)
{
    const uint32_t quads = quadIndexCount / 4;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t* s = src + q * 4;
        uint16_t* d = dst + q * 6;
        d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
        d[3] = s[0]; d[4] = s[2]; d[5] = s[3];
    }
    return quads * 6;
}

// Describes the packed vertex in the order position, normal, generated colour, generated uv,
// copied colour and uvs, tangent. The available and defaults masks must not overlap, or a channel
// would be placed twice. A mesh with position, normal and a two-float uv, plus a default colour,
// gets offsets 0, 12, 28 and 24, and a stride of 36.
VertexChannelsInfo BuildBatchOutputLayout(const VertexChannelsInfo& meshLayout, uint32_t available, uint32_t defaults, uint32_t& strideOut)
{
    VertexChannelsInfo out{};
    uint32_t offset = 0;
    auto place = [&](int c, uint8_t format, uint8_t dimension) {
        ChannelInfo& ch = out.channels[c];
        ch.stream = 0;
        ch.offset = static_cast<uint8_t>(offset);
        ch.format = format;
        ch.dimension = dimension;
        offset += ChannelBytes(ch);
    };
    const uint32_t wanted = available | defaults;
    if (available & 1u)
        place(0, 0, 3);
    if (wanted & (1u << 1))
        place(1, 0, 3);
    if (defaults & (1u << 2))
        place(2, 2, 4);
    if (defaults & (1u << 3))
        place(3, 0, 2);
    const uint32_t blockStart = offset;
    for (int c = 2; c <= 6; ++c)
        if (available & (1u << c))
            place(c, meshLayout.channels[c].format, meshLayout.channels[c].dimension);
    // Replaces the running offset with the padded block size, so that the tangent begins on a
    // whole word after the block; 6 bytes of copied channels take 8.
    offset = blockStart + CopiedBlockBytes(meshLayout, available);
    if (wanted & (1u << 7))
        place(7, 0, 4);
    strideOut = offset;
    return out;
}

uint32_t GetBatchOutputStride(const DynamicBatchMeshData& source, uint32_t channels, uint32_t flags)
{
    const uint32_t available = channels & GetChannelMask(source.layout);
    const uint32_t defaults = DefaultFlagsToChannels(flags) & ~available;
    uint32_t stride = 0;
    BuildBatchOutputLayout(source.layout, available, defaults, stride);
    return stride;
}

// Writes n transformed vertices to dst and returns n, or returns 0 before touching dst when the
// layout, the data or the scratch memory does not allow it. The caller compares the result with
// the count it asked for.
uint32_t TransformVerticesForBatch(uint8_t* dst, const Matrix4x4f& matrix, const DynamicBatchMeshData& source, uint32_t firstVertex, uint32_t n, uint32_t channels, uint32_t flags)
{
    if (dst == nullptr || source.vertexData == nullptr || !IsBatchFriendlyVertexLayout(source.layout))
        return 0;
    const uint32_t available = channels & GetChannelMask(source.layout);
    if ((available & 1u) == 0 || n == 0)
        return 0;
    const uint32_t defaults = DefaultFlagsToChannels(flags) & ~available;
    const VertexChannelsInfo& layout = source.layout;
    const uint8_t* first = source.vertexData + size_t(firstVertex) * source.stride;
    const uint8_t* position = first + layout.channels[0].offset;
    // Normal and tangent offsets are relative to the position, because the transform walks the
    // vertices from the position pointer.
    const int32_t normalOffset = (available & (1u << 1)) ? int32_t(layout.channels[1].offset - layout.channels[0].offset) : -1;
    const int32_t tangentOffset = (available & (1u << 7)) ? int32_t(layout.channels[7].offset - layout.channels[0].offset) : -1;

    // The copied channels go out packed in channel order. A mesh that keeps
    // them so is copied in place; any other is gathered first.
    const uint32_t blockBytes = CopiedBlockBytes(layout, available);
    const uint8_t* copySource = nullptr;
    uint32_t copyStride = source.stride;
    dynamic_array<uint8_t> gathered(kMemTempAlloc);
    if (blockBytes != 0)
    {
        bool inPlace = true;
        uint32_t expected = 0, packed = 0;
        for (int c = 2; c <= 6; ++c)
        {
            if ((available & (1u << c)) == 0)
                continue;
            const ChannelInfo& ch = layout.channels[c];
            if (packed == 0)
                expected = ch.offset;
            // Each channel must begin where the previous one ended. Colour at 24 with 4 bytes and
            // a uv at 28 with 8 bytes pass, giving a 12-byte block read straight from offset 24.
            inPlace = inPlace && ch.offset == expected;
            expected = ch.offset + ChannelBytes(ch);
            packed += ChannelBytes(ch);
        }
        // The size must also match without padding; otherwise the copy would take in bytes that
        // lie after the last channel in the mesh.
        if (inPlace && packed == blockBytes)
        {
            for (int c = 2; c <= 6 && copySource == nullptr; ++c)
                if (available & (1u << c))
                    copySource = first + layout.channels[c].offset;
        }
        else
        {
            // The zero fill gives the padding bytes at the end of each block a defined value.
            if (!gathered.resize_filled(size_t(n) * blockBytes, 0))
                return 0;
            for (uint32_t v = 0; v < n; ++v)
            {
                uint8_t* out = gathered.data() + size_t(v) * blockBytes;
                for (int c = 2; c <= 6; ++c)
                {
                    if ((available & (1u << c)) == 0)
                        continue;
                    const uint32_t bytes = ChannelBytes(layout.channels[c]);
                    std::memcpy(out, first + size_t(v) * source.stride + layout.channels[c].offset, bytes);
                    out += bytes;
                }
            }
            copySource = gathered.data();
            // Gathered blocks lie back to back, so the copy steps by the block size while the
            // position still steps by the mesh stride.
            copyStride = blockBytes;
        }
    }
    // Only channels the mesh lacks are generated.
    const uint32_t transformFlags = ((defaults & (1u << 1)) ? uint32_t(kBatchingGenerateNormal) : 0u) |
                                    ((defaults & (1u << 2)) ? uint32_t(kBatchingGenerateColor) : 0u) |
                                    ((defaults & (1u << 3)) ? uint32_t(kBatchingGenerateTexCoord) : 0u) |
                                    ((defaults & (1u << 7)) ? uint32_t(kBatchingGenerateTangent) : 0u) | (flags & kBatchingNormalsInverseTranspose);
    TransformVerticesForBatching(dst, matrix, n, position, normalOffset, tangentOffset, source.stride, copySource, blockBytes, copyStride,
                                 transformFlags);
    return n;
}

SpriteGeometryWriter::SpriteGeometryWriter(uint32_t channels)
{
    static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are tightly packed {position, uv}");
    const bool normal = (channels & (1u << 1)) != 0;
    // A tangent counts only together with a normal; a mask with the tangent bit alone gets the
    // plain layout.
    const bool tangent = normal && (channels & (1u << 7)) != 0;
    // The plain vertex is 12 bytes of position, 4 of colour and 8 of uv, 24 in all; a normal adds
    // 12 and a tangent 16. The stride must agree with the layout that selects the two functions
    // below.
    m_Stride = tangent ? 52 : normal ? 36 : 24;
    const int layout = tangent ? kSpriteWithNormalTangent : (normal ? kSpriteWithNormal : kSpritePositionColorUV);
    m_Transform = GetTransformSpriteVerticesFunc(layout);
    m_Run = GetWriteSpriteRunFunc(layout);
}

void AppendSpriteGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, uint32_t channels, const Matrix4x4f& matrix,
                          const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t color, uint32_t indexOffset)
{
    SpriteGeometryWriter(channels).Append(vertexOut, indexOut, matrix, vertices, vertexCount, indices, indexCount, color, indexOffset);
}

void DestroyDynamicBatchState(DynamicBatchState* state)
{
    // Uses the same memory label that BeginDynamicBatch allocates the state with.
    if (state != nullptr)
        NORVA_DELETE(state, kMemGfxDevice);
}

// ---- Single-threaded device batch ------------------------------------------

void GfxDevice::BeginDynamicBatch(const VertexChannelsInfo& layout, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, VertexDeclaration* declaration)
{
    if (m_DynamicBatch == nullptr)
        m_DynamicBatch = NORVA_NEW(DynamicBatchState, kMemGfxDevice)();
    DynamicBatchState& b = *m_DynamicBatch;
    // The state object is kept between batches, so everything left from the last one is reset here
    // before the new values go in.
    b = DynamicBatchState();
    b.startTicks = GetPlatformTicks();
    b.availableChannels = GetChannelMask(layout);
    b.requestedChannels = b.availableChannels;
    b.stride = stride;
    b.declaration = declaration;
    b.maxVertices = maxVertices;
    // Quads are drawn as triangles, so each 4 budgeted indices become 6: a budget of 400 reserves
    // 600.
    b.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    b.topology = topology;
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    b.begun = GetDynamicVBO().GetChunk(stride, maxVertices, b.maxIndices, chunkTopology, b.chunk);
    if (b.begun)
    {
        b.vertexWrite = static_cast<uint8_t*>(b.chunk.vbPtr);
        b.indexWrite = b.chunk.ibPtr;
        // A batch without indices may lack an index pointer. When begun ends up false, the add and
        // end calls return at once.
        b.begun = b.vertexWrite != nullptr && (b.maxIndices == 0 || b.indexWrite != nullptr);
    }
}

// Appends one mesh. The checks come before any write, and the counters and write pointers move
// only after the vertices went in, so a rejected mesh leaves the batch as it was.
void GfxDevice::AddMeshToDynamicBatch(const DynamicBatchDrawRecord& record, const DynamicBatchMeshData& mesh, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, int transformType)
{
    if (m_DynamicBatch == nullptr || !m_DynamicBatch->begun || indices == nullptr)
        return;
    DynamicBatchState& b = *m_DynamicBatch;
    const bool strip = b.topology == kPrimitiveTriangleStrip;
    dynamic_array<uint16_t> quadIndices(kMemTempAlloc);
    if (b.topology == kPrimitiveQuads)
    {
        // Without room for the triangles the mesh is left out of the batch.
        if (!quadIndices.resize_filled(indexCount / 4 * 6, 0))
            return;
        indexCount = ConvertQuadIndicesToTriangles(quadIndices.data(), indices, indexCount);
        indices = quadIndices.data();
    }
    // The chunk was sized by the caller's budgets; a mesh past them would
    // write beyond its memory.
    const uint32_t worstIndices = indexCount + (strip ? 3 : 0);
    if (GetBatchOutputStride(mesh, b.availableChannels, static_cast<uint32_t>(transformType)) > b.stride)
    {
        ErrorString("Dynamic batch mesh has a larger vertex than the batch was begun with");
        return;
    }
    if (b.vertexCount + vertexCount > b.maxVertices || b.indexCount + worstIndices > b.maxIndices)
    {
        ErrorString(Format("Dynamic batch is full: %u vertices and %u indices do not fit", vertexCount, indexCount));
        return;
    }
    if (TransformVerticesForBatch(b.vertexWrite, record.worldMatrix, mesh, firstVertex, vertexCount, b.availableChannels,
                                  static_cast<uint32_t>(transformType)) != vertexCount)
    {
        ErrorString("Dynamic batch mesh has a vertex layout that cannot be batched");
        return;
    }
    // The last index written so far is where a following strip joins on; -1 marks the first mesh,
    // which needs no bridge. Other topologies ignore the value.
    const int32_t joinFrom = b.indexCount != 0 ? b.indexWrite[-1] : -1;
    const uint32_t written = CopyIndicesWithOffset(b.indexWrite, indices, indexCount, firstVertex, b.vertexCount, strip, joinFrom);
    b.indexWrite += written;
    b.indexCount += written;
    b.vertexWrite += size_t(vertexCount) * b.stride;
    b.vertexCount += vertexCount;
    ++b.meshCount;
}

void GfxDevice::EndDynamicBatch(int transformType)
{
    if (m_DynamicBatch == nullptr || !m_DynamicBatch->begun)
        return;
    DynamicBatchState& b = *m_DynamicBatch;
    DynamicVBO& vbo = GetDynamicVBO();
    // Hands back the chunk with the counts really used, which may be below the reserved budgets,
    // before it is drawn.
    vbo.ReleaseChunk(b.chunk, b.vertexCount, b.indexCount);
    Matrix4x4f identity;
    // The vertices already went through each mesh's world matrix, so a second transform at draw
    // time would misplace them.
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo.DrawChunk(b.chunk, b.requestedChannels, b.availableChannels, b.declaration, nullptr, 0);
    b.chunk = DynamicVBOChunkHandle();

    // Quads were already turned into triangle indices.
    const GfxPrimitiveType counted = b.topology == kPrimitiveQuads ? kPrimitiveTriangles : b.topology;
    GfxDeviceStats::DrawCounters& stats = m_Stats.m_Draw;
    stats.dynamicBatches += 1;
    stats.dynamicBatchedDrawCalls += b.meshCount;
    stats.dynamicBatchedTriangles += GetPrimitiveCount(static_cast<int32_t>(b.indexCount), counted);
    stats.dynamicBatchedVertices += b.vertexCount;
    m_Stats.m_DynamicBatchingTicks += GetPlatformTicks() - b.startTicks;
    // Closes the batch, so a repeated end call draws nothing and later meshes are ignored until
    // the next begin.
    b.begun = false;
}
