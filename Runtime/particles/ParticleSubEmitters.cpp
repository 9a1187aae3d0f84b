// Sub-emitters: the parent's list of child systems for an update, the
// requests its particles queue at birth, collision and death (in the
// parent's job), and their replay as emissions of the children on the main
// thread once the update is over.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/player/loop/TimeManager.h"

namespace ParticleSubEmitterSteps
{
// The most requests one system can queue in an update. It also bounds the estimate's loop and the
// particles that loop adds per step.
constexpr int32_t kMaxEmitRequests = 1024;

// Looks the system up by id, and gives null for the empty id, an id that finds no object, or an
// object of another class. Callers need only the one null test.
ParticleSystem* ResolveSystem(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = FindObjectByInstanceID(id);
    return object != nullptr && object->Is<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
}

// A child takes part only while it has a game object that is active in the hierarchy; the parent's
// own state is not looked at.
bool IsUsable(const SubEmitterData& entry)
{
    const ParticleSystem* system = entry.emitter;
    const GameObject* gameObject = system != nullptr ? system->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace ParticleSubEmitterSteps
using namespace ParticleSubEmitterSteps;

// A lone entry that resolves to no system counts as an empty list. With two or more entries all
// are counted, unresolved ones included.
size_t SubModule::GetSubEmittersCount() const
{
    if (subEmitters.size() == 1 && ResolveSystem(subEmitters[0].emitter.GetInstanceID()) == nullptr)
        return 0;
    return subEmitters.size();
}

// Fills out with the usable entries grouped by type, and counts with the size of each group.
// QueueSubEmission depends on this grouping to turn an index within a type into a record index.
size_t SubModule::CollectSubEmitters(dynamic_array<SubEmitterData>& out, int32_t counts[3]) const
{
    out.clear();
    counts[0] = counts[1] = counts[2] = 0;
    if (!enabled)
        return 0;
    dynamic_array<SubEmitterData> kept(kMemTempAlloc);
    // The type test also keeps the later counts[type] inside its three slots.
    for (const SubEmitterData& entry : subEmitters)
        if (entry.type >= kSubEmitterBirth && entry.type <= kSubEmitterDeath && IsUsable(entry))
            kept.push_back(entry);
    // Sorting by type and then id puts duplicates side by side, so comparing with the previous
    // entry finds them. The sort is stable: of two entries with the same type and child, the one
    // listed first survives with its properties.
    std::stable_sort(kept.begin(), kept.end(), [](const SubEmitterData& a, const SubEmitterData& b) {
        if (a.type != b.type)
            return a.type < b.type;
        return a.emitter.GetInstanceID() < b.emitter.GetInstanceID();
    });
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0 && kept[i].type == kept[i - 1].type && kept[i].emitter.GetInstanceID() == kept[i - 1].emitter.GetInstanceID())
            continue;
        out.push_back(kept[i]);
        ++counts[kept[i].type];
    }
    return out.size();
}

// Rebuilds the records the parent's particles emit from. Each record holds the child's emission
// module and birth timing as they are now, so queueing a request does not have to reach into the
// child. The child itself is kept as an id and looked up again at replay.
void ParticleSystem::BuildSubEmitterList()
{
    SubModule& module = *m_SubModule;
    module.records.clear();
    module.recordCounts[0] = module.recordCounts[1] = module.recordCounts[2] = 0;
    dynamic_array<SubEmitterData> entries(kMemTempAlloc);
    if (module.CollectSubEmitters(entries, module.recordCounts) == 0)
        return;
    for (const SubEmitterData& entry : entries)
    {
        ParticleSystem& child = *static_cast<ParticleSystem*>(entry.emitter);
        SubEmitterEmissionRecord record;
        record.emission = child.m_EmissionModule;
        record.properties = entry.properties;
        record.system = child.GetInstanceID();
        if (entry.type == kSubEmitterBirth)
        {
            record.startLifetime = child.m_InitialModule->startLifetime.scalar;
            record.startDelay = child.m_Settings->startDelay.Evaluate(0.0f, RandomFromSeed(child.m_Settings->randomSeed));
            // A looping child has no end, so the age test in EmitBirthSubEmissions must not close
            // its window.
            record.duration = child.m_Settings->looping ? std::numeric_limits<float>::max() : child.m_Settings->lengthInSec;
        }
        // The parent drives the child: asked to play, it only switches on.
        if (&child != this)
        {
            child.EnsureArrays();
            child.m_State->stopEmitting = true;
            child.m_State->invalidateProcedural = true;
            child.m_State->subEmitterDriven = true;
        }
        module.records.push_back(record);
    }
    // The first two birth children keep their fractional emission per particle in extra channels;
    // with three such children, min(3, 2) = 2 channels. The count is only raised here, not
    // lowered.
    if (m_Particles->extraCount < std::min(module.recordCounts[0], 2))
        m_Particles->SetExtraCount(std::min(module.recordCounts[0], 2));
}

// Estimates how many requests the update may queue by walking the frame in sub-steps: c is the
// running particle count and g sums it over the steps. With 10 particles, two steps that emit
// nothing and 2 children: c = 10, g = 20, (10 + 20 + 5) * 2 = 70. Deaths are not subtracted.
int32_t ParticleSystem::EstimateEmitRequestCapacity(float dt) const
{
    const int32_t children = int32_t(m_SubModule->records.size());
    if (children == 0)
        return 0;
    const ParticleSystemSettings& settings = *m_Settings;
    const float s = CalculateSubStep(false, dt) * settings.simulationSpeed;
    // Written as a negation so that NaN is refused too. A zero step would keep the loop below from
    // advancing.
    if (!(s >= 0.0001f))
        return 0;
    // A local state takes the draws, so estimating does not advance the system's own emission.
    EmissionState emission;
    emission.Seed(settings.randomSeed);
    int64_t c = int64_t(m_Particles->GetParticleCount());
    int64_t g = 0;
    if (m_EmissionModule.enabled)
    {
        float t = m_State->time;
        // Bounded by the cap below and by the step count of one frame.
        for (float r = dt; r >= s && g * children < kMaxEmitRequests; r -= s)
        {
            float next = t + s;
            float interval = s;
            if (settings.looping)
            {
                next = std::fmod(next, settings.lengthInSec);
            }
            else
            {
                next = std::min(settings.lengthInSec, next);
                // The last step of a system that does not loop is cut at its length: at t = 4.9 of
                // 5 with s = 0.2, the interval is 0.1.
                interval = next - t;
            }
            uint64_t rateCount = 0;
            c += int64_t(std::min<uint64_t>(m_EmissionModule.EmitOverDistance(emission, m_State->emitterVelocity, next, interval, settings.lengthInSec) +
                                                m_EmissionModule.EmitOverTime(emission, rateCount, t, next, settings.lengthInSec),
                                            uint64_t(kMaxEmitRequests)));
            g += c;
            t = next;
        }
    }
    return int32_t(std::min<int64_t>((c + g + 5) * children, kMaxEmitRequests));
}

// Run before the update queues anything. The old buffers go first, ahead of the early exits, and
// the list is built before the estimate because the estimate multiplies by the number of records.
void ParticleSystem::PrepareSubEmitters(float dt)
{
    ParticleSystemState& state = *m_State;
    state.FreeUpdateBuffers();
    if (!m_SubModule->enabled)
    {
        m_SubModule->records.clear();
        m_SubModule->recordCounts[0] = m_SubModule->recordCounts[1] = m_SubModule->recordCounts[2] = 0;
        return;
    }
    BuildSubEmitterList();
    const int32_t capacity = EstimateEmitRequestCapacity(dt);
    if (capacity <= 0)
        return;
    state.emitRequests = static_cast<SubEmitterRequest*>(NORVA_MALLOC(kMemTempAlloc, sizeof(SubEmitterRequest) * size_t(capacity)));
    // If the allocation fails the capacity is 0, and QueueSubEmission then drops its requests
    // instead of writing through null.
    state.emitRequestCapacity = state.emitRequests != nullptr ? capacity : 0;
    state.emitRequestCount = 0;
}

// Works out how much one child emits for one particle and stores that with the particle's
// position, velocity and inherited look. The emission state is advanced in place, and
// EmitBirthSubEmissions reads its accumulator back afterwards.
void ParticleSystem::QueueSubEmission(EmissionState& emission, int32_t kind, int32_t indexInKind, size_t particle, float time, float deltaTime,
                                      float duration)
{
    const SubModule& module = *m_SubModule;
    ParticleSystemState& state = *m_State;
    const ParticleSystemParticles& p = *m_Particles;
    // The records lie as births, collisions, deaths. With counts 2, 1, 1 the first death child is
    // 0 + 2 + 1 = 3.
    int32_t recordIndex = indexInKind;
    if (kind >= kSubEmitterCollision)
        recordIndex += module.recordCounts[0];
    if (kind >= kSubEmitterDeath)
        recordIndex += module.recordCounts[1];
    if (recordIndex < 0 || size_t(recordIndex) >= module.records.size() || particle >= p.GetParticleCount())
        return;
    const SubEmitterEmissionRecord& record = module.records[size_t(recordIndex)];
    Vector3f position(p.position[0][particle], p.position[1][particle], p.position[2][particle]);
    Vector3f velocity(p.velocity[0][particle] + p.animatedVelocity[0][particle], p.velocity[1][particle] + p.animatedVelocity[1][particle],
                      p.velocity[2][particle] + p.animatedVelocity[2][particle]);
    // Requests are kept in world space, since parent and child may simulate in different spaces.
    // EmitFromRequest converts to the child's.
    if (m_Settings->moveWithTransform != kParticleSpaceWorld)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
    uint64_t count = 0, rateCount = 0;
    if (kind == kSubEmitterBirth)
    {
        const uint64_t distance = record.emission.EmitOverDistance(emission, velocity, time, deltaTime, duration);
        // The interval's start is held at 0, so the first step does not reach back before the
        // child's start.
        const uint64_t timed = record.emission.EmitOverTime(emission, rateCount, std::max(time - deltaTime, 0.0f), time, duration);
        count = distance + timed;
        rateCount += distance;
    }
    else
    {
        // Collision and death children emit their first burst only; rates play no part, and
        // without a burst there is nothing to queue.
        if (record.emission.GetBurstCount() == 0)
            return;
        count = record.emission.DrawBurst(emission, 0);
    }
    // When the buffer is full the request is dropped, but the emission state has already moved on,
    // so the lost particles are not made up later.
    if (count == 0 || state.emitRequestCount >= state.emitRequestCapacity)
        return;
    SubEmitterRequest& request = state.emitRequests[state.emitRequestCount++];
    // Taken after the draws above, so the child's particles start from the advanced state.
    request.emission = emission;
    request.position = position;
    request.velocity = velocity;
    const bool color = (record.properties & kSubEmitterInheritColor) != 0;
    const bool size = (record.properties & kSubEmitterInheritSize) != 0;
    const bool rotation = (record.properties & kSubEmitterInheritRotation) != 0;
    request.color = color ? p.color[particle] : ColorRGBA32(255, 255, 255, 255);
    request.size = Vector3f(1, 1, 1);
    if (size)
        request.size = p.uses3DSize ? Vector3f(p.size[0][particle], p.size[1][particle], p.size[2][particle])
                                    : Vector3f(p.size[0][particle], p.size[0][particle], p.size[0][particle]);
    request.rotation = Vector3f(0, 0, 0);
    request.axisOfRotation = Vector3f(0, 0, 0);
    if (rotation)
    {
        // Without 3D rotation the angle lives in the z channel and is spread over all three
        // components; a single size comes from channel 0 in the same way.
        request.rotation = p.uses3DRotation ? Vector3f(p.rotation[0][particle], p.rotation[1][particle], p.rotation[2][particle])
                                            : Vector3f(p.rotation[2][particle], p.rotation[2][particle], p.rotation[2][particle]);
        if (p.usesAxisOfRotation)
            request.axisOfRotation = Vector3f(p.axisOfRotation[0][particle], p.axisOfRotation[1][particle], p.axisOfRotation[2][particle]);
    }
    request.subEmitterIndex = recordIndex;
    request.count = int32_t(std::min<uint64_t>(count, uint64_t(std::numeric_limits<int32_t>::max())));
    // Held to count, so the rate's share cannot exceed the total after clamping.
    request.rateCount = int32_t(std::min<uint64_t>(rateCount, uint64_t(request.count)));
    request.deltaTime = deltaTime;
    request.time = time;
    request.age = 0.0f;
}

// Queues the children of a collision or death. Each starts from a fresh state seeded by the
// parent's current random value; the tiny times do not affect the count, which comes from a burst,
// but travel with the request.
void ParticleSystem::QueueEventSubEmissions(int32_t kind, size_t particle)
{
    const int32_t count = m_SubModule->recordCounts[kind];
    for (int32_t k = 0; k < count; ++k)
    {
        EmissionState emission;
        emission.Seed(m_State->emissionState.random.x);
        QueueSubEmission(emission, kind, k, particle, 0.0001f, 0.0001f, 1.0f);
    }
}

// Lets the particles in [first, end) emit from each birth child. step holds the step lengths of
// four lanes, indexed from first, so first must be the particle that lane 0 stands for.
void ParticleSystem::EmitBirthSubEmissions(size_t first, size_t end, const float step[4])
{
    const SubModule& module = *m_SubModule;
    ParticleSystemParticles& p = *m_Particles;
    end = std::min(end, p.GetParticleCount());
    for (int32_t b = 0; b < module.recordCounts[0]; ++b)
    {
        const SubEmitterEmissionRecord& record = module.records[size_t(b)];
        const float rate = record.emission.rateOverTime.scalar + record.emission.rateOverDistance.scalar;
        for (size_t i = first; i < end; ++i)
        {
            // Age in seconds: at 50 percent with an inverse lifetime of 0.5 (2 seconds), 50 * 0.01
            // / 0.5 = 1.
            const float age = p.agePercent[i] * 0.01f / p.invStartLifetime[i];
            const float h = age - record.startDelay;
            // With a delay of 0.2 and a duration of 1 the child emits at ages from 0.2 to just
            // under 1.2. The negated test also skips a NaN age.
            if (!(h >= 0.0f && h < record.duration))
                continue;
            EmissionState emission;
            emission.Seed(m_State->emissionState.random.x);
            if (b < 2 && b < p.extraCount)
                emission.toEmitAccumulator = p.extraFloats[b][i];
            else
                emission.toEmitAccumulator = h * rate - std::floor(h * rate);
            if (!std::isfinite(emission.toEmitAccumulator))
                emission.toEmitAccumulator = 0.0f;
            QueueSubEmission(emission, kSubEmitterBirth, b, i, h, step[(i - first) % 4], record.duration);
            // Must follow the queueing call, which changes the accumulator through its reference.
            if (b < 2 && b < p.extraCount)
                p.extraFloats[b][i] = emission.toEmitAccumulator;
        }
    }
}

void ParticleSystem::ProcessEmitRequests()
{
    ParticleSystemState& state = *m_State;
    // Requests a replay queues (a system that is its own sub-emitter) wait
    // for the next update: one pass over what was queued by this one.
    const int32_t count = state.emitRequestCount;
    for (int32_t i = 0; i < count && i < state.emitRequestCount; ++i)
    {
        // Copied, so that the request stays whole even if the replay touches the array it came
        // from.
        const SubEmitterRequest request = state.emitRequests[i];
        if (request.subEmitterIndex < 0 || size_t(request.subEmitterIndex) >= m_SubModule->records.size())
            continue;
        // The lookup by id skips a child destroyed since the request was queued.
        if (ParticleSystem* target = ResolveSystem(m_SubModule->records[size_t(request.subEmitterIndex)].system))
            target->EmitFromRequest(request);
    }
    state.emitRequestCount = 0;
}

// Replays one request inside the child: builds the emission frame, starts the particles with the
// inherited values, then steps just those particles forward by the request's age.
void ParticleSystem::EmitFromRequest(const SubEmitterRequest& request)
{
    if (request.count <= 0)
        return;
    ParticleSystemState& state = *m_State;
    const ParticleSystemSettings& settings = *m_Settings;
    const float speed = Magnitude(request.velocity);
    // Near rest there is no usable direction; zero avoids dividing by a vanishing speed, and the
    // identity stands in if no look rotation can be built.
    const Vector3f dir = speed > 0.00001f ? request.velocity / speed : Vector3f(0, 0, 0);
    // The up vector leans away from the direction so the two are not parallel: flying along y
    // gives c = 0 and up (0, 0, 1); flying along z gives c = 1 and up (0, 1, 0).
    const float c = std::fabs(dir.z);
    Quaternionf look(0, 0, 0, 1);
    if (!LookRotationToQuaternion(dir, Vector3f(0, c, 1.0f - c), look))
        look = Quaternionf(0, 0, 0, 1);
    Matrix4x4f lookMatrix;
    lookMatrix.SetTR(Vector3f(0, 0, 0), look);
    Matrix4x4f emitter;
    emitter.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            emitter.Get(r, k) = state.emitterRotation.Get(r, k);
    Matrix4x4f emission;
    MultiplyMatrices3x4(lookMatrix, emitter, emission);
    for (int r = 0; r < 3; ++r)
        emission.Get(r, 3) = request.position[r];
    Vector3f velocity = request.velocity;
    // The request arrives in world space, so a child that simulates elsewhere needs both the frame
    // and the velocity taken into its own space.
    if (settings.moveWithTransform != kParticleSpaceWorld)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(state.worldToLocal, emission, local);
        emission = local;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    const TimeManager* timeManager = GetTimeManager();
    const float step = timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.02f;
    float time = request.time;
    if (settings.looping && settings.lengthInSec > 0.0f)
        time = std::fmod(time, settings.lengthInSec);
    // Set just for this burst. The call without arguments after StartParticles must stay paired
    // with it, or later emissions would be started with this parent's values.
    m_InitialModule->SetEmitParams(request.color, request.size, request.rotation, request.axisOfRotation);
    EnsureArrays();
    // A mesh shape holds its mesh only through its own update; an idle child,
    // or one whose update ended first, takes it for the burst.
    const bool meshHeld = m_ShapeModule.meshCache.sharedMeshData != nullptr;
    if (m_ShapeModule.enabled)
        m_ShapeModule.AcquireMeshData(this);
    uint64_t count = uint64_t(request.count);
    size_t oldCount = 0;
    const size_t first = AllocateEmittedParticles(count, oldCount);
    StartParticles(request.emission, true, velocity, emission, request.deltaTime, time, 0.0f, first, uint64_t(request.rateCount), count,
                   SqrMagnitude(request.axisOfRotation) < 0.00001f);
    // Released only if this call acquired it; otherwise the child's own update would lose its
    // mesh.
    if (!meshHeld)
        m_ShapeModule.ReleaseMeshData();
    m_InitialModule->SetEmitParams();
    // Index 0 means the child held no particles. It is set playing so that the new ones are
    // simulated, with its own emission kept off.
    if (first == 0)
    {
        EnsurePlaying();
        state.stopEmitting = true;
        state.stopTime = timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
    }
    if (step > 0.0001f)
    {
        // Whole fixed steps of the time since the request; bounded by the
        // parent's frame, whose steps aged it.
        int guard = 0;
        // An age of 0.05 with a step of 0.02 runs two steps and leaves 0.01 unsimulated. The range
        // begins at first, so older particles are not stepped twice.
        for (float age = request.age; age >= step && guard < 1000; age -= step, ++guard)
            UpdateParticles(first, nullptr, step);
    }
    // Comes after the catch-up steps, which still address the new particles from first.
    CloseEmissionGap(first, oldCount, count);
}
