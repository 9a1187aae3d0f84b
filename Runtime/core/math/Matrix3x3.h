#pragma once
#include "Runtime/core/math/Vector3.h"

class Matrix4x4f;

// Column-major: element (row r, column c) at index r + 3c.
class Matrix3x3f
{
public:
    float m_Data[9];

    // Uninitialised, like the other value types' storage would be in an array.
    Matrix3x3f() = default;
    constexpr Matrix3x3f(float m00, float m01, float m02,
                         float m10, float m11, float m12,
                         float m20, float m21, float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22} {}
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator()(int row, int column) { return m_Data[row + column * 3]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Multiplies column i by s[i].
    Matrix3x3f& Scale(const Vector3f& s);
    // this = this x m.
    Matrix3x3f& operator*=(const Matrix3x3f& m);
    Matrix3x3f& Transpose();
    // Fails on a singular matrix and leaves the zero matrix.
    bool Invert();
    // The normal matrix of a transform.
    bool InvertTranspose();
    // Right-handed rotation by angle radians about the unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

// Euler angles (radians) applied z, then x, then y: the engine's default order.
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out);
// Rotation carrying the unit vector from onto the unit vector to.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// Basis whose z axis is forward and whose y axis leans towards up. Degenerate
// input gives false and the identity; a basis that is not orthonormal gives
// false and leaves out untouched.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
