// A frame of 5,000 UI quads on one canvas: every element's colour changes,
// so the canvas keeps its batches (depths, order, draw calls) and writes
// its vertices into its own buffers again on the job system, against the
// sprite path drawing 5,000 sprites as one batch run in the same process;
// the same frame where one element also changes its material, so the
// canvas rebuilds its batches whole (gather, depth grid, sort, draw calls);
// and a frame of the same canvas where nothing changed, which draws what
// it has. The counter vs_sprites is the canvas frame's time over the
// sprites'. All run on the null device, whose buffers are plain memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Runtime/player/objects/GameObjectUtility.h"
#include "bench/SpriteBenchSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasManager.h"
#include "Runtime/ui/CanvasRenderer.h"

namespace
{
using namespace SpriteBench;
constexpr uint32_t kQuads = 5000;

struct CanvasScene
{
    GameObject* root = CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
    Material* material = Material::CreateMaterial(nullptr, 0);
    Material* otherMaterial = Material::CreateMaterial(nullptr, 0);
    Mesh* quad = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    std::vector<UI::CanvasRenderer*> renderers;

    CanvasScene()
    {
        quad->Reset();
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(8, 0, 0), Vector3f(0, 8, 0), Vector3f(8, 8, 0)};
        const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
        quad->SetVertices(positions, 4);
        quad->SetIndices(indices, 6, 0, 0, 0);
        root->QueryComponent<UI::Canvas>()->SetRenderMode(UI::kScreenSpaceOverlay);
        for (uint32_t i = 0; i < kQuads; ++i)
        {
            GameObject* go = CreateGameObject("Quad", "RectTransform", "CanvasRenderer", nullptr);
            Transform* t = go->QueryComponent<Transform>();
            t->SetParent(root->QueryComponent<Transform>());
            // A grid of 100 columns, neighbours overlapping by a pixel.
            t->SetLocalPosition(Vector3f(float(i % 100) * 7.0f, float(i / 100) * 7.0f, 0.0f));
            UI::CanvasRenderer* r = go->QueryComponent<UI::CanvasRenderer>();
            r->SetMesh(quad);
            r->SetMaterialCount(1);
            r->SetMaterial(material, 0);
            renderers.push_back(r);
        }
        Frame(0);
    }
    ~CanvasScene()
    {
        DestroyObjectChecked(root);
        DestroyObjectChecked(material);
        DestroyObjectChecked(otherMaterial);
        DestroyObjectChecked(quad);
    }
    // Frame n: with recolour, every quad gets a colour of its own for n;
    // with rematerial, the first quad takes the other material on odd frames.
    void Frame(uint32_t n, bool recolour = true, bool rematerial = false)
    {
        for (uint32_t i = 0; recolour && i < kQuads; ++i)
            renderers[i]->SetColor(ColorRGBAf(1.0f, float((i + n) % 7) / 7.0f, 0.5f, 1.0f));
        if (rematerial)
            renderers[0]->SetMaterial(n % 2 == 1 ? otherMaterial : material, 0);
        UI::GetCanvasManagerPtr()->UpdateCanvases();
        root->QueryComponent<UI::Canvas>()->SyncBatchJobs();
    }
};

struct SpriteScene
{
    SharedSpriteRenderData* quad = MakeQuad();
    std::vector<RenderNode> nodes;
    std::vector<SpriteNodeRecord> records;
    std::vector<RenderNodeDrawItem> items;

    SpriteScene() : nodes(kQuads), records(kQuads)
    {
        for (uint32_t i = 0; i < kQuads; ++i)
        {
            PlaceSprite(nodes[i], i);
            records[i].renderData = quad;
            records[i].color = ColorRGBAf(1, float(i % 7) / 7.0f, 0.5f, 1);
            nodes[i].customData = &records[i];
            items.push_back(RenderNodeDrawItem{i, 0});
        }
    }
    ~SpriteScene() { quad->Release(kMemSprites); }
};

void RunCanvasFrames(benchmark::State& state, bool recolour, bool rematerial = false)
{
    GfxDevice& device = GetGfxDevice();
    CanvasScene canvas;
    const SpriteScene sprites;
    double canvasSeconds = 0, spriteSeconds = 0;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        NextFrame(device);
        const auto start = std::chrono::steady_clock::now();
        canvas.Frame(++frame, recolour, rematerial);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        canvasSeconds += seconds;
        NextFrame(device);
        const auto spriteStart = std::chrono::steady_clock::now();
        DrawSpriteNodeBatch(sprites.nodes.data(), sprites.items.data(), kQuads, kChannels);
        spriteSeconds += Seconds(spriteStart);
    }
    state.counters["vs_sprites"] = spriteSeconds > 0 ? canvasSeconds / spriteSeconds : 0;
    state.counters["draw_calls"] = double(canvas.root->QueryComponent<UI::Canvas>()->GetBatchData().drawCallCount);
}

void BM_Canvas5000Quads(benchmark::State& state)
{
    RunCanvasFrames(state, true);
}
BENCHMARK(BM_Canvas5000Quads)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Canvas5000QuadsRebuilt(benchmark::State& state)
{
    RunCanvasFrames(state, true, true);
}
BENCHMARK(BM_Canvas5000QuadsRebuilt)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Canvas5000QuadsUnchanged(benchmark::State& state)
{
    RunCanvasFrames(state, false);
}
// A fixed count: the frame costs so little that the library would run
// millions of them, each with its sprite frame beside it.
BENCHMARK(BM_Canvas5000QuadsUnchanged)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
// The depth grid alone, the longest step the build runs on one job: the
// same 5,000 quads as elements, every one tested against the neighbours it
// overlaps by a pixel.
void BM_CanvasDepths5000Quads(benchmark::State& state)
{
    dynamic_array<UI::BatchElement> elements(kMemTempAlloc);
    for (uint32_t i = 0; i < kQuads; ++i)
    {
        const float x = float(i % 100) * 7.0f, y = float(i / 100) * 7.0f;
        UI::BatchElement& e = *elements.emplace_back();
        e.materialID = 1;
        e.textureID = 1;
        e.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + 8, y + 8, 0));
        e.rect[0] = Vector4f(x, y, -(x + 8), -(y + 8));
        e.rect[1] = Vector4f(x + 8, y + 8, -x, -y);
        e.subMesh = UI::UISubMesh{0, 6, 0, 4};
        e.elementIndex = int32_t(i);
    }
    dynamic_array<UI::ElementSortKey> keys(kMemTempAlloc);
    for (auto _ : state)
    {
        UI::AssignDepths(elements, 120, keys);
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_CanvasDepths5000Quads)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return SpriteBench::RunOnNullDevice(argc, argv);
}
