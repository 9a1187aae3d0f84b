// Native bodies of NorvaEngine.Behaviour, NorvaEngine.ManagedBehaviour and
// NorvaEngine.Coroutine: they check their arguments and hand on to the
// script component's invokes and coroutines.
#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/BehaviourCalls.h"
#include "Platform/Trevix/Object.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/Coroutine.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"

namespace
{
// The coroutine address in a Coroutine handle's first field.
Coroutine* CoroutineOfHandle(ScriptingObjectPtr handle)
{
    // The pointer's bytes are copied from just behind the object header. The result is null for a
    // null handle and for one whose field Coroutine_CUSTOM_ReleaseCoroutine has cleared, so
    // callers must test it.
    Coroutine* record = nullptr;
    if (handle != nullptr)
        std::memcpy(&record, reinterpret_cast<const char*>(handle) + trx::kHeaderSize, sizeof(record));
    return record;
}

// The script component behind self; anything else raises with the text.
ManagedBehaviour& ScriptComponentOrThrow(ScriptingObjectPtr self, const char* refusal)
{
    // Two failures are kept apart: a null self raises a null reference exception, while a wrapper
    // whose native object is gone falls through to the next test and raises the refusal text.
    Object* object = GetNativeObject(self);
    if (object == nullptr && self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    // The class test has to come before the cast below, which checks nothing itself. The text is
    // passed through "%s" so that it is not read as a format string.
    if (object == nullptr || object->GetInstanceID() == kInstanceIDNone || !object->Is<ManagedBehaviour>())
        RaiseArgumentException("%s", refusal);
    return static_cast<ManagedBehaviour&>(*object);
}

constexpr const char* kStartRefusal = "Coroutines can only be started from a ManagedBehaviour";
constexpr const char* kStopRefusal = "Coroutines can only be stopped on a ManagedBehaviour";
} // namespace

bool Behaviour_CUSTOM_get_enabled(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Behaviour>(self).GetEnabled();
}

void Behaviour_CUSTOM_set_enabled(ScriptingObjectPtr self, bool value)
{
    NativeObjectOrThrow<Behaviour>(self).SetEnabled(value);
}

bool Behaviour_CUSTOM_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    // Reads whether the component is currently added to its manager, not the enabled flag that
    // get_enabled returns.
    return NativeObjectOrThrow<Behaviour>(self).IsAddedToManager();
}

void ManagedBehaviour_CUSTOM_Invoke(ScriptingObjectPtr self, ScriptingStringPtr name, float delay)
{
    // The final 0.0f stands where InvokeRepeating passes its repeat rate, so both calls share
    // InvokeDelayed. The temporary UTF-8 string lives until the end of the full statement, which
    // keeps the c_str() pointer valid during the call.
    NativeObjectOrThrow<ManagedBehaviour>(self).InvokeDelayed(ManagedStringArg(name).ToUtf8().c_str(), delay, 0.0f);
}

void ManagedBehaviour_CUSTOM_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr name, float delay, float repeatRate)
{
    ManagedBehaviour& behaviour = NativeObjectOrThrow<ManagedBehaviour>(self);
    // The converted name is held in a local so that its characters outlive the InvokeDelayed call.
    const std::string methodName = ManagedStringArg(name).ToUtf8();
    behaviour.InvokeDelayed(methodName.c_str(), delay, repeatRate);
}

void ManagedBehaviour_CUSTOM_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    NativeObjectOrThrow<ManagedBehaviour>(self).CancelInvoke(ManagedStringArg(name).ToUtf8().c_str());
}

void ManagedBehaviour_CUSTOM_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<ManagedBehaviour>(self).CancelAllInvokes();
}

bool ManagedBehaviour_CUSTOM_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return NativeObjectOrThrow<ManagedBehaviour>(self).IsInvoking(ManagedStringArg(name).ToUtf8().c_str());
}

bool ManagedBehaviour_CUSTOM_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<ManagedBehaviour>(self).IsInvokingAny();
}

ScriptingObjectPtr ManagedBehaviour_CUSTOM_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    // The enumerator is tested before self, so a call with both missing reports the null reference
    // and not the refusal.
    if (enumerator == nullptr)
        RaiseNullReferenceException("(null)");
    return ScriptComponentOrThrow(self, kStartRefusal).StartCoroutineWithEnumerator(enumerator);
}

ScriptingObjectPtr ManagedBehaviour_CUSTOM_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value)
{
    // A null name raises here, before self is looked at. The value gets no test and is handed to
    // the coroutine start as it came, null included.
    if (name == nullptr)
        RaiseNullReferenceException("(null)");
    ManagedBehaviour& behaviour = ScriptComponentOrThrow(self, kStartRefusal);
    const std::string methodName = ManagedStringArg(name).ToUtf8();
    // Starting yields the native record; WrapCoroutine turns it into the handle that the script
    // receives and may later pass to StopCoroutine_Auto.
    return behaviour.WrapCoroutine(behaviour.StartCoroutineByName(methodName.c_str(), value));
}

void ManagedBehaviour_CUSTOM_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Stopping by name goes through the general object check, so a wrong self raises that check's
    // exception and not kStopRefusal.
    NativeObjectOrThrow<ManagedBehaviour>(self).StopCoroutineByName(ManagedStringArg(name).ToUtf8().c_str());
}

void ManagedBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        RaiseNullReferenceException("(null)");
    ScriptComponentOrThrow(self, kStopRefusal).StopCoroutineByEnumerator(enumerator);
}

void ManagedBehaviour_CUSTOM_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr handle)
{
    // The record is read from the handle before self is checked. A null handle and one already
    // released both raise a null reference exception.
    Coroutine* record = CoroutineOfHandle(handle);
    if (record == nullptr)
        RaiseNullReferenceException("(null)");
    ScriptComponentOrThrow(self, kStopRefusal).StopCoroutineRecord(record);
}

void ManagedBehaviour_CUSTOM_StopAllCoroutines(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<ManagedBehaviour>(self).StopAllCoroutines();
}

bool ManagedBehaviour_CUSTOM_get_useGUILayout(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<ManagedBehaviour>(self).GetUseGUILayout();
}

void ManagedBehaviour_CUSTOM_set_useGUILayout(ScriptingObjectPtr self, bool value)
{
    NativeObjectOrThrow<ManagedBehaviour>(self).SetUseGUILayout(value);
}

void ReleaseCoroutineRecord(void* record)
{
    // Takes void* to fit the callback that ReleaseOnMainThread is given, and restores the type
    // that Coroutine_CUSTOM_ReleaseCoroutine passed in.
    ReleaseCoroutineFromManaged(static_cast<Coroutine*>(record));
}

// Reached from the handle's finaliser: the record's count and mark belong to
// the main thread, which frees the record there.
void Coroutine_CUSTOM_ReleaseCoroutine(ScriptingObjectPtr self)
{
    Coroutine* record = CoroutineOfHandle(self);
    // An empty handle is a quiet return here, unlike in StopCoroutine_Auto: there is simply
    // nothing to give back.
    if (record == nullptr)
        return;
    // The field is cleared before the record is queued, so a second call on the same handle finds
    // null and can't queue the same release twice. The local copy still carries the address to the
    // main thread.
    std::memset(reinterpret_cast<char*>(self) + trx::kHeaderSize, 0, sizeof(record));
    ReleaseOnMainThread(&ReleaseCoroutineRecord, record);
}

InternalCallBindingTable GetBehaviourBindings()
{
    // Built on the first call and kept for the life of the program, since the returned struct only
    // points at the rows.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_BEHAVIOUR_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
