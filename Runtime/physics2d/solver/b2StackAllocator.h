#pragma once
// Per-step arrays: a pointer bump inside a 100 KiB buffer, freed in exact
// reverse order; a request that does not fit the rest of the buffer comes
// from the heap instead.
#include <cstddef>
#include <cstdint>

constexpr int32_t b2_stackSize = 100 * 1024;
constexpr int32_t b2_maxStackEntries = 32;

struct b2StackEntry
{
    char* data;
    size_t size;
    bool usedMalloc;
};

class b2StackAllocator
{
public:
    b2StackAllocator();
    ~b2StackAllocator();
    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    // At most 32 allocations may be alive at once.
    void* Allocate(size_t size);
    // Takes the most recent live allocation.
    void Free(void* p);

    // The largest total of live allocations seen.
    int64_t GetMaxAllocation() const { return m_maxAllocation; }
    int64_t GetAllocation() const { return m_allocation; }
    // Bytes of the inline buffer in use.
    int32_t GetIndex() const { return m_index; }
    int32_t GetEntryCount() const { return m_entryCount; }

private:
    alignas(16) char m_data[b2_stackSize];
    int32_t m_index;
    int64_t m_allocation;
    int64_t m_maxAllocation;
    b2StackEntry m_entries[b2_maxStackEntries];
    int32_t m_entryCount;
};
