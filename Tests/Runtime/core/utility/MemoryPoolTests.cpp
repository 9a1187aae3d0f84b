/*
 * Exercises a pool that cuts large chunks into blocks of one size and hands them out singly.
 * Construction fixes the rounded sizes, the first allocation creates a chunk, and freed blocks are
 * used again. The last test hands a pool to a process-wide list, which changes who may destroy it.
 */
#include <gtest/gtest.h>

#include <set>

#include "Runtime/core/utility/MemoryPool.h"
#include "Tests/common/LogCapture.h"

TEST(MemoryPool, SizesAreRoundedUp)
{
    MemoryPool tiny(false, "tiny", 4, 4096, kMemPoolAlloc);
    EXPECT_EQ(tiny.GetBlockSize(), 8u);
    // 32768 / 72 is 455 with 8 bytes left over; a partial block is not counted.
    MemoryPool pool(false, "pool", 72, 32768, kMemPoolAlloc);
    EXPECT_EQ(pool.GetBlocksPerChunk(), 455u);
    MemoryPool odd(false, "odd", 32, 5000, kMemPoolAlloc);
    EXPECT_EQ(odd.GetChunkSize(), 8192u);
    EXPECT_EQ(odd.GetChunkCount(), 0u);  // no chunk until the first allocation
}

TEST(MemoryPool, BlocksAreDistinctReusedAndSpillIntoNewChunks)
{
    // Each chunk holds 4096 / 1024 = 4 blocks, so the fifth allocation forces a second chunk.
    MemoryPool pool(false, "pool", 1024, 4096, kMemPoolAlloc);
    std::set<void*> blocks;
    for (int i = 0; i < 5; ++i)
    {
        void* block = pool.AllocateBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        blocks.insert(block);
    }
    EXPECT_EQ(blocks.size(), 5u);
    EXPECT_EQ(pool.GetChunkCount(), 2u);

    // The freed block is the next one handed out. A request for 100 bytes takes a whole 1024-byte
    // block.
    void* freed = *blocks.begin();
    pool.Deallocate(freed);
    EXPECT_EQ(pool.Allocate(100), freed);
    pool.Deallocate(nullptr);
}

TEST(MemoryPool, OversizedRequestIsRefused)
{
    MemoryPool pool(false, "pool", 64, 4096, kMemPoolAlloc);
    LogCapture capture;
    // A request above the block size gets null and a logged message; it is not served from several
    // blocks.
    EXPECT_EQ(pool.Allocate(100), nullptr);
    EXPECT_TRUE(capture.Contains("requested larger amount than block size! requested: 100, blocksize: 64"));
}

TEST(MemoryPool, RegisteredPoolsJoinTheProcessList)
{
    // The list belongs to the process and may already hold pools, so the test compares against the
    // earlier count.
    const size_t before = GetRegisteredMemoryPoolCount();
    // Allocated dynamically because the list later destroys it; a pool on the stack could not be
    // handed over. Registering null below adds no entry.
    MemoryPool* pool = NORVA_NEW(MemoryPool, kMemPoolAlloc)(false, "registered", 64, 4096, kMemPoolAlloc);
    ASSERT_NE(pool->AllocateBlock(), nullptr);
    RegisterMemoryPool(pool);
    RegisterMemoryPool(nullptr);
    // The list owns the pool now; shutdown's cleanup destroys it.
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), before + 1);
}
