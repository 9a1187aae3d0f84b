/*
 * Hands out memory in three ways: straight from the labelled heap, from a growing chain of blocks,
 * or from a buffer the caller supplies. The chain serves requests from its tail block only, moving
 * a cursor forward, and links a new block when the tail has no room. Single deallocations do
 * nothing in the chain and the buffer, so that memory lasts until the chain is released or the
 * buffer's owner gives it up.
 */
#include "Runtime/animation/vantim/Allocator.h"

#include <algorithm>

#include "Runtime/core/memory/MemoryManager.h"

namespace vantim
{
namespace memory
{
void* VantimAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    return AllocateMemory(size_t(size), size_t(alignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void VantimAllocator::Deallocate(void* pointer)
{
    FreeMemory(pointer, m_Label);
}

namespace
{
// Sizes beyond this are refused before any arithmetic can wrap.
constexpr uint64_t kLargestBlock = uint64_t(1) << 40;

uint8_t* AlignPointer(uint8_t* pointer, uint64_t alignment)
{
    return reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(pointer), alignment));
}
} // namespace

void ChainedAllocator::LinkBlock(Block* block)
{
    block->next = nullptr;
    if (m_Tail != nullptr)
        m_Tail->next = block;
    else
        m_Head = block;
    m_Tail = block;
    // Moving the cursor abandons whatever room the previous tail still had; earlier blocks are not
    // filled any further.
    m_Cursor = block->dataStart;
}

void* ChainedAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    // AlignUp masks with alignment - 1, which only works for powers of two, so other alignments
    // are refused first.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || size > kLargestBlock || alignment > 4096)
        return nullptr;
    if (m_Tail != nullptr)
    {
        uint8_t* p = AlignPointer(m_Cursor, alignment);
        const uint8_t* end = m_Tail->dataStart + m_Tail->capacity;
        if (p <= end && uint64_t(end - p) >= size)
        {
            m_Cursor = p + size;
            return p;
        }
    }
    // An oversized request gets a block of its own size: with the default of 4096, asking for
    // 10000 gives a capacity of 10000.
    const uint64_t capacity = std::max(m_BlockSize, size);
    const uint64_t w = std::max<uint64_t>(alignment, 16);
    const uint64_t bytes = AlignUp(sizeof(Block), w) + AlignUp(capacity, w);
    // The block itself takes the wider alignment, so the aligned data start
    // never passes the room set aside for the header.
    void* memory = AllocateMemory(size_t(bytes), size_t(w), kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->capacity = capacity;
    block->dataStart = AlignPointer(static_cast<uint8_t*>(memory) + sizeof(Block), alignment);
    LinkBlock(block);
    uint8_t* p = m_Cursor;
    m_Cursor = p + size;
    return p;
}

void ChainedAllocator::Reserve(uint64_t size)
{
    if (size == 0 || size > kLargestBlock)
        return;
    // The 24-byte header rounds up to 32, so a size of 100 takes 112 + 32 = 144 bytes, with data
    // from offset 32.
    void* memory = AllocateMemory(size_t(AlignUp(size, 16) + 32), 16, kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    Block* block = static_cast<Block*>(memory);
    block->capacity = size;
    block->dataStart = AlignPointer(static_cast<uint8_t*>(memory) + sizeof(Block), 16);
    LinkBlock(block);
}

void ChainedAllocator::Release()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        // The link is read first because the header is freed along with its block.
        Block* next = block->next;
        FreeMemory(block, kMemAnimation);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

uint64_t ChainedAllocator::GetTailCapacity() const
{
    return m_Tail != nullptr ? m_Tail->capacity : 0;
}

const uint8_t* ChainedAllocator::GetTailDataStart() const
{
    return m_Tail != nullptr ? m_Tail->dataStart : nullptr;
}

void* InPlaceAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    uint8_t* p = AlignPointer(m_Cursor, alignment);
    const uint8_t* end = m_Start + m_Size;
    // A request that does not fit leaves the cursor alone, so a smaller one can still succeed.
    if (p > end || uint64_t(end - p) < size)
        return nullptr;
    m_Cursor = p + size;
    return p;
}
} // namespace memory
} // namespace vantim
