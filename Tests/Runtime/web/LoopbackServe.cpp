// The web tests' loopback server as a process of its own, for end-to-end runs
// of the player: it listens on 127.0.0.1 on a port the kernel picks, prints
// "port <n>" once, then one line per request it answered ("GET /ok"), and
// ends after the seconds given (at most 120) or when it is stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <thread>

#include "Tests/Runtime/web/LoopbackServer.h"

namespace
{
std::atomic<bool> s_Stop{false};
}

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0 || seconds > 120)
        seconds = 120;
    std::signal(SIGTERM, [](int) { s_Stop = true; });
    std::signal(SIGINT, [](int) { s_Stop = true; });
    LoopbackServer server;
    if (!server.IsRunning())
    {
        std::fprintf(stderr, "the loopback server could not listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("port %u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    size_t printed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!s_Stop && std::chrono::steady_clock::now() < end)
    {
        const std::vector<LoopbackRequest> requests = server.Requests();
        for (; printed < requests.size(); ++printed)
            std::printf("%s %s\n", requests[printed].method.c_str(), requests[printed].target.c_str());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
