#pragma once
// The engine's single logging entry point. A message carries its text, an
// error number, a source file and line, mode bits (which select the log type
// and console level), the instance ID of the object it concerns and an
// identifier.

#include <string>

#include "Runtime/core/object/InstanceID.h"

// Mode values the engine uses.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatalError = 0x11,
    kLogModeWarning = 0x200,
    kLogModeErrorLevel3 = 0x804,
    kLogModeOutOfMemory = 0x8011,
    kLogModeScriptException = 0x20104,
    kLogModeErrorNoStackTrace = 0x40001,
};

// Script-visible log types, in this order.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// Number of entries in the stack-trace table (one per log type, one spare).
constexpr int kStackTraceTableSize = 6;

void SetStackTraceTypeForAll(StackTraceLogType type);
void SetStackTraceType(LogType logType, StackTraceLogType type);
StackTraceLogType GetStackTraceType(LogType logType);

// One message on its way to the log listeners and the console.
struct LogEntry
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    int errorNumber = 0;
    std::string file;
    int line = 0;
    int mode = 0;
    InstanceID instanceID = 0;
    int identifier = 0;
};

LogType LogModeToLogType(int mode);
int LogModeToConsoleLevel(int mode);

// The text the console gets for an entry, newline included: the detailed form
// with file and line when the log type asks for stack traces or the mode
// forces it, else the message alone.
std::string FormatLogEntryForConsole(const LogEntry& entry);

// Installed by the scripting host: fills both traces and may point file and
// line at the script location instead.
typedef void (*StackTraceHook)(const char* message, std::string& strippedStackTrace, std::string& stackTrace,
                               int errorNumber, std::string& file, int& line, int mode, InstanceID instanceID);
void SetStackTraceHook(StackTraceHook hook);

// Fills the entry's stack traces by its log type's setting, then dispatches it.
void AttachStackTrace(LogEntry& entry);
// Hands the entry to the log listeners, the log-file hooks and the console. A
// message logged while the same thread is dispatching one is dropped.
void DispatchLogEntry(const LogEntry& entry);

// Receives (log type, message with its error number and a blank line).
typedef void (*LogFileHook)(LogType type, const char* text);
void AddLogFileHook(LogFileHook hook);
void RemoveLogFileHook(LogFileHook hook);
// Shutdown: drops the log-file hooks.
void ReleaseLogFileHooks();

// Sees every dispatched entry before the listeners; for test harnesses, which
// need the mode that the listener arguments lack. Answers the previous one.
typedef void (*LogEntryObserver)(const LogEntry& entry);
LogEntryObserver SetLogEntryObserver(LogEntryObserver observer);

// Logs (message, mode, instance ID) once until the once-set is cleared.
void LogMessageOnce(const char* message, int mode, InstanceID instanceID);
inline void LogMessageOnce(const std::string& message, int mode, InstanceID instanceID)
{
    LogMessageOnce(message.c_str(), mode, instanceID);
}
void ClearLogOnceSet();
// Routines of the once-set's init/cleanup entry; creating twice keeps the first.
void CreateLogOnceSet(void* owner = nullptr);
void DestroyLogOnceSet(void* owner = nullptr);
bool LogOnceSetExists();

void LogString(const char* message, int errorNumber, const char* file, int line, int mode, InstanceID instanceID, int identifier);
inline void LogString(const std::string& message, int errorNumber, const char* file, int line, int mode, InstanceID instanceID, int identifier)
{
    LogString(message.c_str(), errorNumber, file, line, mode, instanceID, identifier);
}

inline const char* LogMessageText(const char* text) { return text; }
inline const char* LogMessageText(const std::string& text) { return text.c_str(); }

#define NORVA_LOG_WITH_MODE(message, mode, instanceID) \
    LogString(LogMessageText(message), 0, __FILE__, __LINE__, (mode), (instanceID), 0)

#define ErrorString(message) NORVA_LOG_WITH_MODE(message, kLogModeError, 0)
#define ErrorStringObject(message, instanceID) NORVA_LOG_WITH_MODE(message, kLogModeError, instanceID)
#define WarningString(message) NORVA_LOG_WITH_MODE(message, kLogModeWarning, 0)
#define WarningStringObject(message, instanceID) NORVA_LOG_WITH_MODE(message, kLogModeWarning, instanceID)
#define LogStringMsg(message) NORVA_LOG_WITH_MODE(message, kLogModeLog, 0)
#define AssertString(message) NORVA_LOG_WITH_MODE(message, kLogModeAssert, 0)
