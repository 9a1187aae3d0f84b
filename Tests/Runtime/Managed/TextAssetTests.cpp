// Text assets: bytes kept as they are, stored as counted, aligned strings.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Managed/TextAsset.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

namespace
{
// Builds the asset by class ID, the way engine objects are made, not with new. The cast is
// unchecked, so the ID must stay that of TextAsset. Each test destroys what it gets here with
// DestroyObject.
TextAsset* NewTextAsset()
{
    return static_cast<TextAsset*>(Object::Produce(FindTypeByClassID(ClassID::TextAsset), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}
} // namespace

TEST(TextAsset, TextIsStoredCountedAndPaddedWithZeroBytesKept)
{
    TextAsset* asset = NewTextAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetTypeRecord()->name, "TextAsset");
    asset->SetName("T");
    // The explicit length 5 keeps the zero byte and "cd"; built from the literal alone, the string
    // would end at "ab".
    const std::string text("ab\0cd", 5);
    asset->SetText(text);
    asset->SetPathName("Assets/t.txt");
    const Bytes bytes = WriteValue(*asset);
    // m_Name "T" (4 + 1 + 3 padding), then m_Script: length 5, the bytes, 3 padding.
    const Bytes script(bytes.begin() + 8, bytes.begin() + 20);
    EXPECT_EQ(script, (Bytes{5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0}));
    // The path's length field follows the padded text: 8 bytes of name plus 12 of text put it at
    // offset 20. "Assets/t.txt" is 12 characters, already a multiple of four, so no padding
    // follows and the total is 36.
    EXPECT_EQ(ReadU32(bytes, 20), 12u);
    EXPECT_EQ(bytes.size(), 20u + 4u + 12u);

    TextAsset* read = NewTextAsset();
    ReadValueWith<BinaryReadTransfer>(bytes, *read);
    EXPECT_EQ(read->GetScriptText(), text);
    EXPECT_EQ(read->GetPathName(), "Assets/t.txt");
    EXPECT_STREQ(read->GetName(), "T");
    EXPECT_EQ(read->GetScriptClassName(), "");
    EXPECT_TRUE(read->SetScriptText("", true));
    EXPECT_EQ(read->GetScriptText(), "");
    DestroyObject(read);
    DestroyObject(asset);
}

TEST(TextAsset, TypeTreeMarksTheTextAndThePath)
{
    TextAsset* asset = NewTextAsset();
    const TypeTree tree = BuildTypeTree(*asset, "TextAsset");
    const TypeTreeIterator script = TypeTree::FindNodeByPath(tree.Root(), "m_Script");
    const TypeTreeIterator path = TypeTree::FindNodeByPath(tree.Root(), "m_PathName");
    ASSERT_FALSE(script.IsNull());
    ASSERT_FALSE(path.IsNull());
    EXPECT_STREQ(script.Type(), "string");
    // Masking first means both bits must be set, while other flags on the node are ignored.
    EXPECT_EQ(script.GetNode().metaFlags & 0x4000001u, 0x4000001u);
    EXPECT_STREQ(path.Type(), "string");
    EXPECT_EQ(path.GetNode().metaFlags & 0x1u, 0x1u);
    // The text comes before the path.
    EXPECT_LT(script.GetNodeIndex(), path.GetNodeIndex());
    DestroyObject(asset);
}
