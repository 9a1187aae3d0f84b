// Feeds arbitrary bytes to the eight GI data loaders: the first byte picks
// the kind, the rest is the file, read through the engine stream over a
// file accessor. Then the kit's payload decoders run over what was read.
// Lengths, counts and grid sizes are checked against the bytes the file
// holds; nothing is allocated beyond them. What was read then goes to the
// kit as it would at run time: systems, solution spaces and probe sets are
// allocated from it (refused with the kit's message when they are at odds
// with their sizes), and a small system is solved once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/LightingKit/GeoPayloads.h"
#include "Platform/LightingKit/GeoRuntime.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/core/utility/Hash128.h"
#include "fuzz/FuzzEngine.h"

namespace
{
std::string g_Folder;
const Hash128 kHash(0x0123456789abcdefull, 0x0fedcba987654321ull);
const char* const kKinds[] = {"iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc", "pos"};
// The solve's gather is quadratic in the points: only small systems solve.
constexpr size_t kSolvedPoints = 256;

void SolveOnce(const Geo::InputWorkspace& workspace)
{
    Enlighten::MultithreadCpuUpdateManager manager(Enlighten::UpdateManagerCreation{});
    Enlighten::CpuSystem* system = Enlighten::AllocateSystem(manager, &workspace, nullptr, 1);
    if (system == nullptr)
        return;
    if (system->GetPointCount() > kSolvedPoints)
    {
        Enlighten::ReleaseSystem(system);
        return;
    }
    Enlighten::CpuWorker worker(nullptr);
    worker.AddSystem(system);
    worker.Solve();
}

void Store(const char* kind, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = std::filesystem::path(g_Folder) / GIDataFileName(kHash, GIDataExtension(kind, -1));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    g_Folder = fuzz::MakeScratchFolder("gi-data-fuzz");
    InstallLightingKitHooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 22))
        return 0;
    const unsigned kind = data[0] % 8;
    Store(kKinds[kind], data + 1, size - 1);
    switch (kind)
    {
        case 0:
        {
            Geo::InputWorkspace* record = nullptr;
            std::vector<Geo::InputPoint> points;
            if (LoadInputWorkspace(record, g_Folder, kHash, -1))
            {
                Geo::DecodeInputPoints(*record, points);
                SolveOnce(*record);
            }
            Geo::Release(record);
            break;
        }
        case 1:
        {
            Geo::VisibilityData* record = nullptr;
            Geo::PointVisibility visibility;
            if (LoadVisibilityData(record, g_Folder, kHash, -1) && Geo::DecodeVisibility(*record, visibility) && visibility.pointCount > 0)
                visibility.Visible(visibility.pointCount - 1, 0);
            Geo::Release(record);
            break;
        }
        case 2:
        {
            Geo::ClusterAlbedoWorkspaceMaterialData* record = nullptr;
            Geo::ClusterMaterials materials;
            if (LoadClusterAlbedoWorkspaceMaterialData(record, g_Folder, kHash, -1))
                Geo::DecodeClusterMaterials(*record, materials);
            Geo::Release(record);
            break;
        }
        case 3:
        {
            Geo::RadSystemCore* record = nullptr;
            Geo::RadSystemSizes sizes;
            if (LoadRadSystemCore(record, g_Folder, kHash, -1))
            {
                Geo::DecodeRadSystemSizes(*record, sizes);
                delete Enlighten::AllocateSolutionSpace(record, nullptr, 6);
            }
            Geo::Release(record);
            break;
        }
        case 4:
        {
            Geo::GeoRGBXTexture* texture = nullptr;
            if (LoadRGBXTexture(texture, g_Folder, kHash, -1) && texture->width > 0 && texture->height > 0)
                (void)texture->texels[size_t(texture->width) * size_t(texture->height) - 1];
            Geo::Release(texture);
            break;
        }
        case 5:
        {
            GIValueGrid* grid = nullptr;
            if (LoadValueGrid(grid, g_Folder, kHash, -1) && grid->data != nullptr)
                (void)grid->data[size_t(grid->width) * size_t(grid->height) - 1];
            DestroyGIFloatBuffer(grid);
            break;
        }
        case 6:
        {
            Geo::RadProbeSetCore* record = nullptr;
            uint32_t count = 0;
            if (LoadRadProbeSetCore(record, g_Folder, kHash, -1) && Geo::DecodeProbeCount(*record, count) && count <= Enlighten::kMaxProbesPerSet)
            {
                // Positions and output as a probe set of that count would have them.
                std::vector<float> positions(size_t(count) * 4, 0.0f), output(size_t(count) * Enlighten::kProbeFloatCount);
                Enlighten::ReleaseProbeSet(Enlighten::AllocateProbeSet(record, 0, positions.data(), count, 9, output.data()));
            }
            Geo::Release(record);
            break;
        }
        default:
        {
            ProbeSetPositions* positions = nullptr;
            if (LoadProbeSetPositions(positions, g_Folder, kHash, -1) && !positions->positions.empty())
                (void)positions->positions.back().values[3];
            ReleaseProbeSetPositions(positions);
            break;
        }
    }
    return 0;
}
