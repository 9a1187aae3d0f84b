#pragma once
// Mesh: the geometry asset. Its CPU data (vertices, 16-bit indices split
// into sub-meshes, skin and bind poses) and its device buffers are each held
// in a reference-counted block shared with the render thread and jobs, and
// never changed while shared: every change first takes a private copy. The
// device buffers are rebuilt lazily before the first draw after a change.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/SharedConstString.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/meshes/VertexData.h"

class VertexFormat;
struct ColorRGBA32;
struct ColorRGBAf;
struct MessageRecord;
namespace Norva { class Component; }

// The most vertices a mesh holds; 16-bit indices address them all.
constexpr uint32_t kMeshMaxVertexCount = 65535;

// One range of the index buffer drawn with one topology.
struct SubMesh
{
    // Byte offset of the first index in the index buffer (even).
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    // 0 triangles, 1 triangle strip, 2 quads, 3 lines, 4 line strip, 5 points.
    int32_t topology = 0;
    // The vertices the indices reference.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB = AABB::zero;

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};


struct BlendShapeVertex
{
    Vector3f vertex = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f tangent = Vector3f(0, 0, 0);
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One frame of a blend shape: a range of the shape vertices.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShapeChannel
{
    SharedConstString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemVertexData};
    dynamic_array<MeshBlendShape> shapes{kMemVertexData};
    dynamic_array<MeshBlendShapeChannel> channels{kMemVertexData};
    dynamic_array<float> fullWeights{kMemVertexData};

    void Clear();
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A mesh's CPU data, shared with the threads that read it.
class SharedMeshData : public ThreadSharedObject
{
public:
    SharedMeshData();
    // A private copy of every field.
    explicit SharedMeshData(const SharedMeshData& source);

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;

    uint32_t GetIndexCount() const { return uint32_t(m_IndexBuffer.size() / 2); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
    // As newly made, keeping the memory of every field for what is written next.
    void ClearKeepingStorage();
    // Every field of source, into the memory already held where it fits.
    void CopyFrom(const SharedMeshData& source);

protected:
    ~SharedMeshData() override = default;
};

// Where a strip or quad sub-mesh's triangle list lies in the device index buffer.
struct TriangleListRange
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
};

// A mesh's device buffers, shared with the render nodes that draw them.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    SharedMeshRenderingData() : m_TriangleRanges(kMemGeometry) {}
    // Takes over source's buffers and format.
    explicit SharedMeshRenderingData(const SharedMeshRenderingData& source);

    IndexBuffer* m_IndexBuffer = nullptr;
    VertexStreamSource m_Streams[kMaxVertexStreams] = {};
    VertexFormat* m_VertexFormat = nullptr;
    // Per sub-mesh, written by the last index upload.
    dynamic_array<TriangleListRange> m_TriangleRanges;

protected:
    ~SharedMeshRenderingData() override = default;
};

// What a renderer draws with.
struct MeshBuffers
{
    IndexBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    VertexDeclaration* declaration = nullptr;

    void Clear() { *this = MeshBuffers(); }
};

// One sub-mesh as drawn: topology, first byte, index count, first vertex,
// vertex count; the other fields zero.
typedef DrawBuffersRange SubMeshDrawRange;

// Collision meshes the physics module builds from the mesh.
struct CollisionMeshCache
{
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    bool changed = false;
};

// Told when the mesh goes away (first) and when its bounds change (second).
class MeshBoundsListener
{
public:
    virtual ~MeshBoundsListener() = default;
    virtual void OnOwnerGoingAway() = 0;
    virtual void OnOwnerBoundsChanged() = 0;
};

typedef List<MeshBoundsListener> ListenerList;
typedef ListNode<MeshBoundsListener> ListenerNode;
// Event 0 calls each listener's first operation, event 1 its second; then
// every node is unlinked.
void NotifyAndClear(ListenerList& list, int event);

// The draw range of one sub-mesh of data uploaded as rendering: strips
// (stripsAsLists) or quads (otherwise) as the triangle lists the upload
// wrote; every other sub-mesh as stored. Zero past the last sub-mesh.
SubMeshDrawRange GetSubMeshDrawRange(const SharedMeshData& data, const SharedMeshRenderingData& rendering, uint32_t subMesh, bool stripsAsLists);

// Editing walks use 256-bit registers where the CPU has them; turned off,
// they take the 128-bit and plain paths every CPU has (tests run both).
void SetMeshWideWalksAllowed(bool allowed);

class Mesh : public NamedObject
{
    NORVA_DECLARE_OBJECT(Mesh, NamedObject)
    NORVA_DECLARE_TRANSFER(Mesh)
public:
    enum StateBits : uint8_t
    {
        kVertexDataChanged = 1,
        kIndexDataChanged = 2,
        // Buffer mode of the device updates (meshes rebuilt often).
        kStreamBufferMode = 8,
        // 4-byte colours are held in the device's colour order.
        kColorsInDeviceOrder = 16,
    };
    enum SetIndicesFlags : uint32_t
    {
        kIndices16Bit = 1,
        kIndicesMarkCollisionChanged = 4,
        kIndicesDontRecalculateBounds = 0x20,
    };
    enum UsageFlags : int32_t
    {
        kUsageConvexCollision = 2,
        kUsageTriangleCollision = 4,
    };

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void AwakeAfterLoadThreaded() override;
    bool ClassTraitA() const override { return true; }

    // --- data and sharing ---
    const SharedMeshData& GetSharedData() const
    {
        JoinStagedChannels();
        return *m_SharedData;
    }
    const VertexData& GetVertexData() const
    {
        JoinStagedChannels();
        return m_SharedData->m_VertexData;
    }
    // For code that changes the data directly: private first.
    SharedMeshData& GetWritableSharedData()
    {
        UnshareMeshData();
        return *m_SharedData;
    }
    // One more reference; the receiver releases it (label VertexData).
    SharedMeshData* AcquireSharedMeshData() const;
    SharedMeshRenderingData* AcquireSharedMeshRenderingData() const;
    const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }
    void UnshareMeshData();
    void UnshareRenderingData();
    VertexStreamLayout ChooseStreamLayout() const;

    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_SharedData->m_VertexData.GetChannelMask() | m_Staged.mask; }
    uint32_t GetSubMeshCount() const { return uint32_t(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
    uint32_t GetTotalIndexCount() const { return m_SharedData->GetIndexCount(); }
    // Null when the index buffer is empty or the sub-mesh starts beyond it.
    const uint16_t* GetSubMeshIndexPointer(uint32_t subMesh) const;
    const AABB& GetBounds() const { return m_LocalAABB; }
    const BlendShapeData& GetBlendShapes() const { return m_Shapes; }
    BlendShapeData& GetWritableBlendShapes() { return m_Shapes; }
    const dynamic_array<BoneInfluence>& GetSkin() const { return m_SharedData->m_Skin; }
    const dynamic_array<Matrix4x4f>& GetBindPose() const { return m_SharedData->m_BindPose; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }

    StridedChannelPointer GetChannelPointerIfFormat(int channel, uint32_t format, uint32_t minDimension) const
    {
        return GetVertexData().GetChannelPointerIfFormat(channel, format, minDimension);
    }
    // Channels written whole since the vertices were last laid out join the
    // vertex block now (see StagedChannels). Everything that reads or
    // changes the vertex data does this first.
    void JoinStagedChannels() const
    {
        if (m_Staged.mask != 0)
            const_cast<Mesh*>(this)->JoinStagedChannelsNow();
    }

    uint8_t GetStateBits() const { return m_StateBits; }
    void SetStreamBufferMode(bool stream);
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool CanAccess() const { return m_IsReadable; }
    // The game object or component the mesh belongs to, named by the errors
    // of its collision data; 0 for a mesh that belongs to no object.
    InstanceID GetOwner() const { return m_Owner; }
    void SetOwner(InstanceID owner) { m_Owner = owner; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    const CollisionMeshCache& GetCollisionMeshCache() const { return m_CollisionMesh; }
    uint32_t GetRenderIndex() const { return m_RenderIndex; }

    // --- device upload and drawing ---
    void SetChannelsDirty(uint32_t vertexChannels, bool indices);
    // Uploads what changed since the last upload (nothing without a device).
    void CreateMeshBuffers();
    void ReleaseMeshBuffers();
    bool GetMeshBuffers(MeshBuffers& out, uint32_t shaderChannels, const Mesh* extraMesh, bool append);
    SubMeshDrawRange GetSubMeshDrawRange(uint32_t subMesh, bool stripsAsLists) const;
    // Byte and half channels the device cannot read become floats.
    void ConvertToSupportedFormats();
    void UploadAndReleaseCPUData(bool markUnreadable);
    void SwapIndexBytes();
    // Colours between stored and device order (only the flag changes here).
    void ColorsToStoredOrder();
    void ColorsToDeviceOrder();

    // --- users and listeners ---
    List<Norva::Component>& GetUsers() { return m_Users; }
    ListenerList& GetBoundsListeners() { return m_BoundsListeners; }
    void SendMessageToUsers(const MessageRecord& message);

    // --- editing ---
    // Channels of unsetChannels that are added are left unset: the caller writes them in full.
    void ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t forceChannels, const ChannelFormat* formats,
                        const VertexStreamLayout& layout, uint32_t unsetChannels = 0);
    void FormatChannel(int channel);
    // overwritten: the caller writes every vertex of the channel right after.
    void SetChannelFormat(int channel, uint8_t format, uint8_t dimension, bool overwritten = false);
    void RemoveChannel(int channel);
    bool SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    void SetUVs(int set, const float* values, int dimension, uint32_t count);
    void SetColors32(const ColorRGBA32* colors, uint32_t count);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    void ExtractVertices(Vector3f* destination) const;
    void ExtractColors32(ColorRGBA32* destination) const;
    // Any channel as count elements of dimension floats (absent reads as zeros).
    void ExtractChannel(int channel, int dimension, float* destination) const;

    void GetTriangles(dynamic_array<uint32_t>& out) const;
    void GetTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    void GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags);
    bool SetTriangles(const uint32_t* triangles, uint32_t count, uint32_t subMesh, bool calculateBounds);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);

    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void SetBounds(const AABB& bounds);
    void RecalculateNormals();
    void Clear(bool keepVertexLayout);
    void CopyTransformedFrom(const Mesh& source, const Matrix4x4f& matrix);

    // Stored geometry the rest of the engine can trust: indices inside the
    // vertex count, sub-meshes inside the index buffer, blend shapes inside
    // their arrays. Damaged geometry is dropped with an error naming it.
    bool ValidateLoadedData();

private:
    // A channel the block lacks (or holds in another format) is kept in its
    // own array when written whole: laying the interleaved block out again
    // for each such channel would move every vertex per call, so a mesh
    // built one channel at a time is laid out once, when its vertices are
    // next read, changed, uploaded or stored.
    struct StagedChannels
    {
        uint32_t mask = 0;
        ChannelFormat formats[kShaderChannelCount] = {};
        // Vertex count x element size bytes each (label VertexData).
        uint8_t* bytes[kShaderChannelCount] = {};
        size_t sizes[kShaderChannelCount] = {};
        // Channels written into block instead: a vertex block laid out at
        // the first staged write for the channels present, that channel and
        // those usually written with it (normals, colours, uv0). When the
        // channels joined are exactly the block's, it becomes the vertex
        // block and only the channels already present are copied into it.
        uint32_t inBlock = 0;
        // Channels of the vertex block already copied into block, in the
        // same walk that wrote the first staged channel there: the positions,
        // which change only after a join.
        uint32_t copiedIntoBlock = 0;
        // A channel with a slot in block held in bytes for now: the next
        // channel written is written into block together with it, in one
        // walk over the block for the two (at the join, when none follows).
        uint32_t pending = 0;
        VertexData block{kMemVertexData};
        VertexStreamLayout layout = {};
    };
    void LayOutStagingBlock(int channel, ChannelFormat format);
    // The join when the staging block holds the joined layout; false when it does not.
    bool JoinIntoStagingBlock(uint32_t staged, uint32_t relaid, const ChannelFormat* formats);
    void JoinStagedChannelsNow();
    void DropStagedChannels(uint32_t channels);
    // Frees the staged arrays of the channels, leaving what is staged as is.
    void DropStagedBytes(uint32_t channels);
    // The private copy of the shared data, staged channels left staged.
    void UnshareKeepingStaged();
    // Before a clear of shared data: new data of this mesh's own, where a
    // copy would be made only to be cleared; false when the data is not
    // shared.
    bool TakeDataToClear();
    // The oldest data let go that nobody else holds any more, cleared; null
    // when every one is still held.
    SharedMeshData* TakeSpareData();
    // The shared data let go by a clear, kept for TakeSpareData.
    void KeepSpareData(SharedMeshData* data);
    void ReleaseSpareData();
    // Appends the triangles of one sub-mesh, logging what cannot give any.
    bool AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    // Sets one channel other than the positions from count elements (none:
    // removes it). False when nothing was written.
    bool WriteChannel(int channel, ChannelFormat format, const void* values, uint32_t count);
    void NotifyBoundsChanged();
    void ReleaseCollisionMeshes();
    void DropGeometry(const char* reason);
    template<class TransferFunction>
    void TransferOldVertexArrays(TransferFunction& transfer);

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData;
    // Data a clear let go while renderers still read it, oldest first: once
    // they let go it is filled again (by a clear or a copy) in place of new
    // data, so a mesh filled each frame for renderers that keep what they were
    // last given (the UI's worker mesh) makes none. As many as the renderers
    // holding one at once need, up to the bound; past it the oldest is left to
    // its holders alone.
    static constexpr int kMaxSpareData = 16;
    SharedMeshData* m_SpareData[kMaxSpareData] = {};
    int m_SpareDataCount = 0;
    StagedChannels m_Staged;
    // The box of every position, taken while SetVertices copied them, for
    // the bounds that cover every vertex. It holds for the block it names
    // and its vertex count until positions may change: every other writer
    // of the vertex data unshares it first, which forgets the box.
    MinMaxAABB m_PositionsBox;
    const void* m_PositionsBoxBlock = nullptr;
    uint32_t m_PositionsBoxCount = 0;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    InstanceID m_Owner = 0;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint8_t m_StateBits;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash;
    CollisionMeshCache m_CollisionMesh;
    int32_t m_MeshUsageFlags;
    uint32_t m_RenderIndex;
    List<Norva::Component> m_Users;
    ListenerList m_BoundsListeners;
};
