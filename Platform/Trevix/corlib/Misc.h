#pragma once
// The rest of the core library that managed code uses: delegates and
// events, System.Math, DateTime and TimeSpan, the domain's
// unhandled-exception event, and the serialized data of exceptions.

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace trx
{
class Exception;
class MethodInfo;
class SystemType;

// System.Delegate: a target (null for static methods) and a method, or an
// invocation list when combined. Delegates are immutable: Combine and Remove
// make new ones.
class Delegate : public Object
{
public:
    Object* m_target = nullptr;
    const Method* m_method = nullptr;
    Array<Delegate*>* m_invocationList = nullptr;

    Object* get_Target() { return m_target; }
    MethodInfo* get_Method();
    // Calls every method in order with the same C++ arguments, checked
    // against every bound method's parameters before any runs
    // (ArgumentException on a mismatch); returns the last result. Exceptions
    // propagate (this is managed code calling managed code).
    template<class... A>
    Object* Invoke(A... args);
    // The same with boxed arguments, converted and checked as a reflection
    // call does: an argument of the wrong type raises ArgumentException.
    Object* DynamicInvoke(Array<Object*>* args);
    int32_t Count() const { return m_invocationList ? m_invocationList->Length() : 1; }
    Delegate* At(int32_t index) { return m_invocationList ? (*m_invocationList)[index] : this; }

    // Raises ArgumentException unless every bound method takes arguments of
    // these types (objects checked by their own classes).
    void CheckArguments(const Type* const* types, Object* const* objects, size_t count);

private:
    // The call itself, once the arguments are known to fit.
    Object* CallBound(void** args);
};

// System.MulticastDelegate: the base of every delegate type.
class MulticastDelegate : public Delegate
{
};

// A delegate of delegateClass bound to method; raises ArgumentException when
// the class is not a delegate type, or an instance method has no target.
Delegate* CreateDelegate(const Class* delegateClass, Object* target, const Method* method);
template<class D>
D* CreateDelegate(Object* target, const Method* method)
{
    return static_cast<D*>(CreateDelegate(ClassOf<D>(), target, method));
}

// The registered method of klass (or a parent) that calls this C++ member
// function; null when none is registered.
const Method* FindMethodOfFunction(const Class* klass, const void* function, size_t size);
template<class T, class Fn>
const Method* MethodOf(Fn function)
{
    return FindMethodOfFunction(ClassOf<T>(), &function, sizeof(Fn));
}
// A delegate bound to a registered member function: CreateDelegateFor<D>(
// player, &Player::OnHit). ArgumentException when it is not registered.
template<class D, class T, class Fn>
    requires std::is_member_function_pointer_v<Fn>
D* CreateDelegateFor(T* target, Fn function)
{
    const Method* method = MethodOf<T>(function);
    if (method == nullptr)
        RaiseArgumentException("The member function is not a registered managed method.");
    return CreateDelegate<D>(target, method);
}

// A delegate type with its signature, so delegates of it are checked when
// made and called with typed arguments:
//   class ScriptAction1 : public TypedDelegate<void(float)> {};
//   RegisterClass<ScriptAction1>(...).Parent<MulticastDelegate>()
//       .Method("Invoke", &TypedDelegate<void(float)>::Invoke);
template<class Signature>
class TypedDelegate;
template<class R, class... A>
class TypedDelegate<R(A...)> : public MulticastDelegate
{
public:
    R Invoke(A... args)
    {
        Object* result = Delegate::Invoke<A...>(args...);
        if constexpr (std::is_void_v<R>)
            (void)result;
        else if constexpr (std::is_pointer_v<R>)
            return static_cast<R>(result);
        else
            return result != nullptr ? *static_cast<R*>(UnboxValue(result)) : R{};
    }
};

// The target of a closure delegate: a C++ callable (a lambda and what it
// captured) kept in collector memory right after this header, so managed
// references it captured keep their objects alive as long as the delegate.
// It is never destroyed: captures are managed references or trivially
// destructible values.
class Closure : public Object
{
public:
    // Collector memory is 16-aligned, and so is what follows the header.
    void* Storage() { return reinterpret_cast<uint8_t*>(this) + sizeof(Closure); }
};
static_assert(sizeof(Closure) == 16, "the callable follows the header");

template<class F, class R, class... A>
struct ClosureThunk
{
    template<size_t... I>
    static void Call(F* function, void** args, void* into, Object** returned, std::index_sequence<I...>)
    {
        CallAndWrap<R>([&]() -> R { return (*function)(ArgumentFrom<A>::Get(args[I])...); }, into, returned);
    }
    static void Invoke(const Method*, Object* target, void** args, void* into, Object** returned)
    {
        Closure* closure = ManagedArgument<Closure>(target);
        if (closure == nullptr)
            RaiseNullReferenceException();
        Call(static_cast<F*>(closure->Storage()), args, into, returned, std::index_sequence_for<A...>());
    }
};

// One method per callable type, describing its call to the runtime.
const Method* MakeClosureMethod(InvokeThunk thunk, std::vector<const Type*> parameters, const Type* returnType);

template<class F, class R, class... A>
const Method* ClosureMethodFor(R (F::*)(A...) const)
{
    static const Method* const method = MakeClosureMethod(&ClosureThunk<F, R, A...>::Invoke, {TypeOf<A>()...}, TypeOf<R>());
    return method;
}

// A delegate of D that calls function:
//   auto* listener = MakeClosureDelegate<ScriptAction1>([button](float value) { button->Set(value); });
// Its parameters must be D's (checked as for any delegate).
template<class D, class F>
D* MakeClosureDelegate(F function)
{
    static_assert(std::is_trivially_destructible_v<F>, "closures are never destroyed: capture managed references and plain values only");
    static_assert(alignof(F) <= 16, "the callable is stored 16-aligned");
    const Method* method = ClosureMethodFor<F>(&F::operator());
    Object* closure = AllocateInstance(ClassOf<Closure>(), sizeof(Closure) + sizeof(F),
                                       [](void* memory) -> Object* { return new (memory) Closure(); });
    if (closure == nullptr)
        return nullptr;
    new (static_cast<Closure*>(closure)->Storage()) F(std::move(function));
    return CreateDelegate<D>(closure, method);
}

template<class A>
void* DelegateArgument(A& argument)
{
    if constexpr (std::is_pointer_v<A>)
        return const_cast<void*>(static_cast<const void*>(argument));
    else if constexpr (IsRefType<A>::value)
        return argument.Get();
    else
        return &argument;
}

template<class A>
Object* DelegateArgumentObject(A& argument)
{
    if constexpr (std::is_pointer_v<A> && ReferenceLike<std::remove_cv_t<std::remove_pointer_t<A>>>)
        return ResultObject<A>(A(argument));
    else if constexpr (IsRefType<A>::value)
        return ResultObject<A>(A(argument));
    else
        return nullptr;
}

template<class... A>
Object* Delegate::Invoke(A... args)
{
    void* pointers[sizeof...(A) + 1] = {DelegateArgument<A>(args)...};
    const Type* types[sizeof...(A) + 1] = {TypeOf<A>()...};
    Object* objects[sizeof...(A) + 1] = {DelegateArgumentObject<A>(args)...};
    CheckArguments(types, objects, sizeof...(A));
    return CallBound(pointers);
}
// Null operands give the other; delegates of different classes raise
// ArgumentException.
Delegate* DelegateCombine(Delegate* first, Delegate* second);
// Removes the last occurrence of value's invocation list from source; null
// when nothing is left.
Delegate* DelegateRemove(Delegate* source, Delegate* value);
bool DelegateEquals(Delegate* first, Delegate* second);
// Event accessors: combine into or remove from an event field with a
// compare-exchange, so concurrent adds don't lose handlers.
void EventAdd(Delegate** field, Delegate* handler);
void EventRemove(Delegate** field, Delegate* handler);

class Math : public Object
{
public:
    static double Abs(double value);
    static double Min(double a, double b);
    static double Max(double a, double b);
    static double Sqrt(double value);
    static double Pow(double x, double y);
    static double Floor(double value);
    static double Ceiling(double value);
    // Halves round to even, as managed Math.Round does.
    static double Round(double value);
    static double RoundDigits(double value, int32_t digits);
    static double Sin(double value);
    static double Cos(double value);
    static double Tan(double value);
    static double Atan2(double y, double x);
    static double Log(double value);
    static double Exp(double value);
    static int32_t Sign(double value);
};

struct TimeSpan
{
    int64_t _ticks = 0;
    double TotalSeconds() const { return double(_ticks) / 1e7; }
    double TotalMilliseconds() const { return double(_ticks) / 1e4; }
};

// System.DateTime: 100-nanosecond ticks since 0001-01-01, and a kind.
struct DateTime
{
    int64_t _ticks = 0;
    int32_t _kind = 0; // 0 unspecified, 1 UTC, 2 local

    static DateTime UtcNow();
    static DateTime Now();
    static DateTime FromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t millisecond);
    int32_t Year() const;
    int32_t Month() const;
    int32_t Day() const;
    int32_t Hour() const;
    int32_t Minute() const;
    int32_t Second() const;
    int32_t Millisecond() const;
    DateTime AddSeconds(double seconds) const;
    TimeSpan Subtract(const DateTime& other) const { return TimeSpan{_ticks - other._ticks}; }
    // Invariant form "MM/dd/yyyy HH:mm:ss".
    String* ToString() const;
};

class UnhandledExceptionEventArgs : public Object
{
public:
    Object* _exception = nullptr;
    bool _isTerminating = false;
    Object* get_ExceptionObject() { return _exception; }
    bool get_IsTerminating() { return _isTerminating; }
};

// System.AppDomain: the one domain's managed side. Handlers of
// UnhandledException take (object sender, UnhandledExceptionEventArgs e).
class AppDomain : public Object
{
public:
    Delegate* UnhandledException = nullptr;
    static AppDomain* get_CurrentDomain();
    void add_UnhandledException(Delegate* handler) { EventAdd(&UnhandledException, handler); }
    void remove_UnhandledException(Delegate* handler) { EventRemove(&UnhandledException, handler); }
};

// Hands an exception that no managed code caught to the domain's handlers;
// an exception thrown by a handler is logged, never thrown on.
void RaiseUnhandledException(Exception* exception);

template<class K, class V>
class Dictionary;

// System.Runtime.Serialization.StreamingContext: the source or destination
// of serialized data, as its state bits. The additional context object is
// not kept.
struct StreamingContext
{
    int32_t m_state = 0;
    int32_t get_State() { return m_state; }
};

// System.Runtime.Serialization.SerializationInfo: the named values of one
// serialized object, kept boxed. A name is added once; reading a name that
// is not there raises SerializationException.
class SerializationInfo : public Object
{
public:
    Dictionary<String*, Object*>* _values = nullptr;

    static SerializationInfo* New();
    void AddValue(String* name, Object* value);
    void AddInt32(String* name, int32_t value);
    Object* GetValue(String* name, SystemType* type);
    String* GetString(String* name);
    int32_t GetInt32(String* name);
    int32_t get_MemberCount();

private:
    Dictionary<String*, Object*>* Values();
    Object* Find(String* name);
};

// System.Exception's serialized form: its class name, message, inner
// exception, stack trace text and result code. Restoring takes every one of
// them from the data, the result code included; a null info raises
// ArgumentNullException.
void GetExceptionObjectData(Exception* exception, SerializationInfo* info, StreamingContext context);
void RestoreException(Exception* exception, SerializationInfo* info, StreamingContext context);
} // namespace trx
