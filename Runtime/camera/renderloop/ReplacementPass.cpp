/*
 * Turns a node queue, or a list of queue entries, into sorted entries for a replacement shader and
 * draws them in one loop. Both Render functions check that there is something to draw, resolve the
 * tag name to an ID, let a builder fill a temporary array and pass it to
 * DrawReplacementPassEntries. The entries hold indices into the queue, so its nodes must stay
 * unchanged between building and drawing. Both builders drop slots without material data, which is
 * why the draw loop can dereference the material unchecked.
 */
#include "Runtime/camera/renderloop/ReplacementPass.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/DepthPass.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

namespace
{
void SortReplacementPassEntries(dynamic_array<ReplacementPassEntry>& entries)
{
    // Stable, so entries equal in every key keep the node order.
    std::stable_sort(entries.begin(), entries.end(), [](const ReplacementPassEntry& a, const ReplacementPassEntry& b) {
        // The sorting word outranks the key: word 1 with key 900 draws before word 2 with key 5,
        // whatever their sub-shaders or distances.
        if (a.sortingWord != b.sortingWord)
            return a.sortingWord < b.sortingWord;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        // The comparison is reversed here, so with word and key equal a tie-break of 7 goes before
        // one of 3.
        return a.tieBreak > b.tieBreak;
    });
}

// Declared ahead of its callers; the body is in the second anonymous namespace block below, which
// is the same namespace within this source file.
void DrawReplacementPassEntries(const RenderNodeQueue& queue, const dynamic_array<ReplacementPassEntry>& entries, const Matrix4x4f& worldToCamera,
                                Shader& replacement, GlobalShaderState& state);
} // namespace

void BuildReplacementPassEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader& replacement, int32_t tag,
                                 dynamic_array<ReplacementPassEntry>& out)
{
    out.clear();
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNodes()[i];
        if (node.materialCount <= 0)
            continue;
        // Measured once, at the centre of the node's world bounds. All slots of the node share it,
        // so their keys can differ only through the sub-shader and the material instance.
        const float distance = ViewDepth(worldToCamera, node.worldAABB.m_Center);
        const StaticBatchInfo& batch = node.data.staticBatchInfo;
        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            const SharedMaterialData* material = static_cast<const SharedMaterialData*>(node.materials[j].sharedMaterialData);
            if (material == nullptr)
                continue;
            // A negative index means the replacement has nothing for this slot. Only the slot is
            // skipped; the node's other slots are still tried.
            const int32_t subShader = GetReplacementSubShaderIndex(material->shader, &replacement, tag, material);
            if (subShader < 0)
                continue;
            ReplacementPassEntry entry;
            entry.sortKey = MakeDepthPassSortKey(subShader, batch.IsPartOfStaticBatch(), node.batchKey, distance, material->materialInstanceID,
                                                 batch.firstSubMesh);
            entry.nodeIndex = i;
            entry.subShaderIndex = subShader;
            entry.materialIndex = uint32_t(j);
            entry.sortingWord = node.data.sortKey;
            entry.tieBreak = node.sortTieBreak;
            out.push_back(entry);
        }
    }
    SortReplacementPassEntries(out);
}

// The indices come from the caller's list, so both are checked against the queue before use. The
// depth is the item's own distanceKey, which is why no view matrix is needed. Duplicates are kept:
// two items with the same node and slot give two entries and are drawn twice.
void BuildReplacementPassEntriesOverList(const RenderNodeQueue& queue, const RenderQueueEntry* list, size_t count, Shader& replacement, int32_t tag,
                                         dynamic_array<ReplacementPassEntry>& out)
{
    out.clear();
    for (size_t k = 0; k < count; ++k)
    {
        const RenderQueueEntry& item = list[k];
        // With 10 nodes, index 9 is the last one accepted.
        if (item.nodeIndex >= queue.GetNodeCount())
            continue;
        const RenderNode& node = queue.GetNodes()[item.nodeIndex];
        // Compared as signed numbers, so a count of zero or below rejects slot 0 instead of being
        // read as a huge limit.
        if (int32_t(item.materialIndex) >= node.materialCount)
            continue;
        const SharedMaterialData* material = static_cast<const SharedMaterialData*>(node.materials[item.materialIndex].sharedMaterialData);
        if (material == nullptr)
            continue;
        const int32_t subShader = GetReplacementSubShaderIndex(material->shader, &replacement, tag, material);
        if (subShader < 0)
            continue;
        const StaticBatchInfo& batch = node.data.staticBatchInfo;
        ReplacementPassEntry entry;
        entry.sortKey = MakeDepthPassSortKey(subShader, batch.IsPartOfStaticBatch(), node.batchKey, item.distanceKey, material->materialInstanceID,
                                             batch.firstSubMesh);
        entry.nodeIndex = item.nodeIndex;
        entry.subShaderIndex = subShader;
        entry.materialIndex = item.materialIndex;
        entry.sortingWord = node.data.sortKey;
        entry.tieBreak = node.sortTieBreak;
        out.push_back(entry);
    }
    SortReplacementPassEntries(out);
}

void RenderReplacementPassOverScene(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader& replacement, const char* tagName,
                                    GlobalShaderState& state)
{
    if (queue.GetNodeCount() == 0 || !IsGfxDeviceCreated())
        return;
    // Only tested here, to avoid building entries that could not be drawn; the draw function
    // fetches the runtime shader again.
    const Lumicode::Shader* runtime = replacement.GetRuntimeShader();
    if (runtime == nullptr)
        return;
    // A null or empty name becomes -1 without a lookup. The pointer test has to come first, since
    // the second test reads the first character.
    const int32_t tag = tagName != nullptr && tagName[0] != 0 ? Lumicode::GetShaderTagID(tagName) : -1;
    dynamic_array<ReplacementPassEntry> entries(kMemTempJobAlloc);
    BuildReplacementPassEntries(queue, worldToCamera, replacement, tag, entries);
    DrawReplacementPassEntries(queue, entries, worldToCamera, replacement, state);
}

void RenderReplacementPassOverList(const RenderNodeQueue& queue, const RenderQueueEntry* list, size_t count, const Matrix4x4f& worldToCamera,
                                   Shader& replacement, const char* tagName, GlobalShaderState& state)
{
    if (count == 0 || queue.GetNodeCount() == 0 || !IsGfxDeviceCreated() || replacement.GetRuntimeShader() == nullptr)
        return;
    const int32_t tag = tagName != nullptr && tagName[0] != 0 ? Lumicode::GetShaderTagID(tagName) : -1;
    dynamic_array<ReplacementPassEntry> entries(kMemTempJobAlloc);
    BuildReplacementPassEntriesOverList(queue, list, count, replacement, tag, entries);
    DrawReplacementPassEntries(queue, entries, worldToCamera, replacement, state);
}

namespace
{
// Walks the entries in the given order and adds one draw per pass, so an entry with three passes
// adds three draws before the next entry starts. The state applied last is remembered, and only a
// difference from it flushes the batch and applies state again. On return the device's view matrix
// is still worldToCamera.
void DrawReplacementPassEntries(const RenderNodeQueue& queue, const dynamic_array<ReplacementPassEntry>& entries, const Matrix4x4f& worldToCamera,
                                Shader& replacement, GlobalShaderState& state)
{
    const Lumicode::Shader* runtime = replacement.GetRuntimeShader();
    if (entries.empty() || runtime == nullptr)
        return;
    const BuildSettings* build = GetBuildSettings();
    DrawBatcher batcher;
    // Without build settings, dynamic batching is off.
    batcher.Init(queue, build != nullptr && build->enableDynamicBatching, true);
    PerDrawValues values;
    values.Init();
    GetGfxDevice().SetViewMatrix(worldToCamera);
    ShaderKeywordSet& keywords = state.GetKeywords();
    const RenderNode* nodes = queue.GetNodes();
    // A single-pass sub-shader keeps its pass applied while the material
    // stays, so runs of one material batch.
    const SharedMaterialData* currentMaterial = nullptr;
    // Null means there is no pass to continue. It starts that way and returns to it after each
    // multi-pass draw, so the next draw has to apply its own state.
    const Lumicode::Pass* currentPass = nullptr;
    bool currentOddNegative = false;
    uint32_t currentFadeBits = 0;
    for (const ReplacementPassEntry& entry : entries)
    {
        const RenderNode& node = nodes[entry.nodeIndex];
        const SharedMaterialData& material = *static_cast<const SharedMaterialData*>(node.materials[entry.materialIndex].sharedMaterialData);
        const Lumicode::SubShader* subShader =
            entry.subShaderIndex < runtime->GetSubShaderCount() ? runtime->GetSubShader(entry.subShaderIndex) : nullptr;
        // Skipping leaves the remembered state and the open batch alone, so the next entry can
        // still join that batch.
        if (subShader == nullptr)
            continue;
        const int32_t passCount = subShader->GetPassCount();
        // A mirrored scale reverses triangle winding, so nodes that differ in this bit must not
        // share a batch.
        const bool oddNegative = (node.transformType & kMirrorScaleBit) != 0;
        // Holds only the presence and sign of the fade: 0.25 gives 1, -0.25 gives 3 and 0 gives 0.
        // Nodes at 0.25 and 0.5 therefore have equal bits, and the amount itself goes through
        // SetLODFade.
        const uint32_t fadeBits = node.lodFade != 0.0f ? (node.lodFade < 0.0f ? 3u : 1u) : 0u;
        values.SetLODFade(batcher, node.lodFade);
        const int32_t subMesh = int32_t(GetSubMeshIndexForMaterial(node.data.staticBatchInfo, int32_t(entry.materialIndex)));
        for (int32_t p = 0; p < passCount; ++p)
        {
            Lumicode::Pass* pass = subShader->GetPass(p);
            // The pass count is part of the test because a multi-pass sub-shader alternates its
            // passes: with passes A and B, two entries draw A B A B, so each draw needs its pass
            // set anew.
            const bool same = passCount == 1 && currentPass == pass && currentMaterial == &material && currentOddNegative == oddNegative &&
                              currentFadeBits == fadeBits && batcher.CanJoinBatch(node);
            if (!same)
            {
                // The pending draws were collected under the old state and must go out before any
                // of it changes. The keywords are set ahead of SetPass, which receives the state
                // they belong to.
                batcher.Flush();
                SetLODFadeKeywords(keywords, fadeBits);
                SetWorldTransformSign(oddNegative);
                batcher.SetPass(material, state, &replacement, pass, p, passCount > 1);
                currentMaterial = &material;
                currentPass = passCount == 1 ? pass : nullptr;
                currentOddNegative = oddNegative;
                currentFadeBits = fadeBits;
            }
            batcher.Add(entry.nodeIndex, subMesh);
        }
    }
    // The last batch has no later state change to flush it.
    batcher.Flush();
    // The keyword set belongs to the caller's state, so instancing left on here would carry over
    // into later draws that use it.
    keywords.Disable(DrawKeywords::kInstancingOn);
}
} // namespace
