#include "Runtime/particles/modules/NoiseModule.h"

#include <algorithm>
#include <initializer_list>

#include "Runtime/particles/modules/ParticleModuleChecks.h"

namespace NoiseModuleHelpers
{
// Curve state, scalar 1, the maximum curve from (0, -1) to (1, 1): u -> 2u - 1.
MinMaxCurve MakeDefaultRemap()
{
    MinMaxCurve curve = MakeCurveState(1.0f);
    dynamic_array<Keyframe>& keys = curve.maxCurve.GetKeys();
    keys.clear();
    Keyframe first(0.0f, -1.0f), second(1.0f, 1.0f);
    first.inSlope = first.outSlope = 2.0f;
    second.inSlope = second.outSlope = 2.0f;
    keys.push_back(first);
    keys.push_back(second);
    curve.maxCurve.InvalidateCache();
    curve.BuildTwoSegmentPolynomials();
    return curve;
}
} // namespace NoiseModuleHelpers
using namespace NoiseModuleHelpers;

NoiseModule::NoiseModule()
    : strength(MakeConstantCurve(1.0f)), strengthY(MakeConstantCurve(1.0f)), strengthZ(MakeConstantCurve(1.0f)), separateAxes(false), frequency(0.5f),
      damping(true), octaves(1), octaveMultiplier(0.5f), octaveScale(2.0f), quality(2), scrollSpeed(MakeConstantCurve(0.0f)), remap(MakeDefaultRemap()),
      remapY(MakeDefaultRemap()), remapZ(MakeDefaultRemap()), remapEnabled(false), scrollOffset(0.0f)
{
}

void NoiseModule::CheckConsistency()
{
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ, &scrollSpeed, &remap, &remapY, &remapZ})
        ClampCurveScalar(*curve, -100000.0f, 100000.0f);
    frequency = ClampModuleValue(frequency, 0.0001f, 100000.0f);
    octaves = std::clamp(octaves, 1, 4);
    octaveMultiplier = ClampModuleValue(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampModuleValue(octaveScale, 1.0f, 4.0f);
    quality = std::clamp(quality, 0, 2);
}
