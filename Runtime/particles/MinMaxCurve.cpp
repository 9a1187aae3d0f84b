/*
 * Turns animation curves into cubic segments, each in powers of the time since its own start, and
 * evaluates, integrates and bounds them. A form is built with the scalar folded in, then
 * integrated in place at most once; from then on its coefficients suit the matching integral calls
 * and no longer plain evaluation. MinMaxCurve holds a two-segment pair and the flag that says
 * whether it may be used; without it, values come from the animation curves and integrals from
 * piecewise forms built on demand. Since the scalar lives inside the built forms, a change to
 * scalar, state or keys takes effect there after BuildTwoSegmentPolynomials runs again.
 */
#include "Runtime/particles/MinMaxCurve.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <limits>

using particles::float4;

namespace MinMaxCurveHelpers
{
// The cubic of the segment from key lhs to key rhs, in powers of the time
// since key lhs; a stepped side gives the left key's value.
void SegmentCubic(const AnimationCurve& curve, int lhs, int rhs, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

// Coefficients run from the highest power down, so c[3] is the value at the segment's start.
float Cubic(const float c[4], float x)
{
    return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
}

// x (d + x (c + x (b + x a))) of integrated coefficients.
float IntegralPolynomial(const float c[4], float x)
{
    // The result is 0 at x = 0: whatever the integral had reached before this segment has to be
    // added by the caller.
    return x * (c[3] + x * (c[2] + x * (c[1] + x * c[0])));
}

// Both the value and the slope are 0 at x = 0, so the caller adds the double integral reached so
// far and the first integral reached so far times x.
float DoubleIntegralPolynomial(const float c[4], float x)
{
    return x * x * (c[3] + x * (c[2] + x * (c[1] + x * c[0])));
}

// A NaN leaves the range as it was: both comparisons are false, and std::min and std::max then
// return their first argument.
void Extend(MinMaxRange& range, float v)
{
    range.first = std::min(range.first, v);
    range.second = std::max(range.second, v);
}

// The four lanes of a double-integral sample: 0.05 to 1.00 in steps of 0.05.
template<class Form>
MinMaxRange SampleDoubleIntegral(const Form& form)
{
    // Seeded with 0, the double integral at time 0, which the samples leave out.
    MinMaxRange range(0.0f, 0.0f);
    float4 t(0.05f, 0.10f, 0.15f, 0.20f);
    // Five passes of four lanes make 20 samples.
    for (int i = 0; i < 5; ++i)
    {
        float4 values(form.EvaluateDoubleIntegral(t.Lane(0)), form.EvaluateDoubleIntegral(t.Lane(1)),
                      form.EvaluateDoubleIntegral(t.Lane(2)), form.EvaluateDoubleIntegral(t.Lane(3)));
        ExtendRange(range, values);
        t = t + float4(0.2f);
    }
    return range;
}

// Roots of the derivative of an integrated segment (its coefficients back as
// built) that fall in [start, end), then the end itself.
template<class Evaluate>
void ExtendByIntegralSegment(MinMaxRange& range, const float integrated[4], float start, float end, Evaluate evaluate)
{
    float roots[3];
    // Multiplying by 4, 3 and 2 undoes Integrate, giving the curve itself, which is the slope of
    // its integral. For the curve 1 - 2x the integrated coefficients are (0, 0, -1, 1); the root
    // is 0.5, where the integral peaks at 0.25.
    const int count = SolveCubic(integrated[0] * 4.0f, integrated[1] * 3.0f, integrated[2] * 2.0f, integrated[3], roots);
    for (int i = 0; i < count; ++i)
    {
        // Roots count from the segment's start, while evaluate expects the time on the whole
        // curve.
        const float time = roots[i] + start;
        if (time >= start && time < end)
            Extend(range, evaluate(time));
    }
    // The start needs no evaluation: it is the end of the segment before, or time 0, which the
    // callers' seed of 0 covers.
    Extend(range, evaluate(end));
}
} // namespace MinMaxCurveHelpers
using namespace MinMaxCurveHelpers;

// --- TwoSegmentPolynomial ---

void TwoSegmentPolynomial::Reset()
{
    for (int i = 0; i < 4; ++i)
        segment0[i] = segment1[i] = 0.0f;
    // With the split at 1, times up to 1 read segment0.
    splitTime = 1.0f;
    integralAtSplit = 0.0f;
}

bool TwoSegmentPolynomial::IsFittable(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    // No key or a single key means a constant, so the key's time does not matter.
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= 0.0001f && std::fabs(curve.GetKey(n - 1).time - 1.0f) <= 0.0001f;
}

bool TwoSegmentPolynomial::BuildFromCurve(const AnimationCurve& curve, float factor)
{
    if (!IsFittable(curve))
        return false;
    // Besides the coefficients this puts splitTime back to 1, which the one-key and two-key cases
    // below rely on, and drops an integralAtSplit left by an earlier DoubleIntegrate.
    Reset();
    const int n = curve.GetKeyCount();
    // A curve without keys counts as fitted and evaluates to 0.
    if (n == 0)
        return true;
    if (n == 1)
    {
        // Both segments get the constant, so times past the split give it too.
        segment0[3] = segment1[3] = curve.GetKey(0).value * factor;
        return true;
    }
    SegmentCubic(curve, 0, 1, segment0);
    if (n == 3)
    {
        SegmentCubic(curve, 1, 2, segment1);
        // The middle key's time is the split, and segment1 is evaluated with the time since then.
        splitTime = curve.GetKey(1).time;
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            segment1[i] = segment0[i];
    }
    // Scaling all four coefficients scales the value at each time, so evaluation needs no further
    // multiplication by the scalar.
    for (int i = 0; i < 4; ++i)
    {
        segment0[i] *= factor;
        segment1[i] *= factor;
    }
    return true;
}

// Divides each coefficient by its new power, in place; the constant term's divisor is 1. A second
// call would divide again, so this runs once on a freshly built form.
void TwoSegmentPolynomial::Integrate()
{
    for (float* s : {segment0, segment1})
    {
        s[0] /= 4.0f;
        s[1] /= 3.0f;
        s[2] /= 2.0f;
    }
}

void TwoSegmentPolynomial::DoubleIntegrate()
{
    const float x = splitTime;
    // Has to come before the divisions below: this formula applies the single-integral divisors
    // itself and needs the coefficients as built.
    integralAtSplit = x * (segment0[3] + x * (segment0[2] / 2.0f + x * (segment0[1] / 3.0f + x * segment0[0] / 4.0f)));
    for (float* s : {segment0, segment1})
    {
        // Integrating x^3 twice gives x^5 / 20, x^2 gives x^4 / 12, x gives x^3 / 6 and a constant
        // gives x^2 / 2.
        s[0] /= 20.0f;
        s[1] /= 12.0f;
        s[2] /= 6.0f;
        s[3] /= 2.0f;
    }
}

float TwoSegmentPolynomial::EvaluateIntegral(float t) const
{
    // Up to the split the second term is 0; after it the first term stays at the full integral of
    // segment0. For a constant 2 split at 0.5, t = 0.75 gives 1 + 0.5 = 1.5.
    return IntegralPolynomial(segment0, std::min(t, splitTime)) + IntegralPolynomial(segment1, std::max(t - splitTime, 0.0f));
}

float TwoSegmentPolynomial::EvaluateDoubleIntegral(float t) const
{
    const float after = std::max(t - splitTime, 0.0f);
    // Past the split the first integral carries on from integralAtSplit, which adds a term linear
    // in the time since. For a constant 2 split at 0.5, t = 1 gives 0.25 + 1 * 0.5 + 0.25 = 1.
    return DoubleIntegralPolynomial(segment0, std::min(t, splitTime)) + integralAtSplit * after + DoubleIntegralPolynomial(segment1, after);
}

MinMaxRange TwoSegmentPolynomial::IntegralRange() const
{
    // An integral is 0 at time 0, so 0 belongs to the range even when the curve stays above or
    // below it.
    MinMaxRange range(0.0f, 0.0f);
    auto evaluate = [this](float time) { return EvaluateIntegral(time); };
    ExtendByIntegralSegment(range, segment0, 0.0f, splitTime, evaluate);
    ExtendByIntegralSegment(range, segment1, splitTime, 1.0f, evaluate);
    return range;
}

MinMaxRange TwoSegmentPolynomial::DoubleIntegralRange() const
{
    // The slope of a double integral is a quartic, beyond what SolveCubic takes, so the range
    // comes from samples instead of roots.
    return SampleDoubleIntegral(*this);
}

// --- PiecewisePolynomial ---

void PiecewisePolynomial::Reset()
{
    for (int k = 0; k < kMaxSegments; ++k)
    {
        for (int i = 0; i < 4; ++i)
            segments[k][i] = 0.0f;
        integrationCache[k] = doubleIntegrationCache[k] = segmentEnd[k] = 0.0f;
    }
    segmentCount = 1;
    // One zero segment over the whole time span, so an empty curve evaluates like any other form.
    segmentEnd[0] = 1.01f;
}

bool PiecewisePolynomial::IsBuildable(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Each gap between keys takes a segment, plus a flat one before a first key not at 0 and one
    // after a last key not at 1. Eight keys from 0 to 1 need 7 segments and fit; eight keys from
    // 0.1 to 0.9 need 9 and do not. The comparisons are exact, unlike the tolerance in IsFittable.
    const int count = (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return count <= kMaxSegments;
}

void PiecewisePolynomial::BuildFromCurve(const AnimationCurve& curve, float factor)
{
    Reset();
    const int n = curve.GetKeyCount();
    // An unbuildable curve keeps the zero form rather than writing past the table.
    if (n == 0 || !IsBuildable(curve))
        return;
    if (n == 1)
    {
        // Reset left one segment ending at 1.01, so its constant term is all that a single key
        // needs.
        segments[0][3] = curve.GetKey(0).value * factor;
        return;
    }
    int count = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        // Holds the first key's value from 0 up to that key; the other coefficients are still 0
        // from Reset.
        segments[0][3] = curve.GetKey(0).value;
        segmentEnd[0] = curve.GetKey(0).time;
        count = 1;
    }
    for (int k = 0; k + 1 < n; ++k, ++count)
    {
        SegmentCubic(curve, k, k + 1, segments[count]);
        segmentEnd[count] = curve.GetKey(k + 1).time;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
    {
        segments[count][3] = curve.GetKey(n - 1).value;
        segmentEnd[count] = 1.0f;
        ++count;
    }
    segmentCount = count;
    // Stretches the last segment a little past 1, so a time that rounding pushed just above 1
    // still falls inside it.
    segmentEnd[count - 1] = 1.01f;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 4; ++i)
            segments[k][i] *= factor;
}

// An end belongs to the segment it closes, so a time right on a key reads the earlier segment.
// Times beyond the last end use the last segment.
int PiecewisePolynomial::FindSegment(float t) const
{
    for (int k = 0; k < segmentCount; ++k)
        if (segmentEnd[k] >= t)
            return k;
    return segmentCount - 1;
}

void PiecewisePolynomial::ComputeIntegrationCache()
{
    // Entry k is the integral from 0 to the start of segment k. It is worked out from the
    // coefficients as built, so it has to run before they are divided. With a constant 2 ending at
    // 0.5, entry 1 is 1.
    integrationCache[0] = 0.0f;
    for (int k = 0; k + 1 < segmentCount; ++k)
    {
        const float* s = segments[k];
        const float length = segmentEnd[k] - SegmentStart(k);
        integrationCache[k + 1] = integrationCache[k] + length * (s[3] + length * (s[2] / 2.0f + length * (s[1] / 3.0f + length * s[0] / 4.0f)));
    }
}

void PiecewisePolynomial::ComputeDoubleIntegrationCache()
{
    // Entry k is the double integral up to the start of segment k. Unlike ComputeIntegrationCache
    // this needs coefficients already divided for double integration, and the finished
    // integrationCache as well.
    doubleIntegrationCache[0] = 0.0f;
    for (int k = 0; k + 1 < segmentCount; ++k)
    {
        const float length = std::max(segmentEnd[k] - SegmentStart(k), 0.0f);
        doubleIntegrationCache[k + 1] = doubleIntegrationCache[k] + integrationCache[k] * length + DoubleIntegralPolynomial(segments[k], length);
    }
}

void PiecewisePolynomial::Integrate()
{
    ComputeIntegrationCache();
    for (int k = 0; k < segmentCount; ++k)
    {
        segments[k][0] /= 4.0f;
        segments[k][1] /= 3.0f;
        segments[k][2] /= 2.0f;
    }
}

void PiecewisePolynomial::DoubleIntegrate()
{
    // The order matters: the first cache reads the coefficients as built, the second reads them
    // after the division together with the first cache.
    ComputeIntegrationCache();
    for (int k = 0; k < segmentCount; ++k)
    {
        segments[k][0] /= 20.0f;
        segments[k][1] /= 12.0f;
        segments[k][2] /= 6.0f;
        segments[k][3] /= 2.0f;
    }
    ComputeDoubleIntegrationCache();
}

float PiecewisePolynomial::EvaluateIntegral(float t) const
{
    const int k = FindSegment(t);
    return integrationCache[k] + IntegralPolynomial(segments[k], t - SegmentStart(k));
}

float PiecewisePolynomial::EvaluateDoubleIntegral(float t) const
{
    const int k = FindSegment(t);
    const float x = t - SegmentStart(k);
    // The three parts are the double integral up to the segment, the first integral reached there
    // carried on over x, and the segment's own share.
    return doubleIntegrationCache[k] + integrationCache[k] * x + DoubleIntegralPolynomial(segments[k], x);
}

float4 PiecewisePolynomial::EvaluateIntegral(float4 t) const
{
    const float last = segmentEnd[segmentCount - 1];
    if (t.Lane(0) > last && t.Lane(1) > last && t.Lane(2) > last && t.Lane(3) > last)
        return float4(1.0f);
    return float4(EvaluateIntegral(t.Lane(0)), EvaluateIntegral(t.Lane(1)), EvaluateIntegral(t.Lane(2)), EvaluateIntegral(t.Lane(3)));
}

float4 PiecewisePolynomial::EvaluateDoubleIntegral(float4 t) const
{
    const float last = segmentEnd[segmentCount - 1];
    if (t.Lane(0) > last && t.Lane(1) > last && t.Lane(2) > last && t.Lane(3) > last)
        return float4(1.0f);
    return float4(EvaluateDoubleIntegral(t.Lane(0)), EvaluateDoubleIntegral(t.Lane(1)), EvaluateDoubleIntegral(t.Lane(2)),
                  EvaluateDoubleIntegral(t.Lane(3)));
}

MinMaxRange PiecewisePolynomial::IntegralRange() const
{
    MinMaxRange range(0.0f, 0.0f);
    auto evaluate = [this](float time) { return EvaluateIntegral(time); };
    // The last segment ends at 1.01, so the range also covers times slightly past 1.
    for (int k = 0; k < segmentCount; ++k)
        ExtendByIntegralSegment(range, segments[k], SegmentStart(k), segmentEnd[k], evaluate);
    return range;
}

MinMaxRange PiecewisePolynomial::DoubleIntegralRange() const
{
    return SampleDoubleIntegral(*this);
}

// --- MinMaxCurve ---

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMinMaxCurveConstant), fitted(false)
{
    // Fills the forms but leaves fitted false, so until a build runs, evaluation outside the
    // constant state reads the animation curves.
    SetCurveConstant(maxCurve, fittedMax, 1.0f);
    SetCurveConstant(minCurve, fittedMin, 0.0f);
}

namespace MinMaxCurveHelpers
{
float FirstKeyValue(const AnimationCurve& curve)
{
    const dynamic_array<Keyframe>& keys = curve.GetKeys();
    return keys.empty() ? 0.0f : keys[0].value;
}

// A flat curve at v: the form of one of the two constants.
AnimationCurve FlatCurve(float v)
{
    AnimationCurve curve;
    // Keys at exactly 0 and 1 pass both IsFittable and IsBuildable, so building from this curve
    // succeeds.
    curve.GetKeys().push_back(Keyframe(0.0f, v));
    curve.GetKeys().push_back(Keyframe(1.0f, v));
    return curve;
}
} // namespace MinMaxCurveHelpers

float MinMaxCurve::LowConstant() const
{
    return MinMaxCurveHelpers::FirstKeyValue(minCurve) * scalar;
}

float MinMaxCurve::HighConstant() const
{
    return MinMaxCurveHelpers::FirstKeyValue(maxCurve) * scalar;
}

bool MinMaxCurve::BuildTwoSegmentPolynomials()
{
    if (minMaxState == kMinMaxCurveTwoConstants)
    {
        fitted = fittedMax.BuildFromCurve(MinMaxCurveHelpers::FlatCurve(MinMaxCurveHelpers::FirstKeyValue(maxCurve)), scalar) &&
                 fittedMin.BuildFromCurve(MinMaxCurveHelpers::FlatCurve(MinMaxCurveHelpers::FirstKeyValue(minCurve)), scalar);
        return fitted;
    }
    if (!fittedMax.BuildFromCurve(maxCurve, scalar))
    {
        fitted = false;
        return false;
    }
    // Without a minimum curve the maximum one is fitted twice, so code that reads both forms, such
    // as IntegratedRange, needs no test of the state.
    fitted = fittedMin.BuildFromCurve(UsesMinCurve() ? minCurve : maxCurve, scalar);
    return fitted;
}

bool MinMaxCurve::IsPiecewiseBuildable() const
{
    // This state builds from two flat curves, so the key counts of the real ones do not matter.
    if (minMaxState == kMinMaxCurveTwoConstants)
        return true;
    return PiecewisePolynomial::IsBuildable(maxCurve) && (!UsesMinCurve() || PiecewisePolynomial::IsBuildable(minCurve));
}

void MinMaxCurve::BuildPiecewisePolynomials(PiecewisePolynomialPair& out) const
{
    if (minMaxState == kMinMaxCurveTwoConstants)
    {
        out.max.BuildFromCurve(MinMaxCurveHelpers::FlatCurve(MinMaxCurveHelpers::FirstKeyValue(maxCurve)), scalar);
        out.min.BuildFromCurve(MinMaxCurveHelpers::FlatCurve(MinMaxCurveHelpers::FirstKeyValue(minCurve)), scalar);
        return;
    }
    out.max.BuildFromCurve(maxCurve, scalar);
    out.min.BuildFromCurve(UsesMinCurve() ? minCurve : maxCurve, scalar);
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    // The constant is the scalar alone; the curves and fitted forms are not read.
    if (minMaxState == kMinMaxCurveConstant)
        return scalar;
    // Without a fit this reads the first keys directly, since evaluating the curves at t could
    // give something other than the constants.
    if (minMaxState == kMinMaxCurveTwoConstants && !fitted)
    {
        const float lower = LowConstant();
        return lower + r * (HighConstant() - lower);
    }
    if (fitted)
    {
        // The scalar is already inside the fitted forms; multiplying by it here would apply it
        // twice.
        const float upper = fittedMax.Evaluate(t);
        if (!UsesMinCurve())
            return upper;
        const float lower = fittedMin.Evaluate(t);
        // r = 0 gives the minimum and r = 1 the maximum: with 2 and 6, r = 0.25 gives 3.
        return lower + r * (upper - lower);
    }
    // The animation curves know nothing of the scalar, so on this path it is applied to each
    // value.
    const float upper = maxCurve.Evaluate(t) * scalar;
    if (!UsesMinCurve())
        return upper;
    const float lower = minCurve.Evaluate(t) * scalar;
    return lower + r * (upper - lower);
}

float4 MinMaxCurve::Evaluate(float4 t, float4 r) const
{
    if (minMaxState == kMinMaxCurveConstant)
        return float4(scalar);
    if (fitted)
    {
        const float4 upper = fittedMax.Evaluate(t);
        if (!UsesMinCurve())
            return upper;
        const float4 lower = fittedMin.Evaluate(t);
        return lower + r * (upper - lower);
    }
    // No four-lane form exists without a fit, so each lane takes the scalar path with its own time
    // and random value.
    return float4(Evaluate(t.Lane(0), r.Lane(0)), Evaluate(t.Lane(1), r.Lane(1)), Evaluate(t.Lane(2), r.Lane(2)), Evaluate(t.Lane(3), r.Lane(3)));
}

MinMaxRange MinMaxCurve::GetValueRange() const
{
    if (minMaxState == kMinMaxCurveTwoConstants)
    {
        const float low = MinMaxCurveHelpers::FirstKeyValue(minCurve), high = MinMaxCurveHelpers::FirstKeyValue(maxCurve);
        return MinMaxRange(std::min(low, high) * scalar, std::max(low, high) * scalar);
    }
    // Starts inverted so that the first value sets both ends. Starting from 0, as the integral
    // ranges do, would wrongly include 0 for a curve that stays between 2 and 3.
    MinMaxRange range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    CurveValueRange(range, maxCurve);
    if (UsesMinCurve())
        CurveValueRange(range, minCurve);
    range.first *= scalar;
    range.second *= scalar;
    return range;
}

namespace MinMaxCurveHelpers
{
// The union of the ranges of both forms after integrate (the fitted pair when
// the curve is fitted, else the piecewise pair), as range reads them.
template<class Integrate, class FittedRange, class PiecewiseRange>
MinMaxRange IntegratedRange(const MinMaxCurve& curve, Integrate integrate, FittedRange fittedRange, PiecewiseRange piecewiseRange)
{
    MinMaxRange a, b;
    if (curve.fitted)
    {
        // Works on a copy: integrating rewrites coefficients in place, and the curve's own forms
        // must stay usable by Evaluate.
        TwoSegmentPolynomialPair pair{curve.fittedMax, curve.fittedMin};
        integrate(pair);
        a = fittedRange(pair.max);
        b = fittedRange(pair.min);
    }
    else
    {
        PiecewisePolynomialPair pair;
        curve.BuildPiecewisePolynomials(pair);
        integrate(pair);
        a = piecewiseRange(pair.max);
        b = piecewiseRange(pair.min);
    }
    return MinMaxRange(std::min(a.first, b.first), std::max(a.second, b.second));
}
} // namespace MinMaxCurveHelpers

MinMaxRange MinMaxCurve::GetIntegralRange() const
{
    return IntegratedRange(
        *this, [](auto& pair) { pair.Integrate(); }, [](const TwoSegmentPolynomial& form) { return form.IntegralRange(); },
        [](const PiecewisePolynomial& form) { return form.IntegralRange(); });
}

MinMaxRange MinMaxCurve::GetDoubleIntegralRange() const
{
    return IntegratedRange(
        *this, [](auto& pair) { pair.DoubleIntegrate(); }, [](const TwoSegmentPolynomial& form) { return form.DoubleIntegralRange(); },
        [](const PiecewisePolynomial& form) { return form.DoubleIntegralRange(); });
}

// --- helpers ---

int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    // Below this size the cubic term is dropped and the equation is solved as a quadratic or
    // linear one, which avoids dividing by a nearly zero a.
    if (std::fabs(a) >= 0.0001f)
    {
        const double A = a, B = b, C = c, D = d;
        // Substituting x = y - f removes the square term and leaves y^3 + 3 p y + 2 q = 0. A
        // positive p^3 + q^2 means one real root; otherwise all three are real.
        const double f = B / (3.0 * A);
        const double p = C / (3.0 * A) - f * f;
        const double q = D / (2.0 * A) + f * f * f - (C / A) * f / 2.0;
        const double discriminant = p * p * p + q * q;
        float root1;
        if (discriminant > 0.0)
        {
            const double s = std::sqrt(discriminant) - q;
            // The cube root is taken of the magnitude and the sign put back, because std::pow
            // gives NaN for a negative base with a fractional exponent. For x^3 - 8, q is -4 and s
            // is 8, so u and the root are 2.
            const double u = s < 0.0 ? -std::pow(-s, 1.0 / 3.0) : std::pow(s, 1.0 / 3.0);
            // u is 0 only when p is: the p/u term vanishes then.
            root1 = float(u - f - (u != 0.0 ? p / u : 0.0));
        }
        else
        {
            const double h = std::sqrt(-p * p * p);
            // Here p and q are both 0, a triple root at -f; dividing by h below would fail.
            if (h == 0.0)
            {
                root1 = float(-f);
            }
            else
            {
                // Rounding can take the cosine a hair outside [-1, 1].
                const double phi = std::acos(std::clamp(-q / h, -1.0, 1.0));
                const double s = std::pow(h, 1.0 / 3.0);
                // With s the cube root of h, m equals 2 sqrt(-p). The three roots are m times
                // cosines a third of a turn apart, less f.
                const double m = s - p / s;
                const double r0 = m * std::cos(phi / 3.0) - f;
                const double r1 = m * std::cos((phi + 6.2831854820251465) / 3.0) - f;
                const double r2 = m * std::cos((phi + 12.566370964050293) / 3.0) - f;
                // One root is enough, since the other two come from the quadratic below. For x^3 -
                // 6x^2 + 11x - 6 the candidates are 3, 1 and 2, and 3 is taken.
                root1 = float(std::max(r0, std::max(r1, r2)));
            }
        }
        roots[0] = root1;
        // Dividing the cubic by (x - root1) leaves a x^2 + deflatedB x + deflatedC. In the example
        // above that is x^2 - 3x + 2, which gives 2 and 1.
        const float deflatedB = root1 * a + b;
        const float deflatedC = root1 * b + c + root1 * (root1 * a);
        if (std::fabs(a) < 0.00001f)
        {
            if (std::fabs(deflatedB) > 0.00001f)
            {
                roots[1] = -deflatedC / deflatedB;
                return 2;
            }
            return 1;
        }
        const float disc = deflatedB * deflatedB - 4.0f * a * deflatedC;
        if (disc < 0.0f)
            return 1;
        const float root = std::sqrt(disc);
        roots[1] = (root - deflatedB) / (2.0f * a);
        roots[2] = (-root - deflatedB) / (2.0f * a);
        // Repeated roots are stored as often as they occur, so the count can exceed the number of
        // different values.
        return 3;
    }
    if (std::fabs(b) < 0.00001f)
    {
        if (std::fabs(c) > 0.00001f)
        {
            roots[0] = -d / c;
            return 1;
        }
        // With no x term left there is nothing to solve; an equation that is zero everywhere also
        // reports no roots.
        return 0;
    }
    const float disc = c * c - 4.0f * b * d;
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    roots[0] = (root - c) / (2.0f * b);
    roots[1] = (-root - c) / (2.0f * b);
    return 2;
}

void CurveValueRange(MinMaxRange& range, const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    Extend(range, curve.GetKey(0).value);
    for (int k = 0; k + 1 < n; ++k)
    {
        float cubic[4];
        SegmentCubic(curve, k, k + 1, cubic);
        const float length = curve.GetKey(k + 1).time - curve.GetKey(k).time;
        // The slope of the segment is qa x^2 + qb x + qc. For the cubic -4x^2 + 4x over a length
        // of 1, the slope is 0 at 0.5, where the value is 1, above both ends.
        const float qa = 3.0f * cubic[0], qb = 2.0f * cubic[1], qc = cubic[2];
        float stationary[2];
        int count = 0;
        // A nearly zero square term would be a divisor below, so the slope is treated as a line,
        // or as having no single zero when qb vanishes too.
        if (std::fabs(qa) < 0.00001f)
        {
            if (std::fabs(qb) > 0.00001f)
                stationary[count++] = -qc / qb;
        }
        else
        {
            const float disc = qb * qb - 4.0f * qa * qc;
            if (disc >= 0.0f)
            {
                const float root = std::sqrt(disc);
                stationary[count++] = (root - qb) / (2.0f * qa);
                stationary[count++] = (-root - qb) / (2.0f * qa);
            }
        }
        // The cubic goes on beyond its keys; turning points outside the segment are not values of
        // the curve.
        for (int i = 0; i < count; ++i)
            if (stationary[i] >= 0.0f && stationary[i] < length)
                Extend(range, Cubic(cubic, stationary[i]));
        Extend(range, Cubic(cubic, length));
    }
}

void ExtendRange(MinMaxRange& range, float4 values)
{
    for (int i = 0; i < 4; ++i)
        Extend(range, values.Lane(i));
}

namespace MinMaxCurveHelpers
{
void ReplaceKeys(AnimationCurve& curve, const Keyframe& first, const Keyframe& second)
{
    dynamic_array<Keyframe>& keys = curve.GetKeys();
    keys.clear();
    keys.push_back(first);
    keys.push_back(second);
    curve.RemoveInvalidKeys();
    // The keys were changed through a reference to the array, so data cached for the old keys has
    // to be dropped before the curve is evaluated or fitted.
    curve.InvalidateCache();
}
} // namespace MinMaxCurveHelpers
using namespace MinMaxCurveHelpers;

void SetCurveConstant(AnimationCurve& curve, TwoSegmentPolynomial& form, float v)
{
    ReplaceKeys(curve, Keyframe(0.0f, v), Keyframe(1.0f, v));
    // Factor 1 leaves out the scalar of a MinMaxCurve that owns the form;
    // BuildTwoSegmentPolynomials folds it in later.
    form.BuildFromCurve(curve, 1.0f);
}

void SetCurveLinearRamp(AnimationCurve& curve, TwoSegmentPolynomial& form)
{
    Keyframe first(0.0f, 0.0f), second(1.0f, 1.0f);
    // A cubic from 0 to 1 over a length of 1 is a straight line only if its slope is 1 at both
    // ends.
    first.outSlope = 1.0f;
    second.inSlope = 1.0f;
    ReplaceKeys(curve, first, second);
    form.BuildFromCurve(curve, 1.0f);
}

MinMaxCurve MakeConstantCurve(float v)
{
    MinMaxCurve curve;
    curve.scalar = v;
    curve.minMaxState = kMinMaxCurveConstant;
    // The default maximum curve is flat at 1, so the fit with scalar v is flat at v and the
    // integral ranges agree with what Evaluate returns.
    curve.BuildTwoSegmentPolynomials();
    return curve;
}

MinMaxCurve MakeCurveState(float scalar)
{
    MinMaxCurve curve;
    curve.scalar = scalar;
    curve.minMaxState = kMinMaxCurveCurve;
    // The default maximum curve is flat at 1, so the result evaluates to the scalar until its keys
    // are replaced.
    curve.BuildTwoSegmentPolynomials();
    return curve;
}

void ClampCurveScalar(MinMaxCurve& curve, float low, float high)
{
    const float value = curve.scalar;
    // Testing value >= low first sends NaN to low, because the comparison is false for it.
    curve.scalar = value >= low ? (value <= high ? value : high) : low;
    // The fitted forms carry the old scalar until this runs; it runs on each call, whether or not
    // the clamp altered the value.
    curve.BuildTwoSegmentPolynomials();
}
