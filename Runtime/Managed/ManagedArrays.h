#pragma once
// Managed arrays as engine code makes them for the script API: a new array
// of a managed element class, the address of an element, and the managed
// classes of the engine's value types. The scripting host installs the
// functions; until it does no array can be made.
#include <cstdint>

struct ScriptingClass;  // a managed class; opaque to the engine core
struct ScriptingArray;  // a managed array; opaque to the engine core
typedef ScriptingArray* ScriptingArrayPtr;

// The managed classes of the value types engine arrays hold.
struct CoreScriptingClasses
{
    const ScriptingClass* int32 = nullptr;
    const ScriptingClass* vector2 = nullptr;
    const ScriptingClass* vector3 = nullptr;
    const ScriptingClass* vector4 = nullptr;
    const ScriptingClass* color = nullptr;   // four floats
    const ScriptingClass* color32 = nullptr; // four bytes
};

struct ManagedArraySeam
{
    // count zeroed elements; null when the array cannot be made.
    ScriptingArrayPtr (*newArray)(const ScriptingClass* elementClass, int64_t count);
    void* (*elementAddress)(ScriptingArrayPtr array, int32_t elementSize, int64_t index);
    CoreScriptingClasses classes;
};

// Installs the host's functions; null takes them away again.
void SetManagedArraySeam(const ManagedArraySeam* seam);

// Null (with an error logged) without a host, for a null class or a
// negative count.
ScriptingArrayPtr NewManagedArray(const ScriptingClass* elementClass, int64_t count);
// Null for a null array or without a host. Elements lie back to back.
void* GetManagedArrayElementAddress(ScriptingArrayPtr array, int32_t elementSize, int64_t index);
// All null without a host.
const CoreScriptingClasses& GetCoreScriptingClasses();
