/*
 * Lays out several arrays in one allocation and stores their addresses where they are needed. Add
 * only plans offsets; Commit then allocates the block and writes one pointer per entry. The group
 * is a single block and is freed as one.
 */
#include "Runtime/core/memory/GroupAllocator.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/CheckedProduct.h"

GroupAllocator::GroupAllocator()
    : m_TotalSize(0)
    , m_EntryCount(0)
    , m_Alignment(4)
    , m_Entries()
{
}

int GroupAllocator::Add(uintptr_t pointerLocation, int parentIndex, size_t count, size_t elementSize, size_t alignment)
{
    if (m_EntryCount >= kMaxEntries)
    {
        ErrorString("GroupAllocator has no room for another entry.");
        return -1;
    }
    size_t byteSize = 0;
    // A parent has to be added before its children; a negative index marks a root.
    if (parentIndex >= static_cast<int>(m_EntryCount) || alignment == 0 || (alignment & (alignment - 1)) != 0
        || !CheckedProduct(count, elementSize, &byteSize))
    {
        ErrorString("GroupAllocator entry is invalid.");
        return -1;
    }
    Entry& entry = m_Entries[m_EntryCount];
    entry.parentIndex = parentIndex < 0 ? -1 : parentIndex;
    entry.byteSize = byteSize;
    // With 10 bytes planned, alignment 8 puts the entry at 16, and its 24 bytes make the total 40.
    entry.offset = (m_TotalSize + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
    entry.pointerLocation = pointerLocation;
    m_TotalSize = entry.offset + entry.byteSize;
    // For powers of two this keeps the larger: (3 | 15) + 1 = 16.
    m_Alignment = ((m_Alignment - 1) | (alignment - 1)) + 1;
    return static_cast<int>(m_EntryCount++);
}

void* GroupAllocator::Commit(MemoryLabel label)
{
    char* block = static_cast<char*>(AllocateMemory(m_TotalSize, m_Alignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (uint64_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void* address = block + entry.offset;
        // pointerLocation is an absolute address for a root and an offset into the parent's bytes
        // otherwise.
        char* location = entry.parentIndex < 0
            ? reinterpret_cast<char*>(static_cast<uintptr_t>(entry.pointerLocation))
            : block + m_Entries[entry.parentIndex].offset + entry.pointerLocation;
        memcpy(location, &address, sizeof(address));
    }
    return block;
}
