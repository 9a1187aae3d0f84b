/*
 * Answers queries over the GI records of the loaded scenes and keeps their cross-indices right as
 * scenes come and go. Renderers, systems, atlases and terrain chunk records refer to each other by
 * array position, so AppendScene adds the old array lengths to incoming indices and
 * RemoveSceneRange subtracts what it cut. m_SceneRanges remembers which run of systems each scene
 * gave, and removal works from that run. The sorted m_RendererLookup is derived from m_Renderers
 * and must be rebuilt with BuildRendererLookup whenever renderers are added, removed or reordered.
 * Pointers returned by the queries aim into these arrays, so they do not outlast a change to them.
 */
#include "Runtime/GI/EnlightenSceneMapping.h"

#include <algorithm>

#include "Runtime/meshes/renderers/BaseRenderer.h"

// Scans from the front, so if a scene was appended twice the earlier range is found. The result is
// a position in ranges, the form RemoveSceneRange takes, and not a scene number.
int32_t FindSceneIndexRange(const dynamic_array<SceneIndexRange>& ranges, int32_t scene)
{
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i].scene == scene)
            return int32_t(i);
    }
    return -1;
}

void SetSingleSceneIndexRange(dynamic_array<SceneIndexRange>& ranges, int32_t scene, int32_t count)
{
    // A zero count leaves the existing ranges untouched, whereas SetSingleSceneRange below clears
    // them first.
    if (count == 0)
        return;
    ranges.clear();
    ranges.push_back(SceneIndexRange{scene, 0, count});
}

void AppendSceneIndexRange(dynamic_array<SceneIndexRange>& ranges, const SceneIndexRange& range)
{
    ranges.push_back(range);
}

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemDynamicArray), m_Systems(kMemDynamicArray), m_Probesets(kMemDynamicArray), m_SceneRanges(kMemDynamicArray),
      m_SystemAtlases(kMemDynamicArray), m_TerrainChunks(kMemDynamicArray), m_RendererLookup(kMemDynamicArray)
{
}

// Goes from renderer to record through the sorted lookup, then from record to system by position.
// A zero hash covers both an unknown renderer and a systemId outside m_Systems.
Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(InstanceID renderer) const
{
    const EnlightenRendererInformation* record = GetRenderer(renderer);
    if (record == nullptr || record->systemId < 0 || size_t(record->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[size_t(record->systemId)].inputSystemHash;
}

// Returns the start of the system's run in m_Renderers; GetSystemRendererCount gives its length.
// The count is the stored one and is not cut to the array here, so walking the run relies on
// indices that pass AreIndicesValid.
const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemRenderers(int32_t systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const uint32_t first = m_Systems[size_t(systemIndex)].rendererIndex;
    // A system with no renderers may validly have rendererIndex equal to the array size, which
    // names no element and so gives null.
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[size_t(systemIndex)].rendererSize;
}

// Linear in the number of systems. When two scenes brought the same input hash, the one appended
// earlier wins.
int32_t EnlightenSceneMapping::GetSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int32_t(i);
    }
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetSystem(const Hash128& inputSystemHash) const
{
    const int32_t index = GetSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetAtlas(const Hash128& inputSystemHash) const
{
    // A hash that matches no system yields null, which GetSystemAtlas accepts and passes on as
    // null.
    return GetSystemAtlas(GetSystem(inputSystemHash));
}

// Output order follows m_Systems, so out[i] belongs to system i, and equal hashes are kept as
// duplicates.
void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    out.clear();
    out.reserve(m_Systems.size());
    for (const EnlightenSystemInformation& system : m_Systems)
        out.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::GetProbesets(dynamic_array<Hash128>& out) const
{
    out.clear();
    out.reserve(m_Probesets.size());
    for (const StoredProbesetHash& probeset : m_Probesets)
        out.push_back(probeset.hash);
}

namespace
{
// The renderer of a terrain: the first renderer of its first chunk system.
InstanceID TerrainRendererOf(const EnlightenSceneMapping& mapping, const EnlightenTerrainChunksInformation& terrain)
{
    const EnlightenRendererInformation* first = mapping.GetSystemRenderers(terrain.firstSystemId);
    return first != nullptr ? first->renderer.GetInstanceID() : kInstanceIDNone;
}
} // namespace

// Terrain records hold no renderer of their own, so each is matched through the first renderer of
// its first system. The outputs are written only on success, and either count pointer may be null.
bool EnlightenSceneMapping::GetTerrainChunks(InstanceID renderer, int32_t& firstSystem, int32_t* chunksX, int32_t* chunksY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (TerrainRendererOf(*this, terrain) != renderer)
            continue;
        firstSystem = terrain.firstSystemId;
        if (chunksX != nullptr)
            *chunksX = terrain.numChunksInX;
        if (chunksY != nullptr)
            *chunksY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// Matches only the hash of a terrain's first chunk system; the hash of a later chunk of the same
// terrain answers false.
bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksX, int32_t& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (terrain.firstSystemId < 0 || size_t(terrain.firstSystemId) >= m_Systems.size() ||
            m_Systems[size_t(terrain.firstSystemId)].inputSystemHash != inputSystemHash)
            continue;
        chunksX = terrain.numChunksInX;
        chunksY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// Finds which chunk of the renderer's terrain has the given input hash and returns that chunk's
// part of the whole terrain as scale in x, y and offset in z, w. st is left alone when nothing
// matches.
bool EnlightenSceneMapping::GetTerrainChunkST(InstanceID renderer, const Hash128& inputSystemHash, Vector4f& st) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (TerrainRendererOf(*this, terrain) != renderer)
            continue;
        const int32_t nx = terrain.numChunksInX;
        const int32_t ny = terrain.numChunksInY;
        // Both counts are divisors below, and nx is also the modulus, so an empty grid has to be
        // skipped before that.
        if (nx <= 0 || ny <= 0)
            continue;
        // Bounded by the systems that exist, whatever the counts claim.
        const int64_t chunks = std::min<int64_t>(int64_t(nx) * ny, int64_t(m_Systems.size()) - terrain.firstSystemId);
        for (int64_t j = 0; j < chunks; ++j)
        {
            // A negative firstSystemId makes the bound above larger, but the sum still stays under
            // the system count; the check on the next line drops the negative positions.
            const int64_t system = terrain.firstSystemId + j;
            if (system < 0 || m_Systems[size_t(system)].inputSystemHash != inputSystemHash)
                continue;
            const float sx = 1.0f / float(nx);
            const float sy = 1.0f / float(ny);
            // Chunks are stored row by row along X. With nx = 4, ny = 2 and j = 6 the scale is
            // (0.25, 0.5), the column is 6 % 4 = 2 and the row 6 / 4 = 1, giving the offset (0.5,
            // 0.5).
            st = Vector4f(sx, sy, sx * float(j % nx), sy * float(j / nx));
            return true;
        }
    }
    return false;
}

int32_t EnlightenSceneMapping::FindSceneRange(int32_t scene) const
{
    return FindSceneIndexRange(m_SceneRanges, scene);
}

// Treats everything now in the table as the data of one scene. Reading clears the ranges, so one
// has to be set again before the scene can be found or removed by range. A table without systems
// ends up with no range at all.
void EnlightenSceneMapping::SetSingleSceneRange(int32_t scene)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        m_SceneRanges.push_back(SceneIndexRange{scene, 0, int32_t(m_Systems.size())});
}

namespace
{
template<class T>
void AppendArray(dynamic_array<T>& to, const dynamic_array<T>& from)
{
    const size_t wanted = to.size() + from.size();
    // Growing at least twofold keeps repeated appends from reallocating each time: with size and
    // capacity 10, adding 2 elements reserves 20, not 12.
    if (wanted > to.capacity())
        to.reserve(std::max(wanted, to.capacity() * 2));
    for (const T& element : from)
        to.push_back(element);
}
} // namespace

// Adds the other table's records behind the existing ones and rebases their indices. The ranges
// and probe sets of other are not read; its systems become a single range for scene, which is
// added even when it is empty.
void EnlightenSceneMapping::AppendScene(int32_t scene, const EnlightenSceneMapping& other)
{
    // These lengths must be taken before anything is appended: they are both the offsets to add
    // and the positions where the new records start. With S = 3, an incoming systemId of 1 becomes
    // 4.
    const uint32_t R = uint32_t(m_Renderers.size());
    const int32_t S = int32_t(m_Systems.size());
    const int32_t A = int32_t(m_SystemAtlases.size());
    const size_t T = m_TerrainChunks.size();
    AppendSceneIndexRange(m_SceneRanges, SceneIndexRange{scene, S, int32_t(other.m_Systems.size())});
    AppendArray(m_Renderers, other.m_Renderers);
    AppendArray(m_Systems, other.m_Systems);
    AppendArray(m_SystemAtlases, other.m_SystemAtlases);
    AppendArray(m_TerrainChunks, other.m_TerrainChunks);
    for (size_t i = R; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += S;
    for (size_t i = size_t(S); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += R;
        m_Systems[i].atlasIndex += A;
    }
    for (size_t i = size_t(A); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += S;
    for (size_t i = T; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += S;
    BuildRendererLookup();
}

// Cuts one scene's systems, renderers, atlases and terrains out, then moves the indices that
// pointed behind them. The result tells the caller how to move atlas indices it holds elsewhere. A
// k outside the ranges changes nothing and returns the empty shift.
LightmapIndexShift EnlightenSceneMapping::RemoveSceneRange(int32_t k)
{
    if (k < 0 || size_t(k) >= m_SceneRanges.size())
        return LightmapIndexShift();
    // Copied, not referenced, because the entry is erased from m_SceneRanges further down while
    // its values are still in use.
    const SceneIndexRange range = m_SceneRanges[size_t(k)];
    const int32_t f = range.first;
    // The range was made by this mapping, but its counts are kept inside the
    // arrays whatever the records hold.
    const int32_t n = std::clamp(range.count, 0, std::max(0, int32_t(m_Systems.size()) - std::max(f, 0)));
    uint32_t i = 0;
    uint32_t g = 0;
    // Starting at the array size means that a range without systems selects no atlases and the
    // shift loop over atlases does nothing.
    int32_t lo = int32_t(m_SystemAtlases.size());
    int32_t hiLast = 0;
    if (n > 0 && f >= 0)
    {
        i = m_Systems[size_t(f)].rendererIndex;
        const EnlightenSystemInformation& last = m_Systems[size_t(f + n - 1)];
        // The scene's renderers are taken as one contiguous run, from the first system's
        // rendererIndex to the end of the last system's run. This holds because AppendScene adds
        // whole arrays, provided the systems list their runs in order.
        const uint32_t end = last.rendererIndex + last.rendererSize;
        i = std::min<uint32_t>(i, uint32_t(m_Renderers.size()));
        g = end > i ? std::min<uint32_t>(end, uint32_t(m_Renderers.size())) - i : 0;
        // Systems need not be ordered by atlas, so the lowest and highest index are both searched
        // for. Atlas indices 3, 2, 3 give lo = 2, hi = 4 and d = 2.
        for (int32_t s = f; s < f + n; ++s)
        {
            lo = std::min(lo, m_Systems[size_t(s)].atlasIndex);
            hiLast = std::max(hiLast, m_Systems[size_t(s)].atlasIndex);
        }
    }
    lo = std::clamp(lo, 0, int32_t(m_SystemAtlases.size()));
    const int32_t hi = std::clamp(hiLast + 1, lo, int32_t(m_SystemAtlases.size()));
    const int32_t d = n > 0 ? hi - lo : 0;

    // The bounds of every cut were worked out above, since they are read from m_Systems, which is
    // itself cut here.
    EraseArrayRange(m_Renderers, i, g);
    if (n > 0)
        EraseArrayRange(m_Systems, size_t(f), size_t(n));
    EraseArrayRange(m_SceneRanges, size_t(k), 1);
    EraseArrayRange(m_SystemAtlases, size_t(lo), size_t(d));

    // After the cut, position i holds the first renderer that came from behind the gap, so
    // everything from there on belongs to later scenes. The loops below use the same reasoning for
    // their arrays.
    for (size_t r = i; r < m_Renderers.size(); ++r)
        m_Renderers[r].systemId -= n;
    for (size_t s = size_t(std::max(f, 0)); s < m_Systems.size(); ++s)
    {
        m_Systems[s].rendererIndex -= g;
        m_Systems[s].atlasIndex -= d;
    }
    // Relies on ranges being stored in the order of their systems, as AppendScene leaves them, so
    // those after k all start behind the cut.
    for (size_t r = size_t(k); r < m_SceneRanges.size(); ++r)
        m_SceneRanges[r].first -= n;
    for (size_t a = size_t(lo); a < m_SystemAtlases.size(); ++a)
        m_SystemAtlases[a].firstSystemId -= n;
    // Every terrain record is tested by value, since no range records which ones a scene gave. An
    // erased record pulls the next one into slot t, so t advances only when a record is kept.
    for (size_t t = 0; t < m_TerrainChunks.size();)
    {
        int32_t& first = m_TerrainChunks[t].firstSystemId;
        if (first >= f && first < f + n)
        {
            EraseArrayRange(m_TerrainChunks, t, 1);
            continue;
        }
        if (first >= f + n)
            first -= n;
        ++t;
    }
    BuildRendererLookup();
    // When the last range was removed no later scene exists, so no outside index has to move.
    if (size_t(k) == m_SceneRanges.size())
        return LightmapIndexShift();
    // The start is in the numbering before the cut. With lo = 2 and hi = 4 the shift is {4, -2},
    // so an old index 5 becomes 3.
    return LightmapIndexShift{uint32_t(hi), -d};
}

// Builds the table that GetRenderer searches by bisection, which needs it sorted by ID with each
// ID present once.
void EnlightenSceneMapping::BuildRendererLookup()
{
    m_RendererLookup.clear();
    m_RendererLookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back({m_Renderers[i].renderer.GetInstanceID(), int32_t(i)});
    // The sort must be stable: entries with equal IDs stay in array order, so the pass below keeps
    // the lowest renderer index. IDs 7, 3, 7 end as {3, 1}, {7, 0}.
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const std::pair<InstanceID, int32_t>& a, const std::pair<InstanceID, int32_t>& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < m_RendererLookup.size(); ++i)
    {
        // Compacts in place; kept never passes i, so no entry is overwritten before it has been
        // read.
        if (kept == 0 || m_RendererLookup[kept - 1].first != m_RendererLookup[i].first)
            m_RendererLookup[kept++] = m_RendererLookup[i];
    }
    while (m_RendererLookup.size() > kept)
        m_RendererLookup.pop_back();
}

void EnlightenSceneMapping::TakeContents(EnlightenSceneMapping& other)
{
    // Keeps a table from being moved onto itself.
    if (&other == this)
        return;
    m_Renderers = std::move(other.m_Renderers);
    m_Systems = std::move(other.m_Systems);
    m_Probesets = std::move(other.m_Probesets);
    m_SceneRanges = std::move(other.m_SceneRanges);
    m_SystemAtlases = std::move(other.m_SystemAtlases);
    m_TerrainChunks = std::move(other.m_TerrainChunks);
    // The lookup stores positions, not pointers, so it stays valid along with the moved renderers
    // and needs no rebuild.
    m_RendererLookup = std::move(other.m_RendererLookup);
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererLookup.clear();
}

// Checks the records against the current array sizes; scene ranges and the renderer lookup are not
// examined.
bool EnlightenSceneMapping::AreIndicesValid() const
{
    const size_t systems = m_Systems.size();
    for (const EnlightenRendererInformation& renderer : m_Renderers)
    {
        if (renderer.systemId < 0 || size_t(renderer.systemId) >= systems)
            return false;
    }
    for (const EnlightenSystemInformation& system : m_Systems)
    {
        // Added in 64 bits so that a large index plus size cannot wrap past zero and pass. An
        // empty run at the very end is accepted.
        if (uint64_t(system.rendererIndex) + system.rendererSize > m_Renderers.size())
            return false;
        if (system.atlasIndex < 0 || size_t(system.atlasIndex) >= m_SystemAtlases.size())
            return false;
    }
    for (const EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (atlas.firstSystemId < 0 || size_t(atlas.firstSystemId) >= systems)
            return false;
    }
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // The signs are tested first because a negative value cast to unsigned would become huge.
        // The whole chunk grid must fit: firstSystemId 5 with 2 by 3 chunks needs at least 11
        // systems.
        if (terrain.firstSystemId < 0 || terrain.numChunksInX < 0 || terrain.numChunksInY < 0 ||
            uint64_t(terrain.firstSystemId) + uint64_t(terrain.numChunksInX) * uint64_t(terrain.numChunksInY) > systems)
            return false;
    }
    return true;
}

Vector4f CalculateDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& record, bool auxiliaryMesh)
{
    const Vector4f& st = record.dynamicLightmapSTInSystem;
    if (renderer == nullptr || !auxiliaryMesh)
        return st;
    const Vector4f& r = renderer->GetRendererData().copied.lightmapSTDynamic;
    // Undoes the renderer's own tiling, so that applying r to a coordinate and then this result
    // equals applying st alone. With st.x = 0.5, st.z = 0.25, r.x = 2 and r.z = 1 the scale is
    // 0.25 and the offset 0; u = 1 gives 3 and then 0.75, the same as 0.5 + 0.25. Both r.x and r.y
    // must be nonzero.
    return Vector4f(st.x / r.x, st.y / r.y, st.z - (r.z / r.x) * st.x, st.w - (r.w / r.y) * st.y);
}
