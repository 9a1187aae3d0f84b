#pragma once
// EngineString: the standard string with its heap storage taken from the
// memory manager under label String, aligned to 16. Used for text the engine
// keeps for long; the text helpers return the plain std::string.

#include <new>
#include <string>

#include "Runtime/core/memory/MemoryManager.h"

template<class T>
struct EngineStringAllocator
{
    typedef T value_type;

    EngineStringAllocator() noexcept = default;
    template<class U>
    EngineStringAllocator(const EngineStringAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > max_size())
            throw std::bad_alloc();
        void* memory = AllocateMemory(count * sizeof(T), kDefaultMemoryAlignment, kMemString, kAllocateOptionNone, __FILE__, __LINE__);
        // The memory manager has reported the failure; a string must not continue with null storage.
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) noexcept { FreeMemory(pointer, kMemString); }

    static constexpr size_t max_size() noexcept { return 2147483631u / sizeof(T); }

    template<class U>
    bool operator==(const EngineStringAllocator<U>&) const noexcept { return true; }
};

typedef std::basic_string<char, std::char_traits<char>, EngineStringAllocator<char>> EngineString;
