#pragma once
// Angular speed over the particle's lifetime, about z or about each axis.
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include <cstddef>

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

// Pi / 4 radians (45 degrees) per second.
constexpr float kParticleDefaultAngularSpeed = 0.7853982f;

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : x(MakeConstantCurve(0.0f)), y(MakeConstantCurve(0.0f)), curve(MakeConstantCurve(kParticleDefaultAngularSpeed)), separateAxes(false) {}
    // Adds the angular speed at each particle's age to rotationalSpeed of
    // [first, end), signed by the start rotation's direction draw.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, float randomizeDirection) const;
    // Particles [first, end) just made with an age: the rotation the module
    // would have turned them by over it.
    void CatchUp(ParticleSystemParticles& particles, size_t first, size_t end, float randomizeDirection) const;

    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
};
