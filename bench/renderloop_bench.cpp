// The CPU side of one camera frame over 10,000 sprites sharing one material:
// the context's queue entries, the transparent sort and the draw batcher
// handing the run to the sprite batch callback (geometry written by job
// threads into the dynamic vertex buffer), against the hand-written loop of
// sprites_bench that transforms the same quads into one chunk and draws it
// once. vs_hand_loop is the frame's time over the loop's. The null device
// draws nothing, so no rasterisation is timed.
#include <benchmark/benchmark.h>

#include "bench/SpriteBenchSupport.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderNodePrefetch.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"

namespace
{
using namespace SpriteBench;

struct Scene
{
    SharedSpriteRenderData* quad = MakeQuad();
    SharedMaterialData* material = nullptr;
    SharedRendererScene* snapshot = nullptr;
    std::vector<SpriteNodeRecord> records;

    Scene() : records(kSprites)
    {
        material = NORVA_NEW(SharedMaterialData, kMemMaterial)();
        material->materialInstanceID = 2;
        snapshot = NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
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
            material->Retain();
            node.materials[0] = RenderNodeMaterial{material, 3000};
            MirrorFirstRenderNodeMaterial(node);
        }
    }
    ~Scene()
    {
        snapshot->Release(kMemTempJobAlloc);
        material->Release(kMemMaterial);
        quad->Release(kMemSprites);
    }
};

double RenderLoopFrameSeconds(Scene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    CameraRenderLoop holder;
    RenderLoopCameraState camera;
    camera.orthographic = true;
    RenderLoopContext& context = *RenderLoopContext::Create(camera, scene.snapshot, holder);
    BuildRenderQueueEntries(context);
    std::vector<ForwardPassItem> items(context.transparent.size());
    for (uint32_t i = 0; i < items.size(); ++i)
        items[i] = ForwardPassItem{nullptr, i, kPassItemFirstPass};
    // Sorted by a job, as the forward loop does.
    ForwardPassSortJob sort;
    sort.items = items.data();
    sort.count = uint32_t(items.size());
    sort.context = RenderQueueSortContext{context.transparent.data(), context.nodeQueue->GetNodes(), false};
    JobFence sorted;
    ScheduleForwardPassSort(sorted, sort);
    SyncJobFence(sorted);
    DrawBatcher batcher;
    batcher.Init(*context.nodeQueue, true);
    batcher.SetAppliedPass(&kChannels, true, false, 0);
    // As the forward loop walks its items: the nodes a few items ahead are
    // fetched while this one is added.
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    for (uint32_t i = 0; i < items.size(); ++i)
    {
        if (i + kNodePrefetchDistance < items.size())
            PrefetchRenderNode(nodes[context.transparent[items[i + kNodePrefetchDistance].entryIndex].nodeIndex]);
        const RenderQueueEntry& entry = context.transparent[items[i].entryIndex];
        batcher.Add(entry);
    }
    batcher.Flush();
    holder.EndFrame();
    return Seconds(start);
}

void BM_RenderLoopFrame10000Sprites(benchmark::State& state)
{
    GfxDevice& device = GetGfxDevice();
    Scene scene;
    double frameSeconds = 0, loopSeconds = 0;
    for (auto _ : state)
    {
        NextFrame(device);
        const double seconds = RenderLoopFrameSeconds(scene);
        state.SetIterationTime(seconds);
        frameSeconds += seconds;
        NextFrame(device);
        loopSeconds += HandLoopSeconds(device, *scene.quad, scene.snapshot->renderNodeQueue.GetNodes(), scene.records.data());
    }
    state.counters["vs_hand_loop"] = loopSeconds > 0 ? frameSeconds / loopSeconds : 0;
}
BENCHMARK(BM_RenderLoopFrame10000Sprites)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return SpriteBench::RunOnNullDevice(argc, argv);
}
