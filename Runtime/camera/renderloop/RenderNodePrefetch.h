#pragma once
// The loops of a frame that walk thousands of render nodes, together larger
// than a core's cache: asking for a node's lines a few nodes ahead hides
// most of the wait for memory, both in an order of their own (sorted items)
// and in node order (the nodes lie seven lines apart, a stride the
// processor's own prefetching does not follow far enough ahead). Only the
// lines a loop reads are asked for (the node keeps what the loops read at
// its front).
#include <cstdint>

#include "Runtime/meshes/renderers/RenderNode.h"

constexpr uint32_t kNodePrefetchDistance = 8;

// The node's first two lines: what the queue building, the sorts, the
// batcher and the draw loops read.
inline void PrefetchRenderNode(const RenderNode& node)
{
    __builtin_prefetch(&node);
    __builtin_prefetch(reinterpret_cast<const char*>(&node) + 64);
}
