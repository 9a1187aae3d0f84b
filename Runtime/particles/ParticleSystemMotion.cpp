// The system's calls into the motion modules: the per-update steps between
// the initial module and integration, and the wind captured before the job.
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/shaders/TreeWind.h"

namespace ParticleMotionSeams
{
const ParticleCollisionQueries* s_QueriesForTests = nullptr;
} // namespace ParticleMotionSeams

// The pointer is stored as it is and read again by each CurrentQueries call, so the object has to
// stay alive until null or another pointer replaces it.
void SetParticleCollisionQueriesForTests(const ParticleCollisionQueries* queries)
{
    ParticleMotionSeams::s_QueriesForTests = queries;
}

namespace ParticleMotionSeams
{
// Has the plain shape of the collision module's callback, with the user data coming back untyped;
// the cast relies on that user data being the system, as UpdatePostIntegrationModules sets it.
void QueueCollisionSubEmissions(void* system, size_t particle)
{
    static_cast<ParticleSystem*>(system)->QueueEventSubEmissions(kSubEmitterCollision, particle);
}

// The physics the collision and trigger modules ask: the test's when set.
ParticleCollisionQueries CurrentQueries()
{
    // The test's set replaces both interfaces together; a field it leaves null is not filled from
    // the engine.
    if (s_QueriesForTests != nullptr)
        return *s_QueriesForTests;
    ParticleCollisionQueries queries;
    queries.raycast = GetIRaycast();
    queries.physics2D = GetIPhysics2D();
    return queries;
}
} // namespace ParticleMotionSeams

// Gathers the colliders, planes and wind sources that the module updates work from, so it has to
// run before UpdateMotionModules and UpdatePostIntegrationModules.
void ParticleSystem::PrepareMotionModules(float dt)
{
    PrepareSubEmitters(dt);
    if (m_TriggerModule->enabled)
        m_TriggerModule->ResolveColliders(ParticleMotionSeams::CurrentQueries());
    if (m_CollisionModule->enabled)
    {
        // Cached before transformed: TransformPlanes is handed no planes and so works from what
        // the module holds.
        m_CollisionModule->CachePlanes();
        m_CollisionModule->TransformPlanes(*m_Settings, *m_State);
    }
    // Leaves the whole method, so a step for another module has to go above this test.
    if (!m_ExternalForcesModule->enabled)
        return;
    const TimeManager* time = GetTimeManager();
    // Without a time manager the wind is captured for time 0 instead of being skipped.
    const float windTime = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    m_ExternalForcesModule->CaptureWindSources(GetWindZoneList(), windTime);
}

// The modules work in turn on the same arrays over [from, to), so each sees what the earlier ones
// wrote and their order is part of the result. dt holds one step for each of four lanes.
void ParticleSystem::UpdateMotionModules(size_t from, size_t to, const float dt[4])
{
    const ParticleSystemSettings& settings = *m_Settings;
    const ParticleSystemState& state = *m_State;
    ParticleSystemParticles& p = *m_Particles;
    const float randomizeDirection = m_InitialModule->randomizeRotationDirection;
    if (m_RotationModule->enabled)
        m_RotationModule->Update(p, from, to, randomizeDirection);
    if (m_VelocityModule->enabled)
        m_VelocityModule->Update(settings, state, p, from, to);
    if (m_NoiseModule->enabled)
        m_NoiseModule->Update(settings, p, from, to, dt, state.time);
    if (m_InheritVelocityModule->enabled)
        m_InheritVelocityModule->Update(settings, state, p, from, to);
    if (m_ForceModule->enabled)
        m_ForceModule->Update(settings, state, p, from, to, dt);
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->Update(settings, state, p, from, to, dt);
    // Follows both force modules so that the limit applies to velocities that already hold this
    // step's forces; placed earlier, the forces could push a particle past it again.
    if (m_ClampVelocityModule->enabled)
        m_ClampVelocityModule->Update(settings, state, p, from, to, dt);
    if (m_RotationBySpeedModule->enabled)
        m_RotationBySpeedModule->Update(p, from, to, randomizeDirection);
}

void ParticleSystem::UpdatePostIntegrationModules(size_t from, float dt)
{
    if (m_SubModule->enabled && m_SubModule->recordCounts[kSubEmitterBirth] > 0)
    {
        // The birth step takes one time step per lane; here they are all alike, so 0.02 becomes
        // four times 0.02.
        const float lanes[4] = {dt, dt, dt, dt};
        EmitBirthSubEmissions(from, m_Particles->GetParticleCount(), lanes);
    }
    if (!m_CollisionModule->enabled && !m_TriggerModule->enabled)
        return;
    const ParticleCollisionQueries queries = ParticleMotionSeams::CurrentQueries();
    const bool collisionChildren = m_SubModule->recordCounts[kSubEmitterCollision] > 0;
    // Written on each pass that gets here, null included, so a callback from an earlier update
    // does not stay behind once the collision children are gone. It has to be in place before the
    // module's Update.
    m_CollisionModule->onCollision = collisionChildren ? &ParticleMotionSeams::QueueCollisionSubEmissions : nullptr;
    m_CollisionModule->onCollisionUserData = collisionChildren ? this : nullptr;
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(*m_Settings, *m_State, *m_Particles, from, dt, queries);
    if (m_TriggerModule->enabled)
        m_TriggerModule->Update(*m_Settings, *m_State, *m_Particles, from, dt, queries);
}

// Runs the catch-up step of three of the modules in UpdateMotionModules, in the same relative
// order; an empty range does nothing.
void ParticleSystem::CatchUpMotionModules(size_t from, size_t to)
{
    if (from >= to)
        return;
    if (m_RotationModule->enabled)
        m_RotationModule->CatchUp(*m_Particles, from, to, m_InitialModule->randomizeRotationDirection);
    if (m_VelocityModule->enabled)
        m_VelocityModule->CatchUp(*m_Settings, *m_State, *m_Particles, from, to);
    if (m_ForceModule->enabled)
        m_ForceModule->CatchUp(*m_Settings, *m_State, *m_Particles, from, to);
}

// Widens the caller's box by adding to it, so lo and hi must hold valid values on entry.
// Displacements of both modules sum: -1..2 from velocity and 0..3 from force widen the box by -1
// and +5.
void ParticleSystem::AddMotionDisplacementBounds(Vector3f& lo, Vector3f& hi, float lifetime) const
{
    const auto add = [&](const auto& module) {
        Vector3f dlo, dhi;
        module.GetDisplacementBounds(dlo, dhi, m_State->worldToLocal, lifetime);
        lo += dlo;
        hi += dhi;
    };
    if (m_VelocityModule->enabled)
        add(*m_VelocityModule);
    if (m_ForceModule->enabled)
        add(*m_ForceModule);
}
