/*
 * Builds contact manifolds for an edge against a circle and against a convex polygon, working in
 * the edge's frame. The circle routine finds whether the centre falls beyond an end or along the
 * edge, and leaves a corner to the neighbouring edge when that edge covers it. The polygon routine
 * hands over to a collider that picks the polygon's side, compares the edge normal with the
 * polygon's face normals, and clips the losing shape's segment against the winning face. In both,
 * the point count is zeroed before the first early return, so leaving early means no contact.
 */
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"

namespace
{
// For the two vertex regions the callers pass e_circles with a zero normal, since the direction
// then follows from the two points; only the face region supplies a real normal.
void SetEdgeCircleContact(b2Manifold* manifold, b2Manifold::Type type, const b2Vec2& localNormal, const b2Vec2& localPoint,
                          const b2ContactFeature& feature, const b2Vec2& circleCenter)
{
    manifold->type = type;
    manifold->localNormal = localNormal;
    manifold->localPoint = localPoint;
    manifold->pointCount = 1;
    manifold->points[0].id = feature;
    manifold->points[0].localPoint = circleCenter;
}
}

void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2CircleShape* circleB,
                            const b2Transform& xfB)
{
    manifold->pointCount = 0;

    // The circle's centre in the edge's frame.
    const b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    const b2Vec2 A = edgeA->m_vertex1;
    const b2Vec2 B = edgeA->m_vertex2;
    const b2Vec2 e = B - A;

    // Barycentric coordinates of Q along the edge.
    const float u = b2Dot(e, B - Q);
    const float v = b2Dot(e, Q - A);
    const float radius = edgeA->m_radius + circleB->m_radius;

    b2ContactFeature cf;
    cf.indexB = 0;
    cf.typeB = b2ContactFeature::e_vertex;

    // Region of A.
    if (v <= 0.0f)
    {
        if (b2DistanceSquared(Q, A) > radius * radius)
            return;
        // The previous edge owns a circle beyond its end.
        if (edgeA->m_hasVertex0 && b2Dot(A - edgeA->m_vertex0, A - Q) > 0.0f)
            return;
        cf.indexA = 0;
        cf.typeA = b2ContactFeature::e_vertex;
        // The point edge case also ends here, because e = 0 makes v = 0, so the division by den
        // below is not reached.
        SetEdgeCircleContact(manifold, b2Manifold::e_circles, b2Vec2(0.0f, 0.0f), A, cf, circleB->m_p);
        return;
    }

    // Region of B.
    if (u <= 0.0f)
    {
        if (b2DistanceSquared(Q, B) > radius * radius)
            return;
        // The next edge owns a circle beyond its start.
        if (edgeA->m_hasVertex3 && b2Dot(edgeA->m_vertex3 - B, Q - B) > 0.0f)
            return;
        cf.indexA = 1;
        cf.typeA = b2ContactFeature::e_vertex;
        SetEdgeCircleContact(manifold, b2Manifold::e_circles, b2Vec2(0.0f, 0.0f), B, cf, circleB->m_p);
        return;
    }

    // Region of the edge itself (|e|² > 0 here: a point edge gives v = 0).
    const float den = b2Dot(e, e);
    // u and v sum to den, which is why dividing by it gives the closest point. With A = (0,0), B =
    // (4,0), Q = (1,1): u = 12, v = 4, den = 16 and P = (1,0).
    const b2Vec2 P = (1.0f / den) * (u * A + v * B);
    if (b2DistanceSquared(Q, P) > radius * radius)
        return;

    // The edge is two-sided here: the perpendicular is turned towards the circle. For e = (4,0) it
    // starts as (0,4), and a centre below the edge flips it to (0,-4) before normalising.
    b2Vec2 n(-e.y, e.x);
    if (b2Dot(n, Q - A) < 0.0f)
        n = -n;
    n.Normalize();

    cf.indexA = 0;
    cf.typeA = b2ContactFeature::e_face;
    SetEdgeCircleContact(manifold, b2Manifold::e_faceA, n, A, cf, circleB->m_p);
}

namespace
{
// The edge collider: an edge with optional ghost neighbours against a
// polygon. The neighbours limit which polygon normals may be trusted, so a
// polygon sliding across the joint of two collinear edges does not catch on
// the inner corner.
struct b2EPAxis
{
    enum Type
    {
        // Returned by ComputePolygonSeparation when no polygon normal was acceptable; the edge
        // axis is then used.
        e_unknown,
        e_edgeA,
        e_edgeB
    };

    Type type = e_unknown;
    int32_t index = -1;
    float separation = 0.0f;
};

// The polygon in the edge's frame.
struct b2TempPolygon
{
    // Only the first count entries are filled, and the source polygon must not have more than
    // b2_maxPolygonVertices.
    b2Vec2 vertices[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    int32_t count = 0;
};

// The reference face the incident points are clipped against.
struct b2ReferenceFace
{
    int32_t i1 = 0;
    int32_t i2 = 0;
    b2Vec2 v1;
    b2Vec2 v2;
    b2Vec2 normal;
    // The side normals point outwards past v1 and v2, so clipping keeps what lies between the two
    // planes.
    b2Vec2 sideNormal1;
    float sideOffset1 = 0.0f;
    b2Vec2 sideNormal2;
    float sideOffset2 = 0.0f;
};

// Collide fills the members first, and the two separation methods only read them, so they must run
// after the normals, limits, polygon copy and radius are set.
class b2EPCollider
{
public:
    void Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                 const b2Transform& xfB);

private:
    b2EPAxis ComputeEdgeSeparation() const;
    b2EPAxis ComputePolygonSeparation() const;

    b2TempPolygon m_polygonB;
    // Takes B's coordinates into A's frame; b2MulT with it goes back.
    b2Transform m_xf;
    b2Vec2 m_centroidB;
    b2Vec2 m_v0, m_v1, m_v2, m_v3;
    // m_normal0 and m_normal2 are set only when the matching ghost vertex exists, and the limit
    // selection reads them only in those cases.
    b2Vec2 m_normal0, m_normal1, m_normal2;
    b2Vec2 m_normal;
    // The ends of the range of acceptable contact normals around m_normal;
    // ComputePolygonSeparation tests a candidate against the one on its side.
    b2Vec2 m_lowerLimit, m_upperLimit;
    float m_radius = 0.0f;
    bool m_front = false;
};

void b2EPCollider::Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                           const b2Transform& xfB)
{
    m_xf = b2MulT(xfA, xfB);
    m_centroidB = b2Mul(m_xf, polygonB->m_centroid);

    m_v0 = edgeA->m_vertex0;
    m_v1 = edgeA->m_vertex1;
    m_v2 = edgeA->m_vertex2;
    m_v3 = edgeA->m_vertex3;
    const bool hasVertex0 = edgeA->m_hasVertex0;
    const bool hasVertex3 = edgeA->m_hasVertex3;

    const b2Vec2 edge1 = b2Normalized(m_v2 - m_v1);
    // The normal lies to the right of the direction from v1 to v2: an edge from (0,0) to (4,0) has
    // normal (0,-1), so its front is below it.
    m_normal1.Set(edge1.y, -edge1.x);
    const float offset1 = b2Dot(m_normal1, m_centroidB - m_v1);
    float offset0 = 0.0f;
    float offset2 = 0.0f;
    bool convex1 = false;
    bool convex2 = false;

    if (hasVertex0)
    {
        const b2Vec2 edge0 = b2Normalized(m_v1 - m_v0);
        m_normal0.Set(edge0.y, -edge0.x);
        // A left turn is convex as seen from the front. A collinear previous edge counts as convex
        // here, while the test at v2 is strict; with collinear edges the neighbour's normal equals
        // m_normal1, so the limits come out the same either way.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(m_normal0, m_centroidB - m_v0);
    }
    if (hasVertex3)
    {
        const b2Vec2 edge2 = b2Normalized(m_v3 - m_v2);
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(m_normal2, m_centroidB - m_v2);
    }

    // Which side of the edge the polygon is on, and the range of normals the
    // neighbours allow there.
    if (hasVertex0 && hasVertex3)
    {
        // Each convex joint opens the front range up to that neighbour's normal. Behind the edge
        // both joints are concave, so only the reversed edge normal remains.
        if (convex1 && convex2)
        {
            // Being in front of one face is enough at convex joints; a concave joint requires
            // being in front of both faces that meet there.
            m_front = offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f;
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = m_normal0;
                m_upperLimit = m_normal2;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = -m_normal1;
            }
        }
        else if (convex1)
        {
            // Convex at v1, concave at v2: the front range widens only towards the previous edge.
            // Seen from behind the roles swap, so there it widens towards the next edge.
            m_front = offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f);
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = m_normal0;
                m_upperLimit = m_normal1;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal2;
                m_upperLimit = -m_normal1;
            }
        }
        else if (convex2)
        {
            // Mirror of the case above, with v2 as the convex joint.
            m_front = offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f);
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = m_normal2;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = -m_normal0;
            }
        }
        else
        {
            // Two concave joints: the front allows just the edge normal, while from behind both
            // joints are convex and the range spans both neighbours' reversed normals.
            m_front = offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f;
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = m_normal1;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal2;
                m_upperLimit = -m_normal0;
            }
        }
    }
    else if (hasVertex0)
    {
        // With no neighbour at v2, the limit on that side is the opposite of m_normal, so normals
        // may turn right round the free end.
        if (convex1)
        {
            m_front = offset0 >= 0.0f || offset1 >= 0.0f;
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = m_normal0;
                m_upperLimit = -m_normal1;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = -m_normal1;
            }
        }
        else
        {
            m_front = offset0 >= 0.0f && offset1 >= 0.0f;
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = -m_normal1;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = -m_normal0;
            }
        }
    }
    else if (hasVertex3)
    {
        if (convex2)
        {
            // Here v1 is the free end, so the limit on its side is the opposite normal; only the
            // joint at v2 restricts anything.
            m_front = offset1 >= 0.0f || offset2 >= 0.0f;
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = m_normal2;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = m_normal1;
            }
        }
        else
        {
            m_front = offset1 >= 0.0f && offset2 >= 0.0f;
            if (m_front)
            {
                m_normal = m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = m_normal1;
            }
            else
            {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal2;
                m_upperLimit = m_normal1;
            }
        }
    }
    else
    {
        // Both ends are free. With a limit of -m_normal the range test gives dot(n, m_normal) + 1,
        // which is not below zero for unit normals, so the range rejects nothing.
        m_front = offset1 >= 0.0f;
        if (m_front)
        {
            m_normal = m_normal1;
            m_lowerLimit = -m_normal1;
            m_upperLimit = -m_normal1;
        }
        else
        {
            m_normal = -m_normal1;
            m_lowerLimit = m_normal1;
            m_upperLimit = m_normal1;
        }
    }

    m_polygonB.count = polygonB->m_count;
    for (int32_t i = 0; i < polygonB->m_count; ++i)
    {
        m_polygonB.vertices[i] = b2Mul(m_xf, polygonB->m_vertices[i]);
        // Normals are directions, so they take the rotation without the translation.
        m_polygonB.normals[i] = b2Mul(m_xf.q, polygonB->m_normals[i]);
    }
    // The combined skin: shapes whose cores are still apart by up to this distance count as
    // touching.
    m_radius = polygonB->m_radius + edgeA->m_radius;

    manifold->pointCount = 0;

    const b2EPAxis edgeAxis = ComputeEdgeSeparation();
    if (edgeAxis.separation > m_radius)
        return;

    const b2EPAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != b2EPAxis::e_unknown && polygonAxis.separation > m_radius)
        return;

    // Prefer the edge's own normal unless a polygon face separates clearly more.
    const float relativeTolerance = 0.98f;
    // The bias stops the reference face from switching between nearly equal axes. With an edge
    // separation of -0.01 the threshold is -0.0088, so a polygon separation of -0.009 keeps the
    // edge and -0.008 takes the polygon face.
    const float absoluteTolerance = 0.001f;
    b2EPAxis primaryAxis;
    if (polygonAxis.type == b2EPAxis::e_unknown)
        primaryAxis = edgeAxis;
    else if (polygonAxis.separation > relativeTolerance * edgeAxis.separation + absoluteTolerance)
        primaryAxis = polygonAxis;
    else
        primaryAxis = edgeAxis;

    b2ClipVertex ie[2];
    b2ReferenceFace rf;
    if (primaryAxis.type == b2EPAxis::e_edgeA)
    {
        manifold->type = b2Manifold::e_faceA;

        // The polygon face most anti-parallel to the edge normal.
        int32_t bestIndex = 0;
        // Reads normal 0 unconditionally, so the polygon must have at least one vertex;
        // b2CollideEdgeAndPolygon ensures it.
        float bestValue = b2Dot(m_normal, m_polygonB.normals[0]);
        for (int32_t i = 1; i < m_polygonB.count; ++i)
        {
            const float value = b2Dot(m_normal, m_polygonB.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }

        const int32_t i1 = bestIndex;
        const int32_t i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;

        ie[0].v = m_polygonB.vertices[i1];
        ie[0].id.indexA = 0;
        ie[0].id.indexB = static_cast<uint8_t>(i1);
        ie[0].id.typeA = b2ContactFeature::e_face;
        ie[0].id.typeB = b2ContactFeature::e_vertex;

        ie[1].v = m_polygonB.vertices[i2];
        ie[1].id.indexA = 0;
        ie[1].id.indexB = static_cast<uint8_t>(i2);
        ie[1].id.typeA = b2ContactFeature::e_face;
        ie[1].id.typeB = b2ContactFeature::e_vertex;

        if (m_front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.v1 = m_v1;
            rf.v2 = m_v2;
            rf.normal = m_normal1;
        }
        else
        {
            // The ends are swapped along with the normal, so the normal stays to the right of v1
            // to v2 and the side planes below still point outwards.
            rf.i1 = 1;
            rf.i2 = 0;
            rf.v1 = m_v2;
            rf.v2 = m_v1;
            rf.normal = -m_normal1;
        }
    }
    else
    {
        manifold->type = b2Manifold::e_faceB;

        // The polygon is the reference, so the edge itself is the segment to clip.
        ie[0].v = m_v1;
        ie[0].id.indexA = 0;
        ie[0].id.indexB = static_cast<uint8_t>(primaryAxis.index);
        ie[0].id.typeA = b2ContactFeature::e_vertex;
        ie[0].id.typeB = b2ContactFeature::e_face;

        ie[1].v = m_v2;
        ie[1].id.indexA = 0;
        ie[1].id.indexB = static_cast<uint8_t>(primaryAxis.index);
        ie[1].id.typeA = b2ContactFeature::e_vertex;
        ie[1].id.typeB = b2ContactFeature::e_face;

        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_polygonB.count ? rf.i1 + 1 : 0;
        rf.v1 = m_polygonB.vertices[rf.i1];
        rf.v2 = m_polygonB.vertices[rf.i2];
        rf.normal = m_polygonB.normals[rf.i1];
    }

    // For the front of an edge from (0,0) to (4,0) the normal is (0,-1), giving side normal 1 =
    // (-1,0) with offset 0 and side normal 2 = (1,0) with offset 4: the kept band is x from 0 to
    // 4.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = b2Dot(rf.sideNormal1, rf.v1);
    rf.sideOffset2 = b2Dot(rf.sideNormal2, rf.v2);

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Fewer than two surviving points means no contact, and pointCount is still 0 from above. The
    // second clip takes the output of the first, so both planes apply.
    if (b2ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1) < b2_maxManifoldPoints)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2) < b2_maxManifoldPoints)
        return;

    if (primaryAxis.type == b2EPAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.v1;
    }
    else
    {
        // A face B manifold is expressed in B's own frame, so the untransformed polygon data is
        // used instead of the copy in A's frame.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }

    int32_t pointCount = 0;
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i)
    {
        const float separation = b2Dot(rf.normal, clipPoints2[i].v - rf.v1);
        // Clipping only bounds the points sideways, so depth is checked here. Written as a
        // negation, the test also drops a NaN separation.
        if (!(separation <= m_radius))
            continue;

        b2ManifoldPoint* cp = manifold->points + pointCount;
        if (primaryAxis.type == b2EPAxis::e_edgeA)
        {
            // The incident point belongs to B in this case, so it goes back into B's frame.
            cp->localPoint = b2MulT(m_xf, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
        }
        else
        {
            // The incident point lies on the edge and is already in A's frame. The feature pair is
            // swapped so the reference polygon fills the A fields.
            cp->localPoint = clipPoints2[i].v;
            cp->id.typeA = clipPoints2[i].id.typeB;
            cp->id.typeB = clipPoints2[i].id.typeA;
            cp->id.indexA = clipPoints2[i].id.indexB;
            cp->id.indexB = clipPoints2[i].id.indexA;
        }
        ++pointCount;
    }
    // May be 0, 1 or 2, with accepted points packed from index 0.
    manifold->pointCount = pointCount;
}

// The separation along m_normal is that of the polygon's deepest vertex. With m_normal = (0,-1),
// v1 at the origin and vertices at y = 0.5 and y = -1, the values are -0.5 and 1, so the result is
// -0.5.
b2EPAxis b2EPCollider::ComputeEdgeSeparation() const
{
    b2EPAxis axis;
    axis.type = b2EPAxis::e_edgeA;
    axis.index = m_front ? 0 : 1;
    axis.separation = b2_maxFloat;
    for (int32_t i = 0; i < m_polygonB.count; ++i)
    {
        const float s = b2Dot(m_normal, m_polygonB.vertices[i] - m_v1);
        if (s < axis.separation)
            axis.separation = s;
    }
    return axis;
}

b2EPAxis b2EPCollider::ComputePolygonSeparation() const
{
    b2EPAxis axis;
    axis.type = b2EPAxis::e_unknown;
    axis.index = -1;
    axis.separation = -b2_maxFloat;

    // Tells which limit applies: for a front edge along +x, m_normal is (0,-1) and perp is (1,0),
    // towards v2. From behind, perp points towards v1, and the limits were assigned to match.
    const b2Vec2 perp(-m_normal.y, m_normal.x);
    for (int32_t i = 0; i < m_polygonB.count; ++i)
    {
        // Negated so that it points from the edge towards the polygon, like m_normal.
        const b2Vec2 n = -m_polygonB.normals[i];
        const float s1 = b2Dot(n, m_polygonB.vertices[i] - m_v1);
        const float s2 = b2Dot(n, m_polygonB.vertices[i] - m_v2);
        // The edge end nearer to or deeper behind the face decides the separation.
        const float s = b2Min(s1, s2);

        // This axis separates: no contact.
        if (s > m_radius)
        {
            // Returned before the range test: a separating axis rules out contact even if its
            // normal would not be acceptable as a contact normal.
            axis.type = b2EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }

        // Normals outside the neighbours' range would snag on inner corners.
        if (b2Dot(n, perp) >= 0.0f)
        {
            // If m_normal and the limit are both (0,-1), a normal tilted by 45 degrees gives 0.707
            // - 1 = -0.293 and is skipped once that is below the negative slop; an aligned normal
            // gives 0 and passes.
            if (b2Dot(n - m_upperLimit, m_normal) < -b2_angularSlop)
                continue;
        }
        else
        {
            if (b2Dot(n - m_lowerLimit, m_normal) < -b2_angularSlop)
                continue;
        }

        // Strictly greater, so on a tie the lower face index stays.
        if (s > axis.separation)
        {
            axis.type = b2EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }
    return axis;
}
}

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                             const b2Transform& xfB)
{
    // An empty polygon yields no contact, and leaving here keeps the collider from reading a face
    // that does not exist.
    manifold->pointCount = 0;
    if (polygonB->m_count <= 0)
        return;
    b2EPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
