/*
 * Tests moving particles against a short list of 3D and 2D colliders and acts on which ones are
 * inside, outside, entering or leaving. ResolveColliders must run first, because Update reads the
 * collider lists it leaves in the module. Update packs each particle's path over the step into
 * groups of four, lets the 3D and then the 2D queries mark a shared result bit, and turns those
 * bits into event lists and kills. Entering and leaving are found by comparing the new result with
 * the bit kept per particle from an earlier update.
 */
#include "Runtime/particles/modules/TriggerModule.h"

#include <algorithm>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/physics/Collider.h"

namespace TriggerModuleSteps
{
// Indices into the particles' triggerEvents lists, which hold particle indices.
enum TriggerList
{
    kListInside = 0,
    kListOutside = 1,
    kListEnter = 2,
    kListExit = 3,
};

// The particle stays in the arrays, so indices already put in the event lists remain valid for the
// rest of Update.
void Kill(ParticleSystemParticles& particles, size_t i)
{
    // Exactly the end of life: removed after the next step's integration.
    particles.agePercent[i] = 100.0f;
}
} // namespace TriggerModuleSteps
using namespace TriggerModuleSteps;

void TriggerModule::ResolveColliders(const ParticleCollisionQueries& queries)
{
    resolved3DCount = 0;
    resolved2D.clear();
    int32_t ids[kMaxShapes];
    for (int s = 0; s < kMaxShapes; ++s)
    {
        ids[s] = collisionShapes[s].GetInstanceID();
        Object* object = ids[s] != 0 ? FindObjectByInstanceID(ids[s]) : nullptr;
        Norva::Component* component = object != nullptr && object->Is<Norva::Component>() ? static_cast<Norva::Component*>(object) : nullptr;
        GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        // The lookup goes through the GameObject, so a reference to another of its components
        // still finds the collider. The list has no gaps: if only shapes 0 and 3 resolve, they
        // fill entries 0 and 1.
        if (Collider* collider = gameObject != nullptr ? gameObject->QueryComponent<Collider>() : nullptr)
            resolved3D[resolved3DCount++] = collider;
    }
    if (queries.physics2D != nullptr)
        queries.physics2D->GetColliders(ids, kMaxShapes, resolved2D);
}

bool TriggerModule::TracksInside() const
{
    // Inside and outside actions need only the current test, and so does killing on entry, since
    // whatever has just entered is inside now.
    return enter == kTriggerCallback || exit == kTriggerKill || exit == kTriggerCallback;
}

void TriggerModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                           float dt, const ParticleCollisionQueries& queries) const
{
    // Cleared before the early returns so that no indices from an earlier update linger. The enter
    // and exit lists are only appended to here.
    particles.triggerEvents[kListInside].clear();
    particles.triggerEvents[kListOutside].clear();
    const size_t count = particles.GetParticleCount();
    // Also keeps the unsigned count - first below from wrapping.
    if (count <= first)
        return;
    if (inside == kTriggerIgnore && outside == kTriggerIgnore && enter == kTriggerIgnore && exit == kTriggerIgnore)
        return;
    const bool tracking = TracksInside();
    particles.SetUsesTriggerFlags(tracking);
    if (tracking && particles.triggerFlags.bitCount < count)
        particles.triggerFlags.Resize(count);

    Collider* const* colliders3D = resolved3D;
    int32_t count3D = queries.raycast != nullptr ? resolved3DCount : 0;
    const dynamic_array<Collider2D*>& colliders2D = resolved2D;

    if (count3D == 0 && colliders2D.empty())
    {
        // Every collider went: whoever was inside leaves now, once.
        if (particles.triggerFlags.bitCount != 0)
        {
            // Starts at 0 rather than first, so every live particle's bit is handled.
            for (size_t i = 0; i < count; ++i)
            {
                if (!particles.triggerFlags.Get(i))
                    continue;
                if (exit == kTriggerCallback)
                    particles.triggerEvents[kListExit].push_back(int32_t(i));
                else if (exit == kTriggerKill)
                    Kill(particles, i);
                // Clearing the bit is what keeps the exit from firing again on the next update.
                particles.triggerFlags.Set(i, false);
            }
        }
        return;
    }

    const size_t n = count - first;
    // Rounds up: 5 particles take 2 batches, leaving 3 spare lanes.
    const size_t batchCount = (n + 3) / 4;
    dynamic_array<RaycastSegmentColliderBatch> batches(kMemTempJobAlloc);
    // Without room for the batches this step tests no particle.
    if (!batches.resize_uninitialized(batchCount))
        return;
    const bool local = settings.moveWithTransform != kParticleSpaceWorld;
    for (size_t k = 0; k < batchCount * 4; ++k)
    {
        RaycastSegmentColliderBatch& b = batches[k / 4];
        const size_t lane = k % 4;
        // The batch memory is uninitialized, and with no 3D colliders no raycast runs, so the
        // result must start at zero.
        b.result[lane] = 0;
        if (k >= n)
        {
            // Spare lanes copy lane 0 with the index count.
            b.index[lane] = int32_t(count);
            // At most three lanes are spare, so lane 0 of the last batch always holds a real
            // particle.
            b.startX[lane] = b.startX[0], b.startY[lane] = b.startY[0], b.startZ[lane] = b.startZ[0];
            b.endX[lane] = b.endX[0], b.endY[lane] = b.endY[0], b.endZ[lane] = b.endZ[0];
            b.radius[lane] = b.radius[0];
            continue;
        }
        const size_t i = first + k;
        Vector3f end(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
        const Vector3f v(particles.velocity[0][i] + particles.animatedVelocity[0][i], particles.velocity[1][i] + particles.animatedVelocity[1][i],
                         particles.velocity[2][i] + particles.animatedVelocity[2][i]);
        // Positions are already integrated, so the start is found by stepping back: at x = 5 with
        // speed 10 and dt 0.1, the path runs from 4 to 5.
        Vector3f start = end - v * dt;
        if (local)
        {
            start = state.localToWorld.MultiplyPoint3(start);
            end = state.localToWorld.MultiplyPoint3(end);
        }
        float size = particles.size[0][i];
        if (particles.uses3DSize)
            size = std::max(size, std::max(particles.size[1][i], particles.size[2][i]));
        b.index[lane] = int32_t(i);
        b.startX[lane] = start.x, b.startY[lane] = start.y, b.startZ[lane] = start.z;
        b.endX[lane] = end.x, b.endY[lane] = end.y, b.endZ[lane] = end.z;
        // Size is a diameter: size 2 with radiusScale 1 gives radius 1.
        b.radius[lane] = size * radiusScale * 0.5f;
    }
    if (count3D > 0)
        queries.raycast->BatchRaycastColliders(batches.data(), int32_t(batchCount), colliders3D, count3D);
    dynamic_array<ParticleTriggerBlock2D> blocks(kMemTempJobAlloc);
    // Without room for the blocks the 2D colliders are not tested this step.
    if (!colliders2D.empty() && blocks.resize_uninitialized(batchCount))
    {
        // The 2D test takes only x and y of the same paths; z is dropped.
        for (size_t b = 0; b < batchCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
            {
                blocks[b].firstX[lane] = batches[b].startX[lane];
                blocks[b].firstY[lane] = batches[b].startY[lane];
                blocks[b].secondX[lane] = batches[b].endX[lane];
                blocks[b].secondY[lane] = batches[b].endY[lane];
                blocks[b].radius[lane] = batches[b].radius[lane];
                blocks[b].inside[lane] = 0;
            }
        queries.physics2D->ParticleTriggerTest(blocks.data(), int32_t(batchCount), colliders2D.data(), int32_t(colliders2D.size()));
        // Merged with OR, so a particle inside either a 3D or a 2D collider counts as inside.
        for (size_t b = 0; b < batchCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (blocks[b].inside[lane] != 0)
                    batches[b].result[lane] |= 1;
    }
    // Valid only for i in [first, count). With first = 10, particle 15 is k = 5: batch 1, lane 1.
    auto isInside = [&](size_t i) { return (batches[(i - first) / 4].result[(i - first) % 4] & 1) != 0; };
    // A reference, not a copy: the enter and exit loops must finish before the flags are
    // overwritten below.
    const ParticleBitArray& was = particles.triggerFlags;
    for (size_t i = first; i < count; ++i)
        if (inside == kTriggerCallback && isInside(i))
            particles.triggerEvents[kListInside].push_back(int32_t(i));
    for (size_t i = first; i < count; ++i)
        if (outside == kTriggerCallback && !isInside(i))
            particles.triggerEvents[kListOutside].push_back(int32_t(i));
    for (size_t i = first; i < count; ++i)
        if (enter == kTriggerCallback && isInside(i) && !was.Get(i))
            particles.triggerEvents[kListEnter].push_back(int32_t(i));
    for (size_t i = first; i < count; ++i)
        if (exit == kTriggerCallback && !isInside(i) && was.Get(i))
            particles.triggerEvents[kListExit].push_back(int32_t(i));
    for (size_t i = first; i < count; ++i)
        if (exit == kTriggerKill && !isInside(i) && was.Get(i))
            Kill(particles, i);
    if (tracking)
        for (size_t i = first; i < count; ++i)
            particles.triggerFlags.Set(i, isInside(i));
    for (size_t i = first; i < count; ++i)
    {
        const bool in = isInside(i);
        // Kill on entry acts like kill inside. This runs after the lists are filled, so a particle
        // can be both reported and killed in one update.
        if ((in && (inside == kTriggerKill || enter == kTriggerKill)) || (!in && outside == kTriggerKill))
            Kill(particles, i);
    }
}
