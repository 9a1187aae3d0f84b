// The stored form of a mesh (version 8): raw geometry, or empty raw fields
// and the geometry in a compressed mesh; older layouts through the
// converting reader; big-endian data swapped; stored geometry checked
// before anything else uses it.
#include <cstring>
#include <type_traits>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

// One body serves reading and writing: each call hands over a field by reference, and the names
// and order of the calls make up the stored layout, so changing either changes the format.
template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    // Stays false for transfers that do not convert; the version question is not even compiled for
    // them, and they go straight to the topology field.
    bool oldStrip = false;
    if constexpr (TransferFunction::kIsConverting)
        oldStrip = transfer.IsVersionSmallerOrEqual(1);
    if (oldStrip)
    {
        // Version 1 said only whether the sub-mesh was a strip.
        uint32_t isTriStrip = 0;
        // Starts at 0, so a field that the transfer leaves untouched gives a plain triangle list.
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
    }
    else
        transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

template<class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    // Each array element is a field of its own with its index in the name. All four weights come
    // before the four bone indices, not in pairs.
    static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
    static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(boneIndex[i], kBones[i]);
}

template<class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template<class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // Pads after the flags, so that whatever follows this shape starts on a boundary.
    transfer.Align();
}

template<class TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template<class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

// Meshes of version 5 and older kept each channel in an array of its own.
template<class TransferFunction>
void Mesh::TransferOldVertexArrays(TransferFunction& transfer)
{
    // The arrays are read whole into temporary memory first, because the vertex layout can only be
    // chosen once it is known which of them hold anything.
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(positions, "m_Vertices");
    transfer.Transfer(uv0, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    // Checking the positions is enough: their number becomes the vertex count, and copyInto cuts
    // the other arrays to it. On failure the mesh keeps the vertices it had.
    if (positions.size() > kMeshMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return;
    }
    const uint32_t count = uint32_t(positions.size());
    // A channel exists only if its array held something. A mesh with positions and normals alone
    // gets just those two bits, and copyInto then has nothing to copy for the others.
    uint32_t channels = 0;
    channels |= positions.empty() ? 0u : uint32_t(kShaderChannelMaskPosition);
    channels |= normals.empty() ? 0u : uint32_t(kShaderChannelMaskNormal);
    channels |= colors.empty() ? 0u : uint32_t(kShaderChannelMaskColor);
    channels |= uv0.empty() ? 0u : uint32_t(kShaderChannelMaskTexCoord0);
    channels |= uv1.empty() ? 0u : 1u << kVertexChannelTexCoord1;
    channels |= tangents.empty() ? 0u : uint32_t(kShaderChannelMaskTangent);
    // The vertices are laid out anew only if the count or the set of channels differs; otherwise
    // the present storage is filled again.
    if (count != GetVertexCount() || channels != GetChannelMask())
        ResizeVertices(count, channels, channels, kDefaultChannelFormats, kDefaultStreamLayout);
    const VertexData& vertices = GetVertexData();
    // Copies element by element, since neighbouring values of a channel lie p.stride bytes apart.
    // With 12 positions and 10 normals only the first 10 normals are written; with 15 normals the
    // last 3 are ignored. A null channel pointer ends the loop before the first copy.
    auto copyInto = [&](int channel, const void* source, size_t elements, size_t elementSize) {
        const StridedChannelPointer p = vertices.GetChannelPointer(channel, 0);
        const size_t n = elements < count ? elements : count;
        for (size_t v = 0; v < n && p.pointer != nullptr; ++v)
            std::memcpy(static_cast<uint8_t*>(p.pointer) + p.stride * v, static_cast<const uint8_t*>(source) + elementSize * v, elementSize);
    };
    copyInto(kVertexChannelPosition, positions.data(), positions.size(), sizeof(Vector3f));
    copyInto(kVertexChannelNormal, normals.data(), normals.size(), sizeof(Vector3f));
    copyInto(kVertexChannelColor, colors.data(), colors.size(), sizeof(ColorRGBA32));
    copyInto(kVertexChannelTexCoord0, uv0.data(), uv0.size(), sizeof(Vector2f));
    copyInto(kVertexChannelTexCoord1, uv1.data(), uv1.size(), sizeof(Vector2f));
    copyInto(kVertexChannelTangent, tangents.data(), tangents.size(), sizeof(Vector4f));
}

// The steps depend on their order: the compression level is transferred before the geometry
// because it decides where the geometry goes, colours are in stored order while geometry is
// transferred, and validation comes after everything has been read.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // Done before anything below looks at the vertex data, so that staged channels are part of
    // what is written or compressed.
    JoinStagedChannels();
    constexpr bool kReading = TransferFunction::kIsReading;
    if constexpr (kReading)
        UnshareMeshData();
    // Taken after UnshareMeshData, so that reading fills data belonging to this mesh alone.
    // Writing only looks at the data and may leave it shared.
    SharedMeshData& data = *m_SharedData;
    // Remembered in a local because the same answer is needed after the geometry, when the colours
    // are turned back.
    const bool deviceOrder = (m_StateBits & kColorsInDeviceOrder) != 0;
    if (deviceOrder)
        ColorsToStoredOrder();

    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes", kMetaReferenceMember);
    transfer.Transfer(m_Shapes, "m_Shapes", kMetaReferenceMember);
    transfer.Transfer(data.m_BindPose, "m_BindPose", kMetaReferenceMember);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMetaReferenceMember);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMetaReferenceMember);
    // A level without bit counts is written raw, as level 0, so that
    // readers (which only tell 0 from the others) keep the geometry.
    uint8_t compression = m_MeshCompression;
    if constexpr (TransferFunction::kIsWriting)
    {
        // Only asks whether the level has bit counts; the counts themselves are fetched again
        // further down. The local value alone becomes 0, so the mesh in memory keeps its level.
        MeshCompressionBits unused;
        if (compression != 0 && !GetMeshCompressionBits(compression, unused))
            compression = 0;
    }
    transfer.Transfer(compression, "m_MeshCompression", kMetaReferenceMember);
    if constexpr (kReading)
        m_MeshCompression = compression;
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMetaReferenceMember);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMetaReferenceMember);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMetaReferenceMember);
    transfer.Align();

    // Cloning takes the raw path whatever the level, as packing floats into few bits would lose
    // precision. The level itself is still transferred, so the clone keeps it; both the writing
    // and the reading side of a clone need the option, or they would look for the geometry in
    // different fields.
    const bool raw = compression == 0 || transfer.HasOption(kCloningObject);
    // Can only become true in a converting transfer; for the others the old vertex arrays are
    // never visited.
    bool oldArrays = false;
    if constexpr (TransferFunction::kIsConverting)
        oldArrays = transfer.IsVersionSmallerOrEqual(5);
    if (raw)
    {
        transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer", kMetaReferenceMember);
        transfer.Align();
        // The indices are stored as plain bytes, which carry no element size to swap by, so they
        // are put right here, before validation or any other use.
        if constexpr (kReading)
            if (transfer.IsDataByteSwapped())
                SwapIndexBytes();
        transfer.Transfer(data.m_Skin, "m_Skin", kMetaReferenceMember);
        if (oldArrays)
            TransferOldVertexArrays(transfer);
        else
        {
            transfer.Transfer(data.m_VertexData, "m_VertexData", kMetaReferenceMember);
            // The vertex block is swapped after it has been read as a whole, because its own
            // description of the channels is needed to know the size of each value.
            if constexpr (kReading)
                if (transfer.IsDataByteSwapped())
                    data.m_VertexData.SwapEndianness();
        }
    }
    else
    {
        // Stored empty, and whatever a reader finds there is dropped.
        dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
        dynamic_array<BoneInfluence> skin(kMemTempAlloc);
        VertexData vertices(kMemTempAlloc);
        // Names, order and alignment follow the raw branch, so both forms share one layout. The
        // temporaries keep the mesh's own geometry from being overwritten with empty arrays when
        // writing or reading.
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kMetaReferenceMember);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", kMetaReferenceMember);
        transfer.Transfer(vertices, "m_VertexData", kMetaReferenceMember);
    }
    transfer.Align();

    // Transferred in both forms; for raw geometry it is written as constructed, without geometry
    // in it.
    CompressedMesh compressed;
    if constexpr (TransferFunction::kIsWriting)
    {
        MeshCompressionBits bits;
        // Compress runs while the colours are in stored order, so the packed colours do not depend
        // on the device that wrote them.
        if (!raw && GetMeshCompressionBits(compression, bits))
            compressed.Compress(*this, bits);
    }
    transfer.Transfer(compressed, "m_CompressedMesh", kMetaReferenceMember);
    // LastFieldWasRead refers to the transfer just above, so no other field may come between. If
    // the field was absent, nothing is unpacked over the mesh.
    if constexpr (kReading)
        if (!raw && transfer.LastFieldWasRead())
            compressed.Decompress(*this);

    // Turns the colours back after a write. After a read it converts the colours that have just
    // arrived, raw or decompressed, so this must stay behind Decompress and keeps the data in step
    // with the order noted at the start.
    if (deviceOrder)
        ColorsToDeviceOrder();

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMetaReferenceMember);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMetaReferenceMember);

    // Cooked collision meshes are handed to the physics module when read.
    // A built file carries them for meshes that ask for collision meshes
    // (when the physics module is there to cook them).
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc);
    dynamic_array<uint8_t> bakedTriangles(kMemTempAlloc);
    // Cooking happens for this one writer only; any other writing transfer stores both fields
    // empty. The bytes are cooked from the mesh in memory, not from its compressed copy.
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        if (IPhysics* physics = GetIPhysics())
        {
            if ((m_MeshUsageFlags & kUsageConvexCollision) != 0)
                physics->CookMeshToBytes(this, true, false, false, bakedConvex);
            if ((m_MeshUsageFlags & kUsageTriangleCollision) != 0)
                physics->CookMeshToBytes(this, false, false, false, bakedTriangles);
        }
    }
    // Both fields are transferred even when empty or when there is no physics module, so the
    // layout stays the same. Each is a byte array of any length and needs its own alignment.
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kMetaReferenceMember);
    transfer.Align();
    transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", kMetaReferenceMember);
    transfer.Align();

    if constexpr (kReading)
    {
        if (IPhysics* physics = GetIPhysics())
        {
            // Released once, before either pointer is set, so that reading over a mesh does not
            // lose track of its old collision meshes. Releasing between the two assignments would
            // drop the convex mesh just created. If neither field holds bytes, the present ones
            // stay.
            if (!bakedConvex.empty() || !bakedTriangles.empty())
                ReleaseCollisionMeshes();
            if (!bakedConvex.empty())
                m_CollisionMesh.convexMesh = physics->CreateMeshFromCookedData(true, bakedConvex.data(), uint32_t(bakedConvex.size()));
            if (!bakedTriangles.empty())
                m_CollisionMesh.triangleMesh = physics->CreateMeshFromCookedData(false, bakedTriangles.data(), uint32_t(bakedTriangles.size()));
            // Damaged bytes are dropped; a mesh that asks for the collision
            // mesh is cooked again once loaded.
            if ((!bakedConvex.empty() && m_CollisionMesh.convexMesh == nullptr) || (!bakedTriangles.empty() && m_CollisionMesh.triangleMesh == nullptr))
                ErrorStringObject(Format("The mesh '%s' holds a baked collision mesh that cannot be read; it is dropped", GetName()), GetInstanceID());
        }
        // Placed after all geometry paths, so one check covers raw, old and decompressed data
        // alike.
        ValidateLoadedData();
        // Reading fills the arrays directly, so both parts are marked as changed here.
        m_StateBits |= kVertexDataChanged | kIndexDataChanged;
    }
}

// The template bodies are defined in this source file, so the instances that other code links
// against have to be made here.
NORVA_INSTANTIATE_TRANSFER(SubMesh)
NORVA_INSTANTIATE_TRANSFER(BoneInfluence)
NORVA_INSTANTIATE_TRANSFER(BlendShapeVertex)
NORVA_INSTANTIATE_TRANSFER(MeshBlendShape)
NORVA_INSTANTIATE_TRANSFER(MeshBlendShapeChannel)
NORVA_INSTANTIATE_TRANSFER(BlendShapeData)

NORVA_IMPLEMENT_TRANSFER(Mesh)
