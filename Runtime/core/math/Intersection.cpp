/*
 * Tests boxes, spheres, rays, segments and triangles against each other, and culls boxes and
 * spheres against sets of planes. The functions share no mutable state and report through the
 * return value, a reference or a caller's buffer. Plane normals point towards the kept side, so a
 * negative distance is outside. The four-wide culling route has an order: PrepareSIMDPlanes fills
 * the blocks first, then those blocks and the padded count it returned go to the SIMD tests.
 */
#include "Runtime/core/math/Intersection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/core/math/Matrix4x4.h"

namespace
{
const float kParallelEpsilon = 0.000001f;

// Projects the extents onto the normal to get the box's reach towards the plane, which avoids
// testing eight corners. With normal (1, 0, 0), d 0 and x extent 2, a centre at x = -3 gives -3 +
// 2 = -1 and is behind; a centre at -2 gives 0 and is not.
inline bool AABBBehindPlane(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const Vector3f& e = box.m_Extent;
    const float distance = Dot(n, box.m_Center) + p.d;
    const float radius = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return distance + radius < 0.0f;
}
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        // The negated comparison makes a NaN centre or extent count as a miss. Centres 0 and 2
        // with extents of 1 give 2 < 2, so that axis separates the boxes.
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    }
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    // Both corners are computed before out is written, so out may be a or b.
    const Vector3f min(std::max(a.m_Min.x, b.m_Min.x), std::max(a.m_Min.y, b.m_Min.y), std::max(a.m_Min.z, b.m_Min.z));
    const Vector3f max(std::min(a.m_Max.x, b.m_Max.x), std::min(a.m_Max.y, b.m_Max.y), std::min(a.m_Max.z, b.m_Max.z));
    out.m_Min = min;
    out.m_Max = max;
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

// Under non-uniform scale the test runs in world space, because the inverse transform would turn
// the sphere into an ellipsoid. Otherwise the sphere is carried into the box's local space, where
// a plain point-to-box distance is enough. scaleFlags alone picks the path, so it must describe m.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& m, int scaleFlags, const Sphere& sphere)
{
    const float radius = sphere.radius;
    if (scaleFlags & kMatrixNonUniformScale)
    {
        const Vector3f d = sphere.center - m.MultiplyPoint3(localBox.m_Center);
        if (SqrMagnitude(d) < radius * radius)
            return true;

        Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
        float lengths[3];
        for (int j = 0; j < 3; ++j)
        {
            lengths[j] = Magnitude(axes[j]);
            if (lengths[j] > 0.0f)
                axes[j] = axes[j] / lengths[j];
        }

        const float skew = std::max(std::fabs(Dot(axes[0], axes[1])), std::max(std::fabs(Dot(axes[1], axes[2])), std::fabs(Dot(axes[2], axes[0]))));
        const bool orthogonal = !(skew > 0.0001f);
        if (!orthogonal)
        {
            // A skewed basis: separate along the normals of the box's face
            // pairs, the rows of the basis inverse.
            Matrix4x4f basis, inverse;
            basis.SetBasis(axes[0], axes[1], axes[2]);
            Matrix4x4f::InvertAffine(basis, inverse);
            // After the transpose, column j holds row j of the inverse, which is perpendicular to
            // the other two axes. A failed inversion leaves zeros, and a zero axis cannot
            // separate.
            inverse.Transpose();
            for (int j = 0; j < 3; ++j)
            {
                const Vector3f row(inverse.Get(0, j), inverse.Get(1, j), inverse.Get(2, j));
                const float length = Magnitude(row);
                axes[j] = length > 0.00001f ? row / length : Vector3f(0.0f, 0.0f, 0.0f);
            }
        }

        float s[3];
        for (int j = 0; j < 3; ++j)
        {
            const Vector3f column(m.Get(0, j), m.Get(1, j), m.Get(2, j));
            const float half = orthogonal ? localBox.m_Extent[j] * lengths[j] : localBox.m_Extent[j] * Dot(column, axes[j]);
            s[j] = std::max(std::fabs(Dot(d, axes[j])) - std::fabs(half), 0.0f);
        }
        if (orthogonal)
            return s[0] * s[0] + s[1] * s[1] + s[2] * s[2] < radius * radius;
        // Gaps along skewed normals do not add up by Pythagoras as orthogonal ones do. The largest
        // is a lower bound on the distance, so a sphere near an edge or corner can pass without
        // touching.
        return std::max(s[0], std::max(s[1], s[2])) < radius;
    }

    const float k = (scaleFlags & kMatrixUniformScale) ? 1.0f / m.GetAxisXLength() : 1.0f;
    const Vector3f offset = sphere.center - m.GetPosition();
    // The axes still carry the scale, so each dot product is the local coordinate times the scale
    // squared. With scale 2 and an offset of 4 along x, the dot product is 8 and 8 * 0.25 gives 2.
    const Vector3f local = Vector3f(Dot(offset, m.GetAxisX()), Dot(offset, m.GetAxisY()), Dot(offset, m.GetAxisZ())) * (k * k);
    const float localRadius = k * radius;
    return SqrDistancePointAABB(local, localBox) < localRadius * localRadius;
}

// Passing does not prove overlap: a box near a corner of the volume can be outside it and yet not
// wholly behind one plane. With no planes the box passes.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (AABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* frustumPlanes)
{
    return IntersectAABBPlanes(box, frustumPlanes, 6);
}

bool IntersectAABBPlanesMask(const AABB& box, const Plane* planes, unsigned mask)
{
    // Shifting ends the loop after the highest set bit, so planes needs entries only that far.
    // Mask 5 tests planes 0 and 2; mask 0 passes the box.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1) && AABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

int PrepareSIMDPlanes(const Plane* planes, int count, void* out)
{
    if (count <= 0)
        return 0;
    // Six planes give (6 + 3) & ~3 = 8, so two blocks are written and plane 5 also fills slots 6
    // and 7. Testing a plane twice cannot change the answer.
    const int padded = (count + 3) & ~3;
    SIMDPlaneBlock* blocks = static_cast<SIMDPlaneBlock*>(out);
    for (int i = 0; i < padded; ++i)
    {
        const Plane& p = planes[std::min(i, count - 1)];
        SIMDPlaneBlock& block = blocks[i / 4];
        block.x[i & 3] = p.normal.x;
        block.y[i & 3] = p.normal.y;
        block.z[i & 3] = p.normal.z;
        block.d[i & 3] = p.d;
    }
    return padded;
}

// The SIMD forms evaluate the same expressions as IntersectAABBPlanes, in the
// same order, so both agree exactly on every box.
bool IntersectAABBPlanesSIMD(const AABB& box, const void* blocks, int paddedCount)
{
    const SIMDPlaneBlock* block = static_cast<const SIMDPlaneBlock*>(blocks);
#if defined(__SSE2__)
    const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < paddedCount; i += 4, ++block)
    {
        const __m128 nx = _mm_loadu_ps(block->x), ny = _mm_loadu_ps(block->y), nz = _mm_loadu_ps(block->z);
        __m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz));
        distance = _mm_add_ps(distance, _mm_loadu_ps(block->d));
        const __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(nx, absMask), ex), _mm_mul_ps(_mm_and_ps(ny, absMask), ey)),
                                         _mm_mul_ps(_mm_and_ps(nz, absMask), ez));
        // The mask has one bit per lane, so a nonzero value means at least one of these four
        // planes rejects the box.
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(distance, radius), zero)) != 0)
            return false;
    }
    return true;
#else
    for (int i = 0; i < paddedCount; i += 4, ++block)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (AABBBehindPlane(box, Plane(Vector3f(block->x[k], block->y[k], block->z[k]), block->d[k])))
                return false;
        }
    }
    return true;
#endif
}

// A sphere reaches equally far in each direction, so one threshold serves all planes, provided
// their normals have unit length.
bool IntersectSpherePlanesSIMD(const Sphere& sphere, const void* blocks, int paddedCount)
{
    const SIMDPlaneBlock* block = static_cast<const SIMDPlaneBlock*>(blocks);
#if defined(__SSE2__)
    const __m128 cx = _mm_set1_ps(sphere.center.x), cy = _mm_set1_ps(sphere.center.y), cz = _mm_set1_ps(sphere.center.z);
    const __m128 negRadius = _mm_set1_ps(-sphere.radius);
    for (int i = 0; i < paddedCount; i += 4, ++block)
    {
        __m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(block->x), cx), _mm_mul_ps(_mm_loadu_ps(block->y), cy)),
                                     _mm_mul_ps(_mm_loadu_ps(block->z), cz));
        distance = _mm_add_ps(distance, _mm_loadu_ps(block->d));
        if (_mm_movemask_ps(_mm_cmplt_ps(distance, negRadius)) != 0)
            return false;
    }
    return true;
#else
    for (int i = 0; i < paddedCount; i += 4, ++block)
    {
        for (int k = 0; k < 4; ++k)
        {
            const float distance = block->x[k] * sphere.center.x + block->y[k] * sphere.center.y + block->z[k] * sphere.center.z + block->d[k];
            if (distance < -sphere.radius)
                return false;
        }
    }
    return true;
#endif
}

float DistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int count)
{
    // No negative distance exceeds the starting 0, so this flag lets the first one in. Distances
    // -3, 2 and -1 give a result of 1.
    bool outside = false;
    float closest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(p);
        if (distance < 0.0f && (!outside || distance > closest))
        {
            closest = distance;
            outside = true;
        }
    }
    return outside ? -closest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float den = Dot(plane.normal, ray.direction);
    if (std::fabs(den) <= kParallelEpsilon)
        return false;
    // Solves dot(n, origin + t * direction) + d = 0. The near-parallel exit above leaves t
    // unwritten; from here t is set even when the plane lies behind the origin.
    t = (-Dot(plane.normal, ray.origin) - plane.d) / den;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& out)
{
    const Vector3f ab = b - a;
    // The change in plane distance from a to b. Distances 2 and -2 give den = -4 and t = -2 / -4 =
    // 0.5. A segment lying in the plane has den 0 and reports no hit.
    const float den = Dot(plane.normal, ab);
    if (std::fabs(den) <= kParallelEpsilon)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.d) / den;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    out = a + ab * t;
    return true;
}

// Moller-Trumbore: finds the barycentric weights u and v of the hit, then its distance along the
// ray, without building the triangle's plane. t is written only on a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // Near zero when the ray runs parallel to the triangle or the triangle has no area. The sign
    // depends on which side faces the ray, so it is ignored.
    if (std::fabs(det) < 0.000001f)
        return false;

    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;

    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;

    const float hit = Dot(e2, q) / det;
    if (hit < 0.0f)
        return false;
    t = hit;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the parallelogram's area: perpendicular legs of 3 and 4 give
    // 12 * 0.5 = 6.
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
