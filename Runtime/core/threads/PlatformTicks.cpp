#include "Runtime/core/threads/PlatformTicks.h"

#include <time.h>

namespace
{
    // Ticks of CLOCK_MONOTONIC are nanoseconds already; the ratio stays so
    // that a coarser tick source only has to change these two numbers.
    constexpr uint64_t kTimebaseNumerator = 1;
    constexpr uint64_t kTimebaseDenominator = 1;
}

uint64_t GetPlatformTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    return ticks * kTimebaseNumerator / kTimebaseDenominator;
}
