/*
 * Turns a node queue into sorted draw entries and draws them with their shadow-caster passes.
 * Entries refer to nodes by index and to materials by slot, so they must be drawn with the queue
 * they were built from, unchanged. The sort may run on a worker while the calling thread sets up
 * the device, and a fence joins the two before the first entry is read. The draw loop then feeds a
 * DrawBatcher, changing pass only where the state differs from that of the entry before.
 */
#include "Runtime/camera/renderloop/DepthPass.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/renderloop/IntroSort.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

namespace
{
constinit const BuiltinVectorName kNorvaLightShadowBias("norva_LightShadowBias");

// A custom queue of 0 or more on the slot wins over the shader's own. With neither, the result is
// 2000, which still counts as opaque against the limit of 2500.
int32_t SlotQueue(const RenderNodeMaterial& slot, const Shader* shader)
{
    if (slot.customRenderQueue >= 0)
        return slot.customRenderQueue;
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->m_Queue : 2000;
}

// Borrows the entries and lives on the stack of RenderDepthPassEntries, so the job must have
// finished before that function returns.
struct DepthSortJob
{
    DepthPassEntry* entries;
    uint32_t count;
};

void RunDepthSortJob(void* data)
{
    DepthSortJob& job = *static_cast<DepthSortJob*>(data);
    SortDepthPassEntries(job.entries, job.count);
}

// What has to match for two entries to share an applied pass. A default-constructed state is not
// valid and equals nothing, so the first entry always applies its pass.
struct DepthDrawState
{
    const SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    Lumicode::Pass* pass = nullptr;
    uint32_t drawFlags = 0;
    bool valid = false;

    bool SameAs(const DepthDrawState& o) const
    {
        return valid && o.valid && material == o.material && shader == o.shader && pass == o.pass && drawFlags == o.drawFlags;
    }
};
} // namespace

uint64_t MakeDepthPassSortKey(int32_t subShaderIndex, bool staticBatched, uint32_t batchMeshID, float distance, int32_t materialInstanceID,
                              uint32_t firstSubMesh)
{
    uint32_t distanceBits;
    std::memcpy(&distanceBits, &distance, sizeof(distanceBits));
    // The 14 one bits place nodes outside static batches behind the batched ones of the same
    // sub-shader.
    const uint64_t batch = staticBatched ? uint64_t(batchMeshID & 0x3FFF) : 0x3FFFu;
    // The kept distance bits are the sign, the exponent and one mantissa bit, so depth sorts in
    // coarse steps: 1.0 and 1.4 both give 254, 1.5 gives 255 and 2.0 gives 256. Negative distances
    // have the sign bit set and sort behind positive ones. Fields are masked, so different values
    // can share a key; the entry keeps the full ones.
    return (uint64_t(uint32_t(subShaderIndex) & 0xFF) << 56) | (batch << 42) | (uint64_t(distanceBits >> 22) << 32) |
           (uint64_t((uint32_t(materialInstanceID) >> 1) & 0xFF) << 24) | (uint64_t(firstSubMesh & 0xFF) << 16) | uint64_t(batchMeshID & 0xFFFF);
}

void BuildDepthPassEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader* replacement, int32_t replacementTag,
                           dynamic_array<DepthPassEntry>& out)
{
    out.clear();
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNodes()[i];
        // A two-bit shadow mode of 3 marks a node that only casts shadows; it must leave no depth
        // for the camera.
        if (node.materialCount <= 0 || ((node.data.rendererFlags >> kRendererCastShadowsShift) & 3) == 3)
            continue;
        const float distance = ViewDepth(worldToCamera, node.worldAABB.m_Center);
        const StaticBatchInfo& batch = node.data.staticBatchInfo;
        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            const SharedMaterialData* material = static_cast<const SharedMaterialData*>(node.materials[j].sharedMaterialData);
            if (material == nullptr || SlotQueue(node.materials[j], material->shader) > kLastOpaqueRenderQueue)
                continue;
            const int32_t subShader = GetReplacementSubShaderIndex(material->shader, replacement, replacementTag, material);
            Shader* shader = replacement != nullptr ? replacement : material->shader;
            uint32_t passIndex = 0;
            // Slots without a shadow-caster pass are dropped here, so the draw loop can fetch the
            // pass again without a test.
            if (subShader < 0 || shader == nullptr || shader->GetShadowCasterPassForSubShader(subShader, passIndex) == nullptr)
                continue;
            DepthPassEntry entry;
            entry.sortKey = MakeDepthPassSortKey(subShader, batch.IsPartOfStaticBatch(), node.batchKey, distance, material->materialInstanceID,
                                                 batch.firstSubMesh);
            entry.nodeIndex = i;
            entry.subShaderIndex = subShader;
            entry.shader = shader;
            entry.materialIndex = uint32_t(j);
            out.push_back(entry);
        }
    }
}

void SortDepthPassEntries(DepthPassEntry* entries, uint32_t count)
{
    // Only the key is compared. Entries whose shortened fields coincide may therefore mix, which
    // the draw loop allows for by comparing the full state.
    const auto less = [](const DepthPassEntry& a, const DepthPassEntry& b) { return a.sortKey < b.sortKey; };
    IntroSort(entries, entries + count, less);
}

void RenderDepthPassOverScene(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader* replacement, int32_t replacementTag,
                              GlobalShaderState& state)
{
    if (queue.GetNodeCount() == 0 || !IsGfxDeviceCreated())
        return;
    dynamic_array<DepthPassEntry> entries(kMemTempJobAlloc);
    BuildDepthPassEntries(queue, worldToCamera, replacement, replacementTag, entries);
    RenderDepthPassEntries(queue, entries, worldToCamera, state);
}

void RenderDepthPassEntries(const RenderNodeQueue& queue, dynamic_array<DepthPassEntry>& entries, const Matrix4x4f& worldToCamera,
                            GlobalShaderState& state)
{
    if (entries.empty() || !IsGfxDeviceCreated())
        return;
    // The sort runs on a worker while the device state is set up.
    DepthSortJob sort{entries.data(), uint32_t(entries.size())};
    JobFence sorted;
    // Without a job system the sort runs right here, and the fence below has nothing to wait for.
    if (GetJobSystem() != nullptr)
        ScheduleJob(sorted, RunDepthSortJob, &sort, kScheduleImmediate);
    else
        RunDepthSortJob(&sort);
    GfxDevice& device = GetGfxDevice();
    const BuildSettings* build = GetBuildSettings();
    DrawBatcher batcher;
    // Jobified rendering draws from several jobs at once, which dynamic
    // batching's shared vertex buffer cannot serve.
    const bool dynamicBatching = build != nullptr && build->enableDynamicBatching && !state.IsJobifiedRendering();
    batcher.Init(queue, dynamicBatching, true);
    PerDrawValues values;
    values.Init();
    device.SetViewMatrix(worldToCamera);
    // Only x and z are zeroed. The pass drawn is the shadow caster's, so a bias left in these
    // components would otherwise carry over into the camera's depth.
    if (Vector4f* bias = GetBuiltinVectorSlot(kNorvaLightShadowBias))
        bias->x = bias->z = 0.0f;
    ShaderKeywordSet& keywords = state.GetKeywords();
    const RenderNode* nodes = queue.GetNodes();
    // The job reorders the array in place, so nothing may read the entries before this point.
    SyncJobFence(sorted);
    DepthDrawState current;
    for (const DepthPassEntry& entry : entries)
    {
        const RenderNode& node = nodes[entry.nodeIndex];
        DepthDrawState next;
        next.material = static_cast<const SharedMaterialData*>(node.materials[entry.materialIndex].sharedMaterialData);
        next.shader = entry.shader;
        uint32_t passIndex = 0;
        next.pass = entry.shader->GetShadowCasterPassForSubShader(entry.subShaderIndex, passIndex);
        const bool oddNegative = (node.transformType & kMirrorScaleBit) != 0;
        const uint32_t fadeBits = node.lodFade != 0.0f ? (node.lodFade < 0.0f ? 3u : 1u) : 0u;
        // Bits 0 to 14 hold the sub-shader, bit 15 the mirroring, bit 16 that the node fades and
        // bit 17 that its fade is negative. Sub-shader 2, mirrored, with a fade of -0.5 gives
        // 0x38002.
        next.drawFlags = (uint32_t(entry.subShaderIndex) & 0x7FFF) | (oddNegative ? 1u << 15 : 0u) | (fadeBits << 16);
        next.valid = true;
        // Comes before the state check because a changed fade flushes the items collected under
        // the old one; the new value then applies to this entry.
        values.SetLODFade(batcher, node.lodFade);
        if (!next.SameAs(current) || !batcher.CanJoinBatch(node))
        {
            // SetPass flushes too, but only after the keywords and the transform sign have
            // changed; the pending items must be drawn before that.
            batcher.Flush();
            SetLODFadeKeywords(keywords, fadeBits);
            SetWorldTransformSign(oddNegative);
            batcher.SetPass(*next.material, state, next.shader, next.pass, int32_t(passIndex), false, node.batchingFlags);
            current = next;
        }
        batcher.Add(entry.nodeIndex, int32_t(GetSubMeshIndexForMaterial(node.data.staticBatchInfo, int32_t(entry.materialIndex))));
    }
    // The last run is still pending when the loop ends.
    batcher.Flush();
    // The last SetPass may have left the instancing keyword on, and later users of this state
    // would inherit it.
    keywords.Disable(DrawKeywords::kInstancingOn);
}
