// The image's tiled mesh (texture repetition, tiles, clipped last tiles and
// the vertex limit) and its radial fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/VertexHelper.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Vector2;
using NorvaUI::UIImage;

namespace
{
class ImageMeshTest : public UITest
{
protected:
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        m_Made.clear();
        UITest::TearDown();
    }
    template<class T>
    T* Produce()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
        object->Reset();
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // A w x h image showing a 10 x 10 px sprite at 100 px a unit, which the
    // canvas-less image draws one local unit a pixel.
    UIImage* NewImage(int32_t type, float w, float h, Vector4f border = Vector4f(0, 0, 0, 0), bool packed = false, int wrapMode = 0)
    {
        auto* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(10, 10, kTexFormatRGBA32, 0, 1, -1));
        texture->SetWrapMode(wrapMode);
        auto* sprite = Produce<Sprite>();
        sprite->GetRenderData().texture = texture;
        sprite->SetRect(Rectf(0, 0, 10, 10));
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        sprite->SetPixelsToUnits(100.0f);
        sprite->SetBorder(border);
        sprite->BuildRectGeometry();
        if (packed)
            sprite->GetRenderData().settingsRaw |= kSpritePackedBit | kSpritePackingModeRectangleBit;
        sprite->AwakeAfterLoad(4);
        ::GameObject* gameObject = CreateGameObject("Image", "RectTransform", "CanvasRenderer", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        auto* managed = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(gameObject));
        auto* rect = static_cast<NorvaEngine::RectTransform*>(managed->get_transform());
        rect->set_sizeDelta({w, h});
        rect->set_pivot({0, 0});
        auto* image = Add<UIImage>(managed);
        image->set_sprite(static_cast<NorvaEngine::Sprite*>(GetManagedWrapper(sprite)));
        image->set_type(type);
        return image;
    }
    std::vector<NorvaEngine::UIVertex> Mesh(UIImage* image)
    {
        NorvaUI::VertexHelper* vh = NorvaUI::VertexHelper::New();
        image->OnPopulateMesh(vh);
        std::vector<NorvaEngine::UIVertex> vertices(size_t(vh->get_currentVertCount()));
        for (size_t i = 0; i < vertices.size(); ++i)
            vh->PopulateUIVertex(vertices[i], int32_t(i));
        vh->Dispose();
        return vertices;
    }
    std::vector<InstanceID> m_Made;
};

TEST_F(ImageMeshTest, ATextureThatRepeatsIsOneQuadAndAPackedOneIsTiles)
{
    std::vector<NorvaEngine::UIVertex> mesh = Mesh(NewImage(NorvaUI::kImageTiled, 100, 100));
    ASSERT_EQ(mesh.size(), 4u);
    // The sprite spans 10 of the texture's 16 texels.
    const float spriteU = 0.625f;
    EXPECT_EQ(mesh[2].uv0, (Vector2{10 * spriteU, 10 * spriteU}));
    EXPECT_EQ(mesh[2].position, (NorvaEngine::Vector3{100, 100, 0}));
    // Packed (or clamped): a quad a tile, the last column 5 wide showing
    // half the sprite.
    struct Case
    {
        bool packed;
        int wrapMode;
        float width;
        size_t quads;
    };
    for (const Case& c : {Case{true, 0, 100, 100}, Case{false, 1, 100, 100}, Case{true, 0, 105, 110}})
    {
        mesh = Mesh(NewImage(NorvaUI::kImageTiled, c.width, 100, Vector4f(0, 0, 0, 0), c.packed, c.wrapMode));
        ASSERT_EQ(mesh.size(), c.quads * 4) << c.width;
        const NorvaEngine::UIVertex& last = mesh[mesh.size() - 2];
        EXPECT_FLOAT_EQ(last.position.x, c.width);
        EXPECT_FLOAT_EQ(last.uv0.x, c.width == 105 ? 0.5f * spriteU : spriteU);
    }
    // Without its centre and without a border nothing is left to draw.
    UIImage* hollow = NewImage(NorvaUI::kImageTiled, 100, 100, Vector4f(0, 0, 0, 0), true);
    hollow->set_fillCenter(false);
    EXPECT_TRUE(Mesh(hollow).empty());
}

TEST_F(ImageMeshTest, TilesTooManyForOneMeshGrowAndAreReportedEachRebuild)
{
    // A 2 px centre between 4 px borders over a million units: far more
    // than 65000 vertices of tiles.
    struct Case
    {
        bool fillCenter;
        float w, h;
    };
    for (const Case& c : {Case{true, 1e6f, 1e6f}, Case{true, 1e7f, 10}, Case{false, 1e6f, 1e6f}, Case{false, 1e8f, 8}})
    {
        UIImage* image = NewImage(NorvaUI::kImageTiled, c.w, c.h, Vector4f(4, 4, 4, 4), true);
        image->set_fillCenter(c.fillCenter);
        for (int rebuild = 0; rebuild < 2; ++rebuild)
        {
            LogCapture log;
            const size_t vertices = Mesh(image).size();
            EXPECT_LE(vertices, 65000u) << c.fillCenter << " " << c.w;
            EXPECT_GT(vertices, 16u) << c.fillCenter << " " << c.w;
            EXPECT_EQ(log.Count("The tiled image Image would need more than 65000 vertices; its tiles are drawn larger to stay within them."),
                      1u);
        }
    }
}

TEST_F(ImageMeshTest, RadialFillsKeepTheWedgeTheirAmountSweeps)
{
    auto bounds = [](const std::vector<NorvaEngine::UIVertex>& mesh) {
        float maxX = 0, maxY = 0;
        for (const NorvaEngine::UIVertex& v : mesh)
        {
            maxX = std::max(maxX, v.position.x);
            maxY = std::max(maxY, v.position.y);
        }
        return Vector2{maxX, maxY};
    };
    UIImage* image = NewImage(NorvaUI::kImageFilled, 100, 100);
    for (int32_t method : {NorvaUI::kFillHorizontal, NorvaUI::kFillRadial90, NorvaUI::kFillRadial180, NorvaUI::kFillRadial360})
    {
        image->set_fillMethod(method);
        image->set_fillAmount(0.0005f);
        EXPECT_TRUE(Mesh(image).empty()) << method;
    }
    // A quarter of a full turn from the bottom, clockwise: the lower-left
    // quarter, whole.
    image->set_fillMethod(NorvaUI::kFillRadial360);
    image->set_fillAmount(0.25f);
    std::vector<NorvaEngine::UIVertex> mesh = Mesh(image);
    ASSERT_EQ(mesh.size(), 4u);
    EXPECT_EQ(bounds(mesh), (Vector2{50, 50}));
    // A whole quarter turn is the whole quad either way.
    image->set_fillMethod(NorvaUI::kFillRadial90);
    for (bool clockwise : {true, false})
    {
        image->set_fillClockwise(clockwise);
        image->set_fillAmount(1.0f);
        mesh = Mesh(image);
        ASSERT_EQ(mesh.size(), 4u);
        EXPECT_EQ(bounds(mesh), (Vector2{100, 100}));
    }
    // A quarter of a quarter turn clockwise from the left edge: the wedge up
    // to 41.4 % along the top edge (tan 22.5 degrees).
    image->set_fillClockwise(true);
    image->set_fillAmount(0.25f);
    mesh = Mesh(image);
    ASSERT_EQ(mesh.size(), 4u);
    EXPECT_NEAR(mesh[2].position.x, 41.42f, 0.01f);
    EXPECT_FLOAT_EQ(mesh[2].position.y, 100.0f);
    // The UVs are cut alike (the sprite spans 10 of the texture's 16 texels).
    EXPECT_NEAR(mesh[2].uv0.x, 0.4142f * 0.625f, 1e-4f);
    // The fourth corner folds onto the third: a triangle.
    EXPECT_EQ(mesh[3].position, mesh[2].position);
    // Half a turn from the bottom, clockwise, shows the left half.
    image->set_fillMethod(NorvaUI::kFillRadial180);
    image->set_fillAmount(0.5f);
    mesh = Mesh(image);
    float maxX = bounds(mesh).x;
    EXPECT_FLOAT_EQ(maxX, 50.0f);
}
} // namespace
