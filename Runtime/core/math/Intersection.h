#pragma once
// Intersection tests between boxes, spheres, planes, rays, segments and
// triangles. Pure functions; degenerate input gives a fixed answer (no hit)
// rather than an error.
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Plane.h"
#include "Runtime/core/math/Ray.h"
#include "Runtime/core/math/Sphere.h"

class Matrix4x4f;

// Strict: boxes that only touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Touching boxes intersect (the form 3D physics uses).
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Touching boxes intersect.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap of a and b in out when they intersect; out untouched otherwise.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
// scaleFlags is ClassifyMatrixScale of m: bit 0 uniform, bit 1 non-uniform scale.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& m, int scaleFlags, const Sphere& sphere);

// A volume is rejected by a plane when it lies wholly behind it; touching passes.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane* frustumPlanes);
// Only planes whose bit is set in mask are tested.
bool IntersectAABBPlanesMask(const AABB& box, const Plane* planes, unsigned mask);

// Culling planes regrouped four at a time: x[4], y[4], z[4], d[4] per block.
struct SIMDPlaneBlock
{
    float x[4];
    float y[4];
    float z[4];
    float d[4];
};
// Writes ceil(count / 4) blocks to out (the last plane repeats into the
// padding) and returns count rounded up to a multiple of 4.
int PrepareSIMDPlanes(const Plane* planes, int count, void* out);
bool IntersectAABBPlanesSIMD(const AABB& box, const void* blocks, int paddedCount);
// The sphere is rejected when dot(n, centre) + d < -radius.
bool IntersectSpherePlanesSIMD(const Sphere& sphere, const void* blocks, int paddedCount);

// The magnitude of the negative distance closest to zero, or 0 when p is in
// front of or on every plane.
float DistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int count);

// t is written even when false; true only for t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& out);
// Two-sided; a hit on an edge counts.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
