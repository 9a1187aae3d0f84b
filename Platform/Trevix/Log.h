#pragma once
// Where the managed runtime's messages go. The runtime sits below the engine
// and knows nothing of its log, so the engine installs a sink at start-up;
// until one is installed (and in tools that never install one) messages go
// to stderr, never nowhere.

#include <string>
#include <string_view>

namespace trx
{
enum class LogLevel : int
{
    Info = 0,
    Warning = 1,
    Error = 2,
};

// Called from any thread; the sink must be thread-safe.
using LogSink = void (*)(LogLevel level, const char* message, const char* file, int line);

// Null puts the stderr sink back. Returns the sink that was installed.
LogSink SetLogSink(LogSink sink);
LogSink GetLogSink();

void Log(LogLevel level, std::string_view message, const char* file, int line);
} // namespace trx

#define TRX_LOG_INFO(message) ::trx::Log(::trx::LogLevel::Info, (message), __FILE__, __LINE__)
#define TRX_LOG_WARNING(message) ::trx::Log(::trx::LogLevel::Warning, (message), __FILE__, __LINE__)
#define TRX_LOG_ERROR(message) ::trx::Log(::trx::LogLevel::Error, (message), __FILE__, __LINE__)
