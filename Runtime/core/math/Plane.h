#pragma once
// A plane {normal, d}: the signed distance of p is dot(normal, p) + d, and p
// is inside (in front) when that is not negative. Culling sets are arrays of
// planes; a frustum has six.
#include "Runtime/core/math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float d = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& n, float distance) : normal(n), d(distance) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + d; }
};
