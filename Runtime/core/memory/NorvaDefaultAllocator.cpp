#include "Runtime/core/memory/NorvaDefaultAllocator.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/LowLevelAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"

// Block layout: [gap of p bytes 0xAA, last 4 = p][u64 (size << 1) | (p > 0)][user]
namespace
{
const size_t kDefaultHeaderSize = sizeof(uint64_t);
const size_t kMinAlignment = 16;

size_t DefaultGapFor(uintptr_t systemAddress, size_t alignment)
{
    size_t misalignment = (systemAddress + kDefaultHeaderSize) % alignment;
    return misalignment == 0 ? 0 : alignment - misalignment;
}

uint64_t DefaultReadHeader(const void* user)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(user) - kDefaultHeaderSize, sizeof(header));
    return header;
}

size_t DefaultReadGap(const void* user)
{
    if ((DefaultReadHeader(user) & 1) == 0)
        return 0;
    uint32_t gap;
    memcpy(&gap, static_cast<const char*>(user) - kDefaultHeaderSize - sizeof(gap), sizeof(gap));
    return gap;
}

char* DefaultSystemBlockOf(void* user)
{
    return static_cast<char*>(user) - kDefaultHeaderSize - DefaultReadGap(user);
}

// Writes gap bytes and header into a system block; returns the user pointer.
void* DefaultFormatBlock(char* system, size_t gap, size_t size)
{
    if (gap > 0)
    {
        memset(system, 0xAA, gap);
        uint32_t gap32 = static_cast<uint32_t>(gap);
        memcpy(system + gap - sizeof(gap32), &gap32, sizeof(gap32));
    }
    uint64_t header = (static_cast<uint64_t>(size) << 1) | (gap > 0 ? 1 : 0);
    memcpy(system + gap, &header, sizeof(header));
    return system + gap + kDefaultHeaderSize;
}

bool SystemSizeFor(size_t size, size_t alignment, size_t* result)
{
    size_t extra = alignment - 1 + kDefaultHeaderSize;
    if (size > SIZE_MAX - extra)
        return false;
    *result = size + extra;
    return true;
}

template<class T>
T* NewTable(uint64_t& bookkeeping)
{
    T* table = static_cast<T*>(CallocMemory(1, sizeof(T)));
    if (table != nullptr)
        bookkeeping += sizeof(T);
    return table;
}

template<class T>
void FreeTable(T* table, uint64_t& bookkeeping)
{
    bookkeeping -= sizeof(T);
    free(table);
}
}

template<class LLAlloc>
NorvaDefaultAllocator<LLAlloc>::NorvaDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_Roots()
    , m_ExtraRoots(nullptr)
    , m_ExtraRootCapacity(0)
{
}

template<class LLAlloc>
NorvaDefaultAllocator<LLAlloc>::~NorvaDefaultAllocator()
{
    for (Root& root : m_Roots)
        FreeTables(root.table);
    for (size_t i = 0; i < m_ExtraRootCapacity; ++i)
        FreeTables(m_ExtraRoots[i].table);
    free(m_ExtraRoots);
}

template<class LLAlloc>
void NorvaDefaultAllocator<LLAlloc>::FreeTables(Level1* l1)
{
    if (l1 == nullptr)
        return;
    for (Level2* l2 : l1->entries)
    {
        if (l2 == nullptr)
            continue;
        for (Level3* l3 : l2->entries)
        {
            if (l3 == nullptr)
                continue;
            for (Level4* l4 : l3->entries)
                free(l4);
            free(l3);
        }
        free(l2);
    }
    free(l1);
}

template<class LLAlloc>
typename NorvaDefaultAllocator<LLAlloc>::Root* NorvaDefaultAllocator<LLAlloc>::FindRoot(uintptr_t address) const
{
    uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    Root* roots = const_cast<Root*>(m_Roots);
    if (high == 0)
        return &roots[0];
    for (int i = 1; i < kInlineRootCount; ++i)
        if (roots[i].table != nullptr && roots[i].highWord == high)
            return &roots[i];
    for (size_t i = 0; i < m_ExtraRootCapacity; ++i)
        if (m_ExtraRoots[i].table != nullptr && m_ExtraRoots[i].highWord == high)
            return &m_ExtraRoots[i];
    return nullptr;
}

template<class LLAlloc>
typename NorvaDefaultAllocator<LLAlloc>::Root* NorvaDefaultAllocator<LLAlloc>::FindOrClaimRoot(uintptr_t address)
{
    if (Root* root = FindRoot(address))
        return root;
    uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    Root* freeRoot = nullptr;
    for (int i = 1; i < kInlineRootCount && freeRoot == nullptr; ++i)
        if (m_Roots[i].table == nullptr)
            freeRoot = &m_Roots[i];
    for (size_t i = 0; i < m_ExtraRootCapacity && freeRoot == nullptr; ++i)
        if (m_ExtraRoots[i].table == nullptr)
            freeRoot = &m_ExtraRoots[i];
    if (freeRoot == nullptr)
    {
        // An unrecorded block could never be freed safely, so the root list
        // grows instead of giving up on address regions past the fifth.
        size_t capacity = m_ExtraRootCapacity == 0 ? 8 : m_ExtraRootCapacity * 2;
        Root* grown = static_cast<Root*>(CallocMemory(capacity, sizeof(Root)));
        if (grown == nullptr)
            return nullptr;
        if (m_ExtraRoots != nullptr)
            memcpy(grown, m_ExtraRoots, m_ExtraRootCapacity * sizeof(Root));
        free(m_ExtraRoots);
        m_BookKeepingMemoryUsage += (capacity - m_ExtraRootCapacity) * sizeof(Root);
        freeRoot = &grown[m_ExtraRootCapacity];
        m_ExtraRoots = grown;
        m_ExtraRootCapacity = capacity;
    }
    freeRoot->highWord = high;
    return freeRoot;
}

template<class LLAlloc>
bool NorvaDefaultAllocator<LLAlloc>::RecordBlock(const void* pointer)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    Root* root = FindOrClaimRoot(a);
    if (root == nullptr)
        return false;
    if (root->table == nullptr && (root->table = NewTable<Level1>(m_BookKeepingMemoryUsage)) == nullptr)
        return false;
    Level1* l1 = root->table;
    Level2*& l2 = l1->entries[(a >> 25) & 127];
    if (l2 == nullptr)
    {
        if ((l2 = NewTable<Level2>(m_BookKeepingMemoryUsage)) == nullptr)
            return false;
        l1->count++;
    }
    Level3*& l3 = l2->entries[(a >> 18) & 127];
    if (l3 == nullptr)
    {
        if ((l3 = NewTable<Level3>(m_BookKeepingMemoryUsage)) == nullptr)
            return false;
        l2->count++;
    }
    Level4*& l4 = l3->entries[(a >> 13) & 31];
    if (l4 == nullptr)
    {
        if ((l4 = NewTable<Level4>(m_BookKeepingMemoryUsage)) == nullptr)
            return false;
        l3->count++;
    }
    uint32_t& word = l4->bits[(a >> 9) & 15];
    uint32_t bit = 1u << ((a >> 4) & 31);
    if ((word & bit) == 0)
    {
        word |= bit;
        l4->count++;
    }
    return true;
}

template<class LLAlloc>
void NorvaDefaultAllocator<LLAlloc>::UnrecordBlock(const void* pointer)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    Root* root = FindRoot(a);
    if (root == nullptr || root->table == nullptr)
        return;
    Level1* l1 = root->table;
    Level2*& l2 = l1->entries[(a >> 25) & 127];
    if (l2 == nullptr)
        return;
    Level3*& l3 = l2->entries[(a >> 18) & 127];
    if (l3 == nullptr)
        return;
    Level4*& l4 = l3->entries[(a >> 13) & 31];
    if (l4 == nullptr)
        return;
    uint32_t& word = l4->bits[(a >> 9) & 15];
    uint32_t bit = 1u << ((a >> 4) & 31);
    if ((word & bit) == 0)
        return;
    word &= ~bit;
    if (--l4->count > 0)
        return;
    FreeTable(l4, m_BookKeepingMemoryUsage);
    l4 = nullptr;
    if (--l3->count > 0)
        return;
    FreeTable(l3, m_BookKeepingMemoryUsage);
    l3 = nullptr;
    if (--l2->count > 0)
        return;
    FreeTable(l2, m_BookKeepingMemoryUsage);
    l2 = nullptr;
    if (--l1->count > 0)
        return;
    FreeTable(l1, m_BookKeepingMemoryUsage);
    root->table = nullptr;
}

template<class LLAlloc>
bool NorvaDefaultAllocator<LLAlloc>::IsRecorded(const void* pointer) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    if (pointer == nullptr || (a & 15) != 0)
        return false;
    const Root* root = FindRoot(a);
    if (root == nullptr || root->table == nullptr)
        return false;
    const Level2* l2 = root->table->entries[(a >> 25) & 127];
    if (l2 == nullptr)
        return false;
    const Level3* l3 = l2->entries[(a >> 18) & 127];
    if (l3 == nullptr)
        return false;
    const Level4* l4 = l3->entries[(a >> 13) & 31];
    if (l4 == nullptr)
        return false;
    return (l4->bits[(a >> 9) & 15] & (1u << ((a >> 4) & 31))) != 0;
}

template<class LLAlloc>
void* NorvaDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    // Ownership is tracked per 16-byte granule, so no block may start between granules.
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    size_t systemSize;
    if (!SystemSizeFor(size, alignment, &systemSize))
        return nullptr;
    char* system = static_cast<char*>(LLAlloc::Malloc(systemSize));
    if (system == nullptr)
        return nullptr;
    void* user = DefaultFormatBlock(system, DefaultGapFor(reinterpret_cast<uintptr_t>(system), alignment), size);

    Mutex::AutoLock lock(m_Mutex);
    if (!RecordBlock(user))
    {
        // A block nobody can recognise later could only leak or be freed
        // wrongly; refuse it now instead.
        LLAlloc::Free(system);
        return nullptr;
    }
    RegisterAllocationData(size, kBlockOverhead);
    return user;
}

template<class LLAlloc>
void NorvaDefaultAllocator<LLAlloc>::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        RegisterDeallocationData(GetPtrSize(pointer), kBlockOverhead);
        UnrecordBlock(pointer);
    }
    LLAlloc::Free(DefaultSystemBlockOf(pointer));
}

template<class LLAlloc>
void* NorvaDefaultAllocator<LLAlloc>::Reallocate(void* pointer, size_t size, size_t alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    size_t systemSize;
    if (!SystemSizeFor(size, alignment, &systemSize))
        return nullptr;

    size_t oldSize = GetPtrSize(pointer);
    size_t oldGap = DefaultReadGap(pointer);
    size_t keptSize = oldSize < size ? oldSize : size;
    // The contents still sit behind the old gap until they are moved: a
    // shrinking realloc must not cut them off first.
    if (systemSize < oldGap + kDefaultHeaderSize + keptSize)
        systemSize = oldGap + kDefaultHeaderSize + keptSize;
    {
        Mutex::AutoLock lock(m_Mutex);
        UnrecordBlock(pointer);
    }
    char* system = static_cast<char*>(LLAlloc::Realloc(DefaultSystemBlockOf(pointer), systemSize));
    if (system == nullptr)
    {
        // The old block is still live: keep it known, or it could never be freed.
        Mutex::AutoLock lock(m_Mutex);
        RecordBlock(pointer);
        return nullptr;
    }
    size_t gap = DefaultGapFor(reinterpret_cast<uintptr_t>(system), alignment);
    if (gap != oldGap)
        memmove(system + gap + kDefaultHeaderSize, system + oldGap + kDefaultHeaderSize, keptSize);
    void* user = DefaultFormatBlock(system, gap, size);

    Mutex::AutoLock lock(m_Mutex);
    RegisterDeallocationData(oldSize, kBlockOverhead);
    if (!RecordBlock(user))
    {
        // The contents have moved already; handing them back beats losing
        // them, even though this block can no longer be recognised when freed.
        ErrorString("Memory allocator could not record a reallocated block; it will leak when freed.");
        return user;
    }
    RegisterAllocationData(size, kBlockOverhead);
    return user;
}

template<class LLAlloc>
bool NorvaDefaultAllocator<LLAlloc>::Contains(const void* pointer) const
{
    Mutex::AutoLock lock(m_Mutex);
    return IsRecorded(pointer);
}

template<class LLAlloc>
size_t NorvaDefaultAllocator<LLAlloc>::GetPtrSize(const void* pointer) const
{
    return static_cast<size_t>(DefaultReadHeader(pointer) >> 1);
}

template class NorvaDefaultAllocator<LowLevelAllocator>;
