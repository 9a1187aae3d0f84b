#pragma once
// The "less than" orders the render loops sort their entries and pass items
// by: state changes and batches first for opaque geometry, back to front for
// transparent geometry.
#include <cstdint>
#include <cstring>

#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/core/threads/JobFence.h"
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
    // bit 24 the entry's first drawn pass, bits 25-29 how the entry is lit
    // and drawn.
    uint32_t flags;
};

enum ForwardPassItemFlags : uint32_t
{
    kPassItemIndexMask = 0xFF,
    kPassItemLightModeShift = 8,
    kPassItemFirstPass = 1u << 24,
    kEntryMoreThanOnePass = 1u << 25,
    kEntryLightmappedOrProbeLit = 1u << 27,
    kEntryVertexLit = 1u << 28,
    kEntryProbeLit = 1u << 29,
    // The bits either forward order reads from an item besides its entry.
    kPassItemOrderLines = kPassItemFirstPass | kPassItemIndexMask,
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
// The sign and seven high exponent bits of the distance key.
uint32_t GetCoarseDistanceByte(float distanceKey);

// Whether two entries agree bit for bit on every line either forward order
// reads from an entry, neither being statically batched: items of such
// entries that also agree on their pass lines are ordered by entry index
// alone. (The distances bit for bit: -0 and +0 have different coarse bytes.)
inline bool EntriesSortAlike(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    uint32_t distanceA, distanceB;
    std::memcpy(&distanceA, &a.distanceKey, sizeof(distanceA));
    std::memcpy(&distanceB, &b.distanceKey, sizeof(distanceB));
    return ((a.sortKey ^ b.sortKey) | (a.materialKey ^ b.materialKey) | (a.lightmapWord ^ b.lightmapWord) | (a.batchKey ^ b.batchKey) |
            (distanceA ^ distanceB) | uint32_t(a.renderQueue ^ b.renderQueue) | uint32_t(a.sortTieBreak ^ b.sortTieBreak) |
            a.staticBatchSubMeshCount | b.staticBatchSubMeshCount) == 0 &&
           a.shader == b.shader;
}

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
    // The items are known to be in both forward orders already (as
    // BuildForwardPassItems finds while it builds them).
    bool inOrder = false;
};
// Schedules the sort without a dependency; without a job system it sorts
// here and leaves the fence clear, as it does when the items are known to be
// in order (a job would only find nothing to do).
void ScheduleForwardPassSort(JobFence& fence, ForwardPassSortJob& job);
