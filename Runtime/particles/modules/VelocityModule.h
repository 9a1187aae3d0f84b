#pragma once
// Velocity over the particle's lifetime, along the system's or the world's axes.
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include <cstddef>

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : x(MakeConstantCurve(0.0f)), y(MakeConstantCurve(0.0f)), z(MakeConstantCurve(0.0f)), inWorldSpace(false) {}
    // Adds the module's velocity to animatedVelocity of [first, end).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                size_t end) const;
    // Particles [first, end) just made with an age: the distance the
    // module's velocity would have moved them over it.
    // The box of the displacements the module can cause within one lifetime.
    void GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& worldToLocal, float lifetime) const;
    void CatchUp(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                 size_t end) const;

    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};
