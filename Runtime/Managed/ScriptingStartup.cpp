#include "Runtime/Managed/ScriptingStartup.h"

#include <string>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/MetadataFile.h"
#include "Platform/Trevix/Runtime.h"
#include "Runtime/Managed/CullingGroupBindings.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/RectTransformBindings.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/scripting/ScriptingSeam.h"

namespace
{
constexpr const char* kDomainName = "Trevix Root Domain";

trx::Domain* s_Domain = nullptr;

ScriptingMethodPtr FindMethodAnyParameters(ScriptingClassPtr klass, const char* name, int32_t parameterCount)
{
    return FindManagedMethodWithFlags(klass, name, parameterCount, 0);
}

ManagedRuntimeSeam s_RuntimeSeam;

void DisableScriptBeforeUnload(Object& object)
{
    if (object.Is<ManagedBehaviour>())
        static_cast<ManagedBehaviour&>(object).DisableBeforeUnload();
}

void InstallRuntimeSeams()
{
    // The heap walks keep what was installed until the liveness walk is the host's.
    s_RuntimeSeam = GetManagedRuntimeSeam();
    s_RuntimeSeam.getClassByName = &FindManagedClass;
    s_RuntimeSeam.findMethod = &FindMethodAnyParameters;
    s_RuntimeSeam.invoke = &InvokeWithManagedRuntime;
    s_RuntimeSeam.beforeUnload = &DisableScriptBeforeUnload;
    SetManagedRuntimeSeam(&s_RuntimeSeam);
    InstallManagedWrapperSeams();
    InstallManagedScriptSeam();
    InstallQueuedSendMessageSeam();
    InstallCullingGroupEventSink();
    InstallReapplyDrivenPropertiesHandler();
}

void RemoveRuntimeSeams()
{
    RemoveReapplyDrivenPropertiesHandler();
    RemoveCullingGroupEventSink();
    RemoveQueuedSendMessageSeam();
    RemoveManagedScriptSeam();
    RemoveManagedWrapperSeams();
    SetManagedRuntimeSeam(nullptr);
}

// Data stored by one build and read by another is only safe when both agree
// on the managed classes; the metadata file says which build wrote the data.
bool IsMetadataUsable(const std::string& dataFolder)
{
    const std::string path = dataFolder + "/Metadata/global-metadata.dat";
    switch (trx::GetMetadataCheckAtStart())
    {
    case trx::MetadataCheck::kMatch:
    case trx::MetadataCheck::kMismatch: // warned by the runtime
        return true;
    case trx::MetadataCheck::kMissing:
        ErrorString("The managed metadata file " + path + " is missing; the game's data can't be matched to its managed classes.");
        return false;
    case trx::MetadataCheck::kUnreadable:
        ErrorString("The managed metadata file " + path + " is damaged; the game's data can't be matched to its managed classes.");
        return false;
    }
    return false;
}
} // namespace

bool InitializeScripting(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    if (s_Domain != nullptr)
        return true;
    InstallRuntimeSeams();
    RegisterInternalCalls();
    trx::SetCommandLine(argc, argv);
    const std::string data = dataFolder != nullptr ? dataFolder : "";
    trx::SetConfigFolder(configFolder != nullptr ? configFolder : "");
    trx::SetDataFolder(data);
    trx::Domain* domain = trx::Initialize(kDomainName);
    if (domain == nullptr)
    {
        ErrorString("The managed runtime could not start.");
        return false;
    }
    s_Domain = domain;
    return IsMetadataUsable(data);
}

void ShutdownScripting()
{
    if (s_Domain == nullptr)
        return;
    SetStackTraceHook(nullptr);
    ReleaseIMGUIScriptStatics();
    // What finalisers hand back is freed on the main thread while the
    // collector still runs, and once more for the finalisers of the
    // runtime's own last collection.
    trx::CollectGarbage();
    trx::WaitForPendingFinalizers();
    RunQueuedNativeReleases();
    trx::Shutdown();
    RunQueuedNativeReleases();
    RemoveRuntimeSeams();
    s_Domain = nullptr;
}

bool IsScriptingInitialized()
{
    return s_Domain != nullptr;
}
