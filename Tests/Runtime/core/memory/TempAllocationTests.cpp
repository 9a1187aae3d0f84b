/*
 * Tests scratch buffers that live in the caller's stack frame when small and come from
 * kMemTempAlloc when large. The allocated bytes of that label are compared before and after, to
 * show that leaving the scope releases the memory, whether normally or through an exception.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/TempAllocation.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{

size_t TempAllocBytes()
{
    return GetMemoryManager().GetAllocator(kMemTempAlloc)->GetAllocatedMemorySize();
}

// Treats an address within 64 KiB of a local variable as being on the current stack. The distance
// is taken on integers in either direction, because the buffer may lie above or below the marker.
bool InThisFrame(const void* pointer)
{
    char marker;
    uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
    uintptr_t there = reinterpret_cast<uintptr_t>(pointer);
    return (there > here ? there - here : here - there) < 64 * 1024;
}

void UseScratchAndThrow(size_t size)
{
    TempAllocation scratch;
    void* buffer = NORVA_TEMP_ALLOC(scratch, size, 16);
    memset(buffer, 1, size);
    throw std::runtime_error("job failed");
}
}

TEST(TempAllocation, SmallBuffersLiveInTheCallersFrameLargeOnesInTempAlloc)
{
    const size_t bytesBefore = TempAllocBytes();
    // Size plus alignment decides, with 2000 as the last sum that stays in the frame: 1984 + 16
    // and 1936 + 64 fit, one byte more does not.
    const struct { size_t size; size_t alignment; bool onStack; } cases[] = {
        {1, 16, true},
        {1984, 16, true},
        {1985, 16, false},
        {1936, 64, true},
        {1937, 64, false},
        {5000, 32, false},
    };
    for (const auto& c : cases)
    {
        TempAllocation scratch;
        void* buffer = NORVA_TEMP_ALLOC(scratch, c.size, c.alignment);
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(IsAligned(buffer, c.alignment)) << c.size;
        memset(buffer, 0xCD, c.size);
        // An in-frame buffer leaves the pointer null, as there is nothing to free.
        EXPECT_EQ(scratch.GetPointer() == nullptr, c.onStack) << c.size << " @" << c.alignment;
        if (c.onStack)
        {
            EXPECT_TRUE(InThisFrame(buffer));
        }
        else
        {
            EXPECT_EQ(scratch.GetLabel(), kMemTempAlloc);
            EXPECT_EQ(TempAllocBytes(), bytesBefore + c.size);
        }
    }
    EXPECT_EQ(TempAllocBytes(), bytesBefore);

    TempAllocation none;
    EXPECT_EQ(NORVA_TEMP_ALLOC(none, 0, 16), nullptr);
    EXPECT_EQ(none.GetPointer(), nullptr);
    // Freeing is allowed when nothing was allocated.
    none.Free();
}

TEST(TempAllocation, IsFreedWhenAnExceptionLeavesTheFunction)
{
    const size_t bytesBefore = TempAllocBytes();
    // 10000 bytes are too many for the frame, so the unwinding really has memory to return.
    EXPECT_THROW(UseScratchAndThrow(10000), std::runtime_error);
    EXPECT_EQ(TempAllocBytes(), bytesBefore);
}
