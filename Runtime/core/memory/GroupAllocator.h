#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

// Lays out several arrays in one allocation; freeing the block frees them all.
class GroupAllocator
{
public:
    GroupAllocator();

    // Returns the entry index (for children's parentIndex), or -1 when full.
    // pointerLocation is an address (no parent) or an offset into the parent's sub-block.
    int Add(uintptr_t pointerLocation, int parentIndex, size_t count, size_t elementSize, size_t alignment);
    void* Commit(MemoryLabel label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_Alignment; }
    size_t GetEntryCount() const { return m_EntryCount; }

    static constexpr size_t kMaxEntries = 16;

private:
    struct Entry
    {
        int32_t parentIndex;
        uint64_t offset;
        uint64_t byteSize;
        uint64_t pointerLocation;
    };

    uint64_t m_TotalSize;
    uint64_t m_EntryCount;
    uint64_t m_Alignment;
    Entry m_Entries[kMaxEntries];
};
