#include "Runtime/core/memory/PageAllocator.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/core/utility/StringUtility.h"

PageAllocator::PageAllocator(const char* name, MemoryLabel label)
    : m_Label(label)
    , m_Name(name)
    , m_Pages()
    , m_PageCount(0)
{
}

PageAllocator::~PageAllocator()
{
    ReleaseAll();
}

void* PageAllocator::AllocatePage(size_t size)
{
    int32_t index = m_PageCount.fetch_add(1);
    if (index >= kMaxPages)
    {
        // Keep the count from creeping towards overflow on repeated refusals.
        m_PageCount.fetch_sub(1);
        const int64_t kMaxBytes = 268435456;
        ErrorString(Format("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, FormatByteSize(kMaxBytes).c_str()));
        return nullptr;
    }
    void* page = AllocateMemory(size, kPageAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::ReleaseAll()
{
    int32_t count = m_PageCount.load();
    if (count > kMaxPages)
        count = kMaxPages;
    for (int32_t i = 0; i < count; ++i)
    {
        FreeMemory(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0);
}

int PageAllocator::GetPageCount() const
{
    int32_t count = m_PageCount.load();
    return count > kMaxPages ? kMaxPages : count;
}

PagedLinearAllocator::PagedLinearAllocator(PageAllocator& pageAllocator)
    : m_Page(nullptr)
    , m_Used(0)
    , m_Capacity(0)
    , m_PageAllocator(&pageAllocator)
{
    NewPage(kDefaultPageSize);
}

void PagedLinearAllocator::NewPage(uint32_t size)
{
    m_Page = static_cast<char*>(m_PageAllocator->AllocatePage(size));
    m_Used = 0;
    // Without a page nothing may be handed out until a later page succeeds.
    m_Capacity = m_Page != nullptr ? size : 0;
}

void* PagedLinearAllocator::Allocate(size_t size)
{
    // Sizes that do not survive the 32-bit rounding would wrap to a tiny block.
    if (size > UINT32_MAX - 7)
    {
        ErrorString("PagedLinearAllocator request is too large for a page.");
        return nullptr;
    }
    uint32_t rounded = (static_cast<uint32_t>(size) + 7u) & ~7u;
    if (static_cast<uint64_t>(m_Used) + rounded > m_Capacity || m_Page == nullptr)
    {
        NewPage(rounded > kDefaultPageSize ? rounded : kDefaultPageSize);
        if (m_Page == nullptr)
            return nullptr;
    }
    void* result = m_Page + m_Used;
    m_Used += rounded;
    return result;
}
