/*
 * Builds capsules and answers point, ray, bounds and mass queries on them. Set keeps two forms in
 * step: the axis with its radius, which the queries here read, and the body polygon derived from
 * them. The ray cast rejects a start inside the capsule, then tries the flat side facing the start
 * through the one-sided segment test, and last the end caps.
 */
#include "Runtime/physics2d/solver/b2CapsuleShape.h"

#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/physics2d/solver/b2BlockAllocator.h"

b2Vec2 b2ClosestPointOnSegment(const b2Vec2& point, const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 d = b - a;
    const float lengthSquared = d.LengthSquared();
    if (lengthSquared < b2_epsilon * b2_epsilon)
        return a;
    // Clamping keeps the result on the segment: for a (0, 0), b (4, 0) and point (6, 3), 24 / 16 =
    // 1.5 becomes 1 and gives b.
    const float t = b2Clamp(b2Dot(point - a, d) / lengthSquared, 0.0f, 1.0f);
    return a + t * d;
}

bool b2TestSegment(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 s = input.p1;
    const b2Vec2 r = input.p2 - s;
    const b2Vec2 e = b - a;
    // Negative only for a ray arriving from the side (e.y, −e.x) faces.
    const float D = r.x * e.y - r.y * e.x;
    // Written as a negation so that a NaN fails too, along with parallel rays. From here on −D is
    // positive and can scale the bounds.
    if (!(D < -100.0f * b2_epsilon))
        return false;

    const b2Vec2 q = s - a;
    // The ray's parameter, scaled by −D.
    const float n = q.x * e.y - q.y * e.x;
    // With a (0, 0), b (2, 0) and a ray from (1, −1) to (1, 1), D is −4 and n is 2: fraction 0.5,
    // normal (0, −1).
    if (n < 0.0f || n > input.maxFraction * -D)
        return false;
    // The segment's parameter, scaled by −D, with a little room at both ends.
    const float m = r.y * q.x - r.x * q.y;
    if (m < D * 1.1920929e-5f || m > -D * 1.0000119f)
        return false;

    output->fraction = n / -D;
    output->normal = b2Normalized(b2Vec2(e.y, -e.x));
    return true;
}

bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b, float radius)
{
    const b2Vec2 p1 = input.p1;
    if (b2DistanceSquared(p1, b2ClosestPointOnSegment(p1, a, b)) <= radius * radius)
        return false;

    // A start farther from the axis line than the radius can reach the flat
    // side that faces it.
    const b2Vec2 d = b - a;
    const float side = b2Cross(d, a - p1);
    const float lengthSquared = d.LengthSquared();
    // An axis of length zero compares 0 > 0 and skips this block, so k never divides by zero.
    if (side * side > lengthSquared * radius * radius)
    {
        const float k = radius / std::sqrt(lengthSquared);
        if (side < 0.0f)
        {
            const b2Vec2 offset = k * b2Vec2(-d.y, d.x);
            // The ends are swapped so that the one-sided test faces outward: a start at (2, 3)
            // over the axis (0, 0) to (4, 0) with radius 1 gives side −12 and the segment (4, 1)
            // to (0, 1).
            if (b2TestSegment(output, input, b + offset, a + offset))
                return true;
        }
        else
        {
            const b2Vec2 offset = k * b2Vec2(d.y, -d.x);
            if (b2TestSegment(output, input, a + offset, b + offset))
                return true;
        }
    }

    const b2Vec2 w = input.p2 - p1;
    const float ww = w.LengthSquared();
    if (ww < b2_epsilon)
        return false;

    // The end caps, the one nearer the start first.
    const bool bFirst = b2DistanceSquared(p1, b) < b2DistanceSquared(p1, a);
    const b2Vec2 centers[2] = {bFirst ? b : a, bFirst ? a : b};
    for (const b2Vec2& center : centers)
    {
        const b2Vec2 s = p1 - center;
        const float m = b2Dot(w, s);
        const float disc = m * m - ww * (s.LengthSquared() - radius * radius);
        if (disc < 0.0f)
            continue;
        // The smaller root, where the ray enters the disc, still scaled by ww. A disc behind the
        // start gives a negative t and is passed over.
        const float t = -(m + std::sqrt(disc));
        if (0.0f <= t && t <= input.maxFraction * ww)
        {
            output->fraction = t / ww;
            output->normal = b2Normalized(s + output->fraction * w);
            return true;
        }
    }
    return false;
}

b2CapsuleShape::b2CapsuleShape()
    : b2Shape(e_capsule, GetBox2DTuning().polygonRadius)
{
}

bool b2CapsuleShape::Set(const b2Vec2& a, const b2Vec2& b, float radius)
{
    if (!a.IsValid() || !b.IsValid() || !b2IsValid(radius) || radius < 0.0f)
    {
        ErrorString("A 2D capsule needs finite end points and a finite radius of 0 or more; it was left unchanged.");
        return false;
    }

    const float skin = GetBox2DTuning().polygonRadius;
    m_vertex1 = a;
    m_vertex2 = b;
    m_radius = b2Max(radius, skin);
    // Cleared first, so a capsule set again with a short axis does not keep its old rectangle
    // through the early return below.
    m_polygon = b2PolygonShape();
    m_polygon.m_radius = skin;

    b2Vec2 u = b - a;
    const float length = u.Normalize();
    if (length <= b2_linearSlop)
        return true;

    // Never negative, as the radius was raised to the skin. Radius 0.5 with skin 0.01 gives 0.49.
    const float halfWidth = m_radius - skin;
    if (2.0f * halfWidth < b2_linearSlop)
    {
        m_polygon.SetAsSegment(a, b);
        return true;
    }

    // Built directly rather than through the hull, which would weld the
    // corners of a thin rectangle.
    const b2Vec2 left(-u.y, u.x);
    const b2Vec2 offset = halfWidth * left;
    // The corners run counterclockwise, and normal i belongs to the edge from corner i to the
    // next: change both orders together.
    m_polygon.m_count = 4;
    m_polygon.m_vertices[0] = a - offset;
    m_polygon.m_vertices[1] = b - offset;
    m_polygon.m_vertices[2] = b + offset;
    m_polygon.m_vertices[3] = a + offset;
    m_polygon.m_normals[0] = -left;
    m_polygon.m_normals[1] = u;
    m_polygon.m_normals[2] = left;
    m_polygon.m_normals[3] = -u;
    m_polygon.m_centroid = 0.5f * (a + b);
    return true;
}

b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(b2CapsuleShape)));
    return new (memory) b2CapsuleShape(*this);
}

bool b2CapsuleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 pLocal = b2MulT(xf, p);
    return b2DistanceSquared(pLocal, b2ClosestPointOnSegment(pLocal, m_vertex1, m_vertex2)) <= m_radius * m_radius;
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    // The end points go to world space, where the ray already is, so the hit normal needs no
    // rotating.
    return b2RayCastCapsule(output, input, b2Mul(xf, m_vertex1), b2Mul(xf, m_vertex2), m_radius);
}

void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t) const
{
    b2ComputeSegmentAABB(aabb, b2Mul(xf, m_vertex1), b2Mul(xf, m_vertex2), m_radius);
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float density) const
{
    const float r = m_radius;
    const float length = b2Distance(m_vertex1, m_vertex2);
    const float rectangleMass = density * 2.0f * r * length;
    const float discMass = density * b2_pi * r * r;

    massData->mass = rectangleMass + discMass;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->area = 2.0f * r * length + b2_pi * r * r;
    // The disc adds 0.25 length² to its own 0.5 r² because its halves sit half the length from the
    // centre. The last term moves the inertia from the centre to the shape's origin.
    massData->I = rectangleMass * (length * length + 4.0f * r * r) / 12.0f + discMass * (0.25f * length * length + 0.5f * r * r) +
                  massData->mass * b2Dot(massData->center, massData->center);
}
