// The UI text's text setter, its stored settings read back in range, the
// anchor points and its pixels per unit off a canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Libraries/UI/Text.h"
#include "Libraries/UI/VertexHelper.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

using NorvaUI::FontData;
using NorvaUI::Text;
using NorvaUI::VertexHelper;

namespace
{
class TextTest : public UITest
{
protected:
    // Takes things down in the reverse order of need: the generators are disposed while the font
    // is still there, the font goes before the text module, and the base fixture comes last.
    void TearDown() override
    {
        for (Text* text : m_Texts)
        {
            text->get_cachedTextGenerator()->Dispose();
            text->get_cachedTextGeneratorForLayout()->Dispose();
        }
        m_Texts.clear();
        if (m_Mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(m_Mesh);
        m_Font.reset();
        // A module that existed before the test is left alone; only one made by NewText is
        // destroyed.
        if (m_MadeModule)
            TextRendering::DestroyTextRenderingModule();
        UITest::TearDown();
    }

    // A text of DejaVu Sans at 14 in a rectangle of the given size.
    Text* NewText(trx::String* content, float width, float height, int32_t overflow)
    {
        // The module has to exist before the font is made, so this check comes first. The font is
        // then shared by all texts of one test.
        if (GetITextRendering() == nullptr)
        {
            TextRendering::CreateTextRenderingModule();
            m_MadeModule = true;
        }
        if (m_Font == nullptr)
            m_Font = std::make_unique<TestFont>(16, false);
        auto* text = Add<Text>(NewGameObject("Label"));
        text->set_font(static_cast<NorvaEngine::Font*>(GetManagedWrapper(m_Font->font.get())));
        text->get_rectTransform()->set_sizeDelta(NorvaEngine::Vector2{width, height});
        // One value serves both directions. In the rows below, 0 keeps the text in its box and 1
        // lets it overflow.
        text->set_horizontalOverflow(overflow);
        text->set_verticalOverflow(overflow);
        text->set_text(content);
        m_Texts.push_back(text);
        return text;
    }

    // Replaces m_Mesh without destroying the old one, and TearDown sees only the last. A caller
    // that wants another mesh has to destroy the current one first.
    NorvaEngine::Mesh* NewMesh()
    {
        m_Mesh = trx::New<NorvaEngine::Mesh>();
        m_Mesh->Construct();
        return m_Mesh;
    }

    std::unique_ptr<TestFont> m_Font;
    bool m_MadeModule = false;
    std::vector<Text*> m_Texts;
    NorvaEngine::Mesh* m_Mesh = nullptr;
};

// Repeats whole words up to the given size and never cuts one. For 1 << 20 = 1,048,576 bytes that
// is 174,762 words, or 1,048,572 bytes.
std::string Words(size_t bytes)
{
    std::string words;
    words.reserve(bytes);
    while (words.size() + 6 <= bytes)
        words += "quick ";
    return words;
}

// Long texts draw what fits the mesh and cost what a layout can place: the
// text is cut to whole quads below the mesh's vertex limit, with one line
// saying so, and never raises the limit's error.
TEST_F(TextTest, ALongTextDrawsWhatTheMeshHolds)
{
    struct Row
    {
        const char* name;
        std::string content;
        float width, height;
        int32_t overflow;
        int32_t vertices; // -1: fewer than the limit, whatever the wrap leaves
    };
    // Each letter takes a quad of four vertices, so 16,300 letters would need 65,200. The text is
    // cut to 16,249 quads, which is 64,996 vertices.
    const Row rows[] = {
        {"16,300 letters on one line", std::string(16300, 'A'), 300, 200, 1, 16249 * 4},
        {"a megabyte of words in a box", Words(1 << 20), 300, 200, 0, -1},
        {"a megabyte of words overflowing", Words(1 << 20), 300, 200, 1, 16249 * 4},
    };
    for (const Row& row : rows)
    {
        // Made anew for each row, so the message counts below start at zero.
        LogCapture log;
        Text* text = NewText(trx::String::FromUtf8(row.content.c_str()), row.width, row.height, row.overflow);
        VertexHelper* vh = VertexHelper::New();
        text->OnPopulateMesh(vh);
        if (row.vertices >= 0)
            EXPECT_EQ(vh->get_currentVertCount(), row.vertices) << row.name;
        else
            EXPECT_GT(vh->get_currentVertCount(), 0) << row.name;
        EXPECT_LT(vh->get_currentVertCount(), VertexHelper::kMaxVertices) << row.name;
        EXPECT_NO_THROW(vh->FillMesh(NewMesh())) << row.name;
        EXPECT_LE(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u) << row.name;
        // Overflowing rows are certain to be cut and must log exactly once. The wrapped row may
        // fit after losing what falls outside the box, so for it the check above allows no message
        // or one.
        if (row.overflow == 1)
            EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u) << row.name;
        // The generator's lists hold one layout's worth, not the string's.
        EXPECT_LE(text->get_cachedTextGenerator()->m_Verts->_items->Length(), 4 * 16384) << row.name;
        // This measures the length of the backing array, not the number of entries in use, so it
        // also catches a list that reserved room for the whole megabyte.
        EXPECT_LE(text->get_cachedTextGenerator()->m_Characters->_items->Length(), 16384) << row.name;
        vh->Dispose();
        NorvaEngine::Object::DestroyImmediate(m_Mesh);
        // Cleared so that TearDown does not destroy the same mesh a second time.
        m_Mesh = nullptr;
    }
}

TEST_F(TextTest, RebuildsOfAChangingTextDrawEachTextThroughOneQuad)
{
    // A clock's label: new text every frame, the same geometry path.
    Text* text = NewText(trx::String::FromUtf8("0:01.25"), 300, 200, 1);
    VertexHelper* vh = VertexHelper::New();
    text->OnPopulateMesh(vh);
    const int32_t first = vh->get_currentVertCount();
    // The scratch quad is kept between rebuilds. Finding the same array after the second one shows
    // that no new array is made for each text.
    trx::Array<NorvaEngine::UIVertex>* quad = text->m_TempVerts;
    ASSERT_NE(quad, nullptr);
    text->set_text(trx::String::FromUtf8("0:01.2"));
    text->OnPopulateMesh(vh);
    EXPECT_EQ(quad, text->m_TempVerts);
    // The new text has one character less, hence one quad less. The helper is not cleared here, so
    // the count also shows that OnPopulateMesh replaces the old geometry instead of adding to it.
    EXPECT_EQ(vh->get_currentVertCount(), first - 4);
    vh->Dispose();
}

TEST_F(TextTest, AnEmptyTextStoresTheEmptyStringAndDirtiesOnlyTheVertices)
{
    auto* text = Add<Text>(NewGameObject("Label"));
    EXPECT_EQ(trx::ClassOf<Text>()->FullName(), "NorvaEngine.UI.Text");
    text->set_text(trx::String::FromUtf8("Play"));
    EXPECT_EQ(text->get_text()->ToUtf8(), "Play");
    // Null is stored as the empty string, so get_text can be used without a null check. Setting
    // null again leaves it empty.
    text->set_text(nullptr);
    EXPECT_EQ(text->get_text()->ToUtf8(), "");
    text->set_text(nullptr);
    EXPECT_EQ(text->get_text()->ToUtf8(), "");
    // Off a canvas one unit is one pixel.
    EXPECT_FLOAT_EQ(text->get_pixelsPerUnit(), 1.0f);
    EXPECT_EQ(text->get_fontSize(), 14);
    // This text was not made by NewText, so TearDown does not know it and its generators are
    // disposed here.
    text->get_cachedTextGenerator()->Dispose();
    text->get_cachedTextGeneratorForLayout()->Dispose();
}

TEST_F(TextTest, StoredSizesAreKeptInRange)
{
    FontData* data = FontData::get_defaultFontData();
    data->m_FontSize = 900;
    data->m_MinSize = -3;
    data->m_MaxSize = 5;
    // The size 900 is cut to 300 and the minimum -3 raised to 0. The maximum of 5 would lie below
    // the size, so it is raised to 300 as well.
    data->OnAfterDeserialize();
    EXPECT_EQ(data->m_FontSize, 300);
    EXPECT_EQ(data->m_MinSize, 0);
    EXPECT_EQ(data->m_MaxSize, 300);
    data->m_FontSize = 20;
    data->m_MinSize = 50;
    data->OnAfterDeserialize();
    // The minimum may not exceed the size, so 50 comes down to 20.
    EXPECT_EQ(data->m_MinSize, 20);
}

TEST(TextAnchorTest, EachAnchorHasItsPoint)
{
    // The anchors run row by row from the upper left. The column, anchor % 3, gives x as 0, 0.5 or
    // 1, and the row, anchor / 3, gives y as 1, 0.5 or 0. Anchor 5 is column 2 of row 1, so its
    // point is (1, 0.5).
    const float expected[9][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    for (int32_t anchor = 0; anchor < 9; ++anchor)
    {
        EXPECT_FLOAT_EQ(Text::GetTextAnchorPivot(anchor).x, expected[anchor][0]);
        EXPECT_FLOAT_EQ(Text::GetTextAnchorPivot(anchor).y, expected[anchor][1]);
    }
    // A number past the nine anchors still gives a point, with y at 0.
    EXPECT_FLOAT_EQ(Text::GetTextAnchorPivot(12).y, 0.0f);
}
} // namespace
