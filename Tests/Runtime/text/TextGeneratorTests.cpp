// The text generator over glyphs of known sizes: a glyph of size s is 0.8 s
// wide and s tall, one point right of the pen, and advances s; a space
// advances s / 2. The font has ascent 10, descent -2 and line spacing 14 at
// size 10, and keeps one pixel of padding around each glyph (so a size-10
// quad spans 0 to 10 across and 11 above to 1 below the baseline).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/text/TextGenerator.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

using namespace TextRendering;

namespace
{
// Lays out short texts with glyphs of simple sizes, so that cursors, quads and line breaks can be
// worked out by hand. Most tests go through Layout, which owns the font, the vertices and the
// TextLayout and runs preparation before generation; the later ones call PopulateText, which takes
// 8-bit text and gives a PopulateResult with y pointing up. GeneratorSizedGlyph supplies the
// glyphs and notes the last style and the largest size asked of it. Those notes are shared by the
// tests, so a test that reads one resets it first.
std::vector<uint8_t> s_GeneratorPixels(1024 * 1024, 255);
int s_LastStyle = -1;
int s_LargestSize = 0;

bool GeneratorSizedGlyph(uint32_t c, int size, int style, float, RenderedGlyph& out)
{
    s_LargestSize = std::max(s_LargestSize, size);
    if (c != ' ')
        s_LastStyle = style;
    if (c == ' ')
    {
        out.advance = float(size) / 2;
        return true;
    }
    // Rounded to whole pixels: size 10 gives 8, size 12 gives 9.6 and so 10.
    const int w = int(std::lround(size * 0.8));
    out.width = w;
    out.rows = size;
    out.pitch = w;
    // The glyphs share one buffer of full-coverage pixels. A glyph of size 500 reads 400 x 500 =
    // 200,000 bytes of its 1,048,576.
    out.pixels = s_GeneratorPixels.data();
    out.vert = Rectf(1, float(size), float(w), -float(size));
    out.advance = float(size);
    return true;
}

// Members are destroyed in reverse order, and the order here matters: the layout goes before the
// vertices it writes to and the font, and the glyph source is in place before the font is made and
// outlasts it.
struct Layout
{
    ScopedGlyphSource source{&GeneratorSizedGlyph};
    TestFont test{10, true};
    std::vector<UIVertex> vertices;
    std::unique_ptr<TextLayout> layout;
    bool fitted = false;

    void Run(const std::u16string& text, TextLayoutSettings settings = TextLayoutSettings())
    {
        // The text is borrowed. For a literal argument the string is a temporary, so this pointer
        // is good only until the statement calling Run ends.
        settings.text = reinterpret_cast<const uint16_t*>(text.data());
        settings.length = int(text.size());
        settings.font = test.font.get();
        // Four vertices for each unit of text and four more for the end position, which even an
        // empty text has. Each Run overwrites the quads of the one before.
        vertices.assign(4 * text.size() + 4, UIVertex());
        layout = std::make_unique<TextLayout>(settings, vertices.data(), vertices.size());
        layout->PrepareLayout();
        fitted = layout->GenerateLayout();
    }
    const Vector2f& Cursor(int i) const { return layout->GetCursorPositions()[i]; }
};
} // namespace

TEST(TextGenerator, EmptyTextIsOneLineBreak)
{
    Layout run;
    run.Run(u"");
    EXPECT_TRUE(run.fitted);
    EXPECT_EQ(1u, run.layout->GetCursorPositions().size());
    EXPECT_EQ(1u, run.layout->GetLines().size());
    EXPECT_EQ(4u, run.layout->GetVertexCount());
    // The end position has a quad as well, collapsed to a single point so that it draws nothing.
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(run.vertices[0].position, run.vertices[k].position);
    EXPECT_EQ(0, run.vertices[0].position.x);
}

TEST(TextGenerator, GlyphQuadsAndLinesGoldenTable)
{
    Layout run;
    run.Run(u"AB\nC");
    // Line one's baseline is at the ascent; line two's one line advance lower:
    // 14 - (10 - -2) + (10 - -2) = 14.
    struct Row
    {
        int character;
        float cursorX, cursorY, advance, quadLeft, quadTop, quadRight, quadBottom;
    };
    // For B the pen is at 10: the quad starts at 10 + 1 - 1 = 10 and ends at 10 + 1 + 8 + 1 = 20.
    // Its top is 10 - 10 - 1 = -1 and its bottom 10 + 1 = 11. Index 2, the line break, has no row
    // but still takes a slot.
    const Row rows[] = {
        {0, 0, 0, 10, 0, -1, 10, 11},
        {1, 10, 0, 10, 10, -1, 20, 11},
        {3, 0, 14, 10, 0, 13, 10, 25},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.character);
        EXPECT_FLOAT_EQ(row.cursorX, run.Cursor(row.character).x);
        EXPECT_FLOAT_EQ(row.cursorY, run.Cursor(row.character).y);
        EXPECT_FLOAT_EQ(row.advance, run.layout->GetAdvances()[row.character]);
        const UIVertex* quad = &run.vertices[size_t(row.character) * 4];
        EXPECT_FLOAT_EQ(row.quadLeft, quad[0].position.x);
        EXPECT_FLOAT_EQ(row.quadTop, quad[0].position.y);
        EXPECT_FLOAT_EQ(row.quadRight, quad[2].position.x);
        EXPECT_FLOAT_EQ(row.quadBottom, quad[2].position.y);
    }
    ASSERT_EQ(2u, run.layout->GetLines().size());
    EXPECT_EQ(3, run.layout->GetLines()[1].startCharIdx);
    EXPECT_EQ(14, run.layout->GetLines()[1].height);
    EXPECT_FLOAT_EQ(14, run.layout->GetLines()[1].topY);
    // Three glyphs, two triangles each.
    EXPECT_EQ(18u, run.layout->GetTriangles(0).size());
    EXPECT_EQ(20u, run.layout->GetVertexCount());
    const Rectf bounds = run.layout->ComputeTextBounds();
    EXPECT_FLOAT_EQ(0, bounds.y);
    // The second line starts at 14 and is ascent plus descent, 12, tall: 14 + 12 = 26. The width
    // is the two advances of the first line.
    EXPECT_FLOAT_EQ(26, bounds.height);
    EXPECT_FLOAT_EQ(20, bounds.width);
}

TEST(TextGenerator, AlignmentPutsLineEdgesAtZero)
{
    for (int alignment : {0, 1, 2})
    {
        Layout run;
        TextLayoutSettings settings;
        settings.alignment = alignment;
        run.Run(u"A  B", settings);
        SCOPED_TRACE(alignment);
        const float left = run.Cursor(0).x;
        const float right = run.Cursor(3).x + run.layout->GetAdvances()[3];
        // Two glyphs of 10 and two spaces of 5. Zero is the left edge, the middle or the right
        // edge of the line, so a centred line runs from -15 to 15.
        EXPECT_FLOAT_EQ(30, right - left);
        EXPECT_FLOAT_EQ(alignment == 0 ? 0 : alignment == 1 ? -15 : -30, left);
    }
}

TEST(TextGenerator, WordsWrapAndOverlongWordsBreak)
{
    Layout run;
    TextLayoutSettings settings;
    settings.maxWidth = 25;
    run.Run(u"AA AA", settings);
    EXPECT_TRUE(run.fitted);
    ASSERT_EQ(2u, run.layout->GetLines().size());
    // "AA " takes 10 + 10 + 5 = 25 and just fits. The space stays on the first line, so the second
    // begins at index 3.
    EXPECT_EQ(3, run.layout->GetLines()[1].startCharIdx);
    EXPECT_FLOAT_EQ(0, run.Cursor(3).x);
    EXPECT_FLOAT_EQ(14, run.Cursor(3).y);
    EXPECT_FLOAT_EQ(10, run.vertices[4 * 4].position.x);

    run.Run(u"AAAA", settings);
    // The third glyph would reach 30. With no space to break at, the word itself is split, and the
    // layout reports that as not fitting.
    EXPECT_FALSE(run.fitted);
    ASSERT_EQ(2u, run.layout->GetLines().size());
    EXPECT_EQ(2, run.layout->GetLines()[1].startCharIdx);
}

TEST(TextGenerator, TabsMoveToTheNextStopEvenFromOne)
{
    Layout run;
    run.Run(u"AA\tA");
    // Tab stops every 4 spaces of 5 points: from 20 the tab goes on to 40.
    EXPECT_FLOAT_EQ(40, run.Cursor(3).x);
    // The tab's own advance covers the gap from 20 to 40. Position 20 is itself a stop, and a tab
    // there must still move on.
    EXPECT_FLOAT_EQ(20, run.layout->GetAdvances()[2]);

    // A tab size of 0 still moves on by whole points.
    TextLayoutSettings settings;
    settings.tabSize = 0;
    run.Run(u"A\tA", settings);
    EXPECT_TRUE(std::isfinite(run.Cursor(2).x));
    // Stops zero points apart cannot be divided by, so the pen moves one point instead, from 10 to
    // 11.
    EXPECT_FLOAT_EQ(11, run.Cursor(2).x);
}

TEST(TextGenerator, KerningShiftsThePairAcrossSpaces)
{
    Layout run;
    run.test.impl().m_KerningValues[KerningKey{'A', 'V'}] = -2;
    run.Run(u"AV");
    // Without kerning the quad of V would start at 10 + 1 - 1 = 10; the pair moves it to 8. The
    // value stays in the font for the second run, where V would start at 15.
    EXPECT_FLOAT_EQ(8, run.vertices[4].position.x);
    run.Run(u"A V");
    EXPECT_FLOAT_EQ(15 - 2, run.vertices[8].position.x);
}

TEST(TextGenerator, MarkupCharactersTakeNoSpaceAndStyleTheirText)
{
    Layout run;
    TextLayoutSettings settings;
    settings.richText = true;
    s_LastStyle = -1;
    run.Run(u"<b>AB</b>", settings);
    const auto& advances = run.layout->GetAdvances();
    ASSERT_EQ(10u, advances.size());
    for (int i : {0, 1, 2, 5, 6, 7, 8})
        EXPECT_FLOAT_EQ(0, advances[i]) << i;
    EXPECT_FLOAT_EQ(10, advances[3]);
    EXPECT_FLOAT_EQ(0, run.Cursor(3).x);
    // Style 1 reached the glyph source, so the bold tag changed the glyphs asked for and not just
    // the spacing.
    EXPECT_EQ(1, s_LastStyle);
    EXPECT_EQ(12u, run.layout->GetTriangles(0).size());

    run.Run(u"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>", settings);
    EXPECT_EQ(2, run.layout->GetMaterialCount());
    ASSERT_EQ(6u, run.layout->GetTriangles(1).size());
    const UIVertex* quad = run.vertices.data();
    // Half of size 20 across and the whole of it down. The corners run round the quad, so 1 shares
    // the top edge with 0, and 3 the left edge.
    EXPECT_FLOAT_EQ(10, quad[1].position.x - quad[0].position.x);
    EXPECT_FLOAT_EQ(20, quad[3].position.y - quad[0].position.y);

    LogCapture log;
    run.Run(u"<material=9>A</material>", settings);
    EXPECT_TRUE(log.Contains("Only 8 materials are allowed per TextMesh."));
    // The index 9 is past the eight materials: the tag is reported and the text falls back to the
    // one existing material.
    EXPECT_EQ(1, run.layout->GetMaterialCount());
}

TEST(TextGenerator, LinesBelowTheHeightLimitAreCut)
{
    const std::u16string quad = u"<quad size=10 width=1 height=1>";
    std::u16string quads;
    for (int k = 0; k < 6; ++k)
        quads += quad;
    struct Row
    {
        const char* name;
        std::u16string text;
        float maxWidth, maxHeight;
        bool richText, keep;
        size_t lines, characters;
    };
    // Glyphs and quads alike: the third of a line of 25 wraps onto a line
    // below the limit, and everything from the wrapped one on is cut.
    const Row rows[] = {
        {"line breaks", u"A\nB\nC", 0, 20, false, false, 1, 2},
        {"line breaks kept", u"A\nB\nC", 0, 20, false, true, 3, 6},
        {"wrapped glyphs", u"AAAAAA", 25, 14, false, false, 1, 2},
        {"wrapped quads", quads, 25, 14, true, false, 1, 2 * quad.size()},
    };
    for (const Row& row : rows)
    {
        Layout run;
        TextLayoutSettings settings;
        settings.maxWidth = row.maxWidth;
        settings.maxHeight = row.maxHeight;
        settings.richText = row.richText;
        settings.keepOverflowingLines = row.keep;
        run.Run(row.text, settings);
        EXPECT_FALSE(run.fitted) << row.name;
        EXPECT_EQ(row.lines, run.layout->GetLines().size()) << row.name;
        EXPECT_EQ(row.characters, run.layout->GetCursorPositions().size()) << row.name;
        EXPECT_EQ(row.characters, run.layout->GetAdvances().size()) << row.name;
        // After a cut the end position has vertices but no cursor entry, hence the added one. Kept
        // text already counts it among its 6 characters, so the sum would not hold there.
        if (!row.keep)
            EXPECT_EQ(4 * (row.characters + 1), run.layout->GetVertexCount()) << row.name;
    }
}

TEST(TextGenerator, OverlongTextIsCutAtTheIndexLimit)
{
    Layout run;
    LogCapture log;
    run.Run(std::u16string(16383, u'A'));
    EXPECT_TRUE(log.Contains("String too long for TextMeshGenerator. Cutting off characters."));
    // The end position needs a quad too: 4 * (16382 + 1) = 65532 stays below 65536, while one more
    // character would reach it.
    EXPECT_EQ(16382, run.layout->GetCharacterLimit());
    EXPECT_LT(run.layout->GetVertexCount(), 65536u);
}

TEST(TextGenerator, AnchorOffsetsPlaceTheBlock)
{
    const Rectf bounds(0, 0, 40, 20);
    const Vector2f extents(100, 50), pivot(0, 1);
    struct Row
    {
        int anchor;
        float x, y;
    };
    // Anchors count along rows of three. For 4 the block is centred in height, (50 - 20) / 2 = 15,
    // and for 8 it sits at 50 - 20 = 30. The width 40 is not subtracted from x, because aligned
    // lines already lie around or left of zero. The 9 is out of range and acts as 0.
    const Row rows[] = {{0, 0, 0}, {4, 50, 15}, {8, 100, 30}, {9, 0, 0}};
    for (const Row& row : rows)
    {
        const Vector3f offset = ComputeAnchorOffset(extents, bounds, row.anchor, pivot, true);
        EXPECT_FLOAT_EQ(row.x, offset.x) << row.anchor;
        EXPECT_FLOAT_EQ(row.y, offset.y) << row.anchor;
    }
}

TEST(TextGenerator, PopulateFitsTheBestSizeAndFlipsToOutputSpace)
{
    ScopedGlyphSource source(&GeneratorSizedGlyph);
    TestFont test(10, true);
    PopulateSettings settings;
    settings.font = test.font.get();
    settings.bestFit = true;
    settings.bestFitMinSize = 10;
    settings.bestFitMaxSize = 40;
    settings.fontSize = 40;
    settings.extents = Vector2f(100, 1000);
    settings.pivot = Vector2f(0, 1);
    PopulateResult result;
    PopulateText(result, "AAAA", 4, settings);
    EXPECT_TRUE(result.valid);
    // Four glyphs of size 25 fill the width of 100 exactly; at 26 they would need 104 and the word
    // would have to break.
    EXPECT_EQ(25, result.fontSizeUsed);

    PopulateSettings two;
    two.font = test.font.get();
    two.fontSize = 10;
    two.extents = Vector2f(100, 100);
    two.pivot = Vector2f(0, 1);
    PopulateText(result, "AB", 2, two);
    EXPECT_EQ(3u, result.characters.size());
    EXPECT_EQ(12u, result.vertices.size());
    EXPECT_EQ(1u, result.lines.size());
    // y up: the line's top sits at the rectangle's top, glyphs below it.
    EXPECT_FLOAT_EQ(0, result.lines[0].topY);
    EXPECT_LT(result.vertices[2].position.y, result.vertices[0].position.y);

    PopulateSettings none;
    PopulateText(result, "AB", 2, none);
    EXPECT_EQ(4u, result.error);
    // The result was valid after the calls above, so a failing call must clear the flag and not
    // leave the old state standing.
    EXPECT_FALSE(result.valid);
}

TEST(TextGenerator, HugeAndZeroSizesAndMegabyteTextsStayBounded)
{
    ScopedGlyphSource source(&GeneratorSizedGlyph);
    TestFont test(10, true);
    s_LargestSize = 0;
    // A megabyte of text with markup: laid out up to the index limit only.
    std::string text;
    while (text.size() < (1u << 20))
        text += "<size=99999999>AB</size> <b>word</b>\t";
    PopulateSettings settings;
    settings.font = test.font.get();
    settings.fontSize = 2000000000;
    settings.extents = Vector2f(1e6f, 1e6f);
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    PopulateResult result;
    LogCapture log;
    PopulateText(result, text.data(), text.size(), settings);
    EXPECT_TRUE(result.valid);
    EXPECT_TRUE(log.Contains("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_LE(result.vertices.size(), 65536u);
    EXPECT_LE(result.characters.size(), 16383u);
    // The limit holds for the font size in the settings as well as for the size in the markup.
    EXPECT_LE(s_LargestSize, 500);
    EXPECT_LE(uint32_t(test.texture->GetDataWidth()), 4096u);
    for (const UIVertex& v : result.vertices)
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));

    // Size 0 is the font's own; a negative size as well.
    for (int size : {0, -5})
    {
        settings.fontSize = size;
        PopulateText(result, "A", 1, settings);
        EXPECT_TRUE(result.valid);
        ASSERT_GE(result.characters.size(), 2u);
        EXPECT_FLOAT_EQ(10, result.characters[0].charWidth) << size;
    }
}
