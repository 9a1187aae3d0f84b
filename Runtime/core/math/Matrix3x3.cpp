/*
 * Implements 3x3 matrix arithmetic and builds rotations from an axis and angle, Euler angles, a
 * pair of directions or a view direction. The member operations work in place, and those that
 * return a reference can be chained. Inversion is delegated to the 4x4 code, while the free
 * functions write their result into a matrix the caller supplies.
 */
#include "Runtime/core/math/Matrix3x3.h"

#include <cmath>
#include <utility>
#include "Runtime/core/math/Matrix4x4.h"

// Constant-initialised, so they hold their values before any dynamic
// initialiser of another unit can read them.
const Matrix3x3f Matrix3x3f::identity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Matrix3x3f Matrix3x3f::zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

// Equals this x diag(s), so a vector multiplied by the result is scaled first and then transformed
// by the old matrix.
Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& m)
{
    // m may be *this, so read both from copies.
    const Matrix3x3f a = *this;
    const Matrix3x3f b = m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // With index r + 3c, slots 1 and 3 are elements (1, 0) and (0, 1). The diagonal slots 0, 4 and
    // 8 stay put.
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Widening adds an identity last row and column, so the upper-left 3x3 of the 4x4 inverse is
    // the inverse wanted here. Invert_Full loads its input before writing, which lets m be both
    // arguments.
    Matrix4x4f m(*this);
    const bool ok = Matrix4x4f::Invert_Full(m, m);
    *this = Matrix3x3f(m);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

// Rodrigues' formula: c * I + t * (axis x axis transposed) + s * (cross-product matrix of axis).
// About z by a quarter turn, c = 0 and s = 1, so the first column is (0, 1, 0) and x turns onto y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out)
{
    const float sx = std::sin(euler.x), cx = std::cos(euler.x);
    const float sy = std::sin(euler.y), cy = std::cos(euler.y);
    const float sz = std::sin(euler.z), cz = std::cos(euler.z);
    out.Get(0, 0) = cy * cz + sx * sy * sz;
    out.Get(0, 1) = sx * sy * cz - cy * sz;
    out.Get(0, 2) = cx * sy;
    out.Get(1, 0) = cx * sz;
    out.Get(1, 1) = cx * cz;
    out.Get(1, 2) = -sx;
    out.Get(2, 0) = sx * cy * sz - sy * cz;
    out.Get(2, 1) = sx * cy * cz + sy * sz;
    out.Get(2, 2) = cx * cy;
}

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    const float e = Dot(from, to);
    // Nearly equal directions leave a cross product close to zero, and the division by Dot(v, v)
    // below would break down.
    if (static_cast<double>(e) > 0.999999)
    {
        out.SetIdentity();
        return;
    }
    if (static_cast<double>(e) < -0.999999)
    {
        // Opposite directions: any axis perpendicular to from gives a half-turn.
        // Cross with the x axis unless from lies (almost) along it.
        Vector3f v(0.0f, from.z, -from.y);
        if (from.y * from.y + from.z * from.z < 1e-6f)
            v = Vector3f(-from.z, 0.0f, from.x);
        v = Normalize(v);
        const Vector3f a = Cross(from, v);
        const float aa[3] = {a.x, a.y, a.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.Get(r, c) = 2.0f * aa[r] * aa[c] - (r == c ? 1.0f : 0.0f);
        return;
    }
    const Vector3f v = Cross(from, to);
    // For unit inputs this equals 1 / (1 + e). Turning x onto y gives e = 0, v = (0, 0, 1) and h =
    // 1, a quarter turn about z.
    const float h = (1.0f - e) / Dot(v, v);
    out.Get(0, 0) = e + h * v.x * v.x;
    out.Get(0, 1) = h * v.x * v.y - v.z;
    out.Get(0, 2) = h * v.x * v.z + v.y;
    out.Get(1, 0) = h * v.x * v.y + v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(1, 2) = h * v.y * v.z - v.x;
    out.Get(2, 0) = h * v.x * v.z - v.y;
    out.Get(2, 1) = h * v.y * v.z + v.x;
    out.Get(2, 2) = e + h * v.z * v.z;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    // Written as !(>=) so that NaN input also counts as degenerate instead of
    // producing a NaN basis reported as success.
    const float forwardLength = Magnitude(forward);
    if (!(forwardLength >= 1e-5f))
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f f = forward / forwardLength;

    // The length is that of up times the sine of its angle to f, so an up that is parallel to
    // forward or very short is caught below.
    Vector3f r = Cross(up, f);
    const float rightLength = Magnitude(r);
    if (!(rightLength >= 1e-5f))
    {
        out.SetIdentity();
        return false;
    }
    r /= rightLength;

    const Vector3f u = Cross(f, r);
    if (std::fabs(SqrMagnitude(u) - 1.0f) > 1e-6f)
        return false;

    out.Get(0, 0) = r.x; out.Get(1, 0) = r.y; out.Get(2, 0) = r.z;
    out.Get(0, 1) = u.x; out.Get(1, 1) = u.y; out.Get(2, 1) = u.z;
    out.Get(0, 2) = f.x; out.Get(1, 2) = f.y; out.Get(2, 2) = f.z;
    return true;
}
