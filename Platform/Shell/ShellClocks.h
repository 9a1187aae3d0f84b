#pragma once
// The two clocks that pace the shell's frames: the real monotonic clock,
// which sleeps until the next frame is due, and a fixed-step clock that
// advances by the same amount every frame without waiting, so a run is
// reproducible.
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
    double Now() const override { return m_Time; }
    void WaitForNextFrame(int) override { m_Time += m_Step; }

private:
    double m_Step;
    double m_Time = 0.0;
};
