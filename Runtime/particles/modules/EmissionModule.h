#pragma once
// How many particles a system emits: a rate over time, a rate over the
// distance the emitter moves, and up to four bursts.
#include <algorithm>
#include <cstdint>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

struct EmissionState;
struct Vector3f;

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 4;

    EmissionModule();
    void CheckConsistency();
    // The bursts in use, within the four slots whatever was stored or
    // animated into the count.
    int32_t GetBurstCount() const { return std::clamp(m_BurstCount, 0, int32_t(kMaxBursts)); }

    // The particles of a step from t0 to t1 within a loop of `duration`
    // seconds: the rate (into rateCount) plus the bursts in the step.
    uint64_t EmitOverTime(EmissionState& state, uint64_t& rateCount, float t0, float t1, float duration) const;
    // The particles owed for moving at `velocity` for `interval` seconds,
    // the rate taken at `time`; nothing drawn when the rate is exactly 0.
    uint64_t EmitOverDistance(EmissionState& state, const Vector3f& velocity, float time, float interval, float duration) const;
    // The burst particles of the slots timed in [from, to).
    uint32_t CountBursts(EmissionState& state, float from, float to) const;
    // The particles of burst slot i, drawn between its two counts; any pair
    // of counts, stored or animated, gives a defined count of at least 0.
    uint32_t DrawBurst(EmissionState& state, int32_t i) const;

    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t cnt[kMaxBursts];
    int32_t cntmax[kMaxBursts];
    float time[kMaxBursts];
    int32_t m_BurstCount;
};

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kCountNames[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kMaxNames[kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
    static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(rateOverTime, "rateOverTime");
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(cnt[i], kCountNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(cntmax[i], kMaxNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(time[i], kTimeNames[i]);
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Version 1 had one count per burst.
        if (transfer.IsVersionSmallerOrEqual(1))
            for (int i = 0; i < kMaxBursts; ++i)
                cntmax[i] = cnt[i];
        // Version 2 had one "rate" and a switch between time and distance.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            int32_t emissionType = 0;
            transfer.Transfer(emissionType, "m_Type");
            if (transfer.LastFieldWasRead() && emissionType != 0)
            {
                transfer.Transfer(rateOverDistance, "rate");
                rateOverTime.scalar = 0.0f;
                rateOverTime.BuildTwoSegmentPolynomials();
                m_BurstCount = 0;
            }
            else
            {
                transfer.Transfer(rateOverTime, "rate");
                rateOverDistance.scalar = 0.0f;
                rateOverDistance.BuildTwoSegmentPolynomials();
            }
        }
    }
}
