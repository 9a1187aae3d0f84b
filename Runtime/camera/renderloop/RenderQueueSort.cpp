#include "Runtime/camera/renderloop/RenderQueueSort.h"

#include <cstring>

#include "Runtime/camera/renderloop/IntroSort.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/shaders/Shader.h"

uint32_t GetNodeSortingWord(const RenderNode& node)
{
    return node.data.sortKey;
}

uint32_t GetNodeLightmapWord(const RenderNode& node)
{
    return uint32_t(node.data.lightmapIndex) | (uint32_t(node.data.lightmapIndexDynamic) << 16);
}

uint32_t GetCoarseDistanceByte(float distanceKey)
{
    uint32_t bits;
    std::memcpy(&bits, &distanceKey, sizeof(bits));
    return bits >> 24;
}

namespace
{
// Each line answers -1 (a first), 1 (b first) or 0 (go on).
template<class T>
int Ascending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template<class T>
int Descending(T a, T b)
{
    return Ascending(b, a);
}

int StaticBatching(const RenderQueueEntry& a, const RenderNode& na, const RenderQueueEntry& b, const RenderNode& nb)
{
    const bool batchedA = na.data.staticBatchInfo.subMeshCount != 0;
    const bool batchedB = nb.data.staticBatchInfo.subMeshCount != 0;
    if (batchedA && batchedB)
    {
        if (int c = Ascending(a.materialKey, b.materialKey))
            return c;
        if (int c = Ascending(int32_t(na.batchKey), int32_t(nb.batchKey)))
            return c;
        return Ascending(na.data.staticBatchInfo.firstSubMesh, nb.data.staticBatchInfo.firstSubMesh);
    }
    if (batchedA != batchedB)
        return batchedA ? -1 : 1;
    return 0;
}

int32_t ShaderID(const Shader* shader)
{
    return shader != nullptr ? int32_t(shader->GetInstanceID()) : 0;
}

// Shader, then material: the shader decides only when the two differ.
int ShaderThenMaterial(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    if (a.shader != b.shader)
        if (int c = Ascending(ShaderID(a.shader), ShaderID(b.shader)))
            return c;
    return Ascending(int32_t(a.materialKey), int32_t(b.materialKey));
}

// Lines 1 to 8 of the G-buffer order, shared with the prepass order.
int DeferredLines(const RenderQueueSortContext& context, const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    if (int c = Ascending(GetNodeSortingWord(na), GetNodeSortingWord(nb)))
        return c;
    if (int c = Ascending(a.renderQueue, b.renderQueue))
        return c;
    if (int c = StaticBatching(a, na, b, nb))
        return c;
    if (context.coarseFrontToBack)
        if (int c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey)))
            return c;
    if (int c = Ascending(GetNodeLightmapWord(na), GetNodeLightmapWord(nb)))
        return c;
    if (int c = Ascending(int32_t(a.materialKey), int32_t(b.materialKey)))
        return c;
    if (int c = Descending(a.batchKey, b.batchKey))
        return c;
    return Descending(a.distanceKey, b.distanceKey);
}

bool FirstPass(const ForwardPassItem& item)
{
    return (item.flags & kPassItemFirstPass) != 0;
}
} // namespace

bool DeferredNodeLess::operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const
{
    return DeferredLines(context, a, b) < 0;
}

bool PrepassNodeLess::operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const
{
    if (int c = DeferredLines(context, a, b))
        return c < 0;
    return context.nodes[a.nodeIndex].sortTieBreak > context.nodes[b.nodeIndex].sortTieBreak;
}

bool ForwardOpaquePassLess::operator()(const ForwardPassItem& ia, const ForwardPassItem& ib) const
{
    const RenderQueueEntry& a = context.entries[ia.entryIndex];
    const RenderQueueEntry& b = context.entries[ib.entryIndex];
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    int c = Ascending(GetNodeSortingWord(na), GetNodeSortingWord(nb));
    if (c == 0)
        c = Ascending(a.renderQueue, b.renderQueue);
    if (c == 0 && FirstPass(ia) != FirstPass(ib))
        c = FirstPass(ia) ? -1 : 1;
    if (c == 0)
        c = StaticBatching(a, na, b, nb);
    if (c == 0 && context.coarseFrontToBack)
        c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey));
    if (c == 0)
        c = Ascending(GetNodeLightmapWord(na), GetNodeLightmapWord(nb));
    if (c == 0)
        c = ShaderThenMaterial(a, b);
    if (c == 0)
        c = Ascending(ia.flags & kPassItemIndexMask, ib.flags & kPassItemIndexMask);
    if (c == 0)
        c = Descending(a.batchKey, b.batchKey);
    if (c == 0)
        c = Descending(a.distanceKey, b.distanceKey);
    if (c == 0)
        c = Descending(na.sortTieBreak, nb.sortTieBreak);
    if (c == 0)
        c = Ascending(int32_t(ia.entryIndex), int32_t(ib.entryIndex));
    return c < 0;
}

bool ForwardTransparentPassLess::operator()(const ForwardPassItem& ia, const ForwardPassItem& ib) const
{
    const RenderQueueEntry& a = context.entries[ia.entryIndex];
    const RenderQueueEntry& b = context.entries[ib.entryIndex];
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    int c = Ascending(GetNodeSortingWord(na), GetNodeSortingWord(nb));
    if (c == 0)
        c = Ascending(a.renderQueue, b.renderQueue);
    if (c == 0)
        c = Ascending(a.distanceKey, b.distanceKey);
    if (c == 0)
        c = Ascending(na.sortTieBreak, nb.sortTieBreak);
    if (c == 0 && a.materialKey != b.materialKey)
        c = Ascending(a.materialIndex, b.materialIndex);
    if (c == 0 && FirstPass(ia) != FirstPass(ib))
        c = FirstPass(ia) ? -1 : 1;
    if (c == 0)
        c = StaticBatching(a, na, b, nb);
    if (c == 0 && context.coarseFrontToBack)
        c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey));
    if (c == 0)
        c = Ascending(GetNodeLightmapWord(na), GetNodeLightmapWord(nb));
    if (c == 0)
        c = ShaderThenMaterial(a, b);
    if (c == 0)
        c = Ascending(ia.flags & kPassItemIndexMask, ib.flags & kPassItemIndexMask);
    if (c == 0)
        c = Ascending(int32_t(ia.entryIndex), int32_t(ib.entryIndex));
    return c < 0;
}

bool MotionVectorNodeLess::operator()(const MotionVectorItem& ia, const MotionVectorItem& ib) const
{
    const RenderQueueEntry& a = context.entries[ia.entryIndex];
    const RenderQueueEntry& b = context.entries[ib.entryIndex];
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    int c = Ascending(GetNodeSortingWord(na), GetNodeSortingWord(nb));
    if (c == 0)
        c = Ascending(a.renderQueue, b.renderQueue);
    if (c == 0)
        c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey));
    if (c == 0)
        c = Descending(a.batchKey, b.batchKey);
    if (c == 0)
        c = Descending(a.distanceKey, b.distanceKey);
    if (c == 0)
        c = Descending(na.sortTieBreak, nb.sortTieBreak);
    if (c == 0)
        c = Ascending(int32_t(ia.entryIndex), int32_t(ib.entryIndex));
    return c < 0;
}

void SortRenderQueueEntries(RenderQueueEntry* entries, uint32_t count, const DeferredNodeLess& less)
{
    IntroSort(entries, entries + count, less);
}

void SortRenderQueueEntries(RenderQueueEntry* entries, uint32_t count, const PrepassNodeLess& less)
{
    IntroSort(entries, entries + count, less);
}

void SortForwardPassItems(ForwardPassItem* items, uint32_t count, const ForwardOpaquePassLess& less)
{
    IntroSort(items, items + count, less);
}

void SortForwardPassItems(ForwardPassItem* items, uint32_t count, const ForwardTransparentPassLess& less)
{
    IntroSort(items, items + count, less);
}

void SortMotionVectorItems(MotionVectorItem* items, uint32_t count, const MotionVectorNodeLess& less)
{
    IntroSort(items, items + count, less);
}
