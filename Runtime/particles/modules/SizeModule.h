#pragma once
// Size over the particle's lifetime: one curve for all axes, or one per axis.
#include <cstddef>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleSnapshot;

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : curve(MakeCurveState(1.0f)), y(MakeCurveState(1.0f)), z(MakeCurveState(1.0f)), separateAxes(false) {}

    // Multiplies the drawn sizes (x, and y and z when the particles keep
    // three axes) by the curves over the normalised age; never below 0.
    void Update(const ParticleSystemParticles& particles, float* sizeX, float* sizeY, float* sizeZ, size_t count) const;
    void UpdateSingle(const ParticleSnapshot& particle, bool axes3D, float size[3]) const;

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;
};
