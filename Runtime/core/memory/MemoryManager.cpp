// Provisional: plain malloc behind the labelled API until the label routing lands.
#include "Runtime/core/memory/MemoryManager.h"

#include <cstdlib>

void* AllocateMemory(size_t size, size_t alignment, MemoryLabel, int, const char*, int)
{
    if (alignment < 16) alignment = 16;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0) return nullptr;
    return p;
}
void* ReallocateMemory(void* pointer, size_t size, size_t, MemoryLabel, int, const char*, int)
{
    if (size == 0) { free(pointer); return nullptr; }
    return realloc(pointer, size);
}
void FreeMemory(void* pointer, MemoryLabel) { free(pointer); }
void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    return AllocateMemory(size, alignment, label, 0, file, line);
}
void DeleteWithLabel(void* pointer, MemoryLabel) noexcept { free(pointer); }
void* CallocMemory(size_t count, size_t size) { return calloc(count, size); }

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}
void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
