#pragma once
// Shapes, transforms and scoped settings shared by the solver tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/physics2d/solver/b2CapsuleShape.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Runtime/physics2d/solver/b2Settings.h"

inline b2Transform Xf(float x, float y, float angle = 0.0f)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}

// A box of half-extents hx, hy centred at (cx, cy), with the skin the
// current tuning gives new polygons.
inline b2PolygonShape MakeBox(float hx, float hy, float cx = 0.0f, float cy = 0.0f)
{
    const b2Vec2 points[4] = {{cx - hx, cy - hy}, {cx + hx, cy - hy}, {cx + hx, cy + hy}, {cx - hx, cy + hy}};
    b2PolygonShape box;
    box.Set(points, 4);
    return box;
}

inline b2CircleShape MakeCircle(float radius, float cx = 0.0f, float cy = 0.0f)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p.Set(cx, cy);
    return circle;
}

// Nothing in the engine builds capsule fixtures; the tests build them with
// the solver's construction rule.
inline b2CapsuleShape MakeCapsule(const b2Vec2& a, const b2Vec2& b, float radius)
{
    b2CapsuleShape capsule;
    EXPECT_TRUE(capsule.Set(a, b, radius));
    return capsule;
}

// A narrow-phase routine's manifold with the radii the contact gives it: the
// shapes' own.
template<typename ShapeA, typename ShapeB, typename CollideFunction>
b2Manifold Collide(CollideFunction collide, const ShapeA& a, const b2Transform& xfA, const ShapeB& b, const b2Transform& xfB)
{
    b2Manifold manifold;
    manifold.radiusA = a.m_radius;
    manifold.radiusB = b.m_radius;
    collide(&manifold, &a, xfA, &b, xfB);
    return manifold;
}

inline b2WorldManifold World(const b2Manifold& manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2WorldManifold world;
    world.Initialize(&manifold, xfA, manifold.radiusA, xfB, manifold.radiusB);
    return world;
}

// Restores the process-wide tuning when the test ends.
class TuningScope
{
public:
    TuningScope() : m_Saved(GetBox2DTuning()) {}
    ~TuningScope() { GetBox2DTuning() = m_Saved; }
    TuningScope(const TuningScope&) = delete;
    TuningScope& operator=(const TuningScope&) = delete;

private:
    Box2DTuning m_Saved;
};

// Serves the Physics2D label while it lives and records what the solver asks
// of it: sizes, alignments and the blocks still held.
class RecordingPhysicsLabel : public BaseAllocator
{
public:
    RecordingPhysicsLabel() : BaseAllocator("PHYSICS2D_RECORDING"), m_Previous(GetMemoryManager().SetAllocatorForTesting(kMemPhysics2D, this)) {}
    ~RecordingPhysicsLabel() override
    {
        GetMemoryManager().SetAllocatorForTesting(kMemPhysics2D, m_Previous);
        for (auto& block : m_Live)
            std::free(block.first);
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        m_Live[p] = size;
        ++m_Allocations;
        m_LastSize = size;
        m_LastAlignment = alignment;
        return p;
    }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void* p) override
    {
        m_Live.erase(p);
        std::free(p);
    }
    bool Contains(const void* p) const override { return m_Live.count(const_cast<void*>(p)) != 0; }
    size_t GetPtrSize(const void* p) const override
    {
        auto it = m_Live.find(const_cast<void*>(p));
        return it != m_Live.end() ? it->second : 0;
    }

    size_t LiveCount() const { return m_Live.size(); }
    int Allocations() const { return m_Allocations; }
    size_t LastSize() const { return m_LastSize; }
    size_t LastAlignment() const { return m_LastAlignment; }
    bool Holds(const void* p) const { return Contains(p); }

private:
    BaseAllocator* m_Previous;
    std::map<void*, size_t> m_Live;
    int m_Allocations = 0;
    size_t m_LastSize = 0;
    size_t m_LastAlignment = 0;
};
