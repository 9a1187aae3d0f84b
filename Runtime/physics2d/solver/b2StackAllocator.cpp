#include "Runtime/physics2d/solver/b2StackAllocator.h"

#include "Runtime/physics2d/solver/b2Settings.h"

namespace
{
// Every block starts 16-byte aligned, whatever sizes came before it.
int64_t BufferFootprint(size_t size)
{
    // Only sizes that fit the inline buffer are laid in it; the rest say so.
    if (size > static_cast<size_t>(b2_stackSize))
        return INT64_MAX;
    return (static_cast<int64_t>(size) + 15) & ~int64_t(15);
}
}

b2StackAllocator::b2StackAllocator()
    : m_index(0)
    , m_allocation(0)
    , m_maxAllocation(0)
    , m_entries()
    , m_entryCount(0)
{
}

b2StackAllocator::~b2StackAllocator()
{
    // Callers free everything; heap blocks they forgot are not leaked.
    for (int32_t i = m_entryCount - 1; i >= 0; --i)
    {
        if (m_entries[i].usedMalloc)
            b2Free(m_entries[i].data);
    }
}

void* b2StackAllocator::Allocate(size_t size)
{
    b2Assert(m_entryCount < b2_maxStackEntries);

    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    const int64_t footprint = BufferFootprint(size);
    if (footprint > b2_stackSize - m_index)
    {
        entry->data = static_cast<char*>(b2Alloc(size));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += static_cast<int32_t>(footprint);
    }

    m_allocation += static_cast<int64_t>(size);
    if (m_allocation > m_maxAllocation)
        m_maxAllocation = m_allocation;
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    b2Assert(m_entryCount > 0);
    b2StackEntry* entry = m_entries + m_entryCount - 1;
    b2Assert(p == entry->data);
    if (entry->usedMalloc)
        b2Free(p);
    else
        m_index -= static_cast<int32_t>(BufferFootprint(entry->size));
    m_allocation -= static_cast<int64_t>(entry->size);
    --m_entryCount;
}
