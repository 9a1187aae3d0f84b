#pragma once
// The small state machine every render job draws nodes through: a job sets
// a pass, then adds (node, sub-mesh) items; consecutive items that share
// their node callbacks and batching flags go to the node's batch callback
// as one batch, and items that may not batch are drawn alone.
#include <cstdint>

#include "Runtime/camera/DynamicPropertySheet.h"
#include "Runtime/camera/renderloop/ProbeVolumeRecord.h"
#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/renderers/RenderNode.h"

class GlobalShaderState;
struct LightProbeContext;
class NodeDrawKey;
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
    // instancing: the job asks for instancing; the batcher uses it only when
    // the device supports it.
    void Init(const RenderNodeQueue& queue, bool dynamicBatching, bool instancing = false);

    // Applies the pass of the material's shader; false (and no current
    // pass, so later items are dropped) when it cannot be applied. Bit 1 of
    // the batching flags asks for instancing: "INSTANCING_ON" is set when
    // the pass has an instancing variant and the batcher instances, else
    // cleared.
    bool SetPass(const SharedMaterialData& material, GlobalShaderState& state, Shader* shader, Lumicode::Pass* pass, int32_t passIndex,
                 bool moreThanOnePass, uint32_t batchingFlags = 0);
    // The result of applying a pass: the vertex channels it reads (null: not
    // applied), whether it may batch, and the shader's "DisableBatching"
    // mode (0 off, 1 on for batching-flag bit 0 nodes, 2 while LOD fading).
    void SetAppliedPass(const uint32_t* channels, bool allowsBatching, bool moreThanOnePass, int32_t disableBatchingMode);
    // Draws one node at once with the pass, never batched and never
    // instanced. Bits 32-39 of the packed sub-mesh word hand the draw to the
    // node's pass-draw callback when it has one; the low 32 bits are the
    // sub-mesh. False when the pass cannot be applied.
    bool DrawWithPass(const SharedMaterialData& material, GlobalShaderState& state, Shader* shader, Lumicode::Pass* pass, int32_t passIndex,
                      uint32_t nodeIndex, uint64_t packedSubMesh);
    // DrawWithPass once the pass is applied (channels null: it was not).
    bool DrawWithAppliedPass(const uint32_t* channels, bool allowsBatching, int32_t disableBatchingMode, uint32_t nodeIndex, uint64_t packedSubMesh);
    void Add(uint32_t nodeIndex, int32_t subMesh);
    // The same for a queue entry of the batcher's queue: an entry of the
    // pending batch's class joins it without its node being read.
    void Add(const RenderQueueEntry& entry)
    {
        if (entry.batchClass != 0 && entry.batchClass == m_PendingClass && !m_Pending.empty() && entry.nodeIndex < m_NodeCount &&
            m_PerDraw.GetPending().empty() && m_PerDraw.IsEmpty())
        {
            m_Pending.push_back(RenderNodeDrawItem{entry.nodeIndex, int32_t(entry.subMeshIndex)});
            return;
        }
        AddItem(entry.nodeIndex, int32_t(entry.subMeshIndex));
        m_PendingClass = m_Pending.empty() ? 0 : entry.batchClass;
    }
    // Add(entry) for the entries entryAt(0), entryAt(1), ... (up to count of
    // them) until entryAt gives null; answers how many were added. Entries
    // that join the pending batch go in with one capacity check between
    // them, each given entry read once.
    template<class EntryAt>
    uint32_t AddEntriesWhile(uint32_t count, EntryAt&& entryAt)
    {
        uint32_t k = 0;
        const RenderQueueEntry* entry = count != 0 ? entryAt(0u) : nullptr;
        while (entry != nullptr)
        {
            RenderNodeDrawItem* out = BeginJoin(*entry, count - k);
            if (out == nullptr)
            {
                Add(*entry);
                entry = ++k < count ? entryAt(k) : nullptr;
                continue;
            }
            // Joining changes nothing the join depends on but the class.
            const uint16_t batchClass = m_PendingClass;
            const uint32_t nodeCount = m_NodeCount;
            do
            {
                if (entry->nodeIndex < nodeCount)
                    *out++ = RenderNodeDrawItem{entry->nodeIndex, int32_t(entry->subMeshIndex)};
                entry = ++k < count ? entryAt(k) : nullptr;
            } while (entry != nullptr && entry->batchClass == batchClass);
            EndJoin(out);
        }
        return k;
    }
    void Flush();

    // Without instancing a node joins the pending batch only with the same
    // property block.
    bool CanJoinBatch(const RenderNode& node) const { return node.propertyHash == m_PropertyBlockKey; }
    bool HasPass() const { return m_Channels != nullptr; }
    uint32_t GetPendingCount() const { return uint32_t(m_Pending.size()); }

    // Per-object built-in values set between draws: sent to the device
    // before the next item is added.
    DynamicPropertySheet& GetPerDrawProperties() { return m_PerDraw; }
    // Merges the pending per-draw values, sends them to the device and
    // empties the sheet, keeping its storage.
    void ApplyPerDrawProperties();
    bool IsInstancing() const { return m_Instancing; }
    // Bit 0 the applied pass instances, bit 1 its batching flags asked for
    // instancing, bit 2 the pending batch's property block can be instanced.
    uint8_t GetStateFlags() const { return m_StateFlags; }
    bool UsesInstancing() const { return (m_StateFlags & 3) == 3; }

private:
    // Where up to most items joining the pending batch are written when the
    // entry joins it as Add(entry) would; null when it does not, or no room
    // can be made. EndJoin takes the pending items up to end.
    RenderNodeDrawItem* BeginJoin(const RenderQueueEntry& entry, size_t most);
    void EndJoin(const RenderNodeDrawItem* end) { m_Pending.resize_uninitialized(size_t(end - m_Pending.data())); }
    void AddItem(uint32_t nodeIndex, int32_t subMesh);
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
    DynamicPropertySheet m_PerDraw;
    bool m_Instancing;
    uint8_t m_StateFlags;
    // The batch class of the entry last added to the pending batch (0: an
    // item added without one).
    uint16_t m_PendingClass = 0;
};

// Whether items drawn with the pass may be batched: a pass drawn once per
// pixel light ("FORWARDADD") never is.
bool PassAllowsBatching(const Lumicode::Pass* pass);
// Loads a node's world matrix and transform type into the device.
void SetNodeWorldMatrix(const RenderNode& node);

// LOD fades that draw the same: same sign class and, when positive, the
// same sixteenth; negatives within 1e-6.
bool LODFadeEquals(float a, float b);

// Per-draw built-in values of one render job, sent only when they change:
// written to the device's built-in block (for a draw issued directly) and
// appended to the batcher's per-draw sheet (for a batch draw).
struct PerDrawValues
{
    float lastFade = 0.0f;
    bool lightmapIdentitySet = false;
    // The last 27 spherical-harmonics coefficients sent.
    SphericalHarmonicsL2 lastSH;
    // The proxy volume last sent (-1 the default record).
    int32_t lastVolumeIndex = -1;
    int lodFadeIndex = -1;
    int lightmapSTIndex = -1;
    int dynamicLightmapSTIndex = -1;
    // "norva_SHAr" .. "norva_SHC" follow the first one.
    int shIndex = -1;

    // The device's lightmap scale-offsets (1, 1, 0, 0), LOD fade zero, SH
    // vectors from zero coefficients and proxy-volume values from the
    // default record.
    void Init();
    // "norva_LODFade" = (|fade|, its sixteenth, 0, 0); a change flushes the
    // batch first. With instancing it goes to the device on every call and
    // never to the sheet.
    void SetLODFade(DrawBatcher& batcher, float fade);
    // "norva_LightmapST" and "norva_DynamicLightmapST": identity for nodes
    // without lightmaps and for statically batched ones.
    void SetLightmapST(DrawBatcher& batcher, const NodeDrawKey& node);
    // Sends the coefficients when they differ bit for bit from the last ones.
    void SetSH(DrawBatcher& batcher, const SphericalHarmonicsL2& sh);
    // Sends a node's proxy volume when its index differs from the last one.
    void SetNodeProbeVolume(DrawBatcher& batcher, const dynamic_array<ProbeVolumeRecord>& records, uint32_t volumeIndex);
    // Per pixel: the node's probe coefficients (its fixed probe's, or those
    // interpolated over its coordinates); otherwise the context's ambient
    // ones. Sent on change.
    void SetNodeProbeSH(DrawBatcher& batcher, const LightProbeContext& context, const RenderNode& node, bool perPixel);
};

// The seven SH vectors of the coefficients to the device and the sheet,
// after a flush.
void SetSHCoefficients(DrawBatcher& batcher, const SphericalHarmonicsL2& sh);
// The proxy-volume values of a record: enabled gives its inverse size and a
// 1 in the first parameter.
void SetLPPV(DrawBatcher* batcher, const ProbeVolumeRecord& record, bool enabled);
