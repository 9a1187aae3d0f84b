// The realtime GI glue's data paths. Renderer lookup in the scene mapping
// over 10,000 renderers against std::lower_bound on a plain sorted vector
// (goal at most 1.1x); a scene's GI data files read through the loaders and
// the engine stream against raw fread of the same files (goal at most
// 1.2x); the atomic operations a frame's lightmap snapshots cost; the GI
// frame update with no systems (goal under 5 us); 16 systems of 16 x 16
// points and 4 lights solved by the kit through its worker against the same
// light and gather as a plain loop (goal at most 1.2x process CPU time);
// and the dilation and halving of a 256 x 256 read-back image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Platform/LightingKit/GeoPayloads.h"
#include "Platform/LightingKit/GeoRuntime.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIInputRendering.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/camera/lighting/LightAttenuation.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include <cmath>
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/LightmapSnapshot.h"
#include "Runtime/GI/NorvaGeoStream.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/player/application/NativeClasses.h"
#include "bench/HeadlessGLES.h"

namespace
{
constexpr int kRenderers = 10000;
constexpr int kSystems = 16;

std::vector<InstanceID> RendererIDs()
{
    std::mt19937 random(7);
    std::vector<InstanceID> ids(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
        ids[size_t(i)] = InstanceID(i * 4 + 2);
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
}

void BM_MappingRendererLookup(benchmark::State& state)
{
    const std::vector<InstanceID> ids = RendererIDs();
    EnlightenSceneMapping mapping;
    for (InstanceID id : ids)
    {
        EnlightenRendererInformation renderer;
        renderer.renderer = PPtr<Object>(id);
        mapping.GetRenderers().push_back(renderer);
    }
    mapping.BuildRendererLookup();
    for (auto _ : state)
        for (InstanceID id : ids)
            benchmark::DoNotOptimize(mapping.GetRenderer(id));
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_MappingRendererLookup);

void BM_SortedVectorLookupPeer(benchmark::State& state)
{
    const std::vector<InstanceID> ids = RendererIDs();
    std::vector<std::pair<InstanceID, int32_t>> sorted;
    std::vector<EnlightenRendererInformation> records(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        sorted.push_back({ids[i], int32_t(i)});
    std::sort(sorted.begin(), sorted.end());
    for (auto _ : state)
        for (InstanceID id : ids)
        {
            const auto found = std::lower_bound(sorted.begin(), sorted.end(), id,
                                                [](const std::pair<InstanceID, int32_t>& entry, InstanceID key) { return entry.first < key; });
            benchmark::DoNotOptimize(found != sorted.end() && found->first == id ? &records[size_t(found->second)] : nullptr);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_SortedVectorLookupPeer);

// A scene of 16 systems of 32 x 32 output and one probe set, as the GI step
// writes them.
std::string g_Folder;
std::vector<Hash128> g_Systems;
std::vector<std::string> g_Files;

void WriteScene()
{
    char pattern[] = "/tmp/norva-gi-bench-XXXXXX";
    g_Folder = mkdtemp(pattern);
    for (int s = 0; s < kSystems; ++s)
    {
        const Hash128 hash(uint64_t(s) * 977 + 5, uint64_t(s) + 11);
        g_Systems.push_back(hash);
        std::vector<Geo::InputPoint> points(32 * 32);
        Geo::InputWorkspace workspace;
        Geo::EncodeInputPoints(points, workspace);
        Geo::RadSystemCore core;
        Geo::SetCoreGuid(core.m_Header, Geo::GeoGuid{hash.u64[0], hash.u64[1]});
        Geo::EncodeRadSystemSizes({32, 32, 256, 256}, core);
        Geo::PointVisibility visibility;
        visibility.pointCount = 32 * 32;
        visibility.bits.assign(32 * 32 * 32 * 32 / 8, 0xA5);
        Geo::VisibilityData vis;
        Geo::EncodeVisibility(visibility, vis);
        const auto write = [&](const char* kind, auto function) {
            const std::filesystem::path path = std::filesystem::path(g_Folder) / GIDataFileName(hash, GIDataExtension(kind, -1));
            std::filesystem::create_directories(path.parent_path());
            g_Files.push_back(path.string());
            FileAccessor accessor;
            accessor.Open(path.string().c_str(), kFileOpenWrite);
            {
                NorvaGeoStream stream(accessor);
                function(stream);
            }
            accessor.Close();
        };
        write("iws", [&](Geo::IGeoStream& out) { return Geo::WriteInputWorkspace(out, workspace); });
        write("rsc", [&](Geo::IGeoStream& out) { return Geo::WriteRadSystemCore(out, core); });
        write("vis", [&](Geo::IGeoStream& out) { return Geo::WriteVisibilityData(out, vis); });
        // The texel identifier grid, at twice the 32 x 32 albedo's size as
        // the meta pass renders it.
        write("ecm", [&](Geo::IGeoStream& out) {
            const int32_t sizes[2] = {64, 64};
            std::vector<float> values(64 * 64, 1.0f);
            return out.Write(sizes, 4, 2) == 2 && out.Write(values.data(), 4, values.size()) == values.size();
        });
        // The files the runtime manager needs beside those four, kept out
        // of the read comparison.
        const size_t measured = g_Files.size();
        Geo::ClusterAlbedoWorkspaceMaterialData materials;
        Geo::EncodeClusterMaterials({{0}, {Geo::GeoGuid{1, 1}}}, materials);
        write("caw", [&](Geo::IGeoStream& out) { return Geo::WriteClusterAlbedoWorkspaceMaterialData(out, materials); });
        std::vector<uint32_t> directions(32 * 32, 0x80808080u);
        Geo::GeoRGBXTexture rgb;
        rgb.width = rgb.height = 32;
        rgb.texels = directions.data();
        write("rgb", [&](Geo::IGeoStream& out) { return Geo::WriteRGBXTexture(out, rgb); });
        g_Files.resize(measured);
        Geo::FreeDataBlock(materials.m_ClusterMaterials);
        Geo::FreeDataBlock(materials.m_MaterialGuids);
        Geo::FreeDataBlock(workspace.m_InputWorkspacePrecomp);
        Geo::FreeDataBlock(core.m_RadiosityPrecomp);
        Geo::FreeAligned(vis.data);
    }
}

void BM_SceneGIFilesThroughLoaders(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const Hash128& hash : g_Systems)
        {
            Geo::InputWorkspace* workspace = nullptr;
            Geo::RadSystemCore* core = nullptr;
            Geo::VisibilityData* visibility = nullptr;
            GIValueGrid* grid = nullptr;
            LoadInputWorkspace(workspace, g_Folder, hash, -1);
            LoadRadSystemCore(core, g_Folder, hash, -1);
            LoadVisibilityData(visibility, g_Folder, hash, -1);
            LoadValueGrid(grid, g_Folder, hash, -1);
            Geo::Release(workspace);
            Geo::Release(core);
            Geo::Release(visibility);
            DestroyGIFloatBuffer(grid);
        }
    }
}
BENCHMARK(BM_SceneGIFilesThroughLoaders);

// The same files read whole with fread into buffers of their size.
void BM_SceneGIFilesFreadPeer(benchmark::State& state)
{
    std::vector<char> buffer;
    for (auto _ : state)
    {
        for (const std::string& path : g_Files)
        {
            FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr)
                continue;
            std::fseek(file, 0, SEEK_END);
            buffer.resize(size_t(std::ftell(file)));
            std::fseek(file, 0, SEEK_SET);
            benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
            std::fclose(file);
        }
    }
}
BENCHMARK(BM_SceneGIFilesFreadPeer);

// One frame of the player's loops: a forward and a deferred loop each take
// one snapshot. Counted: one atomic add to take it and one to give it back.
void BM_FrameLightmapSnapshots(benchmark::State& state)
{
    LightmapSettings* settings = static_cast<LightmapSettings*>(Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    SetGameManager(kLightmapSettingsIndex, settings);
    for (auto _ : state)
    {
        for (int loop = 0; loop < 2; ++loop)
        {
            const LightmapSnapshot snapshot;
            benchmark::DoNotOptimize(snapshot.GetData());
        }
    }
    state.counters["atomics_per_frame"] = 4;
    SetGameManager(kLightmapSettingsIndex, nullptr);
    DestroyObject(settings);
}
BENCHMARK(BM_FrameLightmapSnapshots);
// The frame update of a scene without GI systems.
void BM_GIUpdateNoSystems(benchmark::State& state)
{
    LightmapSettings* settings = static_cast<LightmapSettings*>(Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    SetGameManager(kLightmapSettingsIndex, settings);
    {
        EnlightenRuntimeManager manager;
        manager.UpdateFromSceneMapping(std::string());
        for (auto _ : state)
            manager.Update();
    }
    SetGameManager(kLightmapSettingsIndex, nullptr);
    DestroyObject(settings);
}
BENCHMARK(BM_GIUpdateNoSystems);

// The main thread's share of a frame with the scene's 16 systems (32 x 32
// points each) in the kit and 4 realtime lights: the solve runs on the
// kit's worker meanwhile, and the frame uploads the last solve's output.
void BM_GIMainThreadUpdate16Systems(benchmark::State& state)
{
    LightmapSettings* settings = static_cast<LightmapSettings*>(Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    SetGameManager(kLightmapSettingsIndex, settings);
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 256;
    atlas.atlasHash = Hash128(77, 77);
    mapping.GetSystemAtlases().push_back(atlas);
    for (int s = 0; s < kSystems; ++s)
    {
        EnlightenSystemInformation system;
        system.atlasOffsetX = 32 * (s % 8);
        system.atlasOffsetY = 32 * (s / 8);
        system.inputSystemHash = g_Systems[size_t(s)];
        mapping.GetSystems().push_back(system);
    }
    const bool madeList = GetLightList() == nullptr;
    if (madeList)
        CreateLightList();
    std::vector<SharedLightData*> lights;
    for (int i = 0; i < 4; ++i)
    {
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = kLightPoint;
        light->bakeType = 4;
        light->instanceID = InstanceID(900 + i);
        light->localToWorld.SetTranslate(Vector3f(float(i) * 4.0f, 2.0f, 0.0f));
        GetLightList()->push_back(light);
        lights.push_back(light);
    }
    {
        EnlightenRuntimeManager manager;
        manager.UpdateFromSceneMapping(g_Folder);
        manager.Update();
        // Every timed frame finds the worker idle: the wait for the solve
        // it started is not counted.
        for (auto _ : state)
        {
            manager.Update();
            state.PauseTiming();
            manager.GetUpdateManager()->Flush();
            state.ResumeTiming();
        }
        state.counters["solves"] = double(manager.GetUpdateManager()->GetSolveCount());
    }
    for (SharedLightData* light : lights)
        light->Release(kMemRenderer);
    GetLightList()->clear();
    if (madeList)
        DestroyLightList();
    SetGameManager(kLightmapSettingsIndex, nullptr);
    DestroyObject(settings);
}
BENCHMARK(BM_GIMainThreadUpdate16Systems)->Iterations(30)->Unit(benchmark::kMicrosecond);

// 16 systems of 16 x 16 upward points in a row of tiles, each with a wall
// of points facing it, under 4 point lights.
constexpr int kSolveSystems = 16;
constexpr int kSide = 16;

std::vector<Geo::InputPoint> SolvePoints(int system)
{
    std::vector<Geo::InputPoint> points;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            Geo::InputPoint p;
            const bool wall = (x + y * kSide) % 2 == 1;
            p.position[0] = float(system) * 4.0f + float(x) * 0.25f;
            p.position[1] = wall ? 0.5f + float(y) * 0.1f : 0.0f;
            p.position[2] = wall ? 4.0f : float(y) * 0.25f;
            p.normal[1] = wall ? 0.0f : 1.0f;
            p.normal[2] = wall ? -1.0f : 0.0f;
            p.texelX = uint16_t(x);
            p.texelY = uint16_t(y);
            points.push_back(p);
        }
    return points;
}

// The falloff table as the runtime manager fills it.
Enlighten::LightFalloffTable* FalloffTable()
{
    static Enlighten::LightFalloffTable table = [] {
        Enlighten::LightFalloffTable made;
        for (int i = 0; i < 13; ++i)
            made.attenuation[i] = LightAttenuation(Enlighten::kFalloffDistances[i] * Enlighten::kFalloffDistances[i]);
        return made;
    }();
    return &table;
}

Enlighten::PointLight SolveLight(int i, Enlighten::LightFalloffTable* table)
{
    Enlighten::PointLight light;
    light.colour[0] = light.colour[1] = light.colour[2] = 1.0f;
    light.position[0] = float(i) * 16.0f + 2.0f;
    light.position[1] = 3.0f;
    light.position[2] = 2.0f;
    light.range = 20.0f;
    light.falloff = table;
    return light;
}

void BM_KitSolveThroughWorker(benchmark::State& state)
{
    Enlighten::LightFalloffTable& table = *FalloffTable();
    HLRTThreadGroup* threads = new HLRTThreadGroup(int(state.range(0)));
    Enlighten::UpdateManagerCreation creation;
    creation.threadGroup = threads;
    {
        HLRTManager manager(creation);
        std::vector<Geo::InputWorkspace> workspaces(kSolveSystems);
        Geo::ClusterAlbedoWorkspaceMaterialData materials;
        Geo::EncodeClusterMaterials({{0}, {Geo::GeoGuid{1, 1}}}, materials);
        // Albedo 0.5 everywhere, so that every point bounces light.
        std::vector<uint8_t> grey(kSide * kSide * 4, 128);
        std::vector<std::vector<uint8_t>> memory;
        std::vector<Enlighten::AlbedoBuffer*> albedo;
        Enlighten::DynamicMaterialWorkspace* dynamic = Enlighten::CreateDynamicMaterialWorkspace(
            &materials, Geo::AllocateAligned(Enlighten::CalcDynamicMaterialWorkspaceSize(&materials)));
        for (int s = 0; s < kSolveSystems; ++s)
        {
            workspaces[size_t(s)].m_Guid = Geo::GeoGuid{uint64_t(s) + 1, 1};
            Geo::EncodeInputPoints(SolvePoints(s), workspaces[size_t(s)]);
            Enlighten::CpuSystem* system = Enlighten::AllocateSystem(manager, &workspaces[size_t(s)], nullptr, 1);
            albedo.push_back(Enlighten::CreateAlbedoBuffer(&workspaces[size_t(s)], Geo::AllocateAligned(Enlighten::CalcAlbedoBufferSize(&workspaces[size_t(s)]))));
            Enlighten::InitialiseAlbedoBufferFromTexture(dynamic, &materials, {grey.data(), kSide, kSide, kSide * 4}, 1, albedo.back());
            Enlighten::SystemAlbedoData data;
            data.albedo = albedo.back();
            system->SetAlbedoData(data);
            manager.AddSystem(system);
        }
        for (int i = 0; i < 4; ++i)
            manager.Dispatch(UpdateLightCommandGeneric<Enlighten::PointLight>(SolveLight(i, &table), Geo::GeoGuid{99, uint64_t(i)}, 0));
        for (auto _ : state)
        {
            manager.Update();
            manager.Flush();
        }
        manager.StopWorker();
        for (Geo::InputWorkspace& workspace : workspaces)
            Geo::FreeDataBlock(workspace.m_InputWorkspacePrecomp);
        for (Enlighten::AlbedoBuffer* buffer : albedo)
        {
            Enlighten::DestroyAlbedoBuffer(buffer);
            Geo::FreeAligned(buffer);
        }
        Enlighten::DestroyDynamicMaterialWorkspace(dynamic);
        Geo::FreeAligned(dynamic);
        Geo::FreeDataBlock(materials.m_ClusterMaterials);
        Geo::FreeDataBlock(materials.m_MaterialGuids);
    }
    threads->Release();
}
BENCHMARK(BM_KitSolveThroughWorker)->Arg(1)->Arg(4)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The same light and one-bounce gather written as a plain loop.
void BM_PlainLoopSolvePeer(benchmark::State& state)
{
    Enlighten::LightFalloffTable& table = *FalloffTable();
    std::vector<Geo::InputPoint> points;
    for (int s = 0; s < kSolveSystems; ++s)
    {
        const std::vector<Geo::InputPoint> system = SolvePoints(s);
        points.insert(points.end(), system.begin(), system.end());
    }
    std::vector<Enlighten::PointLight> lights;
    for (int i = 0; i < 4; ++i)
        lights.push_back(SolveLight(i, &table));
    const size_t n = points.size();
    std::vector<float> direct(n * 3), outgoing(n * 3), lit(n * 3);
    const float area = 0.25f * 0.25f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
        {
            float sum = 0;
            for (const Enlighten::PointLight& light : lights)
            {
                float d[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = light.position[k] - points[i].position[k];
                const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const float c = (points[i].normal[0] * d[0] + points[i].normal[1] * d[1] + points[i].normal[2] * d[2]) / r;
                if (c > 0)
                    sum += c * Enlighten::EvaluateFalloff(table, r, light.range);
            }
            for (int k = 0; k < 3; ++k)
            {
                direct[i * 3 + size_t(k)] = sum;
                outgoing[i * 3 + size_t(k)] = 0.5f * sum;
            }
        }
        for (size_t i = 0; i < n; ++i)
        {
            float gathered[3] = {0, 0, 0};
            for (size_t j = 0; j < n; ++j)
            {
                if (j == i || outgoing[j * 3] <= 0)
                    continue;
                float d[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = points[j].position[k] - points[i].position[k];
                const float r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                const float r = std::sqrt(r2);
                const float ci = (points[i].normal[0] * d[0] + points[i].normal[1] * d[1] + points[i].normal[2] * d[2]) / r;
                const float cj = -(points[j].normal[0] * d[0] + points[j].normal[1] * d[1] + points[j].normal[2] * d[2]) / r;
                if (ci <= 0 || cj <= 0)
                    continue;
                const float form = std::min(1.0f, ci * cj * area / (3.14159265f * std::max(r2, area)));
                for (int k = 0; k < 3; ++k)
                    gathered[k] += outgoing[j * 3 + size_t(k)] * form;
            }
            for (int k = 0; k < 3; ++k)
                lit[i * 3 + size_t(k)] = direct[i * 3 + size_t(k)] + gathered[k];
        }
        benchmark::DoNotOptimize(lit.data());
    }
}
BENCHMARK(BM_PlainLoopSolvePeer)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DilateAndDownsample256(benchmark::State& state)
{
    std::vector<uint8_t> image(256 * 256 * 4, 0), out(128 * 128 * 4);
    for (size_t t = 0; t < image.size() / 4; ++t)
        if ((t / 256 + t % 256) % 3 != 0)
            for (int k = 0; k < 4; ++k)
                image[t * 4 + size_t(k)] = uint8_t(t * 13 + size_t(k));
    for (auto _ : state)
    {
        DilateAndDownsample(image.data(), 256, 256, 1, 1, out.data(), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DilateAndDownsample256)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    CreateFileSystem();
    InstallLightingKitHooks();
    // The systems' albedo is rendered by the meta pass as in the player,
    // which needs a graphics device.
    const bool device = StartHeadlessGLESMainDevice() != nullptr;
    WriteScene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (device)
        StopHeadlessGLESMainDevice();
    std::error_code ignored;
    std::filesystem::remove_all(g_Folder, ignored);
    return 0;
}
