#pragma once
// The loops of a frame walk thousands of render nodes, each several cache
// lines wide and together larger than a core's cache: asking for a node's
// lines a few nodes ahead hides most of the wait for memory.
#include <cstddef>
#include <cstdint>

#include "Runtime/meshes/renderers/RenderNode.h"

constexpr uint32_t kNodePrefetchDistance = 8;

inline void PrefetchRenderNode(const RenderNode& node)
{
    const char* bytes = reinterpret_cast<const char*>(&node);
    for (size_t offset = 0; offset < sizeof(RenderNode); offset += 64)
        __builtin_prefetch(bytes + offset);
}
