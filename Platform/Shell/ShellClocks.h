#pragma once
// The two clocks that pace the shell's frames: the real monotonic clock,
// which sleeps until the next frame is due, and a fixed-step clock that
// advances by the same amount every frame without waiting, so a run is
// reproducible.
#include <atomic>

#include "Classes/ShellPlatform.h"

class RealShellClock : public ShellClock
{
public:
    RealShellClock();
    double Now() const override;
    void WaitForNextFrame(int interval) override;

private:
    double m_Origin;
    double m_NextFrame = -1.0;
};

class FixedStepShellClock : public ShellClock
{
public:
    explicit FixedStepShellClock(double step) : m_Step(step) {}
    double Now() const override { return m_Time.load(std::memory_order_relaxed); }
    // Only the frame loop advances the time; any thread may read it (the
    // engine's time since start-up, stamped on downloads by the web threads).
    void WaitForNextFrame(int) override { m_Time.store(m_Time.load(std::memory_order_relaxed) + m_Step, std::memory_order_relaxed); }

private:
    double m_Step;
    std::atomic<double> m_Time{0.0};
};
