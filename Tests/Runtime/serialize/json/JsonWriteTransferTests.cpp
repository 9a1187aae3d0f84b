/*
 * Checks the exact text JsonWriteTransfer prints and that JsonReadTransfer restores the values
 * from it. Visited fields are added to one root object in the order of the calls, and printing
 * only reads that object, so it can be repeated between visits. The large sample type at the top
 * runs the same Transfer method for writing and reading, so field names and flags agree on both
 * sides. Small literals pin down number formats, escapes, versions and hidden fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/RectOffset.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/BitField.h"

namespace
{
// Prints compactly unless asked otherwise. The result is copied into a std::string so that it
// outlives the local buffer and can be compared directly.
std::string Print(const JsonWriteTransfer& writer, bool pretty = false)
{
    LabelledString out;
    writer.WriteToString(out, pretty);
    return std::string(out.c_str());
}

// Takes the value by copy, since Transfer needs a modifiable object even when writing, and
// temporaries can then be passed in.
template<class T>
std::string WriteV(T value, uint32_t metaFlags = 0)
{
    JsonWriteTransfer writer(0);
    writer.Transfer(value, "v", metaFlags);
    return Print(writer);
}

// Every supported field type, written then read back.
struct AllTypes
{
    bool b = true;
    int8_t s8 = -8;
    uint8_t u8 = 200;
    // Many of the integers lie near the edge of their type or outside the next smaller one, so a
    // detour through a narrower or wrongly signed type would change them.
    int16_t s16 = -1600;
    uint16_t u16 = 60000;
    int32_t s32 = -2000000000;
    uint32_t u32 = 4000000000u;
    int64_t s64 = -9000000000000LL;
    // Larger than the greatest signed 64-bit value, so it survives only if it is written and read
    // as unsigned.
    uint64_t u64 = 18000000000000000000ull;
    // Its eight bytes all differ, so any mix-up of byte order in the hex form would show.
    int64_t hex64 = 0x0123456789abcdefLL;
    float f = 0.1f;
    double d = 1.0 / 3.0;
    // Mixes quotes, a backslash, control characters, two-byte UTF-8 and a slash. The space after
    // \x01 ends that escape; hex escapes in C++ take as many hex digits as follow.
    std::string text = "a\"b\\c\t\n\x01 \xc3\xa9/";
    Vector2f v2{1, 2};
    Vector3f v3{1, 2, 3};
    Vector4f v4{1, 2, 3, 4};
    Quaternionf q{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf r{1, 2, 3, 4};
    Matrix4x4f m;
    AABB box{Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    ColorRGBAf cf{0.25f, 0.5f, 0.75f, 1.0f};
    ColorRGBA32 c32{1, 2, 3, 4};
    RectOffset offset;
    AnimationCurve curve;
    Gradient gradient;
    std::vector<std::string> strings = {"x", "", "z"};
    dynamic_array<int32_t> ints{kMemTempAlloc};
    // The empty inner list must come back as an element of its own, not vanish.
    std::vector<std::vector<float>> nested = {{1.5f}, {}, {2, 3}};
    std::vector<Rectf> rects = {Rectf(5, 6, 7, 8)};
    std::map<std::string, int32_t> map = {{"one", 1}, {"two", 2}};
    // A std::set keeps its elements sorted, so these are written as 1, 2, 3 whatever order they
    // are listed in.
    std::set<int32_t> set = {3, 1, 2};
    // Bit 5 is the one that version 1 data widens on reading, so this value would reveal a missing
    // version in the written text.
    BitField mask{0x20u};
    std::vector<BitField> masks = {BitField(0x21u), BitField(7u)};

    static const char* GetTypeString() { return "AllTypes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(b, "b");
        t.Transfer(s8, "s8");
        t.Transfer(u8, "u8");
        t.Transfer(s16, "s16");
        t.Transfer(u16, "u16");
        t.Transfer(s32, "s32");
        t.Transfer(u32, "u32");
        t.Transfer(s64, "s64");
        t.Transfer(u64, "u64");
        // The flag has to be the same for both directions. Without it the reader would take the
        // hex text for an unsuitable value and give 0.
        t.Transfer(hex64, "hex64", kMetaJsonHexInt64);
        t.Transfer(f, "f");
        t.Transfer(d, "d");
        t.Transfer(text, "text");
        t.Transfer(v2, "v2");
        t.Transfer(v3, "v3");
        t.Transfer(v4, "v4");
        t.Transfer(q, "q");
        t.Transfer(r, "r");
        t.Transfer(m, "m");
        t.Transfer(box, "box");
        t.Transfer(cf, "cf");
        t.Transfer(c32, "c32");
        t.Transfer(offset, "offset");
        t.Transfer(curve, "curve");
        t.Transfer(gradient, "gradient");
        t.Transfer(strings, "strings");
        t.Transfer(ints, "ints");
        t.Transfer(nested, "nested");
        t.Transfer(rects, "rects");
        t.Transfer(map, "map");
        t.Transfer(set, "set");
        t.Transfer(mask, "mask");
        t.Transfer(masks, "masks");
    }
};
} // namespace

TEST(JsonWriteTransfer, EmptyWriterPrintsEmptyObject)
{
    JsonWriteTransfer writer(0);
    EXPECT_EQ(Print(writer), "{}");
    EXPECT_EQ(Print(writer, true), "{}");
    // Printing leaves the writer open: a later visit adds to the same root.
    int32_t a = 1;
    writer.Transfer(a, "a");
    EXPECT_EQ(Print(writer), "{\"a\":1}");
}

// Floats are widened to double first, which brings out the digits of 0.1f, and whole doubles keep
// ".0". JSON has no infinity, so null is written. A string ends at its first zero byte, and a
// slash is not escaped.
TEST(JsonWriteTransfer, Scalars)
{
    struct Case
    {
        // Holds the text by value because the helper returns a temporary, which a plain pointer
        // would outlive.
        std::string printed;
        const char* expected;
    };
    const Case cases[] = {
        {WriteV<int64_t>(-1, kMetaJsonHexInt64), "{\"v\":\"ffffffffffffffff\"}"},
        {WriteV<int64_t>(-1), "{\"v\":-1}"},
        {WriteV<uint64_t>(1, kMetaJsonHexInt64), "{\"v\":\"0100000000000000\"}"},
        {WriteV<uint8_t>(5, kMetaHideInJsonAsBool), "{\"v\":true}"},
        {WriteV<uint8_t>(5), "{\"v\":5}"},
        {WriteV<float>(0.1f), "{\"v\":0.10000000149011612}"},
        {WriteV<double>(100.0), "{\"v\":100.0}"},
        {WriteV<double>(1e-7), "{\"v\":1e-7}"},
        {WriteV<double>(std::numeric_limits<double>::infinity()), "{\"v\":null}"},
        {WriteV<std::string>("a\tb\"c"), "{\"v\":\"a\\tb\\\"c\"}"},
        {WriteV<std::string>(std::string("ab\0cd", 5)), "{\"v\":\"ab\"}"},
        {WriteV<std::string>("\x1f/"), "{\"v\":\"\\u001F/\"}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.printed, c.expected);
}

// Rectf and BitField store version 2, as text and ahead of their own fields. A reader needs it to
// tell current data from version 1.
TEST(JsonWriteTransfer, VersionedTypesPrintTheirVersionFirst)
{
    EXPECT_EQ(WriteV(Rectf(1, 2, 3, 4)), "{\"v\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}}");
    EXPECT_EQ(WriteV(BitField(5u)), "{\"v\":{\"serializedVersion\":\"2\",\"m_Bits\":5}}");
}

TEST(JsonWriteTransfer, ArraysAndRepeatedNames)
{
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_EQ(WriteV(bytes), "{\"v\":[1,2,3]}");
    // The flag on the array reaches its elements, so the single bytes print as booleans.
    EXPECT_EQ(WriteV(bytes, kMetaHideInJsonAsBool), "{\"v\":[true,true,true]}");
    EXPECT_EQ(WriteV(dynamic_array<int32_t>(kMemTempAlloc)), "{\"v\":[]}");

    JsonWriteTransfer writer(0);
    int32_t a = 1;
    writer.Transfer(a, "a");
    a = 2;
    // A repeated name is appended and does not replace the earlier member. Both values stay in the
    // text in the order of the visits.
    writer.Transfer(a, "a");
    EXPECT_EQ(Print(writer), "{\"a\":1,\"a\":2}");
    EXPECT_EQ(Print(writer, true), "{\n    \"a\": 1,\n    \"a\": 2\n}");
}

// The option and the flag work together: the writer skips a field only if it is marked hidden, and
// the name is then left out too, leaving an empty object.
TEST(JsonWriteTransfer, HiddenFieldsAreSkippedWithTheOption)
{
    JsonWriteTransfer writer(kSkipHiddenJsonFields);
    int32_t a = 1;
    writer.Transfer(a, "a", kMetaHideInJson);
    EXPECT_EQ(Print(writer), "{}");
}

// Fills a source, writes it, reads the text into a second object and compares the two. Writing the
// second object again must then give identical text.
TEST(JsonWriteTransfer, RoundTripOfEverySupportedType)
{
    AllTypes source;
    // Sixteen different values, 0 to 18.75, so swapped rows and columns would be noticed.
    for (int i = 0; i < 16; ++i)
        source.m.m_Data[i] = float(i) * 1.25f;
    source.offset.m_Left = -3;
    source.offset.m_Bottom = 9;
    source.curve.AddKey(Keyframe(0.5f, 3.0f));
    source.curve.SetPostInfinity(1);
    // GetKey returns a reference, so the assignment changes the stored key itself.
    source.gradient.GetKey(3) = ColorRGBA32(9, 8, 7, 6);
    source.ints.push_back(-4);
    source.ints.push_back(5);

    JsonWriteTransfer writer(0);
    source.Transfer(writer);
    const std::string text = Print(writer);

    AllTypes target;
    // Both objects start with the same defaults, so fields that the source left at their defaults
    // are reset here; otherwise a field the reader missed would still compare equal. Offset,
    // curve, gradient and ints need no reset, because the source was changed there instead.
    target.b = false;
    target.s8 = target.s16 = target.s32 = 0;
    target.u8 = 0;
    target.u16 = 0;
    target.u32 = 0;
    target.s64 = target.hex64 = 0;
    target.u64 = 0;
    target.f = 0;
    target.d = 0;
    target.text.clear();
    target.v2 = Vector2f(0, 0);
    target.v3 = Vector3f(0, 0, 0);
    target.v4 = Vector4f(0, 0, 0, 0);
    target.q = Quaternionf(0, 0, 0, 0);
    target.r = Rectf(0, 0, 0, 0);
    target.box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    target.cf = ColorRGBAf();
    target.c32 = ColorRGBA32();
    target.strings.clear();
    target.nested.clear();
    target.rects.clear();
    target.map.clear();
    target.set.clear();
    target.mask = BitField();
    target.masks.clear();
    JsonReadTransfer reader(text.c_str(), 0, kMemTempAlloc, false);
    target.Transfer(reader);

    EXPECT_EQ(target.b, source.b);
    EXPECT_EQ(target.s8, source.s8);
    EXPECT_EQ(target.u8, source.u8);
    EXPECT_EQ(target.s16, source.s16);
    EXPECT_EQ(target.u16, source.u16);
    EXPECT_EQ(target.s32, source.s32);
    EXPECT_EQ(target.u32, source.u32);
    EXPECT_EQ(target.s64, source.s64);
    EXPECT_EQ(target.u64, source.u64);
    EXPECT_EQ(target.hex64, source.hex64);
    // Exact comparison is intended: the printed digits must be enough to give back the same bits
    // for float and double.
    EXPECT_EQ(target.f, source.f);
    EXPECT_EQ(target.d, source.d);
    EXPECT_EQ(target.text, source.text);
    EXPECT_EQ(target.v2.y, 2.0f);
    // Checks the last component of the vectors; a reader that stopped early would leave it at the
    // 0 set above.
    EXPECT_EQ(target.v3.z, 3.0f);
    EXPECT_EQ(target.v4.w, 4.0f);
    EXPECT_EQ(target.q.w, 0.5f);
    EXPECT_EQ(target.r.height, 4.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(target.m.m_Data[i], source.m.m_Data[i]);
    EXPECT_EQ(target.box.m_Extent.z, 6.0f);
    EXPECT_EQ(target.cf.b, 0.75f);
    EXPECT_TRUE(target.c32 == source.c32);
    EXPECT_EQ(target.offset.m_Left, -3);
    EXPECT_EQ(target.offset.m_Bottom, 9);
    ASSERT_EQ(target.curve.GetKeyCount(), 1);
    EXPECT_EQ(target.curve.GetKey(0).time, 0.5f);
    EXPECT_EQ(target.curve.GetPostInfinity(), 1);
    EXPECT_TRUE(target.gradient.GetKey(3) == source.gradient.GetKey(3));
    EXPECT_EQ(target.strings, source.strings);
    ASSERT_EQ(target.ints.size(), 2u);
    EXPECT_EQ(target.ints[1], 5);
    EXPECT_EQ(target.nested, source.nested);
    ASSERT_EQ(target.rects.size(), 1u);
    EXPECT_EQ(target.rects[0].width, 7.0f);
    EXPECT_EQ(target.map, source.map);
    EXPECT_EQ(target.set, source.set);
    // Written masks carry version 2, so bit 5 is not widened on the way back.
    EXPECT_EQ(target.mask.m_Bits, 0x20u);
    // Masks inside an array carry their version one by one, so bit 5 of the first element must not
    // be widened there either.
    ASSERT_EQ(target.masks.size(), 2u);
    EXPECT_EQ(target.masks[0].m_Bits, 0x21u);
    EXPECT_EQ(target.masks[1].m_Bits, 7u);

    // Written again, the values print the same text.
    JsonWriteTransfer again(0);
    // Comparing the full text also covers what the checks above leave out, such as the first
    // components of the vectors and the remaining gradient keys.
    target.Transfer(again);
    EXPECT_EQ(Print(again), text);
}
