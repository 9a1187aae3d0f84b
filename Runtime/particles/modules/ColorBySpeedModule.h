#pragma once
// Colour by the particle's speed.
#include "Runtime/core/math/Vector2.h"
#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include "Runtime/particles/modules/SizeBySpeedModule.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : range(0.0f, 1.0f) { gradient.minMaxState = kMinMaxGradientGradient; }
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
