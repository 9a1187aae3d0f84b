#pragma once
// The allocators every Vantim constant and workspace is built through: the
// engine's labelled heap, a chain of blocks owned by an asset and released
// all at once, and a bump allocator inside a buffer its caller sized.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

namespace vantim
{
namespace memory
{
class Allocator
{
public:
    virtual ~Allocator() = default;
    // size bytes aligned to alignment (a power of two), or null.
    virtual void* Allocate(uint64_t size, uint64_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;
};

class VantimAllocator : public Allocator
{
public:
    explicit VantimAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void* pointer) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Pointer bumps over a chain of blocks; nothing is freed before Release.
class ChainedAllocator : public Allocator
{
public:
    static constexpr uint64_t kDefaultBlockSize = 4096;

    explicit ChainedAllocator(uint64_t blockSize = kDefaultBlockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() override { Release(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void*) override {}
    // Appends one block whose data area holds exactly size bytes; the next
    // allocation starts there. Nothing for 0 or when the block cannot be had.
    void Reserve(uint64_t size);
    // Frees every block; the allocator can be used again.
    void Release();

    bool IsEmpty() const { return m_Head == nullptr; }
    size_t GetBlockCount() const;
    // Data area of the tail block, for tests and the blob readers' checks.
    uint64_t GetTailCapacity() const;
    const uint8_t* GetTailDataStart() const;
    const uint8_t* GetCursor() const { return m_Cursor; }

private:
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        uint64_t capacity;
    };
    static_assert(sizeof(Block) == 24, "the block header is 24 bytes");

    void LinkBlock(Block* block);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint64_t m_BlockSize;
};

// Pointer bumps inside a buffer the caller owns.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, uint64_t size)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Start(static_cast<uint8_t*>(buffer)), m_Size(size)
    {
    }
    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void*) override {}

private:
    uint8_t* m_Cursor;
    uint8_t* m_Start;
    uint64_t m_Size;
};

inline uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace memory
} // namespace vantim
