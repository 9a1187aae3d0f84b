#pragma once
// Managed arrays as engine code fills them for the script API. Arrays are
// made and read through the runtime's operations (NewManagedArray and
// GetManagedArrayElementPtr in Platform/Trevix/ScriptingApi.h); this adds the
// managed classes of the engine's value types, which the scripting host
// looks up when it starts, and a checked view of an array's elements.
#include <cstdint>

#include "Runtime/core/scripting/ScriptingTypes.h"

// The managed classes of the value types engine arrays hold.
struct EngineValueClasses
{
    ScriptingClassPtr int32 = nullptr;
    ScriptingClassPtr vector2 = nullptr;
    ScriptingClassPtr vector3 = nullptr;
    ScriptingClassPtr vector4 = nullptr;
    ScriptingClassPtr color = nullptr;   // four floats
    ScriptingClassPtr color32 = nullptr; // four bytes
};

// Installs the host's classes; null takes them away again (all null: no
// array of them can be made).
void SetEngineValueClasses(const EngineValueClasses* classes);
const EngineValueClasses& GetEngineValueClasses();

// The first of count elements of elementSize bytes, laid back to back. Null
// for a null array, a negative count, or an array that holds fewer bytes
// than asked for (with an error naming what, for the last two).
void* GetManagedArrayElements(ScriptingArrayPtr array, int32_t elementSize, int64_t count, const char* what);
