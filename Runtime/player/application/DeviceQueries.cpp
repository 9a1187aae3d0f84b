/*
 * Answers questions about the device from system calls, the shell's device queries and
 * /proc/meminfo. The memory size is worked out on first use and cached in two atomics, and the
 * graphics memory estimate is derived from it. Text that a source does not supply becomes an empty
 * string or a fixed fallback.
 */
#include "Runtime/player/application/DeviceQueries.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/shell/DeviceInfo.h"

namespace
{
std::atomic<uint32_t> s_SystemMemoryMB{0};
// Kept apart from the value because 0 is a valid cached result, meaning that no source answered.
std::atomic<bool> s_SystemMemoryKnown{false};

// The memory file is a few kilobytes; a longer one is not read past this.
constexpr size_t kMemInfoReadLimit = 64 * 1024;

uint32_t MemInfoMB()
{
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return 0;
    std::string text(kMemInfoReadLimit, '\0');
    const size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    // Trimmed to what was read, so that the parser does not see the zero padding.
    text.resize(read);
    return MemInfoTotalMB(text);
}
} // namespace

std::string GetOperatingSystemName()
{
    const char* name = QuerySystemName();
    const char* version = QuerySystemVersion();
    std::string text = name != nullptr ? name : "";
    text += ' ';
    text += version != nullptr ? version : "";
    return text;
}

const char* GetProcessorTypeName()
{
    // Queried once; the static string keeps the returned pointer valid after the call.
    static const std::string machine = [] {
        struct utsname name;
        return uname(&name) == 0 ? ValidUtf8OrEmpty(name.machine) : std::string();
    }();
    return machine.empty() ? "UNKNOWN" : machine.c_str();
}

// strtoull skips the blanks after the label, so "MemTotal:  2048000 kB" gives 2048000 / 1024 =
// 2000. A label without digits gives 0, and larger results are capped at the 32-bit maximum.
uint32_t MemInfoTotalMB(const std::string& meminfo)
{
    const size_t at = meminfo.find("MemTotal:");
    if (at == std::string::npos)
        return 0;
    const char* digits = meminfo.c_str() + at + std::strlen("MemTotal:");
    char* end = nullptr;
    const unsigned long long kilobytes = std::strtoull(digits, &end, 10);
    if (end == digits)
        return 0;
    const unsigned long long megabytes = kilobytes / 1024;
    return megabytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(megabytes);
}

// Threads that arrive together may each compute the figure, which is harmless because they store
// the same kind of result.
uint32_t GetSystemMemoryMB()
{
    if (s_SystemMemoryKnown.load(std::memory_order_acquire))
        return s_SystemMemoryMB.load(std::memory_order_relaxed);
    uint32_t megabytes = 0;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
    {
        const unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
        // 262,144 pages of 4,096 bytes give 1,024 MB.
        megabytes = static_cast<uint32_t>(std::min<unsigned long long>(bytes / (1024 * 1024), 0xFFFFFFFFull));
    }
    else
        megabytes = MemInfoMB();
    s_SystemMemoryMB.store(megabytes, std::memory_order_relaxed);
    // The value is stored before the flag is released, so a thread that sees the flag also sees
    // the value.
    s_SystemMemoryKnown.store(true, std::memory_order_release);
    return megabytes;
}

uint32_t GraphicsMemoryEstimateForSystemMemory(uint32_t systemMemoryMB)
{
    if (systemMemoryMB == 0)
        return 0;
    // 64 bits wide because inputs above 2^31 round up to 2^32, which a 32-bit counter could not
    // reach; the loop would then never end.
    uint64_t rounded = 1;
    while (rounded < systemMemoryMB)
        rounded <<= 1;
    return static_cast<uint32_t>(rounded / 4);
}

uint32_t GetGraphicsMemoryEstimateMB()
{
    return GraphicsMemoryEstimateForSystemMemory(GetSystemMemoryMB());
}

bool IsIPhoneModel()
{
    return IsIPhoneDevice();
}

bool GetAdvertisingIdentifierInfo(AdvertisingIdentifierInfo& out)
{
    const char* identifier = QueryAdvertisingID();
    out.identifier = identifier != nullptr ? identifier : "";
    out.trackingEnabled = QueryAdvertisingTrackingEnabled();
    return true;
}

void ResetDeviceQueriesForTesting()
{
    s_SystemMemoryKnown.store(false);
    s_SystemMemoryMB.store(0);
}
