/*
 * Tests small player utilities that need no engine fixture: the conversions between UTF-8 and
 * UTF-16, the platform and language answers, and the two-way links of the listener lists. The
 * conversion cases cover malformed and cut-off input and a full output buffer. The list tests
 * check that both ends of a link agree after a removal, and that an end going out of scope leaves
 * nothing behind on the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/player/objects/ObjectListenerList.h"
#include "Runtime/player/application/PlatformIdentity.h"
#include "Runtime/core/utility/UnicodeConversion.h"

namespace
{
// One input with its expected result. Rejected input has no expected units, so the reported count
// must then be 0, even if valid characters came before the bad byte.
struct Utf8Case
{
    std::vector<uint8_t> bytes;
    bool ok;
    std::vector<uint16_t> units;
};
}

TEST(UnicodeConversion, UTF8toUTF16Cases)
{
    // A three-byte example: E2 82 AC contributes the bits 0x2, 0x02 and 0x2C, giving 0x2000 + 0x80
    // + 0x2C = 0x20AC.
    const Utf8Case cases[] = {
        {{0x41, 0x42}, true, {0x41, 0x42}},
        {{0xC3, 0xA9}, true, {0x00E9}},
        {{0xE2, 0x82, 0xAC}, true, {0x20AC}},
        {{0xF0, 0x9F, 0x98, 0x80}, true, {0xFFFD}},          // U+1F600: no surrogate pairs
        {{0xE0, 0x80, 0x80}, false, {}},                      // overlong
        {{0xED, 0xA0, 0x80}, false, {}},                      // encoded surrogate
        {{0xF4, 0x90, 0x80, 0x80}, false, {}},                // past U+10FFFF
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false, {}},          // five bytes
        {{0xC0, 0x80}, false, {}},
        {{0x41, 0x80}, false, {}},                            // stray continuation
        {{0xC3, 0x28}, false, {}},
        {{0x41, 0xE2, 0x82}, true, {0x41}},                   // cut off: keeps what came before
    };
    for (const Utf8Case& c : cases)
    {
        // A UTF-8 byte yields at most one unit here, so this size is always enough. The fill value
        // and the count of 99 make it visible if the converter leaves either unwritten.
        std::vector<uint16_t> out(c.bytes.size() + 1, 0xAAAA);
        size_t count = 99;
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size(), out.data(), count))
            << "first byte " << int(c.bytes[0]);
        // This must be an ASSERT: with a wrong count the loop below would read past the expected
        // units.
        ASSERT_EQ(c.units.size(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(c.units[i], out[i]);
    }
}

TEST(UnicodeConversion, UTF16toUTF8JoinsPairsAndStopsWhenFull)
{
    // The pair D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four
    // bytes. The lone DC00 at the end is not rejected but written as the three bytes ED B0 80, so
    // the full output is 1 + 2 + 4 + 3 = 10 bytes.
    const uint16_t units[] = {0x41, 0x00E9, 0xD83D, 0xDE00, 0xDC00};
    char out[16];
    size_t length = 0;
    ASSERT_TRUE(ConvertUTF16toUTF8(units, 5, out, sizeof(out), length));
    EXPECT_EQ(std::string("A\xC3\xA9\xF0\x9F\x98\x80\xED\xB0\x80"), std::string(out, length));

    // Room for 'A' and two bytes of the next: the 2-byte code point fits, the
    // 4-byte one does not.
    ASSERT_TRUE(ConvertUTF16toUTF8(units, 5, out, 4, length));
    // Three bytes are used, and four more would exceed the capacity of 4. Running out of room
    // still counts as success, so a caller has to look at the length to notice it.
    EXPECT_EQ(std::string("A\xC3\xA9"), std::string(out, length));
}

TEST(PlatformIdentity, AnswersAndLanguageCodes)
{
    EXPECT_EQ(8, GetRuntimePlatform());
    EXPECT_STREQ("iPhonePlayer", GetRuntimePlatformName());
    EXPECT_STREQ("af", SystemLanguageCode(0));
    EXPECT_STREQ("zh", SystemLanguageCode(6));
    EXPECT_STREQ("vi", SystemLanguageCode(39));
    // These two indexes lie just above and just below the range 0 to 39 sampled before, and must
    // be answered without reading outside the table.
    EXPECT_STREQ("", SystemLanguageCode(40));
    EXPECT_STREQ("", SystemLanguageCode(-1));
}

TEST(ObjectListenerList, RemovingFromTheMiddleKeepsBothSidesConsistent)
{
    ObjectListenerList a(nullptr, kMemTempAlloc);
    ObjectListenerList b(nullptr, kMemTempAlloc);
    ObjectListenerList c(nullptr, kMemTempAlloc);
    ObjectListenerNode node(nullptr);
    a.AddList(b);   // a[0] <-> b[0]
    a.AddNode(node);// a[1]
    a.AddList(c);   // a[2] <-> c[0]

    // The last link fills the gap, so removal does not keep the order. The partner's back index
    // must follow from 2 to 0, while the node in slot 1 stays where it is.
    a.RemoveLink(0);  // c's link moves into slot 0
    ASSERT_EQ(2u, a.GetCount());
    EXPECT_EQ(0u, b.GetCount());
    EXPECT_EQ(&c, a.GetLink(0).partner);
    EXPECT_EQ(0, c.GetLink(0).backIndex);
    EXPECT_EQ(&a, c.GetLink(0).partner);
    EXPECT_EQ(1, node.GetIndex());

    // Unlinking from the node's side must also shrink the list, leaving just the link to c.
    node.Unlink();
    EXPECT_EQ(1u, a.GetCount());
    EXPECT_FALSE(node.IsLinked());
}

TEST(ObjectListenerList, DestroyingEitherSideUnlinksTheOther)
{
    ObjectListenerList survivor(nullptr, kMemTempAlloc);
    ObjectListenerNode node(nullptr);
    {
        ObjectListenerList doomed(nullptr, kMemTempAlloc);
        ObjectListenerList other(nullptr, kMemTempAlloc);
        survivor.AddList(other);
        doomed.AddList(survivor);
        doomed.AddNode(node);
        // The survivor holds one link to each inner list, though it was the caller of AddList for
        // one and the argument for the other.
        EXPECT_EQ(2u, survivor.GetCount());
    }
    // Leaving the block destroyed "other" first and then "doomed", and each took its link out of
    // the survivor. The node outlives the list it was in and must now report itself as unlinked.
    EXPECT_EQ(0u, survivor.GetCount());
    EXPECT_FALSE(node.IsLinked());
    {
        ObjectListenerNode shortLived(nullptr);
        survivor.AddNode(shortLived);
        EXPECT_EQ(1u, survivor.GetCount());
    }
    // The reverse case: the node dies first and removes itself from the list that goes on living.
    EXPECT_EQ(0u, survivor.GetCount());
}
