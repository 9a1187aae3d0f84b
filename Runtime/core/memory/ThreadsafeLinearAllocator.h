#pragma once
// TempJobAlloc: memory handed between jobs. Threads bump-allocate from a shared
// current block with two atomic additions; a block is recycled as a whole once
// every allocation in it has been freed. Allocations are expected back within
// four frames; older ones are reported as leaks.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/threads/Mutex.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    // Takes pointers inside its blocks (reporting bad ones) and its live
    // overflow allocations; anything else is left to its owner.
    bool TryDeallocate(void* pointer) override;
    bool Contains(const void* pointer) const override;
    size_t GetPtrSize(const void* pointer) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;

    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_BlockCount.load(); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }
    int GetBlockLiveCount(int index) const { return m_Blocks[index].liveAllocations.load(); }
    size_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetFrameIndex() const { return m_FrameIndex.load(); }

private:
    struct Block
    {
        std::atomic<char*> base;
        std::atomic<int32_t> usedOffset;
        std::atomic<int32_t> liveAllocations;
    };

    struct Header
    {
        uint64_t size;
        uint64_t tag;
    };

    // Under m_Mutex. Makes a free or new block current; false when none is left.
    bool SelectBlock(int current);
    int BlockIndexOf(const void* pointer) const;
    bool IsLiveOverflowAllocation(const void* pointer) const;
    static Header ReadHeader(const void* pointer);

    std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_BlockCount;
    std::atomic<int32_t> m_OverflowCount;
    size_t m_BlockSize;
    int m_MaxBlocks;
    Block* m_Blocks;
    Mutex m_Mutex;
    std::atomic<uint32_t> m_FrameIndex;
    std::atomic<int32_t> m_FrameAllocations[4];
    std::atomic<bool> m_ReportedRemainingAllocations;
};
