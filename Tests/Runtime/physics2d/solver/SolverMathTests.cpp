/*
 * Checks the solver's matrix, transform, vector and sweep arithmetic against hand-worked values or
 * by undoing an operation. The tests share no state. Results that pass through rounding get a
 * tolerance, while expected zeros and sweep centres made of exact halves are compared exactly.
 */
#include <gtest/gtest.h>

#include "Runtime/physics2d/solver/b2Math.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

namespace
{
TEST(SolverMath, SmallSystemsSolveAndSingularOnesGiveZero)
{
    // The matrix is symmetric, as GetSymInverse33 requires. Its determinant is 21, and multiplying
    // it by x gives b = (2.5, -6, 3).
    const b2Mat33 m(b2Vec3(2, 0, 1), b2Vec3(0, 3, 0), b2Vec3(1, 0, 4));
    const b2Vec3 x(1, -2, 0.5f);
    const b2Vec3 b = b2Mul(m, x);
    const b2Vec3 solved = m.Solve33(b);
    EXPECT_NEAR(solved.x, x.x, 1e-6f);
    EXPECT_NEAR(solved.y, x.y, 1e-6f);
    EXPECT_NEAR(solved.z, x.z, 1e-6f);

    const b2Vec2 solved22 = m.Solve22(b2Vec2(2, 3));
    EXPECT_NEAR(solved22.x, 1.0f, 1e-6f);
    EXPECT_NEAR(solved22.y, 1.0f, 1e-6f);

    b2Mat33 inverse;
    m.GetSymInverse33(&inverse);
    const b2Vec3 back = b2Mul(inverse, b);
    EXPECT_NEAR(back.x, x.x, 1e-6f);
    EXPECT_NEAR(back.z, x.z, 1e-6f);
    // The target still holds the 3x3 inverse, with ex.z = -1/7 and ez.z = 2/7, so the zero checks
    // below prove that those entries are overwritten.
    m.GetInverse22(&inverse);
    EXPECT_NEAR(inverse.ex.x, 0.5f, 1e-6f);
    EXPECT_NEAR(inverse.ey.y, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(inverse.ez.z, 0.0f);
    EXPECT_EQ(inverse.ex.z, 0.0f);

    // The second column is twice the first, so both the full determinant and that of the
    // upper-left block (1*4 - 2*2) are exactly zero.
    const b2Mat33 singular(b2Vec3(1, 2, 3), b2Vec3(2, 4, 6), b2Vec3(0, 0, 0));
    const b2Vec3 zero = singular.Solve33(b2Vec3(1, 1, 1));
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_EQ(singular.Solve22(b2Vec2(1, 1)), b2Vec2(0, 0));
    singular.GetSymInverse33(&inverse);
    EXPECT_EQ(inverse.ex.x, 0.0f);
    const b2Mat22 flat(b2Vec2(1, 2), b2Vec2(2, 4));
    EXPECT_EQ(flat.GetInverse().ex, b2Vec2(0, 0));
    EXPECT_EQ(flat.Solve(b2Vec2(3, 4)), b2Vec2(0, 0));
}

TEST(SolverMath, TransformsAndTheirInverses)
{
    const b2Transform a = Xf(1, 2, 0.7f);
    const b2Transform b = Xf(-3, 0.5f, -1.2f);
    const b2Vec2 p(0.3f, -4);
    const b2Vec2 back = b2MulT(a, b2Mul(a, p));
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);

    // b's frame into a's frame and out to the world again.
    const b2Vec2 viaRelative = b2Mul(a, b2Mul(b2MulT(a, b), p));
    const b2Vec2 direct = b2Mul(b, p);
    EXPECT_NEAR(viaRelative.x, direct.x, 1e-5f);
    EXPECT_NEAR(viaRelative.y, direct.y, 1e-5f);
    EXPECT_NEAR(b2Mul(a.q, b.q).GetAngle(), 0.7f - 1.2f, 1e-6f);
}

TEST(SolverMath, ShortVectorsStayAsTheyAreWhenNormalized)
{
    b2Vec2 tiny(1e-8f, 0);
    EXPECT_EQ(tiny.Normalize(), 0.0f);
    EXPECT_EQ(tiny, b2Vec2(1e-8f, 0));
    b2Vec2 v(3, 4);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
}

TEST(SolverMath, SweepInterpolatesAdvancesAndNormalizes)
{
    b2Sweep sweep;
    sweep.localCenter.Set(1, 0);
    sweep.c0.Set(0, 0);
    sweep.c.Set(4, 2);
    sweep.a0 = 0.0f;
    sweep.a = 0.5f * b2_pi;

    b2Transform xf;
    sweep.GetTransform(&xf, 0.5f);
    // Centre (2, 1) at a quarter turn's half: the origin sits localCenter behind it.
    const b2Vec2 center = b2Mul(xf, sweep.localCenter);
    EXPECT_NEAR(center.x, 2.0f, 1e-6f);
    EXPECT_NEAR(center.y, 1.0f, 1e-6f);
    EXPECT_NEAR(xf.q.GetAngle(), 0.25f * b2_pi, 1e-6f);

    sweep.Advance(0.5f);
    EXPECT_EQ(sweep.alpha0, 0.5f);
    EXPECT_EQ(sweep.c0, b2Vec2(2, 1));
    EXPECT_NEAR(sweep.a0, 0.25f * b2_pi, 1e-6f);
    // Advance takes a time in the whole step, not a share of what remains: from 0.5 to 0.75 is
    // half the remainder, so c0 goes from (2, 1) to (3, 1.5).
    sweep.Advance(0.75f);
    EXPECT_EQ(sweep.c0, b2Vec2(3, 1.5f));

    sweep.a0 = 7.0f;
    sweep.a = 8.0f;
    // Both angles shift by the same whole turns, chosen from a0, which keeps the rotation between
    // them: 7 and 8 become about 0.717 and 1.717.
    sweep.Normalize();
    EXPECT_NEAR(sweep.a0, 7.0f - 2.0f * b2_pi, 1e-6f);
    EXPECT_NEAR(sweep.a, 8.0f - 2.0f * b2_pi, 1e-6f);
    // A negative start is raised by a turn, to about 5.283.
    sweep.a0 = -1.0f;
    sweep.a = 0.0f;
    sweep.Normalize();
    EXPECT_NEAR(sweep.a0, 2.0f * b2_pi - 1.0f, 1e-6f);
}
}
