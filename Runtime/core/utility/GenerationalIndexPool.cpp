/*
 * Hands out handles that join an index with a generation, so a handle kept after its index is
 * freed stops matching. An entry in use stores its own handle; a free one stores the next free
 * index beside its last generation, which threads the free list from m_FreeHead through the array.
 */
#include "Runtime/core/utility/GenerationalIndexPool.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

GenerationalIndexPool::GenerationalIndexPool(MemoryLabel label) : m_Entries(label), m_FreeHead(1)
{
    // Occupies entry 0 with a value other than 0, so IsValid(0) is false and 0 can signal failure.
    m_Entries.push_back(kIndexMask);
}

GenerationalIndexPool::~GenerationalIndexPool()
{
    m_Entries.clear_and_free();
    m_FreeHead = 0xFFFFFFFF;
}

uint32_t GenerationalIndexPool::Allocate()
{
    const uint32_t index = m_FreeHead;
    // After the last index the list wraps to entry 0, which is never handed out.
    if (index == 0 || index > kIndexMask)
    {
        ErrorString("GenerationalIndexPool: all 16777215 indices are in use");
        return 0;
    }
    // The list has reached an index never used before, so append its entry, linked to the
    // following index.
    if (index == m_Entries.size())
    {
        if (!m_Entries.push_back((index + 1) & kIndexMask))
            return 0;
    }
    const uint32_t entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    // The first use of an index gets generation 1, and 255 wraps to 0.
    const uint32_t generation = ((entry >> kGenerationShift) + 1) & 0xFF;
    const uint32_t handle = index | (generation << kGenerationShift);
    m_Entries[index] = handle;
    return handle;
}

void GenerationalIndexPool::Free(uint32_t handleOrIndex)
{
    const uint32_t index = handleOrIndex & kIndexMask;
    // An entry in use holds its own index; freeing anything else would corrupt the free list.
    if (index == 0 || index >= m_Entries.size() || (m_Entries[index] & kIndexMask) != index)
    {
        ErrorString(Format("GenerationalIndexPool: index %u is not in use", index));
        return;
    }
    // The generation stays in the entry so that the next Allocate can advance it.
    m_Entries[index] = m_FreeHead | (m_Entries[index] & ~kIndexMask);
    m_FreeHead = index;
}

void GenerationalIndexPool::FreeAll()
{
    // Each freed index becomes the head, so with 1 to 3 in use, 3 is handed out next.
    for (uint32_t index = 1; index < m_Entries.size(); ++index)
    {
        if ((m_Entries[index] & kIndexMask) == index)
        {
            m_Entries[index] = m_FreeHead | (m_Entries[index] & ~kIndexMask);
            m_FreeHead = index;
        }
    }
}

bool GenerationalIndexPool::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index < m_Entries.size() && m_Entries[index] == handle;
}
