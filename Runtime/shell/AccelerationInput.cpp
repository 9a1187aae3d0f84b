/*
 * Keeps the latest acceleration sample under one mutex, where a new sample replaces the old one,
 * and turns raw samples to an interface orientation.
 */
#include "Runtime/shell/AccelerationInput.h"

#include "Runtime/core/threads/Mutex.h"

namespace
{
Mutex s_AccelerationLock;
Vector3f s_Acceleration(0.0f, 0.0f, 0.0f);
}

void AddAccelerationSample(float x, float y, float z, double)
{
    Mutex::AutoLock lock(s_AccelerationLock);
    s_Acceleration = Vector3f(x, y, z);
}

void ClearAcceleration()
{
    Mutex::AutoLock lock(s_AccelerationLock);
    s_Acceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetAcceleration()
{
    Mutex::AutoLock lock(s_AccelerationLock);
    return s_Acceleration;
}

Vector3f RotateAccelerationToOrientation(const Vector3f& raw, int32_t orientation)
{
    switch (orientation)
    {
        case 2: return Vector3f(-raw.x, -raw.y, raw.z);
        // The landscapes are quarter turns: raw (1, 0, 0) becomes (0, 1, 0) for 3 and (0, -1, 0)
        // for 4.
        case 3: return Vector3f(-raw.y, raw.x, raw.z);
        case 4: return Vector3f(raw.y, -raw.x, raw.z);
        default: return raw;
    }
}
