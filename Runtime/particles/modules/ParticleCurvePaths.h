#pragma once
// How the motion modules evaluate their curves: one evaluation path chosen per
// call (for a curve alone or for an x, y, z set together), the per-particle
// random draws, and the product with a module-space matrix.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Rand.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/ModuleSpace.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

enum class ParticleCurvePath
{
    kConstant,      // the scalar
    kTwoPolynomial, // a random point between the two fitted forms
    kOnePolynomial, // the fitted maximum form
    kCurve,         // the authored curves times the scalar
};

// The path of a curve on its own.
inline ParticleCurvePath ChooseCurvePath(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMinMaxCurveConstant)
        return ParticleCurvePath::kConstant;
    if (curve.fitted)
        return curve.UsesMinCurve() ? ParticleCurvePath::kTwoPolynomial : ParticleCurvePath::kOnePolynomial;
    return ParticleCurvePath::kCurve;
}

// One path for the three axis curves together: the slowest any of them needs,
// so that one loop serves all three.
inline ParticleCurvePath ChooseCurvePath(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    bool allConstant = true, allFitted = true, allRandom = true;
    for (const MinMaxCurve* curve : curves)
    {
        allConstant = allConstant && curve->minMaxState == kMinMaxCurveConstant;
        allFitted = allFitted && curve->fitted;
        allRandom = allRandom && curve->UsesMinCurve();
    }
    if (allConstant)
        return ParticleCurvePath::kConstant;
    if (allFitted)
        return allRandom ? ParticleCurvePath::kTwoPolynomial : ParticleCurvePath::kOnePolynomial;
    return ParticleCurvePath::kCurve;
}

// The curve's value at normalised time t with the particle's random value r
// on the given path. On the curve path only the two-curves state blends.
inline float EvaluateCurveOnPath(const MinMaxCurve& curve, ParticleCurvePath path, float t, float r)
{
    switch (path)
    {
        case ParticleCurvePath::kConstant:
            return curve.scalar;
        case ParticleCurvePath::kTwoPolynomial:
        {
            const float low = curve.fittedMin.Evaluate(t);
            return low + r * (curve.fittedMax.Evaluate(t) - low);
        }
        case ParticleCurvePath::kOnePolynomial:
            return curve.fittedMax.Evaluate(t);
        case ParticleCurvePath::kCurve:
        default:
        {
            const float high = curve.maxCurve.Evaluate(t) * curve.scalar;
            if (curve.minMaxState != kMinMaxCurveTwoCurves)
                return high;
            const float low = curve.minCurve.Evaluate(t) * curve.scalar;
            return low + r * (high - low);
        }
    }
}

// Each curve by its own state, the two-constants state reading the first
// keys of its two curves (the limit and collision curves).
inline float EvaluateCurveReadingFirstKeys(const MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMinMaxCurveTwoConstants)
    {
        const dynamic_array<Keyframe>& lowKeys = curve.minCurve.GetKeys();
        const dynamic_array<Keyframe>& highKeys = curve.maxCurve.GetKeys();
        const float low = (lowKeys.empty() ? 0.0f : lowKeys[0].value) * curve.scalar;
        const float high = (highKeys.empty() ? 0.0f : highKeys[0].value) * curve.scalar;
        return low + r * (high - low);
    }
    if (curve.minMaxState == kMinMaxCurveConstant)
        return curve.scalar;
    return EvaluateCurveOnPath(curve, curve.fitted ? ParticleCurvePath::kTwoPolynomial : ParticleCurvePath::kCurve, t, r);
}

// The first three float draws of a generator seeded with seed.
inline void DrawThreeRandoms(uint32_t seed, float out[3])
{
    Rand random(seed);
    for (int a = 0; a < 3; ++a)
        out[a] = RandomGetFloat(random);
}

// a * column 0 + b * column 1 + c * column 2.
inline void MultiplyModuleSpace(const ModuleSpaceMatrix& m, float v[3])
{
    float r[3];
    for (int row = 0; row < 3; ++row)
        r[row] = v[0] * m.columns[0][row] + v[1] * m.columns[1][row] + v[2] * m.columns[2][row];
    for (int a = 0; a < 3; ++a)
        v[a] = r[a];
}

// A particle's normalised age from its age in percent.
inline float NormalizedParticleAge(float agePercent)
{
    return agePercent * 0.01f;
}
