#pragma once
// Splitting item ranges into per-job blocks, and the batched output ranges
// through which jobs append results into fixed-size blocks of one array.

template<class T>
class dynamic_array;

struct BlockRange
{
    int startIndex;
    int rangeSize;
    int rangesTotal;
};

// out must hold jobCount entries; answers the number of blocks written.
int SplitRangeIntoBlocks(BlockRange* out, int itemCount, int jobCount);
// SplitRangeIntoBlocks with ComputeJobCount(itemCount, minItemsPerJob) jobs;
// out must hold 16 entries.
int ConfigureJobBlockRanges(BlockRange* out, int itemCount, int minItemsPerJob);

// One output block: items [start, start + count) are in use.
struct OutputBlock
{
    int start;
    int count;
};

// blockCount blocks of maxItemsPerBlock items each; items are appended to
// currentBlock and spill into the next one when it is full.
struct OutputBlocks
{
    OutputBlock* blocks;
    int blockCount;
    int maxItemsPerBlock;
    int currentBlock;
};

struct OutputRange
{
    int start;
    int count;
};

struct OutputRangeSpan
{
    int firstRange;
    int rangeCount;
};

// Empties the blocks: block i starts at i x maxItemsPerBlock.
void InitOutputBlocks(OutputBlocks& blocks, OutputBlock* storage, int blockCount, int maxItemsPerBlock);
// Reserves count items; each range used is appended to ranges with the
// block's index to jobIndices. Items that find no block left are logged and
// not reserved.
OutputRangeSpan AppendBlockRanges(OutputBlocks& blocks, int count, dynamic_array<OutputRange>& ranges, dynamic_array<int>& jobIndices);
// start + count of the last non-empty block among the first n (0 when all are empty).
int GetCompactedItemCount(const OutputBlock* blocks, int n);
// Removes and answers the last item of the highest non-empty block above
// block i (among the first n); -1 when there is none.
int TakeLastItemAbove(OutputBlock* blocks, int n, int i);
