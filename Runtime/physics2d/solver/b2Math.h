#pragma once
// The solver's value types, all in single precision: vectors, rotations,
// transforms, small matrices, sweeps and axis-aligned boxes.
#include <cmath>
#include <cstdint>

#include "Runtime/physics2d/solver/b2Settings.h"

inline bool b2IsValid(float x)
{
    return std::isfinite(x);
}

struct b2Vec2
{
    b2Vec2() = default;
    constexpr b2Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    void SetZero() { x = 0.0f; y = 0.0f; }
    void Set(float xIn, float yIn) { x = xIn; y = yIn; }

    b2Vec2 operator-() const { return b2Vec2(-x, -y); }
    void operator+=(const b2Vec2& v) { x += v.x; y += v.y; }
    void operator-=(const b2Vec2& v) { x -= v.x; y -= v.y; }
    void operator*=(float a) { x *= a; y *= a; }

    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }

    // Makes the vector unit length and answers its old length; a vector
    // shorter than epsilon is left as it is and 0 is answered.
    float Normalize()
    {
        const float length = Length();
        if (length < b2_epsilon)
            return 0.0f;
        const float inverse = 1.0f / length;
        x *= inverse;
        y *= inverse;
        return length;
    }

    bool IsValid() const { return b2IsValid(x) && b2IsValid(y); }

    // The vector turned a quarter counter-clockwise.
    b2Vec2 Skew() const { return b2Vec2(-y, x); }

    float x = 0.0f;
    float y = 0.0f;
};

struct b2Vec3
{
    b2Vec3() = default;
    constexpr b2Vec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    void SetZero() { x = 0.0f; y = 0.0f; z = 0.0f; }
    b2Vec3 operator-() const { return b2Vec3(-x, -y, -z); }
    void operator+=(const b2Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void operator-=(const b2Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void operator*=(float s) { x *= s; y *= s; z *= s; }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline b2Vec2 operator+(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x + b.x, a.y + b.y); }
inline b2Vec2 operator-(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x - b.x, a.y - b.y); }
inline b2Vec2 operator*(float s, const b2Vec2& a) { return b2Vec2(s * a.x, s * a.y); }
inline bool operator==(const b2Vec2& a, const b2Vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const b2Vec2& a, const b2Vec2& b) { return !(a == b); }

inline b2Vec3 operator+(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline b2Vec3 operator-(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline b2Vec3 operator*(float s, const b2Vec3& a) { return b2Vec3(s * a.x, s * a.y, s * a.z); }

inline float b2Dot(const b2Vec2& a, const b2Vec2& b) { return a.x * b.x + a.y * b.y; }
inline float b2Cross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }
// A vector crossed with a scalar: (s·a.y, −s·a.x).
inline b2Vec2 b2Cross(const b2Vec2& a, float s) { return b2Vec2(s * a.y, -s * a.x); }
// A scalar crossed with a vector: (−s·a.y, s·a.x).
inline b2Vec2 b2Cross(float s, const b2Vec2& a) { return b2Vec2(-s * a.y, s * a.x); }
inline float b2Dot(const b2Vec3& a, const b2Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline b2Vec3 b2Cross(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float b2Distance(const b2Vec2& a, const b2Vec2& b) { return (a - b).Length(); }
inline float b2DistanceSquared(const b2Vec2& a, const b2Vec2& b) { return (a - b).LengthSquared(); }

inline float b2Abs(float a) { return a > 0.0f ? a : -a; }
inline b2Vec2 b2Abs(const b2Vec2& a) { return b2Vec2(b2Abs(a.x), b2Abs(a.y)); }
inline float b2Min(float a, float b) { return a < b ? a : b; }
inline float b2Max(float a, float b) { return a > b ? a : b; }
inline b2Vec2 b2Min(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Min(a.x, b.x), b2Min(a.y, b.y)); }
inline b2Vec2 b2Max(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Max(a.x, b.x), b2Max(a.y, b.y)); }
inline float b2Clamp(float a, float low, float high) { return b2Max(low, b2Min(a, high)); }
inline int32_t b2Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t b2Max(int32_t a, int32_t b) { return a > b ? a : b; }

// The unit vector of v, or v itself when it is shorter than epsilon.
inline b2Vec2 b2Normalized(b2Vec2 v)
{
    v.Normalize();
    return v;
}

// Columns ex and ey.
struct b2Mat22
{
    b2Mat22() = default;
    b2Mat22(const b2Vec2& c1, const b2Vec2& c2) : ex(c1), ey(c2) {}

    void SetZero() { ex.SetZero(); ey.SetZero(); }
    // A zero determinant gives the zero matrix.
    b2Mat22 GetInverse() const;
    // Solves A·x = b; a zero determinant gives the zero vector. Inline: the
    // joints call it in their inner iterations.
    b2Vec2 Solve(const b2Vec2& b) const { return Solve(b, GetSolveScale()); }
    // The reciprocal of the determinant (0 for a zero determinant): a matrix
    // that several solves share divides once.
    float GetSolveScale() const
    {
        const float det = ex.x * ey.y - ey.x * ex.y;
        return det != 0.0f ? 1.0f / det : 0.0f;
    }
    // Solve(b) with the scale GetSolveScale() answered for this matrix.
    b2Vec2 Solve(const b2Vec2& b, float scale) const
    {
        const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
        return b2Vec2(scale * (a22 * b.x - a12 * b.y), scale * (a11 * b.y - a21 * b.x));
    }

    b2Vec2 ex;
    b2Vec2 ey;
};

// Columns ex, ey and ez.
struct b2Mat33
{
    b2Mat33() = default;
    b2Mat33(const b2Vec3& c1, const b2Vec3& c2, const b2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}

    void SetZero() { ex.SetZero(); ey.SetZero(); ez.SetZero(); }

    // Cramer's rule with the determinant ex·(ey × ez); a zero determinant
    // gives the zero vector or matrix instead of a division by zero.
    b2Vec3 Solve33(const b2Vec3& b) const;
    // The upper-left 2×2 block only.
    b2Vec2 Solve22(const b2Vec2& b) const { return Block22().Solve(b); }
    // The upper-left block's b2Mat22::GetSolveScale and the solve with it.
    float GetSolveScale22() const { return Block22().GetSolveScale(); }
    b2Vec2 Solve22(const b2Vec2& b, float scale) const { return Block22().Solve(b, scale); }
    b2Mat22 Block22() const { return b2Mat22(b2Vec2(ex.x, ex.y), b2Vec2(ey.x, ey.y)); }
    // The inverse of the upper-left 2×2 block, zero third row and column.
    void GetInverse22(b2Mat33* m) const;
    // The inverse of a symmetric matrix.
    void GetSymInverse33(b2Mat33* m) const;

    b2Vec3 ex;
    b2Vec3 ey;
    b2Vec3 ez;
};

// A rotation as the sine and cosine of its angle.
struct b2Rot
{
    b2Rot() = default;
    explicit b2Rot(float angle) : s(std::sin(angle)), c(std::cos(angle)) {}

    void Set(float angle)
    {
        s = std::sin(angle);
        c = std::cos(angle);
    }
    void SetIdentity()
    {
        s = 0.0f;
        c = 1.0f;
    }
    float GetAngle() const { return std::atan2(s, c); }
    b2Vec2 GetXAxis() const { return b2Vec2(c, s); }
    b2Vec2 GetYAxis() const { return b2Vec2(-s, c); }

    float s = 0.0f;
    float c = 1.0f;
};

// A point maps to q·v + p.
struct b2Transform
{
    b2Transform() = default;
    b2Transform(const b2Vec2& position, const b2Rot& rotation) : p(position), q(rotation) {}

    void SetIdentity()
    {
        p.SetZero();
        q.SetIdentity();
    }
    void Set(const b2Vec2& position, float angle)
    {
        p = position;
        q.Set(angle);
    }

    b2Vec2 p;
    b2Rot q;
};

inline b2Vec2 b2Mul(const b2Mat22& A, const b2Vec2& v) { return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y); }
inline b2Vec2 b2MulT(const b2Mat22& A, const b2Vec2& v) { return b2Vec2(b2Dot(v, A.ex), b2Dot(v, A.ey)); }
inline b2Vec3 b2Mul(const b2Mat33& A, const b2Vec3& v) { return v.x * A.ex + v.y * A.ey + v.z * A.ez; }
inline b2Vec2 b2Mul22(const b2Mat33& A, const b2Vec2& v) { return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y); }

// Rotation composition q·r and qᵀ·r.
inline b2Rot b2Mul(const b2Rot& q, const b2Rot& r)
{
    b2Rot qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}
inline b2Rot b2MulT(const b2Rot& q, const b2Rot& r)
{
    b2Rot qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}
inline b2Vec2 b2Mul(const b2Rot& q, const b2Vec2& v) { return b2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y); }
inline b2Vec2 b2MulT(const b2Rot& q, const b2Vec2& v) { return b2Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y); }

inline b2Vec2 b2Mul(const b2Transform& T, const b2Vec2& v)
{
    const float x = (T.q.c * v.x - T.q.s * v.y) + T.p.x;
    const float y = (T.q.s * v.x + T.q.c * v.y) + T.p.y;
    return b2Vec2(x, y);
}
inline b2Vec2 b2MulT(const b2Transform& T, const b2Vec2& v)
{
    const float px = v.x - T.p.x;
    const float py = v.y - T.p.y;
    return b2Vec2(T.q.c * px + T.q.s * py, -T.q.s * px + T.q.c * py);
}
// A·B and Aᵀ·B: the second maps B's frame into A's.
inline b2Transform b2Mul(const b2Transform& A, const b2Transform& B)
{
    return b2Transform(b2Mul(A.q, B.p) + A.p, b2Mul(A.q, B.q));
}
inline b2Transform b2MulT(const b2Transform& A, const b2Transform& B)
{
    return b2Transform(b2MulT(A.q, B.p - A.p), b2MulT(A.q, B.q));
}

// A body's motion over a step: the centre of mass in body coordinates, the
// centre and angle at the start (c0, a0, holding at fraction alpha0 of the
// step) and at the end (c, a).
struct b2Sweep
{
    // The transform at fraction beta between the start and the end.
    void GetTransform(b2Transform* xf, float beta) const;
    // Moves the start forward to fraction alpha of the step.
    void Advance(float alpha);
    // Brings the start angle into [0, 2 pi), moving the end angle alike.
    void Normalize();

    b2Vec2 localCenter;
    b2Vec2 c0;
    b2Vec2 c;
    float a0 = 0.0f;
    float a = 0.0f;
    float alpha0 = 0.0f;
};

struct b2AABB
{
    bool IsValid() const;
    b2Vec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
    b2Vec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }
    // Twice the width plus the height: the tree's cost measure.
    float GetPerimeter() const
    {
        const float wx = upperBound.x - lowerBound.x;
        const float wy = upperBound.y - lowerBound.y;
        return 2.0f * (wx + wy);
    }
    void Combine(const b2AABB& aabb)
    {
        lowerBound = b2Min(lowerBound, aabb.lowerBound);
        upperBound = b2Max(upperBound, aabb.upperBound);
    }
    void Combine(const b2AABB& aabb1, const b2AABB& aabb2)
    {
        lowerBound = b2Min(aabb1.lowerBound, aabb2.lowerBound);
        upperBound = b2Max(aabb1.upperBound, aabb2.upperBound);
    }
    // True when aabb lies inside this box (shared bounds count as inside).
    bool Contains(const b2AABB& aabb) const
    {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y && aabb.upperBound.x <= upperBound.x &&
               aabb.upperBound.y <= upperBound.y;
    }

    b2Vec2 lowerBound;
    b2Vec2 upperBound;
};

// Boxes that only touch overlap. Computed without early exits, so the
// compiler needs no branch for it: in a tree query whether two boxes overlap
// is a coin toss to the branch predictor.
inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    const b2Vec2 d1 = b.lowerBound - a.upperBound;
    const b2Vec2 d2 = a.lowerBound - b.upperBound;
    return !((d1.x > 0.0f) | (d1.y > 0.0f) | (d2.x > 0.0f) | (d2.y > 0.0f));
}
