/*
 * Checks how names are shared instead of copied. Common names live in one constant block of text,
 * a hash table finds a name's address inside it, and the shared string class points there when it
 * can. Other names get one allocated copy with a reference count. The table tests come first
 * because the class's behaviour for common names rests on them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/core/utility/CommonStringTable.h"
#include "Runtime/core/utility/CommonStrings.h"
#include "Runtime/core/utility/SharedConstString.h"

TEST(CommonStrings, OffsetsFollowTheNameList)
{
    // Offsets count bytes including each terminator: "Array" at 49 takes six, so "Base" is at 55.
    // Adding or removing a name shifts all later ones. The last name ends at 1057 + 8 = 1065,
    // where its terminator stands.
    const struct
    {
        const char* name;
        size_t offset;
    } cases[] = {{"AABB", 0}, {"Array", 49}, {"Base", 55}, {"data", 106}, {"int", 225}, {"size", 810},
                 {"string", 855}, {"unsigned int", 949}, {"Gradient", 1057}};
    for (const auto& c : cases)
        EXPECT_STREQ(TypeTreeCommonStrings + c.offset, c.name) << c.name;
    EXPECT_EQ(TypeTreeCommonStrings[1065], '\0');
    EXPECT_EQ(TypeTreeCommonStrings[1066], '\0');
}

TEST(CommonStringTable, ElfHashAndBucket)
{
    // Each step shifts by four bits and adds the character: 97, then 97 * 16 + 98 = 1650, then
    // 1650 * 16 + 99 = 26499.
    EXPECT_EQ(CommonStringTable::Hash("abc"), 26499u);
    EXPECT_EQ(CommonStringTable::Hash("abc") % CommonStringTable::kBucketCount, 19u);
    EXPECT_EQ(CommonStringTable::Hash(""), 0u);
    // Long text exercises the high-nibble fold.
    EXPECT_LT(CommonStringTable::Hash("m_EditorClassIdentifier"), 0x10000000u);
}

TEST(CommonStringTable, FindsEveryCommonNameInsideTheBlob)
{
    EXPECT_EQ(CommonStringTable::Find(nullptr), nullptr);
    EXPECT_EQ(CommonStringTable::Find("NoSuchCommonName"), nullptr);
    EXPECT_EQ(CommonStringTable::Find(TypeTreeCommonStrings + 55), TypeTreeCommonStrings + 55);
    int found = 0;
    // Steps over each name and its terminator. The lookup receives a copy at another address, so
    // it must match by characters and still return the address inside the block.
    for (const char* text = TypeTreeCommonStrings; text < TypeTreeCommonStrings + kTypeTreeCommonStringsSize; text += strlen(text) + 1)
    {
        std::string copy(text);
        EXPECT_EQ(CommonStringTable::Find(copy.c_str()), text) << copy;
        ++found;
    }
    EXPECT_EQ(found, 101);
}

TEST(SharedConstString, CommonNameAllocatesNothing)
{
    SharedConstString name;
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_TRUE(name.IsCommon());

    // The std::string puts the name at a different address, so it can be recognised as common only
    // by its text.
    std::string text("Transform");
    name.Assign(text.c_str(), kMemString);
    EXPECT_TRUE(name.IsCommon());
    EXPECT_TRUE(IsInTypeTreeCommonStrings(name.c_str()));
    EXPECT_STREQ(name.c_str(), "Transform");
    // A common name has no counted copy, so its count reads 0.
    EXPECT_EQ(name.GetReferenceCount(), 0);
}

TEST(SharedConstString, UncommonNameIsOneCountedCopyFreedByTheLastRelease)
{
    SharedConstString original;
    original.Assign("PlayerBody", kMemString);
    EXPECT_FALSE(original.IsCommon());
    EXPECT_EQ(original.GetReferenceCount(), 1);
    {
        // Copy construction, assignment and Copy each add one holder to the same text: 1 + 3 = 4.
        SharedConstString a(original);
        SharedConstString b;
        b = original;
        SharedConstString c;
        c.Copy(original);
        EXPECT_EQ(a.c_str(), original.c_str());
        EXPECT_EQ(original.GetReferenceCount(), 4);
        // Two explicit releases leave 2, and c's destructor at the end of the block leaves 1. The
        // destructors of a and b must not count down a second time.
        a.Release();
        b.Release();
        EXPECT_EQ(original.GetReferenceCount(), 2);
    }
    EXPECT_EQ(original.GetReferenceCount(), 1);
    EXPECT_STREQ(original.c_str(), "PlayerBody");
    // The fourth release frees the copy (a second free or a leak fails under the sanitizers).
    original.Release();
    EXPECT_STREQ(original.c_str(), "");
}

TEST(SharedConstString, AssigningItsOwnTextKeepsIt)
{
    SharedConstString name;
    name.Assign("SomeUncommonName", kMemString);
    SharedConstString other(name);
    // The text passed in is the very copy that name already shares with other, so it must not be
    // dropped before it has been taken over. Once other moves on, name is the only holder.
    name.Assign(other.c_str(), kMemString);
    other.Assign("Other", kMemString);
    EXPECT_STREQ(name.c_str(), "SomeUncommonName");
    EXPECT_EQ(name.GetReferenceCount(), 1);
}
