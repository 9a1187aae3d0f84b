// Routes every form of the global new and delete through the memory manager
// under the NewDelete label. All forms are replaced together so that no block
// is ever released by a different heap than the one that made it.
#include <cstddef>
#include <new>

#include "Runtime/core/memory/MemoryManager.h"

namespace
{
void* NewOrThrow(std::size_t size, std::size_t alignment, const char* file)
{
    // A throwing new must never return null: callers' null checks are
    // optimised away, so the failure is reported and then thrown.
    void* pointer = AllocateMemory(size == 0 ? 4 : size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

void* NewOrNull(std::size_t size, std::size_t alignment, const char* file) noexcept
{
    return AllocateMemory(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
}
}

void* operator new(std::size_t size) { return NewOrThrow(size, kDefaultMemoryAlignment, "Overloaded New"); }
void* operator new[](std::size_t size) { return NewOrThrow(size, kDefaultMemoryAlignment, "Overloaded New[]"); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, kDefaultMemoryAlignment, "Overloaded New"); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, kDefaultMemoryAlignment, "Overloaded New[]"); }

void* operator new(std::size_t size, std::align_val_t alignment) { return NewOrThrow(size, static_cast<std::size_t>(alignment), "Overloaded New"); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return NewOrThrow(size, static_cast<std::size_t>(alignment), "Overloaded New[]"); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return NewOrNull(size, static_cast<std::size_t>(alignment), "Overloaded New"); }
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return NewOrNull(size, static_cast<std::size_t>(alignment), "Overloaded New[]"); }

void operator delete(void* pointer) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete[](void* pointer) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete(void* pointer, std::size_t) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete[](void* pointer, std::size_t) noexcept { FreeMemory(pointer, kMemNewDelete); }

void operator delete(void* pointer, std::align_val_t) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete[](void* pointer, std::align_val_t) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { FreeMemory(pointer, kMemNewDelete); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { FreeMemory(pointer, kMemNewDelete); }
