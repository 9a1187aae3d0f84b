/*
 * Carries out calls from native to managed code and turns managed exceptions into log entries. A
 * record collects argument pointers, with plain values copied into its own slots, and Invoke hands
 * them to the runtime; a thrown exception passes through Raised to LogManagedException, which
 * extracts its text and dispatches one entry. The records that extract and postprocess that text
 * switch their own logging off, so a failure there can't report itself again. The lookups answer
 * null for a missing class or method, and a record built on a null method calls nothing.
 */
#include "Runtime/Managed/ManagedInvocation.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/utility/Format.h"

namespace
{
const char* const kExceptionFile = "currently not available on trevix";
const char* const kProjectFolderPlaceholder = "TREVIXTOBEIMPLEMENTED";

// Set for the whole process by the first PostprocessStackTrace that finds the managed setter. A
// missing setter leaves it false, so the step can still run later; a setter that threw isn't tried
// again.
std::atomic<bool> s_ProjectFolderSet{false};

// The hook calls managed code, which may log in turn; that message goes out
// without a managed trace instead of recursing.
thread_local bool t_InStackTraceHook = false;

// Clears the flag on each way out of the hook, the return after a thrown exception included.
// Scopes don't nest: the hook returns before making one while the flag is set.
struct StackTraceHookScope
{
    StackTraceHookScope() { t_InStackTraceHook = true; }
    ~StackTraceHookScope() { t_InStackTraceHook = false; }
};

// The exact class is compared before the cast, so null or an object that is no string gives an
// empty text.
std::string Utf8OfObject(ScriptingObjectPtr text)
{
    if (text == nullptr || GetManagedObjectClass(text) != trx::ClassOf<trx::String>())
        return std::string();
    return ManagedStringToUtf8(static_cast<ScriptingStringPtr>(text));
}

// The class must match T exactly, with no conversion: a method that returns a boxed 64-bit integer
// leaves out untouched, and InvokeInt then answers 0. The match also means the box holds the
// sizeof(T) bytes copied here.
template<class T>
bool UnboxResult(ScriptingObjectPtr result, T& out)
{
    if (result == nullptr || GetManagedObjectClass(result) != trx::ClassOf<T>())
        return false;
    std::memcpy(&out, UnboxManagedValue(result), sizeof(T));
    return true;
}
} // namespace

// --- the record ---

ManagedInvocation ManagedInvocation::ManagedInvocationByName(ScriptingObjectPtr target, const char* methodName)
{
    // Returning a fresh temporary builds the record directly in the caller's variable, which is
    // why this works although copying is deleted.
    return ManagedInvocation(target, FindManagedMethod(GetManagedObjectClass(target), methodName, -1));
}

ManagedInvocation ManagedInvocation::ManagedInvocationInAssembly(const char* assembly, const char* nameSpace, const char* className,
                                                                 const char* methodName)
{
    return ManagedInvocation(FindManagedMethodInAssembly(assembly, nameSpace, className, methodName));
}

ManagedInvocation ManagedInvocation::ManagedInvocationInClass(ScriptingClassPtr klass, const char* methodName)
{
    return ManagedInvocation(FindManagedMethod(klass, methodName, -1));
}

// Cuts from the end: with three arguments added and a method that takes one, slots 2 and 1 are set
// to null and the count becomes 1. Missing arguments are not filled in, so an answer above
// GetArgumentCount() tells the caller that some are lacking.
int32_t ManagedInvocation::AdjustArgumentCount()
{
    const int32_t parameters = GetManagedMethodParamCount(method);
    while (argumentCount > parameters)
        arguments[--argumentCount] = nullptr;
    return parameters;
}

// Each adder ends here, so this is the one place that reports the limit and raises the count.
bool ManagedInvocation::AddPointer(void* pointer)
{
    if (argumentCount >= kMaxArguments)
    {
        ErrorString(Format("A managed call takes at most %d arguments; the argument is dropped.", kMaxArguments));
        return false;
    }
    arguments[argumentCount++] = pointer;
    return true;
}

// Copies a small value into the record, so the caller's variable may go away before the call. size
// must not exceed the 8 bytes of one slot.
bool ManagedInvocation::AddValue(const void* value, size_t size)
{
    // The full case must return before the slot is written, since values[12] lies past the array;
    // AddPointer supplies the error text.
    if (argumentCount >= kMaxArguments)
        return AddPointer(nullptr);
    // The constructor leaves values uninitialised, so the whole slot is cleared first: a one-byte
    // bool is then followed by seven zero bytes instead of leftovers.
    values[argumentCount] = 0;
    std::memcpy(&values[argumentCount], value, size);
    // The slot's address is taken before AddPointer raises the count, which keeps values[i] and
    // arguments[i] paired.
    return AddPointer(&values[argumentCount]);
}

bool ManagedInvocation::AddBool(bool value) { return AddValue(&value, sizeof(value)); }
bool ManagedInvocation::AddInt(int32_t value) { return AddValue(&value, sizeof(value)); }
bool ManagedInvocation::AddEnum(int32_t value) { return AddValue(&value, sizeof(value)); }
bool ManagedInvocation::AddInt64(int64_t value) { return AddValue(&value, sizeof(value)); }
bool ManagedInvocation::AddFloat(float value) { return AddValue(&value, sizeof(value)); }
bool ManagedInvocation::AddAddress(const void* address)
{
    // Here the address is itself the value: it is copied into a slot and the method receives a
    // pointer to that slot, whereas AddStruct passes the caller's pointer directly.
    const intptr_t value = reinterpret_cast<intptr_t>(address);
    return AddValue(&value, sizeof(value));
}
bool ManagedInvocation::AddString(const char* utf8) { return AddPointer(NewManagedString(utf8)); }
bool ManagedInvocation::AddManagedString(ScriptingStringPtr text) { return AddPointer(text); }
bool ManagedInvocation::AddObject(ScriptingObjectPtr object) { return AddPointer(object); }
bool ManagedInvocation::AddArray(ScriptingArrayPtr array) { return AddPointer(array); }
bool ManagedInvocation::AddStruct(const void* value) { return AddPointer(const_cast<void*>(value)); }
bool ManagedInvocation::AddOutReference(ScriptingObjectPtr* variable) { return AddPointer(variable); }

// The failure path of Invoke. The exception has already been handed to the caller by now, so a
// caller that receives it and leaves logException set gets it logged as well.
ScriptingObjectPtr ManagedInvocation::Raised(ScriptingExceptionPtr thrown)
{
    if (logException)
        LogManagedException(thrown, contextInstanceID);
    return nullptr;
}

ScriptingObjectPtr ManagedInvocation::InvokeChecked(ScriptingExceptionPtr* exception)
{
    if (method == nullptr || argumentCount != GetManagedMethodParamCount(method))
    {
        // Cleared on refusal too, so the caller doesn't read an old value. Null for both result
        // and exception therefore doesn't tell a refused call from a method that returned nothing.
        if (exception != nullptr)
            *exception = nullptr;
        return nullptr;
    }
    return Invoke(exception);
}

bool ManagedInvocation::InvokeBool()
{
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = Invoke(&thrown);
    bool value = false;
    // An exception, a null result and a result of another class all come out as false, so false
    // alone doesn't show that the method ran.
    return thrown == nullptr && UnboxResult(result, value) && value;
}

int32_t ManagedInvocation::InvokeInt()
{
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = Invoke(&thrown);
    int32_t value = 0;
    return thrown == nullptr && UnboxResult(result, value) ? value : 0;
}

// ManagedInvocation::Invoke compares the seam's function with this one and, on a match, makes the
// same InvokeInto call itself. A change to the call here has to be made there too. The null test
// for the method is done in Invoke, not here.
ScriptingObjectPtr InvokeWithManagedRuntime(ManagedInvocation& invocation, ScriptingExceptionPtr* exception)
{
    return trx::InvokeInto(invocation.method, invocation.target, invocation.arguments, nullptr, exception);
}

// --- lookups ---

ScriptingClassPtr FindManagedClass(const char* assembly, const char* nameSpace, const char* name)
{
    if (assembly == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    const std::string_view full(name);
    const size_t slash = full.find('/');
    // Without a slash the position is npos and substr gives the whole name.
    const std::string outer(full.substr(0, slash));
    ScriptingClassPtr klass = nullptr;
    // With no manager only the core library can be searched, and only under these two spellings;
    // another assembly name leaves klass null.
    if (const ManagedManager* manager = GetManagedManager())
        klass = manager->FindClassInAssembly(assembly, nameSpace, outer.c_str());
    else if (std::string_view(assembly) == "mscorlib.dll" || std::string_view(assembly) == "mscorlib")
        klass = FindManagedClassInImage(GetCoreLibraryImage(), nameSpace, outer.c_str());
    // Each further segment is a nested class of the one before, by exact name.
    size_t start = slash;
    while (klass != nullptr && start != std::string_view::npos)
    {
        const size_t next = full.find('/', start + 1);
        // For "Outer/Inner/Leaf" the first round has start 5 and next 11, which gives the 5
        // characters "Inner"; the second finds no further slash, takes the rest, "Leaf", and ends
        // the loop.
        const std::string_view inner = full.substr(start + 1, next == std::string_view::npos ? std::string_view::npos : next - start - 1);
        ScriptingClassPtr found = nullptr;
        for (const trx::Class* nested : klass->nestedClasses)
        {
            if (nested->name == inner)
            {
                found = nested;
                break;
            }
        }
        // A segment that isn't found sets klass to null and ends the walk, so a path that matches
        // only in part doesn't answer its outer class.
        klass = found;
        start = next;
    }
    return klass;
}

ScriptingClassPtr RequireManagedClass(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = FindManagedClass(assembly, nameSpace, name);
    if (klass == nullptr)
        ErrorString(Format("Unable to find type [%s]%s.%s", assembly ? assembly : "", nameSpace ? nameSpace : "", name ? name : ""));
    return klass;
}

ScriptingMethodPtr FindManagedMethodInAssembly(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    return FindManagedMethod(FindManagedClass(assembly, nameSpace, className), methodName, -1);
}

ScriptingMethodPtr RequireManagedMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingMethodPtr method = FindManagedMethodInAssembly(assembly, nameSpace, className, methodName);
    if (method == nullptr)
    {
        ErrorString(Format("Unable to find method %s in [%s]%s.%s", methodName ? methodName : "", assembly ? assembly : "", nameSpace ? nameSpace : "",
                           className ? className : ""));
    }
    return method;
}

// The class comes before its parents, so a derived class's method hides a parent's of the same
// name. Flags combine as filters: 2 + 8 = 10 finds a static method of this class alone, while 1 +
// 2 can match nothing. A null class answers null.
ScriptingMethodPtr FindManagedMethodWithFlags(ScriptingClassPtr klass, const char* name, int32_t parameterCount, int32_t flags)
{
    if (name == nullptr)
        return nullptr;
    const std::string_view wanted(name);
    for (const trx::Class* current = klass; current != nullptr; current = current->parent)
    {
        for (const trx::Method* candidate : current->methods)
        {
            // A candidate that fails one test is only passed over; a later overload or a parent's
            // method can still match.
            if (candidate->name != wanted || (parameterCount != -1 && candidate->parameterCount != parameterCount))
                continue;
            if ((flags & kMethodSearchInstanceOnly) && !candidate->IsInstance())
                continue;
            if ((flags & kMethodSearchStaticOnly) && candidate->IsInstance())
                continue;
            if ((flags & kMethodSearchNoParameters) && candidate->parameterCount != 0)
                continue;
            return candidate;
        }
        if (flags & kMethodSearchThisClassOnly)
            break;
    }
    return nullptr;
}

// Searches one class at a time with flag 8, so that the walk upwards happens here, where stopClass
// can end it. Without the flag the first search would itself go on into stopClass and beyond. A
// null stopClass lets the walk run to the root.
ScriptingMethodPtr FindManagedMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (const trx::Class* current = klass; current != nullptr && current != stopClass; current = current->parent)
    {
        if (ScriptingMethodPtr method = FindManagedMethodWithFlags(current, name, -1, kMethodSearchThisClassOnly))
            return method;
    }
    return nullptr;
}

// The answer can be stopClass itself, even if that is a generic definition, or null when the walk
// runs off the root.
ScriptingClassPtr SkipGenericTypeDefinitions(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    while (klass != nullptr && klass != stopClass && IsManagedGenericDefinition(klass))
        klass = klass->parent;
    return klass;
}

// --- exception reports and stack traces ---

ManagedExceptionText ExtractManagedException(ScriptingExceptionPtr exception)
{
    ManagedExceptionText text;
    text.file = kExceptionFile;
    // A null exception gives empty texts, the fixed file text and line -1.
    if (exception == nullptr)
        return text;
    ScriptingMethodPtr extract = GetCoreScriptingClasses().extractStringFromExceptionInternal;
    if (extract == nullptr)
    {
        // Without the engine's formatter the runtime's own text still says
        // what went wrong.
        text.message = GetManagedClassName(GetManagedObjectClass(exception)) + std::string(": ") + trx::GetExceptionMessageUtf8(exception);
        text.stackTrace = trx::ToUtf8(exception->get_StackTrace());
        // This path does no postprocessing, so both traces hold the same text.
        text.strippedStackTrace = text.stackTrace;
        return text;
    }
    ManagedInvocation invocation(extract);
    // Logging an exception from this call would lead back into this function, and a formatter that
    // keeps throwing would then recurse without end.
    invocation.logException = false;
    ScriptingObjectPtr message = nullptr;
    ScriptingObjectPtr stackTrace = nullptr;
    // The order has to match the managed method's parameters: the exception, then the two out
    // variables. Invoke doesn't compare counts or types.
    invocation.AddObject(exception);
    invocation.AddOutReference(&message);
    invocation.AddOutReference(&stackTrace);
    ScriptingExceptionPtr second = nullptr;
    invocation.Invoke(&second);
    if (second != nullptr)
    {
        ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") + GetManagedClassName(GetManagedObjectClass(second)) +
                    "' was thrown while processing the stack trace)");
        // The texts are still empty here, so LogManagedException sends its entry with an empty
        // message after the error above.
        return text;
    }
    text.message = Utf8OfObject(message);
    text.stackTrace = Utf8OfObject(stackTrace);
    text.strippedStackTrace = PostprocessStackTrace(text.stackTrace);
    return text;
}

void LogManagedException(ScriptingExceptionPtr exception, InstanceID contextInstanceID)
{
    if (exception == nullptr)
        return;
    ManagedExceptionText text = ExtractManagedException(exception);
    LogEntry entry;
    entry.message = std::move(text.message);
    entry.strippedStackTrace = std::move(text.strippedStackTrace);
    entry.stackTrace = std::move(text.stackTrace);
    entry.errorNumber = 0;
    entry.file = std::move(text.file);
    // Nothing in the extraction sets the line, so this is the default of -1.
    entry.line = text.line;
    entry.mode = kLogModeScriptException;
    entry.instanceID = contextInstanceID;
    entry.identifier = 0;
    DispatchLogEntry(entry);
}

std::string PostprocessStackTrace(const std::string& stackTrace)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The hook runs on any attached thread, so the once-only step is atomic.
    if (core.setProjectFolder != nullptr && !s_ProjectFolderSet.exchange(true))
    {
        // This record keeps its logging on. If the setter throws, the report comes back into
        // PostprocessStackTrace, but the flag is already true and the step isn't entered again.
        ManagedInvocation setFolder(core.setProjectFolder);
        setFolder.AddString(kProjectFolderPlaceholder);
        setFolder.Invoke();
    }
    if (core.postprocessStacktrace == nullptr)
        return stackTrace;
    ManagedInvocation postprocess(core.postprocessStacktrace);
    postprocess.logException = false;
    postprocess.AddString(stackTrace.c_str());
    postprocess.AddBool(true);
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = postprocess.Invoke(&thrown);
    if (thrown != nullptr)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        // The raw trace is better than none, so a failure hands back the input.
        return stackTrace;
    }
    // A result that is null or no string gives an empty text, not the raw trace as the returns
    // above do.
    return Utf8OfObject(result);
}

void ResetStackTraceProjectFolderForTests()
{
    s_ProjectFolderSet = false;
}

// Answers through the two trace references. Each early return, the one after a thrown exception
// included, leaves them as the logger passed them in.
void ManagedStackTraceHook(const char*, std::string& strippedStackTrace, std::string& stackTrace, int, std::string& file, int& line, int mode,
                           InstanceID)
{
    constexpr int kModeNoStackTrace = 0x40000;
    constexpr int kModeFromScript = 0x4000;
    if ((mode & kModeNoStackTrace) != 0 || GetCurrentManagedThread() == nullptr || t_InStackTraceHook)
        return;
    // The engine table, built before the hook was installed, is read-only:
    // any attached thread may use it, unlike the manager's assembly list.
    ScriptingMethodPtr extract = GetCoreScriptingClasses().extractStackTrace;
    // The call below adds no arguments, so a method that takes parameters can't be used.
    if (extract == nullptr || GetManagedMethodParamCount(extract) != 0)
        return;
    // Stays in force to the end of the function, because the postprocessing runs managed code as
    // well.
    StackTraceHookScope scope;
    ManagedInvocation invocation(extract);
    invocation.logException = false;
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&thrown);
    if (thrown != nullptr)
    {
        PrintConsole("Failed to extract trevix stacktrace from Log message\n");
        return;
    }
    stackTrace = Utf8OfObject(result);
    if (!stackTrace.empty() && (mode & kModeFromScript) == 0)
        stackTrace = Format("%s\n[%s line %d]", stackTrace.c_str(), file.c_str(), line);
    strippedStackTrace = PostprocessStackTrace(stackTrace);
}

// The caller isn't told of a failure: the exception ends in the log, and the object stays as far
// as its constructor got.
void RunDefaultConstructor(ScriptingObjectPtr object)
{
    ScriptingExceptionPtr thrown = nullptr;
    RunObjectConstructorWithException(object, &thrown);
    if (thrown != nullptr)
        LogManagedException(thrown, kInstanceIDNone);
}
