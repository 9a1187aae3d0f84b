/*
 * Checks that keyframe curves give the right value inside, before and after their key range, with
 * and without a cached segment. Most tests build a small curve, evaluate it by several routes and
 * compare the answers, since the cached and uncached paths must agree except where keys sit closer
 * than the cache's minimum spacing. Editing keys through GetKeys bypasses the curve's own
 * bookkeeping, so such edits are followed by InvalidateCache before evaluating. The last tests
 * cover the vector and quaternion versions, which treat a stepping component differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/core/math/AnimationCurve.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Slopes default to 0, so two such keys ease in and out and pass the halfway value at half time.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Keys (0,0) and (1,1) with slope 1: the straight line v = t inside the range.
AnimationCurve LinearCurve(int32_t pre, int32_t post)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f, 1.0f, 1.0f));
    curve.AddKey(Key(1.0f, 1.0f, 1.0f, 1.0f));
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}
} // namespace

TEST(AnimationCurve, CachedAndUncachedAgreeInsideTheRange)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 1.0f, 0.0f, 2.0f));
    curve.AddKey(Key(0.5f, 3.0f, -1.0f, 0.5f));
    curve.AddKey(Key(2.0f, -1.0f, 4.0f, 0.0f));
    // The step 0.0625 is exact in binary, so the loop lands exactly on the middle key at 0.5 and
    // on the end of the range at 2.
    for (float t = 0.0f; t <= 2.0f; t += 0.0625f)
    {
        // A new cache each time forces the segment to be computed, while Evaluate(t) without one
        // carries the curve's own cache from sample to sample.
        AnimationCurve::Cache own;
        const float expected = curve.EvaluateWithoutCache(t);
        EXPECT_NEAR(curve.Evaluate(t), expected, 1e-4f) << t;
        EXPECT_NEAR(curve.Evaluate(t, &own), expected, 1e-4f) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), expected, 1e-4f) << t;
    }
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), -1.0f);
}

TEST(AnimationCurve, CachedSegmentsUseTheMinimumKeySpacing)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f));
    curve.AddKey(Key(0.00001f, 1.0f));
    // Halfway by time: the true spacing gives 0.5; cached as 0.0001 apart,
    // u = 0.05 of the segment gives 3u^2 - 2u^3.
    const float t = 0.000005f;
    EXPECT_NEAR(curve.EvaluateWithoutCache(t), 0.5f, 1e-3f);
    // Here u is 0.05, so the cached answer is 0.0075 - 0.00025 = 0.00725, far from the uncached
    // 0.5.
    const float u = t / 0.0001f;
    EXPECT_NEAR(curve.Evaluate(t), 3.0f * u * u - 2.0f * u * u * u, 1e-4f);

    AnimationCurve same;
    // AddKey refuses a second key at the same time, so the duplicates are pushed straight into the
    // key list.
    same.GetKeys().push_back(Key(1.0f, 5.0f));
    same.GetKeys().push_back(Key(1.0f, 9.0f));
    same.GetKeys().push_back(Key(3.0f, 9.0f));
    same.InvalidateCache();
    // The zero-length segment at t = 1 answers its left key.
    EXPECT_FLOAT_EQ(same.EvaluateWithoutCache(1.0f), 5.0f);
}

TEST(AnimationCurve, PlusInfinitySlopeStepsMinusInfinityDoesNot)
{
    AnimationCurve step;
    // An infinite out slope on the left key, or in slope on the right key, holds the left value
    // until the right key's own time, where the value jumps.
    step.AddKey(Key(0.0f, 2.0f, 0.0f, kInf));
    step.AddKey(Key(1.0f, 7.0f));
    EXPECT_FLOAT_EQ(step.Evaluate(0.9f), 2.0f);
    EXPECT_FLOAT_EQ(step.EvaluateWithoutCache(0.9f), 2.0f);
    EXPECT_FLOAT_EQ(step.Evaluate(1.0f), 7.0f);

    AnimationCurve inStep;
    inStep.AddKey(Key(0.0f, 2.0f));
    inStep.AddKey(Key(1.0f, 7.0f, kInf, 0.0f));
    EXPECT_FLOAT_EQ(inStep.EvaluateClamp(0.5f), 2.0f);

    AnimationCurve steep;
    steep.AddKey(Key(0.0f, 2.0f, 0.0f, -kInf));
    steep.AddKey(Key(1.0f, 7.0f));
    // Only asks that the left value is not held; a non-finite result from the infinite slope would
    // pass too.
    EXPECT_NE(steep.EvaluateWithoutCache(0.5f), 2.0f);
}

TEST(AnimationCurve, WrapModes)
{
    struct Case
    {
        int32_t pre, post;
        float t, expected;
    };
    // Ping-pong mirrors 1.25 to 2 - 1.25 = 0.75, and 2.25 is a full trip there and back plus 0.25.
    // Repeat maps 3.5 to 0.5 and -0.75 to 0.25. Times before the first key use pre and times after
    // the last key use post.
    const Case cases[] = {
        {2, 0, 1.25f, 0.75f},   // ping-pong reflects
        {2, 0, 2.25f, 0.25f},
        {0, 2, -0.25f, 0.25f},
        {2, 1, 1.25f, 0.25f},   // repeat wraps
        {2, 1, 3.5f, 0.5f},
        {1, 2, -0.75f, 0.25f},
        {2, 3, 1.25f, 0.25f},   // any other value repeats (uncached)
        {2, 2, 5.0f, 1.0f},     // clamp holds the end keys
        {2, 2, -5.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const AnimationCurve curve = LinearCurve(c.pre, c.post);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.pre << "/" << c.post << " at " << c.t;
        EXPECT_NEAR(curve.EvaluateWithoutCache(c.t), c.expected, 1e-5f) << c.pre << "/" << c.post << " at " << c.t;
        // Evaluating twice must give the same answer through the filled cache.
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f);
    }
}

TEST(AnimationCurve, ClampRegionsAreCachedAsConstantSegments)
{
    AnimationCurve curve = LinearCurve(2, 2);
    AnimationCurve::Cache cache;
    EXPECT_FLOAT_EQ(curve.Evaluate(-5000.0f, &cache), 0.0f);
    // Before the first key the cached span reaches 1000 below the requested time, here from -6000
    // up to the first key at 0. -7000 lies outside it and moves the start to -8000.
    EXPECT_FLOAT_EQ(cache.time, -6000.0f);
    EXPECT_FLOAT_EQ(cache.timeEnd, 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-7000.0f, &cache), 0.0f);
    EXPECT_FLOAT_EQ(cache.time, -8000.0f);  // outside the cached span: recomputed

    EXPECT_FLOAT_EQ(curve.Evaluate(4.0f, &cache), 1.0f);
    EXPECT_FLOAT_EQ(cache.time, 1.0f);
    EXPECT_EQ(cache.timeEnd, kInf);

    // The repeat cache lives in unwrapped time.
    AnimationCurve repeat = LinearCurve(2, 1);
    AnimationCurve::Cache repeatCache;
    EXPECT_NEAR(repeat.Evaluate(3.25f, &repeatCache), 0.25f, 1e-5f);
    // 3.25 falls in the repetition from 3 to 4, and the span is stored in those times, not as 0 to
    // 1, so a later time can be compared with it before wrapping.
    EXPECT_FLOAT_EQ(repeatCache.time, 3.0f);
    EXPECT_FLOAT_EQ(repeatCache.timeEnd, 4.0f);
}

TEST(AnimationCurve, EmptySingleAndNonFiniteCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(1.0f), 0.0f);
    // The range of no keys is inverted, with its start above its end, so no time lies in it.
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);

    AnimationCurve single;
    single.AddKey(Key(3.0f, 4.0f));
    EXPECT_EQ(single.Evaluate(-100.0f), 4.0f);
    EXPECT_EQ(single.EvaluateClamp(100.0f), 4.0f);

    AnimationCurve broken;
    broken.GetKeys().push_back(Key(0.0f, 1.0f));
    broken.GetKeys().push_back(Key(kInf, 2.0f));
    broken.InvalidateCache();
    // A segment ending at infinite time gives 0 instead of letting NaN out.
    EXPECT_EQ(broken.Evaluate(0.5f), 0.0f);

    // NaN time and keys sharing one time must not index outside the keys.
    AnimationCurve flat;
    flat.GetKeys().push_back(Key(1.0f, 5.0f));
    flat.GetKeys().push_back(Key(1.0f, 6.0f));
    // Both sides wrap here, so 7 and -7 must each be wrapped into a range of length zero without
    // producing a non-finite value.
    flat.SetPreInfinity(1);
    flat.SetPostInfinity(0);
    flat.InvalidateCache();
    EXPECT_TRUE(std::isfinite(flat.Evaluate(7.0f)));
    EXPECT_TRUE(std::isfinite(flat.Evaluate(-7.0f)));
    (void)flat.Evaluate(std::numeric_limits<float>::quiet_NaN());
}

TEST(AnimationCurve, KeyEditing)
{
    AnimationCurve curve;
    // AddKey keeps the keys sorted by time and returns the new key's index. A key at a time
    // already taken returns -1 and changes nothing, as the value check for index 2 shows below.
    EXPECT_EQ(curve.AddKey(Key(1.0f, 10.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(3.0f, 30.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(2.0f, 20.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(0.0f, 0.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(2.0f, 99.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.GetKey(i).value, 10.0f * i);

    // Editing must drop the cached segment.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 10.0f);
    curve.GetKeys()[1].value = 11.0f;
    // The Evaluate call above may have left a segment cached with the old value 10.
    curve.InvalidateCache();
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 11.0f);

    // The end index is excluded: keys 1 and 2 go, leaving times 0 and 3.
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);

    curve.GetKeys().push_back(Key(4.0f, std::numeric_limits<float>::quiet_NaN()));
    curve.GetKeys().push_back(Key(kInf, 1.0f));
    curve.RemoveInvalidKeys();
    EXPECT_EQ(curve.GetKeyCount(), 2);

    curve.SetLinear();
    // Both slopes become the straight-line slope (30 - 0) / (3 - 0) = 10.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 10.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, 10.0f);
    curve.ScaleTime(2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 6.0f);
    // Doubling the times halves the slopes, 10 to 5, so the curve keeps its shape and halfway at 3
    // it gives 15.
    EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, 5.0f);
    EXPECT_NEAR(curve.Evaluate(3.0f), 15.0f, 1e-4f);
}

TEST(Vector3Curve, StepsPerComponent)
{
    Vector3Curve curve;
    Vector3Keyframe a(0.0f, Vector3f(0, 0, 0));
    // Only x steps; y and z still blend to the midpoint 2.
    a.outSlope = Vector3f(kInf, 0, 0);
    curve.AddKey(a);
    curve.AddKey(Vector3Keyframe(1.0f, Vector3f(4, 4, 4)));
    const Vector3f v = curve.EvaluateClamp(0.5f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
    EXPECT_EQ(curve.EvaluateClamp(9.0f), Vector3f(4, 4, 4));
}

TEST(QuaternionCurve, OneSteppingComponentHoldsTheWholeValue)
{
    QuaternionCurve curve;
    QuaternionKeyframe a(0.0f, Quaternionf(0, 0, 0, 1));
    // The infinite slope is on z, which is 0 in both keys, yet x and w are held as well. Blending
    // some components while holding others would mix two rotations.
    a.outSlope = Quaternionf(0, 0, kInf, 0);
    curve.AddKey(a);
    curve.AddKey(QuaternionKeyframe(1.0f, Quaternionf(1, 0, 0, 0)));
    EXPECT_EQ(curve.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(curve.EvaluateClamp(-3.0f), Quaternionf(0, 0, 0, 1));

    QuaternionCurve smooth;
    smooth.AddKey(QuaternionKeyframe(0.0f, Quaternionf(0, 0, 0, 1)));
    smooth.AddKey(QuaternionKeyframe(1.0f, Quaternionf(1, 0, 0, 0)));
    // Components blend independently, giving (0.5, 0, 0, 0.5) with length about 0.707, so a caller
    // that needs a unit rotation has to normalise it.
    const Quaternionf mid = smooth.EvaluateClamp(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 0.5f);  // not renormalised
    EXPECT_FLOAT_EQ(mid.w, 0.5f);
}
