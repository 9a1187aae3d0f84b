#pragma once
// Pages for data that lives until a bulk release (render-node data), and a
// bump allocator over them. Individual allocations are never freed.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr size_t kPageAlignment = 128;

    PageAllocator(const char* name, MemoryLabel label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // Null (with an error) once kMaxPages pages are out.
    void* AllocatePage(size_t size);
    void ReleaseAll();

    int GetPageCount() const;
    const char* GetName() const { return m_Name; }

private:
    MemoryLabel m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount;
};

class PagedLinearAllocator
{
public:
    static constexpr uint32_t kDefaultPageSize = 32768;

    explicit PagedLinearAllocator(PageAllocator& pageAllocator);

    // 8-byte aligned; null when no page could be had or the size does not fit 32 bits.
    void* Allocate(size_t size);
    void NewPage(uint32_t size);

    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    char* m_Page;
    uint32_t m_Used;
    uint32_t m_Capacity;
    PageAllocator* m_PageAllocator;
};
