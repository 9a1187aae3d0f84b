#pragma once
// The clamps the module checks share. A value that is not a number lands on
// the lower bound, so stored NaN never reaches a particle pass.
#include <limits>

inline float ClampModuleValue(float value, float low, float high)
{
    return value >= low ? (value <= high ? value : high) : low;
}

// Values not above 0 (and NaN) become 0.
inline float AtLeastZero(float value)
{
    return value > 0.0f ? value : 0.0f;
}

constexpr float kNoUpperBound = std::numeric_limits<float>::infinity();
