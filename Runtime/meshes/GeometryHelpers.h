#pragma once
// Small geometry services of the renderers for their neighbours: the
// weights of a point on a triangle (light-probe interpolation) and the
// scale kind of a transform through its parents.
#include <cstdint>

#include "Runtime/core/math/Vector3.h"

class Transform;

// Weights of corners A, B and C for P, projected along the axis the
// triangle faces most. A triangle without area gives (1, 0, 0).
Vector3f CalculateBarycentricCoordinates(const Vector3f* triangle, const Vector3f& point);

// 1 uniform scale other than 1, 2 non-uniform scale (which wins over 1), 4 an
// odd number of negative scale components along the parent chain.
uint32_t GetTransformType(Transform& transform);
