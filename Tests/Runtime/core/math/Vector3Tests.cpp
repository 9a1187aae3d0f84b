/*
 * Checks slerp, perpendicular vectors and robust normalisation of three-component vectors, mostly
 * at inputs where a direct formula would divide by zero, overflow or lack a unique answer.
 */
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Runtime/core/math/Vector3.h"
#include "Tests/Runtime/core/math/MathTestUtility.h"

TEST(Vector3, Vector3SlerpOfOppositeVectorsTurnsAboutOrthoNormal)
{
    // Opposite vectors share no unique plane, so the turn needs a chosen axis. Expecting -z
    // halfway pins that choice.
    ExpectVectorNear(Vector3f(0, 0, -1), Vector3Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f), 1e-6f);
}

TEST(Vector3, Vector3SlerpBlendsDirectionAndLength)
{
    const Vector3f r = Vector3Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    // Length is blended apart from direction: 2 and 4 give 3, at 45 degrees between the axes.
    EXPECT_NEAR(3.0f, Magnitude(r), 1e-5f);
    EXPECT_NEAR(r.x, r.y, 1e-5f);
    EXPECT_EQ(0.0f, r.z);

    ExpectVectorNear(Vector3f(0, 4, 0), Vector3Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 1.0f), 1e-5f);
    // A zero-length end takes the linear blend instead of dividing by zero.
    ExpectVectorNear(Vector3f(1, 0, 0), Vector3Slerp(Vector3f(0, 0, 0), Vector3f(2, 0, 0), 0.5f), 0.0f);
    ExpectVectorNear(Vector3f(1.5f, 0, 0), Vector3Slerp(Vector3f(1, 0, 0), Vector3f(2, 0, 0), 0.5f), 1e-6f);
}

TEST(Vector3, OrthoNormalVectorIsUnitAndPerpendicular)
{
    // Both z poles are included because a perpendicular built from x and y alone would have zero
    // length there.
    const Vector3f inputs[] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1), Normalize(Vector3f(1, 2, 3)),
                               Normalize(Vector3f(-3, 0.1f, 0.2f))};
    for (const Vector3f& n : inputs)
    {
        const Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(1.0f, Magnitude(o), 1e-6f);
        EXPECT_NEAR(0.0f, Dot(n, o), 1e-6f);
    }
}

TEST(Vector3, NormalizeRobust)
{
    const float big = std::numeric_limits<float>::max();
    struct Case { Vector3f in; Vector3f out; float invLength; };
    // Vectors too short to have a direction return positive y with an inverse length of 0.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-5f, -1e-5f, 1e-6f), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3, 4, 0), Vector3f(0.6f, 0.8f, 0), 0.2f},
        {Vector3f(-2, 0, 0), Vector3f(-1, 0, 0), 0.5f},
        {Vector3f(0, 0, -4), Vector3f(0, 0, -1), 0.25f},
        // Components at the noise floor count as zero.
        {Vector3f(2, 1e-5f, -1e-5f), Vector3f(1, 0, 0), 0.5f},
        // Squaring these would overflow a float.
        {Vector3f(big, big, 0), Vector3f(0.70710678f, 0.70710678f, 0), 0.70710678f / big},
    };
    for (const Case& c : cases)
    {
        // Zero is a valid result, so the start value is -1 to reveal an output that was not
        // written.
        float invLength = -1.0f;
        const Vector3f r = NormalizeRobust(c.in, invLength);
        ExpectVectorNear(c.out, r, 1e-6f);
        // In the overflow case the expected value is about 2.1e-39, below the normal float range,
        // so flushing such values to zero would fail here.
        EXPECT_FLOAT_EQ(c.invLength, invLength);
    }
}
