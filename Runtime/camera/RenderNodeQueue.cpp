/*
 * Turns visible renderers into render nodes, in parallel jobs first and then on the calling thread
 * for what the jobs deferred. The queue grows by one slot per renderer, each job writes whole
 * nodes into its own slots, the blocks are packed together, and deferred renderers are appended
 * behind them. Runs of equal type go through a table of registered functions, which build on the
 * base, lighting and material steps here. Jobs collect material references in a small cache that
 * settles when the job ends. The function table and the material services are globals read without
 * a lock, so set them before preparation starts.
 */
#include "Runtime/camera/RenderNodeQueue.h"

#include <algorithm>
#include <climits>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/threads/BlockRange.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"
#include "Runtime/meshes/renderers/PropertySheetLoans.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
RendererTypeCallbacks s_TypeCallbacks[kRendererTypeCount];
RenderNodeMaterialServices s_MaterialServices;

// Types without node functions of their own: every renderer waits for the
// main thread, where it fills its own node.
void DeferRun(NodePrepareContext& context)
{
    while (context.position < context.end)
        DeferToMainThread(context);
}

void FillOwnNodes(NodePrepareContext& context)
{
    // The position advances in the loop header, so a renderer skipped below, or one whose fill
    // fails, is still consumed.
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer* renderer = context.visible[context.position].renderer;
        // The shadow-casting mode is a two-bit field of the renderer flags; 0 means it casts none,
        // so a shadow pass makes no node for it.
        if ((context.flags & kRenderContextShadowCasters) != 0 && ((renderer->GetRendererFlags() >> kRendererCastShadowsShift) & 3) == 0)
            continue;
        RenderNodeRequest request;
        request.renderer = renderer;
        request.allocator = context.allocator;
        request.lodFade = GetContextLODFade(context);
        if (renderer->FillRenderNode(*context.queue, request) >= 0)
            ++context.nodesWritten;
    }
}

// cache: the job's, whose references not yet added are given back first.
void ReleaseMaterials(RenderNodeMaterial* materials, int32_t count, NodeReferenceCache* cache = nullptr)
{
    // The cache is asked first because an owed reference is not yet in the record's count: calling
    // Release for it would drop a reference that belongs to another holder. Slots without shared
    // data hold nothing to release.
    for (int32_t i = 0; i < count; ++i)
        if (materials[i].sharedMaterialData != nullptr && (cache == nullptr || !cache->GiveBack(materials[i].sharedMaterialData)))
            materials[i].sharedMaterialData->Release(kMemMaterial);
}

// What a node made aside holds when it never reaches the queue.
void ReleaseNodeReferences(RenderNode& node, NodeReferenceCache* cache = nullptr)
{
    // The sheet is borrowed, so the pointer is cleared without a release; only the materials carry
    // counted references.
    node.data.customProperties = nullptr;
    if (node.materials != nullptr)
        ReleaseMaterials(node.materials, node.materialCount, cache);
    node.materials = nullptr;
    MirrorFirstRenderNodeMaterial(node);
}

// Leaves one reference with the caller on success. Only successes are remembered, so a material
// that is not ready is asked for again by the next renderer that uses it.
bool AcquireMaterial(InstanceID id, bool mayLoad, NodeReferenceCache* cache, RenderNodeMaterial& out)
{
    if (cache != nullptr && cache->Find(id, out))
        return true;
    if (!s_MaterialServices.acquire(id, mayLoad, out))
        return false;
    if (cache != nullptr)
        cache->Add(id, out);
    return true;
}

// Fills one material slot per renderer material and publishes the array on the node only once
// every slot is settled. On failure the node keeps a null array and a count of 0, so a later
// release of the node cannot release the same materials twice.
bool AddMaterials(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node, bool mayLoad, NodeReferenceCache* cache)
{
    const int32_t count = renderer.GetMaterialCount();
    node.materialCount = count;
    node.materials = nullptr;
    MirrorFirstRenderNodeMaterial(node);
    if (count < 1)
        return true;
    void* memory = allocator.Allocate(sizeof(RenderNodeMaterial) * size_t(count));
    if (memory == nullptr)
    {
        node.materialCount = 0;
        return false;
    }
    RenderNodeMaterial* materials = static_cast<RenderNodeMaterial*>(memory);
    for (int32_t i = 0; i < count; ++i)
    {
        // The array is raw allocator memory, so each slot gets a defined empty value before a
        // service may write to it.
        materials[i] = RenderNodeMaterial{nullptr, -1};
        const InstanceID id = renderer.GetMaterial(i).GetInstanceID();
        if (s_MaterialServices.acquire != nullptr && id != kInstanceIDNone && AcquireMaterial(id, mayLoad, cache, materials[i]))
            continue;
        // A job may not load: what is not in memory yet waits for the main thread.
        if (!mayLoad && s_MaterialServices.acquire != nullptr && id != kInstanceIDNone)
        {
            // Slots 0 to i - 1 hold references and slot i does not. With i = 2, the materials of
            // slots 0 and 1 are given back.
            ReleaseMaterials(materials, i, cache);
            node.materialCount = 0;
            return false;
        }
        // A slot naming nothing, or a material that cannot be had, draws with
        // the built-in fallback material at its shader's queue.
        materials[i] = RenderNodeMaterial{nullptr, -1};
        if (s_MaterialServices.acquireFallback != nullptr && s_MaterialServices.acquireFallback(mayLoad, materials[i]))
        {
            // A queue override that came with the fallback is dropped, so that the fallback
            // shader's own queue applies.
            materials[i].customRenderQueue = -1;
            continue;
        }
        if (!mayLoad && s_MaterialServices.acquireFallback != nullptr)
        {
            ReleaseMaterials(materials, i, cache);
            node.materialCount = 0;
            return false;
        }
    }
    node.materials = materials;
    MirrorFirstRenderNodeMaterial(node);
    return true;
}
} // namespace

// A hit costs no access to the record's shared count: the new reference is only noted as owed. If
// three nodes share a material, the first acquires it and the next two each raise owed, and one
// Retain(2) later brings the record up to date.
bool NodeReferenceCache::Find(InstanceID id, RenderNodeMaterial& out)
{
    for (int i = 0; i < count; ++i)
    {
        // Entries made by Take carry no id, so they must never match a lookup by id.
        if (id != kInstanceIDNone && entries[i].id == id)
        {
            out = entries[i].material;
            ++entries[i].owed;
            return true;
        }
    }
    return false;
}

// The caller already holds a counted reference and keeps it, which is why the new entry starts
// with nothing owed.
void NodeReferenceCache::Add(InstanceID id, const RenderNodeMaterial& material)
{
    // Full: the oldest entry settles what it owes and makes room.
    Entry* entry = nullptr;
    if (count < kEntries)
        entry = &entries[count++];
    else
    {
        // Slots are replaced in rotation. With eight entries in use, the ninth material replaces
        // entry 0 and next becomes 1; after entry 7 it wraps to 0.
        entry = &entries[next];
        next = (next + 1) % kEntries;
        if (entry->owed > 0)
            entry->material.sharedMaterialData->Retain(entry->owed);
    }
    *entry = Entry{id, material, 0};
}

// The search goes by record and not by id, so it also matches an entry that a material lookup
// created. The record must not be null, since the first request retains it directly.
void NodeReferenceCache::Take(ThreadSharedObject* record)
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].material.sharedMaterialData == record)
        {
            ++entries[i].owed;
            return;
        }
    }
    record->Retain();
    Add(kInstanceIDNone, RenderNodeMaterial{record, -1});
}

// Only cancels a debt. Once an entry has been evicted or flushed, its references are in the
// record's count, and the caller has to release them there.
bool NodeReferenceCache::GiveBack(const ThreadSharedObject* record)
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].material.sharedMaterialData == record && entries[i].owed > 0)
        {
            --entries[i].owed;
            return true;
        }
    }
    return false;
}

// Must run before a node holding an owed reference can be released, or the record's count would
// fall too low. Entries are emptied as well, so the destructor's call after an explicit flush adds
// nothing a second time.
void NodeReferenceCache::Flush()
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].owed > 0)
            entries[i].material.sharedMaterialData->Retain(entries[i].owed);
        entries[i] = Entry();
    }
    count = 0;
    next = 0;
}

// The allocator is built over the pages, which relies on m_Pages being declared before
// m_Allocator.
RenderNodeQueue::RenderNodeQueue(MemoryLabel label)
    : m_Nodes(label), m_Pages("RenderNodeQueue", label), m_Allocator(m_Pages), m_RendererNodeCount(0), m_ExtraNodeCount(0)
{
    BeginPropertySheetLoans();
}

// The order matters. A release callback runs while its node still has its materials, material
// arrays are read before the pages they live in are freed, and the property sheet loans end last
// because nodes borrow those sheets.
RenderNodeQueue::~RenderNodeQueue()
{
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        RenderNode& node = m_Nodes[i];
        if (node.releaseCallback != nullptr)
            node.releaseCallback(*this, i);
        if (node.materials != nullptr)
            ReleaseMaterials(node.materials, node.materialCount);
        node.materials = nullptr;
    }
    m_Nodes.clear_and_free();
    m_Pages.ReleaseAll();
    EndPropertySheetLoans();
}

// Growing the array can move the nodes, so pointers and references taken earlier do not survive
// this call; keep the index instead. For the same reason a job must not add nodes this way.
int32_t RenderNodeQueue::AddNode()
{
    if (!m_Nodes.push_back(RenderNode()))
        return -1;
    return int32_t(m_Nodes.size() - 1);
}

// A code outside the table is ignored, and registering a type again replaces both of its
// functions. A job function is used only when a main-thread function is registered with it,
// because whatever the job defers has to go somewhere.
void RegisterRendererTypeCallbacks(uint32_t rendererType, RendererNodeFunction mainThreadFunction, RendererNodeFunction jobFunction)
{
    if (rendererType < kRendererTypeCount)
        s_TypeCallbacks[rendererType] = RendererTypeCallbacks{mainThreadFunction, jobFunction};
}

const RendererTypeCallbacks& GetRendererTypeCallbacks(uint32_t rendererType)
{
    // An unknown type gets a pair of null functions, so it is deferred and then fills its own
    // node.
    static const RendererTypeCallbacks kNone;
    return rendererType < kRendererTypeCount ? s_TypeCallbacks[rendererType] : kNone;
}

// Reads the renderer at the current position, so call it before the position advances. Group 0
// stands for no group, and a group index beyond the fade table also gives 0.
float GetContextLODFade(const NodePrepareContext& context)
{
    if (context.lodFades == nullptr || context.visible == nullptr || context.position >= context.end)
        return 0.0f;
    const VisibleRenderer& visible = context.visible[context.position];
    if (visible.lodGroupIndex == 0 || visible.lodMask == 0 || visible.lodGroupIndex >= context.lodFadeCount)
        return 0.0f;
    return context.lodFades[visible.lodGroupIndex];
}

// Consumes the renderer as well as recording it, so the caller must not advance the position
// again. Without a deferred list, as on the main thread, the renderer is merely passed over.
void DeferToMainThread(NodePrepareContext& context)
{
    if (context.deferred != nullptr)
        context.deferred->push_back(context.position);
    ++context.position;
}

// The state of one preparation, shared by its jobs, the combining step and the main-thread pass.
// Either sources or visible is set, never both: sources are gathered into each job's flat list,
// while a plain list is read in place. It has to outlive the main-thread pass, which still reads
// the jobs' renderer lists.
struct RenderNodePreparation
{
    struct Job
    {
        BlockRange range = {0, 0, 0};
        // The job's renderers: its block of the caller's list, or its block
        // of the culling lists gathered into flat.
        const VisibleRenderer* visible = nullptr;
        dynamic_array<VisibleRenderer> flat{kMemTempJobAlloc};
        dynamic_array<size_t> deferred{kMemTempJobAlloc};
        // Nodes written from the start of the job's slots; it can be less than the range, and
        // Combine closes the gap.
        uint32_t written = 0;
    };

    RenderNodeQueue* queue = nullptr;
    const RenderNodeSources* sources = nullptr;
    const VisibleRenderer* visible = nullptr;
    uint32_t flags = 0;
    uint32_t firstNode = 0;
    int jobCount = 0;
    const LightProbes* lightProbes = nullptr;
    Job jobs[16];

    // Treats the source lists as one long sequence and copies out the job's block of it, leaving
    // out removed renderers. The result can therefore be shorter than the range, though never
    // longer.
    static void Gather(Job& job, const RenderNodeSources& sources)
    {
        if (!job.flat.resize_initialized(size_t(job.range.rangeSize)))
            return;
        size_t item = size_t(job.range.startIndex);
        size_t out = 0;
        size_t consumed = 0;
        for (const RenderNodeSourceList& list : sources.lists)
        {
            // Removed renderers count as taken, because the ranges were cut over list items.
            // Otherwise this job would run on into the next job's block.
            size_t taken = 0;
            for (; item < list.count && taken < size_t(job.range.rangeSize) - consumed; ++item, ++taken)
            {
                const SceneNode& node = list.nodes[list.indices[item]];
                // Removed since culling (by a script told of its visibility,
                // say): the renderer may be gone already.
                if (node.renderer == nullptr || (node.flags & kSceneNodeRemovalPending) != 0)
                    continue;
                VisibleRenderer& visible = job.flat[out++];
                visible.renderer = node.renderer;
                visible.lodDataSet = node.lodDataSet;
                visible.lodGroupIndex = node.lodGroupIndex;
                visible.lodMask = node.lodMask;
            }
            consumed += taken;
            // Carries the start over to the next list. With lists of 100 and 200 items and a block
            // starting at 128, nothing is taken from the first list and reading begins at item 28
            // of the second. Once a list has been read from, the next one starts at 0.
            item = item >= list.count ? item - list.count : 0;
        }
        job.flat.resize_initialized(out);
    }

    // A plain list brings no fades, so the context keeps its null table and each fade comes out as
    // 0.
    void SetLODFades(NodePrepareContext& context) const
    {
        if (sources != nullptr)
        {
            context.lodFades = sources->lodFades;
            context.lodFadeCount = sources->lodFades != nullptr ? sources->lodFadeCount : 0;
        }
    }

    // Builds one block of nodes. It writes only to its own slots and its own Job entry, so the
    // jobs need no lock between them.
    static void RunJob(void* userData, unsigned index)
    {
        RenderNodePreparation& self = *static_cast<RenderNodePreparation*>(userData);
        Job& job = self.jobs[index];
        if (self.sources != nullptr)
        {
            Gather(job, *self.sources);
            job.visible = job.flat.data();
        }
        else
            job.visible = self.visible + job.range.startIndex;
        // Bumping from a page of its own keeps jobs off each other's memory.
        PagedLinearAllocator allocator(self.queue->GetPageAllocator());
        NodePrepareContext context;
        context.queue = self.queue;
        context.nodes = self.queue->GetNodes();
        // Slots match the block's place in the whole input. With 10 nodes already queued, a block
        // starting at 128 with 128 items owns slots 138 to 265.
        context.writeIndex = self.firstNode + uint32_t(job.range.startIndex);
        context.writeEnd = context.writeIndex + uint32_t(job.range.rangeSize);
        context.visible = job.visible;
        context.allocator = &allocator;
        context.flags = self.flags;
        context.deferred = &job.deferred;
        // Settled when the job ends, before any node can be released.
        NodeReferenceCache references;
        context.references = &references;
        context.lightProbes = self.lightProbes;
        self.SetLODFades(context);
        const size_t count = job.visible == nullptr ? 0 : self.sources != nullptr ? job.flat.size() : size_t(job.range.rangeSize);
        const uint32_t first = context.writeIndex;
        size_t position = 0;
        while (position < count)
        {
            const uint32_t type = job.visible[position].renderer->GetRendererType() & kRendererTypeMask;
            // Extends the run while the type stays the same: types 1, 1, 3 give the runs [0, 2)
            // and [2, 3), hence two function calls. Input grouped by type therefore needs fewer
            // calls.
            size_t end = position + 1;
            while (end < count && (job.visible[end].renderer->GetRendererType() & kRendererTypeMask) == type)
                ++end;
            const RendererTypeCallbacks& callbacks = GetRendererTypeCallbacks(type);
            context.position = position;
            context.end = end;
            if (callbacks.mainThreadNodeFunction != nullptr && callbacks.jobNodeFunction != nullptr)
                callbacks.jobNodeFunction(context);
            else
                DeferRun(context);
            // A function that stopped early (its range is full) leaves the rest to the main thread.
            while (context.position < end)
                DeferToMainThread(context);
            position = end;
        }
        job.written = context.writeIndex - first;
    }

    // Moves every job's nodes down behind the previous job's.
    static void Combine(void* userData)
    {
        // Runs after the jobs, in block order. A job writes no more nodes than its range holds, so
        // the write position never passes the read position and copying forwards is correct. If
        // job 0 wrote 120 of its 128 nodes, job 1's nodes move from offset 128 down to 120.
        RenderNodePreparation& self = *static_cast<RenderNodePreparation*>(userData);
        RenderNode* nodes = self.queue->GetNodes();
        uint32_t write = self.firstNode;
        for (int i = 0; i < self.jobCount; ++i)
        {
            const Job& job = self.jobs[i];
            const uint32_t read = self.firstNode + uint32_t(job.range.startIndex);
            if (read != write)
                for (uint32_t n = 0; n < job.written; ++n)
                    nodes[write + n] = nodes[read + n];
            write += job.written;
        }
        self.queue->m_RendererNodeCount = int32_t(write);
    }

    // Sizes the queue, runs the jobs, packs their nodes and then handles the deferred renderers
    // here. Deferred nodes end up behind all the job-built ones, so queue order is not the order
    // of the input.
    bool Run(size_t itemCount, RenderNodePreparationStats* stats)
    {
        // Existing nodes stay in front; the return value compares against this count to tell
        // whether something was added.
        const uint32_t before = queue->GetNodeCount();
        firstNode = before;
        // Projector nodes would need room here; no projector exists to add one.
        // The jobs write whole nodes into their slots and only those are ever
        // read (combined, then kept), so the slots start unwritten.
        if (!queue->m_Nodes.resize_uninitialized(before + itemCount))
            return false;
        BlockRange ranges[16];
        jobCount = itemCount > size_t(INT32_MAX) ? 0 : ConfigureJobBlockRanges(ranges, int(itemCount), kRenderNodeMinItemsPerJob);
        for (int i = 0; i < jobCount; ++i)
            jobs[i].range = ranges[i];
        if (GetJobSystem() != nullptr)
        {
            JobFence fence;
            ScheduleJobForEach(fence, RunJob, this, unsigned(jobCount), Combine, kScheduleImmediate);
            // The jobs work on this object and on the queue's array, so nothing below may start
            // until they and Combine are done.
            SyncJobFence(fence);
        }
        else
        {
            for (int i = 0; i < jobCount; ++i)
                RunJob(this, unsigned(i));
            Combine(this);
        }
        // Nodes past the combined ones are stale copies: drop them without releasing.
        queue->m_Nodes.resize_initialized(size_t(queue->m_RendererNodeCount));

        // This context has no node slots, no deferred list and no reference cache: main-thread
        // functions append to the queue and take their references directly.
        NodePrepareContext context;
        context.queue = queue;
        context.allocator = &queue->GetAllocator();
        context.flags = flags;
        context.lightProbes = lightProbes;
        SetLODFades(context);
        uint32_t mainThreadItems = 0;
        for (int i = 0; i < jobCount; ++i)
        {
            Job& job = jobs[i];
            context.visible = job.visible;
            for (size_t item : job.deferred)
            {
                const RendererTypeCallbacks& callbacks = GetRendererTypeCallbacks(job.visible[item].renderer->GetRendererType() & kRendererTypeMask);
                context.position = item;
                // Each deferred renderer is a run of one, because its neighbours may already have
                // been handled by the job.
                context.end = item + 1;
                if (callbacks.mainThreadNodeFunction != nullptr)
                    callbacks.mainThreadNodeFunction(context);
                else
                    FillOwnNodes(context);
                ++mainThreadItems;
            }
        }
        // The count takes in the nodes appended just now and those queued before this call, and
        // the extra nodes start again from none.
        queue->m_RendererNodeCount = int32_t(queue->GetNodeCount());
        queue->m_ExtraNodeCount = 0;
        if (stats != nullptr)
        {
            stats->jobCount = jobCount;
            stats->largestJob = 0;
            for (int i = 0; i < jobCount; ++i)
                stats->largestJob = std::max(stats->largestJob, jobs[i].range.rangeSize);
            stats->mainThreadItems = mainThreadItems;
        }
        return queue->GetNodeCount() != before;
    }
};

bool PrepareRenderNodeQueue(const RenderNodeSources& sources, uint32_t flags, RenderNodeQueue& queue, RenderNodePreparationStats* stats)
{
    size_t total = 0;
    for (const RenderNodeSourceList& list : sources.lists)
        total += list.nodes != nullptr && list.indices != nullptr ? list.count : 0;
    if (total == 0)
        return false;
    // Lists without nodes or indices get a count of 0 in this copy, so that Gather walks the same
    // items that total counted. The preparation only points at the copy, which is enough because
    // Run finishes before this function returns.
    RenderNodeSources checked = sources;
    for (RenderNodeSourceList& list : checked.lists)
        if (list.nodes == nullptr || list.indices == nullptr)
            list.count = 0;
    RenderNodePreparation* preparation = NORVA_NEW(RenderNodePreparation, kMemTempJobAlloc)();
    if (preparation == nullptr)
        return false;
    preparation->queue = &queue;
    preparation->sources = &checked;
    preparation->flags = flags;
    preparation->lightProbes = GetSceneLightProbes();
    const bool added = preparation->Run(total, stats);
    NORVA_DELETE(preparation, kMemTempJobAlloc);
    return added;
}

uint32_t PrepareRenderNodes(RenderNodeQueue& queue, const VisibleRenderer* visible, size_t count, uint32_t flags, RenderNodePreparationStats* stats)
{
    if (visible == nullptr || count == 0)
        return 0;
    const uint32_t before = queue.GetNodeCount();
    RenderNodePreparation* preparation = NORVA_NEW(RenderNodePreparation, kMemTempJobAlloc)();
    if (preparation == nullptr)
        return 0;
    preparation->queue = &queue;
    preparation->visible = visible;
    preparation->flags = flags;
    preparation->lightProbes = GetSceneLightProbes();
    preparation->Run(count, stats);
    NORVA_DELETE(preparation, kMemTempJobAlloc);
    return queue.GetNodeCount() - before;
}

void FillRenderNodeBase(BaseRenderer& renderer, RenderNode& node, float lodFade)
{
    // Matrices and bounds are copied as the renderer last stored them. A renderer with a dirty
    // transform has to be updated beforehand, as FillRenderNodeFull does. Materials are not
    // touched here.
    const RendererData& data = renderer.GetRendererData();
    node.worldMatrix = data.worldMatrix;
    node.previousWorldMatrix = data.previousWorldMatrix;
    node.worldAABB = data.worldAABB;
    node.localAABB = data.localAABB;
    node.transformType = uint16_t(data.transformType);
    node.data = data.copied;
    // Borrowed: the queue keeps a sheet its renderer gives up alive.
    if (const ShaderPropertySheet* sheet = node.data.customProperties)
    {
        node.propertyHash = sheet->GetHash();
        node.propertyValueHash = sheet->GetLayoutHash();
    }
    else
        node.propertyHash = node.propertyValueHash = 0;
    node.layer = renderer.GetLayer();
    node.lodFade = lodFade;
    node.renderer = &renderer;
    node.rendererInstanceID = renderer.GetRendererType() <= 8 ? renderer.GetRendererInstanceID() : kInstanceIDNone;
    node.batchKey = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.reflectionProbeIndices[0] = node.reflectionProbeIndices[1] = -1;
    node.reflectionProbeBlend = 0.0f;
    node.lightProbeTetrahedron = -1;
    node.lightProbeWeights = Vector4f(0, 0, 0, 0);
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.releaseCallback = nullptr;
    node.batchingFlags = 0;
    node.sortTieBreak = 0;
    node.sortingFudge = 0.0f;
}

namespace
{
bool AnyCubeProbe()
{
    const ReflectionProbes* probes = GetReflectionProbes();
    return probes != nullptr && !probes->GetProbeData().cubeBounds.empty();
}

bool HasTetrahedra(const LightProbes* probes)
{
    return probes != nullptr && !probes->tetrahedra.empty() && GetLightProbeCount(*probes) > 0;
}

// A probe anchor is resolved and its transform read, which only the main
// thread may do.
bool LightingNeedsMainThread(const BaseRenderer& renderer, const LightProbes* probes)
{
    // Tests the id without resolving it. The condition has to cover each case in which
    // FillRenderNodeLighting resolves an anchor, or a job would end up reading a transform. With
    // no probes to sample, the anchor does not matter and the job can go on.
    return renderer.GetRendererData().probeAnchor.GetInstanceID() != kInstanceIDNone && (AnyCubeProbe() || HasTetrahedra(probes));
}

Transform* ResolveProbeAnchor(const BaseRenderer& renderer)
{
    // No anchor, an object that cannot be resolved and an object that is not a Transform all give
    // null, and the caller then samples at the centre of the bounds.
    const InstanceID id = renderer.GetRendererData().probeAnchor.GetInstanceID();
    Object* object = id != kInstanceIDNone ? ResolvePPtrInstanceID(id) : nullptr;
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

// The node's light-probe weights: searched from the renderer's hint, which
// keeps the tetrahedron found, so a renderer that moves a little finds its
// cell in a step or two. Probe data supplied from outside get no weights and
// keep the stored index, which names the probe they use; without
// tetrahedra the index is -1.
void FillNodeLightProbes(BaseRenderer& renderer, RenderNode& node, const LightProbes* probes, const Vector3f& position)
{
    node.lightProbeWeights = Vector4f(0, 0, 0, 0);
    node.lightProbeTetrahedron = -1;
    const uint32_t usage = (node.data.rendererFlags >> kRendererLightProbeUsageShift) & 3;
    if (usage != 1 && usage != 2)
        return;
    if ((node.data.rendererFlags & kRendererExternalProbesBit) != 0)
    {
        node.lightProbeTetrahedron = renderer.GetLightProbeHint();
        return;
    }
    if (!HasTetrahedra(probes))
        return;
    LightProbeContext context;
    context.probes = probes;
    context.flags = 3;
    LightProbeCoordinates coordinates;
    // When the search fails, the node keeps zero weights and index -1, and the renderer keeps its
    // old hint.
    if (!FindLightProbeTetrahedron(context, position, renderer.GetLightProbeHint(), coordinates))
        return;
    node.lightProbeWeights = coordinates.weights;
    node.lightProbeTetrahedron = coordinates.tetrahedron;
    // The node's data was copied before the search, so its hint is updated along with the
    // renderer's.
    node.data.lightProbeHint = coordinates.tetrahedron;
    renderer.SetLightProbeHint(coordinates.tetrahedron);
}
} // namespace

void FillRenderNodeLighting(BaseRenderer& renderer, RenderNode& node)
{
    FillRenderNodeLighting(renderer, node, GetSceneLightProbes());
}

void FillRenderNodeLighting(BaseRenderer& renderer, RenderNode& node, const LightProbes* probes)
{
    // No proxy volume can be found: the node samples plain probes instead.
    uint32_t& flags = node.data.rendererFlags;
    // Rewrites the two-bit usage from 2 to 1 in the node's copy only. It must happen before the
    // probes are filled, and the renderer keeps its own setting.
    if (((flags >> kRendererLightProbeUsageShift) & 3) == 2)
        flags = (flags & ~(3u << kRendererLightProbeUsageShift)) | (1u << kRendererLightProbeUsageShift);
    node.lightProbeProxyVolumeIndex = -1;

    const bool cubes = AnyCubeProbe();
    const bool tetrahedra = HasTetrahedra(probes);
    Transform* anchor = (cubes || tetrahedra) ? ResolveProbeAnchor(renderer) : nullptr;
    FillNodeLightProbes(renderer, node, probes, anchor != nullptr ? anchor->GetPosition() : node.worldAABB.m_Center);

    // Where the node samples reflections. With no cube probe every blend is
    // the default record whatever the bounds, so nodes then keep one value
    // and stay alike for batching.
    if (!cubes)
    {
        // FillRenderNodeBase leaves these bounds alone, so they are set here to give nodes without
        // probes equal values.
        node.reflectionProbeBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        node.reflectionProbeIndices[0] = node.reflectionProbeIndices[1] = -1;
        return;
    }
    const ReflectionProbeAnchor sampled = ComputeReflectionProbeAnchor(anchor, node.worldAABB);
    node.reflectionProbeBounds = sampled.bounds;
    // These two fields receive the anchor's slot and importance here, not a pair of probe indices.
    node.reflectionProbeIndices[0] = sampled.slot;
    node.reflectionProbeIndices[1] = sampled.importance;
}

bool AddRenderNodeMaterials(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node)
{
    return AddMaterials(renderer, allocator, node, true, nullptr);
}

bool AddRenderNodeMaterialsThreaded(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node, NodeReferenceCache* cache)
{
    return AddMaterials(renderer, allocator, node, false, cache);
}

// On kAdded the position is left alone and the calling node function must advance it; on kDeferred
// it has already moved on. On kQueueFull neither changes, and RunJob defers the rest of the run.
JobNodeResult AddRenderNodeFromJob(BaseRenderer& renderer, NodePrepareContext& context, RenderNode*& written)
{
    if (context.nodes == nullptr || context.writeIndex >= context.writeEnd)
        return JobNodeResult::kQueueFull;
    // Made in its slot, which counts only once the node is whole: a deferred
    // renderer's start of a node is written over or dropped with the slots
    // left unused.
    if ((context.flags & kRenderContextComputeLighting) != 0 && LightingNeedsMainThread(renderer, context.lightProbes))
    {
        DeferToMainThread(context);
        return JobNodeResult::kDeferred;
    }
    RenderNode& node = context.nodes[context.writeIndex];
    // Slots start as unwritten memory, or hold the remains of a deferred renderer, so the node is
    // cleared before use.
    node = RenderNode();
    FillRenderNodeBase(renderer, node, GetContextLODFade(context));
    if ((context.flags & kRenderContextComputeLighting) != 0)
        FillRenderNodeLighting(renderer, node, context.lightProbes);
    if (!AddRenderNodeMaterialsThreaded(renderer, *context.allocator, node, context.references))
    {
        // The failed material step has already given its references back, so what is left is to
        // clear the borrowed sheet.
        ReleaseNodeReferences(node, context.references);
        DeferToMainThread(context);
        return JobNodeResult::kDeferred;
    }
    written = &node;
    ++context.writeIndex;
    return JobNodeResult::kAdded;
}

int32_t FillRenderNodeFull(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (request.renderer == nullptr)
        return -1;
    BaseRenderer& renderer = *request.renderer;
    // Comes first because the base step copies the stored matrices and bounds.
    renderer.UpdateTransformInfoIfDirty();
    const int32_t index = request.nodeIndex >= 0 ? request.nodeIndex : queue.AddNode();
    if (index < 0)
        return -1;
    // Looked up after AddNode, which may have moved the array.
    RenderNode& node = queue.GetNode(size_t(index));
    FillRenderNodeBase(renderer, node, request.lodFade);
    FillRenderNodeLighting(renderer, node);
    // The result is not checked: if the material array cannot be allocated, the node stays in the
    // queue with no materials and its index is still returned.
    AddRenderNodeMaterials(renderer, request.allocator != nullptr ? *request.allocator : queue.GetAllocator(), node);
    return index;
}

void SetRenderNodeMaterialServices(const RenderNodeMaterialServices* services)
{
    // Null puts back the empty services, after which new nodes get empty material slots.
    s_MaterialServices = services != nullptr ? *services : RenderNodeMaterialServices();
}

const RenderNodeMaterialServices& GetRenderNodeMaterialServices()
{
    return s_MaterialServices;
}
