#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
std::string SVGConversionLog::s_FirstError;
std::set<std::string, std::less<>> SVGConversionLog::s_Said;

void SVGConversionLog::Begin()
{
    s_FirstError.clear();
    s_Said.clear();
}

void SVGConversionLog::Error(const std::string& message, const char* file, int line)
{
    if (s_FirstError.empty())
        s_FirstError = message.empty() ? std::string("SVG conversion: an error without a message") : message;
    LogString(LogMessageText(message), 0, file, line, kLogModeError, 0, 0);
}

void SVGConversionLog::Warning(const std::string& message, const char* file, int line)
{
    LogString(LogMessageText(message), 0, file, line, kLogModeWarning, 0, 0);
}

bool SVGConversionLog::FirstTime(std::string_view topic)
{
    if (s_Said.find(topic) != s_Said.end())
        return false;
    s_Said.emplace(topic);
    return true;
}

void SVGConversionLog::ErrorOnce(std::string_view topic, const std::string& message, const char* file, int line)
{
    if (FirstTime(topic))
        Error(message, file, line);
}

void SVGConversionLog::WarningOnce(std::string_view topic, const std::string& message, const char* file, int line)
{
    if (FirstTime(topic))
        Warning(message, file, line);
}
} // namespace VectorGraphics
