// The UI image's geometry over a stand-in graphic: the mesh stretched over
// the rectangle, the aspect kept inside it, nine-slicing with borders that
// keep their size or shrink together, the native size, the layout sizes,
// the tint and the material it draws with.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGImage.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

using NorvaEngine::Mesh;
using NorvaEngine::Rect;
using NorvaEngine::Vector2;
using VectorGraphics::SVGAsset;
using VectorGraphics::SVGImage;
using VectorGraphics::SVGImageVertices;
using VectorGraphics::SVGMeshTools;

namespace
{
class FakeGraphic final : public VectorGraphics::ISVGImageGraphic
{
public:
    Rect rect{0, 0, 100, 100};
    Vector2 pivot{0.5f, 0.5f};
    NorvaEngine::Color color = NorvaEngine::Color::white();
    float referencePixelsPerUnit = 100.0f;
    Vector2 nativeSize{-1, -1};
    int materialUpdates = 0, allDirty = 0, verticesDirty = 0;

    Rect GetPixelAdjustedRect() override { return rect; }
    Vector2 GetPivot() override { return pivot; }
    NorvaEngine::Color GetColor() override { return color; }
    float GetReferencePixelsPerUnit() override { return referencePixelsPerUnit; }
    void SetNativeSize(Vector2 size) override { nativeSize = size; }
    void UpdateMaterial() override { ++materialUpdates; }
    void SetAllDirty() override { ++allDirty; }
    void SetVerticesDirty() override { ++verticesDirty; }
};

class ImageTest : public VectorGraphicsTest
{
protected:
    void TearDown() override
    {
        for (SVGAsset* asset : m_Assets)
        {
            NorvaEngine::Object::DestroyImmediate(asset->sharedMesh);
            NorvaEngine::Object::DestroyImmediate(asset);
        }
        m_Assets.clear();
        VectorGraphicsTest::TearDown();
    }

    // An asset whose mesh is a grid of columns x rows cells, width x height units.
    SVGAsset* GridAsset(int32_t columns, int32_t rows, float width, float height)
    {
        auto* asset = static_cast<SVGAsset*>(NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<SVGAsset>())));
        asset->sharedMesh = SVGMeshTools::CreateGrid(columns, rows, {200, 100, 50, 255}, width, height, {0, 0, 0});
        m_Assets.push_back(asset);
        return asset;
    }

    std::vector<SVGAsset*> m_Assets;
};
} // namespace

TEST_F(ImageTest, KeepingTheAspectFitsAWideMeshIntoASquareAroundThePivot)
{
    FakeGraphic graphic;
    auto* image = trx::New<SVGImage>();
    image->set_vectorGraphics(graphic, GridAsset(1, 1, 2.0f, 1.0f));
    EXPECT_EQ(graphic.materialUpdates, 1);
    EXPECT_EQ(graphic.allDirty, 1);
    image->set_vectorGraphics(graphic, image->vectorGraphics);
    EXPECT_EQ(graphic.allDirty, 1);

    const Rect plain = image->GetDrawingDimensions(graphic, false);
    EXPECT_EQ(plain.height, 100.0f);
    const Rect kept = image->GetDrawingDimensions(graphic, true);
    EXPECT_EQ(kept.width, 100.0f);
    EXPECT_EQ(kept.height, 50.0f);
    EXPECT_EQ(kept.y, 25.0f);
    EXPECT_EQ(kept.x, 0.0f);

    image->set_preserveAspect(graphic, true);
    image->set_preserveAspect(graphic, true);
    EXPECT_EQ(graphic.verticesDirty, 1);
    SVGImageVertices* stream = SVGImageVertices::New();
    ASSERT_TRUE(image->PopulateMesh(graphic, stream));
    ASSERT_EQ(stream->vertices->Count(), 4);
    EXPECT_EQ(stream->indices->Count(), 6);
    // The grid's first vertex is its lower left corner, the last its upper right.
    EXPECT_EQ(stream->vertices->get_Item(0).position.x, 0.0f);
    EXPECT_EQ(stream->vertices->get_Item(0).position.y, 25.0f);
    EXPECT_EQ(stream->vertices->get_Item(3).position.x, 100.0f);
    EXPECT_EQ(stream->vertices->get_Item(3).position.y, 75.0f);
}

TEST_F(ImageTest, ASlicedImageNarrowerThanItsBordersShrinksBothTogether)
{
    FakeGraphic graphic;
    auto* image = trx::New<SVGImage>();
    // Three columns of 1 unit: the outer ones are the borders (a third each).
    SVGAsset* asset = GridAsset(3, 1, 3.0f, 1.0f);
    asset->border = {1.0f / 3.0f, 0.0f, 1.0f / 3.0f, 0.0f};
    asset->scale = 0.01f;
    image->set_vectorGraphics(graphic, asset);
    image->set_imageType(graphic, SVGImage::kSliced);
    EXPECT_TRUE(image->get_hasBorder());
    // B = 100 pixels a unit x 0.01 x 100 = 100; the borders ask for 2/3 x 100.
    SVGImageVertices* stream = SVGImageVertices::New();
    graphic.rect = {0, 0, 300, 100};
    ASSERT_TRUE(image->PopulateMesh(graphic, stream));
    EXPECT_NEAR(stream->vertices->get_Item(1).position.x, 33.333f, 1e-3);
    EXPECT_NEAR(stream->vertices->get_Item(2).position.x, 266.667f, 1e-3);
    EXPECT_EQ(stream->vertices->get_Item(3).position.x, 300.0f);
    // No border across: the rows stretch.
    EXPECT_EQ(stream->vertices->get_Item(4).position.y, 100.0f);

    graphic.rect = {0, 0, 40, 100};
    ASSERT_TRUE(image->PopulateMesh(graphic, stream));
    ASSERT_EQ(stream->vertices->Count(), 8);
    // E = 40 / (2/3 x 100) = 0.6: each border 20 wide, together the whole width.
    EXPECT_NEAR(stream->vertices->get_Item(1).position.x, 20.0f, 1e-4);
    EXPECT_NEAR(stream->vertices->get_Item(2).position.x, 20.0f, 1e-4);
    EXPECT_EQ(stream->vertices->get_Item(3).position.x, 40.0f);
}

TEST_F(ImageTest, NativeSizeLayoutTintAndMaterialComeFromTheAsset)
{
    MakePackageShaders();
    FakeGraphic graphic;
    auto* image = trx::New<SVGImage>();
    EXPECT_EQ(image->get_preferredWidth(), 0.0f);
    SVGImageVertices* stream = SVGImageVertices::New();
    EXPECT_FALSE(image->PopulateMesh(graphic, stream));
    EXPECT_EQ(image->get_defaultMaterial(), nullptr);

    image->set_vectorGraphics(graphic, GridAsset(1, 1, 0.5f, 2.0f));
    image->SetNativeSize(graphic);
    EXPECT_EQ(graphic.nativeSize.x, 5.0f);
    EXPECT_EQ(graphic.nativeSize.y, 20.0f);
    EXPECT_EQ(image->get_preferredWidth(), 0.005f);
    EXPECT_EQ(image->get_preferredHeight(), 0.02f);
    EXPECT_EQ(image->get_flexibleWidth(), -1.0f);
    EXPECT_TRUE(image->IsRaycastLocationValid());

    graphic.color = {0.5f, 1.0f, 1.0f, 0.5f};
    ASSERT_TRUE(image->PopulateMesh(graphic, stream));
    EXPECT_EQ(int(stream->vertices->get_Item(0).color.r), 100);
    EXPECT_EQ(int(stream->vertices->get_Item(0).color.a), 127);

    NorvaEngine::Material* material = image->get_defaultMaterial();
    EXPECT_EQ(material, VectorGraphics::SVGGradientAtlas::get_instance()->generalTransparentMaterial);
    EXPECT_EQ(image->get_defaultMaterial(), material);

    EXPECT_EQ(SVGImage::NormalizedPosition(0.0f, 4.0f, 1.0f), 0.25f);
    EXPECT_EQ(SVGImage::NormalizedPosition(4.0f, 0.0f, 1.0f), 0.75f);
    const Vector2 mapped = image->MapCoordinate({10.0f, 10.0f}, {0, 0, 100, 100});
    EXPECT_FLOAT_EQ(mapped.x, 0.05f);
    EXPECT_FLOAT_EQ(mapped.y, 0.2f);
}
