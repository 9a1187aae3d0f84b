/*
 * Stores a run of vertices and treats each neighbouring pair as one child edge. CreateChain copies
 * the vertices into an array the shape owns; the ray cast has GetChildEdge fill a temporary edge
 * from it and leaves the test to that edge. The optional vertices before and after the run must be
 * set after CreateChain, which clears them.
 */
#include "Runtime/physics2d/solver/b2ChainShape.h"

#include <cstring>
#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"

b2ChainShape::b2ChainShape()
    : b2Shape(e_chain, GetBox2DTuning().polygonRadius)
    , m_vertices(nullptr)
    , m_count(0)
    , m_hasPrevVertex(false)
    , m_hasNextVertex(false)
{
}

b2ChainShape::~b2ChainShape()
{
    ClearVertices();
}

void b2ChainShape::ClearVertices()
{
    b2Free(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

bool b2ChainShape::CreateChain(const b2Vec2* vertices, int32_t count)
{
    bool valid = vertices != nullptr && count >= 2;
    for (int32_t i = 0; valid && i < count; ++i)
        valid = vertices[i].IsValid();
    if (!valid)
    {
        ErrorString("A 2D chain needs at least 2 finite vertices; it was left unchanged.");
        return false;
    }

    // Reached only with accepted input, so a refused call keeps the old chain. The old array is
    // freed before the copy, so the input must not point into it.
    ClearVertices();
    m_vertices = b2AllocArray<b2Vec2>(static_cast<size_t>(count));
    std::memcpy(static_cast<void*>(m_vertices), vertices, static_cast<size_t>(count) * sizeof(b2Vec2));
    m_count = count;
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    return true;
}

void b2ChainShape::SetPrevVertex(const b2Vec2& prevVertex)
{
    m_prevVertex = prevVertex;
    m_hasPrevVertex = true;
}

void b2ChainShape::SetNextVertex(const b2Vec2& nextVertex)
{
    m_nextVertex = nextVertex;
    m_hasNextVertex = true;
}

b2Shape* b2ChainShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(b2ChainShape)));
    // Built anew, since a memberwise copy would leave two shapes freeing one array. An empty chain
    // skips CreateChain, which would report an error.
    b2ChainShape* clone = new (memory) b2ChainShape();
    if (m_count >= 2)
        clone->CreateChain(m_vertices, m_count);
    // The constructor took the current tuning radius, which may differ from this chain's.
    clone->m_radius = m_radius;
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int32_t index) const
{
    b2Assert(0 <= index && index < m_count - 1);
    edge->m_type = e_edge;
    edge->m_radius = m_radius;

    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];

    // With 4 vertices, edge 1 has vertices 0 and 3 as neighbours, while edges 0 and 2 each take
    // one from outside the run. The only edge of a 2-vertex chain takes both from outside.
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }

    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool b2ChainShape::TestPoint(const b2Transform&, const b2Vec2&) const
{
    // A chain is a line without an inside, even when its ends meet.
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const
{
    b2EdgeShape edge;
    GetChildEdge(&edge, childIndex);
    return edge.RayCast(output, input, xf, 0);
}

void b2ChainShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex) const
{
    b2Assert(0 <= childIndex && childIndex < m_count - 1);
    b2ComputeSegmentAABB(aabb, b2Mul(xf, m_vertices[childIndex]), b2Mul(xf, m_vertices[childIndex + 1]), m_radius);
}

void b2ChainShape::ComputeMass(b2MassData* massData, float) const
{
    // The density is ignored: a chain adds no mass, inertia or area to its body.
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}
