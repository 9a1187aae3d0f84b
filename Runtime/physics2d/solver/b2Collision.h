#pragma once
// Contact manifolds and the narrow-phase routines that fill them, ray-cast
// records, and the segment helpers the shapes share.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Math.h"

class b2Shape;
class b2CircleShape;
class b2EdgeShape;
class b2PolygonShape;
class b2ChainShape;
class b2CapsuleShape;

// Which features of the two shapes made a contact point. Warm starting
// compares the four bytes read together as one key.
struct b2ContactFeature
{
    enum Type : uint8_t
    {
        e_vertex = 0,
        e_face = 1
    };

    uint32_t Key() const
    {
        return static_cast<uint32_t>(indexA) | (static_cast<uint32_t>(indexB) << 8) | (static_cast<uint32_t>(typeA) << 16) |
               (static_cast<uint32_t>(typeB) << 24);
    }

    uint8_t indexA = 0;
    uint8_t indexB = 0;
    uint8_t typeA = 0;
    uint8_t typeB = 0;
};

// localPoint depends on the manifold type: the centre of B's circle for
// circles, the clip point in the incident shape's coordinates for faces. The
// impulses belong to the contact solver.
struct b2ManifoldPoint
{
    b2Vec2 localPoint;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    b2ContactFeature id;
};

// Up to two points sharing one normal, kept in the shapes' local frames so
// that a manifold stays meaningful while the bodies move a little.
//  - circles: localPoint is A's circle centre (A's frame), localNormal unused;
//  - faceA: localNormal and localPoint describe A's reference face;
//  - faceB: the same on B.
// radiusA and radiusB are the radii the solver uses for this manifold's
// shapes: the contact sets them to the shapes' radii before each evaluation,
// and the capsule routines may replace them.
struct b2Manifold
{
    enum Type : int32_t
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    b2ManifoldPoint points[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    Type type = e_circles;
    int32_t pointCount = 0;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
};

// A manifold in world coordinates: the normal points from A to B, each point
// lies midway between the two surfaces, and a negative separation overlaps.
struct b2WorldManifold
{
    // Nothing changes when the manifold has no points.
    void Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB, float radiusB);

    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
    float separations[b2_maxManifoldPoints] = {};
};

struct b2ClipVertex
{
    b2Vec2 v;
    b2ContactFeature id;
};

// The ray p1 + t·(p2 − p1) for t from 0 to maxFraction.
struct b2RayCastInput
{
    b2Vec2 p1;
    b2Vec2 p2;
    float maxFraction = 1.0f;
};

struct b2RayCastOutput
{
    b2Vec2 normal;
    float fraction = 0.0f;
};

// Each routine clears the manifold's points first and fills the manifold only
// on contact; the radii are left to the caller.
void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA, const b2CircleShape* circleB,
                      const b2Transform& xfB);
void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2CircleShape* circleB,
                               const b2Transform& xfB);
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                       const b2Transform& xfB);
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2CircleShape* circleB,
                            const b2Transform& xfB);
void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                             const b2Transform& xfB);

// The chain and capsule pairs, composed from the routines above. A capsule
// without a body polygon acts as the circle at its first end point.
void b2CollideChainAndCircle(b2Manifold* manifold, const b2ChainShape* chainA, int32_t childIndex, const b2Transform& xfA,
                             const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollideChainAndPolygon(b2Manifold* manifold, const b2ChainShape* chainA, int32_t childIndex, const b2Transform& xfA,
                              const b2PolygonShape* polygonB, const b2Transform& xfB);
void b2CollideCapsuleAndCircle(b2Manifold* manifold, const b2CapsuleShape* capsuleA, const b2Transform& xfA, const b2CircleShape* circleB,
                               const b2Transform& xfB);
void b2CollidePolygonAndCapsule(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                                const b2CapsuleShape* capsuleB, const b2Transform& xfB);
void b2CollideEdgeAndCapsule(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2CapsuleShape* capsuleB,
                             const b2Transform& xfB);
void b2CollideChainAndCapsule(b2Manifold* manifold, const b2ChainShape* chainA, int32_t childIndex, const b2Transform& xfA,
                              const b2CapsuleShape* capsuleB, const b2Transform& xfB);
void b2CollideCapsules(b2Manifold* manifold, const b2CapsuleShape* capsuleA, const b2Transform& xfA, const b2CapsuleShape* capsuleB,
                       const b2Transform& xfB);

// Sutherland–Hodgman clipping of a segment against the half-plane
// dot(normal, v) ≤ offset; answers the number of points written (0 to 2).
int32_t b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset, int32_t vertexIndexA);

// True when the two shape children overlap at the given transforms.
bool b2TestOverlap(const b2Shape* shapeA, int32_t indexA, const b2Shape* shapeB, int32_t indexB, const b2Transform& xfA,
                   const b2Transform& xfB);

// The point of segment a→b closest to point (a itself for a degenerate segment).
b2Vec2 b2ClosestPointOnSegment(const b2Vec2& point, const b2Vec2& a, const b2Vec2& b);

// One-sided ray test against segment a→b: only a ray arriving from the side
// the normal (e.y, −e.x) faces can hit, and parallel rays miss.
bool b2TestSegment(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b);

// Ray against the rounded segment a→b of the given radius, all in world
// coordinates: the flat side facing the ray's start first, then the end caps,
// nearer cap first. A ray starting inside reports no hit.
bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b, float radius);
