/*
 * Checks how JsonReadTransfer turns JSON text into fields, mostly by reading small literals and
 * comparing the result with a starting value that differs from it. A key that is absent leaves the
 * field as it was, while a present value of an unsuitable kind usually reads as zero or empty. The
 * remaining tests cover broken or very deep text, arrays, renamed fields and stored versions. The
 * version found in the text decides whether older data is adjusted after reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/transfer/BitField.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Wraps the literal as the member "v" of an object and reads it over the starting value. If the
// reader leaves the field alone, the starting value comes back, so a test can tell "kept" from
// "read as 0".
template<class T>
T ReadV(const std::string& valueJson, T initial, uint32_t metaFlags = 0)
{
    const std::string text = "{\"v\":" + valueJson + "}";
    JsonReadTransfer reader(text.c_str(), 0, kMemTempAlloc, false);
    reader.Transfer(initial, "v", metaFlags);
    return initial;
}

// Declares version 2 and records which version the reader reports for the data, so the lookup can
// be checked from outside.
struct Versioned
{
    int storedVersion = 0;
    int32_t a = 0;
    static const char* GetTypeString() { return "JsonVersionedTest"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Declares the version of the code before asking for that of the data, the order a
        // versioned type follows in its Transfer.
        transfer.SetVersion(2);
        storedVersion = transfer.GetStoredVersion();
        transfer.Transfer(a, "a");
    }
};
} // namespace

// Starting from 77 shows that unsuitable values are overwritten with 0, not skipped. Fractions are
// cut (2.7 gives 2), but a negative fraction gives 0. Text is read up to its first non-digit, and
// 3000000000 wraps to -1294967296.
TEST(JsonReadTransfer, SignedIntConversions)
{
    struct Case
    {
        const char* json;
        int32_t expected;
    };
    const Case cases[] = {
        {"2.7", 2}, {"-2.7", 0}, {"\"42abc\"", 42}, {"true", 0}, {"3000000000", static_cast<int32_t>(3000000000u)},
        {"-5", -5}, {"null", 0}, {"[1]", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadV<int32_t>(c.json, 77), c.expected) << c.json;
    // Narrow signed types keep the low bits, so 300 becomes 300 - 256 = 44. A negative number read
    // into an unsigned type gives 0 instead of wrapping to 65535.
    EXPECT_EQ(ReadV<int8_t>("300", 0), static_cast<int8_t>(300));
    EXPECT_EQ(ReadV<uint16_t>("-1", 7), 0);
}

// Text must spell the word true to count, in capitals too, and a number counts when it is not
// zero. A byte accepts a JSON true only with kMetaHideInJsonAsBool; without the flag it reads as
// 0.
TEST(JsonReadTransfer, BoolAndByteConversions)
{
    EXPECT_TRUE(ReadV<bool>("\"TRUE\"", false));
    EXPECT_FALSE(ReadV<bool>("\"yes\"", true));
    EXPECT_TRUE(ReadV<bool>("0.5", false));
    EXPECT_FALSE(ReadV<bool>("{}", true));
    EXPECT_EQ(ReadV<uint8_t>("true", 9, kMetaHideInJsonAsBool), 1);
    EXPECT_EQ(ReadV<uint8_t>("true", 9), 0);
}

TEST(JsonReadTransfer, FloatAndStringConversions)
{
    // Numbers given as text are read without their exponent, so "1.5e3" stops at 1.5 instead of
    // giving 1500.
    EXPECT_FLOAT_EQ(ReadV<float>("\"1.5e3\"", 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(ReadV<float>("\"-.5\"", 0.0f), -0.5f);
    EXPECT_DOUBLE_EQ(ReadV<double>("0.1", 0.0), 0.1);
    EXPECT_EQ(ReadV<std::string>("12", "x"), "12");
    // Fractional numbers turn into text with six decimals, whole ones without any. A null empties
    // the string instead of keeping "x".
    EXPECT_EQ(ReadV<std::string>("1.5", "x"), "1.500000");
    EXPECT_EQ(ReadV<std::string>("null", "x"), "");
    EXPECT_EQ(ReadV<std::string>("false", "x"), "false");
    EXPECT_EQ(ReadV<std::string>("-3000000000", "x"), "-3000000000");
}

TEST(JsonReadTransfer, SixtyFourBitValues)
{
    EXPECT_EQ(ReadV<int64_t>("-9000000000", 0), -9000000000LL);
    EXPECT_EQ(ReadV<int64_t>("\"ffffffffffffffff\"", 0, kMetaJsonHexInt64), -1);
    // The hex form lists bytes with the lowest first, two digits for each, so a leading 01 is the
    // value 1.
    EXPECT_EQ(ReadV<uint64_t>("\"0100000000000000\"", 0, kMetaJsonHexInt64), 1u);
    // Anything else reads as 0, never as text or storage.
    EXPECT_EQ(ReadV<int64_t>("\"12\"", 5), 0);
    // Three digits do not make up the 16 of a full 64-bit value, so the text is refused as a whole
    // and not read in part.
    EXPECT_EQ(ReadV<int64_t>("\"fff\"", 5, kMetaJsonHexInt64), 0);
    EXPECT_EQ(ReadV<uint64_t>("1.5", 5), 0u);
}

// LastFieldWasRead describes only the latest Transfer call, so it has to be asked right after the
// field in question.
TEST(JsonReadTransfer, DuplicateKeyReadsFirstAndMissingKeepsValue)
{
    JsonReadTransfer reader("{\"a\":1,\"a\":2}", 0, kMemTempAlloc, false);
    int32_t a = 0, b = 9;
    reader.Transfer(a, "a");
    EXPECT_TRUE(reader.LastFieldWasRead());
    reader.Transfer(b, "b");
    EXPECT_FALSE(reader.LastFieldWasRead());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 9);
    ASSERT_NE(reader.FindMember("a"), nullptr);
    EXPECT_EQ(reader.FindMember("zz"), nullptr);
}

TEST(JsonReadTransfer, MalformedTextReadsNothingSilently)
{
    // A trailing comma, extra text after the object, no text, and a root that is not an object. In
    // these cases the reader acts as if it had no members, so fields keep their values.
    const char* texts[] = {"{\"a\":1,}", "{\"a\":1} x", "", "[1,2]"};
    for (const char* text : texts)
    {
        LogCapture capture;
        JsonReadTransfer reader(text, 0, kMemTempAlloc, false);
        int32_t a = 5;
        reader.Transfer(a, "a");
        EXPECT_EQ(a, 5) << text;
        EXPECT_FALSE(reader.LastFieldWasRead());
        EXPECT_TRUE(capture.Messages().empty());
    }
}

// A parser that recursed once per bracket would exhaust the stack on 200,000 levels, so nesting
// has to be limited before or while parsing. The limit lies above the 100 array levels used
// further down.
TEST(JsonReadTransfer, DeepNestingReadsNothingInsteadOfOverflowing)
{
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    JsonReadTransfer reader(deep.c_str(), 0, kMemTempAlloc, false);
    std::vector<int32_t> a = {1};
    reader.Transfer(a, "a");
    EXPECT_FALSE(reader.LastFieldWasRead());
    // Ordinary nesting still reads, brackets inside strings do not count.
    const std::string nested = "{\"a\":" + std::string(100, '[') + std::string(100, ']') + ",\"s\":\"" + std::string(1000, '[') + "\"}";
    JsonReadTransfer ordinary(nested.c_str(), 0, kMemTempAlloc, false);
    std::string s;
    ordinary.Transfer(s, "s");
    EXPECT_EQ(s.size(), 1000u);
}

// An in-situ parse decodes strings inside the buffer it is given, so the text is a writable array
// and not a literal. The two-character escape \t shrinks to one tab byte.
TEST(JsonReadTransfer, InSituParse)
{
    char text[] = "{\"s\":\"a\\tb\"}";
    JsonReadTransfer reader(text, 0, kMemTempAlloc, true);
    std::string s;
    reader.Transfer(s, "s");
    EXPECT_EQ(s, "a\tb");
}

// An object in place of an array is a mismatch: it is logged and the old elements stay. Null and
// an empty array are both valid and clear the container.
TEST(JsonReadTransfer, Arrays)
{
    {
        LogCapture capture;
        dynamic_array<int32_t> a(kMemTempAlloc);
        a.push_back(4);
        JsonReadTransfer reader("{\"a\":{\"x\":1}}", 0, kMemTempAlloc, false);
        reader.Transfer(a, "a");
        EXPECT_TRUE(capture.Contains("Unexpected node type."));
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0], 4);
    }
    for (const char* text : {"{\"a\":null}", "{\"a\":[]}"})
    {
        std::vector<int32_t> a = {1, 2};
        JsonReadTransfer reader(text, 0, kMemTempAlloc, false);
        reader.TransferArray(a, "a");
        EXPECT_TRUE(a.empty()) << text;
    }
    std::vector<Vector3f> points;
    JsonReadTransfer reader("{\"p\":[{\"x\":1,\"y\":2,\"z\":3},{\"x\":4,\"y\":5,\"z\":6}],\"n\":[1,\"2\",3.9]}", 0, kMemTempAlloc, false);
    reader.Transfer(points, "p");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].z, 6.0f);
    std::vector<uint8_t> bytes;
    // Elements go through the same conversions as single fields, so the text "2" gives 2 and 3.9
    // is cut to 3.
    reader.Transfer(bytes, "n");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(JsonReadTransfer, RenamesApplyBelowTheTopLevel)
{
    // The rename belongs to the type Vector3f. It helps while the members of such a value are
    // read, but not for a field "x" visited directly on the reader, where "X" stays unmatched.
    RegisterFieldRename("Vector3f", "X", "x");
    Vector3f v(0, 0, 0);
    JsonReadTransfer reader("{\"v\":{\"X\":7,\"y\":1,\"z\":2},\"X\":3}", 0, kMemTempAlloc, false);
    reader.Transfer(v, "v");
    EXPECT_EQ(v.x, 7.0f);
    float x = 0;
    reader.Transfer(x, "x");
    EXPECT_FALSE(reader.LastFieldWasRead());
    EXPECT_EQ(x, 0.0f);
}

// The version is taken from the object being read, then from the one around it, and is 1 if
// neither has it. It may be given as text, and a value above the declared version 2 is reported
// unchanged.
TEST(JsonReadTransfer, StoredVersionLooksOutward)
{
    struct Case
    {
        const char* json;
        int expected;
    };
    const Case cases[] = {
        {"{\"v\":{\"a\":1}}", 1},
        {"{\"v\":{\"serializedVersion\":3,\"a\":1}}", 3},
        {"{\"v\":{\"serializedVersion\":\"2\",\"a\":1}}", 2},
        {"{\"serializedVersion\":4,\"v\":{\"a\":1}}", 4},
    };
    for (const Case& c : cases)
    {
        Versioned value;
        JsonReadTransfer reader(c.json, 0, kMemTempAlloc, false);
        reader.Transfer(value, "v");
        EXPECT_EQ(value.storedVersion, c.expected) << c.json;
        EXPECT_EQ(value.a, 1);
    }
}

// A gradient needs at least two keys of each kind, so counts of 1 and 0 both come back as 2. The
// curve shows that a key with only time and value still loads.
TEST(JsonReadTransfer, CurvesAndGradientsAreRepairedAfterRead)
{
    Gradient gradient;
    JsonReadTransfer reader("{\"g\":{\"m_NumColorKeys\":1,\"m_NumAlphaKeys\":0},\"c\":{\"m_Curve\":[{\"time\":1,\"value\":2}],\"m_PreInfinity\":2}}", 0, kMemTempAlloc, false);
    reader.Transfer(gradient, "g");
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    AnimationCurve curve;
    reader.Transfer(curve, "c");
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).value, 2.0f);
    EXPECT_EQ(curve.GetPreInfinity(), 2);
}

// With the option set, a hidden field is passed over although its key exists. Reading the same key
// without the flag then succeeds, so the skip depends on the field and not on the text.
TEST(JsonReadTransfer, HiddenFieldsAreSkippedWithTheOption)
{
    JsonReadTransfer reader("{\"a\":1}", kSkipHiddenJsonFields, kMemTempAlloc, false);
    int32_t a = 0;
    reader.Transfer(a, "a", kMetaHideInJson);
    EXPECT_EQ(a, 0);
    reader.Transfer(a, "a");
    EXPECT_EQ(a, 1);
}

// In version 1 data a set bit 5 (32) also switches on bits 16 to 31, giving 0xFFFF0020. Without a
// stored version the data counts as version 1. Bit 4 (16) brings in nothing, and version 2 data
// stays as written, also when its version is text.
TEST(JsonReadTransfer, BitFieldOfVersionOneWidensBitFive)
{
    struct Case
    {
        const char* json;
        uint32_t expected;
    };
    const Case cases[] = {
        {"{\"m\":{\"m_Bits\":32}}", 0xFFFF0020u},
        {"{\"m\":{\"serializedVersion\":2,\"m_Bits\":32}}", 32u},
        {"{\"m\":{\"serializedVersion\":\"2\",\"m_Bits\":32}}", 32u},
        {"{\"m\":{\"m_Bits\":16}}", 16u},
    };
    for (const Case& c : cases)
    {
        BitField mask;
        JsonReadTransfer reader(c.json, 0, kMemTempAlloc, false);
        reader.Transfer(mask, "m");
        EXPECT_EQ(mask.m_Bits, c.expected) << c.json;
    }
}
