#pragma once
// Small fixed-size objects (shapes, contacts) come from per-size free lists
// carved out of 16 KiB chunks; chunks go back to the heap only when the
// allocator dies. Requests above 640 bytes go straight to the heap.
#include <cstddef>
#include <cstdint>

constexpr int32_t b2_chunkSize = 16 * 1024;
constexpr int32_t b2_maxBlockSize = 640;
constexpr int32_t b2_blockSizes = 14;
constexpr int32_t b2_chunkArrayIncrement = 128;

struct b2Block;

struct b2Chunk
{
    int32_t blockSize;
    b2Block* blocks;
};

class b2BlockAllocator
{
public:
    b2BlockAllocator();
    ~b2BlockAllocator();
    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    // Null for a size of 0.
    void* Allocate(size_t size);
    // The caller passes the size it allocated with; null or a size of 0 does nothing.
    void Free(void* p, size_t size);

    int32_t GetChunkCount() const { return m_chunkCount; }
    int32_t GetChunkCapacity() const { return m_chunkSpace; }
    const b2Chunk& GetChunk(int32_t index) const { return m_chunks[index]; }

    // The block size of each class, smallest first.
    static const int32_t s_blockSizes[b2_blockSizes];

private:
    b2Chunk* m_chunks;
    int32_t m_chunkCount;
    int32_t m_chunkSpace;
    b2Block* m_freeLists[b2_blockSizes];
};
