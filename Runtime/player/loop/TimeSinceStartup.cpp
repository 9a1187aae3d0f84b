#include "Runtime/player/loop/TimeSinceStartup.h"

#include <time.h>

#include <atomic>

namespace
{
double ReadMonotonicClock()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::atomic<TimeSourceFunction> s_Source{&ReadMonotonicClock};
// NaN-free sentinel: the origin is taken on the first reading.
std::atomic<bool> s_HasOrigin{false};
std::atomic<double> s_Origin{0.0};
}

double GetTimeSinceStartup()
{
    const double now = s_Source.load(std::memory_order_acquire)();
    if (!s_HasOrigin.load(std::memory_order_acquire))
    {
        // Two first readers race only before start-up has read the clock
        // once; the loser keeps the winner's origin.
        double expected = 0.0;
        s_Origin.compare_exchange_strong(expected, now);
        s_HasOrigin.store(true, std::memory_order_release);
    }
    const double elapsed = now - s_Origin.load(std::memory_order_acquire);
    return elapsed > 0.0 ? elapsed : 0.0;
}

void SetTimeSinceStartupSource(TimeSourceFunction source)
{
    s_Source.store(source != nullptr ? source : &ReadMonotonicClock, std::memory_order_release);
    s_Origin.store(0.0, std::memory_order_release);
    s_HasOrigin.store(false, std::memory_order_release);
}
