#pragma once
// Acceleration over the particle's lifetime, optionally redrawn every step.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include <cstddef>

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : x(MakeConstantCurve(0.0f)), y(MakeConstantCurve(0.0f)), z(MakeConstantCurve(0.0f)), inWorldSpace(false), randomizePerFrame(false), random(MakeUniformRandX4(0)) {}
    void ResetRandom(uint32_t randomSeed) { random.SetSeed(randomSeed); }
    // Adds force times the lane's step time to velocity of [first, end);
    // with randomizePerFrame the stream moves on three draws a group.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                size_t end, const float dt[4]);
    // Particles [first, end) just made with an age: the integrated force
    // into velocity, the doubly integrated one into position.
    // The box of the displacements the force can cause within one lifetime.
    void GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& worldToLocal, float lifetime) const;
    void CatchUp(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                 size_t end) const;

    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    RandX4 random;
};
