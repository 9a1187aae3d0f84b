/*
 * Measures elapsed time as the difference between two readings of a monotonic clock.
 */
#include "Runtime/physics2d/solver/b2Timer.h"

#include <ctime>

namespace
{
// A clock that never jumps, so a step's timing is never negative.
void ReadClock(int64_t* seconds, int64_t* microseconds)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *seconds = static_cast<int64_t>(now.tv_sec);
    *microseconds = static_cast<int64_t>(now.tv_nsec / 1000);
}
}

b2Timer::b2Timer()
{
    Reset();
}

void b2Timer::Reset()
{
    ReadClock(&m_startSeconds, &m_startMicroseconds);
}

float b2Timer::GetMilliseconds() const
{
    int64_t seconds, microseconds;
    ReadClock(&seconds, &microseconds);
    // The microsecond part may be negative and still sums correctly: from 1 s 900000 to 2 s 100000
    // gives 1000 - 800 = 200 ms.
    return static_cast<float>(seconds - m_startSeconds) * 1000.0f + static_cast<float>(microseconds - m_startMicroseconds) * 0.001f;
}
