#pragma once
// The engine names managed things by the runtime's own types; the runtime's
// operations on them are the functions of Platform/Trevix/ScriptingApi.h.
#include <cstdint>

namespace trx
{
class Object;
class ArrayBase;
class Exception;
class String;
struct Class;
struct Field;
struct Method;
} // namespace trx

using ScriptingObject = trx::Object;
using ScriptingClass = trx::Class;
using ScriptingMethod = trx::Method;
using ScriptingArray = trx::ArrayBase;
using ScriptingException = trx::Exception;
using ScriptingString = trx::String;

typedef ScriptingObject* ScriptingObjectPtr;
typedef const ScriptingClass* ScriptingClassPtr;
typedef const ScriptingMethod* ScriptingMethodPtr;
typedef ScriptingArray* ScriptingArrayPtr;
typedef ScriptingException* ScriptingExceptionPtr;
typedef ScriptingString* ScriptingStringPtr;

// A strong GC handle as the runtime hands them out; -1 is no handle.
typedef int32_t ScriptingGCHandle;
constexpr ScriptingGCHandle kScriptingGCHandleNone = -1;
