/*
 * Tests a heap that serves small requests from pools taken from a low-level allocator and large
 * ones as direct blocks with a header in front. Allocate picks the path by size and by whether a
 * pool exists already. Deallocate and TryDeallocate find the way back from the pointer and release
 * a pool once its last block is gone. The tests follow pool counts, direct block counts and byte
 * counters through these steps, and end with a low-level layer that refuses memory, to check the
 * retries and their messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/memory/DynamicHeapAllocator.h"
#include "Runtime/core/memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/core/memory/LowLevelAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> Heap;
// 1 MiB, so a quarter of the pool, from which a request may go direct, is 256 KiB.
const size_t kPool = 1024 * 1024;

// The step of 13 is odd, so the byte pattern repeats after 256 bytes and not sooner; a copy
// shifted by a few bytes fails in Holds.
void Fill(void* p, size_t size, unsigned char seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 13);
}

bool Holds(const void* p, size_t size, unsigned char seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 13))
            return false;
    return true;
}
}

TEST(DynamicHeapAllocator, RoundsRequestsToTheirSizeClass)
{
    // Up to 1024 the classes are 16 bytes apart, so 100 becomes 112; just above it the step is 32,
    // so 1025 becomes 1056. An alignment above the size wins: 100 at 256 takes 256. Zero means the
    // rounding overflowed. With a 64-bit size_t the last row is 2^64 - 2^58 + 16, already a
    // multiple of 16, so there the rounding to a size class overflows and not the rounding to the
    // alignment.
    const struct { size_t size; size_t alignment; size_t rounded; } cases[] = {
        {1, 16, 16},
        {32, 16, 32},
        {33, 16, 48},
        {100, 16, 112},
        {1000, 16, 1008},
        {1025, 16, 1056},
        {5000, 64, 5120},
        {100, 256, 256},
        {SIZE_MAX - 5, 16, 0},
        {SIZE_MAX - (SIZE_MAX >> 6) + 16, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Heap::RoundedRequestSize(c.size, c.alignment), c.rounded) << c.size << " @" << c.alignment;
}

TEST(DynamicHeapAllocator, PoolComesWithTheFirstBlockAndGoesWithTheLast)
{
    Heap heap(kPool, 0, true, "TEST_DYNAMIC");
    EXPECT_EQ(heap.GetPoolCount(), 0);
    std::vector<void*> blocks;
    // Together these sizes need a small part of one pool, so the count must stop at one.
    for (size_t size : {24, 100, 1000, 5000})
    {
        void* p = heap.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, 16));
        EXPECT_TRUE(heap.Contains(p));
        // The usable size may exceed the request, because pool blocks are rounded up to their
        // class.
        EXPECT_GE(heap.GetPtrSize(p), size);
        blocks.push_back(p);
    }
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), kPool);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 4);
    EXPECT_TRUE(heap.CheckIntegrity());

    // Leaves the last block alive. Writing the bound as i + 1 < size() avoids the unsigned wrap
    // that size() - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
    {
        heap.Deallocate(blocks[i]);
        EXPECT_FALSE(heap.Contains(blocks[i]));
    }
    // One live block is enough to hold the pool; releasing it earlier would pull the memory from
    // under that block.
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(blocks.back());
    EXPECT_FALSE(heap.Contains(blocks.back()));
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, LargeRequestsGetDirectBlocksWithTheSharedHeader)
{
    Heap heap(kPool, 0, true, "TEST_DYNAMIC");
    // No pool yet: a request between a quarter and the whole pool goes direct.
    void* medium = heap.Allocate(kPool / 2, 64);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(heap.GetDirectBlockCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_TRUE(IsAligned(medium, 64));

    // With a pool in front, the same request is tried there first.
    void* small = heap.Allocate(64, 16);
    // The 64-byte block has brought a pool into being, and half of it still fits there. The direct
    // count therefore stays at one, although the size equals that of the medium block.
    void* pooled = heap.Allocate(kPool / 2, 16);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(heap.GetDirectBlockCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 1);

    // At least the pool size is always direct, with gap bytes and header word.
    void* large = heap.Allocate(kPool, 64);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetDirectBlockCount(), 2);
    // A direct block reports the exact request, unlike a pool block, which reports its rounded
    // size.
    EXPECT_EQ(heap.GetPtrSize(large), kPool);
    uint64_t header;
    // The word right in front of the block holds the size shifted left by one, with the low bit
    // telling whether gap bytes precede it. For 1048576 bytes it is 2097152 without a gap and
    // 2097153 with one. memcpy reads it without breaking the aliasing rules.
    memcpy(&header, static_cast<char*>(large) - 8, sizeof(header));
    EXPECT_EQ(header >> 1, kPool);
    if (header & 1)
    {
        uint32_t gap;
        // With a gap, its length stands in the four bytes before the header word, and those four
        // count as part of the gap.
        memcpy(&gap, static_cast<char*>(large) - 12, sizeof(gap));
        const unsigned char* gapStart = static_cast<unsigned char*>(large) - 8 - gap;
        // Checks the filler but not the four length bytes: a gap of 48 has 44 filler bytes. Adding
        // 4 to i rather than subtracting it from gap keeps the unsigned arithmetic from wrapping.
        for (uint32_t i = 0; i + 4 < gap; ++i)
            ASSERT_EQ(gapStart[i], 0xAA) << i;
    }
    EXPECT_TRUE(heap.Contains(large));
    // Pool blocks count with their rounded size, direct blocks with the requested one, hence the
    // mix of terms.
    EXPECT_EQ(heap.GetAllocatedMemorySize(), heap.GetPtrSize(small) + heap.GetPtrSize(pooled) + kPool / 2 + kPool);

    // The same call has to tell pool blocks from direct ones by the pointer alone. The order mixes
    // the two kinds.
    for (void* p : {medium, small, pooled, large})
        EXPECT_TRUE(heap.TryDeallocate(p));
    EXPECT_EQ(heap.GetDirectBlockCount(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, RefusesPointersItDoesNotOwn)
{
    Heap heap(kPool, 0, true, "TEST_DYNAMIC");
    void* keep = heap.Allocate(256, 16);
    alignas(16) static char notHeap[64];
    void* system = malloc(64);
    EXPECT_FALSE(heap.Contains(notHeap));
    EXPECT_FALSE(heap.Contains(system));
    EXPECT_FALSE(heap.TryDeallocate(system));
    // An address inside a live block is not a block of its own.
    EXPECT_FALSE(heap.Contains(static_cast<char*>(keep) + 16));
    EXPECT_FALSE(heap.TryDeallocate(static_cast<char*>(keep) + 16));
    // Null counts as handled, so a caller that tries several heaps in turn can stop here.
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    free(system);

    void* other = heap.Allocate(256, 16);
    // The block in keep is still live and holds the pool, so the repeated free meets a freed block
    // within a pool and not memory that has been given back.
    heap.Deallocate(other);
    // A second free of the same block leaves the heap and its counters alone.
    EXPECT_FALSE(heap.TryDeallocate(other));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(keep);
}

TEST(DynamicHeapAllocator, ReallocateKeepsContentsAcrossPoolAndDirectBlocks)
{
    Heap heap(kPool, 0, true, "TEST_DYNAMIC");
    // In order: grow within the pool, shrink within it, move from pool to direct block, move back,
    // and keep the size while raising the alignment. kPool + 10 is above the pool size, so it
    // cannot be served from a pool.
    const struct { size_t from; size_t to; size_t alignment; } cases[] = {
        {100, 200, 16},
        {4000, 50, 16},
        {300, kPool + 10, 32},
        {kPool + 10, 500, 16},
        {64, 64, 128},
    };
    for (const auto& c : cases)
    {
        void* p = heap.Allocate(c.from, 16);
        ASSERT_NE(p, nullptr);
        Fill(p, c.from, 7);
        void* q = heap.Reallocate(p, c.to, c.alignment);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(IsAligned(q, c.alignment));
        EXPECT_TRUE(Holds(q, std::min(c.from, c.to), 7)) << c.from << " -> " << c.to;
        EXPECT_GE(heap.GetPtrSize(q), c.to);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
        // Size zero frees the block and gives null, so each case starts with an empty heap again.
        EXPECT_EQ(heap.Reallocate(q, 0, 16), nullptr);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    }
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetDirectBlockCount(), 0);
}

TEST(DynamicHeapAllocator, SizeOverflowIsReportedAndRefused)
{
    Heap heap(kPool, 0, true, "TEST_DYNAMIC");
    LogCapture capture;
    // For this size RoundedRequestSize gives 0, as the table in the rounding test shows.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 5, 16), nullptr);
    EXPECT_EQ(capture.Count("Size overflow in allocator."), 1u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, SmallRequestsBelowTheSplitUseTheirOwnPools)
{
    // The split is at 256 bytes: 64 falls below it and 1024 above, so two blocks that would easily
    // share one 64 KiB pool open two.
    Heap heap(64 * 1024, 256, false, "TEST_SPLIT");
    void* small = heap.Allocate(64, 16);
    void* large = heap.Allocate(1024, 16);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    // Each pool follows its own blocks, so emptying the small one must not touch the large one.
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_TRUE(heap.Contains(large));
    heap.Deallocate(large);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, ServesTheManagerAsFallback)
{
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetName(), "ALLOC_FALLBACK");
    EXPECT_TRUE(fallback->CheckIntegrity());
}

namespace dynamic_heap_test
{
// System layer that refuses large blocks, to drive the probe path.
struct RefusingLowLevelAllocator
{
    // Above the 1 MiB pool and below the 8 MiB request, so the refusal hits the direct block and
    // not pool creation.
    static constexpr size_t kLimit = 4 * 1024 * 1024;
    static void* Malloc(size_t size) { return size > kLimit ? nullptr : malloc(size); }
    static void* Realloc(void* pointer, size_t size) { return size > kLimit ? nullptr : realloc(pointer, size); }
    static void Free(void* pointer) { free(pointer); }
};
}
// Instantiates every member for this layer, so members no test calls must compile with it as well.
template class DynamicHeapAllocator<dynamic_heap_test::RefusingLowLevelAllocator>;

TEST(DynamicHeapAllocator, LargeRequestIsProbedFourTimesThenReported)
{
    DynamicHeapAllocator<dynamic_heap_test::RefusingLowLevelAllocator> heap(kPool, 0, true, "TEST_REFUSING");
    std::string printed;
    {
        ConsoleCapture console;
        EXPECT_EQ(heap.Allocate(8 * 1024 * 1024, 16), nullptr);
        // The text is copied out before the capture ends; the comparison runs after it, outside
        // the capture.
        printed = console.Text();
    }
    std::string expected;
    // The probes are numbered from 1, and the size in the text is the request itself, 8 * 1024 *
    // 1024 = 8388608, without header or rounding.
    for (int i = 1; i <= 4; ++i)
        expected += "DynamicHeapAllocator allocation probe " + std::to_string(i) + " failed - Could not get memory for large allocation 8388608.\n";
    expected += "DynamicHeapAllocator out of memory - Could not get memory for large allocation 8388608!\n";
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetDirectBlockCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}
