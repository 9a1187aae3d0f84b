/*
 * Compares matrices, vectors and rotations element by element within an absolute tolerance. The
 * checks are non-fatal gtest expectations, so one call reports all differing elements and the test
 * carries on.
 */
#pragma once
#include <gtest/gtest.h>
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"

inline void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float epsilon)
{
    // The first number of the label runs fastest: index 6 is reported as (2, 1). An epsilon of 0
    // demands equal values.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], epsilon) << "element (" << i % 4 << ", " << i / 4 << ")";
}

inline void ExpectMatrixNear(const Matrix3x3f& expected, const Matrix3x3f& actual, float epsilon)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], epsilon) << "element (" << i % 3 << ", " << i / 3 << ")";
}

inline void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float epsilon)
{
    EXPECT_NEAR(expected.x, actual.x, epsilon);
    EXPECT_NEAR(expected.y, actual.y, epsilon);
    EXPECT_NEAR(expected.z, actual.z, epsilon);
}

// q and -q are the same rotation, so compare the matrices.
inline void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float epsilon)
{
    Matrix3x3f a, b;
    QuaternionToMatrix3x3(expected, a);
    QuaternionToMatrix3x3(actual, b);
    ExpectMatrixNear(a, b, epsilon);
}
