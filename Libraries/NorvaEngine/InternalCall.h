#pragma once
// The internal-call binding convention: how a managed member reaches its
// native body. Every engine-backed member of the script API follows it.
//
// Native side (Runtime/Managed/<Group>Bindings.cpp):
// - The body is a plain function named Class_CUSTOM_Method whose parameters
//   mirror the managed ones: the managed `this` first (instance members),
//   then the declared parameters. Engine objects arrive as ScriptingObjectPtr
//   and are reached through NativeObjectOrThrow<T> (null, destroyed and
//   wrong-class objects raise) or GetNativeObject where a missing object is
//   allowed; strings arrive as ScriptingStringPtr read through
//   ManagedStringArg; System.Type arrives as ScriptingObjectPtr converted by
//   GetClassFromSystemType. Engine objects leave through GetManagedWrapper.
//   Misuse raises through the Raise* family of ManagedWrappers.h, before any
//   engine state changes.
// - Value types (vectors, quaternions, colours, ...) cross by reference:
//   properties through INTERNAL_get_X / INTERNAL_set_X taking a T&, methods
//   through INTERNAL_CALL_X taking the object explicitly and returning the
//   result through a last T& parameter. Primitives and enums pass by value.
// - The body is registered once, by one row of its group's bindings table:
//   BindInternalCall("NorvaEngine.Class::Method", &Class_CUSTOM_Method). The
//   name has no parameter list. Runtime/Managed/InternalCallRegistry.cpp
//   runs every table before the runtime starts.
//
// Managed side (here):
// - The member calls NORVA_INTERNAL_CALL(Signature, "lookup name") and calls
//   what it yields with its arguments unchanged, in declaration order. The
//   lookup name adds the parameter list to the registration name: the
//   runtime's full type names joined by "," without blanks, "&" for by
//   reference, "/" for nested classes, e.g.
//   "NorvaEngine.GameObject::SetActive(System.Boolean)".
// - Each use site has its own slot: the first call resolves the name (exact,
//   then cut at the first "("), later calls cost one load and one indirect
//   call. A name nothing registered raises MissingMethodException with the
//   full lookup name at every call; nothing is reported at start-up.
#include <atomic>
#include <type_traits>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"

namespace NorvaEngine
{
template<class Function>
Function ResolveInternalCallOrRaise(std::atomic<ManagedInternalCall>& slot, const char* lookupName)
{
    ManagedInternalCall function = slot.load(std::memory_order_relaxed);
    if (function == nullptr)
    {
        function = ResolveManagedInternalCall(lookupName);
        if (function == nullptr)
            trx::RaiseException("System", "MissingMethodException", lookupName);
        slot.store(function, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function>(function);
}
} // namespace NorvaEngine

// The native body of lookupName as a pointer to Signature (a function type
// such as `int32_t(trx::Object*)`), resolved once per use site.
#define NORVA_INTERNAL_CALL(Signature, lookupName)                                                  \
    ([]() -> std::add_pointer_t<Signature> {                                                        \
        static std::atomic<ManagedInternalCall> s_Slot{nullptr};                                    \
        return ::NorvaEngine::ResolveInternalCallOrRaise<std::add_pointer_t<Signature>>(s_Slot, lookupName); \
    }())

// Checked tables. A group of API classes lists each of its internal calls
// once, in an X-macro table of rows X(Class, Method, "(parameter list)",
// Result, parameter types...), for example
//   X(Behaviour, set_enabled, "(System.Boolean)", void, trx::Object*, bool)
// naming "NorvaEngine.Class::Method", its lookup parameter list and its
// signature. NORVA_DECLARE_INTERNAL_CALLS(Table) makes one record per row;
// the managed member calls NORVA_CHECKED_CALL(Class, Method)(arguments), and
// the bindings file binds the body Class_CUSTOM_Method with
// NORVA_BIND_INTERNAL_CALLS(Table). Both sides take the signature from the
// row, so a body or a call that does not match it does not compile.
namespace NorvaEngine::InternalCalls
{
template<class Result, class... Parameters>
struct CallRecord
{
    using Signature = Result(Parameters...);
};
} // namespace NorvaEngine::InternalCalls

#define NORVA_INTERNAL_CALL_RECORD(Class, Method, parameterList, Result, ...)                            \
    struct Class##_##Method : ::NorvaEngine::InternalCalls::CallRecord<Result __VA_OPT__(, ) __VA_ARGS__>              \
    {                                                                                                    \
        static constexpr const char* kName = "NorvaEngine." #Class "::" #Method;                         \
        static constexpr const char* kLookupName = "NorvaEngine." #Class "::" #Method parameterList;     \
    };

#define NORVA_DECLARE_INTERNAL_CALLS(Table)   \
    namespace NorvaEngine::InternalCalls      \
    {                                         \
    Table(NORVA_INTERNAL_CALL_RECORD)         \
    }

#define NORVA_CHECKED_CALL(Class, Method)                                                        \
    NORVA_INTERNAL_CALL(::NorvaEngine::InternalCalls::Class##_##Method::Signature,                \
                        ::NorvaEngine::InternalCalls::Class##_##Method::kLookupName)
