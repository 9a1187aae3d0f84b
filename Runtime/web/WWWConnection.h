#pragma once
// The engine's side of one platform web request: builds and starts it, and
// takes its response, data, errors and completion into the request's
// handlers and status record. Lives inside the request object it serves.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Runtime/shell/WebConnection.h"
#include "Runtime/web/WWWHeaders.h"

class UploadHandler;
class DownloadHandler;
struct PlatformWebRequest;

class WWWConnection
{
public:
    static constexpr int kStarted = 0;
    static constexpr int kRefused = 17;
    enum Method
    {
        kMethodGet = 0,
        kMethodPost = 1,
        kMethodPut = 2,
        kMethodHead = 3,
        kMethodCustom = 4,
    };

    WWWConnection() = default;
    ~WWWConnection();
    WWWConnection(const WWWConnection&) = delete;
    WWWConnection& operator=(const WWWConnection&) = delete;

    // completion -1 makes the finish reach the download handler. The two
    // unnamed arguments mean nothing on this platform.
    int Start(const char* url, int64_t completion, int method, const char* customMethod, int64_t, int64_t,
              const WWWHeaders* headers, UploadHandler* upload, DownloadHandler* download, StatusWithHeaders* status,
              bool waitSynchronously);

    // Before Start: the caller's own bounds on the request (its body, its
    // time, its redirects; the transport's where they leave 0).
    void SetBounds(const WebRequestBounds& bounds) { m_Bounds = bounds; }

    void OnResponse(int32_t status, int32_t expectedLength, const char* headerText);
    // False when the download handler took fewer bytes than it was given.
    bool OnData(const void* bytes, int32_t length, uint32_t expectedLength);
    void OnError(int32_t code, const char* text);
    void OnFinish();
    void OnUploadProgress(uint64_t totalBytesSent);

    void Abort();
    void Wait();
    void WaitAndAbort();
    bool IsRequestDone() const;
    bool HasPlatformRequest() const { return m_Request != nullptr; }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    std::string GetErrorText() const;
    void SetErrorText(const char* text);

    static const char* GetMethodText(int method, const char* customMethod);
    // The address with any user name and password taken out, for texts that
    // are shown or logged; the rest stays as written.
    static std::string WithoutCredentials(const std::string& url);

private:
    UploadHandler* m_Upload = nullptr;
    DownloadHandler* m_Download = nullptr;
    StatusWithHeaders* m_Status = nullptr;
    mutable std::mutex m_ErrorLock;
    std::string m_ErrorText;
    PlatformWebRequest* m_Request = nullptr;
    std::atomic<bool> m_Aborted{false};
    bool m_CompletionPending = false;
    WebRequestBounds m_Bounds;
};
