/*
 * Bounds a segment for shapes and releases their blocks: b2DestroyShape uses b2GetShapeSize to
 * return the byte count of the concrete class, since the allocator is told the size on every free.
 */
#include "Runtime/physics2d/solver/b2Shape.h"

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2CapsuleShape.h"
#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"

void b2ComputeSegmentAABB(b2AABB* aabb, const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    const b2Vec2 r(radius, radius);
    // Minimum and maximum go by component, so the end order is free: (3, 0) and (1, 2) with radius
    // 0.5 give (0.5, -0.5) to (3.5, 2.5).
    aabb->lowerBound = b2Min(v1, v2) - r;
    aabb->upperBound = b2Max(v1, v2) + r;
}

int32_t b2GetShapeSize(b2Shape::Type type)
{
    switch (type)
    {
        case b2Shape::e_circle:
            return static_cast<int32_t>(sizeof(b2CircleShape));
        case b2Shape::e_edge:
            return static_cast<int32_t>(sizeof(b2EdgeShape));
        case b2Shape::e_polygon:
            return static_cast<int32_t>(sizeof(b2PolygonShape));
        case b2Shape::e_chain:
            return static_cast<int32_t>(sizeof(b2ChainShape));
        case b2Shape::e_capsule:
            return static_cast<int32_t>(sizeof(b2CapsuleShape));
        case b2Shape::e_typeCount:
            break;
    }
    return 0;
}

void b2DestroyShape(b2Shape* shape, b2BlockAllocator* allocator)
{
    if (shape == nullptr)
        return;
    // The type is a member, so the size is read before the destructor ends the object's life.
    const int32_t size = b2GetShapeSize(shape->GetType());
    shape->~b2Shape();
    allocator->Free(shape, size);
}
