#pragma once
// Scoped capture of engine log messages in tests: silences the expected ones
// and lets the test assert their text.
#include <string>
#include <vector>

struct CapturedLog
{
    std::string message;
    int mode;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<CapturedLog>& Messages() const { return m_Messages; }
    bool Contains(const std::string& text) const;
    size_t Count(const std::string& text) const;
    void Clear() { m_Messages.clear(); }

    // Called by the logging layer for every message while a capture is active.
    void Record(const char* message, int mode);

private:
    std::vector<CapturedLog> m_Messages;
    LogCapture* m_Previous;
};
