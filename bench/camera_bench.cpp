// Camera culling of 100,000 renderers: the scene culling jobs (layer, six
// planes, layer distances, compaction) with 0, 1, 3, 7 and all workers,
// against one thread testing the same boxes against the same six planes in
// a plain loop. The counter "speedup" is peer time / culling time; the goal
// with all workers is at least 0.7 x the worker count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"

namespace
{
constexpr int kRenderers = 100000;

// A renderer with no materials and an empty transform update, so it brings nothing to the scene
// but its layer.
class BoxRenderer : public BaseRenderer
{
public:
    explicit BoxRenderer(uint32_t layer) : BaseRenderer(7), m_Layer(layer) {}
    uint32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}

private:
    uint32_t m_Layer;
};

// renderers, nodes and bounds run in parallel: index i is the same box in all three. Each node
// holds a raw pointer to a renderer owned here, and the unique_ptr keeps that address fixed while
// the vector grows.
struct Scene
{
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CullingParameters parameters;

    Scene()
    {
        std::mt19937 random(42);
        std::uniform_real_distribution<float> position(-200.0f, 200.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        for (int i = 0; i < kRenderers; ++i)
        {
            renderers.push_back(std::make_unique<BoxRenderer>(uint32_t(i & 3)));
            SceneNode node;
            node.renderer = renderers.back().get();
            node.layer = uint32_t(i & 3);
            nodes.push_back(node);
            // The third coordinate of the first vector runs from -50 to 350, so some boxes lie
            // behind the camera.
            bounds.emplace_back(Vector3f(position(random), position(random), position(random) + 150.0f), Vector3f(size(random), size(random), size(random)));
        }
        // A 60-degree perspective camera at the origin looking along +z.
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
        // The projection looks along -z; flipping z turns it to +z, and multiplying it in puts the
        // planes below in world space.
        view.SetScale(Vector3f(1, 1, -1));
        projection *= view;
        const float sign[6] = {1, -1, 1, -1, 1, -1};
        for (int k = 0; k < 6; ++k)
        {
            // A point is inside when -w <= x, y, z <= w, which gives two planes per axis: row 3
            // plus the axis row, then row 3 minus it. For example, k = 3 takes row 1 with sign -1,
            // the top plane.
            const int row = k / 2;
            Vector3f n(projection(3, 0) + sign[k] * projection(row, 0), projection(3, 1) + sign[k] * projection(row, 1),
                       projection(3, 2) + sign[k] * projection(row, 2));
            const float length = Magnitude(n);
            // Normal and distance are divided by the same length, which leaves the plane where it
            // is but makes its results true distances.
            parameters.planes[k] = Plane(n / length, (projection(3, 3) + sign[k] * projection(row, 3)) / length);
        }
        parameters.planeCount = 6;
        parameters.layerCull = kLayerCullPlanar;
        parameters.viewPlaneNormal = Vector3f(0, 0, -1);
        for (float& d : parameters.layerFarCullDistances)
            d = 1000.0f;
    }
};

Scene& GetScene()
{
    // Built on the first call and shared by both benchmarks, which call this before starting their
    // clocks.
    static Scene scene;
    return scene;
}

// Seconds per pass of the plain loop, left by its latest run. It stays 0 when a filter skips that
// benchmark, and the culling rows then omit speedup and goal.
double s_PeerSeconds = 0.0;

void BM_SingleThreadPlaneTest(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Sized for every box being visible, as the loop writes without a bounds check.
    std::vector<int32_t> out(kRenderers);
    int32_t kept = 0;
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state)
    {
        kept = 0;
        for (int32_t i = 0; i < kRenderers; ++i)
            if (IsBoxInsidePlanes(scene.bounds[size_t(i)], scene.parameters.planes, 6))
                out[size_t(kept++)] = i;
        benchmark::DoNotOptimize(out.data());
        ++runs;
    }
    s_PeerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
    state.counters["visible"] = double(kept);
}

void BM_SceneCullingJobs(benchmark::State& state)
{
    Scene& scene = GetScene();
    uint32_t workers = uint32_t(state.range(0));
    // 99 selects one worker fewer than the hardware threads, so 8 threads give 7.
    if (workers == 99)
        workers = std::max(1u, std::thread::hardware_concurrency() - 1);
    std::unique_ptr<JobSystem> system;
    // Created before the clock starts, so thread start-up is not timed. With 0 workers the pointer
    // stays null.
    if (workers > 0)
        system = std::make_unique<JobSystem>(workers, 64 * 1024, 0, 0, "Cull Bench", "Cull Worker");
    int32_t kept = 0;
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state)
    {
        CameraCullingData data;
        data.jobSystem = system.get();
        data.parameters = scene.parameters;
        data.lists[kDynamicRenderers] = SceneCullingList{scene.nodes.data(), scene.bounds.data(), kRenderers};
        ScheduleSceneCulling(data);
        // The count is read only after this wait, and data must outlive the jobs that fill it.
        SyncJobFence(data.cullingFence);
        kept = data.visible[kDynamicRenderers].count;
        ++runs;
    }
    // Taken before Stop, which keeps the shutdown out of the result.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
    if (system != nullptr)
        system->Stop(JobSystem::kQuitWhenIdle);
    state.counters["visible"] = double(kept);
    state.counters["workers"] = double(workers);
    if (s_PeerSeconds > 0.0)
    {
        state.counters["speedup"] = s_PeerSeconds / seconds;
        state.counters["goal"] = 0.7 * double(workers);
    }
}
} // namespace

// Registered first because the culling rows divide by the time it stores.
BENCHMARK(BM_SingleThreadPlaneTest)->Unit(benchmark::kMicrosecond);
// Wall time is needed here: the main thread's CPU time would miss the work done on the workers.
BENCHMARK(BM_SceneCullingJobs)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->Arg(99)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
