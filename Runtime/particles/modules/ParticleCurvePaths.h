#pragma once
// How the motion modules evaluate their curves: one evaluation path chosen per
// call (for a curve alone or for an x, y, z set together), the per-particle
// random draws, and the product with a module-space matrix.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Rand.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/ModuleSpace.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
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

// An authored curve's segments worked out once for a pass over many
// particles, so that each particle pays a search over the keys and a cubic
// rather than its segment's coefficients. Within the keys it gives the
// curve's own values bit for bit; elsewhere (wrapping, a single key, keys out
// of order or too many of them) it asks the curve.
class KeyCurveSegments
{
public:
    static constexpr int kMaxSegments = 16;

    KeyCurveSegments(const AnimationCurve& curve, bool build) : m_Curve(&curve)
    {
        const dynamic_array<Keyframe>& keys = curve.GetKeys();
        const int n = int(keys.size());
        if (!build || n < 2 || n - 1 > kMaxSegments || !std::isfinite(keys[0].time) || !std::isfinite(keys[n - 1].time))
            return;
        for (int k = 0; k + 1 < n; ++k)
            if (!(keys[k].time <= keys[k + 1].time))
                return;
        for (int k = 0; k + 1 < n; ++k)
        {
            AnimationCurve::Cache cache;
            curve.CalculateCacheData(cache, k, k + 1, 0.0f);
            m_Segments[k] = Segment{cache.time, cache.timeEnd, {cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]}};
        }
        m_Begin = keys[0].time;
        m_End = keys[n - 1].time;
        m_Count = n - 1;
    }

    float Evaluate(float t) const
    {
        if (!(t >= m_Begin && t < m_End))
            return m_Curve->Evaluate(t);
        // The segment of the last key at or before t: the number of
        // segments that end at or before it (counted without branches, the
        // ends being in order).
        int k = 0;
        for (int s = 0; s + 1 < m_Count; ++s)
            k += t >= m_Segments[s].timeEnd ? 1 : 0;
        const Segment& segment = m_Segments[k];
        const float u = t - segment.time;
        return segment.coeff[3] + u * (segment.coeff[2] + u * (segment.coeff[1] + u * segment.coeff[0]));
    }

private:
    // A segment's cubic in powers of t - time, as the curve's own cache has it.
    struct Segment
    {
        float time, timeEnd;
        float coeff[4];
    };

    const AnimationCurve* m_Curve;
    float m_Begin = 1.0f, m_End = 0.0f;
    int m_Count = 0;
    Segment m_Segments[kMaxSegments];
};

// EvaluateCurveOnPath for one curve over a pass: on the curve path its
// authored curves' segments are worked out once.
class CurvePathSampler
{
public:
    CurvePathSampler(const MinMaxCurve& curve, ParticleCurvePath path)
        : m_Curve(curve), m_Path(path), m_Max(curve.maxCurve, path == ParticleCurvePath::kCurve),
          m_Min(curve.minCurve, path == ParticleCurvePath::kCurve && curve.minMaxState == kMinMaxCurveTwoCurves)
    {
    }
    float Evaluate(float t, float r) const
    {
        if (m_Path != ParticleCurvePath::kCurve)
            return EvaluateCurveOnPath(m_Curve, m_Path, t, r);
        const float high = m_Max.Evaluate(t) * m_Curve.scalar;
        if (m_Curve.minMaxState != kMinMaxCurveTwoCurves)
            return high;
        const float low = m_Min.Evaluate(t) * m_Curve.scalar;
        return low + r * (high - low);
    }
    // Whether the value depends on the particle's random value.
    bool UsesRandom() const
    {
        return m_Path == ParticleCurvePath::kTwoPolynomial || (m_Path == ParticleCurvePath::kCurve && m_Curve.minMaxState == kMinMaxCurveTwoCurves);
    }

private:
    const MinMaxCurve& m_Curve;
    ParticleCurvePath m_Path;
    KeyCurveSegments m_Max, m_Min;
};

// The fitted paths for four particles at once; the same bits as four calls
// of EvaluateCurveOnPath.
inline particles::float4 EvaluateFittedFour(const MinMaxCurve& curve, ParticleCurvePath path, particles::float4 t, particles::float4 r)
{
    const particles::float4 high = curve.fittedMax.Evaluate(t);
    if (path == ParticleCurvePath::kOnePolynomial)
        return high;
    const particles::float4 low = curve.fittedMin.Evaluate(t);
    return low + r * (high - low);
}

inline bool IsFittedPath(ParticleCurvePath path)
{
    return path == ParticleCurvePath::kOnePolynomial || path == ParticleCurvePath::kTwoPolynomial;
}

// The first three float draws of a generator seeded with seed.
inline void DrawThreeRandoms(uint32_t seed, float out[3])
{
    Rand random(seed);
    for (int a = 0; a < 3; ++a)
        out[a] = RandomGetFloat(random);
}

// The x, y, z values of the four particles from first on a fitted path into
// out (axis, lane): the randoms are the given ones, else on the two-form
// path the particles' own first three draws of their seed plus key.
inline void EvaluateFittedAxesFour(const MinMaxCurve* const curves[3], ParticleCurvePath path, const float* agePercent, const uint32_t* seeds, uint32_t key,
                                   const float (*given)[4], float out[3][4])
{
    const particles::float4 t = particles::float4::Load(agePercent) * particles::float4(0.01f);
    float r[3][4] = {};
    if (given != nullptr)
        std::memcpy(r, given, sizeof(r));
    else if (path == ParticleCurvePath::kTwoPolynomial)
        for (size_t lane = 0; lane < 4; ++lane)
        {
            float drawn[3];
            DrawThreeRandoms(seeds[lane] + key, drawn);
            for (int a = 0; a < 3; ++a)
                r[a][lane] = drawn[a];
        }
    for (int a = 0; a < 3; ++a)
        EvaluateFittedFour(*curves[a], path, t, particles::float4::Load(r[a])).Store(out[a]);
}

// Each curve by its own state, the two-constants state reading the first
// keys of its two curves (the limit and collision curves).
inline float EvaluateCurveReadingFirstKeys(const MinMaxCurve& curve, float t, float r);

// EvaluateCurveReadingFirstKeys over a pass.
class FirstKeysCurveSampler
{
public:
    explicit FirstKeysCurveSampler(const MinMaxCurve& curve)
        : m_Curve(curve), m_Sampler(curve, curve.fitted ? ParticleCurvePath::kTwoPolynomial : ParticleCurvePath::kCurve)
    {
    }
    float Evaluate(float t, float r) const
    {
        if (m_Curve.minMaxState == kMinMaxCurveTwoConstants || m_Curve.minMaxState == kMinMaxCurveConstant)
            return EvaluateCurveReadingFirstKeys(m_Curve, t, r);
        return m_Sampler.Evaluate(t, r);
    }

private:
    const MinMaxCurve& m_Curve;
    CurvePathSampler m_Sampler;
};

inline float EvaluateCurveReadingFirstKeys(const MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMinMaxCurveTwoConstants)
    {
        const float low = curve.LowConstant();
        return low + r * (curve.HighConstant() - low);
    }
    if (curve.minMaxState == kMinMaxCurveConstant)
        return curve.scalar;
    return EvaluateCurveOnPath(curve, curve.fitted ? ParticleCurvePath::kTwoPolynomial : ParticleCurvePath::kCurve, t, r);
}

// The integrals from 0 of a curve's two forms: of its two-segment fit when
// the caller's curves are all fitted, else of its piecewise cubics.
class CurveIntegrals
{
public:
    CurveIntegrals(const MinMaxCurve& curve, bool useFitted) : m_Fitted(useFitted)
    {
        if (m_Fitted)
        {
            m_Single.max = m_Double.max = curve.fittedMax;
            m_Single.min = m_Double.min = curve.fittedMin;
            m_Single.Integrate();
            m_Double.DoubleIntegrate();
        }
        else
        {
            curve.BuildPiecewisePolynomials(m_PieceSingle);
            m_PieceDouble = m_PieceSingle;
            m_PieceSingle.Integrate();
            m_PieceDouble.DoubleIntegrate();
        }
    }
    float Single(float t, float r) const
    {
        const float low = m_Fitted ? m_Single.min.EvaluateIntegral(t) : m_PieceSingle.min.EvaluateIntegral(t);
        const float high = m_Fitted ? m_Single.max.EvaluateIntegral(t) : m_PieceSingle.max.EvaluateIntegral(t);
        return low + r * (high - low);
    }
    float Double(float t, float r) const
    {
        const float low = m_Fitted ? m_Double.min.EvaluateDoubleIntegral(t) : m_PieceDouble.min.EvaluateDoubleIntegral(t);
        const float high = m_Fitted ? m_Double.max.EvaluateDoubleIntegral(t) : m_PieceDouble.max.EvaluateDoubleIntegral(t);
        return low + r * (high - low);
    }

private:
    bool m_Fitted;
    TwoSegmentPolynomialPair m_Single, m_Double;
    PiecewisePolynomialPair m_PieceSingle, m_PieceDouble;
};

// The integrals of an x, y, z set, all from their fits when all three are
// fitted.
struct AxisCurveIntegrals
{
    AxisCurveIntegrals(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
        : fitted(x.fitted && y.fitted && z.fitted), axes{CurveIntegrals(x, fitted), CurveIntegrals(y, fitted), CurveIntegrals(z, fitted)}
    {
    }
    bool fitted;
    CurveIntegrals axes[3];
};

// The module-space matrix of a module whose values are in world space or
// not; false (no product needed) when the spaces agree.
inline bool GetModuleSpace(const ParticleSystemSettings& settings, const ParticleSystemState& state, bool valuesInWorld, ModuleSpaceMatrix& out)
{
    return GetModuleSpaceMatrix(out, settings.moveWithTransform == kParticleSpaceWorld, valuesInWorld, state.localToWorld, state.worldToLocal);
}

// The box (lo, hi) of the per-axis ranges scaled by factor; with the values
// in world space, the bounds of its corners under the world-to-local
// rotation and scale.
inline void ScaledAxisBox(const MinMaxRange ranges[3], float factor, bool valuesInWorld, const Matrix4x4f& worldToLocal, Vector3f& lo, Vector3f& hi)
{
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = factor * ranges[a].first;
        hi[a] = factor * ranges[a].second;
    }
    if (!valuesInWorld)
        return;
    Matrix4x4f rotation = worldToLocal;
    for (int r = 0; r < 3; ++r)
        rotation.Get(r, 3) = 0.0f;
    MinMaxAABB box;
    box.m_Min = lo;
    box.m_Max = hi;
    MinMaxAABB out;
    TransformMinMaxAABB(box, rotation, out);
    lo = out.m_Min;
    hi = out.m_Max;
}

// A particle's lifetime in seconds from its reciprocal; 0 for a broken one.
inline float ParticleLifetime(float invStartLifetime)
{
    return invStartLifetime > 0.0f ? 1.0f / invStartLifetime : 0.0f;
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
