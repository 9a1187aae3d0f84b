// Rich-text tag scanning and markup parsing.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/text/RichText.h"

using namespace TextRendering;

namespace
{
// Runs the tag scanner and the markup parser on short texts and compares positions, flags and
// values with counts made by hand. U and Units turn literals into the 16-bit units the parser
// takes, and Parse returns the list of format changes, which is empty when markup is refused. The
// quad test also feeds its changes to ApplyFormatChange, to follow the format stack from opening
// to closing.
std::u16string U(const char* text)
{
    std::u16string out;
    // Going through uint8_t keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9,
    // not 0xFFE9.
    for (const char* c = text; *c != 0; ++c)
        out.push_back(char16_t(uint8_t(*c)));
    return out;
}

// The pointer borrows from the string and holds only while that string lives unchanged; the length
// has to be passed beside it.
const uint16_t* Units(const std::u16string& s)
{
    return reinterpret_cast<const uint16_t*>(s.data());
}

std::vector<FormatChange> Parse(const std::u16string& text)
{
    std::vector<FormatChange> changes;
    ParseRichText(Units(text), int(text.size()), changes);
    return changes;
}
} // namespace

TEST(RichText, TagScannerTable)
{
    struct Case
    {
        std::u16string text;
        int tag;
        bool closing;
        int position;
    };
    // On a match the position is that of the unit ending the name: '>' at 2 in <b>, '=' at 5 in
    // <size=12>, the space at 5 in the quad row. On a refusal it stays 0. A closing tag may not
    // carry a value, and a space is accepted after quad but not after size. The unit 0x0142 has
    // the low byte 0x42, a capital B, and is expected to scan as tag 0.
    const Case cases[] = {
        {U("<b>"), 0, false, 2},
        {U("<B>"), 0, false, 2},
        {U("</color>"), 2, true, 7},
        {U("</color=red>"), -1, false, 0},
        {U("<quad x=1>"), 5, false, 5},
        {U("<size x=1>"), -1, false, 0},
        {U("<bold>"), -1, false, 0},
        {U("<"), -1, false, 0},
        {U("<b"), -1, false, 0},
        {std::u16string{u'<', char16_t(0x0142), u'>'}, 0, false, 2},
        {U("<size=12>"), 3, false, 5},
    };
    for (const Case& c : cases)
    {
        int position = 0;
        bool closing = false;
        const int tag = ScanRichTextTag(Units(c.text), int(c.text.size()), position, closing);
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(c.tag, tag);
        EXPECT_EQ(c.position, position);
        if (tag >= 0)
            EXPECT_EQ(c.closing, closing);
    }
    const std::u16string width = U("width=0.5");
    int at = 0;
    // The result 8 names the attribute and the position moves to the '=' at 5. With one letter too
    // many the name is refused and the position stays.
    EXPECT_EQ(8, ScanRichTextAttribute(Units(width), int(width.size()), at));
    EXPECT_EQ(5, at);
    const std::u16string widthx = U("widthx=0.5");
    at = 0;
    EXPECT_EQ(-1, ScanRichTextAttribute(Units(widthx), int(widthx.size()), at));
    EXPECT_EQ(0, at);
}

TEST(RichText, WellNestedMarkupBecomesChanges)
{
    const std::vector<FormatChange> bold = Parse(U("<b>abcd</b>"));
    ASSERT_EQ(2u, bold.size());
    EXPECT_EQ(0, bold[0].start);
    EXPECT_EQ(3, bold[0].length);
    EXPECT_EQ(kRichBold, bold[0].flags);
    // The opening tag takes units 0 to 2 and the text 3 to 6, so the closing tag starts at 7.
    EXPECT_EQ(7, bold[1].start);
    EXPECT_EQ(4, bold[1].length);
    EXPECT_EQ(kRichBold | kRichClosing, bold[1].flags);

    const std::vector<FormatChange> named = Parse(U("<color=red>x</color>"));
    const std::vector<FormatChange> hex = Parse(U("<COLOR=#FF0000FF>x</COLOR>"));
    ASSERT_EQ(2u, named.size());
    ASSERT_EQ(2u, hex.size());
    EXPECT_EQ(255, named[0].color.r);
    EXPECT_EQ(0, named[0].color.g);
    EXPECT_EQ(named[0].color.r, hex[0].color.r);
    EXPECT_EQ(named[0].color.a, hex[0].color.a);

    const std::vector<FormatChange> quoted = Parse(U("<color='#00FF00'>x</color>"));
    ASSERT_EQ(2u, quoted.size());
    EXPECT_EQ(255, quoted[0].color.g);
    const std::vector<FormatChange> shortQuote = Parse(U("<color='r>x</color>"));
    ASSERT_EQ(2u, shortQuote.size());
    // Green tells the two apart: red would give 0 here, the white fallback gives 255.
    EXPECT_EQ(255, shortQuote[0].color.g);  // white

    const std::vector<FormatChange> size = Parse(U("<size>x</size>"));
    ASSERT_EQ(2u, size.size());
    EXPECT_EQ(0, size[0].size);
    const std::vector<FormatChange> huge = Parse(U("<size=99999999999999>x</size>"));
    ASSERT_EQ(2u, huge.size());
    // The number is held at the largest int32_t instead of wrapping round.
    EXPECT_EQ(INT32_MAX, huge[0].size);
}

TEST(RichText, IllNestedMarkupIsShownAsTyped)
{
    // Crossed tags, a tag left open, an unknown name and a closing tag without its opening: one
    // such error drops the changes of the whole text.
    for (const char* text : {"<b><i>x</b></i>", "<b>x", "<x>y</x>", "</b>"})
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Parse(U(text)).empty());
    }
}

TEST(RichText, QuadClosesItselfAndReadsItsAttributes)
{
    const std::vector<FormatChange> quad = Parse(U("<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>"));
    ASSERT_EQ(2u, quad.size());
    EXPECT_EQ(kRichQuad | kRichMaterial | kRichSize, quad[0].flags);
    EXPECT_EQ(1, quad[0].material);
    EXPECT_EQ(20, quad[0].size);
    EXPECT_FLOAT_EQ(0.5f, quad[0].quadX);
    EXPECT_FLOAT_EQ(0.5f, quad[0].quadWidth);
    EXPECT_FLOAT_EQ(1, quad[0].quadHeight);
    // The closing change is made up by the parser and covers no text, hence length 0. It repeats
    // the opening flags so that it can be matched with them.
    EXPECT_EQ(0, quad[1].length);
    EXPECT_EQ(quad[0].flags | kRichClosing, quad[1].flags);

    TextScratchVector<FormatEntry> stack{FormatEntry{0, ColorRGBA32(255, 255, 255, 255), 10, 0}};
    ApplyFormatChange(stack, quad[0]);
    EXPECT_EQ(20, stack.back().size);
    EXPECT_EQ(1, stack.back().material);
    ApplyFormatChange(stack, quad[1]);
    ASSERT_EQ(1u, stack.size());
    // The bottom entry is never popped.
    ApplyFormatChange(stack, quad[1]);
    EXPECT_EQ(1u, stack.size());

    // A quad that never reaches '>' runs to the end of the text.
    const std::vector<FormatChange> open = Parse(U("ab<quad x=1"));
    ASSERT_EQ(2u, open.size());
    EXPECT_EQ(2, open[0].start);
    // The text has 11 units and the quad starts at 2, which leaves 9.
    EXPECT_EQ(9, open[0].length);
}
