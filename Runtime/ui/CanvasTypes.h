#pragma once
// The records the canvas system shares between its canvases, renderers and
// batch jobs: render modes, a renderer's records in its canvas's render
// list, and what one batch build makes (batches, draw calls and the draw
// records the vertex job writes from). Main thread owns everything here;
// the batch jobs of a canvas read its records and write its batch data
// only between the start of a build and the wait on its fences.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class SharedMeshData;
class SharedGfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;

namespace UI
{
class Canvas;
class CanvasRenderer;
struct CanvasBuildContext;

enum RenderMode : int32_t
{
    kScreenSpaceOverlay = 0,
    kScreenSpaceCamera = 1,
    kWorldSpace = 2,
};

// Elements (materials and sub-meshes) a record can hold.
constexpr int kMaxRecordElements = 8;
// 16-bit indices address this many vertices of one draw call.
constexpr uint32_t kMaxDrawCallVertices = 65535;

// Render-list dirty bits of the whole canvas.
enum CanvasListDirty : uint16_t
{
    kListBatchesDirty = 2,
    kListOrderDirty = 4,
    kListAllDirty = 6,
    // Only colours or inherited alphas changed, and none crossed zero: the
    // last build's elements, depths, order and draw calls all still hold,
    // so the build only recomputes the draw colours and writes the
    // vertices again.
    kListColorsDirty = 8,
    // A record changed since the last build in something besides its
    // colour without asking for new batches (a moved canvas refreshes its
    // records' transforms and bounds): the next build starts over.
    kListRecordsChanged = 16,
};

// A sub-mesh's index and vertex ranges.
struct UISubMesh
{
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct UIRenderRecord
{
    InstanceID materials[kMaxRecordElements] = {};
    UISubMesh subMeshes[kMaxRecordElements];
    uint32_t elementCount = 0;
    uint32_t textureID = 0;
    uint32_t alphaTextureID = 0;
    Vector4f texelSize = Vector4f(0, 0, 0, 0);
    // One reference held while set.
    SharedMeshData* meshData = nullptr;
    uint32_t order = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    // (min x, min y, -max x, -max y) and (max x, max y, -min x, -min y).
    Vector4f rect[2] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
    Vector4f clipRect = Vector4f(0, 0, 0, 0);
    bool isAlpha8Texture = false;
    bool hasRectClipping = false;
    bool isNestedCanvas = false;
    bool isFlat = true;
    bool cull = false;
};

// A record's colours, in an array of their own beside the records: a frame
// that only recolours writes and reads these alone, side by side.
struct UIRecordColor
{
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float inheritedAlpha = 1.0f;
};

struct CanvasRenderList;

struct CanvasRendererHandle
{
    CanvasRenderList* list = nullptr;
    int32_t recordIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsAttached() const { return list != nullptr; }
    void Detach() { *this = CanvasRendererHandle(); }
};

struct CanvasRenderList
{
    Matrix4x4f rootWorldToLocal = Matrix4x4f::identity;
    // An entry becomes null when its renderer leaves.
    dynamic_array<CanvasRendererHandle*> handles{kMemRenderer};
    dynamic_array<UIRenderRecord> records{kMemRenderer};
    // One per record, at the record's index.
    dynamic_array<UIRecordColor> colors{kMemRenderer};
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint16_t dirtyFlags = kListAllDirty;

    // A new record (and its colours) at the end.
    UIRenderRecord& AddRecord();
    // Detaches every handle, gives back every record's mesh data and zeroes
    // the totals.
    void Clear();
    // Clear, and the storage goes too (the canvas leaves or goes away).
    void Release();
};

// The per-draw values of one draw call; the property sheet is made from
// them on the main thread when the call is first drawn.
struct CanvasDrawParameters
{
    uint32_t textureID = 0;
    uint32_t alphaTextureID = 0;
    Vector4f texelSize = Vector4f(0, 0, 0, 0);
    bool isAlpha8Texture = false;
    bool hasRectClipping = false;
    Vector4f clipRect = Vector4f(0, 0, 0, 0);
};

struct CanvasDrawCall
{
    CanvasDrawParameters parameters;
    DrawBuffersRange range;
    // Held; made when first drawn.
    ShaderPropertySheet* properties = nullptr;
};

struct CanvasBatch
{
    bool isNestedCanvas = false;
    InstanceID materialID = kInstanceIDNone;
    uint32_t firstDrawCall = 0;
    uint32_t drawCallCount = 0;
};

struct CanvasBatchData
{
    dynamic_array<CanvasBatch> batches{kMemRenderer};
    dynamic_array<CanvasDrawCall> drawCalls{kMemRenderer};
    uint32_t drawCallCount = 0;
    MinMaxAABB bounds;
    SharedGfxBuffer* vertexBuffer = nullptr;
    SharedGfxBuffer* indexBuffer = nullptr;
    uint32_t vertexStride = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    // The gather, sort and batch jobs.
    JobFence buildFence;
    // The vertex job writing into the mapped buffers.
    JobFence bufferWriteFence;
    // Mapped sizes in bytes, while the buffers are mapped for the vertex job.
    uint32_t mappedVertexBytes = 0;
    uint32_t mappedIndexBytes = 0;
    bool buffersMapped = false;
    // The jobs' shared data; set aside once both fences were waited on.
    CanvasBuildContext* context = nullptr;
    // The last build's context, kept so the next build reuses its arrays
    // (a rebuild every frame would otherwise allocate and fault in all of
    // them anew).
    CanvasBuildContext* spareContext = nullptr;
    // The spare context holds a whole build (elements, sorted keys, draw
    // records) that batches and drawCalls were made from.
    bool layoutKept = false;
};
} // namespace UI
