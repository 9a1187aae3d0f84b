/*
 * Finds the closest points of two convex shapes from their Minkowski difference: each simplex
 * vertex pairs a support point of A with one of B, and the search seeks the point of that
 * difference nearest the origin. Set first turns a shape child into a point set with a radius.
 * b2Distance then alternates between reducing the simplex and adding a support vertex, and applies
 * the radii only after the loop. The caller's cache is read at the start and rewritten at the end,
 * so a query on similar poses starts near its answer. b2TestOverlap reduces the same query to a
 * yes or no.
 */
#include "Runtime/physics2d/solver/b2Distance.h"

#include "Runtime/physics2d/solver/b2CapsuleShape.h"
#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"

// Polygon vertices are referenced in place, so the polygon must outlive the proxy; the other types
// copy their one or two points into m_buffer. Only a chain uses index, which picks the segment.
void b2DistanceProxy::Set(const b2Shape* shape, int32_t index)
{
    switch (shape->GetType())
    {
        case b2Shape::e_circle:
        {
            const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
            m_buffer[0] = circle->m_p;
            m_vertices = m_buffer;
            m_count = 1;
            m_radius = circle->m_radius;
            break;
        }

        case b2Shape::e_edge:
        {
            const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
            m_buffer[0] = edge->m_vertex1;
            m_buffer[1] = edge->m_vertex2;
            m_vertices = m_buffer;
            m_count = 2;
            m_radius = edge->m_radius;
            break;
        }

        case b2Shape::e_polygon:
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
            m_vertices = polygon->m_vertices;
            m_count = b2Min(polygon->m_count, b2_maxPolygonVertices);
            m_radius = polygon->m_radius;
            break;
        }

        case b2Shape::e_chain:
        {
            const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
            b2Assert(0 <= index && index < chain->m_count);
            m_buffer[0] = chain->m_vertices[index];
            // The segment after the last vertex closes back to the first: with 4 vertices, index 3
            // joins vertex 3 to vertex 0.
            m_buffer[1] = index + 1 < chain->m_count ? chain->m_vertices[index + 1] : chain->m_vertices[0];
            m_vertices = m_buffer;
            m_count = 2;
            m_radius = chain->m_radius;
            break;
        }

        case b2Shape::e_capsule:
        {
            const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
            m_buffer[0] = capsule->m_vertex1;
            m_buffer[1] = capsule->m_vertex2;
            m_vertices = m_buffer;
            m_count = 2;
            m_radius = capsule->m_radius;
            break;
        }

        case b2Shape::e_typeCount:
            break;
    }
}

// The direction must be in the proxy's local frame. It needs no unit length, because only the
// order of the dot products counts. With m_count 0 the loop is skipped and index 0 comes back,
// which an unset proxy can still serve from its buffer.
int32_t b2DistanceProxy::GetSupport(const b2Vec2& d) const
{
    int32_t bestIndex = 0;
    float bestValue = b2Dot(m_vertices[0], d);
    for (int32_t i = 1; i < m_count; ++i)
    {
        const float value = b2Dot(m_vertices[i], d);
        if (value > bestValue)
        {
            bestIndex = i;
            bestValue = value;
        }
    }
    return bestIndex;
}

namespace
{
struct b2SimplexVertex
{
    b2Vec2 wA;      // support point in proxy A, world coordinates
    b2Vec2 wB;      // support point in proxy B, world coordinates
    b2Vec2 w;       // wB − wA
    float a = 0.0f; // barycentric weight of the closest point
    int32_t indexA = 0;
    int32_t indexB = 0;
};

// The three vertices are walked as an array starting at &m_v1, so they must stay adjacent and in
// this order. The first m_count of them form the simplex, and the reductions move survivors to the
// front.
struct b2Simplex
{
    void SetVertex(b2SimplexVertex* v, int32_t indexA, int32_t indexB, const b2DistanceProxy* proxyA, const b2Transform& transformA,
                   const b2DistanceProxy* proxyB, const b2Transform& transformB)
    {
        v->indexA = indexA;
        v->indexB = indexB;
        v->wA = b2Mul(transformA, proxyA->GetVertex(indexA));
        v->wB = b2Mul(transformB, proxyB->GetVertex(indexB));
        v->w = v->wB - v->wA;
    }

    void ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA, const b2DistanceProxy* proxyB,
                   const b2Transform& transformB)
    {
        // A cache that does not fit these proxies is of no use.
        m_count = cache->count <= 3 ? cache->count : 0;
        // Indices are checked before a vertex is fetched, since they would otherwise read past a
        // proxy with fewer vertices. The floor of 1 lets index 0 through for an unset proxy, whose
        // count is 0.
        for (int32_t i = 0; i < m_count; ++i)
        {
            if (cache->indexA[i] >= b2Max(proxyA->m_count, 1) || cache->indexB[i] >= b2Max(proxyB->m_count, 1))
            {
                m_count = 0;
                break;
            }
        }

        b2SimplexVertex* vertices = &m_v1;
        for (int32_t i = 0; i < m_count; ++i)
        {
            SetVertex(vertices + i, cache->indexA[i], cache->indexB[i], proxyA, transformA, proxyB, transformB);
            vertices[i].a = 0.0f;
        }

        // A simplex whose shape changed a lot is rebuilt from scratch.
        if (m_count > 1)
        {
            // A cached segment of length 4 is kept while its new length lies between 2 and 8. The
            // triangle metric is signed, so a triangle that has flipped to clockwise falls below
            // b2_epsilon and is dropped too.
            const float metric1 = cache->metric;
            const float metric2 = GetMetric();
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < b2_epsilon)
                m_count = 0;
        }

        if (m_count == 0)
        {
            // The search needs at least one vertex to derive a direction from. Weight 1 makes this
            // vertex a complete simplex by itself.
            SetVertex(&m_v1, 0, 0, proxyA, transformA, proxyB, transformB);
            m_v1.a = 1.0f;
            m_count = 1;
        }
    }

    // Only indices and the metric are kept, not positions, so ReadCache can rebuild the vertices
    // under new transforms. The indices narrow to 8 bits and must therefore stay below 256.
    void WriteCache(b2SimplexCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = static_cast<uint16_t>(m_count);
        const b2SimplexVertex* vertices = &m_v1;
        for (int32_t i = 0; i < m_count; ++i)
        {
            cache->indexA[i] = static_cast<uint8_t>(vertices[i].indexA);
            cache->indexB[i] = static_cast<uint8_t>(vertices[i].indexB);
        }
    }

    // The result points from the simplex towards the origin and is not normalised. For w1 = (-1,
    // 1) and w2 = (3, 1), e12 is (4, 0) and its cross product with -w1 is -4, so the second
    // perpendicular, (0, -4), is returned.
    b2Vec2 GetSearchDirection() const
    {
        if (m_count == 1)
            return -m_v1.w;
        const b2Vec2 e12 = m_v2.w - m_v1.w;
        // The origin's side of the segment.
        if (b2Cross(e12, -m_v1.w) > 0.0f)
            return b2Cross(1.0f, e12);
        return b2Cross(e12, 1.0f);
    }

    void GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const
    {
        switch (m_count)
        {
            case 1:
                *pA = m_v1.wA;
                *pB = m_v1.wB;
                break;
            case 2:
                *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
                *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
                break;
            // When the triangle holds the origin, the weighted points of A and B coincide; copying
            // pA makes the distance exactly 0 rather than a rounding residue.
            default:
                *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
                *pB = *pA;
                break;
        }
    }

    float GetMetric() const
    {
        switch (m_count)
        {
            case 2:
                return b2Distance(m_v1.w, m_v2.w);
            case 3:
                return b2Cross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
            default:
                return 0.0f;
        }
    }

    // The closest point of the segment w1–w2 to the origin, in barycentric
    // weights; a vertex region drops the other vertex.
    void Solve2()
    {
        const b2Vec2 w1 = m_v1.w;
        const b2Vec2 w2 = m_v2.w;
        const b2Vec2 e12 = w2 - w1;

        const float d12_2 = -b2Dot(w1, e12);
        if (d12_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }

        const float d12_1 = b2Dot(w2, e12);
        if (d12_1 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            // The survivor has to sit in m_v1, because with a count of 1 the other methods read
            // that slot alone.
            m_v1 = m_v2;
            return;
        }

        // Both terms are positive here, so the divisor is not zero. For w1 = (-1, 1) and w2 = (3,
        // 1), d12_1 is 12 and d12_2 is 4, giving weights 0.75 and 0.25 and the closest point (0,
        // 1).
        const float inv_d12 = 1.0f / (d12_1 + d12_2);
        m_v1.a = d12_1 * inv_d12;
        m_v2.a = d12_2 * inv_d12;
        m_count = 2;
    }

    // The region of the triangle w1 w2 w3 nearest the origin: a vertex, an
    // edge, or the inside.
    void Solve3()
    {
        const b2Vec2 w1 = m_v1.w;
        const b2Vec2 w2 = m_v2.w;
        const b2Vec2 w3 = m_v3.w;

        const b2Vec2 e12 = w2 - w1;
        const float d12_1 = b2Dot(w2, e12);
        const float d12_2 = -b2Dot(w1, e12);

        const b2Vec2 e13 = w3 - w1;
        const float d13_1 = b2Dot(w3, e13);
        const float d13_2 = -b2Dot(w1, e13);

        const b2Vec2 e23 = w3 - w2;
        const float d23_1 = b2Dot(w3, e23);
        const float d23_2 = -b2Dot(w2, e23);

        // The sign of n123 is the triangle's winding. Multiplying by it makes the three area terms
        // positive for an origin inside, whichever way the vertices turn; d123_3 <= 0 puts the
        // origin on or beyond edge w1–w2.
        const float n123 = b2Cross(e12, e13);
        const float d123_1 = n123 * b2Cross(w2, w3);
        const float d123_2 = n123 * b2Cross(w3, w1);
        const float d123_3 = n123 * b2Cross(w1, w2);

        if (d12_2 <= 0.0f && d13_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }

        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
        {
            const float inv_d12 = 1.0f / (d12_1 + d12_2);
            m_v1.a = d12_1 * inv_d12;
            m_v2.a = d12_2 * inv_d12;
            m_count = 2;
            return;
        }

        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
        {
            const float inv_d13 = 1.0f / (d13_1 + d13_2);
            m_v1.a = d13_1 * inv_d13;
            m_v3.a = d13_2 * inv_d13;
            m_count = 2;
            // The copy carries the weight along, so m_v3.a has to be set before it.
            m_v2 = m_v3;
            return;
        }

        if (d12_1 <= 0.0f && d23_2 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            m_v1 = m_v2;
            return;
        }

        if (d13_1 <= 0.0f && d23_1 <= 0.0f)
        {
            m_v3.a = 1.0f;
            m_count = 1;
            m_v1 = m_v3;
            return;
        }

        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
        {
            const float inv_d23 = 1.0f / (d23_1 + d23_2);
            m_v2.a = d23_1 * inv_d23;
            m_v3.a = d23_2 * inv_d23;
            m_count = 2;
            m_v1 = m_v3;
            return;
        }

        // For w1 = (-1, -1), w2 = (1, -1) and w3 = (0, 1), n123 is 4 and the terms are 4, 4 and 8,
        // so the weights become 0.25, 0.25 and 0.5, which do combine to the origin.
        const float inv_d123 = 1.0f / (d123_1 + d123_2 + d123_3);
        m_v1.a = d123_1 * inv_d123;
        m_v2.a = d123_2 * inv_d123;
        m_v3.a = d123_3 * inv_d123;
        m_count = 3;
    }

    b2SimplexVertex m_v1, m_v2, m_v3;
    int32_t m_count = 0;
};
}

void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input)
{
    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    const b2Transform transformA = input->transformA;
    const b2Transform transformB = input->transformB;

    b2Simplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);

    b2SimplexVertex* vertices = &simplex.m_v1;
    const int32_t maxIterations = 20;

    int32_t saveA[3], saveB[3];
    int32_t iterations = 0;
    while (iterations < maxIterations)
    {
        // The pairs are recorded before the reduction, so a vertex that Solve2 or Solve3 has just
        // dropped still counts as a repeat. Without that, the search could keep re-adding it until
        // the iteration limit.
        const int32_t saveCount = simplex.m_count;
        for (int32_t i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }

        if (simplex.m_count == 2)
            simplex.Solve2();
        else if (simplex.m_count == 3)
            simplex.Solve3();

        // The origin lies in the triangle: the shapes overlap.
        if (simplex.m_count == 3)
            break;

        const b2Vec2 d = simplex.GetSearchDirection();
        // With one vertex a tiny d means the origin is on it; with two, it means the edge itself
        // has collapsed and has no usable perpendicular.
        if (d.LengthSquared() < b2_epsilon * b2_epsilon)
            break;

        // At most two vertices remain here, so the slot lies within the simplex. To get w = wB −
        // wA farthest along d, B is searched along d and A along -d, each rotated into its proxy's
        // own frame.
        b2SimplexVertex* vertex = vertices + simplex.m_count;
        vertex->indexA = proxyA->GetSupport(b2MulT(transformA.q, -d));
        vertex->wA = b2Mul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(b2MulT(transformB.q, d));
        vertex->wB = b2Mul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;
        ++iterations;

        // A repeated support pair means no further progress.
        bool duplicate = false;
        for (int32_t i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            break;

        // Counting the vertex only after the duplicate test keeps a repeated one out of the
        // witness points and the cache.
        ++simplex.m_count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = b2Distance(output->pointA, output->pointB);
    output->iterations = iterations;
    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        const float rA = proxyA->m_radius;
        const float rB = proxyB->m_radius;
        // Cores 5 apart with radii 1 and 2 end up at distance 2, with pointA moved by 1 and pointB
        // by 2 towards each other. The b2_epsilon test avoids taking a normal from two nearly
        // equal points when both radii are zero.
        if (output->distance > rA + rB && output->distance > b2_epsilon)
        {
            // Move the witness points from the cores to the surfaces.
            output->distance -= rA + rB;
            const b2Vec2 normal = b2Normalized(output->pointB - output->pointA);
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            const b2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

// Shapes whose cores are no farther apart than the sum of their radii get distance 0 and so count
// as overlapping, touching included. The small tolerance also accepts gaps of rounding size. The
// cache is local and starts empty, so nothing carries over between calls.
bool b2TestOverlap(const b2Shape* shapeA, int32_t indexA, const b2Shape* shapeB, int32_t indexB, const b2Transform& xfA,
                   const b2Transform& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    b2SimplexCache cache;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}
