/*
 * Gives each allocation an anonymous mapping of its own, with the last page set aside as the
 * guard, the user block pushed up against it and a small Header just below the block. Addresses
 * come from an atomic counter that only grows, so a range is not handed out again after Deallocate
 * unmaps it. Deallocate, GetPtrSize and Contains first go through IsLiveUserPointer, which looks
 * for the marker in the header; Deallocate then works out the start and length of the mapping from
 * that header. The mutex covers just the statistics.
 */
#include "Runtime/core/memory/DebugAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"

namespace
{
const uint32_t kLiveMarker = 0xD09F00D;
const int kMaxMappingAttempts = 33;

uintptr_t DebugRoundUp(uintptr_t value, uintptr_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif
}

int DebugAllocator::GuardModeFromSwitchValue(const char* value)
{
    // Only the first character is examined, so "10" selects kGuardWrite just as "1" does.
    if (value != nullptr && value[0] == '0')
        return kGuardNone;
    if (value != nullptr && value[0] == '1')
        return kGuardWrite;
    return kGuardReadWrite;
}

DebugAllocator::DebugAllocator(const char* name, int guardMode)
    : BaseAllocator(name)
    , m_PageSize(static_cast<size_t>(getpagesize()))
    , m_Granularity(m_PageSize)
    , m_GuardMode(guardMode)
    , m_FirstAddress(0)
    , m_NextAddress(0)
{
    // Start just above where the system would place a fresh mapping; the
    // hint only ever grows from here.
    void* probe = mmap(nullptr, m_PageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_FirstAddress = reinterpret_cast<uintptr_t>(probe) + m_PageSize;
        munmap(probe, m_PageSize);
    }
    m_NextAddress.store(m_FirstAddress);
}

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    const size_t page = m_PageSize;
    // Capping both at a quarter of the range keeps the sum below from wrapping around.
    if (size > SIZE_MAX / 4 || alignment > SIZE_MAX / 4)
        return nullptr;
    // With 4096-byte pages, 100 bytes at alignment 16 need 100 + 16 + 8192 + 15 = 8323, rounded up
    // to 12288.
    const size_t length = DebugRoundUp(size + alignment + 2 * page + 15, page);
    // The header keeps the distances in 16 bits; larger alignments cannot be described.
    if (length - size > 0xFFFF)
        return nullptr;

    char* mapping = nullptr;
    for (int attempt = 0; attempt < kMaxMappingAttempts && mapping == nullptr; ++attempt)
    {
        // The counter moves on even when the mapping fails, so each retry gets a fresh address,
        // and the steps grow to get past occupied regions: for length 12288 and 4096-byte pages
        // they are 12288, 16384, 24576 and so on.
        size_t gap = DebugRoundUp(length + (page << attempt) - page, m_Granularity);
        uintptr_t wanted = m_NextAddress.fetch_add(gap);
        // Exactly at the hint or not at all: anywhere else could be an
        // address an earlier block already used.
        void* result = mmap(reinterpret_cast<void*>(wanted), length, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (result == MAP_FAILED)
            continue;
        if (reinterpret_cast<uintptr_t>(result) != wanted)
        {
            // Kernels without the no-replace flag take the address as a hint only.
            munmap(result, length);
            continue;
        }
        mapping = static_cast<char*>(result);
    }
    if (mapping == nullptr)
        return nullptr;

    char* guard = mapping + length - page;
    if (m_GuardMode == kGuardReadWrite)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_GuardMode == kGuardWrite)
    {
        mprotect(guard, page, PROT_READ);
    }

    // Rounding down keeps the alignment but can leave a few bytes before the guard. In the
    // 100-byte example the guard is at offset 8192, 8192 - 100 = 8092 becomes 8080, and 12 bytes
    // remain in between. The header fills the 16 bytes from 8064.
    uintptr_t user = (reinterpret_cast<uintptr_t>(guard) - size) & ~(uintptr_t(alignment) - 1);
    Header header{size, static_cast<uint16_t>(user - reinterpret_cast<uintptr_t>(mapping)), static_cast<uint16_t>(length - size), kLiveMarker};
    memcpy(reinterpret_cast<char*>(user) - sizeof(Header), &header, sizeof(Header));

    Mutex::AutoLock lock(m_Mutex);
    m_TotalRequestedBytes += size;
    m_BookKeepingMemoryUsage += length - size;
    m_TotalReservedBytes += length;
    m_NumAllocations++;
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
    return reinterpret_cast<void*>(user);
}

bool DebugAllocator::IsLiveUserPointer(const void* pointer) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    // Turns away most foreign pointers without a system call; the lower bound also keeps the
    // header address from falling below the first mapping.
    if (pointer == nullptr || address < m_FirstAddress + sizeof(Header) || address >= m_NextAddress.load())
        return false;
    // Freed blocks are unmapped; only read the header when its pages exist.
    uintptr_t firstPage = (address - sizeof(Header)) & ~(uintptr_t(m_PageSize) - 1);
    // The span from firstPage to the pointer is at most one page plus 15 bytes, so two entries are
    // enough.
    unsigned char residency[2];
    if (mincore(reinterpret_cast<void*>(firstPage), address - firstPage, residency) != 0)
        return false;
    Header header;
    memcpy(&header, static_cast<const char*>(pointer) - sizeof(Header), sizeof(Header));
    return header.marker == kLiveMarker;
}

void DebugAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    if (!IsLiveUserPointer(pointer))
    {
        ErrorString("DebugAllocator was asked to free memory it does not own; it is left alone.");
        return;
    }
    Header header;
    memcpy(&header, static_cast<char*>(pointer) - sizeof(Header), sizeof(Header));
    // Slack is everything in the mapping beyond the user bytes, so 100 + 12188 gives back 12288.
    size_t length = header.size + header.slack;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_TotalRequestedBytes -= header.size;
        m_BookKeepingMemoryUsage -= length - header.size;
        m_TotalReservedBytes -= length;
        m_NumAllocations--;
    }
    munmap(static_cast<char*>(pointer) - header.offsetToUser, length);
}

void* DebugAllocator::Reallocate(void* pointer, size_t size, size_t alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    // The block moves even when it shrinks. Allocating first leaves the old block intact on
    // failure.
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    size_t oldSize = GetPtrSize(pointer);
    memcpy(result, pointer, oldSize < size ? oldSize : size);
    Deallocate(pointer);
    return result;
}

bool DebugAllocator::Contains(const void* pointer) const
{
    return IsLiveUserPointer(pointer);
}

size_t DebugAllocator::GetPtrSize(const void* pointer) const
{
    if (!IsLiveUserPointer(pointer))
        return 0;
    Header header;
    memcpy(&header, static_cast<const char*>(pointer) - sizeof(Header), sizeof(Header));
    return header.size;
}
