#pragma once
// An allocator for the standard containers that takes their memory from the
// memory manager under a fixed label: a tag map's nodes, a font's tables, or
// a clone's remap table in the frame's scratch memory.
#include <cstddef>
#include <new>

#include "Runtime/core/memory/MemoryManager.h"

template<class T, MemoryLabel kLabel>
struct LabelledStlAllocator
{
    typedef T value_type;
    template<class U>
    struct rebind
    {
        typedef LabelledStlAllocator<U, kLabel> other;
    };
    LabelledStlAllocator() noexcept = default;
    template<class U>
    LabelledStlAllocator(const LabelledStlAllocator<U, kLabel>&) noexcept {}
    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void* memory = AllocateMemory(count * sizeof(T), alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment, kLabel,
                                      kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) noexcept { FreeMemory(pointer, kLabel); }
    template<class U>
    bool operator==(const LabelledStlAllocator<U, kLabel>&) const noexcept { return true; }
};
