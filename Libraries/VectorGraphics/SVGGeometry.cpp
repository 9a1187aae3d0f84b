/*
 * Computes geometric answers from the arguments alone, keeping no state, and hands extra results
 * back through reference parameters. Larger tests are built from smaller ones: segment crossing
 * takes the closest points of two endless lines and then checks that each lies within its segment,
 * and polyline searches run the clamped point-to-segment routine over each pair of neighbouring
 * points. Routines that can fail set their output points to zero first, so a false return still
 * leaves them defined. Some routines normalize their directions and others rely on unit length, so
 * check which before passing a vector on.
 */
#include "Libraries/VectorGraphics/SVGGeometry.h"

#include <algorithm>
#include <cmath>

namespace VectorGraphics
{
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// The largest finite float. Minimum searches start from it and maximum searches from its negative,
// so the first ordinary value replaces it.
constexpr float kGeometryLargest = 3.4028235e38f;

Vector3 Column(const NorvaEngine::Matrix4x4& m, int32_t column)
{
    return {m.get_Item(0, column), m.get_Item(1, column), m.get_Item(2, column)};
}

Vector3 Normalized(Vector3 v)
{
    return Vector3::Normalize(v);
}
} // namespace

int32_t SVGGeometry::WrapIndex(int32_t index, int32_t count)
{
    // Guards the remainder against division by zero. Adding the absolute product lifts a negative
    // index without changing its remainder: -5 with count 4 gives -5 + 20 = 15, and 15 % 4 = 3.
    if (count == 0)
        return index;
    // In 64 bits the product cannot overflow.
    const int64_t wrapped = (int64_t(index) + std::llabs(int64_t(index) * count)) % count;
    return int32_t(wrapped);
}

// Keeps the direction and changes the length: (3, 4, 0) extended by 5 becomes (6, 8, 0). A
// negative amount shortens, and one beyond the length turns the vector round.
Vector3 SVGGeometry::ExtendVector(Vector3 v, float amount)
{
    return Normalized(v) * (v.get_magnitude() + amount);
}

Vector3 SVGGeometry::ResizeVector(Vector3 v, float length)
{
    return Normalized(v) * length;
}

// Gives the rotation r for which b * r equals a, so the difference is expressed in the frame of b.
NorvaEngine::Quaternion SVGGeometry::RotationDifference(Quaternion a, Quaternion b)
{
    return Quaternion::Inverse(b) * a;
}

NorvaEngine::Quaternion SVGGeometry::RotationFromMatrix(const NorvaEngine::Matrix4x4& m)
{
    // Column 2 is where the matrix sends the z axis and column 1 the y axis, which serve as
    // forward and up.
    return Quaternion::LookRotation(Column(m, 2), Column(m, 1));
}

Vector3 SVGGeometry::PositionFromMatrix(const NorvaEngine::Matrix4x4& m)
{
    return Column(m, 3);
}

// Repeated linear interpolation: four points become three, then two, then one. Values 0, 0, 1, 1
// at t = 0.5 go through 0, 0.5, 1 and 0.25, 0.75 to 0.5. t is not clamped, so values outside 0 to
// 1 extrapolate.
Vector3 SVGGeometry::CubicBezierPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    const Vector3 a = p0 + (p1 - p0) * t, b = p1 + (p2 - p1) * t, c = p2 + (p3 - p2) * t;
    const Vector3 d = a + (b - a) * t, e = b + (c - b) * t;
    return d + (e - d) * t;
}

bool SVGGeometry::ClosestPointsOnLines(Vector3& c1, Vector3& c2, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2)
{
    c1 = c2 = Vector3{};
    const float a = Vector3::Dot(d1, d1), b = Vector3::Dot(d1, d2), e = Vector3::Dot(d2, d2);
    const float den = a * e - b * b;
    // Zero when the lines are parallel or a direction is zero. Otherwise s and t make the link
    // between the two points perpendicular to both lines, measured in multiples of d1 and d2,
    // which need not be unit vectors.
    if (den == 0.0f)
        return false;
    const Vector3 r = p1 - p2;
    const float c = Vector3::Dot(d1, r), f = Vector3::Dot(d2, r);
    const float s = (b * f - c * e) / den, t = (a * f - c * b) / den;
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    return true;
}

bool SVGGeometry::IntersectLines(Vector3& point, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2)
{
    point = Vector3{};
    const Vector3 d3 = p2 - p1;
    const Vector3 c12 = Vector3::Cross(d1, d2), c32 = Vector3::Cross(d3, d2);
    const float planar = Vector3::Dot(d3, c12);
    // The lines can only meet when they share a plane. Written as a negated range so that a NaN is
    // rejected too.
    if (!(planar > -1e-5f && planar < 1e-5f))
        return false;
    // Parallel lines make this 0 / 0, a NaN that the next test turns away. That test also limits
    // the hit to the stretch from p1 to p1 + d1, while the second line stays unbounded.
    const float s = Vector3::Dot(c32, c12) / Vector3::Dot(c12, c12);
    if (!(s >= 0.0f && s <= 1.0f))
        return false;
    point = p1 + d1 * s;
    return true;
}

bool SVGGeometry::IntersectLinePlane(Vector3& point, Vector3 linePoint, Vector3 lineDirection, Vector3 planeNormal, Vector3 planePoint)
{
    point = Vector3{};
    const float den = Vector3::Dot(lineDirection, planeNormal);
    // A line parallel to the plane gives false even when it lies in the plane.
    if (den == 0.0f)
        return false;
    point = linePoint + Normalized(lineDirection) * (Vector3::Dot(planePoint - linePoint, planeNormal) / den);
    return true;
}

bool SVGGeometry::IntersectPlanes(Vector3& linePoint, Vector3& lineDirection, Vector3 normalA, Vector3 pointA, Vector3 normalB, Vector3 pointB)
{
    linePoint = Vector3{};
    lineDirection = Vector3::Cross(normalA, normalB);
    // This direction lies in plane B at right angles to the common line, so walking along it from
    // pointB reaches plane A at a point on that line.
    const Vector3 ldir = Vector3::Cross(normalB, lineDirection);
    const float den = Vector3::Dot(normalA, ldir);
    // For unit normals den is the squared sine of the angle between the planes, so planes within
    // about 4.4 degrees of parallel are refused. lineDirection has already been written by then.
    if (!(std::fabs(den) > 0.006f))
        return false;
    const float t = Vector3::Dot(normalA, pointA - pointB) / den;
    linePoint = pointB + ldir * t;
    return true;
}

// direction must have unit length, as the dot product is used directly as a distance along it.
Vector3 SVGGeometry::ProjectOnLine(Vector3 linePoint, Vector3 direction, Vector3 point)
{
    return linePoint + direction * Vector3::Dot(point - linePoint, direction);
}

int32_t SVGGeometry::SegmentSide(Vector3 a, Vector3 b, Vector3 point)
{
    const Vector3 v = b - a, w = point - a;
    // A point exactly at a has a zero product and counts as before the start, while one exactly at
    // b counts as beside the segment.
    if (Vector3::Dot(w, v) > 0.0f)
        return w.get_magnitude() <= v.get_magnitude() ? 0 : 2;
    return 1;
}

Vector3 SVGGeometry::ProjectOnSegment(Vector3 a, Vector3 b, Vector3 point)
{
    const Vector3 q = ProjectOnLine(a, Normalized(b - a), point);
    switch (SegmentSide(a, b, q))
    {
    case 0: return q;
    case 1: return a;
    default: return b;
    }
}

Vector3 SVGGeometry::ProjectOnPlane(Vector3 planeNormal, Vector3 planePoint, Vector3 point)
{
    return point - Normalized(planeNormal) * Vector3::Dot(planeNormal, point - planePoint);
}

// Signed: positive on the side the normal points to, and scaled by the normal's length.
float SVGGeometry::PlaneDistance(Vector3 planeNormal, Vector3 planePoint, Vector3 point)
{
    return Vector3::Dot(planeNormal, point - planePoint);
}

Vector3 SVGGeometry::ProjectVectorOnPlane(Vector3 planeNormal, Vector3 v)
{
    return v - planeNormal * Vector3::Dot(v, planeNormal);
}

// Positive when b lies on the side reached by turning a positively about n: with a along x and n
// along z, the cross product is y, so b along y gives 1.
float SVGGeometry::SignedDot(Vector3 a, Vector3 b, Vector3 n)
{
    return Vector3::Dot(Vector3::Cross(n, a), b);
}

float SVGGeometry::SignedAngle(Vector3 reference, Vector3 other, Vector3 n)
{
    const float angle = Vector3::Angle(reference, other);
    return Vector3::Dot(Vector3::Cross(n, reference), other) < 0.0f ? -angle : angle;
}

// Radians, for unit vectors: 0 for a vector lying in the plane and a quarter turn for one along
// the normal.
float SVGGeometry::AngleToPlane(Vector3 v, Vector3 n)
{
    return 1.5707964f - std::acos(Vector3::Dot(v, n));
}

float SVGGeometry::AngleBetween(Vector3 a, Vector3 b)
{
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
    return std::acos(std::clamp(Vector3::Dot(a, b), -1.0f, 1.0f));
}

bool SVGGeometry::TriangleCentroid(Vector3& normal, Vector3& centroid, Vector3 a, Vector3 b, Vector3 c)
{
    normal = Normalized(Vector3::Cross(b - a, c - a));
    const Vector3 m1 = a + (b - a) / 2.0f, m2 = a + (c - a) / 2.0f;
    Vector3 discarded;
    // Two medians, each running from the middle of a side to the opposite corner, meet at the
    // centroid, so the second closest point adds nothing. A triangle with no area makes them
    // parallel and can give false.
    return ClosestPointsOnLines(centroid, discarded, m1, c - m1, m2, b - m2);
}

NorvaEngine::Bounds SVGGeometry::TransformBounds(const NorvaEngine::Matrix4x4& localToWorld, const NorvaEngine::Bounds& box)
{
    const Vector3 k = box.center, z = box.get_size();
    // Starts as a zero-size box at the transformed centre, so that the result grows only around
    // the real corners and does not take in the origin.
    NorvaEngine::Bounds result = NorvaEngine::Bounds::Make(localToWorld.TransformPoint(k), Vector3{});
    for (int32_t corner = 0; corner < 8; ++corner)
    {
        // The three bits of corner pick the signs: corner 5, binary 101, is +x, -y, +z. The result
        // is aligned to the axes, so a square of side 2 turned by 45 degrees yields a side of
        // about 2.83.
        const Vector3 e{(corner & 1 ? 0.5f : -0.5f) * z.x, (corner & 2 ? 0.5f : -0.5f) * z.y, (corner & 4 ? 0.5f : -0.5f) * z.z};
        result.Encapsulate(localToWorld.TransformPoint(k + e));
    }
    return result;
}

bool SVGGeometry::IntersectSegments2D(Vector2& point, Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2)
{
    point = Vector2{};
    const Vector2 d1 = a2 - a1, d2 = b2 - b1;
    const float den = d1.x * d2.y - d1.y * d2.x;
    const float t = ((a1.y - b1.y) * d2.x - (a1.x - b1.x) * d2.y) / den;
    const float u = ((a1.y - b1.y) * d1.x - (a1.x - b1.x) * d1.y) / den;
    // Parallel segments divide by zero, and the infinity or NaN fails this negated test, so
    // overlapping collinear segments give false. Touching end points count as a hit.
    if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f))
        return false;
    point = a1 + d1 * t;
    return true;
}

float SVGGeometry::ClosestPointOnSegment2D(Vector2& closest, Vector2 a, Vector2 b, Vector2 p)
{
    const Vector2 d = b - a;
    const float len2 = Vector2::Dot(d, d);
    float t = Vector2::Dot(p - a, d);
    // A segment of no length leaves t at 0, which makes a the closest point.
    if (len2 != 0.0f)
        t /= len2;
    t = t > 1.0f ? 1.0f : t < 0.0f ? 0.0f : t;
    closest = a + d * t;
    return (closest - p).get_magnitude();
}

float SVGGeometry::DistanceToSegment2D(Vector2 a, Vector2 b, Vector2 p)
{
    Vector2 closest;
    return ClosestPointOnSegment2D(closest, a, b, p);
}

float SVGGeometry::ClosestPointOnSegment(Vector3& closest, Vector3 a, Vector3 b, Vector3 p)
{
    const Vector3 d = b - a;
    const float len2 = Vector3::Dot(d, d);
    float t = Vector3::Dot(p - a, d);
    if (len2 != 0.0f)
        t /= len2;
    t = t > 1.0f ? 1.0f : t < 0.0f ? 0.0f : t;
    closest = a + d * t;
    return (closest - p).get_magnitude();
}

float SVGGeometry::DistanceToPolyline2D(const std::vector<Vector2>& points, Vector2 p)
{
    // Without a segment the answer is 0, the same as for a point on the line; callers that need to
    // tell them apart must check the size.
    if (points.size() < 2)
        return 0.0f;
    float best = kGeometryLargest;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        best = std::min(best, DistanceToSegment2D(points[i], points[i + 1], p));
    return best;
}

float SVGGeometry::ClosestPointOnPolyline2D(const std::vector<Vector2>& points, Vector2& closest, float& position, Vector2 p)
{
    closest = Vector2{};
    position = 0.0f;
    if (points.empty())
        return 0.0f;
    if (points.size() == 1)
    {
        closest = points[0];
        return 0.0f;
    }
    float best = kGeometryLargest;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        Vector2 candidate;
        const float distance = ClosestPointOnSegment2D(candidate, points[i], points[i + 1], p);
        // The strict comparison keeps the earlier segment on a tie.
        if (distance < best)
        {
            best = distance;
            closest = candidate;
            // The whole part is the segment and the fraction is how far along it: for (0,0),
            // (10,0), (10,10) and p = (12,5) the closest point is (10,5), the position 1.5 and the
            // distance 2.
            position = float(i) + Vector2::Distance(points[i], candidate) / Vector2::Distance(points[i], points[i + 1]);
        }
    }
    return best;
}

float SVGGeometry::ClosestPointOnPolyline2D(const std::vector<Vector2>& points, Vector2& closest, Vector2 p)
{
    float position = 0.0f;
    return ClosestPointOnPolyline2D(points, closest, position, p);
}

bool SVGGeometry::PointInPolygon(const std::vector<Vector2>& points, Vector2 p)
{
    bool inside = false;
    const size_t n = points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const Vector2 pi = points[i], pj = points[j];
        // Counts the edges crossed by a ray from p towards larger x. The half-open ranges count a
        // shared vertex once and leave out horizontal edges, so the division never meets a zero
        // height.
        if (((pi.y <= p.y && p.y < pj.y) || (pj.y <= p.y && p.y < pi.y)) && p.x < (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y) + pi.x)
            inside = !inside;
    }
    return inside;
}

bool SVGGeometry::ConvexPolygonsOverlap(const std::vector<Vector2>& a, const std::vector<Vector2>& b)
{
    for (const std::vector<Vector2>* polygon : {&a, &b})
    {
        const size_t n = polygon->size();
        for (size_t j = 0; j < n; ++j)
        {
            const Vector2 q = (*polygon)[j], r = (*polygon)[(j + 1) % n];
            // Perpendicular to the edge. It needs no normalizing, since both polygons' projections
            // scale alike.
            const Vector2 axis{r.y - q.y, q.x - r.x};
            float minA = kGeometryLargest, maxA = -kGeometryLargest, minB = kGeometryLargest, maxB = -kGeometryLargest;
            for (const Vector2& point : a)
            {
                const float d = Vector2::Dot(point, axis);
                minA = std::min(minA, d), maxA = std::max(maxA, d);
            }
            for (const Vector2& point : b)
            {
                const float d = Vector2::Dot(point, axis);
                minB = std::min(minB, d), maxB = std::max(maxB, d);
            }
            // One axis with a gap proves the polygons apart; equal limits are no gap, so touching
            // counts as overlap. Both outlines must be convex, or a gap may go unnoticed.
            if (maxB < minA || maxA < minB)
                return false;
        }
    }
    return true;
}

// a and c are opposite corners, b and d the neighbours of a. The distance from each centre line is
// compared with half the side across it.
bool SVGGeometry::PointInRectangle(Vector3 p, Vector3 a, Vector3 c, Vector3 b, Vector3 d)
{
    const Vector3 m = a + ExtendVector(c - a, -(c - a).get_magnitude() / 2.0f);
    const Vector3 x = b - a, y = d - a;
    const float halfW = x.get_magnitude() / 2.0f, halfH = y.get_magnitude() / 2.0f;
    const float dy = (ProjectOnLine(m, Normalized(x), p) - p).get_magnitude();
    const float dx = (ProjectOnLine(m, Normalized(y), p) - p).get_magnitude();
    return dx <= halfW && dy <= halfH;
}

bool SVGGeometry::SegmentsCross(Vector3 a1, Vector3 a2, Vector3 b1, Vector3 b2)
{
    Vector3 c1, c2;
    if (!ClosestPointsOnLines(c1, c2, a1, Normalized(a2 - a1), b1, Normalized(b2 - b1)))
        return false;
    // The distance between c1 and c2 is not tested, so the segments are expected to lie in one
    // plane.
    return SegmentSide(a1, a2, c1) == 0 && SegmentSide(b1, b2, c2) == 0;
}

bool SVGGeometry::SegmentInRectangle(Vector3 a, Vector3 b, Vector3 r1, Vector3 r2, Vector3 r3, Vector3 r4)
{
    // Catches a segment wholly inside, which crosses no side; the side tests then find one that
    // passes right through.
    if (PointInRectangle(a, r1, r3, r2, r4) || PointInRectangle(b, r1, r3, r2, r4))
        return true;
    return SegmentsCross(a, b, r1, r2) || SegmentsCross(a, b, r2, r3) || SegmentsCross(a, b, r3, r4) || SegmentsCross(a, b, r4, r1);
}

bool SVGGeometry::AssignIfChanged(NorvaEngine::Vector4& value, float x, float y, float z, float w)
{
    // Exact comparison: a NaN component reports a change on each call, and -0 counts as equal to
    // 0.
    if (value.x == x && value.y == y && value.z == z && value.w == w)
        return false;
    value = {x, y, z, w};
    return true;
}
} // namespace VectorGraphics
