#pragma once
// An HTTP/1.1 server for the web tests, in the test process: it listens on
// 127.0.0.1 only, on a port the kernel picks, answers one request per
// connection from a table of scripted routes and stops with its owner. Every
// loop in it is bounded in count and time, so a test that forgets a request
// never hangs on the server.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One scripted reply: the status (with a body "status N"), an ETag header
// when not empty, a wait before replying, or a close with no reply at all.
struct ScriptedAnswer
{
    int status = 200;
    std::string etag;
    int delayMs = 0;
    bool closeWithoutReply = false;
};

struct LoopbackRequest
{
    std::string method;
    std::string target; // path and query as sent
    std::string headerText; // every header line after the request line, CRLF kept
    std::string body;
    // The value of the first header of that name (letter case ignored), "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class LoopbackServer
{
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool IsRunning() const { return m_ListenSocket >= 0; }
    uint16_t Port() const { return m_Port; }
    // "http://127.0.0.1:<port><path>"
    std::string Url(const std::string& path) const;

    // The requests answered so far, in arrival order.
    std::vector<LoopbackRequest> Requests() const;
    size_t RequestCount(const std::string& pathPrefix) const;
    // Waits (at most timeoutSeconds) until a request for the path prefix arrived.
    bool WaitForRequest(const std::string& pathPrefix, double timeoutSeconds) const;
    // Bytes served with their length at /bundle/<name> (archives a test built).
    void ServeBundle(const std::string& name, const std::string& bytes);
    // Requests whose path begins with pathPrefix take these answers in turn;
    // the last one repeats. Scripted prefixes come before every route below.
    void Script(const std::string& pathPrefix, std::vector<ScriptedAnswer> answers);
    // GET /config/<name> answers body with the ETag given, or 304 when the
    // request's If-None-Match names that ETag; an unknown name is a 404.
    void ServeConfig(const std::string& name, const std::string& body, const std::string& etag);
    // POST /events/... is taken with 200 (its body is recorded like any request).

    // Routes:
    //   /ok                  200 "hello"
    //   /big?n=N             200, N bytes with Content-Length
    //   /chunked             200, chunked, no length
    //   /slow?ms=M           200, one byte every 50 ms for M ms (length announced)
    //   /redirect            302 with a body, Location /ok
    //   /loop                302 to itself
    //   /notmod              304 with a body
    //   /missing             404 with a body
    //   /status?code=N       status N with a body "status N"
    //   /echo                200, the request's method line, headers and body
    //   /dupheaders          repeated and case-variant header names
    //   /etag                200 with a lower-case "etag" header
    //   /latin1              200 "caf\xE9", charset 'ISO-8859-1' in quotes, then a further parameter
    //   /oddcharset          200 "plain", a charset nobody knows
    //   /auth                401 until an Authorization header arrives
    //   /authfail            401 whatever the request carries
    //   /drop                announces 100 bytes, sends 10 and closes
    //   /endless             200, chunked, never ends until the client leaves
    //   /hugeheaders         200 with headers growing until the client leaves
    //   /slowloris           sends a status line, then a header byte a second
    //   /bundle/<name>       200, the bytes given to ServeBundle
    static constexpr int kMaxConnections = 64;

private:
    void AcceptLoop();
    void Serve(int socket);
    void Respond(int socket, const LoopbackRequest& request);

    int m_ListenSocket = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::thread m_AcceptThread;
    mutable std::mutex m_Lock;
    std::vector<std::thread> m_Workers;
    std::vector<LoopbackRequest> m_Requests;
    std::map<std::string, std::string> m_Bundles;
    struct ConfigDocument
    {
        std::string body;
        std::string etag;
    };
    std::map<std::string, ConfigDocument> m_Configs;
    struct ScriptState
    {
        std::vector<ScriptedAnswer> answers;
        size_t next = 0;
    };
    std::map<std::string, ScriptState> m_Scripts;
};
