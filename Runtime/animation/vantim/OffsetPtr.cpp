/*
 * Keeps a per-thread current blob allocator and a per-thread list of staging buffers for arrays
 * read with more elements than their target holds. Data is read into the larger buffer, and the
 * scope's destructor copies back what fits.
 */
#include "Runtime/animation/vantim/OffsetPtr.h"

#include <cstring>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"

namespace vantim
{
namespace
{
struct StagedArray
{
    void* target;
    size_t capacityBytes;
    uint8_t* staging;
};

thread_local memory::Allocator* t_BlobAllocator = nullptr;
thread_local std::vector<StagedArray>* t_Staged = nullptr;
thread_local size_t t_SurplusCount = 0;
} // namespace

BlobAllocatorScope::BlobAllocatorScope(memory::Allocator* allocator) : m_Previous(t_BlobAllocator)
{
    t_BlobAllocator = allocator;
    if (t_Staged == nullptr)
        t_Staged = new std::vector<StagedArray>();
    // Marks where this scope's own entries start. With two arrays already staged the mark is 2,
    // and the destructor leaves entries 0 and 1 alone.
    m_FirstStaged = t_Staged->size();
}

BlobAllocatorScope::~BlobAllocatorScope()
{
    // Keep the first entries of every array that was read longer than it holds.
    while (t_Staged->size() > m_FirstStaged)
    {
        StagedArray staged = t_Staged->back();
        t_Staged->pop_back();
        // Only the target's capacity is copied: with 16 bytes of room and 24 staged, the last 8
        // are dropped.
        std::memcpy(staged.target, staged.staging, staged.capacityBytes);
        FreeMemory(staged.staging, kMemTempAlloc);
    }
    if (t_Staged->empty())
    {
        delete t_Staged;
        t_Staged = nullptr;
    }
    t_BlobAllocator = m_Previous;
}

memory::Allocator* BlobAllocatorScope::Current()
{
    return t_BlobAllocator;
}

// Returns null without a staging list, for a target already staged, or when memory runs out.
// stagedBytes must be at least capacityBytes, since the target's full capacity is copied in over
// the constructed elements.
void* BlobAllocatorScope::StageSurplus(void* target, size_t capacityBytes, size_t stagedBytes, size_t elementSize,
                                       void (*construct)(void*, size_t))
{
    if (t_Staged == nullptr)
        return nullptr;
    for (const StagedArray& staged : *t_Staged)
        if (staged.target == target)
            return nullptr;
    void* staging = AllocateMemory(stagedBytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (staging == nullptr)
        return nullptr;
    construct(staging, stagedBytes / elementSize);
    std::memcpy(staging, target, capacityBytes);
    t_Staged->push_back({target, capacityBytes, static_cast<uint8_t*>(staging)});
    ++t_SurplusCount;
    return staging;
}

void* BlobAllocatorScope::StagedData(void* target)
{
    if (t_Staged == nullptr)
        return nullptr;
    for (const StagedArray& staged : *t_Staged)
        if (staged.target == target)
            return staged.staging;
    return nullptr;
}

// A running total for the calling thread, which ending a scope does not lower.
size_t BlobAllocatorScope::SurplusCount()
{
    return t_SurplusCount;
}
} // namespace vantim
