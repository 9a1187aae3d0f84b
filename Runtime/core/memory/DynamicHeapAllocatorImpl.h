/*
 * Serves a request from a TLSF pool when one fits and otherwise from a system block of its own.
 * Allocate rounds the size, picks the small or large pool list by the result, and falls back to
 * AllocateDirect when AllocateFromPools returns null. Frees and queries get only an address, so
 * they look it up with FindPool and then FindDirect. The lists and the statistics share one mutex,
 * which OptionalLock takes or skips; the private helpers take no lock and rely on their caller for
 * it. A pool goes back to the system when its last live block is freed.
 */
#pragma once
// Template body of DynamicHeapAllocator. Included by DynamicHeapAllocator.cpp,
// which instantiates it over the system allocator; tests include it to run
// the heap over a low-level allocator that can be made to fail.

#include "Runtime/core/memory/DynamicHeapAllocator.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "Platform/TLSF/Tlsf.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"

// Direct blocks use the same layout as the default heap:
// [gap of p bytes 0xAA, last 4 = p][u64 (size << 1) | (p > 0)][user]
namespace
{
const size_t kHeaderSize = sizeof(uint64_t);
const int kLargeAllocationAttempts = 5;

// Finds the padding needed in front of the header so that the address after the header is aligned.
// For system address 0x1010 and alignment 64, (16 + 8) % 64 = 24 gives a gap of 40, which puts the
// user pointer at 0x1040.
size_t GapFor(uintptr_t systemAddress, size_t alignment)
{
    size_t misalignment = (systemAddress + kHeaderSize) % alignment;
    return misalignment == 0 ? 0 : alignment - misalignment;
}

void* FormatBlock(char* system, size_t gap, size_t size)
{
    // A nonzero gap has to be at least 4 bytes, because its own length is stored in its last 4.
    if (gap > 0)
    {
        memset(system, 0xAA, gap);
        uint32_t gap32 = static_cast<uint32_t>(gap);
        memcpy(system + gap - sizeof(gap32), &gap32, sizeof(gap32));
    }
    // Size 100 is stored as 201 behind a gap and as 200 without one.
    uint64_t header = (static_cast<uint64_t>(size) << 1) | (gap > 0 ? 1 : 0);
    memcpy(system + gap, &header, sizeof(header));
    return system + gap + kHeaderSize;
}

size_t RoundUp(size_t value, size_t multiple)
{
    // Also works for multiples that are not powers of two. The caller must rule out overflow of
    // the sum beforehand.
    return (value + multiple - 1) / multiple * multiple;
}

unsigned FloorLog2(size_t value)
{
    unsigned result = 0;
    // 5008 gives 12; both 0 and 1 give 0.
    while (value >>= 1)
        ++result;
    return result;
}

void PrintPlain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintPlain(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleAtLevel(kConsoleLevelPlain, format, arguments);
    va_end(arguments);
}

// The pool record sits at the start of the pool memory; TLSF gets the rest.
const size_t kPoolRecordRoom = 64;
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useMutex, const char* name)
    : BaseAllocator(name)
    , m_SplitSize(splitSize)
    , m_UseMutex(useMutex)
    , m_PoolSize(poolSize)
    , m_DirectBlocks(nullptr)
{
    InitList(m_SmallPools);
    InitList(m_LargePools);
}

// Releases everything, including blocks still in use, whose pointers are invalid from then on. The
// lock is taken here whatever m_UseMutex says.
template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        while (!IsEmpty(*list))
        {
            PoolRecord* pool = list->head.next;
            // The record lives inside the memory that DestroyPool frees, so it has to leave the
            // list first.
            Unlink(pool);
            DestroyPool(pool);
        }
    }
    while (m_DirectBlocks != nullptr)
    {
        DirectBlock* block = m_DirectBlocks;
        m_DirectBlocks = block->next;
        LLAlloc::Free(block->systemBlock);
        LLAlloc::Free(block);
    }
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::InitList(PoolList& list)
{
    list.head.next = &list.head;
    list.head.previous = &list.head;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolRecord* pool)
{
    pool->previous->next = pool->next;
    pool->next->previous = pool->previous;
    // Linking the record to itself puts it back in the state CreatePool returns, so a repeated
    // Unlink would change nothing.
    pool->next = pool->previous = pool;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(PoolList& list, PoolRecord* pool)
{
    pool->next = list.head.next;
    pool->previous = &list.head;
    list.head.next->previous = pool;
    list.head.next = pool;
}

// Rounds up to the alignment first, then to 1/32 of the largest power of two not above that value.
// For 5000 at alignment 16 the first step gives 5008; FloorLog2 is 12, so the granularity is 1 <<
// 7 = 128 and the result 5120. Both steps test for overflow before they add.
template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::RoundedRequestSize(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (size > SIZE_MAX - (alignment - 1))
        return 0;
    size_t rounded = RoundUp(size, alignment);
    // Below 32 the unsigned shift FloorLog2 - 5 would wrap around, so small sizes skip this step.
    if (rounded > 32)
    {
        // Round to the size class TLSF would search anyway, so a freed block
        // fits the next request of the same class.
        size_t granularity = size_t(1) << (FloorLog2(rounded) - 5);
        if (rounded > SIZE_MAX - (granularity - 1))
            return 0;
        rounded = RoundUp(rounded, granularity);
    }
    return rounded;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::UpdatePeak()
{
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
}

// The returned pool is on no list yet; the caller has to link it. On failure nothing is kept or
// counted. The size includes the room for the record, so TLSF manages 64 bytes less.
template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolRecord* DynamicHeapAllocator<LLAlloc>::CreatePool(size_t size)
{
    if (size <= kPoolRecordRoom + Tlsf::Overhead())
        return nullptr;
    char* memory = static_cast<char*>(LLAlloc::Malloc(size));
    if (memory == nullptr)
        return nullptr;
    Tlsf* heap = Tlsf::Create(memory + kPoolRecordRoom, size - kPoolRecordRoom);
    if (heap == nullptr)
    {
        LLAlloc::Free(memory);
        return nullptr;
    }
    static_assert(sizeof(PoolRecord) <= kPoolRecordRoom, "pool record outgrew its room");
    PoolRecord* pool = new (memory) PoolRecord{nullptr, nullptr, heap, memory, size, 0};
    pool->next = pool->previous = pool;
    m_TotalReservedBytes += size;
    return pool;
}

// The pool must be unlinked already. Its record is part of the memory freed in the last step, so
// no field may be read after that.
template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::DestroyPool(PoolRecord* pool)
{
    m_TotalReservedBytes -= pool->size;
    pool->heap->Destroy();
    LLAlloc::Free(pool->memory);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPools(PoolList& list, size_t size, size_t rounded, size_t alignment)
{
    // The front pool is the one most recently created or found by the scan below, so it gets the
    // first try.
    if (size < m_PoolSize && !IsEmpty(list))
    {
        PoolRecord* first = list.head.next;
        if (void* result = first->heap->AllocateAligned(rounded, alignment))
        {
            first->liveBlocks++;
            return result;
        }
    }
    // From a quarter of the pool size up, no other pool is searched or created, and null sends
    // Allocate to a direct block. With 1 MiB pools that starts at 256 KiB.
    if (size >= m_PoolSize / 4)
        return nullptr;

    // Runs from the back, reaching the front pool last. A hit moves its pool to the front, and the
    // immediate return means the loop never steps on from a relinked record.
    for (PoolRecord* pool = list.head.previous; pool != &list.head; pool = pool->previous)
    {
        if (void* result = pool->heap->AllocateAligned(rounded, alignment))
        {
            pool->liveBlocks++;
            Unlink(pool);
            PushFront(list, pool);
            return result;
        }
    }
    if (2 * size >= m_PoolSize)
        return nullptr;

    size_t poolSize = m_PoolSize;
    PoolRecord* pool = CreatePool(poolSize);
    // When a pool cannot be created, smaller ones are tried as long as they stay larger than twice
    // the request. For 1 MiB pools and a 100 KiB request the attempts are 1024, 512 and 256 KiB;
    // 128 KiB would not exceed 200.
    while (pool == nullptr && poolSize / 2 > 2 * size)
    {
        poolSize /= 2;
        pool = CreatePool(poolSize);
    }
    if (pool == nullptr)
        return nullptr;
    PushFront(list, pool);
    void* result = pool->heap->AllocateAligned(rounded, alignment);
    if (result != nullptr)
        pool->liveBlocks++;
    return result;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateDirect(size_t size, size_t alignment)
{
    // Covers the worst case, a gap of alignment - 1 plus the header: 15 + 8 = 23 bytes at
    // alignment 16.
    size_t extra = alignment - 1 + kHeaderSize;
    if (size > SIZE_MAX - extra)
        return nullptr;
    size_t systemSize = size + extra;
    // The record is obtained before the block, so once the block exists nothing else can fail; it
    // is given back if the block cannot be had.
    DirectBlock* record = static_cast<DirectBlock*>(LLAlloc::Malloc(sizeof(DirectBlock)));
    if (record == nullptr)
        return nullptr;

    char* system = nullptr;
    for (int attempt = 1; attempt <= kLargeAllocationAttempts; ++attempt)
    {
        system = static_cast<char*>(LLAlloc::Malloc(systemSize));
        if (system != nullptr)
            break;
        if (attempt == kLargeAllocationAttempts)
        {
            PrintPlain("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                static_cast<unsigned long long>(size));
            LLAlloc::Free(record);
            return nullptr;
        }
        // Other threads may be releasing memory; give them a moment.
        PrintPlain("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
            attempt, static_cast<unsigned long long>(size));
        // The argument grows from 0.05 to 0.2 over four pauses; the fifth failure has already
        // returned above.
        Thread::Sleep(attempt * 0.05);
    }

    void* user = FormatBlock(system, GapFor(reinterpret_cast<uintptr_t>(system), alignment), size);
    *record = DirectBlock{m_DirectBlocks, system, user, systemSize, size};
    m_DirectBlocks = record;
    // Reserved bytes count the user size alone, while header and alignment room go to bookkeeping.
    // DeallocateLocked subtracts the same three amounts, so both places must change together.
    m_TotalReservedBytes += size;
    m_BookKeepingMemoryUsage += systemSize - size;
    m_TotalRequestedBytes += size;
    return user;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    OptionalLock lock(m_Mutex, m_UseMutex);
    if (alignment < Tlsf::kMinAlignment)
        alignment = Tlsf::kMinAlignment;
    size_t rounded = RoundedRequestSize(size, alignment);
    if (rounded == 0)
    {
        LogString("Size overflow in allocator.", 0, __FILE__, __LINE__, kLogModeFatalError, 0, 0);
        return nullptr;
    }

    // The rounded size chooses the list, whereas the limits inside AllocateFromPools compare the
    // caller's own size.
    PoolList& list = rounded < m_SplitSize ? m_SmallPools : m_LargePools;
    void* result = AllocateFromPools(list, size, rounded, alignment);
    if (result != nullptr)
    {
        // Counts the size TLSF reports instead of the requested one, because DeallocateLocked asks
        // the heap again and has to subtract the same figure.
        m_TotalRequestedBytes += FindPool(result)->heap->BlockSize(result);
    }
    else
    {
        // AllocateDirect adds its own bytes to the statistics; the peak and the allocation count
        // are left to the shared lines below.
        result = AllocateDirect(size, alignment);
        if (result == nullptr)
            return nullptr;
    }
    UpdatePeak();
    m_NumAllocations++;
    return result;
}

// Walks both lists, so the cost grows with the number of pools. A match only means that the
// address lies within the pool's memory, record included; callers use BlockSize to learn whether
// it is a live block, with 0 meaning it is not.
template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolRecord* DynamicHeapAllocator<LLAlloc>::FindPool(const void* pointer) const
{
    const char* address = static_cast<const char*>(pointer);
    for (const PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (PoolRecord* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            if (address >= pool->memory && address < pool->memory + pool->size)
                return pool;
        }
    }
    return nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::DirectBlock* DynamicHeapAllocator<LLAlloc>::FindDirect(const void* pointer, DirectBlock** previous) const
{
    DirectBlock* before = nullptr;
    for (DirectBlock* block = m_DirectBlocks; block != nullptr; before = block, block = block->next)
    {
        // Only the exact pointer that was handed out matches, not an address inside the block.
        if (block->user == pointer)
        {
            // Written only on a hit, and null for the first block, which tells the caller to move
            // the list head instead.
            if (previous != nullptr)
                *previous = before;
            return block;
        }
    }
    return nullptr;
}

// The caller holds the lock if one is needed. False means the pointer is no live block of this
// heap, and the statistics are then unchanged.
template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::DeallocateLocked(void* pointer)
{
    if (PoolRecord* pool = FindPool(pointer))
    {
        // Read before Free, since a freed block no longer reports its size.
        size_t blockSize = pool->heap->BlockSize(pointer);
        // A pointer inside a pool that is not a live block (freed twice, or an
        // interior address) must not touch the statistics or the pool.
        if (blockSize == 0 || !pool->heap->Free(pointer))
            return false;
        m_TotalRequestedBytes -= blockSize;
        m_NumAllocations--;
        if (--pool->liveBlocks == 0)
        {
            Unlink(pool);
            DestroyPool(pool);
        }
        return true;
    }
    DirectBlock* previous = nullptr;
    if (DirectBlock* block = FindDirect(pointer, &previous))
    {
        if (previous != nullptr)
            previous->next = block->next;
        else
            m_DirectBlocks = block->next;
        m_TotalReservedBytes -= block->size;
        m_BookKeepingMemoryUsage -= block->systemSize - block->size;
        m_TotalRequestedBytes -= block->size;
        m_NumAllocations--;
        LLAlloc::Free(block->systemBlock);
        LLAlloc::Free(block);
        return true;
    }
    return false;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* pointer)
{
    // Null counts as handled, so a caller does not take it for a foreign pointer.
    if (pointer == nullptr)
        return true;
    OptionalLock lock(m_Mutex, m_UseMutex);
    return DeallocateLocked(pointer);
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* pointer)
{
    // The result is dropped, so a pointer this heap does not own is ignored without a message.
    TryDeallocate(pointer);
}

// Tries to resize inside the pool first and otherwise allocates, copies and frees. Direct blocks
// go the second way even when shrinking. A pointer this heap does not know yields null.
template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* pointer, size_t size, size_t alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(pointer);
        return nullptr;
    }
    if (alignment < Tlsf::kMinAlignment)
        alignment = Tlsf::kMinAlignment;
    size_t oldSize = 0;
    {
        // This scope ends before the calls to Allocate and Deallocate below, which take the lock
        // themselves.
        OptionalLock lock(m_Mutex, m_UseMutex);
        if (PoolRecord* pool = FindPool(pointer))
        {
            oldSize = pool->heap->BlockSize(pointer);
            if (oldSize == 0)
                return nullptr;
            if (size <= SIZE_MAX - (alignment - 1))
            {
                if (void* result = pool->heap->Reallocate(pointer, RoundUp(size, alignment), alignment))
                {
                    // It is still one block in the same pool, so liveBlocks and m_NumAllocations
                    // stay as they are. The peak is updated after the old size is subtracted, or
                    // it would count both sizes.
                    m_TotalRequestedBytes += pool->heap->BlockSize(result);
                    m_TotalRequestedBytes -= oldSize;
                    UpdatePeak();
                    return result;
                }
            }
        }
        else if (DirectBlock* block = FindDirect(pointer, nullptr))
        {
            oldSize = block->size;
        }
        else
        {
            return nullptr;
        }
    }
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    // The lock is not held here, so the caller must keep other threads from freeing or resizing
    // the old block during the copy.
    memcpy(result, pointer, oldSize < size ? oldSize : size);
    Deallocate(pointer);
    return result;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::NeedsLockForQuery() const
{
    // With m_UseMutex off, queries on the main thread skip the lock and those from other threads
    // take it.
    return m_UseMutex || !Thread::CurrentThreadIsMainThread();
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* pointer) const
{
    if (pointer == nullptr)
        return false;
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    // An address in a freed block or in the pool record lies in the pool too, but is not
    // contained.
    if (PoolRecord* pool = FindPool(pointer))
        return pool->heap->BlockSize(pointer) != 0;
    return FindDirect(pointer, nullptr) != nullptr;
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* pointer) const
{
    if (pointer == nullptr)
        return 0;
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    // Pool blocks report TLSF's block size, which follows the rounded request; direct blocks
    // report the exact size asked for.
    if (PoolRecord* pool = FindPool(pointer))
        return pool->heap->BlockSize(pointer);
    if (DirectBlock* block = FindDirect(pointer, nullptr))
        return block->size;
    return 0;
}

// Examines the pools only, not the direct blocks.
template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    OptionalLock lock(m_Mutex, m_UseMutex);
    bool ok = true;
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (PoolRecord* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            // The call stands left of && so that each pool is checked even after an earlier one
            // failed.
            ok = pool->heap->CheckIntegrity() && ok;
            int used = 0;
            pool->heap->WalkPool([](void*, size_t, bool inUse, void* user) { *static_cast<int*>(user) += inUse ? 1 : 0; }, &used);
            // liveBlocks decides when a pool is destroyed, so it has to match the blocks TLSF
            // marks as in use.
            ok = ok && used == pool->liveBlocks;
        }
    }
    return ok;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    int count = 0;
    for (const PoolList* list : {&m_SmallPools, &m_LargePools})
        for (PoolRecord* pool = list->head.next; pool != &list->head; pool = pool->next)
            ++count;
    return count;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetDirectBlockCount() const
{
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    int count = 0;
    for (DirectBlock* block = m_DirectBlocks; block != nullptr; block = block->next)
        ++count;
    return count;
}
