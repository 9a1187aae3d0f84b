#include "Runtime/core/memory/ThreadsafeLinearAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

// Header just before the user pointer: {u64 size, u64 tag}; tag bits 0-7
// block index, bit 8 overflow, bits 9-31 distance from the reservation start,
// bits 32-59 marker, bits 60-63 frame of allocation.
namespace
{
const uint64_t kLinearLiveMarker = 0xD06F00D;
const uint64_t kFreedMarker = 0xDCDCDCD;
const uint64_t kOverflowBit = 1ull << 8;
const size_t kMaxDistance = (size_t(1) << 23) - 1;

uint64_t MakeTag(int block, bool overflow, size_t distance, uint64_t marker, uint32_t frame)
{
    return (static_cast<uint64_t>(block) & 0xFF) | (overflow ? kOverflowBit : 0) | (static_cast<uint64_t>(distance) << 9)
        | (marker << 32) | (static_cast<uint64_t>(frame & 0xF) << 60);
}

uint64_t MarkerOf(uint64_t tag) { return (tag >> 32) & 0xFFFFFFF; }
int BlockOf(uint64_t tag) { return static_cast<int>(tag & 0xFF); }
size_t DistanceOf(uint64_t tag) { return static_cast<size_t>((tag >> 9) & 0x7FFFFF); }
uint32_t FrameOf(uint64_t tag) { return static_cast<uint32_t>(tag >> 60) & 3; }
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_CurrentBlock(-1)
    , m_BlockCount(0)
    , m_OverflowCount(0)
    , m_BlockSize(blockSize)
    , m_MaxBlocks(maxBlocks < 0 ? 0 : (maxBlocks > 256 ? 256 : maxBlocks))
    , m_Blocks(nullptr)
    , m_FrameIndex(0)
    , m_FrameAllocations()
    , m_ReportedRemainingAllocations(false)
{
    // Offsets are 32-bit and the block index has 8 bits.
    if (m_BlockSize > 0x3FFFFFFF)
        m_BlockSize = 0x3FFFFFFF;
    m_Blocks = static_cast<Block*>(calloc(m_MaxBlocks > 0 ? m_MaxBlocks : 1, sizeof(Block)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{{nullptr}, {0}, {0}};
    Mutex::AutoLock lock(m_Mutex);
    SelectBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_BlockCount.load(); ++i)
        free(m_Blocks[i].base.load());
    free(m_Blocks);
    m_Blocks = nullptr;
}

bool ThreadsafeLinearAllocator::SelectBlock(int current)
{
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (i != current && m_Blocks[i].liveAllocations.load() == 0)
        {
            m_Blocks[i].usedOffset.store(0);
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(malloc(m_BlockSize));
    if (memory == nullptr)
        return false;
    m_Blocks[count].base.store(memory);
    m_Blocks[count].usedOffset.store(0);
    m_Blocks[count].liveAllocations.store(0);
    m_BlockCount.store(count + 1);
    m_TotalReservedBytes += m_BlockSize;
    m_CurrentBlock.store(count);
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    if (alignment + 15 > kMaxDistance || size > SIZE_MAX - alignment - 15)
    {
        ErrorString("ThreadsafeLinearAllocator cannot serve this alignment.");
        return nullptr;
    }
    const size_t reservation = size + alignment + 15;
    char* start = nullptr;
    int block = -1;
    bool overflow = false;

    if (reservation < m_BlockSize)
    {
        const int32_t r = static_cast<int32_t>(reservation);
        for (;;)
        {
            int32_t current = m_CurrentBlock.load();
            if (current < 0)
                break;
            Block& candidate = m_Blocks[current];
            candidate.liveAllocations.fetch_add(1);
            int32_t end = candidate.usedOffset.fetch_add(r) + r;
            if (end <= static_cast<int32_t>(m_BlockSize))
            {
                start = candidate.base.load() + end - r;
                block = current;
                break;
            }
            candidate.liveAllocations.fetch_sub(1);
            Mutex::AutoLock lock(m_Mutex);
            if (m_CurrentBlock.load() == current && !SelectBlock(current))
            {
                m_CurrentBlock.store(-1);
                // A deallocation that drained a block during the scan still saw
                // a current block and left it alone; once -1 is stored every
                // later one takes the lock. One more look closes the gap.
                const int count = m_BlockCount.load();
                for (int i = 0; i < count; ++i)
                {
                    if (m_Blocks[i].liveAllocations.load() == 0)
                    {
                        m_Blocks[i].usedOffset.store(0);
                        m_CurrentBlock.store(i);
                        break;
                    }
                }
            }
        }
    }
    if (start == nullptr)
    {
        m_OverflowCount.fetch_add(1);
        start = static_cast<char*>(AllocateMemory(reservation, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (start == nullptr)
        {
            m_OverflowCount.fetch_sub(1);
            return nullptr;
        }
        overflow = true;
    }

    char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + alignment + 15) & ~(uintptr_t(alignment) - 1));
    uint32_t frame = m_FrameIndex.load();
    Header header{size, MakeTag(overflow ? 0 : block, overflow, static_cast<size_t>(user - start), kLinearLiveMarker, frame)};
    memcpy(user - sizeof(Header), &header, sizeof(Header));
    m_FrameAllocations[frame & 3].fetch_add(1);
    return user;
}

ThreadsafeLinearAllocator::Header ThreadsafeLinearAllocator::ReadHeader(const void* pointer)
{
    Header header;
    memcpy(&header, static_cast<const char*>(pointer) - sizeof(Header), sizeof(Header));
    return header;
}

int ThreadsafeLinearAllocator::BlockIndexOf(const void* pointer) const
{
    const char* address = static_cast<const char*>(pointer);
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        const char* base = m_Blocks[i].base.load();
        if (address >= base && address < base + m_BlockSize)
            return i;
    }
    return -1;
}

// Asked about arbitrary heap pointers by the manager; the header in front of
// another allocator's block is that allocator's bookkeeping, which the
// address sanitizer would flag although reading it is harmless.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
bool ThreadsafeLinearAllocator::IsLiveOverflowAllocation(const void* pointer) const
{
    if (pointer == nullptr || m_OverflowCount.load() == 0)
        return false;
    const volatile uint64_t* words = reinterpret_cast<const volatile uint64_t*>(static_cast<const char*>(pointer) - sizeof(Header));
    uint64_t tag = words[1];
    if (MarkerOf(tag) != kLinearLiveMarker || (tag & kOverflowBit) == 0 || DistanceOf(tag) < sizeof(Header))
        return false;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    return overflow != nullptr && overflow != this && overflow->Contains(static_cast<const char*>(pointer) - DistanceOf(tag));
}

void ThreadsafeLinearAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    Header header = ReadHeader(pointer);
    if (MarkerOf(header.tag) != kLinearLiveMarker)
    {
        ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
        return;
    }
    header.tag = (header.tag & ~(0xFFFFFFFull << 32)) | (kFreedMarker << 32);
    memcpy(static_cast<char*>(pointer) - sizeof(Header), &header, sizeof(Header));
    m_FrameAllocations[FrameOf(header.tag)].fetch_sub(1);

    if ((header.tag & kOverflowBit) != 0)
    {
        FreeMemory(static_cast<char*>(pointer) - DistanceOf(header.tag), kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }
    const int index = BlockOf(header.tag);
    if (index >= m_BlockCount.load())
        return;
    if (m_Blocks[index].liveAllocations.fetch_sub(1) == 1 && m_CurrentBlock.load() < 0)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load() < 0 && m_Blocks[index].liveAllocations.load() == 0)
        {
            m_Blocks[index].usedOffset.store(0);
            m_CurrentBlock.store(index);
        }
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* pointer)
{
    if (pointer == nullptr)
        return true;
    if (BlockIndexOf(pointer) < 0 && !IsLiveOverflowAllocation(pointer))
        return false;
    Deallocate(pointer);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* pointer, size_t size, size_t alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    Header header = ReadHeader(pointer);
    if (MarkerOf(header.tag) != kLinearLiveMarker)
    {
        ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Reallocate!");
        return nullptr;
    }
    if (alignment < 16)
        alignment = 16;
    if (header.size >= size && reinterpret_cast<uintptr_t>(pointer) % alignment == 0)
        return pointer;
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    memcpy(result, pointer, header.size < size ? header.size : size);
    Deallocate(pointer);
    return result;
}

bool ThreadsafeLinearAllocator::Contains(const void* pointer) const
{
    if (pointer == nullptr)
        return false;
    return BlockIndexOf(pointer) >= 0 || IsLiveOverflowAllocation(pointer);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* pointer) const
{
    if (!Contains(pointer))
        return 0;
    return static_cast<size_t>(ReadHeader(pointer).size);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (m_Blocks[i].liveAllocations.load() > 0)
        {
            int32_t used = m_Blocks[i].usedOffset.load();
            total += static_cast<size_t>(used < static_cast<int32_t>(m_BlockSize) ? used : static_cast<int32_t>(m_BlockSize));
        }
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return m_BlockSize * static_cast<size_t>(m_BlockCount.load());
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    uint32_t next = (m_FrameIndex.load() + 1) & 3;
    if (m_FrameAllocations[next].exchange(0) > 0)
        LogString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak",
            0, __FILE__, __LINE__, kLogModeWarning, 0, 0);
    m_FrameIndex.store(next);

    if (cleanup)
    {
        int count = m_BlockCount.load();
        for (int i = 0; i < count; ++i)
        {
            if (m_Blocks[i].liveAllocations.load() > 0)
            {
                if (!m_ReportedRemainingAllocations.exchange(true))
                    LogString("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                        0, __FILE__, __LINE__, kLogModeWarning, 0, 0);
                break;
            }
        }
    }
}
