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
    EXPECT_EQ(RaisedBy([] { ScriptMesh::DefaultDimensionForChannel(8); }).className, "System.ArgumentException");
}

TEST_F(MeshApiTest, AnUnreadableMeshRefusesWithItsErrorAndAnEmptyArray)
{
    m_Script->SetArrayForChannel(ScriptMesh::kVertex, ArrayOf<NorvaEngine::Vector3>({{1, 2, 3}}));
    m_Mesh->SetIsReadable(false);
    LogCapture log;
    EXPECT_EQ(m_Script->GetAllocArrayFromChannel<NorvaEngine::Vector3>(ScriptMesh::kVertex)->Length(), 0);
    m_Script->SetArrayForChannel(ScriptMesh::kNormal, ArrayOf<NorvaEngine::Vector3>({{0, 1, 0}}));
    EXPECT_EQ(log.Count("Not allowed to access vertices on mesh 'Hull'"), 1u);
    EXPECT_EQ(log.Count("Not allowed to access normals on mesh 'Hull'"), 1u);
    EXPECT_EQ(m_Mesh->GetChannelMask() & 2u, 0u);
}

TEST_F(MeshApiTest, TexCoordSetsOutsideZeroToThreeAndOverlongCountsWriteNothing)
{
    m_Script->SetArrayForChannel(ScriptMesh::kVertex, ArrayOf<NorvaEngine::Vector3>({{1, 2, 3}, {4, 5, 6}}));
    LogCapture log;
    for (int32_t index : {4, -1})
        m_Script->SetUvsImpl<NorvaEngine::Vector2>(index, 2, nullptr);
    EXPECT_EQ(log.Count("The texture coordinate set index must be between 0 and 3."), 2u);

    // Two vertices' normals claimed from a one-element array.
    m_Script->SetSizedArrayForChannel(ScriptMesh::kNormal, 0, 3, ArrayOf<NorvaEngine::Vector3>({{0, 1, 0}}), 2);
    EXPECT_EQ(log.Count("Setting normals on mesh 'Hull': 2 elements do not fit in the array given."), 1u);
    EXPECT_FALSE(m_Script->HasChannel(ScriptMesh::kNormal));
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
    m_Script->set_subMeshCount(1 << 30);
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(m_Script->get_subMeshCount(), 3);

    m_Script->set_triangles(ArrayOf<int32_t>({0, 1, 2}));
    EXPECT_EQ(m_Script->get_subMeshCount(), 1);
    EXPECT_EQ(m_Script->get_triangles()->Length(), 3);
}
