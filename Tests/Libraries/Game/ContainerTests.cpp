/*
 * Exercises the game's two containers and two small generic helpers through their public results.
 * The spatial tree tests insert rectangles, then check the depth and node each item lands in, what
 * the queries return, and how removal and moving prune or refill nodes. They rely on one placement
 * rule: a node keeps its first item and passes later ones to the quadrant that holds them, so the
 * insertion order decides the depths. Misuse, such as removing an item twice, is expected to raise
 * GameError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/util/PooledStack.h"
#include "Libraries/Game/util/SpatialTree.h"

namespace Game
{
namespace
{
using Tree = SpatialTree<std::string>;

TEST(SpatialTree, ItemsGoToTheQuadrantTheyFit)
{
    Tree tree(BoundsRect(0, 0, 100, 100));
    auto first = tree.Insert("first", BoundsRect(10, 10, 20, 20));
    // The root was empty, so it keeps this item although the lower-left quadrant could hold it.
    EXPECT_EQ(first->Depth(), 0);
    auto lowerLeft = tree.Insert("lowerLeft", BoundsRect(5, 5, 15, 15));
    EXPECT_EQ(lowerLeft->Depth(), 1);
    EXPECT_TRUE(tree.Root()->lowerLeft);
    // The right edge lies exactly on the centre line x = 50 and still counts as left. The
    // lower-left child already has an item, so this one goes a level further, to depth 2.
    auto touchingLeft = tree.Insert("touchingLeft", BoundsRect(40, 10, 50, 20));
    EXPECT_LE(touchingLeft->Node()->bounds.xMax, 50.0f); // in the left half, below the full lower-left child
    EXPECT_EQ(touchingLeft->Depth(), 2);
    // A bottom edge exactly on the centre line y = 50 counts as upper.
    auto up = tree.Insert("up", BoundsRect(60, 50, 70, 60));
    EXPECT_EQ(up->Node(), tree.Root()->upperRight);
    // A rectangle across the centre fits no quadrant, so the root takes all five, however many it
    // already holds.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tree.Insert("straddles", BoundsRect(40, 40, 60, 60))->Node(), tree.Root());
    // Items outside the tree's bounds are not refused; they stay at the root.
    auto outside = tree.Insert("outside", BoundsRect(200, 200, 210, 210));
    EXPECT_EQ(outside->Node(), tree.Root());
}

TEST(SpatialTree, Queries)
{
    Tree tree(BoundsRect(0, 0, 100, 100));
    tree.Insert("a", BoundsRect(10, 10, 20, 20));
    tree.Insert("b", BoundsRect(5, 5, 15, 15));
    tree.Insert("c", BoundsRect(200, 200, 210, 210));
    auto point = tree.QueryPoint(12, 12);
    ASSERT_TRUE(point);
    ASSERT_EQ(point->size(), 2u);
    // "a" sits in the root and "b" in a child, and a node's own items are reported before its
    // children's.
    EXPECT_EQ((*point)[0]->payload, "a");
    // "c" covers this point but lies outside the tree's bounds, and the query finds nothing there.
    // No hit gives null, not an empty list, so callers must test the pointer first.
    EXPECT_EQ(tree.QueryPoint(205, 205), nullptr);
    EXPECT_EQ(tree.QueryPoint(90, 90), nullptr);
    // Containment includes the edges: "b" ends at 15 and counts, "a" reaches 20 and does not.
    auto contained = tree.QueryContained(BoundsRect(0, 0, 15, 15));
    ASSERT_TRUE(contained);
    EXPECT_EQ(contained->size(), 1u);
    // A rectangle that only touches the lower-left child's edge enters it.
    auto touching = tree.QueryIntersecting(BoundsRect(15, 15, 16, 16));
    ASSERT_TRUE(touching);
    EXPECT_EQ(touching->size(), 2u);
}

TEST(SpatialTree, RemovingTheLastItemPrunesEmptyNodes)
{
    Tree tree(BoundsRect(0, 0, 100, 100));
    // This item straddles the centre and fills the root's first place, so that "mid" has to go
    // down into a child.
    tree.Insert("root", BoundsRect(40, 40, 60, 60));
    auto mid = tree.Insert("mid", BoundsRect(5, 5, 10, 10));        // lower-left child
    auto deep = tree.Insert("deep", BoundsRect(1, 1, 2, 2));        // its lower-left child
    ASSERT_EQ(deep->Depth(), 2);
    mid->Remove();
    EXPECT_TRUE(tree.Root()->lowerLeft); // still holds the deep child
    // Removing the deepest item empties its node and then the parent that "mid" had left empty, so
    // the whole branch goes.
    deep->Remove();
    EXPECT_FALSE(tree.Root()->lowerLeft);
    EXPECT_EQ(tree.Root()->items->size(), 1u);
    // The pruned node is gone: a second removal is a null reference, not a crash.
    EXPECT_THROW(deep->Remove(), GameError);
}

TEST(SpatialTree, MovingAnItemReinsertsItFromTheRoot)
{
    Tree tree(BoundsRect(0, 0, 100, 100));
    tree.Insert("root", BoundsRect(40, 40, 60, 60));
    auto item = tree.Insert("moving", BoundsRect(5, 5, 10, 10));
    ASSERT_EQ(item->Depth(), 1);
    item->SetBounds(BoundsRect(6, 6, 11, 11));
    EXPECT_EQ(item->Depth(), 1);
    // The move crosses to the opposite quadrant, and the child left empty behind it is pruned as
    // in a removal.
    item->SetBounds(BoundsRect(80, 80, 90, 90));
    EXPECT_EQ(item->Node(), tree.Root()->upperRight);
    EXPECT_FALSE(tree.Root()->lowerLeft);
    // The test still owns the item after the reset, but it no longer belongs to a node, so moving
    // it raises just as removing a never inserted item does.
    tree.Reset();
    EXPECT_THROW(item->SetBounds(BoundsRect(1, 1, 2, 2)), GameError);
    auto never = std::make_shared<SpatialTreeItem<std::string>>("never", BoundsRect(1, 1, 2, 2));
    EXPECT_THROW(never->Remove(), GameError);
}

// Equal rectangles all fit the same quadrant, so each level keeps one and passes the rest on. Only
// kMaxDepth stops the chain; the node there collects the remaining items.
TEST(SpatialTree, ManyEqualRectanglesStayShallow)
{
    Tree tree(BoundsRect(0, 0, 100, 100));
    std::vector<std::shared_ptr<SpatialTreeItem<std::string>>> items;
    for (int i = 0; i < 20000; ++i)
        items.push_back(tree.Insert("dot", BoundsRect(1, 1, 1, 1)));
    int32_t deepest = 0;
    for (const auto& item : items)
        deepest = std::max(deepest, item->Depth());
    EXPECT_EQ(deepest, SpatialTreeNode<std::string>::kMaxDepth);
    auto found = tree.QueryPoint(1, 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), items.size());
    EXPECT_EQ((*found)[0], items[0]); // the root's items come first
    tree.Clear(); // a deep chain of nodes is released without deep recursion
    EXPECT_TRUE(tree.Root()->IsEmpty());
    EXPECT_THROW(items.back()->Remove(), GameError);
}

TEST(PooledStack, SlotsAreReused)
{
    PooledStack<std::string> stack;
    stack.Push("a");
    stack.Push("b");
    EXPECT_EQ(stack.Pop(), "b");
    // Pop left the second slot in place, so this push writes over it and the slot count stays at
    // 2.
    stack.Push("c");
    ASSERT_EQ(stack.Slots().size(), 2u);
    EXPECT_EQ(stack.Slots()[0], "a");
    EXPECT_EQ(stack.Slots()[1], "c");
    EXPECT_EQ(stack.Peek(), "c");
    stack.Clear();
    EXPECT_EQ(stack.Count(), 0);
    // Popping an empty stack gives a default value, and the count stays at 0 instead of going
    // negative.
    EXPECT_EQ(stack.Pop(), "");
    EXPECT_EQ(stack.Count(), 0);
}

TEST(GenericHelpers, SetIfChangedAndFilledArray)
{
    const char* field = nullptr;
    // The result tells whether the field was written; an equal value, null included, reports
    // false.
    EXPECT_FALSE(SetIfChanged<const char*>(field, nullptr));
    EXPECT_TRUE(SetIfChanged<const char*>(field, "x"));
    int32_t number = 3;
    EXPECT_FALSE(SetIfChanged(number, 3));
    EXPECT_TRUE(SetIfChanged(number, 4));
    EXPECT_EQ(FilledArray(2.5f, 3), (std::vector<float>{2.5f, 2.5f, 2.5f}));
    EXPECT_TRUE(FilledArray(1, 0).empty());
    // A count of zero is a valid empty array, while a negative one raises.
    EXPECT_THROW(FilledArray(1, -5), GameError);
}
} // namespace
} // namespace Game
