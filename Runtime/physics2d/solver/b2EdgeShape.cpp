/*
 * Casts rays against a line segment and supplies its box, its massless mass data and pooled copies
 * of itself. The ray cast works in the segment's own frame and turns only the resulting normal
 * back to world space.
 */
#include "Runtime/physics2d/solver/b2EdgeShape.h"

#include <new>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"

b2EdgeShape::b2EdgeShape()
    : b2Shape(e_edge, GetBox2DTuning().polygonRadius)
    , m_hasVertex0(false)
    , m_hasVertex3(false)
{
}

b2Shape* b2EdgeShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(b2EdgeShape)));
    return new (memory) b2EdgeShape(*this);
}

bool b2EdgeShape::TestPoint(const b2Transform&, const b2Vec2&) const
{
    return false;
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    // A rigid transform keeps lengths, so the fraction found in the local frame also holds for the
    // world ray.
    const b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    const b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    const b2Vec2 d = p2 - p1;

    const b2Vec2 v1 = m_vertex1;
    const b2Vec2 v2 = m_vertex2;
    const b2Vec2 e = v2 - v1;
    const b2Vec2 normal = b2Normalized(b2Vec2(e.y, -e.x));

    // The ray's crossing of the edge's line, then its place along the edge.
    const float numerator = b2Dot(normal, v1 - p1);
    // For an edge from (0,0) to (2,0) the normal is (0,-1). A ray from (1,1) to (1,-1) gives
    // numerator 1 and denominator 2, so t is 0.5, s is 0.5 and the reported normal is (0,1).
    const float denominator = b2Dot(normal, d);
    // A parallel ray misses, even one lying along the edge.
    if (denominator == 0.0f)
        return false;

    const float t = numerator / denominator;
    if (t < 0.0f || input.maxFraction < t)
        return false;

    const b2Vec2 q = p1 + t * d;
    const float rr = b2Dot(e, e);
    if (rr == 0.0f)
        return false;
    const float s = b2Dot(q - v1, e) / rr;
    if (s < 0.0f || 1.0f < s)
        return false;

    output->fraction = t;
    // Both sides hit; the normal faces the ray's start.
    if (numerator > 0.0f)
        output->normal = -b2Mul(xf.q, normal);
    else
        output->normal = b2Mul(xf.q, normal);
    return true;
}

void b2EdgeShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t) const
{
    b2ComputeSegmentAABB(aabb, b2Mul(xf, m_vertex1), b2Mul(xf, m_vertex2), m_radius);
}

void b2EdgeShape::ComputeMass(b2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}
