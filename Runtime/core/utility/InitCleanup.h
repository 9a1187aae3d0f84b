#pragma once
// The init/cleanup table: static initialisers register routines that create
// and destroy module state; start-up runs them in ascending order key and
// shutdown runs the cleanups in reverse table order.

typedef void (*InitCleanupCallback)(void* owner);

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
