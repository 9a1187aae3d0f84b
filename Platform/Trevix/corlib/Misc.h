#pragma once
// The rest of the core library that managed code uses: delegates and
// events, System.Math, DateTime and TimeSpan, and the domain's
// unhandled-exception event.

#include <cstdint>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace trx
{
class Exception;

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
    // Calls every method in order with the same arguments; returns the last
    // result. Exceptions propagate (this is managed code calling managed code).
    Object* Invoke(void** args);
    int32_t Count() const { return m_invocationList ? m_invocationList->Length() : 1; }
    Delegate* At(int32_t index) { return m_invocationList ? (*m_invocationList)[index] : this; }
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
} // namespace trx
