#pragma once
// Drawing of sprite render nodes. Sprites own no device buffers: every frame
// their geometry is written into the device's dynamic vertex buffer, one
// node alone or a run of nodes as one draw whose vertices are transformed on
// job threads, at most 64 sprites a job and 128 jobs a draw.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/meshes/renderers/RenderNode.h"

class GfxDevice;
class SharedSpriteRenderData;

// The per-node record of a sprite renderer's node.
struct SpriteNodeRecord
{
    // Retained for the node; released by its release callback.
    SharedSpriteRenderData* renderData = nullptr;
    uint16_t flips = 0;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
};

enum SpriteBatchLimits : uint32_t
{
    kSpriteJobMaxSprites = 64,
    kSpriteDrawMaxJobs = 128,
    // A draw ends before its index total would pass this.
    kSpriteDrawMaxIndices = 31999,
    // Indices are 16-bit: a draw's vertices must stay addressable.
    kSpriteDrawMaxVertices = 0x10000,
};

// The vertex colour: gamma colours are converted to linear first in linear
// colour space (alpha unchanged).
ColorRGBA32 SpriteVertexColor(const ColorRGBAf& color, bool linearColorSpace);
// Vertex size of the format the pass's channels select: 24, 36 or 52.
uint32_t GetSpriteVertexStride(uint32_t shaderChannels);

void DrawSpriteNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh);
void DrawSpriteNodeBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels);
// The same on a given device.
void DrawSpriteNodeBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels);
void ReleaseSpriteNode(RenderNodeQueue& queue, uint32_t nodeIndex);
