#include "Runtime/services/CloudClock.h"

#include <atomic>
#include <chrono>

namespace NorvaEngine
{
namespace CloudWebService
{
namespace
{
std::atomic<bool> s_CloudClockFixed{false};
std::atomic<int64_t> s_CloudClockValue{0};
} // namespace

int64_t CloudNowMilliseconds()
{
    if (s_CloudClockFixed.load(std::memory_order_acquire))
        return s_CloudClockValue.load(std::memory_order_acquire);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SetCloudClockForTests(int64_t milliseconds)
{
    s_CloudClockValue.store(milliseconds, std::memory_order_release);
    s_CloudClockFixed.store(true, std::memory_order_release);
}

void AdvanceCloudClockForTests(int64_t milliseconds)
{
    s_CloudClockValue.fetch_add(milliseconds, std::memory_order_acq_rel);
}

void UseRealCloudClock()
{
    s_CloudClockFixed.store(false, std::memory_order_release);
}
} // namespace CloudWebService
} // namespace NorvaEngine
