// Colour texts of paint values: rgb(...), hexadecimal forms and keywords.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGColorNames.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;

namespace
{
// Checks the parsers of colour text against channels written on the 0 to 255 scale, which this
// helper divides by 255 before it compares. Channels are not limited to that range, so expected
// values above 255 or below 0 are legitimate. Each test pairs the question whether a text has a
// given form with the parsing itself, because a text can pass the first and still give black.
void ExpectColor(NorvaEngine::Color c, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.r, r / 255.0f);
    EXPECT_FLOAT_EQ(c.g, g / 255.0f);
    EXPECT_FLOAT_EQ(c.b, b / 255.0f);
    EXPECT_EQ(c.a, 1.0f);
}

struct RgbCase
{
    std::u16string_view text;
    float r, g, b;
};

TEST(SVGColorNames, ParsesRgbNotation)
{
    // Percentages scale by 2.56, so 100% is 256. Halves round to the even number: 12.5 gives 12
    // and 13.5 gives 14. A missing or unreadable part is 0, a trailing minus negates, and a fourth
    // part is ignored. 1e30 stops at the largest int, but 1e39 is beyond a float and gives 0.
    const RgbCase cases[] = {
        {u"rgb(255, 0, 0)", 255, 0, 0},
        {u"rgb(100%, 50%, 0%)", 256, 128, 0},
        {u"rgb(12.5, 13.5, 0)", 12, 14, 0},
        {u"rgb(1, 2)", 1, 2, 0},
        {u"RGB(255, 0, 0)", 0, 0, 0},
        {u"rgb(300, -5, x)", 300, -5, 0},
        {u"rgb(5-, 6 , +7)", -5, 6, 7},
        {u"rgb(1e30, 1e39, 7, 9)", 2147483647.0f, 0, 7},
        {u"rgb", 0, 0, 0},
    };
    for (const RgbCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_TRUE(SVGColorNames::IsRgbColor(c.text));
        ExpectColor(SVGColorNames::ParseRgbColor(c.text), c.r, c.g, c.b);
    }
    // Parentheses mean a negative number and a comma groups thousands. 2.5e1% is 25 * 2.56 = 64.
    EXPECT_EQ(SVGColorNames::ParseColorComponent(u" (6) "), -6);
    EXPECT_EQ(SVGColorNames::ParseColorComponent(u"1,000.5"), 1000);
    EXPECT_EQ(SVGColorNames::ParseColorComponent(u"2.5e1%"), 64);
    EXPECT_EQ(SVGColorNames::ParseColorComponent(u"-1e30"), INT32_MIN);
    EXPECT_FALSE(SVGColorNames::IsRgbColor(u""));
    EXPECT_FALSE(SVGColorNames::IsRgbColor(u"red"));
}

TEST(SVGColorNames, ParsesHexForms)
{
    EXPECT_TRUE(SVGColorNames::IsHexColor(u"#f0a"));
    // In the short form each digit is doubled: a becomes aa, which is 170.
    ExpectColor(SVGColorNames::ParseHexColor(u"#f0a"), 255, 0, 170);
    ExpectColor(SVGColorNames::ParseHexColor(u"#FF00aa"), 255, 0, 170);
    EXPECT_FALSE(SVGColorNames::IsHexColor(u"#ff00a"));
    ExpectColor(SVGColorNames::ParseHexColor(u"#ff00a"), 0, 0, 0);
    // The form is judged without looking at the digits; those that are not hexadecimal then count
    // as 0.
    EXPECT_TRUE(SVGColorNames::IsHexColor(u"#zzz"));
    ExpectColor(SVGColorNames::ParseHexColor(u"#zzz"), 0, 0, 0);
    EXPECT_FALSE(SVGColorNames::IsHexColor(u"f0a0"));
    EXPECT_EQ(SVGColorNames::HexDigitValue(u'B'), 11);
    EXPECT_EQ(SVGColorNames::HexDigitValue(u'g'), 0);
}

TEST(SVGColorNames, LooksUpKeywords)
{
    EXPECT_EQ(SVGColorNames::KeywordCount(), 147u);
    ExpectColor(SVGColorNames::GetKeywordColor(u"aliceblue"), 240, 248, 255);
    ExpectColor(SVGColorNames::GetKeywordColor(u"Red"), 255, 0, 0);
    ExpectColor(SVGColorNames::GetKeywordColor(u"yellowgreen"), 154, 205, 50);
    ExpectColor(SVGColorNames::GetKeywordColor(u"grey"), 128, 128, 128);
    // Case is ignored, but blanks are not trimmed and no '#' is allowed.
    EXPECT_TRUE(SVGColorNames::IsColorKeyword(u"INDIGO"));
    EXPECT_FALSE(SVGColorNames::IsColorKeyword(u" red"));
    EXPECT_FALSE(SVGColorNames::IsColorKeyword(u"#red"));
    EXPECT_FALSE(SVGColorNames::IsColorKeyword(u""));
    ExpectColor(SVGColorNames::GetKeywordColor(u""), 0, 0, 0);
    // A text that is no keyword is a logged error and black, not a failure
    // that ends the conversion.
    LogCapture log;
    ExpectColor(SVGColorNames::GetKeywordColor(u"blurple"), 0, 0, 0);
    EXPECT_EQ(log.Messages().size(), 1u);
}
} // namespace
