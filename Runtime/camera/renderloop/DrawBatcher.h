#pragma once
// The small state machine every render job draws nodes through: a job sets
// a pass, then adds (node, sub-mesh) items; consecutive items that share
// their node callbacks and batching flags go to the node's batch callback
// as one batch, and items that may not batch are drawn alone.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/renderers/RenderNode.h"

class GlobalShaderState;
class RenderNodeQueue;
class SharedMaterialData;
class Shader;
namespace Lumicode
{
class Pass;
}

class DrawBatcher
{
public:
    enum
    {
        kReservedItems = 128,
    };

    DrawBatcher();
    void Init(const RenderNodeQueue& queue, bool dynamicBatching);

    // Applies the pass of the material's shader; false (and no current
    // pass, so later items are dropped) when it cannot be applied.
    bool SetPass(const SharedMaterialData& material, GlobalShaderState& state, Shader* shader, Lumicode::Pass* pass, int32_t passIndex,
                 bool moreThanOnePass);
    // The result of applying a pass: the vertex channels it reads (null: not
    // applied), whether it may batch, and the shader's "DisableBatching"
    // mode (0 off, 1 on for batching-flag bit 0 nodes, 2 while LOD fading).
    void SetAppliedPass(const uint32_t* channels, bool allowsBatching, bool moreThanOnePass, int32_t disableBatchingMode);
    void Add(uint32_t nodeIndex, int32_t subMesh);
    void Flush();

    // Without instancing a node joins the pending batch only with the same
    // property block.
    bool CanJoinBatch(const RenderNode& node) const { return node.propertyHash == m_PropertyBlockKey; }
    bool HasPass() const { return m_Channels != nullptr; }
    uint32_t GetPendingCount() const { return uint32_t(m_Pending.size()); }

private:
    void Draw(const RenderNodeDrawItem* items, uint32_t count);

    const RenderNode* m_Nodes;
    uint32_t m_NodeCount;
    dynamic_array<RenderNodeDrawItem> m_Pending;
    bool m_DynamicBatching;
    RenderNodeDrawCallback m_DrawCallback;
    RenderNodeBatchDrawCallback m_BatchDrawCallback;
    uint32_t m_BatchingFlags;
    const uint32_t* m_Channels;
    // Bit 0 the pass may batch, bit 1 more than one pass, bits 2-3 the
    // "DisableBatching" mode.
    uint8_t m_PassFlags;
    uint32_t m_PropertyBlockKey;
};

// Whether items drawn with the pass may be batched: a pass drawn once per
// pixel light ("FORWARDADD") never is.
bool PassAllowsBatching(const Lumicode::Pass* pass);
// Loads a node's world matrix and transform type into the device.
void SetNodeWorldMatrix(const RenderNode& node);

// LOD fades that draw the same: same sign class and, when positive, the
// same sixteenth; negatives within 1e-6.
bool LODFadeEquals(float a, float b);

// Per-draw built-in values of one render job, sent only when they change.
struct PerDrawValues
{
    float lastFade = 0.0f;
    bool lightmapIdentitySet = false;
    int lodFadeIndex = -1;
    int lightmapSTIndex = -1;
    int dynamicLightmapSTIndex = -1;

    // The device's LOD fade and lightmap scale-offsets start at their
    // defaults.
    void Init();
    // "norva_LODFade" = (|fade|, its sixteenth, 0, 0); a change flushes the
    // batch first.
    void SetLODFade(DrawBatcher& batcher, float fade);
    // "norva_LightmapST" and "norva_DynamicLightmapST": identity for nodes
    // without lightmaps and for statically batched ones.
    void SetLightmapST(DrawBatcher& batcher, const RenderNode& node);
};
