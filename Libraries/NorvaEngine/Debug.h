/*
 * Splits logging into stages that can be swapped without touching the callers. Debug's static
 * calls go to one shared IScriptLogger, which decides what passes; an accepted message goes on to
 * an ILogSink, which sees to formatting and output. Because a logger is itself a sink, one logger
 * can feed another, and a message must then pass both filters.
 */
#pragma once
// NorvaEngine.Debug: scripts log through a replaceable logger (ScriptLogger,
// filtering by log type and an enable flag) into a sink; the default sink,
// DebugLogHandler, formats the message and hands it to the engine's log.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"

namespace trx
{
class Exception;
}

namespace NorvaEngine
{
// Inside classes derived from trx::Object, "Object" names the runtime's class.
using EngineObject = Object;

// The order is part of the behaviour: ScriptLogger::Accepts compares these numbers with the
// filter, and they cross to the engine as plain integers.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

class ILogSink : public trx::InterfaceBase
{
public:
    // The format and its arguments arrive uncombined. The context may be null, as it is for
    // messages logged without one.
    virtual void WriteWithFormat(LogType type, Object* context, trx::String* format, trx::Array<trx::Object*>* args) = 0;
    virtual void WriteException(trx::Exception* exception, Object* context) = 0;
};

class IScriptLogger : public ILogSink
{
public:
    virtual void Log(LogType type, trx::Object* message) = 0;
    virtual void LogWithContext(LogType type, trx::Object* message, Object* context) = 0;
};

class ScriptLogger : public trx::Object, public IScriptLogger
{
public:
    // Must be set before an accepted message arrives, since the logger calls it through a Ref,
    // which raises on null.
    ILogSink* m_Sink = nullptr;
    bool m_Enabled = true;
    LogType m_Filter = LogType::Log;

    void Construct(ILogSink* sink);
    ILogSink* get_sink() { return m_Sink; }
    void set_sink(ILogSink* sink) { m_Sink = sink; }
    bool get_enabled() { return m_Enabled; }
    void set_enabled(bool enabled) { m_Enabled = enabled; }
    LogType get_filter() { return m_Filter; }
    // Takes effect from the next message. A filter of Error leaves only Error and Exception; one
    // of Exception lets through the same types as Log.
    void set_filter(LogType filter) { m_Filter = filter; }
    bool Accepts(LogType type);

    void Log(LogType type, trx::Object* message) override;
    void LogWithContext(LogType type, trx::Object* message, EngineObject* context) override;
    void WriteWithFormat(LogType type, EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args) override;
    void WriteException(trx::Exception* exception, EngineObject* context) override;
};

class DebugLogHandler : public trx::Object, public ILogSink
{
public:
    void WriteWithFormat(LogType type, EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args) override;
    void WriteException(trx::Exception* exception, EngineObject* context) override;
};

class Debug : public trx::Object
{
public:
    static IScriptLogger* get_currentLogger();
    static void Log(trx::Object* message);
    static void LogError(trx::Object* message);
    static void LogErrorWithContext(trx::Object* message, EngineObject* context);
    static void LogErrorWithFormat(EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args);
    static void LogWarning(trx::Object* message);
    static void LogWarningWithContext(trx::Object* message, EngineObject* context);
    static void LogWarningWithFormat(EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args);
    static void LogException(trx::Exception* exception);
    static void LogExceptionWithContext(trx::Exception* exception, EngineObject* context);
};
} // namespace NorvaEngine
