#pragma once
// The shell's HTTP transport: one platform request per engine web request,
// carried by libcurl on one of two worker pools (network URLs on up to 5 x
// the processor count threads, file URLs on up to the processor count). Every
// callback into the engine runs on the pool thread that carries the request:
// one response callback (before its data), the data in arrival order, an
// error before the finish, and nothing once the request was aborted.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PlatformWebRequest;

// What the engine's request record answers to; userData comes back first.
struct WebRequestCallbacks
{
    // status: 200 for a response that is not HTTP; expected: the body length
    // when announced and the status is not 3xx, else 0; headerText:
    // "Status: HTTP/1.1 <code> <phrase>\n" then "Name: Value\n" per header,
    // null for a response that is not HTTP.
    void (*onResponse)(void* userData, int32_t status, int32_t expected, const char* headerText);
    // False when the receiver could not keep the bytes: the transfer then
    // ends with an error instead of going on without them.
    bool (*onData)(void* userData, const void* bytes, int32_t length, uint32_t expected);
    // The HTTP status and its phrase for statuses of 400 and above (before the
    // response callback), or the transport's error code and text on failure.
    void (*onError)(void* userData, int32_t code, const char* text);
    void (*onFinished)(void* userData);
    void (*onUploadProgress)(void* userData, uint64_t totalBytesSent);
};

// Header name and value pairs in the order they are sent.
using WebRequestHeaderList = std::vector<std::pair<std::string, std::string>>;

// User name and password in the URL are taken out of it and sent only in
// answer to the first authentication challenge. The callbacks table must
// outlive the request.
PlatformWebRequest* CreateWebRequest(void* userData, const WebRequestCallbacks* callbacks, const char* method,
                                     const WebRequestHeaderList* headers, const char* url);
// A body of non-zero length is sent with its "Content-Length". With
// waitSynchronously, a redirect is reported as the final response (its
// "Location" made absolute) and the call returns once the request ended.
void StartWebRequest(PlatformWebRequest* request, const void* body, uint32_t bodyLength, bool waitSynchronously);
// A caller's own bounds on one request, each tighter than the transport's
// (0 leaves the transport's): a response body beyond maxBodyBytes ends the
// request with the body-limit error, so an answer bigger than its reader's
// budget is never held whole; a request still running maxSeconds after its
// start ends with the time-limit error; with refuseRedirects a redirect is
// not followed but ends the request with an error naming its status, for a
// caller whose request must reach the address it names (a POST that a
// redirect would turn into a GET, say).
struct WebRequestBounds
{
    uint64_t maxBodyBytes = 0;
    double maxSeconds = 0.0;
    bool refuseRedirects = false;
};
// Before the start.
void SetWebRequestBounds(PlatformWebRequest* request, const WebRequestBounds& bounds);
bool IsWebRequestDone(PlatformWebRequest* request);
void WaitWebRequest(PlatformWebRequest* request);
// No callback reaches the engine once this returns.
void AbortWebRequest(PlatformWebRequest* request);
void DestroyWebRequest(PlatformWebRequest* request);

// The bounds every request is held to; a request beyond one ends with an
// error text naming it.
struct WebTransportLimits
{
    double connectTimeoutSeconds = 30.0;
    // From the start of the transfer to the end of the final response's headers.
    double headerTimeoutSeconds = 60.0;
    // A transfer moving fewer than lowSpeedBytes a second for lowSpeedSeconds ends.
    int32_t lowSpeedBytes = 1;
    int32_t lowSpeedSeconds = 60;
    // From the start of the transfer to its end, whatever the speed: a body
    // trickled just above the low-speed floor still ends.
    double maxTransferSeconds = 3600.0;
    uint64_t maxHeaderBytes = 64 * 1024;       // one response's header block
    uint64_t maxBodyBytes = 256ull * 1024 * 1024;
    int32_t maxRedirects = 10;
};
WebTransportLimits GetWebTransportLimits();
// For tests and the engine's settings; takes effect for requests started later.
void SetWebTransportLimits(const WebTransportLimits& limits);

// While set, every running transfer ends at its next step (within about a
// second, with an error and its finish) and later ones end at once, so no
// release or wait holds the engine's shutdown on the network. Cleared lets
// requests run again.
void SetWebRequestsShuttingDown(bool shuttingDown);
bool AreWebRequestsShuttingDown();

// 0 the network pool, 1 the file pool, -1 not yet running.
int GetWebRequestPool(const PlatformWebRequest* request);
// The pool threads' names.
constexpr const char* kWebPoolThreadName = "NorvaWebQueue";
constexpr const char* kFilePoolThreadName = "NorvaFileQueue";
