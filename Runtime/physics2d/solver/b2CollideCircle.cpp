#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"

namespace
{
// One point on A's face: the circle's centre in B's frame.
void SetFaceContact(b2Manifold* manifold, const b2Vec2& localNormal, const b2Vec2& localPoint, const b2Vec2& circleCenter)
{
    manifold->type = b2Manifold::e_faceA;
    manifold->localNormal = localNormal;
    manifold->localPoint = localPoint;
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleCenter;
    manifold->points[0].id = b2ContactFeature();
}
}

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA, const b2CircleShape* circleB,
                      const b2Transform& xfB)
{
    manifold->pointCount = 0;

    const b2Vec2 pA = b2Mul(xfA, circleA->m_p);
    const b2Vec2 pB = b2Mul(xfB, circleB->m_p);
    const float radius = circleA->m_radius + circleB->m_radius;
    if (b2DistanceSquared(pA, pB) > radius * radius)
        return;

    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id = b2ContactFeature();
}

void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2CircleShape* circleB,
                               const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const int32_t count = polygonA->m_count;
    if (count <= 0)
        return;

    // The circle's centre in the polygon's frame.
    const b2Vec2 c = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    const float radius = polygonA->m_radius + circleB->m_radius;
    const b2Vec2* vertices = polygonA->m_vertices;
    const b2Vec2* normals = polygonA->m_normals;

    // The face of least penetration.
    int32_t normalIndex = 0;
    float separation = -b2_maxFloat;
    for (int32_t i = 0; i < count; ++i)
    {
        const float s = b2Dot(normals[i], c - vertices[i]);
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    const b2Vec2 v1 = vertices[normalIndex];
    const b2Vec2 v2 = vertices[normalIndex + 1 < count ? normalIndex + 1 : 0];

    // The centre lies inside the polygon. A segment (two vertices) has no
    // inside: a centre on its line is inside it only between its ends, and
    // beyond an end it is a vertex contact like any other.
    const float u1 = b2Dot(c - v1, v2 - v1);
    const float u2 = b2Dot(c - v2, v1 - v2);
    if (separation < b2_epsilon && (count > 2 || (u1 > 0.0f && u2 > 0.0f)))
    {
        SetFaceContact(manifold, normals[normalIndex], 0.5f * (v1 + v2), circleB->m_p);
        return;
    }

    // Vertex regions, then the face.
    if (u1 <= 0.0f)
    {
        if (b2DistanceSquared(c, v1) <= radius * radius)
            SetFaceContact(manifold, b2Normalized(c - v1), v1, circleB->m_p);
    }
    else if (u2 <= 0.0f)
    {
        if (b2DistanceSquared(c, v2) <= radius * radius)
            SetFaceContact(manifold, b2Normalized(c - v2), v2, circleB->m_p);
    }
    else
    {
        const b2Vec2 faceCenter = 0.5f * (v1 + v2);
        if (b2Dot(c - faceCenter, normals[normalIndex]) <= radius)
            SetFaceContact(manifold, normals[normalIndex], faceCenter, circleB->m_p);
    }
}
