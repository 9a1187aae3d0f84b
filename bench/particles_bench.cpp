// The particle update of a frame (BeginUpdateAll to SyncJobs) for 1 system
// of 50,000 particles, 100 of 500 and 500 of 100, inline and with the job
// system's workers, beside a plain loop over arrays doing the same work per
// particle (random draws for the newborn, gravity, integration, ageing and
// the kill scan). Reported per particle and as ratios against the plain
// loop; run under taskset with 2 and with 8 cores for the worker figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

struct Scene
{
    int systems;
    int particles;
};
const Scene kScenes[] = {{1, 50000}, {100, 500}, {500, 100}};

// Systems that keep about `particles` alive each: that many born a second,
// living one second, falling under gravity from a sphere.
std::vector<GameObject*> MakeScene(const Scene& scene)
{
    std::vector<GameObject*> objects;
    for (int i = 0; i < scene.systems; ++i)
    {
        GameObject* gameObject = CreateGameObject("Bench", "Transform", "ParticleSystem", nullptr);
        ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
        system.Stop(0);
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = uint32_t(i + 1);
        InitialModule& initial = system.GetInitialModule();
        initial.startLifetime = MakeConstantCurve(1.0f);
        initial.startSpeed = MakeConstantCurve(2.0f);
        initial.gravityModifier = MakeConstantCurve(1.0f);
        initial.maxNumParticles = scene.particles + 64;
        system.GetEmissionModule().rateOverTime = MakeConstantCurve(float(scene.particles));
        system.GetShapeModule().type = kShapeSphere;
        system.Play();
        objects.push_back(gameObject);
    }
    return objects;
}

size_t LiveParticles(const std::vector<GameObject*>& objects)
{
    size_t n = 0;
    for (GameObject* gameObject : objects)
        n += gameObject->QueryComponent<ParticleSystem>()->GetParticles().GetParticleCount();
    return n;
}

void Frame()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::SyncJobs(true);
}

void BM_ParticleFrame(benchmark::State& state)
{
    const Scene& scene = kScenes[state.range(0)];
    const bool workers = state.range(1) != 0;
    if (workers)
        CreateJobSystem();
    ParticleTimeValues time;
    time.deltaTime = kFrame;
    SetParticleTimeValuesForTests(&time);
    std::vector<GameObject*> objects = MakeScene(scene);
    // Warm-up: the systems reach their steady count and their arrays their size.
    for (int i = 0; i < 90; ++i)
        Frame();
    size_t particles = 0;
    for (auto _ : state)
    {
        Frame();
        particles += LiveParticles(objects);
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["particles"] = double(LiveParticles(objects));
    state.counters["workers"] = double(workers ? GetJobWorkerCount() : 0);
    for (GameObject* gameObject : objects)
        DestroyObjectChecked(gameObject);
    SetParticleTimeValuesForTests(nullptr);
    if (workers)
        DestroyJobSystem();
}
BENCHMARK(BM_ParticleFrame)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// The same per-particle work as plain arrays of one system.
struct PlainSystem
{
    std::vector<float> px, py, pz, vx, vy, vz, age, inv;
    uint32_t x = 1, y = 2, z = 3, w = 4;
    float accumulator = 0.0f;

    float Draw()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return float(w & 0x7FFFFF) * (1.0f / 8388608.0f);
    }

    void Step(float rate, float dt)
    {
        const float total = rate * dt + accumulator;
        const int born = int(total);
        accumulator = total - float(born);
        for (int i = 0; i < born; ++i)
        {
            const float u = Draw(), v = Draw(), s = Draw();
            px.push_back(u - 0.5f);
            py.push_back(v - 0.5f);
            pz.push_back(s - 0.5f);
            vx.push_back(2.0f * (u - 0.5f));
            vy.push_back(2.0f * (v - 0.5f));
            vz.push_back(2.0f * (s - 0.5f));
            age.push_back(0.0f);
            inv.push_back(1.0f / (1.0f + 0.0f * Draw()));
        }
        const size_t n = px.size();
        for (size_t i = 0; i < n; ++i)
        {
            vy[i] += -9.81f * dt;
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
            age[i] = std::min(age[i] + dt * 100.0f * inv[i], 100.00001f);
        }
        size_t count = n;
        for (size_t i = 0; i < count;)
        {
            if (age[i] > 100.0f)
            {
                --count;
                px[i] = px[count], py[i] = py[count], pz[i] = pz[count];
                vx[i] = vx[count], vy[i] = vy[count], vz[i] = vz[count];
                age[i] = age[count], inv[i] = inv[count];
            }
            else
            {
                ++i;
            }
        }
        for (std::vector<float>* a : {&px, &py, &pz, &vx, &vy, &vz, &age, &inv})
            a->resize(count);
    }
};

void BM_PlainLoop(benchmark::State& state)
{
    const Scene& scene = kScenes[state.range(0)];
    std::vector<PlainSystem> systems(size_t(scene.systems));
    for (PlainSystem& system : systems)
        for (std::vector<float>* a : {&system.px, &system.py, &system.pz, &system.vx, &system.vy, &system.vz, &system.age, &system.inv})
            a->reserve(size_t(scene.particles) + 64);
    for (int i = 0; i < 90; ++i)
        for (PlainSystem& system : systems)
            system.Step(float(scene.particles), kFrame);
    size_t particles = 0;
    for (auto _ : state)
    {
        for (PlainSystem& system : systems)
        {
            system.Step(float(scene.particles), kFrame);
            particles += system.px.size();
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
