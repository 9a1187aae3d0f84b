#pragma once
// The single allocator behind TempAlloc: forwards every request to the
// calling thread's own allocator (a StackAllocator bound at thread start).
// Reading the binding takes no lock; only binding and unbinding do.

#include <cstddef>

#include "Runtime/core/memory/BaseAllocator.h"

class Mutex;

template<class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    bool TryDeallocate(void* pointer) override;
    bool Contains(const void* pointer) const override;
    size_t GetPtrSize(const void* pointer) const override;
    bool IsAssigned() const override;
    bool CheckIntegrity() override { return true; }

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // Binds the allocator to the calling thread; it is the thread's until ThreadCleanup.
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unbinds, destroys and frees the calling thread's allocator.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    UnderlyingAllocator* GetCurrentAllocator() const;

private:
    template<class Getter>
    size_t SumOverThreads(Getter getter) const;

    UnderlyingAllocator* m_ThreadAllocators[kMaxThreads];
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
