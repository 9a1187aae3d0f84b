#pragma once
// This process's threads by name. The sanitizers, the collector and the
// drivers start threads of their own whenever they like, so only a thread's
// own name tells it apart.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// Threads whose name starts with `prefix` (a whole name counts as well).
inline size_t CountThreadsNamed(const std::string& prefix)
{
    size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error); !error && it != std::filesystem::directory_iterator(); it.increment(error))
    {
        std::ifstream comm(it->path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line.compare(0, prefix.size(), prefix) == 0)
            ++count;
    }
    return count;
}
