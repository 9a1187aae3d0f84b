/*
 * Keeps response and request headers in a map whose names ignore letter case, and converts between
 * that map and header text. ParseHeaders splits the text into lines and hands each name and value
 * to AddHeader, which decides between inserting, replacing and joining.
 */
#include "Runtime/web/WWWHeaders.h"

namespace
{
unsigned char FoldCase(char c)
{
    // Working on unsigned bytes without the locale gives the same order everywhere, with bytes
    // from 0x80 up after ASCII.
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
} // namespace

bool WWWHeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char x = FoldCase(a[i]);
        const unsigned char y = FoldCase(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void AddHeader(WWWHeaders& headers, const std::string& name, const std::string& value, bool replace)
{
    // The key keeps the spelling it was first inserted with. Adding "b" to an existing "a" without
    // replace gives "a,b".
    auto found = headers.find(name);
    if (found == headers.end())
        headers.emplace(name, value);
    else if (replace)
        found->second = value;
    else
        found->second += "," + value;
}

void ParseHeaders(WWWHeaders& headers, const std::string& text)
{
    size_t position = 0;
    const size_t size = text.size();
    while (position < size)
    {
        while (position < size && IsLineBreak(text[position]))
            ++position;
        if (position >= size)
            return;
        size_t lineEnd = position;
        while (lineEnd < size && !IsLineBreak(text[lineEnd]))
            ++lineEnd;
        const size_t colon = text.find(':', position);
        if (colon == std::string::npos)
            return; // no name can follow
        // The colon search runs past the line's end, so a hit there belongs to a later line. In
        // "HTTP/1.1 200 OK\r\nA: b" the first line ends at 15 and the colon is at 18, so the
        // status line is skipped.
        if (colon >= lineEnd)
        {
            position = lineEnd; // a line without a colon
            continue;
        }
        const std::string name = text.substr(position, colon - position);
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && IsWhiteSpace(text[valueStart]))
            ++valueStart;
        const std::string value = text.substr(valueStart, lineEnd - valueStart);
        // An empty value clears what the name had gathered: "A: 1" followed by "A:" leaves A
        // empty, where "A: 2" would have made it "1,2".
        if (value.empty())
            AddHeader(headers, name, "", true);
        else
            AddHeader(headers, name, value, false);
        position = lineEnd;
    }
}

std::string FormatHeaders(const WWWHeaders& headers)
{
    std::string text;
    for (const auto& [name, value] : headers)
    {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    return text;
}

bool StatusHelper::IsFinalStatus() const
{
    // Interim answers and redirects are followed by another response. 304 and 306 count as final,
    // and so does 0, the value before any status is set.
    if (m_StatusCode == 100 || m_StatusCode == 101)
        return false;
    return !IsRedirectCode(m_StatusCode);
}
