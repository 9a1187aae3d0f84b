// The realtime GI glue's data paths. Renderer lookup in the scene mapping
// over 10,000 renderers against std::lower_bound on a plain sorted vector
// (goal at most 1.1x); a scene's GI data files read through the loaders and
// the engine stream against raw fread of the same files (goal at most
// 1.2x); and the atomic operations a frame's lightmap snapshots cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Platform/LightingKit/GeoPayloads.h"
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
        Geo::EncodeRadSystemSizes({32, 32, 256, 256}, core);
        Geo::PointVisibility visibility;
        visibility.pointCount = 256;
        visibility.bits.assign(256 * 256 / 8, 0xA5);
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
        write("ecm", [&](Geo::IGeoStream& out) {
            const int32_t sizes[2] = {32, 32};
            std::vector<float> values(32 * 32, 1.0f);
            return out.Write(sizes, 4, 2) == 2 && out.Write(values.data(), 4, values.size()) == values.size();
        });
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
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    CreateFileSystem();
    InstallLightingKitHooks();
    WriteScene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_Folder, ignored);
    return 0;
}
