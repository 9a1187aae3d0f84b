/*
 * Turns emission rates and bursts into whole particle counts for a simulation step. EmitOverTime
 * and EmitOverDistance compute a fractional amount and pass it to TakeWhole, which carries the
 * remainder in EmissionState to the next call. Both share that one accumulator and
 * particleSpacing, so the later call in a step sets the spacing. Random draws come from the state
 * too, so the order of calls affects the results.
 */
#include "Runtime/particles/modules/EmissionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/particles/ParticleSystemState.h"

#include "Runtime/particles/modules/ParticleModuleChecks.h"

EmissionModule::EmissionModule() : rateOverTime(MakeConstantCurve(10.0f)), rateOverDistance(MakeConstantCurve(0.0f)), m_BurstCount(0)
{
    enabled = true;
    for (int i = 0; i < kMaxBursts; ++i)
    {
        cnt[i] = 30;
        cntmax[i] = 30;
        time[i] = 0.0f;
    }
}

// Negative counts go to 0 before the maximum is compared, so the maximum also ends at 0 or more.
// Slots past the burst count are left as they are.
void EmissionModule::CheckConsistency()
{
    ClampCurveScalar(rateOverTime, 0.0f, kNoUpperBound);
    ClampCurveScalar(rateOverDistance, 0.0f, kNoUpperBound);
    // Stored or animated counts beyond the four slots would walk past them.
    m_BurstCount = GetBurstCount();
    for (int32_t i = 0; i < m_BurstCount; ++i)
    {
        time[i] = AtLeastZero(time[i]);
        if (cnt[i] < 0)
            cnt[i] = 0;
        if (cntmax[i] < cnt[i])
            cntmax[i] = cnt[i];
    }
}

namespace EmissionModuleSteps
{
// A count of particles from a non-negative amount; NaN, infinite and huge
// amounts (a rate animated out of range) stay a defined, bounded number:
// the caller caps it by the system's particle limit anyway.
uint64_t WholeParticles(float total)
{
    constexpr float kMaxParticles = 1.0e9f;
    // Written as a negated comparison so that NaN, which fails every ordering test, also gives 0.
    if (!(total > 0.0f))
        return 0;
    // The cap comes before the cast because converting a float too large for the integer type is
    // undefined.
    if (total >= kMaxParticles)
        return uint64_t(kMaxParticles);
    return uint64_t(total);
}

float NotNaN(float t)
{
    return t == t ? t : 0.0f;
}

// Whole particles of amount plus the carried fraction; keeps the new
// fraction and the spacing of the rate particles.
uint64_t TakeWhole(EmissionState& state, float amount)
{
    const float total = amount + state.toEmitAccumulator;
    const uint64_t whole = WholeParticles(total);
    const float rest = total - float(whole);
    // With amount 2.3 and 0.5 carried, 2 are emitted and 0.8 is kept. A capped or NaN total leaves
    // a rest outside [0, 1), which is dropped so it cannot spoil later steps.
    state.toEmitAccumulator = rest >= 0.0f && rest < 1.0f ? rest : 0.0f;
    state.particleSpacing = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    return whole;
}
} // namespace EmissionModuleSteps

uint32_t EmissionModule::DrawBurst(EmissionState& state, int32_t i) const
{
    const int64_t low = cnt[i];
    // The end is exclusive and 64 bits wide, so adding 1 to the largest int32 cannot overflow.
    // Counts 5 and 8 give 5 + random % 4, that is 5 to 8.
    const int64_t high = int64_t(cntmax[i]) + 1;
    int64_t count = low;
    if (low < high)
        count = low + int64_t(uint64_t(RandomGet(state.random)) % uint64_t(high - low));
    else if (low > high)
        count = low - int64_t(uint64_t(RandomGet(state.random)) % uint64_t(low - high));
    return uint32_t(std::clamp<int64_t>(count, 0, 0xFFFFFFFF));
}

uint32_t EmissionModule::CountBursts(EmissionState& state, float from, float to) const
{
    uint64_t total = 0;
    const int32_t bursts = GetBurstCount();
    for (int32_t i = 0; i < bursts; ++i)
        if (from <= time[i] && time[i] < to)
            total += DrawBurst(state, i);
    return uint32_t(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

uint64_t EmissionModule::EmitOverTime(EmissionState& state, uint64_t& rateCount, float t0, float t1, float duration) const
{
    using namespace EmissionModuleSteps;
    const float u = RandomGetFloat(state.random);
    const float a = std::max(NotNaN(t0), 0.0f);
    const float b = std::max(NotNaN(t1), 0.0f);
    float amount = 0.0f;
    if (rateOverTime.scalar > 0.0f)
    {
        float end = b;
        // An end before the start means the step wrapped round the loop. With duration 5, from 4.9
        // to 0.1, the rate at 0.1 counts for 0.1 seconds and the rate at 5 for the other 0.1.
        if (b < a)
        {
            amount = b * std::max(rateOverTime.Evaluate(b / duration, u), 0.0f);
            end = duration;
        }
        amount += (end - a) * std::max(rateOverTime.Evaluate(end / duration, u), 0.0f);
    }
    uint64_t bursts = 0;
    float upper = b;
    if (b < a)
    {
        bursts = CountBursts(state, 0.0f, b);
        // CountBursts excludes its upper end, so the small margin lets a burst timed exactly at
        // the loop's end fire.
        upper = duration + 0.0001f;
    }
    bursts += CountBursts(state, a, upper);
    rateCount = TakeWhole(state, amount);
    return rateCount + bursts;
}

uint64_t EmissionModule::EmitOverDistance(EmissionState& state, const Vector3f& velocity, float time, float interval, float duration) const
{
    if (rateOverDistance.scalar == 0.0f)
        return 0;
    const float u = RandomGetFloat(state.random);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const float amount = std::max(rateOverDistance.Evaluate(time / duration, u), 0.0f) * interval * speed;
    return EmissionModuleSteps::TakeWhole(state, amount);
}
