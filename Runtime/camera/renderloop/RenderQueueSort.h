#pragma once
// The "less than" orders the render loops sort their entries and pass items
// by: state changes and batches first for opaque geometry, back to front for
// transparent geometry.
#include <cstdint>
#include <cstring>

#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/meshes/renderers/RenderNode.h"

namespace Lumicode
{
class Pass;
}

// One pass of one queue entry in the forward loop.
struct ForwardPassItem
{
    Lumicode::Pass* pass;
    uint32_t entryIndex;
    // Bits 0-7 the pass index in its sub-shader, 8-15 the pass's light mode,
    // bit 24 the entry's first drawn pass, bits 25-27 further pass flags.
    uint32_t flags;
};

enum ForwardPassItemFlags : uint32_t
{
    kPassItemIndexMask = 0xFF,
    kPassItemLightModeShift = 8,
    kPassItemFirstPass = 1u << 24,
};

// A motion-vector item only needs the entry it draws.
struct MotionVectorItem
{
    uint32_t entryIndex;
};

// What every order reads: the entries (with their nodes' keys) and whether
// opaque geometry is coarsely sorted front to back.
struct RenderQueueSortContext
{
    const RenderQueueEntry* entries = nullptr;
    // The entries' nodes, for the loops that draw the sorted items.
    const RenderNode* nodes = nullptr;
    bool coarseFrontToBack = false;
};

// The node keys the orders read (copied into the entries for every node).
inline uint32_t GetNodeSortingWord(const RenderNode& node)
{
    return node.data.sortKey;
}
inline uint32_t GetNodeLightmapWord(const RenderNode& node)
{
    return uint32_t(node.data.lightmapIndex) | (uint32_t(node.data.lightmapIndexDynamic) << 16);
}
// Whether a draw of a node with these lightmaps sends the identity
// lightmap scale-offsets (no lightmap, or a static batch whose vertices
// carry them) rather than the node's own.
inline bool DrawsIdentityLightmapST(uint32_t lightmapWord, uint16_t staticBatchSubMeshCount)
{
    return ((lightmapWord & 0xFFFF) > 0xFFFD && (lightmapWord >> 16) > 0xFFFD) || staticBatchSubMeshCount != 0;
}
// Everything the draw batcher and the forward render job derive from a
// node: its callbacks, batching flags, property block, exact LOD fade,
// mirroring, lightmaps (with the scale-offsets a draw of it sends), probe
// proxy volume and first material slot. Nodes with equal states draw
// alike, so a run of them needs only its first node read.
struct NodeBatchState
{
    RenderNodeDrawCallback draw = nullptr;
    RenderNodeBatchDrawCallback batchDraw = nullptr;
    const ThreadSharedObject* firstMaterial = nullptr;
    uint32_t batchingFlags = 0;
    uint32_t propertyHash = 0;
    float lodFade = 0.0f;
    uint32_t lightmapWord = 0;
    // The probe proxy volume index in the low half, then the flags below
    // (one word, compared at once).
    uint32_t drawBits = 0xFFFF;
    // The node's own lightmap scale-offsets when a draw sends them, bit for
    // bit as they are sent; else zero.
    uint64_t lightmapSTBits[4] = {};

    enum : uint32_t
    {
        kMirrored = 1u << 16,
        kSendsLightmapST = 1u << 17,
    };

    static NodeBatchState Of(const RenderNode& node)
    {
        NodeBatchState state;
        state.draw = node.drawCallback;
        state.batchDraw = node.batchDrawCallback;
        state.firstMaterial = node.firstMaterial;
        state.batchingFlags = node.batchingFlags;
        state.propertyHash = node.propertyHash;
        state.lodFade = node.lodFade;
        state.lightmapWord = GetNodeLightmapWord(node);
        const bool sendsLightmapST = !DrawsIdentityLightmapST(state.lightmapWord, node.data.staticBatchInfo.subMeshCount);
        state.drawBits = uint32_t(uint16_t(node.lightProbeProxyVolumeIndex)) | ((node.transformType & kMirrorScaleBit) != 0 ? kMirrored : 0u) |
                         (sendsLightmapST ? kSendsLightmapST : 0u);
        // Read only where a draw sends them, like the draw itself: most
        // nodes never touch the line they lie on.
        if (sendsLightmapST)
        {
            static_assert(sizeof(state.lightmapSTBits) == sizeof(node.data.lightmapST) + sizeof(node.data.lightmapSTDynamic));
            std::memcpy(state.lightmapSTBits, &node.data.lightmapST, sizeof(node.data.lightmapST));
            std::memcpy(state.lightmapSTBits + 2, &node.data.lightmapSTDynamic, sizeof(node.data.lightmapSTDynamic));
        }
        return state;
    }
    bool operator==(const NodeBatchState& other) const
    {
        return draw == other.draw && batchDraw == other.batchDraw && firstMaterial == other.firstMaterial && batchingFlags == other.batchingFlags &&
               propertyHash == other.propertyHash && lodFade == other.lodFade && lightmapWord == other.lightmapWord && drawBits == other.drawBits &&
               ((drawBits & kSendsLightmapST) == 0 ||
                (lightmapSTBits[0] == other.lightmapSTBits[0] && lightmapSTBits[1] == other.lightmapSTBits[1] &&
                 lightmapSTBits[2] == other.lightmapSTBits[2] && lightmapSTBits[3] == other.lightmapSTBits[3]));
    }
};
// The sign and seven high exponent bits of the distance key.
uint32_t GetCoarseDistanceByte(float distanceKey);

struct DeferredNodeLess
{
    RenderQueueSortContext context;
    bool operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const;
};

struct PrepassNodeLess
{
    RenderQueueSortContext context;
    bool operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const;
};

struct ForwardOpaquePassLess
{
    RenderQueueSortContext context;
    bool operator()(const ForwardPassItem& a, const ForwardPassItem& b) const;
};

struct ForwardTransparentPassLess
{
    RenderQueueSortContext context;
    bool operator()(const ForwardPassItem& a, const ForwardPassItem& b) const;
};

struct MotionVectorNodeLess
{
    RenderQueueSortContext context;
    bool operator()(const MotionVectorItem& a, const MotionVectorItem& b) const;
};

// The introsort over each kind (IntroSort.h), instantiated once.
void SortRenderQueueEntries(RenderQueueEntry* entries, uint32_t count, const DeferredNodeLess& less);
void SortRenderQueueEntries(RenderQueueEntry* entries, uint32_t count, const PrepassNodeLess& less);
void SortForwardPassItems(ForwardPassItem* items, uint32_t count, const ForwardOpaquePassLess& less);
void SortForwardPassItems(ForwardPassItem* items, uint32_t count, const ForwardTransparentPassLess& less);
void SortMotionVectorItems(MotionVectorItem* items, uint32_t count, const MotionVectorNodeLess& less);

// The forward loop sorts its pass items in a job of their own while the main
// thread prepares the target. The record and the items stay untouched until
// the fence is synced.
struct ForwardPassSortJob
{
    ForwardPassItem* items = nullptr;
    uint32_t count = 0;
    RenderQueueSortContext context;
    // The forward opaque order, else the transparent one.
    bool opaque = false;
};
// Schedules the sort without a dependency; without a job system it sorts
// here and leaves the fence clear.
void ScheduleForwardPassSort(JobFence& fence, ForwardPassSortJob& job);
