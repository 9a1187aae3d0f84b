/*
 * Checks the arithmetic that shares out work among jobs. It covers how many jobs a number of items
 * deserves, how a range is cut into blocks, and how output ranges are placed in blocks of fixed
 * size and compacted later. The first two are tables of independent cases, while the last test
 * carries the same blocks and range arrays from one step to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/threads/BlockRange.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Tests/common/LogCapture.h"

TEST(BlockRange, ComputeJobCountFollowsWorkersItemsAndTheCap)
{
    struct Case { uint32_t workers; int items; int minPerJob; int expected; };
    // The result is the smallest of three numbers: items over the minimum per job rounded up,
    // twice the workers plus 2, and 16. With 3 workers, 25 items and 10 per job that is 3 out of
    // 3, 8 and 16. No items or a minimum of zero gives 0 jobs.
    const Case cases[] = {
        {3, 1000, 10, 8},   // 2 x 3 + 2
        {10, 1000, 10, 16}, // never more than 16
        {0, 1000, 10, 1},   // no workers: everything in one job
        {3, 5, 10, 1},      // fewer items than one job's worth
        {3, 25, 10, 3},     // rounded up
        {3, 1000, 0, 0},
        {3, 0, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobCountForWorkers(c.workers, c.items, c.minPerJob), c.expected) << c.workers << " workers, " << c.items << " items, " << c.minPerJob << " per job";
}

TEST(BlockRange, SplitRangeIntoBlocksCoversEveryItemOnce)
{
    struct Case { int items; int jobs; std::vector<BlockRange> expected; };
    // The block size is items over jobs rounded up, and the last block takes what is left: 10
    // items in 3 jobs give 4, 4 and 2. The third number of a block is the count of blocks really
    // made, not of jobs asked for.
    const Case cases[] = {
        {10, 3, {{0, 4, 3}, {4, 4, 3}, {8, 2, 3}}},
        {10, 4, {{0, 3, 4}, {3, 3, 4}, {6, 3, 4}, {9, 1, 4}}},
        // Ten items in six jobs of two need only five blocks.
        {10, 6, {{0, 2, 5}, {2, 2, 5}, {4, 2, 5}, {6, 2, 5}, {8, 2, 5}}},
        {3, 8, {{0, 1, 3}, {1, 1, 3}, {2, 1, 3}}},
        {10, 0, {}},
        {0, 3, {}},
    };
    for (const Case& c : cases)
    {
        BlockRange out[16] = {};
        int blocks = SplitRangeIntoBlocks(out, c.items, c.jobs);
        // The loop below indexes the expected blocks with this count, so a mismatch has to stop
        // the test first.
        ASSERT_EQ(blocks, static_cast<int>(c.expected.size())) << c.items << "/" << c.jobs;
        for (int i = 0; i < blocks; ++i)
        {
            EXPECT_EQ(out[i].startIndex, c.expected[i].startIndex) << c.items << "/" << c.jobs << " block " << i;
            EXPECT_EQ(out[i].rangeSize, c.expected[i].rangeSize) << c.items << "/" << c.jobs << " block " << i;
            EXPECT_EQ(out[i].rangesTotal, c.expected[i].rangesTotal) << c.items << "/" << c.jobs << " block " << i;
        }
    }
}

TEST(BlockRange, AppendedRangesFillBlocksInOrderAndCompact)
{
    OutputBlock storage[3];
    OutputBlocks blocks;
    // Three blocks of four items give twelve places. Items are numbered across the blocks, so
    // block 1 starts at item 4.
    InitOutputBlocks(blocks, storage, 3, 4);
    dynamic_array<OutputRange> ranges;
    dynamic_array<int> jobIndices;

    OutputRangeSpan first = AppendBlockRanges(blocks, 3, ranges, jobIndices);
    EXPECT_EQ(first.firstRange, 0);
    EXPECT_EQ(first.rangeCount, 1);
    // One item still fits block 0, the rest opens block 1.
    OutputRangeSpan second = AppendBlockRanges(blocks, 4, ranges, jobIndices);
    // The range arrays grow with each call, and a span points at its part of them. The second
    // call's ranges are 1 and 2.
    EXPECT_EQ(second.firstRange, 1);
    EXPECT_EQ(second.rangeCount, 2);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].start, 0);
    EXPECT_EQ(ranges[0].count, 3);
    EXPECT_EQ(ranges[1].start, 3);
    EXPECT_EQ(ranges[1].count, 1);
    EXPECT_EQ(ranges[2].start, 4);
    EXPECT_EQ(ranges[2].count, 3);
    ASSERT_EQ(jobIndices.size(), 3u);
    EXPECT_EQ(jobIndices[0], 0);
    EXPECT_EQ(jobIndices[1], 0);
    EXPECT_EQ(jobIndices[2], 1);
    EXPECT_EQ(GetCompactedItemCount(storage, 3), 7);

    // Holes in block 0 are filled from the top: items 6, 5, 4 of block 1.
    storage[0].count = 1;
    // Each call takes the last item above block 0 and lowers that block's count, so repeated calls
    // walk down. Once no higher block has items the result is -1.
    EXPECT_EQ(TakeLastItemAbove(storage, 3, 0), 6);
    EXPECT_EQ(TakeLastItemAbove(storage, 3, 0), 5);
    EXPECT_EQ(TakeLastItemAbove(storage, 3, 0), 4);
    EXPECT_EQ(TakeLastItemAbove(storage, 3, 0), -1);
    EXPECT_EQ(GetCompactedItemCount(storage, 3), 1);
    storage[0].count = 0;
    EXPECT_EQ(GetCompactedItemCount(storage, 3), 0);

    // More items than blocks left: the rest is refused with an error.
    InitOutputBlocks(blocks, storage, 3, 4);
    LogCapture capture;
    OutputRangeSpan tooMany = AppendBlockRanges(blocks, 20, ranges, jobIndices);
    // Twenty items meet 3 x 4 = 12 places, so three ranges are made and 8 items are refused.
    EXPECT_EQ(tooMany.rangeCount, 3);
    EXPECT_EQ(GetCompactedItemCount(storage, 3), 12);
    EXPECT_TRUE(capture.Contains("no output block left for 8 items"));
}
