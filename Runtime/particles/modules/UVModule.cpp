/*
 * Builds a module whose frame ramps over the particle's lifetime, and pulls each field except
 * uvChannelMask and randomRow back into its range.
 */
#include "Runtime/particles/modules/UVModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/particles/modules/ParticleModuleChecks.h"

UVModule::UVModule()
    : startFrame(MakeConstantCurve(0.0f)), tilesX(1), tilesY(1), animationType(0), rowIndex(0), cycles(1.0f), uvChannelMask(-1), flipU(0.0f),
      flipV(0.0f), randomRow(true)
{
    // 0 to 0.9999 over the lifetime: both curves the straight line.
    frameOverTime.minMaxState = kMinMaxCurveCurve;
    // Stays just under 1, so the frame value remains in the half-open range [0, 1).
    frameOverTime.scalar = 0.9999f;
    SetCurveLinearRamp(frameOverTime.maxCurve, frameOverTime.fittedMax);
    SetCurveLinearRamp(frameOverTime.minCurve, frameOverTime.fittedMin);
    frameOverTime.BuildTwoSegmentPolynomials();
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    // Truncated as a float, so a huge or non-finite count converts nothing.
    const float whole = std::trunc(cycles);
    // NaN fails the comparison and becomes 1; 2.7 becomes 2 and 0.5 becomes 1.
    cycles = whole >= 1.0f ? whole : 1.0f;
    // Relies on tilesY having been raised to at least 1 above, since std::clamp needs an upper
    // bound not below 0; with 4 rows, 9 becomes 3.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    ClampCurveScalar(frameOverTime, 0.0f, 0.9999f);
    ClampCurveScalar(startFrame, 0.0f, 0.9999f);
    flipU = ClampModuleValue(flipU, 0.0f, 1.0f);
    flipV = ClampModuleValue(flipV, 0.0f, 1.0f);
}
