/*
 * Drives ThreadsafeLinearAllocator from a single thread, so block indices, live counts and
 * overflow counts can be predicted exactly. Most tests build a small private allocator with
 * 4096-byte blocks, while the last one looks at the instance that the memory manager serves for
 * kMemTempJobAlloc. Requests that do not fit a block go to the manager's kMemTempOverflow
 * allocator, which is why some tests watch both. Error and warning behaviour is read through
 * LogCapture, which has to exist before the call that logs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/ThreadsafeLinearAllocator.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{
const size_t kLinearBlock = 4096;
const char* const kOldAllocationWarning =
    "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
}

TEST(ThreadsafeLinearAllocator, BumpsWithinABlockAndOverflowsLargeRequests)
{
    ThreadsafeLinearAllocator jobs(kLinearBlock, 4, "TEST_JOB");
    EXPECT_EQ(jobs.GetBlockCount(), 1);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 0);
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    // The overflow allocator belongs to the global manager and may already hold allocations, so
    // the test compares against this starting count.
    const int overflowBefore = overflow->GetNumberOfAllocations();

    // A request fits when size + alignment + 15 stays below the block size. 4064 + 16 + 15 = 4095
    // fits, while 4065 with alignment 16 and 4017 with alignment 64 both reach 4096 and spill.
    const struct { size_t size; size_t alignment; bool overflows; } cases[] = {
        {1, 16, false},
        {100, 64, false},
        {kLinearBlock - 16 - 15 - 1, 16, false},
        {kLinearBlock - 16 - 15, 16, true},
        {kLinearBlock - 64 - 15, 64, true},
        {kLinearBlock * 3, 16, true},
    };
    for (const auto& c : cases)
    {
        void* p = jobs.Allocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_TRUE(IsAligned(p, c.alignment));
        EXPECT_EQ(jobs.GetOverflowCount(), c.overflows ? 1 : 0) << c.size;
        EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore + (c.overflows ? 1 : 0)) << c.size;
        // A spilled block still belongs to the job allocator: it answers Contains, knows the size
        // and takes the free, although the memory came from elsewhere.
        EXPECT_TRUE(jobs.Contains(p));
        EXPECT_EQ(jobs.GetPtrSize(p), c.size);
        memset(p, 0x77, c.size);
        EXPECT_TRUE(jobs.TryDeallocate(p));
        EXPECT_EQ(jobs.GetOverflowCount(), 0);
        EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore);
    }
}

TEST(ThreadsafeLinearAllocator, ReportsFreeingAPointerThatIsNotLive)
{
    ThreadsafeLinearAllocator jobs(kLinearBlock, 4, "TEST_JOB");
    void* p = jobs.Allocate(64, 16);
    // Keeps the block's live count at 1 after p is freed. If a repeated free were counted, the
    // count would drop to 0 and the check below would notice.
    void* keep = jobs.Allocate(64, 16);
    jobs.Deallocate(p);
    LogCapture capture;
    jobs.Deallocate(p);
    // True means that the pointer was recognized as this allocator's own, not that something was
    // freed. The error is logged here too, which makes two.
    EXPECT_TRUE(jobs.TryDeallocate(p));
    EXPECT_EQ(capture.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 2u);
    EXPECT_EQ(capture.Messages()[0].mode & kLogModeError, kLogModeError);
    EXPECT_EQ(jobs.GetBlockLiveCount(0), 1);
    jobs.Deallocate(keep);
    EXPECT_EQ(jobs.GetBlockLiveCount(0), 0);
}

TEST(ThreadsafeLinearAllocator, LeavesForeignPointersToTheirOwner)
{
    ThreadsafeLinearAllocator jobs(kLinearBlock, 4, "TEST_JOB");
    // A full block's size plus alignment cannot fit, so this spills. The allocator then holds
    // memory from outside its blocks while it is asked about a pointer it never handed out.
    void* spilled = jobs.Allocate(kLinearBlock, 16);
    ASSERT_EQ(jobs.GetOverflowCount(), 1);
    void* other = AllocateMemory(64, 16, kMemDefault, 0, __FILE__, __LINE__);
    EXPECT_FALSE(jobs.Contains(other));
    // A refusal must leave the block untouched, since the default allocator still has to find and
    // free it afterwards.
    EXPECT_FALSE(jobs.TryDeallocate(other));
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemDefault)->Contains(other));
    FreeMemory(other, kMemDefault);
    jobs.Deallocate(spilled);
}

TEST(ThreadsafeLinearAllocator, WarnsOnceAboutAllocationsOlderThanFourFrames)
{
    ThreadsafeLinearAllocator jobs(kLinearBlock, 4, "TEST_JOB");
    void* young = nullptr;
    void* old = jobs.Allocate(32, 16);
    LogCapture capture;
    for (int frame = 1; frame <= 10; ++frame)
    {
        // Each call ages the live allocations by one frame. The old block has age 3 at the check
        // in frame 3, still within the limit, and passes the limit later in the loop. The warning
        // must then appear once, not on each remaining frame.
        jobs.FrameMaintenance(false);
        // Freed within its four frames: never reported.
        if (young != nullptr)
            jobs.Deallocate(young);
        young = jobs.Allocate(32, 16);
        if (frame == 3)
        {
            EXPECT_EQ(capture.Count(kOldAllocationWarning), 0u);
        }
    }
    jobs.Deallocate(young);
    jobs.Deallocate(old);
    EXPECT_EQ(capture.Count(kOldAllocationWarning), 1u);
    for (const CapturedLog& message : capture.Messages())
        EXPECT_EQ(message.mode, kLogModeWarning);
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsFittingBlocksAndMovesOthers)
{
    ThreadsafeLinearAllocator jobs(kLinearBlock, 4, "TEST_JOB");
    char* p = static_cast<char*>(jobs.Allocate(100, 16));
    memset(p, 0x42, 100);
    // Shrinking returns the same pointer. The request for 300 bytes that follows has to move.
    EXPECT_EQ(jobs.Reallocate(p, 50, 16), p);
    char* q = static_cast<char*>(jobs.Reallocate(p, 300, 16));
    ASSERT_NE(q, p);
    // All 100 original bytes must survive the move, not just the 50 that were asked for last.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(q[i], 0x42);
    EXPECT_EQ(jobs.GetPtrSize(q), 300u);
    jobs.Deallocate(q);
    // Only q was freed by hand, so a count of zero shows that Reallocate released the old block
    // itself.
    EXPECT_EQ(jobs.GetBlockLiveCount(0), 0);
}

TEST(ThreadsafeLinearAllocator, WhenEveryBlockIsBusyRequestsOverflowUntilOneEmpties)
{
    // As many blocks as the engine's job allocator may have.
    const int kMaxBlocks = 64;
    ThreadsafeLinearAllocator jobs(kLinearBlock, kMaxBlocks, "TEST_JOB");
    // Each request takes a little over half a block: one per block.
    const size_t size = kLinearBlock / 2;
    std::vector<void*> held;
    for (int i = 0; i < kMaxBlocks; ++i)
        held.push_back(jobs.Allocate(size, 16));
    EXPECT_EQ(jobs.GetBlockCount(), kMaxBlocks);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);

    void* spilled = jobs.Allocate(size, 16);
    EXPECT_EQ(jobs.GetOverflowCount(), 1);
    // With all 64 blocks occupied there is no current block, which is reported as -1. The reserved
    // size counts the 64 blocks and leaves the spilled request out.
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), -1);
    EXPECT_EQ(jobs.GetReservedMemorySize(), kLinearBlock * kMaxBlocks);

    // Emptying a block while none is current makes it current again.
    jobs.Deallocate(held[37]);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 37);
    void* again = jobs.Allocate(size, 16);
    EXPECT_EQ(jobs.GetOverflowCount(), 1);
    EXPECT_TRUE(jobs.Contains(again));

    jobs.Deallocate(spilled);
    jobs.Deallocate(again);
    for (int i = 0; i < kMaxBlocks; ++i)
        if (i != 37)
            jobs.Deallocate(held[i]);
    for (int i = 0; i < kMaxBlocks; ++i)
        EXPECT_EQ(jobs.GetBlockLiveCount(i), 0);
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, CleanupReportsRemainingAllocations)
{
    ThreadsafeLinearAllocator jobs(kLinearBlock, 4, "TEST_JOB");
    void* leaked = jobs.Allocate(32, 16);
    LogCapture capture;
    // Passing true reports what is still live but does not release it, so the test frees the block
    // itself afterwards.
    jobs.FrameMaintenance(true);
    EXPECT_EQ(capture.Count("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance"), 1u);
    jobs.Deallocate(leaked);
}

TEST(ThreadsafeLinearAllocator, IsTheManagersTempJobAllocator)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* jobs = manager.GetAllocator(kMemTempJobAlloc);
    // ASSERT rather than EXPECT: a wrong allocator ends the test here, before the static_cast
    // below relies on the type.
    ASSERT_STREQ(jobs->GetName(), "ALLOC_TEMP_JOB");
    EXPECT_EQ(static_cast<ThreadsafeLinearAllocator*>(jobs)->GetBlockSize(), 256u * 1024u);

    void* p = AllocateMemory(1000, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    EXPECT_EQ(manager.FindAllocatorOwning(p), jobs);
    void* q = ReallocateMemory(p, 3000, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    EXPECT_EQ(manager.FindAllocatorOwning(q), jobs);
    // A job block freed under the wrong label still reaches its owner.
    FreeMemory(q, kMemDefault);
    // Capturing starts after the free under the wrong label. The one error then comes from the
    // second free and proves that the first one did release q.
    LogCapture capture;
    FreeMemory(q, kMemTempJobAlloc);
    EXPECT_EQ(capture.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 1u);
}
