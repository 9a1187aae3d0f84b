/*
 * Checks a pool of reusable indices whose handles combine an index with a generation. Indices
 * start at 1 and handle 0 is never valid. Freeing makes the old handle stale even after its index
 * is used again.
 */
#include <gtest/gtest.h>

#include "Runtime/core/utility/GenerationalIndexPool.h"
#include "Tests/common/LogCapture.h"

TEST(GenerationalIndexPool, ReusedIndexGetsTheNextGeneration)
{
    GenerationalIndexPool pool(kMemUtility);
    const uint32_t first = pool.Allocate();
    EXPECT_EQ(GenerationalIndexPool::GetIndex(first), 1u);
    EXPECT_EQ(GenerationalIndexPool::GetGeneration(first), 1u);
    EXPECT_TRUE(pool.IsValid(first));

    pool.Free(first);
    EXPECT_FALSE(pool.IsValid(first));
    // Index 1 comes back with generation 2, so the old handle differs from the new one and stays
    // invalid.
    const uint32_t second = pool.Allocate();
    EXPECT_EQ(GenerationalIndexPool::GetIndex(second), 1u);
    EXPECT_EQ(GenerationalIndexPool::GetGeneration(second), 2u);
    EXPECT_TRUE(pool.IsValid(second));
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_FALSE(pool.IsValid(0));
}

TEST(GenerationalIndexPool, FreeListAndFreeAll)
{
    GenerationalIndexPool pool(kMemUtility);
    const uint32_t a = pool.AllocateIndex();
    const uint32_t b = pool.AllocateIndex();
    const uint32_t c = pool.AllocateIndex();
    // The first three indices are 1, 2 and 3 in some order.
    EXPECT_EQ(a + b + c, 6u);
    pool.Free(b);
    EXPECT_EQ(pool.AllocateIndex(), 2u) << "the last freed index comes back first";
    EXPECT_EQ(pool.AllocateIndex(), 4u);

    const uint32_t live = pool.Allocate();
    pool.FreeAll();
    EXPECT_FALSE(pool.IsValid(live));
    // Five indices have been handed out by now, the live handle holding the fifth. Summing them
    // leaves the order after FreeAll open.
    uint32_t sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += pool.AllocateIndex();
    EXPECT_EQ(sum, 1u + 2u + 3u + 4u + 5u) << "FreeAll returns every index, none twice";
}

TEST(GenerationalIndexPool, FreeingAnIndexNotInUseIsRefused)
{
    GenerationalIndexPool pool(kMemUtility);
    const uint32_t handle = pool.Allocate();
    LogCapture capture;
    pool.Free(handle);
    // A second free would make the free list hand index 1 out twice.
    pool.Free(handle);
    pool.Free(0);
    // Refused like the repeated free and index 0, as 1000 was never handed out; hence three
    // messages.
    pool.Free(1000);
    EXPECT_EQ(capture.Count("is not in use"), 3u);
    const uint32_t x = pool.AllocateIndex();
    const uint32_t y = pool.AllocateIndex();
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 2u);
}
