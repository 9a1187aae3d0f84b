#pragma once
// Per-frame rendering statistics kept by every device.
#include <cstdint>

class GfxDeviceStats
{
public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // Negative byte counts and sample counts keep the stored value.
    virtual void SetScreenParams(int width, int height, int backColorBytes, int frontColorBytes, int depthBytes, int samples);
    virtual void ReservedStatsHook() {}

    void ResetFrame();
    void BeginTiming();
    void EndTiming();
    // Copies the counters that a frame reset clears, and the render time.
    void CopyDrawStatsFrom(const GfxDeviceStats& source);

    void AddSetPassCall() { ++m_Draw.setPassCalls; }
    // One drawn range: primitives and vertices are already multiplied by the instance count.
    void AddDrawCall(uint32_t primitives, uint32_t vertices)
    {
        ++m_Draw.drawCalls;
        m_Draw.triangles += primitives;
        m_Draw.trianglesSecondary += primitives;
        m_Draw.vertices += vertices;
    }

    struct DrawCounters
    {
        uint32_t batches = 0;
        uint32_t drawCalls = 0;
        uint32_t triangles = 0;
        uint32_t trianglesSecondary = 0;
        uint32_t vertices = 0;
        uint32_t dynamicBatches = 0;
        uint32_t dynamicBatchedDrawCalls = 0;
        uint32_t dynamicBatchedTriangles = 0;
        uint32_t dynamicBatchedVertices = 0;
        uint32_t reserved9to16[8] = {};
        uint32_t setPassCalls = 0;
        uint32_t reserved18to19[2] = {};
    };

    uint64_t m_FrameCounterA = 0;
    uint64_t m_FrameCounterB = 0;
    uint32_t m_FrameCounterC = 0;
    DrawCounters m_Draw;
    uint64_t m_DynamicBatchingTicks = 0;
    uint64_t m_TimingA = 0;
    uint32_t m_TimingB = 0;
    uint64_t m_TimingC = 0;
    uint64_t m_TimingD = 0;

    int32_t m_ScreenWidth = 64;
    int32_t m_ScreenHeight = 64;
    int32_t m_ScreenFrontBPP = 4;
    int32_t m_ScreenBackBPP = 4;
    int32_t m_ScreenDepthBPP = 4;
    int32_t m_ScreenSamples = 0;
    int64_t m_ScreenBytes = 0xC000;

    int64_t m_RenderTextureBytes = 0;
    uint32_t m_FurtherCounters[16] = {};
    // Rectangles of the current target copied into render textures.
    uint32_t GetFramebufferCopyCount() const { return m_FurtherCounters[kFramebufferCopyCounter]; }
    void CountFramebufferCopy() { ++m_FurtherCounters[kFramebufferCopyCounter]; }
    enum { kFramebufferCopyCounter = 0 };

    double m_FrameStartTime = 0.0;
    float m_RenderTime = 0.0f;
    uint32_t m_RenderTimeExtra = 0;
    bool m_StatsActive = false;
};
