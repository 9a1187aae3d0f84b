#pragma once
// The by-name method cache of script classes: calls made by a name known
// only at run time (messages sent by name, delayed invokes) find the method
// of a class once; later calls, and calls of names the class lacks, are one
// hash lookup.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/scripting/ScriptingTypes.h"

namespace LazyScriptCache
{
// The first instance method of that name (any parameter count) in the class
// or its bases, nearest first; null when there is none. Main thread only.
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name);
// Forgets every entry (the table goes back to its initial size).
void Clear();
// Entries held, misses included.
size_t GetEntryCount();
// The 32-bit hash names are keyed by.
uint32_t HashName(const char* name);
} // namespace LazyScriptCache
