#pragma once
// The few scripting-host services the object core needs: keeping a managed
// wrapper alive through a handle and cutting the wrapper loose from its
// native object. Until the scripting host installs its own functions, handles
// are plain integers and wrappers are left untouched.
#include <cstdint>

class Object;
struct ScriptingObject;  // a managed object; opaque to the engine core

typedef ScriptingObject* ScriptingObjectPtr;
typedef uint64_t ScriptingGCHandle;
constexpr ScriptingGCHandle kScriptingGCHandleNone = ~uint64_t(0);

struct ScriptingHostSeam
{
    ScriptingGCHandle (*newGCHandle)(ScriptingObjectPtr object);
    void (*freeGCHandle)(ScriptingGCHandle handle);
    // Stores the native object into the wrapper; null makes the managed side
    // compare equal to null.
    void (*setWrapperNativeObject)(ScriptingObjectPtr wrapper, Object* object);
};

// Installs the host's functions; null puts the stand-in back.
void SetScriptingHostSeam(const ScriptingHostSeam* seam);

// All ones for a null object.
ScriptingGCHandle NewManagedGCHandle(ScriptingObjectPtr object);
// All ones is ignored.
void FreeManagedGCHandle(ScriptingGCHandle handle);
void SetManagedWrapperNativeObject(ScriptingObjectPtr wrapper, Object* object);
