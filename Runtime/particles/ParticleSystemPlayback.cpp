// The play state of a particle system: play, stop, simulate, deactivation,
// culling and the catch-up when a culled system is seen again; the manager's
// list, the reservation estimate, the space matrices, prewarm, restart and
// clear.
#include <algorithm>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemRenderer.h"

namespace ParticlePlaybackSteps
{
// Bounds the recursion of GetSubEmitterChainLifetime.
constexpr int kMaxSubEmitterDepth = 16;
// Caps the room taken ahead in AddToManager; it does not limit how many particles may live.
constexpr size_t kReservationLimit = 50000;

// The system's child systems (all kinds), none twice in a row of the list.
template<class Function>
void ForEachChildSystem(const SubModule& module, Function function)
{
    // Entries with no emitter set are skipped, so the function passed in gets a valid system.
    for (const SubEmitterData& entry : module.subEmitters)
        if (ParticleSystem* child = entry.emitter)
            function(*child);
}
} // namespace ParticlePlaybackSteps
using namespace ParticlePlaybackSteps;

// Null both without a game object and without a renderer on it; callers have to test the result.
ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

// Reads the renderer on the main thread and stores the values in the state. On any other thread it
// leaves the renderer alone and returns what was captured last, so a main-thread call has to come
// first.
const ParticleRendererUpdateSettings& ParticleSystem::RendererSettingsForUpdate()
{
    ParticleRendererUpdateSettings& captured = m_State->renderer;
    if (Thread::CurrentThreadIsMainThread())
    {
        const ParticleSystemRenderer* renderer = GetRenderer();
        // With no renderer the other fields are zeroed too, so nothing of a removed renderer
        // lingers.
        captured.present = renderer != nullptr;
        captured.renderMode = renderer != nullptr ? int32_t(renderer->m_RenderMode) : 0;
        captured.lengthScale = renderer != nullptr ? renderer->m_LengthScale : 0.0f;
        captured.velocityScale = renderer != nullptr ? renderer->m_VelocityScale : 0.0f;
        captured.largestMeshExtent = renderer != nullptr ? renderer->GetLargestMeshExtent() : 0.0f;
        captured.pivot = renderer != nullptr ? renderer->m_Pivot : Vector3f(0, 0, 0);
    }
    return captured;
}

void ParticleSystem::HandOverRendererBounds()
{
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    Vector3f center, extents;
    GetRendererBounds(center, extents);
    renderer->SetWorldBounds(AABB(center, extents));
    renderer->UpdatePendingRegistration(true);
}

// Drawn from the seed alone, so the same seed gives the same delay on each play.
float ParticleSystem::DrawStartDelay() const
{
    return m_Settings->startDelay.Evaluate(0.0f, RandomFromSeed(m_Settings->randomSeed));
}

void ParticleSystem::CleanupBeforeDestroy()
{
    if (m_ManagerIndex >= 0)
    {
        // Jobs have to finish before the system leaves the list and its data goes away.
        SyncJobs(true);
        RemoveFromManager();
    }
    Super::CleanupBeforeDestroy();
}

void ParticleSystem::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode == 16)
        return;
    m_ShapeModule.Awake(this);
    // A child keeps its random states through its parent's awake; a restart
    // of the parent reseeds it.
    ReseedModules(false);
    // The seeds above are set even for an inactive object; matrices, play state and listing wait
    // until it is active.
    if (GetGameObjectPtr() == nullptr || mode == 0 || !GetGameObject().IsActiveInHierarchy())
        return;
    RefreshSpaceMatrices();
    m_State->boundsMargin = 0.0f;
    m_State->invalidateProcedural = false;
    m_State->keep3DRotation = false;
    m_State->keep3DSize = false;
    if (m_Settings->playOnAwake)
        Play(true);
    // Play may have listed the system already, in which case AddToManager returns at once. This
    // covers a system that has particles but was not started here.
    if (m_Particles->GetParticleCount() != 0 || IsPlaying())
        AddToManager();
}

void ParticleSystem::Play(bool allowPrewarm)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ParticleSystemState& state = *m_State;
    // A system driven by a parent is only marked as playing and listed. It draws no seed or delay
    // here, and a repeated call changes nothing.
    if (state.subEmitterDriven)
    {
        if (state.playState == kParticlePlaying)
            return;
        state.playState = kParticlePlaying;
        state.needsRestart = true;
        AddToManager();
        return;
    }
    if (state.needsRestart)
    {
        // Comes first because the start delay, the emission state and the modules below are all
        // derived from this seed.
        if (m_Settings->autoRandomSeed)
            m_Settings->randomSeed = DrawParticleSystemSeed();
        state.playState = kParticlePlaying;
        if (m_Settings->prewarm)
        {
            // Simulate calls Play(false) on its restart path. Prewarming there as well would make
            // Play and Simulate call each other without end.
            if (allowPrewarm)
                PlayPrewarm();
        }
        else
        {
            state.delayRemaining = DrawStartDelay();
        }
        // Prewarming leaves the system paused and moves its clock, so the time is reset here and
        // the play state is set to playing further down.
        state.time = 0.0f;
        state.loopCount = 0;
        state.invalidateProcedural = false;
        state.keep3DRotation = false;
        state.keep3DSize = false;
        state.supportsProcedural = SupportsProceduralMode();
        state.accumulatedDt = 0.0f;
        state.emissionState.Seed(m_Settings->randomSeed);
        ReseedModules();
        // Restarted: a second play goes on from here.
        state.needsRestart = false;
    }
    state.playState = kParticlePlaying;
    state.stopEmitting = false;
    state.firstUpdate = true;
    // A culled system that can be caught up later need not run now. Its bounds are refreshed so
    // that the renderer can still be found visible, and Cull restarts the cull time from now.
    if (state.culled && state.supportsProcedural && !state.invalidateProcedural)
    {
        if (GetRenderer() != nullptr)
        {
            RefreshSpaceMatrices();
            HandOverRendererBounds();
        }
        Cull();
        return;
    }
    AddToManager();
}

void ParticleSystem::StopAndClear()
{
    // Both flags go before Clear, which moves the play state to stopped only when stopEmitting is
    // set; needsRestart makes the next Play begin afresh.
    m_State->needsRestart = true;
    m_State->stopEmitting = true;
    m_State->stopTime = GetParticleTimeValues().currentTime;
    Clear();
}

// Emission ends at once, but unless clearing is asked for or no particle is left, the play state
// stays and the living particles run out their time.
void ParticleSystem::Stop(int32_t stopBehavior)
{
    m_State->needsRestart = true;
    m_State->stopEmitting = true;
    m_State->stopTime = GetParticleTimeValues().currentTime;
    if (stopBehavior == 0 || m_Particles->GetParticleCount() == 0)
    {
        Clear();
        m_State->cullTime = 0.0;
        m_State->stopTime = 0.0;
    }
}

// Answers from times alone, without simulating. Culled at 10 with time 2, length 5 and lifetime 3,
// a system that does not loop is alive at 16 (6 + 2 = 8) and gone at 16.5. After a stop, one
// lifetime is allowed from the stop time.
bool ParticleSystem::IsStillAliveAt(double t) const
{
    const float lifetime = m_InitialModule->startLifetime.scalar;
    const ParticleSystemState& state = *m_State;
    if (!m_Settings->looping && t - state.cullTime + state.time > double(m_Settings->lengthInSec + lifetime))
        return false;
    if (state.stopEmitting && t - state.stopTime > double(lifetime))
        return false;
    return true;
}

bool ParticleSystem::IsPlaying() const
{
    // A culled system is not updated, so its play state may be out of date; the clock decides
    // instead.
    if (m_State->culled)
        return IsStillAliveAt(GetParticleTimeValues().currentTime);
    return m_State->playState == kParticlePlaying;
}

// Advances the system by hand and leaves it paused and off the manager's list. Without the restart
// flag it goes on from the present state; with it, it starts from an empty system and skips the
// part whose particles would be dead by the end.
void ParticleSystem::Simulate(uint32_t options, float seconds)
{
    const uint32_t fixed = options & kParticleSimulateFixedStep;
    ParticleSystemState& state = *m_State;
    if ((options & kParticleSimulateRestart) == 0)
    {
        state.playState = kParticlePlaying;
        UpdateImmediate(fixed, 0, seconds);
    }
    else
    {
        ReseedModules();
        // Sets needsRestart, so that the Play below takes its restart path.
        StopAndClear();
        Play(false);
        // Direct means ComputePrewarm aims at the requested time itself. A looping system with
        // seconds above zero is first brought to time 0 and then run for the full seconds.
        const bool direct = seconds == 0.0f || !m_Settings->looping;
        float x = 0.0f;
        if (direct)
        {
            x = seconds;
            // The start delay uses up part of the requested time: a delay of 1 with 3 seconds
            // leaves 2 to simulate.
            if (state.time == 0.0f)
                ConsumeStartDelay(state.delayRemaining, x);
        }
        float span = 0.0f;
        // False means that nothing would be alive or that the times are too large to step, so the
        // system ends up empty and unlisted.
        if (!ComputePrewarm(span, x))
        {
            StopAndClear();
            RemoveFromManager();
            return;
        }
        const uint32_t deferred = state.supportsProcedural && !state.invalidateProcedural ? kParticleUpdateDeferredEmission : 0u;
        UpdateImmediate(fixed | deferred, 0, span);
        if (!direct)
            UpdateImmediate(fixed, 0, seconds);
    }
    state.playState = kParticlePaused;
    // Lets a later Play go on from the simulated state instead of starting over.
    state.needsRestart = false;
    RemoveFromManager();
}

void ParticleSystem::Deactivate(int mode)
{
    // Jobs may still be using the particles that the next call clears.
    SyncJobs(true);
    StopAndClear();
    RemoveFromManager();
    Super::Deactivate(mode);
}

void ParticleSystem::Cull()
{
    // The recorded time is what IsStillAliveAt and the later catch-up measure from, so it has to
    // be taken at the moment updates cease.
    m_State->culled = true;
    m_State->cullTime = GetParticleTimeValues().currentTime;
    RemoveFromManager();
}

void ParticleSystem::RendererBecameInvisible()
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    const ParticleSystemState& state = *m_State;
    // Only a system that can be caught up later may be dropped from updates; others go on running
    // unseen.
    if (renderer != nullptr && renderer->IsRenderable() && !state.culled && state.supportsProcedural && !state.invalidateProcedural)
        Cull();
}

void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    // Cleared before anything else: the Play at the end would otherwise cull the system again.
    state.culled = false;
    if (state.playState != kParticlePlaying)
        return;
    const double now = GetParticleTimeValues().currentTime;
    if (!IsStillAliveAt(now))
    {
        StopAndClear();
        return;
    }
    // Play clears stopEmitting, so the stop is remembered here and put back at the end; without
    // that, a stopped system would start to emit again.
    const bool savedStopEmitting = state.stopEmitting;
    const double savedStopTime = state.stopTime;
    const float length = m_Settings->lengthInSec;
    // A looping system repeats, so whole loops are dropped: 12 unseen seconds with a length of 5
    // are simulated as 2.
    auto reduce = [&](double span) { return m_Settings->looping ? std::fmod(float(span), length) : float(span); };
    auto catchUp = [&](float span) {
        state.playState = kParticlePlaying;
        UpdateImmediate(kParticleUpdateFixedStep, 0, span);
        state.playState = kParticlePaused;
        state.needsRestart = false;
        RemoveFromManager();
    };
    // Stopped while unseen, so the span is split at the stop. Culled at 10, stopped at 13 and seen
    // at 15, it runs 3 seconds with emission and then 2 without.
    if (state.stopTime > state.cullTime)
    {
        state.stopEmitting = false;
        const float first = reduce(state.stopTime - state.cullTime);
        catchUp(first);
        state.stopEmitting = true;
        catchUp(reduce((now - state.cullTime) - double(first)));
    }
    else
    {
        catchUp(reduce(now - state.cullTime));
    }
    // Resumes without a restart, since catchUp cleared needsRestart, and lists the system again.
    Play(true);
    state.stopEmitting = savedStopEmitting;
    state.stopTime = savedStopTime;
}

void ParticleSystem::AddToManager()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (m_ManagerIndex >= 0 || manager == nullptr)
        return;
    // The index is the system's place in the list, and a negative one means not listed.
    // RemoveFromManager depends on the two agreeing.
    m_ManagerIndex = int32_t(manager->systems.size());
    manager->systems.push_back(this);
    // Room ahead of the first emission, bounded; when it cannot be had the
    // emission's own growth finds out and says so.
    const uint64_t wanted = std::min<uint64_t>(std::min<uint64_t>(EstimateMaxParticleCount(), kReservationLimit), GetParticleLimit());
    // Rounded up to a multiple of 32, so 33 becomes 64 and the cap of 50000 becomes 50016.
    if (!m_Particles->Reserve(size_t((wanted + 31) / 32 * 32)))
        return;
}

// Removes in constant time by moving the last system into the gap: taking B from A, B, C, D leaves
// A, D, C. The order of the list is therefore not kept.
void ParticleSystem::RemoveFromManager()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (m_ManagerIndex < 0 || manager == nullptr)
    {
        m_ManagerIndex = -1;
        return;
    }
    const size_t index = size_t(m_ManagerIndex);
    ParticleSystem* last = manager->systems.back();
    manager->systems[index] = last;
    last->m_ManagerIndex = int32_t(index);
    manager->systems.pop_back();
    // Has to come after the last system's index is written, because that system may be this one.
    m_ManagerIndex = -1;
}

// Adds the particles from steady emission to the densest group of bursts. It is an estimate for
// reserving room; the caller applies the limits.
uint64_t ParticleSystem::EstimateMaxParticleCount() const
{
    const MinMaxRange lifetime = m_InitialModule->startLifetime.GetValueRange();
    const MinMaxRange rate = m_EmissionModule.rateOverTime.GetValueRange();
    const MinMaxRange distance = m_EmissionModule.rateOverDistance.GetValueRange();
    const float product = lifetime.first * (rate.first + distance.first);
    uint64_t r = 0;
    if (product > 0.0f)
    {
        // Past the limit every count is capped anyway.
        const float capped = std::min(product, 1.0e9f);
        r = uint64_t(capped);
        // Rounds a fraction up: a product of 7.2 counts as 8.
        if (capped > float(r))
            ++r;
    }
    int64_t b = 0;
    const int32_t bursts = m_EmissionModule.GetBurstCount();
    for (int32_t i = 0; i < bursts; ++i)
    {
        int64_t sum = m_EmissionModule.cntmax[i];
        // Sums the bursts that fall within one lifetime after burst i, and the largest sum wins.
        // Bursts of 10, 20 and 5 at times 0, 1 and 5 with a lifetime of 2 give 30, 20 and 5, so
        // 30. Stopping at the first burst out of reach relies on ascending times.
        for (int32_t j = i + 1; j < bursts && m_EmissionModule.time[j] <= m_EmissionModule.time[i] + lifetime.second; ++j)
            sum += m_EmissionModule.cntmax[j];
        b = std::max(b, sum);
    }
    return r + uint64_t(std::max<int64_t>(b, 0));
}

void ParticleSystem::UpdateSpaceMatrices(Transform& ownTransform, ParticleSpaceMatrices& out) const
{
    Transform* transform = &ownTransform;
    int32_t scalingMode = m_Settings->scalingMode;
    // Emission from a mesh renderer follows the transform it is drawn with, when there is one.
    // Both renderer shapes override the chosen scaling mode with the full hierarchy scale.
    if (m_ShapeModule.enabled && m_ShapeModule.type == kShapeMeshRenderer)
    {
        if (MeshRenderer* renderer = m_ShapeModule.m_MeshRenderer)
            if (Transform* rendering = renderer->GetTransformForRendering())
                transform = rendering;
        scalingMode = kParticleScalingHierarchy;
    }
    else if (m_ShapeModule.enabled && m_ShapeModule.type == kShapeSkinnedMeshRenderer)
    {
        scalingMode = kParticleScalingHierarchy;
    }
    switch (scalingMode)
    {
        case kParticleScalingHierarchy:
            out.emitterScale = Vector3f(1, 1, 1);
            out.localToWorld = transform->GetLocalToWorldMatrix();
            out.systemScale = transform->GetWorldScaleLossy();
            break;
        case kParticleScalingLocal:
        {
            out.systemScale = transform->GetLocalScale();
            out.emitterScale = Vector3f(1, 1, 1);
            out.localToWorld = transform->GetLocalToWorldMatrixNoScale();
            // Puts the object's own scale back into the unscaled matrix, column by column: a local
            // scale of (2, 1, 1) doubles the first column. Scale from parents stays out.
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    out.localToWorld.Get(row, column) *= out.systemScale[column];
            break;
        }
        default:
            out.systemScale = Vector3f(1, 1, 1);
            out.localToWorld = transform->GetLocalToWorldMatrixNoScale();
            // Here the matrix carries no scale; the world scale goes to emitterScale alone and
            // systemScale stays 1.
            out.emitterScale = transform->GetWorldScaleLossy();
            break;
    }
    // Taken before the custom space below replaces localToWorld.
    out.emitterMatrix = out.localToWorld;
    if (m_Settings->moveWithTransform == kParticleSpaceCustom)
    {
        if (Transform* custom = m_Settings->moveWithCustomTransform)
        {
            const Matrix4x4f customToWorld = custom->GetLocalToWorldMatrix();
            Matrix4x4f worldToCustom;
            Matrix4x4f::InvertAffine(customToWorld, worldToCustom);
            // Expresses the emitter relative to the custom transform, which from then on is the
            // space the particles live in. With no custom transform set, the system's own matrices
            // stand.
            MultiplyMatrices3x4(worldToCustom, out.emitterMatrix, out.emitterMatrix);
            out.localToWorld = customToWorld;
        }
    }
    QuaternionToMatrix3x3(ownTransform.GetLocalRotation(), out.emitterRotation);
}

void ParticleSystem::RefreshSpaceMatrices()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    ParticleSpaceMatrices space;
    UpdateSpaceMatrices(*transform, space);
    ParticleSystemState& state = *m_State;
    state.localToWorld = space.localToWorld;
    state.emitterMatrix = space.emitterMatrix;
    state.emitterRotation = space.emitterRotation;
    state.emitterScale = space.emitterScale;
    state.systemScale = space.systemScale;
    // Derived from the matrix just stored, so the two stay each other's inverse; whoever sets
    // localToWorld has to renew this as well.
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
}

// Turns the stored minimum and maximum into centre and half size: -1 and 3 give 1 and 2. Bounds
// kept in a local or custom space are then carried to world space.
void ParticleSystem::GetRendererBounds(Vector3f& center, Vector3f& extents) const
{
    const ParticleSystemState& state = *m_State;
    center = (state.boundsMin + state.boundsMax) * 0.5f;
    extents = (state.boundsMax - state.boundsMin) * 0.5f;
    if (m_Settings->moveWithTransform != kParticleSpaceWorld)
    {
        AABB world;
        TransformAABB(AABB(center, extents), state.localToWorld, world);
        center = world.m_Center;
        extents = world.m_Extent;
    }
}

// --- prewarm, restart and clear ---

bool ParticleSystem::ComputePrewarm(float& seconds, float t)
{
    const float step = GetParticleTimeValues().fixedStep;
    float lifetime = m_InitialModule->startLifetime.GetValueRange().second;
    const float duration = m_Settings->lengthInSec;
    // A system that does not loop has nothing left alive after its length plus one lifetime, so
    // there is nothing to simulate.
    if (!m_Settings->looping && lifetime + duration < t)
        return false;
    if (m_SubModule->enabled)
        lifetime = std::max(lifetime, GetSubEmitterChainLifetime(lifetime));
    const float r = std::fmod(t, step);
    // Particles older than one lifetime are dead by t, so simulation need only begin that much
    // earlier. With t 10, lifetime 3 and no remainder, it begins at 7 and runs 3 seconds.
    float start = t - lifetime - r;
    seconds = r + lifetime;
    if (!m_Settings->prewarm)
    {
        // Without prewarm there is no time before zero: t 1 and lifetime 3 begin at 0 and run 1
        // second instead of 3.
        start = std::max(start, 0.0f);
        seconds = std::min(r + lifetime, t);
    }
    // The lower bound keeps a speed of 0 from dividing by zero.
    seconds = seconds / std::max(m_Settings->simulationSpeed, 0.001f);
    const float sign = start < 0.0f ? -1.0f : 1.0f;
    const float span = std::fabs(start);
    if (start < 0.0f)
    {
        // The loop count as a 32-bit integer; out of its range the precision
        // test below refuses anyway.
        const float loops = std::ceil(-start / duration);
        // Moves a start before zero forward by whole loops: -3 with a duration of 5 becomes 2, the
        // same point in the cycle.
        if (loops < 2147483648.0f)
            start = start + duration * float(int32_t(loops));
        else
            start = std::numeric_limits<float>::infinity();
    }
    const float end = start + span;
    m_State->time = std::fmod(start, duration);
    // A float that is large enough does not change when a small step is added, and the loop below
    // would then never end. Written as negated comparisons, the test also refuses infinity and
    // NaN.
    if (!(end + step > end) || !(start + step > start))
    {
        LogString("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.", 0, __FILE__,
                  __LINE__, kLogModeError, GetInstanceID(), 0);
        return false;
    }
    // The emission is replayed on a local state to find the fraction of a particle that is due
    // when simulation begins. No particles are made, and only the accumulator is taken over.
    EmissionState replay;
    replay.Seed(m_Settings->randomSeed);
    const Vector3f still(0, 0, 0);
    float t0 = start;
    if (start + 0.0001f < end && m_EmissionModule.enabled)
    {
        // Bounded: the precision test above keeps step meaningful beside end.
        for (float t1 = t0 + step; ; t1 = t0 + step)
        {
            uint64_t rateCount = 0;
            m_EmissionModule.EmitOverDistance(replay, still, std::fmod(t1, duration), step, duration);
            m_EmissionModule.EmitOverTime(replay, rateCount, std::fmod(t0, duration), std::fmod(t1, duration), duration);
            t0 = t1;
            if (!(t1 + 0.0001f < end))
                break;
        }
    }
    const float acc = replay.toEmitAccumulator;
    // An accumulator of 0.3 becomes 0.3001 for a start at or after zero and 0.7001 for one before
    // it.
    m_State->emissionState.toEmitAccumulator = (sign > 0.0f ? acc : 1.0f - acc) + 0.0001f;
    return true;
}

// Finds how long the longest chain of children can outlast the start, adding each child's lifetime
// to its parent's total. With base 2, a child of 3 and a grandchild of 1, the totals are 5 and 6,
// so 6.
float ParticleSystem::GetSubEmitterChainLifetime(float base, int depth) const
{
    // A child naming an ancestor would recurse for ever; chains deeper than
    // any authored effect are cut off.
    if (depth >= kMaxSubEmitterDepth)
        return 0.0f;
    float result = 0.0f;
    ForEachChildSystem(*m_SubModule, [&](ParticleSystem& child) {
        if (&child == this)
            return;
        const float l = base + child.m_InitialModule->startLifetime.GetValueRange().second;
        result = std::max({result, l, child.GetSubEmitterChainLifetime(l, depth + 1)});
    });
    return result;
}

void ParticleSystem::ConsumeStartDelay(float& delay, float& dt)
{
    if (delay <= 0.0f)
        return;
    // The delay takes from dt, and what is left over goes back to the caller: delay 0.5 with dt
    // 0.2 gives 0.3 and 0, delay 0.1 with dt 0.25 gives 0 and 0.15.
    delay -= dt;
    dt = delay > 0.0f ? 0.0f : -delay;
    delay = std::max(delay, 0.0f);
}

void ParticleSystem::PlayPrewarm()
{
    // Zero seconds with a restart asks ComputePrewarm for the state at time 0, which for a
    // prewarmed loop means one lifetime of simulation leading up to it.
    if (m_Settings->prewarm && m_Settings->looping)
        Simulate(kParticleSimulateFixedStep | kParticleSimulateRestart, 0.0f);
}

void ParticleSystem::ReseedModules(bool withChildren)
{
    auto reseed = [](ParticleSystem& system) {
        // Each system is reseeded from its own seed, children included, and only direct children
        // are reached.
        const uint32_t seed = system.m_Settings->randomSeed;
        system.m_InitialModule->ResetSeed(seed);
        system.m_ShapeModule.ResetSeed(seed);
        system.m_CollisionModule->ResetSeed(seed);
        system.m_LightsModule->ResetSeed(seed);
        system.m_ForceModule->ResetRandom(seed);
        system.m_NoiseModule->ResetScroll();
    };
    reseed(*this);
    if (withChildren)
        ForEachChildSystem(*m_SubModule, reseed);
}

void ParticleSystem::ClearParticles()
{
    m_Particles->Resize(0);
    for (auto& events : m_Particles->triggerEvents)
        events.clear();
    // The words are zeroed but kept, so the flags stay sized for the reserved capacity.
    if (m_Particles->triggerFlags.bitCount != 0)
        std::fill(m_Particles->triggerFlags.words, m_Particles->triggerFlags.words + m_Particles->triggerFlags.wordCount, 0u);
    // Emissions still waiting would otherwise bring particles into the emptied system.
    m_State->pendingEmissions.clear();
}

void ParticleSystem::Clear()
{
    ClearParticles();
    // Clearing a system that still emits leaves it playing; only one told to stop becomes stopped.
    if (m_State->stopEmitting)
        m_State->playState = kParticleStopped;
    // Comes after the particles are gone, so that the bounds no longer include them.
    UpdateBounds();
}
