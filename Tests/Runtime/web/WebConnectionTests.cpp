#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/shell/WebConnection.h"
#include "Tests/Runtime/web/LoopbackServer.h"

namespace
{
// Records what the connection calls, in order, with the thread it came on.
struct Recorder
{
    std::mutex lock;
    std::vector<std::string> events;
    std::string body;
    std::string headerText;
    bool headerTextNull = false;
    int32_t status = 0;
    int32_t expected = -1;
    std::string error;
    std::string threadName;
    uint64_t uploaded = 0;

    void Add(const std::string& event)
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> guard(lock);
        threadName = name;
        if (events.empty() || events.back() != event || event != "data")
            events.push_back(event);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

Recorder* Rec(void* user)
{
    return static_cast<Recorder*>(user);
}

const WebRequestCallbacks kRecording = {
    [](void* user, int32_t status, int32_t expected, const char* text) {
        Rec(user)->status = status;
        Rec(user)->expected = expected;
        Rec(user)->headerTextNull = text == nullptr;
        Rec(user)->headerText = text != nullptr ? text : "";
        Rec(user)->Add("response");
    },
    [](void* user, const void* bytes, int32_t length, uint32_t) {
        Rec(user)->body.append(static_cast<const char*>(bytes), static_cast<size_t>(length));
        Rec(user)->Add("data");
        return true;
    },
    [](void* user, int32_t code, const char* text) {
        Rec(user)->error = std::to_string(code) + " " + text;
        Rec(user)->Add("error");
    },
    [](void* user) { Rec(user)->Add("finished"); },
    [](void* user, uint64_t total) { Rec(user)->uploaded = total; },
};

// As kRecording, but the receiver keeps no body byte.
const WebRequestCallbacks kRefusing = {
    kRecording.onResponse,
    [](void* user, const void*, int32_t, uint32_t) {
        Rec(user)->Add("data");
        return false;
    },
    kRecording.onError,
    kRecording.onFinished,
    kRecording.onUploadProgress,
};

// Runs one request to its end (bounded) and destroys it.
void RunRequest(Recorder& recorder, const std::string& url, const char* method = "GET", const std::string& body = "",
         bool wait = false, const WebRequestHeaderList* headers = nullptr, int* pool = nullptr,
         const WebRequestCallbacks* callbacks = &kRecording, const WebRequestBounds* bounds = nullptr)
{
    PlatformWebRequest* request = CreateWebRequest(&recorder, callbacks, method, headers, url.c_str());
    if (bounds != nullptr)
        SetWebRequestBounds(request, *bounds);
    StartWebRequest(request, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()), wait);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!IsWebRequestDone(request) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(IsWebRequestDone(request)) << url;
    WaitWebRequest(request);
    if (pool != nullptr)
        *pool = GetWebRequestPool(request);
    DestroyWebRequest(request);
}

class LimitsScope
{
public:
    explicit LimitsScope(const WebTransportLimits& limits) : m_Saved(GetWebTransportLimits()) { SetWebTransportLimits(limits); }
    ~LimitsScope() { SetWebTransportLimits(m_Saved); }

private:
    WebTransportLimits m_Saved;
};
} // namespace

TEST(WebConnection, NotFoundReportsErrorThenResponseThenDataThenFinish)
{
    LoopbackServer server;
    ASSERT_TRUE(server.IsRunning());
    Recorder recorder;
    RunRequest(recorder, server.Url("/missing"));
    EXPECT_EQ((std::vector<std::string>{"error", "response", "data", "finished"}), recorder.Events());
    EXPECT_EQ("404 not found", recorder.error);
    EXPECT_EQ(404, recorder.status);
    EXPECT_EQ(12, recorder.expected);
    EXPECT_EQ("no such page", recorder.body);
    EXPECT_EQ(0u, recorder.headerText.find("Status: HTTP/1.1 404 not found\n"));
    EXPECT_NE(std::string::npos, recorder.headerText.find("Content-Length: 12\n"));
    EXPECT_EQ(kWebPoolThreadName, recorder.threadName);
}

TEST(WebConnection, RedirectIsFollowedUnlessTheCallerWaits)
{
    LoopbackServer server;
    Recorder followed;
    RunRequest(followed, server.Url("/redirect"));
    EXPECT_EQ(200, followed.status);
    EXPECT_EQ("hello", followed.body);
    EXPECT_EQ((std::vector<std::string>{"response", "data", "finished"}), followed.Events());

    Recorder manual;
    RunRequest(manual, server.Url("/redirect"), "GET", "", true);
    EXPECT_EQ(302, manual.status);
    EXPECT_EQ(0, manual.expected);
    EXPECT_NE(std::string::npos, manual.headerText.find("Location: " + server.Url("/ok") + "\n"));
    EXPECT_EQ(1u, server.RequestCount("/ok"));
}

TEST(WebConnection, CredentialsAnswerOnlyTheFirstChallenge)
{
    LoopbackServer server;
    const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/auth?q=1";
    Recorder recorder;
    RunRequest(recorder, url);
    EXPECT_EQ(200, recorder.status);
    EXPECT_EQ("welcome", recorder.body);
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_TRUE(requests[1].HasHeader("Authorization"));
    EXPECT_EQ("/auth?q=1", requests[1].target);

    // A rejected credential is not offered again.
    LoopbackServer rejecting;
    Recorder rejected;
    RunRequest(rejected, "http://user:wrong@127.0.0.1:" + std::to_string(rejecting.Port()) + "/authfail");
    EXPECT_EQ(401, rejected.status);
    ASSERT_EQ(2u, rejecting.Requests().size());
    EXPECT_TRUE(rejecting.Requests()[1].HasHeader("Authorization"));

    // A user without a password never sends a credential.
    LoopbackServer second;
    Recorder refused;
    RunRequest(refused, "http://user@127.0.0.1:" + std::to_string(second.Port()) + "/auth");
    EXPECT_EQ(401, refused.status);
    ASSERT_EQ(1u, second.Requests().size());
    EXPECT_FALSE(second.Requests()[0].HasHeader("Authorization"));
}

TEST(WebConnection, FileUrlRunsOnTheFilePoolWithoutHeaders)
{
    char path[] = "/tmp/norva-web-file-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(4, write(fd, "file", 4));
    close(fd);
    Recorder recorder;
    int pool = -1;
    RunRequest(recorder, std::string("file://") + path, "GET", "", false, nullptr, &pool);
    unlink(path);
    EXPECT_EQ(1, pool);
    EXPECT_EQ(kFilePoolThreadName, recorder.threadName);
    EXPECT_EQ(200, recorder.status);
    EXPECT_TRUE(recorder.headerTextNull);
    EXPECT_EQ(0, recorder.expected);
    EXPECT_EQ("file", recorder.body);
}

TEST(WebConnection, BodyCarriesItsLengthAndAnEmptyOneNone)
{
    LoopbackServer server;
    Recorder posted;
    RunRequest(posted, server.Url("/echo"), "POST", "a=1&b=2");
    Recorder empty;
    RunRequest(empty, server.Url("/echo"), "GET", "");
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("7", requests[0].Header("Content-Length"));
    EXPECT_EQ("a=1&b=2", requests[0].body);
    EXPECT_EQ(7u, posted.uploaded);
    EXPECT_EQ("GET", requests[1].method);
    EXPECT_FALSE(requests[1].HasHeader("Content-Length"));
}

TEST(WebConnection, HeadersWithLineBreaksAreNotSent)
{
    LoopbackServer server;
    const WebRequestHeaderList headers = {{"X-Good", "yes"}, {"X-Bad", "a\r\nInjected: 1"}, {"Bad Name", "x"}};
    Recorder recorder;
    RunRequest(recorder, server.Url("/echo"), "GET", "", false, &headers);
    ASSERT_EQ(1u, server.Requests().size());
    const LoopbackRequest request = server.Requests()[0];
    EXPECT_EQ("yes", request.Header("X-Good"));
    EXPECT_FALSE(request.HasHeader("X-Bad"));
    EXPECT_FALSE(request.HasHeader("Injected"));
}

TEST(WebConnection, NoCallbackAfterAbort)
{
    LoopbackServer server;
    Recorder recorder;
    PlatformWebRequest* request = CreateWebRequest(&recorder, &kRecording, "GET", nullptr, server.Url("/slow?ms=5000").c_str());
    StartWebRequest(request, nullptr, 0, false);
    ASSERT_TRUE(server.WaitForRequest("/slow", 10.0));
    AbortWebRequest(request);
    const size_t seen = recorder.Events().size();
    EXPECT_TRUE(IsWebRequestDone(request));
    WaitWebRequest(request);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(seen, recorder.Events().size());
    for (const std::string& event : recorder.Events())
        EXPECT_NE("finished", event);
    DestroyWebRequest(request);
}

TEST(WebConnection, HostileServersEndWithAnError)
{
    WebTransportLimits limits;
    limits.headerTimeoutSeconds = 2.0;
    limits.maxBodyBytes = 4 * 1024 * 1024;
    limits.maxHeaderBytes = 32 * 1024;
    limits.maxRedirects = 5;
    limits.maxTransferSeconds = 3.0;
    LimitsScope scope(limits);
    LoopbackServer server;
    struct Case
    {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"/endless", "Response body is larger than the limit"},
        {"/hugeheaders", "Response headers are larger than the limit"},
        {"/slowloris", "The server did not send its response headers in time"},
        {"/loop", "Maximum"},
        {"/drop", ""},
        // A body trickled fast enough for the low-speed floor.
        {"/slow?ms=20000", "The transfer took longer than the limit"},
    };
    for (const Case& c : cases)
    {
        Recorder recorder;
        RunRequest(recorder, server.Url(c.path));
        const std::vector<std::string> events = recorder.Events();
        ASSERT_GE(events.size(), 2u) << c.path;
        EXPECT_EQ("error", events[events.size() - 2]) << c.path;
        EXPECT_EQ("finished", events.back()) << c.path;
        EXPECT_NE(std::string::npos, recorder.error.find(c.error)) << c.path << ": " << recorder.error;
        EXPECT_LE(recorder.body.size(), limits.maxBodyBytes) << c.path;
    }
    EXPECT_LE(server.RequestCount("/loop"), 6u);
}

// A caller's own bounds end its request where the transport's (an hour, a
// quarter of a gigabyte, redirects followed) would let it go on.
TEST(WebConnection, ACallersBoundsEndItsRequestWithAnError)
{
    LoopbackServer server;
    ASSERT_TRUE(server.IsRunning());
    WebRequestBounds shortTime;
    shortTime.maxSeconds = 1.0;
    WebRequestBounds smallBody;
    smallBody.maxBodyBytes = 1024;
    WebRequestBounds noRedirect;
    noRedirect.refuseRedirects = true;
    const struct
    {
        const char* path;
        const char* method;
        WebRequestBounds bounds;
        const char* error;
    } cases[] = {
        {"/slow?ms=20000", "GET", shortTime, "The transfer took longer than the limit"},
        {"/endless", "GET", smallBody, "Response body is larger than the limit"},
        {"/redirect", "GET", noRedirect, "redirected (302 found), which this request does not follow"},
        {"/redirect", "POST", noRedirect, "redirected (302 found), which this request does not follow"},
    };
    for (const auto& c : cases)
    {
        Recorder recorder;
        RunRequest(recorder, server.Url(c.path), c.method, c.method == std::string("POST") ? "body" : "", false, nullptr, nullptr,
                   &kRecording, &c.bounds);
        const std::vector<std::string> events = recorder.Events();
        ASSERT_GE(events.size(), 2u) << c.path;
        EXPECT_NE(std::string::npos, recorder.error.find(c.error)) << c.path << ": " << recorder.error;
        EXPECT_EQ("finished", events.back()) << c.path;
        EXPECT_LE(recorder.body.size(), 1024u) << c.path;
    }
    // The refused redirect's target was never asked for.
    EXPECT_EQ(0u, server.RequestCount("/ok"));
}

TEST(WebConnection, ABodyTheReceiverCannotKeepEndsTheTransfer)
{
    LoopbackServer server;
    Recorder recorder;
    RunRequest(recorder, server.Url("/big?n=100000"), "GET", "", false, nullptr, nullptr, &kRefusing);
    EXPECT_EQ((std::vector<std::string>{"response", "data", "error", "finished"}), recorder.Events());
    EXPECT_NE(std::string::npos, recorder.error.find("The receiver could not keep the response body")) << recorder.error;
}

namespace
{
std::mutex s_ConsoleLock;
std::vector<std::string> s_ConsoleLines;

bool CaptureConsole(int, const char* format, va_list arguments)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, arguments);
    std::lock_guard<std::mutex> lock(s_ConsoleLock);
    s_ConsoleLines.push_back(text);
    return false;
}
} // namespace

TEST(WebConnection, PlainHttpIsNamedOnTheConsole)
{
    const ConsolePrintHook saved = GetConsolePrintHook();
    SetConsolePrintHook(&CaptureConsole);
    struct Case
    {
        const char* url;
        bool named;
    };
    const Case cases[] = {{"http://127.0.0.1:9/x", true}, {"HTTP://127.0.0.1:9/x", true}, {"https://127.0.0.1:9/x", false},
                          {"file:///tmp/x", false}};
    for (const Case& c : cases)
    {
        {
            std::lock_guard<std::mutex> lock(s_ConsoleLock);
            s_ConsoleLines.clear();
        }
        Recorder recorder;
        DestroyWebRequest(CreateWebRequest(&recorder, &kRecording, "GET", nullptr, c.url));
        std::lock_guard<std::mutex> lock(s_ConsoleLock);
        const bool named = s_ConsoleLines.size() == 1 && s_ConsoleLines[0].find("You are using download over http.") == 0;
        EXPECT_EQ(c.named, named) << c.url;
        if (!c.named)
            EXPECT_TRUE(s_ConsoleLines.empty()) << c.url;
    }
    SetConsolePrintHook(saved);
}
