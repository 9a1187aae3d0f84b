// The pairs with a capsule or a chain child, composed from the basic
// routines on temporary shapes: the capsule's end circles, its body polygon,
// the segment polygon of its axis, a chain child as an edge or as a thick
// segment. A candidate manifold is kept only when its normal belongs to the
// part of the capsule that made it: a flat side for the straight part, the
// outer half of an end disc for an end circle.
#include "Runtime/physics2d/solver/b2CapsuleShape.h"
#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"

namespace
{
struct CapsuleAxis
{
    explicit CapsuleAxis(const b2CapsuleShape* capsule)
        : a(capsule->m_vertex1)
        , b(capsule->m_vertex2)
        , radius(capsule->m_radius)
        , u(b2Normalized(capsule->m_vertex1 - capsule->m_vertex2))
        , hasBody(capsule->HasBody())
    {
    }

    b2Vec2 a;
    b2Vec2 b;
    float radius;
    // From the second end point towards the first.
    b2Vec2 u;
    bool hasBody;
};

// The normal n (in the capsule's frame) is across the axis: a flat side.
bool SideTest(const CapsuleAxis& capsule, const b2Vec2& n)
{
    return b2Abs(b2Cross(capsule.u, b2Normalized(n))) >= 0.9999999f;
}

// The direction w from the capsule towards the other shape (in the
// capsule's frame) leaves through the outer half of the first end's disc.
bool CapTestA(const CapsuleAxis& capsule, const b2Vec2& w)
{
    return b2Dot(capsule.u, b2Normalized(w)) >= 0.0f;
}

bool CapTestB(const CapsuleAxis& capsule, const b2Vec2& w)
{
    return -b2Dot(capsule.u, b2Normalized(w)) >= 0.0f;
}

bool CapTest(const CapsuleAxis& capsule, bool firstEnd, const b2Vec2& w)
{
    return firstEnd ? CapTestA(capsule, w) : CapTestB(capsule, w);
}

// The end circles a capsule collides with: only the first one when it has no
// straight part.
int32_t EndCount(const CapsuleAxis& capsule)
{
    return capsule.hasBody ? 2 : 1;
}

b2CircleShape CircleAt(const b2Vec2& center, float radius)
{
    b2CircleShape circle;
    circle.m_p = center;
    circle.m_radius = radius;
    return circle;
}

b2PolygonShape SegmentPolygon(const b2Vec2& p, const b2Vec2& q, float skin)
{
    b2PolygonShape polygon;
    polygon.SetAsSegment(p, q);
    polygon.m_radius = skin;
    return polygon;
}

b2PolygonShape ChainChildSegment(const b2ChainShape* chain, int32_t childIndex)
{
    b2Assert(0 <= childIndex && childIndex < chain->m_count - 1);
    return SegmentPolygon(chain->m_vertices[childIndex], chain->m_vertices[childIndex + 1], chain->m_radius);
}

// A vector of frame `from` in frame `to`.
b2Vec2 Rotate(const b2Vec2& v, const b2Transform& from, const b2Transform& to)
{
    return b2MulT(to.q, b2Mul(from.q, v));
}

// Shape A (a polygon, an edge or a chain child) against capsule B, given
// A's routines against a polygon and against a circle in B's frame.
template<typename CollidePolygon, typename CollideCircle>
void CollideWithCapsule(b2Manifold* manifold, const b2Transform& xfA, const b2CapsuleShape* capsuleB, const b2Transform& xfB,
                        CollidePolygon collidePolygon, CollideCircle collideCircle)
{
    manifold->pointCount = 0;
    const CapsuleAxis B(capsuleB);

    if (B.hasBody)
    {
        collidePolygon(manifold, &capsuleB->m_polygon);
        if (manifold->pointCount > 0)
        {
            // A face of A points from A to B: turned, it points from B to A.
            const b2Vec2 n = manifold->type == b2Manifold::e_faceB ? manifold->localNormal : -Rotate(manifold->localNormal, xfA, xfB);
            if (SideTest(B, n))
            {
                manifold->radiusB = GetBox2DTuning().polygonRadius;
                return;
            }
            manifold->pointCount = 0;
        }
    }

    for (int32_t end = 0; end < EndCount(B); ++end)
    {
        const bool firstEnd = end == 0;
        const b2CircleShape circle = CircleAt(firstEnd ? B.a : B.b, B.radius);
        collideCircle(manifold, &circle);
        if (manifold->pointCount == 0)
            continue;
        if (!B.hasBody || CapTest(B, firstEnd, -Rotate(manifold->localNormal, xfA, xfB)))
            return;
        manifold->pointCount = 0;
    }
}
}

void b2CollideChainAndCircle(b2Manifold* manifold, const b2ChainShape* chainA, int32_t childIndex, const b2Transform& xfA,
                             const b2CircleShape* circleB, const b2Transform& xfB)
{
    b2EdgeShape edge;
    chainA->GetChildEdge(&edge, childIndex);
    b2CollideEdgeAndCircle(manifold, &edge, xfA, circleB, xfB);
}

void b2CollideChainAndPolygon(b2Manifold* manifold, const b2ChainShape* chainA, int32_t childIndex, const b2Transform& xfA,
                              const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    // Thin chains keep the ghost-vertex smoothing of the edge collider; a
    // thick one collides as a rounded segment.
    const float polygonRadius = GetBox2DTuning().polygonRadius;
    if (chainA->m_radius <= polygonRadius && polygonB->m_radius <= polygonRadius)
    {
        b2EdgeShape edge;
        chainA->GetChildEdge(&edge, childIndex);
        b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygonB, xfB);
        return;
    }
    const b2PolygonShape segment = ChainChildSegment(chainA, childIndex);
    b2CollidePolygons(manifold, &segment, xfA, polygonB, xfB);
}

void b2CollideCapsuleAndCircle(b2Manifold* manifold, const b2CapsuleShape* capsuleA, const b2Transform& xfA, const b2CircleShape* circleB,
                               const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const CapsuleAxis A(capsuleA);
    const b2Vec2 centerB = b2MulT(xfA, b2Mul(xfB, circleB->m_p));

    for (int32_t end = 0; end < EndCount(A); ++end)
    {
        const bool firstEnd = end == 0;
        const b2Vec2 center = firstEnd ? A.a : A.b;
        const b2CircleShape circle = CircleAt(center, A.radius);
        b2CollideCircles(manifold, &circle, xfA, circleB, xfB);
        if (manifold->pointCount == 0)
            continue;
        if (!A.hasBody || CapTest(A, firstEnd, centerB - center))
            return;
        manifold->pointCount = 0;
    }
    if (!A.hasBody)
        return;

    const b2PolygonShape segment = SegmentPolygon(A.a, A.b, A.radius);
    b2CollidePolygonAndCircle(manifold, &segment, xfA, circleB, xfB);
    if (manifold->pointCount > 0 && !SideTest(A, manifold->localNormal))
        manifold->pointCount = 0;
}

void b2CollidePolygonAndCapsule(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                                const b2CapsuleShape* capsuleB, const b2Transform& xfB)
{
    CollideWithCapsule(
        manifold, xfA, capsuleB, xfB,
        [&](b2Manifold* m, const b2PolygonShape* body) { b2CollidePolygons(m, polygonA, xfA, body, xfB); },
        [&](b2Manifold* m, const b2CircleShape* circle) { b2CollidePolygonAndCircle(m, polygonA, xfA, circle, xfB); });
}

void b2CollideEdgeAndCapsule(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2CapsuleShape* capsuleB,
                             const b2Transform& xfB)
{
    CollideWithCapsule(
        manifold, xfA, capsuleB, xfB,
        [&](b2Manifold* m, const b2PolygonShape* body) { b2CollideEdgeAndPolygon(m, edgeA, xfA, body, xfB); },
        [&](b2Manifold* m, const b2CircleShape* circle) { b2CollideEdgeAndCircle(m, edgeA, xfA, circle, xfB); });
}

void b2CollideChainAndCapsule(b2Manifold* manifold, const b2ChainShape* chainA, int32_t childIndex, const b2Transform& xfA,
                              const b2CapsuleShape* capsuleB, const b2Transform& xfB)
{
    const b2PolygonShape segment = ChainChildSegment(chainA, childIndex);
    CollideWithCapsule(
        manifold, xfA, capsuleB, xfB,
        [&](b2Manifold* m, const b2PolygonShape* body) { b2CollidePolygons(m, &segment, xfA, body, xfB); },
        [&](b2Manifold* m, const b2CircleShape* circle) { b2CollidePolygonAndCircle(m, &segment, xfA, circle, xfB); });
}

void b2CollideCapsules(b2Manifold* manifold, const b2CapsuleShape* capsuleA, const b2Transform& xfA, const b2CapsuleShape* capsuleB,
                       const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const CapsuleAxis A(capsuleA);
    const CapsuleAxis B(capsuleB);
    const float polygonRadius = GetBox2DTuning().polygonRadius;

    // A's straight part against B's body, then against B's end circles.
    if (A.hasBody)
    {
        if (B.hasBody)
        {
            b2CollidePolygons(manifold, &capsuleA->m_polygon, xfA, &capsuleB->m_polygon, xfB);
            if (manifold->pointCount > 0)
            {
                const bool faceA = manifold->type == b2Manifold::e_faceA;
                const b2Vec2 nA = faceA ? manifold->localNormal : Rotate(manifold->localNormal, xfB, xfA);
                const b2Vec2 nB = faceA ? Rotate(manifold->localNormal, xfA, xfB) : manifold->localNormal;
                if (SideTest(A, nA) && SideTest(B, nB))
                {
                    manifold->radiusA = polygonRadius;
                    manifold->radiusB = polygonRadius;
                    return;
                }
                manifold->pointCount = 0;
            }
        }

        const b2PolygonShape segmentA = SegmentPolygon(A.a, A.b, A.radius);
        for (int32_t end = 0; end < EndCount(B); ++end)
        {
            const bool firstEnd = end == 0;
            const b2CircleShape circle = CircleAt(firstEnd ? B.a : B.b, B.radius);
            b2CollidePolygonAndCircle(manifold, &segmentA, xfA, &circle, xfB);
            if (manifold->pointCount == 0)
                continue;
            const b2Vec2 towardsA = -Rotate(manifold->localNormal, xfA, xfB);
            if (SideTest(A, manifold->localNormal) && (!B.hasBody || CapTest(B, firstEnd, towardsA)))
                return;
            manifold->pointCount = 0;
        }
    }

    // B's straight part against A's end circles: B takes the polygon role,
    // so an accepted manifold is expressed as B's face.
    if (B.hasBody)
    {
        const b2PolygonShape segmentB = SegmentPolygon(B.a, B.b, B.radius);
        for (int32_t end = 0; end < EndCount(A); ++end)
        {
            const bool firstEnd = end == 0;
            const b2CircleShape circle = CircleAt(firstEnd ? A.a : A.b, A.radius);
            b2CollidePolygonAndCircle(manifold, &segmentB, xfB, &circle, xfA);
            if (manifold->pointCount == 0)
                continue;
            const b2Vec2 towardsB = -Rotate(manifold->localNormal, xfB, xfA);
            if ((!A.hasBody || CapTest(A, firstEnd, towardsB)) && SideTest(B, manifold->localNormal))
            {
                manifold->type = b2Manifold::e_faceB;
                return;
            }
            manifold->pointCount = 0;
        }
    }

    // End circles against end circles: first ends before second ones.
    for (int32_t endIndexA = 0; endIndexA < EndCount(A); ++endIndexA)
    {
        for (int32_t endIndexB = 0; endIndexB < EndCount(B); ++endIndexB)
        {
            const bool firstEndA = endIndexA == 0;
            const bool firstEndB = endIndexB == 0;
            const b2Vec2 endA = firstEndA ? A.a : A.b;
            const b2Vec2 endB = firstEndB ? B.a : B.b;
            const b2CircleShape circleA = CircleAt(endA, A.radius);
            const b2CircleShape circleB = CircleAt(endB, B.radius);
            b2CollideCircles(manifold, &circleA, xfA, &circleB, xfB);
            if (manifold->pointCount == 0)
                continue;

            const b2Vec2 towardsB = b2MulT(xfA, b2Mul(xfB, endB)) - endA;
            const b2Vec2 towardsA = b2MulT(xfB, b2Mul(xfA, endA)) - endB;
            if ((!A.hasBody || CapTest(A, firstEndA, towardsB)) && (!B.hasBody || CapTest(B, firstEndB, towardsA)))
                return;
            manifold->pointCount = 0;
        }
    }
}
