#pragma once
// Scoped capture of the managed runtime's log in its own tests (they don't
// link the engine, whose log capture installs the engine's observers): while
// alive it is the runtime's log sink and keeps the messages for the test.
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Trevix/Log.h"

struct CapturedLog
{
    std::string message;
    trx::LogLevel level;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Read these once the logging threads are done.
    const std::vector<CapturedLog>& Messages() const { return m_Messages; }
    bool Contains(const std::string& text) const;
    size_t Count(const std::string& text) const;

private:
    static void Sink(trx::LogLevel level, const char* message, const char* file, int line);

    std::vector<CapturedLog> m_Messages;
    mutable std::mutex m_Lock;
    LogCapture* m_Previous;
    trx::LogSink m_PreviousSink;
};
