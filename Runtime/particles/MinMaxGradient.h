#pragma once
// The animatable colour of the particle modules: a colour, a gradient over a
// normalised time, or a random pick between two colours or two gradients.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/OptimizedGradient.h"

enum MinMaxGradientState : int16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
};

// A colour stored as four floats (channel / 255), read back into 8 bits.
struct StoredGradientColor
{
    ColorRGBAf value;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.r, "r");
        transfer.Transfer(value.g, "g");
        transfer.Transfer(value.b, "b");
        transfer.Transfer(value.a, "a");
    }
};

class MinMaxGradient
{
public:
    MinMaxGradient();

    // The max gradient into the first table; in the two-gradient state also
    // the min gradient into the second, which other states leave untouched.
    void BakeGradients(OptimizedGradient& maxTable, OptimizedGradient& minTable) const;

    // Four colours at normalised time t with the particles' random values r.
    void Evaluate4(float t, const float r[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 Evaluate(float t, float r) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;

private:
    template<class TransferFunction>
    void TransferColor(TransferFunction& transfer, ColorRGBA32& color, const char* name);
};

template<class TransferFunction>
void MinMaxGradient::TransferColor(TransferFunction& transfer, ColorRGBA32& color, const char* name)
{
    if constexpr (TransferFunction::kIsConverting)
    {
        // Version 1 kept the colours packed, one 32-bit word each.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            transfer.Transfer(color, name);
            return;
        }
    }
    StoredGradientColor stored{ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f)};
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.LastFieldWasRead())
            color = ColorRGBA32::FromColorRGBAf(stored.value);
    }
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    TransferColor(transfer, minColor, "minColor");
    TransferColor(transfer, maxColor, "maxColor");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
}
