/*
 * Tests the memory manager as callers use it: a label selects an allocator, and the free functions
 * allocate, reallocate and release through it. Many tests use the wrong label on purpose, because
 * a block is released by the allocator that owns it and not by the one its label names. Others
 * swap in a failing allocator for one label and compare the console and log output. The manager is
 * shared by the whole process, so tests compare counters with a value read beforehand and undo
 * their swaps. The one test that shuts it down does so in a child process.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/ThreadsafeLinearAllocator.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{
// Gives a name even when no allocator claims the pointer, so it can be compared as text.
std::string OwnerName(const void* pointer)
{
    BaseAllocator* owner = GetMemoryManager().FindAllocatorOwning(pointer);
    return owner != nullptr ? owner->GetName() : "none";
}

// Swaps a failing allocator in for one label for the test's duration.
class FailingLabel
{
public:
    explicit FailingLabel(MemoryLabel label)
        : m_Label(label), m_Previous(GetMemoryManager().SetAllocatorForTesting(label, &m_Failing)) {}
    // The body runs before the members are destroyed, so the manager lets go of m_Failing while it
    // still exists.
    ~FailingLabel() { GetMemoryManager().SetAllocatorForTesting(m_Label, m_Previous); }

private:
    MemoryLabel m_Label;
    // Declared between the label and m_Previous because the initialiser of m_Previous uses both.
    FailingAllocator m_Failing;
    BaseAllocator* m_Previous;
};
}

TEST(MemoryManager, RoutesLabelsToTheirAllocators)
{
    // Several labels share one allocator, so a name and not a distinct object is expected per
    // label.
    const struct { MemoryLabel label; const char* allocator; } cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"},
        {kMemString, "ALLOC_DEFAULT"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"},
        {kMemVertexData, "ALLOC_GFX"},
        {kMemTexture, "ALLOC_GFX"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"},
    };
    ASSERT_TRUE(GetMemoryManager().IsInitialized());
    for (const auto& c : cases)
    {
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(c.label);
        ASSERT_NE(allocator, nullptr) << GetMemoryLabelName(c.label);
        EXPECT_STREQ(allocator->GetName(), c.allocator) << GetMemoryLabelName(c.label);
    }
    // A custom label has no allocator until one is registered for it.
    EXPECT_EQ(GetMemoryManager().GetAllocator(MemoryLabel(kMemFirstCustomLabel)), nullptr);
}

TEST(MemoryManager, AlignmentIsAtLeast16AndAMultipleOf16)
{
    // Requests below 16, including 0, are raised to 16; larger powers of two are served as asked.
    const struct { size_t requested; size_t served; } cases[] = {
        {0, 16}, {1, 16}, {4, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {256, 256},
    };
    // The three labels lead to the default heap, the heap for new, and temporary memory, which
    // have separate alignment code to get right.
    for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTempAlloc})
    {
        for (const auto& c : cases)
        {
            void* p = AllocateMemory(24, c.requested, label, 0, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, c.served)) << "alignment " << c.requested << " label " << GetMemoryLabelName(label);
            FreeMemory(p, label);
        }
    }
}

TEST(MemoryManager, ZeroSizeGivesDistinctAlignedBlocks)
{
    void* a = AllocateMemory(0, 4, kMemDefault, 0, __FILE__, __LINE__);
    void* b = AllocateMemory(0, 4, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsAligned(a, 16));
    EXPECT_TRUE(IsAligned(b, 16));
    // A request for 0 bytes is served as 1 byte, so two such blocks get different addresses.
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemDefault)->GetPtrSize(a), 1u);
    FreeMemory(a, kMemDefault);
    FreeMemory(b, kMemDefault);
}

TEST(MemoryManager, OverflowingRequestIsRefusedWithOneMessage)
{
    // The sizes near SIZE_MAX leave no room for alignment and bookkeeping, and the last row
    // overflows by its alignment alone. The option to return null lowers the message from a fatal
    // error to a warning, but the call is refused either way.
    const struct { size_t size; size_t alignment; int options; int mode; } cases[] = {
        {SIZE_MAX, 16, 0, kLogModeFatalError},
        {SIZE_MAX - 65536, 16, 0, kLogModeFatalError},
        {SIZE_MAX - 65540, 16, kAllocateOptionReturnNullIfOutOfMemory, kLogModeWarning},
        {64, SIZE_MAX - 100, 0, kLogModeFatalError},
    };
    void* block = AllocateMemory(32, 16, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    memset(block, 0x5C, 32);
    for (const auto& c : cases)
    {
        // A new capture per row makes the count exact: one message from AllocateMemory and one
        // from ReallocateMemory.
        LogCapture capture;
        EXPECT_EQ(AllocateMemory(c.size, c.alignment, kMemDefault, c.options, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(ReallocateMemory(block, c.size, c.alignment, kMemDefault, c.options, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(capture.Count("Overflow in memory allocator."), 2u) << c.size;
        for (const CapturedLog& message : capture.Messages())
            EXPECT_EQ(message.mode, c.mode);
        // An overflow is caught before any allocator is asked, so the out-of-memory report must
        // not follow.
        EXPECT_FALSE(capture.Contains("Could not allocate memory"));
    }
    // A refused reallocation leaves the block as it was.
    EXPECT_EQ(static_cast<unsigned char*>(block)[31], 0x5C);
    FreeMemory(block, kMemDefault);
}

TEST(MemoryManager, FreeOfNullDoesNothing)
{
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemDefault);
    int before = heap->GetNumberOfAllocations();
    FreeMemory(nullptr, kMemDefault);
    FreeMemory(nullptr, kMemTempAlloc);
    DeleteWithLabel(nullptr, kMemNewDelete);
    // The release without a label has to accept null too, before it searches for an owner.
    GetMemoryManager().DeallocateUnknown(nullptr);
    EXPECT_EQ(heap->GetNumberOfAllocations(), before);
}

TEST(MemoryManager, ReallocateOfNullAllocatesAndToZeroFrees)
{
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemDefault);
    int before = heap->GetNumberOfAllocations();
    void* p = ReallocateMemory(nullptr, 48, 16, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    // With no old block there is nothing to copy, and the result is an ordinary block of this
    // label.
    EXPECT_TRUE(heap->Contains(p));
    EXPECT_EQ(heap->GetPtrSize(p), 48u);
    EXPECT_EQ(heap->GetNumberOfAllocations(), before + 1);

    // The null result here means freed and not failed; the counter returning to its old value
    // tells the two apart.
    EXPECT_EQ(ReallocateMemory(p, 0, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    EXPECT_FALSE(heap->Contains(p));
    EXPECT_EQ(heap->GetNumberOfAllocations(), before);
}

TEST(MemoryManager, BlockFreedUnderAnotherLabelIsFreedByItsOwner)
{
    // The wrong labels include temporary ones and NewDelete, whose own release paths must
    // recognise a foreign block and pass it on.
    const struct { MemoryLabel allocated; MemoryLabel freed; } cases[] = {
        {kMemTexture, kMemDefault},
        {kMemDefault, kMemBaseObject},
        {kMemBaseObject, kMemNewDelete},
        {kMemProfiler, kMemTempAlloc},
        {kMemDefault, kMemTempJobAlloc},
    };
    for (const auto& c : cases)
    {
        BaseAllocator* owner = GetMemoryManager().GetAllocator(c.allocated);
        int before = owner->GetNumberOfAllocations();
        void* p = AllocateMemory(100, 16, c.allocated, 0, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        // Stops here if the counter did not rise, since its return to the old value below would
        // then prove nothing.
        ASSERT_EQ(owner->GetNumberOfAllocations(), before + 1);
        FreeMemory(p, c.freed);
        EXPECT_EQ(owner->GetNumberOfAllocations(), before) << GetMemoryLabelName(c.allocated) << " freed as " << GetMemoryLabelName(c.freed);
        EXPECT_FALSE(owner->Contains(p));
    }
    // The NewDelete heap keeps no counters; its block must still be released once.
    void* p = AllocateMemory(100, 16, kMemNewDelete, 0, __FILE__, __LINE__);
    EXPECT_EQ(OwnerName(p), "IOS new_delete");
    FreeMemory(p, kMemTexture);
}

TEST(MemoryManager, TempAllocWithoutThreadStackIsServedAsTempOverflow)
{
    // A thread the engine did not start has no stack of its own.
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    // Read before the thread starts and compared after the join, so no other use of the counter
    // falls in between.
    int before = overflow->GetNumberOfAllocations();
    bool ok = false;
    std::thread foreign([&] {
        void* p = AllocateMemory(200, 32, kMemTempAlloc, 0, __FILE__, __LINE__);
        // The outcome is gathered in one flag and checked after the join. The flag needs no lock,
        // since join orders the two threads.
        ok = p != nullptr && overflow->Contains(p);
        // The overflow block has to be found again under kMemTempAlloc and must stay in the
        // overflow allocator when it grows.
        p = ReallocateMemory(p, 400, 32, kMemTempAlloc, 0, __FILE__, __LINE__);
        ok = ok && p != nullptr && overflow->Contains(p) && overflow->GetPtrSize(p) == 400;
        FreeMemory(p, kMemTempAlloc);
    });
    foreign.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
}

TEST(MemoryManager, ReallocateAcrossAllocatorsCopiesTheSmallerSize)
{
    // Covers shrinking and growing between two allocators, both directions with the uncounted
    // NewDelete heap, and a move to temporary memory with the size unchanged.
    const struct { MemoryLabel from; MemoryLabel to; size_t oldSize; size_t newSize; } cases[] = {
        {kMemTexture, kMemDefault, 64, 16},
        {kMemTexture, kMemDefault, 16, 64},
        {kMemNewDelete, kMemBaseObject, 300, 100},
        {kMemBaseObject, kMemNewDelete, 100, 300},
        {kMemDefault, kMemTempAlloc, 40, 40},
    };
    for (const auto& c : cases)
    {
        BaseAllocator* source = GetMemoryManager().GetAllocator(c.from);
        // The block for kMemTempAlloc is looked for in the overflow allocator, because the test
        // thread has no temporary stack.
        BaseAllocator* target = GetMemoryManager().GetAllocator(c.to == kMemTempAlloc ? kMemTempOverflow : c.to);
        unsigned char* p = static_cast<unsigned char*>(AllocateMemory(c.oldSize, 16, c.from, 0, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.oldSize; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + 1);
        // Read after the allocation, so a completed move shows as exactly one less.
        int sourceBefore = source->GetNumberOfAllocations();

        unsigned char* q = static_cast<unsigned char*>(ReallocateMemory(p, c.newSize, 16, c.to, 0, __FILE__, __LINE__));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(target->Contains(q));
        EXPECT_EQ(target->GetPtrSize(q), c.newSize);
        for (size_t i = 0; i < std::min(c.oldSize, c.newSize); ++i)
            ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1)) << "byte " << i;
        // In the last row both sides are the same allocator, so the new block makes up for the old
        // one. NewDelete is left out because its counter does not move.
        if (source != target && c.from != kMemNewDelete)
        {
            EXPECT_EQ(source->GetNumberOfAllocations(), sourceBefore - 1);
        }
        FreeMemory(q, c.to);
    }
}

TEST(MemoryManager, OutOfMemoryReportNamesRequestAndEveryAllocator)
{
    FailingLabel failing(kMemAudio);
    std::string printed;
    {
        // Ends with this block, so the second call below is seen by the log capture alone.
        ConsoleCapture console;
        EXPECT_EQ(AllocateMemory(1000, 32, kMemAudio, 0, "AudioClip.cpp", 42), nullptr);
        printed = console.Text();
    }
    // The same text goes to the log as an out-of-memory error.
    LogCapture capture;
    // Repeats the same arguments, including file and line, so the two texts can be compared.
    EXPECT_EQ(AllocateMemory(1000, 32, kMemAudio, 0, "AudioClip.cpp", 42), nullptr);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0].mode, kLogModeOutOfMemory);
    const std::string& logged = capture.Messages()[0].message;
    // Compares up to the overview heading; the figures behind it may change between the two calls.
    EXPECT_EQ(logged.substr(0, logged.find("Memory overview")), printed.substr(0, printed.find("Memory overview")));

    // Matched letter for letter and cut off after "used: ", since the numbers that follow depend
    // on what ran before.
    const std::string expected =
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 1000B with 32 alignment. MemoryLabel: Audio\n"
        "Allocation happend at: Line:42 in AudioClip.cpp\n"
        "Memory overview\n\n"
        "[ ALLOC_DEFAULT ] used: ";
    EXPECT_EQ(printed.substr(0, expected.size()), expected) << printed;
    MemoryManager& manager = GetMemoryManager();
    // Walks the manager's own list, so an allocator added later is checked without changing the
    // test.
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocatorAt(i);
        std::string line = std::string("[ ") + allocator->GetName() + " ] used: ";
        EXPECT_NE(printed.find(line), std::string::npos) << line;
    }
    // This heap keeps no counters, so its line shows zeros however much it has handed out.
    EXPECT_NE(printed.find("[ IOS new_delete ] used: 0B | peak: 0B | reserved: 0B \n"), std::string::npos) << printed;
}

TEST(MemoryManager, OutOfMemoryIsSilentWhenTheCallerAcceptsFailure)
{
    FailingLabel failing(kMemMaterial);
    // Comes from a label that still works, so that the reallocations below fail while moving to
    // the other allocator.
    void* kept = AllocateMemory(64, 16, kMemDefault, 0, __FILE__, __LINE__);
    memset(kept, 0x3E, 64);

    {
        ConsoleCapture console;
        EXPECT_EQ(AllocateMemory(64, 16, kMemMaterial, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(ReallocateMemory(kept, 128, 16, kMemMaterial, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
        // The option silences both the allocation and the reallocation.
        EXPECT_EQ(console.Text(), "");
    }

    // A failed reallocation into another allocator keeps the old block intact and owned.
    ConsoleCapture console;
    // The new block must be obtained before the old one is released; freeing first would lose the
    // data on this failure.
    EXPECT_EQ(ReallocateMemory(kept, 128, 16, kMemMaterial, 0, "Material.cpp", 7), nullptr);
    std::string printed = console.Text();
    EXPECT_NE(printed.find("MemoryLabel: Material\nAllocation happend at: Line:7 in Material.cpp\n"), std::string::npos) << printed;
    EXPECT_EQ(OwnerName(kept), "ALLOC_DEFAULT");
    // Looks at the last of the 64 bytes.
    EXPECT_EQ(static_cast<unsigned char*>(kept)[63], 0x3E);
    FreeMemory(kept, kMemDefault);
}

TEST(MemoryManager, OutOfMemoryReportCallsCustomLabelsCustom)
{
    ConsoleCapture console;
    // Calls the report directly, because no allocator has to fail for the label's name to be
    // printed.
    ReportOutOfMemory(16, 16, MemoryLabel(kMemFirstCustomLabel + 3), 1, "x.cpp");
    std::string printed = console.Text();
    EXPECT_NE(printed.find("MemoryLabel: Custom\n"), std::string::npos) << printed;
}

TEST(MemoryManager, LabelsWithoutAllocatorAreRefused)
{
    // Below the range, the first custom label, one past the last custom label, and far outside.
    // Each must be refused without reading beyond the label table.
    for (int label : {-1, int(kMemFirstCustomLabel), int(kMemFirstCustomLabel + kMemCustomLabelCount), 100000})
    {
        EXPECT_EQ(AllocateMemory(16, 16, MemoryLabel(label), 0, __FILE__, __LINE__), nullptr) << label;
        // Freeing under such a label still finds the real owner.
        BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemDefault);
        int before = heap->GetNumberOfAllocations();
        void* p = AllocateMemory(16, 16, kMemDefault, 0, __FILE__, __LINE__);
        FreeMemory(p, MemoryLabel(label));
        EXPECT_EQ(heap->GetNumberOfAllocations(), before) << label;
    }
}

TEST(MemoryManager, MemoryNoAllocatorOwnsIsLeftAlone)
{
    // The tested addresses start 16 bytes into the array, so an allocator that looks for a header
    // in front of them reads valid memory.
    alignas(16) static unsigned char notHeap[64];
    memset(notHeap, 0x11, sizeof(notHeap));
    EXPECT_EQ(GetMemoryManager().FindAllocatorOwning(notHeap + 16), nullptr);
    FreeMemory(notHeap + 16, kMemDefault);
    FreeMemory(notHeap + 32, kMemNewDelete);
    // Without an owner the old size is unknown, so there is nothing to copy by and the call gives
    // null.
    EXPECT_EQ(ReallocateMemory(notHeap + 16, 8, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    // The byte keeps its value, so neither the frees nor the reallocation wrote to this memory.
    EXPECT_EQ(notHeap[16], 0x11);
}

TEST(MemoryManager, CallocMemoryZeroesAndRefusesOverflow)
{
    // The product of count and size does not fit in size_t; a wrapped product would give a block
    // that is far too small.
    EXPECT_EQ(CallocMemory(SIZE_MAX / 2, 4), nullptr);
    unsigned char* p = static_cast<unsigned char*>(CallocMemory(8, 16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(p[i], 0);
    // This memory is released with the C library's free and not with FreeMemory, as no label was
    // given for it.
    free(p);
}

TEST(MemoryManager, LabelledNewAndDeleteConstructInPlace)
{
    struct Counted
    {
        explicit Counted(int* counter) : m_Counter(counter) { ++*m_Counter; }
        ~Counted() { --*m_Counter; }
        int* m_Counter;
    };
    int live = 0;
    // The macro takes type and label first; the second pair of brackets holds the constructor
    // arguments.
    Counted* object = NORVA_NEW(Counted, kMemBaseObject)(&live);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(OwnerName(object), "ALLOC_GAMEOBJECT");
    // The counter falling back to 0 shows that the destructor ran and not just that the memory was
    // released.
    NORVA_DELETE(object, kMemBaseObject);
    EXPECT_EQ(live, 0);
}

TEST(MemoryManager, FrameMaintenanceReachesEveryAllocator)
{
    void* p = NORVA_MALLOC(kMemDefault, 32);
    ThreadsafeLinearAllocator* jobs = static_cast<ThreadsafeLinearAllocator*>(GetMemoryManager().GetAllocator(kMemTempJobAlloc));
    // Checks the name before the frame index is used, since the cast above is not checked at run
    // time.
    ASSERT_STREQ(jobs->GetName(), "ALLOC_TEMP_JOB");
    const uint32_t frame = jobs->GetFrameIndex();
    GetMemoryManager().FrameMaintenance(false);
    // The index runs through four values, so frame 3 is followed by 0.
    EXPECT_EQ(jobs->GetFrameIndex(), (frame + 1) % 4);
    // A block that is still live must come through the maintenance unharmed.
    EXPECT_EQ(OwnerName(p), "ALLOC_DEFAULT");
    NORVA_FREE(kMemDefault, p);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Sanitizers bring their own malloc, so the C library's statistics would say nothing about these
// blocks. The feature test sits in a nested condition because a compiler without __has_feature
// could not parse it within one expression.
#define NORVA_TEST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Compilers that announce their sanitizers by macros instead of __has_feature are covered here.
#define NORVA_TEST_SANITIZER_HEAP 1
#endif

// Memory freed in one frame and asked for again in the next must find its
// pages still mapped, not fault every 4 KiB of it in anew: a block well
// above the C library's default limits comes from the heap and stays there
// once freed.
TEST(MemoryManager, FreedHeapStaysForTheNextAllocations)
{
#if !defined(__GLIBC__) || defined(NORVA_TEST_SANITIZER_HEAP)
    GTEST_SKIP() << "the heap is not the C library's own here";
#else
    const size_t kSize = 16 * 1024 * 1024;
    // hblks counts the blocks that malloc has mapped one by one. If it stays the same, the 16 MiB
    // came from the heap; a mapped block would go back to the system when freed.
    const size_t mappedBefore = mallinfo2().hblks;
    void* block = NORVA_MALLOC(kMemFile, kSize);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);
    NORVA_FREE(kMemFile, block);
    // fordblks is the free space the heap still holds. At least the freed 16 MiB must be in it, or
    // the pages have been returned.
    EXPECT_GE(mallinfo2().fordblks, kSize);
#endif
}

TEST(MemoryManagerDeathTest, MainThreadCleanupReturnsEveryLabelToTheFallback)
{
    // The cleanup takes the shared manager down, so it runs in a child process and leaves this one
    // intact. The result comes back as the exit code, 0 for success. _Exit skips static
    // destructors, which would otherwise run against a manager that has been cleaned up already.
    EXPECT_EXIT(
        {
            void* live = NORVA_MALLOC(kMemDefault, 64);
            MemoryManager& manager = GetMemoryManager();
            manager.ThreadCleanup();
            bool ok = !manager.IsInitialized() && manager.GetAllocatorCount() == 0
                && std::string(manager.GetAllocator(kMemTexture)->GetName()) == "ALLOC_FALLBACK";
            // The owner of this block is gone; freeing it now must do nothing.
            FreeMemory(live, kMemDefault);
            void* late = NORVA_MALLOC(kMemDefault, 64);
            ok = ok && late != nullptr && std::string(manager.FindAllocatorOwning(late)->GetName()) == "ALLOC_FALLBACK";
            FreeMemory(late, kMemDefault);
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
