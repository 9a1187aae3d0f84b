// The indexed set's swap removal and renumbering, the object pool's reuse
// and its refusal of a double release, and the list pool's emptied lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Libraries/UI/Containers.h"
#include "Libraries/UI/EventData.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaUI::IndexedSet;
using NorvaUI::ListPool;
using NorvaUI::ObjectPool;
using NorvaUI::BaseEventData;

namespace
{
class ContainerTest : public UITest
{
protected:
    // Four distinct records a, b, c, d.
    std::vector<BaseEventData*> Items()
    {
        std::vector<BaseEventData*> items;
        for (int i = 0; i < 4; ++i)
            items.push_back(BaseEventData::New(nullptr));
        return items;
    }

    // Reads the set by index, so the tests compare the stored order itself and not just
    // membership.
    static std::vector<BaseEventData*> Order(IndexedSet<BaseEventData*>* set)
    {
        std::vector<BaseEventData*> order;
        for (int32_t i = 0; i < set->get_Count(); ++i)
            order.push_back(set->get_Item(i));
        return order;
    }
};

TEST_F(ContainerTest, RemovalMovesTheLastItemIntoTheGap)
{
    const std::vector<BaseEventData*> v = Items();
    auto* set = IndexedSet<BaseEventData*>::New();
    for (BaseEventData* item : v)
        set->Add(item);
    // Removing b from a, b, c, d fills index 1 with the last item and gives a, d, c. This avoids
    // shifting the rest but does not preserve order.
    EXPECT_TRUE(set->Remove(v[1]));
    EXPECT_EQ(Order(set), (std::vector<BaseEventData*>{v[0], v[3], v[2]}));
    // The moved item's recorded index must follow it from 3 to 1, or later lookups and removals
    // would hit the wrong place.
    EXPECT_EQ(set->IndexOf(v[3]), 1);
    EXPECT_FALSE(set->Contains(v[1]));
    // Removing an absent item returns false and does not raise.
    EXPECT_FALSE(set->Remove(v[1]));
    // The last item goes without moving the others.
    EXPECT_TRUE(set->Remove(v[2]));
    EXPECT_EQ(Order(set), (std::vector<BaseEventData*>{v[0], v[3]}));
    // A duplicate is treated in two ways: AddUnique reports false, while Add raises. Insert at a
    // position is not supported at all, even for an item the set does not hold.
    EXPECT_FALSE(set->AddUnique(v[0]));
    EXPECT_EQ(RaisedBy([&]() { set->Add(v[0]); }).className, "System.ArgumentException");
    EXPECT_EQ(RaisedBy([&]() { set->Insert(0, v[1]); }).className, "System.NotSupportedException");
}

TEST_F(ContainerTest, RemoveAllTestsTheItemMovedIntoTheGapAndSortRenumbers)
{
    const std::vector<BaseEventData*> v = Items();
    auto* set = IndexedSet<BaseEventData*>::New();
    for (int i = 0; i < 3; ++i)
        set->Add(v[size_t(i)]);
    // Both matches stand ahead of v[2], so it is moved down from index 2 and ends at index 0. An
    // item that lands in a gap has to be tested in its turn, or a match could be skipped.
    set->RemoveAll([&](BaseEventData* item) { return item == v[0] || item == v[1]; });
    EXPECT_EQ(Order(set), (std::vector<BaseEventData*>{v[2]}));

    set->Clear();
    // Adding in reverse means the sort has to give every item a new index.
    for (int i = 3; i >= 0; --i)
        set->Add(v[size_t(i)]);
    set->Sort([&](BaseEventData* a, BaseEventData* b) {
        // An item's rank is its position in v, and the difference of two ranks is negative when a
        // belongs before b. The sorted set therefore matches v, and IndexOf must agree with it.
        auto rank = [&](BaseEventData* x) { return int(std::find(v.begin(), v.end(), x) - v.begin()); };
        return rank(a) - rank(b);
    });
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(set->IndexOf(v[size_t(i)]), i);

    // The setter replaces the item and its index.
    BaseEventData* x = BaseEventData::New(nullptr);
    // The old item must leave the lookup as well as the list, and the count stays at 4.
    set->set_Item(1, x);
    EXPECT_FALSE(set->Contains(v[1]));
    EXPECT_EQ(set->IndexOf(x), 1);
    EXPECT_EQ(set->get_Count(), 4);
}

TEST_F(ContainerTest, PoolHandsBackReleasedObjectsAndRefusesADoubleRelease)
{
    // The two null arguments leave out the pool's callbacks, so a plain get and release are
    // tested.
    auto* pool = ObjectPool<BaseEventData>::New(nullptr, nullptr);
    BaseEventData* first = pool->Get();
    EXPECT_EQ(pool->get_countAll(), 1);
    EXPECT_EQ(pool->get_countActive(), 1);
    pool->Release(first);
    // The released object is handed out again instead of a new one, so the total stays at 1.
    EXPECT_EQ(pool->Get(), first);
    EXPECT_EQ(pool->get_countAll(), 1);

    pool->Release(first);
    {
        LogCapture log;
        // The second release is refused with one log message and raises nothing.
        pool->Release(first);
        EXPECT_EQ(log.Count("Trying to release an object that is already released to the pool."), 1u);
    }
    // Released once only: the next two gets hand out different objects.
    BaseEventData* a = pool->Get();
    BaseEventData* b = pool->Get();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool->get_countAll(), 2);
}

TEST_F(ContainerTest, ListPoolListsComeBackEmpty)
{
    // The list goes back with two items in it. Getting the same list again with a count of 0 shows
    // that the pool empties it, so users need not clear it themselves.
    trx::List<int32_t>* list = ListPool<int32_t>::Get();
    list->Add(7);
    list->Add(8);
    ListPool<int32_t>::Release(list);
    trx::List<int32_t>* again = ListPool<int32_t>::Get();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->get_Count(), 0);
    // The pool is reached through static calls and is shared, so the list is returned at the end.
    ListPool<int32_t>::Release(again);
}
} // namespace
