/*
 * Tests an allocator that puts a 16-byte header in front of each block and uses it to recognise
 * its own memory. The tests allocate at several alignments, query pointers that belong elsewhere,
 * and move one block through a chain of reallocations. Contains must reject an address without
 * help from any list the caller holds, so the foreign pointers are chosen to look as plausible as
 * possible.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/core/memory/IphoneNewLabelAllocator.h"
#include "Runtime/core/memory/LowLevelAllocator.h"
#include "Runtime/core/memory/NorvaDefaultAllocator.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

TEST(IphoneNewLabelAllocator, ServesAlignedTaggedBlocks)
{
    IphoneNewLabelAllocator allocator("TEST_NEW");
    // Alignments below 16 are raised to 16 and larger ones are kept, while the reported size stays
    // the exact request.
    const struct { size_t size; size_t alignment; size_t served; } cases[] = {
        {1, 1, 16}, {4, 8, 16}, {100, 16, 16}, {100, 64, 64}, {5000, 4096, 4096},
    };
    for (const auto& c : cases)
    {
        void* p = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, c.served)) << c.alignment;
        EXPECT_TRUE(allocator.Contains(p));
        EXPECT_EQ(allocator.GetPtrSize(p), c.size);
        memset(p, 0x77, c.size);
        allocator.Deallocate(p);
    }
    // Zero after the loop, whether or not this allocator counts its blocks.
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(IphoneNewLabelAllocator, DoesNotClaimForeignMemory)
{
    IphoneNewLabelAllocator allocator("TEST_NEW");
    NorvaDefaultAllocator<LowLevelAllocator> heap("TEST_HEAP");
    void* heapBlock = heap.Allocate(64, 16);
    void* system = malloc(64);
    alignas(16) static unsigned char notHeap[64];
    void* mine = allocator.Allocate(64, 16);

    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_FALSE(allocator.Contains(heapBlock));
    EXPECT_FALSE(allocator.Contains(system));
    EXPECT_FALSE(allocator.Contains(notHeap + 16));
    // Addresses inside a live block are tried at 16 and 8 bytes: one is well aligned and the other
    // is not, and neither is the start of a block.
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(mine) + 16));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(mine) + 8));
    // A copy of a header at another address is not a header.
    memcpy(notHeap, static_cast<char*>(mine) - 16, 16);
    // The header bytes match those of a live block, so recognition must also depend on where the
    // header lies.
    EXPECT_FALSE(allocator.Contains(notHeap + 16));

    allocator.Deallocate(mine);
    heap.Deallocate(heapBlock);
    free(system);
}

TEST(IphoneNewLabelAllocator, ReallocateKeepsContentsAcrossAlignments)
{
    IphoneNewLabelAllocator allocator("TEST_NEW");
    // Grows in place of alignment, shrinks while raising it, then goes back to 16 and up again, so
    // that the distance between header and block start can change in both directions.
    const struct { size_t size; size_t alignment; } steps[] = {{40, 16}, {400, 16}, {300, 128}, {1000, 16}, {20, 32}};
    // Starting from null makes the first Reallocate act as an allocation.
    unsigned char* p = nullptr;
    size_t previous = 0;
    for (const auto& step : steps)
    {
        p = static_cast<unsigned char*>(allocator.Reallocate(p, step.size, step.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, step.alignment));
        EXPECT_EQ(allocator.GetPtrSize(p), step.size);
        // Compares what both sizes have in common. In the first round previous is 0, so nothing is
        // read from the fresh block.
        for (size_t i = 0; i < std::min(previous, step.size); ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i + 3)) << "byte " << i;
        // Rewrites the whole block, so the next round can also check the bytes this step has
        // added.
        for (size_t i = 0; i < step.size; ++i)
            p[i] = static_cast<unsigned char>(i + 3);
        previous = step.size;
    }
    allocator.Deallocate(p);
}
