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

void SetStackTraceTypeForAll(StackTraceLogType type);
void SetStackTraceType(LogType logType, StackTraceLogType type);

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
