#pragma once
// The header map of a web request and the text form headers travel in, and
// the status record the connection writes the HTTP status into.
#include <cstdint>
#include <map>
#include <string>

// Orders names by their bytes with 'A' to 'Z' taken as lower case, so names
// that differ only in letter case are one key.
struct WWWHeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

using WWWHeaders = std::map<std::string, std::string, WWWHeaderNameLess>;

// A new name is inserted; an existing one gets the value (replace) or
// "," and the value appended.
void AddHeader(WWWHeaders& headers, const std::string& name, const std::string& value, bool replace);
// Adds the "Name: value" lines of a header text; lines end at CR or LF.
void ParseHeaders(WWWHeaders& headers, const std::string& text);
// "name: value\r\n" per entry, in map order.
std::string FormatHeaders(const WWWHeaders& headers);

class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual int64_t GetStatusCode() const { return m_StatusCode; }
    virtual void SetStatusCode(int32_t code) { m_StatusCode = code; }
    virtual bool IsErrorStatus() const { return m_StatusCode >= 400; }
    virtual bool IsFinalStatus() const;
    virtual bool IsRedirectStatus() const { return IsRedirectCode(m_StatusCode); }

    static bool IsRedirectCode(int64_t code) { return code >= 300 && code <= 307 && code != 304 && code != 306; }

private:
    int64_t m_StatusCode = 0;
};

// The status record with the response header map right behind it: the
// connection reaches the map through the status record.
struct StatusWithHeaders
{
    StatusHelper status;
    WWWHeaders headers;
};
