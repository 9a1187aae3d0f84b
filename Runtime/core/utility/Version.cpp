/*
 * Parses version text into a five-field record, compares records and keeps the engine's own
 * record. The field readers share one cursor that they move forward, so their order must follow
 * the text. The engine record is filled and cleared by two callbacks handed to the registration
 * object, and it holds zeros while it is not filled.
 */
#include "Runtime/core/utility/Version.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"

const char* GetNorvaVersionText()
{
    return "1.0.0f1";
}

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void ReportUnexpected(const char* expected, char got)
{
    ErrorString(Format("Invalid version provided - %s or end of string expected, got %c", expected, got));
}

// Reads a decimal field. False (with a report) when text holds something else
// that is not the end of the text.
bool ReadNumber(const char*& text, int32_t& out)
{
    if (!IsDigit(*text))
    {
        // The end of the text counts as success and leaves out at its earlier value.
        if (*text == '\0')
            return true;
        ReportUnexpected("number digit(0 - 9)", *text);
        return false;
    }
    // Saturate instead of overflowing on absurdly long digit runs.
    int64_t value = 0;
    while (IsDigit(*text))
    {
        // The check precedes the multiplication, so value peaks at 21474836479, well inside 64
        // bits. Later digits are still consumed, which leaves the cursor on the next field.
        if (value <= INT32_MAX)
            value = value * 10 + (*text - '0');
        ++text;
    }
    out = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
    return true;
}

bool ReadSeparatedNumber(const char*& text, int32_t& out)
{
    if (*text == '\0')
        return true;
    if (*text != '.')
    {
        ReportUnexpected("separator (.)", *text);
        return false;
    }
    ++text;
    return ReadNumber(text, out);
}

VersionRecord g_EngineVersion;

void ParseEngineVersion(void*)
{
    g_EngineVersion = ParseVersion(GetNorvaVersionText());
}

void ClearEngineVersion(void*)
{
    g_EngineVersion = VersionRecord();
}

InitCleanupRegistration g_EngineVersionRegistration(ParseEngineVersion, ClearEngineVersion);
} // namespace

// "2017.1.0b3" gives 2017, 1, 0, beta, 3, and "5.6" gives 5, 6, 0, final, 0. Null text or an early
// error leaves the release type at 0, the value of alpha.
VersionRecord ParseVersion(const char* text)
{
    VersionRecord version;
    if (text == nullptr)
        return version;
    const char* p = text;
    if (!ReadNumber(p, version.major) || !ReadSeparatedNumber(p, version.minor) || !ReadSeparatedNumber(p, version.fix))
        return version;

    switch (*p)
    {
        case '\0': version.releaseType = kReleaseFinal; return version;
        case 'a': case 'A': version.releaseType = kReleaseAlpha; break;
        case 'b': case 'B': version.releaseType = kReleaseBeta; break;
        case 'f': case 'F': version.releaseType = kReleaseFinal; break;
        case 'p': case 'P': version.releaseType = kReleasePatch; break;
        // Returns before a patch number is read, so patch stays 0.
        case 'x': case 'X': version.releaseType = kReleaseExperimental; return version;
        default: ReportUnexpected("release type(a|b|f|p|x)", *p); return version;
    }
    ++p;
    ReadNumber(p, version.patch);
    return version;
}

// The release type ranks before the patch, so 1.0.0b9 is less than 1.0.0f1. Equal records answer
// false, as a strict ordering needs.
bool IsVersionLess(const VersionRecord& a, const VersionRecord& b)
{
    const int32_t left[5] = {a.major, a.minor, a.fix, a.releaseType, a.patch};
    const int32_t right[5] = {b.major, b.minor, b.fix, b.releaseType, b.patch};
    for (int i = 0; i < 5; ++i)
        if (left[i] != right[i])
            return left[i] < right[i];
    return false;
}

const VersionRecord& GetEngineVersionRecord()
{
    return g_EngineVersion;
}
