#pragma once
// Real-time lights attached to a share of the particles, following their
// colour, size and lifetime.
#include <cstdint>

#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/math/Rand.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class LightsModule : public ParticleSystemModule
{
public:
    LightsModule()
        : ratio(0.0f), randomDistribution(true), color(true), range(true), intensity(true), rangeCurve(MakeConstantCurve(1.0f)),
          intensityCurve(MakeConstantCurve(1.0f)), maxLights(20), random(0), ratioAccumulator(0)
    {
    }
    void CheckConsistency()
    {
        ratio = ClampModuleValue(ratio, 0.0f, 1.0f);
        ClampCurveScalar(rangeCurve, 0.0f, kNoUpperBound);
        ClampCurveScalar(intensityCurve, 0.0f, kNoUpperBound);
        if (maxLights < 0)
            maxLights = 0;
    }
    void ResetSeed(uint32_t randomSeed)
    {
        random.SetSeed(randomSeed);
        ratioAccumulator = 0;
    }

    static const char* GetTypeString() { return "LightsModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(light, "light");
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(color, "color");
        transfer.Transfer(range, "range");
        transfer.Transfer(intensity, "intensity");
        transfer.Align();
        transfer.Transfer(rangeCurve, "rangeCurve");
        transfer.Transfer(intensityCurve, "intensityCurve");
        transfer.Transfer(maxLights, "maxLights");
    }

    float ratio;
    LightReference light;
    bool randomDistribution;
    bool color;
    bool range;
    bool intensity;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;

    Rand random;
    uint32_t ratioAccumulator;
};
