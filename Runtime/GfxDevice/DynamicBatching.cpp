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

namespace
{
// Formats of channels a mesh lacks but the pass needs: normal float3,
// colour as four bytes, uv0 float2, tangent float4.
struct DefaultChannelFormat
{
    uint8_t format;
    uint8_t dimension;
};
const DefaultChannelFormat kDefaultFormats[kShaderChannelCount] = {
    {0, 3}, {0, 3}, {2, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4}};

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

void WriteDefault(uint8_t* out, int channel)
{
    float* f = reinterpret_cast<float*>(out);
    switch (channel)
    {
        case 1: f[0] = 0.0f; f[1] = 0.0f; f[2] = 1.0f; break;
        case 2: std::memset(out, 0xFF, 4); break;
        case 7: f[0] = 1.0f; f[1] = 0.0f; f[2] = 0.0f; f[3] = 1.0f; break;
        default: f[0] = 0.0f; f[1] = 0.0f; break;
    }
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
    const int transformed[3] = {0, 1, 7};
    for (int c : transformed)
    {
        const ChannelInfo& ch = layout.channels[c];
        if (ch.dimension != 0 && ch.format != 0)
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
    if (uint32_t(std::popcount(channelMask)) * vertexCount <= kDynamicBatchMaxAttributes)
        return mesh.batchFriendlyLayout;
    return false;
}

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

uint32_t CopyIndicesWithOffset(uint16_t* dst, const uint16_t* src, uint32_t n, uint32_t firstVertex, uint32_t vertexOffset, bool strip,
                               int32_t joinFrom)
{
    if (n == 0)
        return 0;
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
    if (strip && (n & 1))
    {
        dst[written] = dst[written - 1];
        ++written;
    }
    return written;
}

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

VertexChannelsInfo BuildBatchOutputLayout(const VertexChannelsInfo& meshLayout, uint32_t available, uint32_t defaults, uint32_t& strideOut)
{
    VertexChannelsInfo out{};
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        if (((available | defaults) & bit) == 0)
            continue;
        ChannelInfo& ch = out.channels[c];
        ch.stream = 0;
        ch.offset = static_cast<uint8_t>(offset);
        if (available & bit)
        {
            ch.format = meshLayout.channels[c].format;
            ch.dimension = meshLayout.channels[c].dimension;
        }
        else
        {
            ch.format = kDefaultFormats[c].format;
            ch.dimension = kDefaultFormats[c].dimension;
        }
        offset += ch.dimension * GetBatchVertexFormatSize(ch.format);
    }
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

namespace
{
// The strided vertex kernel that writes exactly the batch's output layout for
// this mesh, when there is one: float3 position (then float3 normal right
// after it), the channels between them copied as one run of fewer than 24
// bytes that the input holds contiguously in output order, then a float4
// tangent; nothing filled with defaults and no renormalising. -1 otherwise,
// and the general routine below runs.
struct StridedKernelChoice
{
    int member = -1;
    uint32_t positionOffset = 0;
    uint32_t copyOffset = 0;
    uint32_t tangentOffset = 0;
};

StridedKernelChoice ChooseStridedKernel(const VertexChannelsInfo& layout, uint32_t available, uint32_t defaults, uint32_t flags)
{
    StridedKernelChoice choice;
    if (defaults != 0 || (flags & kBatchRenormalizeNormals) != 0 || (available & 1u) == 0)
        return choice;
    const ChannelInfo& position = layout.channels[0];
    const bool normal = (available & (1u << 1)) != 0;
    const bool tangent = (available & (1u << 7)) != 0;
    if (position.format != 0 || position.dimension != 3 || (tangent && !normal))
        return choice;
    if (normal && (layout.channels[1].format != 0 || layout.channels[1].dimension != 3 || layout.channels[1].offset != position.offset + 12))
        return choice;
    if (tangent && (layout.channels[7].format != 0 || layout.channels[7].dimension != 4))
        return choice;

    uint32_t copyBytes = 0;
    uint32_t copyOffset = 0;
    for (int c = 2; c <= 6; ++c)
    {
        if ((available & (1u << c)) == 0)
            continue;
        const ChannelInfo& ch = layout.channels[c];
        if (copyBytes == 0)
            copyOffset = ch.offset;
        else if (ch.offset != copyOffset + copyBytes)
            return choice;
        copyBytes += ch.dimension * GetBatchVertexFormatSize(ch.format);
    }
    if (copyBytes % 4 != 0 || copyBytes >= 24)
        return choice;

    const int streams = tangent ? kKernelPositionNormalTangent : (normal ? kKernelPositionNormal : kKernelPosition);
    choice.member = streams * 6 + int(copyBytes / 4);
    choice.positionOffset = position.offset;
    choice.copyOffset = copyOffset;
    choice.tangentOffset = tangent ? layout.channels[7].offset : 0;
    return choice;
}
}

uint32_t TransformVerticesForBatch(uint8_t* dst, const Matrix4x4f& matrix, const DynamicBatchMeshData& source, uint32_t firstVertex, uint32_t n, uint32_t channels, uint32_t flags)
{
    if (dst == nullptr || source.vertexData == nullptr)
        return 0;
    const uint32_t available = channels & GetChannelMask(source.layout);
    const uint32_t defaults = DefaultFlagsToChannels(flags) & ~available;

    const StridedKernelChoice kernel = ChooseStridedKernel(source.layout, available, defaults, flags);
    if (kernel.member >= 0)
    {
        if (n == 0)
            return 0;
        const uint8_t* first = source.vertexData + size_t(firstVertex) * source.stride;
        const uint8_t* begin = first + kernel.positionOffset;
        TransformVerticesStrided[kernel.member](begin, begin + size_t(n) * source.stride, first + kernel.copyOffset, matrix, dst,
                                                int(source.stride), first + kernel.tangentOffset);
        return n;
    }

    uint32_t outStride = 0;
    const VertexChannelsInfo out = BuildBatchOutputLayout(source.layout, available, defaults, outStride);
    const bool renormalize = (flags & kBatchRenormalizeNormals) != 0;
    for (uint32_t v = 0; v < n; ++v)
    {
        const uint8_t* in = source.vertexData + size_t(firstVertex + v) * source.stride;
        uint8_t* o = dst + size_t(v) * outStride;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const uint32_t bit = 1u << c;
            if (((available | defaults) & bit) == 0)
                continue;
            uint8_t* target = o + out.channels[c].offset;
            if (defaults & bit)
            {
                WriteDefault(target, c);
                continue;
            }
            const ChannelInfo& ch = source.layout.channels[c];
            const uint8_t* from = in + ch.offset;
            const uint32_t bytes = ch.dimension * GetBatchVertexFormatSize(ch.format);
            if (c == 0 || c == 1 || c == 7)
            {
                float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                std::memcpy(p, from, std::min<uint32_t>(bytes, sizeof(p)));
                const Vector3f src(p[0], p[1], p[2]);
                Vector3f r = c == 0 ? matrix.MultiplyPoint3(src) : matrix.MultiplyVector3(src);
                if (c == 1 && renormalize)
                {
                    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
                    if (len > 1e-20f)
                        r = r * (1.0f / len);
                }
                p[0] = r.x; p[1] = r.y; p[2] = r.z;
                std::memcpy(target, p, bytes);
            }
            else
            {
                std::memcpy(target, from, bytes);
            }
        }
    }
    return n;
}

SpriteGeometryWriter::SpriteGeometryWriter(uint32_t channels)
{
    static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are tightly packed {position, uv}");
    const bool normal = (channels & (1u << 1)) != 0;
    const bool tangent = normal && (channels & (1u << 7)) != 0;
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
    if (state != nullptr)
        NORVA_DELETE(state, kMemGfxDevice);
}

// ---- Single-threaded device batch ------------------------------------------

void GfxDevice::BeginDynamicBatch(const VertexChannelsInfo& layout, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, VertexDeclaration* declaration)
{
    if (m_DynamicBatch == nullptr)
        m_DynamicBatch = NORVA_NEW(DynamicBatchState, kMemGfxDevice)();
    DynamicBatchState& b = *m_DynamicBatch;
    b = DynamicBatchState();
    b.startTicks = GetPlatformTicks();
    b.availableChannels = GetChannelMask(layout);
    b.requestedChannels = b.availableChannels;
    b.stride = stride;
    b.declaration = declaration;
    b.maxVertices = maxVertices;
    b.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    b.topology = topology;
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    b.begun = GetDynamicVBO().GetChunk(stride, maxVertices, b.maxIndices, chunkTopology, b.chunk);
    if (b.begun)
    {
        b.vertexWrite = static_cast<uint8_t*>(b.chunk.vbPtr);
        b.indexWrite = b.chunk.ibPtr;
        b.begun = b.vertexWrite != nullptr && (b.maxIndices == 0 || b.indexWrite != nullptr);
    }
}

void GfxDevice::AddMeshToDynamicBatch(const DynamicBatchDrawRecord& record, const DynamicBatchMeshData& mesh, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, int transformType)
{
    if (m_DynamicBatch == nullptr || !m_DynamicBatch->begun || indices == nullptr)
        return;
    DynamicBatchState& b = *m_DynamicBatch;
    const bool strip = b.topology == kPrimitiveTriangleStrip;
    dynamic_array<uint16_t> quadIndices(kMemTempAlloc);
    if (b.topology == kPrimitiveQuads)
    {
        quadIndices.resize_filled(indexCount / 4 * 6, 0);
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
    const int32_t joinFrom = b.indexCount != 0 ? b.indexWrite[-1] : -1;
    const uint32_t written = CopyIndicesWithOffset(b.indexWrite, indices, indexCount, firstVertex, b.vertexCount, strip, joinFrom);
    TransformVerticesForBatch(b.vertexWrite, record.worldMatrix, mesh, firstVertex, vertexCount, b.availableChannels, static_cast<uint32_t>(transformType));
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
    vbo.ReleaseChunk(b.chunk, b.vertexCount, b.indexCount);
    Matrix4x4f identity;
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
    b.begun = false;
}
