#pragma once
// The system allocation layer under the heap allocators.

#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return malloc(size); }
    static void* Realloc(void* pointer, size_t size) { return realloc(pointer, size); }
    static void Free(void* pointer)
    {
        if (pointer != nullptr)
            free(pointer);
    }
};
