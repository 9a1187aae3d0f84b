#include "Runtime/core/math/AABB.h"

#include "Runtime/core/math/Matrix4x4.h"

#include <algorithm>
#include <cfloat>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

const AABB AABB::zero = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

void TransformAABB(const AABB& in, const Matrix4x4f& m, AABB& out)
{
    const Vector3f& e = in.m_Extent;
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0) * e.x) + std::fabs(m.Get(i, 1) * e.y) + std::fabs(m.Get(i, 2) * e.z);
    // Computed before writing: out may be in.
    const Vector3f center = m.MultiplyPoint3(in.m_Center);
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformAABBCorners(const AABB& in, const Matrix4x4f& m, AABB& out)
{
    // Each term m(i, j) * corner[j] of a transformed corner takes one of two
    // values, and a rounded product or sum never falls when its operand
    // grows, so the lowest corner on an axis is the sum of the lower terms,
    // added in the order the corner transform adds them, and likewise the
    // highest: the bounds of all eight corners from six products a row.
    // Only sums that stay finite are known to hold for every corner; others
    // (overflow, NaN) take the corners one by one.
    const float low[3] = {in.m_Center.x + -in.m_Extent.x, in.m_Center.y + -in.m_Extent.y, in.m_Center.z + -in.m_Extent.z};
    const float high[3] = {in.m_Center.x + in.m_Extent.x, in.m_Center.y + in.m_Extent.y, in.m_Center.z + in.m_Extent.z};
#if defined(__SSE2__)
    // A column of the matrix a register: lane i is row i, the fourth lane
    // (the projective row) is left out of the result.
    __m128 lowest = _mm_setzero_ps(), highest = _mm_setzero_ps();
    for (int j = 0; j < 3; ++j)
    {
        const __m128 column = _mm_loadu_ps(m.m_Data + j * 4);
        const __m128 a = _mm_mul_ps(column, _mm_set1_ps(low[j])), b = _mm_mul_ps(column, _mm_set1_ps(high[j]));
        const __m128 lower = _mm_min_ps(b, a), higher = _mm_max_ps(b, a);
        lowest = j == 0 ? lower : _mm_add_ps(lowest, lower);
        highest = j == 0 ? higher : _mm_add_ps(highest, higher);
    }
    const __m128 translation = _mm_loadu_ps(m.m_Data + 12);
    lowest = _mm_add_ps(lowest, translation);
    highest = _mm_add_ps(highest, translation);
    const __m128 limit = _mm_set1_ps(FLT_MAX), sign = _mm_set1_ps(-0.0f);
    const __m128 inRange = _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, lowest), limit), _mm_cmple_ps(_mm_andnot_ps(sign, highest), limit));
    if ((_mm_movemask_ps(inRange) & 7) == 7)
    {
        float l[4], h[4];
        _mm_storeu_ps(l, lowest);
        _mm_storeu_ps(h, highest);
        const Vector3f low3(l[0], l[1], l[2]), high3(h[0], h[1], h[2]);
        out.m_Center = (low3 + high3) * 0.5f;
        out.m_Extent = (high3 - low3) * 0.5f;
        return;
    }
#else
    float lowest[3], highest[3];
    bool finite = true;
    for (int i = 0; i < 3; ++i)
    {
        float lowSum = 0.0f, highSum = 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            const float a = m.m_Data[j * 4 + i] * low[j], b = m.m_Data[j * 4 + i] * high[j];
            lowSum = j == 0 ? std::min(a, b) : lowSum + std::min(a, b);
            highSum = j == 0 ? std::max(a, b) : highSum + std::max(a, b);
        }
        lowest[i] = lowSum + m.m_Data[12 + i];
        highest[i] = highSum + m.m_Data[12 + i];
        finite = finite && std::fabs(lowest[i]) <= FLT_MAX && std::fabs(highest[i]) <= FLT_MAX;
    }
    if (finite)
    {
        const Vector3f low3(lowest[0], lowest[1], lowest[2]), high3(highest[0], highest[1], highest[2]);
        out.m_Center = (low3 + high3) * 0.5f;
        out.m_Extent = (high3 - low3) * 0.5f;
        return;
    }
#endif
    Vector3f corners[8];
    in.GetCorners(corners);
    MinMaxAABB bounds;
    for (int i = 0; i < 8; ++i)
        bounds.Encapsulate(m.MultiplyPoint3(corners[i]));
    out.m_Center = (bounds.m_Min + bounds.m_Max) * 0.5f;
    out.m_Extent = (bounds.m_Max - bounds.m_Min) * 0.5f;
}

void TransformMinMaxAABB(const MinMaxAABB& in, const Matrix4x4f& m, MinMaxAABB& out)
{
    Vector3f corners[8];
    for (int i = 0; i < 8; ++i)
    {
        corners[i] = Vector3f((i & 1) ? in.m_Max.x : in.m_Min.x,
                              (i & 2) ? in.m_Max.y : in.m_Min.y,
                              (i & 4) ? in.m_Max.z : in.m_Min.z);
    }
    out.Init();
    for (int i = 0; i < 8; ++i)
        out.Encapsulate(m.MultiplyPoint3(corners[i]));
}

float SqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sqr = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float beyond = std::fabs(p[i] - box.m_Center[i]) - box.m_Extent[i];
        if (beyond > 0.0f)
            sqr += beyond * beyond;
    }
    return sqr;
}

bool AABBContainsAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (!(innerMin[i] >= outerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    }
    return true;
}
