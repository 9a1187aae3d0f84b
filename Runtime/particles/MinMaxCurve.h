#pragma once
// The animatable number of the particle modules: a constant, a curve over a
// normalised time, or a random pick between two constants or two curves.
// Beside the authored form it keeps a two-segment cubic fit of each curve
// (fast four-lane evaluation) and builds piecewise cubics on demand, whose
// closed-form integrals the modules and the bounds use.
#include <cstdint>
#include <utility>

#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/particles/ParticleVector4.h"

enum MinMaxCurveState : int16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoConstants = 3,
};

// (minimum, maximum).
typedef std::pair<float, float> MinMaxRange;

// Two cubic segments over [0, 1], split at splitTime; the first starts at 0.
struct alignas(16) TwoSegmentPolynomial
{
    float segment0[4];  // a, b, c, d of ((a x + b) x + c) x + d
    float segment1[4];
    float splitTime;
    float integralAtSplit;

    TwoSegmentPolynomial() { Reset(); }
    void Reset();

    // At most three keys, and two or three only when they span [0, 1]
    // within 0.0001.
    static bool IsFittable(const AnimationCurve& curve);
    // False (form untouched) when the curve does not fit.
    bool BuildFromCurve(const AnimationCurve& curve, float factor);

    // Inline: the modules call it once a particle and curve.
    float Evaluate(float t) const
    {
        const float* s = t <= splitTime ? segment0 : segment1;
        const float x = t <= splitTime ? t : t - splitTime;
        return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
    }
    particles::float4 Evaluate(particles::float4 t) const
    {
        const particles::float4 split(splitTime);
        const particles::float4 first = particles::Horner(t, segment0[0], segment0[1], segment0[2], segment0[3]);
        const particles::float4 second = particles::Horner(t - split, segment1[0], segment1[1], segment1[2], segment1[3]);
        return particles::Select(particles::LessEqual(t, split), first, second);
    }

    // Turn the coefficients into those of the first (or second) integral.
    void Integrate();
    void DoubleIntegrate();
    // Of an integrated (or double-integrated) form.
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    MinMaxRange IntegralRange() const;
    MinMaxRange DoubleIntegralRange() const;
};

struct TwoSegmentPolynomialPair
{
    TwoSegmentPolynomial max;
    TwoSegmentPolynomial min;
    void Integrate()
    {
        max.Integrate();
        min.Integrate();
    }
    void DoubleIntegrate()
    {
        max.DoubleIntegrate();
        min.DoubleIntegrate();
    }
};

// Up to eight cubic segments; segment k starts where k - 1 ends, the first at
// 0, and the last always ends at 1.01.
struct alignas(16) PiecewisePolynomial
{
    static constexpr int kMaxSegments = 8;
    float segments[kMaxSegments][4];
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float segmentEnd[kMaxSegments];
    int32_t segmentCount;

    PiecewisePolynomial() { Reset(); }
    void Reset();

    static bool IsBuildable(const AnimationCurve& curve);
    // Callers check IsBuildable first.
    void BuildFromCurve(const AnimationCurve& curve, float factor);
    float SegmentStart(int k) const { return k == 0 ? 0.0f : segmentEnd[k - 1]; }
    int FindSegment(float t) const;

    void ComputeIntegrationCache();
    void ComputeDoubleIntegrationCache();
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    // Four times at once; all four beyond the last end give 1.
    particles::float4 EvaluateIntegral(particles::float4 t) const;
    particles::float4 EvaluateDoubleIntegral(particles::float4 t) const;
    MinMaxRange IntegralRange() const;
    MinMaxRange DoubleIntegralRange() const;
};

struct PiecewisePolynomialPair
{
    PiecewisePolynomial max;
    PiecewisePolynomial min;
    void Integrate()
    {
        max.Integrate();
        min.Integrate();
    }
    void DoubleIntegrate()
    {
        max.DoubleIntegrate();
        min.DoubleIntegrate();
    }
};

class MinMaxCurve
{
public:
    MinMaxCurve();

    // Fits both curves (the minimum one only in the two random-curve states,
    // else the maximum one again) with the scalar folded in; stores and
    // returns the result in `fitted`. A failed maximum fit leaves fittedMin
    // as it was. In the two-constants state every form (fitted, piecewise,
    // range and value) holds the two curves' first key values: the
    // constants, whatever the curves do after their first key.
    bool BuildTwoSegmentPolynomials();
    void BuildPiecewisePolynomials(PiecewisePolynomialPair& out) const;
    bool IsPiecewiseBuildable() const;

    // The value at normalised time t with the particle's random value r.
    float Evaluate(float t, float r) const;
    particles::float4 Evaluate(particles::float4 t, particles::float4 r) const;

    // Curve values times the scalar; not swapped for a negative scalar.
    MinMaxRange GetValueRange() const;
    MinMaxRange GetIntegralRange() const;
    MinMaxRange GetDoubleIntegralRange() const;

    bool UsesMinCurve() const { return minMaxState == kMinMaxCurveTwoCurves || minMaxState == kMinMaxCurveTwoConstants; }
    // The two constants of the two-constants state, scalar applied: the
    // first key values of the minimum and maximum curves (0 without keys).
    float LowConstant() const;
    float HighConstant() const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            BuildTwoSegmentPolynomials();
    }

    TwoSegmentPolynomial fittedMax;
    TwoSegmentPolynomial fittedMin;
    float scalar;
    int16_t minMaxState;
    bool fitted;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// The real roots of a x^3 + b x^2 + c x + d = 0 into roots; their count (0-3).
int SolveCubic(float a, float b, float c, float d, float roots[3]);
// Extends range by the values the curve takes (its keys and the extremes of
// its segments).
void CurveValueRange(MinMaxRange& range, const AnimationCurve& curve);
// Lowers range.first to the least and raises range.second to the greatest of
// the four values.
void ExtendRange(MinMaxRange& range, particles::float4 values);
// Keys (0, v) and (1, v), flat; fitted into form with factor 1.
void SetCurveConstant(AnimationCurve& curve, TwoSegmentPolynomial& form, float v);
// The straight line from (0, 0) to (1, 1); fitted into form with factor 1.
void SetCurveLinearRamp(AnimationCurve& curve, TwoSegmentPolynomial& form);

// A constant curve of value v (state 0, fitted).
MinMaxCurve MakeConstantCurve(float v);
// The default curves in curve state with the scalar (fitted).
MinMaxCurve MakeCurveState(float scalar);
// Clamps the scalar into [low, high] (NaN to low) and refits when it changed.
void ClampCurveScalar(MinMaxCurve& curve, float low, float high);
