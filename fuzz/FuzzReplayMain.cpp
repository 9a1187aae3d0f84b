// Runs a fuzz target without the fuzzer: the empty input first (as the
// fuzzer does), then every file named on the command line or found in a
// folder named there, in name order, each passed to the target once. A
// missing folder or one without inputs fails the run, so a misplaced corpus
// cannot pass unnoticed. An input that drives the resident memory past 1 GiB
// or takes over 30 seconds fails the run too: a fuzzer would report it as an
// out-of-memory or a hang.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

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

void RunOne(const std::vector<char>& bytes)
{
    // A buffer of exactly the input's size, so a read past its end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);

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
    {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 1;
    }

    RunOne({});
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
        RunOne(bytes);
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
