/*
 * Hands out equally sized blocks cut from larger chunks, and keeps a process-wide list of pools to
 * destroy at cleanup. Allocate pops the head of a list threaded through the unused blocks and
 * calls AddChunk when that list is empty; Deallocate pushes the block back. A chunk that has
 * joined a pool is freed only by the destructor, so a pool does not shrink as blocks return.
 */
#include "Runtime/core/utility/MemoryPool.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"

namespace
{
constexpr uint32_t kChunkGranularity = 4096;

dynamic_array<MemoryPool*>* g_MemoryPools = nullptr;

void CreateMemoryPoolList(void*)
{
    if (g_MemoryPools == nullptr)
        g_MemoryPools = NORVA_NEW(dynamic_array<MemoryPool*>, kMemPoolAlloc)(kMemPoolAlloc);
}

void DestroyMemoryPoolList(void*)
{
    if (g_MemoryPools == nullptr)
        return;
    for (MemoryPool* pool : *g_MemoryPools)
        NORVA_DELETE(pool, kMemPoolAlloc);
    NORVA_DELETE(g_MemoryPools, kMemPoolAlloc);
    // Without this reset a later count would read the freed list, and a later registration would
    // push into it.
    g_MemoryPools = nullptr;
}

InitCleanupRegistration g_MemoryPoolListRegistration(CreateMemoryPoolList, DestroyMemoryPoolList);
} // namespace

// Register a pool once at most: duplicates are not looked for, and the cleanup deletes every
// entry.
void RegisterMemoryPool(MemoryPool* pool)
{
    if (pool == nullptr)
        return;
    // Pools made by static initialisers may arrive before the init table runs.
    CreateMemoryPoolList(nullptr);
    if (g_MemoryPools == nullptr || !g_MemoryPools->push_back(pool))
        ErrorString("RegisterMemoryPool: out of memory, the pool stays unregistered");
}

size_t GetRegisteredMemoryPoolCount()
{
    return g_MemoryPools != nullptr ? g_MemoryPools->size() : 0;
}

MemoryPool::MemoryPool(bool, const char*, int blockSize, int chunkSize, MemoryLabel label, int alignment)
    : m_BlockSize(blockSize < 8 ? 8u : static_cast<uint32_t>(blockSize))
    , m_ChunkSize(0)
    , m_BlocksPerChunk(0)
    , m_Chunks(label)
    , m_FreeHead(nullptr)
    , m_LiveBlocks(0)
    , m_Alignment(alignment)
    , m_Label(label)
{
    uint32_t requested = chunkSize > 0 ? static_cast<uint32_t>(chunkSize) : 0u;
    // Integer division rounds up: for 5000, (5000 + 4095) / 4096 is 2, so the chunk has 8192 bytes
    // and holds 256 blocks of 32. A zero or negative size gives 0 here, and the loop below raises
    // it.
    m_ChunkSize = (requested + kChunkGranularity - 1) / kChunkGranularity * kChunkGranularity;
    // A chunk must hold at least one block.
    while (m_ChunkSize < m_BlockSize)
        m_ChunkSize += kChunkGranularity;
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    // Chunks go even if blocks are still handed out, so no block pointer may be used after this.
    for (void* chunk : m_Chunks)
        FreeMemory(chunk, m_Label);
    m_Chunks.clear_and_free();
    m_FreeHead = nullptr;
}

void* MemoryPool::Allocate(size_t amount)
{
    if (amount > m_BlockSize)
    {
        ErrorString(Format("requested larger amount than block size! requested: %d, blocksize: %d", static_cast<int>(amount), static_cast<int>(m_BlockSize)));
        return nullptr;
    }
    if (m_FreeHead == nullptr)
        AddChunk();
    if (m_FreeHead == nullptr)
        return nullptr;
    void* block = m_FreeHead;
    // The link sits in the block's own first bytes, so it must be read before the caller
    // overwrites them.
    m_FreeHead = *static_cast<void**>(block);
    ++m_LiveBlocks;
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    *static_cast<void**>(block) = m_FreeHead;
    // The block freed last is handed out next. It must come from this pool, as nothing here checks
    // its origin.
    m_FreeHead = block;
    if (m_LiveBlocks > 0)
        --m_LiveBlocks;
}

void MemoryPool::AddChunk()
{
    void* chunk = AllocateMemory(m_ChunkSize, static_cast<size_t>(m_Alignment), m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (chunk == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    // Recorded before threading, so a failed push can free the chunk while no link leads into it.
    if (!m_Chunks.push_back(chunk))
    {
        FreeMemory(chunk, m_Label);
        ErrorString("out of memory!");
        return;
    }
    // Thread the blocks in address order; the last one leads to the old head.
    char* bytes = static_cast<char*>(chunk);
    for (uint32_t i = 0; i + 1 < m_BlocksPerChunk; ++i)
        *reinterpret_cast<void**>(bytes + i * m_BlockSize) = bytes + (i + 1) * m_BlockSize;
    *reinterpret_cast<void**>(bytes + (m_BlocksPerChunk - 1) * m_BlockSize) = m_FreeHead;
    m_FreeHead = chunk;
}
