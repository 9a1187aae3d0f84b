#pragma once
// The internal-call binding convention: how a managed member reaches its
// native body. Every engine-backed member of the script API follows it.
//
// One table per group of API classes (Libraries/NorvaEngine/<Group>Calls.h)
// lists each internal call once, as a row
//   X(Class, Method, "(parameter list)", Result, parameter types...)
// for example
//   X(Behaviour, set_enabled, "(System.Boolean)", void, trx::Object*, bool)
// naming the registration "NorvaEngine.Class::Method", its lookup parameter
// list and its signature in the script side's types. Both sides take the
// signature from the row, so a body or a call that does not match it does
// not compile.
//
// Native side (Runtime/Managed/<Group>Bindings.cpp):
// - The body is a plain function named Class_CUSTOM_Method whose parameters
//   mirror the row's: the managed `this` first (instance members), then the
//   declared parameters. Engine objects arrive as ScriptingObjectPtr and are
//   reached through NativeObjectOrThrow<T> (null, destroyed and wrong-class
//   objects raise) or GetNativeObject where a missing object is allowed;
//   strings arrive as ScriptingStringPtr read through ManagedStringArg;
//   System.Type arrives as ScriptingObjectPtr converted by
//   GetClassFromSystemType. Engine objects leave through GetManagedWrapper.
//   Misuse raises through the Raise* family of ManagedWrappers.h, before any
//   engine state changes.
// - Value types (vectors, quaternions, colours, ...) cross by reference:
//   properties through INTERNAL_get_X / INTERNAL_set_X taking a T&, methods
//   through INTERNAL_CALL_X taking the object explicitly and returning the
//   result through a last T& parameter. The row names the script side's
//   struct; the body takes the engine's struct of the same layout, paired
//   with it once (NativeOf in Runtime/Managed/InternalCallRegistry.h).
//   Primitives and enums pass by value, enums as int32_t.
// - NORVA_BIND_INTERNAL_CALLS(Table) makes the group's bindings table, one
//   registration per row. Runtime/Managed/InternalCallRegistry.cpp runs every
//   table before the runtime starts.
//
// Managed side (here):
// - NORVA_DECLARE_INTERNAL_CALLS(Table) makes one record per row; the member
//   calls NORVA_CHECKED_CALL(Class, Method)(arguments) with its arguments
//   unchanged, in declaration order. The lookup name adds the parameter list
//   to the registration name: the runtime's full type names joined by ","
//   without blanks, "&" for by reference, "/" for nested classes, e.g.
//   "NorvaEngine.GameObject::SetActive(System.Boolean)".
// - Each use site has its own slot: the first call resolves the name (exact,
//   then cut at the first "("), later calls cost one load and one indirect
//   call. A name nothing registered raises MissingMethodException with the
//   full lookup name at every call; nothing is reported at start-up.
#include <atomic>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"

namespace trx
{
class Object;
class String;
class ArrayBase;
class Exception;
} // namespace trx

namespace NorvaEngine::InternalCalls
{
template<class Result, class... Parameters>
struct CallRecord
{
    using Signature = Result(Parameters...);
};

template<class Call>
typename Call::Signature* ResolveOrRaise(std::atomic<ManagedInternalCall>& slot)
{
    ManagedInternalCall function = slot.load(std::memory_order_relaxed);
    if (function == nullptr)
    {
        function = ResolveManagedInternalCall(Call::kLookupName);
        if (function == nullptr)
            trx::RaiseException("System", "MissingMethodException", Call::kLookupName);
        slot.store(function, std::memory_order_relaxed);
    }
    // The registration was made from a body of exactly this signature.
    return reinterpret_cast<typename Call::Signature*>(function);
}
} // namespace NorvaEngine::InternalCalls

// A record for classes of another namespace: a table of such classes is
// declared with NORVA_DECLARE_INTERNAL_CALLS_WITH and a record macro that
// passes its namespace, e.g. "NorvaEngine.SceneManagement.".
#define NORVA_INTERNAL_CALL_RECORD_IN(classNamespace, Class, Method, parameterList, Result, ...)              \
    struct Class##_##Method : ::NorvaEngine::InternalCalls::CallRecord<Result __VA_OPT__(, ) __VA_ARGS__>      \
    {                                                                                                          \
        static constexpr const char* kName = classNamespace #Class "::" #Method;                               \
        static constexpr const char* kLookupName = classNamespace #Class "::" #Method parameterList;           \
    };

#define NORVA_INTERNAL_CALL_RECORD(Class, Method, ...) NORVA_INTERNAL_CALL_RECORD_IN("NorvaEngine.", Class, Method, __VA_ARGS__)

#define NORVA_DECLARE_INTERNAL_CALLS_WITH(Table, Record) \
    namespace NorvaEngine::InternalCalls                 \
    {                                                    \
    Table(Record)                                        \
    }

#define NORVA_DECLARE_INTERNAL_CALLS(Table) NORVA_DECLARE_INTERNAL_CALLS_WITH(Table, NORVA_INTERNAL_CALL_RECORD)

// The native body of Class::Method as a pointer of its row's signature,
// resolved once per use site.
#define NORVA_CHECKED_CALL(Class, Method)                                                                           \
    ([]() {                                                                                                         \
        static std::atomic<ManagedInternalCall> s_Slot{nullptr};                                                    \
        return ::NorvaEngine::InternalCalls::ResolveOrRaise<::NorvaEngine::InternalCalls::Class##_##Method>(s_Slot); \
    }())

