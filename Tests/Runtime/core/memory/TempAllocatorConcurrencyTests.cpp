// Many threads on the allocators that are shared between threads. Also built
// into memory_tsan_tests under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/core/memory/DynamicHeapAllocator.h"
#include "Runtime/core/memory/LowLevelAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/ThreadsafeLinearAllocator.h"

namespace
{
// Must stay even: HandsAllocationsBetweenThreads pairs thread 2n with thread 2n + 1 and strides by
// kThreads / 2. With 5 threads, the last producer would have no consumer and would write mailboxes
// that pair 0 also uses.
const int kThreads = 6;

struct Stamp
{
    uint32_t owner;
    uint32_t serial;
};

// Writes a pattern only this thread and serial would produce.
void Mark(void* p, size_t size, uint32_t owner, uint32_t serial)
{
    Stamp stamp{owner, serial};
    // Only whole 8-byte stamps are written, so up to 7 bytes at the end keep their old content. A
    // size of 20 is stamped at offsets 0 and 8, and bytes 16 to 19 stay unchecked.
    for (size_t offset = 0; offset + sizeof(stamp) <= size; offset += sizeof(stamp))
        memcpy(static_cast<char*>(p) + offset, &stamp, sizeof(stamp));
}

bool IsMarked(const void* p, size_t size, uint32_t owner, uint32_t serial)
{
    // Walks the same offsets as Mark. A block smaller than one stamp has nothing to compare and
    // counts as marked.
    for (size_t offset = 0; offset + sizeof(Stamp) <= size; offset += sizeof(Stamp))
    {
        Stamp stamp;
        memcpy(&stamp, static_cast<const char*>(p) + offset, sizeof(stamp));
        if (stamp.owner != owner || stamp.serial != serial)
            return false;
    }
    return true;
}

template<class Body>
void RunOnThreads(Body body)
{
    // Each thread gets its own copy of body, but the lambdas capture by reference, so the copies
    // work on the same allocator and counters. Joining before the return keeps those locals alive
    // long enough and lets the caller read final values.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(body, static_cast<uint32_t>(t));
    for (std::thread& thread : threads)
        thread.join();
}
}

TEST(ThreadsafeLinearAllocator, ThreadsNeverShareBytesAndBlocksRecycle)
{
    // Small blocks so that threads switch and recycle blocks constantly.
    ThreadsafeLinearAllocator jobs(2048, 8, "TEST_JOB_MT");
    std::atomic<int> corrupted{0};
    RunOnThreads([&](uint32_t owner) {
        const int kRounds = 2000;
        void* held[4] = {};
        size_t sizes[4] = {};
        for (int i = 0; i < kRounds; ++i)
        {
            // Each thread keeps its last four blocks. Slot 2 at i = 6 still holds the block
            // stamped at i = 2, hence the serial i - 4 in the check below.
            int slot = i % 4;
            if (held[slot] != nullptr)
            {
                if (!IsMarked(held[slot], sizes[slot], owner, static_cast<uint32_t>(i - 4)))
                    corrupted.fetch_add(1);
                jobs.Deallocate(held[slot]);
            }
            // Sizes run from 16 to 715 bytes. Owner 1 at i = 10 gets 16 + (37 + 530) % 700 = 583.
            sizes[slot] = 16 + (owner * 37 + static_cast<size_t>(i) * 53) % 700;
            held[slot] = jobs.Allocate(sizes[slot], 16);
            Mark(held[slot], sizes[slot], owner, static_cast<uint32_t>(i));
        }
        for (int slot = 0; slot < 4; ++slot)
            jobs.Deallocate(held[slot]);
    });
    EXPECT_EQ(corrupted.load(), 0);
    // The overflow count falls again when a spilled block is freed, so zero here means that
    // nothing is left over, not that no request spilled during the run.
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
    for (int i = 0; i < jobs.GetBlockCount(); ++i)
        EXPECT_EQ(jobs.GetBlockLiveCount(i), 0) << i;
}

TEST(ThreadsafeLinearAllocator, HandsAllocationsBetweenThreads)
{
    // Producers allocate, consumers free: the way jobs pass TempJobAlloc data.
    ThreadsafeLinearAllocator jobs(4096, 4, "TEST_JOB_MT");
    const int kItems = 3000;
    std::vector<std::atomic<void*>> mailbox(kItems);
    // Null means "not delivered yet" to the consumers' wait loop, so every slot is set before a
    // thread starts.
    for (auto& slot : mailbox)
        slot.store(nullptr);
    std::atomic<int> corrupted{0};
    RunOnThreads([&](uint32_t index) {
        const bool producer = index % 2 == 0;
        // Threads 0 and 1 form pair 0 and handle items 0, 3, 6 and so on; pair 1 starts at item 1.
        // Each mailbox therefore has one writer and one reader.
        const uint32_t pair = index / 2;
        for (int item = static_cast<int>(pair); item < kItems; item += kThreads / 2)
        {
            if (producer)
            {
                void* p = jobs.Allocate(64, 16);
                Mark(p, 64, pair, static_cast<uint32_t>(item));
                // The store must follow Mark: it publishes the stamped bytes along with the
                // pointer, so a consumer that sees the pointer also sees the stamp.
                mailbox[item].store(p);
            }
            else
            {
                void* p;
                while ((p = mailbox[item].load()) == nullptr)
                    std::this_thread::yield();
                if (!IsMarked(p, 64, pair, static_cast<uint32_t>(item)))
                    corrupted.fetch_add(1);
                jobs.Deallocate(p);
            }
        }
    });
    EXPECT_EQ(corrupted.load(), 0);
    for (int i = 0; i < jobs.GetBlockCount(); ++i)
        EXPECT_EQ(jobs.GetBlockLiveCount(i), 0) << i;
}

TEST(DynamicHeapAllocator, ThreadsShareTheLockedHeap)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(64 * 1024, 0, true, "TEST_DYNAMIC_MT");
    std::atomic<int> corrupted{0};
    RunOnThreads([&](uint32_t owner) {
        void* held[8] = {};
        size_t sizes[8] = {};
        for (int i = 0; i < 1500; ++i)
        {
            int slot = i % 8;
            if (held[slot] != nullptr)
            {
                if (!IsMarked(held[slot], sizes[slot], owner, static_cast<uint32_t>(i - 8)) || !heap.Contains(held[slot]))
                    corrupted.fetch_add(1);
                heap.Deallocate(held[slot]);
            }
            // Every 50th request ranges up to 40007 bytes, the others up to 2007. For owner 0, i =
            // 50 gives 8 + 48850 % 40000 = 8858 and i = 51 gives 8 + 49827 % 2000 = 1835.
            sizes[slot] = 8 + (owner * 131 + static_cast<size_t>(i) * 977) % (i % 50 == 0 ? 40000 : 2000);
            held[slot] = heap.Allocate(sizes[slot], 16);
            Mark(held[slot], sizes[slot], owner, static_cast<uint32_t>(i));
        }
        for (void* p : held)
            heap.Deallocate(p);
    });
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetDirectBlockCount(), 0);
}

TEST(StackAllocator, EveryEngineThreadHasItsOwnStack)
{
    MemoryManager& manager = GetMemoryManager();
    std::atomic<int> failures{0};
    RunOnThreads([&](uint32_t owner) {
        // Comes before the thread's first kMemTempAlloc request and is matched by ThreadCleanup
        // after its last free. One round holds 11776 bytes at once, well within the 32 KB asked
        // for.
        manager.ThreadInitialize(32 * 1024);
        void* held[16];
        for (int round = 0; round < 200; ++round)
        {
            for (int i = 0; i < 16; ++i)
            {
                held[i] = AllocateMemory(256 + static_cast<size_t>(i) * 64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
                Mark(held[i], 256, owner, static_cast<uint32_t>(round * 16 + i));
            }
            // Frees run in the reverse order of the allocations, newest first, and empty the stack
            // before the next round.
            for (int i = 15; i >= 0; --i)
            {
                if (!IsMarked(held[i], 256, owner, static_cast<uint32_t>(round * 16 + i)))
                    failures.fetch_add(1);
                FreeMemory(held[i], kMemTempAlloc);
            }
        }
        manager.ThreadCleanup();
    });
    EXPECT_EQ(failures.load(), 0);
}
