#pragma once
// Closest points between two convex shape children (GJK), warm-started from a
// cache the caller keeps between calls.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Math.h"

class b2Shape;

// A shape child as a point set with a radius.
struct b2DistanceProxy
{
    b2DistanceProxy() = default;
    // A copy of a proxy that holds its vertices in its own buffer reads its
    // own buffer, never the original's.
    b2DistanceProxy(const b2DistanceProxy& other) { *this = other; }
    b2DistanceProxy& operator=(const b2DistanceProxy& other)
    {
        m_buffer[0] = other.m_buffer[0];
        m_buffer[1] = other.m_buffer[1];
        m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
        m_count = other.m_count;
        m_radius = other.m_radius;
        return *this;
    }

    // A shape type outside 0 to 4 leaves the proxy unchanged.
    void Set(const b2Shape* shape, int32_t index);

    // The vertex farthest along d (the first of equal ones).
    int32_t GetSupport(const b2Vec2& d) const;
    const b2Vec2& GetSupportVertex(const b2Vec2& d) const { return m_vertices[GetSupport(d)]; }
    int32_t GetVertexCount() const { return m_count; }
    const b2Vec2& GetVertex(int32_t index) const { return m_vertices[index]; }

    b2Vec2 m_buffer[2];
    // An unset proxy is the origin alone.
    const b2Vec2* m_vertices = m_buffer;
    int32_t m_count = 0;
    float m_radius = 0.0f;
};

// The simplex of the last query: its support indices and a metric (segment
// length, or twice the signed triangle area) to tell whether it still fits.
struct b2SimplexCache
{
    float metric = 0.0f;
    uint16_t count = 0;
    uint8_t indexA[3] = {};
    uint8_t indexB[3] = {};
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii = false;
};

struct b2DistanceOutput
{
    b2Vec2 pointA;
    b2Vec2 pointB;
    float distance = 0.0f;
    int32_t iterations = 0;
};

// At most 20 iterations; stops early on overlap, a degenerate search
// direction or a repeated support pair, and answers its best witness points.
void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);
