/*
 * Keeps a mesh's geometry in one reference-counted block and its device buffers in another, and
 * copies a block before changing it while somebody else holds a reference. Edits set state bits
 * for vertices and indices; CreateMeshBuffers uploads the marked halves, either on load or when
 * GetMeshBuffers finds a bit still set. Blocks given up by a clear wait in a small spare list
 * until their readers let go. Loaded data passes through ValidateLoadedData, which empties the
 * mesh at the first contradiction. After the upload the CPU copy may be released, so steps that
 * read vertices must come before that.
 */
#include "Runtime/meshes/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/TriangleStrip.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/GenerationalIndexPool.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/meshes/VertexFormat.h"

NORVA_IMPLEMENT_OBJECT(Mesh)
NORVA_IMPLEMENT_OBJECT_FACTORY(Mesh)

namespace
{
// Render indices of meshes, reused with a new generation after a mesh dies.
GenerationalIndexPool* s_RenderIndexPool = nullptr;

// Created on first use. Code that merely gives an index back tests the pointer itself, so that it
// does not create the pool again during shutdown.
GenerationalIndexPool& RenderIndexPool()
{
    if (s_RenderIndexPool == nullptr)
        s_RenderIndexPool = NORVA_NEW(GenerationalIndexPool, kMemVertexData)(kMemVertexData);
    return *s_RenderIndexPool;
}

void DestroyRenderIndexPool(void*)
{
    NORVA_DELETE(s_RenderIndexPool, kMemVertexData);
    // CleanupBeforeDestroy tests this pointer, so a mesh destroyed after the pool skips freeing
    // its index.
    s_RenderIndexPool = nullptr;
}

InitCleanupRegistration s_RenderIndexPoolRegistration(nullptr, &DestroyRenderIndexPool);

// Gives up the caller's reference and nulls the pointer, so a second call on the same pointer does
// nothing.
template<class T>
void ReleaseShared(T*& object)
{
    if (object != nullptr)
        object->Release(kMemVertexData);
    object = nullptr;
}

} // namespace

SharedMeshData::SharedMeshData()
    : m_VertexData(kMemVertexData)
    , m_IndexBuffer(kMemVertexData)
    , m_SubMeshes(kMemGeometry)
    , m_BindPose(kMemVertexData)
    , m_Skin(kMemVertexData)
{
}

// The base is default-constructed instead of copied: the new block must not take over the
// reference count of its source.
SharedMeshData::SharedMeshData(const SharedMeshData& source)
    : ThreadSharedObject()
    , m_VertexData(source.m_VertexData, kShaderChannelMaskAll, kMemVertexData)
    , m_IndexBuffer(source.m_IndexBuffer)
    , m_SubMeshes(source.m_SubMeshes)
    , m_BindPose(source.m_BindPose)
    , m_Skin(source.m_Skin)
{
}

// Prepares a recycled block for TakeSpareData. Every member has to be emptied here, or old
// geometry would show up in the block's next use.
void SharedMeshData::ClearKeepingStorage()
{
    m_VertexData.ClearKeepingBlock();
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    m_BindPose.clear();
    m_Skin.clear();
}

void SharedMeshData::CopyFrom(const SharedMeshData& source)
{
    m_VertexData.CopyFrom(source.m_VertexData, kShaderChannelMaskAll);
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_BindPose = source.m_BindPose;
    m_Skin = source.m_Skin;
}

// Copies the references to the device buffers and creates no new ones; the converted triangle
// ranges go along because they describe the contents of that index buffer.
SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& source)
    : ThreadSharedObject()
    , m_IndexBuffer(source.m_IndexBuffer)
    , m_VertexFormat(source.m_VertexFormat)
    , m_TriangleRanges(source.m_TriangleRanges)
{
    std::copy(source.m_Streams, source.m_Streams + kMaxVertexStreams, m_Streams);
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

// Event 0 reports that the owner goes away and 1 that its bounds changed; with any other value the
// nodes are just unlinked. Afterwards the list is empty, so a listener has to register again to
// hear more.
void NotifyAndClear(ListenerList& list, int event)
{
    ListenerNode* node = list.first();
    while (node != nullptr)
    {
        // Read before the callback, because a listener that unlinks its own node sets that node's
        // links to null.
        ListenerNode* next = list.next(node);
        if (MeshBoundsListener* listener = node->GetOwner())
        {
            if (event == 0)
                listener->OnOwnerGoingAway();
            else if (event == 1)
                listener->OnOwnerBoundsChanged();
        }
        node = next;
    }
    list.clear();
}

// Both change bits start set, so the first upload handles vertices and indices even if no edit was
// reported.
Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_SharedData(NORVA_NEW(SharedMeshData, kMemVertexData)())
    , m_RenderingData(NORVA_NEW(SharedMeshRenderingData, kMemVertexData)())
    , m_MeshCompression(0)
    , m_IsReadable(true)
    , m_KeepVertices(false)
    , m_KeepIndices(false)
    , m_StateBits(kVertexDataChanged | kIndexDataChanged)
    , m_LocalAABB(AABB::zero)
    , m_BoneNameHashes(kMemVertexData)
    , m_RootBoneNameHash(0)
    , m_MeshUsageFlags(0)
    , m_RenderIndex(0)
{
    // A mesh starts with one default sub-mesh, the same state DropGeometry returns to.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    DropStagedChannels(kShaderChannelMaskAll);
    ReleaseCollisionMeshes();
    ReleaseSpareData();
    // Needed even after CleanupBeforeDestroy, which puts fresh empty blocks in place of the ones
    // it released.
    ReleaseShared(m_SharedData);
    ReleaseShared(m_RenderingData);
}

// Staged channels are joined first so that the holder sees the complete geometry. The caller owns
// the returned reference and must release it; until then UnshareMeshData makes this mesh write to
// a copy.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    JoinStagedChannels();
    m_SharedData->Retain();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData() const
{
    m_RenderingData->Retain();
    return m_RenderingData;
}

void Mesh::UnshareMeshData()
{
    // Callers may change any channel from here on.
    m_PositionsBoxBlock = nullptr;
    JoinStagedChannels();
    UnshareKeepingStaged();
}

// Copy on write without joining the staged channels. A sole holder writes in place; otherwise the
// contents go into a recycled block if one is free, or into a new one. Pointers and references
// into the old block must be fetched again afterwards.
void Mesh::UnshareKeepingStaged()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = TakeSpareData();
    if (copy != nullptr)
        copy->CopyFrom(*m_SharedData);
    else
        copy = NORVA_NEW(SharedMeshData, kMemVertexData)(*m_SharedData);
    if (copy == nullptr)
        return;
    // The old block is the source of the copy, so its reference is given up after the copy is
    // complete.
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
}

// Spares a clear the copying of data it would throw away. True means the mesh now has an empty
// block holding just the bind poses. False means the current block is still in place, either
// because nobody else holds it or because no new one could be allocated.
bool Mesh::TakeDataToClear()
{
    if (m_SharedData->GetRefCount() == 1)
        return false;
    SharedMeshData* next = TakeSpareData();
    if (next == nullptr)
        next = NORVA_NEW(SharedMeshData, kMemVertexData)();
    if (next == nullptr)
        return false;
    // A clear keeps the bind poses.
    next->m_BindPose.assign(m_SharedData->m_BindPose.begin(), m_SharedData->m_BindPose.end());
    // The mesh's reference moves into the spare list instead of being released, so the storage can
    // be reused once the other holders are done.
    KeepSpareData(m_SharedData);
    m_SharedData = next;
    return true;
}

// Searches from the oldest spare for one whose other holders have all released it. The reference
// passes to the caller together with the emptied block; null means every spare is still being read
// or there is none.
SharedMeshData* Mesh::TakeSpareData()
{
    for (int i = 0; i < m_SpareDataCount; ++i)
    {
        SharedMeshData* data = m_SpareData[i];
        // Only this mesh can hand out another reference, and it never hands
        // out spare data: a sole reference stays sole, and the other
        // holders' last reads came before their releases.
        if (!data->IsSoleReference())
            continue;
        // Closes the gap and keeps the order by age: with spares A, B, C and B free, the list
        // becomes A, C and the count 2.
        std::copy(m_SpareData + i + 1, m_SpareData + m_SpareDataCount, m_SpareData + i);
        m_SpareData[--m_SpareDataCount] = nullptr;
        data->ClearKeepingStorage();
        return data;
    }
    return nullptr;
}

// Takes over the caller's reference. The list is ordered oldest first, which both the eviction
// below and the search in TakeSpareData rely on.
void Mesh::KeepSpareData(SharedMeshData* data)
{
    if (m_SpareDataCount == kMaxSpareData)
    {
        // This gives up the mesh's own reference; a reader that still holds the block keeps it
        // alive.
        m_SpareData[0]->Release(kMemVertexData);
        std::copy(m_SpareData + 1, m_SpareData + m_SpareDataCount, m_SpareData);
        --m_SpareDataCount;
    }
    m_SpareData[m_SpareDataCount++] = data;
}

void Mesh::ReleaseSpareData()
{
    for (int i = 0; i < m_SpareDataCount; ++i)
    {
        m_SpareData[i]->Release(kMemVertexData);
        m_SpareData[i] = nullptr;
    }
    m_SpareDataCount = 0;
}

// The same copy on write for the device side: a holder from AcquireSharedMeshRenderingData keeps
// seeing the streams and ranges it was given.
void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    SharedMeshRenderingData* copy = NORVA_NEW(SharedMeshRenderingData, kMemVertexData)(*m_RenderingData);
    if (copy == nullptr)
        return;
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = copy;
}

// Skinned meshes and meshes with blend shapes get the fixed split layout. Others keep the channels
// of streams 1 to 3 where they are.
VertexStreamLayout Mesh::ChooseStreamLayout() const
{
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.vertices.empty())
        return kSplitStreamLayout;
    VertexStreamLayout layout = m_SharedData->m_VertexData.GetStreamLayout();
    // Stream 0 takes every channel the other streams do not claim, including ones the mesh does
    // not have yet, so a channel added later has a stream. If stream 1 claims bits 1 and 2 and the
    // others none, stream 0 gets all bits except those two.
    layout.channelMasks[0] = kShaderChannelMaskAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

const uint16_t* Mesh::GetSubMeshIndexPointer(uint32_t subMesh) const
{
    const SharedMeshData& data = *m_SharedData;
    // A sub-mesh that starts exactly at the end of the buffer also gives null. The test covers the
    // start; how many indices may be read follows from the sub-mesh's indexCount.
    if (subMesh >= data.m_SubMeshes.size() || data.m_IndexBuffer.empty() || data.m_SubMeshes[subMesh].firstByte >= data.m_IndexBuffer.size())
        return nullptr;
    // firstByte counts bytes, so it is added before the cast to 16-bit indices.
    return reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + data.m_SubMeshes[subMesh].firstByte);
}

// Sets the mode CreateMeshBuffers passes with its buffer updates; it takes effect at the next
// upload and does not cause one.
void Mesh::SetStreamBufferMode(bool stream)
{
    m_StateBits = stream ? uint8_t(m_StateBits | kStreamBufferMode) : uint8_t(m_StateBits & ~kStreamBufferMode);
}

void Mesh::SetChannelsDirty(uint32_t vertexChannels, bool indices)
{
    if (vertexChannels != 0)
        m_StateBits |= kVertexDataChanged;
    if (indices)
        m_StateBits |= kIndexDataChanged;
    // Collision depends on positions and indices alone: a change of colors uploads the vertices
    // again but leaves the collision mesh as it is.
    if ((vertexChannels & kShaderChannelMaskPosition) != 0 || indices)
        m_CollisionMesh.changed = true;
    // Sent whatever was marked, even for an empty mask without indices.
    SendMessageToUsers(Messages::kOnDidModifyMesh);
}

void Mesh::SendMessageToUsers(const MessageRecord& message)
{
    if (m_Users.empty())
        return;
    // Handlers may change the list or destroy users: dispatch to the users
    // present now, by instance ID.
    dynamic_array<InstanceID> users(kMemTempAlloc);
    for (ListNode<Norva::Component>* node = m_Users.first(); node != nullptr; node = m_Users.next(node))
        if (node->GetOwner() != nullptr)
            users.push_back(node->GetOwner()->GetInstanceID());
    for (InstanceID id : users)
    {
        // Looked up again for each ID, since an earlier handler may have destroyed this user; a
        // stored pointer would dangle then.
        Object* object = FindObjectByInstanceID(id, true);
        if (object == nullptr || !object->Is<Norva::Component>())
            continue;
        Norva::Component* component = static_cast<Norva::Component*>(object);
        if (GameObject* gameObject = component->GetGameObjectPtr())
        {
            MessageData data;
            data.SetObject(this, message.parameterType);
            gameObject->DispatchMessageToComponent(*component, message, data);
        }
    }
}

// Users are told by message first, then the listeners by direct call. Unlike NotifyAndClear this
// leaves the listeners registered, and it too reads the next node before the call so that a
// listener may unlink itself.
void Mesh::NotifyBoundsChanged()
{
    SendMessageToUsers(Messages::kOnDidModifyMeshBounds);
    for (ListenerNode* node = m_BoundsListeners.first(); node != nullptr;)
    {
        ListenerNode* next = m_BoundsListeners.next(node);
        if (node->GetOwner() != nullptr)
            node->GetOwner()->OnOwnerBoundsChanged();
        node = next;
    }
}

// Uploads the halves marked as changed, creating buffers on demand and deleting those that no
// longer have data. Without a device it returns early and leaves the state bits set, so a later
// call still does the work.
void Mesh::CreateMeshBuffers()
{
    JoinStagedChannels();
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The device keeps this reference until its queued updates have read the data.
    SharedMeshData* shared = AcquireSharedMeshData();
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    const int mode = (m_StateBits & kStreamBufferMode) != 0 ? 1 : 0;
    const char* name = GetName();

    if ((m_StateBits & kVertexDataChanged) != 0)
    {
        const VertexData& vertices = shared->m_VertexData;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            VertexStreamSource& target = rendering.m_Streams[s];
            // A stream that lost its channels or vertices gives up its buffer below.
            // GetMeshBuffers recognizes used streams by that pointer.
            if (stream.channelMask != 0 && vertices.GetVertexCount() > 0 && vertices.GetDataPtr() != nullptr)
            {
                if (target.buffer == nullptr)
                    target.buffer = device.CreateVertexBuffer();
                if (target.buffer != nullptr)
                {
                    device.UpdateBuffer(target.buffer, mode, 0, size_t(stream.stride) * vertices.GetVertexCount(),
                                        vertices.GetDataPtr() + stream.offset, 0);
                    device.SetBufferName(target.buffer, name);
                }
                target.stride = stream.stride;
            }
            else
            {
                if (target.buffer != nullptr)
                    device.DeleteBuffer(target.buffer);
                target = VertexStreamSource();
            }
        }
        VertexChannelsInfo layout;
        std::copy(vertices.GetChannels(), vertices.GetChannels() + kShaderChannelCount, layout.channels);
        rendering.m_VertexFormat = GetVertexFormatCache().GetVertexFormat(layout);
    }

    if ((m_StateBits & kIndexDataChanged) != 0)
    {
        const dynamic_array<uint8_t>& bytes = shared->m_IndexBuffer;
        const dynamic_array<SubMesh>& subMeshes = shared->m_SubMeshes;
        rendering.m_TriangleRanges.clear();
        // Fewer than two bytes do not hold a single 16-bit index.
        if (bytes.size() < 2)
        {
            if (rendering.m_IndexBuffer != nullptr)
                device.DeleteBuffer(rendering.m_IndexBuffer);
            rendering.m_IndexBuffer = nullptr;
        }
        else
        {
            if (rendering.m_IndexBuffer == nullptr)
                rendering.m_IndexBuffer = device.CreateIndexBuffer();
            bool convert = false;
            // One quad or strip sub-mesh is enough to build the extended index buffer for the
            // whole mesh.
            for (const SubMesh& sub : subMeshes)
                convert = convert || sub.topology == kPrimitiveQuads || sub.topology == kPrimitiveTriangleStrip;
            const uint32_t indexCount = uint32_t(bytes.size() / 2);
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(bytes.data());
            // Begins as a copy of the stored indices, with the triangle lists appended behind
            // them, so the stored byte offsets stay valid in the uploaded buffer. A mesh of one
            // quad 0 1 2 3 uploads 0 1 2 3 0 1 2 0 2 3, and its range starts at byte 8 with 6
            // indices.
            dynamic_array<uint16_t> converted(kMemTempAlloc);
            // Without room for the conversion the indices go up as stored and
            // no range is converted.
            if (convert && (!converted.assign(indices, indices + indexCount) || !rendering.m_TriangleRanges.resize_initialized(subMeshes.size())))
            {
                rendering.m_TriangleRanges.clear_and_free();
                convert = false;
            }
            if (convert)
            {
                for (size_t i = 0; i < subMeshes.size(); ++i)
                {
                    const SubMesh& sub = subMeshes[i];
                    TriangleListRange& range = rendering.m_TriangleRanges[i];
                    // The range starts out equal to the stored one, which is what the sub-meshes
                    // that are skipped or need no conversion keep.
                    range.firstByte = sub.firstByte;
                    range.indexCount = sub.indexCount;
                    // Sub-meshes are checked against the buffer when loaded and
                    // edited; a range that still reaches past it converts nothing.
                    if (uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * 2 > bytes.size())
                        continue;
                    // Points into the stored indices and not into converted, whose storage may
                    // move when it grows.
                    const uint16_t* first = indices + sub.firstByte / 2;
                    const uint32_t start = uint32_t(converted.size());
                    if (sub.topology == kPrimitiveTriangleStrip)
                    {
                        // Two indices or fewer do not form a triangle, so there is nothing to
                        // append.
                        if (sub.indexCount <= 2)
                            continue;
                        // Counted beforehand because the conversion writes straight into the
                        // resized array; count and conversion must agree on the number of
                        // triangles.
                        const uint32_t added = uint32_t(CountStripTriangles(first, sub.indexCount) * 3);
                        if (!converted.resize_uninitialized(start + added))
                        {
                            // Without room for the list the range is emptied, since the strip's
                            // own indices would be wrong when drawn as a triangle list.
                            range.indexCount = 0;
                            continue;
                        }
                        ConvertStripToTriangleList(first, sub.indexCount, converted.data() + start);
                        range.firstByte = start * 2;
                        range.indexCount = added;
                    }
                    else if (sub.topology == kPrimitiveQuads)
                    {
                        // Indices left over after the last whole quad are ignored: 10 indices make
                        // 2 quads and 12 list indices.
                        const uint32_t quads = sub.indexCount / 4;
                        for (uint32_t q = 0; q < quads; ++q)
                        {
                            const uint16_t* quad = first + q * 4;
                            // Splits the quad along the diagonal from corner 0 to corner 2; both
                            // triangles keep the quad's winding.
                            for (uint16_t index : {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]})
                                converted.push_back(index);
                        }
                        range.firstByte = start * 2;
                        range.indexCount = quads * 6;
                    }
                }
            }
            const uint16_t* upload = convert ? converted.data() : indices;
            const size_t uploadCount = convert ? converted.size() : indexCount;
            if (rendering.m_IndexBuffer != nullptr)
            {
                device.UpdateBuffer(rendering.m_IndexBuffer, mode, 0, uploadCount * 2, upload, 0);
                device.SetBufferName(rendering.m_IndexBuffer, name);
            }
        }
    }

    // Hands the reference acquired above to the device, so this function must not release it as
    // well.
    device.ReleaseVertexData(shared);
    m_StateBits &= uint8_t(~(kVertexDataChanged | kIndexDataChanged));
}

// The pointers are reset even when there is no device left to delete the buffers with. Setting
// both change bits lets a later GetMeshBuffers build everything anew if the CPU data is still
// there.
void Mesh::ReleaseMeshBuffers()
{
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    const bool device = IsGfxDeviceCreated();
    if (rendering.m_IndexBuffer != nullptr && device)
        GetGfxDevice().DeleteBuffer(rendering.m_IndexBuffer);
    rendering.m_IndexBuffer = nullptr;
    for (VertexStreamSource& stream : rendering.m_Streams)
    {
        if (stream.buffer != nullptr && device)
            GetGfxDevice().DeleteBuffer(stream.buffer);
        stream = VertexStreamSource();
    }
    rendering.m_VertexFormat = nullptr;
    rendering.m_TriangleRanges.clear();
    m_StateBits |= kVertexDataChanged | kIndexDataChanged;
}

// Collects what a draw needs into out. With append the streams go behind those already in out,
// while its index buffer and declaration stay those of the first call. A mesh without a vertex
// format or vertices clears out and returns false.
bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t shaderChannels, const Mesh* extraMesh, bool append)
{
    // Uploading is limited to meshes that keep their vertices: once UploadAndReleaseCPUData has
    // released them, CreateMeshBuffers would find no data and delete the buffers still in use.
    if ((m_IsReadable || m_KeepVertices) && (m_StateBits & (kVertexDataChanged | kIndexDataChanged)) != 0)
        CreateMeshBuffers();
    const SharedMeshRenderingData& rendering = *m_RenderingData;
    const uint32_t vertexCount = GetVertexCount();
    if (rendering.m_VertexFormat == nullptr || vertexCount == 0)
    {
        out.Clear();
        return false;
    }
    if (!append)
    {
        out.indexBuffer = rendering.m_IndexBuffer;
        out.streamCount = 0;
    }
    // Stops at the first stream without a buffer or when out is full, counting the streams that
    // were already in it.
    for (int s = 0; s < kMaxVertexStreams && rendering.m_Streams[s].buffer != nullptr && out.streamCount < kMaxVertexStreams; ++s)
        out.streams[out.streamCount++] = rendering.m_Streams[s];

    uint32_t available = GetChannelMask();
    const VertexFormat* extraFormat = nullptr;
    if (extraMesh != nullptr)
    {
        const SharedMeshRenderingData& extra = *extraMesh->m_RenderingData;
        const int32_t before = out.streamCount;
        for (int s = 0; s < kMaxVertexStreams && extra.m_Streams[s].buffer != nullptr && out.streamCount < kMaxVertexStreams; ++s)
            out.streams[out.streamCount++] = extra.m_Streams[s];
        // The extra mesh's channels count as available if at least one of its streams found room;
        // otherwise the declaration would name data that is not bound.
        if (out.streamCount > before)
        {
            available |= extraMesh->GetChannelMask();
            extraFormat = extra.m_VertexFormat;
        }
    }
    if (!append && IsGfxDeviceCreated())
    {
        AddDefaultVertexStreams(GetGfxDevice(), out.streams, out.streamCount, vertexCount, shaderChannels, available);
        out.declaration = rendering.m_VertexFormat->GetVertexDeclaration(shaderChannels, extraFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

// Gives the stored range, or the converted triangle list where there is one. An unknown sub-mesh
// gives a default range. It takes both blocks as arguments, so it also works for a holder of
// acquired references without the mesh.
SubMeshDrawRange GetSubMeshDrawRange(const SharedMeshData& data, const SharedMeshRenderingData& rendering, uint32_t subMesh, bool stripsAsLists)
{
    SubMeshDrawRange range;
    if (subMesh >= data.m_SubMeshes.size())
        return range;
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    range.topology = sub.topology;
    range.firstIndexByte = sub.firstByte;
    range.indexCount = sub.indexCount;
    range.firstVertex = sub.firstVertex;
    range.vertexCount = sub.vertexCount;
    const bool asList = stripsAsLists ? sub.topology == kPrimitiveTriangleStrip : sub.topology == kPrimitiveQuads;
    // The ranges are empty when nothing was converted or memory ran out; the sub-mesh then keeps
    // its stored topology and indices.
    if (asList && subMesh < rendering.m_TriangleRanges.size())
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = rendering.m_TriangleRanges[subMesh].firstByte;
        range.indexCount = rendering.m_TriangleRanges[subMesh].indexCount;
    }
    return range;
}

SubMeshDrawRange Mesh::GetSubMeshDrawRange(uint32_t subMesh, bool stripsAsLists) const
{
    return ::GetSubMeshDrawRange(*m_SharedData, *m_RenderingData, subMesh, stripsAsLists);
}

// Rewrites channels in byte or half formats the device cannot read as floats. It has to run before
// the upload, which takes the vertex data as it stands.
void Mesh::ConvertToSupportedFormats()
{
    JoinStagedChannels();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VertexData& vertices = m_SharedData->m_VertexData;
    ChannelFormat formats[kShaderChannelCount];
    vertices.GetChannelFormats(formats);
    uint32_t convert = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!vertices.HasChannel(c))
            continue;
        const bool unreadable = (formats[c].format == kChannelFormatByte && !caps.hasByteVertexInput) ||
                                (formats[c].format == kChannelFormatFloat16 && !caps.hasHalfVertexInput);
        if (!unreadable)
            continue;
        formats[c].format = kChannelFormatFloat;
        // A converted normal is set to three components, whatever its stored dimension was.
        if (c == kVertexChannelNormal)
            formats[c].dimension = 3;
        convert |= 1u << c;
    }
    if (convert != 0)
    {
        UnshareMeshData();
        // The vertex data is reached through m_SharedData again, because unsharing may have
        // replaced the block that vertices refers to. The change bit is set just when the resize
        // succeeded.
        if (m_SharedData->m_VertexData.Resize(GetVertexCount(), convert, 0, ChooseStreamLayout(), formats))
            m_StateBits |= kVertexDataChanged;
    }
    // Done last, since the conversion above may have changed the format of the color channel that
    // this call examines.
    ColorsToDeviceOrder();
}

void Mesh::ColorsToStoredOrder()
{
    // Both orders are R, G, B, A bytes here: only the flag changes.
    m_StateBits &= uint8_t(~kColorsInDeviceOrder);
}

// The flag applies to colors in the packed color format alone; a mesh without colors, or with
// colors in another format, has it cleared.
void Mesh::ColorsToDeviceOrder()
{
    const ChannelInfo& color = GetVertexData().GetChannel(kVertexChannelColor);
    if (color.dimension == 0 || color.format != kChannelFormatColor)
    {
        m_StateBits &= uint8_t(~kColorsInDeviceOrder);
        return;
    }
    if (GetGraphicsCaps().needsVertexColorReorder)
        m_StateBits |= kColorsInDeviceOrder;
    else
        m_StateBits &= uint8_t(~kColorsInDeviceOrder);
}

// Converts, uploads and then releases, in that order, because the release destroys the source of
// the upload. Passing false leaves the readable flag as it is; it does not make a mesh readable
// again.
void Mesh::UploadAndReleaseCPUData(bool markUnreadable)
{
    if (markUnreadable)
        m_IsReadable = false;
    ConvertToSupportedFormats();
    // Without a device nothing is uploaded, so the CPU data must stay.
    if (!IsGfxDeviceCreated())
        return;
    if ((m_StateBits & (kVertexDataChanged | kIndexDataChanged)) != 0)
        CreateMeshBuffers();
    // A skinned mesh keeps its CPU data even when it is marked unreadable.
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    // Another holder, such as a device with queued updates, may still read the block, so the
    // release below must act on a block of this mesh's own.
    UnshareMeshData();
    // No copy of the CPU data is kept when its memory is to be given back.
    ReleaseSpareData();
    SharedMeshData& data = *m_SharedData;
    if (!m_KeepVertices)
        data.m_VertexData.ReleaseBlock();
    if (!m_KeepIndices)
        data.m_IndexBuffer.clear_and_free();
}

// Swaps the two bytes of each 16-bit index in place: the bytes 34 12 become 12 34. Calling it
// twice restores the buffer, and an odd last byte stays untouched.
void Mesh::SwapIndexBytes()
{
    uint8_t* bytes = m_SharedData->m_IndexBuffer.data();
    const size_t count = m_SharedData->m_IndexBuffer.size() / 2;
    for (size_t i = 0; i < count; ++i)
        std::swap(bytes[2 * i], bytes[2 * i + 1]);
}

void Mesh::ReleaseCollisionMeshes()
{
    IPhysics* physics = GetIPhysics();
    if (physics != nullptr)
    {
        if (m_CollisionMesh.triangleMesh != nullptr)
            physics->ReleaseTriangleMesh(m_CollisionMesh.triangleMesh);
        if (m_CollisionMesh.convexMesh != nullptr)
            physics->ReleaseConvexMesh(m_CollisionMesh.convexMesh);
    }
    // Null pointers also tell AwakeAfterLoadThreaded that the shapes may be cooked again.
    m_CollisionMesh.triangleMesh = nullptr;
    m_CollisionMesh.convexMesh = nullptr;
}

// Cooks the collision shapes the usage flags ask for, unless they exist already. The cooking is
// given the mesh itself, so it has to happen before AwakeAfterLoad, which may release the vertices
// and indices.
void Mesh::AwakeAfterLoadThreaded()
{
    Super::AwakeAfterLoadThreaded();
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // The cooking's own skin width; the mesh is cooked as it is stored.
    constexpr float kSkinWidth = 0.025f;
    if ((m_MeshUsageFlags & kUsageTriangleCollision) != 0 && m_CollisionMesh.triangleMesh == nullptr)
        m_CollisionMesh.triangleMesh = physics->CreateMeshFromMesh(this, false, false, Matrix4x4f::identity, 0, kSkinWidth);
    if ((m_MeshUsageFlags & kUsageConvexCollision) != 0 && m_CollisionMesh.convexMesh == nullptr)
        m_CollisionMesh.convexMesh = physics->CreateMeshFromMesh(this, true, false, Matrix4x4f::identity, 0, kSkinWidth);
}

void Mesh::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    UploadAndReleaseCPUData(!m_IsReadable);
    // Zero means that no index is assigned; a mesh that is awakened again keeps the one it has.
    if (m_RenderIndex == 0)
        m_RenderIndex = RenderIndexPool().AllocateIndex();
}

// Takes the mesh apart in dependency order: users and listeners hear of it while the geometry
// still exists, and the device buffers are deleted while the rendering block that names them is
// still held.
void Mesh::CleanupBeforeDestroy()
{
    DropStagedChannels(kShaderChannelMaskAll);
    SendMessageToUsers(Messages::kOnDidModifyMeshDelete);
    m_Users.clear();
    NotifyAndClear(m_BoundsListeners, 0);
    ReleaseCollisionMeshes();
    ReleaseMeshBuffers();
    ReleaseSpareData();
    ReleaseShared(m_SharedData);
    ReleaseShared(m_RenderingData);
    // Kept usable (empty) for anything that still reads it before destruction.
    m_SharedData = NORVA_NEW(SharedMeshData, kMemVertexData)();
    m_RenderingData = NORVA_NEW(SharedMeshRenderingData, kMemVertexData)();
    if (m_RenderIndex != 0 && s_RenderIndexPool != nullptr)
        s_RenderIndexPool->Free(m_RenderIndex);
    m_RenderIndex = 0;
    Super::CleanupBeforeDestroy();
}

// Leaves a valid empty mesh with one default sub-mesh. Skin and blend shapes go too, since they
// refer to vertices by number, and the change bits make the next upload remove old buffers.
void Mesh::DropGeometry(const char* reason)
{
    // Reported before anything is cleared, because the reason can come from the vertex data
    // emptied below.
    ErrorStringObject(Format("The mesh '%s' holds invalid geometry (%s); it is loaded empty.", GetName(), reason), GetInstanceID());
    SharedMeshData& data = GetWritableSharedData();
    data.m_VertexData.Clear();
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    data.m_Skin.clear();
    data.m_BindPose.clear();
    m_Shapes.Clear();
    m_LocalAABB = AABB::zero;
    m_StateBits |= kVertexDataChanged | kIndexDataChanged;
}

// Checks run from the vertex data outwards, so later ones can rely on earlier ones. Each failure
// returns at once, which also matters because DropGeometry may replace the block that data and
// vertices refer to.
bool Mesh::ValidateLoadedData()
{
    JoinStagedChannels();
    SharedMeshData& data = *m_SharedData;
    const VertexData& vertices = data.m_VertexData;
    if (vertices.IsCorrupt())
    {
        DropGeometry(vertices.GetCorruptionReason());
        return false;
    }
    if ((data.m_IndexBuffer.size() & 1) != 0)
    {
        DropGeometry("the index buffer holds an odd number of bytes");
        return false;
    }
    const uint32_t vertexCount = vertices.GetVertexCount();
    // A vertex count without channels costs no bytes in the stored form, but
    // the device still fills default streams for every vertex.
    if (vertexCount > kMeshMaxVertexCount)
    {
        DropGeometry(Format("%u vertices, more than %u", vertexCount, kMeshMaxVertexCount).c_str());
        return false;
    }
    const uint32_t indexCount = data.GetIndexCount();
    const uint16_t* indices = data.GetIndices();
    // Covers the whole buffer, including indices no sub-mesh uses. With 4 vertices the highest
    // valid index is 3.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
        {
            DropGeometry(Format("index %u names vertex %u of %u", i, uint32_t(indices[i]), vertexCount).c_str());
            return false;
        }
    for (size_t i = 0; i < data.m_SubMeshes.size(); ++i)
    {
        const SubMesh& sub = data.m_SubMeshes[i];
        // The sums are made in 64 bits so that they cannot wrap: a first byte of 4294967294 with
        // one index ends at 4294967296, which would be 0 in 32 bits and pass. The start must be
        // even to fall on a whole index.
        if ((sub.firstByte & 1) != 0 || uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * 2 > data.m_IndexBuffer.size() ||
            sub.topology < kPrimitiveTriangles || sub.topology > kPrimitivePoints ||
            uint64_t(sub.firstVertex) + sub.vertexCount > vertexCount)
        {
            DropGeometry(Format("sub-mesh %zu lies outside its index or vertex range", i).c_str());
            return false;
        }
    }
    // Having no skin is valid; otherwise there must be exactly one entry per vertex.
    if (!data.m_Skin.empty() && data.m_Skin.size() != vertexCount)
    {
        DropGeometry("the bone weights do not match the vertices");
        return false;
    }
    // The blend shapes are checked as a chain: shape vertices against the mesh, frames against the
    // shape vertices, and channels against the frames.
    const size_t shapeVertices = m_Shapes.vertices.size();
    for (const BlendShapeVertex& v : m_Shapes.vertices)
        if (v.index >= vertexCount)
        {
            DropGeometry("a blend shape moves a vertex the mesh does not have");
            return false;
        }
    for (const MeshBlendShape& shape : m_Shapes.shapes)
        if (uint64_t(shape.firstVertex) + shape.vertexCount > shapeVertices)
        {
            DropGeometry("a blend shape frame lies outside the shape vertices");
            return false;
        }
    // The signs are tested before the conversion to unsigned: an index of -1 with a count of 1
    // would wrap to a sum of 0 and pass.
    for (const MeshBlendShapeChannel& channel : m_Shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 || uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > m_Shapes.shapes.size())
        {
            DropGeometry("a blend shape channel names frames the mesh does not have");
            return false;
        }
    return true;
}
