#pragma once
#include "Runtime/physics2d/solver/b2Shape.h"

// Gift-wraps up to the first 8 points into a counter-clockwise convex hull
// after welding points closer than half the linear slop. Answers the hull's
// vertex count, or 0 when the points do not make a hull with area (fewer than
// 3 distinct points, all collinear, non-finite coordinates).
int32_t b2ComputeHull(b2Vec2 hull[b2_maxPolygonVertices], const b2Vec2* points, int32_t count);

// A convex polygon of at most 8 counter-clockwise vertices with a skin.
class b2PolygonShape : public b2Shape
{
public:
    // Skin of the current polygon radius, no vertices.
    b2PolygonShape();

    // The convex hull of the points (b2ComputeHull). Points that make no hull
    // give the box of half-extents 1 instead; non-finite points are also
    // reported as an error.
    void Set(const b2Vec2* points, int32_t count);
    // Two vertices p and q with opposite normals: a thick segment once the
    // caller gives it a skin. The radius is not changed.
    void SetAsSegment(const b2Vec2& p, const b2Vec2& q);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    // A polygon whose skin is thicker than the current polygon radius is cast
    // with rounded edges. A ray starting inside reports no hit.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex) const override;
    // A polygon without area (fewer than 3 vertices) has no mass.
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2 m_centroid;
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    // m_normals[i] is the outward unit normal of the edge from vertex i to i + 1.
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int32_t m_count;

private:
    void SetAsUnitBox();
};
