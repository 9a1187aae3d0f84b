/*
 * Scales particle colours by a gradient looked up through speed: range sets the speeds the
 * gradient is spread over, Update works on arrays and UpdateSingle on one particle. Both are
 * const, so they leave gradient and range as code or Transfer set them.
 */
#pragma once
// Colour by the particle's speed.
#include <cstddef>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include "Runtime/particles/modules/SizeBySpeedModule.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

class ParticleSystemParticles;
struct ParticleSnapshot;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    // The starting range is speeds 0 to 1; the gradient's mode can only be set in the body, after
    // the member's own constructor has run.
    ColorBySpeedModule() : range(0.0f, 1.0f) { gradient.minMaxState = kMinMaxGradientGradient; }

    // Multiplies the drawn colours by the gradient over the mapped speed.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t count) const;
    ColorRGBA32 UpdateSingle(const ParticleSnapshot& particle, ColorRGBA32& color) const;
    void CheckConsistency() { LowerSpeedRangeStart(range); }

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", kMetaAABBVector);
    }

    MinMaxGradient gradient;
    Vector2f range;
};
