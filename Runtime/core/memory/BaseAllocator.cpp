/*
 * Shared base of the allocators: hands each constructed one an identifier and keeps the byte and
 * allocation counters that derived classes update through the two Register methods.
 */
#include "Runtime/core/memory/BaseAllocator.h"

#include <atomic>

namespace
{
// Atomic, so allocators constructed on different threads draw different identifiers, starting at
// 1.
std::atomic<uint32_t> g_NextAllocatorIdentifier{1};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(g_NextAllocatorIdentifier.fetch_add(1))
    , m_NumAllocations(0)
    , m_TotalRequestedBytes(0)
    , m_TotalReservedBytes(0)
    , m_PeakRequestedBytes(0)
    , m_BookKeepingMemoryUsage(0)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* pointer)
{
    if (!Contains(pointer))
        return false;
    Deallocate(pointer);
    return true;
}

void BaseAllocator::RegisterAllocationData(size_t requestedSize, size_t overhead)
{
    m_TotalRequestedBytes += requestedSize;
    m_BookKeepingMemoryUsage += overhead;
    // For 100 bytes requested with 16 overhead, reserved grows by 116 but the peak sees just the
    // 100.
    m_TotalReservedBytes += requestedSize + overhead;
    m_NumAllocations++;
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
}

void BaseAllocator::RegisterDeallocationData(size_t requestedSize, size_t overhead)
{
    // Sizes must match those registered, since these unsigned totals would wrap below zero; the
    // peak stays.
    m_TotalRequestedBytes -= requestedSize;
    m_BookKeepingMemoryUsage -= overhead;
    m_TotalReservedBytes -= requestedSize + overhead;
    m_NumAllocations--;
}
