#pragma once
// The engine's notion of time: a frame clock advanced once per frame by a
// smoothed, clamped and scaled amount of real time, a fixed clock advanced in
// whole fixed steps, and the real time since the last reset.
#include <cstdint>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class TimeManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(TimeManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(TimeManager)
public:
    struct TimeHolder
    {
        double currentTime;
        double lastTime;
        float deltaTime;
        float smoothDeltaTime;
        float smoothingWeight;  // 0 after a restart, tends to 1
        float inverseDeltaTime;
    };

    TimeManager(MemoryLabel label, ObjectCreationMode mode);
    ~TimeManager() override;

    void AwakeAfterLoad(int mode) override;
    // Repairs stored values without a message.
    void CheckConsistency() override;
    void Reset() override;

    // --- operations appended by the time manager ---
    // The per-frame advance, run at frame begin.
    virtual void Update();

    void ResetTime(bool playing);
    // The fixed-step question of the player loop: advances the fixed clock and
    // makes it the active one while it answers true; false switches back to
    // the frame clock.
    bool StepFixedTime();
    // The same test without side effects.
    bool IsFixedStepDue() const;
    // Values outside [0, 100] (and NaN) are refused with an error.
    void SetTimeScale(float scale);
    // Platform clock now minus the real-time start.
    double GetRealtime() const;
    // The next frame advances by a fixed 0.02 * time scale, however long the pause was.
    void MarkPause() { m_RestartSmoothing = true; }
    void MarkLevelLoaded();

    // --- the values the script API reads ---
    double GetCurTime() const { return m_ActiveTime.currentTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.currentTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    double GetRealtimeAtLastUpdate() const { return m_Realtime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }

    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    // Both repaired by CheckConsistency, as stored values are.
    void SetFixedDeltaTime(float step);
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    void SetMaximumDeltaTime(float maximum);
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    int32_t GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    void SetCaptureFrameRate(int32_t rate) { m_CaptureFrameRate = rate; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }
    void SetUpdatesSuspended(bool suspended) { m_UpdatesSuspended = suspended; }

    const TimeHolder& GetFixedClock() const { return m_FixedTime; }
    const TimeHolder& GetFrameClock() const { return m_DynamicTime; }
    const TimeHolder& GetActiveClock() const { return m_ActiveTime; }

private:
    TimeHolder m_FixedTime;    // its delta is the fixed time step
    TimeHolder m_DynamicTime;  // the frame clock
    TimeHolder m_ActiveTime;   // what every query reads
    bool m_FirstFrameAfterReset;
    bool m_RestartSmoothing;
    bool m_FirstFixedFrameAfterReset;
    int32_t m_FrameCount;
    int32_t m_RenderFrameCount;
    int32_t m_CaptureFrameRate;
    double m_ZeroTime;
    double m_RealtimeStartTime;
    double m_LevelLoadOffset;
    double m_Realtime;
    double m_UnscaledDeltaTime;
    bool m_UpdatesSuspended;
    bool m_InFixedStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    float m_MaximumParticleTimestep;
};

// The manager at its table index; null until the global managers are loaded.
TimeManager* GetTimeManager();
