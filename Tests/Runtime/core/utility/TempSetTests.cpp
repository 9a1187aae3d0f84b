#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/core/utility/TempSet.h"

TEST(TempSet, EachValueIsNewOnceThroughGrowth)
{
    // Zero is the empty slot's value and negative ids hash like any other:
    // both are remembered, and thousands of values pass many growths.
    TempSet<int32_t> set;
    EXPECT_FALSE(set.Contains(0));
    EXPECT_TRUE(set.Insert(0));
    EXPECT_FALSE(set.Insert(0));
    for (int32_t i = -5000; i <= 5000; i += 2)
        EXPECT_EQ(set.Insert(i), i != 0) << i;
    for (int32_t i = -5000; i <= 5000; ++i)
    {
        EXPECT_EQ(set.Contains(i), i % 2 == 0) << i;
        EXPECT_EQ(set.Insert(i), i % 2 != 0) << i;
    }
    EXPECT_TRUE(set.Contains(0));
}

TEST(TempSet, PointersOfNeighbouringObjects)
{
    // Objects of one array differ in their low bits only.
    std::vector<uint64_t> objects(3000);
    TempSet<const uint64_t*> set;
    EXPECT_TRUE(set.Insert(nullptr));
    for (const uint64_t& object : objects)
        EXPECT_TRUE(set.Insert(&object));
    for (const uint64_t& object : objects)
    {
        EXPECT_TRUE(set.Contains(&object));
        EXPECT_FALSE(set.Insert(&object));
    }
    const uint64_t outside = 0;
    EXPECT_FALSE(set.Contains(&outside));
    EXPECT_FALSE(set.Insert(nullptr));
}
