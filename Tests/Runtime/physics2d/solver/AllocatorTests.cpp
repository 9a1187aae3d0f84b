/*
 * Checks the solver's memory helpers: a block allocator that cuts 16 KiB chunks into size classes,
 * a stack allocator with a fixed buffer, a growable stack with inline entries, and the size
 * arithmetic for growing arrays. The tests drive them through plain calls and read back counters,
 * addresses and chunk records. Where leftovers matter, a RecordingPhysicsLabel is created first
 * and the tested object lives in an inner scope, so the label can still be asked for live
 * allocations once the destructor has run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/core/utility/CheckedProduct.h"
#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2GrowableStack.h"
#include "Runtime/physics2d/solver/b2StackAllocator.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

namespace
{
// Null passes as well, since 0 % 16 is 0, so a caller that must rule out null needs a second
// check.
bool IsAligned16(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

struct SizeClassCase
{
    // request is what the caller asks for and blockSize the class expected to serve it. The
    // classes are not all powers of two: 65 goes to 96, and 321 to 384.
    int32_t request;
    int32_t blockSize;
};

class BlockAllocatorSizeClass : public testing::TestWithParam<SizeClassCase>
{
};

TEST_P(BlockAllocatorSizeClass, RequestIsServedFromTheSmallestClassThatHoldsIt)
{
    const SizeClassCase c = GetParam();
    b2BlockAllocator allocator;
    void* p = allocator.Allocate(c.request);
    // The allocator is new for each row, so chunk 0 can only come from this request and its
    // blockSize names the class that was picked.
    ASSERT_EQ(allocator.GetChunkCount(), 1);
    EXPECT_EQ(allocator.GetChunk(0).blockSize, c.blockSize);
    EXPECT_EQ(p, static_cast<void*>(allocator.GetChunk(0).blocks));
    allocator.Free(p, c.request);
}

// The rows sit on both sides of class edges: 16 still fits the 16 class while 17 moves up to 32,
// and 96 fits its class while 97 moves up to 128.
INSTANTIATE_TEST_SUITE_P(Classes, BlockAllocatorSizeClass,
                         testing::Values(SizeClassCase{1, 16}, SizeClassCase{16, 16}, SizeClassCase{17, 32}, SizeClassCase{32, 32},
                                         SizeClassCase{33, 64}, SizeClassCase{65, 96}, SizeClassCase{96, 96}, SizeClassCase{97, 128},
                                         SizeClassCase{321, 384}, SizeClassCase{513, 640}, SizeClassCase{640, 640}));

TEST(BlockAllocator, ChunkHoldsAsManyBlocksAsFitIn16KiB)
{
    // The counts are 16384 divided by the class size, rounded down: 16384 / 96 = 170.67 gives 170,
    // 16384 / 640 = 25.6 gives 25, and 16384 / 160 = 102.4 gives 102.
    struct
    {
        int32_t request;
        int32_t blocksPerChunk;
    } const cases[] = {{96, 170}, {640, 25}, {160, 102}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.request);
        const int32_t blocksPerChunk = c.blocksPerChunk;
        b2BlockAllocator allocator;
        // The set drops duplicates and sorts by address, so its size shows that no block was
        // handed out twice, and its two ends give the lowest and highest block.
        std::set<char*> blocks;
        for (int32_t i = 0; i < blocksPerChunk; ++i)
        {
            char* p = static_cast<char*>(allocator.Allocate(c.request));
            EXPECT_TRUE(IsAligned16(p));
            blocks.insert(p);
        }
        EXPECT_EQ(allocator.GetChunkCount(), 1);
        ASSERT_EQ(static_cast<int32_t>(blocks.size()), blocksPerChunk);
        char* first = reinterpret_cast<char*>(allocator.GetChunk(0).blocks);
        EXPECT_EQ(*blocks.begin(), first);
        // The last block must end inside the chunk: 170 blocks of 96 bytes end at 16320, which
        // leaves 64 bytes unused.
        EXPECT_LE(*blocks.rbegin() + c.request, first + b2_chunkSize);

        // The chunk is now used up, so one more request of the same class has to open a second
        // one.
        allocator.Allocate(c.request);
        EXPECT_EQ(allocator.GetChunkCount(), 2);
    }
}

TEST(BlockAllocator, ASizeOfZeroAllocatesAndFreesNothing)
{
    b2BlockAllocator allocator;
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 0);

    void* held = allocator.Allocate(32);
    // The size passed to Free decides what happens: with 0 the call does nothing, even though the
    // pointer is a live block.
    allocator.Free(held, 0);
    // A null pointer is ignored too. Had it been put on the free list, the next request could have
    // been answered with null.
    allocator.Free(nullptr, 32);
    // The block was not pushed back, so the list hands out its neighbour.
    void* next = allocator.Allocate(32);
    EXPECT_NE(next, held);
    EXPECT_NE(next, nullptr);
}

TEST(BlockAllocator, FreedBlockIsHandedOutAgainFirst)
{
    b2BlockAllocator allocator;
    // Sizes 48 and 64 share the 64 class, which is why a block freed as 48 can answer a request
    // for 64 below.
    void* a = allocator.Allocate(48);
    void* b = allocator.Allocate(48);
    allocator.Free(a, 48);
    EXPECT_EQ(allocator.Allocate(64), a);
    // The freed block is taken again and b is still held, so this request must get a third block.
    EXPECT_NE(allocator.Allocate(64), b);
}

TEST(BlockAllocator, RequestsAbove640GoToTheHeapUnderThePhysicsLabel)
{
    RecordingPhysicsLabel label;
    {
        b2BlockAllocator allocator;
        // Counted after construction, so that whatever the allocator's constructor allocates stays
        // out of the comparison.
        const int allocationsBefore = label.Allocations();

        // 641 is the first size above the largest class. It takes one heap allocation of exactly
        // 641 bytes, not rounded up, and opens no chunk.
        void* large = allocator.Allocate(641);
        EXPECT_EQ(allocator.GetChunkCount(), 0);
        EXPECT_TRUE(label.Holds(large));
        EXPECT_EQ(label.LastSize(), 641u);
        EXPECT_EQ(label.LastAlignment(), 16u);
        EXPECT_EQ(label.Allocations(), allocationsBefore + 1);
        allocator.Free(large, 641);
        EXPECT_FALSE(label.Holds(large));

        // 640 still belongs to a class, so the heap sees a request for a whole chunk instead of
        // 640 bytes.
        allocator.Allocate(640);
        EXPECT_EQ(allocator.GetChunkCount(), 1);
        EXPECT_EQ(label.LastSize(), static_cast<size_t>(b2_chunkSize));
        EXPECT_TRUE(label.Holds(allocator.GetChunk(0).blocks));
    }
    // Chunks, chunk array and all go back with the allocator.
    EXPECT_EQ(label.LiveCount(), 0u);
}

TEST(BlockAllocator, The129thChunkGrowsTheChunkArrayBy128KeepingTheOldRecords)
{
    RecordingPhysicsLabel label;
    {
        b2BlockAllocator allocator;
        EXPECT_EQ(allocator.GetChunkCapacity(), 128);
        // 16384 / 640 gives 25 blocks a chunk, so the loop's 128 * 25 = 3200 requests fill 128
        // chunks exactly and leave no free block.
        const int32_t perChunk = b2_chunkSize / 640;
        for (int32_t i = 0; i < 128 * perChunk; ++i)
            allocator.Allocate(640);
        ASSERT_EQ(allocator.GetChunkCount(), 128);
        EXPECT_EQ(allocator.GetChunkCapacity(), 128);
        // The records are copied by value because growth may move the chunk array. The blocks
        // themselves must stay put, as callers hold pointers into them.
        std::vector<b2Chunk> before(128);
        for (int32_t i = 0; i < 128; ++i)
            before[i] = allocator.GetChunk(i);

        allocator.Allocate(640);
        EXPECT_EQ(allocator.GetChunkCount(), 129);
        EXPECT_EQ(allocator.GetChunkCapacity(), 256);
        for (int32_t i = 0; i < 128; ++i)
        {
            EXPECT_EQ(allocator.GetChunk(i).blockSize, before[i].blockSize);
            EXPECT_EQ(allocator.GetChunk(i).blocks, before[i].blocks);
        }
        EXPECT_EQ(allocator.GetChunk(128).blockSize, 640);
    }
    EXPECT_EQ(label.LiveCount(), 0u);
}

TEST(StackAllocator, BlocksComeFromTheBufferUntilARequestWouldPassIt)
{
    RecordingPhysicsLabel label;
    b2StackAllocator stack;
    void* a = stack.Allocate(100);
    void* b = stack.Allocate(40000);
    EXPECT_TRUE(IsAligned16(a));
    EXPECT_TRUE(IsAligned16(b));
    EXPECT_FALSE(label.Holds(a));
    EXPECT_FALSE(label.Holds(b));
    const int32_t index = stack.GetIndex();
    // The index may exceed the 40100 bytes requested, because keeping blocks aligned to 16 can add
    // padding.
    EXPECT_GE(index, 40100);

    // 102400 − index bytes are left: a request of that size plus one spills.
    void* spilled = stack.Allocate(b2_stackSize - index + 1);
    EXPECT_TRUE(label.Holds(spilled));
    EXPECT_EQ(label.LastAlignment(), 16u);
    EXPECT_EQ(stack.GetIndex(), index);
    // The allocation total adds up the requested sizes, spilled block included, without the
    // padding that the index contains.
    EXPECT_EQ(stack.GetAllocation(), 100 + 40000 + b2_stackSize - index + 1);
    EXPECT_EQ(stack.GetMaxAllocation(), stack.GetAllocation());

    // Blocks are freed in the reverse order of their allocation, here and below. A spilled block
    // takes its turn in that order although it lies on the heap.
    stack.Free(spilled);
    EXPECT_FALSE(label.Holds(spilled));
    EXPECT_EQ(stack.GetIndex(), index);

    void* fits = stack.Allocate(b2_stackSize - index);
    EXPECT_FALSE(label.Holds(fits));
    EXPECT_EQ(stack.GetIndex(), b2_stackSize);
    stack.Free(fits);
    stack.Free(b);
    stack.Free(a);
    EXPECT_EQ(stack.GetIndex(), 0);
    EXPECT_EQ(stack.GetAllocation(), 0);
    EXPECT_EQ(stack.GetEntryCount(), 0);
    // The maximum keeps the peak after everything is freed. That peak came with the spilled block,
    // as the later request that fitted was one byte smaller.
    EXPECT_EQ(stack.GetMaxAllocation(), 100 + 40000 + b2_stackSize - index + 1);
}

TEST(StackAllocator, OddSizesStillGiveAlignedBlocks)
{
    b2StackAllocator stack;
    void* blocks[5];
    // Packed without rounding, these sizes would put the later blocks at offsets 12, 13, 37 and
    // 44, none a multiple of 16. The size of zero must be freed in its turn like the others.
    const int32_t sizes[5] = {12, 1, 24, 7, 0};
    for (int i = 0; i < 5; ++i)
    {
        blocks[i] = stack.Allocate(sizes[i]);
        EXPECT_TRUE(IsAligned16(blocks[i])) << i;
    }
    for (int i = 4; i >= 0; --i)
        stack.Free(blocks[i]);
    EXPECT_EQ(stack.GetIndex(), 0);
}

TEST(StackAllocatorDeathTest, MoreThan32LiveAllocationsEndTheProcess)
{
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // from a bare fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The loop's <= asks for one allocation more than the limit. 33 requests of 8 bytes come
    // nowhere near filling the buffer, so the number of entries is what ends the process.
    EXPECT_DEATH(
        {
            b2StackAllocator stack;
            for (int i = 0; i <= b2_maxStackEntries; ++i)
                stack.Allocate(8);
        },
        "");
}

TEST(GrowableStack, SpillsOntoThePhysicsHeapAndKeepsItsOrder)
{
    RecordingPhysicsLabel label;
    {
        b2GrowableStack<int32_t, 4> stack;
        for (int32_t i = 0; i < 4; ++i)
            stack.Push(i);
        EXPECT_EQ(label.LiveCount(), 0u);
        for (int32_t i = 4; i < 20; ++i)
            stack.Push(i);
        // One live allocation after 20 pushes means that no outgrown heap buffer was left behind
        // on the way.
        EXPECT_EQ(label.LiveCount(), 1u);
        EXPECT_EQ(stack.GetCount(), 20u);
        // Ten entries stay on the stack on purpose, so the destructor has to release a heap buffer
        // that is still in use.
        for (int32_t i = 19; i >= 10; --i)
            EXPECT_EQ(stack.Pop(), i);
    }
    EXPECT_EQ(label.LiveCount(), 0u);
}
}

// Buffers the data sizes (the broad phase's pairs and moves, the tree's
// nodes, a chain's vertices) grow past 2 GiB in size_t, where int32_t
// arithmetic once wrapped to a negative size and the allocation failed.
TEST(SolverBufferSizes, BytesAndGrownCapacitiesAreExactPastTheInt32Edge)
{
    constexpr size_t k2GiB = size_t(1) << 31;
    // The rows straddle two edges. (2^28 - 1) * 8 = 2^31 - 8 still fits int32_t while 2^28 * 8 =
    // 2^31 does not, and SIZE_MAX / 8 + 1 is the first count whose product with 8 overflows
    // size_t.
    const struct
    {
        size_t count;
        size_t elementSize;
        bool fits;
        size_t bytes;
    } cases[] = {
        {0, 8, true, 0},
        {(size_t(1) << 28) - 1, 8, true, k2GiB - 8},
        {size_t(1) << 28, 8, true, k2GiB},
        {size_t(1) << 26, 32, true, k2GiB},
        {size_t(INT32_MAX), 16, true, size_t(INT32_MAX) * 16},
        {SIZE_MAX / 8, 8, true, (SIZE_MAX / 8) * 8},
        {SIZE_MAX / 8 + 1, 8, false, 0},
        {SIZE_MAX, 2, false, 0},
    };
    for (const auto& c : cases)
    {
        // 7 is a marker: when the product does not fit, CheckedProduct must return false and leave
        // the output as it was.
        size_t bytes = 7;
        EXPECT_EQ(c.fits, CheckedProduct(c.count, c.elementSize, &bytes)) << c.count << " x " << c.elementSize;
        EXPECT_EQ(c.fits ? c.bytes : size_t(7), bytes) << c.count << " x " << c.elementSize;
        if (c.fits)
            EXPECT_EQ(c.bytes, b2ArrayBytes(c.count, c.elementSize));
    }

    // A full pair buffer of 2^27 keys grows to 2^28 of them, 2 GiB.
    EXPECT_EQ(size_t(1) << 28, b2GrownCapacity(size_t(1) << 27, sizeof(uint64_t)));
    EXPECT_EQ(size_t(1) << 32, b2GrownCapacity(size_t(1) << 31, sizeof(int32_t)));
    // Doubling zero would stay at zero, so an empty buffer grows to one element.
    EXPECT_EQ(1u, b2GrownCapacity(0, sizeof(int32_t)));
}

// A stack deeper than its inline entries moves to the heap past any int32_t
// byte count its old arithmetic could name, keeping every entry in order.
TEST(SolverBufferSizes, AGrownArrayKeepsItsEntriesAndLeavesInlineStorageAlone)
{
    int32_t inlineEntries[4] = {1, 2, 3, 4};
    int32_t capacity = 4;
    // The last argument names the inline storage, so the function can tell that the old entries
    // are not a heap block to release.
    int32_t* grown = b2GrowArray(inlineEntries, 4, &capacity, inlineEntries);
    ASSERT_EQ(8, capacity);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(i + 1, grown[i]);
    // The second growth starts from a heap array, so no inline storage is passed. The capacity is
    // a size_t this time, and it doubles from 8 while just 4 entries are in use.
    size_t heapCapacity = 8;
    grown = b2GrowArray(grown, 4, &heapCapacity);
    EXPECT_EQ(16u, heapCapacity);
    EXPECT_EQ(4, grown[3]);
    b2Free(grown);
    EXPECT_EQ(4, inlineEntries[3]);
}
