/*
 * Holds the curves and the speed range that turn how fast a particle moves into added spin. Update
 * maps range.x to curve time 0 and range.y to 1, clamps speeds outside, and adds the signed result
 * to the angular speed. The member curve serves z, the one axis used unless separateAxes is set
 * and the particles have 3D rotation.
 */
#pragma once
// Angular speed by the particle's speed.
#include "Runtime/core/math/Vector2.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include "Runtime/particles/modules/RotationModule.h"
#include "Runtime/serialize/transfer/TransferFlags.h"
#include <cstddef>

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule()
        : x(MakeConstantCurve(0.0f)), y(MakeConstantCurve(0.0f)), curve(MakeConstantCurve(kParticleDefaultAngularSpeed)), separateAxes(false), range(0.0f, 1.0f)
    {
    }
    // As RotationModule::Update, the curves read at the particle's speed
    // mapped through range.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, float randomizeDirection) const;
    // Unlike the other two by-speed modules this raises the upper end.
    void CheckConsistency()
    {
        // Keeps about 0.001 between the ends, a width Update can divide by: (2, 2) becomes (2,
        // 2.001). The negated test replaces a NaN upper end too.
        const float m = range.x + 0.001f;
        if (!(m < range.y))
            range.y = m;
    }

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range", kMetaAABBVector);
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
    Vector2f range;
};
