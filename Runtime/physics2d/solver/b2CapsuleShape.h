#pragma once
#include "Runtime/physics2d/solver/b2PolygonShape.h"

// Every point within m_radius of the axis m_vertex1 → m_vertex2. The contacts
// collide its straight part as m_polygon, a body polygon with the polygon
// radius as skin; a body polygon without vertices means no straight part, and
// the capsule then acts as the circle at m_vertex1.
class b2CapsuleShape : public b2Shape
{
public:
    // Radius of the current polygon radius, zero end points, no body polygon.
    b2CapsuleShape();

    // Builds the capsule and its body polygon: the rectangle around the axis
    // whose half-width plus the skin (the current polygon radius) makes the
    // radius, or the axis itself as a segment polygon when that rectangle
    // would be thinner than the linear slop; no body polygon when the axis is
    // no longer than the linear slop. A radius below the skin is raised to
    // it. Non-finite points or a negative or non-finite radius are reported
    // and refused, leaving the shape unchanged.
    bool Set(const b2Vec2& a, const b2Vec2& b, float radius);

    bool HasBody() const { return m_polygon.m_count != 0; }

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex) const override;
    // A rectangle of the axis length and twice the radius, plus one disc for
    // the two end caps.
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2 m_vertex1;
    b2Vec2 m_vertex2;
    b2PolygonShape m_polygon;
};
