#pragma once
// Limit velocity over the lifetime: the speed, or each component, held under
// a curve, the excess removed at a damping rate.
#include <initializer_list>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include <cstddef>

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule()
        : x(MakeConstantCurve(1.0f)), y(MakeConstantCurve(1.0f)), z(MakeConstantCurve(1.0f)), magnitude(MakeConstantCurve(1.0f)), separateAxis(false),
          inWorldSpace(false), dampen(1.0f)
    {
    }
    void CheckConsistency()
    {
        dampen = ClampModuleValue(dampen, 0.0f, 1.0f);
        for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
            ClampCurveScalar(*curve, 0.0f, kNoUpperBound);
    }
    // Rewrites velocity of [first, end) so that the total velocity keeps to
    // the limits; the step times are one per lane of a group of four.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                size_t end, const float dt[4]) const;
    // The share of the excess removed over each lane's step.
    void DampingFractions(const float dt[4], float out[4]) const;

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis;
    bool inWorldSpace;
    float dampen;
};
