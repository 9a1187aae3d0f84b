// Lengths, attribute text cutting and the XML reader of the SVG conversion.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Libraries/VectorGraphics/SVGGradientElements.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGPathData.h"
#include "Libraries/VectorGraphics/SVGTransform.h"
#include "Libraries/VectorGraphics/SVGXmlParser.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;

namespace
{
// One row of the table below: the length text and the three fields it must give. The number is the
// one written, the value is that number in user units, so 2pc holds 2 and 32. Relative units and
// plain numbers keep both the same.
struct LengthCase
{
    std::u16string_view text;
    uint16_t unit;
    float number;
    float value;
};

// The rows pin down edge cases of the reader. A space between digits is dropped, so "1 2px" is 12
// pixels. A capital E starts no exponent, so "1E5" reads as 1 with an unknown unit, while "1e1em"
// is 10 em. Unit letters match in either case, as "5Cm" shows, but a space after the unit leaves
// it unknown and the number 5 unconverted. Text with no number, or no text at all, gives 0.
TEST(SVGLength, ReadsNumbersAndUnits)
{
    // Absolute units at 96 user units to the inch.
    const LengthCase cases[] = {
        {u"10mm", SVG_LENGTHTYPE_MM, 10.0f, 37.795277f},
        {u"1in", SVG_LENGTHTYPE_IN, 1.0f, 96.0f},
        {u"2pc", SVG_LENGTHTYPE_PC, 2.0f, 32.0f},
        {u"3pt", SVG_LENGTHTYPE_PT, 3.0f, 4.0f},
        {u"50%", SVG_LENGTHTYPE_PERCENTAGE, 50.0f, 50.0f},
        {u"12", SVG_LENGTHTYPE_UNKNOWN, 12.0f, 12.0f},
        {u"1 2px", SVG_LENGTHTYPE_PX, 12.0f, 12.0f},
        {u"1E5", SVG_LENGTHTYPE_UNKNOWN, 1.0f, 1.0f},
        {u"5Cm", SVG_LENGTHTYPE_CM, 5.0f, 5.0f * 96.0f / 2.54f},
        {u"5cm ", SVG_LENGTHTYPE_UNKNOWN, 5.0f, 5.0f},
        {u"-2.5e1px", SVG_LENGTHTYPE_PX, -25.0f, -25.0f},
        {u"+.5em", SVG_LENGTHTYPE_EMS, 0.5f, 0.5f},
        {u"2ex", SVG_LENGTHTYPE_EXS, 2.0f, 2.0f},
        {u"1e1em", SVG_LENGTHTYPE_EMS, 10.0f, 10.0f},
        {u"px", SVG_LENGTHTYPE_UNKNOWN, 0.0f, 0.0f},
        {u"", SVG_LENGTHTYPE_UNKNOWN, 0.0f, 0.0f},
    };
    for (const LengthCase& c : cases)
    {
        const SVGLength length(c.text);
        EXPECT_EQ(length.unitType, c.unit) << ToUtf8(c.text);
        EXPECT_FLOAT_EQ(length.valueInSpecifiedUnits, c.number) << ToUtf8(c.text);
        EXPECT_FLOAT_EQ(length.value, c.value) << ToUtf8(c.text);
    }
    // The odd starting values show that a failed TryParseLength leaves both outputs as they were.
    // ParseLengthToUserUnits has no way to report failure and gives 0 for the same text.
    float number = 7.0f;
    uint16_t unit = 9;
    EXPECT_FALSE(SVGLength::TryParseLength(u"px", number, unit));
    EXPECT_EQ(number, 7.0f);
    EXPECT_EQ(unit, 9);
    EXPECT_EQ(SVGLength::ParseLengthToUserUnits(u"px"), 0.0f);
    // A length built from a float has the type NUMBER, while the text "12" above gives UNKNOWN, so
    // code that compares unit types must allow for both kinds of unitless length.
    EXPECT_EQ(SVGLength(4.0f).unitType, SVG_LENGTHTYPE_NUMBER);
}

TEST(SVGLength, MultipliesAndPrints)
{
    const SVGLength half(SVG_LENGTHTYPE_PERCENTAGE, 50.0f);
    // Percentages are not divided by 100 when multiplied: 50% times 2px is 100px, and 50% times
    // 50% is 2500%. The product with pixels takes the pixel unit.
    const SVGLength product = half.MultiplyLengths(SVGLength(SVG_LENGTHTYPE_PX, 2.0f));
    EXPECT_EQ(product.unitType, SVG_LENGTHTYPE_PX);
    EXPECT_FLOAT_EQ(product.value, 100.0f);
    const SVGLength square = half.MultiplyLengths(half);
    EXPECT_EQ(square.unitType, SVG_LENGTHTYPE_PERCENTAGE);
    EXPECT_FLOAT_EQ(square.value, 2500.0f);
    SVGLength set(SVG_LENGTHTYPE_IN, 1.0f);
    // SetValue drops the unit along with the old number, so the inch is gone and the text printed
    // is the bare "2.5".
    set.SetValue(2.5f);
    EXPECT_EQ(set.unitType, SVG_LENGTHTYPE_UNKNOWN);
    EXPECT_EQ(set.ToString(), "2.5");
}

// Unreadable and out-of-range numbers are logged errors with the fallback
// length, never an escaped exception or an infinite value.
TEST(SVGLength, RefusesBadAndHugeNumbers)
{
    // The last three texts fail for less obvious reasons. 1e39 is above the largest float, about
    // 3.4e38. 3e38in fits as a number but overflows when multiplied by 96. "10-20" is two numbers
    // to SplitNumbers, but a length must be a single one.
    for (std::u16string_view text : {u"1.2.3", u"1e+", u"1.5e-em", u"-", u"1e39", u"3e38in", u"10-20"})
    {
        // Each as the first of a document: a text is said once per document.
        SVGConversionLog::Begin();
        LogCapture log;
        const SVGLength length(text);
        EXPECT_EQ(length.unitType, SVG_LENGTHTYPE_UNKNOWN) << ToUtf8(text);
        EXPECT_EQ(length.value, 0.0f) << ToUtf8(text);
        EXPECT_EQ(log.Messages().size(), 1u) << ToUtf8(text);
    }
    float number = 0.0f;
    // The words for not-a-number and infinity are refused as text, so neither value can enter a
    // length by being spelled out.
    EXPECT_FALSE(ParseInvariantFloat(u"nan", number));
    EXPECT_FALSE(ParseInvariantFloat(u"inf", number));
    // Both outcomes pass for a trailing comma: the text may be refused, or read as 1. Only a
    // success with some other number fails.
    EXPECT_FALSE(ParseInvariantFloat(u"1,", number) && number != 1.0f);
    // Spaces around the number are skipped, and a comma between digits is a thousands separator,
    // not a decimal point: " 1,000.5 " is 1000.5.
    ASSERT_TRUE(ParseInvariantFloat(u" 1,000.5 ", number));
    EXPECT_FLOAT_EQ(number, 1000.5f);
}

// Pairs are set in the order given, so a name listed twice would keep its later value.
AttributeList Attributes(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    AttributeList list;
    for (const auto& [name, value] : pairs)
        list.Set(name, value);
    return list;
}

// Number format with the two marks swapped. The byte 3 in the grouping string asks for groups of
// three digits, so a stream using this facet would write 1234.5 as 1.234,5.
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// A machine set to a comma-decimal language reads and writes the same
// numbers as any other.
TEST(SVGLength, IgnoresTheMachineLocale)
{
    // The locale object takes ownership of the facet, so the bare new needs no matching delete. A
    // locale put together this way has no name, so the C library's setting can't be relied on to
    // follow it and is changed separately below.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // A null name only asks for the current setting. The answer is copied into a string because
    // later setlocale calls may overwrite the buffer it points to.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null for a locale that is not installed, so the names are tried until one
    // is accepted. If none is, the C setting stays as it was and only the C++ side of the test has
    // a comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
    // Everything that reads or prints a number runs here, between the change of locale and its
    // restoring; the results are only compared afterwards.
    const SVGLength length(u"1.5mm");
    const std::vector<float> numbers = SVGAttributeText::ParseNumbers(u"0.25,1.5");
    const std::string printed = SVGLength(2.5f).ToString();
    const NorvaEngine::Vector2 moved = SVGTransformList(u"translate(1.5 0.25)").Consolidate().TransformPoint(0, 0);
    const SVGPathSegList path(u"M0.5 0 L1.25 0");
    const SVGGradientStop stop(Attributes({{u"offset", u"0.25"}, {u"stop-opacity", u"0.5"}}));
    // Both settings go back before the first ASSERT, since a failing one returns from the test at
    // once and would leave the comma format in force for the tests that follow.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
    // A millimetre is 9.6 / 2.54, about 3.78 user units, so 1.5mm is about 5.67. Stopping at the
    // point would give 1mm or 3.78.
    EXPECT_FLOAT_EQ(length.value, 1.5f * (9.6f / 2.54f));
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_FLOAT_EQ(numbers[0], 0.25f);
    EXPECT_FLOAT_EQ(numbers[1], 1.5f);
    EXPECT_EQ(printed, "2.5");
    EXPECT_FLOAT_EQ(moved.x, 1.5f);
    EXPECT_FLOAT_EQ(moved.y, 0.25f);
    ASSERT_EQ(path.get_count(), 2);
    EXPECT_FLOAT_EQ(path.GetItem(1)->get_endPoint().x, 1.25f);
    // A stop keeps its offset as a percentage, so 0.25 becomes 25, while the opacity stays a
    // fraction and lands in the colour's alpha.
    EXPECT_FLOAT_EQ(stop.offset, 25.0f);
    EXPECT_FLOAT_EQ(stop.color.color.a, 0.5f);
}

// Converts each part so that the results can be compared with plain narrow string literals.
std::vector<std::string> Utf8(const std::vector<std::u16string>& parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.push_back(ToUtf8(part));
    return out;
}

TEST(SVGAttributeText, SplitsNumbersAndLists)
{
    using Parts = std::vector<std::string>;
    // A minus sign starts a new number even without a separator, except right after a lower-case
    // e, where it belongs to the exponent. A capital E does not protect it, so "1E-5" falls into
    // "1E" and "-5".
    EXPECT_EQ(Utf8(SVGAttributeText::SplitNumbers(u"-1-2")), (Parts{"-1", "-2"}));
    EXPECT_EQ(Utf8(SVGAttributeText::SplitNumbers(u"10-20")), (Parts{"10", "-20"}));
    EXPECT_EQ(Utf8(SVGAttributeText::SplitNumbers(u"1e-5")), (Parts{"1e-5"}));
    EXPECT_EQ(Utf8(SVGAttributeText::SplitNumbers(u"1E-5")), (Parts{"1E", "-5"}));
    EXPECT_EQ(Utf8(SVGAttributeText::SplitNumbers(u"5")), (Parts{"5"}));
    EXPECT_TRUE(SVGAttributeText::SplitNumbers(u"").empty());
    // Commas, spaces, tabs and line ends all separate, and a run of them counts as one, so ",,"
    // yields no empty part.
    EXPECT_EQ(Utf8(SVGAttributeText::SplitList(u" a,,b\tc\r\nd ")), (Parts{"a", "b", "c", "d"}));
    // ParseNumbers reads each part as a length, not as a bare number: 1in arrives as 96.
    const std::vector<float> numbers = SVGAttributeText::ParseNumbers(u"1in,2 -3");
    EXPECT_EQ(numbers, (std::vector<float>{96.0f, 2.0f, -3.0f}));
}

TEST(SVGAttributeText, ParsesFunctionLists)
{
    auto items = SVGAttributeText::ParseFunctionList(u"scale(2)");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(ToUtf8(items[0].name), "scale");
    EXPECT_EQ(ToUtf8(items[0].arguments), "2");
    // An entry needs both a name and its parentheses. Text lacking either gives an empty list
    // rather than an exception.
    EXPECT_TRUE(SVGAttributeText::ParseFunctionList(u"(2)").empty());
    EXPECT_TRUE(SVGAttributeText::ParseFunctionList(u"scale 2").empty());
    // Spaces are trimmed around the name and at both ends of the arguments, but the one between 1
    // and 2 stays, because it separates them.
    items = SVGAttributeText::ParseFunctionList(u"  translate ( 1 2 )  rotate(45)");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(ToUtf8(items[0].name), "translate");
    EXPECT_EQ(ToUtf8(items[0].arguments), "1 2");
    EXPECT_EQ(ToUtf8(items[1].name), "rotate");
}

TEST(SVGAttributeText, SplitsPathData)
{
    std::vector<char16_t> commands;
    std::vector<std::u16string> arguments;
    // The x is no path command and is skipped. The result, 4, is not the number of commands
    // stored, which is 3, so loops should run over the vectors. The z stores an empty argument
    // text, which keeps both vectors the same length and matched by index.
    EXPECT_EQ(SVGAttributeText::SplitPathData(u"x M10 10L20 20z", commands, arguments), 4);
    EXPECT_EQ(commands, (std::vector<char16_t>{u'M', u'L', u'z'}));
    EXPECT_EQ(Utf8(arguments), (std::vector<std::string>{"10 10", "20 20", ""}));
    // Emptied so that the checks below see only what the next call adds.
    commands.clear();
    arguments.clear();
    // Numbers with no command letter before them belong to nothing and are dropped.
    SVGAttributeText::SplitPathData(u"10 20 30", commands, arguments);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(arguments.empty());
}

TEST(SVGAttributeText, ReadsStylePairsAndReferences)
{
    std::map<std::u16string, std::u16string> pairs;
    // An entry without a colon, such as "stroke", adds no pair, not even one with an empty value.
    SVGAttributeText::ParseStylePairs(u"fill:red;stroke", pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(ToUtf8(pairs[u"fill"]), "red");
    // A property given twice is valid SVG: the later value holds.
    pairs.clear();
    SVGAttributeText::ParseStylePairs(u"fill:red; fill:blue", pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(ToUtf8(pairs[u"fill"]), "blue");

    // The id is what follows the hash, without surrounding white space. A missing closing
    // parenthesis is tolerated.
    EXPECT_EQ(ToUtf8(SVGAttributeText::ReferenceId(u"url(#grad1)")), "grad1");
    EXPECT_EQ(ToUtf8(SVGAttributeText::ReferenceId(u"url(#a")), "a");
    EXPECT_EQ(ToUtf8(SVGAttributeText::ReferenceId(u" url( #a\n)")), "a");
    EXPECT_EQ(ToUtf8(SVGAttributeText::ReferenceId(u"url(\t#b )")), "b");
    LogCapture log;
    // Text that is no reference gives an empty id and one log message, so a caller must check for
    // the empty id.
    EXPECT_EQ(SVGAttributeText::ReferenceId(u"a)bcdef"), u"");
    EXPECT_EQ(log.Messages().size(), 1u);
}

// Records every event as one line of text.
class RecordingHandler : public SVGXmlContentHandler
{
public:
    std::vector<std::string> events;

    // Added once for each Parse call, which is why the first element's event is at index 1 in the
    // tests below.
    void OnStartParsing(SVGXmlParser&) override { events.push_back("begin"); }
    void OnStartElement(const std::u16string& name, const AttributeList& attributes) override
    {
        events.push_back("start " + ToUtf8(name) + Attributes(attributes));
    }
    void OnEndElement(const std::u16string& name) override { events.push_back("end " + ToUtf8(name)); }
    void OnEmptyElement(const std::u16string& name, const AttributeList& attributes) override
    {
        events.push_back("empty " + ToUtf8(name) + Attributes(attributes));
    }
    void OnStyleElement(const std::u16string& name, const AttributeList& attributes, const std::u16string& text) override
    {
        // The brackets make empty content visible: a style element without text ends in "[]".
        events.push_back("style " + ToUtf8(name) + Attributes(attributes) + " [" + ToUtf8(text) + "]");
    }

private:
    // Inside this class the name hides the free function Attributes above. An empty list adds
    // nothing, not even the space.
    static std::string Attributes(const AttributeList& attributes)
    {
        return attributes.Count() ? " " + ToUtf8(attributes.ToText()) : std::string();
    }
};

struct GoodDocument
{
    std::u16string_view text;
    std::vector<std::string> events;
};

// The error a document stops with, or none when it reads whole.
std::optional<SVGXmlParseException> FailureOf(SVGXmlParser& parser, std::u16string_view text, SVGXmlContentHandler& handler)
{
    try
    {
        // Only a parse error becomes a result. Another exception type passes through and fails the
        // test. The returned copy stays valid after the catch block ends.
        parser.Parse(text, handler);
    }
    catch (const SVGXmlParseException& failure)
    {
        return failure;
    }
    return std::nullopt;
}

TEST(SVGXmlParser, ReportsElements)
{
    // Events come only from elements: text, CDATA, comments, processing instructions and the
    // document type leave none outside a style element. A repeated attribute keeps its first place
    // but takes the last value, so a is 3 and still comes before b. A style element is recognised
    // in either case, reported with the name as written, and its end tag may differ in case. Even
    // an empty style tag arrives as a style event, not as an empty element.
    const GoodDocument cases[] = {
        {u"<svg/>", {"begin", "empty svg"}},
        {u"<svg></svg>", {"begin", "start svg", "end svg"}},
        {u"<svg a='1' b=\"2\" a=\"3\" />", {"begin", "empty svg a=\"3\" b=\"2\""}},
        {u"<r v=\"&#65;&#x41;&amp;&lt;&gt;&quot;&apos;<\"/>", {"begin", "empty r v=\"AA&<>\"'<\""}},
        {u"<?xml version=\"1.0\" encoding=\"utf-8\"?><?target?><!DOCTYPE svg PUBLIC \"x\"><!-- a - b --><svg>t &amp; t<![CDATA[x]]]></svg>",
            {"begin", "start svg", "end svg"}},
        {u"<g><style type=\"text/css\">\n .a { fill: red; } /* note */\n</style><rect/></g>",
            {"begin", "start g", "style style type=\"text/css\" [.a { fill: red; }]", "empty rect", "end g"}},
        {u"<g><STYLE><![CDATA[ .b{fill:blue} ]]></STYLE></g>", {"begin", "start g", "style STYLE [.b{fill:blue}]", "end g"}},
        // A style element's content is what lies up to its own end tag:
        // nothing of what follows it, CDATA whole with its '<', comments dropped.
        {u"<g><style/>.c{}<x/>rest</g>", {"begin", "start g", "style style []", "empty x", "end g"}},
        {u"<g><style></style><rect/></g>", {"begin", "start g", "style style []", "empty rect", "end g"}},
        {u"<g><style><![CDATA[ .a{} /* x<y */ ]]></style><rect/></g>", {"begin", "start g", "style style [.a{}]", "empty rect", "end g"}},
        {u"<g><style>.a{}<!-- <b> --> .c{}</Style><rect/></g>", {"begin", "start g", "style style [.a{} .c{}]", "empty rect", "end g"}},
        {u"<n\u00e9\u0416_long-name.with:parts0123456789abcdefghij/>", {"begin", "empty n\u00e9\u0416_long-name.with:parts0123456789abcdefghij"}},
    };
    for (const GoodDocument& c : cases)
    {
        SVGXmlParser parser;
        RecordingHandler handler;
        const std::optional<SVGXmlParseException> failure = FailureOf(parser, c.text, handler);
        EXPECT_FALSE(failure.has_value()) << ToUtf8(c.text) << ": " << (failure ? failure->what() : "");
        EXPECT_EQ(handler.events, c.events) << ToUtf8(c.text);
        EXPECT_EQ(parser.get_line(), 1);
        EXPECT_EQ(parser.get_column(), 0);
    }
}

// The error is only a fragment of the expected message; the tests search for it inside the full
// text.
struct BadDocument
{
    std::u16string_view text;
    std::string error;
};

// Every malformed document stops with the parse error naming why and where;
// the document reader says it once and refuses the document.
TEST(SVGXmlParser, RefusesMalformedDocuments)
{
    // Some rows report less obvious reasons. Text ending right after an attribute value is said to
    // lack white space. Ordinary end tags must match in case, unlike those of style elements. In
    // the last row the closing svg tag counts as style content, because only a style end tag stops
    // that text, so reading runs to the end.
    const BadDocument cases[] = {
        {u"<svg a=\"1\"b=\"2\"/>", "White space is required"},
        {u"<svg a=\"1\"", "White space is required"},
        {u"<Svg></svg>", "does not close element 'Svg'"},
        {u"<svg>", "while element 'svg' is open"},
        {u"<svg a=\"1", "Unexpected end"},
        {u"<svg a=1/>", "needs a quoted value"},
        {u"<svg a=\"&nbsp;\"/>", "'&nbsp;' is not defined"},
        {u"<svg>&copy;</svg>", "'&copy;' is not defined"},
        {u"<!ELEMENT x>", "Unsupported declaration"},
        {u"<![FOO[x]]>", "Unsupported declaration"},
        {u"<!-- a -- b -->", "Two hyphens"},
        {u"<!-- open", "Unexpected end"},
        {u"<![CDATA[open", "Unexpected end"},
        {u"</svg>", "Unexpected end"},
        {u"<1/>", "A name is required"},
        {u"<a b=\"1\">", "while element 'a' is open"},
        {u"<a></a", "Unexpected end"},
        {u"<svg><style>.a{}</svg>", "Unexpected end"},
    };
    for (const BadDocument& c : cases)
    {
        SVGXmlParser parser;
        RecordingHandler handler;
        const std::optional<SVGXmlParseException> failure = FailureOf(parser, c.text, handler);
        // An ASSERT, because the next line reads the exception held in the result.
        ASSERT_TRUE(failure.has_value()) << ToUtf8(c.text);
        EXPECT_NE(failure->get_text().find(c.error), std::string::npos) << ToUtf8(c.text) << ": " << failure->what();
        // Capturing starts after the direct parse, so the one message counted comes from the
        // reader, which returns false where the parser throws.
        LogCapture log;
        SVGDocumentReader reader;
        EXPECT_FALSE(reader.Read(c.text)) << ToUtf8(c.text);
        ASSERT_EQ(log.Messages().size(), 1u) << ToUtf8(c.text);
        EXPECT_NE(log.Messages()[0].message.find(c.error), std::string::npos);
    }
}

TEST(SVGXmlParser, CountsLinesAndColumns)
{
    SVGXmlParser parser;
    RecordingHandler handler;
    const std::optional<SVGXmlParseException> open = FailureOf(parser, u"\n<a>", handler);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->get_line(), 2);
    EXPECT_EQ(open->get_column(), 4);
    SVGXmlParser second;
    // A document with no element at all is no error to the parser.
    EXPECT_FALSE(FailureOf(second, u"\n", handler).has_value());
    SVGXmlParser third;
    const std::optional<SVGXmlParseException> unquoted = FailureOf(third, u"<a>\n  <b x=1/>", handler);
    ASSERT_TRUE(unquoted.has_value());
    EXPECT_EQ(unquoted->get_line(), 2);
    EXPECT_EQ(unquoted->get_column(), 9);
    EXPECT_NE(std::string(unquoted->what()).find("line 2, column 9"), std::string::npos) << unquoted->what();
}

TEST(SVGXmlParser, BoundsNestingAndExpansion)
{
    std::u16string deep;
    for (int i = 0; i < 100000; ++i)
        deep += u"<g>";
    SVGXmlParser parser;
    RecordingHandler handler;
    // Elements deeper than the limit are read past (said once); the text
    // then ends with them open, which no document may.
    LogCapture log;
    const std::optional<SVGXmlParseException> nested = FailureOf(parser, deep, handler);
    ASSERT_TRUE(nested.has_value());
    EXPECT_NE(nested->get_text().find("ends while element 'g' is open"), std::string::npos) << nested->get_text();
    // One event for the beginning and one start event for each level up to the limit. The elements
    // beyond it add none.
    EXPECT_EQ(handler.events.size(), 1u + SVGXmlParser::kMaxDepth);
    EXPECT_EQ(log.Count("elements nest more than 256 deep; the inner ones are left out"), 1u);

    // Entities with a literal value are expanded within a budget: a chain
    // that grows tenfold at each step is refused at the budget, one that
    // names itself at once; both in bounded time.
    std::u16string laughs = u"<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    // Each name ends in a single digit, made by adding to the character 0, so the chain must stop
    // at lol9. Each value holds ten references to the one before: lol1 is 30 characters long, lol9
    // would be 3,000,000,000.
    for (int i = 1; i < 10; ++i)
    {
        const std::u16string previous = u"&lol" + std::u16string(1, char16_t(u'0' + i - 1)) + u";";
        std::u16string value;
        for (int k = 0; k < 10; ++k)
            value += previous;
        laughs += u"<!ENTITY lol" + std::u16string(1, char16_t(u'0' + i)) + u" \"" + value + u"\">";
    }
    laughs += u"]><lolz a='&lol9;'/>";
    SVGXmlParser laughParser;
    RecordingHandler laughHandler;
    const std::optional<SVGXmlParseException> laughed = FailureOf(laughParser, laughs, laughHandler);
    ASSERT_TRUE(laughed.has_value());
    EXPECT_NE(laughed->get_text().find("expand past"), std::string::npos);
    // The same parser is used again after its failure: an exception does not make it unusable.
    const std::optional<SVGXmlParseException> looped =
        FailureOf(laughParser, u"<!DOCTYPE s [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><s a='&a;'/>", laughHandler);
    ASSERT_TRUE(looped.has_value());
    EXPECT_NE(looped->get_text().find("refers to itself"), std::string::npos);
    {
        // A small one reads as its text; an external one as nothing, said once.
        LogCapture log;
        // A fresh handler, since the one above still holds the events of earlier documents and the
        // checks count from the start.
        RecordingHandler small;
        EXPECT_FALSE(FailureOf(laughParser, u"<!DOCTYPE s [<!ENTITY a 'x&#65;&amp;'><!ENTITY b SYSTEM 'b.txt'>]><s a='&a;&a;' b='&b;&b;'/>", small).has_value());
        EXPECT_EQ(log.Count("external entities are not read"), 1u);
        ASSERT_EQ(small.events.size(), 2u);
        EXPECT_NE(small.events[1].find("xA&xA&"), std::string::npos) << small.events[1];
    }
    SVGXmlParser referenceParser;
    // A document type without declarations defines no entities, so the reference is refused in
    // element text just as in an attribute value.
    const std::optional<SVGXmlParseException> undeclared = FailureOf(referenceParser, u"<!DOCTYPE lolz><lolz>&lol9;</lolz>", laughHandler);
    ASSERT_TRUE(undeclared.has_value());
    EXPECT_NE(undeclared->get_text().find("'&lol9;' is not defined"), std::string::npos);
}

TEST(SVGXmlParser, SaturatesCharacterReferences)
{
    SVGXmlParser parser;
    RecordingHandler handler;
    // The first reference lies above U+FFFF and becomes a surrogate pair. The other three are a
    // number too large for 64 bits, a lone surrogate, and 1114112, which is one past the last code
    // point U+10FFFF. Each of them becomes U+FFFD instead of an error.
    ASSERT_FALSE(FailureOf(parser, u"<a v=\"&#x1F600;&#99999999999999999999;&#xD800;&#1114112;\"/>", handler).has_value());
    const std::u16string expected = u"\U0001F600\uFFFD\uFFFD\uFFFD";
    EXPECT_EQ(handler.events[1], "empty a v=\"" + ToUtf8(expected) + "\"");
}

TEST(AttributeList, SetsGetsAndShares)
{
    AttributeList list;
    EXPECT_EQ(list.Count(), 0);
    // A missing name reads as empty text, so Get alone cannot tell an absent attribute from an
    // empty one.
    EXPECT_EQ(list.Get(u"x"), u"");
    list.Set(u"x", u"1");
    list.Set(u"x", u"2");
    // Copying a list shares its storage: y, set through the copy, also counts in the first list.
    AttributeList shared = list;
    shared.Set(u"y", u"3");
    EXPECT_EQ(list.Count(), 2);
    // Building from the raw pointer makes a separate copy instead. It keeps its two entries when
    // Clear empties the storage shared by the other two lists.
    const AttributeList copied(list.get_attrs().get());
    list.Clear();
    EXPECT_EQ(shared.Count(), 0);
    EXPECT_EQ(copied.Count(), 2);
    EXPECT_EQ(copied.Get(u"x"), u"2");
}
} // namespace
