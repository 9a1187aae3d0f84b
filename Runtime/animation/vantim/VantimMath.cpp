/*
 * Evaluates angles with fixed polynomials in place of the library's trigonometry, and builds
 * rotations and translation-rotation-scale transforms on top of them. Arguments are first folded
 * into the short range a polynomial covers: PolySinCos folds by whole turns, the arc functions by
 * inverting the ratio. Compose and Relative work through Rotate and the per-component helpers and
 * expect unit rotations. The functions share no mutable state.
 */
#include "Runtime/animation/vantim/VantimMath.h"

#include <cmath>

#include "Runtime/animation/vantim/ValueArrayOperations.h"

namespace vantim
{
namespace
{
// The nearest integer by adding and taking away 2^23 with the sign of x.
float NearestInteger(float x)
{
    const float shift = std::copysign(8388608.0f, x);
    // From 2^23 upwards a float has no fraction bits, so the addition itself does the rounding:
    // 0.75 becomes 8388609 and the subtraction leaves 1. A tie goes to the even neighbour, so 0.5
    // gives 0.
    const float sum = x + shift;
    return sum - shift;
}

// Both polynomials sum their terms in the order they are written, so that
// every build rounds them alike.
float TurnPolynomial(float z)
{
    // The sine of z turns, meant for z from -0.25 to 0.25; at 0.25, a quarter turn, the terms add
    // up to 1 within rounding.
    const float z2 = z * z;
    const float z4 = z2 * z2;
    const float z6 = z4 * z2;
    const float z8 = z4 * z4;
    return z * (6.283185f - 41.34166f * z2 + 81.60182f * z4 - 76.56862f * z6 + 39.657032f * z8);
}

// Arc tangent for u from -1 to 1; the callers bring larger ratios into that range first.
float AtanPolynomial(float u)
{
    const float u2 = u * u;
    const float u4 = u2 * u2;
    const float u6 = u4 * u2;
    const float u8 = u4 * u4;
    const float u10 = u8 * u2;
    const float u12 = u8 * u4;
    return u * (0.99999946f - 0.3332646f * u2 + 0.19881524f * u4 - 0.13487266f * u6 + 0.08387136f * u8 - 0.037013143f * u10 + 0.007862508f * u12);
}

// Signs for the x, y, z and w lanes: a for the first product of a lane in
// EulerToQuaternionOrdered, b for the second.
struct SignPair
{
    float a[4];
    float b[4];
};

// Per rotation order the signs that turn the half-angle products into the
// quaternion of that order.
constexpr SignPair kEulerSigns[6] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}},
    {{1, 1, 1, 1}, {1, 1, -1, -1}},
    {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}},
    {{1, -1, 1, 1}, {1, 1, -1, 1}},
    {{1, -1, 1, 1}, {1, 1, 1, -1}},
};
} // namespace

void PolySinCos(float angle, float& sine, float& cosine)
{
    // x counts turns, and its distance to the nearest whole turn is at most 0.5, which keeps the
    // polynomial's argument within a quarter turn of 0. For a quarter turn x is 0.25: the cosine
    // evaluates 0, the sine evaluates 0.25 and gives 1.
    const float x = angle * 0.15915494f;
    cosine = TurnPolynomial(0.25f - std::fabs(x - NearestInteger(x)));
    const float shifted = x - 0.25f;
    sine = TurnPolynomial(0.25f - std::fabs(shifted - NearestInteger(shifted)));
}

float PolyAtan(float u)
{
    if (std::fabs(u) <= 1.0f)
        return AtanPolynomial(u);
    // Past 1 the identity atan(u) = +-pi/2 - atan(1/u) applies, with the sign of u.
    const float half = std::copysign(1.5707964f, u);
    return half - AtanPolynomial(1.0f / u);
}

float PolyAtan2(float y, float x)
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    // Dividing by the larger magnitude keeps the ratio within 1. For y = 1, x = -1 the polynomial
    // gives -pi/4, and adding pi gives 3pi/4.
    if (std::fabs(x) >= std::fabs(y))
    {
        const float a = AtanPolynomial(y / x);
        if (x > 0.0f)
            return a;
        return y >= 0.0f ? a + 3.1415927f : a - 3.1415927f;
    }
    const float a = AtanPolynomial(x / y);
    return y > 0.0f ? 1.5707964f - a : -1.5707964f - a;
}

float PolyAsin(float s)
{
    // An input rounded just past 1 would make the square root below NaN, hence the clamp.
    const float c = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    return PolyAtan2(c, std::sqrt(1.0f - c * c));
}

float PolyAcos(float c)
{
    const float k = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return PolyAtan2(std::sqrt(1.0f - k * k), k);
}

float PolyTan(float angle)
{
    float s, c;
    PolySinCos(angle, s, c);
    // Near a quarter turn the polynomial cosine may round to 0; a tiny
    // divisor of the same sign keeps the result large and finite.
    if (std::fabs(c) < 1e-7f)
        c = std::copysign(1e-7f, c);
    return s / c;
}

// This is the inverse only for a unit quaternion, which Relative relies on.
float4 QuaternionConjugate(const float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

float Dot4(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float3 Rotate(const float4& q, const float3& v)
{
    // v + 2w (q x v) + 2 q x (q x v), per component.
    const float cx = q.y * v.z - q.z * v.y;
    const float cy = q.z * v.x - q.x * v.z;
    const float cz = q.x * v.y - q.y * v.x;
    const float ccx = q.y * cz - q.z * cy;
    const float ccy = q.z * cx - q.x * cz;
    const float ccz = q.x * cy - q.y * cx;
    return {v.x + 2.0f * (q.w * cx + ccx), v.y + 2.0f * (q.w * cy + ccy), v.z + 2.0f * (q.w * cz + ccz), 0.0f};
}

float3 Add(const float3& a, const float3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}

float3 Sub(const float3& a, const float3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

float3 Mul(const float3& a, const float3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f};
}

float3 Scale3(const float3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, 0.0f};
}

float Length3(const float3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

xform IdentityXform()
{
    return xform{};
}

xform Compose(const xform& a, const xform& b)
{
    xform result;
    // b's offset is scaled, then turned, then moved by a. With no rotation, a.t.x = 1, a.s.x = 2
    // and b.t.x = 3 give 7.
    result.t = Add(a.t, Rotate(a.q, Mul(a.s, b.t)));
    result.q = QuaternionMultiply(a.q, b.q);
    result.s = Mul(a.s, b.s);
    return result;
}

xform Relative(const xform& a, const xform& b)
{
    auto safe = [](float s) { return std::fabs(s) < 1e-9f ? 1.0f : s; };
    const float3 scale = {safe(a.s.x), safe(a.s.y), safe(a.s.z), 0.0f};
    const float4 inverse = QuaternionConjugate(a.q);
    // Undoes Compose in reverse order: take off a's offset, turn back, then divide by the scale.
    // The 7 of an offset 1 and scale 2 becomes 3 again.
    const float3 moved = Rotate(inverse, Sub(b.t, a.t));
    xform result;
    result.t = {moved.x / scale.x, moved.y / scale.y, moved.z / scale.z, 0.0f};
    result.q = QuaternionMultiply(inverse, b.q);
    result.s = {b.s.x / scale.x, b.s.y / scale.y, b.s.z / scale.z, 0.0f};
    return result;
}

float4 EulerToQuaternionOrdered(const float3& degrees, int order)
{
    // An order outside 0 to 5 falls back to entry 4.
    const SignPair& signs = kEulerSigns[order >= 0 && order < 6 ? order : 4];
    constexpr float kHalfRadians = 0.5f * 0.017453292f;
    float sx, cx, sy, cy, sz, cz;
    PolySinCos(degrees.x * kHalfRadians, sx, cx);
    PolySinCos(degrees.y * kHalfRadians, sy, cy);
    PolySinCos(degrees.z * kHalfRadians, sz, cz);
    // With a single non-zero angle the six orders agree; the signs start to matter when a second
    // angle joins in.
    return {signs.a[0] * sx * cy * cz + signs.b[0] * cx * sy * sz, signs.a[1] * sx * cy * sz + signs.b[1] * cx * sy * cz,
            signs.a[2] * cx * cy * sz + signs.b[2] * sx * sy * cz, signs.a[3] * cx * cy * cz + signs.b[3] * sx * sy * sz};
}
} // namespace vantim
