/*
 * Computes the barycentric weights of a point on a triangle and the scale kind of a transform. The
 * two functions share no state; the weights use nothing but their arguments, while the scale kind
 * is read from the transform's hierarchy.
 */
#include "Runtime/meshes/GeometryHelpers.h"

#include <cmath>

#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformHierarchy.h"

Vector3f CalculateBarycentricCoordinates(const Vector3f* triangle, const Vector3f& p)
{
    const Vector3f& a = triangle[0];
    const Vector3f& b = triangle[1];
    const Vector3f& c = triangle[2];
    const Vector3f e1 = b - a, e2 = c - a;
    const Vector3f n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two coordinates kept by the projection, and the normal's third.
    int u, v;
    float normal;
    if (ax >= ay && ax >= az)
    {
        // In all three cases u and v follow the axes in cyclic order, so the 2D cross product has
        // the sign of the normal component and either winding gives the same weights.
        u = 1, v = 2, normal = n.x;
    }
    else if (ay >= ax && ay >= az)
    {
        u = 2, v = 0, normal = n.y;
    }
    else
    {
        u = 0, v = 1, normal = n.z;
    }
    // Without area no weights are defined; the first corner takes all.
    if (normal == 0.0f || !std::isfinite(normal))
        return Vector3f(1.0f, 0.0f, 0.0f);
    auto at = [](const Vector3f& w, int i) { return (&w.x)[i]; };
    auto cross = [&](const Vector3f& s, const Vector3f& t) { return at(s, u) * at(t, v) - at(s, v) * at(t, u); };
    const float r = 1.0f / normal;
    const float weightA = r * cross(p - b, b - c);
    const float weightB = cross(p - c, c - a) * r;
    return Vector3f(weightA, weightB, (1.0f - weightA) - weightB);
}

uint32_t GetTransformType(Transform& transform)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return 0;
    return uint32_t(TransformHierarchy::GetWorldScaleType(*access.hierarchy, access.index));
}
