#pragma once
// Colour over the particle's lifetime.
#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() { gradient.minMaxState = kMinMaxGradientGradient; }

    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient;
};
