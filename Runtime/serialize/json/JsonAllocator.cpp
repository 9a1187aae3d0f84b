/*
 * Maps RapidJSON's allocator calls onto the memory manager; a size of zero means no block, so null
 * comes out of Malloc and is accepted by Free.
 */
#include "Runtime/serialize/json/JsonAllocator.h"

#include "Runtime/core/memory/MemoryManager.h"

namespace
{
constexpr size_t kJsonAlignment = 16;
}

void* JsonTempAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return NORVA_MALLOC_ALIGNED(kMemTempAlloc, size, kJsonAlignment);
}

void* JsonTempAllocator::Realloc(void* original, size_t, size_t newSize)
{
    // Shrinking to nothing counts as a free.
    if (newSize == 0)
    {
        Free(original);
        return nullptr;
    }
    return NORVA_REALLOC_ALIGNED(kMemTempAlloc, original, newSize, kJsonAlignment);
}

void JsonTempAllocator::Free(void* pointer)
{
    if (pointer != nullptr)
        FreeMemory(pointer, kMemTempAlloc);
}
