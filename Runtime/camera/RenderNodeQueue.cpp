#include "Runtime/camera/RenderNodeQueue.h"

#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"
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
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer* renderer = context.visible[context.position].renderer;
        if ((context.flags & kRenderContextShadowCasters) != 0 && ((renderer->GetRendererFlags() >> kRendererCastShadowsShift) & 3) == 0)
            continue;
        RenderNodeRequest request;
        request.renderer = renderer;
        request.allocator = context.allocator;
        if (renderer->FillRenderNode(*context.queue, request) >= 0)
            ++context.nodesWritten;
    }
}

void ReleaseMaterials(RenderNodeMaterial* materials, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (materials[i].sharedMaterialData != nullptr)
            materials[i].sharedMaterialData->Release(kMemMaterial);
}

bool AddMaterials(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node, bool mayLoad)
{
    const int32_t count = renderer.GetMaterialCount();
    node.materialCount = count;
    node.materials = nullptr;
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
        materials[i] = RenderNodeMaterial{nullptr, -1};
        const InstanceID id = renderer.GetMaterial(i).GetInstanceID();
        if (s_MaterialServices.acquire == nullptr || id == kInstanceIDNone)
            continue;
        if (!s_MaterialServices.acquire(id, mayLoad, materials[i]) && !mayLoad)
        {
            ReleaseMaterials(materials, i);
            node.materialCount = 0;
            return false;
        }
    }
    node.materials = materials;
    return true;
}
} // namespace

RenderNodeQueue::RenderNodeQueue(MemoryLabel label) : m_Nodes(label), m_Pages("RenderNodeQueue", label), m_Allocator(m_Pages) {}

RenderNodeQueue::~RenderNodeQueue()
{
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        RenderNode& node = m_Nodes[i];
        if (node.releaseCallback != nullptr)
            node.releaseCallback(*this, i);
        if (node.data.customProperties != nullptr)
            node.data.customProperties->Release(kMemShader);
        node.data.customProperties = nullptr;
        if (node.materials != nullptr)
            ReleaseMaterials(node.materials, node.materialCount);
        node.materials = nullptr;
    }
    m_Nodes.clear_and_free();
    m_Pages.ReleaseAll();
}

int32_t RenderNodeQueue::AddNode()
{
    if (!m_Nodes.push_back(RenderNode()))
        return -1;
    return int32_t(m_Nodes.size() - 1);
}

void RegisterRendererTypeCallbacks(uint32_t rendererType, RendererNodeFunction mainThreadFunction, RendererNodeFunction jobFunction)
{
    if (rendererType < kRendererTypeCount)
        s_TypeCallbacks[rendererType] = RendererTypeCallbacks{mainThreadFunction, jobFunction};
}

const RendererTypeCallbacks& GetRendererTypeCallbacks(uint32_t rendererType)
{
    static const RendererTypeCallbacks kNone;
    return rendererType < kRendererTypeCount ? s_TypeCallbacks[rendererType] : kNone;
}

void DeferToMainThread(NodePrepareContext& context)
{
    if (context.deferred != nullptr)
        context.deferred->push_back(context.position);
    ++context.position;
}

uint32_t PrepareRenderNodes(RenderNodeQueue& queue, const VisibleRenderer* visible, size_t count, uint32_t flags)
{
    const uint32_t before = queue.GetNodeCount();
    queue.Reserve(before + count);
    dynamic_array<size_t> deferred(kMemTempAlloc);
    NodePrepareContext context;
    context.queue = &queue;
    context.visible = visible;
    context.allocator = &queue.GetAllocator();
    context.flags = flags;
    context.deferred = &deferred;

    size_t position = 0;
    while (position < count)
    {
        const uint32_t type = visible[position].renderer->GetRendererType();
        size_t end = position + 1;
        while (end < count && visible[end].renderer->GetRendererType() == type)
            ++end;
        const RendererTypeCallbacks& callbacks = GetRendererTypeCallbacks(type);
        context.position = position;
        context.end = end;
        if (callbacks.mainThreadNodeFunction != nullptr && callbacks.jobNodeFunction != nullptr)
            callbacks.jobNodeFunction(context);
        else
            DeferRun(context);
        position = end;
    }

    for (size_t item : deferred)
    {
        const RendererTypeCallbacks& callbacks = GetRendererTypeCallbacks(visible[item].renderer->GetRendererType());
        context.position = item;
        context.end = item + 1;
        context.deferred = nullptr;
        if (callbacks.mainThreadNodeFunction != nullptr)
            callbacks.mainThreadNodeFunction(context);
        else
            FillOwnNodes(context);
    }
    return queue.GetNodeCount() - before;
}

void FillRenderNodeBase(BaseRenderer& renderer, RenderNode& node, float lodFade)
{
    const RendererData& data = renderer.GetRendererData();
    node.worldMatrix = data.worldMatrix;
    node.previousWorldMatrix = data.previousWorldMatrix;
    node.worldAABB = data.worldAABB;
    node.localAABB = data.localAABB;
    node.transformType = data.transformType;
    node.data = data.copied;
    if (ShaderPropertySheet* sheet = node.data.customProperties)
    {
        sheet->Retain();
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
}

void FillRenderNodeLighting(BaseRenderer&, RenderNode& node)
{
    // No proxy volume can be found: the node samples plain probes instead.
    uint32_t& flags = node.data.rendererFlags;
    if (((flags >> kRendererLightProbeUsageShift) & 3) == 2)
        flags = (flags & ~(3u << kRendererLightProbeUsageShift)) | (1u << kRendererLightProbeUsageShift);
    node.lightProbeProxyVolumeIndex = -1;
    node.reflectionProbeIndices[0] = node.reflectionProbeIndices[1] = -1;
    node.lightProbeTetrahedron = -1;
}

bool AddRenderNodeMaterials(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node)
{
    return AddMaterials(renderer, allocator, node, true);
}

bool AddRenderNodeMaterialsThreaded(BaseRenderer& renderer, PagedLinearAllocator& allocator, RenderNode& node)
{
    return AddMaterials(renderer, allocator, node, false);
}

JobNodeResult AddRenderNodeFromJob(BaseRenderer& renderer, NodePrepareContext& context, RenderNode*& written)
{
    RenderNode node;
    FillRenderNodeBase(renderer, node, 0.0f);
    if ((context.flags & kRenderContextComputeLighting) != 0)
        FillRenderNodeLighting(renderer, node);
    if (!AddRenderNodeMaterialsThreaded(renderer, *context.allocator, node))
    {
        if (node.data.customProperties != nullptr)
            node.data.customProperties->Release(kMemShader);
        DeferToMainThread(context);
        return JobNodeResult::kDeferred;
    }
    const int32_t index = context.queue->AddNode();
    if (index < 0)
        return JobNodeResult::kQueueFull;
    written = &context.queue->GetNode(size_t(index));
    *written = node;
    return JobNodeResult::kAdded;
}

int32_t FillRenderNodeFull(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (request.renderer == nullptr)
        return -1;
    BaseRenderer& renderer = *request.renderer;
    renderer.UpdateTransformInfoIfDirty();
    const int32_t index = request.nodeIndex >= 0 ? request.nodeIndex : queue.AddNode();
    if (index < 0)
        return -1;
    RenderNode& node = queue.GetNode(size_t(index));
    FillRenderNodeBase(renderer, node, request.lodFade);
    FillRenderNodeLighting(renderer, node);
    AddRenderNodeMaterials(renderer, request.allocator != nullptr ? *request.allocator : queue.GetAllocator(), node);
    return index;
}

void SetRenderNodeMaterialServices(const RenderNodeMaterialServices* services)
{
    s_MaterialServices = services != nullptr ? *services : RenderNodeMaterialServices();
}
