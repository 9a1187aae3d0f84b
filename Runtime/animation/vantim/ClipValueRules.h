#pragma once
// What every curve of a clip must satisfy before anything samples it, the
// legacy keyframe curves and the muscle clip's streamed, dense and constant
// curves alike: keys in time order, and every value a curve yields over its
// whole span (a key's, a cubic segment's anywhere between its keys, every
// step of its evaluation) within kMaxClipValue. Finite keys alone are not
// enough: +3.4e38 then -3.4e38 makes a segment whose cubic is infinite, and a
// blend or an interpolation takes the difference of two values, which stays
// finite only below half the float range.
#include <algorithm>
#include <cmath>
#include <limits>

namespace vantim
{
constexpr float kMaxClipValue = std::numeric_limits<float>::max() / 2.0f;

// False for NaN, the infinities and magnitudes past the bound.
inline bool IsSoundClipValue(float value)
{
    return std::fabs(value) <= kMaxClipValue;
}

// A key time that can follow the one before (-infinity for the first).
inline bool IsSoundKeyTime(float previous, float time)
{
    return std::isfinite(time) && time >= previous;
}

// The cubic ((a u + b) u + c) u + d for u in [0, length]. With x = max(1,
// length), |d| + |c| x + |b| x^2 + |a| x^3 bounds the result and every
// partial result of that evaluation order, so bounding it bounds them all.
inline bool IsSoundClipSegment(float a, float b, float c, float d, float length)
{
    if (!(length >= 0.0f))
        return false;
    if (!std::isfinite(length))
        return a == 0.0f && b == 0.0f && c == 0.0f && IsSoundClipValue(d);
    const double x = std::max(1.0, double(length));
    const double bound = std::fabs(double(d)) + x * (std::fabs(double(c)) + x * (std::fabs(double(b)) + x * std::fabs(double(a))));
    return bound <= double(kMaxClipValue);
}
} // namespace vantim
