#pragma once
// The solver's shapes answer five questions: child count, point containment,
// ray cast, bounding box and mass. A fixture owns a clone made in the world's
// block allocator.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2Math.h"

class b2BlockAllocator;

// Mass, centre of mass in shape coordinates, rotational inertia about the
// shape origin, and the shape's area.
struct b2MassData
{
    float mass = 0.0f;
    b2Vec2 center;
    float I = 0.0f;
    float area = 0.0f;
};

class b2Shape
{
public:
    enum Type : int32_t
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_capsule = 4,
        e_typeCount = 5
    };

    virtual ~b2Shape() = default;

    // A copy in a block of the shape's own size from the allocator; release
    // it with b2DestroyShape.
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    virtual int32_t GetChildCount() const = 0;
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    // Shape coordinates map to world coordinates by the transform; the ray
    // and the output are in world coordinates.
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const = 0;
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex) const = 0;
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;

    Type GetType() const { return m_type; }

    Type m_type;
    // The circle's and capsule's radius; the skin of polygons, edges and chains.
    float m_radius;

protected:
    b2Shape(Type type, float radius) : m_type(type), m_radius(radius) {}
    b2Shape(const b2Shape&) = default;
    b2Shape& operator=(const b2Shape&) = default;
};

// The bounds of the world segment v1–v2 widened by radius on every side.
void b2ComputeSegmentAABB(b2AABB* aabb, const b2Vec2& v1, const b2Vec2& v2, float radius);

// The block size a shape of this type occupies in a block allocator.
int32_t b2GetShapeSize(b2Shape::Type type);

// Destroys a clone and returns its block to the allocator it came from.
void b2DestroyShape(b2Shape* shape, b2BlockAllocator* allocator);
