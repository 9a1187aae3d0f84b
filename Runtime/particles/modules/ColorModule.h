#pragma once
// Colour over the particle's lifetime.
#include <cstddef>

#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleSnapshot;

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() { gradient.minMaxState = kMinMaxGradientGradient; }

    // Multiplies the drawn colours of the first count particles (a multiple
    // of four) by the gradient over their normalised age.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t count) const;
    // The same factor on one colour, in the single-particle rounding; the
    // factor applied is returned.
    ColorRGBA32 UpdateSingle(const ParticleSnapshot& particle, ColorRGBA32& color) const;

    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient;
};
