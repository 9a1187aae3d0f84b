/*
 * Holds a centre and radius, by default zero-sized at the origin.
 */
#pragma once
#include "Runtime/core/math/Vector3.h"

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};
