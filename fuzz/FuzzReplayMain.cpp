// Runs a fuzz target without the fuzzer: the empty input first (as the
// fuzzer does), then every file named on the command line or found in a
// folder named there, in name order, each passed to the target once. A
// missing folder or one without inputs fails the run, so a misplaced corpus
// cannot pass unnoticed. An input that drives the resident memory past 1 GiB
// or takes over 30 seconds fails the run too: a fuzzer would report it as an
// out-of-memory or a hang.
//
// Every target is linked into this one program and named by the first
// argument; one process still runs one target, as the fuzzer would.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <cstring>

#include "fuzz/FuzzReplayTargets.h"

namespace
{
constexpr long kResidentLimitMB = 1024;
constexpr double kSecondsLimit = 30.0;

bool ReadWhole(const std::filesystem::path& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void RunOne(const FuzzReplayTarget& target, const std::vector<char>& bytes)
{
    // A buffer of exactly the input's size, so a read past its end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    target.testOneInput(copy.get(), bytes.size());
}

const FuzzReplayTarget* FindTarget(const char* name)
{
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
    {
        if (std::strcmp(kFuzzReplayTargets[i].name, name) == 0)
            return &kFuzzReplayTargets[i];
    }
    return nullptr;
}

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s TARGET FILE_OR_FOLDER...\ntargets:", program);
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
        std::fprintf(stderr, " %s", kFuzzReplayTargets[i].name);
    std::fprintf(stderr, "\n");
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(argv[0]);
    const FuzzReplayTarget* target = FindTarget(argv[1]);
    if (target == nullptr)
    {
        std::fprintf(stderr, "replay: unknown target '%s'\n", argv[1]);
        return Usage(argv[0]);
    }
    // The target sees the arguments the fuzzer would give it: the program
    // name, then the inputs.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (target->initialize != nullptr)
        target->initialize(&argc, &argv);

    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path = argv[i];
        std::error_code error;
        if (!std::filesystem::is_directory(path, error))
        {
            inputs.push_back(path);
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
        {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        if (error || files.empty())
        {
            std::fprintf(stderr, "replay: no inputs in '%s'\n", path.c_str());
            return 1;
        }
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    if (inputs.empty())
        return Usage(argv[0]);

    RunOne(*target, {});
    for (const std::filesystem::path& input : inputs)
    {
        std::vector<char> bytes;
        if (!ReadWhole(input, bytes))
        {
            std::fprintf(stderr, "replay: cannot read '%s'\n", input.c_str());
            return 1;
        }
        // Named first, so a crash report shows which input caused it.
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
        const auto start = std::chrono::steady_clock::now();
        RunOne(*target, bytes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        const long residentMB = usage.ru_maxrss / 1024;
        if (residentMB > kResidentLimitMB || seconds > kSecondsLimit)
        {
            std::fprintf(stderr, "replay: '%s' took %.1f s and %ld MB resident (limits %.0f s, %ld MB)\n", input.c_str(), seconds, residentMB,
                         kSecondsLimit, kResidentLimitMB);
            return 1;
        }
    }
    std::fprintf(stderr, "replay: %zu inputs passed\n", inputs.size());
    return 0;
}
