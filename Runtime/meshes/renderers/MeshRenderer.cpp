/*
 * Turns mesh renderers into render nodes and draws those nodes through callbacks. UpdateCachedMesh
 * resolves the mesh references to raw pointers and links the renderer into the user list of each
 * mesh, so that mesh messages reach it. Node preparation uploads changed mesh data first, then
 * attaches a MeshRenderingData that holds references to the shared data. The draw callbacks work
 * from the node and that data without touching the renderer or the Mesh, and the release callback
 * gives the references back.
 */
#include "Runtime/meshes/renderers/MeshRenderer.h"

#include <algorithm>
#include <new>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/meshes/renderers/RendererNodeJobs.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/meshes/SharedGfxBuffer.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(MeshRenderer)
NORVA_IMPLEMENT_OBJECT_FACTORY(MeshRenderer)

namespace
{
// Command-buffer draws add one stream of normals to a mesh's own.
StaticVertexFormat s_ExtraStreamFormat(kShaderChannelMaskNormal);

void HandleMeshChanged(MeshRenderer& renderer, MessageData&)
{
    renderer.OnMeshChanged();
}

void HandleMeshDeleted(MeshRenderer& renderer, MessageData&)
{
    renderer.OnMeshDeleted();
}

// Takes the pointer by reference and nulls it, so releasing the same field twice gives up only one
// reference.
template<class T>
void ReleaseReference(T*& object, MemoryLabel label)
{
    if (object != nullptr)
        object->Release(label);
    object = nullptr;
}

// Also asked by PrepareNodesJob, where a true answer means that the renderer has to go to the main
// thread. A null mesh needs nothing, so callers can pass an absent stream mesh.
bool NeedsUpload(const Mesh* mesh)
{
    return mesh != nullptr && (mesh->GetStateBits() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0;
}

void UploadIfChanged(Mesh* mesh)
{
    if (NeedsUpload(mesh))
        mesh->CreateMeshBuffers();
}

// A mesh node's custom data and callbacks; false when the allocator has no
// room.
bool AttachMesh(RenderNode& node, const Mesh& mesh, const Mesh* streamMesh, InstanceID rendererID, PagedLinearAllocator& allocator)
{
    // The memory belongs to the paged allocator and is not freed per node. Only the references
    // inside it need giving back, which ReleaseMeshNode does.
    void* memory = allocator.Allocate(sizeof(MeshRenderingData));
    if (memory == nullptr)
        return false;
    MeshRenderingData* data = new (memory) MeshRenderingData();
    data->Init(mesh, streamMesh, rendererID);
    // DrawMeshNodeBatch joins only nodes with equal keys, so nodes of different meshes are told
    // apart before their buffers are compared.
    node.batchKey = mesh.GetRenderIndex();
    node.customData = data;
    node.drawCallback = &DrawMeshNode;
    node.batchDrawCallback = &DrawMeshNodeBatch;
    node.releaseCallback = &ReleaseMeshNode;
    return true;
}

bool AttachMeshData(RenderNode& node, MeshRenderer& renderer, PagedLinearAllocator& allocator)
{
    return AttachMesh(node, *renderer.GetCachedMesh(), renderer.GetCachedStreamMesh(), renderer.GetInstanceID(), allocator);
}

// The null check also protects AttachMeshData, which dereferences the cached mesh without asking.
bool SkippedInPass(const MeshRenderer& renderer, uint32_t flags)
{
    return ((flags & kRenderContextShadowCasters) != 0 && renderer.GetCastShadows() == 0) || renderer.GetCachedMesh() == nullptr;
}

// Only the first streamCount entries are compared, since the ones after them hold nothing the draw
// uses. Strides count as well: the same buffer read with another stride gives other vertices.
bool SameBuffers(const MeshBuffers& a, const MeshBuffers& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount || a.declaration != b.declaration)
        return false;
    for (int32_t s = 0; s < a.streamCount; ++s)
        if (a.streams[s].buffer != b.streams[s].buffer || a.streams[s].stride != b.streams[s].stride)
            return false;
    return true;
}
} // namespace

void MeshRenderingData::Init(const Mesh& mesh, const Mesh* streamMesh, InstanceID rendererID)
{
    sharedMeshData = mesh.AcquireSharedMeshData();
    renderingData = mesh.AcquireSharedMeshRenderingData();
    if (streamMesh != nullptr)
    {
        streamSharedMeshData = streamMesh->AcquireSharedMeshData();
        streamRenderingData = streamMesh->AcquireSharedMeshRenderingData();
        // Streams shorter than the mesh would be read past their end by its
        // draws (which the device then skips, losing the renderer): the
        // mesh is drawn with its own streams instead. The renderer says so
        // once (MeshRenderer::CheckStreamMesh).
        if (streamSharedMeshData == nullptr || sharedMeshData == nullptr ||
            streamSharedMeshData->m_VertexData.GetVertexCount() < sharedMeshData->m_VertexData.GetVertexCount())
        {
            // Both references go together, because GetMeshBuffers uses the second mesh only when
            // its vertex data and its rendering data are both there.
            ReleaseReference(streamSharedMeshData, kMemVertexData);
            ReleaseReference(streamRenderingData, kMemVertexData);
        }
    }
    rendererInstanceID = rendererID;
}

void MeshRenderingData::Release()
{
    ReleaseReference(sharedMeshData, kMemVertexData);
    ReleaseReference(streamSharedMeshData, kMemVertexData);
    ReleaseReference(renderingData, kMemVertexData);
    ReleaseReference(streamRenderingData, kMemVertexData);
    ReleaseReference(replacementStream, kMemGeometry);
    ReleaseReference(extraStream, kMemGeometry);
}

// Collects streams in a fixed order: the mesh's own, those of the second mesh, the extra normals,
// then the defaults. With append set, the index buffer and streams already in out are kept and the
// new ones follow them, while default streams and the declaration are left out. Without mesh data
// or vertices, out is cleared even when appending.
bool MeshRenderingData::GetMeshBuffers(uint32_t shaderChannels, MeshBuffers& out, bool append, bool withExtraStream) const
{
    if (renderingData == nullptr || sharedMeshData == nullptr || renderingData->m_VertexFormat == nullptr ||
        sharedMeshData->m_VertexData.GetVertexCount() == 0)
    {
        out.Clear();
        return false;
    }
    if (!append)
    {
        out.indexBuffer = renderingData->m_IndexBuffer;
        out.streamCount = 0;
    }
    const int32_t first = out.streamCount;
    for (int s = 0; s < kMaxVertexStreams && renderingData->m_Streams[s].buffer != nullptr && out.streamCount < kMaxVertexStreams; ++s)
        out.streams[out.streamCount++] = renderingData->m_Streams[s];
    // Only the buffer of the mesh's first stream is swapped; its stride stays, so the replacement
    // must have the same vertex layout. first is not 0 when appending to streams already there.
    // The kind is checked before the cast to VertexBuffer.
    if (replacementStream != nullptr && replacementStream->GetBuffer() != nullptr && replacementStream->GetBuffer()->GetKind() == 0)
    {
        out.streams[first].buffer = static_cast<VertexBuffer*>(replacementStream->GetBuffer());
        out.streamCount = std::max(out.streamCount, first + 1);
    }

    uint32_t available = sharedMeshData->m_VertexData.GetChannelMask();
    VertexFormat* extraFormat = nullptr;
    if (streamRenderingData != nullptr && streamSharedMeshData != nullptr)
    {
        const int32_t before = out.streamCount;
        for (int s = 0; s < kMaxVertexStreams && streamRenderingData->m_Streams[s].buffer != nullptr && out.streamCount < kMaxVertexStreams; ++s)
            out.streams[out.streamCount++] = streamRenderingData->m_Streams[s];
        // The second mesh's channels count as available only when at least one of its streams
        // found a slot. With all slots taken by the mesh, its mask and format stay out of the
        // declaration.
        if (out.streamCount > before)
        {
            available |= streamSharedMeshData->m_VertexData.GetChannelMask();
            extraFormat = streamRenderingData->m_VertexFormat;
        }
    }
    if (withExtraStream && extraStream != nullptr && extraStream->GetBuffer() != nullptr && extraStream->GetBuffer()->GetKind() == 0 &&
        out.streamCount < kMaxVertexStreams)
    {
        // The normals are read with the stride of the mesh's first stream. The format set here
        // takes the place of the second mesh's, as the declaration accepts a single extra format.
        out.streams[out.streamCount++] = VertexStreamSource{static_cast<VertexBuffer*>(extraStream->GetBuffer()), out.streams[first].stride};
        shaderChannels |= kShaderChannelMaskNormal;
        available |= kShaderChannelMaskNormal;
        extraFormat = s_ExtraStreamFormat.GetVertexFormat();
    }
    // Has to come last: the defaults are chosen by comparing the channels the shader wants with
    // those gathered above, and the declaration must match the final shaderChannels, which may
    // have gained normals.
    if (!append && IsGfxDeviceCreated())
    {
        AddDefaultVertexStreams(GetGfxDevice(), out.streams, out.streamCount, sharedMeshData->m_VertexData.GetVertexCount(), shaderChannels,
                                available);
        out.declaration = renderingData->m_VertexFormat->GetVertexDeclaration(shaderChannels, extraFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

bool MeshRenderingData::GetSubMeshDrawInfo(uint32_t shaderChannels, int32_t subMesh, MeshBuffers& out, SubMeshDrawRange& range, bool append) const
{
    if (!GetMeshBuffers(shaderChannels, out, append, false))
        return false;
    // A mesh without sub-meshes has nothing to draw.
    const uint32_t subMeshCount = uint32_t(sharedMeshData->m_SubMeshes.size());
    if (subMeshCount == 0)
        return false;
    // Out-of-range numbers are clamped instead of refused: with 3 sub-meshes, -1 draws sub-mesh 0
    // and 7 draws sub-mesh 2. The count was checked above, as subMeshCount - 1 would wrap around
    // at 0.
    const uint32_t index = std::min<uint32_t>(uint32_t(std::max(subMesh, 0)), subMeshCount - 1);
    bool stripsAsLists = false;
    if (IsGfxDeviceCreated())
        stripsAsLists = GetGfxDevice().IsShaderActive(kShaderHull) || GetGfxDevice().IsShaderActive(kShaderDomain);
    range = GetSubMeshDrawRange(*sharedMeshData, *renderingData, index, stripsAsLists);
    return true;
}

// Does not set the world matrix, so the caller must have done so; DrawMeshNodeBatch sets it right
// before calling. Missing data, a missing device or an empty mesh draw nothing.
void DrawMeshNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh)
{
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
    if (data == nullptr || !IsGfxDeviceCreated())
        return;
    MeshBuffers buffers;
    SubMeshDrawRange range;
    if (!data->GetSubMeshDrawInfo(shaderChannels, subMesh, buffers, range, false))
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.data.customProperties != nullptr)
        device.ApplySharedShaderProperties(*node.data.customProperties);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, shaderChannels);
}

void DrawMeshNodeBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    uint32_t i = 0;
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    while (i < count)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
        MeshBuffers buffers;
        SubMeshDrawRange range;
        // Nodes outside a static batch, and nodes whose buffers can't be had, go through their own
        // callback one at a time. The callback may be null when no mesh was attached.
        if (node.data.staticBatchInfo.subMeshCount == 0 || data == nullptr ||
            !data->GetSubMeshDrawInfo(shaderChannels, items[i].subMesh, buffers, range, false))
        {
            device.SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
            if (node.drawCallback != nullptr)
                node.drawCallback(nodes, items[i].nodeIndex, shaderChannels, items[i].subMesh);
            ++i;
            continue;
        }
        // One static batch: ranges of the same buffers, merged where they
        // follow one another, at most kStaticBatchMaxIndices per draw.
        ranges.clear();
        ranges.push_back(range);
        uint32_t indexTotal = range.indexCount;
        uint32_t j = i + 1;
        // Extends the run until the first item that differs or would pass the index limit; that
        // item starts the next run. With a limit of 49152, 30000 and 15000 indices share a draw,
        // and a further 6000 would make 51000 and is left for the next one. The first range is
        // taken whatever its size, so the outer loop moves on by at least one item each turn.
        for (; j < count; ++j)
        {
            const RenderNode& other = nodes[items[j].nodeIndex];
            const MeshRenderingData* otherData = static_cast<const MeshRenderingData*>(other.customData);
            MeshBuffers otherBuffers;
            SubMeshDrawRange otherRange;
            if (otherData == nullptr || other.batchKey != node.batchKey ||
                other.data.staticBatchInfo.subMeshCount != node.data.staticBatchInfo.subMeshCount ||
                !otherData->GetSubMeshDrawInfo(shaderChannels, items[j].subMesh, otherBuffers, otherRange, false) ||
                !SameBuffers(buffers, otherBuffers) || otherRange.topology != range.topology ||
                indexTotal + otherRange.indexCount > kStaticBatchMaxIndices)
                break;
            indexTotal += otherRange.indexCount;
            DrawBuffersRange& last = ranges.back();
            const bool list = otherRange.topology == kPrimitiveTriangles || otherRange.topology == kPrimitiveQuads;
            // Indices take 2 bytes each: a range starting at byte 600 with 300 indices ends at
            // byte 1200, and a range starting there is joined to it. Strips are left apart,
            // because joining them would add primitives across the seam.
            if (list && otherRange.firstIndexByte == last.firstIndexByte + 2 * last.indexCount)
            {
                // The end is worked out before firstVertex changes, since it depends on the old
                // value. Vertices 100 to 149 joined with 120 to 199 give end 200, firstVertex 100
                // and vertexCount 100.
                const uint32_t end = std::max(last.firstVertex + last.vertexCount, otherRange.firstVertex + otherRange.vertexCount);
                last.indexCount += otherRange.indexCount;
                last.firstVertex = std::min(last.firstVertex, otherRange.firstVertex);
                last.vertexCount = end - last.firstVertex;
            }
            else
                ranges.push_back(otherRange);
        }
        device.SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
        if (node.data.customProperties != nullptr)
            device.ApplySharedShaderProperties(*node.data.customProperties);
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.data(), int(ranges.size()), buffers.declaration,
                           shaderChannels);
        i = j;
    }
}

// Nulling customData makes a second release harmless, and the draw callbacks treat such a node as
// having nothing to draw.
void ReleaseMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (MeshRenderingData* data = static_cast<MeshRenderingData*>(node.customData))
        data->Release();
    node.customData = nullptr;
}

int32_t AddMeshRenderNode(RenderNodeQueue& queue, Mesh& mesh, const Matrix4x4f& matrix, Mesh* streamMesh)
{
    // Uploading comes before AttachMesh, which takes references to the shared rendering data the
    // draw will read.
    UploadIfChanged(&mesh);
    UploadIfChanged(streamMesh);
    const int32_t index = queue.AddNode();
    if (index < 0)
        return -1;
    RenderNode& node = queue.GetNode(size_t(index));
    node.worldMatrix = matrix;
    node.transformType = uint16_t(ClassifyMatrixScale(matrix, 1e-5f));
    return AttachMesh(node, mesh, streamMesh, kInstanceIDNone, queue.GetAllocator()) ? index : -1;
}

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTypeMesh), m_CachedMesh(nullptr), m_CachedStreamMesh(nullptr), m_MeshUser(this), m_StreamMeshUser(this)
{
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler<MeshRenderer, &HandleMeshChanged>(Messages::kOnDidModifyMesh, Messages::kOnDidModifyMesh.parameterType);
    RegisterMessageHandler<MeshRenderer, &HandleMeshChanged>(Messages::kOnDidModifyMeshBounds, Messages::kOnDidModifyMeshBounds.parameterType);
    RegisterMessageHandler<MeshRenderer, &HandleMeshDeleted>(Messages::kOnDidModifyMeshDelete, Messages::kOnDidModifyMeshDelete.parameterType);
    RegisterRendererTypeCallbacks(kRendererTypeMesh, &PrepareNodesMainThread, &PrepareNodesJob);
}

// The list nodes are members of this renderer, so they must leave the meshes' user lists before it
// is destroyed; otherwise those lists would link into freed memory.
void MeshRenderer::CleanupBeforeDestroy()
{
    m_MeshUser.RemoveFromList();
    m_StreamMeshUser.RemoveFromList();
    m_CachedMesh = m_CachedStreamMesh = nullptr;
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(PPtr<Mesh> mesh)
{
    m_AdditionalVertexStreams = mesh;
    UpdateCachedMesh();
}

// Must be called after m_Mesh or m_AdditionalVertexStreams changes, since drawing and bounds use
// only the cached pointers. An unchanged mesh keeps its list link, and a null one only unlinks the
// renderer.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        // Static batch info names sub-meshes of the mesh it was made for, so another mesh makes it
        // meaningless. With no mesh cached before, as on the first call after loading, the info is
        // kept.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        TransformChanged();
        // A list node can be in one list at a time, so it leaves the old mesh's list before
        // joining the new one. The two meshes have separate nodes, which lets one mesh serve as
        // both.
        m_MeshUser.RemoveFromList();
        if (mesh != nullptr)
            mesh->GetUsers().push_front(m_MeshUser);
    }
    Mesh* streams = m_AdditionalVertexStreams;
    if (streams != m_CachedStreamMesh)
    {
        m_CachedStreamMesh = streams;
        m_StreamMeshUser.RemoveFromList();
        if (streams != nullptr)
            streams->GetUsers().push_front(m_StreamMeshUser);
    }
    CheckStreamMesh();
}

// Warns when the streams become too short, not on each call. For a mesh of 100 vertices, streams
// of 80 warn once and stay silent on further calls; after streams of 120 clear the flag, streams
// of 80 warn again.
void MeshRenderer::CheckStreamMesh()
{
    const bool shorter = m_CachedMesh != nullptr && m_CachedStreamMesh != nullptr && m_CachedStreamMesh->GetVertexCount() < m_CachedMesh->GetVertexCount();
    if (shorter && !m_ShortStreamsReported)
    {
        const GameObject* owner = GetGameObjectPtr();
        WarningStringObject(Format("The additional vertex streams '%s' of the mesh renderer of '%s' hold %u vertices, fewer than its mesh '%s' "
                                   "(%u): they are left out and the mesh is drawn with its own streams.",
                                   m_CachedStreamMesh->GetName(), owner != nullptr ? owner->GetName() : "", m_CachedStreamMesh->GetVertexCount(),
                                   m_CachedMesh->GetName(), m_CachedMesh->GetVertexCount()),
                            GetInstanceID());
    }
    // Said again only after the streams fitted in between.
    m_ShortStreamsReported = shorter;
}

// Modified data and modified bounds both end here. The vertex counts may have changed too, so the
// stream check is run again.
void MeshRenderer::OnMeshChanged()
{
    TransformChanged();
    CheckStreamMesh();
}

// With m_CachedMesh null the renderer is skipped in node preparation and gets empty bounds, until
// UpdateCachedMesh resolves a mesh again.
void MeshRenderer::OnMeshDeleted()
{
    // The mesh unlinks its users itself.
    m_CachedMesh = nullptr;
    m_CachedStreamMesh = nullptr;
}

void MeshRenderer::UpdateLocalAABB()
{
    if (m_CachedMesh == nullptr)
    {
        SetLocalAABB(AABB::zero);
        return;
    }
    const StaticBatchInfo& batch = GetStaticBatchInfo();
    const uint32_t subMeshes = m_CachedMesh->GetSubMeshCount();
    // Outside a static batch the renderer covers the whole mesh, so the mesh's own bounds serve.
    if (batch.subMeshCount == 0)
    {
        SetLocalAABB(m_CachedMesh->GetBounds());
        return;
    }
    // Only the sub-meshes the mesh has count.
    const uint32_t first = batch.firstSubMesh;
    // With firstSubMesh 2, subMeshCount 3 and a mesh of 4 sub-meshes, the end is min(5, 4) = 4, so
    // sub-meshes 2 and 3 are united. With firstSubMesh 4 nothing is left and the bounds are empty.
    const uint32_t end = std::min<uint32_t>(uint32_t(first) + batch.subMeshCount, subMeshes);
    if (first >= end)
    {
        SetLocalAABB(AABB::zero);
        return;
    }
    if (end - first == 1)
    {
        SetLocalAABB(m_CachedMesh->GetSubMesh(first).localAABB);
        return;
    }
    MinMaxAABB box;
    for (uint32_t s = first; s < end; ++s)
    {
        const AABB& sub = m_CachedMesh->GetSubMesh(s).localAABB;
        box.Encapsulate(sub.GetMin());
        box.Encapsulate(sub.GetMax());
    }
    SetLocalAABB(AABB(box.GetCenter(), box.GetExtent()));
}

// The id of the cached mesh stands for the batch, so renderers in static batches that share a mesh
// return the same value.
InstanceID MeshRenderer::GetStaticBatchIndex() const
{
    return m_CachedMesh != nullptr && GetStaticBatchInfo().subMeshCount != 0 ? m_CachedMesh->GetInstanceID() : kInstanceIDNone;
}

int32_t MeshRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_CachedMesh == nullptr)
        return -1;
    UploadIfChanged(m_CachedMesh);
    const int32_t index = FillRenderNodeFull(queue, request);
    if (index < 0)
        return -1;
    RenderNode& node = queue.GetNode(size_t(index));
    // When the allocator has no room, the index is still returned, but the node has no mesh data
    // or mesh callbacks and its batchingFlags are left as they were.
    if (!AttachMeshData(node, *this, request.allocator != nullptr ? *request.allocator : queue.GetAllocator()))
        return index;
    node.batchingFlags = 0;
    return index;
}

// Works through one run of mesh renderers and stops at the first of another type, leaving
// context.position on it for the caller. It also stops, without moving on, when the queue has no
// room for another node.
void MeshRenderer::PrepareNodesMainThread(NodePrepareContext& context)
{
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer* base = context.visible[context.position].renderer;
        if (base->GetRendererType() != kRendererTypeMesh)
            return;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(base);
        if (SkippedInPass(renderer, context.flags))
            continue;
        // Both uploads and the transform update come before the node is filled, so it is built
        // from current data. These are the steps PrepareNodesJob can't take itself.
        UploadIfChanged(renderer.m_CachedMesh);
        UploadIfChanged(renderer.m_CachedStreamMesh);
        renderer.UpdateTransformInfoIfDirty();
        const int32_t index = context.queue->AddNode();
        if (index < 0)
            return;
        RenderNode& node = context.queue->GetNode(size_t(index));
        FillRenderNodeBase(renderer, node, GetContextLODFade(context));
        if ((context.flags & kRenderContextComputeLighting) != 0)
            FillRenderNodeLighting(renderer, node, context.lightProbes);
        // A node that lacks materials or mesh data is not counted in nodesWritten.
        if (!AddRenderNodeMaterials(renderer, *context.allocator, node) || !AttachMeshData(node, renderer, *context.allocator))
            continue;
        // Gives 3 for a renderer outside a static batch and 1 for one inside. PrepareNodesJob uses
        // the same expression, and the two must stay equal so that a node doesn't depend on which
        // path made it.
        node.batchingFlags = 1u | (renderer.GetStaticBatchInfo().subMeshCount == 0 ? 2u : 0u);
        ++context.nodesWritten;
    }
}

// Supplies the shared job routine with four pieces: which renderers to skip, which need the main
// thread, how to attach the mesh data and which batching flags to set. The skip test and the
// attach step are the ones PrepareNodesMainThread uses.
void MeshRenderer::PrepareNodesJob(NodePrepareContext& context)
{
    PrepareRendererNodesJob<MeshRenderer>(
        context, kRendererTypeMesh, [&](const MeshRenderer& renderer) { return SkippedInPass(renderer, context.flags); },
        // Uploads and transform updates happen on the main thread.
        [](const MeshRenderer& renderer) {
            return NeedsUpload(renderer.m_CachedMesh) || NeedsUpload(renderer.m_CachedStreamMesh) || renderer.GetTransformDirty() != 0 ||
                   renderer.GetBoundsDirty() != 0;
        },
        [&](RenderNode& node, MeshRenderer& renderer) { return AttachMeshData(node, renderer, *context.allocator); },
        [](const MeshRenderer& renderer) { return 1u | (renderer.GetStaticBatchInfo().subMeshCount == 0 ? 2u : 0u); });
}

// m_Mesh is not written or read here: it comes from the MeshFilter or from SetSharedMesh after
// loading.
template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

NORVA_IMPLEMENT_TRANSFER(MeshRenderer)
