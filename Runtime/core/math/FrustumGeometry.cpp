/*
 * Turns frustums into corner points and clips them as sets of polygons. ClipPolygon does the
 * clipping: ClipPolygonByPlane exposes it with byte counts, ProjectClippedPolygonsBounds grows a
 * bounds by the projected remains, and ClipFrustumByBoxAndExtrude runs it for six faces against
 * six box planes, closing each cut but the last with a cap. The bounding sphere first tries two
 * corner pairs as diameters, then solves for the sphere through four corners. No state is kept
 * between calls: working buffers live on the stack and results go to the caller's storage.
 */
#include "Runtime/core/math/FrustumGeometry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/math/Intersection.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/utility/DynamicArray.h"

namespace
{
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

// The clipping rule with bounds on both outputs: a point that would not fit is
// dropped. Callers of the public form guarantee room, the fixed buffers below
// are sized for any frustum, so the bounds only matter for degenerate input.
int ClipPolygon(int n, const Vector3f* in, const Plane& plane, Vector3f* out, int outCapacity,
                int& cutCount, Vector3f* cutPoints, int cutCapacity)
{
    // Also catches zero and negative n, so the modulo below never divides by zero.
    if (n <= 2)
        return 0;
    int count = 0;
    auto emit = [&](const Vector3f& p) {
        if (count < outCapacity)
            out[count++] = p;
    };
    // A crossing goes to both lists or, when the intersection test finds none, to neither. The cut
    // list is what later becomes a cap.
    auto emitCut = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f crossing;
        if (!IntersectSegmentPlane(a, b, plane, crossing))
            return;
        emit(crossing);
        if (cutCount < cutCapacity)
            cutPoints[cutCount++] = crossing;
    };

    // Each edge emits only its end point, so no corner is written twice. The square (-1,-1),
    // (1,-1), (1,1), (-1,1) clipped to x >= 0 gives (0,-1), (1,-1), (1,1), (0,1), with the first
    // and last also recorded as cuts.
    for (int k = 0; k < n; ++k)
    {
        const Vector3f& a = in[k];
        const Vector3f& b = in[(k + 1) % n];
        const bool aInside = plane.GetDistanceToPoint(a) >= 0.0f;
        const bool bInside = plane.GetDistanceToPoint(b) >= 0.0f;
        if (aInside && bInside)
            emit(b);
        else if (aInside)
            emitCut(a, b);
        else if (bInside)
        {
            // The crossing must precede b: the edge enters here, and the reverse order would break
            // the outline's winding.
            emitCut(a, b);
            emit(b);
        }
    }
    return count;
}

// Six faces and five caps. A convex face gains at most one point per plane; the
// caps, two crossing points per polygon, stay well below the point limit.
const int kMaxClipPolygons = 12;
const int kMaxClipPoints = 64;

// A struct because a lambda cannot return a plain array; SphereThroughFourPoints builds its
// determinants from such rows.
struct Vector4Row
{
    float v[4];
};

// Room for 12 polygons of 64 points. Only the first polygonCount entries hold data; the rest are
// left uninitialised.
struct ClipPolygonSet
{
    Vector3f points[kMaxClipPolygons][kMaxClipPoints];
    int counts[kMaxClipPolygons];
    int polygonCount = 0;
};

// The exit parameter of the ray v + t dir (t >= 0) through the box, by slabs in
// the order z, y, x; false when the ray misses.
bool RayBoxExit(const Vector3f& v, const Vector3f& dir, const MinMaxAABB& box, float& exitT)
{
    // Starting at 0 ignores everything behind the ray's origin.
    float tMin = 0.0f;
    float tMax = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        // Parallel to this slab: dividing would blow up, so the ray either lies between the two
        // faces or misses the box altogether.
        if (std::fabs(dir[axis]) <= 1e-10f)
        {
            if (v[axis] < box.m_Min[axis] || v[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t0 = (box.m_Min[axis] - v[axis]) / dir[axis];
        float t1 = (box.m_Max[axis] - v[axis]) / dir[axis];
        // A negative direction reaches the max face first. For a slab from 0 to 10, v = 4 and dir
        // = -1, t0 = 4 and t1 = -6 swap, giving entry at -6 and exit at 4.
        if (t0 > t1)
            std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax)
            return false;
    }
    exitT = tMax;
    return true;
}
}

void CalculateFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f out[8])
{
    static const float kXY[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int i = 0; i < 8; ++i)
    {
        // The low two bits of i pick the x, y pair and i >= 4 the far plane: i = 6 gives (1, 1,
        // 1).
        const float z = i < 4 ? -1.0f : 1.0f;
        out[i] = ProjectPoint(inverseViewProjection, Vector3f(kXY[i & 3][0], kXY[i & 3][1], z));
    }
}

void InterpolateFrustumCorners(const Vector3f in[8], Vector3f out[8], float nearT, float farT)
{
    // Built aside because out may be in: each near and far result needs both original corners.
    // With depths 10 and 110, nearT = 0.25 gives 7.5 + 27.5 = 35.
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        result[i] = in[i + 4] * nearT + in[i] * (1.0f - nearT);
        result[i + 4] = in[i + 4] * farT + in[i] * (1.0f - farT);
    }
    std::copy(result, result + 8, out);
}

bool ClipPolygonByPlane(int n, const Vector3f* in, const Plane& plane, uint8_t& outCount, Vector3f* out,
                        uint8_t& cutCount, Vector3f* cutPoints)
{
    // Continues from the caller's count, so cuts from several polygons can gather in one array.
    int cuts = cutCount;
    const int count = ClipPolygon(n, in, plane, out, n > 0 ? 2 * n : 0, cuts, cutPoints, cutCount + (n > 0 ? n : 0));
    // The counts are bytes and stop at 255 instead of wrapping round to a small number.
    outCount = uint8_t(std::min(count, 255));
    cutCount = uint8_t(std::min(cuts, 255));
    return count != 0;
}

void ProjectClippedPolygonsBounds(const Vector3f* points, const uint8_t* counts, uint8_t polygonCount, const Plane& plane,
                                  const Matrix4x4f& m, MinMaxAABB& bounds)
{
    // A byte count is at most 255, so twice that meets ClipPolygon's rule of two output points per
    // input point.
    Vector3f clipped[2 * 255];
    Vector3f cuts[255];
    const Vector3f* polygon = points;
    for (int i = 0; i < polygonCount; ++i)
    {
        int cutCount = 0;
        const int count = ClipPolygon(counts[i], polygon, plane, clipped, 2 * 255, cutCount, cuts, 255);
        for (int k = 0; k < count; ++k)
            bounds.Encapsulate(ProjectPoint(m, clipped[k]));
        polygon += counts[i];
    }
    // Only x and y are limited; z keeps its full range. If nothing was left to project, an
    // inverted starting box stays inverted.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, dynamic_array<Vector3f>& out)
{
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // The sets swap roles after each plane, since ClipPolygon cannot read and write the same
    // points.
    ClipPolygonSet sets[2];
    ClipPolygonSet* current = &sets[0];
    ClipPolygonSet* next = &sets[1];

    current->polygonCount = 6;
    for (int f = 0; f < 6; ++f)
    {
        for (int k = 0; k < 4; ++k)
            current->points[f][k] = corners[kFaces[f][k]];
        current->counts[f] = 4;
    }

    // The normals point into the box, so the part in front of all six planes is the inside.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
        Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
        Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z)};

    Vector3f cap[kMaxClipPoints];
    for (int p = 0; p < 6; ++p)
    {
        int capCount = 0;
        next->polygonCount = 0;
        for (int i = 0; i < current->polygonCount; ++i)
        {
            const int slot = next->polygonCount;
            if (slot >= kMaxClipPolygons)
                break;
            const int count = ClipPolygon(current->counts[i], current->points[i], planes[p], next->points[slot], kMaxClipPoints,
                                          capCount, cap, kMaxClipPoints);
            // A polygon clipped away leaves its slot to the next one, so the set has no gaps.
            if (count > 0)
            {
                next->counts[slot] = count;
                ++next->polygonCount;
            }
        }
        // The crossing points close the cut; the last plane needs no cap.
        if (p < 5 && capCount > 0 && next->polygonCount < kMaxClipPolygons)
        {
            // A cut through a convex face adds its two crossings side by side; the pairs are not
            // sorted around the outline, and a corner shared by two faces can appear twice.
            std::copy(cap, cap + capCount, next->points[next->polygonCount]);
            next->counts[next->polygonCount] = capCount;
            ++next->polygonCount;
        }
        std::swap(current, next);
    }

    int produced = 0;
    for (int i = 0; i < current->polygonCount; ++i)
        produced += current->counts[i];
    // Each point yields at most two entries, itself and its exit. Results are appended to what out
    // already holds, and a failed reserve adds nothing.
    if (produced > 0 && out.reserve(out.size() + 2 * size_t(produced)))
    {
        const Vector3f towards = -direction;
        for (int i = 0; i < current->polygonCount; ++i)
        {
            for (int k = 0; k < current->counts[i]; ++k)
            {
                const Vector3f& v = current->points[i][k];
                out.push_back(v);
                float exitT;
                if (RayBoxExit(v, towards, box, exitT))
                    out.push_back(v + towards * exitT);
            }
        }
    }
}

void CalculatePyramidCorners(const Matrix4x4f& m, Vector3f out[5], float distance, float cotangent)
{
    const Vector3f x = m.GetAxisX();
    const Vector3f y = m.GetAxisY();
    const Vector3f z = m.GetAxisZ();
    const Vector3f translation = m.GetPosition();
    // Half the base's side: distance 10 with cotangent 2 gives 5. The cotangent must not be zero.
    const float h = distance / cotangent;
    const Vector3f base = translation + z * distance;
    out[0] = translation;
    out[1] = base - x * h - y * h;
    out[2] = base + x * h - y * h;
    out[3] = base + x * h + y * h;
    out[4] = base - x * h + y * h;
}

void BoundingSphereOfFrustumCorners(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Corners 0, 3 and 7 lie on the left face and 5 on the right, so a frustum with volume gives
    // four points that are not coplanar, as the final solve requires. If the frustum is symmetric
    // about its axis, that sphere's centre falls on the axis and all eight corners lie on it.
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};

    Vector3f c = (p[2] + p[3]) * 0.5f;
    float r2 = SqrMagnitude(p[2] - c);
    if (SqrMagnitude(p[0] - c) <= r2 && SqrMagnitude(p[1] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }

    c = (p[0] + p[1]) * 0.5f;
    r2 = SqrMagnitude(p[0] - c);
    if (SqrMagnitude(p[2] - c) <= r2 && SqrMagnitude(p[3] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }

    SphereThroughFourPoints(p, center, radius);
}

void SphereThroughFourPoints(const Vector3f p[4], Vector3f& center, float& radius)
{
    float s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = SqrMagnitude(p[i]);

    auto det = [&](auto row) {
        const Vector4Row r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        const Matrix4x4f m(r0.v[0], r0.v[1], r0.v[2], r0.v[3],
                           r1.v[0], r1.v[1], r1.v[2], r1.v[3],
                           r2.v[0], r2.v[1], r2.v[2], r2.v[3],
                           r3.v[0], r3.v[1], r3.v[2], r3.v[3]);
        return m.GetDeterminant();
    };
    // Cramer's rule on |p|² = 2 center·p + k for the four points. a is zero when they are
    // coplanar, which would make the divisions below meaningless.
    const float a = det([&](int i) { return Vector4Row{{p[i].x, p[i].y, p[i].z, 1.0f}}; });
    const float dx = det([&](int i) { return Vector4Row{{s[i], p[i].y, p[i].z, 1.0f}}; });
    const float dy = det([&](int i) { return Vector4Row{{p[i].x, s[i], p[i].z, 1.0f}}; });
    const float dz = det([&](int i) { return Vector4Row{{p[i].x, p[i].y, s[i], 1.0f}}; });
    const float c = det([&](int i) { return Vector4Row{{s[i], p[i].x, p[i].y, p[i].z}}; });

    // Here k = -c / a, because c has the squares in its first column rather than the last, and
    // radius² = |center|² + k. For (1,0,0), (-1,0,0), (0,1,0), (0,0,1), dx, dy and dz are 0 and c
    // = -a, so the radius is 1.
    center = Vector3f(dx, dy, dz) * (0.5f / a);
    radius = std::sqrt(SqrMagnitude(center) - c / a);
}
