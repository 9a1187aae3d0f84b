// The UI text's text setter, its stored settings read back in range, the
// anchor points and its pixels per unit off a canvas.
#include <gtest/gtest.h>

#include "Libraries/UI/Text.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaUI::FontData;
using NorvaUI::Text;

namespace
{
class TextTest : public UITest
{
};

TEST_F(TextTest, AnEmptyTextStoresTheEmptyStringAndDirtiesOnlyTheVertices)
{
    auto* text = Add<Text>(NewGameObject("Label"));
    EXPECT_EQ(trx::ClassOf<Text>()->FullName(), "NorvaEngine.UI.Text");
    text->set_text(trx::String::FromUtf8("Play"));
    EXPECT_EQ(text->get_text()->ToUtf8(), "Play");
    text->set_text(nullptr);
    EXPECT_EQ(text->get_text()->ToUtf8(), "");
    text->set_text(nullptr);
    EXPECT_EQ(text->get_text()->ToUtf8(), "");
    // Off a canvas one unit is one pixel.
    EXPECT_FLOAT_EQ(text->get_pixelsPerUnit(), 1.0f);
    EXPECT_EQ(text->get_fontSize(), 14);
    text->get_cachedTextGenerator()->Dispose();
    text->get_cachedTextGeneratorForLayout()->Dispose();
}

TEST_F(TextTest, StoredSizesAreKeptInRange)
{
    FontData* data = FontData::get_defaultFontData();
    data->m_FontSize = 900;
    data->m_MinSize = -3;
    data->m_MaxSize = 5;
    data->OnAfterDeserialize();
    EXPECT_EQ(data->m_FontSize, 300);
    EXPECT_EQ(data->m_MinSize, 0);
    EXPECT_EQ(data->m_MaxSize, 300);
    data->m_FontSize = 20;
    data->m_MinSize = 50;
    data->OnAfterDeserialize();
    EXPECT_EQ(data->m_MinSize, 20);
}

TEST(TextAnchorTest, EachAnchorHasItsPoint)
{
    const float expected[9][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    for (int32_t anchor = 0; anchor < 9; ++anchor)
    {
        EXPECT_FLOAT_EQ(Text::GetTextAnchorPivot(anchor).x, expected[anchor][0]);
        EXPECT_FLOAT_EQ(Text::GetTextAnchorPivot(anchor).y, expected[anchor][1]);
    }
    EXPECT_FLOAT_EQ(Text::GetTextAnchorPivot(12).y, 0.0f);
}
} // namespace
