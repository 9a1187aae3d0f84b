#include "Runtime/core/math/AABB.h"

#include "Runtime/core/math/Matrix4x4.h"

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
