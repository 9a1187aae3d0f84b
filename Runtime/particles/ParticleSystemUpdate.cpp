// One system's update within the frame: the main-thread preparation, the
// job's step loop with its module order, integration and kill scan, and the
// main-thread end with the collision and trigger messages.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/ParticleVector4.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/physics2d/Rigidbody2D.h"

namespace ParticleUpdateSteps
{
// Ages are percentages of the lifetime. Integration caps them at this value and the kill scan
// takes ages above 100, so the cap has to lie above 100 for a capped particle to be found dead.
float DeadAge()
{
    return ParticleAgePastEnd();
}

// The component of the type on the game object or, failing that, on the
// nearest ancestor that has one.
template<class T>
T* FindComponentInSelfOrParents(GameObject& gameObject)
{
    // The walk starts at the object's own transform, so a component on the object itself wins over
    // one on an ancestor.
    for (Transform* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (T* component = owner->QueryComponent<T>())
            return component;
    }
    return nullptr;
}

// Creates optional float arrays of the present group: count entries of
// value, the capacity of the always-present arrays. All or none: an array
// that cannot have its room frees the others, and the caller leaves the
// group's flag clear, so no flagged array is shorter than the particles.
bool CreateArrays(ParticleSystemParticles& particles, std::initializer_list<ParticleSystemParticles::FloatArray*> arrays, float value)
{
    const size_t room = std::max(particles.GetCapacity(), particles.GetParticleCount());
    // All the room is reserved before any array is resized, so a failure halfway leaves none of
    // them filled.
    for (ParticleSystemParticles::FloatArray* array : arrays)
        if (!array->try_reserve(room))
        {
            // Frees the whole list, not just the arrays reserved so far. Callers therefore pass
            // arrays of a group whose flag is still clear, since data in them would be lost.
            for (ParticleSystemParticles::FloatArray* created : arrays)
                created->clear_and_free();
            return false;
        }
    for (ParticleSystemParticles::FloatArray* array : arrays)
        array->resize_filled(particles.GetParticleCount(), value);
    return true;
}
} // namespace ParticleUpdateSteps
using namespace ParticleUpdateSteps;

// Picks the step length for a stretch of dt seconds. A fixed step ignores dt; otherwise dt is cut
// into equal parts no longer than the maximum. With dt 0.05 and a maximum of 0.03, ceil(1.67) is 2
// and the step is 0.025. A maximum of zero or less leaves dt whole.
float ParticleSystem::CalculateSubStep(bool fixedStep, float dt)
{
    const ParticleTimeValues time = GetParticleTimeValues();
    if (fixedStep)
        return time.fixedStep;
    if (dt > time.maximumParticleStep && time.maximumParticleStep > 0.0f)
        return dt / std::ceil(dt / time.maximumParticleStep);
    return dt;
}

// Runs the three phases back to back on the calling thread. They belong together: PreUpdate
// acquires the shape's mesh data and EndUpdate releases it.
void ParticleSystem::UpdateImmediate(uint32_t flags, int32_t raycastBudget, float dt)
{
    PreUpdate(flags, dt);
    Update(flags, raycastBudget, dt);
    EndUpdate();
}

void ParticleSystem::PreUpdate(uint32_t, float dt)
{
    ParticleSystemState& state = *m_State;
    // Has to be read before the matrices are refreshed: Update derives the emitter's velocity from
    // the distance between this position and the new one.
    state.previousEmitterPosition = state.localToWorld.GetPosition();
    RefreshSpaceMatrices();
    UpdateRigidbodyTracking();
    state.emitRequestCount = 0;
    state.emitRequestCapacity = 0;
    PrepareMotionModules(dt);
    // The mesh shapes' data is held for the update's emission, on workers too.
    m_ShapeModule.AcquireMeshData(this);
    // The renderer's settings for the job, which looks up no components.
    const ParticleRendererUpdateSettings& renderer = RendererSettingsForUpdate();
    // The first argument is true only when a renderer is present and draws meshes.
    if (m_LightsModule->enabled)
        m_LightsModule->PrepareUpdate(renderer.present && renderer.renderMode == kParticleRenderMesh, GetInstanceID());
}

void ParticleSystem::Update(uint32_t flags, int32_t raycastBudget, float dt)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemSettings& settings = *m_Settings;
    // Rounds the ray budget up to a multiple of four: 5 becomes 8, 8 stays 8 and 0 stays 0.
    state.workWords[0] = uint64_t(int64_t((raycastBudget + 3) / 4 * 4));
    // The position saved by PreUpdate means nothing before the first update. Taking the current
    // one gives a zero displacement instead of a jump from wherever the matrix stood before. The
    // start delay is drawn only if no time has been simulated or culled yet.
    if (state.firstUpdate)
    {
        state.previousEmitterPosition = state.localToWorld.GetPosition();
        if (state.time == 0.0f && state.cullTime == 0.0)
            state.delayRemaining = DrawStartDelay();
        state.firstUpdate = false;
    }
    // A tiny dt would blow up the divisions below, so the emitter then keeps its last velocity, as
    // it does while the system is not playing.
    if (dt > 0.0001f && state.playState == kParticlePlaying)
    {
        if (settings.moveWithTransform == kParticleSpaceWorld)
        {
            const Vector3f p = state.localToWorld.GetPosition();
            // The terms rearrange to the emitter's own displacement minus the body's, divided by
            // dt, plus the body's velocity. On one axis, with the body going from 1 to 3 at
            // velocity 4, the emitter from 2 to 4.5 and dt 0.5: ((1 - 2) - (3 - 4.5)) / 0.5 + 4 =
            // 5.
            if (state.rigidbodyTracking)
                state.emitterVelocity = ((state.rigidbodyPreviousPosition - state.previousEmitterPosition) - (state.rigidbodyPosition - p)) / dt +
                                        state.rigidbodyVelocity;
            else
                state.emitterVelocity = (p - state.previousEmitterPosition) / dt;
        }
        else
        {
            state.emitterVelocity = Vector3f(0, 0, 0);
        }
    }
    m_Particles->collisionEvents.clear();
    // Must come before the steps, whose modules write to the optional arrays that the flags
    // announce.
    EnsureArrays();
    const float e = ClampModuleValue(settings.simulationSpeed, 0.0f, 100.0f) * dt;
    const float h = CalculateSubStep((flags & kParticleUpdateFixedStep) != 0, e);
    // Written as a negation so that a NaN step also leaves here. With a simulation speed of zero
    // and no fixed step, h is zero and the particles and bounds stay as they are.
    if (!(h >= 0.00001f))
        return;
    if (state.playState == kParticlePlaying)
    {
        // Time is banked, not spent at once: what is left below one step stays here for the next
        // update.
        state.accumulatedDt += e;
        // Emission over distance happens once per update, for the whole scaled time and ahead of
        // the steps, because the emitter's velocity is one value for the update.
        if (!state.stopEmitting && m_EmissionModule.enabled && m_EmissionModule.rateOverDistance.scalar > 0.0f)
        {
            // The system time the steps will lead up to. With a length of 5, a time of 4.9 and 0.3
            // banked, 5.2 wraps to 0.2 when looping and is held at 5 otherwise.
            float t = state.accumulatedDt + state.time;
            t = settings.looping ? std::fmod(t, settings.lengthInSec) : std::min(t, settings.lengthInSec);
            const uint64_t n = m_EmissionModule.EmitOverDistance(state.emissionState, state.emitterVelocity, state.time, e, settings.lengthInSec);
            EmitParticles(n, n, t, e, 0.0f);
        }
        UpdateSteps(flags, h);
        // The steps have queued their emissions and added up the time since each, so the flush has
        // to follow the last step.
        if (flags & kParticleUpdateDeferredEmission)
            FlushPendingEmissions();
    }
    UpdateBounds();
}

// Spends the banked time in steps of at least subStep's worth of progress where it can, taking
// longer steps when far behind. Each step advances the clock, then the existing particles, then
// emits, so new particles are not moved by the step that emits them through UpdateParticles.
void ParticleSystem::UpdateSteps(uint32_t flags, float subStep)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemSettings& settings = *m_Settings;
    if (state.accumulatedDt < subStep)
        return;
    const bool deferred = (flags & kParticleUpdateDeferredEmission) != 0;
    // Read before the loop, since the loop itself moves the time off zero; it decides for the
    // whole update whether a start delay counts down.
    const bool delayAtEntry = state.time == 0.0f;
    const float kCatchUpStep = 0.2f;
    // Long catch-ups run one-second steps: an hour of simulated time fits,
    // while a time too large for its float to shrink by a step ends here.
    constexpr int32_t kMaxStepsPerUpdate = 10000;
    int32_t steps = 0;
    float s = subStep;
    do
    {
        if (++steps > kMaxStepsPerUpdate)
        {
            // A job logs nothing: the end of the update warns for it.
            m_StepCapReached = true;
            // The rest of the banked time is dropped; kept, it would make the next update start
            // from the same backlog.
            state.accumulatedDt = 0.0f;
            break;
        }
        // The step grows with the backlog and an already longer step is kept. With 12 seconds
        // banked, a subStep of 0.02 and a length of 5, the steps are 1 second until 5 seconds are
        // left, then 0.02. A backlog starting between 5 and 10 takes steps of 0.2 instead. Both
        // are limited by the loop length.
        if (state.accumulatedDt > 10.0f)
        {
            if (!(s > 1.0f))
                s = std::min(settings.lengthInSec, 1.0f);
        }
        else if (state.accumulatedDt > 5.0f)
        {
            if (!(s > kCatchUpStep))
                s = std::min(settings.lengthInSec, kCatchUpStep);
        }
        else
        {
            s = subStep;
        }
        // A zero loop length would make a zero step: nothing would advance.
        if (!(s > 0.0f))
            s = subStep;
        const float t0 = state.time;
        // The system's clock stands still for as long as a start delay remains.
        if (state.delayRemaining == 0.0f)
            state.AdvanceTime(settings, s);
        const float t1 = state.time;
        if (t1 >= settings.lengthInSec && !settings.looping)
            Stop(1);
        // In deferred mode the loop moves no particles; queued emissions just gain age. One queued
        // further down in this step starts to gain with the next step.
        if (deferred)
            for (PendingEmission& pending : state.pendingEmissions)
                pending.elapsed += s;
        else
            UpdateParticles(0, nullptr, s);
        if (!state.stopEmitting)
        {
            float e = s;
            // The step that ends the delay emits for its remainder only: with 0.03 left and a step
            // of 0.05 the difference is -0.02, so e becomes 0.02 and the delay is set to zero.
            if (delayAtEntry && state.delayRemaining > 0.0f)
            {
                state.delayRemaining -= e;
                e = state.delayRemaining > 0.0f ? 0.0f : -state.delayRemaining;
                state.delayRemaining = std::max(state.delayRemaining, 0.0f);
            }
            if (e > 0.0f && m_EmissionModule.enabled)
            {
                uint64_t rateCount = 0;
                const uint64_t count = m_EmissionModule.EmitOverTime(state.emissionState, rateCount, t0, t1, settings.lengthInSec);
                // An immediate emission is also told how many steps are still to come after this
                // one: with 0.06 banked and a step of 0.02 that is 2. A queued one needs no such
                // number, as its elapsed time is counted step by step.
                if (deferred)
                    QueuePendingEmission(rateCount, count, t1, e);
                else
                    EmitParticles(rateCount, count, t1, e, std::max(state.accumulatedDt / s - 1.0f, 0.0f));
            }
        }
        state.accumulatedDt -= s;
        // The same test as the loop's own: between steps the bounds are refreshed just for the
        // external forces, and after the last step Update does it anyway.
        if (!deferred && state.accumulatedDt >= s && m_ExternalForcesModule->enabled)
            UpdateBounds();
    } while (state.accumulatedDt >= s);
}

// One step for the particles from index from to the end. The order matters: modules set
// velocities, integration applies them and removes the dead, and the later modules see the
// survivors. A non-null emittedCount is lowered for each particle killed.
void ParticleSystem::UpdateParticles(size_t from, size_t* emittedCount, float dt)
{
    // The modules before integration take one time step per lane of four; here all lanes share the
    // same one.
    const float lanes[4] = {dt, dt, dt, dt};
    UpdateModulesPreIntegration(from, m_Particles->GetParticleCount(), lanes);
    IntegrateParticles(from, dt, emittedCount);
    UpdateModulesPostIntegration(from, dt);
}

void ParticleSystem::UpdateModulesPreIntegration(size_t from, size_t to, const float dt[4])
{
    const bool rotationModules = m_RotationModule->enabled || m_RotationBySpeedModule->enabled;
    // Runs for an empty range too, ahead of the early return; the motion modules are skipped then.
    m_InitialModule->Update(*m_Settings, *m_State, *m_Particles, from, to, dt, rotationModules);
    if (from >= to)
        return;
    UpdateMotionModules(from, to, dt);
}

// Ages, moves, kills and rotates the particles from index from on, in that order. The particle
// count is kept in a local during the kill scan and written back by one Resize at the end.
void ParticleSystem::IntegrateParticles(size_t from, float dt, size_t* emittedCount)
{
    using particles::float4;
    ParticleSystemParticles& p = *m_Particles;
    const float deadAge = DeadAge();
    size_t count = p.GetParticleCount();
    // With this set, dead particles stay in the arrays until their trail has no points left.
    const bool keepTrails = m_TrailModule->enabled && !m_TrailModule->dieWithParticles && p.usesTrails;
    float* age = p.agePercent.data();
    {
        // Four lanes at a time, rounded as the scalar tail: age + (dt 100) / lifetime, capped.
        const float ageStep = dt * 100.0f;
        // Lifetimes are stored inverted, which spares a division: a dt of 0.02 with a lifetime of
        // 5 adds 2 * 0.2 = 0.4 percent.
        const float* inverse = p.invStartLifetime.data();
        const float4 step4(ageStep), dead4(deadAge);
        size_t i = from;
        for (; i + 4 <= count; i += 4)
            particles::Min(dead4, float4::Load(age + i) + step4 * float4::Load(inverse + i)).Store(age + i);
        for (; i < count; ++i)
            age[i] = std::min(age[i] + ageStep * inverse[i], deadAge);
    }
    // A dead particle held for its trail must stop where it died, so both velocities are cleared
    // before the positions are integrated.
    if (keepTrails)
        for (size_t i = from; i < count; ++i)
            if (age[i] > 100.0f)
                for (int a = 0; a < 3; ++a)
                    p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
    const float4 dt4(dt);
    for (int a = 0; a < 3; ++a)
    {
        float* position = p.position[a].data();
        const float* velocity = p.velocity[a].data();
        const float* animated = p.animatedVelocity[a].data();
        size_t i = from;
        for (; i + 4 <= count; i += 4)
            (float4::Load(position + i) + (float4::Load(velocity + i) + float4::Load(animated + i)) * dt4).Store(position + i);
        for (; i < count; ++i)
            position[i] += (velocity[i] + animated[i]) * dt;
    }
    // Kill scan: a group with a dead lane loses its dead lanes from the top
    // down (each kill moves the last particle in) and is tested again.
    // Whole groups without a dead lane are passed over four lanes at a time.
    const float4 hundred(100.0f);
    // Example with six particles, 1 and 3 dead: 5 moves into 3, then 4 moves into 1, and the count
    // is 4. Both came from beyond the group and are untested, so the group is scanned again before
    // moving on.
    for (size_t group = from; group < count;)
    {
        while (group + 4 <= count && !particles::AnyLess(hundred, float4::Load(age + group)))
            group += 4;
        if (group >= count)
            break;
        const size_t end = std::min(group + 4, count);
        bool killed = false;
        for (size_t i = end; i-- > group;)
        {
            // An age of exactly 100 still counts as alive.
            if (i >= count || !(age[i] > 100.0f))
                continue;
            // Particles without a column in the trail history have no trail to wait for and are
            // killed at once.
            if (keepTrails && i < p.trailHistory.count.size() && p.trailHistory.count[i] != 0)
                continue;
            KillParticle(i, count);
            // Fetched again so that no pointer is held across a call that works on the particle
            // arrays.
            age = p.agePercent.data();
            killed = true;
            if (emittedCount != nullptr && *emittedCount > 0)
                --*emittedCount;
        }
        // Advancing depends on kills, not on dead lanes: a group whose dead are all held for their
        // trails is passed, otherwise the scan would stay on it forever.
        if (!killed)
            group += 4;
    }
    p.Resize(count);
    // Runs after the kills, so it turns survivors only. Without 3D rotation just the arrays at
    // index 2 are in use.
    if (p.usesRotationalSpeed)
        for (int a = p.uses3DRotation ? 0 : 2; a < 3; ++a)
            for (size_t i = from; i < count; ++i)
                p.rotation[a][i] += p.rotationalSpeed[a][i] * dt;
}

void ParticleSystem::UpdateModulesPostIntegration(size_t from, float dt)
{
    UpdatePostIntegrationModules(from, dt);
    ParticleSystemParticles& p = *m_Particles;
    if (m_LightsModule->enabled)
        m_LightsModule->Update(*m_Settings, *m_State, p, GetRenderModules());
    // The flag tells the trails that their points are in world space while the particles are
    // simulated in another space.
    if (m_TrailModule->enabled && p.usesTrails)
        m_TrailModule->Update(p, m_State->localToWorld, m_TrailModule->worldSpace && m_Settings->moveWithTransform != kParticleSpaceWorld, from, dt);
    // Once the module is off, leftover histories are emptied, so trails switched on again do not
    // continue from old points.
    if (!m_TrailModule->enabled && p.trailHistory.pointsPerParticle != 0)
    {
        ParticleTrailHistory& h = p.trailHistory;
        std::fill(h.newest.begin(), h.newest.end(), h.pointsPerParticle - 1);
        std::fill(h.oldest.begin(), h.oldest.end(), 0u);
        std::fill(h.count.begin(), h.count.end(), 0u);
    }
}

// Removes a particle by copying the last one over it, so order is not kept. It lowers the caller's
// count alone; the caller has to resize the arrays afterwards.
void ParticleSystem::KillParticle(size_t index, size_t& count)
{
    if (index >= count)
        return;
    // Has to happen before the copy, while the index still refers to the dying particle.
    if (m_SubModule->recordCounts[kSubEmitterDeath] > 0)
        QueueEventSubEmissions(kSubEmitterDeath, index);
    m_Particles->CopyParticle(index, count - 1);
    --count;
}

// Brings the optional arrays in line with the enabled modules. A present flag is raised after its
// arrays exist, so a failed allocation leaves the feature off for now and the next update tries
// again; trails differ, as noted below.
void ParticleSystem::EnsureArrays()
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleRendererUpdateSettings& renderer = RendererSettingsForUpdate();
    if (renderer.present && renderer.renderMode == kParticleRenderMesh)
        p.EnsureAxisOfRotation();
    const bool rotation3D = (m_InitialModule->enabled && m_InitialModule->rotation3D) || (m_ShapeModule.enabled && m_ShapeModule.alignToDirection) ||
                            (m_RotationModule->enabled && m_RotationModule->separateAxes) ||
                            (m_RotationBySpeedModule->enabled && m_RotationBySpeedModule->separateAxes);
    if (rotation3D && !p.uses3DRotation && CreateArrays(p, {&p.rotation[0], &p.rotation[1]}, 0.0f))
    {
        // Existing rotational speeds need their two further axes as well. If those cannot be had,
        // the new rotation arrays are given back, so 3D rotation is present in full or not at all.
        if (!p.usesRotationalSpeed || CreateArrays(p, {&p.rotationalSpeed[0], &p.rotationalSpeed[1]}, 0.0f))
            p.uses3DRotation = true;
        else
            for (int a = 0; a < 2; ++a)
                p.rotation[a].clear_and_free();
    }
    const bool size3D = (m_InitialModule->enabled && m_InitialModule->size3D) || (m_SizeModule->enabled && m_SizeModule->separateAxes) ||
                        (m_SizeBySpeedModule->enabled && m_SizeBySpeedModule->separateAxes);
    if (size3D && !p.uses3DSize && CreateArrays(p, {&p.size[1], &p.size[2]}, 0.0f))
    {
        // Particles alive at the switch keep their uniform look: the new axes start with the size
        // of the first instead of zero.
        for (int a = 1; a < 3; ++a)
            std::copy(p.size[0].begin(), p.size[0].end(), p.size[a].begin());
        p.uses3DSize = true;
    }
    if ((m_RotationModule->enabled || m_RotationBySpeedModule->enabled) && !p.usesRotationalSpeed)
    {
        // Depends on the 3D rotation flag, so this has to come after the rotation block above.
        const bool created = p.uses3DRotation ? CreateArrays(p, {&p.rotationalSpeed[0], &p.rotationalSpeed[1], &p.rotationalSpeed[2]}, 0.0f)
                                              : CreateArrays(p, {&p.rotationalSpeed[2]}, 0.0f);
        p.usesRotationalSpeed = created;
    }
    const MinMaxCurve& inherit = m_InheritVelocityModule->m_Curve;
    if (m_InheritVelocityModule->enabled && m_InheritVelocityModule->m_Mode == 0 &&
        (inherit.minMaxState == kMinMaxCurveCurve || inherit.minMaxState == kMinMaxCurveTwoCurves) && !p.usesEmitterVelocity)
        p.usesEmitterVelocity = CreateArrays(p, {&p.emitterVelocity[0], &p.emitterVelocity[1], &p.emitterVelocity[2]}, 0.0f);
    if (m_TrailModule->enabled)
    {
        // A history that cannot have its room stays smaller: the trail
        // passes read only the particles it has columns for.
        if (!p.usesTrails)
        {
            p.usesTrails = true;
            p.trailHistory.Resize(p.GetCapacity(), -1);
        }
    }
    else
    {
        p.usesTrails = false;
    }
    if (m_LightsModule->enabled && !p.usesLightFlags)
        p.usesLightFlags = p.lightFlags.Resize(std::max(p.GetCapacity(), p.GetParticleCount()));
    // Only the flags are dropped here, and not while the state asks to keep them; the arrays are
    // not freed.
    if (!size3D && !m_State->keep3DSize)
        p.uses3DSize = false;
    if (!rotation3D && !m_State->keep3DRotation)
        p.uses3DRotation = false;
}

void ParticleSystem::UpdateRigidbodyTracking()
{
    ParticleSystemState& state = *m_State;
    // Cleared first, so each early return below leaves tracking off and Update falls back to the
    // emitter's plain displacement.
    state.rigidbodyTracking = false;
    GameObject* gameObject = GetGameObjectPtr();
    IPhysics2D* physics = GetIPhysics2D();
    if (m_Settings->moveWithTransform != kParticleSpaceWorld || gameObject == nullptr || physics == nullptr)
        return;
    // The 3D body (class 54) is no registered class here: only 2D bodies move emitters.
    Rigidbody2D* body = FindComponentInSelfOrParents<Rigidbody2D>(*gameObject);
    if (body == nullptr || physics->GetUseFullKinematicContacts(*body))
        return;
    state.rigidbodyTracking = true;
    const Vector2f velocity = physics->GetRigidbodyVelocity(*body);
    state.rigidbodyVelocity = Vector3f(velocity.x, velocity.y, 0.0f);
    Transform* transform = body->GetGameObject().GetTransform();
    const Vector3f p = transform != nullptr ? transform->GetLocalToWorldMatrix().GetPosition() : Vector3f(0, 0, 0);
    // The first update has no earlier body position; using the current one makes the body's
    // displacement zero.
    state.rigidbodyPreviousPosition = state.firstUpdate ? p : state.rigidbodyPosition;
    state.rigidbodyPosition = p;
}

bool ParticleSystem::NeedsWorldCollisionQueries() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    // A countdown above zero means queries are not due in this update.
    return m_CollisionModule->enabled && m_CollisionModule->type == 1 && m_CollisionQueryCountdown == 0 && gameObject != nullptr &&
           gameObject->IsActiveInHierarchy();
}

void ParticleSystem::EndUpdate()
{
    // The flag is raised in the step loop, possibly on a worker, and is read and reset here so
    // that each capped update reports itself.
    if (m_StepCapReached)
    {
        m_StepCapReached = false;
        WarnOnce(kWarnStepCapReached, "its update reached the cap of 10000 steps");
    }
    SendCollisionAndTriggerEvents();
    m_ExternalForcesModule->EndUpdate();
    m_CollisionModule->FreePlanes();
    ProcessEmitRequests();
    m_State->FreeUpdateBuffers();
    m_ShapeModule.ReleaseMeshData();
    m_LightsModule->ReleaseLightData();
    if (m_LightsModule->enabled)
        EnsureParticleLightsCallback();
    // What the trails' geometry needs, counted after the last step.
    if (m_TrailModule->enabled)
        m_TrailModule->CountGeometryVertices(*m_Particles);
    else
        m_TrailModule->vertexEstimate = 0;
    HandOverRendererBounds();
    if (m_State->scalingModeChanged)
    {
        // Reset before the hierarchy is notified, so one change of the scaling mode gives one
        // notification.
        m_State->scalingModeChanged = false;
        if (GameObject* gameObject = GetGameObjectPtr())
            if (Transform* transform = gameObject->GetTransform())
                transform->MarkHierarchyChanged(8);
    }
}

void ParticleSystem::SendCollisionAndTriggerEvents()
{
    const bool collisionMessages = m_CollisionModule->enabled && m_CollisionModule->collisionMessages;
    // The handlers may not destroy objects at once; without a handler to
    // run there is nothing to restrict. A collision handler may switch the
    // trigger module, so its state is read after the collision messages.
    if (collisionMessages || m_TriggerModule->enabled)
    {
        // Adds the restriction to whatever is already in force and keeps the previous value, which
        // is put back after the messages.
        const uint32_t restriction = SetDisableImmediateDestruction(IsImmediateDestructionDisabled() | 1u);
        if (collisionMessages)
            SendCollisionMessages();
        if (m_TriggerModule->enabled)
            SendTriggerMessage();
        SetDisableImmediateDestruction(restriction);
    }
    // Emptied after the handlers have run, and with the module off as well, so no trigger events
    // carry over to the next update.
    for (auto& events : m_Particles->triggerEvents)
        events.clear();
}

void ParticleSystem::SendCollisionMessages()
{
    GameObject* own = GetGameObjectPtr();
    const dynamic_array<ParticleCollisionEvent>& events = m_Particles->collisionEvents;
    if (own == nullptr || events.empty())
        return;
    const InstanceID self = GetInstanceID();
    int32_t last = 0;
    // A copy: a handler may add or clear events, and may destroy the system.
    const dynamic_array<ParticleCollisionEvent> sent(events);
    for (const ParticleCollisionEvent& event : sent)
    {
        // Neighbouring events for the same component are merged: hits on A, A, B, A send messages
        // for A, B and A. Since last starts at zero, leading events with the ID zero are passed
        // over.
        if (event.componentInstanceID == last)
            continue;
        // Looked up by ID for each event, because an earlier handler may have removed the object
        // since the hit was recorded.
        Object* object = FindObjectByInstanceID(event.componentInstanceID);
        Norva::Component* component = object != nullptr && object->Is<Norva::Component>() ? static_cast<Norva::Component*>(object) : nullptr;
        GameObject* hit = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (hit == nullptr)
            continue;
        last = event.componentInstanceID;
        MessageData toOwn;
        toOwn.SetObject(hit, TypeOf<GameObject>());
        own->DispatchMessage(Messages::kOnParticleCollision, toOwn);
        // Checked after each message: if the ID no longer leads to this system, no member may be
        // touched, so the method leaves at once.
        if (FindObjectByInstanceID(self) != this)
            return;
        MessageData toHit;
        toHit.SetObject(own, TypeOf<GameObject>());
        hit->DispatchMessage(Messages::kOnParticleCollision, toHit);
        if (FindObjectByInstanceID(self) != this)
            return;
    }
}

void ParticleSystem::SendTriggerMessage()
{
    MessageData data;
    DispatchMessage(Messages::kOnParticleTrigger, data);
    ParticleSystemParticles& p = *m_Particles;
    const float deadAge = DeadAge();
    // The particle count is rounded up to whole groups of four, within the array's capacity: 6
    // particles cover 8 lanes. Count and pointer are read after the message, as the handler may
    // have changed the particles.
    const size_t padded = std::min((p.GetParticleCount() + 3) / 4 * 4, p.agePercent.capacity());
    float* ages = p.agePercent.data();
    for (size_t i = 0; i < padded; ++i)
        ages[i] = std::min(ages[i], deadAge);
}

// Climbs as long as each parent carries a particle system. A parent without one ends the chain,
// even if a system sits further up.
ParticleSystem* ParticleSystem::FindRootSystem()
{
    ParticleSystem* root = this;
    GameObject* gameObject = GetGameObjectPtr();
    for (Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr; transform != nullptr;)
    {
        Transform* parent = transform->GetParent();
        GameObject* owner = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        ParticleSystem* system = owner != nullptr ? owner->QueryComponent<ParticleSystem>() : nullptr;
        if (system == nullptr)
            break;
        root = system;
        transform = parent;
    }
    return root;
}

// Goes down by the same rule as the search for the root: a child without a system is not entered,
// so systems below it keep their own setting.
void ParticleSystem::SetPlayOnAwakeRecursive(ParticleSystem& system, bool playOnAwake)
{
    system.m_Settings->playOnAwake = playOnAwake;
    GameObject* gameObject = system.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (ParticleSystem* childSystem = child != nullptr ? child->QueryComponent<ParticleSystem>() : nullptr)
            SetPlayOnAwakeRecursive(*childSystem, playOnAwake);
    }
}

void ParticleSystem::OnTransformChanged(int32_t changeMask)
{
    // Jobs have to be finished before the settings and the state are touched below.
    SyncJobs(false);
    // True when bit 0x40 is set and bit 0x10 is not. The root's setting is then spread over its
    // whole tree, so a system that has joined it takes over the root's value.
    if ((changeMask & 0x50) == 0x40)
    {
        ParticleSystem* root = FindRootSystem();
        SetPlayOnAwakeRecursive(*root, root->m_Settings->playOnAwake);
    }
    GameObject* gameObject = GetGameObjectPtr();
    ParticleSystemRenderer* renderer = GetRenderer();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || renderer == nullptr || gameObject->GetTransform() == nullptr)
        return;
    ParticleSpaceMatrices space;
    UpdateSpaceMatrices(*gameObject->GetTransform(), space);
    Matrix4x4f moved;
    // The old world-to-local matrix followed by the new local-to-world gives the movement since
    // the last refresh. An emitter shifted from x = 2 to x = 5 moves the bounds by 3, without
    // visiting the particles. The state's own matrices are left alone.
    MultiplyMatrices3x4(space.localToWorld, m_State->worldToLocal, moved);
    Vector3f center, extents;
    GetRendererBounds(center, extents);
    AABB world;
    TransformAABB(AABB(center, extents), moved, world);
    renderer->SetWorldBounds(world);
    renderer->BoundsChanged();
}
