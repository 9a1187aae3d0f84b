#pragma once
// Start values of new particles (lifetime, speed, colour, size, rotation),
// gravity, and the cap of live particles. Always on: its stored switch is
// forced on before every transfer.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();
    void CheckConsistency();
    // Seeds the four-lane state from the system's seed.
    void ResetSeed(uint32_t randomSeed) { random.SetSeed(randomSeed); }

    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    MinMaxCurve gravityModifier;

    // Read only from version-1 data: the system turns it into an inherit
    // velocity module after the read.
    float inheritVelocity;
    RandX4 random;
    // Overrides of one explicit emission.
    ColorRGBA32 emitTint;
    Vector3f emitSizeScale;
    Vector3f emitRotationOffset;
    Vector3f emitRotationAxis;
};

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    bool oldGravity = false;
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        oldGravity = transfer.IsVersionSmallerOrEqual(2);
    }
    if (oldGravity)
    {
        float modifier = 0.0f;
        transfer.Transfer(modifier, "gravityModifier");
        gravityModifier = MakeConstantCurve(modifier);
    }
    else
    {
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
}
