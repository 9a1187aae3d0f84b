#pragma once
// One visible node and material slot as the render loops draw it, and the
// opaque/transparent split of a camera's render.
#include <cstdint>

class Shader;

enum
{
    // Render queues up to this one are opaque; the ones after it transparent.
    kLastOpaqueRenderQueue = 2500,
    kMaxRenderQueue = 5000,
};

struct RenderQueueEntry
{
    // The replacement shader when one is set, else the material's.
    Shader* shader;
    uint32_t materialKey;
    uint32_t nodeIndex;
    int16_t renderQueue;
    uint16_t subMeshIndex;
    // -1 until the loop chooses it (the replacement's when one is set).
    int16_t subShaderIndex;
    uint16_t materialIndex;
    // Larger is nearer.
    float distanceKey;
    // In front of the camera along its view axis.
    float viewDepth;
    // The node's static-batch mesh in the high half, the sub-mesh in the low.
    uint32_t batchKey;
    // The node's keys the sorts read, copied so that sorting walks the
    // compact entries instead of the nodes.
    uint32_t sortKey;
    // Lightmap index in the low half, realtime lightmap index in the high.
    uint32_t lightmapWord;
    uint32_t nodeBatchKey;
    uint16_t staticBatchFirstSubMesh;
    // 0 when the node is not part of a static batch.
    uint16_t staticBatchSubMeshCount;
    uint16_t sortTieBreak;
    // Entries with the same non-zero class come from nodes of equal draw
    // keys (NodeDrawKey), so the draw batcher and the forward job can draw one
    // after another without reading its node; 0 tells nothing.
    uint16_t batchClass = 0;
};
