/*
 * Drives an allocator that places each block right in front of a guard page, so that a stray
 * access faults at the instruction that makes it. The first tests check placement, ownership
 * queries and counters through Allocate, Reallocate and Deallocate. The death tests then touch the
 * byte behind a block, or a freed block, in a child process, and compare the guard modes. The last
 * test needs a process started with the switch and follows the label routing of the manager into
 * this allocator.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "Runtime/core/memory/DebugAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{
// Keeps the compiler from dropping or moving the faulting access.
void Touch(volatile char* p, bool write)
{
    if (write)
        *p = 1;
    else
        (void)*p;
}
}

TEST(DebugAllocator, BlocksEndAtTheGuardPageAndAreNeverReused)
{
    DebugAllocator heap("TEST_DEBUG");
    const size_t page = static_cast<size_t>(getpagesize());
    void* previous = nullptr;
    // The sizes lie far below, near and above common page sizes, so blocks of one page and of
    // several are covered.
    for (size_t size : {1, 100, 4096, 10000})
    {
        void* p = heap.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, 16));
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_EQ(heap.GetPtrSize(p), size);
        // The block ends at most alignment - 1 bytes before a page boundary.
        uintptr_t end = reinterpret_cast<uintptr_t>(p) + size;
        // With 4096-byte pages and size 100, the highest 16-aligned start is offset 3984. The end
        // is then 4084, which leaves 12 bytes. The outer modulo turns a block that ends exactly on
        // a boundary from 4096 into 0.
        EXPECT_LT((page - end % page) % page, 16u) << size;
        memset(p, 0x5A, size);
        EXPECT_NE(p, previous);
        heap.Deallocate(p);
        EXPECT_FALSE(heap.Contains(p));
        EXPECT_EQ(heap.GetPtrSize(p), 0u);
        previous = p;
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    // The pointer tested below is 16 bytes into the array, so the memory in front of it is
    // readable too.
    alignas(16) static char notHeap[64];
    EXPECT_FALSE(heap.Contains(notHeap + 16));
}

TEST(DebugAllocator, ReallocateCopiesTheSmallerSize)
{
    DebugAllocator heap("TEST_DEBUG");
    char* p = static_cast<char*>(heap.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        p[i] = static_cast<char>(i);
    // Growing and raising the alignment from 16 to 64 in one call forces both conditions on the
    // new block.
    char* q = static_cast<char*>(heap.Reallocate(p, 200, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(IsAligned(q, 64));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(q[i], static_cast<char>(i));
    EXPECT_FALSE(heap.Contains(p));
    // Shrinking from 200 to 10 must copy 10 bytes at most; copying the old size would run into the
    // guard page.
    char* r = static_cast<char*>(heap.Reallocate(q, 10, 16));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(r[i], static_cast<char>(i));
    heap.Deallocate(r);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DebugAllocator, GuardModeComesFromTheSwitchValue)
{
    // Null, empty and unknown text all select mode 2; a plain "0" or "1" selects another.
    const struct { const char* value; int mode; } cases[] = {
        {nullptr, 2}, {"", 2}, {"0", 0}, {"1", 1}, {"2", 2}, {"yes", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugAllocator::GuardModeFromSwitchValue(c.value), c.mode) << (c.value ? c.value : "null");
}

TEST(DebugAllocatorDeathTest, WritingOneBytePastTheEndFaults)
{
    DebugAllocator heap("TEST_DEBUG", DebugAllocator::kGuardReadWrite);
    // 4096 is a multiple of the alignment, so no slack is left and p + 4096 is the first guard
    // byte.
    char* p = static_cast<char*>(heap.Allocate(4096, 16));
    ASSERT_NE(p, nullptr);
    Touch(p + 4095, true);
    // The faulting access runs in a child process, so the heap here stays usable for the next
    // check and for Deallocate.
    EXPECT_DEATH(Touch(p + 4096, true), "");
    EXPECT_DEATH(Touch(p + 4096, false), "");
    heap.Deallocate(p);
}

TEST(DebugAllocatorDeathTest, ReadOnlyGuardAllowsReadingButNotWriting)
{
    DebugAllocator heap("TEST_DEBUG", DebugAllocator::kGuardWrite);
    char* p = static_cast<char*>(heap.Allocate(4096, 16));
    ASSERT_NE(p, nullptr);
    // This read runs in the test process itself: a fault here would end the whole run.
    Touch(p + 4096, false);
    EXPECT_DEATH(Touch(p + 4096, true), "");
    heap.Deallocate(p);
}

TEST(DebugAllocatorDeathTest, FreedBlocksFault)
{
    DebugAllocator heap("TEST_DEBUG");
    char* p = static_cast<char*>(heap.Allocate(100, 16));
    heap.Deallocate(p);
    EXPECT_DEATH(Touch(p, false), "");
}

// Runs only in the process started with "-debugallocator 1" (see CMakeLists).
TEST(MemoryManagerDebugSwitch, RoutesEveryLabelButTempAllocToTheDebugAllocator)
{
    MemoryManager& manager = GetMemoryManager();
    if (!manager.IsDebugAllocator())
        GTEST_SKIP() << "needs the debugallocator switch";
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        const char* expected = label == kMemTempAlloc ? "ALLOC_TEMP_THREAD" : "ALLOC_DEBUG";
        EXPECT_STREQ(manager.GetAllocator(MemoryLabel(label))->GetName(), expected) << label;
    }
    // The cast relies on the switch having put a DebugAllocator behind kMemDefault, which the name
    // check in the loop tests.
    DebugAllocator* debug = static_cast<DebugAllocator*>(manager.GetAllocator(kMemDefault));
    EXPECT_EQ(debug->GetGuardMode(), DebugAllocator::kGuardWrite);

    // No thread has a stack, so temporary memory lands on the guard pages too.
    EXPECT_FALSE(manager.GetAllocator(kMemTempAlloc)->IsAssigned());
    void* temp = AllocateMemory(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(debug->Contains(temp));
    EXPECT_EQ(manager.FindAllocatorOwning(temp), debug);
    FreeMemory(temp, kMemTempAlloc);
    EXPECT_FALSE(debug->Contains(temp));
}
