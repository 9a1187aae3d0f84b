#pragma once
// The replacement pass: draws every material slot of a render's nodes with
// all the passes of the replacement shader's sub-shader whose value for a
// tag matches the slot's own shader (the material's override first). It
// renders a camera's depth-normals texture with the tag "RenderType".
#include <cstddef>
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

class GlobalShaderState;
class Matrix4x4f;
class RenderNodeQueue;
class Shader;
struct RenderQueueEntry;

struct ReplacementPassEntry
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    uint32_t materialIndex;
    // The node's sorting layer and order, and its tie-break.
    uint32_t sortingWord;
    uint16_t tieBreak;
};

// One entry per material slot with a matching sub-shader (none for an
// empty tag: the first sub-shader), ordered by sorting word, then key, then
// tie-break descending.
void BuildReplacementPassEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader& replacement, int32_t tag,
                                 dynamic_array<ReplacementPassEntry>& out);

// Builds the entries over the whole queue and draws them; the device's view
// matrix becomes worldToCamera. tagName null or empty: no tag.
void RenderReplacementPassOverScene(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader& replacement, const char* tagName,
                                    GlobalShaderState& state);
// One entry per queue entry of the list (its node, material slot and
// distance key) with a matching sub-shader, ordered as above.
void BuildReplacementPassEntriesOverList(const RenderNodeQueue& queue, const RenderQueueEntry* list, size_t count, Shader& replacement, int32_t tag,
                                         dynamic_array<ReplacementPassEntry>& out);
// The pass over the entries of a list (the objects drawn after a deferred
// path); nothing for an empty list.
void RenderReplacementPassOverList(const RenderNodeQueue& queue, const RenderQueueEntry* list, size_t count, const Matrix4x4f& worldToCamera,
                                   Shader& replacement, const char* tagName, GlobalShaderState& state);
