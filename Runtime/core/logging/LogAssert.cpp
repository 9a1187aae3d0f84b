/*
 * Turns a message and its mode bits into a log entry and delivers it to the observer, the
 * listeners, the log-file hooks and the console, in that order. LogString builds the entry,
 * AttachStackTrace settles its traces and passes it to DispatchLogEntry; LogMessageOnce puts a
 * filter for repeats in front. Log type and console level are derived separately from the same
 * mode bits. The trace settings, the trace hook and the observer are atomics, the once-set sits
 * behind a mutex, and a per-thread flag keeps a delivery from starting another on its own thread.
 */
#include "Runtime/core/logging/LogAssert.h"

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <set>
#include <string_view>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/SourcePath.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"

namespace
{
const int kModeBitException = 0x20000;
// The masks are tested with a bitwise and, so one shared bit is enough for a match. A mode may
// match several masks; the order of the tests then decides.
const int kModeBitsError = 0x102951;
const int kModeBitsAssert = 0x200002;
const int kModeBitsWarning = 0x1280;
const int kModeBitsConsoleLevel3 = 0x404;
const int kModeBitsConsoleLevel2 = 0x280;
const int kModeBitsConsoleLevel1 = 0x200002;
const int kModeBitNoStackTrace = 0x40000;
const int kModeBitsDetailedConsole = 0x300;

const char* const kNoStackTraceText = "Stacktrace is not supported on this platform.";

// Log messages get no stack trace, every other type a script one.
std::atomic<int> s_StackTraceTypes[kStackTraceTableSize] = {
    kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
    kStackTraceLogNone, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
};

std::atomic<StackTraceHook> s_StackTraceHook{nullptr};
std::atomic<LogEntryObserver> s_LogEntryObserver{nullptr};

constinit CallbackArrayWith<LogType, const char*> s_LogFileHooks;

// A thread never re-enters its own delivery: a listener that logs would
// otherwise recurse without end.
thread_local bool t_IsDispatching = false;

struct DispatchScope
{
    DispatchScope() { t_IsDispatching = true; }
    ~DispatchScope() { t_IsDispatching = false; }
};

// File and line are not part of the key: the same text logged from two places counts as a repeat
// when mode and instance ID agree.
struct LogOnceKey
{
    std::string message;
    int mode;
    InstanceID instanceID;
};

struct LogOnceKeyLess
{
    bool operator()(const LogOnceKey& a, const LogOnceKey& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.message < b.message; // byte-wise, shorter first on a common prefix
    }
};

typedef std::set<LogOnceKey, LogOnceKeyLess> LogOnceSet;

// Null before CreateLogOnceSet and after DestroyLogOnceSet; LogMessageOnce then lets repeats
// through.
LogOnceSet* s_LogOnceSet = nullptr;
// Normally only the main thread uses the set; the lock keeps a stray call
// from another thread from corrupting it. Constant-initialised, so it works
// for loggers that run in static initialisers.
constinit std::mutex s_LogOnceMutex;

InitCleanupRegistration s_LogOnceSetRegistration(CreateLogOnceSet, DestroyLogOnceSet, 0);

// The index is not checked here: callers pass a result of LogModeToLogType (0 to 4) or test the
// range first.
StackTraceLogType StackTraceTypeOf(LogType type)
{
    return static_cast<StackTraceLogType>(s_StackTraceTypes[type].load(std::memory_order_relaxed));
}

void PrintAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintAtLevel(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleAtLevel(level, format, arguments);
    va_end(arguments);
}
}

// Exception has to be tested first: kLogModeScriptException (0x20104) also carries 0x100, an error
// bit, and would otherwise count as an error.
LogType LogModeToLogType(int mode)
{
    if (mode & kModeBitException)
        return kLogTypeException;
    if (mode & kModeBitsError)
        return kLogTypeError;
    if (mode & kModeBitsAssert)
        return kLogTypeAssert;
    if (mode & kModeBitsWarning)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// The level does not follow the log type: kLogModeErrorLevel3 (0x804) is an error by 0x800 yet
// gets level 3 by 0x4, while kLogModeError (0x1) matches none of the masks and gets 0.
int LogModeToConsoleLevel(int mode)
{
    if (mode & kModeBitsConsoleLevel3)
        return 3;
    if (mode & kModeBitsConsoleLevel2)
        return 2;
    if (mode & kModeBitsConsoleLevel1)
        return 1;
    return 0;
}

void SetStackTraceTypeForAll(StackTraceLogType type)
{
    for (std::atomic<int>& entry : s_StackTraceTypes)
        entry.store(type, std::memory_order_relaxed);
}

void SetStackTraceType(LogType logType, StackTraceLogType type)
{
    if (logType < 0 || logType >= kStackTraceTableSize)
    {
        ErrorString(Format("Invalid log type %d for a stack-trace setting.", static_cast<int>(logType)));
        return;
    }
    s_StackTraceTypes[logType].store(type, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceType(LogType logType)
{
    if (logType < 0 || logType >= kStackTraceTableSize)
        return kStackTraceLogNone;
    return StackTraceTypeOf(logType);
}

void SetStackTraceHook(StackTraceHook hook)
{
    s_StackTraceHook.store(hook);
}

LogEntryObserver SetLogEntryObserver(LogEntryObserver observer)
{
    return s_LogEntryObserver.exchange(observer);
}

std::string FormatLogEntryForConsole(const LogEntry& entry)
{
    // This reads the type's setting, not kModeBitNoStackTrace, so by default a
    // kLogModeErrorNoStackTrace entry still shows its file and line although its traces are
    // cleared.
    const bool detailed = StackTraceTypeOf(LogModeToLogType(entry.mode)) != kStackTraceLogNone
        || (entry.mode & kModeBitsDetailedConsole) != 0;
    if (!detailed)
        return entry.message + "\n";

    std::string text = entry.message;
    if (!entry.stackTrace.empty())
    {
        text += "\n";
        text += entry.stackTrace;
    }
    const bool multiline = text.find('\n') != std::string::npos;

    std::string result = text;
    result += " ";
    if (multiline)
        result += "\n";
    result += "(";
    if (entry.errorNumber != 0)
        result += "Error: " + std::to_string(entry.errorNumber) + " ";
    result += "Filename: " + entry.file + " Line: " + std::to_string(entry.line) + ")";
    result += multiline ? "\n\n" : "\n";
    return result;
}

void AttachStackTrace(LogEntry& entry)
{
    StackTraceLogType type = StackTraceTypeOf(LogModeToLogType(entry.mode));
    // The mode bit overrides the setting of the log type for this one entry.
    if (entry.mode & kModeBitNoStackTrace)
        type = kStackTraceLogNone;

    switch (type)
    {
    case kStackTraceLogNone:
        entry.strippedStackTrace.clear();
        entry.stackTrace.clear();
        break;
    case kStackTraceLogFull:
        entry.strippedStackTrace = kNoStackTraceText;
        entry.stackTrace = kNoStackTraceText;
        break;
    default:
        // Without a hook the traces stay as the caller left them, which is empty for entries from
        // LogString. The hook gets file and line by reference and can change what the console
        // shows, but mode by value, so the log type stays fixed.
        if (StackTraceHook hook = s_StackTraceHook.load())
        {
            hook(entry.message.c_str(), entry.strippedStackTrace, entry.stackTrace, entry.errorNumber,
                 entry.file, entry.line, entry.mode, entry.instanceID);
        }
        break;
    }
    DispatchLogEntry(entry);
}

void DispatchLogEntry(const LogEntry& entry)
{
    // The flag is per thread, so other threads can still deliver at the same time. The scope
    // object clears it on every way out, an exception from a listener included.
    if (t_IsDispatching)
        return;
    DispatchScope scope;

    const LogType logType = LogModeToLogType(entry.mode);

    if (LogEntryObserver observer = s_LogEntryObserver.load())
        observer(entry);

    GetGlobalCallbacks().logMessage.Invoke(entry.message.c_str(), entry.strippedStackTrace.c_str(), logType,
                                           Thread::CurrentThreadIsMainThread());

    // The text is built only when a hook is registered. Error number 5 turns "a" into "a (Error:
    // 5)" before the blank line.
    if (s_LogFileHooks.GetCount() != 0)
    {
        std::string text = entry.message;
        if (entry.errorNumber != 0)
            text += " (Error: " + std::to_string(entry.errorNumber) + ")";
        text += "\n\n";
        s_LogFileHooks.Invoke(logType, text.c_str());
    }

    const std::string consoleText = FormatLogEntryForConsole(entry);
    // The message goes in as an argument, so a percent sign in it is not taken for a format
    // directive.
    PrintAtLevel(LogModeToConsoleLevel(entry.mode), "%s", consoleText.c_str());
}

namespace
{
// A source path as the compiler saw it: from the source root (the build maps
// the checkout's folder away), or relative to the build folder (the compiler
// cache makes paths under the checkout relative, and the map then misses
// them). Messages name it from the source root.
#ifndef NORVA_SOURCE_ROOT_FROM_BUILD
#define NORVA_SOURCE_ROOT_FROM_BUILD ""
#endif
constexpr std::string_view kSourceRoots[] = {NORVA_SOURCE_ROOT_FROM_BUILD};
} // namespace

std::string SourcePathFromRoot(const char* file)
{
    if (file == nullptr)
        return std::string();
    const std::string_view path = file;
    for (const std::string_view root : kSourceRoots)
    {
        // An empty root would match every path, so it is skipped. The path must also be longer
        // than the root, which keeps the result from being empty.
        if (!root.empty() && path.size() > root.size() && path.substr(0, root.size()) == root)
            return std::string(path.substr(root.size()));
    }
    // Outside the tree (a system header, another build's file): its name only.
    if (path.substr(0, 1) == "/" || path.substr(0, 3) == "../")
        return std::string(path.substr(path.rfind('/') + 1));
    return std::string(path);
}

void LogString(const char* message, int errorNumber, const char* file, int line, int mode, InstanceID instanceID, int identifier)
{
    LogEntry entry;
    entry.message = message != nullptr ? message : "";
    entry.errorNumber = errorNumber;
    entry.file = SourcePathFromRoot(file);
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    AttachStackTrace(entry);
}

void AddLogFileHook(LogFileHook hook)
{
    s_LogFileHooks.Register(hook);
}

void RemoveLogFileHook(LogFileHook hook)
{
    s_LogFileHooks.Unregister(hook);
}

void ReleaseLogFileHooks()
{
    s_LogFileHooks.Clear();
}

void CreateLogOnceSet(void*)
{
    std::lock_guard<std::mutex> lock(s_LogOnceMutex);
    if (s_LogOnceSet == nullptr)
        s_LogOnceSet = NORVA_NEW(LogOnceSet, kMemUtility)();
}

void DestroyLogOnceSet(void*)
{
    std::lock_guard<std::mutex> lock(s_LogOnceMutex);
    NORVA_DELETE(s_LogOnceSet, kMemUtility);
    // The null lets a later CreateLogOnceSet build a fresh set and keeps LogMessageOnce off the
    // deleted one.
    s_LogOnceSet = nullptr;
}

bool LogOnceSetExists()
{
    std::lock_guard<std::mutex> lock(s_LogOnceMutex);
    return s_LogOnceSet != nullptr;
}

void ClearLogOnceSet()
{
    std::lock_guard<std::mutex> lock(s_LogOnceMutex);
    if (s_LogOnceSet != nullptr)
        s_LogOnceSet->clear();
}

void LogMessageOnce(const char* message, int mode, InstanceID instanceID)
{
    const char* text = message != nullptr ? message : "";
    {
        // Test and insertion happen under one lock, so of two threads logging the same key only
        // one gets past. The lock ends with this block, before LogString: a listener that calls
        // LogMessageOnce during delivery would otherwise lock the same non-recursive mutex twice
        // on one thread.
        std::lock_guard<std::mutex> lock(s_LogOnceMutex);
        if (s_LogOnceSet != nullptr && !s_LogOnceSet->insert(LogOnceKey{text, mode, instanceID}).second)
            return;
    }
    LogString(text, 0, "", 0, mode, instanceID, 0);
}
