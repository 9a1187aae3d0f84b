#include "Runtime/particles/ParticleSystemSettings.h"

namespace ParticleSettingsHelpers
{
// NaN lands on the lower bound.
float ClampSetting(float value, float low, float high)
{
    return value >= low ? (value <= high ? value : high) : low;
}
} // namespace ParticleSettingsHelpers
using namespace ParticleSettingsHelpers;

ParticleSystemSettings::ParticleSystemSettings()
{
    Reset();
}

void ParticleSystemSettings::Reset()
{
    startDelay = MakeConstantCurve(0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    moveWithTransform = kParticleSpaceLocal;
    scalingMode = kParticleScalingLocal;
    moveWithCustomTransform = PPtr<Transform>();
}

void ParticleSystemSettings::CheckConsistency()
{
    lengthInSec = ClampSetting(lengthInSec, 0.1f, 100000.0f);
    if (!(startDelay.scalar > 0.0f))
        startDelay.scalar = 0.0f;
    startDelay.BuildTwoSegmentPolynomials();
    simulationSpeed = ClampSetting(simulationSpeed, 0.0f, 100.0f);
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay = MakeConstantCurve(0.0f);
}
