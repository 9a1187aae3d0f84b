#pragma once
// Axis-aligned bounding boxes in two forms: centre and half size (AABB, the
// stored form) and minimum and maximum corners (MinMaxAABB).
#include <cmath>

#include "Runtime/core/math/Vector3.h"

class Matrix4x4f;

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Index bit 0 set is +extent in x, bit 1 in y, bit 2 in z. Inline: the
    // renderers' bounds take it for every moved object every frame.
    void GetCorners(Vector3f out[8]) const
    {
        for (int i = 0; i < 8; ++i)
        {
            out[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                              m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                              m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
        }
    }

    // Centre and extent 0.
    static const AABB zero;
};

struct MinMaxAABB
{
    // The empty box: extending it by a first point gives that point.
    Vector3f m_Min = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f m_Max = Vector3f(-INFINITY, -INFINITY, -INFINITY);

    MinMaxAABB() = default;
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        m_Min = Vector3f(INFINITY, INFINITY, INFINITY);
        m_Max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Vector3f(Lower(m_Min.x, p.x), Lower(m_Min.y, p.y), Lower(m_Min.z, p.z));
        m_Max = Vector3f(Higher(m_Max.x, p.x), Higher(m_Max.y, p.y), Higher(m_Max.z, p.z));
    }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

private:
    // std::fmin and std::fmax (a NaN loses to a number), written out: without
    // finite-only maths the compiler calls the library for them, one call per
    // axis and corner of every box.
    static float Lower(float a, float b) { return b < a || a != a ? b : a; }
    static float Higher(float a, float b) { return b > a || a != a ? b : a; }
};

// Centre through m as a point; extent i = |m(i,0) e.x| + |m(i,1) e.y| + |m(i,2) e.z|
// (exact for affine m).
void TransformAABB(const AABB& in, const Matrix4x4f& m, AABB& out);
// The box around the eight transformed corners (also right for projective m).
void TransformAABBCorners(const AABB& in, const Matrix4x4f& m, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& in, const Matrix4x4f& m, MinMaxAABB& out);

// Squared distance from p to the box; 0 inside.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box);
// Touching faces count as inside.
bool AABBContainsAABB(const AABB& inner, const AABB& outer);
