// A frame of 10,000 sprites drawn as one batch run (geometry written by job
// threads into the dynamic vertex buffer, one draw per 5,333 sprites)
// against a hand-written loop that transforms the same quads into one
// chunk of the same buffer and issues one draw: the counter vs_hand_loop
// is the batch's CPU time over the loop's. Both draw on the null device,
// whose buffers are plain memory.
#include <benchmark/benchmark.h>

#include "bench/SpriteBenchSupport.h"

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
using namespace SpriteBench;

struct Scene
{
    SharedSpriteRenderData* quad = MakeQuad();
    std::vector<RenderNode> nodes;
    std::vector<SpriteNodeRecord> records;
    std::vector<RenderNodeDrawItem> items;

    Scene() : nodes(kSprites), records(kSprites)
    {
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            PlaceSprite(nodes[i], i);
            records[i].renderData = quad;
            records[i].color = ColorRGBAf(1, float(i % 7) / 7.0f, 0.5f, 1);
            nodes[i].customData = &records[i];
            items.push_back(RenderNodeDrawItem{i, 0});
        }
    }
    ~Scene() { quad->Release(kMemSprites); }
};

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
        loopSeconds += HandLoopSeconds(device, *scene.quad, scene.nodes.data(), scene.records.data());
    }
    state.counters["vs_hand_loop"] = loopSeconds > 0 ? batchSeconds / loopSeconds : 0;
}
BENCHMARK(BM_SpriteBatch10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return SpriteBench::RunOnNullDevice(argc, argv);
}
