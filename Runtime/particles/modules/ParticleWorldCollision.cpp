// The collision module's world type: query segments from the particles'
// movement, the 3D or 2D physics queries within the budget, and the contact
// cache that serves the particles outside the budget.
#include <algorithm>
#include <cmath>

#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/CollisionModule.h"

namespace ParticleWorldCollisionSteps
{
struct Segment
{
    Vector3f start;
    Vector3f end;
    float radius;
};

// The hit normal into the simulation space: through the matrix's rotation
// made orthonormal, so that scale does not bend or stretch it.
Vector3f NormalIntoLocal(const Matrix4x4f& worldToLocal, const Vector3f& n)
{
    // Columns 0 and 1 of the matrix are where the world x and y axes land in simulation space. The
    // third column is never read, since the cross product below supplies that axis.
    Vector3f a(worldToLocal.Get(0, 0), worldToLocal.Get(1, 0), worldToLocal.Get(2, 0));
    Vector3f b(worldToLocal.Get(0, 1), worldToLocal.Get(1, 1), worldToLocal.Get(2, 1));
    const float aLength = Magnitude(a);
    // The negated test also catches NaN. A collapsed axis gives no direction to divide out, so the
    // normal is returned unrotated.
    if (!(aLength > 1e-30f))
        return n;
    a = a / aLength;
    // Removes the part of b that lies along a: with a = (1, 0, 0), a sheared b = (0.5, 1, 0)
    // becomes (0, 1, 0).
    b = b - a * Dot(a, b);
    const float bLength = Magnitude(b);
    if (!(bLength > 1e-30f))
        return n;
    b = b / bLength;
    const Vector3f c = Cross(a, b);
    return a * n.x + b * n.y + c * n.z;
}
} // namespace ParticleWorldCollisionSteps
using namespace ParticleWorldCollisionSteps;

// Appends hits for particles [first, count) in three stages: sweep the window through physics,
// bring those hits into simulation space and store them in the cache, then look up the particles
// on either side of the window. workWords[0] carries the budget and workWords[1] the next window
// start, so both must survive between updates.
void CollisionModule::QueryWorld(const ParticleSystemSettings& settings, ParticleSystemState& state, const ParticleSystemParticles& particles,
                                 size_t first, float dt, const ParticleCollisionQueries& queries, dynamic_array<ParticleCollisionHit>& hits)
{
    const size_t count = particles.GetParticleCount();
    if (count <= first)
        return;
    const bool budgeted = quality > kCollisionQualityHigh;
    const bool cached = UsesCache();
    const bool local = settings.moveWithTransform != kParticleSpaceWorld;
    // The budget window: where the last budgeted query stopped, moving on by
    // the budget each update.
    int64_t budget = int64_t(state.workWords[0]);
    // A negative budget would wrap in the unsigned sums below; with start 0, a budget of -5 would
    // open the window to every particle.
    if (budget < 0)
        budget = 0;
    const uint64_t next = state.workWords[1];
    // A position at or past count restarts at first. With first 0, count 100 and a budget of 40
    // each time, the windows are 0-40, 40-80 and 80-100; the stored 120 then wraps to 0.
    const size_t start = next < count ? std::max<size_t>(size_t(next), first) : first;
    const size_t end = budgeted ? size_t(std::min<uint64_t>(count, uint64_t(start) + uint64_t(budget))) : count;
    const size_t queryFirst = budgeted ? start : first;
    state.workWords[1] = uint64_t(start) + uint64_t(budget);
    const int64_t n = int64_t(end - queryFirst);
    // What the window left over, rounded up to whole groups of four: budget 10 with 3 particles
    // leaves 7, stored as 8.
    state.workWords[0] = uint64_t(budget > n ? (budget - n + 3) / 4 * 4 : 0);

    const float lookAhead = std::max(voxelSize, 4.0f * voxelSize);
    dynamic_array<Segment> segments(kMemTempJobAlloc);
    dynamic_array<int32_t> indices(kMemTempJobAlloc);
    for (size_t i = queryFirst; i < end; ++i)
    {
        const Vector3f p(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
        const Vector3f v(particles.velocity[0][i] + particles.animatedVelocity[0][i], particles.velocity[1][i] + particles.animatedVelocity[1][i],
                         particles.velocity[2][i] + particles.animatedVelocity[2][i]);
        Segment s;
        // The position is taken as already advanced by this step, so the sweep runs from where the
        // particle was to where it is now.
        s.start = p - v * dt;
        s.end = p;
        // A particle that did not move has nothing to sweep.
        const float moved = Magnitude(p - s.start);
        // Also keeps the division by moved below away from zero and NaN.
        if (!(moved > 0.0f))
            continue;
        // A cached sweep has the length lookAhead instead of this step's movement, so a contact
        // ahead of the particle can be stored for later lookups. With voxelSize 0.5 and a movement
        // of 0.1, the segment is stretched 20 times to length 2.
        if (cached)
            s.end = s.start + (p - s.start) * (lookAhead / moved);
        s.radius = ParticleRadius(particles, i);
        if (local)
        {
            s.start = state.localToWorld.MultiplyPoint3(s.start);
            s.end = state.localToWorld.MultiplyPoint3(s.end);
        }
        segments.push_back(s);
        // Runs parallel to segments: skipped particles leave no gap, so k is not an offset into
        // the window.
        indices.push_back(int32_t(i));
    }
    // hits may already hold entries from the caller; only those from here on are converted and
    // cached.
    const size_t firstHit = hits.size();
    // One past the largest particle index in the window, so it can't be mistaken for a real
    // particle.
    const int32_t endIndex = int32_t(end);
    const size_t batchCount = (segments.size() + 3) / 4;
    // Lanes past the last segment copy their batch's lane 0 with the index
    // end, which the queries skip.
    auto fill = [&](auto& batches, auto setLane) {
        // Without room the batches stay empty and nothing is queried.
        if (!batches.resize_uninitialized(batchCount))
            return false;
        for (size_t k = 0; k < batchCount * 4; ++k)
        {
            const bool used = k < segments.size();
            // Five segments make two batches: lanes 5 to 7 copy segment 4 and carry endIndex. Lane
            // 0 of a batch is always a real segment because batchCount is rounded up from the
            // segment count.
            setLane(batches[k / 4], k % 4, segments[used ? k : k / 4 * 4], used ? indices[k] : endIndex);
        }
        return true;
    };
    if (batchCount > 0 && collisionMode == kCollision3D && queries.raycast != nullptr)
    {
        dynamic_array<RaycastSegmentBatch> batches(kMemTempJobAlloc);
        const bool filled = fill(batches, [](RaycastSegmentBatch& b, size_t lane, const Segment& s, int32_t index) {
            b.index[lane] = index;
            b.startX[lane] = s.start.x, b.startY[lane] = s.start.y, b.startZ[lane] = s.start.z;
            b.endX[lane] = s.end.x, b.endY[lane] = s.end.y, b.endZ[lane] = s.end.z;
            b.radius[lane] = s.radius;
        });
        dynamic_array<RaycastSegmentHit> found(kMemTempJobAlloc);
        // True only at exactly kCollisionQualityHigh, so a budgeted update, which needs a larger
        // quality value, never asks for dynamic colliders.
        const bool dynamicColliders = quality == kCollisionQualityHigh && collidesWithDynamic;
        if (filled)
            queries.raycast->BatchRaycast(batches.data(), int32_t(batchCount), endIndex, found, collidesWith.m_Bits, dynamicColliders, maxCollisionShapes,
                                          0, interiorCollisions);
        for (const RaycastSegmentHit& f : found)
            hits.push_back(ParticleCollisionHit{uint32_t(f.index), f.start, f.direction, f.normal, f.point, f.colliderInstanceID, f.bodyInstanceID});
    }
    else if (batchCount > 0 && collisionMode == kCollision2D && queries.physics2D != nullptr)
    {
        dynamic_array<ParticleCastBlock2D> blocks(kMemTempJobAlloc);
        const bool filled = fill(blocks, [](ParticleCastBlock2D& b, size_t lane, const Segment& s, int32_t index) {
            b.index[lane] = index;
            b.firstX[lane] = s.start.x, b.firstY[lane] = s.start.y, b.firstZ[lane] = s.start.z;
            b.secondX[lane] = s.end.x, b.secondY[lane] = s.end.y;
            b.radius[lane] = s.radius;
        });
        dynamic_array<ParticleCollision2D> found(kMemTempJobAlloc);
        if (filled)
            queries.physics2D->ParticleCollisionCast(blocks.data(), int32_t(batchCount), endIndex, found, int32_t(collidesWith.m_Bits));
        for (const ParticleCollision2D& f : found)
            hits.push_back(
                ParticleCollisionHit{uint32_t(f.particleIndex), f.position, f.direction, f.normal, f.hitPosition, f.colliderInstanceID, f.bodyInstanceID});
    }
    // Only point and normal go back to simulation space; start and direction stay in world space,
    // where the cache lookup compares them. This must precede Store, because lookUp returns cached
    // points and normals without converting them.
    if (local)
        for (size_t h = firstHit; h < hits.size(); ++h)
        {
            hits[h].point = state.worldToLocal.MultiplyPoint3(hits[h].point);
            hits[h].normal = NormalIntoLocal(state.worldToLocal, hits[h].normal);
        }
    if (!cached)
        return;
    // Counts the new hits before they go in and drops the whole cache when they would not fit,
    // rather than evicting single entries.
    if (cache.GetCount() + (hits.size() - firstHit) > kMaxCachedParticleContacts)
        cache.Clear();
    for (size_t h = firstHit; h < hits.size(); ++h)
        cache.Store(hits[h].start, hits[h].direction, hits[h].normal, hits[h].point, hits[h].colliderInstanceID, hits[h].receiverInstanceID, voxelSize);
    // The particles outside the window look their segment up instead.
    auto lookUp = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
        {
            const Vector3f p(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
            const Vector3f v(particles.velocity[0][i] + particles.animatedVelocity[0][i], particles.velocity[1][i] + particles.animatedVelocity[1][i],
                             particles.velocity[2][i] + particles.animatedVelocity[2][i]);
            Vector3f movement = v * dt;
            if (!(SqrMagnitude(movement) > 0.0f))
                continue;
            // Start and movement are built as for the queried segments, in world space, so that
            // they can match what Store was given.
            Vector3f segmentStart = p - movement;
            if (local)
            {
                segmentStart = state.localToWorld.MultiplyPoint3(segmentStart);
                // Movement is a direction, so it is transformed as a vector, without the matrix's
                // translation.
                movement = state.localToWorld.MultiplyVector3(movement);
            }
            ParticleCollisionHit hit;
            if (!cache.Find(segmentStart, movement, voxelSize, hit.normal, hit.point, hit.colliderInstanceID, hit.receiverInstanceID))
                continue;
            hit.index = uint32_t(i);
            hit.start = segmentStart;
            hit.direction = movement;
            hits.push_back(hit);
        }
    };
    // Without a budget both ranges are empty. Otherwise cached hits follow the queried ones, so
    // hits is not sorted by particle index.
    lookUp(first, queryFirst);
    lookUp(end, count);
}
