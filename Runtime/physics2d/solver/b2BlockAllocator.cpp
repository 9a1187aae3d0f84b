/*
 * Serves small requests by mapping the size to a class and popping that class's free list; an
 * empty list is refilled by cutting a new chunk into linked blocks. Free pushes a block back on
 * the list its size selects, so memory circulates within one class and is reused last in, first
 * out.
 */
#include "Runtime/physics2d/solver/b2BlockAllocator.h"

#include <cstring>

#include "Runtime/physics2d/solver/b2Settings.h"

const int32_t b2BlockAllocator::s_blockSizes[b2_blockSizes] = {
    16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640,
};

struct b2Block
{
    // The link lies in the block's own first bytes, so it is valid only while the block is free.
    b2Block* next;
};

namespace
{
// Request size (1..640) to the smallest class that holds it, filled by the
// first allocator of the process (all on the main thread).
uint8_t s_blockSizeLookup[b2_maxBlockSize + 1];
bool s_blockSizeLookupInitialized = false;

void InitializeBlockSizeLookup()
{
    int32_t j = 0;
    for (int32_t i = 1; i <= b2_maxBlockSize; ++i)
    {
        // One step per size is enough because neighbouring classes differ by at least 16: size 16
        // maps to class 0, size 17 to class 1 (32 bytes).
        if (i > b2BlockAllocator::s_blockSizes[j])
            ++j;
        s_blockSizeLookup[i] = static_cast<uint8_t>(j);
    }
    s_blockSizeLookupInitialized = true;
}
}

b2BlockAllocator::b2BlockAllocator()
    : m_chunks(nullptr)
    , m_chunkCount(0)
    , m_chunkSpace(b2_chunkArrayIncrement)
    , m_freeLists()
{
    m_chunks = b2AllocArray<b2Chunk>(static_cast<size_t>(m_chunkSpace));
    std::memset(m_chunks, 0, static_cast<size_t>(m_chunkSpace) * sizeof(b2Chunk));
    if (!s_blockSizeLookupInitialized)
        InitializeBlockSizeLookup();
}

b2BlockAllocator::~b2BlockAllocator()
{
    for (int32_t i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

void* b2BlockAllocator::Allocate(size_t size)
{
    if (size == 0)
        return nullptr;
    if (size > static_cast<size_t>(b2_maxBlockSize))
        return b2Alloc(size);

    const int32_t index = s_blockSizeLookup[size];
    if (b2Block* block = m_freeLists[index])
    {
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace)
    {
        // Only the chunk records move to the larger array; the blocks stay put, so pointers
        // already handed out remain valid.
        b2Chunk* oldChunks = m_chunks;
        m_chunkSpace += b2_chunkArrayIncrement;
        m_chunks = b2AllocArray<b2Chunk>(static_cast<size_t>(m_chunkSpace));
        std::memcpy(m_chunks, oldChunks, static_cast<size_t>(m_chunkCount) * sizeof(b2Chunk));
        std::memset(m_chunks + m_chunkCount, 0, b2_chunkArrayIncrement * sizeof(b2Chunk));
        b2Free(oldChunks);
    }

    b2Chunk* chunk = m_chunks + m_chunkCount;
    const int32_t blockSize = s_blockSizes[index];
    // A remainder stays unused: 640-byte blocks give 16384 / 640 = 25 blocks and leave 384 bytes.
    const int32_t blockCount = b2_chunkSize / blockSize;
    char* memory = static_cast<char*>(b2Alloc(b2_chunkSize));
    chunk->blockSize = blockSize;
    chunk->blocks = reinterpret_cast<b2Block*>(memory);
    for (int32_t i = 0; i < blockCount - 1; ++i)
    {
        b2Block* block = reinterpret_cast<b2Block*>(memory + blockSize * i);
        block->next = reinterpret_cast<b2Block*>(memory + blockSize * (i + 1));
    }
    reinterpret_cast<b2Block*>(memory + blockSize * (blockCount - 1))->next = nullptr;

    // The first block goes to the caller and the rest become the free list, which was empty.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2BlockAllocator::Free(void* p, size_t size)
{
    if (p == nullptr || size == 0)
        return;
    if (size > static_cast<size_t>(b2_maxBlockSize))
    {
        b2Free(p);
        return;
    }
    // The size alone picks the list, so a wrong one would later hand out a block of the wrong
    // class.
    const int32_t index = s_blockSizeLookup[size];
    b2Block* block = static_cast<b2Block*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}
