// Mesh records and the document mesh: triangles wound one way, colours from
// the element's opacity, depth layers by overlap or in sequence, and the
// records combined into an opaque and a transparent sub-mesh with the atlas
// materials.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshAssembler.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

using namespace VectorGraphics;
using NorvaEngine::Mesh;
using NorvaEngine::Vector3;

namespace
{
// Exercises a record list that is static: each test fills it with unit squares through Add or
// builds single records, and LayerRecords and BuildDocumentMesh then work on whatever the list
// holds at that moment. The build format, the depth mode and the last transparency are static too,
// so one test's settings would reach the next if TearDown did not put them back. Source squares
// and built meshes go through Keep, and TearDown destroys them after the records are cleared.
class MeshAssemblyTest : public VectorGraphicsTest
{
protected:
    void TearDown() override
    {
        SVGMeshAssembler::ClearRecords();
        SVGMeshAssembler::s_BuildFormat = 0;
        SVGMeshAssembler::s_BuildCompressDepth = true;
        SVGMeshAssembler::s_LastTransparency = 1;
        SVGConversionState::Reset();
        for (Mesh* mesh : m_Meshes)
            NorvaEngine::Object::DestroyImmediate(mesh);
        m_Meshes.clear();
        VectorGraphicsTest::TearDown();
    }

    Mesh* Keep(Mesh* mesh)
    {
        // A null mesh is handed back but not stored, so the result of a build that gives nothing
        // can be wrapped in Keep as well.
        if (mesh != nullptr)
            m_Meshes.push_back(mesh);
        return mesh;
    }

    // A square triangle pair at x..x+1, y..y+1, wound clockwise with y up.
    Mesh* Square(float x, float y, bool colored = true)
    {
        // CreateQuad is given half the side and centres the quad on the origin, hence the shift by
        // half: Square(2, 0) covers x 2..3 and y 0..1.
        Mesh* mesh = Keep(SVGMeshTools::CreateQuad(0.5f));
        SVGMeshTools::TranslateVertices(mesh, {x + 0.5f, y + 0.5f, 0.0f});
        if (!colored)
            SVGMeshTools::SetColors32(mesh, trx::Array<NorvaEngine::Color32>::New(0));
        return mesh;
    }

    void Add(float x, float y, bool transparent)
    {
        SVGMeshAssembler::AddRecord(SVGMeshAssembler(Square(x, y), SVGStyleContext(), SVGFill::New({1, 2, 3, 255}, transparent)));
    }

    static std::vector<int32_t> Orders()
    {
        std::vector<int32_t> orders;
        for (const SVGMeshAssembler& record : SVGMeshAssembler::Records())
            orders.push_back(record.get_order());
        return orders;
    }

    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshAssemblyTest, RecordsWindTrianglesAndColourByOpacity)
{
    AttributeList half;
    half.Set(u"opacity", u"0.5");
    const SVGMeshAssembler record(Square(0, 0, false), SVGStyleContext(nullptr, half), nullptr);
    ASSERT_EQ(record.triangles.size(), 6u);
    // The quad's (0, 1, 2) runs clockwise with y up: stored as (0, 2, 1).
    EXPECT_EQ(record.triangles[1], 2);
    EXPECT_EQ(record.triangles[2], 1);
    ASSERT_EQ(record.colors.size(), 4u);
    // 0.5 * 255 is 127.5 and rounds up to 128. The 0.498 further down gives 126.99, which must
    // round to 127; truncation would make it 126.
    EXPECT_EQ(int(record.colors[0].a), 128);
    EXPECT_EQ(record.uv2.size(), 4u);
    EXPECT_FLOAT_EQ(record.get_bounds().center.x, 0.5f);
    EXPECT_EQ(record.get_paint(), nullptr);
    AttributeList almost;
    almost.Set(u"opacity", u"0.498");
    EXPECT_EQ(int(SVGMeshAssembler(Square(0, 0, false), SVGStyleContext(nullptr, almost), nullptr).colors[0].a), 127);
    const SVGMeshAssembler empty(nullptr, SVGStyleContext(), nullptr);
    EXPECT_EQ(empty.ToMesh(), nullptr);
    Mesh* back = Keep(record.ToMesh());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_vertexCount(), 4);
}

TEST_F(MeshAssemblyTest, LayersByOverlapOrInSequence)
{
    // The second square covers 0.5..1.5 and so overlaps the first, which lifts it to layer 1. The
    // third touches neither and stays in layer 0. One layer is 0.001 towards negative z.
    Add(0, 0, false);
    Add(0.5f, 0.5f, false);
    Add(10, 10, false);
    SVGMeshAssembler::LayerRecords();
    EXPECT_EQ(Orders(), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_FLOAT_EQ(SVGMeshAssembler::Records()[1].vertices[0].z, -0.001f);

    SVGMeshAssembler::ClearRecords();
    // Along the diagonal the squares cover 0..1, 0.5..1.5, 1.2..2.2, 2..3, 2.9..3.9 and -0.9..0.1,
    // so each of the first five overlaps just its neighbours and the last one overlaps the first.
    Add(0, 0, false);
    Add(0.5f, 0.5f, false);
    Add(1.2f, 1.2f, false);
    Add(2.0f, 2.0f, true);
    Add(2.9f, 2.9f, true);
    Add(-0.9f, -0.9f, true);
    SVGMeshAssembler::LayerRecords();
    // A transparent record over an opaque one of order 2 goes above it, one
    // over a transparent top shares its layer, and one over layer 0 stays there.
    EXPECT_EQ(Orders(), (std::vector<int32_t>{0, 1, 2, 3, 3, 0}));

    SVGMeshAssembler::ClearRecords();
    // With depth compression off, the four squares lie in the same place, yet the last, opaque one
    // shares order 2 with the transparent one before it.
    SVGMeshAssembler::s_BuildCompressDepth = false;
    SVGMeshAssembler::s_LastTransparency = 0;
    SVGConversionState::ResetElementIndex();
    Add(0, 0, false);
    Add(0, 0, true);
    Add(0, 0, true);
    Add(0, 0, false);
    SVGMeshAssembler::LayerRecords();
    EXPECT_EQ(Orders(), (std::vector<int32_t>{0, 1, 2, 2}));
}

TEST_F(MeshAssemblyTest, BuildsOneMeshWithTheAtlasMaterials)
{
    MakePackageShaders();
    Add(0, 0, false);
    Add(2, 0, true);
    trx::Array<NorvaEngine::Material*>* materials = nullptr;
    Mesh* both = Keep(SVGMeshAssembler::BuildDocumentMesh(materials));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->get_subMeshCount(), 2);
    ASSERT_EQ(materials->Length(), 2);
    EXPECT_EQ(materials->Data()[0], SVGGradientAtlas::get_instance()->gradientOpaqueMaterial);
    EXPECT_EQ(materials->Data()[1], SVGGradientAtlas::get_instance()->gradientTransparentMaterial);

    SVGMeshAssembler::ClearRecords();
    Add(0, 0, true);
    Mesh* transparent = Keep(SVGMeshAssembler::BuildDocumentMesh(materials));
    ASSERT_NE(transparent, nullptr);
    EXPECT_EQ(transparent->get_subMeshCount(), 1);
    // No opaque record means no opaque sub-mesh and no empty material slot for it.
    EXPECT_EQ(materials->Length(), 1);

    SVGMeshAssembler::s_BuildFormat = 1;
    // The transparent square of the build before is still in the list, so this build joins two
    // quads: 2 * 4 = 8 vertices.
    Add(5, 5, false);
    Mesh* single = Keep(SVGMeshAssembler::BuildDocumentMesh(materials));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->get_vertexCount(), 8);
    EXPECT_EQ(single->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex)->Data()[0].z, 0.0f);
    SVGMeshAssembler::s_BuildFormat = 3;
    EXPECT_EQ(SVGMeshAssembler::BuildDocumentMesh(materials), nullptr);
    EXPECT_EQ(materials->Length(), 0);
    // Back to a format that builds, so that the null below comes from the empty list and not from
    // the format.
    SVGMeshAssembler::s_BuildFormat = 0;
    SVGMeshAssembler::ClearRecords();
    EXPECT_EQ(SVGMeshAssembler::BuildDocumentMesh(materials), nullptr);
}
} // namespace
