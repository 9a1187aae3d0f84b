/*
 * Queues canvas geometry as one-frame renderers and turns each one into a render node that can be
 * drawn on its own. CreateCanvasBatchIntermediateRenderer puts a new batch into the scene's list
 * or a camera's, and the caller then adds draws to it. FillRenderNode copies the batch into a
 * record hung on the node, DrawCanvasNode draws from that record, and ReleaseCanvasNode gives its
 * references back. Clearing a list deletes its renderers, while nodes already filled keep what
 * they need. Lists are found by camera instance ID in one static table, apart from the scene's
 * single list.
 */
#include "Runtime/camera/renderloop/IntermediateRenderers.h"

#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/meshes/SharedGfxBuffer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
// What a canvas batch's node draws from: copied into the queue's per-frame
// memory with references of its own, so jobs and later passes may draw it
// after the renderer is gone.
struct CanvasNodeRecord
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    // Held without a reference, unlike the buffers and sheets, so the record does not keep the
    // declaration alive.
    VertexDeclaration* declaration;
    uint32_t vertexStride;
    uint32_t drawCount;
    CanvasBatchIntermediateRenderer::Draw* draws;
};

// Reads nothing but the node's record, never the renderer. A node already released has null
// customData and draws nothing.
void DrawCanvasNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t)
{
    const CanvasNodeRecord* record = static_cast<const CanvasNodeRecord*>(nodes[nodeIndex].customData);
    if (record == nullptr || !IsGfxDeviceCreated() || record->vertexBuffer == nullptr || record->indexBuffer == nullptr)
        return;
    // The device buffers are looked up at draw time; if either is null, the whole batch is
    // skipped.
    GfxBuffer* vertices = record->vertexBuffer->GetBuffer();
    GfxBuffer* indices = record->indexBuffer->GetBuffer();
    if (vertices == nullptr || indices == nullptr || record->declaration == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream{static_cast<VertexBuffer*>(vertices), record->vertexStride};
    for (uint32_t i = 0; i < record->drawCount; ++i)
    {
        const CanvasBatchIntermediateRenderer::Draw& draw = record->draws[i];
        if (draw.range.indexCount == 0)
            continue;
        // The sheet has to be applied before the draw call that uses it. A draw without a sheet
        // applies nothing, so it runs with whatever properties are already set.
        if (draw.properties != nullptr)
            device.ApplySharedShaderProperties(*draw.properties);
        device.DrawBuffers(indices, &stream, 1, &draw.range, 1, record->declaration, shaderChannels);
    }
}

// Gives back the references FillRenderNode took. The record's own memory is not freed here, since
// it came from the frame's linear allocator.
void ReleaseCanvasNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    CanvasNodeRecord* record = static_cast<CanvasNodeRecord*>(node.customData);
    // Detached first, so a second release of the same node returns early instead of dropping the
    // references twice.
    node.customData = nullptr;
    if (record == nullptr)
        return;
    if (record->vertexBuffer != nullptr)
        record->vertexBuffer->Release(kMemGeometry);
    if (record->indexBuffer != nullptr)
        record->indexBuffer->Release(kMemGeometry);
    record->vertexBuffer = record->indexBuffer = nullptr;
    for (uint32_t i = 0; i < record->drawCount; ++i)
        if (ShaderPropertySheet*& sheet = record->draws[i].properties)
        {
            sheet->Release(kMemShader);
            sheet = nullptr;
        }
}

// Keyed by ID rather than by pointer, so an entry can outlast its camera without holding a
// dangling one. The list is a separate allocation, so its address stays the same when the table
// grows.
struct CameraList
{
    InstanceID camera;
    IntermediateRenderers* renderers;
};

// Few cameras render a frame: a flat table read without locks (main thread).
dynamic_array<CameraList>& CameraLists()
{
    static dynamic_array<CameraList> lists(kMemRenderer);
    return lists;
}

IntermediateRenderers& CameraListFor(const Camera& camera)
{
    dynamic_array<CameraList>& lists = CameraLists();
    for (CameraList& entry : lists)
        if (entry.camera == camera.GetInstanceID())
            return *entry.renderers;
    lists.push_back(CameraList{camera.GetInstanceID(), NORVA_NEW(IntermediateRenderers, kMemRenderer)()});
    return *lists.back().renderers;
}
} // namespace

IntermediateRenderer::IntermediateRenderer(uint32_t rendererType) : BaseRenderer(rendererType)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_RendererData.copied.rendererFlags &= ~uint32_t(kRendererVisibleBit);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, InstanceID material, int32_t layer,
                                      int32_t castShadows, bool receiveShadows)
{
    m_Material = material;
    // A layer outside 0 to 31 falls back to 0: both -1 and 32 become 0, while 31 stays.
    m_Layer = layer >= 0 && layer <= 31 ? uint32_t(layer) : 0u;
    SetFlagBits(kRendererCastShadowsShift, 3, uint32_t(castShadows));
    // Receive shadows, then bits 9-11 cleared.
    SetFlagBits(8, 1, receiveShadows ? 1u : 0u);
    SetFlagBits(9, 7, 0);
    m_RendererData.worldMatrix = worldMatrix;
    // A request has no earlier frame, so the previous matrix equals the current one and the pair
    // shows no movement.
    m_RendererData.previousWorldMatrix = worldMatrix;
    m_RendererData.transformType = uint32_t(ClassifyMatrixScale(worldMatrix, 1e-5f));
    m_RendererData.localAABB = localBounds;
    // The world box has to be ready before the renderer is queued, because
    // IntermediateRenderers::Add copies it.
    TransformAABB(localBounds, worldMatrix, m_RendererData.worldAABB);
    RendererBecameVisible();
    ClearDirtyBytes();
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer(SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration,
                                                                 uint32_t vertexStride, SharedGfxBuffer* indexBuffer, uint16_t sortTieBreak)
    : IntermediateRenderer(kRendererTypeCanvasBatch), m_VertexBuffer(vertexBuffer), m_IndexBuffer(indexBuffer), m_Declaration(declaration),
      m_VertexStride(vertexStride), m_SortTieBreak(sortTieBreak), m_Draws(kMemRenderer)
{
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Retain();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Retain();
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // The canvas may outlive this frame's renderers; its list must not keep
    // a link into freed memory.
    m_OwnerLink.RemoveFromList();
    ReleaseResources();
}

// The sheet is retained here and released in ReleaseResources. Draws must be added before
// FillRenderNode runs, as the node gets a copy of the list as it stands then. A range with no
// indices is accepted and skipped when drawing.
void CanvasBatchIntermediateRenderer::AddDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->Retain();
    m_Draws.push_back(Draw{range, properties});
}

void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release(kMemGeometry);
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Release(kMemGeometry);
    // Nulled pointers and an emptied draw list make a repeated call harmless, which the destructor
    // relies on after an explicit release.
    m_VertexBuffer = m_IndexBuffer = nullptr;
    for (Draw& draw : m_Draws)
        if (draw.properties != nullptr)
            draw.properties->Release(kMemShader);
    m_Draws.clear_and_free();
}

// Returns the node's index, or -1 when no node was made. Both allocations come before the node is
// added, so running out of memory leaves no half-filled node in the queue. References are taken
// only once the index is valid, so no early return has any to give back.
int32_t CanvasBatchIntermediateRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_Draws.empty() || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr)
        return -1;
    // A batch whose material went away since the hand-off draws nothing
    // rather than the fallback material.
    Object* material = FindObjectByInstanceID(m_Material);
    if (material == nullptr || !material->Is<Material>())
        return -1;
    PagedLinearAllocator& allocator = request.allocator != nullptr ? *request.allocator : queue.GetAllocator();
    void* recordMemory = allocator.Allocate(sizeof(CanvasNodeRecord));
    void* drawMemory = allocator.Allocate(sizeof(Draw) * m_Draws.size());
    if (recordMemory == nullptr || drawMemory == nullptr)
        return -1;
    const int32_t index = FillRenderNodeFull(queue, request);
    if (index < 0)
        return -1;
    CanvasNodeRecord* record = new (recordMemory) CanvasNodeRecord();
    record->vertexBuffer = m_VertexBuffer;
    record->indexBuffer = m_IndexBuffer;
    m_VertexBuffer->Retain();
    m_IndexBuffer->Retain();
    record->declaration = m_Declaration;
    record->vertexStride = m_VertexStride;
    record->drawCount = uint32_t(m_Draws.size());
    record->draws = static_cast<Draw*>(drawMemory);
    for (size_t i = 0; i < m_Draws.size(); ++i)
    {
        // The allocator returns raw memory, so each draw is copy-constructed in place; the copy
        // shares the sheet and needs its own reference.
        new (&record->draws[i]) Draw(m_Draws[i]);
        if (record->draws[i].properties != nullptr)
            record->draws[i].properties->Retain();
    }
    RenderNode& node = queue.GetNode(size_t(index));
    node.sortTieBreak = m_SortTieBreak;
    node.customData = record;
    node.drawCallback = &DrawCanvasNode;
    // Without this callback the references just taken would never be released.
    node.releaseCallback = &ReleaseCanvasNode;
    return index;
}

// Matrix, bounds and layer must be final by now: layer and world box are copied, and later changes
// to the renderer would not reach the culling list.
void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    node.staticIndex = -1;
    renderer->UpdateTransformInfoIfDirty();
    m_Nodes.push_back(node);
    m_Bounds.push_back(renderer->GetRendererData().worldAABB);
}

// Works as a truncation: with five requests, Clear(3) deletes indices 3 and 4 and keeps 0 to 2. An
// index at or past the end does nothing.
void IntermediateRenderers::Clear(size_t first)
{
    if (first >= m_Nodes.size())
        return;
    for (size_t i = first; i < m_Nodes.size(); ++i)
    {
        IntermediateRenderer* renderer = static_cast<IntermediateRenderer*>(m_Nodes[i].renderer);
        NORVA_DELETE(renderer, kMemRenderer);
    }
    if (first == 0)
    {
        m_Nodes.clear_and_free();
        m_Bounds.clear_and_free();
        return;
    }
    m_Nodes.resize_uninitialized(first);
    m_Bounds.resize_uninitialized(first);
}

// The list owns the returned renderer, so the caller must not delete it or keep it past the next
// clear. Null means the allocation failed.
CanvasBatchIntermediateRenderer* CreateCanvasBatchIntermediateRenderer(CanvasBatchRendererList* owner, SharedGfxBuffer* vertexBuffer,
                                                                       VertexDeclaration* declaration, uint32_t vertexStride,
                                                                       SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix,
                                                                       uint16_t sortTieBreak, const AABB& localBounds, InstanceID material,
                                                                       int32_t layer, Camera* camera)
{
    CanvasBatchIntermediateRenderer* renderer =
        NORVA_NEW(CanvasBatchIntermediateRenderer, kMemRenderer)(vertexBuffer, declaration, vertexStride, indexBuffer, sortTieBreak);
    if (renderer == nullptr)
        return nullptr;
    if (owner != nullptr)
        renderer->LinkToOwner(*owner);
    // Canvas geometry casts and receives no shadows.
    renderer->Initialize(worldMatrix, localBounds, material, layer, 0, false);
    (camera != nullptr ? CameraListFor(*camera) : GetSceneIntermediateRenderers()).Add(renderer);
    return renderer;
}

IntermediateRenderers& GetSceneIntermediateRenderers()
{
    static IntermediateRenderers scene;
    return scene;
}

IntermediateRenderers* FindCameraIntermediateRenderers(const Camera& camera)
{
    for (CameraList& entry : CameraLists())
        if (entry.camera == camera.GetInstanceID())
            return entry.renderers;
    return nullptr;
}

// Empties the list but keeps its table entry, so the camera's next request reuses it.
void ClearCameraIntermediateRenderers(const Camera& camera)
{
    if (IntermediateRenderers* list = FindCameraIntermediateRenderers(camera))
        list->Clear(0);
}

void ClearAllIntermediateRenderers()
{
    GetSceneIntermediateRenderers().Clear(0);
    ClearAllCameraIntermediateRenderers();
}

void ClearAllCameraIntermediateRenderers()
{
    dynamic_array<CameraList>& lists = CameraLists();
    // Deleting a list also deletes its renderers through its destructor, so pointers from
    // FindCameraIntermediateRenderers are invalid afterwards.
    for (CameraList& entry : lists)
        NORVA_DELETE(entry.renderers, kMemRenderer);
    lists.clear_and_free();
}
