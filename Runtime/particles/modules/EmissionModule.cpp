#include "Runtime/particles/modules/EmissionModule.h"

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
