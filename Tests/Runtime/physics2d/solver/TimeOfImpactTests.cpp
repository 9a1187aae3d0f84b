/*
 * Checks the search for the first time two moving shapes touch, and the quick test that can spare
 * a pair that search. The helpers build sweeps, run the search and measure the gap between the
 * shapes without their radii at the time it returns. A touching result is thus judged by the
 * geometry at that moment rather than by a stored time. The remaining cases cover pairs that
 * overlap, miss or meet too late, seeded random sweeps run through both routines, a thin wall and
 * non-finite motion.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2TimeOfImpact.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

namespace
{
b2Sweep Sweep(b2Vec2 from, b2Vec2 to, float angleFrom = 0.0f, float angleTo = 0.0f)
{
    b2Sweep sweep;
    sweep.c0 = from;
    sweep.c = to;
    sweep.a0 = angleFrom;
    sweep.a = angleTo;
    return sweep;
}

// Runs one search on child 0 of each shape. tMax limits the part of the step that is searched, and
// it is also the time reported when the shapes stay separated.
b2TOIOutput TimeOfImpact(const b2Shape& a, const b2Sweep& sweepA, const b2Shape& b, const b2Sweep& sweepB, float tMax = 1.0f)
{
    b2TOIInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tMax = tMax;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    return output;
}

// The distance between the cores at time t of the sweeps.
float CoreDistanceAt(const b2Shape& a, const b2Sweep& sweepA, const b2Shape& b, const b2Sweep& sweepB, float t)
{
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    sweepA.GetTransform(&input.transformA, t);
    sweepB.GetTransform(&input.transformB, t);
    // Leaving the radii out gives the gap between the bare polygon, segment or point, which is the
    // distance the search steers towards its target.
    input.useRadii = false;
    b2SimplexCache cache;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance;
}

TEST(TimeOfImpact, FastCircleStopsAtTheRadiusSumLessThreeSlops)
{
    const b2CircleShape ball = MakeCircle(0.5f);
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2Sweep still = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
    // Each path ends well clear on the far side of the box, so looking at the end poses alone
    // would miss the hit. The third also turns the ball, which must not matter for a circle.
    const b2Sweep cases[] = {
        Sweep(b2Vec2(-20, 0.2f), b2Vec2(20, 0.2f)),
        Sweep(b2Vec2(-3, 30), b2Vec2(0.5f, -30)),
        Sweep(b2Vec2(-20, -20), b2Vec2(20, 20), 0, 3),
    };
    for (const b2Sweep& sweep : cases)
    {
        SCOPED_TRACE(sweep.c0.x);
        const b2TOIOutput output = TimeOfImpact(box, still, ball, sweep);
        // Stops the test here on any other state, since the checks below read t as a time of
        // contact.
        ASSERT_EQ(output.state, b2TOIOutput::e_touching);
        EXPECT_GT(output.t, 0.0f);
        EXPECT_LT(output.t, 1.0f);
        // 0.51 is the ball's 0.5 plus the box's 0.01 skin. The search aims three slops inside that
        // sum, so the shapes end slightly overlapped in their skins while their cores are still
        // apart.
        EXPECT_NEAR(CoreDistanceAt(box, still, ball, sweep, output.t), 0.51f - 3 * b2_linearSlop, 0.25f * b2_linearSlop);
    }
}

TEST(TimeOfImpact, SpinningBarAgainstACircle)
{
    b2PolygonShape bar = MakeBox(2.0f, 0.1f);
    const b2CircleShape ball = MakeCircle(0.3f);
    // The centres never move, so rotation alone closes the gap. The bar's long face reaches the
    // ball after about 1.3 of the 2 radians, at t near 0.65.
    const b2Sweep spin = Sweep(b2Vec2(0, 0), b2Vec2(0, 0), 0.0f, 2.0f);
    const b2Sweep still = Sweep(b2Vec2(0, 1.5f), b2Vec2(0, 1.5f));
    const b2TOIOutput output = TimeOfImpact(bar, spin, ball, still);
    ASSERT_EQ(output.state, b2TOIOutput::e_touching);
    EXPECT_NEAR(CoreDistanceAt(bar, spin, ball, still, output.t), 0.31f - 3 * b2_linearSlop, 0.25f * b2_linearSlop);
}

TEST(TimeOfImpact, OverlappedAtTheStartOrNeverMeeting)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.25f);
    const b2Sweep still = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));

    // The capsule's segment starts inside the box, so the core distance is zero and there is no
    // separated pose to search from. This gives e_overlapped at time 0, even though the capsule
    // then moves away.
    const b2TOIOutput overlapped = TimeOfImpact(box, still, capsule, Sweep(b2Vec2(0.5f, 0.5f), b2Vec2(10, 0.5f)));
    EXPECT_EQ(overlapped.state, b2TOIOutput::e_overlapped);
    EXPECT_EQ(overlapped.t, 0.0f);

    const b2TOIOutput passing = TimeOfImpact(box, still, capsule, Sweep(b2Vec2(-10, 3), b2Vec2(10, 3)));
    EXPECT_EQ(passing.state, b2TOIOutput::e_separated);
    EXPECT_EQ(passing.t, 1.0f);

    // Meets only after the searched part of the step.
    const b2TOIOutput late = TimeOfImpact(box, still, capsule, Sweep(b2Vec2(-20, 0), b2Vec2(0, 0)), 0.5f);
    EXPECT_EQ(late.state, b2TOIOutput::e_separated);
    EXPECT_EQ(late.t, 0.5f);

    // Already within the target: touching at once.
    const b2TOIOutput touching = TimeOfImpact(box, still, capsule, Sweep(b2Vec2(2.24f, 0), b2Vec2(8, 0)));
    EXPECT_EQ(touching.state, b2TOIOutput::e_touching);
    EXPECT_EQ(touching.t, 0.0f);
}

// The quick test that lets a pair skip the search may only say "apart" where
// the search finds no touching time: over many sweeps of boxes, circles and
// capsules, near and far, slow and fast, turning or not.
TEST(TimeOfImpact, SweepsSaidToStayApartNeverTouch)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.25f, 0.1f, 0.0f);
    const b2CircleShape ball = MakeCircle(0.1f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-0.4f, 0), b2Vec2(0.4f, 0), 0.1f);
    const b2Shape* shapes[] = {&box, &ball, &capsule};
    // A fixed seed makes the sequence repeat from run to run, so the case number in a failure
    // message can be used to find the sweep again.
    uint32_t seed = 12345u;
    const auto next = [&seed](float lo, float hi) {
        // Unsigned overflow wraps by definition, which the generator relies on. The shift keeps
        // the upper 24 bits, which a float holds exactly, and dividing by 2^24 turns them into a
        // fraction below one.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    int apart = 0;
    int touching = 0;
    for (int i = 0; i < 6000; ++i)
    {
        // Nine consecutive cases cover every ordered pair of the three shapes; case 5, for
        // instance, pairs the capsule with the ball. The fast cases come every seventh, so they
        // also reach all the pairs.
        const b2Shape& a = *shapes[i % 3];
        const b2Shape& b = *shapes[(i / 3) % 3];
        // Mostly neighbours a little apart creeping, some flying through.
        const float reach = i % 7 == 0 ? 20.0f : 0.05f;
        const b2Vec2 startA(next(-0.2f, 0.2f), next(-0.2f, 0.2f));
        const b2Vec2 startB(next(0.5f, 1.4f), next(-0.6f, 0.6f));
        const float angleA = next(-3.0f, 3.0f);
        const float angleB = next(-3.0f, 3.0f);
        b2TOIInput input;
        input.proxyA.Set(&a, 0);
        input.proxyB.Set(&b, 0);
        input.sweepA = Sweep(startA, startA + b2Vec2(next(-reach, reach), next(-reach, reach)), angleA, angleA + next(-0.1f, 0.1f));
        input.sweepB = Sweep(startB, startB + b2Vec2(next(-reach, reach), next(-reach, reach)), angleB, angleB + next(-0.1f, 0.1f));
        b2Transform endA, endB;
        input.sweepA.GetTransform(&endA, 1.0f);
        input.sweepB.GetTransform(&endB, 1.0f);
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        touching += output.state == b2TOIOutput::e_touching ? 1 : 0;
        // Only a claim of "apart" is checked against the search. A refusal is skipped, because it
        // merely means that the pair has to be searched.
        if (!b2SweepsStayApart(&input, endA, endB))
            continue;
        ++apart;
        ASSERT_NE(output.state, b2TOIOutput::e_touching) << "case " << i;
    }
    // Both answers were met often enough to mean something.
    EXPECT_GT(apart, 1000);
    EXPECT_GT(touching, 300);
}

// A bullet crossing a thin wall within one step is never said to stay apart.
TEST(TimeOfImpact, ATunnellingSweepIsNeverSaidToStayApart)
{
    const b2CircleShape ball = MakeCircle(0.1f);
    b2EdgeShape wall;
    wall.m_vertex1.Set(0.0f, -5.0f);
    wall.m_vertex2.Set(0.0f, 5.0f);
    b2TOIInput input;
    input.proxyA.Set(&wall, 0);
    input.proxyB.Set(&ball, 0);
    input.sweepA = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
    // At both ends the ball's centre is 2 away from the wall, so the end poses look clear and only
    // the motion between them crosses it.
    input.sweepB = Sweep(b2Vec2(-2, 0), b2Vec2(2, 0));
    b2Transform endA, endB;
    input.sweepA.GetTransform(&endA, 1.0f);
    input.sweepB.GetTransform(&endB, 1.0f);
    EXPECT_FALSE(b2SweepsStayApart(&input, endA, endB));
    input.sweepB = Sweep(b2Vec2(-2, 0), b2Vec2(-1.9f, 0));
    // The end pose must match the sweep passed with it, so it is computed again after the change.
    // The ball now creeps 0.1 and stays 1.9 from the wall, which shows that the quick test does
    // not simply refuse everything.
    input.sweepB.GetTransform(&endB, 1.0f);
    EXPECT_TRUE(b2SweepsStayApart(&input, endA, endB));
}

TEST(TimeOfImpact, NonFiniteSweepsEndWithoutAUsableTime)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const b2Sweep still = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
    // These put a NaN in the starting position, an infinity in the end position and a NaN in the
    // end angle. The search must still return, and any state except touching is accepted.
    const b2Sweep cases[] = {
        Sweep(b2Vec2(nan, 0), b2Vec2(5, 0)),
        Sweep(b2Vec2(-5, 0), b2Vec2(inf, 0)),
        Sweep(b2Vec2(-5, 0), b2Vec2(5, 0), 0, nan),
    };
    for (const b2Sweep& sweep : cases)
    {
        const b2TOIOutput output = TimeOfImpact(box, still, box, sweep);
        EXPECT_NE(output.state, b2TOIOutput::e_touching);
    }
}
}
