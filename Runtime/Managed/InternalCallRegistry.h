#pragma once
// The one list that binds the native bodies of the script API's internal
// calls, run before the managed runtime starts. Each registration binds
// "Namespace.Class::Method" (no parameter list); managed wrappers resolve
// their lookup names against it.
//
// A group of API classes keeps its native bodies and its table of bindings
// together in one bindings file (ObjectBindings.cpp, ...); a table row is the
// one registration of one internal call. The list below runs the tables in a
// fixed order.
#include <cstddef>

#include "Platform/Trevix/ScriptingApi.h"

struct InternalCallBinding
{
    const char* name;
    ManagedInternalCall function;
};

// A row of a bindings table: the registration name and the native body, a
// plain function whose parameters mirror the managed ones.
template<class R, class... A>
InternalCallBinding BindInternalCall(const char* name, R (*function)(A...))
{
    return {name, reinterpret_cast<ManagedInternalCall>(function)};
}

// A row of a checked table (Libraries/NorvaEngine/InternalCall.h): the body
// must have exactly the signature the table gives the call.
template<class Call>
InternalCallBinding BindCheckedInternalCall(typename Call::Signature* function)
{
    return {Call::kName, reinterpret_cast<ManagedInternalCall>(function)};
}

#define NORVA_BIND_INTERNAL_CALL(Class, Method, parameterList, Result, ...) \
    BindCheckedInternalCall<::NorvaEngine::InternalCalls::Class##_##Method>(&Class##_CUSTOM_##Method),
// The rows of a checked table, each binding its body Class_CUSTOM_Method.
#define NORVA_BIND_INTERNAL_CALLS(Table) Table(NORVA_BIND_INTERNAL_CALL)

struct InternalCallBindingTable
{
    const InternalCallBinding* bindings;
    size_t count;
};

// The tables of the bindings files, in registration order.
InternalCallBindingTable GetGUIStyleBindings();
InternalCallBindingTable GetCoreScriptBindings();
InternalCallBindingTable GetObjectBindings();
InternalCallBindingTable GetGameObjectBindings();
// Delivery of the queued SendMessage requests to scripts; installed while
// scripting runs.
void InstallQueuedSendMessageSeam();
void RemoveQueuedSendMessageSeam();
InternalCallBindingTable GetCullingGroupBindings();
InternalCallBindingTable GetDebugBindings();
InternalCallBindingTable GetBehaviourBindings();
InternalCallBindingTable GetAudioBindings();
InternalCallBindingTable GetMathBindings();
InternalCallBindingTable GetTransformBindings();
InternalCallBindingTable GetRectTransformBindings();
InternalCallBindingTable GetCameraBindings();
InternalCallBindingTable GetSceneBindings();
InternalCallBindingTable GetApplicationBindings();
InternalCallBindingTable GetInputBindings();
InternalCallBindingTable GetKeyboardBindings();
InternalCallBindingTable GetMeshBindings();
InternalCallBindingTable GetPlayerPrefsBindings();

// Registers every internal call in its fixed order (a name registered again
// keeps the later body).
void RegisterInternalCalls();
// The registration names of the list, in order (tests check that each
// resolves once the list has run); null outside 0..count-1.
int GetInternalCallRegistrationCount();
const char* GetInternalCallRegistrationName(int index);
