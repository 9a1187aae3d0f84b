#pragma once
// The realtime GI module: keeps the lighting kit's systems and probe sets in
// step with the scene mapping, loads their precomputed data, feeds the kit
// lights, environment and albedo, and turns its output into textures and
// light-probe coefficients once per frame.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/core/object/IEnlighten.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Hash128.h"

class Material;
class Texture2D;
class SharedLightData;

// Sorted Hash128-keyed entries with a cached content hash.
template<class Entry>
class HashedSet
{
public:
    void Add(const Entry& entry)
    {
        m_Entries.push_back(entry);
        m_Unsorted = m_HashDirty = true;
    }
    void Remove(const Hash128& key);
    void Clear()
    {
        m_Entries.clear();
        m_Unsorted = false;
        m_HashDirty = true;
    }
    const std::vector<Entry>& Entries() const;
    bool Contains(const Hash128& key) const;
    Hash128 ContentHash() const;
    size_t Size() const { return Entries().size(); }
    // Added: only in wanted; removed: only in this.
    void Difference(const HashedSet& wanted, std::vector<Entry>& added, std::vector<Entry>& removed) const;

private:
    mutable std::vector<Entry> m_Entries;
    mutable Hash128 m_Hash;
    mutable bool m_Unsorted = false;
    mutable bool m_HashDirty = true;
};

struct HashEntry
{
    Hash128 hash;
};
struct HashGuidEntry
{
    Hash128 hash;
    Hash128 guid;
};
struct LightEntry
{
    Hash128 hash;
    int32_t instanceID = 0;
};

struct RadiosityData
{
    Geo::InputWorkspace* inputWorkspace = nullptr;
    Geo::VisibilityData* visibilityData = nullptr;
    Geo::RadSystemCore* systemCore = nullptr;
    Geo::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbImage = nullptr;
    GIValueGrid* texelIdGrid = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;
};

struct ProbeSetData
{
    Geo::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;
};

class EnlightenRuntimeManager : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;

    bool UpdateDynamicEmission(Renderer& renderer, const ColorRGBAf& color) override;
    bool RequestRendererAlbedoUpdate(InstanceID renderer) override;
    void LoadSceneData(NorvaScene& scene) override;
    void UpdateFromSceneMapping(const std::string& folder) override;
    void RequestAllAlbedoUpdates() override;

    void Update();
    bool AreOutputTexturesReady() const;
    bool AreSystemsReady() const override;
    // An inspection texture of the system (types: 1 albedo, 2 emission, 3
    // and 4 its rectangles of the two output textures, 7 its input points'
    // lit colours; 0, 5 and 6 give none), named "Norva GI textype:%d (%dx%d)".
    // The caller owns it. Not the global CreateGITexture (of a size and
    // kind, Runtime/files/LightingInputHashes.h), which it makes it with.
    Texture2D* CreateGITexture(const Hash128& systemGuid, int type);
    Texture2D* GetAtlasTexture(const Hash128& systemHash, int index) const;

    // Inspection for tests and tools.
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int GetWorkerCount() const { return m_WorkerCount; }
    uint64_t GetSolveCount() const { return m_SolveCount; }
    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }
    size_t GetLoadedSystemCount() const { return m_SystemData.size(); }
    const AtlasTextureRecord* FindAtlasRecord(const Hash128& atlasHash) const;
    // Releases the records no system uses, or all of them: a record in use
    // is refused with an error and keeps its textures.
    void ReleaseAtlasRecords(bool all);
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    void SetProcessorCount(int count) { m_ProcessorCount = count; }
    const HashedSet<LightEntry>& GetLightSet() const { return m_LightSet; }
    uint32_t GetAlbedoVersion() const { return m_AlbedoVersion; }
    uint32_t GetOutputTextureVersion() const { return m_OutputTextureVersion; }
    // The kit's identity of the system loaded under the input system hash (zero when none).
    Hash128 GetSystemGuid(const Hash128& systemHash) const;
    // The light-falloff table, made on first use.
    Enlighten::LightFalloffTable* GetFalloffTable();

private:
    struct SystemRecord
    {
        AtlasedSystem* system = nullptr;
        Enlighten::CpuSystemSolutionSpace* space = nullptr;
        Hash128 hash;
    };

    bool LoadSystemData(const std::string& folder, const Hash128& hash);
    bool LoadProbeSetData(const std::string& folder, const Hash128& hash);
    void DropSystemData(const Hash128& hash);
    void DropProbeSetData(const Hash128& hash);
    void SynchroniseSystems(const HashedSet<HashEntry>& wanted, bool dropData);
    void SynchroniseProbeSets(const HashedSet<HashEntry>& wanted, const dynamic_array<LightProbeSetEntry>& index, bool dropData);
    void RecreateUpdateManager();
    void ApplyWorkerProperties(bool force);
    void PublishOutputTextures();
    // False, with one error naming the system, when its output is empty or
    // its rectangle leaves its atlas.
    bool OutputFitsAtlas(const Hash128& systemHash, int32_t width, int32_t height);
    uint8_t* GetOrCreateAtlasTextures(const Hash128& guid, const Hash128& systemHash, AtlasedSystem& system, int outputIndex);
    bool EnsureMaterialBuffers(RadiosityData& data);
    bool RecomputeAlbedo(const Hash128& guid, bool renderEmission);
    bool SendAlbedo(const Hash128& guid);
    void UpdateLights();
    void UpdateEnvironment();
    void SendLight(const SharedLightData& light, const Hash128& hash);
    RadiosityData* FindSystemDataByGuid(const Hash128& guid);
    // One system's albedo (1), emission (2) or lit input points (7) as 32-bit texels.
    bool ProduceGIContent(const Hash128& guid, int type, int32_t& w, int32_t& h, std::vector<uint32_t>& texels);

    std::vector<Hash128> m_AlbedoRequests;
    std::vector<Hash128> m_AlbedoSends;
    uint32_t m_AlbedoVersion = 0;
    uint32_t m_OutputTextureVersion = 0;
    HashedSet<HashEntry> m_LoadedSystems, m_NewSystems, m_LoadedProbeSets, m_NewProbeSets;
    std::map<Hash128, RadiosityData> m_SystemData;
    // Systems whose output leaves their atlas, refused once per loaded data.
    std::set<Hash128> m_RefusedOutputs;
    std::map<Hash128, ProbeSetData> m_ProbeSetData;
    int m_WorkerCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::IThreadGroup* m_ThreadGroup = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<Hash128, Hash128> m_GuidToHash;
    std::map<Hash128, SystemRecord> m_Systems;
    std::map<Hash128, std::unique_ptr<AtlasTextureRecord>> m_AtlasTextures;
    HashedSet<LightEntry> m_LightSet;
    std::map<Hash128, Enlighten::CpuProbeSet*> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput;
    HashedSet<HashGuidEntry> m_SystemSet;
    HashedSet<HashGuidEntry> m_ProbeSetSet;
    Hash128 m_EnvironmentHash;
    int m_EnvironmentResolution = 8;
    std::vector<float> m_EnvironmentBuffer;
    Hash128 m_EnvironmentGuid = Hash128(0, 8);
    uint64_t m_SolveCount = 0;
    int m_ProcessorCount = 1;
    std::unique_ptr<Enlighten::LightFalloffTable> m_FalloffTable;
};

// Renders the skybox into six resolution x resolution faces of linear
// colour (four floats a texel), face after face; false without a device
// that can render or a target.
bool RenderSkyboxEnvironment(Material& skybox, int32_t resolution, float* faces);

// The module's start-up and shutdown, and the manager (null outside them).
void EnlightenModuleStartup();
void EnlightenModuleShutdown();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();

// Module present and realtime lightmaps on.
bool IsRealtimeGIRunning();
// A camera rendered while realtime GI runs; the count is kept for the
// module's lifetime.
void NotifyRealtimeGICameraRendered();
uint64_t GetRealtimeGICameraRenderCount();
// Every system's output is ready; true without the module.
bool AreRealtimeGISystemsReady();
