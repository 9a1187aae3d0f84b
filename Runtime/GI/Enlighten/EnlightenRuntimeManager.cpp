#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GI/Enlighten/GIInputRendering.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GI/GIMaterialHashes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/lighting/LightAttenuation.h"
#include "Runtime/camera/probes/CubemapRendering.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/Skybox.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Platform/LightingKit/GeoPayloads.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/LightingInputHashes.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"

namespace
{
Enlighten::GeoGuid ToGuid(const Hash128& h)
{
    return Enlighten::GeoGuid{h.u64[0], h.u64[1]};
}

Hash128 FromGuid(const Enlighten::GeoGuid& g)
{
    return Hash128(g.a, g.b);
}

void SortedInsert(std::vector<Hash128>& list, const Hash128& guid)
{
    auto at = std::lower_bound(list.begin(), list.end(), guid);
    if (at == list.end() || *at != guid)
        list.insert(at, guid);
}

Texture2D* ResolveTexture(uint32_t id)
{
    return id != 0 ? dynamic_cast<Texture2D*>(FindLiveObject(int32_t(id))) : nullptr;
}

LightmapSettings* Settings()
{
    return GetLightmapSettings();
}

bool RealtimeEnabled()
{
    const GISettings* settings = GetGISettings();
    return settings != nullptr && settings->m_EnableRealtimeLightmaps;
}

float ToLinearComponent(float v)
{
    return GIToLinear(v);
}

EnlightenRuntimeManager* s_Manager = nullptr;
uint64_t s_CameraRenders = 0;
// No GI texture is larger than an atlas, inspection textures included.
constexpr int32_t kMaxGITextureSize = Enlighten::kMaxAtlasSize;

void UpdateCallback()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
} // namespace

// ---- hashed sets ----
template<class Entry>
const std::vector<Entry>& HashedSet<Entry>::Entries() const
{
    if (m_Unsorted)
    {
        std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
        m_Entries.erase(std::unique(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.hash == b.hash; }), m_Entries.end());
        m_Unsorted = false;
    }
    return m_Entries;
}

template<class Entry>
void HashedSet<Entry>::Remove(const Hash128& key)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].hash == key)
        {
            m_Entries[i] = m_Entries.back();
            m_Entries.pop_back();
            m_Unsorted = m_HashDirty = true;
            return;
        }
}

template<class Entry>
bool HashedSet<Entry>::Contains(const Hash128& key) const
{
    const std::vector<Entry>& entries = Entries();
    auto at = std::lower_bound(entries.begin(), entries.end(), key, [](const Entry& e, const Hash128& k) { return e.hash < k; });
    return at != entries.end() && at->hash == key;
}

template<class Entry>
Hash128 HashedSet<Entry>::ContentHash() const
{
    const std::vector<Entry>& entries = Entries();
    if (m_HashDirty)
    {
        std::vector<Hash128> keys;
        keys.reserve(entries.size());
        for (const Entry& e : entries)
            keys.push_back(e.hash);
        uint64_t a = 0, b = 0;
        SpookyHash::Hash128(keys.data(), keys.size() * sizeof(Hash128), &a, &b);
        m_Hash = Hash128(a, b);
        m_HashDirty = false;
    }
    return m_Hash;
}

template<class Entry>
void HashedSet<Entry>::Difference(const HashedSet& wanted, std::vector<Entry>& added, std::vector<Entry>& removed) const
{
    added.clear();
    removed.clear();
    if (ContentHash() == wanted.ContentHash())
        return;
    const std::vector<Entry>& mine = Entries();
    const std::vector<Entry>& theirs = wanted.Entries();
    size_t i = 0, j = 0;
    while (i < mine.size() || j < theirs.size())
    {
        if (j == theirs.size() || (i < mine.size() && mine[i].hash < theirs[j].hash))
            removed.push_back(mine[i++]);
        else if (i == mine.size() || theirs[j].hash < mine[i].hash)
            added.push_back(theirs[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
}

template class HashedSet<HashEntry>;
template class HashedSet<HashGuidEntry>;
template class HashedSet<LightEntry>;

// ---- the manager ----
EnlightenRuntimeManager::EnlightenRuntimeManager() : m_ProbeOutput(kMemDynamicArray)
{
    m_ProcessorCount = GetProcessorCount();
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    if (LightProbes* probes = GetSceneLightProbes())
        DetachRealtimeProbeCoefficients(*probes, &m_ProbeOutput);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
    SynchroniseSystems(HashedSet<HashEntry>(), true);
    SynchroniseProbeSets(HashedSet<HashEntry>(), dynamic_array<LightProbeSetEntry>(kMemTempAlloc), true);
    std::vector<Hash128> remaining;
    for (const auto& entry : m_SystemData)
        remaining.push_back(entry.first);
    for (const Hash128& hash : remaining)
        DropSystemData(hash);
    remaining.clear();
    for (const auto& entry : m_ProbeSetData)
        remaining.push_back(entry.first);
    for (const Hash128& hash : remaining)
        DropProbeSetData(hash);
    m_AlbedoRequests.clear();
    m_AlbedoSends.clear();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Flush();
        m_UpdateManager->StopWorker();
        Enlighten::IThreadGroup* threads = nullptr;
        std::swap(threads, m_ThreadGroup);
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
        if (threads != nullptr)
            threads->Release();
    }
    ReleaseAtlasRecords(true);
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
}

Enlighten::LightFalloffTable* EnlightenRuntimeManager::GetFalloffTable()
{
    if (m_FalloffTable == nullptr)
    {
        m_FalloffTable = std::make_unique<Enlighten::LightFalloffTable>();
        for (int i = 0; i < 13; ++i)
        {
            const float d = Enlighten::kFalloffDistances[i];
            m_FalloffTable->attenuation[i] = LightAttenuation(d * d);
        }
    }
    return m_FalloffTable.get();
}

Hash128 EnlightenRuntimeManager::GetSystemGuid(const Hash128& systemHash) const
{
    for (const auto& entry : m_Systems)
        if (entry.second.hash == systemHash)
            return entry.first;
    return Hash128();
}

RadiosityData* EnlightenRuntimeManager::FindSystemDataByGuid(const Hash128& guid)
{
    const auto hash = m_GuidToHash.find(guid);
    if (hash == m_GuidToHash.end())
        return nullptr;
    const auto data = m_SystemData.find(hash->second);
    return data != m_SystemData.end() ? &data->second : nullptr;
}

bool EnlightenRuntimeManager::LoadSystemData(const std::string& folder, const Hash128& hash)
{
    const int32_t platform = -1;
    RadiosityData& data = m_SystemData[hash];
    bool ok = LoadInputWorkspace(data.inputWorkspace, folder, hash, platform);
    ok = LoadVisibilityData(data.visibilityData, folder, hash, platform) && ok;
    bool core = LoadRadSystemCore(data.systemCore, folder, hash, platform);
    if (core)
    {
        const bool rgb = LoadRGBXTexture(data.rgbImage, folder, hash, platform);
        const bool ecm = rgb && LoadValueGrid(data.texelIdGrid, folder, hash, platform);
        if (!rgb || !ecm)
        {
            DropSystemData(hash);
            core = false;
        }
        else
        {
            // The dilation reads the grid only at the size the albedo is
            // rendered at; any other leaves every chart's colour free to
            // spread into its neighbours'.
            const GIValueGrid* grid = data.texelIdGrid;
            int32_t w = 0, h = 0;
            // An empty output is refused, with its own line, as the system
            // is added.
            if (grid != nullptr && grid->data != nullptr && Enlighten::GetTextureSize(data.systemCore, w, h, 1) && w > 0 && h > 0 &&
                (grid->width != 2 * w || grid->height != 2 * h))
                WarningString(Format("The texel identifier grid of Enlighten system %s is %dx%d, not the %dx%d its albedo is rendered at: it is not used.",
                                     Hash128ToString(hash).c_str(), int(grid->width), int(grid->height), int(2 * w), int(2 * h)));
            m_NewSystems.Add(HashEntry{hash});
        }
    }
    RadiosityData& after = m_SystemData[hash];
    ok = LoadClusterAlbedoWorkspaceMaterialData(after.materialData, folder, hash, platform) && ok;
    return ok && core;
}

bool EnlightenRuntimeManager::LoadProbeSetData(const std::string& folder, const Hash128& hash)
{
    ProbeSetData& data = m_ProbeSetData[hash];
    if (!LoadRadProbeSetCore(data.probeSetCore, folder, hash, -1))
    {
        DropProbeSetData(hash);
        return false;
    }
    if (!LoadProbeSetPositions(data.positions, folder, hash, -1))
    {
        DropProbeSetData(hash);
        return false;
    }
    m_NewProbeSets.Add(HashEntry{hash});
    return true;
}

void EnlightenRuntimeManager::DropSystemData(const Hash128& hash)
{
    m_RefusedOutputs.erase(hash);
    const auto found = m_SystemData.find(hash);
    if (found != m_SystemData.end())
    {
        RadiosityData& d = found->second;
        Geo::Release(d.inputWorkspace);
        Geo::Release(d.visibilityData);
        Geo::Release(d.systemCore);
        Geo::Release(d.materialData);
        Geo::Release(d.rgbImage);
        DestroyGIFloatBuffer(d.texelIdGrid);
        Enlighten::DestroyDynamicMaterialWorkspace(d.dynamicMaterialWorkspace);
        Enlighten::DestroyAlbedoBuffer(d.albedoBuffer);
        Enlighten::DestroyEmissiveBuffer(d.emissiveBuffer);
        Geo::FreeAligned(d.dynamicMaterialWorkspace);
        Geo::FreeAligned(d.albedoBuffer);
        Geo::FreeAligned(d.emissiveBuffer);
        Geo::FreeAligned(d.albedoTextureData);
        Geo::FreeAligned(d.emissiveTextureData);
        m_SystemData.erase(found);
    }
    m_LoadedSystems.Remove(hash);
    m_NewSystems.Remove(hash);
}

void EnlightenRuntimeManager::DropProbeSetData(const Hash128& hash)
{
    const auto found = m_ProbeSetData.find(hash);
    if (found != m_ProbeSetData.end())
    {
        Geo::Release(found->second.probeSetCore);
        ReleaseProbeSetPositions(found->second.positions);
        m_ProbeSetData.erase(found);
    }
    m_LoadedProbeSets.Remove(hash);
    m_NewProbeSets.Remove(hash);
}

void EnlightenRuntimeManager::LoadSceneData(NorvaScene& scene)
{
    std::string path = scene.GetPath();
    const int32_t index = scene.GetBuildIndex();
    if (index != -1)
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        if (build != nullptr && index >= 0 && index < build->GetSceneCount())
            path = build->scenes[size_t(index)];
    }
    const std::string folder = AppendPathName(AppendPathName(DeleteLastPathNameComponent(path), "GI"), DeletePathNameExtension(GetLastPathNameComponent(path)));
    UpdateFromSceneMapping(folder);
}

void EnlightenRuntimeManager::UpdateFromSceneMapping(const std::string& folder)
{
    LightmapSettings* settings = Settings();
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
    HashedSet<HashEntry> wantedSystems, wantedProbeSets;
    if (settings != nullptr)
    {
        for (const EnlightenSystemInformation& system : settings->GetEnlightenSceneMapping().GetSystems())
            wantedSystems.Add(HashEntry{system.inputSystemHash});
        for (const StoredProbesetHash& probeSet : settings->GetEnlightenSceneMapping().GetProbesetRecords())
            wantedProbeSets.Add(HashEntry{probeSet.hash});
    }
    LightProbes* probes = GetSceneLightProbes();
    if (probes != nullptr)
        BuildProbeSetTable(*probes);
    for (const HashEntry& entry : wantedSystems.Entries())
        if (m_SystemData.find(entry.hash) == m_SystemData.end() && !LoadSystemData(folder, entry.hash))
            ErrorString(Format("Failed loading Enlighten system data for hash: 0x%s", Hash128ToString(entry.hash).c_str()));
    for (const HashEntry& entry : wantedProbeSets.Entries())
        if (m_ProbeSetData.find(entry.hash) == m_ProbeSetData.end())
            LoadProbeSetData(folder, entry.hash);

    const size_t probeCount = probes != nullptr ? GetLightProbeCount(*probes) : 0;
    bool probeRoom = true;
    if (probeCount != m_ProbeOutput.size() || wantedProbeSets.ContentHash() != m_LoadedProbeSets.ContentHash())
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->Flush();
        // The kit's probe sets write into this buffer: they leave before it
        // moves and come back below with their new addresses.
        SynchroniseProbeSets(HashedSet<HashEntry>(), dynamic_array<LightProbeSetEntry>(kMemTempAlloc), false);
        if (m_UpdateManager != nullptr)
            m_UpdateManager->Flush();
        // Without room for the output no probe set is placed in it.
        if (!m_ProbeOutput.resize_initialized(probeCount))
        {
            m_ProbeOutput.clear_and_free();
            probeRoom = false;
        }
        for (SphericalHarmonicsL2& sh : m_ProbeOutput)
            std::memset(sh.sh, 0, sizeof(sh.sh));
    }
    dynamic_array<LightProbeSetEntry> index(kMemTempAlloc);
    if (probes != nullptr && probeRoom)
        index = probes->probeSetTable;
    if (m_UpdateManager == nullptr)
        RecreateUpdateManager();
    SynchroniseSystems(wantedSystems, true);
    SynchroniseProbeSets(wantedProbeSets, index, true);
    for (const HashEntry& entry : m_NewSystems.Entries())
        m_LoadedSystems.Add(entry);
    for (const HashEntry& entry : m_NewProbeSets.Entries())
        m_LoadedProbeSets.Add(entry);
    m_NewSystems.Clear();
    m_NewProbeSets.Clear();
    std::vector<Hash128> unwanted;
    for (const auto& entry : m_SystemData)
        if (!wantedSystems.Contains(entry.first))
            unwanted.push_back(entry.first);
    for (const Hash128& hash : unwanted)
        DropSystemData(hash);
    unwanted.clear();
    for (const auto& entry : m_ProbeSetData)
        if (!wantedProbeSets.Contains(entry.first))
            unwanted.push_back(entry.first);
    for (const Hash128& hash : unwanted)
        DropProbeSetData(hash);
    if (m_UpdateManager == nullptr)
        RecreateUpdateManager();
    SynchroniseSystems(m_LoadedSystems, false);
    SynchroniseProbeSets(m_LoadedProbeSets, index, false);
    if (probes != nullptr)
        SetRealtimeProbeCoefficients(*probes, &m_ProbeOutput);
    if (settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps)
    {
        RequestAllAlbedoUpdates();
        m_EnvironmentHash = Hash128(~uint64_t(0), ~uint64_t(0));
    }
    PublishOutputTextures();
}

void EnlightenRuntimeManager::SynchroniseSystems(const HashedSet<HashEntry>& wanted, bool dropData)
{
    HashedSet<HashGuidEntry> wantedPairs;
    for (const HashEntry& entry : wanted.Entries())
        wantedPairs.Add(HashGuidEntry{entry.hash, Hash128()});
    // Only the hashes count: compare the current hashes alone.
    HashedSet<HashGuidEntry> current;
    for (const HashGuidEntry& entry : m_SystemSet.Entries())
        current.Add(HashGuidEntry{entry.hash, Hash128()});
    std::vector<HashGuidEntry> added, removed;
    current.Difference(wantedPairs, added, removed);
    if (added.empty() && removed.empty())
        return;
    for (const HashGuidEntry& gone : removed)
    {
        Hash128 guid;
        for (const HashGuidEntry& entry : m_SystemSet.Entries())
            if (entry.hash == gone.hash)
                guid = entry.guid;
        const auto record = m_Systems.find(guid);
        if (record != m_Systems.end() && m_UpdateManager != nullptr)
        {
            if (record->second.space != nullptr)
                m_UpdateManager->ReleaseSolutionSpaces(&record->second.space, 1);
            m_UpdateManager->RemoveSystem(ToGuid(guid), 0);
        }
        m_GuidToHash.erase(guid);
        m_Systems.erase(guid);
        m_SystemSet.Remove(gone.hash);
        if (dropData)
        {
            if (m_UpdateManager != nullptr)
                m_UpdateManager->Flush();
            DropSystemData(gone.hash);
        }
    }
    for (const HashGuidEntry& entry : added)
    {
        const Hash128 hash = entry.hash;
        const std::string text = Hash128ToString(hash);
        const auto data = m_SystemData.find(hash);
        if (data == m_SystemData.end() || data->second.systemCore == nullptr || m_UpdateManager == nullptr)
        {
            ErrorString(Format("Error adding Enlighten system data: %s. RadiosityData is missing.", text.c_str()));
            continue;
        }
        RadiosityData& d = data->second;
        const Hash128 guid = FromGuid(Geo::GetCoreGuid(d.systemCore->m_Header));
        int32_t width = 0, height = 0;
        if (!Enlighten::GetOutputSize(d.systemCore, width, height))
        {
            Geo::RadSystemSizes sizes;
            if (!m_RefusedOutputs.insert(hash).second)
                continue;
            if (Geo::DecodeRadSystemSizes(*d.systemCore, sizes))
                ErrorString(Format("Error adding Enlighten system %s: its %dx%d output is larger than an atlas may be (%d texels a side).", text.c_str(),
                                   int(sizes.outputWidth), int(sizes.outputHeight), int(Enlighten::kMaxAtlasSize)));
            else
                ErrorString(Format("Error adding Enlighten system %s: its output size cannot be read.", text.c_str()));
            continue;
        }
        if (!OutputFitsAtlas(hash, width, height))
            continue;
        AtlasedSystem* system = static_cast<AtlasedSystem*>(Enlighten::AllocateSystem(*m_UpdateManager, d.inputWorkspace, d.visibilityData, 1));
        if (system == nullptr)
        {
            ErrorString(Format("Error adding Enlighten system %s: Failed to allocate system.", text.c_str()));
            continue;
        }
        // The kit knows the system by the core's identity.
        system->SetId(ToGuid(guid));
        Enlighten::IGpuTexture* outputs[2] = {nullptr, nullptr};
        bool haveOutputs = true;
        for (int i = 0; i < 2; ++i)
        {
            uint8_t* texels = GetOrCreateAtlasTextures(guid, hash, *system, i);
            const EnlightenSystemAtlasInformation* atlas = Settings() != nullptr ? Settings()->GetEnlightenSceneMapping().GetAtlas(hash) : nullptr;
            if (texels == nullptr || atlas == nullptr)
            {
                haveOutputs = false;
                continue;
            }
            const EnlightenSystemInformation* info = Settings()->GetEnlightenSceneMapping().GetSystem(hash);
            outputs[i] = NorvaGPUTexture::Create(new NorvaGPUTextureUpdater(atlas->atlasSize * 4, width, height, texels, GetActiveColorSpace(), i,
                                                                            atlas->atlasSize - info->atlasOffsetX, atlas->atlasSize - info->atlasOffsetY));
        }
        if (!haveOutputs)
        {
            // No atlas memory: the kit gets no output textures at all.
            for (Enlighten::IGpuTexture*& output : outputs)
                if (output != nullptr)
                {
                    output->Release();
                    output = nullptr;
                }
        }
        Enlighten::CpuSystemSolutionSpace* space = Enlighten::AllocateSolutionSpace(d.systemCore, haveOutputs ? outputs : nullptr, 6);
        if (space == nullptr)
        {
            for (Enlighten::IGpuTexture* output : outputs)
                if (output != nullptr)
                    output->Release();
            ErrorString(Format("Error adding Enlighten system %s: Failed to allocate system solution space.", text.c_str()));
            Enlighten::ReleaseSystem(system);
            continue;
        }
        system->SetSolutionSpace(space);
        if (!m_UpdateManager->AddSystem(system))
        {
            ErrorString(Format("Error adding Enlighten system %s: Failed to add system to manager.", text.c_str()));
            Enlighten::ReleaseSystem(system);
            continue;
        }
        QueueSetSystemParameter(*m_UpdateManager, ToGuid(guid), &Enlighten::BaseSystem::SetEnvironmentId, ToGuid(m_EnvironmentGuid));
        m_SystemSet.Add(HashGuidEntry{hash, guid});
        m_Systems[guid] = SystemRecord{system, space, hash};
        m_GuidToHash[guid] = hash;
        SortedInsert(m_AlbedoRequests, guid);
    }
    if (m_UpdateManager != nullptr)
        m_UpdateManager->IssueIntegerParameterCommand(-1);
}

void EnlightenRuntimeManager::SynchroniseProbeSets(const HashedSet<HashEntry>& wanted, const dynamic_array<LightProbeSetEntry>& index, bool dropData)
{
    HashedSet<HashEntry> current;
    for (const HashGuidEntry& entry : m_ProbeSetSet.Entries())
        current.Add(HashEntry{entry.hash});
    std::vector<HashEntry> added, removed;
    current.Difference(wanted, added, removed);
    if (added.empty() && removed.empty())
        return;
    for (const HashEntry& gone : removed)
    {
        Hash128 guid;
        for (const HashGuidEntry& entry : m_ProbeSetSet.Entries())
            if (entry.hash == gone.hash)
                guid = entry.guid;
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveProbeSet(ToGuid(guid), 0);
        m_GuidToHash.erase(guid);
        m_ProbeSets.erase(guid);
        m_ProbeSetSet.Remove(gone.hash);
        if (dropData)
        {
            if (m_UpdateManager != nullptr)
                m_UpdateManager->Flush();
            DropProbeSetData(gone.hash);
        }
    }
    for (const HashEntry& entry : added)
    {
        const std::string text = Hash128ToString(entry.hash);
        const auto data = m_ProbeSetData.find(entry.hash);
        if (data == m_ProbeSetData.end() || data->second.probeSetCore == nullptr || data->second.positions == nullptr)
        {
            ErrorString(Format("Error adding Enlighten probeset %s: Data not available.", text.c_str()));
            continue;
        }
        const int32_t first = FindProbeSetOffset(index, entry.hash);
        if (first < 0 || m_UpdateManager == nullptr)
            continue;
        const ProbeSetPositions& positions = *data->second.positions;
        uint32_t count = 0;
        Geo::DecodeProbeCount(*data->second.probeSetCore, count);
        if (uint64_t(first) + count > m_ProbeOutput.size())
        {
            ErrorString(Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", text.c_str()));
            continue;
        }
        Enlighten::CpuProbeSet* probeSet =
            Enlighten::AllocateProbeSet(data->second.probeSetCore, 0, positions.positions.empty() ? nullptr : positions.positions[0].values,
                                        uint32_t(positions.positions.size()), 9, m_ProbeOutput.empty() ? nullptr : m_ProbeOutput[size_t(first)].sh);
        if (probeSet == nullptr)
        {
            ErrorString(Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", text.c_str()));
            continue;
        }
        const Hash128 guid = FromGuid(probeSet->GetId());
        if (!m_UpdateManager->AddProbeSet(probeSet))
        {
            Enlighten::ReleaseProbeSet(probeSet);
            ErrorString(Format("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", text.c_str()));
            continue;
        }
        QueueSetProbeSetParameter(*m_UpdateManager, ToGuid(guid), &Enlighten::BaseProbeSet::SetEnvironmentId, ToGuid(m_EnvironmentGuid));
        m_ProbeSets[guid] = probeSet;
        m_GuidToHash[guid] = entry.hash;
        m_ProbeSetSet.Add(HashGuidEntry{entry.hash, guid});
    }
    if (m_UpdateManager != nullptr)
        m_UpdateManager->IssueIntegerParameterCommand(-1);
}

void EnlightenRuntimeManager::RecreateUpdateManager()
{
    SynchroniseSystems(HashedSet<HashEntry>(), false);
    SynchroniseProbeSets(HashedSet<HashEntry>(), dynamic_array<LightProbeSetEntry>(kMemTempAlloc), false);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Flush();
        m_UpdateManager->StopWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_ThreadGroup != nullptr)
    {
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
    }
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
    const LightmapSettings* settings = Settings();
    m_WorkerCount = GetWantedWorkerCount(m_ProcessorCount, settings != nullptr ? settings->GetRuntimeCPUUsage() : 25);
    m_ThreadGroup = new HLRTThreadGroup(m_WorkerCount);
    Enlighten::UpdateManagerCreation creation;
    creation.threadGroup = m_ThreadGroup;
    m_UpdateManager = new HLRTManager(creation);
    ApplyWorkerProperties(true);
    dynamic_array<LightProbeSetEntry> index(kMemTempAlloc);
    if (LightProbes* probes = GetSceneLightProbes())
        index = probes->probeSetTable;
    SynchroniseSystems(m_LoadedSystems, false);
    SynchroniseProbeSets(m_LoadedProbeSets, index, false);
}

void EnlightenRuntimeManager::ApplyWorkerProperties(bool force)
{
    const GISettings* settings = GetGISettings();
    const float bounce = settings != nullptr ? settings->m_BounceScale : 1.0f;
    const float indirect = settings != nullptr ? settings->m_IndirectOutputScale : 1.0f;
    const float temporal = settings != nullptr ? settings->m_TemporalCoherenceThreshold : 1.0f;
    if (!force && m_WorkerProperties.mode == 2 && m_WorkerProperties.bounceScale == bounce && m_WorkerProperties.indirectOutputScale == indirect &&
        m_WorkerProperties.temporalCoherenceThreshold == temporal)
        return;
    m_WorkerProperties.mode = 2;
    m_WorkerProperties.bounceScale = bounce;
    m_WorkerProperties.indirectOutputScale = indirect;
    m_WorkerProperties.temporalCoherenceThreshold = temporal;
    m_WorkerProperties.blend = 0.2f;
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetWorkerProperties(m_WorkerProperties);
    m_UpdateManager->IssueIntegerParameterCommand(-1);
}

bool EnlightenRuntimeManager::OutputFitsAtlas(const Hash128& systemHash, int32_t width, int32_t height)
{
    const LightmapSettings* settings = Settings();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    const EnlightenSystemInformation* info = mapping != nullptr ? mapping->GetSystem(systemHash) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    // An output without texels has nothing to light: the kit could make no
    // solution space for it, and its albedo would be rendered at no size.
    if (width <= 0 || height <= 0)
    {
        if (m_RefusedOutputs.insert(systemHash).second)
            ErrorString(Format("Error adding Enlighten system %s: its %dx%d output is empty.", Hash128ToString(systemHash).c_str(), int(width),
                               int(height)));
        return false;
    }
    // Without an atlas the system gets no output memory, which is no danger.
    if (atlas == nullptr || atlas->atlasSize <= 0)
        return true;
    const int64_t size = atlas->atlasSize;
    if (width >= 0 && height >= 0 && info->atlasOffsetX >= 0 && info->atlasOffsetY >= 0 && int64_t(info->atlasOffsetX) + width <= size &&
        int64_t(info->atlasOffsetY) + height <= size)
        return true;
    if (!m_RefusedOutputs.insert(systemHash).second)
        return false;
    ErrorString(Format("Error adding Enlighten system %s: its %dx%d output at (%d, %d) does not fit its %dx%d atlas.",
                       Hash128ToString(systemHash).c_str(), int(width), int(height), int(info->atlasOffsetX), int(info->atlasOffsetY), int(size),
                       int(size)));
    return false;
}

uint8_t* EnlightenRuntimeManager::GetOrCreateAtlasTextures(const Hash128& /*guid*/, const Hash128& systemHash, AtlasedSystem& system, int outputIndex)
{
    const LightmapSettings* settings = Settings();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    const EnlightenSystemInformation* info = mapping != nullptr ? mapping->GetSystem(systemHash) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    if (info == nullptr || atlas == nullptr || atlas->atlasSize <= 0)
    {
        system.m_AtlasTextures = nullptr;
        return nullptr;
    }
    auto& slot = m_AtlasTextures[atlas->atlasHash];
    if (slot == nullptr)
        slot = std::make_unique<AtlasTextureRecord>();
    else
        slot->refCount.fetch_add(1);
    AtlasTextureRecord& record = *slot;
    const int t = outputIndex == 1 ? 1 : 0;
    const int32_t size = atlas->atlasSize;
    if (ResolveTexture(record.textures[t]) == nullptr)
    {
        Texture2D* texture = ::CreateGITexture(size, size, 3, "Norva GI SystemTex RGBM");
        record.textures[t] = texture != nullptr ? uint32_t(texture->GetInstanceID()) : 0;
        record.dirty[t].store(1);
    }
    if (outputIndex == 1)
    {
        Texture2D* directions = ResolveTexture(record.textures[2]);
        if (directions == nullptr)
        {
            directions = ::CreateGITexture(size, size, 4, "Norva GI SystemTex Directionality");
            record.textures[2] = directions != nullptr ? uint32_t(directions->GetInstanceID()) : 0;
        }
        const auto data = m_SystemData.find(systemHash);
        SharedTextureData* pixels = directions != nullptr ? directions->GetTextureData() : nullptr;
        if (data != m_SystemData.end() && data->second.rgbImage != nullptr && pixels != nullptr && pixels->HasStorage())
        {
            const Geo::GeoRGBXTexture& rgb = *data->second.rgbImage;
            // The image stays inside the system's own rectangle: a larger
            // stored one would write over its neighbours' directions.
            int32_t width = 0, height = 0;
            Enlighten::GetOutputSize(data->second.systemCore, width, height);
            width = std::min(width, rgb.width);
            height = std::min(height, rgb.height);
            uint8_t* out = static_cast<uint8_t*>(pixels->GetData());
            for (int32_t y = 0; y < height && info->atlasOffsetY + y < size; ++y)
                for (int32_t x = 0; x < width && info->atlasOffsetX + x < size; ++x)
                    std::memcpy(out + (size_t(info->atlasOffsetY + y) * size_t(size) + size_t(info->atlasOffsetX + x)) * 4,
                                &rgb.texels[size_t(y) * size_t(rgb.width) + size_t(x)], 4);
        }
        record.dirty[2].store(1);
    }
    system.m_AtlasTextures = &record;
    Texture2D* texture = ResolveTexture(record.textures[t]);
    SharedTextureData* pixels = texture != nullptr ? texture->GetTextureData() : nullptr;
    if (pixels == nullptr || !pixels->HasStorage() || info->atlasOffsetX < 0 || info->atlasOffsetY < 0 || info->atlasOffsetX >= size || info->atlasOffsetY >= size)
        return nullptr;
    return static_cast<uint8_t*>(pixels->GetData()) + size_t(info->atlasOffsetY) * size_t(size) * 4 + size_t(info->atlasOffsetX) * 4;
}

const AtlasTextureRecord* EnlightenRuntimeManager::FindAtlasRecord(const Hash128& atlasHash) const
{
    const auto found = m_AtlasTextures.find(atlasHash);
    return found != m_AtlasTextures.end() ? found->second.get() : nullptr;
}

Texture2D* EnlightenRuntimeManager::GetAtlasTexture(const Hash128& systemHash, int index) const
{
    if (index < 0 || index > 2)
        return nullptr;
    const LightmapSettings* settings = Settings();
    const EnlightenSystemAtlasInformation* atlas = settings != nullptr ? settings->GetEnlightenSceneMapping().GetAtlas(systemHash) : nullptr;
    bool present = false;
    for (const auto& entry : m_Systems)
        present = present || entry.second.hash == systemHash;
    const AtlasTextureRecord* record = atlas != nullptr && present ? FindAtlasRecord(atlas->atlasHash) : nullptr;
    return record != nullptr ? ResolveTexture(record->textures[index]) : nullptr;
}

void EnlightenRuntimeManager::ReleaseAtlasRecords(bool all)
{
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        AtlasTextureRecord& record = *it->second;
        if (!all && record.refCount.load() != 0)
        {
            ++it;
            continue;
        }
        // A record still in use keeps its textures: a system's output points
        // into their pixels.
        if (record.refCount.load() > 0)
        {
            ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
            ++it;
            continue;
        }
        for (uint32_t id : record.textures)
            if (Texture2D* texture = ResolveTexture(id))
                DestroyObject(texture);
        it = m_AtlasTextures.erase(it);
    }
}

void EnlightenRuntimeManager::PublishOutputTextures()
{
    LightmapSettings* settings = Settings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<DynamicLightmapTextures> triples;
    for (const EnlightenSystemAtlasInformation& atlas : mapping.GetSystemAtlases())
    {
        DynamicLightmapTextures triple;
        const EnlightenSystemInformation* first =
            atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.GetSystems().size() ? &mapping.GetSystems()[size_t(atlas.firstSystemId)] : nullptr;
        const Hash128 hash = first != nullptr ? first->inputSystemHash : Hash128();
        for (int i = 0; i < 3; ++i)
            triple.textures[i] = GetTextureIDOrBlack(GetAtlasTexture(hash, i));
        if (GetAtlasTexture(hash, 0) == nullptr)
        {
            Hash128 guid;
            for (const auto& entry : m_GuidToHash)
                if (entry.second == hash)
                    guid = entry.first;
            WarningString(Format("GI output for inputsystem: %s (%s) is missing.", Hash128ToString(guid).c_str(), Hash128ToString(hash).c_str()));
        }
        triples.push_back(triple);
    }
    settings->SetDynamicLightmapTextures(triples.empty() ? nullptr : triples.data(), uint32_t(triples.size()));
}

bool EnlightenRuntimeManager::AreOutputTexturesReady() const
{
    for (const auto& entry : m_Systems)
    {
        const SystemRecord& record = entry.second;
        if (record.space != nullptr && !record.space->IsOutputReady())
            return false;
        if (const AtlasTextureRecord* atlas = record.system != nullptr ? record.system->m_AtlasTextures : nullptr)
            for (int i = 0; i < 3; ++i)
                if (atlas->dirty[i].load() != 0 && ResolveTexture(atlas->textures[i]) != nullptr)
                    return false;
    }
    return true;
}

bool EnlightenRuntimeManager::AreSystemsReady() const
{
    return !RealtimeEnabled() || AreOutputTexturesReady();
}

// ---- inspection textures ----
bool EnlightenRuntimeManager::ProduceGIContent(const Hash128& guid, int type, int32_t& w, int32_t& h, std::vector<uint32_t>& texels)
{
    RadiosityData* d = FindSystemDataByGuid(guid);
    if (d == nullptr || d->systemCore == nullptr)
        return false;
    if (type == 1 || type == 2)
    {
        if (!EnsureMaterialBuffers(*d) || !Enlighten::GetTextureSize(d->systemCore, w, h, 1) || w <= 0 || h <= 0)
            return false;
        const uint8_t* source = type == 1 ? d->albedoTextureData : d->emissiveTextureData;
        texels.resize(size_t(w) * size_t(h));
        std::memcpy(texels.data(), source, texels.size() * 4);
        return true;
    }
    if (type != 7)
        return false;
    const uint32_t n = Enlighten::GetNumberOfPointsInInputWorkspace(d->inputWorkspace);
    const int32_t a = std::max(1, int32_t(std::sqrt(double(n))));
    w = a;
    h = int32_t(n) / a + 1;
    std::vector<float> lighting(size_t(n) * 3, 0.0f);
    if (m_UpdateManager != nullptr && n > 0)
    {
        Enlighten::CopyInputLightingBufferInfo copy;
        copy.system = ToGuid(guid);
        copy.destination = lighting.data();
        m_UpdateManager->Dispatch(CopyInputLightingCommand(copy));
        m_UpdateManager->Flush();
    }
    texels.assign(size_t(w) * size_t(h), 0);
    for (uint32_t i = 0; i < n; ++i)
    {
        float colour[3];
        Geo::InputPoint point;
        if (!Enlighten::GetInputWorkspaceDebugPoint(d->inputWorkspace, i, point) || !Enlighten::GetInputWorkspaceLitDebugPoint(lighting.data(), n, i, colour))
            continue;
        uint32_t texel = 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            texel |= uint32_t(std::lround(std::clamp(colour[k], 0.0f, 1.0f) * 255.0f)) << (8 * k);
        texels[i] = texel;
    }
    return true;
}

Texture2D* EnlightenRuntimeManager::CreateGITexture(const Hash128& guid, int type)
{
    if (type < 0 || type > 7 || type == 5 || type == 6)
        return nullptr;
    RadiosityData* d = FindSystemDataByGuid(guid);
    const auto hash = m_GuidToHash.find(guid);
    const LightmapSettings* settings = Settings();
    if (d == nullptr || d->systemCore == nullptr || hash == m_GuidToHash.end() || settings == nullptr)
        return nullptr;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenSystemInformation* info = mapping.GetSystem(hash->second);
    if (info == nullptr)
        return nullptr;
    // A terrain split into a grid of chunk systems is shown whole, from its first chunk.
    int32_t cx = 1, cy = 1;
    const bool grid = mapping.GetTerrainChunkCounts(hash->second, cx, cy) && cx > 0 && cy > 0 && (cx > 1 || cy > 1);
    if (!grid)
        cx = cy = 1;
    // A grid is made of systems that exist; its picture stays within a texture's reach.
    const int32_t firstIndex = mapping.GetSystemIndex(hash->second);
    if (grid && (firstIndex < 0 || int64_t(firstIndex) + int64_t(cx) * cy > int64_t(mapping.GetSystems().size())))
        return nullptr;
    int32_t w = 0, h = 0;
    std::vector<uint32_t> texels;
    if (type == 1 || type == 2 || type == 7)
    {
        if (!grid)
        {
            if (!ProduceGIContent(guid, type, w, h, texels))
                return nullptr;
        }
        else
        {
            const int32_t first = firstIndex;
            const EnlightenRendererInformation* owner = mapping.GetSystemRenderers(first);
            if (owner == nullptr)
                return nullptr;
            std::vector<uint32_t> tile;
            for (int32_t j = 0; j < cx * cy; ++j)
            {
                const Hash128 chunk = mapping.GetSystems()[size_t(first + j)].inputSystemHash;
                int32_t tw = 0, th = 0;
                Vector4f st;
                if (!ProduceGIContent(GetSystemGuid(chunk), type, tw, th, tile) ||
                    !mapping.GetTerrainChunkST(owner->renderer.GetInstanceID(), chunk, st) || !(st.x > 0.0f) || !(st.y > 0.0f) || (j > 0 && (tw != w || th != h)))
                    return nullptr;
                if (j == 0)
                {
                    if (int64_t(tw) * cx > kMaxGITextureSize || int64_t(th) * cy > kMaxGITextureSize)
                        return nullptr;
                    w = tw;
                    h = th;
                    texels.assign(size_t(w) * size_t(cx) * size_t(h) * size_t(cy), 0);
                }
                const int32_t column = int32_t(std::floor(st.z / st.x + 0.5f));
                const int32_t row = int32_t(std::floor(st.w / st.y + 0.5f));
                if (column < 0 || column >= cx || row < 0 || row >= cy)
                    return nullptr;
                for (int32_t y = 0; y < h; ++y)
                    std::memcpy(&texels[(size_t(row) * size_t(h) + size_t(y)) * size_t(w) * size_t(cx) + size_t(column) * size_t(w)], &tile[size_t(y) * size_t(w)],
                                size_t(w) * 4);
            }
            w *= cx;
            h *= cy;
        }
    }
    else
    {
        if (!Enlighten::GetOutputSize(d->systemCore, w, h))
            return nullptr;
        if (type == 0)
            return nullptr;
        if (grid)
        {
            // Neighbouring chunks share their edge texels.
            if (int64_t(cx) * (w - 1) + 1 > kMaxGITextureSize || int64_t(cy) * (h - 1) + 1 > kMaxGITextureSize)
                return nullptr;
            w = cx * (w - 1) + 1;
            h = cy * (h - 1) + 1;
        }
        Texture2D* atlas = GetAtlasTexture(hash->second, type == 3 ? 0 : 1);
        const EnlightenSystemAtlasInformation* record = mapping.GetSystemAtlas(info);
        SharedTextureData* pixels = atlas != nullptr ? atlas->GetTextureData() : nullptr;
        if (pixels == nullptr || !pixels->HasStorage() || record == nullptr)
            return nullptr;
        const int32_t size = record->atlasSize;
        texels.assign(size_t(w) * size_t(h), 0);
        const uint8_t* from = static_cast<const uint8_t*>(pixels->GetData());
        for (int32_t y = 0; y < h && info->atlasOffsetY + y < size; ++y)
            for (int32_t x = 0; x < w && info->atlasOffsetX + x < size; ++x)
                std::memcpy(&texels[size_t(y) * size_t(w) + size_t(x)],
                            from + (size_t(info->atlasOffsetY + y) * size_t(size) + size_t(info->atlasOffsetX + x)) * 4, 4);
    }
    if (w <= 0 || h <= 0 || w > kMaxGITextureSize || h > kMaxGITextureSize)
        return nullptr;
    Texture2D* texture = ::CreateGITexture(w, h, type, Format("Norva GI textype:%d (%dx%d)", type, w, h).c_str());
    SharedTextureData* pixels = texture != nullptr ? texture->GetTextureData() : nullptr;
    if (pixels == nullptr || !pixels->HasStorage())
        return texture;
    std::memcpy(pixels->GetData(), texels.data(), texels.size() * 4);
    texture->ApplyWithoutMipMaps();
    return texture;
}

// ---- albedo ----
bool EnlightenRuntimeManager::EnsureMaterialBuffers(RadiosityData& d)
{
    if (d.systemCore == nullptr || d.materialData == nullptr || d.inputWorkspace == nullptr)
        return false;
    if (d.dynamicMaterialWorkspace != nullptr && d.albedoBuffer != nullptr && d.emissiveBuffer != nullptr && d.albedoTextureData != nullptr &&
        d.emissiveTextureData != nullptr)
        return true;
    if (d.dynamicMaterialWorkspace == nullptr)
        d.dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
            d.materialData, Geo::AllocateAligned(Enlighten::CalcDynamicMaterialWorkspaceSize(d.materialData)));
    if (d.albedoBuffer == nullptr)
        d.albedoBuffer = Enlighten::CreateAlbedoBuffer(d.inputWorkspace, Geo::AllocateAligned(Enlighten::CalcAlbedoBufferSize(d.inputWorkspace)));
    if (d.emissiveBuffer == nullptr)
        d.emissiveBuffer = Enlighten::CreateEmissiveBuffer(d.inputWorkspace, Geo::AllocateAligned(Enlighten::CalcEmissiveBufferSize(d.inputWorkspace)));
    int32_t w = 0, h = 0;
    if (Enlighten::GetTextureSize(d.systemCore, w, h, 1) && w > 0 && h > 0)
    {
        Geo::FreeAligned(d.albedoTextureData);
        Geo::FreeAligned(d.emissiveTextureData);
        const size_t bytes = size_t(w) * size_t(h) * 4;
        d.albedoTextureData = static_cast<uint8_t*>(Geo::AllocateAligned(bytes));
        d.emissiveTextureData = static_cast<uint8_t*>(Geo::AllocateAligned(bytes));
        if (d.albedoTextureData != nullptr)
            std::memset(d.albedoTextureData, 0, bytes);
        if (d.emissiveTextureData != nullptr)
            std::memset(d.emissiveTextureData, 0, bytes);
    }
    return d.dynamicMaterialWorkspace != nullptr && d.albedoBuffer != nullptr && d.emissiveBuffer != nullptr && d.albedoTextureData != nullptr &&
           d.emissiveTextureData != nullptr;
}

bool EnlightenRuntimeManager::RecomputeAlbedo(const Hash128& guid, bool renderEmission)
{
    RadiosityData* d = FindSystemDataByGuid(guid);
    if (d == nullptr || !EnsureMaterialBuffers(*d))
        return false;
    int32_t w = 0, h = 0;
    if (!Enlighten::GetTextureSize(d->systemCore, w, h, 1))
        return false;
    const LightmapSettings* settings = Settings();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    const auto hash = m_GuidToHash.find(guid);
    const int32_t index = mapping != nullptr && hash != m_GuidToHash.end() ? mapping->GetSystemIndex(hash->second) : -1;
    std::vector<MetaInstance> instances;
    if (index >= 0)
    {
        const EnlightenRendererInformation* renderers = mapping->GetSystemRenderers(index);
        const uint32_t count = mapping->GetSystemRendererCount(index);
        for (uint32_t i = 0; renderers != nullptr && i < count; ++i)
        {
            MetaInstance instance;
            instance.renderer = renderers[i].renderer.GetInstanceID();
            const Renderer* renderer = dynamic_cast<const Renderer*>(FindLiveObject(instance.renderer));
            instance.scaleOffset = CalculateDynamicLightmapST(renderer, renderers[i]);
            Vector4f terrain;
            if (mapping->GetTerrainChunkST(instance.renderer, hash->second, terrain))
            {
                const Vector4f& own = renderers[i].dynamicLightmapSTInSystem;
                instance.scaleOffset = Vector4f(terrain.x * own.x, terrain.y * own.y, terrain.z + terrain.x * own.z, terrain.w + terrain.y * own.w);
            }
            instances.push_back(instance);
        }
    }
    const float boost = settings != nullptr ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    std::vector<uint8_t> scratch(bytes, 0);
    if (!RenderMetaImage(kMetaTargetAlbedo, w, h, instances.data(), instances.size(), boost, d->texelIdGrid, scratch.data()))
        return false;
    std::memcpy(d->albedoTextureData, scratch.data(), bytes);
    if (renderEmission)
    {
        if (!RenderMetaImage(kMetaTargetEmission, w, h, instances.data(), instances.size(), boost, d->texelIdGrid, scratch.data()))
            return false;
        std::memcpy(d->emissiveTextureData, scratch.data(), bytes);
    }
    else
        std::memset(d->emissiveTextureData, 0, bytes);
    const Enlighten::TextureDescription albedo{d->albedoTextureData, w, h, w * 4};
    const Enlighten::TextureDescription emission{d->emissiveTextureData, w, h, w * 4};
    return Enlighten::InitialiseAlbedoBufferFromTexture(d->dynamicMaterialWorkspace, d->materialData, albedo, 1, d->albedoBuffer) &&
           Enlighten::InitialiseEmissiveBufferFromTexture(d->dynamicMaterialWorkspace, d->materialData, emission, 97, d->emissiveBuffer);
}

bool EnlightenRuntimeManager::SendAlbedo(const Hash128& guid)
{
    RadiosityData* d = FindSystemDataByGuid(guid);
    if (d == nullptr || !EnsureMaterialBuffers(*d) || m_UpdateManager == nullptr)
        return false;
    Enlighten::UpdateAlbedoBuffer(d->dynamicMaterialWorkspace, d->materialData, d->albedoBuffer);
    Enlighten::UpdateEmissiveBuffer(d->dynamicMaterialWorkspace, d->materialData, d->emissiveBuffer);
    Enlighten::SystemAlbedoData data;
    data.albedo = d->albedoBuffer;
    data.emissive = d->emissiveBuffer;
    QueueSetSystemAlbedoData(*m_UpdateManager, ToGuid(guid), &Enlighten::BaseSystem::SetAlbedoData, data);
    return true;
}

bool EnlightenRuntimeManager::UpdateDynamicEmission(Renderer& renderer, const ColorRGBAf& color)
{
    const LightmapSettings* settings = Settings();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    const EnlightenRendererInformation* info = mapping != nullptr ? mapping->GetRenderer(renderer.GetInstanceID()) : nullptr;
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= mapping->GetSystems().size())
        return false;
    const Hash128 hash = mapping->GetSystems()[size_t(info->systemId)].inputSystemHash;
    Hash128 guid;
    for (const auto& entry : m_GuidToHash)
        if (entry.second == hash)
            guid = entry.first;
    RadiosityData* d = FindSystemDataByGuid(guid);
    if (d == nullptr || !EnsureMaterialBuffers(*d))
        return false;
    const float linear[4] = {ToLinearComponent(color.r), ToLinearComponent(color.g), ToLinearComponent(color.b), color.a};
    std::vector<uint8_t> lookup(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(d->materialData));
    const Enlighten::GeoGuid all{~uint64_t(0), ~uint64_t(0)};
    const Enlighten::GeoGuid instance = ToGuid(info->instanceHash);
    if (!Enlighten::InitialiseMaterialEmissiveAsDynamic(d->dynamicMaterialWorkspace, d->materialData, instance, all, all, lookup.data()) ||
        !Enlighten::SetMaterialEmissiveColour(d->dynamicMaterialWorkspace, d->materialData, instance, all, all, lookup.data(), linear))
        return false;
    int32_t w = 0, h = 0;
    if (!Enlighten::GetTextureSize(d->systemCore, w, h, 1))
        return false;
    const Enlighten::TextureDescription emission{d->emissiveTextureData, w, h, w * 4};
    if (!Enlighten::InitialiseEmissiveBufferFromTexture(d->dynamicMaterialWorkspace, d->materialData, emission, 97, d->emissiveBuffer))
        return false;
    SortedInsert(m_AlbedoSends, guid);
    return true;
}

bool EnlightenRuntimeManager::RequestRendererAlbedoUpdate(InstanceID renderer)
{
    const LightmapSettings* settings = Settings();
    const Hash128 hash = settings != nullptr ? settings->GetEnlightenSceneMapping().GetRendererInputSystemHash(renderer) : Hash128();
    if (hash == Hash128())
        return false;
    for (const auto& entry : m_GuidToHash)
        if (entry.second == hash)
        {
            SortedInsert(m_AlbedoRequests, entry.first);
            return true;
        }
    return false;
}

void EnlightenRuntimeManager::RequestAllAlbedoUpdates()
{
    for (const auto& entry : m_Systems)
        SortedInsert(m_AlbedoRequests, entry.first);
}

// ---- lights and environment ----
void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<SharedLightData*>* lights = GetLightList();
    HashedSet<LightEntry> wanted;
    if (lights != nullptr && !lights->empty())
    {
        std::vector<GILightCandidate> candidates(lights->size());
        for (size_t i = 0; i < lights->size(); ++i)
        {
            const SharedLightData& light = *(*lights)[i];
            candidates[i].persistent = light.persistent;
            candidates[i].activeAndEnabled = light.activeAndEnabled;
            candidates[i].activeInHierarchy = light.activeInHierarchy;
            candidates[i].type = light.type;
            candidates[i].lightmapping = light.bakeType;
        }
        std::vector<size_t> chosen(lights->size());
        const size_t count = CollectLights(candidates.data(), candidates.size(), RealtimeEnabled() ? 4 : 0, false, chosen.data());
        for (size_t c = 0; c < count; ++c)
        {
            const SharedLightData& light = *(*lights)[chosen[c]];
            LightHashInput input;
            input.type = light.type;
            input.transform = light.localToWorld;
            std::memcpy(&input.firstParameter, &light.range, 4);
            std::memcpy(&input.areaFirstParameter, &light.areaRange, 4);
            std::memcpy(&input.secondParameter, &light.spotAngle, 4);
            input.color = light.color;
            std::memcpy(&input.thirdParameter, &light.intensity, 4);
            std::memcpy(&input.componentValue, &light.bounceIntensity, 4);
            input.fourthParameter = light.bakeType;
            wanted.Add(LightEntry{HashLight(input), light.instanceID});
        }
    }
    std::vector<LightEntry> added, removed;
    m_LightSet.Difference(wanted, added, removed);
    if (added.empty() && removed.empty())
        return;
    for (const LightEntry& gone : removed)
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveLight(ToGuid(gone.hash));
    for (const LightEntry& gone : removed)
        m_LightSet.Remove(gone.hash);
    for (const LightEntry& entry : added)
    {
        m_LightSet.Add(entry);
        if (lights == nullptr)
            continue;
        for (SharedLightData* light : *lights)
            if (light->instanceID == entry.instanceID)
            {
                SendLight(*light, entry.hash);
                break;
            }
    }
}

void EnlightenRuntimeManager::SendLight(const SharedLightData& light, const Hash128& hash)
{
    if (m_UpdateManager == nullptr || light.bounceIntensity == 0.0f)
        return;
    const float scale = light.intensity * light.bounceIntensity;
    const float colour[4] = {GIToLinear(light.color.r * scale), GIToLinear(light.color.g * scale), GIToLinear(light.color.b * scale), light.color.a * scale};
    const Vector3f forward = light.GetForward();
    const Vector3f position = light.GetPosition();
    const float outer = light.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
    const float inner = 2.0f * std::atan(0.71875f * std::tan(outer / 2.0f));
    if (light.type == kLightDirectional)
    {
        Enlighten::DirectionalLight record;
        std::memcpy(record.colour, colour, sizeof(colour));
        record.direction[0] = forward.x;
        record.direction[1] = forward.y;
        record.direction[2] = forward.z;
        m_UpdateManager->Dispatch(UpdateLightCommandGeneric<Enlighten::DirectionalLight>(record, ToGuid(hash), 1));
    }
    else if (light.type == kLightPoint)
    {
        Enlighten::PointLight record;
        std::memcpy(record.colour, colour, sizeof(colour));
        record.position[0] = position.x;
        record.position[1] = position.y;
        record.position[2] = position.z;
        record.position[3] = 1.0f;
        record.range = light.range;
        record.falloff = GetFalloffTable();
        m_UpdateManager->Dispatch(UpdateLightCommandGeneric<Enlighten::PointLight>(record, ToGuid(hash), 0));
    }
    else if (light.type == kLightSpot)
    {
        Enlighten::Spotlight record;
        std::memcpy(record.colour, colour, sizeof(colour));
        record.position[0] = position.x;
        record.position[1] = position.y;
        record.position[2] = position.z;
        record.position[3] = 1.0f;
        record.direction[0] = forward.x;
        record.direction[1] = forward.y;
        record.direction[2] = forward.z;
        record.range = light.range;
        record.outerAngle = outer;
        record.innerAngle = inner;
        record.falloff = GetFalloffTable();
        m_UpdateManager->Dispatch(UpdateLightCommandGeneric<Enlighten::Spotlight>(record, ToGuid(hash), 0));
    }
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    const GISettings* gi = GetGISettings();
    const RenderSettings* render = GetRenderSettings();
    Hash128 h;
    if (gi != nullptr && gi->UsesRealtimeEnvironment() && render != nullptr)
    {
        EnvironmentLightingInput input;
        input.ambientMode = render->GetAmbientMode();
        input.sky = render->GetAmbientSkyColor();
        input.equator = render->GetAmbientEquatorColor();
        input.ground = render->GetAmbientGroundColor();
        if (input.ambientMode == 0)
            SetSkyboxHashInput(input, PPtr<Material>(render->m_SkyboxMaterial.instanceID));
        h = HashEnvironmentLighting(input);
        if (h == Hash128())
            h = Hash128(1, 0);
    }
    if (h == m_EnvironmentHash || m_UpdateManager == nullptr)
        return;
    const Enlighten::GeoGuid id = ToGuid(m_EnvironmentGuid);
    if (h != Hash128())
    {
        const int32_t r = m_EnvironmentResolution;
        m_EnvironmentBuffer.assign(size_t(6) * size_t(r) * size_t(r) * 4, 0.0f);
        bool rendered = true;
        if (render->GetAmbientMode() == 1)
        {
            // Equator, equator, sky, ground, equator, equator, as 8-bit faces.
            const ColorRGBAf* colours[6] = {&render->GetAmbientEquatorColor(), &render->GetAmbientEquatorColor(), &render->GetAmbientSkyColor(),
                                            &render->GetAmbientGroundColor(),  &render->GetAmbientEquatorColor(), &render->GetAmbientEquatorColor()};
            std::vector<uint8_t> face(size_t(r) * size_t(r) * 4);
            for (int f = 0; f < 6; ++f)
            {
                const ColorRGBAf& c = *colours[f];
                const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
                for (size_t t = 0; t < size_t(r) * size_t(r); ++t)
                {
                    face[t * 4] = byte(c.a);
                    face[t * 4 + 1] = byte(c.r);
                    face[t * 4 + 2] = byte(c.g);
                    face[t * 4 + 3] = byte(c.b);
                }
                ConvertCubeFace(GIEnvironmentTarget{m_EnvironmentBuffer.data(), 1.0f}, face.data(), kGIFaceFormatRGBA8, r, size_t(r) * 4, f, true);
            }
        }
        else if (Material* skybox = render->GetAmbientMode() == 0 ? PPtr<Material>(render->m_SkyboxMaterial.instanceID) : nullptr)
            rendered = RenderSkyboxEnvironment(*skybox, r, m_EnvironmentBuffer.data());
        else
        {
            const ColorRGBAf& sky = render->GetAmbientSkyColor();
            const float linear[4] = {GIToLinear(sky.r), GIToLinear(sky.g), GIToLinear(sky.b), sky.a};
            for (size_t t = 0; t < m_EnvironmentBuffer.size() / 4; ++t)
                std::memcpy(&m_EnvironmentBuffer[t * 4], linear, sizeof(linear));
        }
        if (rendered)
            m_UpdateManager->SetEnvironment(id, r, m_EnvironmentBuffer.data());
        else
            m_UpdateManager->RemoveEnvironment(id);
    }
    else
        m_UpdateManager->RemoveEnvironment(id);
    m_UpdateManager->ApplyEnvironmentChanges();
    m_EnvironmentHash = h;
}

namespace
{
// The sky's light comes from (0, 0, -1) under the scene's sun, when it has
// one.
Vector3f SunDirection()
{
    const RenderSettings* render = GetRenderSettings();
    Object* sun = render != nullptr && render->m_Sun.instanceID != kInstanceIDNone ? FindObjectByInstanceID(render->m_Sun.instanceID) : nullptr;
    Transform* transform = sun != nullptr && sun->Is<Norva::Component>() ? GetTransformOf(sun) : nullptr;
    return transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
}
} // namespace

bool RenderSkyboxEnvironment(Material& skybox, int32_t resolution, float* faces)
{
    GlobalShaderState* global = GetGlobalShaderState();
    if (!IsGfxDeviceCreated() || global == nullptr || faces == nullptr || resolution <= 0 || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Half floats keep a bright sky; 8 bits where the device cannot render them.
    const bool half = GetGraphicsCaps().supportsRenderTextureFormat[2] != 0;
    RenderTexture* target = pool != nullptr ? pool->GetTemporary(resolution, resolution, 1, half ? 2 : 0, 0, 0, 0, 1) : nullptr;
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix(), world = device.GetWorldMatrix();
    RenderTexture* active = RenderTexture::GetActive();
    const bool sRGBWrite = device.GetSRGBWrite();
    RenderTexture::SetActive(target);
    device.SetRenderingEnvironment(true);
    device.SetMainLightDirection(SunDirection());
    RenderLoopCameraState camera;
    camera.nearClip = 0.1f;
    camera.farClip = 0.5f; // the sky cube is drawn ten times this, inside the far plane
    camera.skyboxProjection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    const bool linearise = target->GetSRGB() || GetActiveColorSpace() != 1;
    const int32_t format = half ? kTexFormatARGBFloat : kTexFormatARGB32;
    const size_t texel = half ? 16 : 4;
    std::vector<uint8_t> pixels(size_t(resolution) * size_t(resolution) * texel);
    static const int32_t kFacePass[6] = {2, 3, 4, 5, 0, 1};
    bool ok = true;
    for (int32_t face = 0; face < 6 && ok; ++face)
    {
        camera.worldToCamera = CubemapFaceWorldToCamera(face, Vector3f(0, 0, 0));
        GraphicsHelper::Clear(device, kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);
        DrawSkybox(skybox, camera, *global, kFacePass[face]);
        ImageRef image(resolution, resolution, int(size_t(resolution) * texel), TextureFormat(format), pixels.data());
        ok = device.ReadbackImage(image, 0, 0, resolution, resolution, 0, 0);
        if (!ok)
            break;
        if (!GetGraphicsCaps().renderTargetsNeedNoFlip)
            image.FlipImageY();
        ConvertCubeFace(GIEnvironmentTarget{faces, 1.0f}, pixels.data(), half ? kGIFaceFormatRGBAFloat : kGIFaceFormatRGBA8, resolution,
                        size_t(resolution) * texel, face, linearise);
    }
    device.SetRenderingEnvironment(false);
    device.SetSRGBWrite(sRGBWrite);
    RenderTexture::SetActive(active);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    pool->ReleaseTemporary(target);
    if (beganFrame)
        device.EndFrame();
    return ok;
}

// ---- the frame ----
void EnlightenRuntimeManager::Update()
{
    if (!RealtimeEnabled() || m_UpdateManager == nullptr)
        return;
    const LightmapSettings* settings = Settings();
    if (GetWantedWorkerCount(m_ProcessorCount, settings != nullptr ? settings->GetRuntimeCPUUsage() : 25) != m_WorkerCount)
        RecreateUpdateManager();
    if (m_UpdateManager->IsBusy())
        return;
    std::vector<Hash128> requests;
    requests.swap(m_AlbedoRequests);
    for (const Hash128& guid : requests)
        if (RecomputeAlbedo(guid, true))
            SortedInsert(m_AlbedoSends, guid);
    UpdateEnvironment();
    UpdateLights();
    ApplyWorkerProperties(false);
    for (const Hash128& guid : m_AlbedoSends)
        if (!SendAlbedo(guid))
            ErrorString("Failed to issue albedo update.");
    if (!m_AlbedoSends.empty())
    {
        ++m_AlbedoVersion;
        m_AlbedoSends.clear();
    }
    m_UpdateManager->Update();
    ++m_SolveCount;
    bool anyDirty = false;
    for (auto& entry : m_AtlasTextures)
    {
        AtlasTextureRecord& record = *entry.second;
        for (int i = 0; i < 3; ++i)
        {
            if (record.dirty[i].exchange(0) == 0)
                continue;
            anyDirty = true;
            if (Texture2D* texture = ResolveTexture(record.textures[i]))
                texture->ApplyWithoutMipMaps();
        }
    }
    bool probesChanged = false;
    for (auto& entry : m_ProbeSets)
        probesChanged = entry.second->IsOutputUpdated() || probesChanged;
    if (anyDirty)
        ++m_OutputTextureVersion;
    ReleaseAtlasRecords(false);
    if (probesChanged)
        GetGlobalCallbacks().lightProbesChanged.Invoke();
}

// ---- the module ----
void EnlightenModuleStartup()
{
    if (s_Manager != nullptr)
        return;
    InstallLightingKitHooks();
    s_Manager = new EnlightenRuntimeManager();
    s_CameraRenders = 0;
    SetIEnlighten(s_Manager);
    // The kit writes into textures: it stops before the engine destroys them.
    GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Register(&EnlightenModuleShutdown);
    SetPlayerLoopSlot(74, &UpdateCallback);
}

void EnlightenModuleShutdown()
{
    if (s_Manager == nullptr)
        return;
    GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Unregister(&EnlightenModuleShutdown);
    SetIEnlighten(nullptr);
    EnlightenRuntimeManager* manager = s_Manager;
    s_Manager = nullptr;
    delete manager;
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

bool IsRealtimeGIRunning()
{
    return s_Manager != nullptr && RealtimeEnabled();
}

void NotifyRealtimeGICameraRendered()
{
    if (s_Manager != nullptr)
        ++s_CameraRenders;
}

uint64_t GetRealtimeGICameraRenderCount()
{
    return s_Manager != nullptr ? s_CameraRenders : 0;
}

bool AreRealtimeGISystemsReady()
{
    return s_Manager == nullptr || s_Manager->AreOutputTexturesReady();
}
