/*
 * Covers text helpers: formatting, number and hex conversion, comparison, joining, trimming and
 * splitting, plus a string type of the engine. Most tests run a table of inputs against exact
 * results, with the edges of each rule as rows. Helpers that return labelled strings are also
 * checked for the memory label of the result. The number and hex parsers are given text that ends
 * early or holds other characters, to fix where they stop.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/utility/EngineString.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Tests/common/LogCapture.h"

TEST(Format, CutsAt10239Characters)
{
    const std::string longText(20000, 'x');
    // Both functions share the limit: of 20000 characters the first 10239 are kept and the rest
    // dropped.
    EXPECT_EQ(Format("%s", longText.c_str()).size(), 10239u);
    EXPECT_EQ(FormatToLabelledString("%s", longText.c_str()).size(), 10239u);
    EXPECT_EQ(Format("%d-%s", 42, "a"), "42-a");
}

TEST(Format, FormatToLabelledStringUsesTempAlloc)
{
    const LabelledString text = FormatToLabelledString("%s and %d", "some long text", 17);
    EXPECT_EQ(text.label(), kMemTempAlloc);
    EXPECT_TRUE(text == "some long text and 17");
}

TEST(StringUtility, FormatByteSize)
{
    // A unit takes over at half its size, so 512 bytes already read as 0.5 KB. One byte below the
    // next switch, 524287 / 1024 rounds to 512.0 KB. Gigabytes show two decimals, and a negative
    // size has no number at all.
    const struct
    {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0 B"}, {511, "511 B"}, {512, "0.5 KB"}, {524287, "512.0 KB"}, {524288, "0.5 MB"},
                 {536870911, "512.0 MB"}, {536870912, "0.50 GB"}, {-1, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(FormatByteSize(c.bytes).c_str(), c.text) << c.bytes;
    // The fixed answer and the formatted ones carry different labels, so a caller cannot assume
    // one label for all results.
    EXPECT_EQ(FormatByteSize(-1).label(), kMemString);
    EXPECT_EQ(FormatByteSize(512).label(), kMemTempAlloc);
}

TEST(StringUtility, NumberTexts)
{
    EXPECT_EQ(IntToString(-12), "-12");
    EXPECT_EQ(UIntToString(4000000000u), "4000000000");
    EXPECT_EQ(Int64ToString(-9000000000LL), "-9000000000");
    EXPECT_EQ(UInt64ToString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(FloatToString(1.5f), "1.500000");
    // Reading stops at the first character that is not a digit, and null counts as 0.
    EXPECT_EQ(StringToInt("-42abc"), -42);
    EXPECT_EQ(StringToInt(nullptr), 0);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), 18446744073709551615ULL);
}

TEST(StringUtility, SimpleStringToFloat)
{
    // The count covers sign, digits and point, so "+3." uses three characters. Text without a
    // number gives 0 for both value and count.
    const struct
    {
        const char* text;
        float value;
        int consumed;
    } cases[] = {{"12.5x", 12.5f, 4}, {"-7a", -7.0f, 2}, {"+3.", 3.0f, 3}, {".25", 0.25f, 3}, {"abc", 0.0f, 0}, {"", 0.0f, 0}};
    for (const auto& c : cases)
    {
        // Starts at a value no row expects, so a call that leaves the count unwritten is noticed.
        int consumed = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
}

TEST(StringUtility, HexConversions)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0xA5, 0xff};
    EXPECT_EQ(BytesToHexString(bytes, 4), "007fa5ff");

    unsigned char decoded[4] = {};
    // The count is in bytes, so 4 means eight digits. Either letter case is read, while output is
    // lower case.
    EXPECT_TRUE(HexStringToBytes("007FA5ff", 4, decoded));
    EXPECT_EQ(memcmp(decoded, bytes, 4), 0);

    Hash128 hash;
    // The lowest byte of each 64-bit half is printed first, which is why these constants come out
    // as a rising sequence.
    hash.u64[0] = 0x0706050403020100ULL;
    hash.u64[1] = 0x0f0e0d0c0b0a0908ULL;
    EXPECT_EQ(Hash128ToString(hash), "000102030405060708090a0b0c0d0e0f");
}

TEST(StringUtility, HexStringToBytesStopsAtTheEndOfShortText)
{
    LogCapture capture;
    // The filler shows which bytes were written: 0xEE surviving in out[1] means the half pair "c"
    // was not stored.
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Three digits for four bytes: only the first whole byte is written, nothing past the text is read.
    EXPECT_FALSE(HexStringToBytes("abc", 4, out));
    EXPECT_EQ(out[0], 0xab);
    EXPECT_EQ(out[1], 0xEE);
    EXPECT_TRUE(capture.Contains("expected 8 hex digits, the text holds 3"));
    EXPECT_FALSE(HexStringToBytes(nullptr, 1, out));
}

TEST(StringUtility, Comparisons)
{
    EXPECT_EQ(StrICmp("ABC", "abc"), 0);
    EXPECT_LT(StrCmp("a", "b"), 0);
    EXPECT_GT(StrCmp("\xE9", "z"), 0) << "bytes compare unsigned";
    EXPECT_EQ(StrCmp("same", "same"), 0);
    EXPECT_LT(StrICmp("ab", "ABC"), 0);
    // The first seven letters, "batchmo", agree without regard to case; the eighth is d against r.
    // In the last case both texts end after two characters, before the limit of 10.
    EXPECT_EQ(StrNICmp("BatchMODE", "batchmore", 7), 0);
    EXPECT_NE(StrNICmp("BatchMODE", "batchmore", 8), 0);
    EXPECT_EQ(StrNICmp("ab", "AB", 10), 0);

    EXPECT_TRUE(BeginsWith("-batchmode", "-"));
    EXPECT_FALSE(BeginsWith("x", "xy"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Assets/File", "assets/"));
    EXPECT_TRUE(EndsWith("file.png", 8, ".png", 4));
    // A suffix longer than the text must fail on the lengths alone, since comparing would start
    // before the text.
    EXPECT_FALSE(EndsWith("png", 3, ".png", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.PNG", 8, ".png", 4));
}

TEST(StringUtility, JoinConcatTrim)
{
    EXPECT_EQ(Concat("ab", "cd"), "abcd");
    EXPECT_EQ(Concat(std::string("ab"), "cd"), "abcd");
    EXPECT_EQ(JoinWithSeparator("a", "/", "b"), "a/b");
    // The separator appears only between two non-empty parts.
    EXPECT_EQ(JoinWithSeparator("", "/", "b"), "b");
    EXPECT_EQ(JoinWithSeparator("a", "/", ""), "a");
    // The second argument is a set of characters, removed at both ends only; the inner space
    // stays.
    EXPECT_EQ(Trim("  a b \t", " \t"), "a b");
    EXPECT_EQ(Trim("   ", " "), "");
    EXPECT_EQ(Trim("", " "), "");
}

TEST(StringUtility, Split)
{
    // A limit of 0 means no limit, and empty pieces are dropped. With a limit, the last piece
    // takes the rest unsplit: "a,,b,c" with 2 gives "a" and ",b,c", because only the one separator
    // after "a" is used up.
    const struct
    {
        const char* text;
        size_t maxParts;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b,c", 0, {"a", "b", "c"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,b,c", 1, {"a,b,c"}},
        {",a,", 0, {"a"}},
        {"", 0, {}},
        {",,", 2, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> pieces;
        Split(c.text, ',', pieces, c.maxParts);
        EXPECT_EQ(pieces, c.pieces) << c.text << " / " << c.maxParts;
    }
    // Pieces are added behind what the vector already holds, so callers wanting only new pieces
    // must clear it first.
    std::vector<std::string> appended{"first"};
    Split("x;y", ';', appended);
    EXPECT_EQ(appended, (std::vector<std::string>{"first", "x", "y"}));
    // The length 6 ends the range after "r", so "-ignored" is not looked at.
    EXPECT_EQ(SplitRange("p q  r-ignored", 6, ' '), (std::vector<std::string>{"p", "q", "r"}));
}

TEST(EngineString, HoldsTextThroughTheMemoryManager)
{
    EngineString text(100, 'e');
    text += "nd";
    EXPECT_EQ(text.size(), 102u);
    EXPECT_EQ(text.substr(100), "nd");
}
