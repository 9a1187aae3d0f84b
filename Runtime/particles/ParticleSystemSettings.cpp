/*
 * Sets the defaults and pulls fields back into range; construction goes through Reset, so a new
 * object and a reset one start alike.
 */
#include "Runtime/particles/ParticleSystemSettings.h"

#include "Runtime/particles/modules/ParticleModuleChecks.h"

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
    lengthInSec = ClampModuleValue(lengthInSec, 0.1f, 100000.0f);
    // The negated test also turns NaN into 0, before the polynomials are built from the curve.
    if (!(startDelay.scalar > 0.0f))
        startDelay.scalar = 0.0f;
    startDelay.BuildTwoSegmentPolynomials();
    simulationSpeed = ClampModuleValue(simulationSpeed, 0.0f, 100.0f);
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay = MakeConstantCurve(0.0f);
}
