// The particle update of a frame (BeginUpdateAll to SyncJobs) for 1 system
// of 50,000 particles, 100 of 500 and 500 of 100, inline and with the job
// system's workers, beside a plain loop over arrays doing the same work per
// particle (random draws for the newborn, gravity, integration, ageing and
// the kill scan). Reported per particle and as ratios against the plain
// loop; run under taskset with 2 and with 8 cores for the worker figures.
// The frame also counts its engine allocations after the warm-up.
//
// The geometry of one camera: 16,384 and 50,000 billboards with the default
// streams and with all of them, unsorted and sorted by distance, from
// render preparation to the end of its geometry jobs, beside a plain loop
// writing the same 36-byte view-aligned quads; and a frame of update,
// preparation and geometry for 20,000 live particles.
//
// Mesh mode (1000 particles of a 500-vertex mesh) and trails (1000
// particles of 32 points), each job beside a plain loop doing the same
// vertex arithmetic; the trails report their memory after growing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemGeometry.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/modules/TrailModule.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/TrailGeometry.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "bench/CountingAllocator.h"

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// Each scene holds 50,000 particles in total (1 x 50,000, 100 x 500, 500 x 100), so differences
// between them show what a system costs beside its particles. The benchmarks take the index into
// kScenes as their first argument.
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
        // The system is stopped while its modules are set up and played again once the last of
        // them is ready.
        system.Stop(0);
        // Fixed seeds make runs repeatable, and i + 1 gives each system of the scene a different
        // one.
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = uint32_t(i + 1);
        InitialModule& initial = system.GetInitialModule();
        initial.startLifetime = MakeConstantCurve(1.0f);
        initial.startSpeed = MakeConstantCurve(2.0f);
        initial.gravityModifier = MakeConstantCurve(1.0f);
        // The cap leaves 64 above the intended count, so emission that briefly runs ahead of the
        // deaths is not cut off: 500 particles get a cap of 564.
        initial.maxNumParticles = scene.particles + 64;
        // The living count settles at rate times lifetime: 500 born a second, each living 1 s,
        // keeps about 500 alive. At 60 frames a second that is 8 or 9 births a frame.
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

// The same count from the systems themselves: the timed loop looks up no
// component, as the plain loop reads its sizes directly.
size_t LiveParticles(const std::vector<ParticleSystem*>& systems)
{
    size_t n = 0;
    for (ParticleSystem* system : systems)
        n += system->GetParticles().GetParticleCount();
    return n;
}

// Starts the update of the systems and then waits for its jobs. Particle counts and arrays may be
// read once this returns, not between the two calls.
void Frame()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::SyncJobs(true);
}

void BM_ParticleFrame(benchmark::State& state)
{
    const Scene& scene = kScenes[state.range(0)];
    const bool workers = state.range(1) != 0;
    // The job system is created for the worker variant alone, and the matching test at the end
    // destroys it, so the next variant starts without one.
    if (workers)
        CreateJobSystem();
    // The address of this local is handed to the particle code, so it has to be withdrawn with
    // nullptr before the function returns.
    ParticleTimeValues time;
    time.deltaTime = kFrame;
    SetParticleTimeValuesForTests(&time);
    std::vector<GameObject*> objects = MakeScene(scene);
    std::vector<ParticleSystem*> systems;
    for (GameObject* gameObject : objects)
        systems.push_back(gameObject->QueryComponent<ParticleSystem>());
    // Warm-up: the systems reach their steady count and their arrays their size.
    for (int i = 0; i < 90; ++i)
        Frame();
    // The 90 frames above cover 1.5 s, longer than the 1 s lifetime, so by now deaths balance
    // births.
    size_t particles = 0;
    // Cleared after the warm-up, so the allocations that grew the arrays do not count against the
    // timed frames.
    CountingAllocator::s_Allocations = 0;
    BeginCounting();
    for (auto _ : state)
    {
        Frame();
        particles += LiveParticles(systems);
    }
    EndCounting();
    state.counters["allocations_per_frame"] = benchmark::Counter(double(CountingAllocator::s_Allocations.load()), benchmark::Counter::kAvgIterations);
    // kIsRate divides the total by the elapsed time and kInvert turns the result over, which gives
    // seconds per particle. 50,000 particles in a 1 ms frame come to 0.00000002 s, printed as 20n.
    state.counters["ns_per_particle"] = benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["particles"] = double(LiveParticles(objects));
    // The worker count has to be read while the job system still exists.
    state.counters["workers"] = double(workers ? GetJobWorkerCount() : 0);
    for (GameObject* gameObject : objects)
        DestroyObjectChecked(gameObject);
    SetParticleTimeValuesForTests(nullptr);
    if (workers)
        DestroyJobSystem();
}
// Three scenes, each without and with workers, make six runs. Wall-clock time is needed because
// the main thread's CPU time would miss what the workers do.
BENCHMARK(BM_ParticleFrame)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// The same per-particle work as plain arrays of one system.
struct PlainSystem
{
    // Parallel arrays: index i is the same particle in all eight, so each push, move and resize
    // must touch every one of them.
    std::vector<float> px, py, pz, vx, vy, vz, age, inv;
    // The generator's state must not be all zero, since shifts and XORs would then yield nothing
    // but zeros.
    uint32_t x = 1, y = 2, z = 3, w = 4;
    float accumulator = 0.0f;

    // An xorshift step over four words, with the low 23 bits scaled to [0, 1). From the starting
    // state t = 1 ^ 2048 = 2049, the new w is 4 ^ 0 ^ 2049 ^ 8 = 2061, and the draw is 2061 /
    // 8388608, about 0.00025. The largest draw is 8388607 / 8388608, just below 1.
    float Draw()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return float(w & 0x7FFFFF) * (1.0f / 8388608.0f);
    }

    // One frame in three passes: births are appended, then every particle including the newborn is
    // moved and aged, then the dead are removed.
    void Step(float rate, float dt)
    {
        // The fraction of a birth is carried to the next step, so the rate holds over time. At 500
        // a second and 1/60 s, total is 8.33: 8 are born and 0.33 is kept, which adds a ninth
        // birth about every third step.
        const float total = rate * dt + accumulator;
        const int born = int(total);
        accumulator = total - float(born);
        for (int i = 0; i < born; ++i)
        {
            const float u = Draw(), v = Draw(), s = Draw();
            px.push_back(u - 0.5f);
            py.push_back(v - 0.5f);
            pz.push_back(s - 0.5f);
            // Velocity reuses the position's draws, so a newborn starts off straight away from the
            // centre of the cube it was placed in.
            vx.push_back(2.0f * (u - 0.5f));
            vy.push_back(2.0f * (v - 0.5f));
            vz.push_back(2.0f * (s - 0.5f));
            age.push_back(0.0f);
            // The draw is multiplied by zero, so inv is 1 for a life of one second, yet the
            // generator still does the work of a fourth draw per newborn.
            inv.push_back(1.0f / (1.0f + 0.0f * Draw()));
        }
        const size_t n = px.size();
        for (size_t i = 0; i < n; ++i)
        {
            // Velocity changes before position, so this step's gravity already acts on this step's
            // movement.
            vy[i] += -9.81f * dt;
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
            // Age is a percentage: at 1/60 s and inv 1 it grows by about 1.67 a step and reaches
            // 100 after about 60 steps. The clamp lies just above 100, so a clamped particle still
            // passes the > 100 test below.
            age[i] = std::min(age[i] + dt * 100.0f * inv[i], 100.00001f);
        }
        size_t count = n;
        for (size_t i = 0; i < count;)
        {
            // The last live particle is copied over the dead one, and i stays put because the
            // particle moved in has not been tested yet. With count 4 and index 1 dead, particle 3
            // moves to 1, count becomes 3 and index 1 is tested again. Order is not kept.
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
        // Shrinking keeps each vector's capacity, so later births reuse the storage.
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
    // The same 90 warm-up steps as the engine's benchmark, so both sides are timed at a steady
    // count.
    for (int i = 0; i < 90; ++i)
        for (PlainSystem& system : systems)
            system.Step(float(scene.particles), kFrame);
    size_t particles = 0;
    for (auto _ : state)
    {
        for (PlainSystem& system : systems)
        {
            system.Step(float(scene.particles), kFrame);
            // Counts the survivors after the step, as BM_ParticleFrame does, so the two
            // per-particle figures divide by the same kind of number.
            particles += system.px.size();
        }
        // Makes the compiler treat the arrays as read here, so it can't drop the stores.
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// --- geometry ---

// The engine's null device: dynamic chunks in memory, draws that do nothing.
struct NullDeviceScope
{
    // The provider and the factory serve just this one initialization. Both are taken back once
    // the device exists, so they do not outlive the scope.
    NullDeviceScope()
    {
        SetSelectedGraphicsAPIProvider([]() { return 0; });
        SetGfxDeviceFactory(kGfxRendererNull, &CreateNullGfxDevice);
        InitializeGfxDevice(kGfxCreateDirect);
        SetGfxDeviceFactory(kGfxRendererNull, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        GetGraphicsCaps().supportsNativeQuads = false;
    }
    // The benchmarks put this scope in an inner block, so the device is destroyed before
    // DestroyJobSystem is called.
    ~NullDeviceScope() { DestroyGfxDevice(); }
};

// A world-to-camera matrix that flips z and shifts it by -20, so a point's camera z is -z - 20.
// The billboards' cube, z from -5 to 5, lands between -15 and -25, wholly on the negative side
// that the camera looks along.
Matrix4x4f BenchCamera()
{
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    m.Get(2, 3) = -20.0f;
    return m;
}

// count still particles of one system spread over a 10-unit cube.
GameObject* MakeBillboards(int count)
{
    GameObject* gameObject = CreateGameObject("Billboards", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
    system.Stop(0);
    // Off the manager's list and with an emission rate of zero, the system changes just through
    // the explicit calls made here and by the callers.
    system.RemoveFromManager();
    system.GetSettings().autoRandomSeed = false;
    system.GetEmissionModule().rateOverTime = MakeConstantCurve(0.0f);
    // The cap is set before Emit, since the burst has to fit under it for the full count to be
    // born.
    system.GetInitialModule().maxNumParticles = count;
    system.GetInitialModule().startLifetime = MakeConstantCurve(100.0f);
    system.Emit(count);
    ParticleSystemParticles& p = system.GetParticles();
    // A fixed seed gives the same positions on every call, so an engine benchmark and its plain
    // peer work on equal particles. It must not be zero, or the XOR shifts would stay at zero.
    uint32_t x = 12345;
    const auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return float(x & 0xFFFF) / 65535.0f;
    };
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        // The draw covers 0 to 1 with both ends included, so each coordinate lies in -5 to 5.
        p.position[0][i] = 10.0f * next() - 5.0f;
        p.position[1][i] = 10.0f * next() - 5.0f;
        p.position[2][i] = 10.0f * next() - 5.0f;
        p.agePercent[i] = 50.0f;
    }
    return gameObject;
}

// Moves the dynamic vertex buffer on to its next frame. Without this, all passes of a benchmark
// would build their geometry into a single frame.
void NextRenderFrame()
{
    GetGfxDevice().GetDynamicVBO().NewFrame(AdvanceDynamicVBOFrame());
}

// Render preparation to the end of the geometry jobs of one camera.
void BM_ParticleGeometry(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool allStreams = state.range(1) != 0;
    const bool sorted = state.range(2) != 0;
    CreateJobSystem();
    {
        NullDeviceScope device;
        GameObject* gameObject = MakeBillboards(count);
        ParticleSystemRenderer& renderer = *gameObject->QueryComponent<ParticleSystemRenderer>();
        // The arguments are the particle count, all streams or the default ones, and sorted or
        // unsorted. They are set before the first build, which depends on them.
        renderer.m_UseCustomVertexStreams = allStreams;
        renderer.m_VertexStreamMask = allStreams ? int32_t(kParticleStreamAll) : ParticleSystemRenderer::kDefaultVertexStreams;
        renderer.m_SortMode = sorted ? 1 : 0;
        renderer.m_MaxParticleSize = 100.0f;
        // BuildGeometryJobs takes an array of renderers, so the address of this one pointer stands
        // for an array of length 1.
        BaseRenderer* base = &renderer;
        const Matrix4x4f camera = BenchCamera();
        for (auto _ : state)
        {
            // Advancing the buffer's frame is not part of the geometry work, so the clock is
            // stopped around it.
            state.PauseTiming();
            NextRenderFrame();
            state.ResumeTiming();
            ParticleSystemRenderer::BuildGeometryJobs(&base, 1, nullptr, camera);
        }
        const int64_t quads = int64_t(state.iterations()) * count;
        state.counters["ns_per_particle"] = benchmark::Counter(double(quads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["bytes_per_vertex"] = double(renderer.GetVertexStride());
        // Rounds up, so a partly filled last range counts too: with 1000 quads to a range, 2500
        // particles would give (2500 + 999) / 1000 = 3.
        state.counters["draw_ranges"] = double((count + int(kMaxParticleQuadsPerRange) - 1) / int(kMaxParticleQuadsPerRange));
        DestroyObjectChecked(gameObject);
    }
    DestroyJobSystem();
}
BENCHMARK(BM_ParticleGeometry)->ArgsProduct({{16384, 50000, 100000}, {0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();

// The same view-aligned quads of size 1 (position, normal, colour, UV) for
// the same particles, written by a plain loop.
void BM_PlainQuads(benchmark::State& state)
{
    const int count = int(state.range(0));
    GameObject* gameObject = MakeBillboards(count);
    const ParticleSystemParticles& p = gameObject->QueryComponent<ParticleSystem>()->GetParticles();
    Matrix4x4f cameraToWorld;
    // The quads are written in world space, so the camera's axes are needed there, and the inverse
    // of the world-to-camera matrix supplies them.
    Matrix4x4f::InvertAffine(BenchCamera(), cameraToWorld);
    // The x and y axes are halved here so that multiplying by a size gives the distance from
    // centre to edge: size 1 puts the edges at -0.5 and +0.5. The normal is the camera's z axis,
    // shared by every vertex.
    const Vector3f cx = cameraToWorld.GetAxisX() * 0.5f, cy = cameraToWorld.GetAxisY() * 0.5f, n = cameraToWorld.GetAxisZ();
    struct Vertex
    {
        Vector3f position;
        Vector3f normal;
        ColorRGBA32 color;
        float u, v;
    };
    // 12 bytes each for position and normal, 4 for the colour and 8 for the UV. Padding would
    // change the amount written and spoil the comparison.
    static_assert(sizeof(Vertex) == 36, "the default particle vertex");
    std::vector<Vertex> out(size_t(count) * 4);
    for (auto _ : state)
    {
        Vertex* v = out.data();
        // The loop reads count particles without asking the system how many it has, so it depends
        // on MakeBillboards having emitted all of them.
        for (size_t i = 0; i < size_t(count); ++i, v += 4)
        {
            const Vector3f c(p.position[0][i], p.position[1][i], p.position[2][i]);
            const float s = p.size[0][i];
            // Corners go top left, top right, bottom right, bottom left as the camera sees them,
            // with v = 1 at the top.
            v[0] = {c - cx * s + cy * s, n, p.color[i], 0, 1};
            v[1] = {c + cx * s + cy * s, n, p.color[i], 1, 1};
            v[2] = {c + cx * s - cy * s, n, p.color[i], 1, 0};
            v[3] = {c - cx * s - cy * s, n, p.color[i], 0, 0};
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(int64_t(state.iterations()) * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyObjectChecked(gameObject);
}
BENCHMARK(BM_PlainQuads)->Arg(16384)->Arg(50000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();

// A frame of 20,000 live particles: their update, then preparation and
// geometry for one camera (run on 2 cores for the budget of 8 ms).
void BM_ParticleFrameWithGeometry(benchmark::State& state)
{
    CreateJobSystem();
    {
        NullDeviceScope device;
        ParticleTimeValues time;
        time.deltaTime = kFrame;
        SetParticleTimeValuesForTests(&time);
        std::vector<GameObject*> objects = MakeScene(Scene{1, 20000});
        // 1.5 s of updates before timing, so the system holds its steady count of about 20,000
        // from the first timed frame.
        for (int i = 0; i < 90; ++i)
            Frame();
        ParticleSystemRenderer& renderer = *objects[0]->QueryComponent<ParticleSystemRenderer>();
        BaseRenderer* base = &renderer;
        const Matrix4x4f camera = BenchCamera();
        for (auto _ : state)
        {
            // Unlike in BM_ParticleGeometry, the buffer's frame change is timed here, as part of a
            // whole frame.
            NextRenderFrame();
            // Frame waits for the update jobs before it returns, so the geometry build that
            // follows reads finished particles.
            Frame();
            ParticleSystemRenderer::BuildGeometryJobs(&base, 1, nullptr, camera);
        }
        state.counters["particles"] = double(LiveParticles(objects));
        state.counters["workers"] = double(GetJobWorkerCount());
        // Objects go first, then the time values, then the device at the end of the block, and the
        // job system last.
        for (GameObject* gameObject : objects)
            DestroyObjectChecked(gameObject);
        SetParticleTimeValuesForTests(nullptr);
    }
    DestroyJobSystem();
}
BENCHMARK(BM_ParticleFrameWithGeometry)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// --- mesh particles and trails ---

// A grid mesh of n vertices (positions only) in triangles.
Mesh* MakeGridMesh(uint32_t n)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    mesh->Reset();
    mesh->AwakeAfterLoad(4);
    std::vector<Vector3f> positions;
    // Rows of 25 vertices spaced 0.04 apart: 500 vertices make 20 rows, 0.96 wide and 0.76 high,
    // with a small ripple in z.
    for (uint32_t v = 0; v < n; ++v)
        positions.push_back(Vector3f(float(v % 25) * 0.04f, float(v / 25) * 0.04f, float(v % 7) * 0.01f));
    std::vector<uint32_t> triangles;
    // The bound keeps v + 25 inside the mesh. For 500 vertices v runs over the even numbers to
    // 472, so the highest index is 497 and there are 237 triangles, or 711 indices.
    for (uint32_t v = 0; v + 26 < n; v += 2)
        triangles.insert(triangles.end(), {v, v + 1, v + 25});
    mesh->SetVertices(positions.data(), n);
    mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, true);
    return mesh;
}

// The mesh job of one record: 1000 particles of a 500-vertex mesh, the
// default mesh streams (position, colour, one UV: 24 bytes).
void BM_MeshParticleGeometry(benchmark::State& state)
{
    Mesh* mesh = MakeGridMesh(500);
    GameObject* gameObject = MakeBillboards(1000);
    ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
    ParticleSystemRenderer& renderer = *gameObject->QueryComponent<ParticleSystemRenderer>();
    renderer.m_RenderMode = kParticleRenderMesh;
    renderer.m_Mesh[0] = mesh;
    // The mesh list and then the vertex format are brought up to date after the mode and mesh
    // change, before the stride is read to size the buffer.
    renderer.RebuildMeshList();
    renderer.UpdateVertexFormat();
    std::vector<uint8_t> vertices(1000u * 500u * renderer.GetVertexStride());
    // Room for 2000 indices a particle, well above the 711 that the 500-vertex grid has.
    std::vector<uint16_t> indices(1000u * 2000u);
    for (auto _ : state)
    {
        // The job list is built by hand and run on this thread into plain vectors, so no device or
        // job system is needed. Creating, filling and releasing the list are inside the timing.
        ParticleGeometryJobList* list = ParticleGeometryJobList::Create(1, 0);
        ParticleSystemGeometryJob& job = list->jobs[0];
        renderer.FillGeometryJob(system, nullptr, BenchCamera(), job, 10.0f);
        job.modules = system.GetRenderModules();
        // Every pass takes a new reference on the particle data for its own job, before
        // GenerateParticleGeometry reads it.
        job.modules.particles->AddReference();
        renderer.FillMeshGeometry(job.meshGeometry, system.GetParticles());
        // The end offsets of the last chunk serve as the totals for the whole entry, so there must
        // be at least one chunk.
        const int last = job.meshGeometry.chunkCount - 1;
        list->entries[0] = DynamicGeometryJobEntry{vertices.data(), indices.data(), uint32_t(job.meshGeometry.chunkVertexEnd[last]),
                                                   uint32_t(job.meshGeometry.chunkIndexEnd[last]), renderer.GetVertexStride()};
        list->count = 1;
        GenerateParticleGeometry(&list->header, 0);
        ReleaseGeometryJobList(&list->header);
        benchmark::ClobberMemory();
    }
    // 1000 particles of 500 vertices make 500,000 vertices a pass.
    state.counters["ns_per_vertex"] = benchmark::Counter(double(int64_t(state.iterations()) * 500000), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_vertex"] = double(renderer.GetVertexStride());
    DestroyObjectChecked(gameObject);
    DestroyObjectChecked(mesh);
}
BENCHMARK(BM_MeshParticleGeometry)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();

// The same copies by a plain loop: a matrix per particle from its position,
// rotation and size, every vertex through it, the colour and a zero UV.
void BM_PlainMeshCopies(benchmark::State& state)
{
    Mesh* mesh = MakeGridMesh(500);
    GameObject* gameObject = MakeBillboards(1000);
    const ParticleSystemParticles& p = gameObject->QueryComponent<ParticleSystem>()->GetParticles();
    const StridedChannelPointer positions = mesh->GetChannelPointerIfFormat(kVertexChannelPosition, kChannelFormatFloat, 3);
    const uint16_t* triangles = mesh->GetSubMeshIndexPointer(0);
    const uint32_t indexCount = mesh->GetSubMesh(0).indexCount;
    struct Vertex
    {
        Vector3f position;
        ColorRGBA32 color;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "the default mesh particle vertex");
    std::vector<Vertex> out(1000u * 500u);
    std::vector<uint16_t> indices(1000u * 2000u);
    for (auto _ : state)
    {
        Vertex* v = out.data();
        uint16_t* index = indices.data();
        uint32_t base = 0;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            Matrix4x4f m;
            // A quaternion holds the sine and cosine of half the angle. This one turns about the y
            // axis.
            const float half = p.rotation[2][i] * 0.5f;
            m.SetTR(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]), Quaternionf(0, std::sin(half), 0, std::cos(half)));
            const float s = p.size[0][i];
            // Scales just the upper 3x3 part, so the mesh grows about the particle's centre and
            // the translation in column 3 stays as it is.
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    m.Get(r, c) *= s;
            // Indices are 16-bit, so the base starts again at 0 before it would overflow. A base
            // of 65000 still passes (65500), with 65499 as its highest index, while 65500 would
            // reach 66000 and wraps. The vertex pointer runs on, so indices after a wrap count
            // from a new block's start.
            if (base + 500 >= 65535)
                base = 0;
            for (uint32_t k = 0; k < 500; ++k, ++v)
            {
                Vector3f q;
                // The mesh's vertices are stepped through by its own stride, and memcpy reads the
                // three floats without assuming a type or alignment.
                std::memcpy(&q, static_cast<const uint8_t*>(positions.pointer) + k * positions.stride, 12);
                *v = {m.MultiplyPoint3(q), p.color[i], 0.0f, 0.0f};
            }
            for (uint32_t k = 0; k < indexCount; ++k)
                *index++ = uint16_t(triangles[k] + base);
            base += 500;
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_vertex"] = benchmark::Counter(double(int64_t(state.iterations()) * 500000), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyObjectChecked(gameObject);
    DestroyObjectChecked(mesh);
}
BENCHMARK(BM_PlainMeshCopies)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();

// 1000 moving particles whose trails grew to 32 points each.
GameObject* MakeTrails()
{
    GameObject* gameObject = MakeBillboards(1000);
    ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
    TrailModule& trail = system.GetTrailModule();
    trail.enabled = true;
    trail.lifetime = MakeConstantCurve(1.0f);
    trail.minVertexDistance = 0.0f;
    ParticleSystemParticles& p = system.GetParticles();
    p.usesTrails = true;
    // The history is sized by the particles' capacity and must be in place before the first trail
    // update writes to it.
    p.trailHistory.Resize(p.GetCapacity(), -1);
    // Every step lifts each particle by 0.05 before the trail is updated, so successive points lie
    // apart. Over 32 steps the particles rise 1.6 units.
    for (int step = 0; step < 32; ++step)
    {
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            p.position[1][i] += 0.05f;
        trail.Update(p, Matrix4x4f::identity, false, 0, 0.001f);
    }
    // Counted after the last update, because both trail benchmarks size their output by the
    // estimate this leaves in the module.
    trail.CountGeometryVertices(p);
    return gameObject;
}

void BM_TrailGeometry(benchmark::State& state)
{
    GameObject* gameObject = MakeTrails();
    ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
    const TrailModule& trail = system.GetTrailModule();
    // The buffer holds exactly the estimated number of vertices, and the same estimate goes to
    // WriteTrailGeometry along with it.
    std::vector<uint8_t> out(size_t(trail.vertexEstimate) * sizeof(TrailVertex));
    ParticleTrailGeometryJob job;
    job.modules = system.GetRenderModules();
    job.pointsToCamera = BenchCamera();
    Matrix4x4f::InvertAffine(job.pointsToCamera, job.cameraToWorld);
    job.sizeAffectsWidth = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(WriteTrailGeometry(out.data(), trail.vertexEstimate, job));
        benchmark::ClobberMemory();
    }
    const ParticleTrailHistory& h = system.GetParticles().trailHistory;
    state.counters["ns_per_vertex"] = benchmark::Counter(double(int64_t(state.iterations()) * int64_t(trail.vertexEstimate)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["points_per_particle"] = double(h.pointsPerParticle);
    // Uses capacity instead of size, so the figure is the memory held. It adds the points to three
    // arrays of 64-bit values, each taken to be as large as count.
    state.counters["trail_bytes"] = double(h.points.capacity() * sizeof(Vector4f) + 3 * h.count.capacity() * sizeof(uint64_t));
    DestroyObjectChecked(gameObject);
}
BENCHMARK(BM_TrailGeometry)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();

// The same ribbons by a plain loop: the points into camera space, the
// segment lengths, side normals and joins, two vertices a point back in the
// world.
void BM_PlainRibbons(benchmark::State& state)
{
    GameObject* gameObject = MakeTrails();
    const ParticleSystemParticles& p = gameObject->QueryComponent<ParticleSystem>()->GetParticles();
    const ParticleTrailHistory& h = p.trailHistory;
    const Matrix4x4f toCamera = BenchCamera();
    Matrix4x4f toWorld;
    Matrix4x4f::InvertAffine(toCamera, toWorld);
    std::vector<TrailVertex> out(size_t(gameObject->QueryComponent<ParticleSystem>()->GetTrailModule().vertexEstimate));
    // One more than the stored points, because the particle's current position is the head of its
    // ribbon.
    std::vector<Vector3f> camera(h.pointsPerParticle + 1);
    std::vector<Vector3f> normals(h.pointsPerParticle + 1);
    for (auto _ : state)
    {
        TrailVertex* v = out.data();
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            const uint64_t n = h.count[i] + 1;
            camera[0] = toCamera.MultiplyPoint3(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
            for (uint64_t k = 1; k < n; ++k)
            {
                // The points form a ring for each particle, read here from newest to oldest. With
                // 32 slots, 32 points and oldest = 5, n is 33: k = 1 gives 36 % 32 = 4, the
                // newest, and k = 32 gives 5, the oldest.
                const Vector4f& q = h.points[size_t(i * h.pointsPerParticle + (h.oldest[i] + n - 1 - k) % h.pointsPerParticle)];
                camera[k] = toCamera.MultiplyPoint3(Vector3f(q.x, q.y, q.z));
            }
            // The full length has to be known before any vertex is written, since u is the share
            // of it covered so far.
            float total = 0.0f;
            for (uint64_t k = 1; k < n; ++k)
                total += Magnitude(camera[k] - camera[k - 1]);
            // Side normals per point, joined at inner points by their mean.
            for (uint64_t k = 0; k < n; ++k)
            {
                // Each point takes the segment that arrives at it. The head has none, so it
                // borrows the first segment.
                const Vector3f d = camera[k == 0 ? 1 : k] - camera[k == 0 ? 0 : k - 1];
                const Vector3f q(camera[k].x, camera[k].y, camera[k].z);
                // The cross product of the view ray and the segment with its z dropped, so the
                // ribbon widens across the camera's view. A segment that points straight along the
                // ray gives a zero side, which is left undivided.
                Vector3f side(q.y * d.z - q.z * d.y, q.z * d.x - q.x * d.z, 0.0f);
                const float length = Magnitude(side);
                normals[k] = length > 0.0f ? side / length : side;
            }
            float along = 0.0f;
            for (uint64_t k = 0; k < n; ++k)
            {
                along += k == 0 ? 0.0f : Magnitude(camera[k] - camera[k - 1]);
                Vector3f side = normals[k];
                // An inner point averages the normals of the segments arriving and leaving, which
                // closes the joint at a bend. If the two cancel out, it keeps its own normal, and
                // both ends of the ribbon always do.
                if (k > 0 && k + 1 < n)
                {
                    const Vector3f mean = normals[k] + normals[k + 1];
                    const float length = Magnitude(mean);
                    side = length > 0.0f ? mean / length : side;
                }
                // An eighth of a unit to each side makes a ribbon a quarter wide.
                side = side * 0.125f;
                const float u = along / total;
                const Vector3f a = toWorld.MultiplyPoint3(camera[k] + side), b = toWorld.MultiplyPoint3(camera[k] - side);
                *v++ = TrailVertex{a.x, a.y, a.z, 0xFFFFFFFFu, u, 1.0f};
                *v++ = TrailVertex{b.x, b.y, b.z, 0xFFFFFFFFu, u, 0.0f};
            }
            // Leaves two vertices unwritten after each ribbon: one of 33 points moves the pointer
            // on by 66 + 2 = 68.
            v += 2;
        }
        benchmark::ClobberMemory();
    }
    // Divides by the estimated vertex count, as BM_TrailGeometry does, so the two figures compare
    // directly.
    state.counters["ns_per_vertex"] = benchmark::Counter(double(int64_t(state.iterations()) * int64_t(out.size())), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyObjectChecked(gameObject);
}
BENCHMARK(BM_PlainRibbons)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    // The types must be set up before any benchmark runs, since each of them creates objects by
    // class name or type. Teardown runs the other way round: types first, then the cleanup
    // entries.
    InitializeEngineTypesForTests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
