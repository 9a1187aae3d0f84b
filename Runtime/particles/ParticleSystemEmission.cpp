// How particles come into being: the amounts of a step placed into the
// arrays and spread over the step, deferred emission for stretches simulated
// at once, the script API's emission and its accessors; and the bounds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include <sys/resource.h>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/player/application/DeviceQueries.h"

namespace ParticleEmissionSteps
{
// Added to a particle's own seed before the draw, so the start speed is a repeatable random value.
// StartParticleVelocities and FlushPendingEmissions both use this key and must keep using the same
// one, or a seed would give different speeds on the two emission paths.
constexpr uint32_t kStartSpeedKey = 0x96AA4DE3u;
// Differs from the start speed's key so that the two draws of one particle start from different
// seeds.
constexpr uint32_t kInheritVelocityKey = 3401255u;

// The next multiple of four at or above n: 5 gives 8, while 8 and 0 stay as they are.
size_t RoundUp4(size_t n)
{
    return (n + 3) / 4 * 4;
}

// The largest magnitude a range reaches: a negative scalar leaves its
// range unswapped, and the bounds must not shrink for it.
float Magnitude(const MinMaxRange& range)
{
    return std::max(std::fabs(range.first), std::fabs(range.second));
}

// Replaces NaN as well as both infinities.
float FiniteOr(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}
} // namespace ParticleEmissionSteps
using namespace ParticleEmissionSteps;

namespace
{
// Zero means that no override is set, which is why a share of zero bytes cannot be asked for.
std::atomic<uint64_t> g_ParticleMemoryShareForTests{0};

uint64_t AddressableBytes()
{
    // Widened before the multiplication: 8192 MB is 2^33 bytes, which 32 bits cannot hold.
    uint64_t bytes = uint64_t(GetSystemMemoryMB()) * 1024 * 1024;
    rlimit limit{};
    // The soft address-space limit counts when it is the lower figure, or when the machine's
    // memory is unknown (0). A failed query or an unlimited process leaves the memory figure as it
    // is.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (bytes == 0 || uint64_t(limit.rlim_cur) < bytes))
        bytes = uint64_t(limit.rlim_cur);
    // No figure at all: a share of 4 GB.
    return bytes > 0 ? bytes : uint64_t(4) << 30;
}
} // namespace

uint64_t ParticleSystem::GetParticleMemoryShare()
{
    // The override is read on each call, ahead of the cached value, so a test can change or lift
    // it at any time.
    if (const uint64_t forTests = g_ParticleMemoryShareForTests.load(std::memory_order_relaxed))
        return forTests;
    // Worked out once, on the first call that gets here, and then kept: 16 GB addressable gives a
    // share of 2 GB. A process limit changed later is not picked up.
    static const uint64_t share = AddressableBytes() / 8;
    return share;
}

void ParticleSystem::SetParticleMemoryShareForTests(uint64_t bytes)
{
    g_ParticleMemoryShareForTests.store(bytes, std::memory_order_relaxed);
}

uint64_t ParticleSystem::GetParticleShareLimit() const
{
    // The floor of 1 guards the division while the arrays report no bytes per particle. With a
    // share of 1 GB and 200 bytes each, 5368709 particles fit. The result moves when the arrays'
    // layout changes, so it is computed afresh rather than stored.
    return GetParticleMemoryShare() / std::max<uint64_t>(1, m_Particles->GetBytesPerParticle());
}

// A stored limit of -1 becomes 2^64 - 1 here, so the memory share alone decides.
uint64_t ParticleSystem::GetParticleLimit() const
{
    // The stored limit compares unsigned against its sign-extended value, so
    // a negative one does not lower the bound.
    return std::min(uint64_t(int64_t(m_InitialModule->maxNumParticles)), GetParticleShareLimit());
}

void ParticleSystem::NoteParticleShare(uint64_t wanted)
{
    const uint64_t share = GetParticleShareLimit();
    // Silent in two cases: the wanted particles fit the share, or the stored limit is no higher
    // than the share and so is what cuts the emission.
    if (wanted <= share || share >= uint64_t(int64_t(m_InitialModule->maxNumParticles)))
        return;
    WarnOnce(kWarnParticleShareReached,
             Format("%llu particles would take more than the %llu MB one system may have; it holds at most %llu", (unsigned long long)wanted,
                    (unsigned long long)(GetParticleMemoryShare() >> 20), (unsigned long long)share)
                 .c_str());
}

// Reserve only provides capacity, and the particle count changes in Resize alone: growing to 36
// tries room for 64, then for 36, and ends with a count of 36 either way. The caller must check
// the result, as false means the new indices do not exist.
bool ParticleSystem::GrowParticles(uint64_t size)
{
    ParticleSystemParticles& p = *m_Particles;
    // Shrinking or keeping the count needs no new room, so it goes straight to Resize.
    if (size <= p.GetParticleCount())
        return p.Resize(size_t(size));
    // Room in steps of 32 when it can be had, else exactly what is asked.
    if ((p.Reserve(size_t((size + 31) / 32 * 32)) || p.Reserve(size_t(size))) && p.Resize(size_t(size)))
        return true;
    // The memory does not give what this emission asks: it is dropped, the
    // system keeps what it holds, and later emissions ask again (memory may
    // be free by then, or they may ask for less).
    WarnOnce(kWarnParticleRoomMissing, Format("room for %llu particles cannot be had; such emissions are dropped until there is room",
                                              (unsigned long long)size)
                                           .c_str());
    return false;
}

// Example: 5 held, 6 asked, a limit of 10. count drops to 5, oldCount is 5, the new particles
// start at index 8 and the arrays are sized to 16. Slots 5 to 7 are a gap and 13 to 15 are
// padding, both of which CloseEmissionGap removes afterwards.
size_t ParticleSystem::AllocateEmittedParticles(uint64_t& count, size_t& oldCount)
{
    ParticleSystemParticles& p = *m_Particles;
    const uint64_t c = p.GetParticleCount();
    // Told the full wish before the limit cuts it, since afterwards the excess could no longer be
    // seen.
    NoteParticleShare(c + count);
    const uint64_t d = std::min(GetParticleLimit(), c + count);
    const uint64_t base = std::min(d, c);
    // Never past the limit: a system already above it (the limit was lowered
    // since) is cut back to it and gets no new particles.
    count = std::min(d - base, count);
    oldCount = size_t(base);
    const uint64_t size = RoundUp4(size_t(RoundUp4(size_t(base)) + count));
    if (!GrowParticles(size))
    {
        // Nothing is emitted; the particles held stay as they were.
        count = 0;
        // The returned index equals the particle count here, so the caller's loops from the first
        // new particle to the end have nothing to run over.
        p.Resize(size_t(base));
        return size_t(base);
    }
    return RoundUp4(size_t(base));
}

// Three steps that depend on each other: make room on a group boundary, start and age the new
// particles, then close the gap left before them. StartParticles takes count by reference and
// lowers it for particles that die at once, and CloseEmissionGap needs that lowered number.
void ParticleSystem::EmitParticles(uint64_t rateCount, uint64_t count, float time, float step, float stepsBehind)
{
    if (count == 0)
        return;
    size_t oldCount = 0;
    const size_t first = AllocateEmittedParticles(count, oldCount);
    // Local particles start from the identity matrix, the others from the emitter's. Only world
    // space passes on the wish to inherit the emitter's velocity.
    const bool local = m_Settings->moveWithTransform == kParticleSpaceLocal;
    const Matrix4x4f emission = local ? Matrix4x4f::identity : m_State->emitterMatrix;
    StartParticles(m_State->emissionState, m_Settings->moveWithTransform == kParticleSpaceWorld, m_State->emitterVelocity, emission, step, time,
                   stepsBehind, first, rateCount, count, true);
    CloseEmissionGap(first, oldCount, count);
}

// Gives the new particles their start values, then carries each one forward by the time it has
// already lived within the step, so that a step's emission is spread along the path instead of
// starting in one clump. It works up to the current particle count, padding included.
void ParticleSystem::StartParticles(const EmissionState& emission, bool inheritVelocity, const Vector3f& emitterVelocity,
                                    const Matrix4x4f& emissionMatrix, float step, float time, float stepsBehind, size_t first, uint64_t rateCount,
                                    uint64_t& count, bool assignAxes)
{
    ParticleSystemParticles& p = *m_Particles;
    m_InitialModule->StartWithParams(*m_Settings, p, emissionMatrix, first, time);
    if (m_ShapeModule.enabled)
        m_ShapeModule.InitializeParticles(*m_State, p, emissionMatrix, first, assignAxes);
    if (m_LightsModule->enabled)
        m_LightsModule->AssignLights(p, first, size_t(count));
    // Must follow the shape module: until now velocity holds a direction, which this call
    // multiplies by the start speed.
    StartParticleVelocities(first, emitterVelocity, time, true, inheritVelocity);
    const size_t end = p.GetParticleCount();
    // first is a multiple of four, so each pass covers one whole group and lane l of lived belongs
    // to particle group + l.
    for (size_t group = first; group < end; group += 4)
    {
        float lived[4];
        for (int l = 0; l < 4; ++l)
        {
            const uint64_t k = group - first + size_t(l);
            // The first rateCount particles are spread over the step, the rest have lived no time.
            // With a spacing of 0.25, an accumulator of 0.4 and a rateCount of 3, the fractions
            // are 0.1, 0.35 and 0.6, and a fourth particle gets 0. In a step of 0.02 s the first
            // three have lived 0.002, 0.007 and 0.012 s. The clamp keeps every particle's birth
            // inside the step.
            const float w = k < rateCount ? std::clamp(emission.particleSpacing * (emission.toEmitAccumulator + float(k)), 0.0f, 1.0f) : 0.0f;
            lived[l] = step * w;
        }
        const size_t groupEnd = std::min(group + 4, end);
        // Runs before the positions are moved, because the move below reads velocity and
        // animatedVelocity.
        UpdateModulesPreIntegration(group, groupEnd, lived);
        for (size_t i = group; i < groupEnd; ++i)
        {
            // Turns the lived time back into a fraction of the step; a step of zero, as Emit
            // passes, must not divide.
            const float w = step > 0.0f ? lived[i - group] / step : 0.0f;
            for (int a = 0; a < 3; ++a)
            {
                // Puts the particle back to where the emitter was at its birth. At 10 units per
                // second, a step of 0.02 s, no steps behind and a fraction of 0.6, that is 0.12
                // units back. stepsBehind adds whole steps to this.
                p.position[a][i] -= emitterVelocity[a] * step * (stepsBehind + w);
                p.position[a][i] += (p.velocity[a][i] + p.animatedVelocity[a][i]) * lived[i - group];
            }
            // Age is kept in percent of the lifetime: 0.5 s lived of a 4 s lifetime adds 12.5.
            p.agePercent[i] += lived[i - group] * 100.0f * p.invStartLifetime[i];
            // Without 3D rotation only the z axis turns, so the loop starts at 2.
            if (p.usesRotationalSpeed)
                for (int a = p.uses3DRotation ? 0 : 2; a < 3; ++a)
                    p.rotation[a][i] += p.rotationalSpeed[a][i] * lived[i - group];
        }
        // New particles emit into their birth children over the time they
        // have lived already, as the update does for older ones.
        if (m_SubModule->enabled && m_SubModule->recordCounts[kSubEmitterBirth] > 0)
            EmitBirthSubEmissions(group, groupEnd, lived);
    }
    size_t alive = end;
    // KillParticle moves the last particle into slot i, so i stays put after a kill and the
    // newcomer is tested too. An age of exactly 100 percent survives.
    for (size_t i = first; i < alive;)
    {
        if (p.agePercent[i] > 100.0f)
        {
            KillParticle(i, alive);
            if (count > 0)
                --count;
        }
        else
        {
            ++i;
        }
    }
    p.Resize(alive);
}

// Scales the start directions by the start speed and then, if asked, adds the emitter's velocity.
// The order matters: added first, the emitter's part would be multiplied by the start speed as
// well.
void ParticleSystem::StartParticleVelocities(size_t first, const Vector3f& emitterVelocity, float time, bool applyStartSpeed, bool inheritVelocity)
{
    ParticleSystemParticles& p = *m_Particles;
    const size_t end = p.GetParticleCount();
    // Curves are evaluated over the system's length, so 1 s into a 5 s system reads them at 0.2.
    const float t = time / m_Settings->lengthInSec;
    if (applyStartSpeed)
    {
        const MinMaxCurve& speed = m_InitialModule->startSpeed;
        for (size_t i = first; i < end; ++i)
        {
            const float e = speed.Evaluate(t, RandomFromSeed(p.randomSeed[i] + kStartSpeedKey));
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i] *= e;
        }
    }
    const InheritVelocityModule& inherit = *m_InheritVelocityModule;
    // Only the initial mode acts at birth; any other mode leaves the velocities as scaled above.
    if (!inheritVelocity || !inherit.enabled || inherit.m_Mode != kInheritVelocityInitial)
        return;
    const int16_t mode = inherit.m_Curve.minMaxState;
    // A constant factor is settled at birth and goes straight into the velocity.
    if (mode == kMinMaxCurveConstant || mode == kMinMaxCurveTwoConstants)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float m = inherit.m_Curve.Evaluate(t, RandomFromSeed(p.randomSeed[i] + kInheritVelocityKey));
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i] += emitterVelocity[a] * m;
        }
    }
    else if (p.usesEmitterVelocity)
    {
        // For the curve modes the velocity stays untouched and the emitter's velocity at birth is
        // stored with the particle, provided the arrays keep that field.
        for (size_t i = first; i < end; ++i)
            for (int a = 0; a < 3; ++a)
                p.emitterVelocity[a][i] = emitterVelocity[a];
    }
}

// Fills the gap from the tail of the new particles instead of shifting them all. With oldCount 5,
// first 8 and 5 emitted, particles 10, 11 and 12 go to slots 5, 6 and 7, while 8 and 9 stay; the
// count becomes 10. If fewer were emitted than the gap is wide, all of them move. Sources lie at
// or above first and targets below it, so no copy overwrites one still to be read.
void ParticleSystem::CloseEmissionGap(size_t first, size_t oldCount, uint64_t emitted)
{
    ParticleSystemParticles& p = *m_Particles;
    const size_t size = p.GetParticleCount();
    if (first != oldCount)
    {
        const uint64_t gap = first - oldCount;
        const uint64_t moved = std::min(gap, emitted);
        for (uint64_t j = 0; j < moved; ++j)
        {
            const size_t from = size_t(first + emitted - moved + j);
            const size_t to = oldCount + size_t(j);
            if (from < size && to < size)
                p.CopyParticle(to, from);
        }
    }
    // Cuts off the moved tail and the padding of the last group; needed even when there was no
    // gap.
    p.Resize(std::min(size, size_t(oldCount + emitted)));
}

// Only records an emission; FlushPendingEmissions makes the particles from the records. The
// accumulator and spacing are copied now because they describe this step.
void ParticleSystem::QueuePendingEmission(uint64_t rateCount, uint64_t count, float time, float step)
{
    ParticleSystemState& state = *m_State;
    uint64_t total = 0;
    for (const PendingEmission& pending : state.pendingEmissions)
        total += uint64_t(std::max(pending.count, 0));
    NoteParticleShare(total + count);
    // Counts the records already in the list: with a limit of 1000, 900 recorded and 300 asked,
    // the new record gets 100. At or past the limit no record is added.
    const uint64_t limit = std::min(GetParticleLimit(), total + count);
    if (limit <= total)
        return;
    PendingEmission pending;
    pending.time = time;
    pending.elapsed = 0.0f;
    pending.accumulator = state.emissionState.toEmitAccumulator;
    // From a fraction of the step to seconds: a spacing of 0.25 in a step of 0.02 s is 0.005 s
    // between births.
    pending.spacingTime = state.emissionState.particleSpacing * step;
    // Capped to the largest int32 before the cast, which could otherwise turn negative.
    pending.count = int32_t(std::min<uint64_t>(limit - total, 0x7FFFFFFF));
    pending.rateCount = rateCount;
    state.pendingEmissions.push_back(pending);
}

// Creates the recorded particles and places each by formula at its present age, without stepping
// through the time between. The order is fixed: size the arrays, start each record, apply the
// shape, work out the motion, remove the dead, then let the motion modules catch up.
void ParticleSystem::FlushPendingEmissions()
{
    ParticleSystemState& state = *m_State;
    if (state.pendingEmissions.empty())
        return;
    ParticleSystemParticles& p = *m_Particles;
    const bool world = m_Settings->moveWithTransform == kParticleSpaceWorld;
    // Gravity has to be in the same space as the positions it is added to, hence the change to
    // local axes when the particles are not in world space.
    Vector3f gravity = m_InitialModule->GetGravity() * m_InitialModule->gravityModifier.scalar;
    if (!world)
        gravity = state.worldToLocal.MultiplyVector3(gravity);
    const size_t first = p.GetParticleCount();
    uint64_t total = first;
    for (const PendingEmission& pending : state.pendingEmissions)
        total += uint64_t(std::max(pending.count, 0));
    // The stored limit counts the pending particles alone; the share counts
    // those held too, the latest emissions giving way.
    const uint64_t share = GetParticleShareLimit();
    if (total > share)
    {
        NoteParticleShare(total);
        // Goes from the newest record back. With 1000 in total, a share of 900 and a last record
        // of 60, that record drops to 0 and the one before loses 40.
        for (size_t i = state.pendingEmissions.size(); i-- > 0 && total > share;)
        {
            PendingEmission& pending = state.pendingEmissions[i];
            const uint64_t cut = std::min<uint64_t>(uint64_t(std::max(pending.count, 0)), total - share);
            pending.count -= int32_t(cut);
            total -= cut;
        }
    }
    // Sized for the most the records can give; the count is cut to what they really produced after
    // they have started.
    if (!GrowParticles(RoundUp4(size_t(total))))
    {
        // Clearing the list is what drops the emissions; left in place, they would be asked for
        // again at the next flush.
        state.pendingEmissions.clear();
        return;
    }
    const Matrix4x4f emission = world ? state.emitterMatrix : Matrix4x4f::identity;
    dynamic_array<size_t> starts(kMemTempAlloc);
    size_t count = first;
    for (const PendingEmission& pending : state.pendingEmissions)
    {
        // Notes where each record's particles begin. A record's range ends where the next begins,
        // or at the final count for the last one.
        starts.push_back(count);
        m_InitialModule->Start(*m_Settings, p, emission, state.emitterVelocity, pending, count);
    }
    p.Resize(count);
    if (m_ShapeModule.enabled)
        m_ShapeModule.InitializeParticles(state, p, emission, first, true);
    for (size_t r = 0; r < state.pendingEmissions.size();)
    {
        const size_t from = starts[r];
        const size_t to = r + 1 < starts.size() ? starts[r + 1] : count;
        const float t = state.pendingEmissions[r].time / m_Settings->lengthInSec;
        for (size_t i = from; i < to; ++i)
        {
            // The time the particle has lived, as its start gave it.
            const float lived = p.agePercent[i] * 0.01f / p.invStartLifetime[i];
            // Same key and seed as in StartParticleVelocities, so the speed matches that of a
            // particle emitted step by step.
            const float e = m_InitialModule->startSpeed.Evaluate(t, RandomFromSeed(p.randomSeed[i] + kStartSpeedKey));
            for (int a = 0; a < 3; ++a)
            {
                // Read first because velocity still holds the start direction and is overwritten
                // below. With gravity -10, 2 s lived and a start velocity of 5 on an axis, the
                // position moves by -20 + 10 = -10 and the velocity becomes -20 + 5 = -15.
                const float direction = p.velocity[a][i];
                p.position[a][i] += gravity[a] * lived * (lived * 0.5f) + lived * (e * direction);
                p.velocity[a][i] = gravity[a] * lived + e * direction;
            }
        }
        if (from == count)
        {
            // Nothing came of it or of any record after it: the last record
            // takes its place. An empty record before others keeps its slot,
            // so every record's range stays its own.
            state.pendingEmissions[r] = state.pendingEmissions.back();
            state.pendingEmissions.pop_back();
            starts[r] = starts.back();
            starts.pop_back();
            continue;
        }
        ++r;
    }
    // Has to wait until every record is done: KillParticle moves particles between slots, which
    // would break the ranges in starts. As above, i advances only when nothing was killed.
    for (size_t i = first; i < count;)
    {
        if (p.agePercent[i] > 100.0f)
            KillParticle(i, count);
        else
            ++i;
    }
    p.Resize(count);
    // Comes last so that it sees survivors only, in their final slots.
    CatchUpMotionModules(first, count);
}

void ParticleSystem::EnsurePlaying()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (m_State->playState != kParticlePlaying)
    {
        m_State->playState = kParticlePlaying;
        // Set only when the system was not playing before; one that already plays keeps its own
        // setting.
        m_State->stopEmitting = true;
    }
    AddToManager();
}

// Emits on the spot, outside an update, with matrices taken fresh from the transform. Counts below
// 1 do nothing.
void ParticleSystem::Emit(int32_t count)
{
    if (count < 1)
        return;
    EnsurePlaying();
    if (m_Particles->GetParticleCount() == 0)
        EnsureArrays();
    ParticleSystemState& state = *m_State;
    // These five values are put back at the end, so the refresh made for this emission does not
    // replace what the last update left in them.
    const Matrix4x4f localToWorld = state.localToWorld;
    const Matrix4x4f worldToLocal = state.worldToLocal;
    const Matrix3x3f emitterRotation = state.emitterRotation;
    const Vector3f emitterScale = state.emitterScale;
    const Vector3f systemScale = state.systemScale;
    RefreshSpaceMatrices();
    // Only mesh data acquired here is released here; if it was already held, that hold must
    // outlast this call.
    const bool heldMesh = m_ShapeModule.meshCache.sharedMeshData != nullptr;
    m_ShapeModule.AcquireMeshData(this);
    // With a rateCount and a step of zero, no particle has lived any time yet: none is aged or
    // moved along its path.
    EmitParticles(0, uint64_t(count), state.time, 0.0f, 0.0f);
    if (!heldMesh)
        m_ShapeModule.ReleaseMeshData();
    state.localToWorld = localToWorld;
    state.worldToLocal = worldToLocal;
    state.emitterRotation = emitterRotation;
    state.emitterScale = emitterScale;
    state.systemScale = systemScale;
}

float ParticleSystem::GetStartSpeed() const
{
    return m_InitialModule->startSpeed.scalar;
}

float ParticleSystem::ClampWrittenValue(float value, float low, float high, const char* what)
{
    const float clamped = ClampModuleValue(value, low, high);
    // NaN equals nothing, itself included, so a NaN input also ends in the warning.
    if (!(clamped == value))
        WarnOnce(kWarnWrittenValueClamped, what);
    return clamped;
}

void ParticleSystem::SetStartSpeed(float value)
{
    // Makes UpdateBounds measure the live particles instead of predicting the box from the
    // settings, since those already in flight still have the earlier speed.
    m_State->invalidateProcedural = true;
    m_InitialModule->startSpeed.scalar = ClampWrittenValue(value, -100000.0f, 100000.0f, "startSpeed");
    m_InitialModule->startSpeed.BuildTwoSegmentPolynomials();
}

float ParticleSystem::GetStartDelay() const
{
    return m_Settings->startDelay.scalar;
}

void ParticleSystem::SetStartDelay(float value)
{
    // Negative values become 0.
    m_Settings->startDelay.scalar = ClampWrittenValue(value, 0.0f, kNoUpperBound, "startDelay");
    m_Settings->startDelay.BuildTwoSegmentPolynomials();
}

// --- bounds ---

void ParticleSystem::UpdateBounds()
{
    // First finds a box around the particle centres, either by measuring them or, while the closed
    // form holds, by predicting their reach from the settings. It then widens the box on all sides
    // by one margin for the particles' size.
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemState& state = *m_State;
    const ParticleRendererUpdateSettings& renderer = RendererSettingsForUpdate();
    const bool world = m_Settings->moveWithTransform == kParticleSpaceWorld;
    const bool stretched = renderer.present && renderer.renderMode == kParticleRenderStretch;
    const float inf = std::numeric_limits<float>::infinity();
    // An inside-out box: the first point included sets both corners.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    const size_t c = p.GetParticleCount();
    // The four-wide passes that read past the count see copies of the last
    // particle, never stale values.
    if (c % 4 != 0 && p.position[0].capacity() >= RoundUp4(c))
    {
        const size_t last = c - 1;
        auto pad = [&](ParticleSystemParticles::FloatArray& array) {
            float* data = array.data();
            // Writes into capacity beyond the array's size without changing the count: with 6
            // particles, slots 6 and 7 get copies of slot 5. Arrays that are not in use, or lack
            // the room, are left alone.
            if (data != nullptr && array.size() == c && array.capacity() >= RoundUp4(c))
                for (size_t i = c; i < RoundUp4(c); ++i)
                    data[i] = data[last];
        };
        for (int a = 0; a < 3; ++a)
        {
            pad(p.position[a]);
            pad(p.velocity[a]);
            pad(p.animatedVelocity[a]);
            // Without 3D size only x is kept up, and without 3D rotation only z.
            if (a == 0 || p.uses3DSize)
                pad(p.size[a]);
            if (a == 2 || p.uses3DRotation)
                pad(p.rotation[a]);
        }
        pad(p.agePercent);
    }
    auto include = [&](const Vector3f& v) {
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    };
    const InitialModule& initial = *m_InitialModule;
    // The prediction needs both: a set-up that supports it and no change since that invalidated
    // it.
    if (!(state.supportsProcedural && !state.invalidateProcedural))
    {
        for (int a = 0; a < 3; ++a)
        {
            const float* values = p.position[a].data();
            float least = lo[a], most = hi[a];
            for (size_t i = 0; i < c; ++i)
            {
                // A NaN position fails both comparisons and so leaves the box unchanged.
                least = values[i] < least ? values[i] : least;
                most = values[i] > most ? values[i] : most;
            }
            lo[a] = least;
            hi[a] = most;
        }
        // The condition skips this second pass entirely when neither stretching nor trails can
        // reach beyond the centres.
        for (size_t i = 0; i < c && (stretched || m_TrailModule->enabled); ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            if (stretched)
            {
                const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                                 p.velocity[2][i] + p.animatedVelocity[2][i]);
                const float squared = Dot(v, v);
                // Dividing by the speed makes this part's length independent of it. With a
                // velocity of 4, size 0.5, a length scale of 2 and a velocity scale of 0.1, the
                // term is 0.25 and the end lies 4 * 0.35 = 1.4 behind: 0.4 from speed and 1 from
                // size. Near-zero speeds skip the division.
                const float term = squared > 0.00001f ? p.size[0][i] * renderer.lengthScale / std::sqrt(squared) : 0.0f;
                include(position - v * (renderer.velocityScale + term));
            }
            if (m_TrailModule->enabled && p.usesTrails && i < p.trailHistory.count.size() && p.trailHistory.count[i] != 0)
            {
                const ParticleTrailHistory& h = p.trailHistory;
                // The histories lie one after another: particle 3 with 16 points each and its
                // oldest at 5 reads slot 53.
                const size_t slot = size_t(i * h.pointsPerParticle + h.oldest[i]);
                if (slot < h.points.size())
                    include(Vector3f(h.points[slot].x, h.points[slot].y, h.points[slot].z));
            }
        }
        // With no particles the box shrinks to the system's own origin, in the space the particles
        // use.
        if (c == 0)
            include(world ? state.localToWorld.GetPosition() : Vector3f(0, 0, 0));
    }
    else
    {
        const float T = initial.startLifetime.GetValueRange().second;
        const MinMaxRange speed = initial.startSpeed.GetValueRange();
        // The reach along z at the two ends of the speed range: speeds of 2 to 5 over 3 s give 6
        // and 15. A negative speed reaches behind the emitter.
        float travel[2] = {speed.first * T, speed.second * T};
        lo = hi = Vector3f(0, 0, 0);
        include(Vector3f(0, 0, travel[0]));
        include(Vector3f(0, 0, travel[1]));
        if (m_ShapeModule.enabled)
        {
            const Vector3f scale(FiniteOr(state.emitterScale.x, 0.0f), FiniteOr(state.emitterScale.y, 0.0f), FiniteOr(state.emitterScale.z, 0.0f));
            m_ShapeModule.GetEmissionBounds(lo, hi, scale, travel);
        }
        // Distance fallen over the longest lifetime, half of g times T squared: -10 over 2 s is
        // -20.
        Vector3f g = initial.GetGravity() * (T * T * 0.5f * initial.gravityModifier.scalar);
        if (!world)
            g = state.worldToLocal.MultiplyVector3(g);
        // Gravity pulls one way on each axis, so only that side grows; the other must still hold
        // newborn particles.
        for (int a = 0; a < 3; ++a)
        {
            hi[a] += std::max(g[a], 0.0f);
            lo[a] += std::min(g[a], 0.0f);
        }
        AddMotionDisplacementBounds(lo, hi, T);
        if (stretched)
        {
            const float sMax = Magnitude(speed);
            const float S = initial.size3D ? initial.startSizeY.GetValueRange().second : initial.startSize.GetValueRange().second;
            float k = renderer.velocityScale;
            // A system whose particles start at rest has no speed to divide by.
            if (sMax > 0.00001f)
                k += renderer.lengthScale * S / sMax;
            const float o = k * 0.5f * sMax;
            lo = lo - Vector3f(o, o, o);
            hi = hi + Vector3f(o, o, o);
        }
    }
    float m = Magnitude(initial.startSize.GetValueRange());
    if (p.uses3DSize)
        m = std::max({m, Magnitude(initial.startSizeY.GetValueRange()), Magnitude(initial.startSizeZ.GetValueRange())});
    m *= 0.71f;
    // The largest factor a size curve can apply. The y and z curves count only when the arrays
    // hold 3D sizes.
    auto curveFactor = [&](const MinMaxCurve& curve, const MinMaxCurve& y, const MinMaxCurve& z) {
        float f = Magnitude(curve.GetValueRange());
        if (p.uses3DSize)
            f = std::max({f, Magnitude(y.GetValueRange()), Magnitude(z.GetValueRange())});
        return f;
    };
    // Factors multiply: a start size of 2 gives 1.42 above, and a size curve reaching 1.5 makes it
    // 2.13.
    if (m_SizeModule->enabled)
        m *= curveFactor(m_SizeModule->curve, m_SizeModule->y, m_SizeModule->z);
    if (m_SizeBySpeedModule->enabled)
        m *= curveFactor(m_SizeBySpeedModule->curve, m_SizeBySpeedModule->y, m_SizeBySpeedModule->z);
    // The stored margin is a floor for the size so far; mesh extent and system scale still
    // multiply it.
    m = std::max(m, state.boundsMargin);
    if (renderer.present && renderer.renderMode == kParticleRenderMesh && renderer.largestMeshExtent != 0.0f)
        m *= renderer.largestMeshExtent;
    if (world)
        m *= std::max({state.systemScale.x, state.systemScale.y, state.systemScale.z});
    // Added after the multiplications, so the pivot offset itself is not scaled.
    if (renderer.present)
        m += std::max({std::fabs(renderer.pivot.x), std::fabs(renderer.pivot.y), std::fabs(renderer.pivot.z)});
    // An infinite or NaN margin would spoil the finite box, so it counts as none.
    m = FiniteOr(m, 0.0f);
    for (int a = 0; a < 3; ++a)
    {
        // A zero or infinite scale must not leave an unbounded or empty box.
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]))
            lo[a] = hi[a] = 0.0f;
        state.boundsMin[a] = lo[a] - m;
        state.boundsMax[a] = hi[a] + m;
    }
}
