#include "Classes/Main/ManagedRuntimeHost.h"

#include "Platform/Trevix/Log.h"
#include "Platform/Trevix/Runtime.h"
#include "Runtime/Managed/ManagedRuntimeLog.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/FileUtilities.h"

namespace
{
// Engine threads may reach managed objects, so the collector must know them
// from their first instruction to their last.
void InitializeEngineThread(size_t blockSize)
{
    GetMemoryManager().ThreadInitialize(blockSize);
    if (trx::Domain* domain = trx::GetDomain())
        trx::AttachThread(domain);
}

void CleanupEngineThread()
{
    if (trx::ManagedThread* thread = trx::GetCurrentThread())
        trx::DetachThread(thread);
    GetMemoryManager().ThreadCleanup();
}

// A bundle without game data (a wrong or empty --bundle) would otherwise be
// reported as a missing managed metadata file, which sends the user looking
// in the wrong place.
bool HasGameData(const std::string& dataFolder)
{
    return FileExists(AppendPathName(dataFolder, "globalgamemanagers")) || FileExists(AppendPathName(dataFolder, "data.norva3d"));
}
}

bool StartManagedRuntime(const char* managedFolder, int argc, const char* const* argv)
{
    if (IsScriptingInitialized())
        return true;
    const std::string managed = managedFolder != nullptr ? managedFolder : "";
    if (!HasGameData(DeleteLastPathNameComponent(managed)))
    {
        PrintConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    // First, so that what the runtime reports while it starts (the metadata
    // check) reaches the engine's log.
    InstallManagedRuntimeLogSink();
    // Before any engine thread exists: the collector starts on the main thread.
    const bool started = InitializeScripting(managedFolder, managedFolder, argc, argv);
    if (IsScriptingInitialized())
        Thread::SetThreadMemoryFunctions(&InitializeEngineThread, &CleanupEngineThread);
    CreateManagedAttributeManager();
    return started;
}

void StopManagedRuntime()
{
    if (!IsScriptingInitialized())
        return;
    ReleaseManagedAttributeManager();
    Thread::SetThreadMemoryFunctions(nullptr, nullptr);
    ShutdownScripting();
    // The engine's log is gone after shutdown; late messages go to stderr.
    trx::SetLogSink(nullptr);
}
