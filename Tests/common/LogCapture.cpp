// Provisional: records nothing until the log dispatch offers a hook.
#include "Tests/common/LogCapture.h"

namespace { LogCapture* g_Active = nullptr; }

LogCapture::LogCapture() : m_Previous(g_Active) { g_Active = this; }
LogCapture::~LogCapture() { g_Active = m_Previous; }
void LogCapture::Record(const char* message, int mode) { m_Messages.push_back({message, mode}); }
bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }
size_t LogCapture::Count(const std::string& text) const
{
    size_t n = 0;
    for (const CapturedLog& m : m_Messages)
        if (m.message.find(text) != std::string::npos)
            ++n;
    return n;
}
