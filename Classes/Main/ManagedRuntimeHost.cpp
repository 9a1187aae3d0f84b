#include "Classes/Main/ManagedRuntimeHost.h"

#include <string>

#include "Platform/Trevix/Log.h"
#include "Platform/Trevix/Runtime.h"
#include "Runtime/Managed/ManagedImages.h"
#include "Runtime/Managed/ManagedRuntimeLog.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"

namespace
{
constexpr const char* kDomainName = "Trevix Root Domain";

trx::Domain* s_Domain = nullptr;

// Engine threads may reach managed objects, so the collector must know them
// from their first instruction to their last.
void InitializeEngineThread(size_t blockSize)
{
    GetMemoryManager().ThreadInitialize(blockSize);
    if (s_Domain != nullptr)
        trx::AttachThread(s_Domain);
}

void CleanupEngineThread()
{
    if (trx::ManagedThread* thread = trx::GetCurrentThread())
        trx::DetachThread(thread);
    GetMemoryManager().ThreadCleanup();
}
}

bool StartManagedRuntime(const char* managedFolder, int argc, const char* const* argv)
{
    if (s_Domain != nullptr)
        return true;
    // First, so that what the runtime reports while it starts (the metadata
    // check) reaches the engine's log.
    InstallManagedRuntimeLogSink();
    AddLinkedManagedImages();
    const std::string folder = managedFolder != nullptr ? managedFolder : "";
    trx::SetCommandLine(argc, argv);
    trx::SetConfigFolder(folder);
    trx::SetDataFolder(folder);
    // Before any engine thread exists: the collector starts on the main thread.
    s_Domain = trx::Initialize(kDomainName);
    if (s_Domain == nullptr)
        return false;
    Thread::SetThreadMemoryFunctions(&InitializeEngineThread, &CleanupEngineThread);
    return true;
}

void StopManagedRuntime()
{
    if (s_Domain == nullptr)
        return;
    Thread::SetThreadMemoryFunctions(nullptr, nullptr);
    trx::Shutdown();
    s_Domain = nullptr;
    // The engine's log is gone after shutdown; late messages go to stderr.
    trx::SetLogSink(nullptr);
}
