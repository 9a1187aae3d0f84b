/*
 * Carries out web and file requests with libcurl on two pools of worker threads and reports them
 * through a table of engine callbacks. CreateWebRequest parses the URL and headers,
 * StartWebRequest fixes the limits and queues the request, and a worker runs PerformRequest, whose
 * curl hooks feed headers, body and progress back through Deliver. ReportResponse goes out once,
 * before the first body bytes; onFinished comes last, and MarkDone then wakes waiters. A request
 * is shared by reference count between its creator and the pool, and callbackLock with the aborted
 * flag separates callbacks from AbortWebRequest.
 */
#include "Runtime/shell/WebConnection.h"

#include <curl/curl.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/threads/ProcessorCount.h"

struct PlatformWebRequest
{
    // Starts at 1 for the creator, who gives it back in DestroyWebRequest; StartWebRequest adds
    // one that the pool gives up.
    std::atomic<int32_t> refCount{1};
    void* userData = nullptr;
    const WebRequestCallbacks* callbacks = nullptr;
    std::string method;
    std::string url; // without user and password
    std::string user;
    std::string password;
    WebRequestHeaderList headers;
    std::string body;
    bool hasBody = false;
    bool isHttp = false; // http or https: has status lines and headers
    bool isFile = false;
    // Set for synchronous requests: redirects are then reported to the caller, with an absolute
    // Location, instead of being followed.
    bool manualRedirect = false;
    std::atomic<int> pool{-1};

    // Held around every callback into the engine; abort takes it once after
    // raising the flag, so no callback is running or can start afterwards.
    std::mutex callbackLock;
    std::atomic<bool> aborted{false};
    std::atomic<bool> started{false};

    std::mutex doneLock;
    std::condition_variable doneSignal;
    std::atomic<bool> done{false};

    // Transfer state, touched only by the pool thread.
    WebTransportLimits limits;
    // The caller's own bounds, folded into limits at the start.
    WebRequestBounds bounds;
    std::chrono::steady_clock::time_point startTime;
    std::vector<std::string> headerLines;
    int32_t status = 0;
    uint64_t headerBytes = 0;
    uint64_t bodyBytes = 0;
    bool headersComplete = false;
    // Keeps ReportResponse to one report, although both the body hook and the end of the transfer
    // call it.
    bool responseReported = false;
    uint64_t lastUploadReported = 0;
    const char* ownError = nullptr; // a limit this side ended the transfer for
    CURL* handle = nullptr;
};

namespace
{
std::mutex s_LimitsLock;
WebTransportLimits s_Limits;
std::atomic<bool> s_ShuttingDown{false};
constexpr const char* kShutdownError = "The web request ended: the engine is shutting down";

void Retain(PlatformWebRequest* request)
{
    request->refCount.fetch_add(1, std::memory_order_relaxed);
}

void Release(PlatformWebRequest* request)
{
    // acq_rel makes the writes of the other holders visible to whichever thread drops the last
    // reference and deletes.
    if (request->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete request;
}

// done is stored under doneLock so that a waiter which has just tested it and is about to sleep
// cannot miss the signal. A second call changes nothing: an aborted request is marked by
// AbortWebRequest and again by its worker.
void MarkDone(PlatformWebRequest* request)
{
    {
        std::lock_guard<std::mutex> lock(request->doneLock);
        request->done.store(true, std::memory_order_release);
    }
    request->doneSignal.notify_all();
}

// Calls into the engine unless the request was aborted.
template<typename Call>
void Deliver(PlatformWebRequest* request, Call call)
{
    // The lock stays held through the callback, and std::mutex is not recursive: a callback must
    // not call AbortWebRequest, or DestroyWebRequest while unfinished, for its own request, or the
    // thread waits for itself.
    std::lock_guard<std::mutex> lock(request->callbackLock);
    if (request->aborted.load(std::memory_order_acquire))
        return;
    call(*request->callbacks, request->userData);
}

// Lower-case phrases, never starting with a digit: error texts are read for a
// leading status number elsewhere, and these must not give one.
const char* StatusPhrase(int32_t status)
{
    switch (status)
    {
        case 100: return "continue";
        case 101: return "switching protocols";
        case 200: return "no error";
        case 201: return "created";
        case 202: return "accepted";
        case 203: return "non-authoritative information";
        case 204: return "no content";
        case 205: return "reset content";
        case 206: return "partial content";
        case 300: return "multiple choices";
        case 301: return "moved permanently";
        case 302: return "found";
        case 303: return "see other";
        case 304: return "not modified";
        case 305: return "use proxy";
        case 307: return "temporary redirect";
        case 308: return "permanent redirect";
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 402: return "payment required";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 406: return "unacceptable";
        case 407: return "proxy authentication required";
        case 408: return "request timed out";
        case 409: return "conflict";
        case 410: return "no longer exists";
        case 411: return "length required";
        case 412: return "precondition failed";
        case 413: return "request too large";
        case 414: return "requested URL too long";
        case 415: return "unsupported media type";
        case 416: return "requested range not satisfiable";
        case 417: return "expectation failed";
        case 429: return "too many requests";
        case 500: return "internal server error";
        case 501: return "unimplemented";
        case 502: return "bad gateway";
        case 503: return "service unavailable";
        case 504: return "gateway timed out";
        case 505: return "HTTP version not supported";
        default: break;
    }
    // Codes without a phrase of their own fall back to their class: 418 gives client error.
    // Anything outside 100 to 499, such as 0 or 599, gives server error.
    if (status >= 100 && status < 200) return "informational";
    if (status >= 200 && status < 300) return "success";
    if (status >= 300 && status < 400) return "redirected";
    if (status >= 400 && status < 500) return "client error";
    return "server error";
}

bool IsRedirect(int32_t status)
{
    return status >= 300 && status <= 399;
}

bool HasLineBreakOrNul(const std::string& text)
{
    // The explicit length 3 puts the NUL into the searched set; built from the literal alone, the
    // string would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool IsValidHeaderName(const std::string& name)
{
    return !name.empty() && !HasLineBreakOrNul(name) && name.find_first_of(": \t") == std::string::npos;
}

bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// A relative "Location" made absolute against the request's URL.
std::string ResolveAgainst(const std::string& base, const std::string& location)
{
    // Setting a relative reference on a handle that already holds a URL resolves it: base path
    // /a/b with Location c gives /a/c, while an absolute Location replaces the base. If a step
    // fails, the Location is returned as it came.
    std::string resolved = location;
    CURLU* url = curl_url();
    if (url == nullptr)
        return resolved;
    char* text = nullptr;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
    {
        resolved = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return resolved;
}

void ReportResponse(PlatformWebRequest* request)
{
    if (request->responseReported)
        return;
    request->responseReported = true;
    if (!request->isHttp)
    {
        // Other schemes have no status line, so success is reported as 200 with no length and no
        // header text. A transfer that fails before any body data does not get here.
        Deliver(request, [](const WebRequestCallbacks& cb, void* user) { cb.onResponse(user, 200, 0, nullptr); });
        return;
    }
    const int32_t status = request->status;
    std::string text;
    text.reserve(1024);
    text += "Status: HTTP/1.1 " + std::to_string(status) + " " + StatusPhrase(status) + "\n";
    const bool absoluteLocation = request->manualRedirect && IsRedirect(status);
    for (const std::string& line : request->headerLines)
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon);
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
            ++valueStart;
        std::string value = line.substr(valueStart);
        if (absoluteLocation && EqualsIgnoreCase(name, "Location"))
            value = ResolveAgainst(request->url, value);
        text += name + ": " + value + "\n";
    }
    int32_t expected = 0;
    curl_off_t length = -1;
    // expected stays 0 for a redirect and for an unknown or empty length. A length beyond int32 is
    // capped: 3000000000 becomes 2147483647.
    if (!IsRedirect(status) && curl_easy_getinfo(request->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 1)
        expected = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    // An HTTP error is reported twice, first by onError and then by onResponse below, and its body
    // still follows through onData: to the transport the transfer itself succeeded.
    if (status >= 400)
    {
        const char* phrase = StatusPhrase(status);
        Deliver(request, [&](const WebRequestCallbacks& cb, void* user) { cb.onError(user, status, phrase); });
    }
    // A refused redirect is the request's failure, not its answer.
    else if (request->bounds.refuseRedirects && !request->manualRedirect && IsRedirect(status) && status != 304)
    {
        const std::string refused = std::string("redirected (") + std::to_string(status) + " " + StatusPhrase(status) + "), which this request does not follow";
        Deliver(request, [&](const WebRequestCallbacks& cb, void* user) { cb.onError(user, status, refused.c_str()); });
    }
    Deliver(request, [&](const WebRequestCallbacks& cb, void* user) { cb.onResponse(user, status, expected, text.c_str()); });
}

// Called by curl for each header line, line end included. Returning anything but the full length
// ends the transfer, which is how an abort and the size limit take effect.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* context)
{
    PlatformWebRequest* request = static_cast<PlatformWebRequest*>(context);
    const size_t length = size * count;
    if (request->aborted.load(std::memory_order_relaxed))
        return 0;
    if (!request->isHttp)
        return length;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // Each response of a redirect or authentication chain starts over:
        // only the final one reaches the engine.
        request->headerLines.clear();
        request->headerBytes = 0;
        request->headersComplete = false;
        const size_t space = line.find(' ');
        // HTTP/1.1 404 Not Found has its first space at index 8; atoi reads 404 from the text
        // behind it and stops at the next space.
        request->status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    }
    request->headerBytes += length;
    if (request->headerBytes > request->limits.maxHeaderBytes)
    {
        request->ownError = "Response headers are larger than the limit";
        return 0;
    }
    if (line.empty())
        request->headersComplete = true;
    else if (line.compare(0, 5, "HTTP/") != 0)
    {
        if ((line[0] == ' ' || line[0] == '\t') && !request->headerLines.empty())
            request->headerLines.back() += " " + line.substr(line.find_first_not_of(" \t"));
        else
            request->headerLines.push_back(line);
    }
    return length;
}

// Runs on the worker inside curl_easy_perform. As with headers, a return short of the length makes
// curl stop; ownError then tells PerformRequest the real reason.
size_t OnBodyData(char* data, size_t size, size_t count, void* context)
{
    PlatformWebRequest* request = static_cast<PlatformWebRequest*>(context);
    const size_t length = size * count;
    if (request->aborted.load(std::memory_order_relaxed))
        return 0;
    // The body of a redirect being followed is not the answer.
    if (request->isHttp && !request->manualRedirect && IsRedirect(request->status) && request->status != 304)
        return length;
    // Counted before anything is passed on, so the chunk that crosses the limit is dropped whole
    // and onData never sees more than maxBodyBytes in total.
    request->bodyBytes += length;
    if (request->bodyBytes > request->limits.maxBodyBytes)
    {
        request->ownError = "Response body is larger than the limit";
        return 0;
    }
    ReportResponse(request);
    curl_off_t expected = -1;
    curl_easy_getinfo(request->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    const uint32_t expectedLength = expected > 0 && !IsRedirect(request->status) ? static_cast<uint32_t>(expected) : 0;
    // Chunks are handed on in pieces that fit the callback's int32 length.
    size_t offset = 0;
    while (offset < length)
    {
        const size_t piece = length - offset > 0x40000000 ? 0x40000000 : length - offset;
        // Stays true when Deliver skips the call for an aborted request; the abort is then noticed
        // at the next curl hook instead of being taken for a receiver that failed.
        bool kept = true;
        Deliver(request, [&](const WebRequestCallbacks& cb, void* user) {
            kept = cb.onData(user, data + offset, static_cast<int32_t>(piece), expectedLength);
        });
        if (!kept)
        {
            request->ownError = "The receiver could not keep the response body";
            return 0;
        }
        offset += piece;
    }
    return length;
}

// curl calls this about once a second even when nothing moves, so a stalled transfer still notices
// an abort, the shutdown or late headers. A non-zero return ends the transfer.
int OnTransferProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadNow)
{
    PlatformWebRequest* request = static_cast<PlatformWebRequest*>(context);
    if (request->aborted.load(std::memory_order_relaxed))
        return 1;
    if (s_ShuttingDown.load(std::memory_order_relaxed))
    {
        request->ownError = kShutdownError;
        return 1;
    }
    if (request->isHttp && !request->headersComplete)
    {
        // Measured from the start of PerformRequest, so name lookup, connecting and sending the
        // body all count towards the header timeout.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - request->startTime).count();
        if (elapsed > request->limits.headerTimeoutSeconds)
        {
            request->ownError = "The server did not send its response headers in time";
            return 1;
        }
    }
    if (uploadNow > 0 && static_cast<uint64_t>(uploadNow) != request->lastUploadReported)
    {
        request->lastUploadReported = static_cast<uint64_t>(uploadNow);
        Deliver(request, [&](const WebRequestCallbacks& cb, void* user) { cb.onUploadProgress(user, static_cast<uint64_t>(uploadNow)); });
    }
    return 0;
}

// Runs one request to its end on the calling thread. Each way out delivers onFinished unless the
// request was aborted, and then calls MarkDone; the caller's reference keeps the request alive
// meanwhile.
void PerformRequest(PlatformWebRequest* request)
{
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
    {
        Deliver(request, [](const WebRequestCallbacks& cb, void* user) {
            cb.onError(user, CURLE_FAILED_INIT, "The web transport could not be set up");
            cb.onFinished(user);
        });
        MarkDone(request);
        return;
    }
    request->handle = handle;
    request->startTime = std::chrono::steady_clock::now();
    if (s_ShuttingDown.load(std::memory_order_relaxed))
    {
        Deliver(request, [](const WebRequestCallbacks& cb, void* user) {
            cb.onError(user, CURLE_ABORTED_BY_CALLBACK, kShutdownError);
            cb.onFinished(user);
        });
        request->handle = nullptr;
        curl_easy_cleanup(handle);
        MarkDone(request);
        return;
    }
    const WebTransportLimits& limits = request->limits;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, request->url.c_str());
    // Needed with several threads: otherwise curl may use signals for its timeouts, which affect
    // the whole process.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps,file");
    // Narrower than the first request's list, so a redirect cannot lead from the web to a local
    // file or to ftp.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request->manualRedirect || request->bounds.refuseRedirects ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutSeconds * 1000.0));
    if (limits.maxTransferSeconds > 0.0)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.maxTransferSeconds * 1000.0));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytes));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
    // Stops early when the server declares too large a length; OnBodyData catches bodies whose
    // length was not declared.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, request);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBodyData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, request);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnTransferProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, request);
    if (!request->user.empty() && !request->password.empty())
    {
        // With more than one method allowed, the first request goes without
        // credentials and they answer the server's challenge only.
        curl_easy_setopt(handle, CURLOPT_USERNAME, request->user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request->password.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }

    const std::string& method = request->method;
    // NOBODY both makes the method HEAD and tells curl that no body follows; with the method name
    // alone it would wait for one.
    if (method == "HEAD")
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    else if (method != "GET" && method != "POST")
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (request->hasBody)
    {
        // curl keeps this pointer without copying; the body lives in the request and is not
        // changed during the transfer. The size is given because the body may hold NUL bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request->body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
        // Setting POSTFIELDS turns the request into a POST, so a PUT or another method needs its
        // name put back.
        if (method != "POST")
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    else if (method == "POST")
    {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }

    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : request->headers)
    {
        // The transport writes the body's length itself.
        if (EqualsIgnoreCase(name, "Content-Length"))
            continue;
        // curl's own notation: a name ending in a semicolon sends the header with an empty value,
        // while a bare colon would remove the header instead.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    // Bodies go at once, without waiting for the server's go-ahead.
    headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);

    const CURLcode result = curl_easy_perform(handle);

    if (!request->aborted.load(std::memory_order_acquire))
    {
        if (result == CURLE_OK)
        {
            // For answers without body data, such as a HEAD or a 204, nothing has been reported
            // yet; otherwise this returns at once.
            ReportResponse(request);
            Deliver(request, [](const WebRequestCallbacks& cb, void* user) { cb.onFinished(user); });
        }
        else
        {
            std::string text;
            // Comes first because curl itself knows only that a hook refused to go on, not which
            // limit was hit.
            if (request->ownError != nullptr)
                text = request->ownError;
            else if (result == CURLE_FILESIZE_EXCEEDED)
                text = "Response body is larger than the limit";
            // The transport's clock is not this one: near the limit is the limit.
            else if (result == CURLE_OPERATION_TIMEDOUT && limits.maxTransferSeconds > 0.0 &&
                     std::chrono::steady_clock::now() - request->startTime >= std::chrono::duration<double>(0.9 * limits.maxTransferSeconds))
                text = "The transfer took longer than the limit";
            else if (errorBuffer[0] != '\0')
                text = errorBuffer;
            else
                text = curl_easy_strerror(result);
            Deliver(request, [&](const WebRequestCallbacks& cb, void* user) {
                cb.onError(user, static_cast<int32_t>(result), text.c_str());
                cb.onFinished(user);
            });
        }
    }
    curl_slist_free_all(headerList);
    request->handle = nullptr;
    curl_easy_cleanup(handle);
    // Comes last: from here a waiting thread may go on and drop the creator's reference.
    MarkDone(request);
}

// A pool that grows a thread whenever every thread is busy, up to its width;
// idle threads wait for the next request. Stopped (pending requests dropped,
// running ones aborted through the shutdown flag) when the process ends.
class WorkerPool
{
public:
    WorkerPool(int index, const char* threadName) : m_Index(index), m_ThreadName(threadName) {}
    // The flag makes running transfers stop at their next progress call, so the joins end. After
    // them no worker uses the queue, and it is read without the lock; the requests left in it are
    // marked done without a callback.
    ~WorkerPool()
    {
        s_ShuttingDown = true;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Stopping = true;
        }
        m_Signal.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
        for (PlatformWebRequest* request : m_Queue)
        {
            MarkDone(request);
            Release(request);
        }
    }

    // Takes over one reference to the request, whichever path it goes. A thread is added only when
    // none is idle and the pool is below width; otherwise the request waits its turn in the queue.
    void Add(PlatformWebRequest* request, int width)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        if (m_Stopping)
        {
            MarkDone(request);
            Release(request);
            return;
        }
        m_Queue.push_back(request);
        if (m_Idle == 0 && static_cast<int>(m_Threads.size()) < width && !m_CannotGrow)
        {
            try
            {
                // The new thread blocks on m_Lock until this function returns and then finds the
                // queue filled, so no signal is needed.
                m_Threads.emplace_back([this] { Run(); });
                return;
            }
            catch (const std::system_error& error)
            {
                // Logged once: the pool stays at the threads it has.
                m_CannotGrow = true;
                PrintConsole("Could not create thread '%s': %s\n", m_ThreadName, error.code().message().c_str());
            }
            if (m_Threads.empty())
            {
                // Not one thread: the request runs here, to its end.
                m_Queue.pop_back();
                lock.unlock();
                request->pool.store(m_Index);
                PerformRequest(request);
                Release(request);
                return;
            }
        }
        // With all threads busy the signal reaches nobody, and nothing is lost: a worker tests the
        // queue before it sleeps.
        m_Signal.notify_one();
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), m_ThreadName);
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;)
        {
            ++m_Idle;
            m_Signal.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
            --m_Idle;
            // Stopping goes before queued work; the destructor deals with what remains.
            if (m_Stopping)
                return;
            PlatformWebRequest* request = m_Queue.front();
            m_Queue.pop_front();
            lock.unlock();
            request->pool.store(m_Index);
            // Aborted while still queued: no transfer and no callbacks, only the done mark.
            if (request->aborted.load(std::memory_order_acquire))
                MarkDone(request);
            else
                PerformRequest(request);
            Release(request);
            lock.lock();
        }
    }

    const int m_Index;
    const char* m_ThreadName;
    std::mutex m_Lock;
    std::condition_variable m_Signal;
    std::deque<PlatformWebRequest*> m_Queue;
    std::vector<std::thread> m_Threads;
    int m_Idle = 0;
    bool m_Stopping = false;
    bool m_CannotGrow = false;
};

// Both pools come into being at the first call, whichever is asked for. File reads have their own
// threads and so do not wait behind slow downloads.
WorkerPool& GetPool(bool file)
{
    static WorkerPool s_WebPool(0, kWebPoolThreadName);
    static WorkerPool s_FilePool(1, kFilePoolThreadName);
    return file ? s_FilePool : s_WebPool;
}

// Must run before the other curl calls, so CreateWebRequest starts with it. call_once makes
// concurrent callers wait until the setup is complete.
void InitializeCurlOnce()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Registered before the pools are made, so it runs after they ended.
        std::atexit([] { curl_global_cleanup(); });
        GetPool(false);
        GetPool(true);
    });
}

// Takes user and password out of the URL; the rest of it stays as given.
void SplitCredentials(PlatformWebRequest* request, const char* url)
{
    // If parsing fails, the URL stays as given, isHttp and isFile stay false and no credentials
    // are taken.
    request->url = url != nullptr ? url : "";
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return;
    if (curl_url_set(parsed, CURLUPART_URL, request->url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        char* scheme = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK)
        {
            request->isHttp = strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0;
            request->isFile = strcasecmp(scheme, "file") == 0;
            if (strcasecmp(scheme, "http") == 0)
                PrintConsole("You are using download over http. Currently norva adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https.\n");
            curl_free(scheme);
        }
        char* user = nullptr;
        char* password = nullptr;
        // Decoded, so p%40ss in the URL becomes p@ss as the password. A pointer stays null when
        // its part is missing, and curl_free accepts null.
        const bool hasUser = curl_url_get(parsed, CURLUPART_USER, &user, CURLU_URLDECODE) == CURLUE_OK;
        const bool hasPassword = curl_url_get(parsed, CURLUPART_PASSWORD, &password, CURLU_URLDECODE) == CURLUE_OK;
        if (hasUser || hasPassword)
        {
            request->user = hasUser ? user : "";
            request->password = hasPassword ? password : "";
            curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
            curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
            char* cleaned = nullptr;
            if (curl_url_get(parsed, CURLUPART_URL, &cleaned, 0) == CURLUE_OK)
            {
                request->url = cleaned;
                curl_free(cleaned);
            }
        }
        curl_free(user);
        curl_free(password);
    }
    curl_url_cleanup(parsed);
}
} // namespace

// Nothing is sent yet. The creator owns one reference and must end with DestroyWebRequest, whether
// the request was started or not.
PlatformWebRequest* CreateWebRequest(void* userData, const WebRequestCallbacks* callbacks, const char* method,
                                     const WebRequestHeaderList* headers, const char* url)
{
    InitializeCurlOnce();
    PlatformWebRequest* request = new PlatformWebRequest();
    request->userData = userData;
    request->callbacks = callbacks;
    request->method = method != nullptr ? method : "GET";
    SplitCredentials(request, url);
    if (headers != nullptr)
    {
        for (const auto& [name, value] : *headers)
        {
            // A line break in a value would start a header line of its own in the request. Only
            // the offending header is dropped; the request goes on.
            if (!IsValidHeaderName(name) || HasLineBreakOrNul(value))
            {
                PrintConsole("Web request header dropped: its name or value holds a line break, a colon or a space\n");
                continue;
            }
            request->headers.emplace_back(name, value);
        }
    }
    return request;
}

void StartWebRequest(PlatformWebRequest* request, const void* body, uint32_t bodyLength, bool waitSynchronously)
{
    if (request == nullptr || request->started.exchange(true))
        return;
    if (body != nullptr && bodyLength != 0)
    {
        // Copied, so the caller may free its buffer as soon as this returns.
        request->body.assign(static_cast<const char*>(body), bodyLength);
        request->hasBody = true;
    }
    request->manualRedirect = waitSynchronously;
    // A snapshot: later changes to the shared limits do not reach this request.
    request->limits = GetWebTransportLimits();
    const WebRequestBounds& bounds = request->bounds;
    // Bounds only tighten, and 0 means none: with a limit of 100, a bound of 20 gives 20 and a
    // bound of 200 leaves 100.
    if (bounds.maxBodyBytes != 0 && bounds.maxBodyBytes < request->limits.maxBodyBytes)
        request->limits.maxBodyBytes = bounds.maxBodyBytes;
    // A time limit of 0 or less means unlimited, so there a positive bound is taken as it is; 30
    // against 0 gives 30.
    if (bounds.maxSeconds > 0.0 && (request->limits.maxTransferSeconds <= 0.0 || bounds.maxSeconds < request->limits.maxTransferSeconds))
        request->limits.maxTransferSeconds = bounds.maxSeconds;
    // Taken before queuing, because a worker may finish and release the request before Add
    // returns.
    Retain(request);
    // On 8 processors the web pool may grow to 40 threads and the file pool to 8.
    GetPool(request->isFile).Add(request, request->isFile ? GetProcessorCount() : 5 * GetProcessorCount());
    if (waitSynchronously)
        WaitWebRequest(request);
}

void SetWebRequestBounds(PlatformWebRequest* request, const WebRequestBounds& bounds)
{
    // Ignored once started, because StartWebRequest has folded the bounds in and the worker reads
    // them without a lock.
    if (request != nullptr && !request->started.load())
        request->bounds = bounds;
}

bool IsWebRequestDone(PlatformWebRequest* request)
{
    return request == nullptr || request->done.load(std::memory_order_acquire);
}

void WaitWebRequest(PlatformWebRequest* request)
{
    if (request == nullptr)
        return;
    std::unique_lock<std::mutex> lock(request->doneLock);
    // Returns at once when already done. For a request not started only an abort ends the wait,
    // and a callback must not wait for its own request, since its worker sets done afterwards.
    request->doneSignal.wait(lock, [request] { return request->done.load(std::memory_order_acquire); });
}

void AbortWebRequest(PlatformWebRequest* request)
{
    if (request == nullptr)
        return;
    request->aborted.store(true, std::memory_order_release);
    // Waits for a callback that is under way; none starts after this.
    { std::lock_guard<std::mutex> lock(request->callbackLock); }
    // Done here means no more callbacks, not even onFinished. The worker may still be inside curl
    // until its next hook, and the pool's reference keeps the request alive for it.
    MarkDone(request);
}

void DestroyWebRequest(PlatformWebRequest* request)
{
    if (request == nullptr)
        return;
    // The pool keeps its own reference while it runs the request; an
    // unfinished one stops at its next transfer step.
    if (!request->done.load(std::memory_order_acquire))
        AbortWebRequest(request);
    // The creator's pointer must not be used after this, even while the pool still finishes.
    Release(request);
}

WebTransportLimits GetWebTransportLimits()
{
    std::lock_guard<std::mutex> lock(s_LimitsLock);
    return s_Limits;
}

void SetWebTransportLimits(const WebTransportLimits& limits)
{
    std::lock_guard<std::mutex> lock(s_LimitsLock);
    s_Limits = limits;
}

void SetWebRequestsShuttingDown(bool shuttingDown)
{
    // Running transfers see this at their next progress call and end with the shutdown error;
    // requests that a worker takes up meanwhile end before they connect.
    s_ShuttingDown.store(shuttingDown, std::memory_order_relaxed);
}

bool AreWebRequestsShuttingDown()
{
    return s_ShuttingDown.load(std::memory_order_relaxed);
}

int GetWebRequestPool(const PlatformWebRequest* request)
{
    // -1 until a worker takes the request, then 0 for the web pool or 1 for the file pool, kept
    // after the end.
    return request != nullptr ? request->pool.load() : -1;
}
