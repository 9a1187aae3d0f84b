#pragma once
// The init/cleanup table: static initialisers register routines that create
// and destroy module state; start-up runs them in ascending order key and
// shutdown runs the cleanups in reverse table order.

#include <cstdint>

typedef void (*InitCleanupCallback)(void* owner);

// A table of at most kMaxEntries registrations. The process uses one global
// instance (the free functions below); it is constant-initialised so static
// initialisers of any translation unit may register into it.
class InitCleanupTable
{
public:
    static constexpr int kMaxEntries = 400;

    constexpr InitCleanupTable() : m_Entries(), m_Count(0) {}
    InitCleanupTable(const InitCleanupTable&) = delete;
    InitCleanupTable& operator=(const InitCleanupTable&) = delete;

    // A full table is a fatal start-up failure: one line on stderr, then exit status -1.
    void Add(InitCleanupCallback initialize, InitCleanupCallback cleanup, int order, void* owner);
    // Sorts by order key, then runs every initialise routine not run yet. The
    // count is read again after each call, so entries added meanwhile run too.
    void RunInitEntries();
    // From the last entry to the first.
    void RunCleanupEntries();

    int GetCount() const { return m_Count; }

private:
    struct Entry
    {
        int32_t order = 0;
        void* owner = nullptr;
        InitCleanupCallback initialize = nullptr;
        InitCleanupCallback cleanup = nullptr;
        bool done = false;
    };

    Entry m_Entries[kMaxEntries];
    int m_Count;
};

InitCleanupTable& GetInitCleanupTable();

void AddInitCleanupEntry(InitCleanupCallback initialize, InitCleanupCallback cleanup, int order, void* owner);
void RunInitEntries();
void RunCleanupEntries();

// Static-object form used by every module's static initialisers.
struct InitCleanupRegistration
{
    InitCleanupRegistration(InitCleanupCallback initialize, InitCleanupCallback cleanup, int order = 0, void* owner = nullptr)
    {
        AddInitCleanupEntry(initialize, cleanup, order, owner);
    }
};
