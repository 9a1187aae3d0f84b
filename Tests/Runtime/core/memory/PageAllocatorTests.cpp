/*
 * Tests the page table that draws pages from the allocator behind a label, and the linear
 * allocator that cuts those pages into small pieces. The owning allocator is shared with the rest
 * of the process, so its count is compared with the value taken at the start. The limit applies to
 * the number of pages, which lets tiny requests exhaust the table.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/PageAllocator.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

TEST(PageAllocator, RefusesThePageAfterTheLimitWithOneError)
{
    BaseAllocator* owner = GetMemoryManager().GetAllocator(kMemRenderer);
    const int before = owner->GetNumberOfAllocations();
    PageAllocator pages("RenderNodeQueue", kMemRenderer);
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        void* page = pages.AllocatePage(16);
        ASSERT_NE(page, nullptr) << i;
        ASSERT_TRUE(IsAligned(page, PageAllocator::kPageAlignment));
    }
    EXPECT_EQ(owner->GetNumberOfAllocations(), before + PageAllocator::kMaxPages);
    {
        LogCapture capture;
        EXPECT_EQ(pages.AllocatePage(16), nullptr);
        EXPECT_EQ(pages.AllocatePage(16), nullptr);
        // Both refused calls log the message, so two calls give a count of two.
        ASSERT_EQ(capture.Count("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"), 2u);
        // Other mode bits may be set too, so the error bits are masked out before comparing.
        EXPECT_EQ(capture.Messages()[0].mode & kLogModeError, kLogModeError);
    }
    EXPECT_EQ(pages.GetPageCount(), PageAllocator::kMaxPages);
    pages.ReleaseAll();
    EXPECT_EQ(pages.GetPageCount(), 0);
    EXPECT_EQ(owner->GetNumberOfAllocations(), before);
    // After the release the table is usable again.
    EXPECT_NE(pages.AllocatePage(16), nullptr);
}

TEST(PagedLinearAllocator, HandsOutEightByteStepsAndMovesToNewPages)
{
    PageAllocator pages("TestQueue", kMemRenderer);
    PagedLinearAllocator linear(pages);
    EXPECT_EQ(pages.GetPageCount(), 1);
    EXPECT_EQ(linear.GetCapacity(), 32768u);

    // Sizes are rounded up to multiples of 8: 3 takes 8, 8 takes 8, 0 takes nothing and 1 takes 8,
    // 24 in total. The empty request returns the current position, which the next one then shares.
    char* a = static_cast<char*>(linear.Allocate(3));
    char* b = static_cast<char*>(linear.Allocate(8));
    char* c = static_cast<char*>(linear.Allocate(0));
    char* d = static_cast<char*>(linear.Allocate(1));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(d, c);
    EXPECT_EQ(linear.GetUsed(), 24u);

    // What does not fit the current page starts a new one; large requests get
    // a page of their own size.
    linear.Allocate(32768 - 24);
    EXPECT_EQ(pages.GetPageCount(), 1);
    char* e = static_cast<char*>(linear.Allocate(8));
    EXPECT_EQ(pages.GetPageCount(), 2);
    EXPECT_TRUE(IsAligned(e, 8));
    linear.Allocate(100000);
    EXPECT_EQ(pages.GetPageCount(), 3);
    EXPECT_EQ(linear.GetCapacity(), 100000u);
    EXPECT_EQ(linear.GetUsed(), 100000u);
}

TEST(PagedLinearAllocator, AfterTheLimitGivesNullAndNothingOutsideItsPages)
{
    PageAllocator pages("TestQueue", kMemRenderer);
    PagedLinearAllocator linear(pages);
    // The linear allocator already holds one page from its construction, so this uses up the
    // others and leaves it with that page alone.
    while (pages.GetPageCount() < PageAllocator::kMaxPages)
        pages.AllocatePage(16);
    LogCapture capture;
    ASSERT_NE(linear.Allocate(32768), nullptr);
    EXPECT_EQ(linear.Allocate(8), nullptr);
    EXPECT_EQ(linear.Allocate(8), nullptr);
    // With no capacity left after the refusal, later requests cannot be served from the old page.
    EXPECT_EQ(linear.GetCapacity(), 0u);
    // Sizes that would wrap the 32-bit rounding are refused, not served tiny.
    EXPECT_EQ(linear.Allocate(UINT32_MAX - 2), nullptr);
}
