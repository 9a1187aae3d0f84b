/*
 * Sends each message to one process-wide sink, held in an atomic so it can be swapped while other
 * threads log. Null is replaced by the stderr sink, so Log can call the slot unchecked.
 */
#include "Platform/Trevix/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace trx
{
namespace
{
void StderrSink(LogLevel level, const char* message, const char*, int)
{
    const char* prefix = level == LogLevel::Error ? "Trevix error: " : level == LogLevel::Warning ? "Trevix warning: " : "Trevix: ";
    std::fprintf(stderr, "%s%s\n", prefix, message);
}

std::atomic<LogSink> g_Sink{&StderrSink};
} // namespace

LogSink SetLogSink(LogSink sink)
{
    return g_Sink.exchange(sink != nullptr ? sink : &StderrSink);
}

LogSink GetLogSink()
{
    return g_Sink.load();
}

void Log(LogLevel level, std::string_view message, const char* file, int line)
{
    // A string_view need not end in a zero byte, but the sink expects a C string.
    const std::string text(message);
    g_Sink.load()(level, text.c_str(), file, line);
}
} // namespace trx
