#pragma once
// One canvas's update and batch build: the render order is rebuilt when the
// hierarchy changed, dirty renderers copy their state into their records,
// and when drawing is affected the records become elements, get depths from
// their overlaps, are sorted and merged into draw calls, and their vertices
// are written into the canvas's own buffers. Everything after the
// main-thread preparation runs as a chain of jobs; drawing and the next
// update wait for it.
#include <cstdint>

#include "Runtime/ui/CanvasTypes.h"

namespace UI
{
class Canvas;

// One record's element (record and sub-mesh) as the batch jobs see it.
struct BatchElement
{
    InstanceID materialID = kInstanceIDNone;
    uint32_t textureID = 0;
    uint32_t alphaTextureID = 0;
    Vector4f texelSize = Vector4f(0, 0, 0, 0);
    const SharedMeshData* meshData = nullptr;
    UISubMesh subMesh;
    int32_t elementIndex = 0;
    // The record it was made from.
    uint32_t recordIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector4f rect[2] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
    MinMaxAABB canvasBounds;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float inheritedAlpha = 1.0f;
    Vector4f clipRect = Vector4f(0, 0, 0, 0);
    bool isAlpha8Texture = false;
    bool hasRectClipping = false;
    bool isNestedCanvas = false;
    bool isFlat = true;
    bool cull = false;
};

struct ElementSortKey
{
    int32_t elementIndex;
    int32_t depth;
    int32_t materialID;
    uint32_t textureID;
};

// What the vertex job writes for one sorted element.
struct CanvasDrawRecord
{
    const SharedMeshData* meshData = nullptr;
    UISubMesh subMesh;
    Matrix4x4f transform = Matrix4x4f::identity;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    uint32_t baseVertex = 0;
    // The record whose colour it draws with.
    uint32_t recordIndex = 0;
    bool drawable = false;
};

struct CanvasBuildSettings
{
    bool screenSpace = true;
    float bucketFraction = 0.1f;
    int32_t bucketPixels = 120;
    uint32_t recordCount = 0;
    float canvasAlpha = 1.0f;
    bool linearColorSpace = false;
};

// --- the steps, callable on their own (the jobs run them in order) ---

// Elements of records [first, end), with their colours (one per record);
// liveMaterials holds a bit per element slot of each record whose material
// exists.
void GatherBatchElements(const UIRenderRecord* records, const UIRecordColor* colors, const uint8_t* liveMaterials, uint32_t first, uint32_t end,
                         bool screenSpace, dynamic_array<BatchElement>& out);
bool CanBatchWith(const BatchElement& placed, const BatchElement& element);
// Depth of every element (in order), given the cell size.
void AssignDepths(const dynamic_array<BatchElement>& elements, int32_t cellSize, dynamic_array<ElementSortKey>& keys);
int32_t ComputeCellSize(const dynamic_array<BatchElement>& elements, const MinMaxAABB& bounds, float bucketFraction, int32_t bucketPixels);
void SortElementKeys(dynamic_array<ElementSortKey>& keys);
// Batches and draw calls of the sorted elements; the draw records get what
// the vertex job needs. Answers the number of elements left out because no
// draw call of 16-bit indices can hold them.
uint32_t BuildBatches(const dynamic_array<BatchElement>& elements, const dynamic_array<ElementSortKey>& keys, float canvasAlpha,
                      bool linearColorSpace, CanvasBatchData& out, dynamic_array<CanvasDrawRecord>& records);
// Writes the vertices and indices of the drawable records into the mapped
// memory; stops at the first record that would pass either end or read past
// its mesh's data. Answers whether everything was written.
bool WriteCanvasVertices(const dynamic_array<CanvasDrawRecord>& records, bool linearColorSpace, void* vertices, uint32_t vertexBytes,
                         void* indices, uint32_t indexBytes);
// The same for the records [first, end), whose vertices and indices start at
// firstVertex and firstIndex (where the records before first end): the
// vertex jobs write their blocks of records side by side.
bool WriteCanvasVertexRange(const dynamic_array<CanvasDrawRecord>& records, size_t first, size_t end, uint32_t firstVertex, uint32_t firstIndex,
                            bool linearColorSpace, void* vertices, uint32_t vertexBytes, void* indices, uint32_t indexBytes);

// The canvas vertex: position, normal, colour, two texture coordinates, tangent.
constexpr uint32_t kCanvasVertexStride = 60;
constexpr uint32_t kCanvasShaderChannels = 159;

// --- the canvas side ---
void UpdateCanvasBatches(Canvas& canvas, bool updateRectTransform);
void RebuildRenderOrder(Canvas& canvas);
// colorsOnly: only colours changed since the last build, which then keeps
// its elements, order and draw calls when nothing else differs.
void ScheduleBatchBuild(Canvas& canvas, const CanvasBuildSettings& settings, bool colorsOnly = false);
// Waits for the build and the vertex job, ends the buffer write and frees
// the jobs' data. Main thread.
void SyncCanvasBatchJobs(CanvasBatchData& data);
void ReleaseCanvasBatchData(CanvasBatchData& data);
// Every renderer of the canvas's subtree (not below another canvas) learns
// that the canvas moved.
void MarkCanvasRenderersMoved(Canvas& canvas);
} // namespace UI
