/*
 * Turns platform clock readings into three clocks. Update advances the frame clock once per frame,
 * then the player loop calls StepFixedTime until it answers false, which lets the fixed clock
 * catch up with the frame clock. Both copy the clock they worked on into m_ActiveTime, so script
 * queries see fixed time during fixed steps and frame time otherwise. ResetTime, MarkPause and
 * MarkLevelLoaded only set flags or offsets that the next updates consume.
 */
#include "Runtime/player/loop/TimeManager.h"

#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(TimeManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(TimeManager)

namespace
{
constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
constexpr float kDefaultMaximumParticleTimestep = 0.03f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// The advance of a frame that follows a pause or a level load.
constexpr float kRestartDeltaTime = 0.02f;
constexpr float kMinimumDeltaTime = 0.00001f;

void SetDelta(TimeManager::TimeHolder& clock, float delta)
{
    clock.deltaTime = delta;
    // A delta of 0.00001 or less gets the inverse 1, which avoids dividing by zero when the time
    // scale is 0.
    clock.inverseDeltaTime = delta > kMinimumDeltaTime ? 1.0f / delta : 1.0f;
}
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_FixedTime{}
    , m_DynamicTime{}
    , m_ActiveTime{}
    , m_FirstFrameAfterReset(false)
    , m_RestartSmoothing(false)
    , m_FirstFixedFrameAfterReset(false)
    , m_FrameCount(0)
    , m_RenderFrameCount(0)
    , m_CaptureFrameRate(0)
    , m_ZeroTime(0.0)
    , m_RealtimeStartTime(0.0)
    , m_LevelLoadOffset(0.0)
    , m_Realtime(0.0)
    , m_UnscaledDeltaTime(0.0)
    , m_UpdatesSuspended(false)
    , m_InFixedStep(false)
    // Reset or the stored data sets these; a manager made by code must not
    // start from garbage either.
    , m_TimeScale(1.0f)
    , m_MaximumTimestep(kDefaultMaximumTimestep)
    , m_MaximumParticleTimestep(kDefaultMaximumParticleTimestep)
{
    // Set before ResetTime, which divides by it.
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    ResetTime(IsPlaying());
}

TimeManager::~TimeManager() = default;

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Transfer carries only the step itself, so the values derived from it are rebuilt after
    // loading.
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float& step = m_FixedTime.deltaTime;
    // NaN fails both range tests below, so it is caught here and becomes the maximum, 10.
    if (std::isnan(step))
        step = kMaximumFixedTimestep;
    else if (step < kMinimumFixedTimestep)
        step = kMinimumFixedTimestep;
    else if (step > kMaximumFixedTimestep)
        step = kMaximumFixedTimestep;
    // A frame may never advance less than one fixed step.
    if (!(m_MaximumTimestep >= step))
        m_MaximumTimestep = step;
    // The negated comparison also replaces a NaN maximum.
    if (!(m_MaximumParticleTimestep >= step))
        m_MaximumParticleTimestep = step;
}

void TimeManager::SetFixedDeltaTime(float step)
{
    m_FixedTime.deltaTime = step;
    // Repaired before the division: a step of 0 becomes 0.0001 and its inverse 10000.
    CheckConsistency();
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    m_MaximumTimestep = maximum;
    CheckConsistency();
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.currentTime = 0.0;
    m_DynamicTime.lastTime = 0.0;
    if (playing)
    {
        m_DynamicTime.deltaTime = kRestartDeltaTime;
        m_DynamicTime.inverseDeltaTime = 1.0f / kRestartDeltaTime;
    }
    else
    {
        m_DynamicTime.deltaTime = 0.0f;
        m_DynamicTime.inverseDeltaTime = 0.0f;
    }
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.currentTime = 0.0;
    m_FixedTime.lastTime = 0.0;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;

    m_FirstFrameAfterReset = true;
    m_RestartSmoothing = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    m_RealtimeStartTime = GetTimeSinceStartup();
    m_ZeroTime = m_RealtimeStartTime;

    m_CaptureFrameRate = 0;
    m_Realtime = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    // Counted before the early returns, so suspended and skipped frames count too.
    ++m_FrameCount;
    ++m_RenderFrameCount;
    if (m_UpdatesSuspended)
        return;

    const double now = GetTimeSinceStartup();
    // m_Realtime still holds the previous update's value here, so these two lines must keep their
    // order.
    m_UnscaledDeltaTime = (now - m_RealtimeStartTime) - m_Realtime;
    m_Realtime = now - m_RealtimeStartTime;

    const double t = m_DynamicTime.currentTime;
    double next;
    if (m_CaptureFrameRate >= 1)
    {
        // A capture rate replaces real time: at rate 25 and scale 1 each update advances by 0.04,
        // however long the frame took.
        next = t + static_cast<double>((1.0f / static_cast<float>(m_CaptureFrameRate)) * m_TimeScale);
    }
    else
    {
        if (m_FirstFrameAfterReset)
        {
            m_FirstFrameAfterReset = false;
            return;
        }
        if (m_RestartSmoothing)
        {
            next = t + static_cast<double>(m_TimeScale * kRestartDeltaTime);
        }
        else
        {
            // m_ZeroTime was rebased at the last advance, so this is the unscaled real time since
            // then. With a maximum of 0.333 and a scale of 0.5, a stall of 2 seconds advances the
            // clock by about 0.167.
            const double elapsed = (now - m_ZeroTime) - t;
            if (elapsed > static_cast<double>(m_MaximumTimestep))
                next = t + static_cast<double>(m_TimeScale * m_MaximumTimestep);
            else if (elapsed < static_cast<double>(kMinimumDeltaTime))
                next = t + static_cast<double>(m_TimeScale * kMinimumDeltaTime);
            else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
                next = now - m_ZeroTime;
            else
                next = t + static_cast<double>(static_cast<float>(elapsed) * m_TimeScale);
        }
    }

    m_DynamicTime.lastTime = t;
    m_DynamicTime.currentTime = next;
    SetDelta(m_DynamicTime, static_cast<float>(next - t));

    // The first update after a restart has weight 0.2 and so takes the delta as it is.
    m_DynamicTime.smoothingWeight = m_DynamicTime.smoothingWeight * 0.8f + 0.2f;
    // From a zero weight the weights run 0.2, 0.36, 0.488, so k runs 1, 0.56, 0.41 and tends to
    // 0.2.
    const float k = 0.2f / m_DynamicTime.smoothingWeight;
    m_DynamicTime.smoothDeltaTime = m_DynamicTime.deltaTime * k + m_DynamicTime.smoothDeltaTime * (1.0f - k);

    m_ActiveTime = m_DynamicTime;
    // Makes now - m_ZeroTime equal the frame clock again, so clamped, scaled or captured time
    // leaves no backlog for the next frame.
    m_ZeroTime = now - next;

    // The 0.02 step was not measured, so a zero weight makes the next update's delta replace it in
    // the average.
    if (m_RestartSmoothing)
    {
        m_RestartSmoothing = false;
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.currentTime + static_cast<double>(m_FixedTime.deltaTime);
    // The first step after a reset runs without advancing the clock. With a step of 0.02 and the
    // frame clock at 0.05, the calls answer true at 0, 0.02 and 0.04, then false because 0.06 lies
    // beyond.
    if (next > m_DynamicTime.currentTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    m_FixedTime.lastTime = m_FixedTime.currentTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.currentTime = next;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

bool TimeManager::IsFixedStepDue() const
{
    return m_FixedTime.currentTime + static_cast<double>(m_FixedTime.deltaTime) <= m_DynamicTime.currentTime || m_FirstFixedFrameAfterReset;
}

void TimeManager::SetTimeScale(float scale)
{
    // Written so that NaN fails the test.
    if (scale >= 0.0f && scale <= 100.0f)
    {
        m_TimeScale = scale;
        return;
    }
    ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

double TimeManager::GetRealtime() const
{
    return GetTimeSinceStartup() - m_RealtimeStartTime;
}

void TimeManager::MarkLevelLoaded()
{
    // Makes GetTimeSinceLevelLoad restart at 0: after a load at 12.5, a clock of 13 gives 0.5.
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
    m_FirstFrameAfterReset = true;
    m_RestartSmoothing = true;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

NORVA_IMPLEMENT_TRANSFER(TimeManager)

TimeManager* GetTimeManager()
{
    Object* manager = GetGameManager(kTimeManagerIndex);
    return manager != nullptr && manager->Is<TimeManager>() ? static_cast<TimeManager*>(manager) : nullptr;
}
