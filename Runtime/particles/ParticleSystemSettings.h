#pragma once
// The main settings of a particle system: loop length, looping, prewarm,
// start delay, simulation speed and space, scaling, the random seed. Their
// fields stand directly in the system's stored record (no node of their
// own), so their transfer reads the system record's version.
#include <cstdint>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/particles/MinMaxCurve.h"

enum ParticleSimulationSpace : int32_t
{
    kParticleSpaceLocal = 0,
    kParticleSpaceWorld = 1,
    kParticleSpaceCustom = 2,
};

enum ParticleScalingMode : int32_t
{
    kParticleScalingHierarchy = 0,
    kParticleScalingLocal = 1,
    kParticleScalingShape = 2,
};

class ParticleSystemSettings
{
public:
    ParticleSystemSettings();
    void Reset();
    // Clamps into range; without looping no prewarm, with prewarm no delay.
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve startDelay;
    float lengthInSec;
    float simulationSpeed;
    uint32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    int32_t moveWithTransform;
    int32_t scalingMode;
    PPtr<Transform> moveWithCustomTransform;
};

template<class TransferFunction>
void ParticleSystemSettings::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
        return;
    }
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    bool oldSeedRule = false;
    if constexpr (TransferFunction::kIsConverting)
        oldSeedRule = transfer.IsVersionSmallerOrEqual(3);
    // Data up to version 3 renews the seed exactly when it is 0.
    bool storedAutoSeed = autoRandomSeed;
    transfer.Transfer(oldSeedRule ? storedAutoSeed : autoRandomSeed, "autoRandomSeed");
    transfer.Align();
    bool oldDelay = false;
    if constexpr (TransferFunction::kIsConverting)
        oldDelay = transfer.IsVersionSmallerOrEqual(1);
    if (oldDelay)
    {
        // A plain number once; absent counts as 0.
        float delay = 0.0f;
        transfer.Transfer(delay, "startDelay");
        startDelay = MakeConstantCurve(delay);
    }
    else
    {
        transfer.Transfer(startDelay, "startDelay");
    }
    transfer.Align();
    bool oldSpace = false;
    if constexpr (TransferFunction::kIsConverting)
        oldSpace = transfer.IsVersionSmallerOrEqual(4);
    if (oldSpace)
    {
        // A switch once: true kept the particles local.
        bool local = moveWithTransform != kParticleSpaceWorld;
        transfer.Transfer(local, "moveWithTransform");
        if (transfer.LastFieldWasRead())
            moveWithTransform = local ? kParticleSpaceLocal : kParticleSpaceWorld;
    }
    else
    {
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }
    transfer.Align();
    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
    if (oldDelay)
        scalingMode = kParticleScalingShape;
    else
        transfer.Transfer(scalingMode, "scalingMode");
    int32_t seed = int32_t(randomSeed);
    if (oldSeedRule)
        seed = 0;
    transfer.Transfer(seed, "randomSeed");
    randomSeed = uint32_t(seed);
    if (oldSeedRule)
        autoRandomSeed = randomSeed == 0;
}
