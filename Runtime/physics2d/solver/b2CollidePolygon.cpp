/*
 * Finds the contact of two convex polygons by searching the face normals of both for the greatest
 * separation, then clipping. A gap wider than the summed radii ends the work with an empty
 * manifold. Otherwise the better face becomes the reference, the most opposed edge of the other
 * polygon is clipped to the reference face's side planes, and the clip points close enough to the
 * face are stored in the incident polygon's frame. The edge index from the first helper selects
 * the reference normal for the second; the only result is the caller's manifold.
 */
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"

namespace
{
// The edge of poly1 whose normal separates the polygons most: for each edge,
// the smallest distance of poly2's vertices in front of it, taken in poly2's
// frame. The first edge wins a tie.
float FindMaxSeparation(int32_t* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1, const b2PolygonShape* poly2,
                        const b2Transform& xf2)
{
    const int32_t count1 = poly1->m_count;
    const int32_t count2 = poly2->m_count;
    // This maps poly1's frame straight into poly2's, so poly2's vertices are used as stored and
    // only one normal and one vertex are transformed per edge.
    const b2Transform xf = b2MulT(xf2, xf1);

    int32_t bestIndex = 0;
    float maxSeparation = -b2_maxFloat;
    for (int32_t i = 0; i < count1; ++i)
    {
        const b2Vec2 n = b2Mul(xf.q, poly1->m_normals[i]);
        const b2Vec2 v1 = b2Mul(xf, poly1->m_vertices[i]);

        // For unrotated boxes of half-width 1 whose centres lie 2.5 apart along x, the facing edge
        // gives 0.5, the top and bottom edges -2 and the far edge -4.5, so the answer is 0.5.
        // Overlapping polygons give a negative answer.
        float si = b2_maxFloat;
        for (int32_t j = 0; j < count2; ++j)
        {
            const float sij = b2Dot(n, poly2->m_vertices[j] - v1);
            if (sij < si)
                si = sij;
        }

        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }

    *edgeIndex = bestIndex;
    return maxSeparation;
}

// The edge of poly2 most anti-parallel to poly1's reference normal, compared
// in poly1's frame; the later edge wins a tie.
void FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32_t edge1, const b2PolygonShape* poly2,
                      const b2Transform& xf2)
{
    const b2Vec2 normal1 = poly1->m_normals[edge1];
    const b2Rot q = b2MulT(xf1.q, xf2.q);
    const int32_t count2 = poly2->m_count;

    int32_t index = 0;
    float minDot = b2_maxFloat;
    for (int32_t i = 0; i < count2; ++i)
    {
        const float dot = b2Dot(normal1, b2Mul(q, poly2->m_normals[i]));
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }

    const int32_t i1 = index;
    const int32_t i2 = i1 + 1 < count2 ? i1 + 1 : 0;

    c[0].v = b2Mul(xf2, poly2->m_vertices[i1]);
    // The ids are written as if poly1 were shape A; b2CollidePolygons swaps them afterwards when
    // it was shape B.
    c[0].id.indexA = static_cast<uint8_t>(edge1);
    c[0].id.indexB = static_cast<uint8_t>(i1);
    c[0].id.typeA = b2ContactFeature::e_face;
    c[0].id.typeB = b2ContactFeature::e_vertex;

    c[1].v = b2Mul(xf2, poly2->m_vertices[i2]);
    c[1].id.indexA = static_cast<uint8_t>(edge1);
    c[1].id.indexB = static_cast<uint8_t>(i2);
    c[1].id.typeA = b2ContactFeature::e_face;
    c[1].id.typeB = b2ContactFeature::e_vertex;
}
}

void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA, const b2PolygonShape* polyB,
                       const b2Transform& xfB)
{
    manifold->pointCount = 0;
    if (polyA->m_count <= 0 || polyB->m_count <= 0)
        return;
    const float totalRadius = polyA->m_radius + polyB->m_radius;

    int32_t edgeA = 0;
    const float separationA = FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > totalRadius)
        return;

    int32_t edgeB = 0;
    const float separationB = FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return;

    // A stays the reference unless B's face is clearly better, so the
    // reference does not flip back and forth between steps.
    const b2PolygonShape* poly1;
    const b2PolygonShape* poly2;
    b2Transform xf1, xf2;
    int32_t edge1;
    bool flip;
    const float tolerance = 0.1f * b2_linearSlop;
    b2Manifold::Type type;
    if (separationB > separationA + tolerance)
    {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        type = b2Manifold::e_faceB;
        flip = true;
    }
    else
    {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        type = b2Manifold::e_faceA;
        flip = false;
    }

    b2ClipVertex incidentEdge[2];
    FindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    const int32_t count1 = poly1->m_count;
    const int32_t iv1 = edge1;
    const int32_t iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;

    b2Vec2 v11 = poly1->m_vertices[iv1];
    b2Vec2 v12 = poly1->m_vertices[iv2];

    const b2Vec2 localTangent = b2Normalized(v12 - v11);
    // Crossing with 1 turns the tangent clockwise by a quarter turn: (0, 1) becomes (1, 0), which
    // points outward when the vertices run counter-clockwise.
    const b2Vec2 localNormal = b2Cross(localTangent, 1.0f);
    const b2Vec2 planePoint = 0.5f * (v11 + v12);

    const b2Vec2 tangent = b2Mul(xf1.q, localTangent);
    const b2Vec2 normal = b2Cross(tangent, 1.0f);

    v11 = b2Mul(xf1, v11);
    v12 = b2Mul(xf1, v12);

    const float frontOffset = b2Dot(normal, v11);
    // Both side planes are pushed out by the summed radii. For a face from x = -1 to x = 1 and a
    // total radius of 0.02, both offsets are 1.02, so points with x from -1.02 to 1.02 survive.
    const float sideOffset1 = -b2Dot(tangent, v11) + totalRadius;
    const float sideOffset2 = b2Dot(tangent, v12) + totalRadius;

    // Clip the incident edge to the reference face's side planes.
    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    if (b2ClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1) < 2)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2) < 2)
        return;

    manifold->type = type;
    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;

    int32_t pointCount = 0;
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i)
    {
        const float separation = b2Dot(normal, clipPoints2[i].v) - frontOffset;
        // Written as a negated test so that a NaN separation is dropped too.
        if (!(separation <= totalRadius))
            continue;

        b2ManifoldPoint* cp = manifold->points + pointCount;
        cp->localPoint = b2MulT(xf2, clipPoints2[i].v);
        cp->id = clipPoints2[i].id;
        // The swap keeps indexA and typeA naming a feature of polyA: reference edge 2 of B with
        // vertex 1 of A turns from (2, 1) into (1, 2).
        if (flip)
        {
            const b2ContactFeature cf = cp->id;
            cp->id.indexA = cf.indexB;
            cp->id.indexB = cf.indexA;
            cp->id.typeA = cf.typeB;
            cp->id.typeB = cf.typeA;
        }
        ++pointCount;
    }
    manifold->pointCount = pointCount;
}
