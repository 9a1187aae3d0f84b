#pragma once
#include "Runtime/physics2d/solver/b2Shape.h"

// A segment with optional ghost neighbours: the vertices before and after it
// on a chain, which let the edge collider ignore the inner corners between
// collinear edges.
class b2EdgeShape : public b2Shape
{
public:
    // Skin of the current polygon radius, zero vertices, no ghosts.
    b2EdgeShape();

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    // An edge has no inside.
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    // Two-sided: the normal faces the ray's start.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex) const override;
    // No mass; the centre is the midpoint.
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2 m_vertex1;
    b2Vec2 m_vertex2;
    b2Vec2 m_vertex0;
    b2Vec2 m_vertex3;
    bool m_hasVertex0;
    bool m_hasVertex3;
};
