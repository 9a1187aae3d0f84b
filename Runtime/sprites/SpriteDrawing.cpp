#include "Runtime/sprites/SpriteDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/sprites/Sprite.h"

namespace
{
// Position, colour, uv0; with a normal; with a tangent; with both. A pass
// that needs tangents without normals is given the first: the geometry
// writer has no layout of its own for it.
StaticVertexFormat s_SpriteFormats[4] = {StaticVertexFormat(13), StaticVertexFormat(15), StaticVertexFormat(141), StaticVertexFormat(143)};

int SpriteFormatIndex(uint32_t shaderChannels)
{
    const bool normal = (shaderChannels & kShaderChannelMaskNormal) != 0;
    const bool tangent = (shaderChannels & kShaderChannelMaskTangent) != 0;
    if (tangent && !normal)
        return 0;
    return (tangent ? 2 : 0) + (normal ? 1 : 0);
}

Matrix4x4f FlipMatrix(uint16_t flips)
{
    Matrix4x4f m = Matrix4x4f::identity;
    if ((flips & 0x00FF) != 0)
        m.Get(0, 0) = -1.0f;
    if ((flips & 0xFF00) != 0)
        m.Get(1, 1) = -1.0f;
    return m;
}

uint32_t PackedColor(const ColorRGBAf& color, bool linear)
{
#if defined(__SSE2__)
    // ColorRGBA32::FromColorRGBAf on the four channels at once, without its
    // branches: max(x, 0) gives 0 for NaN as the scalar test does; the same
    // multiply, add and truncation follow.
    if (!linear)
    {
        __m128 v = _mm_loadu_ps(&color.r);
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
        const __m128i words = _mm_packs_epi32(bytes, bytes);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
#endif
    const ColorRGBA32 c = SpriteVertexColor(color, linear);
    uint32_t packed;
    static_assert(sizeof(c) == sizeof(packed), "four colour bytes");
    std::memcpy(&packed, &c, sizeof(packed));
    return packed;
}

// A draw is built with nodes and records fetched this many sprites ahead.
constexpr uint32_t kSpritePrefetchDistance = 4;

struct SpriteBatchJob
{
    uint32_t firstVertex = 0;
    uint32_t firstEntry = 0;
    uint32_t entryCount = 0;
};

// The job data of one draw; freed by the device once its jobs ran.
struct SpriteBatchJobData
{
    explicit SpriteBatchJobData(uint32_t formatMask) : writer(formatMask) {}
    DynamicGeometryJobData header;
    DynamicGeometryJobEntry entries[kSpriteDrawMaxJobs];
    SpriteBatchJob jobs[kSpriteDrawMaxJobs];
    // What the jobs need of each sprite, taken while the draw is built (its
    // record is read then anyway), so a job does not chase node, record and
    // render data again. The world matrices and the render data's arrays
    // stay alive until the draw's jobs are done; the jobs apply the flips.
    dynamic_array<SpriteRunEntry> sprites{kMemTempJobAlloc};
    SpriteGeometryWriter writer;
};

void SpriteGeometryJob(void* data, unsigned jobIndex)
{
    const SpriteBatchJobData& batch = *static_cast<const SpriteBatchJobData*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    const DynamicGeometryJobEntry& entry = batch.entries[jobIndex];
    const SpriteBatchJob& job = batch.jobs[jobIndex];
    if (entry.vertexData == nullptr || entry.indexData == nullptr || job.entryCount == 0)
        return;
    batch.writer.AppendRun(entry.vertexData, entry.indexData, batch.sprites.data() + job.firstEntry, job.entryCount, job.firstVertex);
}

void FreeSpriteGeometryJobs(void* data)
{
    SpriteBatchJobData* batch = static_cast<SpriteBatchJobData*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    NORVA_DELETE(batch, kMemTempJobAlloc);
}

// The format's cached declaration on the engine's device; on another device
// (tools, tests) one made for the format's whole layout.
VertexDeclaration* DeclarationFor(GfxDevice& device, StaticVertexFormat& format, uint32_t shaderChannels)
{
    if (IsGfxDeviceCreated() && &GetGfxDevice() == &device)
    {
        VertexFormat* vertexFormat = format.GetVertexFormat();
        return vertexFormat != nullptr ? vertexFormat->GetVertexDeclaration(shaderChannels, nullptr) : nullptr;
    }
    VertexChannelsInfo layout = {};
    BuildSingleStreamChannelLayout(format.GetChannelMask(), kDefaultChannelFormats, layout.channels);
    return device.GetVertexDeclaration(layout);
}

bool SpriteIsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}
} // namespace

ColorRGBA32 SpriteVertexColor(const ColorRGBAf& color, bool linearColorSpace)
{
    ColorRGBAf c = color;
    if (linearColorSpace)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    return ColorRGBA32::FromColorRGBAf(c);
}

uint32_t GetSpriteVertexStride(uint32_t shaderChannels)
{
    static const uint32_t kStrides[4] = {24, 36, 24, 52};
    return kStrides[SpriteFormatIndex(shaderChannels)];
}

void DrawSpriteNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t)
{
    const RenderNode& node = nodes[nodeIndex];
    const SpriteNodeRecord* record = static_cast<const SpriteNodeRecord*>(node.customData);
    if (record == nullptr || record->renderData == nullptr || !IsGfxDeviceCreated())
        return;
    const SharedSpriteRenderData& rd = *record->renderData;
    StaticVertexFormat& format = s_SpriteFormats[SpriteFormatIndex(shaderChannels)];
    const uint32_t stride = GetSpriteVertexStride(shaderChannels);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(rd.vertices.size()), indexCount = uint32_t(rd.indices.size());
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, chunk))
        return;
    uint8_t* vertexOut = static_cast<uint8_t*>(chunk.vbPtr);
    uint16_t* indexOut = chunk.ibPtr;
    AppendSpriteGeometry(vertexOut, indexOut, format.GetChannelMask(), FlipMatrix(record->flips), rd.vertices.data(), vertexCount,
                         rd.indices.data(), indexCount, PackedColor(record->color, SpriteIsLinearColorSpace()), 0);
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    if (node.data.customProperties != nullptr)
        device.ApplySharedShaderProperties(*node.data.customProperties);
    vbo.DrawChunk(chunk, shaderChannels, format.GetChannelMask(), DeclarationFor(device, format, shaderChannels), nullptr, 0);
}

void DrawSpriteNodeBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels)
{
    if (IsGfxDeviceCreated())
        DrawSpriteNodeBatch(GetGfxDevice(), nodes, items, count, shaderChannels);
}

namespace
{
// One draw of a batch as built on the main thread: its job data (owned by
// the device once scheduled) and what the draw call needs of it.
struct SpriteDraw
{
    SpriteBatchJobData* batch = nullptr;
    uint32_t jobs = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// Builds the next draw from items[next...], advancing next past the nodes it
// took or passed over; no batch when none of them has geometry. Jobs take
// the entries in runs of kSpriteJobMaxSprites, so the loop only notes where
// each run starts and the jobs are filled in after it; the entries go to
// storage sized ahead (a draw takes at most that many).
SpriteDraw BuildSpriteDraw(GfxDevice& device, const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t& next,
                           uint32_t stride, uint32_t formatMask, bool linear)
{
    // The draw ends with the first sprite of its last job.
    constexpr uint32_t kMaxSprites = kSpriteJobMaxSprites * (kSpriteDrawMaxJobs - 1) + 1;
    SpriteDraw draw;
    SpriteBatchJobData* batch = NORVA_NEW(SpriteBatchJobData, kMemTempJobAlloc)(formatMask);
    batch->header.entries = batch->entries;
    batch->header.payload = batch;
    batch->header.handle = device.GetGeometryJobHandlePool().Allocate();
    const uint32_t most = std::min<uint32_t>(count - next, kMaxSprites);
    SpriteRunEntry* sprites = batch->sprites.resize_uninitialized(most) ? batch->sprites.data() : nullptr;
    // Where each job's vertices and indices start in the draw.
    uint32_t jobFirstIndex[kSpriteDrawMaxJobs];
    uint32_t taken = 0, vertices = 0, indices = 0;
    uint32_t i = next;
    for (; i < count && sprites != nullptr; ++i)
    {
        // Nodes two strides ahead are fetched; the records of the nodes one
        // stride ahead, whose custom data has arrived by now.
        if (i + 2 * kSpritePrefetchDistance < count)
            __builtin_prefetch(&nodes[items[i + 2 * kSpritePrefetchDistance].nodeIndex].customData);
        if (i + kSpritePrefetchDistance < count)
            __builtin_prefetch(nodes[items[i + kSpritePrefetchDistance].nodeIndex].customData);
        const RenderNode& node = nodes[items[i].nodeIndex];
        const SpriteNodeRecord* record = static_cast<const SpriteNodeRecord*>(node.customData);
        if (record == nullptr || record->renderData == nullptr)
            continue;
        const SharedSpriteRenderData& rd = *record->renderData;
        const uint32_t vc = uint32_t(rd.vertices.size()), ic = uint32_t(rd.indices.size());
        if (taken != 0 && (indices + ic > kSpriteDrawMaxIndices || vertices + vc > kSpriteDrawMaxVertices))
            break;
        if (taken % kSpriteJobMaxSprites == 0)
        {
            batch->jobs[taken / kSpriteJobMaxSprites].firstVertex = vertices;
            jobFirstIndex[taken / kSpriteJobMaxSprites] = indices;
        }
        sprites[taken++] = SpriteRunEntry{&node.worldMatrix, rd.vertices.data(), rd.indices.data(), vc, ic, PackedColor(record->color, linear), record->flips};
        vertices += vc;
        indices += ic;
        if (taken == most)
        {
            ++i;
            break;
        }
    }
    next = i;
    batch->sprites.resize_uninitialized(taken);
    if (taken == 0)
    {
        device.GetGeometryJobHandlePool().Free(batch->header.handle);
        NORVA_DELETE(batch, kMemTempJobAlloc);
        // Storage that cannot be had ends the batch instead of looping.
        if (sprites == nullptr)
            next = count;
        return SpriteDraw();
    }
    draw.jobs = (taken + kSpriteJobMaxSprites - 1) / kSpriteJobMaxSprites;
    draw.vertices = vertices;
    draw.indices = indices;
    for (uint32_t j = 0; j < draw.jobs; ++j)
    {
        const bool last = j + 1 == draw.jobs;
        SpriteBatchJob& job = batch->jobs[j];
        job.firstEntry = j * kSpriteJobMaxSprites;
        job.entryCount = last ? taken - job.firstEntry : kSpriteJobMaxSprites;
        DynamicGeometryJobEntry& entry = batch->entries[j];
        entry.stride = stride;
        entry.vertexCount = (last ? vertices : batch->jobs[j + 1].firstVertex) - job.firstVertex;
        entry.indexCount = (last ? indices : jobFirstIndex[j + 1]) - jobFirstIndex[j];
    }
    draw.batch = batch;
    return draw;
}
} // namespace

void DrawSpriteNodeBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels)
{
    if (count == 0)
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    device.SetWorldMatrix(Matrix4x4f::identity);
    StaticVertexFormat& format = s_SpriteFormats[SpriteFormatIndex(shaderChannels)];
    const uint32_t formatMask = format.GetChannelMask();
    const uint32_t stride = GetSpriteVertexStride(shaderChannels);
    VertexDeclaration* declaration = DeclarationFor(device, format, shaderChannels);
    const ShaderPropertySheet* firstSheet = nodes[items[0].nodeIndex].data.customProperties;
    const bool linear = SpriteIsLinearColorSpace();

    uint32_t next = 0;
    SpriteDraw draw;
    while (next < count && draw.batch == nullptr)
        draw = BuildSpriteDraw(device, nodes, items, count, next, stride, formatMask, linear);
    while (draw.batch != nullptr)
    {
        // The job data is the device's once scheduled: only the handle and
        // the counts taken before are used afterwards.
        const uint32_t handle = draw.batch->header.handle;
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicGeometryJobs(&SpriteGeometryJob, &FreeSpriteGeometryJobs, &draw.batch->header, draw.jobs, kPrimitiveTriangles, &chunk);
        // The next draw's entries are built while this one's jobs run.
        SpriteDraw following;
        while (next < count && following.batch == nullptr)
            following = BuildSpriteDraw(device, nodes, items, count, next, stride, formatMask, linear);
        GeometryJobFence fence{handle};
        device.EndGeometryJob(fence);
        if (firstSheet != nullptr)
            device.ApplySharedShaderProperties(*firstSheet);
        DynamicVBODrawParams params;
        params.stride = stride;
        params.vertexCount = draw.vertices;
        params.indexCount = draw.indices;
        vbo.DrawChunk(chunk, shaderChannels, formatMask, declaration, &params, 1);
        draw = following;
    }
}

void ReleaseSpriteNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (SpriteNodeRecord* record = static_cast<SpriteNodeRecord*>(node.customData))
    {
        if (record->renderData != nullptr)
            record->renderData->Release(kMemSprites);
        record->renderData = nullptr;
    }
    node.customData = nullptr;
}
