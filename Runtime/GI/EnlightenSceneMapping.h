#pragma once
// The table that ties a scene's renderers to its precomputed realtime GI
// data: the system each renderer belongs to and where its lightmap lies in
// it, the atlas each system is packed into, the probe sets, and how terrains
// were split into chunk systems. Every index in it is a position in its own
// arrays, so merging and removing scenes appends or cuts runs and shifts the
// indices that point behind them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

class BaseRenderer;

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", kMetaAABBVector);
        transfer.Transfer(systemId, "systemId");
        StoredHash128 hash{instanceHash};
        transfer.Transfer(hash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        StoredHash128 input{inputSystemHash};
        transfer.Transfer(input, "inputSystemHash");
        StoredHash128 radiosity{radiositySystemHash};
        transfer.Transfer(radiosity, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        StoredHash128 hash{atlasHash};
        transfer.Transfer(hash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// A probe set's identity as a stored array element.
struct StoredProbesetHash
{
    Hash128 hash;

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredHash128{hash}.Transfer(transfer);
    }
};

// The run [first, first + count) of some array that one loaded scene gave.
struct SceneIndexRange
{
    int32_t scene = 0;
    int32_t first = 0;
    int32_t count = 0;
};

// What a removal answers: every index at or above start (compared unsigned)
// moves by amount. The empty shift moves nothing.
struct LightmapIndexShift
{
    uint32_t start = 0xFFFFFFFFu;
    int32_t amount = 0;

    bool Moves() const { return amount != 0; }
    // A 16-bit renderer index moved by the shift; the markers 0xFFFE and
    // 0xFFFF never move.
    uint16_t Apply(uint16_t index) const
    {
        if (index >= 0xFFFE || amount == 0 || uint32_t(index) < start)
            return index;
        return uint16_t(int32_t(index) + amount);
    }
};

// Range helpers shared with the lightmap ranges of the lightmap settings.
int32_t FindSceneIndexRange(const dynamic_array<SceneIndexRange>& ranges, int32_t scene);
void SetSingleSceneIndexRange(dynamic_array<SceneIndexRange>& ranges, int32_t scene, int32_t count);
void AppendSceneIndexRange(dynamic_array<SceneIndexRange>& ranges, const SceneIndexRange& range);

// Cuts [first, first + count) out of an array, closing the gap.
template<class T>
void EraseArrayRange(dynamic_array<T>& array, size_t first, size_t count)
{
    if (first >= array.size() || count == 0)
        return;
    count = std::min(count, array.size() - first);
    for (size_t i = first; i + count < array.size(); ++i)
        array[i] = std::move(array[i + count]);
    for (size_t i = 0; i < count; ++i)
        array.pop_back();
}

class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    // Queries; a miss answers null, 0, -1, a zero hash or false. The
    // renderer lookup runs per renderer every frame, so it is inline.
    const EnlightenRendererInformation* GetRenderer(InstanceID renderer) const
    {
        const auto found = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), renderer,
                                            [](const std::pair<InstanceID, int32_t>& entry, InstanceID id) { return entry.first < id; });
        return found != m_RendererLookup.end() && found->first == renderer ? &m_Renderers[size_t(found->second)] : nullptr;
    }
    Hash128 GetRendererInputSystemHash(InstanceID renderer) const;
    const EnlightenRendererInformation* GetSystemRenderers(int32_t systemIndex) const;
    uint32_t GetSystemRendererCount(int32_t systemIndex) const;
    int32_t GetSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* GetSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetAtlas(const Hash128& inputSystemHash) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbesets(dynamic_array<Hash128>& out) const;
    bool GetTerrainChunks(InstanceID renderer, int32_t& firstSystem, int32_t* chunksX = nullptr, int32_t* chunksY = nullptr) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksX, int32_t& chunksY) const;
    bool GetTerrainChunkST(InstanceID renderer, const Hash128& inputSystemHash, Vector4f& st) const;
    int32_t FindSceneRange(int32_t scene) const;

    // Changes, made by the lightmap settings only.
    void SetSingleSceneRange(int32_t scene);
    void AppendScene(int32_t scene, const EnlightenSceneMapping& other);
    LightmapIndexShift RemoveSceneRange(int32_t rangeIndex);
    void BuildRendererLookup();
    // Every array, the lookup included, taken from other (which is left empty).
    void TakeContents(EnlightenSceneMapping& other);
    void Clear();

    // Whether every index inside the records names an element of its array;
    // data from outside is checked with it before use.
    bool AreIndicesValid() const;

    dynamic_array<EnlightenRendererInformation>& GetRenderers() { return m_Renderers; }
    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    dynamic_array<EnlightenSystemInformation>& GetSystems() { return m_Systems; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    dynamic_array<StoredProbesetHash>& GetProbesetRecords() { return m_Probesets; }
    const dynamic_array<StoredProbesetHash>& GetProbesetRecords() const { return m_Probesets; }
    const dynamic_array<SceneIndexRange>& GetSceneRanges() const { return m_SceneRanges; }
    dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunkRecords() { return m_TerrainChunks; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunkRecords() const { return m_TerrainChunks; }
    bool HasSystems() const { return !m_Systems.empty(); }

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_Probesets, "m_Probesets");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if constexpr (TransferFunction::kIsReading)
        {
            m_SceneRanges.clear();
            BuildRendererLookup();
        }
    }

private:
    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<StoredProbesetHash> m_Probesets;
    dynamic_array<SceneIndexRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // {renderer instance ID, renderer index}, sorted by ID, IDs unique.
    dynamic_array<std::pair<InstanceID, int32_t>> m_RendererLookup;
};

// The scale-offset of a renderer's realtime lightmap: the record's own
// without a renderer or when the renderer is not drawn through an auxiliary
// mesh (no renderer of this runtime is), else corrected by the renderer's
// realtime tiling and offset.
Vector4f CalculateDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& record, bool auxiliaryMesh = false);
