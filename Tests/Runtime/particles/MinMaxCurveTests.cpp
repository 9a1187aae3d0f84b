// The particle value types: the two-segment fit and the piecewise form of a
// curve, their integrals and ranges, the cubic solver, and the particle
// random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

namespace
{
// Keys go straight into the key array in the order given, without sorting, so callers list them by
// rising time. The cache is invalidated afterwards because such direct changes bypass the curve.
AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.GetKeys().push_back(key);
    curve.InvalidateCache();
    return curve;
}

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// The straight line from (0, 0) to (1, 1).
AnimationCurve Ramp()
{
    // The first key's outgoing slope and the second key's incoming slope are both 1, which reduces
    // the cubic between them to value = time. The two outer slopes border no segment.
    return CurveOf({Key(0, 0, 0, 1), Key(1, 1, 1, 0)});
}
} // namespace

TEST(MinMaxCurve, TheTwoSegmentFitTakesAtMostThreeKeysSpanningTheUnitRange)
{
    struct Case
    {
        std::vector<float> times;
        bool fits;
    };
    // The end keys may miss 0 and 1 by 0.00005 but not by 0.0002. With one key or none there is no
    // span to check, so a single key at 0.3 fits; four keys do not, even when they span the range
    // exactly.
    const Case cases[] = {
        {{}, true},
        {{0.3f}, true},
        {{0.00005f, 0.99995f}, true},
        {{0.0002f, 1.0f}, false},
        {{0.0f, 0.9998f}, false},
        {{0.0f, 0.5f, 1.0f}, true},
        {{0.0f, 0.25f, 0.5f, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        for (float t : c.times)
            curve.GetKeys().push_back(Key(t, 1.0f));
        TwoSegmentPolynomial form;
        form.segment0[3] = 42.0f;
        EXPECT_EQ(c.fits, TwoSegmentPolynomial::IsFittable(curve)) << c.times.size();
        EXPECT_EQ(c.fits, form.BuildFromCurve(curve, 1.0f));
        if (!c.fits)
        {
            EXPECT_EQ(42.0f, form.segment0[3]) << "a curve that does not fit leaves the form untouched";
        }
    }
}

TEST(MinMaxCurve, ThreeKeysSplitAtTheMiddleKeyAndTwoKeysShareOneCubic)
{
    TwoSegmentPolynomial three;
    ASSERT_TRUE(three.BuildFromCurve(CurveOf({Key(0, 0), Key(0.5f, 1), Key(1, 0)}), 2.0f));
    EXPECT_EQ(0.5f, three.splitTime);
    EXPECT_FLOAT_EQ(2.0f, three.Evaluate(0.5f)) << "t = 0.5 is still the first segment, times the factor";
    EXPECT_FLOAT_EQ(0.0f, three.Evaluate(1.0f));

    TwoSegmentPolynomial two;
    ASSERT_TRUE(two.BuildFromCurve(Ramp(), 1.0f));
    // A split at 1 leaves the whole unit range to the first segment; the second holds the same
    // coefficients, so either choice gives the same value.
    EXPECT_EQ(1.0f, two.splitTime);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(two.segment0[i], two.segment1[i]);
    EXPECT_FLOAT_EQ(0.25f, two.Evaluate(0.25f));

    TwoSegmentPolynomial empty;
    ASSERT_TRUE(empty.BuildFromCurve(AnimationCurve(), 3.0f));
    EXPECT_EQ(0.0f, empty.Evaluate(0.7f));
}

// The 7 in fittedMin is a marker. maxCurve has four keys, one too many, and the build gives up
// with fittedMin as it was; fitted turns false so that evaluation goes back to the curves instead
// of reading forms that no longer match them.
TEST(MinMaxCurve, AFailedMaximumFitKeepsTheMinimumFormAndClearsFitted)
{
    MinMaxCurve curve = MakeConstantCurve(1.0f);
    ASSERT_TRUE(curve.fitted);
    curve.fittedMin.segment0[3] = 7.0f;
    curve.maxCurve = CurveOf({Key(0, 0), Key(0.2f, 1), Key(0.4f, 0), Key(1, 1)});
    EXPECT_FALSE(curve.BuildTwoSegmentPolynomials());
    EXPECT_FALSE(curve.fitted);
    EXPECT_EQ(7.0f, curve.fittedMin.segment0[3]);
}

TEST(MinMaxCurve, PiecewiseFormsPadTheEndsAndEndAtOnePointZeroOne)
{
    PiecewisePolynomial form;
    const AnimationCurve inner = CurveOf({Key(0.2f, 1), Key(0.5f, 2), Key(0.8f, 3)});
    ASSERT_TRUE(PiecewisePolynomial::IsBuildable(inner));
    form.BuildFromCurve(inner, 1.0f);
    ASSERT_EQ(4, form.segmentCount);
    // Three keys give two segments between them, plus a constant one before 0.2 and one after 0.8.
    // The last end is 1.01 and not 1, so time 1 still lies inside a segment.
    const float ends[4] = {0.2f, 0.5f, 0.8f, 1.01f};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(ends[k], form.segmentEnd[k]) << k;
    // Coefficients run from the highest power down: index 3 is the constant term and index 2 the
    // linear one.
    EXPECT_EQ(1.0f, form.segments[0][3]);
    EXPECT_EQ(0.0f, form.segments[0][2]) << "the leading segment is a constant";
    EXPECT_EQ(3.0f, form.segments[3][3]);
    EXPECT_EQ(0.0f, form.segments[3][2]) << "the trailing segment is a constant";

    PiecewisePolynomial empty;
    empty.BuildFromCurve(AnimationCurve(), 1.0f);
    EXPECT_EQ(1, empty.segmentCount);
    EXPECT_FLOAT_EQ(1.01f, empty.segmentEnd[0]);
    EXPECT_EQ(0.0f, empty.segments[0][3]);

    // Nine keys inside (0, 1) need ten segments.
    AnimationCurve many;
    for (int i = 1; i <= 9; ++i)
        many.GetKeys().push_back(Key(i * 0.1f, 1.0f));
    EXPECT_FALSE(PiecewisePolynomial::IsBuildable(many));
}

TEST(MinMaxCurve, IntegralsOfAConstantInBothForms)
{
    PiecewisePolynomial form;
    form.BuildFromCurve(CurveOf({Key(0, 1), Key(1, 1)}), 1.0f);
    // Integration rewrites the coefficients in place, so the copy is taken first: DoubleIntegrate
    // must start from the curve's own form, not from its integral.
    PiecewisePolynomial twice = form;
    form.Integrate();
    twice.DoubleIntegrate();
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const float once[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    // The constant 1 integrates to t and then to t * t / 2, so time 0.25 gives 0.0625 / 2 =
    // 0.03125.
    const float doubled[4] = {0.0f, 0.03125f, 0.125f, 0.5f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(once[i], form.EvaluateIntegral(times[i]));
        EXPECT_FLOAT_EQ(doubled[i], twice.EvaluateDoubleIntegral(times[i]));
    }
    EXPECT_EQ(1.0f, form.EvaluateIntegral(particles::float4(2.0f)).Lane(0)) << "every time past the end reads 1";

    TwoSegmentPolynomial fitted;
    ASSERT_TRUE(fitted.BuildFromCurve(CurveOf({Key(0, 1), Key(1, 1)}), 2.0f));
    TwoSegmentPolynomial fittedTwice = fitted;
    fitted.Integrate();
    fittedTwice.DoubleIntegrate();
    EXPECT_FLOAT_EQ(1.0f, fitted.EvaluateIntegral(0.5f));
    EXPECT_FLOAT_EQ(0.25f, fittedTwice.EvaluateDoubleIntegral(0.5f));
}

TEST(MinMaxCurve, RangesTakeTheScalarWithoutSwapping)
{
    const MinMaxCurve unit;
    EXPECT_EQ(MinMaxRange(1.0f, 1.0f), unit.GetValueRange());
    EXPECT_EQ(MinMaxRange(-2.0f, -2.0f), MakeConstantCurve(-2.0f).GetValueRange());
    MinMaxCurve ramp = MakeCurveState(-2.0f);
    ramp.maxCurve = Ramp();
    ramp.BuildTwoSegmentPolynomials();
    // The curve runs from 0 to 1 and the scalar is -2, so the range is (0, -2), with first above
    // second. Code that reads a range must not take first for the smaller end.
    const MinMaxRange range = ramp.GetValueRange();
    EXPECT_FLOAT_EQ(0.0f, std::fabs(range.first));
    EXPECT_FLOAT_EQ(-2.0f, range.second);

    // An overshooting segment: its extreme lies between the keys.
    MinMaxRange hump(1e9f, -1e9f);
    // CurveValueRange widens the range it is given, which is why hump starts inside out at (1e9,
    // -1e9). Both keys have the value 0, so looking at keys alone would miss the maximum of 1.
    CurveValueRange(hump, CurveOf({Key(0, 0, 0, 4), Key(1, 0, -4, 0)}));
    EXPECT_FLOAT_EQ(0.0f, hump.first);
    EXPECT_FLOAT_EQ(1.0f, hump.second) << "-4x^2 + 4x peaks at x = 0.5";

    // The fitted form of the constant 1 integrates to 1 at time 1; the
    // piecewise form runs on to 1.01.
    const MinMaxCurve fitted = MakeConstantCurve(1.0f);
    ASSERT_TRUE(fitted.fitted);
    const MinMaxRange fittedRange = fitted.GetIntegralRange();
    EXPECT_FLOAT_EQ(0.0f, fittedRange.first);
    EXPECT_FLOAT_EQ(1.0f, fittedRange.second);
    MinMaxCurve piecewise = fitted;
    piecewise.fitted = false;
    const MinMaxRange piecewiseRange = piecewise.GetIntegralRange();
    EXPECT_FLOAT_EQ(0.0f, piecewiseRange.first);
    EXPECT_FLOAT_EQ(1.01f, piecewiseRange.second);
    const MinMaxRange doubleRange = fitted.GetDoubleIntegralRange();
    EXPECT_FLOAT_EQ(0.0f, doubleRange.first);
    EXPECT_NEAR(0.5f, doubleRange.second, 1e-6f) << "sampled up to 1.00";
}

TEST(MinMaxCurve, SolveCubicOnItsFourPaths)
{
    struct Case
    {
        float a, b, c, d;
        std::vector<float> roots;
    };
    // The row with a = 0.00001 drops its cubic term and solves 2x - 4 = 0. The full equation's
    // root is about 0.00004 below 2, well within the tolerance of 0.0002 used below.
    const Case cases[] = {
        {1, -6, 11, -6, {1, 2, 3}},      // three real roots
        {1, 0, 1, 1, {-0.6823278f}},     // one real root
        {0, 1, -3, 2, {1, 2}},           // |a| < 0.0001: a quadratic
        {0.00001f, 0, 2, -4, {2}},       // and a linear equation
        {0, 0, 0, 5, {}},                // nothing to solve
        {0, 1, 0, 1, {}},                // a quadratic without real roots
    };
    for (const Case& c : cases)
    {
        float roots[3] = {};
        const int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        ASSERT_EQ(int(c.roots.size()), count) << c.a << " " << c.b << " " << c.c << " " << c.d;
        std::vector<float> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(c.roots[size_t(i)], found[size_t(i)], 2e-4f);
    }
}

TEST(MinMaxCurve, EvaluationFollowsTheStateFittedOrNot)
{
    MinMaxCurve between = MakeCurveState(2.0f);
    between.minMaxState = kMinMaxCurveTwoCurves;
    between.maxCurve = Ramp();
    between.minCurve = CurveOf({Key(0, 0), Key(1, 0)});
    ASSERT_TRUE(between.BuildTwoSegmentPolynomials());
    // At time 0.5 the minimum is 0 and the maximum 2 x 0.5 = 1; the second argument blends between
    // them, 0 + 0.25 x (1 - 0) = 0.25.
    const float fittedValue = between.Evaluate(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, fittedValue);
    const particles::float4 lanes = between.Evaluate(particles::float4(0.0f, 0.5f, 0.75f, 1.0f), particles::float4(0.25f));
    EXPECT_FLOAT_EQ(fittedValue, lanes.Lane(1)) << "four lanes give the single value";
    // The same curves unfitted blend both.
    MinMaxCurve unfitted = between;
    unfitted.fitted = false;
    EXPECT_FLOAT_EQ(0.25f, unfitted.Evaluate(0.5f, 0.25f));
    // Two constants are the curves' first keys, fitted or not, at any time.
    MinMaxCurve constants = between;
    constants.minMaxState = kMinMaxCurveTwoConstants;
    // The first keys are 3 and 1, so a blend of 0.25 gives 2 x (1 + 0.25 x 2) = 3. The later keys
    // are there to be ignored: read at time 1, the curves would give 2 x (5 - 0.25 x 5) = 7.5.
    constants.maxCurve = CurveOf({Key(0, 3), Key(1, 0)});
    constants.minCurve = CurveOf({Key(0, 1), Key(1, 5)});
    ASSERT_TRUE(constants.BuildTwoSegmentPolynomials());
    for (const bool fitted : {true, false})
    {
        constants.fitted = fitted;
        for (const float t : {0.0f, 0.5f, 1.0f})
            EXPECT_FLOAT_EQ(2.0f * (1.0f + 0.25f * (3.0f - 1.0f)), constants.Evaluate(t, 0.25f)) << fitted << " " << t;
        EXPECT_FLOAT_EQ(6.0f, constants.Evaluate(particles::float4(0.9f), particles::float4(1.0f)).Lane(2)) << fitted;
    }
    EXPECT_EQ(2.0f, constants.GetValueRange().first);
    EXPECT_EQ(6.0f, constants.GetValueRange().second);
    EXPECT_EQ(-3.0f, MakeConstantCurve(-3.0f).Evaluate(0.9f, 0.1f));
}

TEST(ParticleRandom, GoldenDrawsAndSeeds)
{
    Rand rand(0);
    EXPECT_EQ(0u, rand.x);
    // Each word after the seed in x is the one before it times 0x6C078965 plus 1, modulo 2^32: 0
    // gives 1, and 1 gives 0x6C078966.
    EXPECT_EQ(1u, rand.y);
    EXPECT_EQ(0x6C078966u, rand.z);
    EXPECT_EQ(0x714ACB3Fu, rand.w);
    // With x at 0 the first draw comes from w alone: 0x714ACB3F ^ (0x714ACB3F >> 19) = 0x714AC516.
    EXPECT_EQ(0x714AC516u, RandomGet(rand));
    EXPECT_FLOAT_EQ(0.58413965f, RandomFromSeed(0));
    EXPECT_FLOAT_EQ(0.58685070f, RandomFromSeed(12345));
    Rand again(12345);
    EXPECT_EQ(RandomFromSeed(12345), RandomGetFloat(again)) << "the closed form is the first draw";
    // The float is the low 23 bits divided by 0x007FFFFF, so 1 itself can be drawn. Code that
    // scales a draw to an index must allow for that.
    EXPECT_EQ(1.0f, RandomWordToFloat(0x007FFFFFu));
    EXPECT_LT(RandomWordToFloat(0x007FFFFEu), 1.0f);

    RandX4 lanes(77);
    // Lane i behaves as a single generator seeded with seed + 367 x i, and must stay in step with
    // it over several draws.
    Rand single[4] = {Rand(77), Rand(77 + 367), Rand(77 + 734), Rand(77 + 1101)};
    for (int draw = 0; draw < 3; ++draw)
    {
        const particles::float4 values = RandomGetFloat(lanes);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(RandomGetFloat(single[i]), values.Lane(i)) << "lane " << i << " draw " << draw;
    }
}

TEST(MinMaxGradient, StoredKeyTimesOutOfOrderStillBake)
{
    // As a stored gradient may hold them: the later key first. Baking
    // evaluates before the left key's time, which must blend by no less
    // than nothing.
    MinMaxGradient gradient;
    gradient.maxGradient.GetKey(0) = ColorRGBA32(255, 0, 0, 255);
    gradient.maxGradient.GetKey(1) = ColorRGBA32(0, 0, 255, 255);
    gradient.maxGradient.GetColorTime(0) = 60000;
    gradient.maxGradient.GetColorTime(1) = 1000;
    OptimizedGradient table, unused;
    gradient.BakeGradients(table, unused);
    ASSERT_GE(table.count, 2);
    // Neither key has any green, so a channel by channel blend has none either; green in the table
    // would mean the blend arithmetic had spilled over.
    for (int i = 0; i < table.count; ++i)
        EXPECT_EQ(0, table.colors[i].g) << i;
}
