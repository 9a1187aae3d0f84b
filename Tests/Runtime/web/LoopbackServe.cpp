// The web tests' loopback server as a process of its own, for end-to-end runs
// of the player: it listens on 127.0.0.1 on a port the kernel picks, prints
// "port <n>" once, then one line per request it answered ("GET /ok"), and
// ends after the seconds given (at most 120) or when it is stopped.
//   web_loopback_serve [SECONDS] [--config NAME FILE ETAG] [--record FILE]
// --config serves FILE's text at /config/NAME with that ETag (304 to a
// request naming it), "@PORT@" in it replaced by the server's port; --record appends every request whole (request line,
// headers, body) to FILE, each closed by a line "--".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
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
    std::string recordPath;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--config") == 0 && i + 3 < argc)
        {
            std::ifstream in(argv[i + 2], std::ios::binary);
            std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (size_t at = body.find("@PORT@"); at != std::string::npos; at = body.find("@PORT@"))
                body.replace(at, 6, std::to_string(server.Port()));
            server.ServeConfig(argv[i + 1], body, argv[i + 3]);
            i += 3;
        }
        else if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc)
            recordPath = argv[++i];
    }
    std::printf("port %u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    size_t printed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto report = [&]() {
        const std::vector<LoopbackRequest> requests = server.Requests();
        for (; printed < requests.size(); ++printed)
        {
            const LoopbackRequest& request = requests[printed];
            std::printf("%s %s\n", request.method.c_str(), request.target.c_str());
            if (!recordPath.empty())
            {
                std::ofstream record(recordPath, std::ios::binary | std::ios::app);
                record << request.method << ' ' << request.target << "\n" << request.headerText << "\n" << request.body << "\n--\n";
            }
        }
        std::fflush(stdout);
    };
    while (!s_Stop && std::chrono::steady_clock::now() < end)
    {
        report();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    report();
    return 0;
}
