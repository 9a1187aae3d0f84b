// The dynamic font texture: packing, blocks, growth, the size limit and the
// width queries, over glyphs of known sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/ITextRendering.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/utility/UTF16String.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

using namespace TextRendering;

namespace
{
int s_GlyphWidth = 10;
int s_GlyphRows = 20;
std::vector<uint8_t> s_Pixels(4096 * 4, 255);

// Every character has one size; 'a', 'b' and 'c' advance 5, 6 and 7, '0' nothing.
bool FixedGlyph(uint32_t c, int, int, float, RenderedGlyph& out)
{
    out.width = s_GlyphWidth;
    out.rows = s_GlyphRows;
    out.pitch = s_GlyphWidth;
    out.pixels = s_Pixels.data();
    out.vert = Rectf(0, float(s_GlyphRows), float(s_GlyphWidth), -float(s_GlyphRows));
    out.advance = c == 'a' ? 5 : c == 'b' ? 6 : c == 'c' ? 7 : c == '0' ? 0 : 10;
    return true;
}

int s_Rebuilt = 0;
void CountRebuild(Font&)
{
    ++s_Rebuilt;
}

// Destroys the font it hears of, as a script's handler may.
void DestroyRebuiltFont(Font& font)
{
    ++s_Rebuilt;
    DestroyObjectChecked(&font);
}

struct GlyphSize
{
    GlyphSize(int w, int h)
    {
        s_GlyphWidth = w;
        s_GlyphRows = h;
    }
    ~GlyphSize()
    {
        s_GlyphWidth = 10;
        s_GlyphRows = 20;
    }
};
} // namespace

TEST(DynamicFontTexture, ResetMakesBlocksFromTheFontSize)
{
    ScopedGlyphSource source(&FixedGlyph);
    TestFont test(16, true);
    EXPECT_EQ(256u, test.impl().textureWidth);
    EXPECT_EQ(256u, test.impl().textureHeight);
    EXPECT_EQ(128u, test.impl().blockSize);
    EXPECT_EQ(256, test.texture->GetDataWidth());
    EXPECT_EQ(kTexFormatAlpha8, test.texture->GetTextureFormat());
}

TEST(DynamicFontTexture, GlyphCellsCarryPaddingAndLeaveTwoAnchors)
{
    ScopedGlyphSource source(&FixedGlyph);
    TestFont test(16, true);
    FontImpl& impl = test.impl();
    ASSERT_TRUE(impl.AddCharacterToTexture('A', 16, 0, 1.0f));
    ASSERT_EQ(1u, impl.packedRects.size());
    EXPECT_EQ(12, impl.packedRects[0].width);
    EXPECT_EQ(22, impl.packedRects[0].height);
    const CharacterInfo& record = impl.m_CharacterRects[0];
    EXPECT_FLOAT_EQ(0, record.uv.x);
    EXPECT_FLOAT_EQ(22.0f / 256, record.uv.y);
    EXPECT_FLOAT_EQ(12.0f / 256, record.uv.width);
    EXPECT_FLOAT_EQ(-22.0f / 256, record.uv.height);
    EXPECT_FALSE(record.flipped);
    ASSERT_EQ(2u, impl.packAnchors.size());
    EXPECT_EQ(1u, impl.packAnchors.count(PackAnchor{12, 0}));
    EXPECT_EQ(1u, impl.packAnchors.count(PackAnchor{0, 22}));

    GlyphSize wide(20, 10);
    ASSERT_TRUE(impl.AddCharacterToTexture('B', 16, 0, 1.0f));
    const CharacterInfo& flipped = impl.m_CharacterRects[1];
    EXPECT_TRUE(flipped.flipped);
    EXPECT_FLOAT_EQ(22, flipped.vert.width);
    EXPECT_FLOAT_EQ(-12, flipped.vert.height);
    EXPECT_EQ(12, impl.packedRects[1].width);
    EXPECT_EQ(22, impl.packedRects[1].height);
}

TEST(DynamicFontTexture, FullTextureGrowsIsRefilledAndNotifiesOnce)
{
    ScopedGlyphSource source(&FixedGlyph);
    SetTextureRebuiltListener(&CountRebuild);
    s_Rebuilt = 0;
    TestFont test(16, true);
    s_Rebuilt = 0;
    GlyphSize big(60, 60);
    std::vector<uint16_t> text;
    for (uint16_t c = 'A'; c < 'A' + 40; ++c)
        text.push_back(c);
    EXPECT_TRUE(test.impl().CacheFontForText(text.data(), int(text.size()), 16, 0, nullptr, 1.0f));
    SetTextureRebuiltListener(nullptr);
    EXPECT_GT(uint64_t(test.impl().textureWidth) * test.impl().textureHeight, 256u * 256u);
    EXPECT_EQ(int(test.impl().textureWidth), test.texture->GetDataWidth());
    EXPECT_EQ(1, s_Rebuilt);
    for (uint16_t c : text)
        EXPECT_TRUE(test.impl().MarkCharacterUsed(c, 16, 0)) << c;
}

TEST(DynamicFontTexture, TextBeyondTheSizeLimitIsRefusedAndTheFontKeepsDrawing)
{
    ScopedGlyphSource source(&FixedGlyph);
    TestFont test(16, true);
    // A glyph larger than any block the font's size asks for: the texture
    // grows once per failure up to the limit, and then gives up.
    GlyphSize huge(300, 300);
    const uint16_t text[] = {'A'};
    LogCapture log;
    EXPECT_FALSE(test.impl().CacheFontForText(text, 1, 16, 0, nullptr, 1.0f));
    EXPECT_EQ(1u, log.Count("Failed to update dynamic font (TestFont) texture; all the needed characters do not fit onto a single texture (max size "
                            "4096). Try using less text or a smaller font size."));
    EXPECT_EQ(4096u, test.impl().textureWidth);
    EXPECT_EQ(4096u, test.impl().textureHeight);
    // The texture was made at the limit on the way: other text still lands
    // in it, inside its real size.
    ASSERT_EQ(4096, test.texture->GetDataWidth());
    ASSERT_EQ(4096, test.texture->GetDataHeight());
    GlyphSize small(4, 4);
    const uint16_t other[] = {'B', 'C'};
    EXPECT_TRUE(test.impl().CacheFontForText(other, 2, 16, 0, nullptr, 1.0f));
    for (uint16_t c : other)
        EXPECT_TRUE(test.impl().MarkCharacterUsed(c, 16, 0)) << c;
    for (const CharacterInfo& record : test.impl().m_CharacterRects)
    {
        EXPECT_GE(record.uv.x, 0.0f);
        EXPECT_LE(record.uv.x + record.uv.width, 1.0f);
        EXPECT_LE(record.uv.y, 1.0f);
        EXPECT_GE(record.uv.y + record.uv.height, 0.0f);
    }
    // Asked again in the same frame, the text fails without emptying the
    // texture again.
    GlyphSize again(300, 300);
    EXPECT_FALSE(test.impl().CacheFontForText(text, 1, 16, 0, nullptr, 1.0f));
    EXPECT_EQ(1u, log.Count("Failed to update dynamic font (TestFont) texture"));
    for (uint16_t c : other)
        EXPECT_TRUE(test.impl().MarkCharacterUsed(c, 16, 0)) << c;
}

TEST(DynamicFontTexture, CharacterIndexAtWidth)
{
    ScopedGlyphSource source(&FixedGlyph);
    TestFont test(16, true);
    const uint16_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(1, test.impl().GetCharacterIndexAtWidth(abc, 3, 16, 0, 10));
    EXPECT_EQ(3, test.impl().GetCharacterIndexAtWidth(abc, 3, 16, 0, 18));
    const uint16_t zero[] = {'a', '0'};
    EXPECT_EQ(-1, test.impl().GetCharacterIndexAtWidth(zero, 2, 16, 0, 100));
}

TEST(DynamicFontTexture, RealGlyphsArePackedFromDejaVu)
{
    TestFont test(16, false);
    const uint16_t text[] = {'N', 'o', 'r', 'v', 'a'};
    EXPECT_TRUE(test.impl().CacheFontForText(text, 5, 0, 0, nullptr, 1.0f));
    EXPECT_EQ(5u, test.impl().m_CharacterRects.size());
    for (uint16_t c : text)
        EXPECT_GT(test.impl().GetCharacterAdvance(c, 0, 0), 0) << c;
}

TEST(DynamicFontTexture, GrowthForASparseTextureStopsAtTheLimitAndTheTextFits)
{
    ScopedGlyphSource source(&FixedGlyph);
    TestFont test(16, true);
    // One tiny record makes the texture look almost empty, so the estimate
    // of what the text needs runs far past what any texture can hold; the
    // glyphs themselves fit the largest texture.
    test.impl().AddCharacterRecord(Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), 'z', false, 1, 0, 1, 1.0f);
    GlyphSize huge(300, 300);
    std::vector<uint16_t> text;
    for (uint16_t c = 'A'; c < 'A' + 40; ++c)
        text.push_back(c);
    LogCapture log;
    EXPECT_TRUE(test.impl().CacheFontForText(text.data(), int(text.size()), 500, 0, nullptr, 1.0f));
    EXPECT_EQ(0u, log.Count("Failed to update dynamic font"));
    EXPECT_LE(test.impl().textureWidth, 4096u);
    EXPECT_LE(test.impl().textureHeight, 4096u);
    EXPECT_EQ(int(test.impl().textureWidth), test.texture->GetDataWidth());
    EXPECT_EQ(int(test.impl().textureHeight), test.texture->GetDataHeight());
    for (uint16_t c : text)
        EXPECT_TRUE(test.impl().MarkCharacterUsed(c, 500, 0)) << c;
}

namespace
{
// Glyphs as large as their size, as real faces draw them.
bool SizedGlyph(uint32_t, int size, int, float scale, RenderedGlyph& out)
{
    const int side = std::clamp(int(float(size) * scale * 0.8f), 1, 400);
    static std::vector<uint8_t> pixels(400 * 400, 255);
    out.width = side;
    out.rows = side;
    out.pitch = side;
    out.pixels = pixels.data();
    out.vert = Rectf(0, float(side), float(side), -float(side));
    out.advance = float(side);
    return true;
}
} // namespace

TEST(DynamicFontTexture, OneLargeGlyphInAFreshFontLeavesRoomForEveryOtherText)
{
    ScopedGlyphSource source(&SizedGlyph);
    TestFont test(16, true);
    LogCapture log;
    const uint16_t space[] = {' '};
    ASSERT_TRUE(test.impl().CacheFontForText(space, 1, 16, 0, nullptr, 1.0f));
    const uint16_t big[] = {'B'};
    EXPECT_TRUE(test.impl().CacheFontForText(big, 1, 250, 0, nullptr, 1.0f));
    const std::string hello = "Hello world, quick fox";
    const std::vector<uint16_t> small(hello.begin(), hello.end());
    EXPECT_TRUE(test.impl().CacheFontForText(small.data(), int(small.size()), 16, 0, nullptr, 1.0f));
    EXPECT_EQ(0u, log.Count("Failed to update dynamic font"));
    for (uint16_t c : small)
        if (c != ' ')
            EXPECT_TRUE(test.impl().MarkCharacterUsed(c, 16, 0)) << c;
    EXPECT_TRUE(test.impl().MarkCharacterUsed('B', 250, 0));
    EXPECT_EQ(int(test.impl().textureWidth), test.texture->GetDataWidth());
}

TEST(DynamicFontTexture, TheModuleIsPublishedAndWithdrawn)
{
    ASSERT_EQ(nullptr, GetITextRendering());
    CreateTextRenderingModule();
    ASSERT_NE(nullptr, GetITextRendering());
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks().slots[107]);
    {
        // Generators asked for through the interface are flushed when a scene load finishes.
        ScopedGlyphSource source(&FixedGlyph);
        TestFont test(16, true);
        TextMeshGenerator::Flush();
        ASSERT_NE(nullptr, GetITextRendering()->GetGenerator(UTF16String("Norva"), test.font.get(), 0, 0, true, false,
                                                             ColorRGBA32(255, 255, 255, 255), 0, 0, 4, 1, 1, 0));
        EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount());
        GetGlobalCallbacks().sceneLoadFinished.Invoke();
        EXPECT_EQ(0u, TextMeshGenerator::GetCachedCount());
        const uint16_t abc[] = {'a', 'b', 'c'};
        EXPECT_EQ(1, GetITextRendering()->GetCharacterIndexAtWidth(*test.font, abc, 3, 16, 0, 10));
    }
    DestroyTextRenderingModule();
    EXPECT_EQ(nullptr, GetITextRendering());
    SetPlayerLoopSlot(107, nullptr);
}

TEST(DynamicFontTexture, CellsLargerThanEveryBlockFillTheTextureAtOnce)
{
    ScopedGlyphSource source(&FixedGlyph);
    // A font of size 0 makes blocks of one pixel, which no padded cell fits:
    // growth runs to the limit without walking millions of blocks.
    TestFont test(0, true);
    EXPECT_EQ(1u, test.impl().blockSize);
    const uint16_t text[] = {'a', 'b'};
    LogCapture log;
    EXPECT_FALSE(test.impl().CacheFontForText(text, 2, 0, 0, nullptr, 1.0f));
    EXPECT_TRUE(log.Contains("Failed to update dynamic font (TestFont) texture"));
}

// A font whose texture is rebuilt while a text is laid out over it hears of
// it only once the layout is over: a handler that destroys the font then
// leaves the layout nothing dangling to read, and the cached layout is
// dropped with the font's glyphs at the next flush.
TEST(DynamicFontTexture, AFontDestroyedByItsRebuildNoticeIsNotReadByTheLayoutThatRebuiltIt)
{
    ScopedGlyphSource source(&FixedGlyph);
    TestFont test(16, true);
    const InstanceID id = test.font->GetInstanceID();
    GlyphSize big(60, 60);
    std::string letters;
    for (char c = 'A'; c < 'A' + 40; ++c)
        letters.push_back(c);
    const UTF16String text(letters.c_str());
    SetTextureRebuiltListener(&DestroyRebuiltFont);
    s_Rebuilt = 0;
    TextMeshGenerator* generator =
        TextMeshGenerator::Get(text, test.font.get(), 0, 0, false, false, ColorRGBA32(255, 255, 255, 255), 0, 0, 4, 1, 1, 0);
    SetTextureRebuiltListener(nullptr);
    EXPECT_NE(nullptr, generator);
    EXPECT_EQ(1, s_Rebuilt);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
    TextMeshGenerator::Flush();
}
