/*
 * Computes what a trail ribbon needs at its points: transformed position, distance from the point
 * before, a sideways vector and, at inner points, the offset where two segments join.
 * PrepareTrailPoints fills the caller's buffers in three passes whose order matters: positions,
 * then lengths and normals, then corners from neighbouring normals. The small helpers treat zero
 * lengths and zero divisors as cases of their own.
 */
#include "Runtime/meshes/renderers/TrailGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/object/GameManagerTable.h"

namespace
{
Vector4f TransformTrailPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f out;
    for (int row = 0; row < 4; ++row)
        (&out.x)[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + (m.Get(row, 2) * p.z + m.Get(row, 3));
    return out;
}

float LengthSquared(const Vector4f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
}

// One fixed form of the reciprocal square root, so trails come out the same
// on every machine.
float Length(float squared)
{
    // Without the test a zero length would give 0 times infinity, which is NaN.
    return squared > 0.0f ? squared * (1.0f / std::sqrt(squared)) : 0.0f;
}

Vector2f ScaledTo(const Vector2f& v, float length)
{
    const float squared = v.x * v.x + v.y * v.y;
    if (squared <= 0.0f)
        return v;
    const float scale = length / std::sqrt(squared);
    return Vector2f(v.x * scale, v.y * scale);
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// A division by zero gives the bound of its sign.
float ClampedSlope(float numerator, float denominator)
{
    // The sign bits are compared because -0.0 == 0.0: 1 over 0.0 gives 100000 and 1 over -0.0
    // gives -100000.
    if (denominator == 0.0f)
        return std::signbit(numerator) != std::signbit(denominator) ? -100000.0f : 100000.0f;
    return Clamp(numerator / denominator, -100000.0f, 100000.0f);
}

float AwayFromZero(float value)
{
    return std::fabs(value) < 0.01f ? std::copysign(0.01f, value) : value;
}
} // namespace

Vector2f CalculateTrailCornerOffset(const Vector2f& a, const Vector2f& b)
{
    // For a = (1, 0) and b = (0, 1) the slopes are -100000 and 0, and the lines meet at about (1,
    // 1).
    const float h = ClampedSlope(a.x, -a.y);
    const float m = ClampedSlope(-b.x, b.y);
    // Near-parallel lines have no usable crossing, and h - m is the divisor below.
    if (std::fabs(h - m) < 1e-5f)
        return a;
    const float k1 = a.y - h * a.x;
    const float k2 = b.y - m * b.x;
    const float x = (k2 - k1) / (h - m);
    const float y = k1 + h * x;
    const Vector2f difference(a.x - b.x, a.y - b.y), sum(a.x + b.x, a.y + b.y);
    // t reaches 1 when both squared lengths are at least 0.02; with a and b 0.1 apart it is 50 *
    // 0.01 = 0.5, halfway back to a.
    const float t = std::min(Clamp(50.0f * (difference.x * difference.x + difference.y * difference.y), 0.0f, 1.0f),
                             Clamp(50.0f * (sum.x * sum.x + sum.y * sum.y), 0.0f, 1.0f));
    return Vector2f(a.x + (x - a.x) * t, a.y + (y - a.y) * t);
}

Vector4f PrepareTrailPoints(TrailGeometryBuffers& buffers, Vector4f& total, const Matrix4x4f& matrix, const Vector3f* points)
{
    total = Vector4f(0, 0, 0, 0);
    const uint64_t n = buffers.pointCount;
    for (uint64_t i = 0; i < n; ++i)
        buffers.positions[i] = TransformTrailPoint(matrix, points[i]);
    for (uint64_t j = 0; j < n; ++j)
    {
        // Point 0 has no segment before it and borrows the one to point 1, which is why two points
        // are needed.
        const uint64_t k = std::max<uint64_t>(j, 1);
        Vector4f d = buffers.positions[k - 1] - buffers.positions[k];
        const float s = LengthSquared(d);
        if (j == 0)
            buffers.segmentLengths[0] = 0.0f;
        else
        {
            const float length = Length(s);
            buffers.segmentLengths[j] = length;
            total = total + Vector4f(length, length, length, length);
        }
        // A segment shorter than 0.001 gives no reliable direction, so the next one is used, or at
        // the end the previous normal. Its length has already been counted.
        if (s < 1e-6f)
        {
            if (k < n - 1)
                d = buffers.positions[k] - buffers.positions[k + 1];
            else if (j == 0)
                d = Vector4f(1, 0, 0, 0);
            else
            {
                buffers.normals[j] = buffers.normals[j - 1];
                continue;
            }
        }
        const Vector4f& p = buffers.positions[j];
        // Keeps a point at the origin from zeroing the cross product by itself.
        const Vector3f q(AwayFromZero(p.x), AwayFromZero(p.y), AwayFromZero(p.z));
        buffers.normals[j] = ScaledTo(Vector2f(q.y * d.z - q.z * d.y, q.z * d.x - q.x * d.z), 1.0f);
    }
    // Entry i belongs to point i + 1. Written as i + 2 < n because n - 2 would wrap for fewer than
    // two points.
    for (uint64_t i = 0; i + 2 < n; ++i)
    {
        // Negated as 0 - v, so a zero component stays +0 and a vertical
        // line's slope keeps the sign of its other component.
        const Vector2f& n1 = buffers.normals[i + 1];
        const Vector2f& n2 = buffers.normals[i + 2];
        Vector2f r = CalculateTrailCornerOffset(Vector2f(0.0f - n1.x, 0.0f - n1.y), Vector2f(0.0f - n2.x, 0.0f - n2.y));
        // Sharp bends put the crossing far out, so the offset is cut to length 4.
        if (r.x * r.x + r.y * r.y > 16.0f)
            r = ScaledTo(r, 4.0f);
        buffers.cornerOffsets[i] = r;
    }
    total = Vector4f(std::max(total.x, 1e-6f), std::max(total.y, 1e-6f), std::max(total.z, 1e-6f), std::max(total.w, 1e-6f));
    return total;
}
