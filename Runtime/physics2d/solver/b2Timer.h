#pragma once
// Elapsed time since construction or the last reset, for step timing.
#include <cstdint>

class b2Timer
{
public:
    b2Timer();
    void Reset();
    float GetMilliseconds() const;

private:
    int64_t m_startSeconds;
    int64_t m_startMicroseconds;
};
