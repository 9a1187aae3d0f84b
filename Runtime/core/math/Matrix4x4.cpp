#include "Runtime/core/math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/VectorKernels.h"

const Matrix4x4f Matrix4x4f::identity(1.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, 1.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, 1.0f);

namespace
{
const float kPI = 3.14159274f;
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    Get(0, 3) = 0.0f;
    Get(1, 3) = 0.0f;
    Get(2, 3) = 0.0f;
    Get(3, 3) = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& v : m_Data)
        v = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    *this = identity;
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetZero();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetBasisAndPosition(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            Get(r, c) = rows[r][c];
        Get(r, 3) = 0.0f;
    }
    Get(3, 0) = 0.0f;
    Get(3, 1) = 0.0f;
    Get(3, 2) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisAndPosition(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f columns[4] = {x, y, z, position};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = columns[c][r];
        Get(3, c) = 0.0f;
    }
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    const float angle = fovyDegrees * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(angle) / std::sin(angle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    Get(0, 0) = 2.0f / width;
    Get(0, 3) = -(left + right) / width;
    Get(1, 1) = 2.0f / height;
    Get(1, 3) = -(bottom + top) / height;
    Get(2, 2) = -2.0f / depth;
    Get(2, 3) = -(zNear + zFar) / depth;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    Get(0, 0) = 2.0f * zNear / width;
    Get(0, 2) = (left + right) / width;
    Get(1, 1) = 2.0f * zNear / height;
    Get(1, 2) = (top + bottom) / height;
    Get(2, 2) = -(zNear + zFar) / depth;
    Get(2, 3) = -(2.0f * zFar) * zNear / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    if (Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f)
    {
        // Orthographic: only the depth mapping changes.
        Get(2, 2) = -2.0f / (newFar - newNear);
        Get(2, 3) = -(newNear + newFar) / (newFar - newNear);
        return;
    }

    // Recover the frustum at the old near plane, then move it to the new one.
    const float width = 2.0f * oldNear / Get(0, 0);
    const float height = 2.0f * oldNear / Get(1, 1);
    const float offsetX = Get(0, 2) + 1.0f;
    const float offsetY = Get(1, 2) + 1.0f;
    float right = width * offsetX * 0.5f;
    float top = height * offsetY * 0.5f;
    float left = static_cast<float>(static_cast<double>(width) * ((static_cast<double>(Get(0, 2)) + 1.0) * 0.5 - 1.0));
    float bottom = static_cast<float>(static_cast<double>(height) * ((static_cast<double>(Get(1, 2)) + 1.0) * 0.5 - 1.0));

    const float ratio = newNear / oldNear;
    left *= ratio;
    right *= ratio;
    top *= ratio;
    bottom *= ratio;
    SetFrustum(left, right, top, bottom, newNear, newFar);
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    // The matrix kernel reads both inputs before it writes, so m may be *this.
    Matrix4x4f product;
    MultiplyMatrices4x4(*this, m, product);
    CopyMatrix(&product[0], m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // Leibniz expansion over the 24 permutations of the columns, in double so
    // that the cancellation of large terms stays exact enough.
    static const unsigned char kPermutations[24][4] = {
        {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1},
        {1, 0, 2, 3}, {1, 0, 3, 2}, {1, 2, 0, 3}, {1, 2, 3, 0}, {1, 3, 0, 2}, {1, 3, 2, 0},
        {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 1, 0, 3}, {2, 1, 3, 0}, {2, 3, 0, 1}, {2, 3, 1, 0},
        {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0}};
    static const signed char kSigns[24] = {
        1, -1, -1, 1, 1, -1,
        -1, 1, 1, -1, -1, 1,
        1, -1, -1, 1, 1, -1,
        -1, 1, 1, -1, -1, 1};
    double det = 0.0;
    for (int p = 0; p < 24; ++p)
    {
        double term = kSigns[p];
        for (int r = 0; r < 4; ++r)
            term *= static_cast<double>(Get(r, kPermutations[p][r]));
        det += term;
    }
    return static_cast<float>(det);
}

namespace
{
// Four lanes of a row of the elimination below: SSE where the target has it.
#if defined(__SSE2__)
struct InvertLanes
{
    typedef __m128 V;
    // The stored columns of m as rows.
    static void LoadRows(const float* m, V (&rows)[4])
    {
        rows[0] = _mm_loadu_ps(m);
        rows[1] = _mm_loadu_ps(m + 4);
        rows[2] = _mm_loadu_ps(m + 8);
        rows[3] = _mm_loadu_ps(m + 12);
        _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    }
    // Rows as the stored columns of m.
    static void StoreRows(V (&rows)[4], float* m)
    {
        _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
        _mm_storeu_ps(m, rows[0]);
        _mm_storeu_ps(m + 4, rows[1]);
        _mm_storeu_ps(m + 8, rows[2]);
        _mm_storeu_ps(m + 12, rows[3]);
    }
    static V IdentityRow(int r) { return _mm_castsi128_ps(_mm_setr_epi32(r == 0 ? 0x3f800000 : 0, r == 1 ? 0x3f800000 : 0, r == 2 ? 0x3f800000 : 0, r == 3 ? 0x3f800000 : 0)); }
    template<int kLane>
    static float Lane(V v)
    {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane)));
    }
    static V Scale(V v, float s) { return _mm_mul_ps(v, _mm_set1_ps(s)); }
    // v - f * p, lane by lane.
    static V SubtractScaled(V v, float f, V p) { return _mm_sub_ps(v, _mm_mul_ps(_mm_set1_ps(f), p)); }
    // The same, leaving the lanes where p is zero as they are.
    static V SubtractScaledNonZero(V v, float f, V p)
    {
        const V nonZero = _mm_cmpneq_ps(p, _mm_setzero_ps());
        return _mm_sub_ps(v, _mm_and_ps(nonZero, _mm_mul_ps(_mm_set1_ps(f), p)));
    }
};
#else
struct InvertLanes
{
    struct V
    {
        float f[4];
    };
    static void LoadRows(const float* m, V (&rows)[4])
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r].f[c] = m[r + 4 * c];
    }
    static void StoreRows(V (&rows)[4], float* m)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r + 4 * c] = rows[r].f[c];
    }
    static V IdentityRow(int r)
    {
        V v = {{0.0f, 0.0f, 0.0f, 0.0f}};
        v.f[r] = 1.0f;
        return v;
    }
    template<int kLane>
    static float Lane(V v)
    {
        return v.f[kLane];
    }
    static V Scale(V v, float s)
    {
        for (float& x : v.f)
            x *= s;
        return v;
    }
    static V SubtractScaled(V v, float f, V p)
    {
        for (int i = 0; i < 4; ++i)
            v.f[i] -= f * p.f[i];
        return v;
    }
    static V SubtractScaledNonZero(V v, float f, V p)
    {
        for (int i = 0; i < 4; ++i)
            if (p.f[i] != 0.0f)
                v.f[i] -= f * p.f[i];
        return v;
    }
};
#endif

// [in | I] as rows of two halves, held in registers: the loops over them
// are unrolled so that every row index is a constant.
struct InvertRows
{
    InvertLanes::V left[4];
    InvertLanes::V right[4];
};

// Column k's step: the remaining row with the largest magnitude in column k
// (the first of equals, the rows after k staying in their first order) moves
// to position k, the rows between it and k down one; it is removed from the
// rows after it. False when that pivot is zero.
template<int kK>
inline bool EliminateColumn(InvertRows& m)
{
    typedef InvertLanes L;
    int best = kK;
    float largest = std::fabs(L::Lane<kK>(m.left[kK]));
#pragma GCC unroll 4
    for (int j = kK + 1; j < 4; ++j)
    {
        const float size = std::fabs(L::Lane<kK>(m.left[j]));
        if (size > largest)
        {
            best = j;
            largest = size;
        }
    }
#pragma GCC unroll 4
    for (int j = 3; j > kK; --j)
    {
        if (j <= best)
        {
            std::swap(m.left[j], m.left[j - 1]);
            std::swap(m.right[j], m.right[j - 1]);
        }
    }
    const float pivot = L::Lane<kK>(m.left[kK]);
    if (pivot == 0.0f)
        return false;
#pragma GCC unroll 4
    for (int j = kK + 1; j < 4; ++j)
    {
        const float factor = L::Lane<kK>(m.left[j]) / pivot;
        // The lanes up to k change too: no later step reads them.
        m.left[j] = L::SubtractScaled(m.left[j], factor, m.left[kK]);
        // The identity half is mostly zeros early on; skipping them keeps
        // those entries exact.
        m.right[j] = L::SubtractScaledNonZero(m.right[j], factor, m.right[kK]);
    }
    return true;
}

// Back substitution of column k: its pivot row normalised, then removed from
// the rows above it.
template<int kK>
inline void SubstituteColumn(InvertRows& m)
{
    typedef InvertLanes L;
    m.right[kK] = L::Scale(m.right[kK], 1.0f / L::Lane<kK>(m.left[kK]));
#pragma GCC unroll 4
    for (int above = kK - 1; above >= 0; --above)
        m.right[above] = L::SubtractScaled(m.right[above], L::Lane<kK>(m.left[above]), m.right[kK]);
}
} // namespace

bool Matrix4x4f::Invert_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan elimination on [in | I] with partial pivoting, each half
    // of a row four lanes at a time. Every lane takes one product, then one
    // difference, never fused (the runtime's target has no FMA), so the SSE
    // and the plain lanes give the same bits.
    InvertRows m;
    InvertLanes::LoadRows(in.m_Data, m.left);
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        m.right[r] = InvertLanes::IdentityRow(r);
    if (!EliminateColumn<0>(m) || !EliminateColumn<1>(m) || !EliminateColumn<2>(m) || !EliminateColumn<3>(m))
    {
        out.SetZero();
        return false;
    }
    SubstituteColumn<3>(m);
    SubstituteColumn<2>(m);
    SubstituteColumn<1>(m);
    SubstituteColumn<0>(m);
    // Row k now holds row k of the inverse; in may be out.
    InvertLanes::StoreRows(m.right, out.m_Data);
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Summing positive and negative products apart limits the cancellation
    // error of nearly singular matrices.
    float positive = 0.0f;
    float negative = 0.0f;
    auto add = [&](float t) { if (t >= 0.0f) positive += t; else negative += t; };
    auto subtract = [&](float t) { if (t > 0.0f) negative -= t; else positive -= t; };
    add(m00 * m11 * m22);
    subtract(m00 * m12 * m21);
    subtract(m01 * m10 * m22);
    add(m01 * m12 * m20);
    add(m02 * m10 * m21);
    subtract(m02 * m11 * m20);
    const float det = positive + negative;

    // No NaN check: a NaN determinant goes on and yields a NaN matrix.
    if (static_cast<double>(det * det) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    const float invDet = 1.0f / det;
    const float i00 = (m11 * m22 - m12 * m21) * invDet;
    const float i01 = -(m01 * m22 - m02 * m21) * invDet;
    const float i02 = (m01 * m12 - m02 * m11) * invDet;
    const float i10 = -(m10 * m22 - m12 * m20) * invDet;
    const float i11 = (m00 * m22 - m02 * m20) * invDet;
    const float i12 = -(m00 * m12 - m02 * m10) * invDet;
    const float i20 = (m10 * m21 - m11 * m20) * invDet;
    const float i21 = -(m00 * m21 - m01 * m20) * invDet;
    const float i22 = (m00 * m11 - m01 * m10) * invDet;
    const float tx = in.Get(0, 3), ty = in.Get(1, 3), tz = in.Get(2, 3);

    // Written last: out may be in.
    out = Matrix4x4f(i00, i01, i02, -(i00 * tx + i01 * ty + i02 * tz),
                     i10, i11, i12, -(i10 * tx + i11 * ty + i12 * tz),
                     i20, i21, i22, -(i20 * tx + i21 * ty + i22 * tz),
                     0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Column by column over the stored (column-major) layout: each result
    // column is a sum of a's columns, four rows at a time, and the bottom row
    // of an affine matrix is set rather than computed.
    const float* x = a.m_Data;
    const float* y = b.m_Data;
    float result[16];
    for (int c = 0; c < 4; ++c)
    {
        const float* column = y + c * 4;
        const float w = c == 3 ? 1.0f : 0.0f;
        for (int r = 0; r < 4; ++r)
            result[c * 4 + r] = x[r] * column[0] + x[4 + r] * column[1] + x[8 + r] * column[2] + x[12 + r] * w;
    }
    // The bottom row goes straight into out, after the copy: patching the
    // temporary would make the copy wait on mixed-size stores.
    std::copy(result, result + 16, out.m_Data);
    out.m_Data[3] = 0.0f;
    out.m_Data[7] = 0.0f;
    out.m_Data[11] = 0.0f;
    out.m_Data[15] = 1.0f;
}

int ClassifyMatrixScale(const Matrix4x4f& m, float tolerance)
{
    const float lengthSq[3] = {SqrMagnitude(m.GetAxisX()), SqrMagnitude(m.GetAxisY()), SqrMagnitude(m.GetAxisZ())};
    const float minSq = std::min(lengthSq[0], std::min(lengthSq[1], lengthSq[2]));
    const float maxSq = std::max(lengthSq[0], std::max(lengthSq[1], lengthSq[2]));

    if (minSq >= 1.0f - tolerance && maxSq <= 1.0f + tolerance)
        return kMatrixNoScale;
    if (minSq == 0.0f)
        return kMatrixNonUniformScale;
    if (std::sqrt(maxSq) / std::sqrt(minSq) < 1.0f + tolerance)
        return kMatrixUniformScale;
    return kMatrixNonUniformScale;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

void TransformVectors3x3(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    // memcpy because interleaved vertex data need not be float-aligned.
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        const Vector3f r = m.MultiplyVector3(v);
        std::memcpy(dst, &r, sizeof(r));
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        const Vector3f r = m.MultiplyPoint3(v);
        std::memcpy(dst, &r, sizeof(r));
    }
}
