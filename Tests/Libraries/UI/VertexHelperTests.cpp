// The vertex store's defaults, quads and the mesh vertex limit, and the
// shadow and outline effects' copies.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/VertexHelper.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Color32;
using NorvaEngine::UIVertex;
using NorvaUI::VertexHelper;

namespace
{
class VertexHelperTest : public UITest
{
protected:
    // The mesh is destroyed before the base fixture shuts down, and only if the test made one.
    void TearDown() override
    {
        if (m_Mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(m_Mesh);
        UITest::TearDown();
    }

    // Call this at most once per test: m_Mesh is the only record of what TearDown has to destroy.
    NorvaEngine::Mesh* NewMesh()
    {
        m_Mesh = trx::New<NorvaEngine::Mesh>();
        m_Mesh->Construct();
        return m_Mesh;
    }

    // A 10 x 10 quad of opaque white.
    static VertexHelper* Quad()
    {
        VertexHelper* vh = VertexHelper::New();
        const Color32 white{255, 255, 255, 255};
        vh->AddVert({0, 0, 0}, white, {0, 0});
        vh->AddVert({0, 10, 0}, white, {0, 1});
        vh->AddVert({10, 10, 0}, white, {1, 1});
        vh->AddVert({10, 0, 0}, white, {1, 0});
        // The two triangles share the diagonal from corner 0 to corner 2, so four vertices serve
        // six indices.
        vh->AddTriangle(0, 1, 2);
        vh->AddTriangle(2, 3, 0);
        return vh;
    }

    NorvaEngine::Mesh* m_Mesh = nullptr;
};

TEST_F(VertexHelperTest, ShortVerticesTakeTheDefaultsAndQuadsIndexFromTheEnd)
{
    // Quad gives only position, colour and the first texture coordinate. The values checked on
    // vertex 3 are therefore the store's own defaults: a zero second coordinate, a normal towards
    // -z, and a tangent along x with w at -1.
    VertexHelper* vh = Quad();
    UIVertex vertex;
    vh->PopulateUIVertex(vertex, 3);
    EXPECT_FLOAT_EQ(vertex.uv1.x, 0.0f);
    EXPECT_FLOAT_EQ(vertex.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(vertex.tangent.x, 1.0f);
    EXPECT_FLOAT_EQ(vertex.tangent.w, -1.0f);

    auto* quad = trx::Array<UIVertex>::New(4);
    vh->AddUIVertexQuad(quad);
    EXPECT_EQ(vh->get_currentVertCount(), 8);
    // The added quad takes vertices 4 to 7, so its triangles repeat the first pattern shifted by
    // four: 4, 5, 6 and 6, 7, 4.
    const int32_t expected[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    ASSERT_EQ(vh->get_currentIndexCount(), 12);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(vh->m_Indices->get_Item(i), expected[i]);
    // With eight vertices the last valid index is 7, so 8 is the first to be refused.
    EXPECT_EQ(RaisedBy([&]() { vh->PopulateUIVertex(vertex, 8); }).className, "System.ArgumentOutOfRangeException");
    vh->Dispose();
    // Dispose is final: the store cannot be cleared for reuse afterwards.
    EXPECT_EQ(RaisedBy([&]() { vh->Clear(); }).className, "System.NullReferenceException");
}

TEST_F(VertexHelperTest, FillMeshTakesBelow65000VerticesAndLeavesTheMeshClearedAbove)
{
    NorvaEngine::Mesh* mesh = NewMesh();
    VertexHelper* vh = VertexHelper::New();
    // 64,999 is the largest count FillMesh accepts. The single vertex added after the first fill
    // brings the store to 65,000, which is refused.
    for (int32_t i = 0; i < 64999; ++i)
        vh->AddVert({float(i), 0, 0}, Color32{}, {0, 0});
    EXPECT_EQ(RaisedBy([&]() { vh->FillMesh(mesh); }).className, "(nothing)");
    EXPECT_EQ(mesh->get_vertexCount(), 64999);
    vh->AddVert({0, 0, 0}, Color32{}, {0, 0});
    EXPECT_EQ(RaisedBy([&]() { vh->FillMesh(mesh); }).className, "System.ArgumentException");
    // The mesh held 64,999 vertices from the first fill, so a count of 0 shows that the refused
    // call emptied it instead of leaving the old contents.
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    vh->Dispose();
}

TEST_F(VertexHelperTest, ShadowDrawsOneHalfAlphaCopyBehindAndOutlineFour)
{
    auto* shadow = Add<NorvaUI::Shadow>(NewGameObject("Shadowed"));
    VertexHelper* vh = Quad();
    shadow->ModifyMesh(vh);
    // The effect works on separate triangle corners: the quad's four shared vertices become six,
    // and the copy brings them to twelve.
    ASSERT_EQ(vh->get_currentVertCount(), 12);
    UIVertex copy, original;
    // The copy fills vertices 0 to 5 and the originals 6 to 11. Triangles are drawn in index
    // order, so the shadow lies behind.
    vh->PopulateUIVertex(copy, 0);
    vh->PopulateUIVertex(original, 6);
    // Half of 255 is 127.5, which is cut to 127 and not rounded up.
    EXPECT_EQ(copy.color.a, 127);
    EXPECT_EQ(copy.color.r, 0);
    EXPECT_FLOAT_EQ(copy.position.x - original.position.x, 1.0f);
    EXPECT_FLOAT_EQ(copy.position.y - original.position.y, -1.0f);
    EXPECT_EQ(original.color.a, 255);
    // No corner is shared any more, so each index equals its own position.
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(vh->m_Indices->get_Item(i), i);

    // Each axis is clamped to 600 in either direction, and the sign is kept.
    shadow->set_effectDistance({1000.0f, -1000.0f});
    EXPECT_FLOAT_EQ(shadow->get_effectDistance().x, 600.0f);
    EXPECT_FLOAT_EQ(shadow->get_effectDistance().y, -600.0f);

    auto* outline = Add<NorvaUI::Outline>(NewGameObject("Outlined"));
    VertexHelper* outlined = Quad();
    outline->ModifyMesh(outlined);
    // Four copies and the original, at six corners each, make 30.
    EXPECT_EQ(outlined->get_currentVertCount(), 30);
    vh->Dispose();
    outlined->Dispose();
}
// Copies that would pass what a mesh holds leave the effect out, said once,
// and the graphic is drawn without it (not dropped whole at FillMesh).
TEST_F(VertexHelperTest, AnEffectThatWouldPassTheMeshLimitIsLeftOutOnceAndTheGraphicKept)
{
    // The warning quotes the object's name, so "Long" here has to match the expected text below.
    auto* outline = Add<NorvaUI::Outline>(NewGameObject("Long"));
    auto* shadow = Add<NorvaUI::Shadow>(NewGameObject("Shadowed"));
    VertexHelper* vh = VertexHelper::New();
    const Color32 white{255, 255, 255, 255};
    // 4,000 quads, as a Text of 4,000 characters: 24,000 triangle corners.
    for (int32_t q = 0; q < 4000; ++q)
    {
        const float x = float(q);
        // Four vertices per quad give 16,000 in all, well within the limit. Only the expansion to
        // 24,000 corners lets the outline's five layers reach 120,000.
        vh->AddVert({x, 0, 0}, white, {0, 0});
        vh->AddVert({x, 1, 0}, white, {0, 1});
        vh->AddVert({x + 1, 1, 0}, white, {1, 1});
        vh->AddVert({x + 1, 0, 0}, white, {1, 0});
        vh->AddTriangle(4 * q, 4 * q + 1, 4 * q + 2);
        vh->AddTriangle(4 * q + 2, 4 * q + 3, 4 * q);
    }
    LogCapture log;
    outline->ModifyMesh(vh);
    // The second call shows that the warning is not repeated and that the vertices stay as they
    // were.
    outline->ModifyMesh(vh);
    EXPECT_EQ(vh->get_currentVertCount(), 16000);
    EXPECT_EQ(log.Count("Outline on 'Long' would make 120000 vertices, more than a mesh holds; it is left out."), 1u);
    NorvaEngine::Mesh* mesh = NewMesh();
    EXPECT_EQ(RaisedBy([&]() { vh->FillMesh(mesh); }).className, "(nothing)");
    EXPECT_EQ(mesh->get_vertexCount(), 16000);
    // Two copies fit: the shadow is drawn.
    shadow->ModifyMesh(vh);
    // The original and one copy make 2 x 24,000 corners, which is below the limit.
    EXPECT_EQ(vh->get_currentVertCount(), 48000);
    // Still only the outline's warning: the shadow added no message.
    EXPECT_EQ(log.Messages().size(), 1u);
    vh->Dispose();
}
} // namespace
