#pragma once
// The one clock the cloud services read: block ids, retry waits, the pause
// after a run of requests and the expiry of old blocks all take "now" from
// here, so tests can hold it still and move it on at will.
#include <cstdint>

namespace NorvaEngine
{
namespace CloudWebService
{
// Milliseconds since 1970-01-01 UTC.
int64_t CloudNowMilliseconds();
inline int64_t CloudNowSeconds() { return CloudNowMilliseconds() / 1000; }

// A clock that stands at the given time until moved (any thread may read it).
void SetCloudClockForTests(int64_t milliseconds);
void AdvanceCloudClockForTests(int64_t milliseconds);
void UseRealCloudClock();
} // namespace CloudWebService
} // namespace NorvaEngine
