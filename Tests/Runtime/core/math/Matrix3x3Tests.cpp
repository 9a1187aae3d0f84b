/*
 * Checks 3x3 matrix construction, inversion and the rotation builders. Two local helpers make
 * axis-angle matrices from degrees and form products without changing their operands; the tests
 * use them to build expected results independently of the function under test. Rotations are
 * judged mostly by where they send vectors, and products with an inverse or transpose are compared
 * with identity.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/core/math/Matrix3x3.h"
#include "Tests/Runtime/core/math/MathTestUtility.h"

namespace
{
const float kDeg = 3.14159274f / 180.0f;

Matrix3x3f AxisAngle(const Vector3f& axis, float degrees)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, degrees * kDeg);
    return m;
}

// The product is formed in a copy because *= overwrites its left side. Applied to a vector, the
// result acts with b first, then a.
Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r = a;
    r *= b;
    return r;
}
}

TEST(Matrix3x3, ConstantsAndConversionFrom4x4)
{
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(i % 4 == 0 ? 1.0f : 0.0f, Matrix3x3f::identity.m_Data[i]);
        EXPECT_EQ(0.0f, Matrix3x3f::zero.m_Data[i]);
    }
    // Giving every element its own index as value exposes a misplaced one: copying the first nine
    // floats straight across would not pass.
    Matrix4x4f m4;
    for (int i = 0; i < 16; ++i)
        m4.m_Data[i] = float(i);
    const Matrix3x3f m3(m4);
    EXPECT_EQ(m4.Get(2, 1), m3.Get(2, 1));
    EXPECT_EQ(m4.Get(0, 2), m3.Get(0, 2));
    const Matrix4x4f back(m3);
    EXPECT_EQ(m4.Get(1, 2), back.Get(1, 2));
    EXPECT_EQ(0.0f, back.Get(0, 3));
    EXPECT_EQ(0.0f, back.Get(3, 0));
    EXPECT_EQ(1.0f, back.Get(3, 3));
}

TEST(Matrix3x3, AxisAngleIsRightHanded)
{
    ExpectVectorNear(Vector3f(0, 1, 0), AxisAngle(Vector3f(0, 0, 1), 90).MultiplyVector3(Vector3f(1, 0, 0)), 1e-6f);
    ExpectVectorNear(Vector3f(0, 0, 1), AxisAngle(Vector3f(1, 0, 0), 90).MultiplyVector3(Vector3f(0, 1, 0)), 1e-6f);
    ExpectVectorNear(Vector3f(1, 0, 0), AxisAngle(Vector3f(0, 1, 0), 90).MultiplyVector3(Vector3f(0, 0, 1)), 1e-6f);
}

TEST(Matrix3x3, EulerToMatrixAppliesZThenXThenY)
{
    const Vector3f e(20 * kDeg, -35 * kDeg, 110 * kDeg);
    Matrix3x3f m;
    EulerToMatrix(e, m);
    // Read from right to left, the product turns about z by 110 degrees, then x by 20, then y by
    // -35. The three angles differ, so a swapped order changes the result.
    const Matrix3x3f expected = Multiply(Multiply(AxisAngle(Vector3f(0, 1, 0), -35), AxisAngle(Vector3f(1, 0, 0), 20)),
                                         AxisAngle(Vector3f(0, 0, 1), 110));
    ExpectMatrixNear(expected, m, 1e-6f);
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    Matrix3x3f m = AxisAngle(Normalize(Vector3f(1, 2, 3)), 40);
    m.Scale(Vector3f(2, 0.5f, 4));
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    ExpectMatrixNear(Matrix3x3f::identity, Multiply(m, inverse), 1e-5f);

    Matrix3x3f normal = m;
    ASSERT_TRUE(normal.InvertTranspose());
    // Transposed only now, since the identity check above needs the plain inverse. The zero
    // tolerance below means both routes must agree exactly.
    inverse.Transpose();
    ExpectMatrixNear(inverse, normal, 0.0f);

    Matrix3x3f singular = m;
    // A zero scale on one axis makes the determinant 0. Invert must then return false and leave
    // the zero matrix, not the old contents.
    singular.Scale(Vector3f(1, 0, 1));
    EXPECT_FALSE(singular.Invert());
    ExpectMatrixNear(Matrix3x3f::zero, singular, 0.0f);
}

TEST(Matrix3x3, FromToRotationCarriesFromOntoTo)
{
    struct Case { Vector3f from, to; };
    // The inputs are unit vectors. The two opposite pairs matter because their cross product is
    // zero and gives no rotation axis, and the equal pair has the same problem at angle zero.
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Normalize(Vector3f(1, -2, 0.5f))},
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {Normalize(Vector3f(1, 1, 1)), Normalize(Vector3f(-1, -1, -1))},
        {Vector3f(0, 0, 1), Vector3f(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        FromToRotation(c.from, c.to, m);
        ExpectVectorNear(c.to, m.MultiplyVector3(c.from), 1e-5f);
        // Hitting the target vector alone would also allow a matrix that stretches other
        // directions; a product of identity with the transpose rules that out.
        Matrix3x3f transposed = m;
        transposed.Transpose();
        ExpectMatrixNear(Matrix3x3f::identity, Multiply(m, transposed), 1e-5f);
    }
}

TEST(Matrix3x3, FromToRotationOfOppositeXIsHalfTurnAboutY)
{
    Matrix3x3f m;
    FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), m);
    // Any axis perpendicular to x would carry x onto -x, so this pins the choice: y stays and z
    // flips.
    ExpectMatrixNear(Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1), m, 1e-6f);
}

TEST(Matrix3x3, LookRotationBuildsBasisOrFailsCleanly)
{
    Matrix3x3f m;
    // Failure also writes identity, so here the return value is what shows success. The forward
    // length of 5 must not scale the result.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), m));
    ExpectMatrixNear(Matrix3x3f::identity, m, 1e-6f);

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 1, 0), m));
    ExpectVectorNear(Vector3f(1, 0, 0), m.MultiplyVector3(Vector3f(0, 0, 1)), 1e-6f);
    ExpectVectorNear(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f(0, 1, 0)), 1e-6f);

    const float nan = std::nanf("");
    struct Case { Vector3f forward, up; };
    // No basis can be formed from a zero vector, from forward parallel to up, or from NaN. NaN
    // makes every ordered comparison false, so a plain "length below epsilon" test would let it
    // through.
    const Case degenerate[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 3, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(nan, 0, 1), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Vector3f(nan, 1, 0)},
    };
    for (const Case& c : degenerate)
    {
        // Starting from zero proves that the failing call itself writes identity.
        Matrix3x3f out = Matrix3x3f::zero;
        EXPECT_FALSE(LookRotationToMatrix(c.forward, c.up, out));
        ExpectMatrixNear(Matrix3x3f::identity, out, 0.0f);
    }
}
