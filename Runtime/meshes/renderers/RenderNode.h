#pragma once
// The record the render loops draw from: one per visible renderer and
// camera, filled from the renderer's render data block. Everything a node
// points to is a reference it owns or memory of its queue's per-frame
// allocator, so the renderer may change once the node is written.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/meshes/renderers/StaticBatchInfo.h"

class BaseRenderer;
class RenderNodeQueue;
class ShaderPropertySheet;
class ThreadSharedObject;
struct RenderNode;

// Draws one node's sub-mesh with the channels the pass reads.
typedef void (*RenderNodeDrawCallback)(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh);
// One node of a run and the sub-mesh drawn of it.
struct RenderNodeDrawItem
{
    uint32_t nodeIndex;
    int32_t subMesh;
};
// Draws a run of nodes that share their callbacks and batching flags.
typedef void (*RenderNodeBatchDrawCallback)(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels);
// Draws one node's sub-mesh with a pass, for a packed sub-mesh word whose
// bits 32-39 ask the node for a draw of its own (last-position data and the like).
typedef void (*RenderNodePassDrawCallback)(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh, uint64_t packed);
// Releases what the node's custom data holds.
typedef void (*RenderNodeReleaseCallback)(RenderNodeQueue& queue, uint32_t nodeIndex);

// One material slot of a node: the material's shared data (a counted
// reference, null for a slot without a material) and its render queue (-1
// for a missing material).
struct RenderNodeMaterial
{
    ThreadSharedObject* sharedMaterialData;
    int32_t customRenderQueue;
};

// Renderer flags (24 bits).
enum RendererFlags : uint32_t
{
    kRendererTypeMask = 0x3F,
    kRendererCastShadowsShift = 6,
    kRendererReceiveShadowsBit = 1u << 8,
    kRendererMotionVectorsShift = 10,
    kRendererVisibleBit = 1u << 12,
    kRendererExternalProbesBit = 1u << 13,
    kRendererReflectionProbeUsageShift = 14,
    kRendererLightProbeUsageShift = 16,
};

// Renderer type codes: components up to 8, intermediate renderers above.
enum RendererTypeCode : uint32_t
{
    kRendererTypeMesh = 1,
    kRendererTypeSprite = 3,
    kRendererTypeParticle = 7,
    kRendererTypeCount = 16,
};

// The fields of the render data block a node takes in one piece, in the
// same order in both. What every frame reads of every node comes first; the
// lightmap scale-offsets, read only for lightmapped nodes, last.
struct RendererCopiedData
{
    StaticBatchInfo staticBatchInfo;
    // Sorting layer value and order, each biased by 0x8000.
    uint32_t sortKey = 0x80008000u;
    // The renderer's; a node borrows it for its queue's life.
    ShaderPropertySheet* customProperties = nullptr;
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t lightmapIndexDynamic = 0xFFFF;
    uint32_t rendererFlags = 0;
    // Read only where probes are chosen: after the fields of every frame.
    int32_t lightProbeHint = -1;
    Vector4f lightmapST = Vector4f(1, 1, 0, 0);
    Vector4f lightmapSTDynamic = Vector4f(1, 1, 0, 0);
};

// The key of a sorting layer value and order: both signed 16-bit, biased by
// 0x8000, layer in the high half.
inline uint32_t ComputeSortKey(int32_t layerValue, int32_t order)
{
    return (uint32_t((layerValue + 0x8000) & 0xFFFF) << 16) | uint32_t((order + 0x8000) & 0xFFFF);
}

// The fields are laid out by how the loops read them rather than by where
// they come from: a frame walks thousands of nodes in several passes, so
// what the culling, the queue building, the sorts, the batcher and the draw
// callbacks read of every node lies in the first two cache lines (the
// node's own draw fields, the world bounds whose centre the sort distance
// is measured from, the sorting fudge and probe slots, then the copied
// block up to its renderer flags), and the rest (lightmap scale-offsets,
// matrices, probe data, back references) after them.
struct alignas(64) RenderNode
{
    RenderNodeMaterial* materials = nullptr;
    void* customData = nullptr;
    RenderNodeDrawCallback drawCallback = nullptr;
    RenderNodeBatchDrawCallback batchDrawCallback = nullptr;
    // Bit 0: may be drawn with others by its batch callback; bit 1: may be
    // merged dynamically (passes that forbid it clear the bit).
    uint32_t batchingFlags = 0;
    int32_t materialCount = 0;
    // Nodes with equal keys may be drawn as one static batch (a mesh's render index).
    uint32_t batchKey = 0;
    float lodFade = 0.0f;
    // Of the property sheet: over names, values and textures; over names and values.
    uint32_t propertyHash = 0;
    // Transform::GetTransformType flags (a few low bits).
    uint16_t transformType = 0;
    // The first material slot's render queue, clamped to 16 bits like a
    // queue entry's (-1 when the node has no slots): with firstMaterial
    // below, the queue building reads a one-material node without touching
    // its slot array.
    int16_t firstMaterialQueue = -1;
    // Decides between nodes equal in every other sort key (canvas batches
    // keep their order through it); 0 for component renderers.
    uint16_t sortTieBreak = 0;
    int16_t lightProbeProxyVolumeIndex = -1;
    uint32_t layer = 0;
    AABB worldAABB;
    // The first material slot's shared data (null without one).
    ThreadSharedObject* firstMaterial = nullptr;
    // Subtracted from the node's distance key in the render queue, so a
    // renderer can be drawn as if nearer (positive) or farther (negative).
    float sortingFudge = 0.0f;
    // Reflection-probe slot and importance of the node's anchor (-1 and -1
    // without one); reflectionProbeBounds below is what its blend covers.
    int16_t reflectionProbeIndices[2] = {-1, -1};
    RendererCopiedData data;
    AABB localAABB;
    // Read by every draw: one cache line of its own.
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    Vector4f lightProbeWeights = Vector4f(0, 0, 0, 0);
    float reflectionProbeBlend = 0.0f;
    int32_t lightProbeTetrahedron = -1;
    AABB reflectionProbeBounds;
    RenderNodeReleaseCallback releaseCallback = nullptr;
    RenderNodePassDrawCallback passDrawCallback = nullptr;
    InstanceID rendererInstanceID = kInstanceIDNone;
    BaseRenderer* renderer = nullptr;
    uint32_t propertyValueHash = 0;
};
static_assert(offsetof(RenderNode, worldAABB) == 64 && offsetof(RenderNode, data.rendererFlags) + sizeof(uint32_t) <= 128,
              "the draw fields fill the first cache line; the bounds, the first material, the sorting fudge, the probe slots and what "
              "every frame reads of the copied block the second: the queue building reads no other line of a node");
static_assert(offsetof(RenderNode, worldMatrix) % 64 == 0, "the world matrix fills one cache line");

// Copies the node's first material slot beside its other hot fields; called
// whenever the slots are (re)written.
inline void MirrorFirstRenderNodeMaterial(RenderNode& node)
{
    if (node.materials == nullptr || node.materialCount < 1)
    {
        node.firstMaterial = nullptr;
        node.firstMaterialQueue = -1;
        return;
    }
    const int32_t queue = node.materials[0].customRenderQueue;
    node.firstMaterial = node.materials[0].sharedMaterialData;
    node.firstMaterialQueue = int16_t(queue < -32768 ? -32768 : (queue > 32767 ? 32767 : queue));
}
