#pragma once
// SVGGeometry: the package's general geometry toolbox over 2-D and 3-D
// vectors, rotations and matrices: wrapping indices, lines and planes,
// projections, angles, segment and polyline distances, points in polygons
// and rectangles, separating axes of convex polygons, a value utility, and
// helpers that pose a game object or measure pointer distances on screen.
// Degenerate input gives false, zero or not-a-number, never an error.
#include <cstdint>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"

namespace NorvaEngine
{
class GameObject;
}

namespace VectorGraphics
{
class SVGGeometry
{
public:
    using Vector2 = NorvaEngine::Vector2;
    using Vector3 = NorvaEngine::Vector3;
    using Quaternion = NorvaEngine::Quaternion;

    SVGGeometry() = delete;

    // In [0, count) for count > 0; index itself for count 0.
    static int32_t WrapIndex(int32_t index, int32_t count);
    static Vector3 ExtendVector(Vector3 v, float amount);
    static Vector3 ResizeVector(Vector3 v, float length);
    static Quaternion RotationDifference(Quaternion a, Quaternion b);
    static Vector3 RotationForward(Quaternion q) { return q * Vector3{0.0f, 0.0f, 1.0f}; }
    static Vector3 RotationUp(Quaternion q) { return q * Vector3{0.0f, 1.0f, 0.0f}; }
    static Vector3 RotationRight(Quaternion q) { return q * Vector3{1.0f, 0.0f, 0.0f}; }
    static Quaternion RotationFromMatrix(const NorvaEngine::Matrix4x4& m);
    static Vector3 PositionFromMatrix(const NorvaEngine::Matrix4x4& m);
    static Vector3 CubicBezierPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);

    static bool ClosestPointsOnLines(Vector3& c1, Vector3& c2, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2);
    static bool IntersectLines(Vector3& point, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2);
    static bool IntersectLinePlane(Vector3& point, Vector3 linePoint, Vector3 lineDirection, Vector3 planeNormal, Vector3 planePoint);
    static bool IntersectPlanes(Vector3& linePoint, Vector3& lineDirection, Vector3 normalA, Vector3 pointA, Vector3 normalB, Vector3 pointB);
    static Vector3 ProjectOnLine(Vector3 linePoint, Vector3 direction, Vector3 point);
    // 0 beside the segment, 1 before its start, 2 past its end.
    static int32_t SegmentSide(Vector3 a, Vector3 b, Vector3 point);
    static Vector3 ProjectOnSegment(Vector3 a, Vector3 b, Vector3 point);
    static Vector3 ProjectOnPlane(Vector3 planeNormal, Vector3 planePoint, Vector3 point);
    static float PlaneDistance(Vector3 planeNormal, Vector3 planePoint, Vector3 point);
    static Vector3 ProjectVectorOnPlane(Vector3 planeNormal, Vector3 v);
    static float SignedDot(Vector3 a, Vector3 b, Vector3 n);
    static float SignedAngle(Vector3 reference, Vector3 other, Vector3 n);
    static float AngleToPlane(Vector3 v, Vector3 n);
    static float AngleBetween(Vector3 a, Vector3 b);
    static bool TriangleCentroid(Vector3& normal, Vector3& centroid, Vector3 a, Vector3 b, Vector3 c);
    // The world box of a box under a local-to-world matrix.
    static NorvaEngine::Bounds TransformBounds(const NorvaEngine::Matrix4x4& localToWorld, const NorvaEngine::Bounds& box);

    static bool IntersectSegments2D(Vector2& point, Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2);
    static float ClosestPointOnSegment2D(Vector2& closest, Vector2 a, Vector2 b, Vector2 p);
    static float DistanceToSegment2D(Vector2 a, Vector2 b, Vector2 p);
    static float ClosestPointOnSegment(Vector3& closest, Vector3 a, Vector3 b, Vector3 p);
    static float DistanceToPolyline2D(const std::vector<Vector2>& points, Vector2 p);
    static float ClosestPointOnPolyline2D(const std::vector<Vector2>& points, Vector2& closest, float& position, Vector2 p);
    static float ClosestPointOnPolyline2D(const std::vector<Vector2>& points, Vector2& closest, Vector2 p);

    // Even-odd rule: a point on a bottom edge is inside, on a top edge outside.
    static bool PointInPolygon(const std::vector<Vector2>& points, Vector2 p);
    static bool ConvexPolygonsOverlap(const std::vector<Vector2>& a, const std::vector<Vector2>& b);
    static bool PointInRectangle(Vector3 p, Vector3 a, Vector3 c, Vector3 b, Vector3 d);
    static bool SegmentsCross(Vector3 a1, Vector3 a2, Vector3 b1, Vector3 b2);
    static bool SegmentInRectangle(Vector3 a, Vector3 b, Vector3 r1, Vector3 r2, Vector3 r3, Vector3 r4);

    // Poses and pointer distances go through the engine (SVGGeometryPose.cpp,
    // in the package's managed image): a null game object or a scene
    // without a main camera raises the null-reference error.
    static void AlignRotation(NorvaEngine::GameObject* gameObject, Vector3 alignForward, Vector3 alignUp, Vector3 ownForward, Vector3 ownUp);
    // Turned as AlignRotation, then moved so that its local point ownPoint
    // lands on alignPosition.
    static void AlignPose(NorvaEngine::GameObject* gameObject, Vector3 alignForward, Vector3 alignUp, Vector3 alignPosition, Vector3 ownForward,
                          Vector3 ownUp, Vector3 ownPoint);
    static void SetPose(NorvaEngine::GameObject* gameObject, Vector3 position, Vector3 forward, Vector3 up);
    // Pixels from the pointer to the segment's or circle's screen image.
    static float ScreenDistanceToSegment(Vector3 a, Vector3 b);
    static float ScreenDistanceToCircle(Vector3 centre, float radius);

    // False when all four already hold these values exactly.
    static bool AssignIfChanged(NorvaEngine::Vector4& value, float x, float y, float z, float w);
};
} // namespace VectorGraphics
