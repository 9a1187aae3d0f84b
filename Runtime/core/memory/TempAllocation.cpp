#include "Runtime/core/memory/TempAllocation.h"

#include "Runtime/core/memory/MemoryManager.h"

void* TempAllocation::AllocateHeap(size_t size, size_t alignment, const char* file, int line)
{
    // One buffer per holder: a second request replaces the first.
    Free();
    m_Pointer = AllocateMemory(size, alignment, kMemTempAlloc, kAllocateOptionNone, file, line);
    m_Label = kMemTempAlloc;
    return m_Pointer;
}

void TempAllocation::Free()
{
    if (m_Pointer == nullptr)
        return;
    FreeMemory(m_Pointer, m_Label);
    m_Pointer = nullptr;
}
