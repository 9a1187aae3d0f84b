/*
 * Checks that numbers are read and written the same way whatever the process locale says, and pins
 * the edge cases of the integer, real and saturating helpers. One set of expectations runs twice,
 * first under the locale the test starts with and then while a guard object holds a comma-decimal
 * one, so a failure in the second run alone points to the locale. The guard changes process-wide
 * state, so its lifetime must enclose the second run.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>

#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
namespace
{
// A comma-decimal number format for the whole process, restored after the
// test: the C library's where the machine has such a locale, and always a
// C++ global locale whose decimal point is the comma.
class CommaDecimalLocale
{
public:
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // Calling setlocale with a null name only asks for the current one. The answer is copied into
    // a string because later setlocale calls may overwrite the buffer it points to.
    CommaDecimalLocale() : m_Saved(std::setlocale(LC_NUMERIC, nullptr)), m_SavedGlobal(std::locale())
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name))
                break;
        // The new locale takes ownership of the facet and deletes it with its last copy, so there
        // is no delete here.
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_NUMERIC, m_Saved.c_str());
        std::locale::global(m_SavedGlobal);
    }

private:
    std::string m_Saved;
    std::locale m_SavedGlobal;
};

void ExpectInvariantResults()
{
    // None of the expected values is -1, so a failed parse shows up as a mismatch.
    EXPECT_DOUBLE_EQ(ParseInvariantDouble("1.1").value_or(-1), 1.1);
    // The comma is a group separator here, never a decimal point.
    EXPECT_DOUBLE_EQ(ParseInvariantDouble("1,5").value_or(-1), 15.0);
    EXPECT_EQ(FormatInvariantFloat(1.5f), "1.5");
    EXPECT_EQ(FormatInvariantDouble(-0.25), "-0.25");
    JsonNodePtr level = JsonTreeParser::Parse(R"({"factor":1.1,"rows":[2.5]})");
    EXPECT_DOUBLE_EQ(level->GetByKey("factor")->AsDouble(), 1.1);
    EXPECT_FLOAT_EQ(level->GetByKey("rows")->GetAt(0)->AsFloat(), 2.5f);
    EXPECT_EQ(JsonTreeValue::OfFloat(2.5f)->GetValue(), "2.5");
}

TEST(InvariantNumber, SameUnderACommaDecimalLocale)
{
    ExpectInvariantResults();
    CommaDecimalLocale comma;
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    ExpectInvariantResults();
}

TEST(InvariantNumber, IntegerText)
{
    EXPECT_EQ(ParseInvariantInt(" 0012 "), 12);
    EXPECT_EQ(ParseInvariantInt("-2147483648"), std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(ParseInvariantInt("2147483648").has_value());
    EXPECT_FALSE(ParseInvariantInt("1.5").has_value());
    EXPECT_FALSE(ParseInvariantInt("").has_value());
    EXPECT_FALSE(ParseInvariantInt("-").has_value());
    EXPECT_FALSE(ParseInvariantInt("1 2").has_value());
}

TEST(InvariantNumber, RealText)
{
    EXPECT_DOUBLE_EQ(ParseInvariantDouble("-1.5E+3").value_or(0), -1500.0);
    EXPECT_DOUBLE_EQ(ParseInvariantDouble(".5").value_or(0), 0.5);
    EXPECT_DOUBLE_EQ(ParseInvariantDouble("5.").value_or(0), 5.0);
    for (const char* bad : {"", ".", "e5", "1e", "1.2.3", "0x10", "nan", "inf", ",1", "1e999"})
        EXPECT_FALSE(ParseInvariantDouble(bad).has_value()) << bad;
    EXPECT_EQ(FormatInvariantFloat(1e10f), "1E+10");
    // Seven significant digits are kept: the nearest float is 123456792, which rounds to
    // 1.234568E+08.
    EXPECT_EQ(FormatInvariantFloat(123456789.0f), "1.234568E+08");
    EXPECT_EQ(FormatInvariantDouble(0.1), "0.1");
}

TEST(InvariantNumber, SaturatingConversions)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(SaturatingAdd(5, -7), -2);
    // The true product is -4294967294, below the int32 range, so it clamps to the lower end.
    EXPECT_EQ(SaturatingMultiply(kMax, -2), kMin);
    EXPECT_EQ(SaturatingTruncate(1e10), kMax);
    EXPECT_EQ(SaturatingTruncate(-1e10), kMin);
    EXPECT_EQ(SaturatingTruncate(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(SaturatingTruncate(-2.9), -2);
    // Ties go to the even neighbour, so 2.5 goes down to 2 while 3.5 goes up to 4.
    EXPECT_EQ(SaturatingRoundToInt(2.5), 2);
    EXPECT_EQ(SaturatingRoundToInt(3.5), 4);
    EXPECT_EQ(SaturatingCeilToInt(1.01), 2);
    EXPECT_EQ(SaturatingCeilToInt(1e300), kMax);
}
} // namespace
} // namespace Game
