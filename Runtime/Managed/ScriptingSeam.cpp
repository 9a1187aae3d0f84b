#include "Runtime/Managed/ScriptingSeam.h"

#include <atomic>

#include "Runtime/core/logging/LogAssert.h"

namespace
{
std::atomic<uint64_t> s_NextStandInHandle{1};

ScriptingGCHandle StandInNewGCHandle(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return kScriptingGCHandleNone;
    return s_NextStandInHandle.fetch_add(1, std::memory_order_relaxed);
}

void StandInFreeGCHandle(ScriptingGCHandle)
{
}

void StandInSetWrapperNativeObject(ScriptingObjectPtr, Object*)
{
}

const ScriptingHostSeam kStandInSeam = {&StandInNewGCHandle, &StandInFreeGCHandle, &StandInSetWrapperNativeObject};
const ScriptingHostSeam* s_Seam = &kStandInSeam;
} // namespace

void SetScriptingHostSeam(const ScriptingHostSeam* seam)
{
    s_Seam = seam != nullptr ? seam : &kStandInSeam;
}

ScriptingGCHandle NewManagedGCHandle(ScriptingObjectPtr object)
{
    return s_Seam->newGCHandle(object);
}

void FreeManagedGCHandle(ScriptingGCHandle handle)
{
    if (handle == kScriptingGCHandleNone)
        return;
    s_Seam->freeGCHandle(handle);
}

void SetManagedWrapperNativeObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper != nullptr)
        s_Seam->setWrapperNativeObject(wrapper, object);
}

namespace
{
bool StandInGetScriptInfo(ScriptingClassPtr, ManagedScriptInfo&)
{
    return false;
}

bool StandInIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && klass == base;
}

ScriptingClassPtr StandInFindScriptClassByName(const char*)
{
    return nullptr;
}

ScriptingClassPtr StandInGetManagedClassOfNativeType(int32_t)
{
    return nullptr;
}

ScriptingClassPtr StandInGetObjectClass(ScriptingObjectPtr)
{
    return nullptr;
}

const char* StandInClassText(ScriptingClassPtr)
{
    return "";
}

const ManagedScriptSeam kStandInScriptSeam = {&StandInGetScriptInfo, &StandInIsSubclassOf, &StandInFindScriptClassByName,
                                              &StandInGetManagedClassOfNativeType, &StandInGetObjectClass, &StandInClassText, &StandInClassText};
const ManagedScriptSeam* s_ScriptSeam = &kStandInScriptSeam;
} // namespace

void SetManagedScriptSeam(const ManagedScriptSeam* seam)
{
    s_ScriptSeam = seam != nullptr ? seam : &kStandInScriptSeam;
}

bool GetManagedScriptInfo(ScriptingClassPtr klass, ManagedScriptInfo& out)
{
    return klass != nullptr && s_ScriptSeam->getScriptInfo(klass, out);
}

bool IsManagedSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && s_ScriptSeam->isSubclassOf(klass, base);
}

ScriptingClassPtr FindScriptClassByName(const char* name)
{
    return name != nullptr ? s_ScriptSeam->findScriptClassByName(name) : nullptr;
}

ScriptingClassPtr GetManagedClassOfNativeType(int32_t classID)
{
    return s_ScriptSeam->getManagedClassOfNativeType(classID);
}

ScriptingClassPtr GetManagedObjectClass(ScriptingObjectPtr object)
{
    return object != nullptr ? s_ScriptSeam->getObjectClass(object) : nullptr;
}

const char* GetManagedClassNamespace(ScriptingClassPtr klass)
{
    const char* text = klass != nullptr ? s_ScriptSeam->getClassNamespace(klass) : nullptr;
    return text != nullptr ? text : "";
}

const char* GetManagedClassName(ScriptingClassPtr klass)
{
    const char* text = klass != nullptr ? s_ScriptSeam->getClassName(klass) : nullptr;
    return text != nullptr ? text : "";
}

namespace
{
void (*s_RaiseException)(ManagedExceptionKind, const char*) = nullptr;
}

void SetManagedExceptionRaiser(void (*raise)(ManagedExceptionKind kind, const char* message))
{
    s_RaiseException = raise;
}

void RaiseManagedException(ManagedExceptionKind kind, const char* message)
{
    if (s_RaiseException != nullptr)
    {
        s_RaiseException(kind, message);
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

ScriptingObjectPtr StandInInvoke(const ManagedInvocation&, ScriptingObjectPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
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
const ManagedRuntimeSeam* s_RuntimeSeam = &kStandInRuntimeSeam;
} // namespace

void SetManagedRuntimeSeam(const ManagedRuntimeSeam* seam)
{
    s_RuntimeSeam = seam != nullptr ? seam : &kStandInRuntimeSeam;
}

bool ManagedInvocation::AddInt(int32_t value)
{
    if (argumentCount >= kMaxArguments)
        return false;
    arguments[argumentCount++] = Argument{kArgumentInt, value, nullptr};
    return true;
}

bool ManagedInvocation::AddStruct(const void* value)
{
    if (argumentCount >= kMaxArguments)
        return false;
    arguments[argumentCount++] = Argument{kArgumentStruct, 0, value};
    return true;
}

ScriptingObjectPtr ManagedInvocation::Invoke(ScriptingObjectPtr* exception) const
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    return s_RuntimeSeam->invoke(*this, exception);
}

ScriptingClassPtr GetManagedClassByName(const char* assembly, const char* nameSpace, const char* className)
{
    if (assembly == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    return s_RuntimeSeam->getClassByName(assembly, nameSpace, className);
}

ScriptingMethodPtr FindManagedMethod(ScriptingClassPtr klass, const char* name, int32_t parameterCount)
{
    return klass != nullptr && name != nullptr ? s_RuntimeSeam->findMethod(klass, name, parameterCount) : nullptr;
}

void ReportLiveManagedWrappers(ManagedHeapReport* report, void* context)
{
    s_RuntimeSeam->reportLiveWrappers(report, context);
}

void ReportManagedScriptReferences(Object& behaviour, ManagedHeapReport* report, void* context)
{
    s_RuntimeSeam->reportScriptReferences(behaviour, report, context);
}

void CallManagedBeforeUnload(Object& behaviour)
{
    s_RuntimeSeam->beforeUnload(behaviour);
}
