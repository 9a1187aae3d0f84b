// The motion modules' per-update chain (velocity, force, limit velocity and
// rotation by speed) over 10,000 and 100,000 particles on their constant,
// fitted-polynomial and key-curve paths, beside a plain loop doing the same
// arithmetic; noise at its three qualities with the job system's workers
// (run under taskset with 1, 2, 4 and 8 cores for the worker figures); and
// the world-collision cache's size after 10,000 frames of a moving emitter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"

namespace
{
// All four entries hold the same frame time, so kSteps[0] stands for the whole array where a
// single step is needed, as in the plain loop and the collision run.
const float kSteps[4] = {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f};

// Fills the arrays from the index alone, with no random source, so every run starts from the same
// particles. The moduli 97, 13 and 100 vary neighbouring particles without making them sorted.
void FillParticles(ParticleSystemParticles& p, size_t n)
{
    // n + 3 is the room that a group of four starting at the last particle needs: indices n - 1 to
    // n + 2. The size itself stays n.
    p.Reserve(n + 3);
    p.Resize(n);
    for (int a = 0; a < 3; ++a)
    {
        // The rotational speed arrays are sized here by hand, and the flag is raised only once all
        // three hold n zeros.
        p.rotationalSpeed[a].reserve(n + 3);
        p.rotationalSpeed[a].resize_filled(n, 0.0f);
    }
    p.usesRotationalSpeed = true;
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = float(i % 97) * 0.1f + float(a);
            // Runs from -2.0 to 1.6 and is the same on all three axes.
            p.velocity[a][i] = float(i % 13) * 0.3f - 2.0f;
            p.animatedVelocity[a][i] = 0.0f;
        }
        p.agePercent[i] = float(i % 100);
        p.invStartLifetime[i] = 0.5f;
        // The product is cut to 32 bits. The multiplier is odd, so different indices below 2^32
        // get different seeds; index 0 gets seed 0.
        p.randomSeed[i] = uint32_t(i * 2654435761u);
    }
}

// 0 constant, 1 a fitted curve (two cubic segments), 2 a key curve too long
// to fit (evaluated from its keys).
MinMaxCurve MakePathCurve(int path, float scale)
{
    if (path == 0)
        return MakeConstantCurve(scale);
    // The scale goes into the curve state and the keys stay between 0.5 and 1, so curves of one
    // path differ only in scale.
    MinMaxCurve curve = MakeCurveState(scale);
    dynamic_array<Keyframe>& keys = curve.maxCurve.GetKeys();
    keys.clear();
    const int count = path == 1 ? 2 : 5;
    for (int k = 0; k < count; ++k)
    {
        const float t = float(k) / float(count - 1);
        // Path 1 gets the values 1.0 and 0.6 at times 0 and 1. Path 2 gets 1.0, 0.975, 0.75, 0.725
        // and 0.5, a quarter apart.
        Keyframe key(t, 1.0f - 0.5f * t + 0.1f * float(k % 2));
        keys.push_back(key);
    }
    // The keys were rewritten through the reference from GetKeys, so the cache is dropped before
    // the polynomials are built from them.
    curve.maxCurve.InvalidateCache();
    curve.BuildTwoSegmentPolynomials();
    return curve;
}

// Puts every curve of the four modules on one path, so a run times that path alone and not a
// mixture. The scales here are repeated as literals in the plain loop and have to change together
// with it.
struct Chain
{
    VelocityModule velocity;
    ForceModule force;
    ClampVelocityModule limit;
    RotationBySpeedModule rotation;

    explicit Chain(int path)
    {
        velocity.x = MakePathCurve(path, 1.0f);
        velocity.y = MakePathCurve(path, 2.0f);
        velocity.z = MakePathCurve(path, 0.5f);
        // A zero scale still goes through the chosen path, so the x and z axes are evaluated like
        // y.
        force.x = MakePathCurve(path, 0.0f);
        force.y = MakePathCurve(path, -9.8f);
        force.z = MakePathCurve(path, 0.0f);
        limit.magnitude = MakePathCurve(path, 4.0f);
        limit.dampen = 0.5f;
        rotation.curve = MakePathCurve(path, 1.0f);
        rotation.range = Vector2f(0.0f, 5.0f);
    }
};

void BM_MotionChain(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    const int path = int(state.range(1));
    ParticleSystemParticles p;
    FillParticles(p, n);
    ParticleSystemSettings settings;
    ParticleSystemState particleState;
    Chain chain(path);
    for (auto _ : state)
    {
        // Cleared on every iteration so that no animated velocity carries over from the last one.
        // The particles' own velocity isn't reset and keeps evolving through the run.
        for (int a = 0; a < 3; ++a)
            std::fill(p.animatedVelocity[a].begin(), p.animatedVelocity[a].end(), 0.0f);
        chain.velocity.Update(settings, particleState, p, 0, n);
        chain.force.Update(settings, particleState, p, 0, n, kSteps);
        chain.limit.Update(settings, particleState, p, 0, n, kSteps);
        chain.rotation.Update(p, 0, n, 0.0f);
        // Makes the compiler assume that all memory is read here, so the updates' writes can't be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    // The rate is particles per second and kInvert turns it into seconds per particle: 10,000
    // particles in 50 microseconds give 5e-9, which the console prints with an n suffix.
    state.counters["ns_per_particle"] = benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MotionChain)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// The same arithmetic on plain arrays: constant values, a cubic in the age,
// or a search over five keys with a cubic per segment, per module.
struct PlainArrays
{
    std::vector<float> v[3], a[3], age, speed;
};

// Expects t from 0 to 1, which both callers keep to. The cubic of path 1 falls from scale at t = 0
// to half of it at t = 1.
float PlainCurve(int path, float t, float scale)
{
    if (path == 0)
        return scale;
    if (path == 1)
        return scale * (((0.1f * t - 0.2f) * t - 0.4f) * t + 1.0f);
    // The segments are equally long, so the index comes straight from t: 0.6 gives segment 2 with
    // u = 0.4. The cap at 3 matters at t = 1, which would give segment 4 and instead ends segment
    // 3 with u = 1.
    const int segment = std::min(int(t * 4.0f), 3);
    const float u = t * 4.0f - float(segment);
    return scale * (((0.05f * u - 0.1f) * u - 0.1f * float(segment)) * u + 1.0f - 0.125f * float(segment));
}

void BM_MotionChainPlain(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    const int path = int(state.range(1));
    PlainArrays p;
    for (int k = 0; k < 3; ++k)
    {
        p.v[k].assign(n, 1.0f);
        p.a[k].assign(n, 0.0f);
    }
    p.age.resize(n);
    p.speed.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        p.age[i] = float(i % 100) * 0.01f;
    const float dt = kSteps[0];
    // The share of the excess speed taken away in a step: 1 - 0.5^0.5, about 0.293, at 1/60 s. A
    // speed of 6 over a limit of 4 drops to about 5.41, and two steps halve the excess.
    const float keep = 1.0f - std::pow(0.5f, 30.0f * dt);
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const float t = p.age[i];
            const float animated[3] = {PlainCurve(path, t, 1.0f), PlainCurve(path, t, 2.0f), PlainCurve(path, t, 0.5f)};
            // Only y is accelerated, as the chain's x and z forces have scale 0.
            p.v[1][i] += PlainCurve(path, t, -9.8f) * dt;
            float total[3];
            for (int k = 0; k < 3; ++k)
                total[k] = p.v[k][i] + animated[k];
            const float s = std::sqrt(total[0] * total[0] + total[1] * total[1] + total[2] * total[2]);
            const float limit = PlainCurve(path, t, 4.0f);
            const float limited = s > limit ? s + keep * (limit - s) : s;
            // Near-zero speeds get factor 0, which avoids dividing by zero.
            const float f = s > 0.00001f ? limited / s : 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                // The limit applies to the sum of both velocities, but only the particle's own
                // part is stored. Without the subtraction the animated part would be added again
                // on each iteration.
                p.v[k][i] = total[k] * f - animated[k];
                p.a[k][i] = animated[k];
            }
            // 0.2 maps speeds 0 to 5 onto the curve's 0 to 1, matching the chain's rotation range;
            // faster particles are held at 1.
            p.speed[i] += PlainCurve(path, std::min(1.0f, limited * 0.2f), 1.0f);
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MotionChainPlain)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

void BM_Noise(benchmark::State& state)
{
    const size_t n = 100000;
    ParticleSystemParticles p;
    FillParticles(p, n);
    ParticleSystemSettings settings;
    NoiseModule noise;
    noise.quality = int32_t(state.range(0));
    for (auto _ : state)
    {
        noise.Update(settings, p, 0, n, kSteps, 0.0f);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Reported with the timing so that runs under different core counts can be told apart.
    state.counters["workers"] = double(GetJobWorkerCount());
}
// Wall time is used because the main thread's processor time would leave out work done on the job
// system's workers.
BENCHMARK(BM_Noise)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fake ground that answers every swept segment with a hit, so that every
// query fills the cache; the emitter moves one unit a frame.
class GroundEverywhere : public IRaycast
{
public:
    // Each batch carries four lanes. A lane whose index is not below validCount is padding and
    // gets no hit, so hits gains one entry for each valid lane.
    void BatchRaycast(const RaycastSegmentBatch* batches, int32_t batchCount, int32_t validCount, dynamic_array<RaycastSegmentHit>& hits, uint32_t, bool,
                      int32_t, int32_t, bool) const override
    {
        for (int32_t b = 0; b < batchCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (batches[b].index[lane] < validCount)
                {
                    RaycastSegmentHit hit;
                    hit.index = batches[b].index[lane];
                    hit.start = Vector3f(batches[b].startX[lane], batches[b].startY[lane], batches[b].startZ[lane]);
                    hit.direction = Vector3f(0, -1, 0);
                    hit.normal = Vector3f(0, 1, 0);
                    // The hit lies at the segment's own start, so the contact points move along
                    // with the emitter.
                    hit.point = hit.start;
                    hit.colliderInstanceID = hit.bodyInstanceID = 1;
                    hits.push_back(hit);
                }
    }
    void BatchRaycastColliders(RaycastSegmentColliderBatch*, int32_t, Collider* const*, int32_t) const override {}
    bool Raycast(const Ray&, int32_t, int32_t, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, int32_t, int32_t, float, dynamic_array<RaycastHit>&) override {}
    GameObject* GetHitGameObject(const RaycastHit&) const override { return nullptr; }
};

void BM_CollisionCacheOfAMovingEmitter(benchmark::State& state)
{
    GroundEverywhere ground;
    const ParticleCollisionQueries queries{&ground, nullptr};
    size_t largest = 0;
    for (auto _ : state)
    {
        ParticleSystemParticles p;
        FillParticles(p, 256);
        ParticleSystemSettings settings;
        settings.moveWithTransform = kParticleSpaceWorld;
        ParticleSystemState particleState;
        CollisionModule module;
        module.type = kCollisionWorld;
        module.quality = kCollisionQualityMedium;
        for (int frame = 0; frame < 10000; ++frame)
        {
            // Places the particles afresh each frame, undoing whatever the last update did to
            // their height, fall or age. They sit on 16 columns a quarter apart, so frame 3 covers
            // x from 3 to 6.75.
            for (size_t i = 0; i < 256; ++i)
            {
                p.position[0][i] = float(frame) + float(i % 16) * 0.25f;
                p.position[1][i] = 1.0f;
                p.velocity[1][i] = -1.0f;
                p.agePercent[i] = 10.0f;
            }
            // Set again before every update, so what one frame leaves in this word doesn't affect
            // the next.
            particleState.workWords[0] = 64;
            module.Update(settings, particleState, p, 0, kSteps[0], queries);
            // Keeps the peak over all frames, since the count after the last frame alone would
            // miss an earlier maximum.
            largest = std::max(largest, module.cache.GetCount());
        }
    }
    state.counters["largest_cache_entries"] = double(largest);
    state.counters["cap"] = double(kMaxCachedParticleContacts);
}
BENCHMARK(BM_CollisionCacheOfAMovingEmitter)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

// The thread, its memory and the init entries are set up before the job system, and the job system
// before any benchmark. Teardown runs the other way round, so the workers are gone before the
// cleanup entries run.
int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    CreateJobSystem();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyJobSystem();
    RunCleanupEntries();
    return 0;
}
