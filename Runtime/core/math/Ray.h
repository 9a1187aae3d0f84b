/*
 * Holds a start point and a direction, which the constructor stores without normalising.
 */
#pragma once
#include "Runtime/core/math/Vector3.h"

struct Ray
{
    Vector3f origin;
    Vector3f direction;

    constexpr Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& dir) : origin(o), direction(dir) {}
};
