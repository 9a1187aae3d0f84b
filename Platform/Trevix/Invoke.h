#pragma once
// Operations on objects by class: boxing, instance tests and casts,
// constructors and method invocation. Invoke is the door from engine code
// into managed code, so it never lets an exception through.

#include <cstdint>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Object.h"

namespace trx
{

// A box holding a copy of the value at address (value classes only; a
// reference class gives the object stored at address). Raises on exhaustion.
Object* BoxValue(const Class* klass, const void* value);
// The address of the value inside a box; null (with an error) for objects
// that are not boxes.
void* UnboxValue(Object* box);

// Null passes the test and the cast; so does any object of the class, a
// subclass or an implementation of the interface.
bool IsInstanceOf(const Object* object, const Class* klass);
// Returns object or raises InvalidCastException.
Object* CastOrRaise(Object* object, const Class* klass);

// Runs the parameterless managed constructor (".ctor") if the class chain
// has one; an exception is handed back through exception (or logged when
// exception is null).
void RunConstructor(Object* object, Exception** exception);

// Calls method on target (null for static methods) with args as the thunks
// take them. Returns the result (values boxed) or null; any exception, of any
// kind, is handed back through exception and the result is null.
Object* Invoke(const Method* method, Object* target, void** args, Exception** exception);
// The same, with a value result written to result (which must hold it)
// instead of boxed: the per-frame path, which makes no collector object for
// a void method or a value result. Inline, so a call costs the thunk's.
inline Object* InvokeInto(const Method* method, Object* target, void** args, void* result, Exception** exception);
// InvokeInto for a method the caller knows is not null and takes no
// parameters (the per-frame slots of a script's method table): the call
// tests only the thread, drops the result and hands back what it raised.
inline Exception* InvokeWithoutArguments(const Method* method, Object* target);
// InvokeInto with every check done out of line (and its errors reported).
Object* InvokeChecked(const Method* method, Object* target, void** args, void* result, Exception** exception);
// The same with every argument boxed (values) or as is (references): values
// are unboxed; integral and floating values convert to the parameter's type
// (a floating value to an integer truncates; NaN, infinities and values out
// of the parameter's range raise ArgumentException). By-reference parameters
// get a variable of their own, and what the method leaves there replaces the
// argument in args (values boxed); null starts an out value at zero.
Object* InvokeBoxed(const Method* method, Object* target, Object** args, int32_t argumentCount, Exception** exception);

[[gnu::always_inline]] inline Object* InvokeInto(const Method* method, Object* target, void** args, void* result, Exception** exception)
{
    if (!IsCurrentThreadAttached() || method == nullptr || (args == nullptr && method->parameterCount != 0)) [[unlikely]]
        return InvokeChecked(method, target, args, result, exception);
    if (exception != nullptr)
        *exception = nullptr;
    try
    {
        // Static thunks ignore the target; instance thunks raise on null.
        return CallThunk(method, target, args, result);
    }
    catch (...)
    {
        if (abi::__cxa_current_exception_type() == nullptr)
            throw;
        Exception* thrown = ExceptionFromCurrent(method);
        if (exception != nullptr)
            *exception = thrown;
        return nullptr;
    }
}

[[gnu::always_inline]] inline Exception* InvokeWithoutArguments(const Method* method, Object* target)
{
    if (!IsCurrentThreadAttached()) [[unlikely]]
    {
        Exception* exception = nullptr;
        InvokeChecked(method, target, nullptr, nullptr, &exception);
        return exception;
    }
    try
    {
        CallThunk(method, target, nullptr, nullptr);
        return nullptr;
    }
    catch (...)
    {
        if (abi::__cxa_current_exception_type() == nullptr)
            throw;
        return ExceptionFromCurrent(method);
    }
}

template<class T>
T* Cast(Object* object)
{
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<T*>(CastOrRaise(object, ClassOf<T>()));
    else
    {
        if (object == nullptr)
            return nullptr;
        CastOrRaise(object, ClassOf<T>());
        T* result = dynamic_cast<T*>(object);
        if (result == nullptr)
            RaiseInvalidCastException("The object's class lists the interface, but its C++ type does not implement it.");
        return result;
    }
}

template<class T>
T* As(Object* object)
{
    if constexpr (std::is_base_of_v<Object, T>)
        return IsInstanceOf(object, ClassOf<T>()) ? static_cast<T*>(object) : nullptr;
    else
        return object != nullptr && IsInstanceOf(object, ClassOf<T>()) ? dynamic_cast<T*>(object) : nullptr;
}
} // namespace trx
