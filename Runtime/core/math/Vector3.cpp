/*
 * Implements the vector operations that need branches to stay well-defined. OrthoNormalVector and
 * NormalizeRobust choose their divisor so it can't vanish, and Vector3Slerp rotates one direction
 * towards the other, using OrthoNormalVector when the two are opposed.
 */
#include "Runtime/core/math/Vector3.h"

#include <cmath>
#include "Runtime/core/math/Matrix3x3.h"

// n must have unit length: the second branch then has x² + y² of at least about 0.5, whereas a
// short vector along z would divide by zero there.
Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.707106769f)
    {
        // Mostly along z: stay in the y-z plane so the divisor can't vanish.
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    const float kZero = 1e-5f;
    // Small components are dropped even beside large ones, so (1, 1e-6, 0) gives exactly (1, 0,
    // 0).
    const float x = std::fabs(v.x) <= kZero ? 0.0f : v.x;
    const float y = std::fabs(v.y) <= kZero ? 0.0f : v.y;
    const float z = std::fabs(v.z) <= kZero ? 0.0f : v.z;
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);

    int bigIndex;
    if (ax >= ay && ax >= az)
        bigIndex = 0;
    else if (ay > ax && ay >= az)
        bigIndex = 1;
    else
        bigIndex = 2;

    const float components[3] = {x, y, z};
    const float big = components[bigIndex];
    if (big == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares in range for
    // both huge and tiny vectors.
    const double absBig = std::fabs(static_cast<double>(big));
    // Dividing by the absolute value keeps the signs of the other two. For (0, 3, -4): o1 = 0, o2
    // = 0.75, m = 0.8, giving (0, 0.6, -0.8) and invLength 0.2.
    const double o1 = components[(bigIndex + 1) % 3] / absBig;
    const double o2 = components[(bigIndex + 2) % 3] / absBig;
    const double m = 1.0 / std::sqrt(o1 * o1 + o2 * o2 + 1.0);
    invLength = static_cast<float>(m / absBig);

    Vector3f result;
    result[bigIndex] = static_cast<float>(big < 0.0f ? -m : m);
    result[(bigIndex + 1) % 3] = static_cast<float>(o1 * m);
    result[(bigIndex + 2) % 3] = static_cast<float>(o2 * m);
    return result;
}

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return a * (1.0f - t) + b * t;

    const float c = Dot(a, b) / (la * lb);
    // Nearly parallel vectors have a cross product too small to give a reliable axis. This also
    // keeps a cosine rounded above 1 away from acos.
    if (c > 0.99999f)
        return a * (1.0f - t) + b * t;

    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        // Opposite directions: every perpendicular axis is a valid path.
        axis = OrthoNormalVector(a / la);
        angle = t * 3.14159274f;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = std::acos(c) * t;
    }

    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    // Length blends linearly while the direction turns: lengths 2 and 4 at t = 0.5 give 3.
    return rotation.MultiplyVector3(a / la) * ((1.0f - t) * la + t * lb);
}
