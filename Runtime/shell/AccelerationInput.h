#pragma once
// The current acceleration in units of gravity, already turned to the
// interface orientation. Samples arrive on the sensor queue's threads while
// scripts read on the main thread, so all three values move together under
// one lock.
#include <cstdint>

#include "Runtime/core/math/Vector3.h"

// The timestamp is not used.
void AddAccelerationSample(float x, float y, float z, double timestamp);
void ClearAcceleration();
Vector3f GetAcceleration();

// A device-frame sample turned to the content orientation (1 portrait,
// 2 upside down, 3 and 4 the two landscapes): only x and y change.
Vector3f RotateAccelerationToOrientation(const Vector3f& raw, int32_t orientation);
