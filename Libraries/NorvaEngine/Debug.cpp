/*
 * Carries a log call from the static Debug methods to the engine's log. They fetch the shared
 * logger; ScriptLogger drops what its flag or filter rejects and hands the rest to its sink, where
 * DebugLogHandler formats the text and makes the internal call. A plain message becomes the single
 * argument of a fixed format, so it reaches the sink the same way as a formatted one. Exceptions
 * take a separate route that the type filter does not touch. The logger is built on first use and
 * shared by all threads.
 */
#include "Libraries/NorvaEngine/Debug.h"

#include "Libraries/NorvaEngine/DebugCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Ref.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/SystemString.h"

namespace NorvaEngine
{
namespace
{
// Fixed texts of the logging chain.
constexpr const char* kNullMessage = "Null";
constexpr const char* kOneArgumentFormat = "{0}";

trx::String* MessageText(trx::Object* message)
{
    // A null message is logged as the word Null, so the conversion only sees real objects.
    return message != nullptr ? trx::ObjectToDisplayString(message) : trx::String::FromUtf8(kNullMessage);
}

// Builds the default chain, a ScriptLogger that writes to a DebugLogHandler and lets every type
// through until a script changes its filter.
IScriptLogger* CreateDefaultLogger()
{
    ScriptLogger* logger = trx::New<ScriptLogger>();
    logger->Construct(trx::New<DebugLogHandler>());
    return logger;
}

// Statics live in memory the collector scans.
IScriptLogger* s_Logger = nullptr;

IScriptLogger& Logger()
{
    // The class initialiser: made on first use, on whichever thread logs first.
    static IScriptLogger* const logger = s_Logger = CreateDefaultLogger();
    (void)logger;
    // The local static only makes the creation run once, even when two threads log first together.
    // The logger itself is read from s_Logger on each call, and the Ref raises if that is null.
    return *trx::Ref<IScriptLogger>(s_Logger).operator->();
}
} // namespace

void ScriptLogger::Construct(ILogSink* sink)
{
    m_Sink = sink;
    m_Enabled = true;
    // Log is the widest setting needed: the ordinary types 0 to 3 pass the comparison in Accepts,
    // and Exception passes regardless.
    m_Filter = LogType::Log;
}

bool ScriptLogger::Accepts(LogType type)
{
    // Lower values are more severe. With the filter at Warning (2), Error (0), Assert (1) and
    // Warning pass while Log (3) is dropped. Exception (4) would fail the comparison, so it is let
    // through by name; only the enable flag stops it.
    return m_Enabled && (type == LogType::Exception || static_cast<int32_t>(type) <= static_cast<int32_t>(m_Filter));
}

void ScriptLogger::Log(LogType type, trx::Object* message)
{
    LogWithContext(type, message, nullptr);
}

void ScriptLogger::LogWithContext(LogType type, trx::Object* message, EngineObject* context)
{
    // Checked before the text is made, so a rejected message costs no string conversion or array.
    if (!Accepts(type))
        return;
    // The message travels as an argument, not as the format, so braces in it stay plain text:
    // logging "{1}" prints {1} and is not read as a placeholder.
    auto* args = trx::Array<trx::Object*>::New(1);
    args->Data()[0] = MessageText(message);
    trx::Ref<ILogSink>(m_Sink)->WriteWithFormat(type, context, trx::String::FromUtf8(kOneArgumentFormat), args);
}

void ScriptLogger::WriteWithFormat(LogType type, EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args)
{
    if (Accepts(type))
        trx::Ref<ILogSink>(m_Sink)->WriteWithFormat(type, context, format, args);
}

void ScriptLogger::WriteException(trx::Exception* exception, EngineObject* context)
{
    // Only the flag counts here; even a filter of Error lets exceptions through.
    if (m_Enabled)
        trx::Ref<ILogSink>(m_Sink)->WriteException(exception, context);
}

void DebugLogHandler::WriteWithFormat(LogType type, EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args)
{
    // Formatting happens in this sink and not in the logger, so a replacement sink receives the
    // raw format and arguments.
    trx::String* message = trx::StringFormat(format, args);
    // The call table declares the type as int32_t, so the enum is cast to match the checked
    // signature.
    NORVA_CHECKED_CALL(DebugLogHandler, Internal_Log)(
        static_cast<int32_t>(type), message, context);
}

void DebugLogHandler::WriteException(trx::Exception* exception, EngineObject* context)
{
    // The exception object is handed over whole, with no text made from it and no LogType sent.
    NORVA_CHECKED_CALL(DebugLogHandler, Internal_LogException)(
        exception, context);
}

IScriptLogger* Debug::get_currentLogger()
{
    // This is the same object the static methods use, so a new sink or filter set on it affects
    // later Debug calls.
    return &Logger();
}

void Debug::Log(trx::Object* message)
{
    Logger().Log(LogType::Log, message);
}

void Debug::LogError(trx::Object* message)
{
    Logger().Log(LogType::Error, message);
}

void Debug::LogErrorWithContext(trx::Object* message, EngineObject* context)
{
    Logger().LogWithContext(LogType::Error, message, context);
}

void Debug::LogErrorWithFormat(EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args)
{
    Logger().WriteWithFormat(LogType::Error, context, format, args);
}

void Debug::LogWarning(trx::Object* message)
{
    Logger().Log(LogType::Warning, message);
}

void Debug::LogWarningWithContext(trx::Object* message, EngineObject* context)
{
    Logger().LogWithContext(LogType::Warning, message, context);
}

void Debug::LogWarningWithFormat(EngineObject* context, trx::String* format, trx::Array<trx::Object*>* args)
{
    Logger().WriteWithFormat(LogType::Warning, context, format, args);
}

void Debug::LogException(trx::Exception* exception)
{
    Logger().WriteException(exception, nullptr);
}

void Debug::LogExceptionWithContext(trx::Exception* exception, EngineObject* context)
{
    Logger().WriteException(exception, context);
}

void RegisterDebugApi()
{
    // Methods reached through an interface are registered as public and virtual, on the interfaces
    // and on the classes that implement them.
    const uint32_t kInterfaceMethod = trx::kMethodPublic | trx::kMethodVirtual;
    trx::RegisterClass<LogType>(kNorvaEngineImageName, "NorvaEngine", "LogType")
        .EnumValue("Error", LogType::Error)
        .EnumValue("Assert", LogType::Assert)
        .EnumValue("Warning", LogType::Warning)
        .EnumValue("Log", LogType::Log)
        .EnumValue("Exception", LogType::Exception);
    trx::RegisterClass<ILogSink>(kNorvaEngineImageName, "NorvaEngine", "ILogSink")
        .Method("WriteWithFormat", &ILogSink::WriteWithFormat, kInterfaceMethod)
        .Method("WriteException", &ILogSink::WriteException, kInterfaceMethod);
    trx::RegisterClass<IScriptLogger>(kNorvaEngineImageName, "NorvaEngine", "IScriptLogger")
        .Implements<ILogSink>()
        .Method("Log", &IScriptLogger::Log, kInterfaceMethod)
        .Method("Log", &IScriptLogger::LogWithContext, kInterfaceMethod);
    trx::RegisterClass<ScriptLogger>(kNorvaEngineImageName, "NorvaEngine", "ScriptLogger")
        .Implements<IScriptLogger>()
        .Implements<ILogSink>()
        .Field("m_Sink", &ScriptLogger::m_Sink, trx::kFieldPrivate)
        .Field("m_Enabled", &ScriptLogger::m_Enabled, trx::kFieldPrivate)
        .Field("m_Filter", &ScriptLogger::m_Filter, trx::kFieldPrivate)
        .Constructor(&ScriptLogger::Construct)
        .Method("get_sink", &ScriptLogger::get_sink)
        .Method("set_sink", &ScriptLogger::set_sink)
        .Method("get_enabled", &ScriptLogger::get_enabled)
        .Method("set_enabled", &ScriptLogger::set_enabled)
        .Method("get_filter", &ScriptLogger::get_filter)
        .Method("set_filter", &ScriptLogger::set_filter)
        .Method("Accepts", &ScriptLogger::Accepts)
        .Method("Log", &ScriptLogger::Log, kInterfaceMethod)
        .Method("Log", &ScriptLogger::LogWithContext, kInterfaceMethod)
        .Method("WriteWithFormat", &ScriptLogger::WriteWithFormat, kInterfaceMethod)
        .Method("WriteException", &ScriptLogger::WriteException, kInterfaceMethod);
    trx::RegisterClass<DebugLogHandler>(kNorvaEngineImageName, "NorvaEngine", "DebugLogHandler")
        .Implements<ILogSink>()
        .Method("WriteWithFormat", &DebugLogHandler::WriteWithFormat, kInterfaceMethod)
        .Method("WriteException", &DebugLogHandler::WriteException, kInterfaceMethod);
    // Sealed and abstract together are how the runtime marks a static class, which can be neither
    // created nor derived from.
    trx::RegisterClass<Debug>(kNorvaEngineImageName, "NorvaEngine", "Debug")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .StaticField("s_Logger", &s_Logger, trx::kFieldPrivate)
        .Method("get_currentLogger", &Debug::get_currentLogger)
        .Method("Log", &Debug::Log)
        .Method("LogError", &Debug::LogError)
        .Method("LogError", &Debug::LogErrorWithContext)
        .Method("LogErrorWithFormat", &Debug::LogErrorWithFormat)
        .Method("LogWarning", &Debug::LogWarning)
        .Method("LogWarning", &Debug::LogWarningWithContext)
        .Method("LogWarningWithFormat", &Debug::LogWarningWithFormat)
        .Method("LogException", &Debug::LogException)
        .Method("LogException", &Debug::LogExceptionWithContext);
}
} // namespace NorvaEngine
