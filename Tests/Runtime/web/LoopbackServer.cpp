#include "Tests/Runtime/web/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr size_t kMaxRequestBody = 4 * 1024 * 1024;
constexpr int kReadTimeoutMs = 5000;
// The hostile routes give up after this long even if the client stays.
constexpr int kHostileRouteLimitMs = 20000;

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

std::string QueryValue(const std::string& target, const std::string& key)
{
    const size_t q = target.find('?');
    if (q == std::string::npos)
        return "";
    const std::string query = target.substr(q + 1);
    size_t start = 0;
    while (start <= query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == key)
            return pair.substr(eq + 1);
        start = end + 1;
    }
    return "";
}

std::string Path(const std::string& target)
{
    return target.substr(0, target.find('?'));
}
} // namespace

std::string LoopbackRequest::Header(const std::string& name) const
{
    size_t start = 0;
    while (start < headerText.size())
    {
        size_t end = headerText.find("\r\n", start);
        if (end == std::string::npos)
            end = headerText.size();
        const std::string line = headerText.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsIgnoreCase(line.substr(0, colon), name))
        {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            return line.substr(v);
        }
        start = end + 2;
    }
    return "";
}

bool LoopbackRequest::HasHeader(const std::string& name) const
{
    size_t start = 0;
    while (start < headerText.size())
    {
        size_t end = headerText.find("\r\n", start);
        if (end == std::string::npos)
            end = headerText.size();
        const std::string line = headerText.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsIgnoreCase(line.substr(0, colon), name))
            return true;
        start = end + 2;
    }
    return false;
}

LoopbackServer::LoopbackServer()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(s, 32) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(s);
        return;
    }
    m_ListenSocket = s;
    m_Port = ntohs(address.sin_port);
    m_AcceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    m_Stopping = true;
    if (m_AcceptThread.joinable())
        m_AcceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        workers.swap(m_Workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    if (m_ListenSocket >= 0)
        ::close(m_ListenSocket);
}

std::string LoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<LoopbackRequest> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

size_t LoopbackServer::RequestCount(const std::string& pathPrefix) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t count = 0;
    for (const LoopbackRequest& request : m_Requests)
        if (request.target.compare(0, pathPrefix.size(), pathPrefix) == 0)
            ++count;
    return count;
}

bool LoopbackServer::WaitForRequest(const std::string& pathPrefix, double timeoutSeconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (RequestCount(pathPrefix) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return RequestCount(pathPrefix) > 0;
}

void LoopbackServer::AcceptLoop()
{
    int accepted = 0;
    while (!m_Stopping && accepted < kMaxConnections)
    {
        pollfd p = {m_ListenSocket, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready <= 0)
            continue;
        const int client = ::accept4(m_ListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++accepted;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Workers.emplace_back([this, client] {
            Serve(client);
            ::close(client);
        });
    }
}

namespace
{
// False once the peer left, the server stops or a write stalls for a second.
bool SendAll(int socket, const std::string& data, const std::atomic<bool>& stopping)
{
    size_t sent = 0;
    while (sent < data.size())
    {
        if (stopping)
            return false;
        pollfd p = {socket, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// False when the server stops meanwhile.
bool Pause(int milliseconds, const std::atomic<bool>& stopping)
{
    for (int waited = 0; waited < milliseconds; waited += 10)
    {
        if (stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping;
}

std::string StatusLine(int code, const char* reason)
{
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n";
}

std::string Simple(int code, const char* reason, const std::string& body, const std::string& extraHeaders = "")
{
    return StatusLine(code, reason) + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
           "\r\n" + body;
}
} // namespace

void LoopbackServer::Serve(int socket)
{
    std::string head;
    const auto start = std::chrono::steady_clock::now();
    size_t headEnd = std::string::npos;
    char buffer[4096];
    while (headEnd == std::string::npos && head.size() < kMaxRequestHead && !m_Stopping)
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kReadTimeoutMs))
            return;
        pollfd p = {socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<size_t>(n));
        headEnd = head.find("\r\n\r\n");
    }
    if (headEnd == std::string::npos)
        return;

    LoopbackRequest request;
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos)
        return;
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    request.headerText = head.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
    request.body = head.substr(headEnd + 4);
    const size_t contentLength = static_cast<size_t>(std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10));
    while (request.body.size() < contentLength && request.body.size() < kMaxRequestBody && !m_Stopping)
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kReadTimeoutMs))
            return;
        pollfd p = {socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Requests.push_back(request);
    }
    Respond(socket, request);
}

void LoopbackServer::ServeBundle(const std::string& name, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Bundles[name] = bytes;
}

void LoopbackServer::ServeConfig(const std::string& name, const std::string& body, const std::string& etag)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Configs[name] = {body, etag};
}

void LoopbackServer::Script(const std::string& pathPrefix, std::vector<ScriptedAnswer> answers)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Scripts[pathPrefix] = {std::move(answers), 0};
}

void LoopbackServer::Respond(int socket, const LoopbackRequest& request)
{
    const std::string path = Path(request.target);
    const std::atomic<bool>& stop = m_Stopping;
    bool scripted = false;
    ScriptedAnswer answer;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& entry : m_Scripts)
            if (path.compare(0, entry.first.size(), entry.first) == 0 && !entry.second.answers.empty())
            {
                scripted = true;
                const size_t index = entry.second.next < entry.second.answers.size() ? entry.second.next : entry.second.answers.size() - 1;
                answer = entry.second.answers[index];
                ++entry.second.next;
                break;
            }
    }
    if (scripted)
    {
        if (answer.delayMs > 0 && !Pause(answer.delayMs, stop))
            return;
        if (answer.closeWithoutReply)
            return;
        const int code = answer.status;
        const std::string body = (code == 204 || code == 304 || code == 205) ? "" : "status " + std::to_string(code);
        SendAll(socket, Simple(code, "Scripted", body, answer.etag.empty() ? "" : "ETag: " + answer.etag + "\r\n"), stop);
        return;
    }
    if (path.rfind("/bundle/", 0) == 0)
    {
        std::string body;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            const auto it = m_Bundles.find(path.substr(8));
            found = it != m_Bundles.end();
            if (found)
                body = it->second;
        }
        SendAll(socket, found ? Simple(200, "OK", body) : Simple(404, "Not Found", "no such bundle"), stop);
    }
    else if (path.rfind("/config/", 0) == 0)
    {
        ConfigDocument document;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            const auto it = m_Configs.find(path.substr(8));
            found = it != m_Configs.end();
            if (found)
                document = it->second;
        }
        if (!found)
            SendAll(socket, Simple(404, "Not Found", "no such configuration"), stop);
        else if (!document.etag.empty() && request.Header("If-None-Match") == document.etag)
            SendAll(socket, Simple(304, "Not Modified", "", "ETag: " + document.etag + "\r\n"), stop);
        else
            SendAll(socket, Simple(200, "OK", document.body, document.etag.empty() ? "" : "ETag: " + document.etag + "\r\n"), stop);
    }
    else if (path.rfind("/events", 0) == 0 && request.method == "POST")
        SendAll(socket, Simple(200, "OK", "{}"), stop);
    else if (path == "/ok")
        SendAll(socket, Simple(200, "OK", "hello", "Content-Type: text/plain\r\n"), stop);
    else if (path == "/big")
    {
        const size_t n = static_cast<size_t>(std::strtoull(QueryValue(request.target, "n").c_str(), nullptr, 10));
        SendAll(socket, Simple(200, "OK", std::string(n, 'b')), stop);
    }
    else if (path == "/chunked")
    {
        std::string text = StatusLine(200, "OK") + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        text += "5\r\nchunk\r\n3\r\ned!\r\n0\r\n\r\n";
        SendAll(socket, text, stop);
    }
    else if (path == "/slow")
    {
        const int ms = std::atoi(QueryValue(request.target, "ms").c_str());
        const int bytes = ms / 50 > 0 ? ms / 50 : 1;
        if (!SendAll(socket, StatusLine(200, "OK") + "Content-Length: " + std::to_string(bytes) + "\r\nConnection: close\r\n\r\n", stop))
            return;
        for (int i = 0; i < bytes; ++i)
            if (!Pause(50, stop) || !SendAll(socket, "s", stop))
                return;
    }
    else if (path == "/redirect")
        SendAll(socket, Simple(302, "Found", "redirect body", "Location: /ok\r\n"), stop);
    else if (path == "/loop")
        SendAll(socket, Simple(302, "Found", "again", "Location: /loop\r\n"), stop);
    else if (path == "/notmod")
        SendAll(socket, Simple(304, "Not Modified", ""), stop);
    else if (path == "/missing")
        SendAll(socket, Simple(404, "Not Found", "no such page"), stop);
    else if (path == "/status")
    {
        const int code = std::atoi(QueryValue(request.target, "code").c_str());
        // 204 and 304 carry no body in HTTP/1.1.
        const std::string body = (code == 204 || code == 304 || code == 205) ? "" : "status " + std::to_string(code);
        SendAll(socket, Simple(code, "Scripted", body), stop);
    }
    else if (path == "/echo")
    {
        const std::string body = request.method + " " + request.target + "\n" + request.headerText + "\n" + request.body;
        SendAll(socket, Simple(200, "OK", body), stop);
    }
    else if (path == "/dupheaders")
        SendAll(socket, Simple(200, "OK", "dup", "X-Dup: a\r\nx-dup: b\r\nX-Other: 1\r\n"), stop);
    else if (path == "/etag")
        SendAll(socket, Simple(200, "OK", "tagged", "etag: \"v1\"\r\n"), stop);
    else if (path == "/auth")
    {
        if (request.HasHeader("Authorization"))
            SendAll(socket, Simple(200, "OK", "welcome"), stop);
        else
            SendAll(socket, Simple(401, "Unauthorized", "who are you", "WWW-Authenticate: Basic realm=\"test\"\r\n"), stop);
    }
    else if (path == "/latin1")
        SendAll(socket, Simple(200, "OK", "caf\xE9", "Content-Type: text/plain; charset='ISO-8859-1'; format=flowed\r\n"), stop);
    else if (path == "/oddcharset")
        SendAll(socket, Simple(200, "OK", "plain", "Content-Type: text/plain; charset=klingon\r\n"), stop);
    else if (path == "/authfail")
        SendAll(socket, Simple(401, "Unauthorized", "still no", "WWW-Authenticate: Basic realm=\"test\"\r\n"), stop);
    else if (path == "/drop")
        SendAll(socket, StatusLine(200, "OK") + "Content-Length: 100\r\nConnection: close\r\n\r\n0123456789", stop);
    else if (path == "/endless")
    {
        if (!SendAll(socket, StatusLine(200, "OK") + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n", stop))
            return;
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'e') + "\r\n";
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kHostileRouteLimitMs))
            if (!SendAll(socket, chunk, stop))
                return;
    }
    else if (path == "/hugeheaders")
    {
        if (!SendAll(socket, StatusLine(200, "OK"), stop))
            return;
        const std::string line = "X-Filler: " + std::string(1000, 'h') + "\r\n";
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kHostileRouteLimitMs))
            if (!SendAll(socket, line, stop))
                return;
    }
    else if (path == "/slowloris")
    {
        if (!SendAll(socket, StatusLine(200, "OK"), stop))
            return;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kHostileRouteLimitMs))
            if (!Pause(1000, stop) || !SendAll(socket, "X", stop))
                return;
    }
    else
        SendAll(socket, Simple(404, "Not Found", "unknown route"), stop);
}
