// Stored forms of Transform and RectTransform.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Tests/Runtime/serialize/SerializeTestClasses.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

namespace
{
// Builds "name:type" strings for the direct children of the root only. Next() moves between
// siblings, so nested fields such as m_Children.Array do not appear in the result.
std::vector<std::string> TransferChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(std::string(it.Name()) + ":" + it.Type());
    return names;
}

// Runs an object's own TransferWrite into a memory-backed binary writer and returns the stored
// bytes. The options go straight to the transfer, which lets a test compare a normal write with a
// cloning write.
Bytes TransferWriteObject(Object& object, uint32_t options)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(memory);
    object.TransferWrite(transfer);
    // The cached writer has to be completed before the memory is copied out; bytes still held in
    // its cache would otherwise be absent from the result.
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

// A rectangle transform as older data stored it: "m_Position" instead of
// "m_AnchoredPosition".
struct OldRectTransform
{
    PPtr<Object> gameObject;
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f position{1, 2, 3};
    Vector3f scale{1, 1, 1};
    dynamic_array<PPtr<Object>> children{kMemTempAlloc};
    PPtr<Object> father;
    Vector2f anchorMin{0, 0};
    Vector2f anchorMax{1, 1};
    // The values 12 and -7 differ from those of the neighbouring fields, so loading the wrong
    // field would show up in the result.
    Vector2f oldPosition{12, -7};
    Vector2f sizeDelta{30, 40};
    Vector2f pivot{0.25f, 0.75f};
    template<class T>
    void Transfer(T& transfer)
    {
        // Apart from m_Position, the names and their order follow the current RectTransform
        // layout, so the rename is the one difference the conversion has to bridge.
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(rotation, "m_LocalRotation");
        transfer.Transfer(position, "m_LocalPosition");
        transfer.Transfer(scale, "m_LocalScale");
        transfer.Transfer(children, "m_Children");
        transfer.Transfer(father, "m_Father");
        transfer.Transfer(anchorMin, "m_AnchorMin");
        transfer.Transfer(anchorMax, "m_AnchorMax");
        transfer.Transfer(oldPosition, "m_Position");
        transfer.Transfer(sizeDelta, "m_SizeDelta");
        transfer.Transfer(pivot, "m_Pivot");
    }
};
}

// Checks names, types and order of the generated trees. RectTransform lists the six Transform
// fields first and then its own five, which gives 11 children and puts m_AnchorMin at index 6.
TEST(TransformTransfer, TypeTreesListTheStoredFields)
{
    Transform* transform = ProduceTestObject<Transform>();
    TypeTree tree;
    GenerateTypeTree(*transform, tree, 0);
    EXPECT_STREQ(tree.Root().Type(), "Transform");
    EXPECT_EQ(TransferChildNames(tree), (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_LocalRotation:Quaternionf", "m_LocalPosition:Vector3f",
                                                          "m_LocalScale:Vector3f", "m_Children:vector", "m_Father:PPtr<Transform>"}));
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "m_Children").GetNode().metaFlags, 65u);
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Children.Array.data").Type(), "PPtr<Transform>");
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "m_Father").GetNode().metaFlags, 1u);

    UI::RectTransform* rect = ProduceTestObject<UI::RectTransform>();
    // The same tree object is reused; generating again replaces the Transform nodes instead of
    // adding to them.
    GenerateTypeTree(*rect, tree, 0);
    EXPECT_STREQ(tree.Root().Type(), "RectTransform");
    const std::vector<std::string> names = TransferChildNames(tree);
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[6], "m_AnchorMin:Vector2f");
    EXPECT_EQ(names[8], "m_AnchoredPosition:Vector2f");
    EXPECT_EQ(names[10], "m_Pivot:Vector2f");

    DestroyObject(rect);
    DestroyObject(transform);
}

TEST(TransformTransfer, WriteStoresTheCurrentPoseAndCloningLeavesOutTheLinks)
{
    Transform* transform = ProduceTestObject<Transform>();
    transform->SetLocalPosition(Vector3f(4, 5, 6));
    const Bytes bytes = TransferWriteObject(*transform, 0);
    // Game object 12 bytes, rotation 16, position 12, scale 12, child count 4, father 12: 68 in
    // total. The position therefore starts at 12 + 16 = 28 and the child count at 28 + 12 + 12 =
    // 52.
    ASSERT_EQ(bytes.size(), 12u + 16 + 12 + 12 + 4 + 12);
    float position[3];
    std::memcpy(position, bytes.data() + 28, sizeof(position));
    EXPECT_EQ(position[0], 4.0f);
    EXPECT_EQ(position[2], 6.0f);
    EXPECT_EQ(ReadU32(bytes, 52), 0u);  // no children

    // Cloning drops the game object, children and father, leaving rotation, position and scale: 16
    // + 12 + 12 = 40 bytes.
    EXPECT_EQ(TransferWriteObject(*transform, kCloningObject).size(), 40u);
    DestroyObject(transform);
}

// Writes the old layout together with its own type tree, then converts it into a live
// RectTransform. The tree is built under the type name "RectTransform", so the data passes as that
// type although another struct wrote it.
TEST(TransformTransfer, OldRectTransformPositionLoadsIntoAnchoredPosition)
{
    OldRectTransform stored;
    const Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "RectTransform");

    UI::RectTransform* rect = ProduceTestObject<UI::RectTransform>();
    ConvertValue(bytes, tree, *rect, "RectTransform");
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(12, -7));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(30, 40));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.75f));
    // The loaded anchors and sizes make a previously computed rectangle stale, so loading has to
    // leave the dirty mark set.
    EXPECT_TRUE(rect->IsRectDirty());
    DestroyObject(rect);
}
