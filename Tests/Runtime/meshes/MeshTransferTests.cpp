// The stored form of meshes: raw and compressed branches, cloning,
// big-endian data, older layouts, and the checks stored geometry passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
Bytes WriteMesh(Mesh& mesh, uint32_t options = 0)
{
    return WriteObject(mesh, options);
}

// The reader type picks the byte order. BinaryReadTransfer takes the bytes as they stand, and
// SwappedBinaryReadTransfer expects each stored value reversed. Options must match the ones the
// bytes were written with, since a cloned mesh has a different layout from a compressed one.
template<class Reader>
void ReadMesh(const Bytes& bytes, Mesh& mesh, uint32_t options = 0)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    Reader transfer(options, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    // A compile-time branch, so each instantiation holds one call and the swapped reader is never
    // handed to TransferRead.
    if constexpr (std::is_same_v<Reader, SwappedBinaryReadTransfer>)
        mesh.TransferReadSwapped(transfer);
    else
        mesh.TransferRead(transfer);
    transfer.GetCachedReader().End();
}

// Reverses every stored value of 2, 4 or 8 bytes, walking the layout the
// mesh records; byte arrays stay as they are.
size_t SwapStoredValues(const TypeTreeIterator& node, Bytes& bytes, size_t position)
{
    const TypeTreeNode& record = node.GetNode();
    // An array is stored as a 4-byte count followed by its elements. Three 2-byte elements from
    // position 0 move it to 4, then to 10, and to 12 if the record aligns.
    if (record.isArray != 0)
    {
        uint32_t count;
        // The count is copied out before its bytes are reversed. Read afterwards, 3 would come
        // back as 0x03000000 and the loop would run off the data.
        std::memcpy(&count, &bytes[position], 4);
        std::reverse(bytes.begin() + position, bytes.begin() + position + 4);
        position += 4;
        // The first child of an array record is its size, so the element layout is the second.
        const TypeTreeIterator element = node.Children().Next();
        if (element.ChildCount() == 0 && element.GetNode().byteSize == 1)
            position += count;
        else
            for (uint32_t i = 0; i < count; ++i)
                position = SwapStoredValues(element, bytes, position);
    }
    else if (node.ChildCount() == 0)
    {
        // A leaf of any other size, such as a single byte, is stepped over unchanged.
        const size_t size = size_t(record.byteSize);
        if (size == 2 || size == 4 || size == 8)
            std::reverse(bytes.begin() + position, bytes.begin() + position + size);
        position += size;
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); child; child = child.Next())
            position = SwapStoredValues(child, bytes, position);
    }
    // Padding follows the whole record, arrays and structures included, so it is applied after the
    // contents: 10 becomes 12, and 12 stays 12. It counts from the start of the bytes, so the
    // first call must pass position 0.
    if ((record.metaFlags & kMetaAlignAfter) != 0)
        position = (position + 3) & ~size_t(3);
    // The result is where the next sibling starts, which is how the callers chain fields.
    return position;
}

std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.ExtractVertices(out.data());
    return out;
}

std::vector<uint8_t> IndexBytes(const Mesh& mesh)
{
    const dynamic_array<uint8_t>& bytes = mesh.GetSharedData().m_IndexBuffer;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Gives four vertices and two triangles every kind of data the round trips look at. FillMesh comes
// first because it creates the four vertices that the setters then fill.
void FillRichMesh(Mesh& mesh)
{
    FillMesh(mesh, 4, {0, 1, 2, 2, 1, 3});
    const ColorRGBA32 colors[4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {1, 2, 3, 4}, {255, 0, 255, 0}};
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // All four are unit length (0.6² + 0.8² = 1), so z can be rebuilt from x and y. The third
    // points down z and shows whether the sign survives.
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0.6f, 0.8f), Vector3f(0, 0, -1), Vector3f(1, 0, 0)};
    mesh.SetColors32(colors, 4);
    mesh.SetUVs(0, uv, 2, 4);
    mesh.SetNormals(normals, 4);
    mesh.GetWritableSharedData().m_BindPose.push_back(Matrix4x4f::identity);
}

// An older mesh: separate channel arrays and strip flags in sub-meshes.
struct OldSubMesh
{
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0;
    // The stored type name is that of the current class, so the recorded layout is matched to it
    // despite the different C++ name.
    static const char* GetTypeString() { return "SubMesh"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// Stands in for the stored mesh only through its field names, their order and the version. The
// type name "Mesh" is supplied when the tree is built.
struct OldMesh
{
    std::string name = "Old";
    dynamic_array<OldSubMesh> subMeshes{kMemTempAlloc};
    dynamic_array<uint8_t> indexBuffer{kMemTempAlloc};
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<Vector2f> uv{kMemTempAlloc};
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        // Index bytes can end off a 4-byte boundary, so the padding belongs to the layout and must
        // stay between the bytes and the vertices.
        transfer.Align();
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
    }
};
}

TEST(MeshTransfer, RawMeshRoundTripsExactly)
{
    ScopedMesh mesh, back;
    FillRichMesh(*mesh);
    const Bytes bytes = WriteMesh(*mesh);
    ReadMesh<BinaryReadTransfer>(bytes, *back);
    EXPECT_EQ(std::string("Test Mesh"), back->GetName());
    const VertexData& a = mesh->GetVertexData();
    const VertexData& b = back->GetVertexData();
    // The sizes have to agree before the comparison below, which reads that many bytes from both
    // blocks.
    ASSERT_EQ(a.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(0, std::memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataSize()));
    EXPECT_EQ(IndexBytes(*mesh), IndexBytes(*back));
    EXPECT_EQ(mesh->GetBounds().m_Extent, back->GetBounds().m_Extent);
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Center, back->GetSubMesh(0).localAABB.m_Center);
    EXPECT_EQ(1u, back->GetBindPose().size());
    EXPECT_EQ(mesh->GetChannelMask(), back->GetChannelMask());
}

TEST(MeshTransfer, CompressedMeshesKeepTheirGeometryWithinTheLevelsPrecision)
{
    ScopedMesh mesh, back;
    FillRichMesh(*mesh);
    // The same mesh is written twice, at level 2 and then at level 0, so the two sizes differ only
    // through the compression. It also serves as the exact reference for what is read back.
    mesh->SetMeshCompression(2);
    const Bytes compressedBytes = WriteMesh(*mesh);
    mesh->SetMeshCompression(0);
    const Bytes rawBytes = WriteMesh(*mesh);
    // No raw index buffer, skin or vertex block; the packed fields are smaller.
    EXPECT_LT(compressedBytes.size(), rawBytes.size());
    ReadMesh<BinaryReadTransfer>(compressedBytes, *back);
    ASSERT_EQ(4u, back->GetVertexCount());
    EXPECT_EQ(IndexBytes(*mesh), IndexBytes(*back));
    const std::vector<Vector3f> before = Positions(*mesh), after = Positions(*back);
    for (size_t v = 0; v < before.size(); ++v)
    {
        // The tolerance is one step of a 16-bit range: a span of 3 in x gives 3/65535, about
        // 0.00005, and a span of 1 in y gives a third of that.
        EXPECT_NEAR(before[v].x, after[v].x, 3.0f / 65535.0f) << v;
        EXPECT_NEAR(before[v].y, after[v].y, 1.0f / 65535.0f) << v;
    }
    std::vector<ColorRGBA32> colors(4);
    back->ExtractColors32(colors.data());
    EXPECT_NEAR(50, colors[1].r, 5);
    float normals[12];
    back->ExtractChannel(kVertexChannelNormal, 3, normals);
    // Element 5 is z of vertex 1 (1 * 3 + 2), expected near 0.8. Element 8 is z of vertex 2, which
    // must still be negative.
    EXPECT_NEAR(0.8f, normals[5], 0.02f);
    EXPECT_GT(0.0f, normals[8]);

    // A level without bit counts is stored raw.
    ScopedMesh unknownLevel;
    mesh->SetMeshCompression(7);
    ReadMesh<BinaryReadTransfer>(WriteMesh(*mesh), *unknownLevel);
    // Exact equality is the proof of the raw form, as packed positions are only close. The level
    // itself comes back as 0 and not as 7.
    EXPECT_EQ(Positions(*mesh), Positions(*unknownLevel));
    EXPECT_EQ(0, unknownLevel->GetMeshCompression());

    // Cloning writes and reads the raw branch: an exact copy.
    ScopedMesh clone;
    // Level 3 would pack the mesh in an ordinary write. With the cloning flag the positions stay
    // exact while the level setting still travels with the copy.
    mesh->SetMeshCompression(3);
    ReadMesh<BinaryReadTransfer>(WriteMesh(*mesh, kCloningObject), *clone, kCloningObject | kCloneReadPass);
    EXPECT_EQ(Positions(*mesh), Positions(*clone));
    EXPECT_EQ(3, clone->GetMeshCompression());
}

TEST(MeshTransfer, BigEndianDataIsSwappedBack)
{
    ScopedMesh mesh, back;
    FillMesh(*mesh, 6, {0, 5, 1});
    // The big-endian form: values reversed, index bytes 00 05 for index 5.
    mesh->SwapIndexBytes();
    // The walk over the stored values leaves byte arrays alone, so index and vertex bytes are
    // reversed inside the mesh before it is written. Both swaps are undone right after, because
    // the mesh is the reference for the final comparison.
    mesh->GetWritableSharedData().m_VertexData.SwapEndianness();
    Bytes bytes = WriteMesh(*mesh);
    mesh->SwapIndexBytes();
    mesh->GetWritableSharedData().m_VertexData.SwapEndianness();
    TypeTree tree;
    GenerateTypeTree(*mesh, tree, 0);
    size_t position = 0;
    for (TypeTreeIterator field = tree.Root().Children(); field; field = field.Next())
        position = SwapStoredValues(field, bytes, position);
    // Ending exactly at the last byte shows that the walk kept in step with the layout. One missed
    // alignment would have reversed the wrong bytes from there on.
    ASSERT_EQ(bytes.size(), position);

    ReadMesh<SwappedBinaryReadTransfer>(bytes, *back);
    ASSERT_EQ(6u, back->GetVertexCount());
    // Had the index bytes been left unswapped, 5 would read as 0x0500, which is 1280.
    EXPECT_EQ(5u, back->GetSharedData().GetIndices()[1]);
    EXPECT_EQ(Positions(*mesh), Positions(*back));
}

TEST(MeshTransfer, OlderLayoutsConvert)
{
    OldMesh old;
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    old.vertices.assign(positions, positions + 4);
    old.uv.assign(uvs, uvs + 4);
    // Four 16-bit indices, low byte first: 0, 1, 3, 2.
    const uint8_t strip[] = {0, 0, 1, 0, 3, 0, 2, 0};
    old.indexBuffer.assign(strip, strip + 8);
    OldSubMesh sub;
    sub.indexCount = 4;
    // The old flag has no field of its own in the current sub-mesh and has to arrive as the
    // triangle strip topology.
    sub.isTriStrip = 1;
    old.subMeshes.push_back(sub);
    const TypeTree tree = BuildTypeTree(old, "Mesh");
    const Bytes bytes = WriteValue(old);

    ScopedMesh mesh;
    // The tree describes the old layout, so fields are found by what was recorded and not by the
    // order the current class reads them in.
    ConvertValue(bytes, tree, *mesh, "Mesh");
    ASSERT_EQ(4u, mesh->GetVertexCount());
    // Just the two channels the old arrays held may appear; absent ones must not be added as empty
    // data.
    EXPECT_EQ(kShaderChannelMaskPosition | kShaderChannelMaskTexCoord0, mesh->GetChannelMask());
    EXPECT_EQ(Vector3f(1, 1, 0), Positions(*mesh)[2]);
    float uv[8];
    mesh->ExtractChannel(kVertexChannelTexCoord0, 2, uv);
    // Element 5 is the second coordinate of vertex 2 (2 * 2 + 1).
    EXPECT_EQ(1.0f, uv[5]);
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh->GetSubMesh(0).topology);
}

TEST(MeshTransfer, StoredGeometryIsCheckedWhenRead)
{
    // Each case breaks one rule of a mesh with three vertices and three indices. In the first,
    // byte 2 is the low byte of index 1, so that index becomes 9.
    const struct
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*damage)(SharedMeshData& data);
        const char* reason;
    } cases[] = {
        {"index past the vertex count", [](SharedMeshData& d) { d.m_IndexBuffer[2] = 9; }, "index 1 names vertex 9 of 3"},
        {"sub-mesh past the index buffer", [](SharedMeshData& d) { d.m_SubMeshes[0].indexCount = 40; },
         "sub-mesh 0 lies outside its index or vertex range"},
        {"odd index bytes", [](SharedMeshData& d) { d.m_IndexBuffer.push_back(0); }, "the index buffer holds an odd number of bytes"},
        {"bone weights of other vertices", [](SharedMeshData& d) { d.m_Skin.resize_initialized(7); },
         "the bone weights do not match the vertices"},
        {"unknown topology", [](SharedMeshData& d) { d.m_SubMeshes[0].topology = 9; }, "sub-mesh 0 lies outside its index or vertex range"},
        {"many vertices without channels",
         [](SharedMeshData& d) {
             // Indices and sub-mesh are reset first so that the vertex count is the only thing
             // left to reject. With a channel mask of 0 the 70000 vertices carry no data, yet they
             // exceed what a 16-bit index can reach.
             d.m_IndexBuffer.clear();
             d.m_SubMeshes[0] = SubMesh();
             ASSERT_TRUE(d.m_VertexData.Resize(70000, 0, kShaderChannelMaskAll, kDefaultStreamLayout, kDefaultChannelFormats));
         },
         "70000 vertices, more than 65535"},
    };
    for (const auto& c : cases)
    {
        ScopedMesh mesh("Damaged"), back;
        FillMesh(*mesh, 3, {0, 1, 2});
        c.damage(mesh->GetWritableSharedData());
        const Bytes bytes = WriteMesh(*mesh);
        // Capturing starts after the write, so the count covers messages from reading alone.
        LogCapture log;
        ReadMesh<BinaryReadTransfer>(bytes, *back);
        EXPECT_EQ(1u, log.Count(std::string("The mesh 'Damaged' holds invalid geometry (") + c.reason + "); it is loaded empty.")) << c.name;
        EXPECT_EQ(0u, back->GetVertexCount()) << c.name;
        EXPECT_EQ(0u, back->GetTotalIndexCount()) << c.name;
        // A rejected mesh keeps one sub-mesh, not none, although its vertices and indices are
        // gone.
        EXPECT_EQ(1u, back->GetSubMeshCount()) << c.name;
    }
}

TEST(CompressedMesh, DisagreeingFieldsLeaveTheMeshUnchanged)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    const std::vector<Vector3f> before = Positions(*mesh);
    const std::vector<float> values(10, 1.0f);
    const uint32_t signs[2] = {1, 1};
    const uint16_t outside[3] = {0, 1, 7};
    // Nine floats make three vertices, the valid base on which the later cases put one bad field.
    // The arguments after the data are floats per item, bytes between items, item count and bits
    // per float.
    auto threeVertices = [&](CompressedMesh& c) { c.m_Vertices.PackFloats(values.data(), 1, 4, 9, 16, false); };
    const struct
    {
        const char* name;
        // These builders capture the shared arrays, so a function pointer would not do here.
        std::function<void(CompressedMesh&)> build;
    } cases[] = {
        {"ten vertex items", [&](CompressedMesh& c) { c.m_Vertices.PackFloats(values.data(), 1, 4, 10, 16, false); }},
        {"normal signs short", [&](CompressedMesh& c) {
             threeVertices(c);
             // Six floats are right for three normals, as only x and y are stored, but two signs
             // cannot cover three vertices.
             c.m_Normals.PackFloats(values.data(), 1, 4, 6, 8, false);
             c.m_NormalSigns.PackInts(signs, 2);
         }},
        {"texture coordinates short", [&](CompressedMesh& c) {
             threeVertices(c);
             // Two numbers for each of three vertices would need six items, and two are packed.
             c.m_UV.PackFloats(values.data(), 1, 4, 2, 8, false);
             c.m_UVInfo = 0x5;
         }},
        {"index of a missing vertex", [&](CompressedMesh& c) {
             threeVertices(c);
             c.m_Triangles.PackInts(outside, 3);
         }},
    };
    for (const auto& c : cases)
    {
        CompressedMesh compressed;
        c.build(compressed);
        LogCapture log;
        // The mesh is shared by all cases, so a change made by one failed call would also show up
        // in the following ones. Decompress has to find the disagreement before it alters the
        // mesh.
        EXPECT_FALSE(compressed.Decompress(*mesh)) << c.name;
        EXPECT_EQ(1u, log.Count("Corrupt compressed mesh")) << c.name;
        EXPECT_EQ(before, Positions(*mesh)) << c.name;
        EXPECT_EQ(3u, mesh->GetTotalIndexCount()) << c.name;
    }
}

TEST(CompressedMesh, TextureCoordinateSetsFollowTheirInfo)
{
    const uint32_t n = 2;
    std::vector<float> positions(n * 3, 0.0f);
    // Moves vertex 1 to x = 1, so the positions do not all coincide.
    positions[3] = 1.0f;
    // Set 0 with 3 floats per vertex, then set 1 with 4, from item 3n on.
    std::vector<float> uv = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1, 2, 3, 4, 5, 6, 7, 8};
    CompressedMesh compressed;
    compressed.m_Vertices.PackFloats(positions.data(), 3, 12, n, 16, false);
    // All 14 floats go in as one item, which makes them share one range: 2 * 3 for set 0 and 2 * 4
    // for set 1. At 20 bits over 0.1 to 8 a step is below 0.00001, well inside the tolerance used
    // below.
    compressed.m_UV.PackFloats(uv.data(), uint32_t(uv.size()), 0, 1, 20, false);
    // Each set takes four bits, lowest set first, holding 4 plus its dimension less one. Set 0
    // with 3 floats gives 4 + 2 = 6, and set 1 with 4 floats gives 4 + 3 = 7.
    compressed.m_UVInfo = 0x76;
    ScopedMesh mesh;
    ASSERT_TRUE(compressed.Decompress(*mesh));
    EXPECT_EQ(3, mesh->GetVertexData().GetChannel(kVertexChannelTexCoord0).dimension);
    EXPECT_EQ(4, mesh->GetVertexData().GetChannel(kVertexChannelTexCoord1).dimension);
    float set1[8];
    mesh->ExtractChannel(kVertexChannelTexCoord1, 4, set1);
    EXPECT_NEAR(1.0f, set1[0], 1e-4f);
    EXPECT_NEAR(8.0f, set1[7], 1e-4f);

    // Without the info: set 0, and set 1 when there are 4n items.
    compressed.m_UVInfo = 0;
    // Eight items are 4n for two vertices, so each set gets two floats per vertex. Set 1 then
    // starts at item 4, whose value is 0.5.
    compressed.m_UV.PackFloats(uv.data(), 8, 0, 1, 20, false);
    ASSERT_TRUE(compressed.Decompress(*mesh));
    EXPECT_EQ(2, mesh->GetVertexData().GetChannel(kVertexChannelTexCoord1).dimension);
    mesh->ExtractChannel(kVertexChannelTexCoord1, 2, set1);
    EXPECT_NEAR(0.5f, set1[0], 1e-4f);
}

TEST(CompressedMesh, ZeroBitTextureCoordinatesClaimingManyItemsReadOnlyTheOnesUsed)
{
    // Stored float form: a vast item count of zero bits each, no bytes.
    Bytes stored;
    // Appends the low byte first, whatever the host's byte order: 0xF0000000 becomes 00 00 00 F0.
    auto put32 = [&stored](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            stored.push_back(uint8_t(value >> (8 * i)));
    };
    put32(0xF0000000u);
    put32(0);                         // range
    put32(0);                         // start
    put32(0);                         // byte count
    stored.insert(stored.end(), {0, 0, 0, 0}); // bit size, padded
    CompressedMesh compressed;
    ReadValueWith<BinaryReadTransfer>(stored, compressed.m_UV);
    // The claimed count survives reading. Unpacking it in full would mean about four billion
    // floats, so Decompress must take just the four that two vertices need.
    ASSERT_EQ(0xF0000000u, compressed.m_UV.GetItemCount());
    const float positions[6] = {0, 0, 0, 1, 0, 0};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    compressed.m_UVInfo = 0x5; // set 0 with two numbers a vertex
    ScopedMesh mesh;
    ASSERT_TRUE(compressed.Decompress(*mesh));
    // Starts at 1 so that zeros written by the extraction can be told from untouched elements.
    // With no bits, a range of 0 and a start of 0, each value decodes to 0.
    float uv[4] = {1, 1, 1, 1};
    mesh->ExtractChannel(kVertexChannelTexCoord0, 2, uv);
    EXPECT_EQ(0.0f, uv[0]);
    EXPECT_EQ(0.0f, uv[3]);
}

TEST(CompressedMesh, WeightsAreStoredInThirtyFirsts)
{
    const struct
    {
        float weights[4];
        int32_t bones[4];
        // Weights are whole parts of 31 and stop once they add up to 31, as 15 + 16 does. After
        // three weights the fourth is implied: 12 + 9 + 6 leaves 4, so its bone is stored but its
        // weight is not. Weights that are all zero become a full 31 on the first bone, which
        // decodes to 1.
        std::vector<uint32_t> storedWeights;
        std::vector<uint32_t> storedBones;
        float decoded[4];
    } cases[] = {
        {{0.5f, 0.5f, 0, 0}, {3, 7, 0, 0}, {15, 16}, {3, 7}, {15.0f / 31, 16.0f / 31, 0, 0}},
        {{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}, {12, 9, 6}, {1, 2, 3, 4}, {12.0f / 31, 9.0f / 31, 6.0f / 31, 4.0f / 31}},
        {{0, 0, 0, 0}, {6, 0, 0, 0}, {31}, {6}, {1, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        ScopedMesh mesh, back;
        FillMesh(*mesh, 1, {});
        BoneInfluence influence;
        std::copy(c.weights, c.weights + 4, influence.weight);
        std::copy(c.bones, c.bones + 4, influence.boneIndex);
        // One influence for the one vertex, as the skin must match the vertex count.
        mesh->GetWritableSharedData().m_Skin.push_back(influence);
        CompressedMesh compressed;
        MeshCompressionBits bits;
        ASSERT_TRUE(GetMeshCompressionBits(1, bits));
        compressed.Compress(*mesh, bits);
        std::vector<uint32_t> weights(compressed.m_Weights.GetItemCount()), bones(compressed.m_BoneIndices.GetItemCount());
        ASSERT_TRUE(compressed.m_Weights.UnpackInts(weights.data()));
        ASSERT_TRUE(compressed.m_BoneIndices.UnpackInts(bones.data()));
        EXPECT_EQ(c.storedWeights, weights);
        EXPECT_EQ(c.storedBones, bones);
        ASSERT_TRUE(compressed.Decompress(*back));
        ASSERT_EQ(1u, back->GetSkin().size());
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(c.decoded[k], back->GetSkin()[0].weight[k]) << k;
        EXPECT_EQ(c.bones[1], back->GetSkin()[0].boneIndex[1]);
    }
}

TEST(CompressedMesh, NormalsAndColorsRebuild)
{
    const uint32_t n = 2;
    std::vector<float> positions(n * 3, 0.0f);
    positions[0] = 1.0f;
    // The second normal's x and y reach past the unit circle.
    std::vector<float> normals = {0.6f, 0.0f, 0.9f, 0.9f};
    // A sign of 0 means a negative z, for both normals.
    const uint32_t signs[2] = {0, 0};
    std::vector<float> colors = {-0.5f, 0, 0, 1, 1, 1, 1, 1};
    CompressedMesh compressed;
    compressed.m_Vertices.PackFloats(positions.data(), 3, 12, n, 16, false);
    compressed.m_Normals.PackFloats(normals.data(), 2, 8, n, 16, false);
    compressed.m_NormalSigns.PackInts(signs, n);
    compressed.m_FloatColors.PackFloats(colors.data(), 4, 16, n, 8, false);
    ScopedMesh mesh;
    ASSERT_TRUE(compressed.Decompress(*mesh));
    float decoded[6];
    mesh->ExtractChannel(kVertexChannelNormal, 3, decoded);
    EXPECT_NEAR(-0.8f, decoded[2], 1e-3f);
    EXPECT_NEAR(0.70710677f, decoded[3], 1e-3f);
    EXPECT_EQ(0.0f, decoded[5]);
    // Negative zero compares equal to 0, so the line above cannot see the sign. This check shows
    // that it is applied even when z vanishes.
    EXPECT_TRUE(std::signbit(decoded[5]));
    // A start below 0 keeps float colours.
    EXPECT_EQ(kChannelFormatFloat, mesh->GetVertexData().GetChannel(kVertexChannelColor).format);

    // With the lowest value raised to 0 the packed range starts at 0, and the same mesh now gets
    // the compact colour format in place of floats.
    colors[0] = 0.0f;
    compressed.m_FloatColors.PackFloats(colors.data(), 4, 16, n, 8, false);
    ASSERT_TRUE(compressed.Decompress(*mesh));
    EXPECT_EQ(kChannelFormatColor, mesh->GetVertexData().GetChannel(kVertexChannelColor).format);
}
