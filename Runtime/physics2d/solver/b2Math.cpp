/*
 * Small matrix inverses, sweep interpolation and a box check for the solver. The matrix routines
 * invert the determinant only when it is non-zero, so a singular finite matrix yields zeros.
 */
#include "Runtime/physics2d/solver/b2Math.h"

b2Mat22 b2Mat22::GetInverse() const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    b2Mat22 B;
    B.ex.x = det * d;
    B.ey.x = -det * b;
    B.ex.y = -det * c;
    B.ey.y = det * a;
    return B;
}

// Cramer's rule: each component replaces one column with b.
b2Vec3 b2Mat33::Solve33(const b2Vec3& b) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    b2Vec3 x;
    x.x = det * b2Dot(b, b2Cross(ey, ez));
    x.y = det * b2Dot(ex, b2Cross(b, ez));
    x.z = det * b2Dot(ex, b2Cross(ey, b));
    return x;
}

void b2Mat33::GetInverse22(b2Mat33* M) const
{
    const b2Mat22 inverse = b2Mat22(b2Vec2(ex.x, ex.y), b2Vec2(ey.x, ey.y)).GetInverse();
    M->ex = b2Vec3(inverse.ex.x, inverse.ex.y, 0.0f);
    M->ey = b2Vec3(inverse.ey.x, inverse.ey.y, 0.0f);
    M->ez.SetZero();
}

void b2Mat33::GetSymInverse33(b2Mat33* M) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;

    // Reads one triangle and mirrors the results, so the matrix must be symmetric.
    const float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    const float a22 = ey.y, a23 = ez.y;
    const float a33 = ez.z;

    M->ex.x = det * (a22 * a33 - a23 * a23);
    M->ex.y = det * (a13 * a23 - a12 * a33);
    M->ex.z = det * (a12 * a23 - a13 * a22);

    M->ey.x = M->ex.y;
    M->ey.y = det * (a11 * a33 - a13 * a13);
    M->ey.z = det * (a13 * a12 - a11 * a23);

    M->ez.x = M->ex.z;
    M->ez.y = M->ey.z;
    M->ez.z = det * (a11 * a22 - a12 * a12);
}

void b2Sweep::GetTransform(b2Transform* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    const float angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    // The sweep tracks the centre of mass; the rotation must be set before stepping back to the
    // body origin.
    xf->p -= b2Mul(xf->q, localCenter);
}

void b2Sweep::Advance(float alpha)
{
    // Rescales to the remaining interval: from 0.5 to 0.75 gives 0.5. alpha0 must be below 1.
    const float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

void b2Sweep::Normalize()
{
    const float twoPi = 2.0f * b2_pi;
    // Both angles lose the same whole turns, preserving their difference: a0 = -1 becomes about
    // 5.28.
    const float d = twoPi * std::floor(a0 / twoPi);
    a0 -= d;
    a -= d;
}

bool b2AABB::IsValid() const
{
    const b2Vec2 d = upperBound - lowerBound;
    // Zero-sized boxes pass; NaN fails the comparisons.
    return d.x >= 0.0f && d.y >= 0.0f && lowerBound.IsValid() && upperBound.IsValid();
}
