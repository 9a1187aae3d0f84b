/*
 * Finds particles that touch planes or world colliders and bounces, slows, ages or kills them.
 * CachePlanes turns the referenced transforms into world-space planes, TransformPlanes carries
 * these into the simulation space, and Update then works on the particles, so the planes type
 * needs the calls in that order. Update gathers the contacts into one hit list, which Respond
 * turns into new positions, velocities and ages. Random draws are tied to places in that list, so
 * a change in hit order changes the outcome.
 */
#include "Runtime/particles/modules/CollisionModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleCurvePaths.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"

// The default response is a pure mirror: dampen 0, bounce 1 and loss 0 give K = 1, B = 0 and E = 0
// in Respond.
CollisionModule::CollisionModule()
    : type(kCollisionPlanes), collisionMode(kCollision3D), m_Dampen(MakeConstantCurve(0.0f)), m_Bounce(MakeConstantCurve(1.0f)),
      m_EnergyLossOnCollision(MakeConstantCurve(0.0f)), minKillSpeed(0.0f), maxKillSpeed(10000.0f), radiusScale(1.0f), collidesWith(0xFFFFFFFFu),
      maxCollisionShapes(256), quality(0), voxelSize(0.5f), collisionMessages(false), collidesWithDynamic(true), interiorCollisions(true), random(MakeUniformRandX4(0))
{
}

void CollisionModule::CheckConsistency()
{
    ClampCurveScalar(m_Dampen, 0.0f, 1.0f);
    ClampCurveScalar(m_Bounce, 0.0f, 2.0f);
    ClampCurveScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    // The upper speed is settled first because the lower one is checked against it: -5 becomes 0,
    // and a lower speed of 3 then drops to 0. Both tests are written so that NaN fails them and is
    // replaced too.
    maxKillSpeed = maxKillSpeed >= 0.0f ? maxKillSpeed : 0.0f;
    if (!(minKillSpeed <= maxKillSpeed))
        minKillSpeed = maxKillSpeed;
    radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f;
    if (maxCollisionShapes < 0)
        maxCollisionShapes = 0;
}

namespace CollisionModuleSteps
{
Vector3f TotalVelocity(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                    p.velocity[2][i] + p.animatedVelocity[2][i]);
}

Vector3f PositionOf(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

// The plane scaled so that its normal has unit length; a degenerate normal
// leaves a zero plane that nothing hits.
ParticleCollisionPlane NormalizedPlane(const Vector3f& normal, float distance, int32_t instanceID)
{
    float inverseLength = 0.0f;
    ParticleCollisionPlane plane;
    plane.normal = NormalizeRobust(normal, inverseLength);
    // The distance shrinks with the normal, so the plane stays where it was: normal (0, 2, 0) with
    // distance -4 becomes (0, 1, 0) with -2, still y = 2.
    plane.distance = distance * inverseLength;
    plane.instanceID = instanceID;
    return plane;
}

// The reflection about n, scaled by keep, with the normal part cut by cut.
Vector3f ReflectAndDamp(const Vector3f& q, const Vector3f& n, float keep, float cut)
{
    // Needs a unit n. With q = (1, -2, 0), n = (0, 1, 0), keep 0.5 and cut 0.25, the mirror gives
    // (1, 2, 0), keep gives (0.5, 1, 0) and cut leaves (0.5, 0.75, 0).
    Vector3f r = q - n * (2.0f * Dot(q, n));
    r = r * keep;
    return r - n * (cut * Dot(r, n));
}
} // namespace CollisionModuleSteps

void CollisionModule::CachePlanes()
{
    // Cleared before the type check, so a switch to world collision leaves no old planes behind.
    cachedPlanes.clear();
    if (type != kCollisionPlanes)
        return;
    for (const PPtr<Transform>& reference : planes)
    {
        Transform* transform = reference;
        if (transform == nullptr)
            continue;
        // The plane passes through the transform's position and faces along its rotated y axis;
        // unrotated at (0, 3, 0) it gets distance -3.
        const Vector3f normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 1, 0));
        cachedPlanes.push_back(CollisionModuleSteps::NormalizedPlane(normal, -Dot(normal, transform->GetPosition()), transform->GetInstanceID()));
    }
}

// Overwrites the planes in place, so it may run only once per CachePlanes; a second run would
// apply the matrix again. In world space the cached planes already fit.
void CollisionModule::TransformPlanes(const ParticleSystemSettings& settings, const ParticleSystemState& state)
{
    if (type != kCollisionPlanes || settings.moveWithTransform == kParticleSpaceWorld)
        return;
    const Matrix4x4f& m = state.worldToLocal;
    for (ParticleCollisionPlane& plane : cachedPlanes)
    {
        Vector3f normal = m.MultiplyVector3(plane.normal);
        // With a unit normal, normal * -distance is a point on the plane. It is taken from the old
        // plane, and the new distance is measured from it after the matrix has moved it.
        const Vector3f point = m.MultiplyPoint3(plane.normal * -plane.distance);
        const float length = Magnitude(normal);
        normal = length > 0.00001f ? normal / length : Vector3f(0, 0, 1);
        plane = CollisionModuleSteps::NormalizedPlane(normal, -Dot(point, normal), plane.instanceID);
    }
}

float CollisionModule::ParticleRadius(const ParticleSystemParticles& particles, size_t i) const
{
    float size = particles.size[0][i];
    if (particles.uses3DSize)
        size = std::max(size, std::max(particles.size[1][i], particles.size[2][i]));
    return size * radiusScale * 0.5f;
}

bool CollisionModule::UsesCache() const
{
    // A cell of no size (only stored data or a binding can give one) caches
    // nothing.
    return type == kCollisionWorld && quality > kCollisionQualityHigh && voxelSize > 0.0f && std::isfinite(voxelSize);
}

// Adds at most one hit per particle: the first cached plane that qualifies wins, so plane order
// matters.
void CollisionModule::TestPlanes(const ParticleSystemParticles& particles, size_t first, dynamic_array<ParticleCollisionHit>& hits) const
{
    const size_t count = particles.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        const Vector3f p = CollisionModuleSteps::PositionOf(particles, i);
        const Vector3f v = CollisionModuleSteps::TotalVelocity(particles, i);
        const float r = ParticleRadius(particles, i);
        for (const ParticleCollisionPlane& plane : cachedPlanes)
        {
            const float dist = Dot(plane.normal, p) + plane.distance;
            // The distance is signed, so a particle already behind the plane counts as touching.
            if (dist > r)
                continue;
            const float vn = Dot(plane.normal, v);
            // Guards the division below, and also drops the zero plane of a degenerate normal,
            // whose distance of 0 gets past the radius test.
            if (vn == 0.0f)
                continue;
            ParticleCollisionHit hit;
            hit.index = uint32_t(i);
            hit.start = p;
            hit.direction = v;
            hit.normal = plane.normal;
            // Slides the centre along its velocity to where it is exactly r from the plane. At
            // height 0.2 with r = 0.5 and vn = -3 the factor is -0.1, which backs the centre up to
            // height 0.5.
            hit.point = p + v * (-(dist - r) / vn);
            hit.colliderInstanceID = hit.receiverInstanceID = plane.instanceID;
            hits.push_back(hit);
            break;
        }
    }
}

void CollisionModule::Respond(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, float dt,
                              dynamic_array<ParticleCollisionHit>& hits)
{
    const size_t hitCount = hits.size();
    // B = 1 - bounce, E = energy loss, K = 1 - dampen per hit, drawn for four
    // hits at a time in hit order, all three draws always.
    dynamic_array<float> values(kMemTempJobAlloc);
    // Without room for the draws the hits of this step get no response.
    if (!values.resize_uninitialized(hitCount * 3))
        return;
    for (size_t group = 0; group < hitCount; group += 4)
    {
        float draws[3][4];
        for (int k = 0; k < 3; ++k)
            RandomGetFloat(random).Store(draws[k]);
        for (size_t h = group; h < std::min(group + 4, hitCount); ++h)
        {
            const size_t lane = h - group;
            values[h * 3 + 0] = 1.0f - EvaluateCurveReadingFirstKeys(m_Bounce, 0.0f, draws[0][lane]);
            values[h * 3 + 1] = EvaluateCurveReadingFirstKeys(m_EnergyLossOnCollision, 0.0f, draws[1][lane]);
            values[h * 3 + 2] = 1.0f - EvaluateCurveReadingFirstKeys(m_Dampen, 0.0f, draws[2][lane]);
        }
    }
    const float minSquared = minKillSpeed * minKillSpeed, maxSquared = maxKillSpeed * maxKillSpeed;
    const bool cached = UsesCache();
    const bool local = settings.moveWithTransform != kParticleSpaceWorld;
    // The draws were stored by hit index beforehand, so walking backwards still gives each hit its
    // own values.
    for (size_t h = hitCount; h-- > 0;)
    {
        const ParticleCollisionHit& hit = hits[h];
        const size_t i = hit.index;
        if (i >= particles.GetParticleCount())
            continue;
        const Vector3f p = CollisionModuleSteps::PositionOf(particles, i);
        const Vector3f v = CollisionModuleSteps::TotalVelocity(particles, i);
        const Vector3f& n = hit.normal;
        Vector3f c = hit.point;
        if (cached)
        {
            // A cached contact serves only a particle whose own movement
            // crosses its plane.
            const Vector3f s = v * dt;
            // The particle has already moved this step, so its start is found by stepping back
            // along the total velocity.
            const Vector3f p0 = p - s;
            const float vn = Dot(n, s);
            if (vn >= 0.0f || std::fabs(vn) < 1.1920929e-7f)
                continue;
            // The fraction of the step at which the plane is crossed: from height 1 with a
            // movement of -4, t = 0.25. The negated range test also rejects NaN.
            const float t = Dot(n, c - p0) / vn;
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            c = p0 + s * t;
        }
        const float B = values[h * 3 + 0], E = values[h * 3 + 1], K = values[h * 3 + 2];
        float& age = particles.agePercent[i];
        // Age is in percent, so a loss of 0.25 takes away a quarter of the whole lifetime.
        age += E * 100.0f;
        const float speedSquared = SqrMagnitude(v);
        // The kill speeds are compared with the speed before the bounce. A killed particle is only
        // marked by its age here; it still gets its new position, its event and its callback.
        if (age > 100.0f || speedSquared < minSquared || speedSquared > maxSquared)
            age = ParticleAgePastEnd();
        // The overshoot past the contact is mirrored as well: contact height 0.5 and particle
        // height 0.2 give 0.8 when K = 1 and B = 0.
        const Vector3f position = c + CollisionModuleSteps::ReflectAndDamp(p - c, n, K, B);
        const Vector3f w = CollisionModuleSteps::ReflectAndDamp(v, n, K, B);
        for (int a = 0; a < 3; ++a)
        {
            particles.position[a][i] = position[a];
            // Only the total must equal w, so the animated part is taken out: w = 3 with 1
            // animated stores 2.
            particles.velocity[a][i] = w[a] - particles.animatedVelocity[a][i];
        }
        if (particles.recordsCollisionEvents && hit.colliderInstanceID != 0)
        {
            ParticleCollisionEvent event;
            // Events are in world space and carry the velocity from before the response.
            event.intersection = local ? state.localToWorld.MultiplyPoint3(c) : c;
            event.normal = local ? state.localToWorld.MultiplyVector3(n) : n;
            event.velocity = local ? state.localToWorld.MultiplyVector3(v) : v;
            event.hitInstanceID = hit.colliderInstanceID;
            event.componentInstanceID = hit.receiverInstanceID;
            particles.collisionEvents.push_back(event);
        }
        if (onCollision)
            onCollision(onCollisionUserData, i);
    }
}

void CollisionModule::Update(const ParticleSystemSettings& settings, ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                             float dt, const ParticleCollisionQueries& queries)
{
    const size_t count = particles.GetParticleCount();
    if (count <= first)
        return;
    // Must come before Respond, which reads the flag to decide whether to record events.
    particles.SetRecordsCollisionEvents(collisionMessages);
    dynamic_array<ParticleCollisionHit> hits(kMemTempJobAlloc);
    hits.reserve(std::min<size_t>(count - first, 32));
    if (type == kCollisionPlanes)
        TestPlanes(particles, first, hits);
    else
        QueryWorld(settings, state, particles, first, dt, queries, hits);
    if (hits.empty())
        return;
    Respond(settings, state, particles, dt, hits);
    // Respond adds events in reverse hit order, so they are sorted once all are in.
    if (particles.recordsCollisionEvents)
        SortCollisionEvents(particles.collisionEvents);
}
