/*
 * Checks the heap allocator that sits on LowLevelAllocator, both through its answers and through
 * the bytes it leaves in front of a user pointer. Ownership lookups, statistics and reallocation
 * are driven with blocks of differing size and alignment, and the heaps are local to their tests,
 * so their counters start at zero and can be compared with exact numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/core/memory/LowLevelAllocator.h"
#include "Runtime/core/memory/NorvaDefaultAllocator.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{
typedef NorvaDefaultAllocator<LowLevelAllocator> DefaultHeap;

// Reads the 8 bytes directly below the user pointer. Copying them out avoids reading the heap's
// bytes through a pointer of another type.
uint64_t HeaderWord(const void* user)
{
    uint64_t word;
    memcpy(&word, static_cast<const char*>(user) - 8, sizeof(word));
    return word;
}
}

TEST(NorvaDefaultAllocator, BlockCarriesGapBytesGapLengthAndHeader)
{
    DefaultHeap heap("TEST_HEAP");
    for (size_t alignment : {16, 32, 64, 128, 4096})
    {
        const size_t size = 100;
        void* p = heap.Allocate(size, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, alignment)) << alignment;
        uint64_t header = HeaderWord(p);
        // The size sits above the lowest bit, which says whether a gap precedes the header. 100
        // bytes with a gap give the word 201: 201 >> 1 is 100 and 201 & 1 is 1.
        EXPECT_EQ(header >> 1, size);
        EXPECT_EQ(heap.GetPtrSize(p), size);
        // malloc hands out 16-aligned memory, so the header always needs a gap in front.
        ASSERT_EQ(header & 1, 1u) << alignment;
        uint32_t gap;
        // The gap length fills the last four bytes of the gap, just below the header, and counts
        // itself. A gap of 8 is therefore four fill bytes followed by the number 8, which is why
        // the length is at least 4 and the loop below stops four bytes early.
        memcpy(&gap, static_cast<char*>(p) - 12, sizeof(gap));
        ASSERT_GE(gap, 4u);
        ASSERT_LT(gap, alignment + 8);
        const unsigned char* gapStart = static_cast<unsigned char*>(p) - 8 - gap;
        for (uint32_t i = 0; i + 4 < gap; ++i)
            ASSERT_EQ(gapStart[i], 0xAA) << "alignment " << alignment << " byte " << i;
        heap.Deallocate(p);
    }
}

TEST(NorvaDefaultAllocator, ContainsOnlyItsOwnLiveBlocks)
{
    DefaultHeap heap("TEST_HEAP");
    DefaultHeap other("OTHER_HEAP");
    void* mine = heap.Allocate(64, 16);
    void* theirs = other.Allocate(64, 16);
    void* system = malloc(64);
    // Aligned like a real block, so its alignment alone cannot give it away.
    alignas(16) static char notHeap[32];

    EXPECT_TRUE(heap.Contains(mine));
    EXPECT_FALSE(heap.Contains(theirs));
    EXPECT_FALSE(heap.Contains(system));
    EXPECT_FALSE(heap.Contains(notHeap));
    EXPECT_FALSE(heap.Contains(nullptr));
    // Still 16-aligned and inside a live block, yet not the address that was handed out, so the
    // lookup has to match block starts and not ranges.
    EXPECT_FALSE(heap.Contains(static_cast<char*>(mine) + 16));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(mine) + 1));

    heap.Deallocate(mine);
    EXPECT_FALSE(heap.Contains(mine));
    EXPECT_TRUE(other.Contains(theirs));
    other.Deallocate(theirs);
    free(system);
}

TEST(NorvaDefaultAllocator, StatisticsFollowLiveBlocks)
{
    DefaultHeap heap("TEST_HEAP");
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(50, 64);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 150u);
    // The overhead is the same for both blocks, although one is aligned to 16 and the other to 64.
    EXPECT_EQ(heap.GetReservedMemorySize(), 150u + 2 * DefaultHeap::kBlockOverhead);
    heap.Deallocate(a);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 50u);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 150u);
    // The old 50 bytes leave the total as the 80 new ones enter it, and the block still counts as
    // one.
    b = heap.Reallocate(b, 80, 64);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 80u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    // Every pointer table is released with the last block.
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
}

TEST(NorvaDefaultAllocator, ReallocateKeepsContentsWhenTheGapChanges)
{
    // The first two cases change size and alignment together, the third changes the alignment
    // alone, and the last grows while the alignment gets looser.
    const struct { size_t oldSize; size_t oldAlignment; size_t newSize; size_t newAlignment; } cases[] = {
        {40, 16, 100000, 64},
        {100000, 64, 40, 16},
        {300, 16, 300, 256},
        {300, 256, 600, 32},
    };
    DefaultHeap heap("TEST_HEAP");
    for (const auto& c : cases)
    {
        unsigned char* p = static_cast<unsigned char*>(heap.Allocate(c.oldSize, c.oldAlignment));
        ASSERT_NE(p, nullptr);
        // The pattern 5, 18, 31 and so on repeats after 256 bytes, so contents copied from a
        // slightly wrong offset show up.
        for (size_t i = 0; i < c.oldSize; ++i)
            p[i] = static_cast<unsigned char>(i * 13 + 5);
        unsigned char* q = static_cast<unsigned char*>(heap.Reallocate(p, c.newSize, c.newAlignment));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(IsAligned(q, c.newAlignment));
        EXPECT_EQ(heap.GetPtrSize(q), c.newSize);
        EXPECT_TRUE(heap.Contains(q));
        // The block may stay where it was, and then the old address is still live.
        if (q != p)
        {
            EXPECT_FALSE(heap.Contains(p));
        }
        // Bytes past the smaller size have no defined contents; the first two cases compare 40
        // bytes.
        for (size_t i = 0; i < std::min(c.oldSize, c.newSize); ++i)
            ASSERT_EQ(q[i], static_cast<unsigned char>(i * 13 + 5)) << "byte " << i;
        heap.Deallocate(q);
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(NorvaDefaultAllocator, RecognisesBlocksInManyAddressRegions)
{
    // Small and large blocks come from different system regions (and many
    // more under the sanitizers); every one of them must stay recognisable.
    DefaultHeap heap("TEST_HEAP");
    std::vector<void*> blocks;
    // Doubling from 16 bytes to 8 MiB gives 20 sizes, and three blocks of each make 60, all live
    // at once.
    for (size_t size = 16; size <= (size_t(8) << 20); size *= 2)
        for (int i = 0; i < 3; ++i)
            blocks.push_back(heap.Allocate(size + i, 16));
    for (void* p : blocks)
    {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(heap.Contains(p));
    }
    for (void* p : blocks)
        heap.Deallocate(p);
    // Nothing is allocated between the frees and these lookups, so no old address can have been
    // handed out again.
    for (void* p : blocks)
        EXPECT_FALSE(heap.Contains(p));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}
