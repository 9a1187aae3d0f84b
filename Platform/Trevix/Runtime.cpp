#include "Platform/Trevix/Runtime.h"

#include <mutex>
#include <vector>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/MetadataFile.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
namespace
{
struct RuntimeState
{
    std::mutex lock;
    std::vector<std::string> commandLine;
    std::string configFolder;
    std::string dataFolder;
    Domain* domain = nullptr;
    MetadataCheck metadataCheck = MetadataCheck::kMissing;
};

RuntimeState& GetState()
{
    static RuntimeState* state = new RuntimeState();
    return *state;
}

thread_local ManagedThread* t_CurrentThread = nullptr;

// A thread that ends while attached would leave the collector a record of a
// thread that no longer exists (and signal it at the next collection), so
// the attachment ends with the thread at the latest.
struct DetachAtThreadExit
{
    ~DetachAtThreadExit()
    {
        if (t_CurrentThread != nullptr)
            DetachThread(t_CurrentThread);
    }
};
thread_local DetachAtThreadExit t_DetachAtExit;
} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    RuntimeState& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.commandLine.clear();
    for (int i = 0; i < argc && argv != nullptr; ++i)
        state.commandLine.emplace_back(argv[i] ? argv[i] : "");
}

int GetCommandLineCount()
{
    return int(GetState().commandLine.size());
}

const std::string& GetCommandLineArgument(int index)
{
    static const std::string empty;
    RuntimeState& state = GetState();
    if (index < 0 || size_t(index) >= state.commandLine.size())
        return empty;
    return state.commandLine[size_t(index)];
}

void SetConfigFolder(const std::string& folder)
{
    GetState().configFolder = folder;
}

void SetDataFolder(const std::string& folder)
{
    GetState().dataFolder = folder;
}

const std::string& GetDataFolder()
{
    return GetState().dataFolder;
}

Domain* Initialize(const char* domainName)
{
    RuntimeState& state = GetState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.domain != nullptr)
            return state.domain;
        InitializeCollector();
        EnsureMetadataSealed();
        PrepareExceptionSupport();
        state.domain = new Domain();
        state.domain->name = domainName ? domainName : "";
    }
    // Said once, so a log shows which data the managed classes were checked
    // against; a mismatch warns by itself, a missing file is normal.
    state.metadataCheck = state.dataFolder.empty() ? MetadataCheck::kMissing : CheckMetadataFile(state.dataFolder);
    if (state.metadataCheck == MetadataCheck::kMatch)
        TRX_LOG_INFO("The managed metadata file " + state.dataFolder + "/Metadata/global-metadata.dat matches this build.");
    AttachThread(state.domain);
    return state.domain;
}

MetadataCheck GetMetadataCheckAtStart()
{
    return GetState().metadataCheck;
}

void Shutdown()
{
    // Objects nothing refers to any more give back what their finalisers
    // hold (native operations, coroutine records) before the engine ends.
    CollectGarbage();
    WaitForPendingFinalizers();
    ShutdownCollector();
}

Domain* GetDomain()
{
    return GetState().domain;
}

ManagedThread* GetCurrentThread()
{
    return t_CurrentThread;
}

ManagedThread* AttachThread(Domain* domain)
{
    if (t_CurrentThread != nullptr)
        return t_CurrentThread;
    if (domain == nullptr || !IsCollectorInitialized())
    {
        TRX_LOG_ERROR("Can't attach a thread to the managed runtime before it is initialised.");
        return nullptr;
    }
    const bool wasRegistered = IsCurrentThreadAttached();
    if (!AttachCurrentThread())
        return nullptr;
    ManagedThread* thread = new ManagedThread();
    thread->domain = domain;
    thread->ownsCollectorRegistration = !wasRegistered;
    t_CurrentThread = thread;
    (void)&t_DetachAtExit; // constructs the thread's exit guard
    return thread;
}

void DetachThread(ManagedThread* thread)
{
    if (thread == nullptr)
        return;
    if (thread != t_CurrentThread)
    {
        TRX_LOG_ERROR("A thread can only detach itself from the managed runtime.");
        return;
    }
    t_CurrentThread = nullptr;
    if (thread->ownsCollectorRegistration)
        DetachCurrentThread();
    delete thread;
}
} // namespace trx
