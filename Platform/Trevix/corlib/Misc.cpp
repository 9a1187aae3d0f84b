/*
 * Implements delegates and events, floating-point maths, dates, the application domain's
 * last-chance exception event and the name-to-value store that saves and restores exceptions, then
 * registers them all in the core image. Delegates are treated as immutable here: combining and
 * removing flatten their operands into a list and build a new object from it, which is what lets
 * EventAdd and EventRemove swap a field atomically. Dates are a single tick count from 0001-01-01,
 * and the calendar parts are computed from it on demand. RegisterMiscClasses must run before these
 * classes can be used through the metadata.
 */
#include "Platform/Trevix/corlib/Misc.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>
#include <vector>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Reflection.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
namespace
{
[[noreturn]] void RaiseArithmeticNotANumber()
{
    RaiseException("System", "ArithmeticException", "Function does not accept floating point Not-a-Number values.");
}

// Gives the single delegates in call order: none for null, the delegate itself when it has no
// invocation list, otherwise a copy of its list. Since MakeFromList is fed from these results, a
// list holds single delegates and never nests.
std::vector<Delegate*> Flatten(Delegate* d)
{
    std::vector<Delegate*> list;
    if (d == nullptr)
        return list;
    if (d->m_invocationList == nullptr)
        list.push_back(d);
    else
        list.assign(d->m_invocationList->begin(), d->m_invocationList->end());
    return list;
}

// Turns a flat list back into a delegate. An empty list becomes null and a list of one returns
// that same object, so a new object is allocated from two entries up.
Delegate* MakeFromList(const Class* klass, const std::vector<Delegate*>& list)
{
    if (list.empty())
        return nullptr;
    if (list.size() == 1)
        return list[0];
    // The combined object shows the target and method of its last entry, which matches the result
    // of a call, also taken from the last entry.
    Delegate* combined = static_cast<Delegate*>(AllocateObject(klass));
    combined->m_target = list.back()->m_target;
    combined->m_method = list.back()->m_method;
    combined->m_invocationList = Array<Delegate*>::New(int64_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        combined->m_invocationList->Data()[i] = list[i];
    return combined;
}

// Compares targets by identity, not by value, so two equal but distinct target objects make
// different delegates.
bool SingleEquals(const Delegate* a, const Delegate* b)
{
    return a->m_target == b->m_target && a->m_method == b->m_method;
}
} // namespace

// Calls each entry in order with the same argument block and returns the last result; earlier
// results are dropped. An exception from one entry leaves the loop, so the entries after it don't
// run.
Object* Delegate::CallBound(void** args)
{
    Object* result = nullptr;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Delegate* single = At(i);
        const Method* method = single->m_method;
        if (method == nullptr || method->thunk == nullptr)
            RaiseException("System", "MissingMethodException", "The delegate has no method.");
        // A static method gets a null target.
        result = CallThunk(method, method->IsInstance() ? single->m_target : nullptr, args, nullptr);
    }
    return result;
}

MethodInfo* Delegate::get_Method()
{
    return GetMethodInfo(m_method);
}

// Late-bound counterpart of CallBound: it takes boxed arguments and goes through InvokeBoxed
// instead of the raw thunk. A null array counts as zero arguments.
Object* Delegate::DynamicInvoke(Array<Object*>* args)
{
    Object* result = nullptr;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Delegate* single = At(i);
        const Method* method = single->m_method;
        if (method == nullptr)
            RaiseException("System", "MissingMethodException", "The delegate has no method.");
        Exception* failure = nullptr;
        result = InvokeBoxed(method, method->IsInstance() ? single->m_target : nullptr, args != nullptr ? args->Data() : nullptr,
                             args != nullptr ? args->Length() : 0, &failure);
        // InvokeBoxed hands the failure back through a pointer, so it has to be raised here;
        // otherwise the loop would go on to the next entry and lose it.
        if (failure != nullptr)
            Raise(failure);
    }
    return result;
}

// Checks the arguments against each entry's own method, because the entries of one list may be
// bound to different methods. Raises ArgumentException at the first mismatch.
void Delegate::CheckArguments(const Type* const* types, Object* const* objects, size_t count)
{
    const int32_t delegates = Count();
    for (int32_t d = 0; d < delegates; ++d)
    {
        const Method* method = At(d)->m_method;
        if (method == nullptr || method->parameters.size() != count)
            RaiseArgumentException("The delegate's method takes another number of arguments.");
        for (size_t i = 0; i < count; ++i)
        {
            const Type* parameter = method->parameters[i];
            // Value types need the very same class and the same by-reference mark, as their bytes
            // are read as they stand. Reference types are judged by the object itself, so an
            // argument declared as a base class fits when the actual object is of the parameter's
            // class.
            const bool fits = parameter->klass->isValueType ? parameter->klass == types[i]->klass && parameter->byRef == types[i]->byRef
                                                            : !types[i]->klass->isValueType && IsInstanceOf(objects[i], parameter->klass);
            if (!fits)
                RaiseArgumentException(("Argument " + std::to_string(i) + " does not fit parameter " + std::to_string(i) + " of " +
                                        method->klass->FullName() + "." + method->name + ".")
                                           .c_str());
        }
    }
}

// Finds the metadata of a C++ function by comparing the bytes of its pointer with those stored at
// registration. The class's own methods come first, then its parents', so the nearest match wins;
// null when there is none.
const Method* FindMethodOfFunction(const Class* klass, const void* function, size_t size)
{
    // A pointer wider than the stored field can't match, and comparing it would read past the end
    // of that field.
    if (size > sizeof(Method::function))
        return nullptr;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const Method* method : c->methods)
        {
            if (std::memcmp(method->function, function, size) == 0)
                return method;
        }
    }
    return nullptr;
}

// Builds the metadata for a plain callable, so that a delegate made from it can be called and
// inspected like one bound to a registered method.
const Method* MakeClosureMethod(InvokeThunk thunk, std::vector<const Type*> parameters, const Type* returnType)
{
    // Owned for good, like every registered method; reached only through
    // the delegates made for the callable.
    Method* method = new Method();
    method->name = "Invoke";
    method->flags = kMethodPublic;
    method->klass = ClassOf<Closure>();
    method->parameters = std::move(parameters);
    // Counted from the member, since the parameters argument has just been moved from and is no
    // longer usable for this.
    method->parameterCount = int32_t(method->parameters.size());
    method->returnType = returnType;
    method->thunk = thunk;
    return method;
}

// Binds a method to a new delegate of the given class. All checks come before the allocation, so a
// refused binding makes no object.
Delegate* CreateDelegate(const Class* delegateClass, Object* target, const Method* method)
{
    if (method == nullptr)
        RaiseArgumentNullException("method");
    // The construct test refuses classes that can't be made, such as Delegate and
    // MulticastDelegate, whose construct RegisterMiscClasses clears.
    if (delegateClass == nullptr || !HasParent(delegateClass, ClassOf<Delegate>()) || delegateClass->construct == nullptr)
        RaiseArgumentException("Type must derive from Delegate.");
    if (method->IsInstance() && (target == nullptr || !IsInstanceOf(target, method->klass)))
        RaiseArgumentException("Cannot bind to the target method: the target does not fit.");
    // A delegate type may declare its signature with an "Invoke" method;
    // when it does, the bound method must match it.
    if (const Method* signature = FindMethod(delegateClass, "Invoke", -1); signature != nullptr && signature->klass == delegateClass)
    {
        // The types must be identical, not just compatible: a method that takes Object doesn't
        // bind to a delegate type whose Invoke takes String. An Invoke inherited from a parent
        // class is not considered.
        if (signature->parameters != method->parameters || signature->returnType != method->returnType)
            RaiseArgumentException("Cannot bind to the target method because its signature differs from that of the delegate type.");
    }
    Delegate* d = static_cast<Delegate*>(AllocateObject(delegateClass));
    // A target passed along with a static method is dropped, so delegates of that method compare
    // equal whatever target the caller gave.
    d->m_target = method->IsInstance() ? target : nullptr;
    d->m_method = method;
    return d;
}

// Appends the entries of second to those of first. Neither operand is changed, and with one side
// null the other is returned as it is, so the result may be an existing object.
Delegate* DelegateCombine(Delegate* first, Delegate* second)
{
    if (first == nullptr)
        return second;
    if (second == nullptr)
        return first;
    // The result is allocated from first's class, so mixing classes would put entries of one
    // delegate type under another.
    if (first->GetClass() != second->GetClass())
        RaiseArgumentException("Delegates must be of the same type.");
    std::vector<Delegate*> list = Flatten(first);
    std::vector<Delegate*> more = Flatten(second);
    list.insert(list.end(), more.begin(), more.end());
    return MakeFromList(first->GetClass(), list);
}

// Removes the last run of entries that equals the whole of value, in order. Without such a run
// source itself comes back; when nothing remains the result is null.
Delegate* DelegateRemove(Delegate* source, Delegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    std::vector<Delegate*> list = Flatten(source);
    std::vector<Delegate*> remove = Flatten(value);
    if (remove.size() > list.size())
        return source;
    // Goes from the last possible start down to 0. With [A, B, A, B] and [A, B] to remove, start
    // begins at 3, the loop test lowers it to 2, the run there matches and [A, B] is left. Testing
    // before the decrement keeps the unsigned index from wrapping inside the body.
    for (size_t start = list.size() - remove.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (size_t i = 0; i < remove.size() && match; ++i)
            match = SingleEquals(list[start + i], remove[i]);
        if (match)
        {
            list.erase(list.begin() + std::ptrdiff_t(start), list.begin() + std::ptrdiff_t(start + remove.size()));
            return MakeFromList(source->GetClass(), list);
        }
    }
    return source;
}

// Equal means the same class and the same targets and methods in the same order; separately
// combined delegates can therefore be equal. Two nulls are equal, null and a delegate are not.
bool DelegateEquals(Delegate* first, Delegate* second)
{
    if (first == second)
        return true;
    if (first == nullptr || second == nullptr || first->GetClass() != second->GetClass())
        return false;
    std::vector<Delegate*> a = Flatten(first);
    std::vector<Delegate*> b = Flatten(second);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!SingleEquals(a[i], b[i]))
            return false;
    }
    return true;
}

// Adds a handler without a lock. When another thread changes the field first, the exchange fails
// and loads the new value into current, so the next round combines with that one and no handler is
// lost.
void EventAdd(Delegate** field, Delegate* handler)
{
    std::atomic_ref<Delegate*> slot(*field);
    Delegate* current = slot.load();
    while (!slot.compare_exchange_weak(current, DelegateCombine(current, handler)))
    {
    }
}

// Same retry loop as EventAdd. Removing the last handler stores null, which is how an event
// without handlers looks to RaiseUnhandledException.
void EventRemove(Delegate** field, Delegate* handler)
{
    std::atomic_ref<Delegate*> slot(*field);
    Delegate* current = slot.load();
    while (!slot.compare_exchange_weak(current, DelegateRemove(current, handler)))
    {
    }
}

double Math::Abs(double value) { return std::fabs(value); }
// Comparisons with NaN are false, so without the test Min(NaN, 1) would give 1 instead of NaN. Max
// has the same need.
double Math::Min(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (a < b ? a : b); }
double Math::Max(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (a > b ? a : b); }
double Math::Sqrt(double value) { return std::sqrt(value); }
double Math::Pow(double x, double y) { return std::pow(x, y); }
double Math::Floor(double value) { return std::floor(value); }
double Math::Ceiling(double value) { return std::ceil(value); }
double Math::Round(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}
// Shifts the wanted digits before the decimal point, rounds and shifts back: 1.25 with 1 digit
// becomes 12.5, then 12, then 1.2. Halves follow Round, to the even digit.
double Math::RoundDigits(double value, int32_t digits)
{
    if (digits < 0 || digits > 15)
        RaiseException("System", "ArgumentOutOfRangeException", "Rounding digits must be between 0 and 15, inclusive.");
    const double scale = std::pow(10.0, digits);
    return Round(value * scale) / scale;
}
double Math::Sin(double value) { return std::sin(value); }
double Math::Cos(double value) { return std::cos(value); }
double Math::Tan(double value) { return std::tan(value); }
double Math::Atan2(double y, double x) { return std::atan2(y, x); }
double Math::Log(double value) { return std::log(value); }
double Math::Exp(double value) { return std::exp(value); }
// NaN has no sign to return, so it raises instead of falling through to 0.
int32_t Math::Sign(double value)
{
    if (std::isnan(value))
        RaiseArithmeticNotANumber();
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

namespace
{
// One tick is 100 nanoseconds, so a millisecond is 10000 ticks.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochDays = 719162;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March, so January and February belong to the year before and a leap day
    // comes last, where it doesn't shift the other months.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The correction by 399 makes the division round down for
    // negative years as well.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves the zero point from 0000-03-01 to 1970-01-01. For 1970-01-01: era 4, year
    // 369 of the era, day 306 of the year, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years.
void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The divisions take the leap days out of the day count, so that the last day of a leap year
    // doesn't count towards the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March. Day 306 gives mp = 1532 / 153 = 10, which becomes January, with day 306 -
    // 306 + 1 = 1.
    const int64_t mp = (5 * doy + 2) / 153;
    day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get it back here; month must
    // already be set.
    year = int32_t(yoe + era * 400 + (month <= 2));
}

// Can be negative: tick 0 is day -719162, which CivilFromDays turns into 0001-01-01.
int64_t DaysOf(const DateTime& t)
{
    return t._ticks / kTicksPerDay - kUnixEpochDays;
}

int64_t TimeOfDay(const DateTime& t)
{
    return t._ticks % kTicksPerDay;
}
} // namespace

// Moves the Unix clock to year 1 and scales it to ticks; nanoseconds below 100 are cut off. The
// kind is 1 here and 2 in Now.
DateTime DateTime::UtcNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DateTime t;
    t._ticks = (int64_t(now.tv_sec) + kUnixEpochDays * 86400) * kTicksPerSecond + now.tv_nsec / 100;
    t._kind = 1;
    return t;
}

DateTime DateTime::Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    DateTime t;
    // The zone offset in force at this moment is added in seconds, so the ticks hold local
    // wall-clock time and differ from UtcNow by that offset.
    t._ticks = (int64_t(now.tv_sec) + local.tm_gmtoff + kUnixEpochDays * 86400) * kTicksPerSecond + now.tv_nsec / 100;
    t._kind = 2;
    return t;
}

// Builds a date from its parts and raises ArgumentOutOfRangeException when they name no real day
// or time.
DateTime DateTime::FromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t millisecond)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        RaiseException("System", "ArgumentOutOfRangeException", "Year, Month, and Day parameters describe an un-representable DateTime.");
    const int64_t days = DaysFromCivil(year, month, day);
    int32_t y, m, d;
    CivilFromDays(days, y, m, d);
    // The first check lets any day up to 31 through; converting there and back finds those the
    // month doesn't have. 2023-02-30 comes back as March 2, and 3 differs from 2. A day too many
    // lands at most in the next month, so comparing months is enough.
    if (m != month)
        RaiseException("System", "ArgumentOutOfRangeException", "Year, Month, and Day parameters describe an un-representable DateTime.");
    DateTime t;
    t._ticks = (days + kUnixEpochDays) * kTicksPerDay + ((int64_t(hour) * 60 + minute) * 60 + second) * kTicksPerSecond + int64_t(millisecond) * 10000;
    return t;
}

int32_t DateTime::Year() const { int32_t y, m, d; CivilFromDays(DaysOf(*this), y, m, d); return y; }
int32_t DateTime::Month() const { int32_t y, m, d; CivilFromDays(DaysOf(*this), y, m, d); return m; }
int32_t DateTime::Day() const { int32_t y, m, d; CivilFromDays(DaysOf(*this), y, m, d); return d; }
// Needs no remainder, as the time of day is already below 24 hours; the smaller units do.
int32_t DateTime::Hour() const { return int32_t(TimeOfDay(*this) / (kTicksPerSecond * 3600)); }
int32_t DateTime::Minute() const { return int32_t(TimeOfDay(*this) / (kTicksPerSecond * 60) % 60); }
int32_t DateTime::Second() const { return int32_t(TimeOfDay(*this) / kTicksPerSecond % 60); }
int32_t DateTime::Millisecond() const { return int32_t(TimeOfDay(*this) / 10000 % 1000); }

DateTime DateTime::AddSeconds(double seconds) const
{
    DateTime t = *this;
    // The amount is rounded to whole milliseconds first: 0.0006 seconds adds 10000 ticks, 0.0004
    // adds none.
    const double delta = std::round(seconds * 1000.0) * 10000.0;
    const double result = double(_ticks) + delta;
    // The upper limit is the first tick of year 10000. Written as a negated range so that NaN,
    // which fails both comparisons, raises too; it also has to precede the cast, as converting a
    // double that doesn't fit is undefined.
    if (!(result >= 0 && result < 3155378976000000000.0))
        RaiseException("System", "ArgumentOutOfRangeException", "The added or subtracted value results in an un-representable DateTime.");
    // Added as integers, because present-day tick counts are beyond what a double holds exactly;
    // the double sum serves the range check alone.
    t._ticks = _ticks + int64_t(delta);
    return t;
}

// Fixed month/day/year layout with a 24-hour clock, such as 01/31/2024 13:05:09, independent of
// any culture. The kind is not shown.
String* DateTime::ToString() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%02d/%02d/%04d %02d:%02d:%02d", Month(), Day(), Year(), Hour(), Minute(), Second());
    return String::FromUtf8(buffer);
}

AppDomain* AppDomain::get_CurrentDomain()
{
    // Made on first use; C++ runs the initializer once even when several threads arrive together.
    // The static pointer alone doesn't tell the collector about the object, so a strong handle
    // that is never released holds it.
    static AppDomain* const domain = []() {
        AppDomain* d = New<AppDomain>();
        NewStrongHandle(d);
        return d;
    }();
    return domain;
}

// Tells the domain's handlers about an exception nobody caught; does nothing when there are none.
void RaiseUnhandledException(Exception* exception)
{
    AppDomain* domain = AppDomain::get_CurrentDomain();
    Delegate* handlers = domain->UnhandledException;
    if (handlers == nullptr)
        return;
    // The arguments are made inside the guarded call as well, so a failure there or in a handler
    // ends up in the log instead of escaping to a caller that is already dealing with an unhandled
    // exception.
    Exception* failure = CatchAsManaged([&]() {
        UnhandledExceptionEventArgs* args = New<UnhandledExceptionEventArgs>();
        args->_exception = exception;
        handlers->Invoke<Object*, UnhandledExceptionEventArgs*>(domain, args);
    });
    if (failure != nullptr)
        TRX_LOG_ERROR("Exception in an unhandled-exception handler: " + DescribeException(failure));
}

namespace
{
Delegate* CombineStatic(Delegate* a, Delegate* b) { return DelegateCombine(a, b); }
Delegate* RemoveStatic(Delegate* a, Delegate* b) { return DelegateRemove(a, b); }

const Method* MethodOfInfo(MethodInfo* info)
{
    if (info == nullptr)
        RaiseArgumentNullException("method");
    return info->method;
}

Delegate* CreateDelegateForTarget(SystemType* type, Object* target, MethodInfo* method)
{
    if (type == nullptr)
        RaiseArgumentNullException("type");
    return CreateDelegate(type->klass, target, MethodOfInfo(method));
}

Delegate* CreateStaticDelegate(SystemType* type, MethodInfo* method)
{
    if (type == nullptr)
        RaiseArgumentNullException("type");
    const Method* bound = MethodOfInfo(method);
    // CreateDelegate would refuse this too, since the target is null; checking first gives a
    // message that names the cause.
    if (bound->IsInstance())
        RaiseArgumentException("An instance method needs a target.");
    return CreateDelegate(type->klass, nullptr, bound);
}

// Adds no data of its own. RegisterMiscClasses registers it under the same namespace and name that
// RaiseSerializationException passes.
class SerializationException : public SystemException
{
};

[[noreturn]] void RaiseSerializationException(const std::string& message)
{
    RaiseException("System.Runtime.Serialization", "SerializationException", message.c_str());
}

// System.UnhandledExceptionEventHandler: (object sender, UnhandledExceptionEventArgs e).
class UnhandledExceptionEventHandler : public TypedDelegate<void(Object*, UnhandledExceptionEventArgs*)>
{
};
} // namespace

SerializationInfo* SerializationInfo::New()
{
    // The qualifier is needed: inside the class, plain New means this static method, which hides
    // the template.
    return trx::New<SerializationInfo>();
}

// Makes the dictionary on first use, so callers here never see null. get_MemberCount reads the
// field directly and leaves an unused store without one.
Dictionary<String*, Object*>* SerializationInfo::Values()
{
    if (_values == nullptr)
        _values = Dictionary<String*, Object*>::New();
    return _values;
}

// Names must be unique and not null. The value is not checked, so null can be stored, as happens
// for an exception without an inner one.
void SerializationInfo::AddValue(String* name, Object* value)
{
    if (name == nullptr)
        RaiseArgumentNullException("name");
    if (Values()->ContainsKey(name))
        RaiseSerializationException("Cannot add the same member twice to a SerializationInfo object.");
    Values()->Add(name, value);
}

void SerializationInfo::AddInt32(String* name, int32_t value)
{
    AddValue(name, BoxValue(ClassOf<int32_t>(), &value));
}

// A missing name raises, while a stored null is returned as null; the typed getters rely on this
// to tell the two apart.
Object* SerializationInfo::Find(String* name)
{
    if (name == nullptr)
        RaiseArgumentNullException("name");
    Object* value = nullptr;
    if (!Values()->TryGetValue(name, value))
        RaiseSerializationException("Member '" + name->ToUtf8() + "' was not found.");
    return value;
}

// Null passes for whatever type is asked; other values must be instances of the type or of a class
// derived from it.
Object* SerializationInfo::GetValue(String* name, SystemType* type)
{
    if (type == nullptr)
        RaiseArgumentNullException("type");
    Object* value = Find(name);
    if (value != nullptr && !IsInstanceOf(value, type->klass))
        RaiseInvalidCastException(("Member '" + name->ToUtf8() + "' is not of type " + type->klass->FullName() + ".").c_str());
    return value;
}

String* SerializationInfo::GetString(String* name)
{
    Object* value = Find(name);
    if (value != nullptr && value->GetClass() != ClassOf<String>())
        RaiseInvalidCastException(("Member '" + name->ToUtf8() + "' is not a string.").c_str());
    return static_cast<String*>(value);
}

// Null is refused here, unlike in GetString, because an int32_t can't express it. The class must
// match exactly, as no conversion from other number types is made.
int32_t SerializationInfo::GetInt32(String* name)
{
    Object* value = Find(name);
    if (value == nullptr || value->GetClass() != ClassOf<int32_t>())
        RaiseInvalidCastException(("Member '" + name->ToUtf8() + "' is not an Int32.").c_str());
    return *static_cast<int32_t*>(UnboxValue(value));
}

int32_t SerializationInfo::get_MemberCount()
{
    return _values != nullptr ? _values->get_Count() : 0;
}

// Stores the exception under the names RestoreException reads; ClassName is extra and isn't read
// back there. As AddValue refuses duplicates, the store must not hold these names yet, so one
// store takes one exception.
void GetExceptionObjectData(Exception* exception, SerializationInfo* info, StreamingContext)
{
    if (info == nullptr)
        RaiseArgumentNullException("info");
    info->AddValue(String::FromUtf8("ClassName"), String::FromUtf8(exception->GetClass()->FullName()));
    info->AddValue(String::FromUtf8("Message"), exception->_message);
    info->AddValue(String::FromUtf8("InnerException"), exception->_innerException);
    info->AddValue(String::FromUtf8("StackTraceString"), exception->get_StackTrace());
    info->AddInt32(String::FromUtf8("HResult"), exception->_HResult);
}

void RestoreException(Exception* exception, SerializationInfo* info, StreamingContext)
{
    if (info == nullptr)
        RaiseArgumentNullException("info");
    // Everything is read before a field is written, so a missing or wrongly typed entry raises
    // while the exception is still unchanged. The names must stay in step with
    // GetExceptionObjectData.
    String* message = info->GetString(String::FromUtf8("Message"));
    Object* inner = info->GetValue(String::FromUtf8("InnerException"), GetTypeObject(ClassOf<Exception>()));
    String* trace = info->GetString(String::FromUtf8("StackTraceString"));
    const int32_t result = info->GetInt32(String::FromUtf8("HResult"));
    exception->_message = message;
    // The cast relies on GetValue having checked the object against the Exception class.
    exception->_innerException = static_cast<Exception*>(inner);
    exception->_stackTraceString = trace;
    exception->_HResult = result;
}

// Registers the classes of this area. The strings are the names managed lookups use, and a name
// given twice, such as CreateDelegate or AddValue, makes overloads that differ in their
// parameters.
void RegisterMiscClasses()
{
    RegisterClass<IntPtr>(kCoreLibraryImageName, "System", "IntPtr").Field("m_value", &IntPtr::m_value, kFieldPrivate);
    RegisterClass<Delegate>(kCoreLibraryImageName, "System", "Delegate")
        .Flags(kTypePublic | kTypeAbstract | kTypeSerializable)
        .Field("m_target", &Delegate::m_target, kFieldPrivate)
        .Field("m_invocationList", &Delegate::m_invocationList, kFieldPrivate)
        .Method("get_Target", &Delegate::get_Target)
        .Method("get_Method", &Delegate::get_Method)
        .Method("DynamicInvoke", &Delegate::DynamicInvoke)
        .Method("Combine", &CombineStatic)
        .Method("Remove", &RemoveStatic)
        .Method("CreateDelegate", &CreateDelegateForTarget)
        .Method("CreateDelegate", &CreateStaticDelegate);
    RegisterClass<MulticastDelegate>(kCoreLibraryImageName, "System", "MulticastDelegate")
        .Parent<Delegate>()
        .Flags(kTypePublic | kTypeAbstract | kTypeSerializable);
    // Abstract in the class tree, yet the C++ type is concrete: delegate
    // types derive from it and are made through their own classes.
    ClassOf<Delegate>()->construct = nullptr;
    // CreateDelegate tests for this null, so asking for either base class raises instead of making
    // a delegate with no signature.
    ClassOf<MulticastDelegate>()->construct = nullptr;
    // Owner class of the methods MakeClosureMethod builds.
    RegisterClass<Closure>(kCoreLibraryImageName, "Trevix", "Closure").Visibility(kTypeNotPublic).Flags(kTypeSealed);
    RegisterClass<StreamingContext>(kCoreLibraryImageName, "System.Runtime.Serialization", "StreamingContext")
        .Field("m_state", &StreamingContext::m_state, kFieldPrivate)
        .Method("get_State", &StreamingContext::get_State);
    RegisterClass<SerializationInfo>(kCoreLibraryImageName, "System.Runtime.Serialization", "SerializationInfo")
        .Flags(kTypePublic | kTypeSealed)
        .Field("_values", &SerializationInfo::_values, kFieldPrivate)
        .Method("AddValue", &SerializationInfo::AddValue)
        .Method("AddValue", &SerializationInfo::AddInt32)
        .Method("GetValue", &SerializationInfo::GetValue)
        .Method("GetString", &SerializationInfo::GetString)
        .Method("GetInt32", &SerializationInfo::GetInt32)
        .Method("get_MemberCount", &SerializationInfo::get_MemberCount);
    RegisterClass<SerializationException>(kCoreLibraryImageName, "System.Runtime.Serialization", "SerializationException")
        .Parent<SystemException>()
        .Flags(kTypePublic | kTypeSerializable);

    RegisterClass<Math>(kCoreLibraryImageName, "System", "Math")
        .Flags(kTypePublic | kTypeAbstract | kTypeSealed)
        .Method("Abs", &Math::Abs)
        .Method("Min", &Math::Min)
        .Method("Max", &Math::Max)
        .Method("Sqrt", &Math::Sqrt)
        .Method("Pow", &Math::Pow)
        .Method("Floor", &Math::Floor)
        .Method("Ceiling", &Math::Ceiling)
        .Method("Round", &Math::Round)
        .Method("Sin", &Math::Sin)
        .Method("Cos", &Math::Cos)
        .Method("Tan", &Math::Tan)
        .Method("Atan2", &Math::Atan2)
        .Method("Log", &Math::Log)
        .Method("Exp", &Math::Exp)
        .Method("Sign", &Math::Sign);
    // Math has static methods only, so its class is left without a way to make objects.
    ClassOf<Math>()->construct = nullptr;

    RegisterClass<TimeSpan>(kCoreLibraryImageName, "System", "TimeSpan")
        .Flags(kTypePublic | kTypeSealed | kTypeSerializable)
        .Field("_ticks", &TimeSpan::_ticks, kFieldPrivate);
    RegisterClass<DateTime>(kCoreLibraryImageName, "System", "DateTime")
        .Flags(kTypePublic | kTypeSealed | kTypeSerializable)
        .Field("_ticks", &DateTime::_ticks, kFieldPrivate)
        .Field("_kind", &DateTime::_kind, kFieldPrivate)
        .Method("get_UtcNow", &DateTime::UtcNow)
        .Method("get_Now", &DateTime::Now);

    RegisterClass<UnhandledExceptionEventArgs>(kCoreLibraryImageName, "System", "UnhandledExceptionEventArgs")
        .Field("_exception", &UnhandledExceptionEventArgs::_exception, kFieldPrivate)
        .Field("_isTerminating", &UnhandledExceptionEventArgs::_isTerminating, kFieldPrivate)
        .Method("get_ExceptionObject", &UnhandledExceptionEventArgs::get_ExceptionObject)
        .Method("get_IsTerminating", &UnhandledExceptionEventArgs::get_IsTerminating);
    // Registers an Invoke of its own, which makes CreateDelegate hold bound methods to exactly
    // this signature.
    RegisterClass<UnhandledExceptionEventHandler>(kCoreLibraryImageName, "System", "UnhandledExceptionEventHandler")
        .Parent<MulticastDelegate>()
        .Flags(kTypeSealed | kTypeSerializable)
        .Method("Invoke", &UnhandledExceptionEventHandler::Invoke);
    RegisterClass<AppDomain>(kCoreLibraryImageName, "System", "AppDomain")
        .Field("UnhandledException", &AppDomain::UnhandledException, kFieldPrivate)
        .Method("get_CurrentDomain", &AppDomain::get_CurrentDomain)
        .Method("add_UnhandledException", &AppDomain::add_UnhandledException)
        .Method("remove_UnhandledException", &AppDomain::remove_UnhandledException);
}
} // namespace trx
