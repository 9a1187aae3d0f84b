#include "Platform/Shell/ShellClocks.h"

#include <time.h>

#include "Runtime/core/threads/Thread.h"

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
} // namespace

RealShellClock::RealShellClock() : m_Origin(MonotonicSeconds())
{
}

double RealShellClock::Now() const
{
    return MonotonicSeconds() - m_Origin;
}

void RealShellClock::WaitForNextFrame(int interval)
{
    const double period = double(interval < 1 ? 1 : interval) / 60.0;
    const double now = Now();
    // A frame that ran long does not make the next ones hurry to catch up.
    if (m_NextFrame < 0.0 || now - m_NextFrame > period)
        m_NextFrame = now;
    m_NextFrame += period;
    const double wait = m_NextFrame - now;
    if (wait > 0.0)
        Thread::Sleep(wait);
}
