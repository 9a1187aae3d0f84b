/*
 * Provides the three-component float vector and its inline algebra, and declares the costlier
 * direction helpers. Operators work per component, and the length functions rest on Dot. Normalize
 * divides without a check, so input that may be near zero belongs with NormalizeRobust, which
 * reports that case through invLength.
 */
#pragma once
#include <cmath>

struct Vector3f
{
    float x, y, z;

    // Zero by default, so types holding a vector start at the origin without initialising it.
    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    // Maps 0, 1, 2 to x, y, z and so depends on their declaration order; NormalizeRobust writes
    // its result through it. i must be within that range.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector3f operator+(const Vector3f& v) const { return Vector3f(x + v.x, y + v.y, z + v.z); }
    constexpr Vector3f operator-(const Vector3f& v) const { return Vector3f(x - v.x, y - v.y, z - v.z); }
    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    constexpr Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    constexpr Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Compares exactly, so results that differ by rounding are unequal, while 0 and -0 are equal.
    constexpr bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vector3f& v) const { return !(*this == v); }
};

inline constexpr Vector3f operator*(float s, const Vector3f& v) { return v * s; }
inline constexpr float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters, as swapping the operands negates the result: x cross y gives (0, 0, 1). Parallel
// inputs give a zero vector, which Normalize can't take.
inline constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Multiplies component by component, unlike Dot, which sums the products.
inline constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
// Squaring can overflow to infinity for components beyond about 1e19, and Magnitude inherits that.
inline constexpr float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }
// Callers guarantee a non-zero vector; see NormalizeRobust for untrusted input.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

// A unit vector perpendicular to n.
Vector3f OrthoNormalVector(const Vector3f& n);
// Normalises without overflow or underflow by dividing through the largest
// component first; near-zero vectors give (0, 1, 0) with invLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);
// Spherical blend of two directions that also blends their lengths.
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t);
