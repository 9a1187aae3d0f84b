/*
 * Declares a disc with one child, whose state is the inherited radius and a centre, so Clone can
 * rely on the implicit copy constructor.
 */
#pragma once
#include "Runtime/physics2d/solver/b2Shape.h"

class b2CircleShape : public b2Shape
{
public:
    // Radius 0 at the origin.
    b2CircleShape() : b2Shape(e_circle, 0.0f) {}

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    // Centre in body coordinates.
    b2Vec2 m_p;
};
