#pragma once
// A share of the emitter's velocity, taken at birth or followed over the life.
#include <cstdint>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include <cstddef>

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

enum InheritVelocityMode : int32_t
{
    kInheritVelocityInitial = 0,
    kInheritVelocityCurrent = 1,
};

class InheritVelocityModule : public ParticleSystemModule
{
public:
    InheritVelocityModule() : m_Mode(kInheritVelocityInitial), m_Curve(MakeConstantCurve(0.0f)) {}
    void CheckConsistency() { ClampCurveScalar(m_Curve, -100000.0f, 100000.0f); }
    // The per-update share (world-space systems only): adds the emitter's
    // velocity times the curve to animatedVelocity of [first, end).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                size_t end) const;

    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Curve, "m_Curve");
    }

    int32_t m_Mode;
    MinMaxCurve m_Curve;
};
