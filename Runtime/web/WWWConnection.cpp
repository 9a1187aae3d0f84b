/*
 * Turns a method, headers and body into one platform web request, and takes what comes back
 * through a table of callbacks that carry the connection as user data. Status and headers go to
 * the caller's status record, body bytes to the download handler, sent counts to the upload
 * handler. These three are borrowed and not freed here, so they must stay alive while callbacks
 * can arrive. The error text has a lock and the aborted flag is atomic, so both can be read from
 * another thread during the transfer.
 */
#include "Runtime/web/WWWConnection.h"

#include <vector>

#include "Runtime/shell/WebConnection.h"
#include "Runtime/web/WebHandlers.h"

namespace
{
WWWConnection* Record(void* userData)
{
    return static_cast<WWWConnection*>(userData);
}

// The entries are matched by position. The user pointer is the one Start gives to
// CreateWebRequest, so the connection must stay at its address for as long as the request can call
// back.
const WebRequestCallbacks s_Callbacks = {
    [](void* user, int32_t status, int32_t expected, const char* text) { Record(user)->OnResponse(status, expected, text); },
    [](void* user, const void* bytes, int32_t length, uint32_t expected) { return Record(user)->OnData(bytes, length, expected); },
    [](void* user, int32_t code, const char* text) { Record(user)->OnError(code, text); },
    [](void* user) { Record(user)->OnFinish(); },
    [](void* user, uint64_t total) { Record(user)->OnUploadProgress(total); },
};
} // namespace

const char* WWWConnection::GetMethodText(int method, const char* customMethod)
{
    switch (method)
    {
        case kMethodGet: return "GET";
        case kMethodPost: return "POST";
        case kMethodPut: return "PUT";
        case kMethodHead: return "HEAD";
        case kMethodCustom: return customMethod != nullptr ? customMethod : "";
        default: return "unknown";
    }
}

std::string WWWConnection::WithoutCredentials(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    // The search runs backwards from the end of the host part, so an '@' in the path or query is
    // not taken for the separator, while a password that itself holds an '@' is cut out whole.
    // With "u:p@q@h/x@y" after the scheme, the second '@' is found and "h/x@y" stays. If the host
    // part is empty, a hit can lie before start, which the next check turns away.
    const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + url.substr(at + 1);
}

WWWConnection::~WWWConnection()
{
    if (m_Request != nullptr)
    {
        DestroyWebRequest(m_Request);
        m_Request = nullptr;
    }
}

int WWWConnection::Start(const char* url, int64_t completion, int method, const char* customMethod, int64_t, int64_t,
                         const WWWHeaders* headers, UploadHandler* upload, DownloadHandler* download, StatusWithHeaders* status,
                         bool waitSynchronously)
{
    if (IsAborted())
        return kRefused;
    const char* methodText = GetMethodText(method, customMethod);
    WebRequestHeaderList headerList;
    if (headers != nullptr)
    {
        headerList.reserve(headers->size());
        for (const auto& [name, value] : *headers)
            headerList.emplace_back(name, value);
    }
    // Set before the request is created and started, because the callbacks reach the handlers and
    // the status record through these members.
    m_Upload = upload;
    m_Download = download;
    m_Status = status;
    m_CompletionPending = download != nullptr && completion == -1;
    m_Request = CreateWebRequest(this, &s_Callbacks, methodText, headers != nullptr ? &headerList : nullptr, url);
    SetWebRequestBounds(m_Request, m_Bounds);

    std::vector<uint8_t> body;
    if (upload != nullptr)
    {
        // The whole body is collected before the request starts. GetRemaining sets the upper size
        // only: if it says 10 and the reads give 6 and then 0, the body is cut to 6 bytes.
        body.resize(upload->GetRemaining());
        size_t filled = 0;
        // At least one read, so a handler without data is found out.
        do
        {
            const uint64_t read = upload->Read(body.data() + filled, 1, body.size() - filled);
            if (read == UploadHandler::kReadFailed)
            {
                // The request is never sent; it ends here, so nobody waits
                // for an answer that cannot come.
                SetErrorText("The request body could not be read");
                DestroyWebRequest(m_Request);
                m_Request = nullptr;
                return kRefused;
            }
            if (read == 0)
                break;
            filled += read;
        } while (filled < body.size());
        body.resize(filled);
    }
    StartWebRequest(m_Request, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()), waitSynchronously);
    return kStarted;
}

void WWWConnection::OnResponse(int32_t status, int32_t expectedLength, const char* headerText)
{
    if (m_Status != nullptr)
    {
        m_Status->status.SetStatusCode(status);
        if (headerText != nullptr)
            ParseHeaders(m_Status->headers, headerText);
    }
    // The cast through uint32_t keeps lengths from 2 GB up positive: 2147483648 arrives as
    // -2147483648 and would otherwise be sign-extended to a huge 64-bit number. A length of 0 is
    // not passed on.
    if (expectedLength != 0 && m_Download != nullptr)
        m_Download->OnContentLength(static_cast<uint64_t>(static_cast<uint32_t>(expectedLength)));
}

bool WWWConnection::OnData(const void* bytes, int32_t length, uint32_t expectedLength)
{
    // Returning true here and in the next two checks drops the bytes but reports them as taken, so
    // the body of a redirect answer does not end up in the download.
    if (IsAborted())
        return true;
    const int64_t status = m_Status != nullptr ? m_Status->status.GetStatusCode() : -1;
    if (StatusHelper::IsRedirectCode(status))
        return true;
    if (m_Download == nullptr)
        return true;
    m_Download->OnContentLength(expectedLength);
    return m_Download->ReceiveData(bytes, static_cast<uint32_t>(length)) == static_cast<uint32_t>(length);
}

void WWWConnection::OnError(int32_t code, const char* text)
{
    // The error code takes the place of any HTTP status in the record, so the status read after an
    // error need not be one the server sent.
    if (m_Status != nullptr)
        m_Status->status.SetStatusCode(code);
    if (text != nullptr)
        SetErrorText(text);
}

void WWWConnection::OnFinish()
{
    if (m_CompletionPending)
    {
        // Cleared first, so the handler is completed at most once. Dropping m_Download afterwards
        // makes OnData discard anything that still arrives.
        m_CompletionPending = false;
        m_Download->CompleteContent();
    }
    m_Download = nullptr;
}

void WWWConnection::OnUploadProgress(uint64_t totalBytesSent)
{
    if (m_Upload != nullptr)
        m_Upload->OnBytesSent(totalBytesSent);
}

void WWWConnection::Abort()
{
    if (m_Request == nullptr)
        return;
    // The flag is raised before the platform call, so data delivered while the abort is under way
    // is already dropped by OnData.
    m_Aborted.store(true, std::memory_order_release);
    AbortWebRequest(m_Request);
}

void WWWConnection::Wait()
{
    WaitWebRequest(m_Request);
}

void WWWConnection::WaitAndAbort()
{
    // The aborted flag stays clear here, so data that comes in during the wait still reaches the
    // download handler.
    WaitWebRequest(m_Request);
    AbortWebRequest(m_Request);
}

bool WWWConnection::IsRequestDone() const
{
    return IsWebRequestDone(m_Request);
}

std::string WWWConnection::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    return m_ErrorText;
}

void WWWConnection::SetErrorText(const char* text)
{
    // text must not be null, since it is assigned to a std::string; OnError checks before it
    // calls.
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    m_ErrorText = text;
}
