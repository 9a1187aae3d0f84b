/*
 * Culls a camera's renderer lists on worker threads, then tells handlers on the calling thread
 * what is visible. Two passes share one pattern: lists are cut into blocks, each job writes only
 * to its own block, and a completion function joins the blocks in order and frees the job. The
 * first pass leaves compact index lists; the second picks out the nodes that have callbacks
 * waiting. Each pass has a fence in CameraCullingData, which must stay at its address until they
 * are done, since the jobs hold a pointer to it.
 */
#include "Runtime/camera/culling/CameraCullingData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/CallbackArray.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"

namespace
{
// Called by the CameraCullingData destructor, so it has to be set before the first data holding a
// snapshot is destroyed.
SharedRendererSceneRelease s_ReleaseSnapshot = nullptr;
CallbackArrayWith<CameraCullingData&> s_PostCullCallbacks;

const int kSceneCullingMinItemsPerJob = 256;
const int kSplitMinItemsPerJob = 500;
// Sizes the fixed block arrays below, so no list may be cut into more blocks than this.
const int kMaxBlocks = 16;

uint32_t WorkerCount(const JobSystem* system)
{
    return system != nullptr ? system->GetWorkerCount() : 0;
}

// Jobs on the chosen system, or here when there is none.
JobFence ScheduleForEach(JobSystem* system, JobForEachFunc function, void* userData, unsigned count, JobFunc completion)
{
    // Without a job system the whole pass, completion included, has run before this returns, and
    // the fence is an empty one. As both completions here delete their job, callers must not touch
    // it after scheduling.
    if (system == nullptr)
    {
        for (unsigned i = 0; i < count; ++i)
            function(userData, i);
        if (completion != nullptr)
            completion(userData);
        return JobFence();
    }
    return system->ScheduleJobForEachDepends(function, userData, count, completion, system->GetRootFence(), kScheduleImmediate);
}

// --- scene culling ---

struct SceneCullingBlock
{
    int list;
    BlockRange range;
    int32_t kept;
};

struct SceneCullingJob
{
    CameraCullingData* data;
    SceneCullingBlock blocks[kSceneCullingListCount * kMaxBlocks];
    int blockCount;
};

// Writes the surviving indices into the block's own slice of the shared array, starting at the
// range's first position. A block cannot keep more items than its range has, so the slices never
// overlap and need no lock.
void CullSceneBlockJob(void* userData, unsigned index)
{
    SceneCullingJob& job = *static_cast<SceneCullingJob*>(userData);
    SceneCullingBlock& block = job.blocks[index];
    CameraCullingData& data = *job.data;
    const int32_t first = block.range.startIndex;
    int32_t* out = data.visible[block.list].indices.data() + first;
    block.kept = CullSceneBlock(data.parameters, data.lists[block.list], first, first + block.range.rangeSize, out);
}

// Closes the gaps between slices. If blocks 0-99 and 100-199 keep 30 and 50, the second block's 50
// indices move from position 100 to 30 and the count becomes 80. This relies on each list's blocks
// being stored in ascending order, which also keeps the visible indices in list order.
void CombineSceneCulling(void* userData)
{
    SceneCullingJob* job = static_cast<SceneCullingJob*>(userData);
    CameraCullingData& data = *job->data;
    for (int i = 0; i < job->blockCount; ++i)
    {
        const SceneCullingBlock& block = job->blocks[i];
        VisibleIndexList& list = data.visible[block.list];
        int32_t* indices = list.indices.data();
        // Skipped while nothing has been dropped so far. It must be memmove: had the first block
        // kept 90, the 50 indices would move from 100 to 90 and overlap themselves.
        if (list.count != block.range.startIndex)
            std::memmove(indices + list.count, indices + block.range.startIndex, sizeof(int32_t) * size_t(block.kept));
        list.count += block.kept;
    }
    NORVA_DELETE(job, kMemTempJobAlloc);
}

// --- post-cull split ---

struct SplitBlock
{
    int list;
    BlockRange range;
    dynamic_array<int32_t> positions{kMemTempJobAlloc};
};

// The callback flags are copied here before the jobs start, so workers never ask the callback
// registry.
struct SplitJob
{
    CameraCullingData* data;
    bool typeHasCallbacks[kCullingCallbackRendererTypes];
    SplitBlock blocks[kSceneCullingListCount * kMaxBlocks];
    int blockCount;
};

bool WantsRenderer(const SplitJob& job, const SceneNode& node)
{
    if ((node.flags & kSceneNodeWillRenderObject) != 0)
        return true;
    // A node without a renderer gets the type count itself as its type, which the bounds test
    // below rejects.
    const uint32_t type = node.renderer != nullptr ? node.renderer->GetRendererType() : kCullingCallbackRendererTypes;
    return type < kCullingCallbackRendererTypes && job.typeHasCallbacks[type];
}

void SplitBlockJob(void* userData, unsigned index)
{
    SplitJob& job = *static_cast<SplitJob*>(userData);
    SplitBlock& block = job.blocks[index];
    const CameraCullingData& data = *job.data;
    const int32_t* indices = data.visible[block.list].indices.data();
    const SceneNode* nodes = data.lists[block.list].nodes;
    const int end = block.range.startIndex + block.range.rangeSize;
    for (int p = block.range.startIndex; p < end; ++p)
        if (WantsRenderer(job, nodes[indices[p]]))
            block.positions.push_back(p);
}

// Joins the blocks one after another in block order, so the resulting lists do not depend on which
// worker finished first.
void CompleteSplit(void* userData)
{
    SplitJob* job = static_cast<SplitJob*>(userData);
    CameraCullingData& data = *job->data;
    for (int b = 0; b < job->blockCount; ++b)
    {
        const SplitBlock& block = job->blocks[b];
        const int32_t* indices = data.visible[block.list].indices.data();
        const SceneNode* nodes = data.lists[block.list].nodes;
        for (int32_t p : block.positions)
        {
            const SceneNode& node = nodes[indices[p]];
            // The two tests are independent: a node can go into both lists and is then told
            // through both kinds of callback.
            if ((node.flags & kSceneNodeWillRenderObject) != 0)
                data.willRenderRenderers.push_back(&node);
            const uint32_t type = node.renderer != nullptr ? node.renderer->GetRendererType() : kCullingCallbackRendererTypes;
            if (type < kCullingCallbackRendererTypes && job->typeHasCallbacks[type])
                data.typeRenderers[type].push_back(&node);
        }
    }
    NORVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

CameraCullingData::CameraCullingData() : jobSystem(GetJobSystem())
{
    for (dynamic_array<const SceneNode*>& list : typeRenderers)
        list.set_memory_label(kMemTempJobAlloc);
}

CameraCullingData::~CameraCullingData()
{
    // Every fence comes before any freeing, because running jobs still read and write the members
    // of this object.
    SyncJobFence(occlusionFence);
    SyncJobFence(cullingFence);
    SyncJobFence(splitFence);
    SyncJobFence(shadowCasterFence);
    if (snapshot != nullptr)
    {
        if (s_ReleaseSnapshot != nullptr)
            s_ReleaseSnapshot(snapshot);
        else
            ErrorString("A camera's render snapshot was built without a release function; it is leaked.");
        snapshot = nullptr;
    }
    // Its caster jobs read the shadow cull data: gone first.
    if (activeLights != nullptr)
        NORVA_DELETE(activeLights, kMemTempJobAlloc);
    if (shadowCullData != nullptr)
        NORVA_DELETE(shadowCullData, kMemTempJobAlloc);
}

// Goes from a position in the visible list to a node index and then to the node's renderer. The
// position must be below that list's count, and the result is null once the renderer has been
// removed.
BaseRenderer* CameraCullingData::GetVisibleRenderer(int list, int32_t position) const
{
    return lists[list].nodes[visible[list].indices[size_t(position)]].renderer;
}

// The counts are final only when the culling fence is done; until then the joining step may still
// be adding to them.
int32_t CameraCullingData::GetTotalVisibleCount() const
{
    int32_t total = 0;
    for (const VisibleIndexList& list : visible)
        total += list.count;
    return total;
}

void SetSharedRendererSceneRelease(SharedRendererSceneRelease release)
{
    s_ReleaseSnapshot = release;
}

void ScheduleSceneCulling(CameraCullingData& data)
{
    // An earlier pass writes to the same index arrays, so it has to end before they are reset and
    // resized.
    SyncJobFence(data.cullingFence);
    SceneCullingJob* job = NORVA_NEW(SceneCullingJob, kMemTempJobAlloc)();
    job->data = &data;
    job->blockCount = 0;
    const uint32_t workers = WorkerCount(data.jobSystem);
    for (int k = 0; k < kSceneCullingListCount; ++k)
    {
        VisibleIndexList& visible = data.visible[k];
        // Zeroed before any of the skips below, so a list that is empty, lacks arrays or runs out
        // of memory reads as having nothing visible.
        visible.count = 0;
        const int32_t count = data.lists[k].count;
        if (count <= 0 || data.lists[k].nodes == nullptr || data.lists[k].bounds == nullptr)
            continue;
        // Room for every item, since all may survive and each job writes at its range's own
        // offset.
        if (!visible.indices.resize_initialized(size_t(count)))
        {
            ErrorString("Out of memory for the visible renderers of a camera; the list is culled empty.");
            continue;
        }
        BlockRange ranges[kMaxBlocks];
        const int blocks = SplitRangeIntoBlocks(ranges, count, ComputeJobCountForWorkers(workers, count, kSceneCullingMinItemsPerJob));
        for (int b = 0; b < blocks; ++b)
            job->blocks[job->blockCount++] = SceneCullingBlock{k, ranges[b], 0};
    }
    // With no blocks nothing is scheduled, so no completion would free the job.
    if (job->blockCount == 0)
    {
        NORVA_DELETE(job, kMemTempJobAlloc);
        return;
    }
    data.cullingFence = ScheduleForEach(data.jobSystem, &CullSceneBlockJob, job, unsigned(job->blockCount), &CombineSceneCulling);
}

int SplitVisibleRenderersIntoBlocks(BlockRange* out, int visibleCount, uint32_t workerCount)
{
    return SplitRangeIntoBlocks(out, visibleCount, ComputeJobCountForWorkers(workerCount, visibleCount, kSplitMinItemsPerJob));
}

void ScheduleVisibleRendererSplit(CameraCullingData& data)
{
    // The split needs the final visible counts and indices, so culling must be over before the
    // blocks are cut.
    SyncJobFence(data.cullingFence);
    SyncJobFence(data.splitFence);
    SplitJob* job = NORVA_NEW(SplitJob, kMemTempJobAlloc)();
    job->data = &data;
    job->blockCount = 0;
    bool anyCallbacks = false;
    for (uint32_t type = 0; type < kCullingCallbackRendererTypes; ++type)
    {
        // Asked once per type on the calling thread; the jobs and the completion both go by this
        // copy.
        job->typeHasCallbacks[type] = HasRendererCullingCallbacks(type);
        anyCallbacks |= job->typeHasCallbacks[type];
    }
    const uint32_t workers = WorkerCount(data.jobSystem);
    for (int k = 0; k < kSceneCullingListCount; ++k)
    {
        BlockRange ranges[kMaxBlocks];
        const int blocks = SplitVisibleRenderersIntoBlocks(ranges, data.visible[k].count, workers);
        for (int b = 0; b < blocks; ++b)
        {
            SplitBlock& block = job->blocks[job->blockCount++];
            block.list = k;
            block.range = ranges[b];
        }
    }
    (void)anyCallbacks;
    if (job->blockCount == 0)
    {
        NORVA_DELETE(job, kMemTempJobAlloc);
        return;
    }
    data.splitFence = ScheduleForEach(data.jobSystem, &SplitBlockJob, job, unsigned(job->blockCount), &CompleteSplit);
}

void SendWillRenderObject(const dynamic_array<const SceneNode*>& nodes)
{
    if (nodes.empty())
        return;
    RendererRegistry& registry = GetRendererRegistry();
    // RunPostCullStep calls this inside its own BeginRender and EndRender, so the pairs nest.
    registry.BeginRender();
    for (const SceneNode* node : nodes)
    {
        // Read at the call: an earlier handler may have destroyed this renderer.
        BaseRenderer* renderer = node->renderer;
        // The renderer is reached through its instance ID, so one that has no ID, is no longer
        // found or is not a component gets no message.
        const InstanceID id = renderer != nullptr ? renderer->GetRendererInstanceID() : kInstanceIDNone;
        Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
        if (object == nullptr || !object->Is<Norva::Component>())
            continue;
        MessageData message;
        static_cast<Norva::Component*>(object)->DispatchMessage(Messages::kOnWillRenderObject, message);
    }
    registry.EndRender();
}

bool RegisterPostCullCallback(PostCullCallback callback)
{
    return s_PostCullCallbacks.Register(callback);
}

void UnregisterPostCullCallback(PostCullCallback callback)
{
    s_PostCullCallbacks.Unregister(callback);
}

void InvokePostCullCallbacks(CameraCullingData& data)
{
    s_PostCullCallbacks.Invoke(data);
}

void RunPostCullStep(CameraCullingData& data, Camera* camera)
{
    ScheduleVisibleRendererSplit(data);
    // The split's jobs read the nodes' renderers, which the callbacks and
    // handlers below may take away: they finish first. The split then holds
    // nodes of the registry; while the handlers run, removals leave the nodes
    // in place without their renderers, and no renderer joins.
    SyncJobFence(data.splitFence);
    // No light is registered in this runtime: the visible light list stays empty.
    InvokePostCullCallbacks(data);
    RendererRegistry& registry = GetRendererRegistry();
    registry.BeginRender();
    // Only the two registry lists are marked, as their indices refer to the registry's nodes;
    // those of the intermediate lists do not.
    if (data.fromRendererRegistry)
    {
        const VisibleIndexList& statics = data.visible[kStaticRenderers];
        const VisibleIndexList& dynamics = data.visible[kDynamicRenderers];
        registry.MarkVisible(statics.indices.data(), size_t(statics.count), dynamics.indices.data(), size_t(dynamics.count));
    }
    // Sent before the per-type callbacks, whose loop reads each node's renderer afresh and so
    // passes over any that these handlers removed.
    SendWillRenderObject(data.willRenderRenderers);
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    for (uint32_t type = 0; type < kCullingCallbackRendererTypes; ++type)
    {
        // Emptied for each type, so the list call gets only renderers of that type, and a count of
        // zero if there are none.
        renderers.clear();
        for (const SceneNode* node : data.typeRenderers[type])
            if (BaseRenderer* renderer = node->renderer)
            {
                InvokeRendererCullingCallbacks(type, *renderer, camera);
                renderers.push_back(renderer);
            }
        // The same camera's renderers of the type again, all at once.
        InvokeRendererListCullingCallbacks(type, renderers.data(), renderers.size(), camera);
    }
    registry.EndRender();
}
