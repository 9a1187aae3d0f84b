// NorvaEngine.CullingGroup: the engine group behind the script object's
// first field, and the engine's culling-group events handed to the script
// side through "SendEvents".
#include <cstring>

#include "Libraries/NorvaEngine/CullingGroupCalls.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/CullingGroupBindings.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/camera/culling/CullingGroup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace
{
// nativeHandle, the first field after the object header.
char* NativeHandleField(ScriptingObjectPtr self)
{
    return reinterpret_cast<char*>(self) + trx::kHeaderSize;
}

void CullingGroup_CUSTOM_Dispose(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    CullingGroup* group = nullptr;
    char* field = NativeHandleField(self);
    std::memcpy(&group, field, sizeof(group));
    if (group == nullptr)
        return;
    std::memset(field, 0, sizeof(group));
    // The finaliser's failure path comes here too; the group belongs to the
    // main thread, which frees it there.
    ReleaseOnMainThread(
        [](void* record) {
            auto* owned = static_cast<CullingGroup*>(record);
            FreeManagedGCHandle(owned->GetManagedHandle());
            NORVA_DELETE(owned, kMemCulling);
        },
        group);
}

void CullingGroup_CUSTOM_FinalizerFailure(ScriptingObjectPtr self)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
    CullingGroup_CUSTOM_Dispose(self);
}

void SendCullingGroupEventsToScripts(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().cullingGroupSendEvents;
    if (method == nullptr)
    {
        if (count > 0)
            ErrorString("Culling group events have no receiver: NorvaEngine.CullingGroup.SendEvents is missing.");
        return;
    }
    ManagedInvocation invocation(method);
    invocation.AddObject(GetManagedGCHandleTarget(group.GetManagedHandle()));
    invocation.AddAddress(events);
    invocation.AddInt(count);
    invocation.Invoke();
}
} // namespace

void InstallCullingGroupEventSink()
{
    SetCullingGroupEventSink(&SendCullingGroupEventsToScripts);
}

void RemoveCullingGroupEventSink()
{
    SetCullingGroupEventSink(nullptr);
}

InternalCallBindingTable GetCullingGroupBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CULLING_GROUP_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
