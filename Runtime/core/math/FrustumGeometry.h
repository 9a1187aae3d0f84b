#pragma once
// Frustum corners, polygon clipping and the volumes that culling, shadows and
// lights build from them.
//
// Frustum corner order: corners 0 to 3 on the near plane, 4 to 7 on the far
// plane, each quadruple at normalised (x, y) = (-1, -1), (+1, -1), (+1, +1), (-1, +1).
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Plane.h"

class Matrix4x4f;
template<class T> class dynamic_array;

// Clip-space corners through the inverse view-projection, divided by w;
// |w| <= 1e-7 gives (0, 0, 0).
void CalculateFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f out[8]);
// A slice of the frustum: near corners moved nearT and far corners farT along
// the frustum's edges. in and out may be the same array.
void InterpolateFrustumCorners(const Vector3f in[8], Vector3f out[8], float nearT, float farT);

// Clips the polygon of n points by the plane, keeping the part in front (points
// on the plane are kept). out needs room for 2n points; every crossing point is
// also appended to cutPoints at cutCount (the caller resets cutCount). True when
// anything remains.
bool ClipPolygonByPlane(int n, const Vector3f* in, const Plane& plane, uint8_t& outCount, Vector3f* out,
                        uint8_t& cutCount, Vector3f* cutPoints);

// Clips each convex polygon (counts[i] points, in sequence) by the plane and
// grows bounds (initialised by the caller) by the projected remaining points;
// x and y of the result are then limited to [-1, 1].
void ProjectClippedPolygonsBounds(const Vector3f* points, const uint8_t* counts, uint8_t polygonCount, const Plane& plane,
                                  const Matrix4x4f& m, MinMaxAABB& bounds);

// The frustum clipped to the box, each remaining point followed by the point
// where it leaves the box moving against direction: the caster volume of a
// directional light.
void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, dynamic_array<Vector3f>& out);

// out[0] is m's translation; out[1..4] the base corners at distance along m's z axis.
void CalculatePyramidCorners(const Matrix4x4f& m, Vector3f out[5], float distance, float cotangent);

void BoundingSphereOfFrustumCorners(const Vector3f corners[8], Vector3f& center, float& radius);
// The four points must not be coplanar.
void SphereThroughFourPoints(const Vector3f p[4], Vector3f& center, float& radius);
