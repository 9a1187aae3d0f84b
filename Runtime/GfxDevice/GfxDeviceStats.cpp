/*
 * Gathers a device's per-frame draw counters, its render time and the byte size worked out for its
 * screen. The counters grow until ResetFrame clears them. BeginTiming has to come before
 * EndTiming, which subtracts the stored start time. CopyDrawStatsFrom carries the counters and
 * render time from one object to another and leaves the screen values alone.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <cstring>

#include "Runtime/player/loop/TimeSinceStartup.h"

GfxDeviceStats::GfxDeviceStats() = default;

void GfxDeviceStats::SetScreenParams(int width, int height, int backColorBytes, int frontColorBytes, int depthBytes, int samples)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    // Zero is stored like any other value; only a negative one keeps the old. For 64 x 64 with 4
    // bytes each and 0 samples the total is 4096 * (4 + 1 * 8) = 49152.
    if (backColorBytes >= 0)
        m_ScreenBackBPP = backColorBytes;
    if (frontColorBytes >= 0)
        m_ScreenFrontBPP = frontColorBytes;
    if (depthBytes >= 0)
        m_ScreenDepthBPP = depthBytes;
    if (samples >= 0)
        m_ScreenSamples = samples;
    // 64-bit so large multisampled screens do not wrap.
    m_ScreenBytes = int64_t(m_ScreenWidth) * m_ScreenHeight *
        (m_ScreenFrontBPP + int64_t(std::max(m_ScreenSamples, 1)) * (m_ScreenBackBPP + m_ScreenDepthBPP));
}

void GfxDeviceStats::ResetFrame()
{
    m_FrameCounterA = 0;
    m_FrameCounterB = 0;
    m_FrameCounterC = 0;
    m_Draw = DrawCounters();
    m_DynamicBatchingTicks = 0;
    m_TimingA = 0;
    m_TimingB = 0;
    m_TimingC = 0;
    m_TimingD = 0;
    std::memset(m_FurtherCounters, 0, sizeof(m_FurtherCounters));
}

void GfxDeviceStats::BeginTiming()
{
    m_StatsActive = true;
    m_FrameStartTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndTiming()
{
    m_StatsActive = false;
    // Adds to the total, so several timed spans sum up; ResetFrame does not clear it.
    m_RenderTime += static_cast<float>(GetTimeSinceStartup() - m_FrameStartTime);
}

void GfxDeviceStats::CopyDrawStatsFrom(const GfxDeviceStats& s)
{
    m_FrameCounterA = s.m_FrameCounterA;
    m_FrameCounterB = s.m_FrameCounterB;
    m_FrameCounterC = s.m_FrameCounterC;
    m_Draw = s.m_Draw;
    m_DynamicBatchingTicks = s.m_DynamicBatchingTicks;
    m_TimingA = s.m_TimingA;
    m_TimingB = s.m_TimingB;
    m_TimingC = s.m_TimingC;
    m_TimingD = s.m_TimingD;
    std::memcpy(m_FurtherCounters, s.m_FurtherCounters, sizeof(m_FurtherCounters));
    m_RenderTime = s.m_RenderTime;
    m_RenderTimeExtra = s.m_RenderTimeExtra;
}
