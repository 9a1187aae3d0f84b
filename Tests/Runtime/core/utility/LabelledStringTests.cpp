/*
 * Checks a string class that keeps its characters in one of three places: inside the object, in a
 * heap block, or in outside text it only refers to. Most cases build a string in one state, change
 * it, and compare text, size, capacity or label afterwards. Several pass the string's own buffer
 * as the source, since a change must not destroy characters it still has to read. The rest cover
 * ordering, concatenation, and what copying, assigning and moving do to storage and label.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/core/utility/LabelledString.h"

TEST(LabelledString, FifteenCharactersStayInlineSixteenGoToTheHeap)
{
    LabelledString inlineText("abcdefghijklmno", kMemString);
    EXPECT_TRUE(inlineText.is_inline());
    EXPECT_EQ(inlineText.capacity(), 15u);

    // One character more than fits inline. The block gets exactly 16 characters of capacity, and
    // the terminator at index 16 comes on top of that count.
    LabelledString heapText("abcdefghijklmnop", kMemString);
    EXPECT_FALSE(heapText.is_inline());
    EXPECT_FALSE(heapText.is_reference());
    EXPECT_EQ(heapText.capacity(), 16u);
    EXPECT_EQ(heapText.size(), 16u);
    EXPECT_EQ(heapText.c_str()[16], '\0');

    // Assignment that fits keeps the block; clear releases it.
    heapText.assign("short");
    EXPECT_EQ(heapText.capacity(), 16u);
    heapText.clear();
    EXPECT_TRUE(heapText.is_inline());
    EXPECT_TRUE(heapText.empty());
}

TEST(LabelledString, AssignFromOwnText)
{
    // Six characters are stored inline and 26 on the heap, so the overlapping copy runs once in
    // each kind of storage.
    for (const char* text : {"abcdef", "abcdefghijklmnopqrstuvwxyz"})
    {
        LabelledString s(text, kMemString);
        s.assign(s.c_str() + 2, 3);
        EXPECT_STREQ(s.c_str(), "cde") << text;
        EXPECT_EQ(s.size(), 3u);
    }
    // Asking for more than the string holds takes only what is there.
    LabelledString s("abcdef", kMemString);
    s.assign(s.c_str() + 4, 100);
    EXPECT_STREQ(s.c_str(), "ef");
}

TEST(LabelledString, AppendOwnText)
{
    LabelledString s("ab", kMemString);
    s.append(s.c_str(), s.size());
    EXPECT_STREQ(s.c_str(), "abab");

    // Ten characters start inline with capacity 15. The result needs 20, and doubling 15 gives 30.
    // The source is the buffer being outgrown, so its characters must be copied before it goes
    // away.
    LabelledString grown("0123456789", kMemString);
    grown.append(grown);
    EXPECT_STREQ(grown.c_str(), "01234567890123456789");
    EXPECT_EQ(grown.capacity(), 30u) << "appends double the capacity";
}

TEST(LabelledString, Replace)
{
    // The rows cover a longer, a shorter and an inserted replacement. Position 6 equals the size,
    // so "!" is appended and the count of 5 finds nothing to remove. In the last row the count of
    // 100 is cut to the four characters after "ab".
    const struct
    {
        size_t position, count;
        const char* text;
        const char* result;
    } cases[] = {
        {1, 2, "XYZ", "aXYZdef"},
        {1, 3, "X", "aXef"},
        {0, 0, ">", ">abcdef"},
        {6, 5, "!", "abcdef!"},
        {2, 100, "", "ab"},
    };
    for (const auto& c : cases)
    {
        LabelledString s("abcdef", kMemString);
        s.replace(c.position, c.count, c.text, strlen(c.text));
        EXPECT_STREQ(s.c_str(), c.result);
        EXPECT_EQ(s.size(), strlen(c.result));
    }
    // A long self-reference goes through a temporary block.
    const std::string big(3000, 'q');
    LabelledString s(big.c_str(), kMemString);
    // Inserting at the front shifts the very characters being read, so 3000 + 3000 comes out right
    // only if the source is kept apart from the move.
    s.replace(0, 0, s.c_str(), s.size());
    EXPECT_EQ(s.size(), 6000u);
    EXPECT_EQ(std::string(s.c_str()), std::string(6000, 'q'));
}

TEST(LabelledString, ReferenceCopyOnWrite)
{
    // The reference stores just the pointer, so the text must outlive each string that refers to
    // it; static storage ensures that.
    static const char kText[] = "a constant name that is long";
    LabelledString reference(kMemString);
    reference.assign_external(kText, strlen(kText));
    EXPECT_TRUE(reference.is_reference());
    EXPECT_EQ(reference.c_str(), kText);
    // A reference has no spare room: its capacity is the length it was given.
    EXPECT_EQ(reference.capacity(), reference.size());

    LabelledString copy(reference);
    EXPECT_TRUE(copy.is_reference());
    EXPECT_EQ(copy.c_str(), kText);

    // Non-const begin() hands out a writable pointer, so the string takes its own copy first. The
    // constant text and the other reference stay as they were.
    copy.begin()[0] = 'A';
    EXPECT_FALSE(copy.is_reference());
    EXPECT_STREQ(copy.c_str(), "A constant name that is long");
    EXPECT_STREQ(kText, "a constant name that is long");
    EXPECT_EQ(reference.c_str(), kText);

    // A short reference becomes inline when written.
    static const char kShort[] = "tag";
    LabelledString shortRef(kMemString);
    shortRef.assign_external(kShort, 3);
    // Three characters plus one make four, which fits inline, so leaving the reference needs no
    // heap block.
    shortRef.append("s");
    EXPECT_TRUE(shortRef.is_inline());
    EXPECT_STREQ(shortRef.c_str(), "tags");
    EXPECT_STREQ(kShort, "tag");
}

TEST(LabelledString, Ordering)
{
    // A prefix sorts before the longer text. The byte 0xE9 (233) must sort after 'z' (122), which
    // holds only when characters compare as unsigned.
    const struct
    {
        const char* left;
        const char* right;
        bool less;
    } cases[] = {{"abc", "abd", true}, {"ab", "abc", true}, {"b", "abc", false}, {"z", "\xE9", true}, {"\xE9", "z", false}, {"ab", "ab", false}};
    for (const auto& c : cases)
        EXPECT_EQ(LabelledString(c.left) < LabelledString(c.right), c.less) << c.left << " < " << c.right;
    // Equality looks at the characters; the label passed to one side plays no part.
    EXPECT_TRUE(LabelledString("ab") == LabelledString("ab", kMemTempAlloc));
    EXPECT_FALSE(LabelledString("ab") == LabelledString("abc"));
}

TEST(LabelledString, ConcatenationIsTempAlloc)
{
    const LabelledString name("Player", kMemString);
    // The literal stands on the left here and on the right below, which are separate operators.
    // Both results carry the temporary label although the named operand has kMemString.
    const LabelledString left = "Missing: " + name;
    const LabelledString right = name + " is missing";
    EXPECT_EQ(left.label(), kMemTempAlloc);
    EXPECT_EQ(right.label(), kMemTempAlloc);
    EXPECT_STREQ(left.c_str(), "Missing: Player");
    EXPECT_STREQ(right.c_str(), "Player is missing");
}

TEST(LabelledString, ResizeReserveAndCopies)
{
    LabelledString s("ab", kMemString);
    // Resizing past 15 reserves exactly the 20 asked for, unlike an append, which doubles.
    s.resize(20, '-');
    EXPECT_EQ(s.capacity(), 20u);
    EXPECT_EQ(std::string(s.c_str()), "ab" + std::string(18, '-'));
    s.resize(1);
    EXPECT_STREQ(s.c_str(), "a");
    s.reserve(40);
    EXPECT_EQ(s.capacity(), 40u);

    LabelledString labelled("a text longer than fifteen", kMemUtility);
    LabelledString copy(labelled);
    EXPECT_EQ(copy.label(), kMemUtility);
    // Copying an owned string duplicates its characters, whereas copying a reference shares the
    // pointer.
    EXPECT_NE(copy.c_str(), labelled.c_str());
    LabelledString target(kMemString);
    target = labelled;
    EXPECT_EQ(target.label(), kMemString) << "assignment keeps the target's label";
    LabelledString moved(std::move(copy));
    EXPECT_STREQ(moved.c_str(), "a text longer than fifteen");
    // The moved-from string is left empty and can still be queried.
    EXPECT_TRUE(copy.empty());
}
