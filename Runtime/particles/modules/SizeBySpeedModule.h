#pragma once
// Size by the particle's speed: the speed mapped from a range to the
// curves' normalised time.
#include <cstddef>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

// t = speed * scale + offset maps range.x to 0 and range.y to 1:
// (scale, offset).
// Ends that meet or cross (a binding writes them unchecked) make a step at
// range.x over the smallest width that keeps both numbers finite.
inline std::pair<float, float> SpeedRangeToScaleOffset(const Vector2f& range)
{
    float width = range.y - range.x;
    if (!(width > 0.0f) || !std::isfinite(1.0f / width))
        width = std::max(std::fabs(range.x) * 1e-6f, 1e-30f);
    const float scale = 1.0f / width;
    return std::pair<float, float>(scale, -range.x * scale);
}

// Lowers range.x so that it lies at least 0.001 below range.y.
inline void LowerSpeedRangeStart(Vector2f& range)
{
    const float m = range.y - 0.001f;
    if (m < range.x)
        range.x = m;
}

class ParticleSystemParticles;
struct ParticleSnapshot;

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : curve(MakeCurveState(1.0f)), y(MakeCurveState(1.0f)), z(MakeCurveState(1.0f)), range(0.0f, 1.0f), separateAxes(false) {}

    // The bulk path over whole groups of four, and the one-particle path
    // (exact square root); both give the same sizes.
    void Update(const ParticleSystemParticles& particles, float* sizeX, float* sizeY, float* sizeZ, size_t count) const;
    void UpdateSingle(const ParticleSnapshot& particle, bool axes3D, float size[3]) const;
    void CheckConsistency() { LowerSpeedRangeStart(range); }

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(range, "range", kMetaAABBVector);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range;
    bool separateAxes;
};
