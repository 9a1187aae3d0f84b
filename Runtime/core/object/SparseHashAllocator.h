#pragma once
// STL-style allocator that lets sparsehash tables draw their bucket arrays
// from the memory manager under a fixed label.
#include <cstddef>
#include <limits>
#include <new>

#include "Runtime/core/memory/MemoryManager.h"

template<class T, MemoryLabel kLabel>
class SparseHashAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;

    template<class U>
    struct rebind
    {
        typedef SparseHashAllocator<U, kLabel> other;
    };

    SparseHashAllocator() = default;
    template<class U>
    SparseHashAllocator(const SparseHashAllocator<U, kLabel>&) {}

    pointer allocate(size_type count, const void* = nullptr)
    {
        void* memory = AllocateMemory(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kLabel, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<pointer>(memory);
    }
    void deallocate(pointer p, size_type) { FreeMemory(p, kLabel); }
    size_type max_size() const { return std::numeric_limits<size_type>::max() / sizeof(T); }
    void construct(pointer p, const value_type& value) { new (p) value_type(value); }
    void destroy(pointer p) { p->~value_type(); }
    pointer address(reference r) const { return &r; }
    const_pointer address(const_reference r) const { return &r; }

    template<class U>
    bool operator==(const SparseHashAllocator<U, kLabel>&) const { return true; }
    template<class U>
    bool operator!=(const SparseHashAllocator<U, kLabel>&) const { return false; }
};
