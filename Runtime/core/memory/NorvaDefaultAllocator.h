#pragma once
// General heap over the system allocator. Every live block is recorded in a
// bit table of 16-byte granules so that Contains is exact and never reads the
// block itself: the manager asks allocators about pointers they may not own.

#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/threads/Mutex.h"

template<class LLAlloc>
class NorvaDefaultAllocator : public BaseAllocator
{
public:
    explicit NorvaDefaultAllocator(const char* name);
    ~NorvaDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    bool Contains(const void* pointer) const override;
    size_t GetPtrSize(const void* pointer) const override;

    // Bytes around each block: the worst-case gap and header, as the statistics count them.
    static constexpr size_t kBlockOverhead = 23;

private:
    struct Level4 { uint32_t bits[16]; int count; };
    struct Level3 { Level4* entries[32]; int count; };
    struct Level2 { Level3* entries[128]; int count; };
    struct Level1 { Level2* entries[128]; int count; };
    struct Root { uint32_t highWord; Level1* table; };

    static constexpr int kInlineRootCount = 5;

    Root* FindRoot(uintptr_t address) const;
    Root* FindOrClaimRoot(uintptr_t address);
    bool RecordBlock(const void* pointer);
    void UnrecordBlock(const void* pointer);
    bool IsRecorded(const void* pointer) const;
    void FreeTables(Level1* table);

    mutable Mutex m_Mutex;
    Root m_Roots[kInlineRootCount];
    // Address regions beyond the inline roots (sanitizer heaps and large
    // machines spread blocks over many 4 GiB regions).
    Root* m_ExtraRoots;
    size_t m_ExtraRootCapacity;
};
