#include "Runtime/physics2d/solver/b2TimeOfImpact.h"

#include <cmath>

namespace
{
// The separation of the two shapes along one axis at any time of the sweep:
// between two points, or between one shape's face and the other's point.
struct b2SeparationFunction
{
    enum Type
    {
        e_points = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    // Built from a simplex of one or two vertices per side.
    void Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Sweep& sweepA, const b2DistanceProxy* proxyB,
                    const b2Sweep& sweepB, float t1)
    {
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        m_sweepA = sweepA;
        m_sweepB = sweepB;

        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);

        if (cache->count == 1)
        {
            m_type = e_points;
            const b2Vec2 localPointA = m_proxyA->GetVertex(cache->indexA[0]);
            const b2Vec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
            m_axis = b2Mul(xfB, localPointB) - b2Mul(xfA, localPointA);
            m_axis.Normalize();
            m_localPoint.SetZero();
            return;
        }

        if (cache->indexA[0] == cache->indexA[1])
        {
            // Two points on B, one on A.
            m_type = e_faceB;
            SetFace(m_proxyB, cache->indexB, xfB, m_proxyA->GetVertex(cache->indexA[0]), xfA);
            return;
        }

        // Two points on A, one or two on B.
        m_type = e_faceA;
        SetFace(m_proxyA, cache->indexA, xfA, m_proxyB->GetVertex(cache->indexB[0]), xfB);
    }

    // The axis is the normal of the face's two points, turned towards the
    // other shape's point; the local point is the face's middle.
    void SetFace(const b2DistanceProxy* faceProxy, const uint8_t faceIndices[3], const b2Transform& xfFace, const b2Vec2& otherLocalPoint,
                 const b2Transform& xfOther)
    {
        const b2Vec2 localPoint1 = faceProxy->GetVertex(faceIndices[0]);
        const b2Vec2 localPoint2 = faceProxy->GetVertex(faceIndices[1]);
        m_axis = b2Normalized(b2Cross(localPoint2 - localPoint1, 1.0f));
        m_localPoint = 0.5f * (localPoint1 + localPoint2);
        const b2Vec2 normal = b2Mul(xfFace.q, m_axis);
        const b2Vec2 facePoint = b2Mul(xfFace, m_localPoint);
        const b2Vec2 otherPoint = b2Mul(xfOther, otherLocalPoint);
        if (b2Dot(otherPoint - facePoint, normal) < 0.0f)
            m_axis = -m_axis;
    }

    // The deepest pair of points along the axis at time t, and its separation.
    float FindMinSeparation(int32_t* indexA, int32_t* indexB, float t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        *indexA = -1;
        *indexB = -1;
        switch (m_type)
        {
            case e_points:
                *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, m_axis));
                *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -m_axis));
                break;
            case e_faceA:
                *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -b2Mul(xfA.q, m_axis)));
                break;
            case e_faceB:
                *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, -b2Mul(xfB.q, m_axis)));
                break;
        }
        return Separation(xfA, xfB, *indexA, *indexB);
    }

    // The separation of a given pair of points at time t.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        return Separation(xfA, xfB, indexA, indexB);
    }

    // A face's side takes no index (-1).
    float Separation(const b2Transform& xfA, const b2Transform& xfB, int32_t indexA, int32_t indexB) const
    {
        switch (m_type)
        {
            case e_points:
                return b2Dot(b2Mul(xfB, m_proxyB->GetVertex(indexB)) - b2Mul(xfA, m_proxyA->GetVertex(indexA)), m_axis);
            case e_faceA:
                return b2Dot(b2Mul(xfB, m_proxyB->GetVertex(indexB)) - b2Mul(xfA, m_localPoint), b2Mul(xfA.q, m_axis));
            case e_faceB:
                return b2Dot(b2Mul(xfA, m_proxyA->GetVertex(indexA)) - b2Mul(xfB, m_localPoint), b2Mul(xfB.q, m_axis));
        }
        return 0.0f;
    }

    const b2DistanceProxy* m_proxyA = nullptr;
    const b2DistanceProxy* m_proxyB = nullptr;
    b2Sweep m_sweepA, m_sweepB;
    Type m_type = e_points;
    b2Vec2 m_localPoint;
    b2Vec2 m_axis;
};
}

namespace
{
// The farthest a vertex of the proxy lies from the body's centre of mass.
float ProxyReach(const b2DistanceProxy& proxy, const b2Vec2& localCenter)
{
    float reach = 0.0f;
    for (int32_t i = 0; i < proxy.GetVertexCount(); ++i)
        reach = b2Max(reach, b2DistanceSquared(proxy.GetVertex(i), localCenter));
    return std::sqrt(reach);
}
} // namespace

bool b2SweepsStayApart(const b2TOIInput* input, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2Sweep& sweepA = input->sweepA;
    const b2Sweep& sweepB = input->sweepB;
    // Over [beta, 1] of the sweep the centres move linearly and each vertex
    // turns about its centre: the gap between any two points of the shapes
    // changes by at most the centres' relative travel plus each shape's reach
    // times its turn.
    const b2Vec2 travel = (sweepA.c - sweepA.c0) - (sweepB.c - sweepB.c0);
    const float motion = travel.Length() + b2Abs(sweepA.a - sweepA.a0) * ProxyReach(input->proxyA, sweepA.localCenter) +
                         b2Abs(sweepB.a - sweepB.a0) * ProxyReach(input->proxyB, sweepB.localCenter);

    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    distanceInput.transformA = xfA;
    distanceInput.transformB = xfB;
    distanceInput.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput distanceOutput;
    b2Distance(&distanceOutput, &cache, &distanceInput);

    // The margin covers rounding in the distance and in the sweeps' poses:
    // a pair near touching is left to the full search.
    const float totalRadius = input->proxyA.m_radius + input->proxyB.m_radius;
    const float target = b2Max(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    const float tolerance = 0.25f * b2_linearSlop;
    const float margin = b2_linearSlop;
    return distanceOutput.distance - motion > target + tolerance + margin;
}

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    output->state = b2TOIOutput::e_unknown;
    output->t = input->tMax;

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;

    b2Sweep sweepA = input->sweepA;
    b2Sweep sweepB = input->sweepB;
    // Large angles would lose precision in the root finder.
    sweepA.Normalize();
    sweepB.Normalize();

    const float tMax = input->tMax;
    const float totalRadius = proxyA->m_radius + proxyB->m_radius;
    const float target = b2Max(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    const float tolerance = 0.25f * b2_linearSlop;

    float t1 = 0.0f;
    const int32_t maxIterations = 20;
    const int32_t maxRootIterations = 50;
    int32_t iteration = 0;

    b2SimplexCache cache;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    distanceInput.useRadii = false;

    // Advance t1 until the shapes are within the target, each time by the
    // earliest time the deepest points of a separating axis reach it.
    for (;;)
    {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2Distance(&distanceOutput, &cache, &distanceInput);

        if (distanceOutput.distance <= 0.0f)
        {
            output->state = b2TOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }

        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }

        // Three vertices apart from the origin only come from non-finite
        // poses: nothing below could converge.
        if (cache.count != 1 && cache.count != 2)
        {
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }

        b2SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        // Push back the end of the interval while a new deepest pair appears.
        bool done = false;
        float t2 = tMax;
        int32_t pushBackIteration = 0;
        for (;;)
        {
            int32_t indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }

            if (s2 > target - tolerance)
            {
                t1 = t2;
                break;
            }

            float s1 = fcn.Evaluate(indexA, indexB, t1);
            if (s1 < target - tolerance)
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }

            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            // Bisection and the secant rule in turn.
            int32_t rootIteration = 0;
            float a1 = t1, a2 = t2;
            for (;;)
            {
                float t;
                if (rootIteration & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                ++rootIteration;

                const float s = fcn.Evaluate(indexA, indexB, t);
                if (b2Abs(s - target) < tolerance)
                {
                    t2 = t;
                    break;
                }

                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }

                if (rootIteration == maxRootIterations)
                    break;
            }

            ++pushBackIteration;
            if (pushBackIteration == b2_maxPolygonVertices)
                break;
        }

        ++iteration;
        if (done)
            break;

        if (iteration == maxIterations)
        {
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }
}
