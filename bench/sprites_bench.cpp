// A frame of 10,000 sprites drawn as one batch run (geometry written by job
// threads into the dynamic vertex buffer, one draw per 5,333 sprites)
// against a hand-written loop that transforms the same quads into one
// chunk of the same buffer and issues one draw: the counter vs_hand_loop
// is the batch's CPU time over the loop's. Both draw on the null device,
// whose buffers are plain memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"

namespace
{
constexpr uint32_t kSprites = 10000;
constexpr uint32_t kChannels = 0x0D; // position, colour, uv0

struct Scene
{
    SharedSpriteRenderData* quad = nullptr;
    std::vector<RenderNode> nodes;
    std::vector<SpriteNodeRecord> records;
    std::vector<RenderNodeDrawItem> items;

    Scene() : nodes(kSprites), records(kSprites)
    {
        quad = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
        for (int v = 0; v < 4; ++v)
            quad->vertices.push_back(SpriteVertex{{float(v & 1) - 0.5f, float(v >> 1) - 0.5f, 0}, {float(v & 1), float(v >> 1)}});
        const uint16_t indices[6] = {0, 1, 3, 3, 2, 0};
        quad->indices.assign(indices, indices + 6);
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            Matrix4x4f& m = nodes[i].worldMatrix;
            m = Matrix4x4f::identity;
            m.Get(0, 3) = float(i % 100);
            m.Get(1, 3) = float(i / 100);
            records[i].renderData = quad;
            records[i].color = ColorRGBAf(1, float(i % 7) / 7.0f, 0.5f, 1);
            nodes[i].customData = &records[i];
            items.push_back(RenderNodeDrawItem{i, 0});
        }
    }
    ~Scene() { quad->Release(kMemSprites); }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void NextFrame(GfxDevice& device)
{
    device.DynamicVBONewFrame(AdvanceDynamicVBOFrame());
}

// The peer: every quad transformed, coloured and indexed by hand into one
// chunk, drawn once.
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
    for (uint32_t i = 0; i < kSprites; ++i)
    {
        const Matrix4x4f& m = scene.nodes[i].worldMatrix;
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

void BM_SpriteBatch10000(benchmark::State& state)
{
    GfxDevice& device = GetGfxDevice();
    const Scene scene;
    double batchSeconds = 0, loopSeconds = 0;
    for (auto _ : state)
    {
        NextFrame(device);
        const auto start = std::chrono::steady_clock::now();
        DrawSpriteNodeBatch(scene.nodes.data(), scene.items.data(), kSprites, kChannels);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        batchSeconds += seconds;
        NextFrame(device);
        loopSeconds += HandLoopSeconds(device, scene);
    }
    state.counters["vs_hand_loop"] = loopSeconds > 0 ? batchSeconds / loopSeconds : 0;
}
BENCHMARK(BM_SpriteBatch10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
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
