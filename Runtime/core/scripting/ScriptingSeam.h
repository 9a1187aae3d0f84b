#pragma once
// What the engine core needs of the scripting host, as tables the host fills
// when it starts. The runtime's own operations (GC handles, class names,
// subclass tests, arrays) are not here: engine code calls them by their one
// set of names in Platform/Trevix/ScriptingApi.h. Until the host installs
// its tables the stand-ins answer as a game without scripts.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/scripting/ScriptingTypes.h"

class Object;

struct ScriptingHostSeam
{
    // Stores the native object into the wrapper; null makes the managed side
    // compare equal to null.
    void (*setWrapperNativeObject)(ScriptingObjectPtr wrapper, Object* object);
};

// Installs the host's functions; null puts the stand-in back.
void SetScriptingHostSeam(const ScriptingHostSeam* seam);

void SetManagedWrapperNativeObject(ScriptingObjectPtr wrapper, Object* object);

// --- script classes and their script records ---
// States of a script record. Only kScriptStateBehaviour lets a script be
// attached; every other value (listed or not) refuses it.
enum ManagedScriptState : int32_t
{
    kScriptStateBehaviour = 0,
    kScriptStateCompiling = -1,
    kScriptStateFileNameMismatch = -3,
    kScriptStateAbstract = -4,
    kScriptStateInterface = -5,
    kScriptStateGeneric = -6,
};

// What the add rules read of the script of a managed class.
struct ManagedScriptInfo
{
    int32_t state = kScriptStateBehaviour;
    bool isEditorScript = false;
    const char* scriptName = "";
    // The class (the script class or one of its bases) marked as allowing one
    // instance per game object; null when none is.
    ScriptingClassPtr singleInstanceClass = nullptr;
    // The types its required-component attributes name, in attribute order.
    const ScriptingClassPtr* requiredTypes = nullptr;
    size_t requiredTypeCount = 0;
};

struct ManagedScriptSeam
{
    // False when no script exists for the class.
    bool (*getScriptInfo)(ScriptingClassPtr klass, ManagedScriptInfo& out);
    ScriptingClassPtr (*findScriptClassByName)(const char* name);
    // The managed class that mirrors a native class; null when none does.
    ScriptingClassPtr (*getManagedClassOfNativeType)(int32_t classID);
};

// Installs the host's functions; null puts the stand-in back (no scripts,
// no classes).
void SetManagedScriptSeam(const ManagedScriptSeam* seam);

bool GetManagedScriptInfo(ScriptingClassPtr klass, ManagedScriptInfo& out);
ScriptingClassPtr FindScriptClassByName(const char* name);
ScriptingClassPtr GetManagedClassOfNativeType(int32_t classID);

// --- exceptions raised into the calling script ---
enum class ManagedExceptionKind
{
    kNullReference,
    kNorva,
    kArgument,
};

// The host throws into the script and does not come back; the stand-in has
// no script to throw into and logs the message as an error instead.
void SetManagedExceptionRaiser(void (*raise)(ManagedExceptionKind kind, const char* message));
void RaiseManagedException(ManagedExceptionKind kind, const char* message);

// --- calling managed methods and walking the managed heap ---
// The call record itself is Runtime/Managed/ManagedInvocation.h.
class ManagedInvocation;

// Receives engine-object instance IDs found on the managed heap, in batches.
typedef void ManagedHeapReport(const int32_t* instanceIDs, size_t count, void* context);

struct ManagedRuntimeSeam
{
    ScriptingClassPtr (*getClassByName)(const char* assembly, const char* nameSpace, const char* className);
    // The first method of that name in the class or its bases; a parameter
    // count of -1 takes any.
    ScriptingMethodPtr (*findMethod)(ScriptingClassPtr klass, const char* name, int32_t parameterCount);
    // Calls the record's method; the exception (when it raised) goes to
    // exception, which is never null here.
    ScriptingObjectPtr (*invoke)(ManagedInvocation& invocation, ScriptingExceptionPtr* exception);
    // Native objects whose managed wrappers are still alive.
    void (*reportLiveWrappers)(ManagedHeapReport* report, void* context);
    // Engine objects referenced from a script component's managed instance
    // and from the managed objects listed with it.
    void (*reportScriptReferences)(Object& behaviour, ManagedHeapReport* report, void* context);
    // Called on a script object just before it is unloaded.
    void (*beforeUnload)(Object& behaviour);
};

// Installs the host's functions; null puts the stand-in back (no classes,
// no methods, an empty heap).
void SetManagedRuntimeSeam(const ManagedRuntimeSeam* seam);
// Read on every call into managed code, so it is a plain pointer.
extern const ManagedRuntimeSeam* g_ManagedRuntimeSeam;
inline const ManagedRuntimeSeam& GetManagedRuntimeSeam()
{
    return *g_ManagedRuntimeSeam;
}

ScriptingClassPtr GetManagedClassByName(const char* assembly, const char* nameSpace, const char* className);
ScriptingMethodPtr FindManagedMethod(ScriptingClassPtr klass, const char* name, int32_t parameterCount);
void ReportLiveManagedWrappers(ManagedHeapReport* report, void* context);
void ReportManagedScriptReferences(Object& behaviour, ManagedHeapReport* report, void* context);
void CallManagedBeforeUnload(Object& behaviour);
