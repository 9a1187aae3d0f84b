// The CPU side of one camera's transparent objects over 10,000 sprites
// sharing one material, through the forward loop the player runs: the
// context's queue entries (BuildRenderQueueEntries) and RenderForwardLoop,
// which picks each run of entries' sub-shader and passes, sorts the pass
// items on a job and walks them through the draw batcher, applying the
// material's pass once and handing the run to the sprite batch callback
// (geometry written by job threads into the dynamic vertex buffer). It is
// measured against the hand-written loop of sprites_bench that transforms
// the same quads into one chunk and draws it once; vs_hand_loop is the
// frame's time over the loop's. cpu_vs_hand_loop is the same ratio of the
// process's CPU time (every thread's, the job threads' geometry included)
// and cpu_us the frame's CPU time: pinned to one core the two ratios agree,
// on several cores the time ratio also counts the job threads' wake-ups.
//
// The shader is a shader asset built at run time from its parsed form, as a
// loaded one is: one sub-shader (queue "Transparent") with one pass of light
// mode "Always" whose vertex program reads position, colour and uv0. The
// null device creates no GPU programs and draws nothing, so no rasterisation
// is timed; its draw statistics show every sprite's geometry going out
// (vertices, indices, draw_calls, set_pass_calls per frame). Build and
// quality settings are the defaults a player has, dynamic batching on.
//
// BM_RenderLoopFrameStages times the frame's parts by calling them one by
// one: entries (the queue entries), sort (the pass items' sort job), loop
// (the whole forward loop), loop_without_geometry (the forward loop with a
// batch callback that draws nothing), geometry (the sprite batch callback
// over the sorted items alone); items_and_walk is loop_without_geometry less
// sort: the loop's item build and its job's walk of the items. Microseconds
// a frame.
#include <benchmark/benchmark.h>

#include "bench/SpriteBenchSupport.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"

namespace
{
using namespace SpriteBench;

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

// What the player has around its render loop: the global shader state,
// default build and quality settings, and the sprites' shader and material.
// Whatever was installed before is put back afterwards.
class PlayerRenderState
{
public:
    PlayerRenderState()
    {
        if (GetGlobalShaderState() == nullptr)
        {
            GlobalShaderState::Create();
            m_CreatedGlobalState = true;
        }
        m_SavedBuild = GetGameManagerPtr(kBuildSettingsIndex);
        m_SavedQuality = GetGameManagerPtr(kQualitySettingsIndex);
        m_Build = Produce<BuildSettings>();
        m_Build->Reset();
        m_Quality = Produce<QualitySettings>();
        m_Quality->Reset();
        SetGameManager(kBuildSettingsIndex, m_Build);
        SetGameManager(kQualitySettingsIndex, m_Quality);

        m_Shader = Produce<Shader>();
        FillSpriteShader(*m_Shader->GetParsedForm());
        m_Shader->AwakeAfterLoad(0);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_Record = m_Material->AcquireSharedMaterialData();
    }

    ~PlayerRenderState()
    {
        if (m_Record != nullptr)
            m_Record->Release(kMemMaterial);
        DestroyObjectChecked(m_Material);
        DestroyObjectChecked(m_Shader);
        SetGameManager(kBuildSettingsIndex, m_SavedBuild);
        SetGameManager(kQualitySettingsIndex, m_SavedQuality);
        DestroyObjectChecked(m_Build);
        DestroyObjectChecked(m_Quality);
        if (m_CreatedGlobalState)
            GlobalShaderState::Destroy();
    }

    // Why the forward loop would not draw the sprites; null when it does.
    const char* Problem() const
    {
        const Lumicode::Shader* runtime = m_Shader->GetRuntimeShader();
        if (runtime == nullptr || m_Shader->IsOnDefaultRuntimeShader() || runtime->GetSubShaderCount() != 1)
            return "the sprite shader did not build";
        if (m_Record == nullptr || m_Record->shader != m_Shader)
            return "the sprite material has no record on the shader";
        if (runtime->m_Queue <= kLastOpaqueRenderQueue)
            return "the sprite shader is not in a transparent queue";
        if (GetBuildSettings() == nullptr || !GetBuildSettings()->enableDynamicBatching)
            return "dynamic batching is off";
        return nullptr;
    }

    SharedMaterialData* Record() const { return m_Record; }
    // The queue renderers give a slot whose material sets none.
    int32_t Queue() const { return m_Shader->GetRuntimeShader()->m_Queue; }

private:
    // One sub-shader in the transparent queue; one pass of the default
    // light mode ("Always") whose vertex program reads position, colour and
    // uv0, and a fragment program.
    static void FillSpriteShader(SerializedShader& parsed)
    {
        parsed.m_Name = "Bench/Sprites";
        SerializedSubProgram vertex;
        vertex.m_GpuProgramType = 4;
        vertex.AddChannelBinding(0, 0, true, nullptr); // position
        vertex.AddChannelBinding(2, 1, true, nullptr); // colour
        vertex.AddChannelBinding(3, 3, true, nullptr); // uv0
        SerializedSubProgram fragment;
        fragment.m_GpuProgramType = 4;
        SerializedPass pass;
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        pass.m_Programs[1].m_SubPrograms.push_back(vertex);
        pass.m_Programs[2].m_SubPrograms.push_back(fragment);
        SerializedSubShader subShader;
        subShader.m_Tags.tags.Set(Lumicode::kTagQueue, Lumicode::GetShaderTagID("Transparent"));
        subShader.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(subShader);
    }

    bool m_CreatedGlobalState = false;
    Object* m_SavedBuild = nullptr;
    Object* m_SavedQuality = nullptr;
    BuildSettings* m_Build = nullptr;
    QualitySettings* m_Quality = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    SharedMaterialData* m_Record = nullptr;
};

// 10,000 sprite nodes as the sprite renderer writes them, on one material
// (none when the render state has a problem).
struct Scene
{
    PlayerRenderState render;
    SharedSpriteRenderData* quad = MakeQuad();
    SharedRendererScene* snapshot = nullptr;
    std::vector<SpriteNodeRecord> records;

    Scene() : records(kSprites)
    {
        snapshot = NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
        if (render.Problem() != nullptr)
            return;
        RenderNodeQueue& queue = snapshot->renderNodeQueue;
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
            PlaceSprite(node, i);
            node.worldAABB = AABB(Vector3f(float(i % 100), float(i / 100), 0), Vector3f(0.5f, 0.5f, 0));
            records[i].renderData = quad;
            records[i].color = ColorRGBAf(1, float(i % 7) / 7.0f, 0.5f, 1);
            node.customData = &records[i];
            node.drawCallback = DrawSpriteNode;
            node.batchDrawCallback = DrawSpriteNodeBatch;
            node.batchingFlags = 1;
            node.materialCount = 1;
            node.materials = static_cast<RenderNodeMaterial*>(queue.GetAllocator().Allocate(sizeof(RenderNodeMaterial)));
            render.Record()->Retain();
            node.materials[0] = RenderNodeMaterial{render.Record(), render.Queue()};
            MirrorFirstRenderNodeMaterial(node);
        }
    }
    ~Scene()
    {
        snapshot->Release(kMemTempJobAlloc);
        quad->Release(kMemSprites);
    }

    const RenderNode* Nodes() const { return snapshot->renderNodeQueue.GetNodes(); }
    void SetBatchCallback(RenderNodeBatchDrawCallback callback)
    {
        RenderNodeQueue& queue = snapshot->renderNodeQueue;
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            queue.GetNode(i).batchDrawCallback = callback;
    }
};

RenderLoopCameraState SpriteCamera()
{
    RenderLoopCameraState camera;
    camera.orthographic = true;
    return camera;
}

// What the device was given in one frame.
struct DrawnCounts
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
    uint32_t drawCalls = 0;
    uint32_t setPassCalls = 0;

    static DrawnCounts Take(GfxDevice& device)
    {
        const GfxDeviceStats::DrawCounters& draw = device.GetFrameStats().m_Draw;
        DrawnCounts counts;
        counts.vertices = draw.vertices;
        counts.indices = draw.triangles * 3;
        counts.drawCalls = draw.drawCalls;
        counts.setPassCalls = draw.setPassCalls;
        device.ResetFrameStats();
        return counts;
    }
    bool AllSprites() const { return vertices == kSprites * 4 && indices == kSprites * 6 && drawCalls > 0 && setPassCalls > 0; }
};

// CPU time of every thread of the process.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double RenderLoopFrameSeconds(Scene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    CameraRenderLoop holder;
    RenderLoopContext& context = *RenderLoopContext::Create(SpriteCamera(), scene.snapshot, holder);
    BuildRenderQueueEntries(context);
    RenderForwardLoop(context, context.transparent, false, false, false);
    holder.EndFrame();
    return Seconds(start);
}

void BM_RenderLoopFrame10000Sprites(benchmark::State& state)
{
    GfxDevice& device = GetGfxDevice();
    Scene scene;
    if (const char* problem = scene.render.Problem())
    {
        state.SkipWithError(problem);
        return;
    }
    double frameSeconds = 0, loopSeconds = 0, frameCpu = 0, loopCpu = 0;
    DrawnCounts frame;
    device.ResetFrameStats();
    for (auto _ : state)
    {
        NextFrame(device);
        double cpu = ProcessCpuSeconds();
        const double seconds = RenderLoopFrameSeconds(scene);
        frameCpu += ProcessCpuSeconds() - cpu;
        state.SetIterationTime(seconds);
        frameSeconds += seconds;
        frame = DrawnCounts::Take(device);
        if (!frame.AllSprites())
        {
            state.SkipWithError("the frame did not draw every sprite's geometry");
            break;
        }
        NextFrame(device);
        cpu = ProcessCpuSeconds();
        loopSeconds += HandLoopSeconds(device, *scene.quad, scene.Nodes(), scene.records.data());
        loopCpu += ProcessCpuSeconds() - cpu;
        device.ResetFrameStats();
    }
    state.counters["vs_hand_loop"] = loopSeconds > 0 ? frameSeconds / loopSeconds : 0;
    state.counters["cpu_vs_hand_loop"] = loopCpu > 0 ? frameCpu / loopCpu : 0;
    state.counters["cpu_us"] = state.iterations() > 0 ? frameCpu * 1e6 / double(state.iterations()) : 0;
    state.counters["vertices"] = frame.vertices;
    state.counters["indices"] = frame.indices;
    state.counters["draw_calls"] = frame.drawCalls;
    state.counters["set_pass_calls"] = frame.setPassCalls;
}
BENCHMARK(BM_RenderLoopFrame10000Sprites)->UseManualTime()->Unit(benchmark::kMicrosecond);

uint32_t s_ItemsWithoutGeometry = 0;
void CountBatch(const RenderNode*, const RenderNodeDrawItem*, uint32_t count, uint32_t)
{
    s_ItemsWithoutGeometry += count;
}

void BM_RenderLoopFrameStages(benchmark::State& state)
{
    GfxDevice& device = GetGfxDevice();
    Scene scene;
    if (const char* problem = scene.render.Problem())
    {
        state.SkipWithError(problem);
        return;
    }
    enum Stage
    {
        kEntries,
        kSort,
        kLoop,
        kLoopWithoutGeometry,
        kGeometry,
        kStageCount
    };
    double seconds[kStageCount] = {};
    std::vector<RenderNodeDrawItem> drawItems(kSprites);
    for (auto _ : state)
    {
        NextFrame(device);
        auto start = std::chrono::steady_clock::now();
        CameraRenderLoop holder;
        RenderLoopContext& context = *RenderLoopContext::Create(SpriteCamera(), scene.snapshot, holder);
        BuildRenderQueueEntries(context);
        const double entries = Seconds(start);
        seconds[kEntries] += entries;

        // The items as the forward loop builds them, sorted as it does.
        dynamic_array<ForwardPassItem> items(kMemTempJobAlloc);
        dynamic_array<int16_t> subShaders(kMemTempJobAlloc);
        ForwardPassSortJob sort;
        sort.inOrder = BuildForwardPassItems(context.transparent.data(), uint32_t(context.transparent.size()), context.nodeQueue->GetNodes(),
                                             ForwardItemSettings(), items, subShaders);
        if (items.size() != kSprites)
        {
            state.SkipWithError("the forward loop did not build one item per sprite");
            break;
        }
        sort.items = items.data();
        sort.count = uint32_t(items.size());
        sort.context = RenderQueueSortContext{context.transparent.data(), context.nodeQueue->GetNodes(), false};
        start = std::chrono::steady_clock::now();
        JobFence sorted;
        ScheduleForwardPassSort(sorted, sort);
        SyncJobFence(sorted);
        seconds[kSort] += Seconds(start);

        start = std::chrono::steady_clock::now();
        RenderForwardLoop(context, context.transparent, false, false, false);
        const double loop = Seconds(start);
        seconds[kLoop] += loop;
        state.SetIterationTime(entries + loop);
        if (!DrawnCounts::Take(device).AllSprites())
        {
            state.SkipWithError("the frame did not draw every sprite's geometry");
            break;
        }

        scene.SetBatchCallback(CountBatch);
        s_ItemsWithoutGeometry = 0;
        start = std::chrono::steady_clock::now();
        RenderForwardLoop(context, context.transparent, false, false, false);
        seconds[kLoopWithoutGeometry] += Seconds(start);
        scene.SetBatchCallback(DrawSpriteNodeBatch);
        if (s_ItemsWithoutGeometry != kSprites)
        {
            state.SkipWithError("the forward loop did not hand every sprite to the batch callback");
            break;
        }

        NextFrame(device);
        for (uint32_t i = 0; i < kSprites; ++i)
            drawItems[i] = RenderNodeDrawItem{context.transparent[items[i].entryIndex].nodeIndex, 0};
        start = std::chrono::steady_clock::now();
        DrawSpriteNodeBatch(scene.Nodes(), drawItems.data(), kSprites, kChannels);
        seconds[kGeometry] += Seconds(start);
        device.ResetFrameStats();
        holder.EndFrame();
    }
    const double perFrame = state.iterations() > 0 ? 1e6 / double(state.iterations()) : 0;
    static const char* const kNames[kStageCount] = {"entries", "sort", "loop", "loop_without_geometry", "geometry"};
    for (int s = 0; s < kStageCount; ++s)
        state.counters[kNames[s]] = seconds[s] * perFrame;
    state.counters["items_and_walk"] = (seconds[kLoopWithoutGeometry] - seconds[kSort]) * perFrame;
}
BENCHMARK(BM_RenderLoopFrameStages)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return SpriteBench::RunOnNullDevice(argc, argv);
}
