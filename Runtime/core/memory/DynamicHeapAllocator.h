#pragma once
// Pooled heap over our TLSF. Small and medium requests are carved from pools
// of a fixed size that come and go with their live blocks; large requests get
// a block of their own from the system. This is the allocator that serves
// everything before the real heaps exist, so it must never allocate through
// the memory manager itself.

#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/threads/Mutex.h"

class Tlsf;

template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useMutex, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    bool TryDeallocate(void* pointer) override;
    bool Contains(const void* pointer) const override;
    size_t GetPtrSize(const void* pointer) const override;
    bool CheckIntegrity() override;

    // Introspection for tests and the memory overview.
    int GetPoolCount() const;
    int GetDirectBlockCount() const;
    size_t GetPoolSize() const { return m_PoolSize; }

    // The size a request is rounded to before it reaches TLSF; 0 when the
    // rounding overflows.
    static size_t RoundedRequestSize(size_t size, size_t alignment);

private:
    struct PoolRecord
    {
        PoolRecord* next;
        PoolRecord* previous;
        Tlsf* heap;
        char* memory;
        size_t size;
        int liveBlocks;
    };
    struct PoolList
    {
        // Circular with a sentinel, so unlinking needs no special cases.
        PoolRecord head;
    };
    struct DirectBlock
    {
        DirectBlock* next;
        void* systemBlock;
        void* user;
        size_t systemSize;
        size_t size;
    };

    class OptionalLock
    {
    public:
        OptionalLock(Mutex& mutex, bool take) : m_Mutex(take ? &mutex : nullptr)
        {
            if (m_Mutex != nullptr)
                m_Mutex->Lock();
        }
        ~OptionalLock()
        {
            if (m_Mutex != nullptr)
                m_Mutex->Unlock();
        }
        OptionalLock(const OptionalLock&) = delete;
        OptionalLock& operator=(const OptionalLock&) = delete;

    private:
        Mutex* m_Mutex;
    };

    static void InitList(PoolList& list);
    static void Unlink(PoolRecord* pool);
    static void PushFront(PoolList& list, PoolRecord* pool);
    static bool IsEmpty(const PoolList& list) { return list.head.next == &list.head; }

    void* AllocateFromPools(PoolList& list, size_t size, size_t rounded, size_t alignment);
    PoolRecord* CreatePool(size_t size);
    void DestroyPool(PoolRecord* pool);
    void* AllocateDirect(size_t size, size_t alignment);
    PoolRecord* FindPool(const void* pointer) const;
    DirectBlock* FindDirect(const void* pointer, DirectBlock** previous) const;
    bool DeallocateLocked(void* pointer);
    bool NeedsLockForQuery() const;
    void UpdatePeak();

    size_t m_SplitSize;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    mutable Mutex m_Mutex;
    bool m_UseMutex;
    size_t m_PoolSize;
    DirectBlock* m_DirectBlocks;
};
