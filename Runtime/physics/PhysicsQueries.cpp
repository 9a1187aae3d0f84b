/*
 * Answers ray, box and batched segment queries against the physics scene. Single queries build a
 * CastFilter, which the kit calls back to decide whether a shape counts, and ray hits are
 * converted into RaycastHit. Batched queries gather their candidate shapes once, then go through
 * batches of four segments, rejecting by bounding box before the exact ray test. PhysXRaycast
 * offers these queries to the engine once CreatePhysicsRaycast has registered it, until
 * DestroyPhysicsRaycast removes it. RaycastAll fills buffers shared through the physics manager,
 * while the batched calls keep their scratch local.
 */
#include "Runtime/physics/PhysicsQueries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Runtime/physics/PhysicsManager.h"

namespace
{
// Owned here: made by CreatePhysicsRaycast, freed and reset to null by DestroyPhysicsRaycast.
PhysXRaycast* s_Raycast = nullptr;


// Without a manager triggers count as hittable, whereas QueriesHitBackfaces falls back to false.
bool QueriesHitTriggers()
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

bool QueriesHitBackfaces()
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetQueriesHitBackfaces();
}

// An endless ray reaches as far as the largest float.
float KitDistance(float maxDistance)
{
    return std::isinf(maxDistance) ? FLT_MAX : maxDistance;
}

physx::PxHitFlags RayHitFlags()
{
    physx::PxHitFlags flags = physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eDISTANCE | physx::PxHitFlag::eUV;
    // Mesh triangles normally stop a ray from their front side only; this flag makes them count
    // from behind as well.
    if (QueriesHitBackfaces())
        flags |= physx::PxHitFlag::eMESH_BOTH_SIDES;
    return flags;
}

constexpr physx::PxQueryFlags kRayQueryFlags =
    physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER | physx::PxQueryFlag::ePOSTFILTER;

void ConvertHit(const physx::PxRaycastHit& hit, RaycastHit& out)
{
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    out.point = FromKit(hit.position);
    out.normal = FromKit(hit.normal);
    out.distance = hit.distance;
    out.uv = Vector2f(hit.u, hit.v);
    // Stays -1 for shapes that are not triangle meshes, where no source triangle can be named.
    out.faceID = -1;
    if (hit.shape != nullptr && hit.shape->getGeometryType() == physx::PxGeometryType::eTRIANGLEMESH && hit.faceIndex != 0xFFFFFFFFu)
    {
        const physx::PxTriangleMesh* mesh = hit.shape->getGeometry().triangleMesh;
        // Cooking may reorder triangles, so the kit's index is mapped back to the source mesh:
        // face 5 with a remap entry of 12 gives faceID 12. The count check keeps the table read in
        // range.
        if (mesh != nullptr && hit.faceIndex < mesh->getNbTriangles())
            out.faceID = int32_t(mesh->getTrianglesRemap()[hit.faceIndex]);
    }
}

// Hands every touch to the result vector, however many batches they come in.
class RaycastCallback : public physx::PxRaycastCallback
{
public:
    RaycastCallback(physx::PxRaycastHit* buffer, physx::PxU32 size, dynamic_array<RaycastHit>& results)
        : physx::PxRaycastCallback(buffer, size), m_Results(results)
    {
    }
    // The kit calls this when its touch buffer fills and again for what remains, reusing the same
    // buffer, so hits must be converted and stored before returning. Returning true lets the query
    // go on; false would end it early.
    bool processTouches(const physx::PxRaycastHit* buffer, physx::PxU32 count) override
    {
        m_Results.reserve(m_Results.size() + count);
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertHit(buffer[i], hit);
            m_Results.push_back(hit);
        }
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Results;
};

// Every overlapping collider goes to the collector; the kit records no hit.
class PostFilteredUserCollector : public CastFilter
{
public:
    PostFilteredUserCollector(uint32_t layerMask, int32_t triggerInteraction, OverlapCollector& collector)
        : CastFilter(physx::PxQueryHitType::eTOUCH, layerMask, triggerInteraction), m_Collector(collector)
    {
    }
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit& hit) override
    {
        if (hit.shape != nullptr)
            m_Collector.Add(static_cast<Collider*>(hit.shape->userData));
        return physx::PxQueryHitType::eNONE;
    }

private:
    OverlapCollector& m_Collector;
};

// A shape to test exactly, with its world pose and padded world box. CollectBroadphaseTerrain
// files only the actor and shape, so FillCandidateBounds has to supply the rest before any box
// test.
struct Candidate
{
    const physx::PxRigidActor* actor;
    const physx::PxShape* shape;
    physx::PxTransform pose;
    Vector3f centre;
    Vector3f extents;
};

// Files each shape that passes the cast rules as a candidate (height fields
// apart), never letting the kit record a hit.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(uint32_t layerMask, int32_t triggerInteraction, dynamic_array<Candidate>& candidates, int32_t maxCandidates,
                             dynamic_array<Candidate>& terrain)
        : CastFilter(physx::PxQueryHitType::eTOUCH, layerMask, triggerInteraction), m_Candidates(candidates), m_Terrain(terrain), m_Max(size_t(maxCandidates))
    {
    }
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& data, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxHitFlags& flags) override
    {
        if (CastFilter::preFilter(data, shape, actor, flags) == physx::PxQueryHitType::eNONE)
            return physx::PxQueryHitType::eNONE;
        dynamic_array<Candidate>& list = shape->getGeometryType() == physx::PxGeometryType::eHEIGHTFIELD ? m_Terrain : m_Candidates;
        // Each list has its own limit, so a crowd of ordinary shapes cannot keep height fields
        // from being collected. Shapes past the limit are dropped silently.
        if (list.size() < m_Max)
            list.push_back(Candidate{actor, shape, {}, {}, {}});
        return physx::PxQueryHitType::eNONE;
    }

private:
    dynamic_array<Candidate>& m_Candidates;
    dynamic_array<Candidate>& m_Terrain;
    size_t m_Max;
};

// Boxes are axis-aligned, given as centre and half size. They touch when, on each axis, the
// centres are no further apart than the two half sizes added: with half sizes 1 and 2 on x, a
// centre distance of 3 still counts.
bool BoxesTouch(const Vector3f& c0, const Vector3f& e0, const Vector3f& c1, const Vector3f& e1)
{
    return std::fabs(c0.x - c1.x) <= e0.x + e1.x && std::fabs(c0.y - c1.y) <= e0.y + e1.y && std::fabs(c0.z - c1.z) <= e0.z + e1.z;
}

struct SegmentLane
{
    Vector3f start, end, centre, extents, direction;
    float length;
    float radius;
};

// Unpacks one segment from the batch's per-axis arrays and derives its box. Start (0,0,0), end
// (4,0,0) and radius 0.5 give length 4, direction (1,0,0), centre (2,0,0) and extents
// (2.5,0.5,0.5).
SegmentLane LaneOf(const RaycastSegmentBatch& batch, int lane)
{
    SegmentLane s;
    s.start = Vector3f(batch.startX[lane], batch.startY[lane], batch.startZ[lane]);
    s.end = Vector3f(batch.endX[lane], batch.endY[lane], batch.endZ[lane]);
    s.radius = batch.radius[lane];
    const Vector3f delta = s.end - s.start;
    s.length = Magnitude(delta);
    // A zero-length segment gets a zero direction, which avoids dividing by zero.
    s.direction = s.length > 0.0f ? delta / s.length : Vector3f(0.0f, 0.0f, 0.0f);
    s.centre = (s.start + s.end) * 0.5f;
    s.extents = Vector3f(std::fabs(delta.x), std::fabs(delta.y), std::fabs(delta.z)) * 0.5f + Vector3f(s.radius, s.radius, s.radius);
    return s;
}

void FillCandidateBounds(Candidate& candidate)
{
    candidate.pose = physx::PxShapeGlobalPose(*candidate.shape, *candidate.actor);
    const physx::PxBounds3 bounds = physx::PxGeometryQuery::getWorldBounds(*candidate.shape, candidate.pose);
    const Vector3f minimum = FromKit(bounds.minimum), maximum = FromKit(bounds.maximum);
    candidate.centre = (minimum + maximum) * 0.5f;
    // The padding gives flat shapes some thickness and absorbs rounding. A floor from (0,0,0) to
    // (2,0,2) has centre (1,0,1), and its y extent is the epsilon where it would otherwise be
    // zero.
    candidate.extents = (maximum - minimum) * 0.5f + Vector3f(kQueryBoundsEpsilon, kQueryBoundsEpsilon, kQueryBoundsEpsilon);
}

// A collider without a rigidbody reports its own ID in place of a body's.
InstanceID BodyInstanceIDOf(const Collider& collider)
{
    if (const Rigidbody* body = collider.GetAttachedRigidbody())
        return body->m_InstanceID;
    return collider.GetInstanceID();
}
} // namespace

CastFilter::CastFilter(physx::PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerInteraction, const physx::PxRigidActor* ignoredActor)
    : m_IgnoredActor(ignoredActor), m_HitType(hitType), m_LayerMask(layerMask)
{
    // Resolved once per filter, so a single query treats all triggers alike. Apart from the global
    // setting, only kQueryTriggerCollide lets triggers be hit; other values leave them out.
    m_HitTriggers = triggerInteraction == kQueryTriggerUseGlobal ? QueriesHitTriggers() : triggerInteraction == kQueryTriggerCollide;
}

// Runs before the exact shape test, and the first rule that fails drops the shape. Survivors get
// the hit type chosen at construction, so the same rules serve queries that stop at a shape and
// queries that pass through it.
physx::PxQueryHitType::Enum CastFilter::preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                                  physx::PxHitFlags&)
{
    if (actor == m_IgnoredActor)
        return physx::PxQueryHitType::eNONE;
    if ((shape->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return physx::PxQueryHitType::eNONE;
    // The type check must come before the cast, because userData is read as a Rigidbody only for
    // dynamic actors.
    if (actor->getType() == physx::PxActorType::eRIGID_DYNAMIC && actor->userData != nullptr &&
        !static_cast<const Rigidbody*>(actor->userData)->m_HitByQueries)
        return physx::PxQueryHitType::eNONE;
    if (PhysicsManager* manager = GetPhysicsManager())
        if (manager->AreCollidersIgnored(filterData, shape->getQueryFilterData()))
            return physx::PxQueryHitType::eNONE;
    // The low five bits of word0 hold the layer; layer 8, for instance, needs the mask bit worth
    // 256. Masking with 31 also keeps the shift below the width of the mask, past which it would
    // be undefined.
    const uint32_t layer = shape->getQueryFilterData().word0 & 31u;
    return (m_LayerMask & (1u << layer)) != 0 ? m_HitType : physx::PxQueryHitType::eNONE;
}

// Drops hits at distance zero, which the kit reports when a ray starts inside a solid shape. The
// cast holds only for hits that carry a distance. Overlap hits have none, so an overlap query that
// asks for post-filtering must override this, as PostFilteredUserCollector does.
physx::PxQueryHitType::Enum CastFilter::postFilter(const physx::PxFilterData&, const physx::PxQueryHit& hit)
{
    const float distance = static_cast<const physx::PxRaycastHit&>(hit).distance;
    return distance > 0.0f ? m_HitType : physx::PxQueryHitType::eNONE;
}

bool RaycastClosest(const Ray& ray, RaycastHit* out, int32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    physx::PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    // With blocking hits the kit keeps only the nearest accepted one, so the block left in the
    // buffer is the closest hit.
    CastFilter filter(physx::PxQueryHitType::eBLOCK, uint32_t(layerMask), triggerInteraction);
    physx::PxRaycastBuffer buffer;
    scene->raycast(ToKit(ray.origin), ToKit(ray.direction), KitDistance(maxDistance), buffer, RayHitFlags(),
                   physx::PxQueryFilterData(physx::PxFilterData(), kRayQueryFlags), &filter);
    if (!buffer.hasBlock)
        return false;
    // Callers that need only the yes or no may pass null.
    if (out != nullptr)
        ConvertHit(buffer.block, *out);
    return true;
}

bool RaycastAny(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    physx::PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    CastFilter filter(physx::PxQueryHitType::eBLOCK, uint32_t(layerMask), triggerInteraction);
    physx::PxRaycastBuffer buffer;
    // eANY_HIT ends the search at the first accepted shape, which need not be the nearest. No hit
    // details are requested, since only the yes or no is returned.
    scene->raycast(ToKit(ray.origin), ToKit(ray.direction), KitDistance(maxDistance), buffer, 0,
                   physx::PxQueryFilterData(physx::PxFilterData(), kRayQueryFlags | physx::PxQueryFlag::eANY_HIT), &filter);
    return buffer.hasBlock;
}

// The result refers to an array that the next call clears and refills, so hits must be copied to
// be kept. A missing scene, a missing manager or a call from the wrong thread gives an empty
// array, which looks the same as a ray that hit nothing.
const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    static dynamic_array<RaycastHit> s_Empty(kMemPhysics);
    PhysicsManager* manager = GetPhysicsManager();
    physx::PxScene* scene = GetPhysicsScene();
    if (manager == nullptr || scene == nullptr)
        return s_Empty;
    // The manager's buffers are shared: one call at a time, on the main thread.
    if (!Thread::CurrentThreadIsMainThread())
    {
        ErrorString("RaycastAll can only be called from the main thread");
        return s_Empty;
    }
    dynamic_array<RaycastHit>& results = manager->GetRaycastResults();
    results.clear();
    dynamic_array<physx::PxRaycastHit>& touches = manager->GetRaycastTouchBuffer();
    // Touching hits do not stop the ray, so shapes behind the first one are reported too. They
    // arrive in no order of distance; callers that need one must sort.
    CastFilter filter(physx::PxQueryHitType::eTOUCH, uint32_t(layerMask), triggerInteraction);
    RaycastCallback callback(touches.data(), physx::PxU32(touches.size()), results);
    scene->raycast(ToKit(ray.origin), ToKit(ray.direction), KitDistance(maxDistance), callback, RayHitFlags(),
                   physx::PxQueryFilterData(physx::PxFilterData(), kRayQueryFlags), &filter);
    return results;
}

bool OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask, int32_t triggerInteraction,
                OverlapCollector& collector)
{
    physx::PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    PostFilteredUserCollector filter(uint32_t(layerMask), triggerInteraction, collector);
    physx::PxOverlapHit touch;
    // One slot is enough, since the filter turns each hit away after handing its collider to the
    // collector.
    physx::PxOverlapBuffer buffer(&touch, 1);
    const physx::PxTransform pose(ToKit(center), physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w));
    return scene->overlap(physx::PxBoxGeometry(ToKit(halfExtents)), pose, buffer,
                          physx::PxQueryFilterData(physx::PxFilterData(), physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePOSTFILTER),
                          &filter);
}

bool PhysXRaycast::Raycast(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, RaycastHit& out, float maxDistance)
{
    return RaycastClosest(ray, &out, layerMask, triggerInteraction, maxDistance);
}

void PhysXRaycast::RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance, dynamic_array<RaycastHit>& out)
{
    // Appends copies, so they outlast the shared array and earlier entries in the output stay. The
    // :: is needed because this method's name hides the free function.
    for (const RaycastHit& hit : ::RaycastAll(ray, layerMask, triggerInteraction, maxDistance))
        out.push_back(hit);
}

// Prefers the object that carries the rigidbody, so a hit on a child collider of a compound body
// reports the body's object. The collider's own object is the fallback.
GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit) const
{
    if (hit.collider == nullptr)
        return nullptr;
    if (const Rigidbody* body = hit.collider->GetAttachedRigidbody())
        if (body->m_GameObject != nullptr)
            return body->m_GameObject;
    return hit.collider->GetGameObjectPtr();
}

// Works in two stages: one scene overlap around all valid segments gathers candidates, then each
// segment is tested against those alone. A segment adds at most one record, its nearest hit, and a
// miss adds none, so callers must match records to segments through the index and not by position.
void PhysXRaycast::BatchRaycast(const RaycastSegmentBatch* batches, int32_t batchCount, int32_t validCount, dynamic_array<RaycastSegmentHit>& hits,
                                uint32_t layerMask, bool includeDynamic, int32_t maxCandidates, int32_t triggerInteraction,
                                bool acceptInitialOverlap) const
{
    physx::PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || batches == nullptr || batchCount <= 0 || maxCandidates <= 0)
        return;
    // Bounds of every valid segment, widened by the largest radius.
    Vector3f minimum(FLT_MAX, FLT_MAX, FLT_MAX), maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    float largestRadius = 0.0f;
    for (int32_t b = 0; b < batchCount; ++b)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // Lanes with an index at or past validCount are ignored, so a batch need not be full:
            // when validCount is 6, a lane with index 6 is skipped. Each later pass repeats this
            // check.
            if (batches[b].index[lane] >= validCount)
                continue;
            const SegmentLane s = LaneOf(batches[b], lane);
            minimum = Vector3f(std::min({minimum.x, s.start.x, s.end.x}), std::min({minimum.y, s.start.y, s.end.y}), std::min({minimum.z, s.start.z, s.end.z}));
            maximum = Vector3f(std::max({maximum.x, s.start.x, s.end.x}), std::max({maximum.y, s.start.y, s.end.y}), std::max({maximum.z, s.start.z, s.end.z}));
            largestRadius = std::max(largestRadius, s.radius);
        }
    }
    // If no lane was valid, the bounds still hold their inverted starting values and there is
    // nothing to search.
    if (!(minimum.x <= maximum.x && minimum.y <= maximum.y && minimum.z <= maximum.z))
        return;
    const float widen = largestRadius + kQueryBoundsEpsilon;
    minimum -= Vector3f(widen, widen, widen);
    maximum += Vector3f(widen, widen, widen);

    // Scratch of this call only: particle jobs run this on several threads.
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    dynamic_array<Candidate> terrain(kMemTempAlloc);
    CollectBroadphaseTerrain collect(layerMask, triggerInteraction, candidates, maxCandidates, terrain);
    // Has no room for touches; the shapes come back through the filter's two lists.
    physx::PxOverlapBuffer none;
    const physx::PxQueryFlags flags = physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::ePREFILTER | (includeDynamic ? physx::PxU32(physx::PxQueryFlag::eDYNAMIC) : 0u);
    const Vector3f centre = (minimum + maximum) * 0.5f, half = (maximum - minimum) * 0.5f;
    scene->overlap(physx::PxBoxGeometry(ToKit(half)), physx::PxTransform(ToKit(centre)), none, physx::PxQueryFilterData(physx::PxFilterData(), flags),
                   &collect);
    // Height fields go to the end, in reverse, over other shapes when full.
    const size_t others = candidates.size();
    const size_t total = others + terrain.size();
    // With 3 other shapes, 2 height fields and a limit of 4, kept is 4. The first height field
    // lands in slot 3 and the second in slot 2, replacing the third other shape.
    const size_t kept = std::min(total, size_t(maxCandidates));
    candidates.resize_initialized(kept);
    for (size_t i = 0; i < terrain.size() && i < kept; ++i)
        candidates[kept - 1 - i] = terrain[i];
    const int32_t count = int32_t(kept);
    if (count == 0)
        return;
    // Done after the merge, so no bounds are computed for shapes that were pushed out.
    for (int32_t i = 0; i < count; ++i)
        FillCandidateBounds(candidates[size_t(i)]);

    const physx::PxHitFlags hitFlags =
        physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eMTD | (acceptInitialOverlap ? 0u : physx::PxU32(physx::PxHitFlag::eDISTANCE));
    // At -1 a hit at distance zero passes, which accepts segments that start inside a shape; at 0
    // the hit must lie strictly ahead of the start.
    const float minimumDistance = acceptInitialOverlap ? -1.0f : 0.0f;
    for (int32_t b = 0; b < batchCount; ++b)
    {
        const RaycastSegmentBatch& batch = batches[b];
        SegmentLane lanes[4];
        bool touchesAny = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            // Unpacked for all four lanes even once a touch is known, because the exact pass below
            // reads this array again.
            lanes[lane] = LaneOf(batch, lane);
            if (batch.index[lane] >= validCount)
                continue;
            for (int32_t i = 0; i < count && !touchesAny; ++i)
                touchesAny = BoxesTouch(lanes[lane].centre, lanes[lane].extents, candidates[size_t(i)].centre, candidates[size_t(i)].extents);
        }
        if (!touchesAny)
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (batch.index[lane] >= validCount)
                continue;
            const SegmentLane& s = lanes[lane];
            bool found = false;
            float bestSquared = FLT_MAX;
            physx::PxRaycastHit best;
            for (int32_t i = 0; i < count; ++i)
            {
                const Candidate& candidate = candidates[size_t(i)];
                if (!BoxesTouch(s.centre, s.extents, candidate.centre, candidate.extents))
                    continue;
                physx::PxRaycastHit hit;
                if (physx::PxGeometryQuery::raycast(ToKit(s.start), ToKit(s.direction), *candidate.shape, candidate.pose, s.length, hitFlags, 1, &hit) == 0)
                    continue;
                // A shape without userData cannot be traced to a collider, and the pointer is
                // dereferenced once the best hit is chosen.
                if (!(hit.distance > minimumDistance) || candidate.shape->userData == nullptr)
                    continue;
                const float squared = SqrMagnitude(FromKit(hit.position) - s.start);
                // On a tie the earlier candidate wins, so the order of the merged list can decide
                // which collider is reported.
                if (squared >= bestSquared)
                    continue;
                bestSquared = squared;
                best = hit;
                found = true;
            }
            if (!found)
                continue;
            const Collider& collider = *static_cast<const Collider*>(best.shape->userData);
            Vector3f normal = FromKit(best.normal);
            // A hit at distance zero has no dependable surface normal, so the direction from the
            // hit point back to the start is used. When the two nearly coincide that direction
            // cannot be normalised, and straight up is taken.
            if (!(best.distance > 0.0f))
            {
                const Vector3f away = s.start - FromKit(best.position);
                const float length = Magnitude(away);
                normal = length < 1e-5f ? Vector3f(0.0f, 1.0f, 0.0f) : away / length;
            }
            RaycastSegmentHit record;
            record.index = batch.index[lane];
            record.start = s.start;
            record.direction = s.direction;
            record.normal = normal;
            // Moves the point off the surface by the radius, so it marks the centre of a sphere
            // resting there. A hit at the origin with an upward normal and radius 0.5 gives a y
            // just above 0.5.
            record.point = FromKit(best.position) + normal * (s.radius + 1e-6f);
            record.colliderInstanceID = collider.GetInstanceID();
            record.bodyInstanceID = BodyInstanceIDOf(collider);
            hits.push_back(record);
        }
    }
}

// Tests segments against a given list of colliders and records only whether each one hits
// something. No layer or trigger rules apply and every lane is used. Results are written only for
// batches that reach the exact test; batches rejected earlier keep the values they came with.
void PhysXRaycast::BatchRaycastColliders(RaycastSegmentColliderBatch* batches, int32_t batchCount, Collider* const* colliders, int32_t colliderCount) const
{
    if (batches == nullptr || batchCount <= 0 || colliders == nullptr || colliderCount <= 0)
        return;
    Vector3f minimum(FLT_MAX, FLT_MAX, FLT_MAX), maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int32_t b = 0; b < batchCount; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            const SegmentLane s = LaneOf(batches[b], lane);
            minimum = Vector3f(std::min({minimum.x, s.start.x, s.end.x}), std::min({minimum.y, s.start.y, s.end.y}), std::min({minimum.z, s.start.z, s.end.z}));
            maximum = Vector3f(std::max({maximum.x, s.start.x, s.end.x}), std::max({maximum.y, s.start.y, s.end.y}), std::max({maximum.z, s.start.z, s.end.z}));
        }
    // The radius is left out of this box, since the exact test casts a thin line.
    const Vector3f batchCentre = (minimum + maximum) * 0.5f, batchExtents = (maximum - minimum) * 0.5f;
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    candidates.reserve(size_t(colliderCount));
    for (int32_t i = 0; i < colliderCount; ++i)
    {
        const Collider* collider = colliders[i];
        // A shape that is not attached to an actor has no world pose to test against.
        if (collider == nullptr || collider->GetShape() == nullptr || collider->GetShape()->getActor() == nullptr)
            continue;
        const GameObject* gameObject = collider->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            continue;
        Candidate candidate{collider->GetShape()->getActor(), collider->GetShape(), {}, {}, {}};
        FillCandidateBounds(candidate);
        // Colliders away from the whole group are dropped once here, which spares every batch from
        // checking them again.
        if (BoxesTouch(candidate.centre, candidate.extents, batchCentre, batchExtents))
            candidates.push_back(candidate);
    }
    if (candidates.empty())
        return;
    for (int32_t b = 0; b < batchCount; ++b)
    {
        RaycastSegmentColliderBatch& batch = batches[b];
        SegmentLane lanes[4];
        bool touchesAny = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            lanes[lane] = LaneOf(batch, lane);
            for (const Candidate& candidate : candidates)
                touchesAny = touchesAny || BoxesTouch(lanes[lane].centre, lanes[lane].extents, candidate.centre, candidate.extents);
        }
        if (!touchesAny)
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            int32_t inside = 0;
            for (const Candidate& candidate : candidates)
            {
                physx::PxRaycastHit hit;
                // No hit details are requested because only the count matters, and the first
                // collider struck settles the lane.
                if (physx::PxGeometryQuery::raycast(ToKit(lanes[lane].start), ToKit(lanes[lane].direction), *candidate.shape, candidate.pose,
                                                    lanes[lane].length, 0, 1, &hit) != 0)
                {
                    inside = 1;
                    break;
                }
            }
            batch.result[lane] = inside;
        }
    }
}

void CreatePhysicsRaycast()
{
    // A repeated call keeps the existing object, so nothing is leaked or registered twice.
    if (s_Raycast != nullptr)
        return;
    s_Raycast = NORVA_NEW(PhysXRaycast, kMemPhysics)();
    SetIRaycast(s_Raycast);
}

void DestroyPhysicsRaycast()
{
    if (s_Raycast == nullptr)
        return;
    // Clears the registration only while it still points here, so a replacement registered by
    // other code survives. This has to come before the delete, or the engine would keep a dangling
    // pointer.
    if (GetIRaycast() == s_Raycast)
        SetIRaycast(nullptr);
    NORVA_DELETE(s_Raycast, kMemPhysics);
    // Resetting the pointer lets CreatePhysicsRaycast build a new object later and makes a second
    // destroy do nothing.
    s_Raycast = nullptr;
}
