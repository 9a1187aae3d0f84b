/*
 * Turns a stored manifold into world-space contact points, and clips a segment against a
 * half-plane for the face clipping of polygon contacts. Initialize picks the world normal by
 * manifold type; for face manifolds it hands the reference plane and the incident shape's
 * transform to the helper, which fills points and separations. Entries past the manifold's point
 * count keep their old values.
 */
#include "Runtime/physics2d/solver/b2Collision.h"

namespace
{
// The points of a face manifold: each clip point of the incident shape is
// moved onto the reference face's surface and onto its own, and the world
// point lies midway between them.
void InitializeFacePoints(b2WorldManifold* world, const b2Manifold* manifold, const b2Vec2& normal, const b2Vec2& planePoint,
                          const b2Transform& xfIncident, float radiusReference, float radiusIncident)
{
    for (int32_t i = 0; i < manifold->pointCount; ++i)
    {
        const b2Vec2 clipPoint = b2Mul(xfIncident, manifold->points[i].localPoint);
        // Subtracting the height above the plane puts the point on the reference surface. With a
        // height of 0.01 and radii of 0.02 each, the surfaces lie at heights 0.02 and -0.01, so
        // the separation is -0.03.
        const b2Vec2 cReference = clipPoint + (radiusReference - b2Dot(clipPoint - planePoint, normal)) * normal;
        const b2Vec2 cIncident = clipPoint - radiusIncident * normal;
        world->points[i] = 0.5f * (cReference + cIncident);
        world->separations[i] = b2Dot(cIncident - cReference, normal);
    }
}
}

void b2WorldManifold::Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB, float radiusB)
{
    if (manifold->pointCount == 0)
        return;

    switch (manifold->type)
    {
        case b2Manifold::e_circles:
        {
            // This normal stands when the centres practically coincide and no direction can be
            // derived from them.
            normal.Set(1.0f, 0.0f);
            const b2Vec2 pointA = b2Mul(xfA, manifold->localPoint);
            const b2Vec2 pointB = b2Mul(xfB, manifold->points[0].localPoint);
            if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon)
                normal = b2Normalized(pointB - pointA);

            const b2Vec2 cA = pointA + radiusA * normal;
            const b2Vec2 cB = pointB - radiusB * normal;
            points[0] = 0.5f * (cA + cB);
            separations[0] = b2Dot(cB - cA, normal);
            break;
        }

        case b2Manifold::e_faceA:
            normal = b2Mul(xfA.q, manifold->localNormal);
            InitializeFacePoints(this, manifold, normal, b2Mul(xfA, manifold->localPoint), xfB, radiusA, radiusB);
            break;

        case b2Manifold::e_faceB:
            normal = b2Mul(xfB.q, manifold->localNormal);
            InitializeFacePoints(this, manifold, normal, b2Mul(xfB, manifold->localPoint), xfA, radiusB, radiusA);
            // The normal points from A to B.
            normal = -normal;
            break;
    }
}

int32_t b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset, int32_t vertexIndexA)
{
    int32_t count = 0;
    const float distance0 = b2Dot(normal, vIn[0].v) - offset;
    const float distance1 = b2Dot(normal, vIn[1].v) - offset;

    // A point exactly on the line counts as inside and gives a zero product below, so no crossing
    // duplicates it and count never exceeds 2.
    if (distance0 <= 0.0f)
        vOut[count++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[count++] = vIn[1];

    // The points straddle the line: add the crossing.
    if (distance0 * distance1 < 0.0f)
    {
        // Distances of 3 and -1 give 0.75, three quarters of the way from vIn[0] to vIn[1].
        const float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[count].id.indexA = static_cast<uint8_t>(vertexIndexA);
        vOut[count].id.indexB = vIn[0].id.indexB;
        vOut[count].id.typeA = b2ContactFeature::e_vertex;
        vOut[count].id.typeB = b2ContactFeature::e_face;
        ++count;
    }
    return count;
}
