#pragma once
#include "Runtime/physics2d/solver/b2Shape.h"

class b2EdgeShape;

// A line strip whose child i is the edge from vertex i to vertex i + 1, with
// optional ghost vertices before the first and after the last vertex. The
// chain owns a copy of its vertices.
class b2ChainShape : public b2Shape
{
public:
    // Skin of the current polygon radius, no vertices.
    b2ChainShape();
    ~b2ChainShape() override;
    b2ChainShape(const b2ChainShape&) = delete;
    b2ChainShape& operator=(const b2ChainShape&) = delete;

    // Copies the vertices; at least 2, all finite, else an error is logged
    // and the chain keeps what it had.
    bool CreateChain(const b2Vec2* vertices, int32_t count);
    void SetPrevVertex(const b2Vec2& prevVertex);
    void SetNextVertex(const b2Vec2& nextVertex);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return m_count > 1 ? m_count - 1 : 0; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex) const override;
    // A chain has no mass.
    void ComputeMass(b2MassData* massData, float density) const override;

    // Child index as an edge with the chain's skin; the ghost vertices are
    // the chain's neighbours, or its own ghosts at the two ends.
    void GetChildEdge(b2EdgeShape* edge, int32_t index) const;

    b2Vec2* m_vertices;
    int32_t m_count;
    b2Vec2 m_prevVertex;
    b2Vec2 m_nextVertex;
    bool m_hasPrevVertex;
    bool m_hasNextVertex;

private:
    void ClearVertices();
};
