#pragma once
// MemoryPool: fixed-size blocks carved from chunks, kept on an intrusive free
// list. Not locked: each pool is used by one thread at a time.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/utility/DynamicArray.h"

class MemoryPool
{
public:
    // Blocks are at least 8 bytes (a free block holds the next-free pointer);
    // chunks are rounded up to whole 4096-byte pages. No chunk is made yet.
    // threadCheck and name are kept for the caller's bookkeeping only.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int chunkSize, MemoryLabel label, int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null (with an error) when amount exceeds the block size or no chunk can be had.
    void* Allocate(size_t amount);
    void* AllocateBlock() { return Allocate(m_BlockSize); }
    // Null is ignored.
    void Deallocate(void* block);

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetChunkSize() const { return m_ChunkSize; }
    uint32_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_Chunks.size(); }
    // Blocks handed out and not given back yet.
    size_t GetLiveBlockCount() const { return m_LiveBlocks; }

private:
    void AddChunk();

    uint32_t m_BlockSize;
    uint32_t m_ChunkSize;
    uint32_t m_BlocksPerChunk;
    dynamic_array<void*> m_Chunks;
    void* m_FreeHead;
    size_t m_LiveBlocks;
    int m_Alignment;
    MemoryLabel m_Label;
};

// Hands a pool made with NORVA_NEW(MemoryPool, kMemPoolAlloc) to the
// process-wide list; the list's cleanup at shutdown destroys it.
void RegisterMemoryPool(MemoryPool* pool);
size_t GetRegisteredMemoryPoolCount();
