/*
 * Routes engine log entries to the innermost live capture through one process-wide atomic pointer.
 * Each capture saves the pointer, observer and print hook it replaces and puts them back on
 * destruction, so captures must be destroyed in the reverse order of their construction.
 */
#include "Tests/common/LogCapture.h"

#include <atomic>

namespace
{
std::atomic<LogCapture*> g_Active{nullptr};

void ObserveLogEntry(const LogEntry& entry)
{
    if (LogCapture* capture = g_Active.load())
        capture->Record(entry.message.c_str(), entry.mode, entry.instanceID);
}

bool SilenceConsole(int, const char*, va_list)
{
    return false;
}
}

LogCapture::LogCapture()
    : m_Previous(g_Active.load())
    , m_PreviousObserver(SetLogEntryObserver(ObserveLogEntry))
    , m_PreviousConsoleHook(GetConsolePrintHook())
{
    g_Active.store(this);
    SetConsolePrintHook(SilenceConsole);
}

LogCapture::~LogCapture()
{
    SetConsolePrintHook(m_PreviousConsoleHook);
    SetLogEntryObserver(m_PreviousObserver);
    g_Active.store(m_Previous);
}

void LogCapture::Record(const char* message, int mode, InstanceID instanceID)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Messages.push_back({message, mode, instanceID});
}

bool LogCapture::Contains(const std::string& text) const
{
    return Count(text) > 0;
}

size_t LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t n = 0;
    // An entry counts once however often the text occurs in it, and an empty text matches every
    // entry, which makes Contains true as soon as anything was logged.
    for (const CapturedLog& m : m_Messages)
        if (m.message.find(text) != std::string::npos)
            ++n;
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Messages.clear();
}
