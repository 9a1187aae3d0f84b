#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include "Platform/Trevix/String.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
SVGConversionLog::RefusalScope* SVGConversionLog::s_Refusals = nullptr;
std::string SVGConversionLog::s_FirstError;
std::string SVGConversionLog::s_Element;
std::set<std::string, std::less<>> SVGConversionLog::s_Said;

void SVGConversionLog::Begin()
{
    s_FirstError.clear();
    s_Element.clear();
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

void SVGConversionLog::LeftOut(const std::string& message, const char* file, int line)
{
    if (s_Element.empty())
    {
        Warning(message, file, line);
        return;
    }
    std::string named = message;
    if (!named.empty() && named.back() == '.')
        named.pop_back();
    Warning(named + " (" + s_Element + ").", file, line);
}

void SVGConversionLog::Refused(const std::string& message, const char* file, int line)
{
    if (s_Refusals == nullptr)
    {
        LeftOut(message, file, line);
        return;
    }
    if (s_Refusals->m_Reason.empty())
    {
        s_Refusals->m_Reason = message.empty() ? std::string("SVG geometry: a kernel refused its input") : message;
        s_Refusals->m_File = file;
        s_Refusals->m_Line = line;
    }
}

SVGConversionLog::RefusalScope::RefusalScope() : m_Outer(s_Refusals)
{
    s_Refusals = this;
}

SVGConversionLog::RefusalScope::~RefusalScope()
{
    s_Refusals = m_Outer;
}

void SVGConversionLog::LeftOutElement(const std::string& reason, const std::string& element, size_t uses, const char* file, int line)
{
    std::string said = reason;
    while (!said.empty() && (said.back() == '.' || said.back() == ' '))
        said.pop_back();
    said += "; it is not drawn";
    if (!element.empty() || uses > 1)
    {
        said += " (" + element;
        if (uses > 1)
            said += (element.empty() ? "" : ", ") + std::to_string(uses) + " uses";
        said += ")";
    }
    Warning(said + ".", file != nullptr ? file : __builtin_FILE(), file != nullptr ? line : __builtin_LINE());
}

SVGConversionLog::ElementScope::ElementScope(std::u16string_view name, const std::u16string& id) : m_Outer(s_Element)
{
    s_Element = "<" + trx::Utf16ToUtf8(name);
    if (!id.empty())
        s_Element += " id=\"" + trx::Utf16ToUtf8(std::u16string_view(id).substr(0, 64)) + "\"";
    s_Element += ">";
}

SVGConversionLog::ElementScope::~ElementScope()
{
    s_Element = std::move(m_Outer);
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
