/*
 * Divides item counts into near-equal job blocks and hands out output space from fixed-size blocks
 * of one array. InitOutputBlocks lays the blocks out, and AppendBlockRanges then fills them in
 * order.
 */
#include "Runtime/core/threads/BlockRange.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"

int SplitRangeIntoBlocks(BlockRange* out, int itemCount, int jobCount)
{
    if (itemCount <= 0 || jobCount <= 0)
        return 0;
    // Both divisions round up, so fewer blocks than jobs may result: 10 items for 4 jobs give
    // sizes 3, 3, 3, 1, but 9 items give three blocks of 3.
    int blockSize = (itemCount + jobCount - 1) / jobCount;
    int blocks = (itemCount + blockSize - 1) / blockSize;
    for (int i = 0; i < blocks; ++i)
    {
        out[i].startIndex = i * blockSize;
        out[i].rangeSize = std::min(blockSize, itemCount - i * blockSize);
        out[i].rangesTotal = blocks;
    }
    return blocks;
}

int ConfigureJobBlockRanges(BlockRange* out, int itemCount, int minItemsPerJob)
{
    return SplitRangeIntoBlocks(out, itemCount, ComputeJobCount(itemCount, minItemsPerJob));
}

void InitOutputBlocks(OutputBlocks& blocks, OutputBlock* storage, int blockCount, int maxItemsPerBlock)
{
    blocks.blocks = storage;
    blocks.blockCount = blockCount;
    blocks.maxItemsPerBlock = maxItemsPerBlock;
    blocks.currentBlock = 0;
    for (int i = 0; i < blockCount; ++i)
        storage[i] = OutputBlock{i * maxItemsPerBlock, 0};
}

OutputRangeSpan AppendBlockRanges(OutputBlocks& blocks, int count, dynamic_array<OutputRange>& ranges, dynamic_array<int>& jobIndices)
{
    OutputRangeSpan span = {static_cast<int>(ranges.size()), 0};
    while (count > 0)
    {
        if (blocks.maxItemsPerBlock <= 0 || blocks.currentBlock >= blocks.blockCount)
        {
            ErrorString(Format("AppendBlockRanges: no output block left for %d items", count));
            break;
        }
        // With 4 items per block and 3 used in block 0, a request for 6 yields the ranges {3, 1},
        // {4, 4} and {8, 1}.
        OutputBlock& block = blocks.blocks[blocks.currentBlock];
        int room = blocks.maxItemsPerBlock - block.count;
        if (room <= 0)
        {
            ++blocks.currentBlock;
            continue;
        }
        int taken = std::min(room, count);
        if (!ranges.push_back(OutputRange{block.start + block.count, taken}) || !jobIndices.push_back(blocks.currentBlock))
            break;
        block.count += taken;
        count -= taken;
        ++span.rangeCount;
        if (block.count == blocks.maxItemsPerBlock)
            ++blocks.currentBlock;
    }
    return span;
}

int GetCompactedItemCount(const OutputBlock* blocks, int n)
{
    // Unused room in lower blocks is counted in: starts 0, 4, 8 with counts 4, 2, 1 give 9, not 7.
    for (int i = n - 1; i >= 0; --i)
        if (blocks[i].count > 0)
            return blocks[i].start + blocks[i].count;
    return 0;
}

int TakeLastItemAbove(OutputBlock* blocks, int n, int i)
{
    for (int b = n - 1; b > i; --b)
    {
        if (blocks[b].count > 0)
        {
            // Lowered first, so the sum is the index of the item removed: start 8 and count 3
            // answer 10.
            --blocks[b].count;
            return blocks[b].start + blocks[b].count;
        }
    }
    return -1;
}
