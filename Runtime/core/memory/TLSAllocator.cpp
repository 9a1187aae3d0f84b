#include "Runtime/core/memory/TLSAllocator.h"

#include <atomic>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/StackAllocator.h"
#include "Runtime/core/threads/Mutex.h"

namespace
{
// The binding is one slot per thread, so a second instance would share it.
std::atomic<int> g_TLSAllocatorInstances{0};
thread_local BaseAllocator* t_ThreadAllocator = nullptr;

// Lives as long as the process: threads may unbind during static destruction.
Mutex& TableMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}
}

template<class U>
TLSAllocator<U>::TLSAllocator(const char* name)
    : BaseAllocator(name)
    , m_ThreadAllocators()
{
    if (g_TLSAllocatorInstances.fetch_add(1) > 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
    TableMutex();
}

template<class U>
TLSAllocator<U>::~TLSAllocator()
{
    g_TLSAllocatorInstances.fetch_sub(1);
}

template<class U>
U* TLSAllocator<U>::GetCurrentAllocator() const
{
    return static_cast<U*>(t_ThreadAllocator);
}

template<class U>
void* TLSAllocator<U>::Allocate(size_t size, size_t alignment)
{
    U* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

template<class U>
void* TLSAllocator<U>::Reallocate(void* pointer, size_t size, size_t alignment)
{
    U* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->Reallocate(pointer, size, alignment) : nullptr;
}

template<class U>
bool TLSAllocator<U>::TryDeallocate(void* pointer)
{
    U* allocator = GetCurrentAllocator();
    return allocator != nullptr && allocator->TryDeallocate(pointer);
}

template<class U>
void TLSAllocator<U>::Deallocate(void* pointer)
{
    if (U* allocator = GetCurrentAllocator())
        allocator->Deallocate(pointer);
}

template<class U>
bool TLSAllocator<U>::Contains(const void* pointer) const
{
    U* allocator = GetCurrentAllocator();
    return allocator != nullptr && allocator->Contains(pointer);
}

template<class U>
size_t TLSAllocator<U>::GetPtrSize(const void* pointer) const
{
    U* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->GetPtrSize(pointer) : 0;
}

template<class U>
bool TLSAllocator<U>::IsAssigned() const
{
    return GetCurrentAllocator() != nullptr;
}

template<class U>
template<class Getter>
size_t TLSAllocator<U>::SumOverThreads(Getter getter) const
{
    Mutex::AutoLock lock(TableMutex());
    size_t total = 0;
    for (U* allocator : m_ThreadAllocators)
        if (allocator != nullptr)
            total += getter(allocator);
    return total;
}

template<class U>
size_t TLSAllocator<U>::GetAllocatedMemorySize() const
{
    return SumOverThreads([](U* a) { return a->GetAllocatedMemorySize(); });
}

template<class U>
size_t TLSAllocator<U>::GetReservedMemorySize() const
{
    return SumOverThreads([](U* a) { return a->GetReservedMemorySize(); });
}

template<class U>
size_t TLSAllocator<U>::GetBookKeepingMemorySize() const
{
    return SumOverThreads([](U* a) { return a->GetBookKeepingMemorySize(); });
}

template<class U>
void TLSAllocator<U>::ThreadInitialize(BaseAllocator* allocator)
{
    t_ThreadAllocator = allocator;
    Mutex::AutoLock lock(TableMutex());
    for (U*& slot : m_ThreadAllocators)
    {
        if (slot == nullptr)
        {
            slot = static_cast<U*>(allocator);
            break;
        }
    }
}

template<class U>
void TLSAllocator<U>::ThreadCleanup()
{
    U* allocator = GetCurrentAllocator();
    if (allocator == nullptr)
        return;
    t_ThreadAllocator = nullptr;
    {
        Mutex::AutoLock lock(TableMutex());
        for (U*& slot : m_ThreadAllocators)
        {
            if (slot == allocator)
            {
                slot = nullptr;
                break;
            }
        }
    }
    NORVA_DELETE(allocator, kMemManager);
}

template<class U>
void TLSAllocator<U>::FrameMaintenance(bool cleanup)
{
    if (U* allocator = GetCurrentAllocator())
        allocator->FrameMaintenance(cleanup);
}

template class TLSAllocator<StackAllocator>;
