#pragma once
// The depth pass: draws the opaque material slots of a render's nodes with
// their sub-shader's shadow-caster pass, which writes depth only. It fills
// a camera's depth texture. Entries are sorted by one 64-bit key so that
// equal sub-shaders, static batches and materials draw next to each other.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

class GlobalShaderState;
class Matrix4x4f;
class RenderNodeQueue;
class Shader;

struct DepthPassEntry
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    uint32_t materialIndex;
};

// From the most significant bit: sub-shader (8 bits); the static-batch mesh
// ID (14 bits) when the node is part of a static batch, else all ones; the
// top 10 bits of the distance float; the material's instance ID >> 1 (8
// bits); the static batch's first sub-mesh (8 bits); the static-batch mesh
// ID (16 bits).
uint64_t MakeDepthPassSortKey(int32_t subShaderIndex, bool staticBatched, uint32_t batchMeshID, float distance, int32_t materialInstanceID,
                              uint32_t firstSubMesh);

// One entry per material slot of every node that does not only cast
// shadows, whose queue is opaque (2500 or below) and whose sub-shader (of
// the replacement shader when one is given, chosen by the tag) has a
// shadow-caster pass, in node and slot order.
void BuildDepthPassEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader* replacement, int32_t replacementTag,
                           dynamic_array<DepthPassEntry>& out);

// Ascending by sort key (an introspective sort: equal keys have no set order).
void SortDepthPassEntries(DepthPassEntry* entries, uint32_t count);

// Builds the entries over the whole queue and draws them; nothing for an
// empty queue. The device's view matrix becomes worldToCamera.
void RenderDepthPassOverScene(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader* replacement, int32_t replacementTag,
                              GlobalShaderState& state);

// Sorts and draws entries built elsewhere (of the queue's nodes).
void RenderDepthPassEntries(const RenderNodeQueue& queue, dynamic_array<DepthPassEntry>& entries, const Matrix4x4f& worldToCamera,
                            GlobalShaderState& state);
