/*
 * Answers point, ray, bounds and mass queries for a disc given by a body-frame centre and a
 * radius, and copies the shape into allocator memory. Point, ray and bounds queries first move the
 * centre through the transform; mass stays in body coordinates.
 */
#include "Runtime/physics2d/solver/b2CircleShape.h"

#include <new>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"

b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(b2CircleShape)));
    return new (memory) b2CircleShape(*this);
}

bool b2CircleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 center = b2Mul(xf, m_p);
    const b2Vec2 d = p - center;
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    // Entry root of |s + t·w|² = r²; a start inside the circle makes it negative.
    const b2Vec2 position = b2Mul(xf, m_p);
    const b2Vec2 s = input.p1 - position;
    const float b = b2Dot(s, s) - m_radius * m_radius;

    const b2Vec2 w = input.p2 - input.p1;
    const float c = b2Dot(s, w);
    const float ww = b2Dot(w, w);
    const float sigma = c * c - ww * b;
    if (sigma < 0.0f || ww < b2_epsilon)
        return false;

    // The root is still scaled by ww, so the range test needs no division. Ray (-2,0) to (2,0),
    // unit circle at the origin: c = -8, sigma = 16, a = 4, fraction 4 / 16 = 0.25.
    float a = -(c + std::sqrt(sigma));
    if (0.0f <= a && a <= input.maxFraction * ww)
    {
        a /= ww;
        output->fraction = a;
        output->normal = b2Normalized(s + a * w);
        return true;
    }
    return false;
}

void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t) const
{
    const b2Vec2 p = b2Mul(xf, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float density) const
{
    massData->area = b2_pi * m_radius * m_radius;
    massData->mass = density * massData->area;
    massData->center = m_p;
    // Inertia about the body origin: the disc's own term plus the parallel axis term.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
}
