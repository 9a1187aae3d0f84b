/*
 * Checks conversion between UTF-8 and the runtime's UTF-16 strings in both directions, with
 * well-formed, ill-formed, null and embedded-zero input, and that an index outside the string
 * raises a managed exception.
 */
#include <gtest/gtest.h>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"

using namespace trx;

TEST(TrxString, Utf8RoundTripWithSurrogatePair)
{
    // "a", e-acute, euro sign, and U+1F600 (a surrogate pair in UTF-16).
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    String* managed = NewManagedString(text);
    ASSERT_NE(managed, nullptr);
    // The length counts UTF-16 units: three single ones and a pair make 5.
    ASSERT_EQ(GetManagedStringLength(managed), 5);
    const char16_t* units = GetManagedStringChars(managed);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(units[1], u'\u00E9');
    EXPECT_EQ(units[2], u'\u20AC');
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    EXPECT_EQ(units[3], char16_t(0xD83D));
    EXPECT_EQ(units[4], char16_t(0xDE00));
    EXPECT_EQ(units[5], u'\0');
    EXPECT_EQ(ManagedStringToUtf8(managed), text);
}

TEST(TrxString, IllFormedInputBecomesReplacementCharacters)
{
    struct Case
    {
        std::string utf8;
        std::u16string expected;
    };
    // An ill-formed sequence becomes one U+FFFD, not one per byte: the three bytes of the encoded
    // surrogate give a single one.
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},                // truncated sequence
        {"\xC0\xAF", u"\uFFFD"},              // overlong
        {"\xED\xA0\x80", u"\uFFFD"},          // encoded surrogate
        {"\xE2\x82x", u"\uFFFDx"},            // bad continuation keeps the next char
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)}, // embedded zero with a length
    };
    for (const Case& c : cases)
    {
        // The length is passed along, since a zero inside the text would otherwise end it early.
        String* managed = NewManagedStringWithLength(c.utf8.data(), c.utf8.size());
        ASSERT_NE(managed, nullptr);
        EXPECT_EQ(std::u16string(managed->View()), c.expected);
    }
    // A lone surrogate has no UTF-8 form.
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(NewManagedString(nullptr), nullptr);
    EXPECT_EQ(ManagedStringToUtf8(nullptr), "");
}

TEST(TrxString, CharacterAccessIsChecked)
{
    String* text = String::FromUtf8("hello");
    EXPECT_EQ(text->At(4), u'o');
    // The nearest bad values on both sides: -1, and 5, which equals the length.
    for (int32_t bad : {-1, 5})
    {
        Exception* exception = CatchAsManaged([&]() { text->At(bad); });
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(exception->GetClass()->FullName(), "System.IndexOutOfRangeException");
    }
}
