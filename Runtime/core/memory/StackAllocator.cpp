#include "Runtime/core/memory/StackAllocator.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace
{
uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(uintptr_t(alignment) - 1);
}

size_t OverflowAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}
}

StackAllocator::StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(malloc(blockSize)))
    , m_BlockSize(m_Block != nullptr ? blockSize : 0)
    , m_OverflowLabel(overflowLabel)
    , m_LastAllocation(nullptr)
{
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    free(m_Block);
}

StackAllocator::Header* StackAllocator::HeaderOf(const void* pointer)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(pointer)) - kHeaderSize);
}

size_t StackAllocator::SizeOf(const void* pointer)
{
    return HeaderOf(pointer)->sizeAndFreed >> 1;
}

bool StackAllocator::InBlock(const void* pointer) const
{
    const char* address = static_cast<const char*>(pointer);
    return m_Block != nullptr && address >= m_Block && address < m_Block + m_BlockSize;
}

char* StackAllocator::StackEnd() const
{
    return m_LastAllocation != nullptr ? m_LastAllocation + SizeOf(m_LastAllocation) : m_Block;
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    // Sizes are kept in 31 bits; anything that large never fits the block anyway.
    if (m_Block != nullptr && size < m_BlockSize && size < (size_t(1) << 31))
    {
        const uintptr_t headerRoom = AlignUp(kHeaderSize, alignment);
        const uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(StackEnd()), alignment);
        const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        if (start < blockEnd && AlignUp(size + headerRoom, alignment) <= blockEnd - start)
        {
            char* user = reinterpret_cast<char*>(start + headerRoom);
            Header* header = HeaderOf(user);
            header->previous = m_LastAllocation;
            header->sizeAndFreed = static_cast<uint32_t>(size << 1);
            header->unused = 0;
            m_LastAllocation = user;
            m_TotalRequestedBytes += size;
            m_BookKeepingMemoryUsage += kHeaderSize;
            m_NumAllocations++;
            if (m_TotalRequestedBytes > m_PeakRequestedBytes)
                m_PeakRequestedBytes = m_TotalRequestedBytes;
            return user;
        }
    }
    return AllocateMemory(size, OverflowAlignment(alignment), m_OverflowLabel, kAllocateOptionNone, __FILE__, __LINE__);
}

void StackAllocator::ReleaseFreedTop()
{
    while (m_LastAllocation != nullptr && (HeaderOf(m_LastAllocation)->sizeAndFreed & 1) != 0)
        m_LastAllocation = HeaderOf(m_LastAllocation)->previous;
}

bool StackAllocator::TryDeallocate(void* pointer)
{
    if (pointer == nullptr)
        return true;
    if (!InBlock(pointer))
    {
        FreeMemory(pointer, m_OverflowLabel);
        return true;
    }
    Header* header = HeaderOf(pointer);
    if ((header->sizeAndFreed & 1) != 0)
    {
        // Reversing the counters twice would corrupt the statistics and the walk-back.
        ErrorString("StackAllocator was asked to free a block that is already free.");
        return true;
    }
    m_TotalRequestedBytes -= header->sizeAndFreed >> 1;
    m_BookKeepingMemoryUsage -= kHeaderSize;
    m_NumAllocations--;
    header->sizeAndFreed |= 1;
    if (pointer == m_LastAllocation)
        ReleaseFreedTop();
    return true;
}

void StackAllocator::Deallocate(void* pointer)
{
    TryDeallocate(pointer);
}

void* StackAllocator::Reallocate(void* pointer, size_t size, size_t alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    if (alignment < 16)
        alignment = 16;
    if (!InBlock(pointer))
        return ReallocateMemory(pointer, size, OverflowAlignment(alignment), m_OverflowLabel, kAllocateOptionNone, __FILE__, __LINE__);

    Header* header = HeaderOf(pointer);
    const size_t oldSize = header->sizeAndFreed >> 1;
    const bool isTop = pointer == m_LastAllocation;
    const size_t freeRoom = static_cast<size_t>(m_Block + m_BlockSize - StackEnd());
    if ((size <= oldSize || isTop) && reinterpret_cast<uintptr_t>(pointer) % alignment == 0
        && size < (size_t(1) << 31) && oldSize + (isTop ? freeRoom : 0) >= size)
    {
        header->sizeAndFreed = static_cast<uint32_t>(size << 1);
        m_TotalRequestedBytes = m_TotalRequestedBytes - oldSize + size;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
        return pointer;
    }
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    memcpy(result, pointer, oldSize < size ? oldSize : size);
    TryDeallocate(pointer);
    return result;
}

bool StackAllocator::Contains(const void* pointer) const
{
    if (pointer == nullptr)
        return false;
    if (pointer == m_LastAllocation || (m_LastAllocation != nullptr && InBlock(pointer)))
        return true;
    if (InBlock(pointer))
        return false;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(m_OverflowLabel);
    return overflow != nullptr && overflow != this && overflow->Contains(pointer);
}

size_t StackAllocator::GetPtrSize(const void* pointer) const
{
    if (InBlock(pointer))
        return SizeOf(pointer);
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(m_OverflowLabel);
    return overflow != nullptr ? overflow->GetPtrSize(pointer) : 0;
}
