#include "Runtime/core/scripting/ScriptingSeam.h"

#include "Platform/Trevix/Gc.h"
#include "Runtime/core/logging/LogAssert.h"

static_assert(kScriptingGCHandleNone == trx::kNoHandle, "the engine and the runtime agree on what no handle is");

namespace
{
void StandInSetWrapperNativeObject(ScriptingObjectPtr, Object*)
{
}

// A table is installed by address and not copied, so the host must keep it alive while it is in
// use. Every entry must be set, since entries are called untested.
const ScriptingHostSeam kStandInSeam = {&StandInSetWrapperNativeObject};
const ScriptingHostSeam* s_Seam = &kStandInSeam;
} // namespace

void SetScriptingHostSeam(const ScriptingHostSeam* seam)
{
    s_Seam = seam != nullptr ? seam : &kStandInSeam;
}

// A null wrapper is ignored, while a null object is passed on, because that is how a wrapper is
// detached.
void SetManagedWrapperNativeObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper != nullptr)
        s_Seam->setWrapperNativeObject(wrapper, object);
}

namespace
{
// Leaves the output untouched, so callers may read it only after a true result.
bool StandInGetScriptInfo(ScriptingClassPtr, ManagedScriptInfo&)
{
    return false;
}

ScriptingClassPtr StandInFindScriptClassByName(const char*)
{
    return nullptr;
}

ScriptingClassPtr StandInGetManagedClassOfNativeType(int32_t)
{
    return nullptr;
}

const ManagedScriptSeam kStandInScriptSeam = {&StandInGetScriptInfo, &StandInFindScriptClassByName, &StandInGetManagedClassOfNativeType};
const ManagedScriptSeam* s_ScriptSeam = &kStandInScriptSeam;
} // namespace

void SetManagedScriptSeam(const ManagedScriptSeam* seam)
{
    s_ScriptSeam = seam != nullptr ? seam : &kStandInScriptSeam;
}

bool GetManagedScriptInfo(ScriptingClassPtr klass, ManagedScriptInfo& out)
{
    // The null test comes first, so the host never receives a null class.
    return klass != nullptr && s_ScriptSeam->getScriptInfo(klass, out);
}

ScriptingClassPtr FindScriptClassByName(const char* name)
{
    return name != nullptr ? s_ScriptSeam->findScriptClassByName(name) : nullptr;
}

ScriptingClassPtr GetManagedClassOfNativeType(int32_t classID)
{
    return s_ScriptSeam->getManagedClassOfNativeType(classID);
}

namespace
{
void (*s_RaiseException)(ManagedExceptionKind, const char*) = nullptr;
}

// Null returns to logging the message as an error.
void SetManagedExceptionRaiser(void (*raise)(ManagedExceptionKind kind, const char* message))
{
    s_RaiseException = raise;
}

void RaiseManagedException(ManagedExceptionKind kind, const char* message)
{
    if (s_RaiseException != nullptr)
    {
        s_RaiseException(kind, message);
        // Reached only if the raiser returns; the message is then not logged as well.
        return;
    }
    ErrorString(message != nullptr ? message : "");
}

namespace
{
ScriptingClassPtr StandInGetClassByName(const char*, const char*, const char*)
{
    return nullptr;
}

ScriptingMethodPtr StandInFindMethod(ScriptingClassPtr, const char*, int32_t)
{
    return nullptr;
}

// Returns null without writing the exception, so a caller must clear its exception variable before
// the call.
ScriptingObjectPtr StandInInvoke(ManagedInvocation&, ScriptingExceptionPtr*)
{
    return nullptr;
}

void StandInReportLiveWrappers(ManagedHeapReport*, void*)
{
}

void StandInReportScriptReferences(Object&, ManagedHeapReport*, void*)
{
}

void StandInBeforeUnload(Object&)
{
}

const ManagedRuntimeSeam kStandInRuntimeSeam = {&StandInGetClassByName,     &StandInFindMethod,
                                                &StandInInvoke,             &StandInReportLiveWrappers,
                                                &StandInReportScriptReferences, &StandInBeforeUnload};
} // namespace

const ManagedRuntimeSeam* g_ManagedRuntimeSeam = &kStandInRuntimeSeam;

void SetManagedRuntimeSeam(const ManagedRuntimeSeam* seam)
{
    g_ManagedRuntimeSeam = seam != nullptr ? seam : &kStandInRuntimeSeam;
}

// All three names are required; a null one gives null without asking the host.
ScriptingClassPtr GetManagedClassByName(const char* assembly, const char* nameSpace, const char* className)
{
    if (assembly == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    return g_ManagedRuntimeSeam->getClassByName(assembly, nameSpace, className);
}

ScriptingMethodPtr FindManagedMethod(ScriptingClassPtr klass, const char* name, int32_t parameterCount)
{
    return klass != nullptr && name != nullptr ? g_ManagedRuntimeSeam->findMethod(klass, name, parameterCount) : nullptr;
}

void ReportLiveManagedWrappers(ManagedHeapReport* report, void* context)
{
    g_ManagedRuntimeSeam->reportLiveWrappers(report, context);
}

void ReportManagedScriptReferences(Object& behaviour, ManagedHeapReport* report, void* context)
{
    g_ManagedRuntimeSeam->reportScriptReferences(behaviour, report, context);
}

void CallManagedBeforeUnload(Object& behaviour)
{
    g_ManagedRuntimeSeam->beforeUnload(behaviour);
}
