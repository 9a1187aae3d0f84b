#pragma once
#include <cstddef>
#include "Runtime/core/math/Vector3.h"

class Matrix3x3f;
struct Quaternionf;

// Column-major, acting on column vectors: element (row r, column c) at index
// r + 4c. Columns 0 to 2 are the x, y and z axes, column 3 the translation.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    constexpr Matrix4x4f(float m00, float m01, float m02, float m03,
                         float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23,
                         float m30, float m31, float m32, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33} {}
    explicit Matrix4x4f(const Matrix3x3f& m);
    Matrix4x4f(const Matrix4x4f& m) = default;
    Matrix4x4f& operator=(const Matrix4x4f& m) = default;

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator()(int row, int column) { return m_Data[row + column * 4]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    float GetAxisXLength() const { return Magnitude(GetAxisX()); }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisAndPosition(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);

    // Projections for a right-handed view space looking down -z, clip depth -1 to 1.
    Matrix4x4f& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Note the argument order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // Re-targets this projection to new clip planes, keeping its field of view.
    void AdjustDepthRange(float oldNear, float newNear, float newFar);

    // this = this x m.
    Matrix4x4f& operator*=(const Matrix4x4f& m);
    // Multiplies the four elements of column i by s[i] (columns 0 to 2).
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& Transpose();
    float GetDeterminant() const;

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    // Both fail with sixteen zeros in out; in and out may be the same matrix.
    // Invert_Full has no tolerance: only an exactly zero pivot is singular.
    static bool Invert_Full(const Matrix4x4f& in, Matrix4x4f& out);
    // For matrices whose bottom row is 0 0 0 1; fails when det^2 < 1e-25.
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

    static const Matrix4x4f identity;
};

// Product of two affine matrices from their top three rows; out's bottom row
// is 0 0 0 1. out may alias a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

enum MatrixScaleClass
{
    kMatrixNoScale = 0,
    kMatrixUniformScale = 1,
    kMatrixNonUniformScale = 2
};
// One of MatrixScaleClass, judged from the lengths of the three axes.
int ClassifyMatrixScale(const Matrix4x4f& m, float tolerance);

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// Strided transforms of count Vector3f over interleaved data; in and out may
// be the same buffer with the same stride.
void TransformVectors3x3(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
void TransformPoints3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
