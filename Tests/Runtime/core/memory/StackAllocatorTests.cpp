/*
 * Tests the stack allocator first on its own, with a 4096-byte block, and then as the per-thread
 * allocator behind kMemTempAlloc. A request is served from the block when it fits and otherwise
 * passes to the overflow label, and frees and reallocations have to find their way back along the
 * same route. The overflow allocators are shared, so their counts are compared with a value taken
 * beforehand. The main thread already has its stack, while other threads have to set one up and
 * remove it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/StackAllocator.h"
#include "Runtime/core/memory/TLSAllocator.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{
const size_t kBlock = 4096;

// Returns text so that a failed comparison prints both names; a pointer without an owner gives
// "none".
std::string StackOwnerName(const void* pointer)
{
    BaseAllocator* owner = GetMemoryManager().FindAllocatorOwning(pointer);
    return owner != nullptr ? owner->GetName() : "none";
}
}

TEST(StackAllocator, FreesInAnyOrderButReclaimsOnlyFromTheTop)
{
    StackAllocator stack(kBlock, kMemTempOverflow, "TEST_STACK");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(200, 16));
    char* c = static_cast<char*>(stack.Allocate(50, 64));
    // Checked first because the order comparisons below mean something only for pointers into one
    // block.
    ASSERT_TRUE(stack.InBlock(a) && stack.InBlock(b) && stack.InBlock(c));
    EXPECT_TRUE(IsAligned(c, 64));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(stack.GetPtrSize(b), 200u);
    // 100 + 200 + 50: the counter holds the requested sizes, without headers or padding.
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 350u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);

    // B freed under C keeps its space until C goes.
    stack.Deallocate(b);
    char* d = static_cast<char*>(stack.Allocate(16, 16));
    EXPECT_GT(d, c);
    stack.Deallocate(d);
    stack.Deallocate(c);
    // With D and C gone, the top falls past the already freed B to the end of A, so the next
    // 16-aligned block lands on B's old address.
    char* e = static_cast<char*>(stack.Allocate(16, 16));
    EXPECT_EQ(e, b) << "freeing C must release B's space as well";
    stack.Deallocate(e);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    // The later blocks of 16 bytes were added after B's 200 had left, so the total never passed
    // 350 again.
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 350u);
    EXPECT_EQ(stack.GetReservedMemorySize(), kBlock);

    // In reverse order the stack is empty again and starts at the bottom.
    char* x = static_cast<char*>(stack.Allocate(10, 16));
    EXPECT_EQ(x, a);
    stack.Deallocate(x);
}

TEST(StackAllocator, DoubleFreeInsideTheBlockLeavesTheCountersAlone)
{
    StackAllocator stack(kBlock, kMemTempOverflow, "TEST_STACK");
    void* a = stack.Allocate(64, 16);
    void* b = stack.Allocate(64, 16);
    stack.Deallocate(a);
    LogCapture capture;
    // A lies under B, so its first free could not give the space back and this call meets the same
    // block again. Counting it twice would bring the number to 0 while B is still live.
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, RequestsThatDoNotFitGoToTheOverflowLabel)
{
    StackAllocator stack(kBlock, kMemTempOverflow, "TEST_STACK");
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    const int before = overflow->GetNumberOfAllocations();
    void* inBlock = stack.Allocate(kBlock / 2, 16);
    // Two halves of 2048 already add up to the whole 4096, so any bookkeeping in the block pushes
    // the second one out.
    void* spilled = stack.Allocate(kBlock / 2, 16);
    ASSERT_NE(spilled, nullptr);
    EXPECT_TRUE(stack.InBlock(inBlock));
    EXPECT_FALSE(stack.InBlock(spilled));
    EXPECT_TRUE(overflow->Contains(spilled));
    // Contains also answers for blocks that went to the overflow label, whereas InBlock looks at
    // the stack's own memory alone.
    EXPECT_TRUE(stack.Contains(spilled));
    EXPECT_EQ(stack.GetPtrSize(spilled), kBlock / 2);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before + 1);

    // Reallocating the spilled block stays with the overflow allocator.
    spilled = stack.Reallocate(spilled, kBlock, 16);
    EXPECT_TRUE(overflow->Contains(spilled));
    EXPECT_TRUE(stack.TryDeallocate(spilled));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
    stack.Deallocate(inBlock);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, ReallocateGrowsTheTopInPlaceAndMovesOthers)
{
    StackAllocator stack(kBlock, kMemTempOverflow, "TEST_STACK");
    char* a = static_cast<char*>(stack.Allocate(32, 16));
    char* b = static_cast<char*>(stack.Allocate(32, 16));
    memset(a, 0x11, 32);
    memset(b, 0x22, 32);

    // B is the top block, so the 968 extra bytes can be taken from the free space behind it.
    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);
    EXPECT_EQ(stack.GetPtrSize(b), 1000u);
    // Shrinking needs no room, so A can stay although B lies above it.
    EXPECT_EQ(stack.Reallocate(a, 16, 16), a);

    // Growing a block that is not on top must move it and keep its bytes.
    char* moved = static_cast<char*>(stack.Reallocate(a, 64, 16));
    ASSERT_NE(moved, a);
    // The earlier shrink left A with 16 bytes, so no more than those are sure to survive the move.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(moved[i], 0x11);
    // Growing the top past the block moves it out to the overflow label.
    char* out = static_cast<char*>(stack.Reallocate(moved, kBlock * 2, 16));
    EXPECT_FALSE(stack.InBlock(out));
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(out[i], 0x11);
    stack.Deallocate(out);
    stack.Deallocate(b);
    // Both moves released their old places, so freeing B takes the stack down to the bottom.
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
}

TEST(StackAllocator, MainThreadTempAllocUsesItsStackAndSpillsToTheJobAllocator)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* thread = manager.GetAllocator(kMemTempAlloc);
    ASSERT_STREQ(thread->GetName(), "ALLOC_TEMP_THREAD");
    ASSERT_TRUE(thread->IsAssigned());
    // The cast is valid only because this label is served by the thread-local wrapper; the name
    // check above guards that.
    StackAllocator* stack = static_cast<TLSAllocator<StackAllocator>*>(thread)->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetOverflowLabel(), kMemTempJobAlloc);
    EXPECT_EQ(stack->GetReservedMemorySize(), 1024u * 1024u);

    void* small = AllocateMemory(256, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    EXPECT_TRUE(stack->InBlock(small));
    EXPECT_EQ(StackOwnerName(small), "ALLOC_TEMP_THREAD");
    // Bigger than the stack block: into TempJobAlloc, whose blocks are too
    // small as well, so it ends up under TempOverflow.
    BaseAllocator* overflow = manager.GetAllocator(kMemTempOverflow);
    const int overflowBefore = overflow->GetNumberOfAllocations();
    void* big = AllocateMemory(2 * 1024 * 1024, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack->InBlock(big));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore + 1);
    // The block is counted by TempOverflow, yet the job allocator answers for it too, since it
    // passed the request on.
    EXPECT_TRUE(manager.GetAllocator(kMemTempJobAlloc)->Contains(big));
    // Freed with the label it was requested under, so the call has to follow the spill through
    // both steps to lower the overflow count.
    FreeMemory(big, kMemTempAlloc);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore);
    FreeMemory(small, kMemTempAlloc);
    EXPECT_TRUE(stack->IsEmpty());
}

TEST(StackAllocator, EngineThreadsGetAStackThatSpillsToTempOverflow)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* overflow = manager.GetAllocator(kMemTempOverflow);
    // The starting values are the opposite of what is expected below, so a step that does not run
    // cannot pass unnoticed.
    bool hadStackBefore = true, hadStack = false, stackGone = false, spilledToOverflow = false;
    size_t reserved = 0;
    MemoryLabel overflowLabel = kMemTempAlloc;
    // The worker stores its findings in locals of the test, and the checks run after join, when
    // all its writes are visible and the captured references are no longer in use.
    std::thread worker([&] {
        BaseAllocator* thread = manager.GetAllocator(kMemTempAlloc);
        hadStackBefore = thread->IsAssigned();
        manager.ThreadInitialize(64 * 1024);
        hadStack = thread->IsAssigned();
        StackAllocator* stack = static_cast<TLSAllocator<StackAllocator>*>(thread)->GetCurrentAllocator();
        overflowLabel = stack->GetOverflowLabel();
        reserved = stack->GetReservedMemorySize();
        // 100 KiB cannot fit the 64 KiB stack set up above.
        void* big = AllocateMemory(100 * 1024, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        spilledToOverflow = overflow->Contains(big) && !stack->InBlock(big);
        // Has to come before ThreadCleanup, while the thread still has the allocator this label
        // leads to.
        FreeMemory(big, kMemTempAlloc);
        manager.ThreadCleanup();
        stackGone = !thread->IsAssigned();
    });
    worker.join();
    EXPECT_FALSE(hadStackBefore);
    EXPECT_TRUE(hadStack);
    EXPECT_EQ(overflowLabel, kMemTempOverflow);
    EXPECT_EQ(reserved, 64u * 1024u);
    EXPECT_TRUE(spilledToOverflow);
    EXPECT_TRUE(stackGone);
    // Removing one thread's stack must leave the manager running for the others.
    EXPECT_TRUE(manager.IsInitialized());
}

TEST(TLSAllocator, ASecondInstanceIsReported)
{
    LogCapture capture;
    // The instance behind kMemTempAlloc already exists, so this one is the second; the capture has
    // to be in place before it is constructed.
    TLSAllocator<StackAllocator> second("SECOND_TLS");
    EXPECT_EQ(capture.Count("Only one instance of the TLS allocator is allowed because of TLS implementation"), 1u);
}
