#pragma once
// The script class whose stored managed fields the managed-field fuzz target
// reads, and the scripting host it needs, shared with the seed generator.
#include <string>
#include <vector>

#include "Runtime/core/scripting/ScriptingTypes.h"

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

// The camera effects' classes, whose stored fields the target reads from an
// input that starts with kEffectInputTag and an index into this list.
inline constexpr char kEffectInputTag[2] = {'F', 'X'};
const std::vector<ScriptingClassPtr>& ImageEffectClasses();
// Frees the native curves a camera effect's fields read into (their
// holders are otherwise left to the collector's finaliser thread).
void ReleaseImageEffectInstance(ScriptingObjectPtr instance, ScriptingClassPtr klass);
// A new instance of any of those classes, its constructor run.
ScriptingObjectPtr NewInstanceOf(ScriptingClassPtr klass);
// The tag, the class's index and its default fields (binary): a seed.
std::string WriteImageEffectSample(size_t index);
} // namespace fuzz
