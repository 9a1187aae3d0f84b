#pragma once
// Native code calls managed code in one way: it finds the class and method by
// name, fills a ManagedInvocation with the target and up to twelve arguments
// and invokes it. A managed exception never comes back as a C++ exception: it
// is handed back and, unless the caller asks otherwise, logged as one
// exception entry with the managed message, the managed stack trace and the
// instance ID of the engine object the call ran for.
#include <cstdint>
#include <string>

#include "Platform/Trevix/Invoke.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/scripting/ScriptingTypes.h"

// One call of a managed method, normally on the caller's stack. Argument
// pointers point into the record's own value slots, so a record is neither
// copied nor moved.
class ManagedInvocation
{
public:
    static constexpr int kMaxArguments = 12;

    // A static method.
    explicit ManagedInvocation(ScriptingMethodPtr calledMethod);
    // A method run on target (null for a static method).
    ManagedInvocation(ScriptingObjectPtr calledTarget, ScriptingMethodPtr calledMethod);
    ManagedInvocation(const ManagedInvocation&) = delete;
    ManagedInvocation& operator=(const ManagedInvocation&) = delete;

    static ManagedInvocation ManagedInvocationOnObject(ScriptingObjectPtr target, ScriptingMethodPtr method)
    {
        return ManagedInvocation(target, method);
    }
    // The first method of that name of the target's class (or a parent),
    // with any parameter count.
    static ManagedInvocation ManagedInvocationByName(ScriptingObjectPtr target, const char* methodName);
    // A static method found by names; null-safe at each step.
    static ManagedInvocation ManagedInvocationInAssembly(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
    static ManagedInvocation ManagedInvocationInClass(ScriptingClassPtr klass, const char* methodName);

    void ClearArguments();
    int32_t GetArgumentCount() const { return argumentCount; }
    // Drops the arguments the method does not take; answers its parameter count.
    int32_t AdjustArgumentCount();

    // Adders append in parameter order. A thirteenth argument is refused with
    // an error and the record is left as it was (answer false).
    bool AddBool(bool value);
    bool AddInt(int32_t value);
    bool AddEnum(int32_t value);
    bool AddInt64(int64_t value);
    bool AddFloat(float value);
    bool AddAddress(const void* address);
    // A new managed string made from the UTF-8 text (null passes null).
    bool AddString(const char* utf8);
    bool AddManagedString(ScriptingStringPtr text);
    bool AddObject(ScriptingObjectPtr object);
    bool AddArray(ScriptingArrayPtr array);
    // A value passed by reference: the caller's value must outlive the call.
    bool AddStruct(const void* value);
    // An out parameter of reference type: the method stores into *variable.
    bool AddOutReference(ScriptingObjectPtr* variable);

    // The result (value results boxed) or null. A managed exception gives
    // null; it goes to exception (may be null) and, with logException set,
    // to the log. A record without a method calls nothing and answers null.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception = nullptr);
    // Null without calling when the argument count differs from the
    // method's parameter count.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception = nullptr);
    // False or 0 when the method raised (or answered nothing).
    bool InvokeBool();
    int32_t InvokeInt();

    // Fields, in the record's order.
    uint64_t values[kMaxArguments];
    void* arguments[kMaxArguments];
    int32_t argumentCount = 0;
    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr target = nullptr;
    InstanceID contextInstanceID = kInstanceIDNone;
    bool logException = true;

private:
    bool AddValue(const void* value, size_t size);
    bool AddPointer(void* pointer);
    ScriptingObjectPtr Raised(ScriptingExceptionPtr thrown);
};

// The per-frame path: the record is filled and invoked without leaving the
// caller but for the call itself.
inline ManagedInvocation::ManagedInvocation(ScriptingMethodPtr calledMethod) : method(calledMethod)
{
    ClearArguments();
}

inline ManagedInvocation::ManagedInvocation(ScriptingObjectPtr calledTarget, ScriptingMethodPtr calledMethod) : method(calledMethod), target(calledTarget)
{
    ClearArguments();
}

inline void ManagedInvocation::ClearArguments()
{
    argumentCount = 0;
    // Six 16-byte stores: the string instruction a plain loop becomes costs
    // more than the managed call itself.
    typedef long long ZeroPair __attribute__((vector_size(16)));
    const ZeroPair zero = {0, 0};
    static_assert(kMaxArguments % 2 == 0 && sizeof(zero) == 2 * sizeof(void*), "arguments clear in pairs");
    for (int i = 0; i < kMaxArguments; i += 2)
        __builtin_memcpy(&arguments[i], &zero, sizeof(zero));
}

// The invocation the host installs behind ManagedInvocation::Invoke.
ScriptingObjectPtr InvokeWithManagedRuntime(ManagedInvocation& invocation, ScriptingExceptionPtr* exception);

inline ScriptingObjectPtr ManagedInvocation::Invoke(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = nullptr;
    // A lookup that failed leaves no method: nothing is called. With the
    // host's own runtime installed the call goes straight to it (the seam's
    // indirect call cost a quarter of a script's per-frame call).
    if (method != nullptr)
    {
        const auto invoke = GetManagedRuntimeSeam().invoke;
        result = invoke == &InvokeWithManagedRuntime ? trx::InvokeInto(method, target, arguments, nullptr, &thrown) : invoke(*this, &thrown);
    }
    if (exception != nullptr)
        *exception = thrown;
    return thrown == nullptr ? result : Raised(thrown);
}

// --- lookups: null when something on the way is missing; silent unless Require ---
// (FindManagedMethod (class, name, parameter count) is the seam's, which the
// host answers with FindManagedMethodWithFlags and no flags.)
// The class of an assembly by namespace and name; "Outer/Inner" names a
// nested class (to any depth).
ScriptingClassPtr FindManagedClass(const char* assembly, const char* nameSpace, const char* name);
// FindManagedClass; when null, logs "Unable to find type [%s]%s.%s".
ScriptingClassPtr RequireManagedClass(const char* assembly, const char* nameSpace, const char* name);
// FindManagedClass, then the method by name with any parameter count.
ScriptingMethodPtr FindManagedMethodInAssembly(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
// FindManagedMethodInAssembly; when null, logs "Unable to find method %s in [%s]%s.%s".
ScriptingMethodPtr RequireManagedMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName);

enum ManagedMethodSearchFlags
{
    kMethodSearchInstanceOnly = 1,
    kMethodSearchStaticOnly = 2,
    kMethodSearchNoParameters = 4,
    kMethodSearchThisClassOnly = 8,
};
// The first method of that name in the class's order (parameter count -1
// takes any), then in each parent unless flag 8 is set.
ScriptingMethodPtr FindManagedMethodWithFlags(ScriptingClassPtr klass, const char* name, int32_t parameterCount, int32_t flags);
// The name in the class, then in each parent, stopping before stopClass.
ScriptingMethodPtr FindManagedMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
// Walks from the class to its parents while the class is a generic type
// definition and not the stop class.
ScriptingClassPtr SkipGenericTypeDefinitions(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// --- exception reports and stack traces ---
struct ManagedExceptionText
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string file;
    int line = -1;
};
ManagedExceptionText ExtractManagedException(ScriptingExceptionPtr exception);
// One exception entry (mode 0x20104) straight to the log dispatcher.
void LogManagedException(ScriptingExceptionPtr exception, InstanceID contextInstanceID);
std::string PostprocessStackTrace(const std::string& stackTrace);
// The logging system's stack-trace hook while the scripting manager is awake.
void ManagedStackTraceHook(const char* message, std::string& strippedStackTrace, std::string& stackTrace, int errorNumber, std::string& file,
                           int& line, int mode, InstanceID instanceID);
// Runs the object's parameterless constructor; an exception is logged with context 0.
void RunDefaultConstructor(ScriptingObjectPtr object);

// Tests: the first-call step of PostprocessStackTrace runs again.
void ResetStackTraceProjectFolderForTests();
