// The generic mesh-channel accessors over NorvaEngine.Mesh's natives: typed
// reads and writes of a channel, the access refusal of an unreadable mesh,
// texture-coordinate sets by index and counts that overrun their array.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/meshes/Mesh.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

using ScriptMesh = NorvaEngine::Mesh;

namespace
{
// Drives a script mesh through its managed wrapper and checks the outcome on the native mesh
// behind it. Writes carry managed arrays or lists into the native channels and indices, and reads
// come back as managed arrays, empty when there is nothing to give. The mesh refuses bad indexes,
// counts and access by logging and leaving its data alone, so these tests count log lines and then
// read the old state again. Each test gets a fresh mesh named "Hull", a name that the expected
// messages contain.
class MeshApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_Mesh = static_cast<::Mesh*>(Object::Produce(TypeOf<::Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Mesh->Reset();
        m_Mesh->SetName("Hull");
        m_Mesh->AwakeAfterLoad(4);
        // The wrapper stands for the native mesh and is not released on its own. TearDown destroys
        // only m_Mesh.
        m_Script = static_cast<ScriptMesh*>(GetManagedWrapper(m_Mesh));
    }
    void TearDown() override
    {
        DestroyObject(m_Mesh);
        EngineApiTest::TearDown();
    }

    template<class T>
    static trx::Array<T>* ArrayOf(std::initializer_list<T> values)
    {
        // The array is exactly as long as the list, which matters because the array setters take
        // their count from the length.
        auto* array = trx::Array<T>::New(int32_t(values.size()));
        int32_t i = 0;
        for (const T& value : values)
            (*array)[i++] = value;
        return array;
    }

    ::Mesh* m_Mesh = nullptr;
    ScriptMesh* m_Script = nullptr;
};
} // namespace

TEST_F(MeshApiTest, ChannelsWrittenFromArraysReadBackTypedAndAbsentOnesEmpty)
{
    using NorvaEngine::Vector2;
    using NorvaEngine::Vector3;
    ASSERT_NE(m_Script, nullptr);
    // Positions go first: they set the vertex count, and the other channels hold one element per
    // vertex.
    m_Script->SetArrayForChannel(ScriptMesh::kVertex, ArrayOf<Vector3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    EXPECT_EQ(m_Mesh->GetVertexCount(), 3u);
    trx::Array<Vector3>* positions = m_Script->GetAllocArrayFromChannel<Vector3>(ScriptMesh::kVertex);
    ASSERT_EQ(positions->Length(), 3);
    EXPECT_EQ((*positions)[2].y, 8.0f);

    EXPECT_EQ(m_Script->GetAllocArrayFromChannel<Vector2>(ScriptMesh::kTexCoord0 + 1)->Length(), 0);  // no uv2: empty, not null
    m_Script->SetArrayForChannel(ScriptMesh::kTexCoord0 + 1, ArrayOf<Vector2>({{0.5f, 1}, {0, 0}, {1, 0.25f}}));
    trx::Array<Vector2>* uv2 = m_Script->GetAllocArrayFromChannel<Vector2>(ScriptMesh::kTexCoord0 + 1);
    ASSERT_EQ(uv2->Length(), 3);
    EXPECT_EQ((*uv2)[2].y, 0.25f);

    // Asked as another element type, the read raises.
    EXPECT_EQ(RaisedBy([&] { m_Script->GetAllocArrayFromChannel<NorvaEngine::Vector4>(ScriptMesh::kVertex, 0, 3); }).className,
              "System.InvalidCastException");
    // Channel 8 has no default dimension. This is a mistake in the call itself, so it raises
    // instead of being logged.
    EXPECT_EQ(RaisedBy([] { ScriptMesh::DefaultDimensionForChannel(8); }).className, "System.ArgumentException");
}

TEST_F(MeshApiTest, AnUnreadableMeshRefusesWithItsErrorAndAnEmptyArray)
{
    // The vertex is stored while the mesh is still readable, so the empty array below comes from
    // the refusal and not from a lack of data.
    m_Script->SetArrayForChannel(ScriptMesh::kVertex, ArrayOf<NorvaEngine::Vector3>({{1, 2, 3}}));
    m_Mesh->SetIsReadable(false);
    LogCapture log;
    EXPECT_EQ(m_Script->GetAllocArrayFromChannel<NorvaEngine::Vector3>(ScriptMesh::kVertex)->Length(), 0);
    m_Script->SetArrayForChannel(ScriptMesh::kNormal, ArrayOf<NorvaEngine::Vector3>({{0, 1, 0}}));
    EXPECT_EQ(log.Count("Not allowed to access vertices on mesh 'Hull'"), 1u);
    EXPECT_EQ(log.Count("Not allowed to access normals on mesh 'Hull'"), 1u);
    // Bit 1 of the mask stands for the normals. It is still clear, so the refused write did not
    // even create the channel.
    EXPECT_EQ(m_Mesh->GetChannelMask() & 2u, 0u);
}

TEST_F(MeshApiTest, TexCoordSetsOutsideZeroToThreeAndOverlongCountsWriteNothing)
{
    m_Script->SetArrayForChannel(ScriptMesh::kVertex, ArrayOf<NorvaEngine::Vector3>({{1, 2, 3}, {4, 5, 6}}));
    LogCapture log;
    // 4 and -1 lie just outside the range. The index is checked before the array is touched, so
    // passing null does no harm here.
    for (int32_t index : {4, -1})
        m_Script->SetUvsImpl<NorvaEngine::Vector2>(index, 2, nullptr);
    EXPECT_EQ(log.Count("The texture coordinate set index must be between 0 and 3."), 2u);

    // Two vertices' normals claimed from a one-element array.
    m_Script->SetSizedArrayForChannel(ScriptMesh::kNormal, 0, 3, ArrayOf<NorvaEngine::Vector3>({{0, 1, 0}}), 2);
    EXPECT_EQ(log.Count("Setting normals on mesh 'Hull': 2 elements do not fit in the array given."), 1u);
    // The count is checked before the channel is made, so no half-filled normals are left behind.
    EXPECT_FALSE(m_Script->HasChannel(ScriptMesh::kNormal));
    // A channel number out of range simply answers false.
    EXPECT_FALSE(m_Script->HasChannel(-1));
    EXPECT_TRUE(m_Script->HasChannel(ScriptMesh::kVertex));
}

TEST_F(MeshApiTest, SubMeshCountRefusesNegativeAndHugeCountsAndTrianglesLeaveOneSubMesh)
{
    m_Script->SetArrayForChannel(ScriptMesh::kVertex, ArrayOf<NorvaEngine::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    m_Script->set_subMeshCount(3);
    EXPECT_EQ(m_Script->get_subMeshCount(), 3);
    LogCapture log;
    m_Script->set_subMeshCount(-1);
    EXPECT_EQ(log.Count("subMeshCount can't be set to negative value"), 1u);
    // This count is positive, so the negative check lets it through and a limit on size has to
    // stop it. It logs its own message, which brings the total to 2, and the count stays at 3.
    m_Script->set_subMeshCount(1 << 30);
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(m_Script->get_subMeshCount(), 3);

    // Assigning the triangles of the whole mesh replaces the three submeshes with one.
    m_Script->set_triangles(ArrayOf<int32_t>({0, 1, 2}));
    EXPECT_EQ(m_Script->get_subMeshCount(), 1);
    EXPECT_EQ(m_Script->get_triangles()->Length(), 3);
}

TEST_F(MeshApiTest, SubMeshIndicesAreCheckedAndSettingTheWholeMeshsTrianglesLeavesOneSubMesh)
{
    m_Script->set_vertices(ArrayOf<NorvaEngine::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    m_Script->set_subMeshCount(2);
    // With two submeshes, 1 is the last valid index.
    m_Script->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 1);
    EXPECT_EQ(m_Script->GetTriangles(1)->Length(), 3);
    EXPECT_EQ(m_Script->GetIndices(1)->Length(), 3);

    LogCapture log;
    // Index 2 is one past the end. The setter logs the same "getting" text as GetTriangles, so the
    // two lines counted below come from this call and from the read at -1.
    m_Script->SetTriangles(ArrayOf<int32_t>({1, 2, 3}), 2);
    EXPECT_EQ(m_Script->GetTriangles(-1)->Length(), 0);
    EXPECT_EQ(m_Script->GetIndices(2)->Length(), 0);
    EXPECT_EQ(log.Count("Failed getting triangles. Submesh index is out of bounds."), 2u);
    EXPECT_EQ(log.Count("Failed getting indices. Submesh index is out of bounds."), 1u);
    // Submesh 1 still starts with 0 and not with the 1 of the refused array.
    EXPECT_EQ(m_Script->GetTriangles(1)->Data()[0], 0);

    m_Script->set_subMeshCount(3);
    m_Script->set_triangles(ArrayOf<int32_t>({3, 2, 1}));
    EXPECT_EQ(m_Script->get_subMeshCount(), 1);
    EXPECT_EQ(m_Script->GetTriangles(0)->Data()[0], 3);

    // Lists give their count, not their array's length.
    auto* list = trx::List<int32_t>::New(9);
    for (int32_t index : {0, 1, 3})
        list->Add(index);
    // The list has room for 9 but holds 3. Copying its whole backing array would add six indices
    // nobody asked for.
    m_Script->SetTrianglesList(list, 0);
    EXPECT_EQ(m_Script->get_triangles()->Length(), 3);
    EXPECT_EQ(m_Script->get_triangles()->Data()[2], 3);
}

TEST_F(MeshApiTest, AnUnreadableMeshRefusesIndicesAndRecalculationWithItsTexts)
{
    m_Script->set_vertices(ArrayOf<NorvaEngine::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    m_Script->set_triangles(ArrayOf<int32_t>({0, 1, 2}));
    // Access is withdrawn only after the data is in, so the checks at the end can compare with a
    // known state.
    m_Mesh->SetIsReadable(false);
    LogCapture log;
    EXPECT_EQ(m_Script->get_triangles()->Length(), 0);
    m_Script->set_triangles(ArrayOf<int32_t>({2, 1, 0}));
    EXPECT_EQ(m_Script->GetIndices(0)->Length(), 0);
    m_Script->set_vertices(ArrayOf<NorvaEngine::Vector3>({{5, 5, 5}}));
    m_Script->RecalculateNormals();
    m_Script->RecalculateBounds();
    // The three come from reading the triangles, writing them and GetIndices.
    EXPECT_EQ(log.Count("Not allowed to access triangles/indices on mesh 'Hull'"), 3u);
    EXPECT_EQ(log.Count("Not allowed to access vertices on mesh 'Hull'"), 1u);
    EXPECT_EQ(log.Count("Not allowed to call RecalculateNormals() on mesh 'Hull'"), 1u);
    EXPECT_EQ(log.Count("Not allowed to call RecalculateBounds() on mesh 'Hull'"), 1u);
    // The refused set_vertices would have left one vertex, so 3 shows that it wrote nothing.
    EXPECT_EQ(m_Mesh->GetVertexCount(), 3u);
    EXPECT_EQ(m_Mesh->GetTotalIndexCount(), 3u);
}

TEST_F(MeshApiTest, ListSettersWriteTheirCountAndColoursReadOnePerVertex)
{
    using NorvaEngine::Color32;
    using NorvaEngine::Vector2;
    using NorvaEngine::Vector3;
    auto* positions = trx::List<Vector3>::New(8);
    for (float x : {0.0f, 1.0f, 2.0f})
        positions->Add({x, 0, 0});
    // Three positions in a list with room for 8 must give 3 vertices.
    m_Script->SetVertices(positions);
    EXPECT_EQ(m_Script->get_vertexCount(), 3);
    auto* colors = trx::List<Color32>::New(8);
    for (uint8_t r : {10, 20, 30})
        colors->Add({r, 0, 0, 255});
    m_Script->SetColors(colors);
    trx::Array<Color32>* read = m_Script->get_colors32();
    ASSERT_EQ(read->Length(), 3);
    EXPECT_EQ((*read)[2].r, 30);

    LogCapture log;
    auto* uvs = trx::List<Vector2>::New(3);
    for (float u : {0.0f, 0.5f, 1.0f})
        uvs->Add({u, u});
    m_Script->SetUVs(4, uvs);
    m_Script->SetUVs(-1, uvs);
    EXPECT_EQ(log.Count("The texture coordinate set index must be between 0 and 3."), 2u);
    // Neither refused index was bent to a neighbouring set, so uv2 is still empty.
    EXPECT_EQ(m_Script->get_uv2()->Length(), 0);
    // Sets are numbered from 0 and the properties from 1, so set 1 is uv2.
    m_Script->SetUVs(1, uvs);
    ASSERT_EQ(m_Script->get_uv2()->Length(), 3);
    EXPECT_EQ((*m_Script->get_uv2())[1].x, 0.5f);
}

TEST_F(MeshApiTest, CombiningPassesNoMeshForADestroyedOneAndNullCombinesNothing)
{
    using NorvaEngine::Vector3;
    auto* source = static_cast<::Mesh*>(Object::Produce(TypeOf<::Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    source->Reset();
    source->AwakeAfterLoad(4);
    auto* sourceScript = static_cast<ScriptMesh*>(GetManagedWrapper(source));
    sourceScript->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    sourceScript->set_triangles(ArrayOf<int32_t>({0, 1, 2}));

    auto* combine = trx::Array<NorvaEngine::CombineInstance>::New(2);
    NorvaEngine::Matrix4x4 identity{};
    // The braces above zero the whole matrix. Without ones on the diagonal it would collapse each
    // vertex to a single point.
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        (*combine)[i].set_mesh(sourceScript);
        (*combine)[i].set_transform(identity);
    }
    EXPECT_EQ((*combine)[0].get_mesh(), sourceScript);
    m_Script->CombineMeshes(combine);
    // Both entries name the same source, so its 3 vertices are counted twice.
    EXPECT_EQ(m_Script->get_vertexCount(), 6);

    m_Script->CombineMeshes(nullptr);
    // The id is read while the mesh still exists, because it is needed after the destruction.
    const int32_t id = sourceScript->GetInstanceID();
    DestroyObject(source);
    // Looking up the id of a destroyed mesh gives null, and so does the entry that was set from
    // it, so combining never receives a stale pointer.
    EXPECT_EQ(NorvaEngine::CombineInstance::InternalGetMesh(id), nullptr);
    EXPECT_EQ((*combine)[1].get_mesh(), nullptr);
}
