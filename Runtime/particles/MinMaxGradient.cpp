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
