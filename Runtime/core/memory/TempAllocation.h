#pragma once
// Scratch buffer for the duration of one call. Small buffers are carved from
// the caller's own stack frame; larger ones come from TempAlloc and are freed
// when the holder goes out of scope, also when an exception passes through.
//
//   TempAllocation scratch;
//   float* values = static_cast<float*>(NORVA_TEMP_ALLOC(scratch, count * sizeof(float), alignof(float)));

#include <alloca.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

class TempAllocation
{
public:
    // The same threshold everywhere: stack frames stay small and predictable.
    static constexpr size_t kMaxStackBytes = 2000;

    TempAllocation() : m_Pointer(nullptr), m_Label(kMemTempAlloc) {}
    ~TempAllocation() { Free(); }
    TempAllocation(const TempAllocation&) = delete;
    TempAllocation& operator=(const TempAllocation&) = delete;

    // Heap part of NORVA_TEMP_ALLOC: allocates under TempAlloc and remembers it.
    void* AllocateHeap(size_t size, size_t alignment, const char* file, int line);
    void Free();

    void* GetPointer() const { return m_Pointer; }
    MemoryLabel GetLabel() const { return m_Label; }

    static bool FitsOnStack(size_t size, size_t alignment)
    {
        return size != 0 && size <= kMaxStackBytes && size + (NormalAlignment(alignment) - 1) < kMaxStackBytes;
    }
    static size_t StackBytes(size_t size, size_t alignment)
    {
        return (size + NormalAlignment(alignment) - 1 + 15) & ~size_t(15);
    }
    static void* AlignStackBuffer(void* buffer, size_t alignment)
    {
        size_t a = NormalAlignment(alignment);
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(buffer) + a - 1) & ~(uintptr_t(a) - 1));
    }

private:
    static size_t NormalAlignment(size_t alignment) { return alignment == 0 ? 1 : alignment; }

    void* m_Pointer;
    MemoryLabel m_Label;
};

// Expands in the calling function so that the stack buffer lives in its frame.
// A size of 0 gets no buffer (null).
#define NORVA_TEMP_ALLOC(holder, size, alignment)                                                       \
    ((size) == 0 ? static_cast<void*>(nullptr)                                                          \
        : TempAllocation::FitsOnStack((size), (alignment))                                              \
            ? TempAllocation::AlignStackBuffer(alloca(TempAllocation::StackBytes((size), (alignment))), (alignment)) \
            : (holder).AllocateHeap((size), (alignment), __FILE__, __LINE__))
