/*
 * Installs a capture as the runtime's log sink and appends what arrives to the innermost active
 * capture. Captures nest: each remembers the previous capture and sink and restores both, so they
 * must be destroyed in reverse order of creation.
 */
#include "Tests/Platform/Trevix/TrxLogCapture.h"

namespace
{
std::mutex g_CaptureLock;
LogCapture* g_Active = nullptr;
} // namespace

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> guard(g_CaptureLock);
    m_Previous = g_Active;
    g_Active = this;
    m_PreviousSink = trx::SetLogSink(&LogCapture::Sink);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> guard(g_CaptureLock);
    g_Active = m_Previous;
    trx::SetLogSink(m_PreviousSink);
}

void LogCapture::Sink(trx::LogLevel level, const char* message, const char*, int)
{
    std::lock_guard<std::mutex> guard(g_CaptureLock);
    if (g_Active == nullptr)
        return;
    // Taken after g_CaptureLock, which is still held so that the active capture can't be destroyed
    // meanwhile.
    std::lock_guard<std::mutex> inner(g_Active->m_Lock);
    g_Active->m_Messages.push_back(CapturedLog{message, level});
}

bool LogCapture::Contains(const std::string& text) const
{
    return Count(text) > 0;
}

size_t LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    size_t count = 0;
    for (const CapturedLog& entry : m_Messages)
    {
        if (entry.message.find(text) != std::string::npos)
            ++count;
    }
    return count;
}
