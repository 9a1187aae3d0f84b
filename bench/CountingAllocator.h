/*
 * Swaps a counting forwarder in front of each label's allocator and later swaps the originals
 * back. BeginCounting saves the current pointers in g_SavedAllocators, and EndCounting reinstalls
 * them from there. Memory still comes from the inner allocator, so a block made while counting can
 * be freed after EndCounting. Calls must alternate: a second BeginCounting would wrap a counter
 * around itself, and its first allocation would recurse without end.
 */
#pragma once
// Counts the engine's allocations of a stretch of code: every label's
// allocator is wrapped by one that counts (from any thread) and forwards.
#include <atomic>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"

class CountingAllocator : public BaseAllocator
{
public:
    CountingAllocator() : BaseAllocator("CountingAllocator") {}
    void Wrap(BaseAllocator* inner) { m_Inner = inner; }

    void* Allocate(size_t size, size_t alignment) override
    {
        ++s_Allocations;
        return m_Inner->Allocate(size, alignment);
    }
    void* Reallocate(void* pointer, size_t size, size_t alignment) override
    {
        ++s_Allocations;
        return m_Inner->Reallocate(pointer, size, alignment);
    }
    void Deallocate(void* pointer) override { m_Inner->Deallocate(pointer); }
    bool TryDeallocate(void* pointer) override { return m_Inner->TryDeallocate(pointer); }
    bool Contains(const void* pointer) const override { return m_Inner->Contains(pointer); }
    size_t GetPtrSize(const void* pointer) const override { return m_Inner->GetPtrSize(pointer); }

    // One total for all labels; BeginCounting does not reset it, so a stretch's figure is the
    // difference of two reads.
    static inline std::atomic<long> s_Allocations{0};

private:
    BaseAllocator* m_Inner = nullptr;
};

// Wraps every label's allocator until EndCounting puts them back.
inline CountingAllocator g_Counters[kMemLabelCount];
inline BaseAllocator* g_SavedAllocators[kMemLabelCount];

inline void BeginCounting()
{
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        BaseAllocator* inner = GetMemoryManager().GetAllocator(static_cast<MemoryLabel>(label));
        g_SavedAllocators[label] = inner;
        // The saved null also makes EndCounting skip this label.
        if (inner == nullptr)
            continue;
        // Wrapped before it is installed, since another thread may allocate through it at once.
        g_Counters[label].Wrap(inner);
        GetMemoryManager().SetAllocatorForTesting(static_cast<MemoryLabel>(label), &g_Counters[label]);
    }
}

inline void EndCounting()
{
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        if (g_SavedAllocators[label] != nullptr)
            GetMemoryManager().SetAllocatorForTesting(static_cast<MemoryLabel>(label), g_SavedAllocators[label]);
    }
}
