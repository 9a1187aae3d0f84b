// The CPU side of one camera frame over 10,000 sprites sharing one material:
// the context's queue entries, the transparent sort and the draw batcher
// handing the run to the sprite batch callback (geometry written by job
// threads into the dynamic vertex buffer), against the hand-written loop of
// sprites_bench that transforms the same quads into one chunk and draws it
// once. vs_hand_loop is the frame's time over the loop's. The null device
// draws nothing, so no rasterisation is timed.
#include <benchmark/benchmark.h>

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
constexpr uint32_t kSprites = 10000;
constexpr uint32_t kChannels = 0x0D; // position, colour, uv0

struct Scene
{
    SharedSpriteRenderData* quad = nullptr;
    SharedMaterialData* material = nullptr;
    SharedRendererScene* snapshot = nullptr;
    std::vector<SpriteNodeRecord> records;

    Scene() : records(kSprites)
    {
        quad = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
        for (int v = 0; v < 4; ++v)
            quad->vertices.push_back(SpriteVertex{{float(v & 1) - 0.5f, float(v >> 1) - 0.5f, 0}, {float(v & 1), float(v >> 1)}});
        const uint16_t indices[6] = {0, 1, 3, 3, 2, 0};
        quad->indices.assign(indices, indices + 6);
        material = NORVA_NEW(SharedMaterialData, kMemMaterial)();
        material->materialInstanceID = 2;
        snapshot = NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
        RenderNodeQueue& queue = snapshot->renderNodeQueue;
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
            node.worldMatrix = Matrix4x4f::identity;
            node.worldMatrix.Get(0, 3) = float(i % 100);
            node.worldMatrix.Get(1, 3) = float(i / 100);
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
        }
    }
    ~Scene()
    {
        snapshot->Release(kMemTempJobAlloc);
        material->Release(kMemMaterial);
        quad->Release(kMemSprites);
    }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void NextFrame(GfxDevice& device)
{
    device.DynamicVBONewFrame(AdvanceDynamicVBOFrame());
}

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
    RenderQueueSortContext sortContext{context.transparent.data(), context.nodeQueue->GetNodes(), false};
    SortForwardPassItems(items.data(), uint32_t(items.size()), ForwardTransparentPassLess{sortContext});
    DrawBatcher batcher;
    batcher.Init(*context.nodeQueue, true);
    batcher.SetAppliedPass(&kChannels, true, false, 0);
    for (const ForwardPassItem& item : items)
    {
        const RenderQueueEntry& entry = context.transparent[item.entryIndex];
        batcher.Add(entry.nodeIndex, entry.subMeshIndex);
    }
    batcher.Flush();
    holder.EndFrame();
    return Seconds(start);
}

// The peer of sprites_bench: every quad transformed, coloured and indexed
// by hand into one chunk, drawn once.
double HandLoopSeconds(GfxDevice& device, const Scene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(24, kSprites * 4, kSprites * 6, kPrimitiveTriangles, chunk))
        return Seconds(start);
    uint8_t* out = static_cast<uint8_t*>(chunk.vbPtr);
    uint16_t* indexOut = chunk.ibPtr;
    const SharedSpriteRenderData& quad = *scene.quad;
    const RenderNode* nodes = scene.snapshot->renderNodeQueue.GetNodes();
    for (uint32_t i = 0; i < kSprites; ++i)
    {
        const Matrix4x4f& m = nodes[i].worldMatrix;
        const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(scene.records[i].color);
        for (const SpriteVertex& v : quad.vertices)
        {
            const Vector3f p = m.MultiplyPoint3(Vector3f(v.position[0], v.position[1], v.position[2]));
            std::memcpy(out, &p, 12);
            std::memcpy(out + 12, &color, 4);
            std::memcpy(out + 16, v.uv, 8);
            out += 24;
        }
        for (uint16_t index : quad.indices)
            *indexOut++ = uint16_t(index + i * 4);
    }
    vbo.ReleaseChunk(chunk, kSprites * 4, kSprites * 6);
    DynamicVBODrawParams params;
    params.stride = 24;
    params.vertexCount = kSprites * 4;
    params.indexCount = kSprites * 6;
    vbo.DrawChunk(chunk, kChannels, kChannels, nullptr, &params, 1);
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
        loopSeconds += HandLoopSeconds(device, scene);
    }
    state.counters["vs_hand_loop"] = loopSeconds > 0 ? frameSeconds / loopSeconds : 0;
}
BENCHMARK(BM_RenderLoopFrame10000Sprites)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    CreateJobSystem();
    SetSelectedGraphicsAPIProvider([]() { return 0; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    InitializeGfxDevice(kGfxCreateDirect);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyGfxDevice();
    DestroyJobSystem();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
