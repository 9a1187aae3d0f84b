#pragma once
// Drawing runs of render nodes with as few draw calls as possible: runs of
// one static batch from their combined buffers in one DrawBuffers, small
// meshes merged on the CPU by geometry jobs into one dynamic chunk.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class InstancedPropertyLayout;
class ShaderPropertySheet;
class ThreadSharedObject;

// What batching reads of one sub-mesh.
struct BatchSubMeshInfo
{
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // Triangle-list form of quads and strips.
    uint32_t triangleFirstIndexByte = 0;
    uint32_t triangleIndexCount = 0;
};

// The buffers a mesh was prepared with for drawing.
struct BatchPreparedBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// One node of a dynamic batch.
struct DynamicBatchItem
{
    const Matrix4x4f* worldMatrix = nullptr;
    uint8_t transformFlags = 0; // bit 1: non-uniformly scaled, normals by the inverse transpose
    const DynamicBatchMeshData* mesh = nullptr;
    const BatchSubMeshInfo* subMesh = nullptr;
    const ShaderPropertySheet* customProperties = nullptr;
};

// Builds the draw ranges of a static-batch run; contiguous triangle or quad
// sub-meshes merge into one range. Returns the number of ranges.
uint32_t BuildStaticBatchRanges(const BatchSubMeshInfo* const* subMeshes, uint32_t count, bool tessellation, DrawBuffersRange* out);
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& worldMatrix, const BatchSubMeshInfo* const* subMeshes, uint32_t count,
                     const BatchPreparedBuffers& buffers, uint32_t channelMask);

// Merges the items into dynamic chunks written by geometry jobs and draws them.
void DrawDynamicBatched(GfxDevice& device, const DynamicBatchItem* items, uint32_t count, uint32_t channelMask,
                        uint32_t available, const VertexChannelsInfo& formats, GfxPrimitiveType topology);

// The geometry-job function of dynamic batches and its clean-up.
void DynamicBatchJob(void* group, unsigned jobIndex);
void FreeDynamicBatchJobs(void* group);

// The render-node fields batching reads; the render loops own the nodes.
struct BatchNodeMeshData
{
    DynamicBatchMeshData vertices;
    const BatchSubMeshInfo* subMeshes = nullptr;
    uint32_t subMeshCount = 0;
    bool hasSkin = false;
};

struct BatchRenderNode;
typedef void (*BatchNodeDrawCallback)(const BatchRenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, uint32_t subMesh);

struct BatchRenderNode
{
    Matrix4x4f worldMatrix;
    uint8_t transformFlags = 0; // bit 1 scaled, bit 2 odd negative scale
    uint16_t staticBatch = 0;
    uint16_t rendererKind = 0;  // low 6 bits: 1 mesh renderer, 9 and above other mesh drawers
    uint32_t staticBatchRoot = 0;
    // The renderer's property block, and the two keys recorded from it that
    // tell blocks of different layouts apart (value bytes, layout key).
    const ShaderPropertySheet* customProperties = nullptr;
    uint32_t blockValueSize = 0;
    uint32_t blockLayoutKey = 0;
    uint32_t materialDrawKey = 0;
    float lodFade = 0.0f;
    // The renderer's sub-meshes within the mesh (command-buffer draws of a
    // renderer pick one of them).
    uint32_t firstSubMesh = 0;
    uint32_t subMeshCount = 0;
    const BatchNodeMeshData* meshData = nullptr;
    BatchNodeDrawCallback drawCallback = nullptr;
    // References the node holds on shared render data, dropped by
    // ReleaseMeshRenderNode: vertex data (the last two optional) and geometry.
    ThreadSharedObject* sharedVertexData[4] = {};
    ThreadSharedObject* sharedGeometry[2] = {};
};

struct BatchRequestItem
{
    uint32_t nodeIndex;
    uint32_t subMesh;
};

// Prepares a mesh's buffers for the requested channels (the mesh code
// installs it); false when the mesh cannot be drawn.
typedef bool (*PrepareBatchDrawFunc)(const BatchNodeMeshData& mesh, uint32_t channelMask, uint32_t subMesh, BatchPreparedBuffers& buffers);
void SetPrepareBatchDraw(PrepareBatchDrawFunc prepare);

// A request that carries an instancing layout goes to instanced drawing.
void DrawRenderNodesBatched(GfxDevice& device, const BatchRenderNode* nodes, const BatchRequestItem* items, uint32_t count,
                            bool allowDynamicBatching, uint32_t channelMask, const InstancedPropertyLayout* instancing = nullptr);

// Prepares a mesh's buffers and the draw range of one sub-mesh (clamped to
// the last); false when there is nothing to draw.
bool PrepareMeshDraw(GfxDevice& device, const BatchNodeMeshData& mesh, uint32_t channelMask, int subMesh,
                     BatchPreparedBuffers& buffers, DrawBuffersRange& range);

// Render-node callbacks of nodes made from a mesh.
void DrawMeshRenderNode(const BatchRenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, uint32_t subMesh);
void ReleaseMeshRenderNode(BatchRenderNode* nodes, uint32_t nodeIndex);

// Immediate mesh draws: one sub-mesh (clamped to the last), or with a
// matrix every sub-mesh (subMesh -1) or the one given, restoring the world
// matrix afterwards.
void DrawMeshSubMesh(GfxDevice& device, const BatchPreparedBuffers& buffers, const BatchNodeMeshData& mesh, uint32_t channelMask, int subMesh);
void DrawMeshNow(GfxDevice& device, uint32_t channelMask, const BatchNodeMeshData& mesh, int subMesh);
void DrawMeshNow(GfxDevice& device, uint32_t channelMask, const BatchNodeMeshData& mesh, int subMesh, const Matrix4x4f& matrix, int transformFlags);
// The immediate text drawing's mesh draw: sub-mesh 0 with the current world
// matrix.
void DrawMeshNowFirstSubMesh(GfxDevice& device, uint32_t channelMask, const BatchNodeMeshData& mesh);
