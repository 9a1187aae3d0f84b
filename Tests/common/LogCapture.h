#pragma once
// Scoped capture of engine log messages in tests: while alive it receives
// every logged message (from any thread) and keeps them off the console, so
// expected errors stay quiet and the test can assert their text. Captures
// nest: the innermost one receives; the previous state returns on destruction.
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"

struct CapturedLog
{
    std::string message;
    int mode;
    InstanceID instanceID = 0;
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
    void Clear();

    // Called by the logging layer for every message while the capture is active.
    void Record(const char* message, int mode, InstanceID instanceID = 0);

private:
    std::vector<CapturedLog> m_Messages;
    mutable std::mutex m_Lock;
    LogCapture* m_Previous;
    LogEntryObserver m_PreviousObserver;
    ConsolePrintHook m_PreviousConsoleHook;
};
