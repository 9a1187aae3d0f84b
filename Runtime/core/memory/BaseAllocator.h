#pragma once
// Interface of every allocator the memory manager routes labels to. The
// statistics are plain counters; each allocator decides how it guards them.

#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* pointer, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;
    // Frees the pointer when this allocator owns it; false leaves it alone.
    virtual bool TryDeallocate(void* pointer);
    virtual bool Contains(const void* pointer) const = 0;
    virtual size_t GetPtrSize(const void* pointer) const = 0;
    // False when the allocator has nothing to offer the calling thread.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalRequestedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakRequestedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }

    // Hooks kept for instrumentation; no allocator needs them today.
    virtual void OnBeginInstrumentation() {}
    virtual void OnEndInstrumentation() {}

    // Per-thread binding of temporary stacks and per-frame upkeep.
    virtual void ThreadInitialize(BaseAllocator* stackAllocator) { (void)stackAllocator; }
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }

    virtual size_t GetInstrumentationValue() const { return 0; }

    const char* GetName() const { return m_Name; }
    uint32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Caller holds whatever lock guards the counters.
    void RegisterAllocationData(size_t requestedSize, size_t overhead);
    void RegisterDeallocationData(size_t requestedSize, size_t overhead);

    const char* m_Name;
    uint32_t m_AllocatorIdentifier;
    int32_t m_NumAllocations;
    uint64_t m_TotalRequestedBytes;
    uint64_t m_TotalReservedBytes;
    uint64_t m_PeakRequestedBytes;
    uint64_t m_BookKeepingMemoryUsage;
};
