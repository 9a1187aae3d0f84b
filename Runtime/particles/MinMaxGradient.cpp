/*
 * Evaluates a particle colour in one of four states, four lanes at a time. Evaluate4 does the work
 * and Evaluate borrows one lane of it, so both give the same colour for the same inputs.
 * BakeGradients instead hands the gradients to lookup tables; the two plain colours are not baked.
 */
#include "Runtime/particles/MinMaxGradient.h"

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMinMaxGradientColor)
{
}

void MinMaxGradient::BakeGradients(OptimizedGradient& maxTable, OptimizedGradient& minTable) const
{
    maxTable.Build(maxGradient);
    if (minMaxState == kMinMaxGradientTwoGradients)
        minTable.Build(minGradient);
}

namespace MinMaxGradientSteps
{
// From a towards b by r, channel by channel, in 8-bit steps.
ColorRGBA32 Blend(ColorRGBA32 a, ColorRGBA32 b, float r)
{
    // The factor is r in 255ths and the shift divides by 256, rounding through the added 128. From
    // 200 to 100 at r = 0.5: f = 127, (-12700 + 128) >> 8 = -50, result 150.
    const int32_t f = int32_t(255.0f * r);
    const uint8_t* from = &a.r;
    const uint8_t* to = &b.r;
    ColorRGBA32 out;
    uint8_t* result = &out.r;
    for (int c = 0; c < 4; ++c)
        result[c] = uint8_t(int32_t(from[c]) + (((int32_t(to[c]) - int32_t(from[c])) * f + 128) >> 8));
    return out;
}
} // namespace MinMaxGradientSteps

void MinMaxGradient::Evaluate4(float t, const float r[4], ColorRGBA32 out[4]) const
{
    using MinMaxGradientSteps::Blend;
    const float times[4] = {t, t, t, t};
    switch (minMaxState)
    {
        case kMinMaxGradientColor:
            for (int k = 0; k < 4; ++k)
                out[k] = maxColor;
            return;
        case kMinMaxGradientGradient:
            maxGradient.Evaluate4(times, out);
            return;
        case kMinMaxGradientTwoColors:
            for (int k = 0; k < 4; ++k)
                out[k] = Blend(minColor, maxColor, r[k]);
            return;
        case kMinMaxGradientTwoGradients:
        {
            ColorRGBA32 lower[4];
            minGradient.Evaluate4(times, lower);
            maxGradient.Evaluate4(times, out);
            // out already holds the upper gradient's colours and is blended in place.
            for (int k = 0; k < 4; ++k)
                out[k] = Blend(lower[k], out[k], r[k]);
            return;
        }
        default:
            // An unknown state reads the maximum gradient at the random value.
            maxGradient.Evaluate4(r, out);
            return;
    }
}

ColorRGBA32 MinMaxGradient::Evaluate(float t, float r) const
{
    // The four lanes are equal, so the first one is the answer.
    const float lanes[4] = {r, r, r, r};
    ColorRGBA32 out[4];
    Evaluate4(t, lanes, out);
    return out[0];
}
