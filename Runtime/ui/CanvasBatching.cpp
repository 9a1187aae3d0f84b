#include "Runtime/ui/CanvasBatching.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/BlockRange.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SharedGfxBuffer.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasManager.h"
#include "Runtime/ui/CanvasRenderer.h"

namespace UI
{
namespace
{
constexpr int kMaxVertexBlocks = 16;
}

struct CanvasBuildContext
{
    const UIRenderRecord* records = nullptr;
    const UIRecordColor* colors = nullptr;
    dynamic_array<uint8_t> liveMaterials{kMemRenderer};
    // The records' mesh data, one entry per run of records sharing it, with
    // one reference each while the build's jobs run (given back on the main
    // thread once they are done). A build that keeps the last one's layout
    // holds the same meshes again, which its records still hold.
    dynamic_array<SharedMeshData*> heldMeshes{kMemRenderer};
    bool meshesHeld = false;
    // Every material the liveness test looked up, with its answer: the same
    // answers give every record the same liveness again.
    struct MaterialLookup
    {
        InstanceID material;
        bool live;
    };
    dynamic_array<MaterialLookup> materialLookups{kMemRenderer};
    // The vertex jobs draw with the records' colours of now, not the draw
    // records' (a build that keeps the last one's layout).
    bool refreshColors = false;
    uint32_t recordCount = 0;
    ColorRGBAf canvasColor = ColorRGBAf(1, 1, 1, 1);
    BlockRange blocks[16] = {};
    int blockCount = 0;
    dynamic_array<BatchElement> blockElements[16];
    dynamic_array<BatchElement> elements{kMemRenderer};
    MinMaxAABB bounds;
    dynamic_array<ElementSortKey> keys{kMemRenderer};
    dynamic_array<CanvasDrawRecord> drawRecords{kMemRenderer};
    CanvasBuildSettings settings;
    CanvasBatchData* out = nullptr;
    uint32_t skippedElements = 0;
    void* vertexMemory = nullptr;
    uint32_t vertexBytes = 0;
    void* indexMemory = nullptr;
    uint32_t indexBytes = 0;
    bool wroteEverything = true;
    // The vertex jobs: each writes one block of the draw records, from where
    // the blocks before it end (found once the batches are built).
    int vertexBlockCount = 0;
    // The block count vertexBlockFirst was planned for.
    int plannedVertexBlocks = 0;
    size_t vertexBlockFirst[kMaxVertexBlocks + 1] = {};
    uint32_t vertexBlockVertex[kMaxVertexBlocks] = {};
    uint32_t vertexBlockIndex[kMaxVertexBlocks] = {};
    bool vertexBlockWrote[kMaxVertexBlocks] = {};
};

namespace
{
constexpr int kMinRecordsPerBlock = 1024;
constexpr int kMaxBlocks = 16;
// More cells per axis than this never changes a depth (overlapping elements
// always share a cell), it only multiplies the work.
constexpr float kMaxCellsPerAxis = 256.0f;

struct CanvasVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(CanvasVertex) == kCanvasVertexStride, "the canvas vertex is 60 bytes");

// Where the draw colours come from when the draw records' own are stale:
// the records' colours, through the canvas colour.
struct CanvasColorSource
{
    const UIRecordColor* records;
    uint32_t recordCount;
    ColorRGBAf canvasColor;
};
bool WriteVertexRange(const dynamic_array<CanvasDrawRecord>& records, size_t first, size_t end, uint32_t firstVertex, uint32_t firstIndex,
                      bool linearColorSpace, const CanvasColorSource* colors, void* vertices, uint32_t vertexBytes, void* indices,
                      uint32_t indexBytes);

StaticVertexFormat s_CanvasVertexFormat(kCanvasShaderChannels);
bool s_ReportedOversizeElement = false;

bool RectIsEmpty(const Vector4f* rect)
{
    // rect[0] = (min x, min y, -max x, -max y), rect[1] = (max x, max y, ...)
    return !(rect[0].x < rect[1].x && rect[0].y < rect[1].y);
}

bool ClipRectsMatch(const Vector4f& a, const Vector4f& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f && std::fabs(a.w - b.w) <= 1e-6f;
}

float ToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

// White with the canvas alpha, which goes through a byte as every vertex
// colour does.
ColorRGBAf CanvasColorOf(float canvasAlpha)
{
    const float scaled = canvasAlpha * 255.0f + 0.5f;
    const float alphaByte = std::clamp(std::floor(scaled), 0.0f, 255.0f);
    return ColorRGBAf(1.0f, 1.0f, 1.0f, alphaByte / 255.0f);
}

ColorRGBAf LinearColorOf(const ColorRGBAf& color)
{
    return ColorRGBAf(ToLinear(color.r), ToLinear(color.g), ToLinear(color.b), color.a);
}

// Small enough to be inlined where a vertex job asks it once per element;
// the colour-space conversion stays out of line.
inline ColorRGBAf DrawColorOf(const ColorRGBAf& color, float inheritedAlpha, const ColorRGBAf& c, bool linear)
{
    const ColorRGBAf from = linear ? LinearColorOf(color) : color;
    return ColorRGBAf(c.r * from.r, c.g * from.g, c.b * from.b, c.a * from.a * inheritedAlpha);
}

void GatherJob(void* userData, unsigned block)
{
    CanvasBuildContext& context = *static_cast<CanvasBuildContext*>(userData);
    const BlockRange& range = context.blocks[block];
    dynamic_array<BatchElement>& out = context.blockElements[block];
    out.clear();
    GatherBatchElements(context.records, context.colors, context.liveMaterials.data(), uint32_t(range.startIndex), uint32_t(range.startIndex + range.rangeSize),
                        context.settings.screenSpace, out);
}

void CombineJob(void* userData)
{
    CanvasBuildContext& context = *static_cast<CanvasBuildContext*>(userData);
    size_t total = 0;
    for (int b = 0; b < context.blockCount; ++b)
        total += context.blockElements[b].size();
    context.elements.clear();
    context.elements.reserve(total);
    context.bounds.Init();
    for (int b = 0; b < context.blockCount; ++b)
        for (const BatchElement& e : context.blockElements[b])
        {
            BatchElement& placed = *context.elements.emplace_back(e);
            placed.elementIndex = int32_t(context.elements.size() - 1);
            if (!e.isNestedCanvas && e.subMesh.vertexCount > 0)
            {
                context.bounds.Encapsulate(e.canvasBounds.m_Min);
                context.bounds.Encapsulate(e.canvasBounds.m_Max);
            }
        }
}

// Where each vertex job's block starts: the records' counts summed as the
// writer walks them.
void PlanVertexBlocks(CanvasBuildContext& context)
{
    const size_t count = context.drawRecords.size();
    const int blocks = std::max(context.vertexBlockCount, 1);
    uint32_t p = 0, q = 0;
    size_t r = 0;
    for (int b = 0; b < blocks; ++b)
    {
        const size_t first = count * size_t(b) / size_t(blocks);
        for (; r < first; ++r)
        {
            const CanvasDrawRecord& record = context.drawRecords[r];
            if (!record.drawable || record.meshData == nullptr)
                continue;
            p += record.subMesh.vertexCount;
            q += record.subMesh.indexCount;
        }
        context.vertexBlockFirst[b] = first;
        context.vertexBlockVertex[b] = p;
        context.vertexBlockIndex[b] = q;
    }
    context.vertexBlockFirst[blocks] = count;
    context.plannedVertexBlocks = blocks;
}

void SortAndBatchJob(void* userData)
{
    CanvasBuildContext& context = *static_cast<CanvasBuildContext*>(userData);
    const int32_t cell = ComputeCellSize(context.elements, context.bounds, context.settings.bucketFraction, context.settings.bucketPixels);
    AssignDepths(context.elements, cell, context.keys);
    SortElementKeys(context.keys);
    context.skippedElements =
        BuildBatches(context.elements, context.keys, context.settings.canvasAlpha, context.settings.linearColorSpace, *context.out, context.drawRecords);
    PlanVertexBlocks(context);
}

void VertexJob(void* userData, unsigned block)
{
    CanvasBuildContext& context = *static_cast<CanvasBuildContext*>(userData);
    if (int(block) >= std::max(context.vertexBlockCount, 1))
        return;
    bool wrote = true;
    if (context.vertexMemory != nullptr && context.indexMemory != nullptr)
    {
        // A build that keeps the last one's layout draws with the records'
        // colours of now.
        const CanvasColorSource colors{context.colors, context.recordCount, context.canvasColor};
        wrote = WriteVertexRange(context.drawRecords, context.vertexBlockFirst[block], context.vertexBlockFirst[block + 1],
                                 context.vertexBlockVertex[block], context.vertexBlockIndex[block], context.settings.linearColorSpace,
                                 context.refreshColors ? &colors : nullptr, context.vertexMemory, context.vertexBytes, context.indexMemory,
                                 context.indexBytes);
    }
    context.vertexBlockWrote[block] = wrote;
}

void VertexJobsDone(void* userData)
{
    CanvasBuildContext& context = *static_cast<CanvasBuildContext*>(userData);
    for (int b = 0; b < std::max(context.vertexBlockCount, 1); ++b)
        context.wroteEverything = context.wroteEverything && context.vertexBlockWrote[b];
}

void DestroyContext(CanvasBatchData& data)
{
    CanvasBuildContext* context = data.context;
    if (context == nullptr)
        return;
    data.context = nullptr;
    if (context->skippedElements > 0 && !s_ReportedOversizeElement)
    {
        s_ReportedOversizeElement = true;
        WarningString(Format("A canvas element of more than %u vertices cannot be drawn with 16-bit indices; it is left out.", kMaxDrawCallVertices));
    }
    if (!context->wroteEverything)
        ErrorString("Canvas geometry did not fit the buffers it was built for; the rest of it is not drawn.");
    if (context->meshesHeld)
        for (SharedMeshData* mesh : context->heldMeshes)
            mesh->Release(kMemVertexData);
    context->meshesHeld = false;
    if (data.spareContext != nullptr)
        NORVA_DELETE(data.spareContext, kMemRenderer);
    data.spareContext = context;
}

// The spare context of the last build with its arrays kept, or a new one.
CanvasBuildContext* TakeContext(CanvasBatchData& data)
{
    CanvasBuildContext* context = data.spareContext;
    if (context == nullptr)
        return NORVA_NEW(CanvasBuildContext, kMemRenderer)();
    data.spareContext = nullptr;
    context->records = nullptr;
    context->colors = nullptr;
    context->blockCount = 0;
    context->bounds.Init();
    context->settings = CanvasBuildSettings();
    context->out = nullptr;
    context->skippedElements = 0;
    context->vertexMemory = context->indexMemory = nullptr;
    context->vertexBytes = context->indexBytes = 0;
    context->wroteEverything = true;
    context->vertexBlockCount = 0;
    context->refreshColors = false;
    context->recordCount = 0;
    return context;
}

void EndBufferWrites(CanvasBatchData& data)
{
    if (!data.buffersMapped)
        return;
    data.buffersMapped = false;
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (data.mappedVertexBytes != 0 && data.vertexBuffer != nullptr && data.vertexBuffer->GetBuffer() != nullptr)
        device.EndBufferWrite(data.vertexBuffer->GetBuffer(), data.mappedVertexBytes);
    if (data.mappedIndexBytes != 0 && data.indexBuffer != nullptr && data.indexBuffer->GetBuffer() != nullptr)
        device.EndBufferWrite(data.indexBuffer->GetBuffer(), data.mappedIndexBytes);
    data.mappedVertexBytes = data.mappedIndexBytes = 0;
}

// A buffer an earlier frame's draw still holds is replaced, not overwritten.
void PrepareBuffer(SharedGfxBuffer*& shared, bool vertex, size_t bytes)
{
    GfxDevice& device = GetGfxDevice();
    if (shared != nullptr && shared->GetRefCount() > 1)
    {
        shared->Release(kMemGeometry);
        shared = nullptr;
    }
    if (shared == nullptr)
    {
        GfxBuffer* buffer = vertex ? static_cast<GfxBuffer*>(device.CreateVertexBuffer()) : static_cast<GfxBuffer*>(device.CreateIndexBuffer());
        if (buffer == nullptr)
            return;
        shared = NORVA_NEW(SharedGfxBuffer, kMemGeometry)(buffer);
    }
    if (shared->GetBuffer()->GetBufferSize() < bytes)
        device.UpdateBuffer(shared->GetBuffer(), 1, 0, bytes, nullptr, 0);
}

void PrepareGeometryBuffers(CanvasBatchData& data, uint32_t vertexCount, uint32_t indexCount)
{
    if (!IsGfxDeviceCreated())
        return;
    if (data.vertexDeclaration == nullptr)
    {
        if (VertexFormat* format = s_CanvasVertexFormat.GetVertexFormat())
        {
            data.vertexDeclaration = format->GetVertexDeclaration(kCanvasShaderChannels, nullptr);
            data.vertexStride = kCanvasVertexStride;
        }
    }
    PrepareBuffer(data.vertexBuffer, true, size_t(vertexCount) * kCanvasVertexStride);
    PrepareBuffer(data.indexBuffer, false, size_t(indexCount) * 2);
}
} // namespace

// --- elements ---

void GatherBatchElements(const UIRenderRecord* records, const UIRecordColor* colors, const uint8_t* liveMaterials, uint32_t first, uint32_t end,
                         bool screenSpace, dynamic_array<BatchElement>& out)
{
    for (uint32_t r = first; r < end; ++r)
    {
        const UIRenderRecord& record = records[r];
        const UIRecordColor& colours = colors[r];
        const uint32_t count = std::max<uint32_t>(std::min<uint32_t>(record.elementCount, kMaxRecordElements), 1);
        for (uint32_t k = 0; k < count; ++k)
        {
            BatchElement e;
            if (k < record.elementCount)
            {
                e.materialID = record.materials[k];
                e.subMesh = record.subMeshes[k];
            }
            e.textureID = record.textureID;
            e.alphaTextureID = record.alphaTextureID;
            e.texelSize = record.texelSize;
            e.meshData = record.meshData;
            e.transform = record.transform;
            e.rect[0] = record.rect[0];
            e.rect[1] = record.rect[1];
            e.canvasBounds = record.canvasBounds;
            e.color = colours.color;
            e.inheritedAlpha = colours.inheritedAlpha;
            e.clipRect = record.clipRect;
            e.isAlpha8Texture = record.isAlpha8Texture;
            e.hasRectClipping = record.hasRectClipping;
            e.isNestedCanvas = record.isNestedCanvas;
            e.isFlat = record.isFlat;
            e.cull = record.cull;
            bool visible = true;
            if (!e.isNestedCanvas)
            {
                const bool live = k < record.elementCount && liveMaterials != nullptr && (liveMaterials[r] & (1u << k)) != 0;
                visible = (!screenSpace || !RectIsEmpty(e.rect)) && e.meshData != nullptr && e.subMesh.vertexCount > 0 &&
                          e.subMesh.indexCount > 0 && !e.cull && e.color.a > 0.0f && e.inheritedAlpha > 0.0f && live;
            }
            if (!visible)
                continue;
            e.elementIndex = int32_t(out.size());
            e.recordIndex = r;
            out.push_back(e);
        }
    }
}

bool CanBatchWith(const BatchElement& placed, const BatchElement& element)
{
    if (&placed == &element)
        return true;
    if (!element.isFlat || element.isNestedCanvas)
        return false;
    if (placed.materialID != element.materialID || placed.textureID != element.textureID || placed.hasRectClipping != element.hasRectClipping ||
        placed.isAlpha8Texture != element.isAlpha8Texture)
        return false;
    return !element.hasRectClipping || ClipRectsMatch(placed.clipRect, element.clipRect);
}

int32_t ComputeCellSize(const dynamic_array<BatchElement>& elements, const MinMaxAABB& bounds, float bucketFraction, int32_t bucketPixels)
{
    const bool emptyBounds = !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y);
    float extent = 0.0f;
    int32_t b = 120;
    if (elements.size() >= 2 && !emptyBounds)
    {
        extent = std::max(bounds.m_Max.x - bounds.m_Min.x, bounds.m_Max.y - bounds.m_Min.y);
        b = int32_t(std::min(bucketFraction * extent, 1e9f));
    }
    int32_t cell = std::max(std::max(bucketPixels, b), 1);
    if (extent > 0.0f && std::isfinite(extent))
        cell = std::max(cell, int32_t(std::min(std::ceil(extent / kMaxCellsPerAxis), 1e9f)));
    return cell;
}

namespace
{
// The depth grid: cells over the flat elements' bounds, each a list of the
// elements already placed in it (depth relative to the grid's base). A cell
// whose stamp is old is empty, so emptying the grid is one increment.
struct DepthGrid
{
    float originX = 0.0f, originY = 0.0f, cell = 1.0f;
    int32_t columns = 1, rows = 1;
    uint32_t stamp = 1;
    int32_t baseDepth = 0;
    dynamic_array<int32_t> heads{kMemTempAlloc};
    dynamic_array<uint32_t> stamps{kMemTempAlloc};
    // A cell's entries sit side by side in chunks, newest chunk first, each
    // field in a row of its own: the overlap test, the inner loop, reads
    // the chunk's rectangles as four rows that compare all at once, and
    // what batching compares rides along, since reaching each placed
    // element there would miss the cache on every test. The order of the
    // walk changes no depth.
    static constexpr uint32_t kChunkEntries = 8;
    struct Chunk
    {
        // Left unfilled: Add writes the count, the link, the empty
        // rectangles and each slot it takes.
        Chunk() {}
        uint32_t count;
        int32_t next;
        // Unused slots hold an empty rectangle, which overlaps nothing.
        float minX[kChunkEntries], minY[kChunkEntries], maxX[kChunkEntries], maxY[kChunkEntries];
        int32_t element[kChunkEntries];
        int32_t depth[kChunkEntries];
        InstanceID materialID[kChunkEntries];
        uint32_t textureID[kChunkEntries];
        bool hasRectClipping[kChunkEntries];
        bool isAlpha8Texture[kChunkEntries];
    };
    dynamic_array<Chunk> chunks{kMemTempAlloc};
    // 1 / cell: a product per coordinate instead of a division. Any
    // increasing map from coordinate to cell keeps overlapping elements in
    // a shared cell.
    double scale = 1.0;

    int32_t Column(float x) const { return Index(x, originX, columns); }
    int32_t Row(float y) const { return Index(y, originY, rows); }
    int32_t Index(float v, float origin, int32_t count) const
    {
        // The floor of a value in [0, count - 1) is its truncation; below,
        // not finite or not a number is the first cell, above the last.
        const double i = (double(v) - origin) * scale;
        if (!(i >= 0.0) || !(i < INFINITY))
            return 0;
        return i >= double(count - 1) ? count - 1 : int32_t(i);
    }
    int32_t Head(int32_t c) const { return stamps[size_t(c)] == stamp ? heads[size_t(c)] : -1; }
    // The slots of the chunk whose rectangles overlap the one given, a bit each.
    static uint32_t Overlaps(const Chunk& chunk, float left, float bottom, float right, float top)
    {
#if defined(__SSE2__)
        static_assert(kChunkEntries == 8, "two rows of four lanes");
        const __m128 l = _mm_set1_ps(left), b = _mm_set1_ps(bottom), r = _mm_set1_ps(right), t = _mm_set1_ps(top);
        uint32_t hits = 0;
        for (uint32_t k = 0; k < kChunkEntries; k += 4)
        {
            // Ordered comparisons: a lane holding a NaN never overlaps.
            __m128 m = _mm_and_ps(_mm_cmplt_ps(_mm_loadu_ps(chunk.minX + k), r), _mm_cmplt_ps(l, _mm_loadu_ps(chunk.maxX + k)));
            m = _mm_and_ps(m, _mm_and_ps(_mm_cmplt_ps(_mm_loadu_ps(chunk.minY + k), t), _mm_cmplt_ps(b, _mm_loadu_ps(chunk.maxY + k))));
            hits |= uint32_t(_mm_movemask_ps(m)) << k;
        }
        return hits;
#else
        uint32_t hits = 0;
        for (uint32_t k = 0; k < kChunkEntries; ++k)
            hits |= uint32_t((chunk.minX[k] < right) & (left < chunk.maxX[k]) & (chunk.minY[k] < top) & (bottom < chunk.maxY[k])) << k;
        return hits;
#endif
    }
    // CanBatchWith of the placed element, from what its slot holds.
    static bool Batchable(const Chunk& chunk, uint32_t k, const BatchElement& element, const dynamic_array<BatchElement>& elements)
    {
        if (!element.isFlat || element.isNestedCanvas)
            return false;
        if (chunk.materialID[k] != element.materialID || chunk.textureID[k] != element.textureID ||
            chunk.hasRectClipping[k] != element.hasRectClipping || chunk.isAlpha8Texture[k] != element.isAlpha8Texture)
            return false;
        return !element.hasRectClipping || ClipRectsMatch(elements[size_t(chunk.element[k])].clipRect, element.clipRect);
    }
    void Add(int32_t c, const BatchElement& e, int32_t element, int32_t depth)
    {
        int32_t head = Head(c);
        if (head < 0 || chunks[size_t(head)].count == kChunkEntries)
        {
            Chunk* fresh = chunks.emplace_back();
            if (fresh == nullptr)
                return;
            fresh->count = 0;
            fresh->next = head;
            std::fill(fresh->minX, fresh->minX + kChunkEntries, INFINITY);
            std::fill(fresh->minY, fresh->minY + kChunkEntries, INFINITY);
            std::fill(fresh->maxX, fresh->maxX + kChunkEntries, -INFINITY);
            std::fill(fresh->maxY, fresh->maxY + kChunkEntries, -INFINITY);
            head = int32_t(chunks.size() - 1);
            heads[size_t(c)] = head;
            stamps[size_t(c)] = stamp;
        }
        Chunk& chunk = chunks[size_t(head)];
        const uint32_t k = chunk.count++;
        chunk.minX[k] = e.rect[0].x;
        chunk.minY[k] = e.rect[0].y;
        chunk.maxX[k] = e.rect[1].x;
        chunk.maxY[k] = e.rect[1].y;
        chunk.element[k] = element;
        chunk.depth[k] = depth;
        chunk.materialID[k] = e.materialID;
        chunk.textureID[k] = e.textureID;
        chunk.hasRectClipping[k] = e.hasRectClipping;
        chunk.isAlpha8Texture[k] = e.isAlpha8Texture;
    }
    void Empty(int32_t base)
    {
        ++stamp;
        chunks.clear();
        baseDepth = base;
    }
};

// Any partition into cells gives the same depths (overlapping elements
// always share a cell); this bounds the grid whatever the cell size is.
constexpr int32_t kMaxGridSide = 1024;
} // namespace

void AssignDepths(const dynamic_array<BatchElement>& elements, int32_t cellSize, dynamic_array<ElementSortKey>& keys)
{
    // Without room for the keys nothing is batched this time.
    if (!keys.resize_uninitialized(elements.size()))
    {
        keys.clear();
        return;
    }
    DepthGrid grid;
    grid.cell = float(std::max(cellSize, 1));
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    double sideSum = 0.0;
    size_t flatCount = 0;
    for (const BatchElement& e : elements)
        if (e.isFlat && !e.isNestedCanvas)
        {
            minX = std::min(minX, e.canvasBounds.m_Min.x);
            minY = std::min(minY, e.canvasBounds.m_Min.y);
            maxX = std::max(maxX, e.canvasBounds.m_Max.x);
            maxY = std::max(maxY, e.canvasBounds.m_Max.y);
            const double side = std::max(double(e.canvasBounds.m_Max.x) - e.canvasBounds.m_Min.x, double(e.canvasBounds.m_Max.y) - e.canvasBounds.m_Min.y);
            if (std::isfinite(side) && side > 0.0)
                sideSum += side;
            ++flatCount;
        }
    if (minX <= maxX && minY <= maxY && std::isfinite(minX) && std::isfinite(minY))
    {
        grid.originX = minX;
        grid.originY = minY;
        // Cells about twice an element's usual size keep each cell's list to
        // the few elements near it: a cell of the sorting bucket's size holds
        // hundreds of small elements, each tested against every other. The
        // grid stays within a few cells per element, and never coarser than
        // the cell asked for.
        const double width = double(maxX) - minX, height = double(maxY) - minY;
        const double meanSide = flatCount > 0 ? sideSum / double(flatCount) : 0.0;
        double fine = std::max(2.0 * meanSide, 1.0);
        const double maxCells = std::max(4096.0, 4.0 * double(flatCount));
        if (std::isfinite(width) && std::isfinite(height))
        {
            fine = std::max(fine, std::sqrt(width * height / maxCells));
            fine = std::max(fine, std::max(width, height) / double(kMaxGridSide - 1));
        }
        if (std::isfinite(fine) && fine < double(grid.cell))
            grid.cell = float(fine);
        auto side = [&](float extent) {
            const double n = std::ceil(double(extent) / grid.cell) + 1.0;
            return int32_t(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, double(kMaxGridSide)));
        };
        grid.columns = side(maxX - minX);
        grid.rows = side(maxY - minY);
    }
    grid.scale = 1.0 / double(grid.cell);
    grid.chunks.reserve(flatCount / 2 + 16);
    grid.heads.resize_uninitialized(size_t(grid.columns) * size_t(grid.rows));
    grid.stamps.resize_filled(size_t(grid.columns) * size_t(grid.rows), 0);
    int32_t highest = 0;
    bool gridStale = false;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const BatchElement& e = elements[i];
        int32_t depth;
        if (e.isFlat && !e.isNestedCanvas)
        {
            if (gridStale)
            {
                grid.Empty(highest + 1);
                gridStale = false;
            }
            const int32_t x0 = grid.Column(e.canvasBounds.m_Min.x), x1 = grid.Column(e.canvasBounds.m_Max.x);
            const int32_t y0 = grid.Row(e.canvasBounds.m_Min.y), y1 = grid.Row(e.canvasBounds.m_Max.y);
            const float left = e.rect[0].x, bottom = e.rect[0].y, right = e.rect[1].x, top = e.rect[1].y;
            int32_t relative = 0;
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                {
                    int32_t h = -1;
                    bool batchable = true;
                    for (int32_t c = grid.Head(y * grid.columns + x); c >= 0; c = grid.chunks[size_t(c)].next)
                    {
                        const DepthGrid::Chunk& chunk = grid.chunks[size_t(c)];
                        for (uint32_t hits = DepthGrid::Overlaps(chunk, left, bottom, right, top); hits != 0; hits &= hits - 1)
                        {
                            const uint32_t k = uint32_t(std::countr_zero(hits));
                            if (chunk.depth[k] > h)
                            {
                                h = chunk.depth[k];
                                batchable = DepthGrid::Batchable(chunk, k, e, elements);
                            }
                            else if (chunk.depth[k] == h)
                                batchable = batchable && DepthGrid::Batchable(chunk, k, e, elements);
                        }
                    }
                    if (h >= 0)
                        relative = std::max(relative, batchable ? h : h + 1);
                }
            depth = relative + grid.baseDepth;
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                    grid.Add(y * grid.columns + x, e, int32_t(i), relative);
            highest = std::max(highest, depth);
        }
        else
        {
            depth = highest + 1;
            highest = depth;
            gridStale = true;
        }
        keys[i] = ElementSortKey{e.elementIndex, depth, e.materialID, e.textureID};
    }
}

void SortElementKeys(dynamic_array<ElementSortKey>& keys)
{
    std::sort(keys.begin(), keys.end(), [](const ElementSortKey& a, const ElementSortKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.materialID != b.materialID)
            return a.materialID < b.materialID;
        if (a.textureID != b.textureID)
            return a.textureID < b.textureID;
        return a.elementIndex < b.elementIndex;
    });
}

namespace
{
bool JoinsDrawCall(const BatchElement& q, const BatchElement& e)
{
    return !e.isNestedCanvas && e.materialID == q.materialID && e.hasRectClipping == q.hasRectClipping && e.textureID == q.textureID &&
           e.isAlpha8Texture == q.isAlpha8Texture && (!q.hasRectClipping || ClipRectsMatch(q.clipRect, e.clipRect));
}
} // namespace

uint32_t BuildBatches(const dynamic_array<BatchElement>& elements, const dynamic_array<ElementSortKey>& keys, float canvasAlpha,
                      bool linearColorSpace, CanvasBatchData& out, dynamic_array<CanvasDrawRecord>& records)
{
    out.batches.clear();
    out.drawCallCount = 0;
    out.bounds.Init();
    records.clear();
    // Without room for the records nothing is batched.
    if (!records.resize_initialized(keys.size()))
        return 0;
    uint32_t skipped = 0;
    uint32_t vertexTotal = 0, indexTotal = 0;
    const size_t n = keys.size();
    size_t i = 0;
    auto at = [&](size_t k) -> const BatchElement& { return elements[size_t(keys[k].elementIndex)]; };
    const ColorRGBAf canvasColor = CanvasColorOf(canvasAlpha);
    while (i < n)
    {
        const BatchElement& p = at(i);
        CanvasBatch& batch = *out.batches.emplace_back();
        if (p.isNestedCanvas)
        {
            batch.isNestedCanvas = true;
            records[i].drawable = false;
            ++i;
            continue;
        }
        batch.materialID = p.materialID;
        batch.firstDrawCall = out.drawCallCount;
        while (i < n && !at(i).isNestedCanvas && at(i).materialID == p.materialID)
        {
            const BatchElement& q = at(i);
            // No draw call of 16-bit indices holds it: left out, so the
            // loop always moves on.
            if (q.subMesh.vertexCount > kMaxDrawCallVertices)
            {
                records[i].drawable = false;
                ++skipped;
                ++i;
                continue;
            }
            if (out.drawCalls.size() <= out.drawCallCount)
                out.drawCalls.emplace_back();
            CanvasDrawCall& call = out.drawCalls[out.drawCallCount++];
            call.parameters = CanvasDrawParameters{q.textureID, q.alphaTextureID, q.texelSize, q.isAlpha8Texture, q.hasRectClipping, q.clipRect};
            call.range = DrawBuffersRange();
            call.range.topology = kPrimitiveTriangles;
            call.range.firstIndexByte = 2 * indexTotal;
            call.range.baseVertex = vertexTotal;
            call.range.firstVertex = 0;
            const uint32_t baseVertex = vertexTotal, firstIndex = indexTotal;
            while (i < n && JoinsDrawCall(q, at(i)) && (vertexTotal - baseVertex) + at(i).subMesh.vertexCount <= kMaxDrawCallVertices)
            {
                const BatchElement& e = at(i);
                CanvasDrawRecord& record = records[i];
                record.meshData = e.meshData;
                record.subMesh = e.subMesh;
                record.transform = e.transform;
                record.baseVertex = baseVertex;
                record.color = DrawColorOf(e.color, e.inheritedAlpha, canvasColor, linearColorSpace);
                record.recordIndex = e.recordIndex;
                record.drawable = true;
                vertexTotal += e.subMesh.vertexCount;
                indexTotal += e.subMesh.indexCount;
                out.bounds.Encapsulate(e.canvasBounds.m_Min);
                out.bounds.Encapsulate(e.canvasBounds.m_Max);
                ++i;
            }
            call.range.vertexCount = vertexTotal - baseVertex;
            call.range.indexCount = indexTotal - firstIndex;
        }
        batch.drawCallCount = out.drawCallCount - batch.firstDrawCall;
    }
    return skipped;
}

bool WriteCanvasVertices(const dynamic_array<CanvasDrawRecord>& records, bool linearColorSpace, void* vertices, uint32_t vertexBytes,
                         void* indices, uint32_t indexBytes)
{
    return WriteCanvasVertexRange(records, 0, records.size(), 0, 0, linearColorSpace, vertices, vertexBytes, indices, indexBytes);
}

namespace
{
// The source channels of one mesh's vertex data.
struct CanvasSourceChannels
{
    const SharedMeshData* mesh = nullptr;
    StridedChannelPointer positions, normals, colors, uv0, uv1, tangents;
};

const uint8_t* ChannelAt(const StridedChannelPointer& c, uint32_t i)
{
    return static_cast<const uint8_t*>(c.pointer) + uint64_t(i) * c.stride;
}

// What a transform's rotation and scale give every vertex of a record: the
// normals' scale and the normal and tangent of a mesh without them.
// Neighbouring elements mostly share them (only their positions differ), so
// they are worked out again only when the upper rows change.
struct CanvasRecordAxes
{
    float rows[12] = {};
    bool valid = false;
    float normalScale = 1.0f;
    Vector3f fixedNormal, fixedTangent;

    void Update(const Matrix4x4f& m)
    {
        if (valid && std::memcmp(rows, &m.Get(0, 0), sizeof(rows)) == 0)
            return;
        std::memcpy(rows, &m.Get(0, 0), sizeof(rows));
        valid = true;
        const float axisLength = m.GetAxisXLength();
        normalScale = axisLength > 1e-6f ? 1.0f / axisLength : 1.0f;
        fixedNormal = m.MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f)) * normalScale;
        fixedTangent = m.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f)) * normalScale;
    }
};

// What follows a vertex's position (normal, colour, two texture
// coordinates, tangent), as the record gives it to every vertex whose mesh
// lacks the channel.
struct CanvasVertexTail
{
    Vector3f normal;
    ColorRGBA32 color;
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(CanvasVertexTail) == 48 && offsetof(CanvasVertex, normal) == 12, "a vertex is its position and the tail");

// ColorRGBA32::FromColorRGBAf on four lanes: clamped (NaN to 0), scaled,
// rounded and truncated alike, so the bytes come out the same.
inline ColorRGBA32 ColorBytesOf(const ColorRGBAf& c)
{
#if defined(__SSE2__)
    // The maximum answers its second operand where the first is NaN.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_setr_ps(c.r, c.g, c.b, c.a), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i words = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
    return std::bit_cast<ColorRGBA32>(_mm_cvtsi128_si32(bytes));
#else
    return ColorRGBA32::FromColorRGBAf(c);
#endif
}

// Vertices [first, first + count) of one record into out. Each vertex is
// written whole from its position and the record's tail, then each channel
// the mesh has overwrites its part in a loop of its own over a short run of
// vertices, so no vertex tests what its mesh holds.
// What the loops read is copied into locals first: the stores into out
// could otherwise alias the matrix and the channels, and every vertex would
// load them again.
void WriteRecordVertices(const CanvasSourceChannels& source, const Matrix4x4f& matrix, const CanvasRecordAxes& axes, const ColorRGBAf& tintColor,
                         bool linearColorSpace, uint32_t first, uint32_t count, CanvasVertex* out)
{
    const Matrix4x4f m = matrix;
    const ColorRGBAf tint = tintColor;
    const StridedChannelPointer positions = source.positions, normals = source.normals, colors = source.colors, uv0 = source.uv0,
                                uv1 = source.uv1, tangents = source.tangents;
    const float normalScale = axes.normalScale;
    CanvasVertexTail tail;
    tail.normal = axes.fixedNormal;
    tail.color = ColorBytesOf(tint);
    tail.uv0[0] = tail.uv0[1] = tail.uv1[0] = tail.uv1[1] = 0.0f;
    tail.tangent[0] = axes.fixedTangent.x;
    tail.tangent[1] = axes.fixedTangent.y;
    tail.tangent[2] = axes.fixedTangent.z;
    tail.tangent[3] = -1.0f;
#if defined(__SSE2__)
    const __m128 columns[4] = {_mm_loadu_ps(&m.Get(0, 0)), _mm_loadu_ps(&m.Get(0, 1)), _mm_loadu_ps(&m.Get(0, 2)), _mm_loadu_ps(&m.Get(0, 3))};
    // Made in registers: a copy through memory would stall each record's
    // loads on its narrower stores.
    const __m128 tailParts[3] = {
        _mm_setr_ps(tail.normal.x, tail.normal.y, tail.normal.z, std::bit_cast<float>(tail.color)),
        _mm_setzero_ps(),
        _mm_setr_ps(tail.tangent[0], tail.tangent[1], tail.tangent[2], tail.tangent[3]),
    };
#endif
    constexpr uint32_t kRun = 64;
    for (uint32_t start = 0; start < count; start += kRun)
    {
        const uint32_t n = std::min(kRun, count - start);
        CanvasVertex* v = out + start;
        const uint32_t i0 = first + start;
#if defined(__SSE2__)
        // The matrix's columns in four lanes, summed in the order the scalar
        // product sums them, so every position comes out the same. The
        // position's store spills into the normal, which the tail's store
        // then writes: four stores a vertex.
        for (uint32_t k = 0; k < n; ++k)
        {
            // x and y in one load, z in another (a wider load would read
            // past the last position), each spread over four lanes.
            const uint8_t* position = ChannelAt(positions, i0 + k);
            const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(position)));
            const __m128 z = _mm_load_ss(reinterpret_cast<const float*>(position + 8));
            __m128 p = _mm_add_ps(_mm_mul_ps(columns[0], _mm_shuffle_ps(xy, xy, 0x00)), _mm_mul_ps(columns[1], _mm_shuffle_ps(xy, xy, 0x55)));
            p = _mm_add_ps(_mm_add_ps(p, _mm_mul_ps(columns[2], _mm_shuffle_ps(z, z, 0x00))), columns[3]);
            float* vertex = &v[k].position.x;
            _mm_storeu_ps(vertex, p);
            _mm_storeu_ps(vertex + 3, tailParts[0]);
            _mm_storeu_ps(vertex + 7, tailParts[1]);
            _mm_storeu_ps(vertex + 11, tailParts[2]);
        }
#else
        for (uint32_t k = 0; k < n; ++k)
        {
            Vector3f position;
            std::memcpy(&position, ChannelAt(positions, i0 + k), sizeof(position));
            v[k].position = m.MultiplyPoint3(position);
            std::memcpy(&v[k].normal, &tail, sizeof(tail));
        }
#endif
        if (normals.pointer != nullptr)
            for (uint32_t k = 0; k < n; ++k)
            {
                Vector3f normal;
                std::memcpy(&normal, ChannelAt(normals, i0 + k), sizeof(normal));
                v[k].normal = m.MultiplyVector3(normal) * normalScale;
            }
        if (colors.pointer != nullptr)
            for (uint32_t k = 0; k < n; ++k)
            {
                const uint8_t* bytes = ChannelAt(colors, i0 + k);
                ColorRGBAf c(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
                if (linearColorSpace)
                    c = ColorRGBAf(ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), c.a);
                v[k].color = ColorBytesOf(ColorRGBAf(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a));
            }
        if (uv0.pointer != nullptr)
            for (uint32_t k = 0; k < n; ++k)
                std::memcpy(v[k].uv0, ChannelAt(uv0, i0 + k), sizeof(v[k].uv0));
        if (uv1.pointer != nullptr)
            for (uint32_t k = 0; k < n; ++k)
                std::memcpy(v[k].uv1, ChannelAt(uv1, i0 + k), sizeof(v[k].uv1));
        if (tangents.pointer != nullptr)
            for (uint32_t k = 0; k < n; ++k)
            {
                float tangent[4];
                std::memcpy(tangent, ChannelAt(tangents, i0 + k), sizeof(tangent));
                const Vector3f t = m.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2])) * normalScale;
                v[k].tangent[0] = t.x;
                v[k].tangent[1] = t.y;
                v[k].tangent[2] = t.z;
                v[k].tangent[3] = tangent[3];
            }
    }
}
} // namespace

bool WriteCanvasVertexRange(const dynamic_array<CanvasDrawRecord>& records, size_t first, size_t end, uint32_t firstVertex, uint32_t firstIndex,
                            bool linearColorSpace, void* vertices, uint32_t vertexBytes, void* indices, uint32_t indexBytes)
{
    return WriteVertexRange(records, first, end, firstVertex, firstIndex, linearColorSpace, nullptr, vertices, vertexBytes, indices, indexBytes);
}

namespace
{
bool WriteVertexRange(const dynamic_array<CanvasDrawRecord>& records, size_t first, size_t end, uint32_t firstVertex, uint32_t firstIndex,
                      bool linearColorSpace, const CanvasColorSource* colors, void* vertices, uint32_t vertexBytes, void* indices,
                      uint32_t indexBytes)
{
    const uint32_t vertexCapacity = vertexBytes / kCanvasVertexStride;
    const uint32_t indexCapacity = indexBytes / 2;
    CanvasVertex* outVertices = static_cast<CanvasVertex*>(vertices);
    uint16_t* outIndices = static_cast<uint16_t*>(indices);
    uint32_t p = firstVertex, q = firstIndex;
    // Neighbouring records mostly draw the same mesh: its channels are
    // looked up once for the run.
    CanvasSourceChannels source;
    CanvasRecordAxes axes;
    // Held in locals for the same reason as the channels.
    const UIRecordColor* const colorRecords = colors != nullptr ? colors->records : nullptr;
    const uint32_t colorCount = colors != nullptr ? colors->recordCount : 0;
    const ColorRGBAf canvasColor = colors != nullptr ? colors->canvasColor : ColorRGBAf(1, 1, 1, 1);
    const size_t last = std::min(end, records.size());
    for (size_t r = first; r < last; ++r)
    {
        // Records of a few small elements ahead, and the vertices they will
        // write, are fetched while this one is written.
        // (A record's colour source is looked up from a draw record fetched
        // a few steps earlier.)
        if (r + 8 < last)
        {
            __builtin_prefetch(&records[r + 8]);
            __builtin_prefetch(reinterpret_cast<const char*>(&records[r + 8]) + 64);
        }
        if (r + 4 < last && records[r + 4].recordIndex < colorCount)
            __builtin_prefetch(&colorRecords[records[r + 4].recordIndex]);
        __builtin_prefetch(outVertices + std::min<uint64_t>(uint64_t(p) + 16, vertexCapacity), 1);
        const CanvasDrawRecord& record = records[r];
        if (!record.drawable || record.meshData == nullptr)
            continue;
        const SharedMeshData& mesh = *record.meshData;
        const VertexData& data = mesh.m_VertexData;
        const UISubMesh& sub = record.subMesh;
        // A stale or damaged record never writes past the mapped memory or
        // reads past its mesh.
        if (uint64_t(p) + sub.vertexCount > vertexCapacity || uint64_t(q) + sub.indexCount > indexCapacity ||
            uint64_t(sub.firstVertex) + sub.vertexCount > data.GetVertexCount() ||
            uint64_t(sub.firstIndexByte) + uint64_t(sub.indexCount) * 2 > mesh.m_IndexBuffer.size() || (sub.firstIndexByte & 1) != 0 ||
            p < record.baseVertex)
            return false;
        if (source.mesh != &mesh)
        {
            source.mesh = &mesh;
            source.positions = data.GetChannelPointerIfFormat(kVertexChannelPosition, kChannelFormatFloat, 3);
            source.normals = data.GetChannelPointerIfFormat(kVertexChannelNormal, kChannelFormatFloat, 3);
            source.colors = data.GetChannelPointerIfFormat(kVertexChannelColor, kChannelFormatColor, 4);
            source.uv0 = data.GetChannelPointerIfFormat(kVertexChannelTexCoord0, kChannelFormatFloat, 2);
            source.uv1 = data.GetChannelPointerIfFormat(kVertexChannelTexCoord1, kChannelFormatFloat, 2);
            source.tangents = data.GetChannelPointerIfFormat(kVertexChannelTangent, kChannelFormatFloat, 4);
        }
        if (source.positions.pointer == nullptr)
            return false;
        ColorRGBAf tint = record.color;
        if (record.recordIndex < colorCount)
        {
            const UIRecordColor& from = colorRecords[record.recordIndex];
            tint = DrawColorOf(from.color, from.inheritedAlpha, canvasColor, linearColorSpace);
        }
        axes.Update(record.transform);
        WriteRecordVertices(source, record.transform, axes, tint, linearColorSpace, sub.firstVertex, sub.vertexCount, outVertices + p);
        const uint16_t* sourceIndices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data() + sub.firstIndexByte);
        const uint32_t offset = p - record.baseVertex;
        for (uint32_t k = 0; k < sub.indexCount; ++k)
        {
            // An index outside the element's own vertices would reach another
            // element's: it collapses onto the element's first vertex (below
            // the first, the difference wraps past the count).
            const uint32_t local = uint32_t(sourceIndices[k]) - sub.firstVertex;
            outIndices[q + k] = uint16_t(offset + (local < sub.vertexCount ? local : 0));
        }
        p += sub.vertexCount;
        q += sub.indexCount;
    }
    return true;
}
} // namespace

// --- the canvas side ---

void MarkCanvasRenderersMoved(Canvas& canvas)
{
    Transform* root = canvas.GetTransformPtr();
    if (root == nullptr)
        return;
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (t != root && go->QueryComponent<Canvas>() != nullptr)
            continue;
        if (CanvasRenderer* renderer = go->QueryComponent<CanvasRenderer>())
            renderer->SetCanvasMoved();
        for (size_t c = 0; c < t->GetChildrenCount(); ++c)
            stack.push_back(&t->GetChild(c));
    }
}

void SyncCanvasBatchJobs(CanvasBatchData& data)
{
    SyncJobFence(data.buildFence);
    SyncJobFence(data.bufferWriteFence);
    EndBufferWrites(data);
    DestroyContext(data);
}

void ReleaseCanvasBatchData(CanvasBatchData& data)
{
    SyncCanvasBatchJobs(data);
    if (data.spareContext != nullptr)
    {
        NORVA_DELETE(data.spareContext, kMemRenderer);
        data.spareContext = nullptr;
    }
    for (CanvasDrawCall& call : data.drawCalls)
        if (call.properties != nullptr)
        {
            call.properties->Release(kMemShader);
            call.properties = nullptr;
        }
    if (data.vertexBuffer != nullptr)
        data.vertexBuffer->Release(kMemGeometry);
    if (data.indexBuffer != nullptr)
        data.indexBuffer->Release(kMemGeometry);
    data.vertexBuffer = data.indexBuffer = nullptr;
    data.batches.clear();
    data.drawCalls.clear();
    data.drawCallCount = 0;
    data.bounds.Init();
    data.vertexDeclaration = nullptr;
    data.vertexStride = 0;
    data.layoutKept = false;
}

namespace
{
// The canvas of the nearest canvas component of t's game object or above.
Canvas* NearestCanvasOf(Transform* t)
{
    for (int depth = 0; t != nullptr && depth < 100000; ++depth, t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if (Canvas* c = go->QueryComponent<Canvas>())
                return c;
    return nullptr;
}

void NumberTree(Canvas& canvas, int32_t& counter)
{
    CanvasRenderList& list = canvas.GetRenderList();
    dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    size_t nextNested = 0;
    int32_t j = 0;
    for (CanvasRendererHandle* handle : list.handles)
    {
        if (handle == nullptr)
        {
            ++j;
            continue;
        }
        while (handle->recordIndex > j && nextNested < nested.size())
        {
            NumberTree(*nested[nextNested++], counter);
            ++j;
        }
        handle->absoluteDepth = counter++;
        ++j;
    }
    while (nextNested < nested.size())
        NumberTree(*nested[nextNested++], counter);
}
} // namespace

void RebuildRenderOrder(Canvas& canvas)
{
    CanvasRenderList& list = canvas.GetRenderList();
    if ((list.dirtyFlags & kListOrderDirty) == 0)
        return;
    list.Clear();
    dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    for (Canvas* c : nested)
        c->SetNestedOrder(-1.0f);
    float n = 0.0f;
    Transform* root = canvas.GetTransformPtr();
    if (root != nullptr)
    {
        struct Visit
        {
            Transform* transform;
            CanvasRenderer* pop;
        };
        dynamic_array<Visit> stack(kMemTempAlloc);
        stack.push_back(Visit{root, nullptr});
        while (!stack.empty())
        {
            const Visit visit = stack.back();
            stack.pop_back();
            if (visit.pop != nullptr)
            {
                visit.pop->Register(canvas, CanvasRenderer::kPop);
                continue;
            }
            Transform* t = visit.transform;
            GameObject* go = t->GetGameObjectPtr();
            if (go == nullptr)
                continue;
            CanvasRenderer* r = go->QueryComponent<CanvasRenderer>();
            Canvas* c = NearestCanvasOf(t);
            if (c != nullptr && c != &canvas)
            {
                // Walk up to the canvas whose parent is this one.
                Canvas* d = c;
                for (int guard = 0; d->GetParentCanvas() != nullptr && d->GetParentCanvas() != &canvas && guard < 100000; ++guard)
                    d = d->GetParentCanvas();
                if (d->GetNestedOrder() == -1.0f && std::find(nested.begin(), nested.end(), d) != nested.end())
                {
                    // A record without a handle: depths number the nested
                    // canvas where its record stands.
                    UIRenderRecord& record = list.AddRecord();
                    record.isNestedCanvas = true;
                    record.order = uint32_t(list.records.size() - 1);
                    Transform* dt = d->GetTransformPtr();
                    record.transform = list.rootWorldToLocal;
                    if (dt != nullptr)
                        record.transform *= dt->GetLocalToWorldMatrix();
                    Rectf rect(0, 0, 0, 0);
                    if (RectTransform* rt = d->GetRectTransformPtr())
                        rect = rt->GetRect();
                    record.localBounds = MinMaxAABB(Vector3f(rect.x, rect.y, 0.0f), Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f));
                    MinMaxAABB bounds;
                    for (int corner = 0; corner < 4; ++corner)
                        bounds.Encapsulate(record.transform.MultiplyPoint3(Vector3f(corner & 1 ? rect.x + rect.width : rect.x,
                                                                                    corner & 2 ? rect.y + rect.height : rect.y, 0.0f)));
                    record.canvasBounds = bounds;
                    record.rect[0] = Vector4f(bounds.m_Min.x, bounds.m_Min.y, -bounds.m_Max.x, -bounds.m_Max.y);
                    record.rect[1] = Vector4f(bounds.m_Max.x, bounds.m_Max.y, -bounds.m_Min.x, -bounds.m_Min.y);
                    d->SetNestedOrder(n);
                    n += 1.0f;
                }
                continue;
            }
            const bool active = go->IsActiveInHierarchy();
            if (r != nullptr && active && c == &canvas)
            {
                r->Register(canvas, CanvasRenderer::kMain);
                if (r->GetHasPopInstruction())
                    stack.push_back(Visit{t, r});
            }
            // Children in order: pushed last first.
            for (size_t i = t->GetChildrenCount(); i-- > 0;)
                stack.push_back(Visit{&t->GetChild(i), nullptr});
        }
    }
    const bool overlay = canvas.GetRenderMode() == kScreenSpaceOverlay;
    std::stable_sort(nested.begin(), nested.end(), [overlay](Canvas* p, Canvas* q) {
        if (!overlay && p->GetSortingLayerValue() != q->GetSortingLayerValue())
            return p->GetSortingLayerValue() < q->GetSortingLayerValue();
        if (p->GetSortingOrder() != q->GetSortingOrder())
            return p->GetSortingOrder() < q->GetSortingOrder();
        if (p->GetNestedOrder() == -1.0f)
            return false;
        return p->GetNestedOrder() < q->GetNestedOrder() || q->GetNestedOrder() == -1.0f;
    });
    int32_t counter = 0;
    NumberTree(canvas.GetSortingRoot(), counter);
    list.dirtyFlags = uint16_t((list.dirtyFlags & ~kListOrderDirty) | kListBatchesDirty);
}

void UpdateCanvasBatches(Canvas& canvas, bool updateRectTransform)
{
    canvas.SyncBatchJobs();
    if (updateRectTransform)
        Canvas::UpdateCanvasRectTransform(canvas, true);
    const float alpha = GetCanvasAlpha(canvas);
    CanvasRenderList& list = canvas.GetRenderList();
    if ((list.dirtyFlags & kListOrderDirty) != 0)
        RebuildRenderOrder(canvas);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->TakeDirtyRenderers(canvas);
    if ((list.dirtyFlags & (kListBatchesDirty | kListColorsDirty)) != 0)
    {
        const bool colorsOnly = (list.dirtyFlags & (kListBatchesDirty | kListRecordsChanged)) == 0;
        CanvasBuildSettings settings;
        settings.screenSpace = canvas.GetRenderMode() != kWorldSpace;
        const float bucket = canvas.GetRootCanvas().GetSortingBucketNormalizedSize();
        settings.bucketFraction = bucket == 0.0f ? 0.1f : bucket;
        settings.bucketPixels = 120;
        if (RectTransform* rt = canvas.GetRectTransformPtr())
        {
            const Rectf rect = rt->GetRect();
            const float size = std::max(rect.width, rect.height) * settings.bucketFraction;
            settings.bucketPixels = std::max(1, int32_t(std::clamp(std::isfinite(size) ? size : 0.0f, 0.0f, 1e9f)));
        }
        settings.recordCount = alpha > 0.0f ? uint32_t(list.records.size()) : 0;
        settings.canvasAlpha = alpha;
        settings.linearColorSpace = GetActiveColorSpace() == 1;
        ScheduleBatchBuild(canvas, settings, colorsOnly);
        list.dirtyFlags = uint16_t(list.dirtyFlags & ~(kListBatchesDirty | kListColorsDirty | kListRecordsChanged));
        for (Canvas* c = &canvas; c != nullptr; c = c->GetParentCanvas())
            c->MarkBoundsDirty();
    }
    for (size_t i = 0; i < canvas.GetNestedCanvases().size(); ++i)
        UpdateCanvasBatches(*canvas.GetNestedCanvases()[i], false);
}

namespace
{
// Whether the last build's layout was made under these settings: the canvas
// alpha only scales the draw colours.
bool SameLayoutSettings(const CanvasBuildSettings& a, const CanvasBuildSettings& b)
{
    return a.screenSpace == b.screenSpace && a.bucketFraction == b.bucketFraction && a.bucketPixels == b.bucketPixels &&
           a.recordCount == b.recordCount && a.linearColorSpace == b.linearColorSpace;
}
} // namespace

void ScheduleBatchBuild(Canvas& canvas, const CanvasBuildSettings& settings, bool colorsOnly)
{
    CanvasBatchData& data = canvas.GetBatchData();
    CanvasRenderList& list = canvas.GetRenderList();
    SyncCanvasBatchJobs(data);
    bool keepLayout = colorsOnly && data.layoutKept && data.spareContext != nullptr && settings.recordCount > 0 &&
                      SameLayoutSettings(data.spareContext->settings, settings);
    data.layoutKept = false;
    PrepareGeometryBuffers(data, list.vertexCount, list.indexCount);
    if (settings.recordCount == 0 || list.vertexCount == 0 || list.indexCount == 0)
    {
        data.drawCallCount = 0;
        data.batches.clear();
        data.bounds.Init();
        return;
    }
    CanvasBuildContext* context = TakeContext(data);
    context->records = list.records.data();
    context->colors = list.colors.data();
    context->settings = settings;
    context->out = &data;
    const uint32_t recordCount = std::min<uint32_t>(settings.recordCount, uint32_t(list.records.size()));
    context->recordCount = recordCount;
    context->canvasColor = CanvasColorOf(settings.canvasAlpha);
    // A material that went away or came back since changes what is drawn.
    for (size_t i = 0; keepLayout && i < context->materialLookups.size(); ++i)
        keepLayout = (FindObjectByInstanceID(context->materialLookups[i].material) != nullptr) == context->materialLookups[i].live;
    if (keepLayout)
    {
        for (SharedMeshData* mesh : context->heldMeshes)
            mesh->Retain();
    }
    else
    {
        data.drawCallCount = 0;
        data.batches.clear();
        data.bounds.Init();
        context->heldMeshes.clear();
        context->materialLookups.clear();
        // Without room for the marks no record is drawn this time.
        if (!context->liveMaterials.resize_filled(recordCount, 0))
            context->liveMaterials.clear_and_free();
        const uint32_t marked = uint32_t(context->liveMaterials.size());
        // Neighbouring elements mostly share a material: the last one looked
        // up answers again without the object table.
        InstanceID lastMaterial = kInstanceIDNone;
        bool lastMaterialLive = false;
        for (uint32_t r = 0; r < marked; ++r)
        {
            const UIRenderRecord& record = list.records[r];
            uint8_t live = 0;
            for (uint32_t k = 0; k < std::min<uint32_t>(record.elementCount, kMaxRecordElements); ++k)
            {
                if (record.materials[k] == kInstanceIDNone)
                    continue;
                // Repeated materials of one record are looked up once.
                bool seen = false;
                for (uint32_t e = 0; e < k && !seen; ++e)
                    if (record.materials[e] == record.materials[k])
                    {
                        seen = true;
                        if ((live & (1u << e)) != 0)
                            live = uint8_t(live | (1u << k));
                    }
                if (!seen)
                {
                    if (record.materials[k] != lastMaterial)
                    {
                        lastMaterial = record.materials[k];
                        lastMaterialLive = FindObjectByInstanceID(lastMaterial) != nullptr;
                        context->materialLookups.push_back(CanvasBuildContext::MaterialLookup{lastMaterial, lastMaterialLive});
                    }
                    if (lastMaterialLive)
                        live = uint8_t(live | (1u << k));
                }
            }
            context->liveMaterials[r] = live;
            // One reference per run of records sharing their mesh data keeps
            // it alive as well as one per record.
            if (record.meshData != nullptr && (context->heldMeshes.empty() || context->heldMeshes.back() != record.meshData))
            {
                record.meshData->Retain();
                context->heldMeshes.push_back(record.meshData);
            }
        }
    }
    context->meshesHeld = true;
    context->refreshColors = keepLayout;
    context->blockCount = std::clamp(ConfigureJobBlockRanges(context->blocks, int(recordCount), kMinRecordsPerBlock), 0, kMaxBlocks);
    BlockRange vertexBlocks[kMaxVertexBlocks];
    context->vertexBlockCount = std::clamp(ConfigureJobBlockRanges(vertexBlocks, int(recordCount), kMinRecordsPerBlock), 1, kMaxVertexBlocks);
    // The kept plan of where each vertex job starts holds for as many jobs.
    if (keepLayout && context->plannedVertexBlocks != context->vertexBlockCount)
        PlanVertexBlocks(*context);
    data.context = context;
    data.layoutKept = true;
    if (!keepLayout)
    {
        JobFence gathered;
        ScheduleJobForEach(gathered, GatherJob, context, unsigned(context->blockCount), CombineJob);
        ScheduleJobDepends(data.buildFence, SortAndBatchJob, context, gathered);
    }
    if (!IsGfxDeviceCreated() || data.vertexBuffer == nullptr || data.indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    context->vertexBytes = list.vertexCount * kCanvasVertexStride;
    context->indexBytes = list.indexCount * 2;
    context->vertexMemory = device.BeginBufferWrite(data.vertexBuffer->GetBuffer(), 0, context->vertexBytes);
    context->indexMemory = device.BeginBufferWrite(data.indexBuffer->GetBuffer(), 0, context->indexBytes);
    data.mappedVertexBytes = context->vertexMemory != nullptr ? context->vertexBytes : 0;
    data.mappedIndexBytes = context->indexMemory != nullptr ? context->indexBytes : 0;
    data.buffersMapped = true;
    if (keepLayout)
        ScheduleJobForEach(data.bufferWriteFence, VertexJob, context, unsigned(context->vertexBlockCount), VertexJobsDone);
    else
        ScheduleJobForEachDepends(data.bufferWriteFence, VertexJob, context, unsigned(context->vertexBlockCount), VertexJobsDone, data.buildFence);
}
} // namespace UI
