#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

#if NORVA_REPLACE_GLOBAL_NEW

namespace
{
BaseAllocator* NewDeleteHeap() { return GetMemoryManager().GetAllocator(kMemNewDelete); }

// Sizes the compiler can't see through, so it neither folds nor warns about them.
size_t Opaque(size_t size)
{
    volatile size_t hidden = size;
    return hidden;
}
}

TEST(GlobalNewDelete, ZeroSizeNewGivesAtLeastFourBytes)
{
    void* p = ::operator new(Opaque(0));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(NewDeleteHeap()->Contains(p));
    EXPECT_GE(NewDeleteHeap()->GetPtrSize(p), 4u);
    memset(p, 0xAB, 4);
    ::operator delete(p);
}

TEST(GlobalNewDelete, EveryFormIsServedUnderNewDelete)
{
    int* single = new int(5);
    int* array = new int[100];
    int* nothrowSingle = new (std::nothrow) int(6);
    struct alignas(64) Wide { char bytes[64]; };
    Wide* wide = new Wide;
    Wide* wideArray = new Wide[3];
    for (const void* p : {static_cast<const void*>(single), static_cast<const void*>(array), static_cast<const void*>(nothrowSingle),
                          static_cast<const void*>(wide), static_cast<const void*>(wideArray)})
        EXPECT_TRUE(NewDeleteHeap()->Contains(p));
    EXPECT_TRUE(IsAligned(wide, 64));
    EXPECT_TRUE(IsAligned(wideArray, 64));
    delete single;
    delete[] array;
    delete nothrowSingle;
    delete wide;
    delete[] wideArray;

    // The standard library's containers go through the same path.
    std::vector<std::string> words(50, std::string(100, 'w'));
    EXPECT_TRUE(NewDeleteHeap()->Contains(words.data()));
    EXPECT_TRUE(NewDeleteHeap()->Contains(words[7].data()));
}

TEST(GlobalNewDelete, FailedNewThrowsAndNothrowNewGivesNull)
{
    LogCapture capture;
    const size_t huge = Opaque(SIZE_MAX - 8);
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](huge), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
}

#endif
