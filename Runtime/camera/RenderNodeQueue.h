#pragma once
// The render nodes of one camera render or shadow map, the table of node
// functions renderer types register, and the steps that fill a node from a
// renderer. Preparation runs each type's node function over its runs of
// visible renderers; what a job-side function cannot do (uploads, transform
// updates, materials that are not built) it defers to the main-thread one.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/memory/PageAllocator.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/renderers/RenderNode.h"

class BaseRenderer;
struct SceneNode;
struct LightProbes;

class RenderNodeQueue
{
public:
    // Keeps alive, until it and every other queue are gone, the property
    // sheets renderers give up meanwhile: its nodes borrow theirs.
    explicit RenderNodeQueue(MemoryLabel label);
    // Calls every node's release callback, then drops the nodes' material
    // references.
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // A cleared node at the end; -1 when no memory is left.
    int32_t AddNode();
    bool Reserve(size_t count) { return m_Nodes.reserve(count); }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    RenderNode& GetNode(size_t index) { return m_Nodes[index]; }
    uint32_t GetNodeCount() const { return uint32_t(m_Nodes.size()); }
    // Per-node data living as long as the queue.
    PagedLinearAllocator& GetAllocator() { return m_Allocator; }
    // The pages behind it; preparation jobs bump their own allocators over them.
    PageAllocator& GetPageAllocator() { return m_Pages; }
    // Nodes prepared from culled renderers, and those appended after them.
    int32_t GetRendererNodeCount() const { return m_RendererNodeCount; }
    int32_t GetExtraNodeCount() const { return m_ExtraNodeCount; }

private:
    friend struct RenderNodePreparation;

    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_Pages;
    PagedLinearAllocator m_Allocator;
    int32_t m_RendererNodeCount;
    int32_t m_ExtraNodeCount;
};

// One renderer seen by a camera, with its LOD data.
struct VisibleRenderer
{
    BaseRenderer* renderer = nullptr;
    uint16_t lodDataSet = 0;
    uint16_t lodGroupIndex = 0;
    uint32_t lodMask = 0;
};

enum RenderContextFlags : uint32_t
{
    // Projector nodes follow the renderers' ones.
    kRenderContextProjectors = 1,
    kRenderContextComputeLighting = 2,
    kRenderContextShadowCasters = 4,
};

// What a node function works on: the visible renderers from position to
// end, the nodes it writes, and the renderers it hands to the main thread.
// A job writes its nodes into its own range [writeIndex, writeEnd) of the
// queue's reserved nodes; main-thread functions append to the queue.
// The counted records (materials, sprite data) one preparation job has
// handed its nodes so far, so that a run of renderers sharing one costs one
// update of the record's count per job instead of one per node, and a
// material one locked lookup.
struct NodeReferenceCache
{
    struct Entry
    {
        InstanceID id = kInstanceIDNone;
        RenderNodeMaterial material = {nullptr, -1};
        // References handed to nodes and not yet added to the record.
        int32_t owed = 0;
    };
    static constexpr int kEntries = 8;

    NodeReferenceCache() = default;
    NodeReferenceCache(const NodeReferenceCache&) = delete;
    NodeReferenceCache& operator=(const NodeReferenceCache&) = delete;
    ~NodeReferenceCache() { Flush(); }

    // The material of id with a reference for the caller, or false.
    bool Find(InstanceID id, RenderNodeMaterial& out);
    // Remembers a material the caller acquired (and keeps).
    void Add(InstanceID id, const RenderNodeMaterial& material);
    // A reference to record for a node: added at once the first time, then
    // owed until the job ends.
    void Take(ThreadSharedObject* record);
    // Takes back a reference Find or Take handed out and not yet added to the
    // record; false when none is owed (the caller releases it instead).
    bool GiveBack(const ThreadSharedObject* record);
    // Adds the references owed; the records may be released from then on.
    void Flush();

    Entry entries[kEntries];
    int count = 0;
    int next = 0;
};

struct NodePrepareContext
{
    RenderNodeQueue* queue = nullptr;
    RenderNode* nodes = nullptr;
    uint32_t writeIndex = 0;
    uint32_t writeEnd = 0;
    const VisibleRenderer* visible = nullptr;
    size_t position = 0;
    size_t end = 0;
    PagedLinearAllocator* allocator = nullptr;
    uint32_t flags = 0;
    dynamic_array<size_t>* deferred = nullptr;
    uint32_t nodesWritten = 0;
    // Fade per LOD group of the culling results (index 0: no group).
    const float* lodFades = nullptr;
    size_t lodFadeCount = 0;
    // A job's records handed out so far; none on the main thread.
    NodeReferenceCache* references = nullptr;
    // The scene's light probes, resolved on the main thread before the
    // jobs start (null without any).
    const LightProbes* lightProbes = nullptr;
};

// The LOD fade of the renderer at the context's position: its group's fade
// when it belongs to one, else 0. Both node paths take it from here.
float GetContextLODFade(const NodePrepareContext& context);

// Processes, from the context's position, the run of renderers of its
// type, and advances the position past it.
typedef void (*RendererNodeFunction)(NodePrepareContext& context);

struct RendererTypeCallbacks
{
    RendererNodeFunction mainThreadNodeFunction = nullptr;
    RendererNodeFunction jobNodeFunction = nullptr;
};

// Type codes 0 to 15.
void RegisterRendererTypeCallbacks(uint32_t rendererType, RendererNodeFunction mainThreadFunction, RendererNodeFunction jobFunction);
const RendererTypeCallbacks& GetRendererTypeCallbacks(uint32_t rendererType);
// The renderer at the context's position waits for the main-thread function.
void DeferToMainThread(NodePrepareContext& context);

// Visible scene nodes of one culling list: indices into its node array.
struct RenderNodeSourceList
{
    const SceneNode* nodes = nullptr;
    const int32_t* indices = nullptr;
    size_t count = 0;
};

enum
{
    kRenderNodeSourceListCount = 5,
    kRenderNodeMinItemsPerJob = 128,
};

// What node preparation reads of a camera's culling results.
struct RenderNodeSources
{
    RenderNodeSourceList lists[kRenderNodeSourceListCount];
    // Fade per LOD group (index 0 means no group); absent groups fade 0.
    const float* lodFades = nullptr;
    size_t lodFadeCount = 0;
};

// How one preparation was split, for callers that measure it.
struct RenderNodePreparationStats
{
    int jobCount = 0;
    int largestJob = 0;
    uint32_t mainThreadItems = 0;
};

// Builds the nodes of the visible renderers into the queue in jobs of at
// least 128 renderers: each run of one type through its job function, then,
// on the calling thread, what was deferred through its main-thread function
// (types without functions fill their own nodes). True when nodes were added.
bool PrepareRenderNodeQueue(const RenderNodeSources& sources, uint32_t flags, RenderNodeQueue& queue, RenderNodePreparationStats* stats = nullptr);
// The same over a plain list of visible renderers; the number of nodes added.
uint32_t PrepareRenderNodes(RenderNodeQueue& queue, const VisibleRenderer* visible, size_t count, uint32_t flags,
                            RenderNodePreparationStats* stats = nullptr);

// The renderer, its node index in the queue, its LOD fade and the allocator
// its material list comes from.
struct RenderNodeRequest
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    int32_t nodeIndex = -1;
    PagedLinearAllocator* allocator = nullptr;
};

// The render data block, layer, instance ID, property sheet (a reference of
// the node's own and its two hashes) and LOD fade; batch key, probe fields,
// custom data, callbacks and batching flags cleared.
void FillRenderNodeBase(BaseRenderer& renderer, RenderNode& node, float lodFade);
// Probe selection: the reflection-probe anchor and, for a node that blends
// light probes, the tetrahedron around its sample position (the probe
// anchor's position, else its bounds' centre) with the weights, searched
// from the renderer's hint, which then keeps the tetrahedron found. No proxy
// volume exists in this build, so a proxy-volume usage blends plain probes.
// The first form resolves the scene's probes itself (main thread only).
void FillRenderNodeLighting(BaseRenderer& renderer, RenderNode& node);
void FillRenderNodeLighting(BaseRenderer& renderer, RenderNode& node, const LightProbes* probes);
// Main thread: the material slots, each a counted reference and the
// material's own queue (-1 when it has none); a missing or unresolved
// material gives the built-in fallback material with queue -1, or an empty
// slot while there is none. Always succeeds unless memory runs out.
bool AddRenderNodeMaterials(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node);
// Jobs: the same without loading; false (and no references kept) on the
// first material that is not ready.
bool AddRenderNodeMaterialsThreaded(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node, NodeReferenceCache* cache = nullptr);
// What a job's node for one renderer came to.
enum class JobNodeResult
{
    kAdded,     // written points at the node in the queue
    kDeferred,  // a material was not ready: the renderer waits for the main thread
    kQueueFull, // nothing added; the job stops
};
// Jobs: the renderer's base, lighting (when the context computes it) and
// materials, made in the context's next node slot, which is counted only
// when the node is whole, so a deferred renderer leaves no node behind.
JobNodeResult AddRenderNodeFromJob(BaseRenderer& renderer, NodePrepareContext& context, RenderNode*& written);
// Everything for one renderer on the main thread; the node index or -1.
int32_t FillRenderNodeFull(RenderNodeQueue& queue, const RenderNodeRequest& request);

// How node material slots are resolved; installed by the material module.
// Without it every slot is the empty one.
struct RenderNodeMaterialServices
{
    // A counted reference to the material's shared data and its queue;
    // false when the material is missing (mayLoad false: or not yet built).
    bool (*acquire)(InstanceID material, bool mayLoad, RenderNodeMaterial& out) = nullptr;
    // The same for the built-in fallback material; false while there is none
    // (mayLoad false: or it is not built yet).
    bool (*acquireFallback)(bool mayLoad, RenderNodeMaterial& out) = nullptr;
};
void SetRenderNodeMaterialServices(const RenderNodeMaterialServices* services);
const RenderNodeMaterialServices& GetRenderNodeMaterialServices();
