/*
 * Carries a REST exchange from request to stored result. Start drops the previous exchange and
 * creates a WWW; the owner then calls Poll until the request is done, at which point the response
 * is examined once, the body goes to the downloader in one piece and the downloader hears success
 * or failure. The file downloader opens its file on the first data and closes it before its
 * listener is told. Status, headers and state stay readable until the next Reset.
 */
#include "Runtime/web/RestClient.h"

#include <cstdlib>

#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileTypes.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/web/WWW.h"

namespace NorvaEngine
{
namespace CloudWebService
{
namespace
{
std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The number at the start of a text; 0 when it does not start with digits.
uint32_t LeadingNumber(const std::string& text)
{
    uint64_t value = 0;
    size_t i = 0;
    // Stops after ten digits, which 64 bits hold without overflow; a value beyond 32 bits then
    // becomes 0. "404 Not Found" gives 404.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 10; ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

// The status number of a status line "HTTP/1.1 204 ..." (second part).
bool StatusOfStatusLine(const std::string& line, uint32_t& status)
{
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, 4, "HTTP") != 0)
        return false;
    const size_t end = line.find(' ', start);
    if (end == std::string::npos)
        return false;
    const size_t second = line.find_first_not_of(' ', end);
    if (second == std::string::npos)
        return false;
    // "HTTP/1.1 204 No Content" leaves "204 No Content" here, hence 204. A second part without
    // leading digits still returns true, with status 0.
    status = LeadingNumber(line.substr(second));
    return true;
}
} // namespace

void ParseRestResponseHeaders(const std::string& text, WWWRestHeaderMap& headers, uint32_t& status, const std::string* errorText)
{
    status = 0;
    bool statusSet = false;
    bool headerTaken = false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        // Until the first header is stored, several status lines may follow each other and the
        // last that parses wins. After that, a line starting with HTTP is treated like any other
        // line.
        if (!headerTaken && line.compare(0, 4, "HTTP") == 0)
        {
            uint32_t parsed = 0;
            if (StatusOfStatusLine(line, parsed))
            {
                status = parsed;
                statusSet = true;
            }
            continue;
        }
        const size_t separator = line.find(": ");
        if (line.size() >= 2 && separator != std::string::npos)
        {
            // "Content-Type: text/plain" is stored as CONTENT-TYPE with "text/plain". A repeated
            // name keeps its last value, and entries already in the map stay, so the caller clears
            // it first.
            headers[ToUpperAscii(line.substr(0, separator))] = line.substr(separator + 2);
            headerTaken = true;
        }
    }
    // An error text overrides any status line. One without a leading number gives 0, which
    // ExamineResponse counts as failed.
    if (errorText != nullptr && !errorText->empty())
        status = LeadingNumber(*errorText);
    else if (!statusSet)
    {
        // The platform's header text carries its status line as the header
        // "STATUS"; without it the exchange counts as 200.
        uint32_t fromStatusLine = 0;
        const auto found = headers.find("STATUS");
        status = (found != headers.end() && StatusOfStatusLine(found->second, fromStatusLine)) ? fromStatusLine : 200;
    }
}

void RestDownloader::OnSuccess()
{
    // Both flags are set before the listener runs, so it can already ask for the outcome.
    m_Done = true;
    m_Failed = false;
    if (m_Listener != nullptr)
        m_Listener->OnDownloadEnded();
}

void RestDownloader::OnFailure()
{
    m_Done = true;
    m_Failed = true;
    if (m_Listener != nullptr)
        m_Listener->OnDownloadEnded();
}

// Defined here, like the destructor, because the header only forward-declares FileAccessor and
// unique_ptr needs the complete type to delete it.
RestFileDownloader::RestFileDownloader() = default;

RestFileDownloader::~RestFileDownloader()
{
    if (m_PathReady)
        CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_Accessor != nullptr && m_FileOpen)
        m_Accessor->Close();
    m_Accessor.reset();
    m_FileOpen = false;
}

bool RestFileDownloader::SetFilePath(const std::string& path)
{
    if (m_PathReady)
        CloseFile();
    // A new path starts afresh: this is the one place that lifts an earlier open failure and
    // zeroes the byte count.
    m_PathReady = false;
    m_OpenFailed = false;
    m_BytesWritten = 0;
    m_Path = path;
    const size_t slash = path.find_last_of('/');
    // A bare file name or a file directly under the root has no parent folder to make.
    const bool folder = slash == std::string::npos || slash == 0 || CreateDirectoryRecursive(std::string_view(path).substr(0, slash));
    if (folder && CreateFileIfMissing(path))
        m_PathReady = true;
    return m_PathReady;
}

uint64_t RestFileDownloader::OnReceiveData(const void* data, uint64_t size)
{
    // After one failed open, further data is refused without another try until SetFilePath is
    // called.
    if (m_OpenFailed)
        return 0;
    if (!m_FileOpen)
    {
        SetFileFlags(m_Path, kFileFlagDontBackup | kFileFlagAlwaysSetWithOthers, kFileFlagDontBackup | kFileFlagAlwaysSetWithOthers);
        m_Accessor = std::make_unique<FileAccessor>();
        if (m_Path.empty() || !m_Accessor->Open(m_Path.c_str(), kFileOpenWrite))
        {
            m_Accessor.reset();
            m_OpenFailed = true;
            return 0;
        }
        m_FileOpen = true;
    }
    uint64_t written = 0;
    // A short write is reported through the returned count, which Poll compares with the body
    // size.
    m_Accessor->Write(size, data, &written);
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::OnSuccess()
{
    // Closing comes before the base class call, so a listener that opens the file finds this
    // accessor gone.
    if (m_PathReady)
        CloseFile();
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    if (m_PathReady)
        CloseFile();
    RestDownloader::OnFailure();
}

const std::string* RestClient::GetRequestHeader(const std::string& name)
{
    WWWRestHeaderMap& headers = GetRequestHeaders();
    const auto found = headers.find(name);
    return found != headers.end() ? &found->second : nullptr;
}

const std::string* RestClient::GetResponseHeader(const std::string& name)
{
    WWWRestHeaderMap& headers = GetResponseHeaders();
    auto found = headers.find(name);
    // Parsed names are stored in upper case, so "Content-Type" is found on this second try. The
    // returned pointer is into the map and ends with the next Reset.
    if (found == headers.end())
        found = headers.find(ToUpperAscii(name));
    return found != headers.end() ? &found->second : nullptr;
}

WWWRestClient::~WWWRestClient()
{
    m_RequestHeaders.clear();
    // This also calls the downloader, which is not owned: it must outlive the client or be unset
    // beforehand.
    Reset();
}

void WWWRestClient::Reset()
{
    m_State = kNotExamined;
    m_StatusCode = 0;
    m_ResponseHeaders.clear();
    if (m_Request != nullptr)
    {
        // The main thread never waits for a transfer it gives up on.
        WWW::Dispose(m_Request, true);
        m_Request = nullptr;
    }
    if (m_Downloader != nullptr)
        m_Downloader->Reset();
}

bool WWWRestClient::Start()
{
    Reset();
    // Get and Post both come through here, and the post data decides the method: iPhoneWWW sends a
    // POST when it has a body and a GET otherwise. No data is passed as null with length -1.
    const int32_t length = m_PostData != nullptr && m_PostLength >= 1 ? static_cast<int32_t>(m_PostLength) : -1;
    m_Request = CreateWWW(m_Url.c_str(), length > 0 ? m_PostData : nullptr, length, m_RequestHeaders, false, 0, 0, 0, WebRequestBounds{m_MaxBodyBytes});
    return m_Request != nullptr;
}

bool WWWRestClient::IsDone()
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WWWRestClient::ExamineResponse()
{
    // The state guard makes this run once per request, so later getters return the stored result
    // even after Poll let the request go.
    if (m_Request == nullptr || m_State != kNotExamined || !m_Request->IsDone())
        return;
    const std::string error = m_Request->GetError();
    ParseRestResponseHeaders(m_Request->GetResponseHeaders(), m_ResponseHeaders, m_StatusCode, &error);
    m_State = (m_StatusCode >= 200 && m_StatusCode <= 204) ? kSucceeded : kFailed;
}

void WWWRestClient::Poll()
{
    // Without a downloader the request is left in place, and the status and headers are read
    // through the getters.
    if (m_Downloader == nullptr || m_Request == nullptr)
        return;
    // An error can be known a moment before the request counts as done; its
    // status and headers are read only once it is, or they would be lost.
    if (!m_Request->IsDone())
        return;
    ExamineResponse();
    if (m_State == kSucceeded)
    {
        const uint64_t size = m_Request->GetSize();
        const uint64_t taken = m_Downloader->OnReceiveData(m_Request->GetData(), size);
        // Released only after the downloader has read the data, which belongs to the request. The
        // pointer is cleared before the downloader is told, so a listener that starts a new
        // request keeps it.
        m_Request->Release();
        m_Request = nullptr;
        // A body the downloader could not keep is a failed download.
        if (taken < size)
            m_Downloader->OnFailure();
        else
            m_Downloader->OnSuccess();
    }
    else
    {
        WWW::Dispose(m_Request, true);
        m_Request = nullptr;
        m_Downloader->OnFailure();
    }
}

uint32_t WWWRestClient::GetResponseCode()
{
    ExamineResponse();
    return m_StatusCode;
}

WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    ExamineResponse();
    return m_ResponseHeaders;
}
} // namespace CloudWebService
} // namespace NorvaEngine
