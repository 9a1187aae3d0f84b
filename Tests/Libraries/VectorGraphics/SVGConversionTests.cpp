// Whole conversions of small hand-written documents: what they cover and
// where, gradient coordinates reaching the mesh, hidden and clipped shapes,
// and texts that draw nothing.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGConversion.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Mesh;
using NorvaEngine::Vector3;

namespace
{
class SVGConversionTest : public VectorGraphicsTest
{
protected:
    void SetUp() override
    {
        VectorGraphicsTest::SetUp();
        MakePackageShaders();
    }
    void TearDown() override
    {
        if (m_Mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(m_Mesh);
        VectorGraphicsTest::TearDown();
    }

    Mesh* Convert(const char16_t* text)
    {
        if (m_Mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(m_Mesh);
        m_Mesh = SVGConversion::Convert(text, 10000.0f, m_Materials);
        return m_Mesh;
    }

    static float Area(Mesh* mesh)
    {
        trx::Array<Vector3>* v = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
        trx::Array<int32_t>* t = mesh->get_triangles();
        float total = 0.0f;
        for (int32_t i = 0; i + 2 < t->Length(); i += 3)
        {
            const Vector3 a = v->Data()[t->Data()[i]], b = v->Data()[t->Data()[i + 1]], c = v->Data()[t->Data()[i + 2]];
            total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        return total;
    }

    Mesh* m_Mesh = nullptr;
    trx::Array<NorvaEngine::Material*>* m_Materials = nullptr;
};

TEST_F(SVGConversionTest, ShapesCoverTheirArea)
{
    Mesh* mesh = Convert(u"<svg width='100' height='100'><rect x='10' y='10' width='20' height='10' fill='red'/>"
                         u"<circle cx='60' cy='60' r='10' fill='blue'/></svg>");
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(Area(mesh), 200.0f + 3.14159265f * 100.0f, 3.0f);
    const NorvaEngine::Bounds bounds = mesh->get_bounds();
    EXPECT_NEAR(bounds.get_min().x, 10.0f, 1e-3f);
    EXPECT_NEAR(bounds.get_max().y, 70.0f, 0.05f);
    ASSERT_EQ(m_Materials->Length(), 1);
    EXPECT_EQ(m_Materials->Data()[0], SVGGradientAtlas::get_instance()->gradientOpaqueMaterial);
    trx::Array<NorvaEngine::Color32>* colors = SVGMeshTools::GetColors32(mesh);
    EXPECT_EQ(int(colors->Data()[0].r), 255);
}

TEST_F(SVGConversionTest, StrokesGradientsAndClipsReachTheMesh)
{
    Mesh* stroked = Convert(u"<svg><path d='M0 0 L10 0' stroke='black' stroke-width='2' fill='none'/></svg>");
    ASSERT_NE(stroked, nullptr);
    EXPECT_NEAR(Area(stroked), 20.0f, 1e-3f);

    Mesh* gradient = Convert(u"<svg width='100' height='100'><linearGradient id='g' x1='0' x2='10' y1='0' y2='0'>"
                             u"<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
                             u"<rect width='10' height='10' fill='url(#g)'/></svg>");
    ASSERT_NE(gradient, nullptr);
    trx::Array<NorvaEngine::Vector2>* uv2 = gradient->GetAllocArrayFromChannel<NorvaEngine::Vector2>(Mesh::kTexCoord0 + 1);
    ASSERT_GT(uv2->Length(), 0);
    EXPECT_GT(uv2->Data()[0].x, 0.0f);

    Mesh* clipped = Convert(u"<svg><defs><clipPath id='c'><rect width='5' height='5'/></clipPath></defs>"
                            u"<rect width='10' height='10' clip-path='url(#c)'/></svg>");
    ASSERT_NE(clipped, nullptr);
    EXPECT_NEAR(Area(clipped), 25.0f, 1e-3f);
}

TEST_F(SVGConversionTest, TextsThatDrawNothingGiveNoMesh)
{
    LogCapture log;
    EXPECT_EQ(Convert(u"<svg><rect width='10' height='10' visibility='hidden'/><g display='none'><circle r='3'/></g></svg>"), nullptr);
    EXPECT_TRUE(log.Contains("draws nothing"));
    EXPECT_EQ(Convert(u"<svg><rect"), nullptr);
    EXPECT_EQ(Convert(u""), nullptr);
}
} // namespace
