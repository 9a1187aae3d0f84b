/*
 * Keeps the process-wide registry of change-tracking systems and the list of hierarchies that hold
 * changes for them. Registration gives a system the lowest free bit and stores that bit under each
 * change kind it asked for; TransformHierarchy::Create copies some of those masks into new
 * hierarchies. Queueing and removal keep a hierarchy's changedListIndex equal to its slot in the
 * list, with -1 meaning not listed.
 */
#include "Runtime/core/transform/TransformChangeDispatch.h"

#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/transform/TransformHierarchy.h"

TransformChangeDispatch* TransformChangeDispatch::s_Instance = nullptr;
int32_t g_BuiltinTransformSystemIndex = -1;

TransformChangeDispatch::TransformChangeDispatch()
    : m_ChangedHierarchies(kMemDynamicArray), m_Interest{}, m_UsedSystems(0), m_BuiltinSystemMask(0)
{
    const uint32_t builtinKinds = (1u << kTransformChangePosition) | (1u << kTransformChangeRotation) | (1u << kTransformChangeScale);
    // No bit is taken yet, so the built-in system gets index 0 and mask 1.
    m_BuiltinSystemMask = 1u << RegisterSystem(builtinKinds);
}

void TransformChangeDispatch::Create()
{
    if (s_Instance != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(TransformChangeDispatch), 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_Instance = new (memory) TransformChangeDispatch();
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        if (s_Instance->m_BuiltinSystemMask == (1u << i))
            g_BuiltinTransformSystemIndex = i;
    }
}

void TransformChangeDispatch::Destroy()
{
    if (s_Instance == nullptr)
        return;
    // Hierarchies that outlive the dispatch must not point into a freed list.
    for (TransformHierarchy* h : s_Instance->m_ChangedHierarchies)
        h->changedListIndex = -1;
    s_Instance->~TransformChangeDispatch();
    FreeMemory(s_Instance, kMemDefault);
    s_Instance = nullptr;
    g_BuiltinTransformSystemIndex = -1;
}

int32_t TransformChangeDispatch::RegisterSystem(uint32_t kinds)
{
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((m_UsedSystems & bit) != 0)
            continue;
        m_UsedSystems |= bit;
        for (int kind = 0; kind < kTransformChangeKindCount; ++kind)
        {
            if ((kinds & (1u << kind)) != 0)
                m_Interest[kind] |= bit;
        }
        return i;
    }
    ErrorString("Only up to 32 subystems are supported in TransformChangeDispatch");
    return -1;
}

void TransformChangeDispatch::QueueChangedHierarchy(TransformHierarchy& h)
{
    if (h.changedListIndex != -1 || (h.combinedSystemChanged & ~m_BuiltinSystemMask) == 0)
        return;
    h.changedListIndex = static_cast<int32_t>(m_ChangedHierarchies.size());
    m_ChangedHierarchies.push_back(&h);
}

void TransformChangeDispatch::RemoveChangedHierarchy(TransformHierarchy& h)
{
    const int32_t index = h.changedListIndex;
    // Index and pointer must both match, so a hierarchy that is not in this list leaves it
    // untouched.
    if (index < 0 || size_t(index) >= m_ChangedHierarchies.size() || m_ChangedHierarchies[index] != &h)
        return;
    TransformHierarchy* last = m_ChangedHierarchies.back();
    // The last entry fills the gap, which avoids shifting but changes the order: removing A from
    // A, B, C leaves C, B.
    m_ChangedHierarchies[index] = last;
    last->changedListIndex = index;
    m_ChangedHierarchies.pop_back();
    // Comes last because h may itself be the last entry, whose index was just rewritten.
    h.changedListIndex = -1;
}
