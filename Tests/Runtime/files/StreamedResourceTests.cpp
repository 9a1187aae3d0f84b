/*
 * Writes one resource record to bytes and checks the exact layout, then reads it back three ways:
 * directly, from byte-swapped data, and by name through a type tree. The same bytes and the same
 * expected value serve all three reads, so a layout error shows up in each.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/files/StreamedResource.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

TEST(StreamedResource, StoredAsItsSourceThenTwo64BitValues)
{
    StreamedResource resource;
    resource.m_Source = "clip.resource";
    // Eight different bytes, so a half swap, a reordering or a cut to 32 bits changes the value.
    resource.m_Offset = 0x0102030405060708ull;
    resource.m_Size = 4096;
    const Bytes bytes = WriteValue(resource);
    // 4 + 13 characters + 3 padding, then the two values.
    ASSERT_EQ(bytes.size(), 20u + 16u);
    EXPECT_EQ(ReadI64(bytes, 20), 0x0102030405060708);

    StreamedResource back;
    EXPECT_EQ(ReadValueWith<BinaryReadTransfer>(bytes, back), bytes.size());
    EXPECT_EQ(back, resource);

    // Big-endian data: every value reversed, the text kept.
    Bytes swapped = bytes;
    // The length prefix occupies bytes 0 to 3, the offset 20 to 27, the size 28 to 35.
    std::reverse(swapped.begin(), swapped.begin() + 4);
    std::reverse(swapped.begin() + 20, swapped.begin() + 28);
    std::reverse(swapped.begin() + 28, swapped.begin() + 36);
    StreamedResource fromBigEndian;
    ReadValueWith<SwappedBinaryReadTransfer>(swapped, fromBigEndian);
    EXPECT_EQ(fromBigEndian, resource);

    TypeTree tree = BuildTypeTree(resource, "StreamedResource");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Source").Type(), "string");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Offset").Type(), "UInt64");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Size").Type(), "UInt64");

    // Read through the stored tree of another layout, each field is found by name.
    StreamedResource converted;
    ConvertValue(bytes, tree, converted, "StreamedResource");
    EXPECT_EQ(converted, resource);
}
