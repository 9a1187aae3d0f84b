/*
 * Checks the conversion from UTF-8 to UTF-16 and the string class built around it. Broken input
 * turns into the replacement character 0xFFFD and does not stop the conversion. The class either
 * owns its units or refers to outside ones, and its length, not a terminator, says how much text
 * there is.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/utility/UTF16String.h"

TEST(UTF16String, ConvertUTF8ToUTF16)
{
    // U+1D11E lies above 0xFFFF and needs the pair 0xD834, 0xDD1E. The overlong form C0 AF and the
    // encoded surrogate ED A0 80 each give a single 0xFFFD for the whole sequence.
    const struct
    {
        const char* text;
        int byteLength;
        std::vector<UTF16Char> units;
    } cases[] = {
        {"abc", 3, {'a', 'b', 'c'}},
        {"h\xC3\xA9", 3, {'h', 0xE9}},
        {"\xE2\x82\xAC", 3, {0x20AC}},
        {"\xF0\x9D\x84\x9E", 4, {0xD834, 0xDD1E}},
        // Cut inside a sequence: nothing past byteLength is read.
        {"\xE2\x82\xAC", 2, {0xFFFD}},
        {"\xFFz", 2, {0xFFFD, 'z'}},
        {"\xC0\xAF", 2, {0xFFFD}},
        {"\xED\xA0\x80", 3, {0xFFFD}},
    };
    for (const auto& c : cases)
    {
        // One unit per input byte is enough, since even a four-byte sequence gives only two units.
        // The vector is cut to the reported length afterwards.
        std::vector<UTF16Char> out(c.byteLength);
        int length = -1;
        ConvertUTF8ToUTF16(c.text, c.byteLength, out.data(), &length);
        out.resize(length);
        EXPECT_EQ(out, c.units) << c.text;
    }
}

TEST(UTF16String, OwnedCopiesAndExternalReferences)
{
    UTF16String text("h\xC3\xA9llo", kMemUTF16String);
    EXPECT_EQ(text.GetLength(), 5);
    EXPECT_TRUE(text.OwnsData());
    EXPECT_EQ(text.GetText()[1], 0xE9);

    UTF16String copy(text);
    EXPECT_NE(copy.GetText(), text.GetText());
    EXPECT_EQ(copy.GetLength(), 5);

    static const UTF16Char managed[] = {'m', 'g', 'd'};
    // Only the pointer is kept, so the outside array must live as long as the string refers to it.
    copy.AssignExternal(managed, 3);
    EXPECT_FALSE(copy.OwnsData());
    EXPECT_EQ(copy.GetText(), managed);
    // A null pointer overrides the given length of 4 and leaves the string empty.
    copy.AssignExternal(nullptr, 4);
    EXPECT_EQ(copy.GetLength(), 0);

    UTF16String empty("", kMemUTF16String);
    EXPECT_EQ(empty.GetLength(), 0);
    // Empty text has a null pointer, so callers must go by the length before reading.
    EXPECT_EQ(empty.GetText(), nullptr);
}
