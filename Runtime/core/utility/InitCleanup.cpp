#include "Runtime/core/utility/InitCleanup.h"

#include <cstdio>
#include <cstdlib>

namespace
{
constinit InitCleanupTable g_InitCleanupTable;
}

InitCleanupTable& GetInitCleanupTable()
{
    return g_InitCleanupTable;
}

void InitCleanupTable::Add(InitCleanupCallback initialize, InitCleanupCallback cleanup, int order, void* owner)
{
    if (m_Count >= kMaxEntries)
    {
        // Static initialisers run before logging exists: write straight to stderr.
        fprintf(stderr, "   Fatal error: the init/cleanup table is full (%d entries); cannot register another start-up routine\n", kMaxEntries);
        fflush(stderr);
        _Exit(-1);
    }
    m_Entries[m_Count] = Entry{order, owner, initialize, cleanup, false};
    ++m_Count;
}

void InitCleanupTable::RunInitEntries()
{
    // Insertion sort: at most 400 entries, no allocation, and equal keys keep their registration order.
    for (int i = 1; i < m_Count; ++i)
    {
        const Entry entry = m_Entries[i];
        int j = i;
        for (; j > 0 && m_Entries[j - 1].order > entry.order; --j)
            m_Entries[j] = m_Entries[j - 1];
        m_Entries[j] = entry;
    }
    for (int i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize == nullptr || entry.done)
            continue;
        // Marked first so a routine that runs the table again does not run itself twice.
        entry.done = true;
        entry.initialize(entry.owner);
    }
}

void InitCleanupTable::RunCleanupEntries()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.owner);
    }
}

void AddInitCleanupEntry(InitCleanupCallback initialize, InitCleanupCallback cleanup, int order, void* owner)
{
    g_InitCleanupTable.Add(initialize, cleanup, order, owner);
}

void RunInitEntries()
{
    g_InitCleanupTable.RunInitEntries();
}

void RunCleanupEntries()
{
    g_InitCleanupTable.RunCleanupEntries();
}
