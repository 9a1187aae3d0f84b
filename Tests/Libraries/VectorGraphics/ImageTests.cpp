// The UI image as a graphic on a canvas: the mesh stretched over its
// rectangle, the aspect kept inside it, moved by the asset's pivot,
// nine-slicing with borders that keep their size or shrink together (off
// a canvas too), the
// native size it gives its rectangle, the layout sizes the layout system
// reads, the tint, the atlas material it hands the canvas renderer, a
// mesh without colours refused by the canvas update with a logged error and
// an asset past what a UI mesh holds left out with one warning.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/UI/Layout.h"
#include "Libraries/UI/VertexHelper.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGImage.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Mesh;
using NorvaEngine::Rect;
using NorvaEngine::UIVertex;
using NorvaEngine::Vector2;
using NorvaUI::VertexHelper;
using VectorGraphics::SVGAsset;
using VectorGraphics::SVGImage;
using VectorGraphics::SVGMeshChannels;
using VectorGraphics::SVGMeshTools;

namespace
{
class ImageTest : public VectorGraphicsTest
{
protected:
    void SetUp() override
    {
        VectorGraphicsTest::SetUp();
        MakePackageShaders();
        ::GameObject* canvas = Make("Canvas", nullptr, "Canvas");
        ::GameObject* element = Make("Element", canvas, "CanvasRenderer");
        auto* managed = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(element));
        m_Image = static_cast<SVGImage*>(managed->AddComponent(trx::GetTypeObject(trx::ClassOf<SVGImage>())));
        m_Rect = m_Image->get_rectTransform();
        m_Rect->set_pivot({0, 0});
        m_Rect->set_sizeDelta({100, 100});
        m_Helper = VertexHelper::New();
    }

    void TearDown() override
    {
        m_Helper->Dispose();
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        ShutdownBatchDeleteThread();
        for (SVGAsset* asset : m_Assets)
        {
            if (asset->runtimeMesh != asset->sharedMesh && NorvaEngine::Object::op_Implicit(asset->runtimeMesh))
                NorvaEngine::Object::DestroyImmediate(asset->runtimeMesh);
            NorvaEngine::Object::DestroyImmediate(asset->sharedMesh);
            NorvaEngine::Object::DestroyImmediate(asset);
        }
        m_Assets.clear();
        VectorGraphicsTest::TearDown();
    }

    ::GameObject* Make(const char* name, ::GameObject* parent, const char* component)
    {
        ::GameObject* gameObject = CreateGameObject(name, "RectTransform", component, nullptr);
        if (parent != nullptr)
            gameObject->QueryComponent<::Transform>()->SetParent(parent->QueryComponent<::Transform>());
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // An asset whose mesh is a grid of columns x rows cells, width x height units.
    SVGAsset* GridAsset(int32_t columns, int32_t rows, float width, float height)
    {
        auto* asset = static_cast<SVGAsset*>(NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<SVGAsset>())));
        asset->sharedMesh = SVGMeshTools::CreateGrid(columns, rows, {200, 100, 50, 255}, width, height, {0, 0, 0});
        m_Assets.push_back(asset);
        return asset;
    }

    UIVertex Vertex(int32_t i)
    {
        UIVertex vertex;
        m_Helper->PopulateUIVertex(vertex, i);
        return vertex;
    }

    SVGImage* m_Image = nullptr;
    NorvaEngine::RectTransform* m_Rect = nullptr;
    VertexHelper* m_Helper = nullptr;
    std::vector<SVGAsset*> m_Assets;
    std::vector<InstanceID> m_Made;
};

TEST_F(ImageTest, KeepingTheAspectFitsAWideMeshIntoASquareAroundThePivot)
{
    m_Rect->set_pivot({0.5f, 0.5f});
    m_Image->set_vectorGraphics(GridAsset(1, 1, 2.0f, 1.0f));
    EXPECT_TRUE(m_Image->m_VertsDirty);
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    m_Image->set_vectorGraphics(m_Image->get_vectorGraphics());
    EXPECT_FALSE(m_Image->m_VertsDirty);

    const Rect plain = m_Image->GetDrawingDimensions(false);
    EXPECT_EQ(plain.height, 100.0f);
    const Rect kept = m_Image->GetDrawingDimensions(true);
    EXPECT_EQ(kept.width, 100.0f);
    EXPECT_EQ(kept.height, 50.0f);
    EXPECT_EQ(kept.x, -50.0f);
    EXPECT_EQ(kept.y, -25.0f);

    m_Image->set_preserveAspect(true);
    EXPECT_TRUE(m_Image->m_VertsDirty);
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    m_Image->set_preserveAspect(true);
    EXPECT_FALSE(m_Image->m_VertsDirty);
    m_Image->OnPopulateMesh(m_Helper);
    ASSERT_EQ(m_Helper->get_currentVertCount(), 4);
    EXPECT_EQ(m_Helper->get_currentIndexCount(), 6);
    // The grid's first vertex is its lower left corner, the last its upper right.
    EXPECT_EQ(Vertex(0).position.x, -50.0f);
    EXPECT_EQ(Vertex(0).position.y, -25.0f);
    EXPECT_EQ(Vertex(3).position.x, 50.0f);
    EXPECT_EQ(Vertex(3).position.y, 25.0f);

    // A pivot at the mesh's right edge moves the mesh left by half its width.
    m_Image->get_vectorGraphics()->pivotPoint = {1.0f, 0.5f};
    m_Image->set_usePivotPoint(true);
    EXPECT_TRUE(m_Image->m_VertsDirty);
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_EQ(Vertex(0).position.x, -100.0f);
    EXPECT_EQ(Vertex(3).position.x, 0.0f);
    EXPECT_EQ(Vertex(3).position.y, 25.0f);
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
}

TEST_F(ImageTest, ASlicedImageNarrowerThanItsBordersShrinksBothTogether)
{
    // Three columns of 1 unit: the outer ones are the borders (a third each).
    SVGAsset* asset = GridAsset(3, 1, 3.0f, 1.0f);
    asset->border = {1.0f / 3.0f, 0.0f, 1.0f / 3.0f, 0.0f};
    asset->scale = 0.01f;
    m_Image->set_vectorGraphics(asset);
    m_Image->set_imageType(SVGImage::kSliced);
    EXPECT_TRUE(m_Image->get_hasBorder());
    // B = the canvas's 100 pixels a unit x 0.01 x 100 = 100; the borders ask for 2/3 x 100.
    m_Rect->set_sizeDelta({300, 100});
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_NEAR(Vertex(1).position.x, 33.333f, 1e-3);
    EXPECT_NEAR(Vertex(2).position.x, 266.667f, 1e-3);
    EXPECT_EQ(Vertex(3).position.x, 300.0f);
    // No border across: the rows stretch.
    EXPECT_EQ(Vertex(4).position.y, 100.0f);

    m_Rect->set_sizeDelta({40, 100});
    m_Image->OnPopulateMesh(m_Helper);
    ASSERT_EQ(m_Helper->get_currentVertCount(), 8);
    // E = 40 / (2/3 x 100) = 0.6: each border 20 wide, together the whole width.
    EXPECT_NEAR(Vertex(1).position.x, 20.0f, 1e-4);
    EXPECT_NEAR(Vertex(2).position.x, 20.0f, 1e-4);
    EXPECT_EQ(Vertex(3).position.x, 40.0f);

    // Off any canvas (a hidden screen whose art still animates) it slices
    // at a canvas's default of 100 pixels a unit.
    m_Rect->SetParent(nullptr);
    ASSERT_EQ(m_Image->get_canvas(), nullptr);
    m_Rect->set_sizeDelta({300, 100});
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_NEAR(Vertex(1).position.x, 33.333f, 1e-3);
    EXPECT_NEAR(Vertex(2).position.x, 266.667f, 1e-3);
}

TEST_F(ImageTest, NativeSizeLayoutTintAndMaterialComeFromTheAsset)
{
    // Without an asset: the plain quad, no size, no material of its own.
    EXPECT_EQ(m_Image->get_preferredWidth(), 0.0f);
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_EQ(m_Helper->get_currentVertCount(), 4);
    EXPECT_EQ(Vertex(2).position.x, 100.0f);
    EXPECT_EQ(m_Image->get_defaultMaterial(), nullptr);

    // An asset without gradients of its own still draws with the atlas's material,
    // which reaches the canvas renderer at once.
    m_Image->set_vectorGraphics(GridAsset(1, 1, 0.5f, 2.0f));
    NorvaEngine::Material* material = VectorGraphics::SVGGradientAtlas::get_instance()->generalTransparentMaterial;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(m_Image->get_defaultMaterial(), material);
    EXPECT_EQ(m_Image->get_materialForRendering(), material);
    EXPECT_EQ(m_Image->get_canvasRenderer()->get_materialCount(), 1);

    m_Image->SetNativeSize();
    EXPECT_EQ(m_Rect->get_sizeDelta().x, 5.0f);
    EXPECT_EQ(m_Rect->get_sizeDelta().y, 20.0f);
    EXPECT_EQ(m_Rect->get_anchorMax(), m_Rect->get_anchorMin());
    // The layout system reads the image as a layout element.
    EXPECT_FLOAT_EQ(NorvaUI::LayoutUtility::GetPreferredWidth(m_Rect), 0.005f);
    EXPECT_FLOAT_EQ(NorvaUI::LayoutUtility::GetPreferredHeight(m_Rect), 0.02f);
    EXPECT_EQ(m_Image->get_flexibleWidth(), -1.0f);
    EXPECT_TRUE(m_Image->IsRaycastLocationValid({1, 1}, nullptr));

    m_Image->set_color({0.5f, 1.0f, 1.0f, 0.5f});
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_EQ(int(Vertex(0).color.r), 100);
    EXPECT_EQ(int(Vertex(0).color.a), 127);

    EXPECT_EQ(SVGImage::NormalizedPosition(0.0f, 4.0f, 1.0f), 0.25f);
    EXPECT_EQ(SVGImage::NormalizedPosition(4.0f, 0.0f, 1.0f), 0.75f);
    const Vector2 mapped = m_Image->MapCoordinate({10.0f, 10.0f}, {0, 0, 100, 100});
    EXPECT_FLOAT_EQ(mapped.x, 0.05f);
    EXPECT_FLOAT_EQ(mapped.y, 0.2f);
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
}

TEST_F(ImageTest, RebuildsReadTheAssetsMeshOnceUntilTheAssetHasAnotherMesh)
{
    SVGAsset* asset = GridAsset(1, 1, 2.0f, 1.0f);
    m_Image->set_vectorGraphics(asset);
    m_Image->OnPopulateMesh(m_Helper);
    SVGMeshChannels* first = asset->meshChannels;
    ASSERT_NE(first, nullptr);
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_EQ(first, asset->meshChannels);
    EXPECT_EQ(m_Helper->get_currentVertCount(), 4);

    // The run-time mesh destroyed (as a scene change's sweep does) and made
    // again from another shared mesh: the next rebuild reads that one.
    Mesh* old = asset->sharedMesh;
    asset->sharedMesh = SVGMeshTools::CreateGrid(2, 1, {200, 100, 50, 255}, 2.0f, 1.0f, {0, 0, 0});
    NorvaEngine::Object::DestroyImmediate(old);
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_NE(first, asset->meshChannels);
    EXPECT_EQ(m_Helper->get_currentVertCount(), 6);
}

TEST_F(ImageTest, AMeshWithoutColoursIsRefusedByTheCanvasUpdate)
{
    SVGAsset* asset = GridAsset(1, 1, 1.0f, 1.0f);
    Mesh* grid = asset->sharedMesh;
    asset->sharedMesh = trx::New<Mesh>();
    asset->sharedMesh->Construct();
    asset->sharedMesh->SetArrayForChannel(Mesh::kVertex, grid->GetAllocArrayFromChannel<NorvaEngine::Vector3>(Mesh::kVertex));
    asset->sharedMesh->set_triangles(grid->get_triangles());
    NorvaEngine::Object::DestroyImmediate(grid);
    m_Image->set_vectorGraphics(asset);
    EXPECT_NE(trx::CatchAsManaged([&]() { m_Image->OnPopulateMesh(m_Helper); }), nullptr);
    LogCapture log;
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(log.Contains("IndexOutOfRangeException"));
}
// An imported asset may hold up to 65,535 vertices, a UI mesh fewer than
// 65,000: an image of a larger asset is left out of its canvas with one
// warning, the canvas update goes on, and a smaller asset draws again.
TEST_F(ImageTest, AnAssetPastWhatAUIMeshHoldsIsLeftOutWithOneWarning)
{
    SVGAsset* big = GridAsset(254, 254, 1.0f, 1.0f); // 255 x 255 = 65,025 vertices
    m_Image->set_vectorGraphics(big);
    LogCapture log;
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Image->SetVerticesDirty();
        NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    }
    EXPECT_EQ(log.Count("draws an asset of 65025 vertices, more than the 65000 a UI mesh holds; it is left out."), 1u);
    EXPECT_FALSE(log.Contains("Exception"));
    EXPECT_EQ(ErrorLines(log), 0u);
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_EQ(m_Helper->get_currentVertCount(), 0);

    m_Image->set_vectorGraphics(GridAsset(1, 1, 1.0f, 1.0f));
    m_Image->OnPopulateMesh(m_Helper);
    EXPECT_EQ(m_Helper->get_currentVertCount(), 4);
    EXPECT_EQ(log.Messages().size(), 1u);
}
} // namespace
