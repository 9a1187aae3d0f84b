#pragma once
// Per-thread scratch memory used last-in first-out: one block, a pointer bump
// and a 16-byte header per allocation. Requests that do not fit go to the
// overflow label. Only its own thread touches it, so it takes no lock.

#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryLabel.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    // Always answers true: what is not in the block belongs to the overflow label.
    bool TryDeallocate(void* pointer) override;
    bool Contains(const void* pointer) const override;
    size_t GetPtrSize(const void* pointer) const override;

    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    bool IsEmpty() const { return m_LastAllocation == nullptr; }
    bool InBlock(const void* pointer) const;

    static constexpr size_t kHeaderSize = 16;

private:
    struct Header
    {
        char* previous;
        uint32_t sizeAndFreed;
        uint32_t unused;
    };

    static Header* HeaderOf(const void* pointer);
    static size_t SizeOf(const void* pointer);
    char* StackEnd() const;
    void ReleaseFreedTop();

    char* m_Block;
    size_t m_BlockSize;
    MemoryLabel m_OverflowLabel;
    char* m_LastAllocation;
};
