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

void SVGConversionLog::Error(const std::string& message)
{
    if (s_FirstError.empty())
        s_FirstError = message.empty() ? std::string("SVG conversion: an error without a message") : message;
    ErrorString(message);
}

void SVGConversionLog::ErrorOnce(std::string_view topic, const std::string& message)
{
    if (s_Said.find(topic) != s_Said.end())
        return;
    s_Said.emplace(topic);
    Error(message);
}

void SVGConversionLog::Warning(const std::string& message)
{
    WarningString(message);
}

void SVGConversionLog::WarningOnce(std::string_view topic, const std::string& message)
{
    if (s_Said.find(topic) != s_Said.end())
        return;
    s_Said.emplace(topic);
    WarningString(message);
}
} // namespace VectorGraphics
