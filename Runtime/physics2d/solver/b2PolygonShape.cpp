/*
 * Builds convex polygons from loose points and answers the shape queries: point test, ray cast,
 * bounds and mass. Set runs b2ComputeHull first and falls back to a fixed box when that answers 0,
 * so after Set there are at least three counter-clockwise vertices with matching outward normals
 * and a centroid. The point test, ray cast and mass rely on that winding. A segment keeps two
 * vertices and takes the same paths, except that ComputeMass gives it no mass. The skin widens the
 * bounds and, when thick, the ray cast, but not the point test.
 */
#include "Runtime/physics2d/solver/b2PolygonShape.h"

#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/physics2d/solver/b2BlockAllocator.h"

namespace
{
// Points closer than half the linear slop are one point.
constexpr float kWeldDistance = 0.5f * b2_linearSlop;

// The plain average of the vertices, not the centre of area. It lies inside a convex hull, so the
// triangles fanned from it all wind the same way. count must not be 0, as the sum is divided by
// it.
b2Vec2 VertexMean(const b2Vec2* vs, int32_t count)
{
    b2Vec2 s(0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        s += vs[i];
    s *= 1.0f / static_cast<float>(count);
    return s;
}

// Twice the signed area of the hull relative to its vertex mean, halved: the
// hull is usable when this is finite and above epsilon.
float HullArea(const b2Vec2* vs, int32_t count)
{
    // Measuring from the mean keeps the cross products small for a hull far from the origin, so
    // less precision is lost.
    const b2Vec2 s = VertexMean(vs, count);

    float area = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2Vec2 e1 = vs[i] - s;
        const b2Vec2 e2 = vs[i + 1 < count ? i + 1 : 0] - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area;
}

// Area-weighted centre of the triangles fanned from the vertex mean.
b2Vec2 ComputeCentroid(const b2Vec2* vs, int32_t count)
{
    const b2Vec2 s = VertexMean(vs, count);

    const float inv3 = 1.0f / 3.0f;
    b2Vec2 c(0.0f, 0.0f);
    float area = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2Vec2 p1 = vs[i];
        const b2Vec2 p2 = vs[i + 1 < count ? i + 1 : 0];
        const float triangleArea = 0.5f * b2Cross(p1 - s, p2 - s);
        area += triangleArea;
        c += triangleArea * inv3 * (s + p1 + p2);
    }
    // Set calls this only with a hull whose area b2ComputeHull found above epsilon, so the
    // division is defined.
    c *= 1.0f / b2Abs(area);
    return c;
}

bool HasNonFinitePoint(const b2Vec2* points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (!points[i].IsValid())
            return true;
    }
    return false;
}
}

// Welds, wraps, then verifies. hull is filled before the last checks, so its contents count only
// when the answer is not 0.
int32_t b2ComputeHull(b2Vec2 hull[b2_maxPolygonVertices], const b2Vec2* points, int32_t count)
{
    if (points == nullptr || count < 3)
        return 0;
    const int32_t n = b2Min(count, b2_maxPolygonVertices);

    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t accepted = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const b2Vec2 v = points[i];
        bool unique = true;
        for (int32_t j = 0; j < accepted; ++j)
        {
            if (b2DistanceSquared(v, ps[j]) < kWeldDistance * kWeldDistance)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[accepted++] = v;
    }
    if (accepted < 3)
        return 0;

    // Gift wrapping from the rightmost point (the lower one on a tie).
    int32_t i0 = 0;
    float x0 = ps[0].x;
    for (int32_t i = 1; i < accepted; ++i)
    {
        const float x = ps[i].x;
        // The walk ends only when it returns to its start, so the start must be a true corner.
        // Among points sharing the largest x a middle one is not, hence the tie-break on y.
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }

    int32_t hullIndices[b2_maxPolygonVertices];
    int32_t m = 0;
    int32_t ih = i0;
    for (;;)
    {
        // A hull never has more vertices than points; more means the walk
        // cycles (non-finite or degenerate input).
        if (m == accepted)
            return 0;
        hullIndices[m] = ih;

        int32_t ie = 0;
        for (int32_t j = 1; j < accepted; ++j)
        {
            // The candidate may begin as the current vertex itself, which gives no direction, so
            // the next point replaces it.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[ih];
            const b2Vec2 v = ps[j] - ps[ih];
            // Negative means ps[j] lies clockwise of the candidate as seen from ps[ih]; taking it
            // keeps the other points to the left of the edge. From (1, -1) with candidate (-1,
            // -1), the point (1, 1) gives r = (-2, 0), v = (0, 2), c = -4 and takes over.
            const float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            // Collinear: the farther point wins, so middle points drop out.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }

        ++m;
        ih = ie;
        if (ie == i0)
            break;
    }
    if (m < 3)
        return 0;

    for (int32_t i = 0; i < m; ++i)
        hull[i] = ps[hullIndices[i]];

    for (int32_t i = 0; i < m; ++i)
    {
        const b2Vec2 edge = hull[i + 1 < m ? i + 1 : 0] - hull[i];
        // Written as a negated greater-than so that a NaN length is refused too.
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon))
            return 0;
    }
    const float area = HullArea(hull, m);
    // An infinite area would pass the epsilon test, so finiteness is asked separately.
    if (!b2IsValid(area) || !(area > b2_epsilon))
        return 0;
    return m;
}

b2PolygonShape::b2PolygonShape()
    : b2Shape(e_polygon, GetBox2DTuning().polygonRadius)
    , m_count(0)
{
}

// Keeps the pairing Set produces: normal 1, (1, 0), belongs to the edge from (1, -1) to (1, 1).
void b2PolygonShape::SetAsUnitBox()
{
    m_count = 4;
    m_vertices[0].Set(-1.0f, -1.0f);
    m_vertices[1].Set(1.0f, -1.0f);
    m_vertices[2].Set(1.0f, 1.0f);
    m_vertices[3].Set(-1.0f, 1.0f);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void b2PolygonShape::Set(const b2Vec2* points, int32_t count)
{
    b2Vec2 hull[b2_maxPolygonVertices];
    const int32_t m = b2ComputeHull(hull, points, count);
    if (m == 0)
    {
        // Looks at the same leading points as the hull did. Finite points that are too few or
        // collinear become the box without a message.
        if (points != nullptr && HasNonFinitePoint(points, b2Min(count, b2_maxPolygonVertices)))
            ErrorString("A 2D polygon was given infinite or NaN points; it becomes the unit box.");
        SetAsUnitBox();
        return;
    }

    m_count = m;
    for (int32_t i = 0; i < m; ++i)
        m_vertices[i] = hull[i];
    for (int32_t i = 0; i < m; ++i)
    {
        const b2Vec2 edge = m_vertices[i + 1 < m ? i + 1 : 0] - m_vertices[i];
        // Crossing with 1 turns the edge a quarter clockwise, which is outward on a
        // counter-clockwise hull: (2, 0) gives (0, -2), then (0, -1).
        m_normals[i] = b2Normalized(b2Cross(edge, 1.0f));
    }
    m_centroid = ComputeCentroid(m_vertices, m);
}

void b2PolygonShape::SetAsSegment(const b2Vec2& p, const b2Vec2& q)
{
    m_count = 2;
    m_vertices[0] = p;
    m_vertices[1] = q;
    m_centroid = 0.5f * (p + q);
    // For p = (0, 0) and q = (2, 0) the normals are (0, -1) and (0, 1). Coinciding points leave
    // both normals zero, as b2Normalized does not scale a vector that short.
    m_normals[0] = b2Normalized(b2Vec2(q.y - p.y, -(q.x - p.x)));
    m_normals[1] = -m_normals[0];
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(b2PolygonShape)));
    // Placement new into the allocator's block, so the copy must not be released with a plain
    // delete.
    return new (memory) b2PolygonShape(*this);
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 pLocal = b2MulT(xf.q, p - xf.p);
    for (int32_t i = 0; i < m_count; ++i)
    {
        // A point exactly on an edge counts as inside.
        if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
            return false;
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    // Read at each cast, so a tuning change can move an existing polygon from one branch to the
    // other.
    const float polygonRadius = GetBox2DTuning().polygonRadius;
    if (m_radius > polygonRadius)
    {
        // The skin is thicker than the solver's own: cast against the rounded
        // outline, one capsule per edge, keeping the nearest hit.
        const float radius = m_radius - polygonRadius;
        b2Vec2 vertices[b2_maxPolygonVertices];
        for (int32_t i = 0; i < m_count; ++i)
            vertices[i] = b2Mul(xf, m_vertices[i]);

        // Like every other shape, a rounded polygon reports nothing to a ray
        // that starts inside it; the edge capsules alone would report the
        // far side of the skin.
        if (m_count > 0 && TestPoint(xf, input.p1))
            return false;
        for (int32_t i = 0; i < m_count; ++i)
        {
            const b2Vec2& a = vertices[i];
            const b2Vec2& b = vertices[i + 1 < m_count ? i + 1 : 0];
            // TestPoint ignores the skin, so a start in the band between the edges and the rounded
            // outline is caught here.
            if (b2DistanceSquared(input.p1, b2ClosestPointOnSegment(input.p1, a, b)) <= radius * radius)
                return false;
        }

        bool hit = false;
        for (int32_t i = 0; i < m_count; ++i)
        {
            b2RayCastOutput edgeOutput;
            if (!b2RayCastCapsule(&edgeOutput, input, vertices[i], vertices[i + 1 < m_count ? i + 1 : 0], radius))
                continue;
            // hit is asked first because output holds no fraction to compare with before the first
            // hit.
            if (!hit || edgeOutput.fraction < output->fraction)
            {
                *output = edgeOutput;
                hit = true;
            }
        }
        return hit;
    }

    // Slab clipping in shape coordinates.
    const b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    const b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    const b2Vec2 d = p2 - p1;

    // lower and upper bound the part of the ray inside the half-planes handled so far. For the box
    // of half-extents 1 and a ray from (-3, 0) to (3, 0) with maxFraction 1, the right edge gives
    // upper = 4/6 and the left edge lower = -2/-6, so the hit is at fraction 1/3, where x = -1.
    float lower = 0.0f;
    float upper = input.maxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        const float denominator = b2Dot(m_normals[i], d);
        if (denominator == 0.0f)
        {
            // Parallel to this edge and outside its half-plane.
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            // The ray enters this half-plane.
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            // The ray leaves this half-plane.
            upper = numerator / denominator;
        }

        if (upper < lower)
            return false;
    }

    // index is still -1 when no edge raised lower above 0, as for a ray that starts inside.
    if (index >= 0)
    {
        output->fraction = lower;
        output->normal = b2Mul(xf.q, m_normals[index]);
        return true;
    }
    return false;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t) const
{
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int32_t i = 1; i < m_count; ++i)
    {
        const b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    // The whole skin is added here, unlike in RayCast, which leaves out the tuning radius.
    const b2Vec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    massData->mass = 0.0f;
    massData->center = m_centroid;
    massData->I = 0.0f;
    massData->area = 0.0f;
    // A segment leaves here with zero mass but keeps its midpoint as the centre.
    if (m_count < 3)
        return;

    // Triangles fanned from the vertex mean keep the sums small and precise.
    const b2Vec2 s = VertexMean(m_vertices, m_count);

    const float inv3 = 1.0f / 3.0f;
    b2Vec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2Vec2 e1 = m_vertices[i] - s;
        const b2Vec2 e2 = m_vertices[i + 1 < m_count ? i + 1 : 0] - s;
        const float D = b2Cross(e1, e2);
        const float triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * inv3 * (e1 + e2);

        const float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        const float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        // Each triangle's inertia about s at density 1. In the box of half-extents 1 the bottom
        // triangle has D = 2 and the sums 1 and 3, giving 2/3; the four together give 8/3.
        I += (0.083333336f * D) * (intx2 + inty2);
    }
    area = b2Abs(area);
    if (!(area > b2_epsilon))
        return;

    massData->area = area;
    massData->mass = density * area;
    center *= 1.0f / area;
    massData->center = s + center;
    // The parallel-axis theorem applied twice: subtracting center squared moves the inertia from s
    // to the centre of mass, adding massData->center squared moves it on to the shape's origin.
    massData->I = density * I + massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
}
