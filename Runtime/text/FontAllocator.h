#pragma once
// The standard containers' allocator for font memory: storage comes from the
// memory manager under the label Font.
#include <cstddef>
#include <new>

#include "Runtime/core/memory/MemoryManager.h"

namespace TextRendering
{
template<class T>
struct FontAllocator
{
    typedef T value_type;

    FontAllocator() noexcept = default;
    template<class U>
    FontAllocator(const FontAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void* memory = AllocateMemory(count * sizeof(T), alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment, kMemFont,
                                      kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) noexcept { FreeMemory(pointer, kMemFont); }

    template<class U>
    bool operator==(const FontAllocator<U>&) const noexcept
    {
        return true;
    }
};
} // namespace TextRendering
