#include "Runtime/camera/renderloop/RenderLoopContext.h"

#include <algorithm>
#include <cstring>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/renderloop/RenderNodePrefetch.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

void CameraRenderLoop::SetBuiltinTexture(int index, RenderTexture* texture)
{
    if (index >= 0 && index < kBuiltinTextureCount)
        builtinTextures[index] = texture;
}

RenderTexture* CameraRenderLoop::GetBuiltinTexture(int index) const
{
    if (index == 1)
        return RenderTexture::GetActive();
    return index >= 0 && index < kBuiltinTextureCount ? builtinTextures[index] : nullptr;
}

void CameraRenderLoop::EndFrame()
{
    for (RenderTexture*& texture : builtinTextures)
    {
        if (texture != nullptr)
            if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
                pool->ReleaseTemporary(texture);
        texture = nullptr;
    }
    if (context != nullptr)
    {
        context->owner = nullptr;
        context->Release(kMemTempJobAlloc);
    }
    context = nullptr;
}

RenderLoopContext* RenderLoopContext::Create(const RenderLoopCameraState& camera, SharedRendererScene* scene, CameraRenderLoop& holder)
{
    holder.EndFrame();
    RenderLoopContext* context = NORVA_NEW(RenderLoopContext, kMemTempJobAlloc)();
    if (context == nullptr)
        return nullptr;
    context->camera = camera;
    if (scene != nullptr)
    {
        scene->Retain();
        context->scene = scene;
        context->nodeQueue = &scene->renderNodeQueue;
        context->commandBufferNodeQueue = &scene->commandBufferNodeQueue;
    }
    context->owner = &holder;
    holder.context = context;
    return context;
}

RenderLoopContext::~RenderLoopContext()
{
    if (scene != nullptr)
        scene->Release(kMemTempJobAlloc);
    scene = nullptr;
}

namespace
{
int32_t ActiveSubShaderTag(const Shader* shader, int32_t tag)
{
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return Lumicode::kTagNone;
    const Lumicode::SubShader* active = runtime->GetActiveSubShader();
    return active != nullptr ? active->m_Tags.Find(tag) : Lumicode::kTagNone;
}

// A material's own value for a tag; its overrides are sorted by tag.
int32_t MaterialTagOverride(const SharedMaterialData* material, int32_t tag)
{
    if (material == nullptr)
        return -1;
    const auto& tags = material->overrideTags;
    auto found = std::lower_bound(tags.begin(), tags.end(), tag, [](const std::pair<int32_t, int32_t>& entry, int32_t name) { return entry.first < name; });
    return found != tags.end() && found->first == tag ? found->second : -1;
}

int32_t DefaultQueue(const Shader* shader)
{
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->m_Queue : 2000;
}

// A replacement sub-shader's own queue, or its shader's default.
int32_t SubShaderQueue(const Shader* shader, int32_t subShader)
{
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || subShader < 0 || subShader >= runtime->GetSubShaderCount())
        return DefaultQueue(shader);
    const int32_t queue = runtime->GetSubShader(subShader)->m_Queue;
    return queue >= 0 ? queue : runtime->m_Queue;
}
} // namespace

int32_t FindReplacementSubShader(const Shader* objectShader, const Shader* replacement, int32_t tag, int32_t tagValue)
{
    if (replacement == nullptr)
        return objectShader != nullptr ? objectShader->GetActiveSubShaderIndex() : -1;
    if (tag < 0)
        return 0;
    if (tagValue < 0)
        tagValue = ActiveSubShaderTag(objectShader, tag);
    if (tagValue < 0)
        return -1;
    return replacement->FindSubShaderWithTag(tag, tagValue);
}

int32_t GetReplacementSubShaderIndex(const Shader* objectShader, const Shader* replacement, int32_t tag, const SharedMaterialData* material)
{
    if (replacement == nullptr)
        return objectShader != nullptr ? objectShader->GetActiveSubShaderIndex() : -1;
    return FindReplacementSubShader(objectShader, replacement, tag, tag >= 0 ? MaterialTagOverride(material, tag) : -1);
}

namespace
{
// What the entries of one material slot take of its material: the same for
// every slot with the same material and custom queue, so a run of nodes on
// one material resolves it once.
struct QueueSlotMaterial
{
    const ThreadSharedObject* shared = nullptr;
    int32_t customQueue = 0;
    // False when the slot gives no entry (no material, or no replacement
    // sub-shader for it).
    bool drawn = false;
    bool opaque = false;
    int16_t renderQueue = 0;
    int16_t subShader = -1;
    uint32_t materialKey = 0;
    Shader* shader = nullptr;
};

QueueSlotMaterial ResolveQueueSlotMaterial(const ThreadSharedObject* shared, int32_t customQueue, const RenderLoopCameraState& camera)
{
    QueueSlotMaterial out;
    out.shared = shared;
    out.customQueue = customQueue;
    const SharedMaterialData* material = static_cast<const SharedMaterialData*>(shared);
    if (material == nullptr)
        return out;
    Shader* shader = material->shader;
    Shader* replacement = camera.replacementShader;
    int32_t subShader = -1;
    int32_t renderQueue = customQueue >= 0 ? customQueue : DefaultQueue(shader);
    if (replacement != nullptr)
    {
        subShader = GetReplacementSubShaderIndex(shader, replacement, camera.replacementTag, material);
        if (subShader < 0)
            return out;
        renderQueue = customQueue >= 0 ? customQueue : SubShaderQueue(replacement, subShader);
    }
    out.drawn = true;
    out.opaque = renderQueue <= kLastOpaqueRenderQueue;
    out.renderQueue = int16_t(std::clamp(renderQueue, -32768, 32767));
    out.subShader = int16_t(subShader);
    out.materialKey = uint32_t(material->materialInstanceID);
    out.shader = replacement != nullptr ? replacement : shader;
    return out;
}

// Appends entries to a list through a write position of its own, so a walk
// that writes one entry a node does not load and store the list's size for
// each; Finish gives the list its size. The list keeps whatever capacity was
// reserved, and grows by doubling past it.
class QueueEntryAppender
{
public:
    explicit QueueEntryAppender(dynamic_array<RenderQueueEntry>& list)
        : m_List(list), m_Out(list.data() + list.size()), m_End(list.data() + list.capacity())
    {
    }
    // Where the next entry is written; null when no memory is left.
    RenderQueueEntry* Next()
    {
        if (m_Out == m_End && !Grow())
            return nullptr;
        return m_Out++;
    }
    void Finish() { m_List.resize_uninitialized(size_t(m_Out - m_List.data())); }

private:
    bool Grow()
    {
        const size_t size = size_t(m_Out - m_List.data());
        Finish();
        if (!m_List.reserve(std::max<size_t>(16, 2 * m_List.capacity())))
            return false;
        m_Out = m_List.data() + size;
        m_End = m_List.data() + m_List.capacity();
        return true;
    }

    dynamic_array<RenderQueueEntry>& m_List;
    RenderQueueEntry* m_Out;
    RenderQueueEntry* m_End;
};
} // namespace

void BuildRenderQueueEntries(RenderLoopContext& context)
{
    const RenderLoopCameraState& camera = context.camera;
    context.orthographicDistance = camera.transparencySortMode == 2 ? true : (camera.transparencySortMode == 1 ? false : camera.orthographic);
    context.opaque.clear();
    context.transparent.clear();
    if (context.nodeQueue == nullptr)
        return;
    const RenderNodeQueue& queue = *context.nodeQueue;
    const Matrix4x4f& worldToCamera = camera.worldToCamera;
    const bool orthographicDistance = context.orthographicDistance;
    // Either list may take a slot of every node: reserving that once spares
    // the doubling copies of a large scene (renderers with more materials
    // still grow the lists).
    const RenderNode* nodes = queue.GetNodes();
    const uint32_t nodeCount = queue.GetNodeCount();
    context.opaque.reserve(nodeCount);
    context.transparent.reserve(nodeCount);
    // Consecutive nodes drawn alike share a batch class; a new one starts
    // wherever their draw keys differ, until the classes run out (0 from
    // then on).
    const RenderNode* previous = nullptr;
    uint32_t classes = 0;
    uint16_t batchClass = 0;
    QueueSlotMaterial slot;
    QueueEntryAppender opaque(context.opaque), transparent(context.transparent);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = nodes[i];
        if (i + kNodePrefetchDistance < nodeCount)
            PrefetchRenderNode(nodes[i + kNodePrefetchDistance]);
        if (((node.data.rendererFlags >> kRendererCastShadowsShift) & 3) == 3)
            continue;
        const NodeDrawKey key = NodeDrawKey::Of(node);
        if (previous == nullptr || key != NodeDrawKey::Of(*previous))
            batchClass = classes < 0xFFFF ? uint16_t(++classes) : 0;
        previous = &node;
        // What every entry of the node shares.
        RenderQueueEntry shared;
        const Vector3f centre = node.worldAABB.m_Center;
        const float z = ViewDepth(worldToCamera, centre);
        float baseKey = z;
        if (!orthographicDistance)
        {
            const Vector3f d = centre - camera.position;
            baseKey = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        shared.nodeIndex = i;
        shared.distanceKey = baseKey - node.sortingFudge;
        shared.viewDepth = -z;
        shared.sortKey = GetNodeSortingWord(node);
        shared.lightmapWord = key.LightmapWord();
        shared.nodeBatchKey = node.batchKey;
        shared.staticBatchFirstSubMesh = node.data.staticBatchInfo.firstSubMesh;
        shared.staticBatchSubMeshCount = node.data.staticBatchInfo.subMeshCount;
        shared.sortTieBreak = node.sortTieBreak;
        shared.batchClass = batchClass;
        // The first slot is kept in the node itself: a one-material node
        // (every sprite) never reads its slot array here. Its queue is
        // clamped to the entry's 16 bits either way, so the narrowed copy
        // gives the same entry.
        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            const ThreadSharedObject* material = j == 0 ? node.firstMaterial : node.materials[j].sharedMaterialData;
            const int32_t customQueue = j == 0 ? node.firstMaterialQueue : node.materials[j].customRenderQueue;
            if (material != slot.shared || customQueue != slot.customQueue)
                slot = ResolveQueueSlotMaterial(material, customQueue, camera);
            if (!slot.drawn)
                continue;
            RenderQueueEntry* out = (slot.opaque ? opaque : transparent).Next();
            if (out == nullptr)
                continue;
            RenderQueueEntry& entry = *out;
            entry = shared;
            entry.shader = slot.shader;
            entry.materialKey = slot.materialKey;
            entry.renderQueue = slot.renderQueue;
            entry.subMeshIndex = uint16_t(GetSubMeshIndexForMaterial(node.data.staticBatchInfo, j));
            entry.subShaderIndex = slot.subShader;
            entry.materialIndex = uint16_t(j);
            entry.batchKey = (node.batchKey << 16) | entry.subMeshIndex;
        }
    }
    opaque.Finish();
    transparent.Finish();
}
