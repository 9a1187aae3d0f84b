// The raw image's quad with the UV rectangle it shows (mirrored when its
// width is negative), its native size and the writes that change nothing.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/UI/RawImage.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaEngine::Rect;
using NorvaUI::RawImage;

namespace
{
// Draws a raw image over a known texture and checks the mesh, size and dirty flags it yields. Each
// test starts from the same image, 100 x 50 with a 256 x 128 texture, and calls its methods
// directly instead of waiting for a frame. The texture belongs to the fixture, which destroys it
// before the base class tears down.
class RawImageTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_Texture = trx::New<NorvaEngine::Texture2D>();
        m_Texture->Construct(256, 128, NorvaEngine::Texture2D::kFormatARGB32, false);
        m_Image = Add<RawImage>(NewGameObject("Raw"));
        m_Image->set_texture(m_Texture);
        auto* rect = m_Image->get_rectTransform();
        // With the pivot at the lower left corner the local positions run from 0 to 100 and 0 to
        // 50.
        rect->set_pivot({0, 0});
        rect->set_sizeDelta({100, 50});
    }

    void TearDown() override
    {
        NorvaEngine::Object::DestroyImmediate(m_Texture);
        UITest::TearDown();
    }

    NorvaEngine::Texture2D* m_Texture = nullptr;
    RawImage* m_Image = nullptr;
};

struct UVCase
{
    Rect uvRect;
    // Expected u and v by vertex: lower left, upper left, upper right, lower right.
    float uvs[4][2];
};

TEST_F(RawImageTest, TheQuadShowsTheUVRectangle)
{
    // The right edge's u is x plus width, so x 1 and width -1 run from 1 down to 0.
    const UVCase cases[] = {
        {{0, 0, 1, 1}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {{0.5f, 0, 0.5f, 1}, {{0.5f, 0}, {0.5f, 1}, {1, 1}, {1, 0}}}, // the right half
        {{1, 0, -1, 1}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},             // mirrored
    };
    const float positions[4][2] = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
    NorvaUI::VertexHelper* vh = NorvaUI::VertexHelper::New();
    for (const UVCase& c : cases)
    {
        m_Image->set_uvRect(c.uvRect);
        // One helper serves all the cases, so a count of 4 also shows that filling replaces the
        // former quad.
        m_Image->OnPopulateMesh(vh);
        ASSERT_EQ(vh->get_currentVertCount(), 4);
        NorvaEngine::UIVertex vertex;
        for (int32_t i = 0; i < 4; ++i)
        {
            vh->PopulateUIVertex(vertex, i);
            EXPECT_FLOAT_EQ(vertex.position.x, positions[i][0]);
            EXPECT_FLOAT_EQ(vertex.position.y, positions[i][1]);
            EXPECT_FLOAT_EQ(vertex.uv0.x, c.uvs[i][0]) << c.uvRect.x << " vertex " << i;
            EXPECT_FLOAT_EQ(vertex.uv0.y, c.uvs[i][1]) << c.uvRect.x << " vertex " << i;
        }
        EXPECT_EQ(vh->get_currentIndexCount(), 6);
    }
    vh->Dispose();
}

TEST_F(RawImageTest, NativeSizeIsTheTexturePartShownAtOnePoint)
{
    // Half of 256 x 128 each way gives 128 x 64.
    m_Image->set_uvRect({0, 0, 0.5f, 0.5f});
    m_Image->SetNativeSize();
    auto* rect = m_Image->get_rectTransform();
    EXPECT_EQ(rect->get_sizeDelta(), (NorvaEngine::Vector2{128, 64}));
    EXPECT_EQ(rect->get_anchorMax(), rect->get_anchorMin());
    EXPECT_EQ(m_Image->get_mainTexture(), m_Texture);
}

TEST_F(RawImageTest, EqualWritesDirtyNothing)
{
    // The pass and the cleared flags remove what set-up dirtied, so a flag seen later comes from
    // the writes below.
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    m_Image->m_VertsDirty = false;
    m_Image->m_MaterialDirty = false;
    m_Image->set_texture(m_Texture);
    m_Image->set_uvRect({0, 0, 1, 1});
    EXPECT_FALSE(m_Image->m_VertsDirty);
    EXPECT_FALSE(m_Image->m_MaterialDirty);
    m_Image->set_uvRect({0, 0, 0.5f, 1});
    EXPECT_TRUE(m_Image->m_VertsDirty);
    EXPECT_FALSE(m_Image->m_MaterialDirty);
    m_Image->set_texture(nullptr);
    EXPECT_TRUE(m_Image->m_MaterialDirty);
}
} // namespace
