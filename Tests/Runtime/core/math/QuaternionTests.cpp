/*
 * Checks Euler conversion in six axis orders, conversion to and from matrices, products, slerp and
 * look rotations. The Euler tests compare with matrices composed one axis at a time, so an error
 * shared by the quaternion functions cannot cancel out. The lookup tables are indexed by the
 * RotationOrder value, so their rows must stay in the enum's numeric order. Since q and -q are the
 * same rotation, several tests compare rotations or absolute dot products, not components.
 */
#include <cmath>
#include <utility>
#include <gtest/gtest.h>
#include "Runtime/core/math/Quaternion.h"
#include "Tests/Runtime/core/math/MathTestUtility.h"

namespace
{
const float kQuaternionDeg = 3.14159274f / 180.0f;
const RotationOrder kOrders[] = {kOrderXYZ, kOrderXZY, kOrderYZX, kOrderYXZ, kOrderZXY, kOrderZYX};

Matrix3x3f AxisRotation(int axis, float radians)
{
    Vector3f a(0, 0, 0);
    a[axis] = 1.0f;
    Matrix3x3f m;
    m.SetAxisAngle(a, radians);
    return m;
}

// The rotation of an order composed from axis matrices, independently of the
// quaternion code.
Matrix3x3f EulerMatrix(const Vector3f& e, RotationOrder order)
{
    // Each row lists axes in the order they act on a vector, 0 for x to 2 for z. The ZXY row {2,
    // 0, 1} means z first, then x, then y.
    static const int kApplied[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const int* axes = kApplied[order];
    // *= multiplies on the right and the rightmost matrix acts first, so the build starts with the
    // axis applied last. ZXY becomes Ry * Rx * Rz.
    Matrix3x3f m = AxisRotation(axes[2], e[axes[2]]);
    m *= AxisRotation(axes[1], e[axes[1]]);
    m *= AxisRotation(axes[0], e[axes[0]]);
    return m;
}

// The axis that each order sets up as its middle (asin) angle.
int MiddleAxis(RotationOrder order)
{
    // These are the middle entries of the rows in EulerMatrix's table, and the two must be changed
    // together.
    static const int kMiddle[6] = {1, 2, 2, 0, 0, 1};
    return kMiddle[order];
}
}

TEST(Quaternion, EulerToQuaternionComposesAxesInTheOrdersSequence)
{
    const Vector3f e(25 * kQuaternionDeg, -70 * kQuaternionDeg, 130 * kQuaternionDeg);
    for (RotationOrder order : kOrders)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(EulerToQuaternion(e, order), m);
        SCOPED_TRACE(order);
        ExpectMatrixNear(EulerMatrix(e, order), m, 1e-5f);
    }
    Matrix3x3f zxy;
    // This overload takes no order and must agree with ZXY.
    EulerToMatrix(e, zxy);
    ExpectMatrixNear(EulerMatrix(e, kOrderZXY), zxy, 1e-5f);
}

TEST(Quaternion, EulerRoundTripsForEveryOrder)
{
    // Middle angle within +-90, outer angles within +-180, away from the lock.
    const Vector3f angles[] = {
        Vector3f(0, 0, 0),
        Vector3f(10, 20, 30),
        Vector3f(-45, 60, -170),
        Vector3f(89, -89, 1),
        Vector3f(-170, 85, 120),
        Vector3f(179, -80, -179),
    };
    for (RotationOrder order : kOrders)
    {
        // The angles are copied because the swap below edits them, and the next order must start
        // from the original values.
        for (Vector3f degrees : angles)
        {
            // Keep the order's middle axis in the asin range.
            const int middle = MiddleAxis(order);
            // a and b are the two outer axes. When the middle angle exceeds 89 degrees it trades
            // places with the smaller outer one. For ZXY the middle is x, so (-170, 85, 120)
            // becomes (85, -170, 120), which has a unique answer again.
            const int a = (middle + 1) % 3, b = (middle + 2) % 3;
            if (std::fabs(degrees[middle]) > 89.0f)
                std::swap(degrees[middle], degrees[std::fabs(degrees[a]) < std::fabs(degrees[b]) ? a : b]);
            const Vector3f e = degrees * kQuaternionDeg;
            const Vector3f back = QuaternionToEuler(EulerToQuaternion(e, order), order);
            SCOPED_TRACE(testing::Message() << "order " << order << " angles " << degrees.x << " " << degrees.y << " " << degrees.z);
            // Near 89 degrees asin magnifies rounding by about 1 / cos(89 degrees), or 57, so the
            // tolerance is far wider than in the matrix comparison.
            ExpectVectorNear(e, back, 2e-3f);
        }
    }
}

TEST(Quaternion, EulerAtGimbalLockZeroesFirstAxisAndKeepsTheRotation)
{
    // The first entry of each row in EulerMatrix's table, the axis whose angle is set to zero at
    // the lock.
    static const int kFirstApplied[6] = {0, 0, 1, 1, 2, 2};
    for (RotationOrder order : kOrders)
    {
        for (float middleDegrees : {90.0f, -90.0f})
        {
            Vector3f e(0.4f, -0.7f, 1.1f);
            e[MiddleAxis(order)] = middleDegrees * kQuaternionDeg;
            const Quaternionf q = EulerToQuaternion(e, order);
            const Vector3f back = QuaternionToEuler(q, order);
            SCOPED_TRACE(testing::Message() << "order " << order << " middle " << middleDegrees);
            // With the middle angle at 90 degrees the first and last axes turn about the same
            // line, so their separate angles cannot be recovered. The whole turn goes to the last
            // axis, and the first must be exactly zero.
            EXPECT_EQ(0.0f, back[kFirstApplied[order]]);
            EXPECT_FALSE(std::isnan(back.x) || std::isnan(back.y) || std::isnan(back.z));
            // asin near +-1 loses about sqrt(float epsilon) of the middle angle.
            ExpectSameRotation(q, EulerToQuaternion(back, order), 1e-3f);
        }
    }

    // The default order at x = 90: z folds into y.
    const Vector3f back = QuaternionToEuler(EulerToQuaternion(Vector3f(90 * kQuaternionDeg, 30 * kQuaternionDeg, 20 * kQuaternionDeg), kOrderZXY), kOrderZXY);
    // At x = 90 just y minus z matters, so y = 30 and z = 20 come back as y = 10 and z = 0.
    EXPECT_EQ(0.0f, back.z);
    EXPECT_NEAR(90 * kQuaternionDeg, back.x, 1e-3f);
    EXPECT_NEAR(10 * kQuaternionDeg, back.y, 1e-3f);
}

TEST(Quaternion, MatrixToQuaternionRoundTripsThroughEveryBranch)
{
    // Rotations dominated by w (positive trace), then by x, y and z.
    const Quaternionf cases[] = {
        Normalize(Quaternionf(0.1f, -0.2f, 0.3f, 0.9f)),
        Normalize(Quaternionf(0.9f, 0.2f, -0.1f, 0.1f)),
        Normalize(Quaternionf(-0.2f, 0.9f, 0.3f, -0.1f)),
        Normalize(Quaternionf(0.1f, 0.3f, -0.9f, 0.05f)),
        Quaternionf(0, 0, 1, 0),
    };
    // The last case is a half turn about z: w is 0 and the trace is -1, so a conversion that
    // divides by w could not handle it.
    for (const Quaternionf& q : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_NEAR(1.0f, Magnitude(back), 1e-6f);
        // The conversion may return -q, for which the dot product is -1, so the absolute value is
        // compared.
        EXPECT_NEAR(1.0f, std::fabs(Dot(q, back)), 1e-5f);
    }
}

TEST(Quaternion, QuaternionToMatrixMatches3x3AndHasNoTranslation)
{
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.5f, 0.1f, 0.8f));
    Matrix4x4f m4;
    // The nines reveal an element of the last row or column that the conversion fails to write.
    for (float& v : m4.m_Data)
        v = 9.0f;
    QuaternionToMatrix(q, m4);
    Matrix3x3f m3;
    QuaternionToMatrix3x3(q, m3);
    ExpectMatrixNear(m3, Matrix3x3f(m4), 0.0f);
    EXPECT_EQ(Vector3f(0, 0, 0), m4.GetPosition());
    EXPECT_EQ(0.0f, m4.Get(3, 1));
    EXPECT_EQ(1.0f, m4.Get(3, 3));
}

TEST(Quaternion, MultiplyQuaternionsIsHamiltonProduct)
{
    const Quaternionf a = EulerToQuaternion(Vector3f(0.3f, 0, 0), kOrderZXY);
    const Quaternionf b = EulerToQuaternion(Vector3f(0, 0.5f, 0), kOrderZXY);
    const Quaternionf c = EulerToQuaternion(Vector3f(0, 0, 0.7f), kOrderZXY);
    Quaternionf abc;
    MultiplyQuaternions3(a, b, c, abc);
    const Vector3f v(1, 2, 3);
    // The product a * b * c applies c first, so the nested rotations run from the inside out in
    // the same order.
    ExpectVectorNear(RotateVectorByQuat(a, RotateVectorByQuat(b, RotateVectorByQuat(c, v))), RotateVectorByQuat(abc, v), 1e-5f);
    // i * j = k fixes the multiplication order, as the reversed product would give -k.
    const Quaternionf i = Quaternionf(1, 0, 0, 0) * Quaternionf(0, 1, 0, 0);
    EXPECT_EQ(Quaternionf(0, 0, 1, 0), i);
}

TEST(Quaternion, SlerpTakesArcOrNormalisedLinearPath)
{
    const Quaternionf identity = Quaternionf::Identity();
    const Quaternionf quarterZ = EulerToQuaternion(Vector3f(0, 0, 90 * kQuaternionDeg), kOrderZXY);
    const Quaternionf halfway = QuaternionSlerp(identity, quarterZ, 0.5f);
    ExpectSameRotation(EulerToQuaternion(Vector3f(0, 0, 45 * kQuaternionDeg), kOrderZXY), halfway, 1e-6f);

    // Shorter arc: -quarterZ is the same rotation.
    ExpectSameRotation(halfway, QuaternionSlerp(identity, -quarterZ, 0.5f), 1e-6f);

    // d = 0.96: the normalised linear blend, not the arc.
    const Quaternionf b(0, 0, std::sqrt(1.0f - 0.96f * 0.96f), 0.96f);
    const Quaternionf linear = QuaternionSlerp(identity, b, 0.25f);
    // Before normalising, the blend is z = 0.28 * 0.25 = 0.07 and w = 1 - 0.04 * 0.25 = 0.99, so z
    // ends near 0.0705. The true arc would give about 0.0709, enough for the comparison to tell
    // the paths apart.
    const Quaternionf expected = Normalize(identity + (b - identity) * 0.25f);
    EXPECT_FLOAT_EQ(expected.z, linear.z);
    EXPECT_FLOAT_EQ(expected.w, linear.w);

    const Quaternionf a = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.7f));
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        // Taking the shorter arc flips -a to a, so both ends coincide and the angle is zero.
        // Dividing by its sine would give NaN, while the result must be a for each t.
        const Quaternionf r = QuaternionSlerp(a, -a, t);
        EXPECT_FLOAT_EQ(a.x, r.x);
        EXPECT_FLOAT_EQ(a.y, r.y);
        EXPECT_FLOAT_EQ(a.z, r.z);
        EXPECT_FLOAT_EQ(a.w, r.w);
    }
}

TEST(Quaternion, LookRotationAndFromToQuaternion)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), q));
    // Forward is positive z, which the rotation must carry onto the requested direction.
    ExpectVectorNear(Vector3f(1, 0, 0), RotateVectorByQuat(q, Vector3f(0, 0, 1)), 1e-6f);

    const Quaternionf untouched(0.5f, 0.5f, 0.5f, 0.5f);
    q = untouched;
    // A zero forward vector has no direction, so the call reports failure and must leave the
    // caller's quaternion as it was.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(untouched, q);

    const Vector3f to = Normalize(Vector3f(-1, 2, 2));
    ExpectVectorNear(to, RotateVectorByQuat(FromToQuaternion(Vector3f(0, 0, 1), to), Vector3f(0, 0, 1)), 1e-5f);
}
