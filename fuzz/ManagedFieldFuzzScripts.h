#pragma once
// The script class whose stored managed fields the managed-field fuzz target
// reads, and the scripting host it needs, shared with the seed generator.
#include <string>

#include "Runtime/Managed/ScriptingTypes.h"

namespace fuzz
{
// Starts the scripting host once (the engine base must be up), with the
// fuzz image among the scripting manager's assemblies; false when it fails.
bool StartManagedFieldScripting();
// The class with one field of each kind, arrays, lists and nested types.
ScriptingClassPtr ManagedFieldFuzzClass();
// A new instance, its constructor run.
ScriptingObjectPtr NewManagedFieldFuzzInstance();
// Frees the engine records of the instance's offsets and gradients, which
// their finalisers would free once the collector ran.
void ReleaseManagedFieldFuzzInstance(ScriptingObjectPtr instance);
// The stored managed fields of an instance filled with sample values
// (binary), and the same as JSON.
std::string WriteManagedFieldSample();
std::string WriteManagedFieldSampleJson();
} // namespace fuzz
