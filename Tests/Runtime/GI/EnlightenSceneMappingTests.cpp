/*
 * Builds small scene mappings by hand and checks their lookups, their scene bookkeeping and their
 * index validation. FillTestMapping takes one entry per system, giving its renderer ids, its atlas
 * index and the number its hash is made from, and then the atlas count. Renderers, systems,
 * atlases and terrain records name each other by position, so appending a scene shifts the
 * positions it brings along and removing one shifts those behind it. The local helpers push
 * probeset and terrain records straight into their arrays.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
void AddProbeset(EnlightenSceneMapping& mapping, uint64_t n)
{
    mapping.GetProbesetRecords().push_back(StoredProbesetHash{TestHash(n)});
}

// The terrain takes x * y consecutive systems from first on: first 1 with 2 x 2 chunks covers
// systems 1 to 4.
void AddTerrain(EnlightenSceneMapping& mapping, int32_t first, int32_t x, int32_t y)
{
    mapping.GetTerrainChunkRecords().push_back(EnlightenTerrainChunksInformation{first, x, y});
}
} // namespace

TEST(EnlightenSceneMapping, EmptyMappingAnswersEveryQueryWithItsMiss)
{
    EnlightenSceneMapping mapping;
    EXPECT_EQ(mapping.GetRenderer(5), nullptr);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(5), Hash128());
    EXPECT_EQ(mapping.GetSystemRenderers(0), nullptr);
    EXPECT_EQ(mapping.GetSystemRendererCount(0), 0u);
    EXPECT_EQ(mapping.GetSystemIndex(TestHash(1)), -1);
    EXPECT_EQ(mapping.GetSystem(TestHash(1)), nullptr);
    EXPECT_EQ(mapping.GetSystemAtlas(nullptr), nullptr);
    EXPECT_EQ(mapping.GetAtlas(TestHash(1)), nullptr);
    EXPECT_EQ(mapping.FindSceneRange(3), -1);
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    // The stale entry shows that the radiosity query clears the caller's array even when it has
    // nothing to put in.
    hashes.push_back(TestHash(9));
    mapping.GetRadiositySystemHashes(hashes);
    EXPECT_TRUE(hashes.empty());
    mapping.GetProbesets(hashes);
    EXPECT_TRUE(hashes.empty());
    // Marker values: a query that fails must leave its outputs as the caller set them.
    int32_t first = 77, x = 78, y = 79;
    EXPECT_FALSE(mapping.GetTerrainChunks(5, first, &x, &y));
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(TestHash(1), x, y));
    Vector4f st(9, 9, 9, 9);
    EXPECT_FALSE(mapping.GetTerrainChunkST(5, TestHash(1), st));
    EXPECT_EQ(first, 77);
    EXPECT_EQ(x, 78);
    EXPECT_EQ(y, 79);
    EXPECT_EQ(st.x, 9.0f);
    // With no systems there is nothing for a range to cover, so none is recorded.
    mapping.SetSingleSceneRange(4);
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
}

TEST(EnlightenSceneMapping, QueriesFindRenderersSystemsAndAtlases)
{
    EnlightenSceneMapping mapping;
    // Renderer 30 is listed twice: the lookup keeps its first position.
    FillTestMapping(mapping, {{{30, 31}, 0, 1}, {{32, 30}, 1, 2}}, 2);
    // The renderers are stored system after system, here 30, 31, 32, 30 at positions 0 to 3.
    ASSERT_NE(mapping.GetRenderer(30), nullptr);
    EXPECT_EQ(mapping.GetRenderer(30), &mapping.GetRenderers()[0]);
    EXPECT_EQ(mapping.GetRenderer(32), &mapping.GetRenderers()[2]);
    EXPECT_EQ(mapping.GetRenderer(33), nullptr);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(32), TestHash(2));
    for (int32_t outside : {-1, 2})
    {
        EXPECT_EQ(mapping.GetSystemRenderers(outside), nullptr) << outside;
        EXPECT_EQ(mapping.GetSystemRendererCount(outside), 0u) << outside;
    }
    // System 1 starts behind the two renderers of system 0, and its run still counts the second
    // listing of 30.
    EXPECT_EQ(mapping.GetSystemRenderers(1), &mapping.GetRenderers()[2]);
    EXPECT_EQ(mapping.GetSystemRendererCount(1), 2u);
    EXPECT_EQ(mapping.GetSystemIndex(TestHash(2)), 1);
    EXPECT_EQ(mapping.GetAtlas(TestHash(2)), &mapping.GetSystemAtlases()[1]);
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], TestHash(502));
}

TEST(EnlightenSceneMapping, TerrainChunksAnswerTheirScaleOffset)
{
    EnlightenSceneMapping mapping;
    // A terrain of 2 x 2 chunk systems after one plain system.
    FillTestMapping(mapping, {{{10}, 0, 1}, {{20}, 0, 2}, {{}, 0, 3}, {{}, 0, 4}, {{}, 0, 5}}, 1);
    AddTerrain(mapping, 1, 2, 2);
    int32_t first = 0, x = 0, y = 0;
    ASSERT_TRUE(mapping.GetTerrainChunks(20, first, &x, &y));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
    // Renderer 10 belongs to system 0, which lies before the terrain's first system.
    EXPECT_FALSE(mapping.GetTerrainChunks(10, first));
    ASSERT_TRUE(mapping.GetTerrainChunkCounts(TestHash(2), x, y));
    // Only the hash of a terrain's first system answers the counts; hash 3 is the second chunk of
    // the same terrain.
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(TestHash(3), x, y));
    Vector4f st;
    // Chunk 3 (hash 5) lies in column 1, row 1.
    ASSERT_TRUE(mapping.GetTerrainChunkST(20, TestHash(5), st));
    // x and y hold the scale, one over the chunk count of each axis; z and w hold the offset,
    // column / 2 and row / 2.
    EXPECT_EQ(st.x, 0.5f);
    EXPECT_EQ(st.y, 0.5f);
    EXPECT_EQ(st.z, 0.5f);
    EXPECT_EQ(st.w, 0.5f);
    // Hash 3 is chunk 1: column 1 % 2 = 1, row 1 / 2 = 0.
    ASSERT_TRUE(mapping.GetTerrainChunkST(20, TestHash(3), st));
    EXPECT_EQ(st.z, 0.5f);
    EXPECT_EQ(st.w, 0.0f);
    EXPECT_FALSE(mapping.GetTerrainChunkST(20, TestHash(1), st));
}

TEST(EnlightenSceneMapping, AppendingShiftsTheAppendedIndices)
{
    EnlightenSceneMapping empty;
    EnlightenSceneMapping other;
    FillTestMapping(other, {{{40, 41}, 0, 7}, {{42}, 1, 8}}, 2);
    AddTerrain(other, 1, 1, 1);
    AddProbeset(other, 60);
    empty.AppendScene(9, other);
    ASSERT_EQ(empty.GetSceneRanges().size(), 1u);
    EXPECT_EQ(empty.GetSceneRanges()[0].scene, 9);
    EXPECT_EQ(empty.GetSceneRanges()[0].first, 0);
    EXPECT_EQ(empty.GetSceneRanges()[0].count, 2);
    EXPECT_EQ(empty.GetSystems()[1].rendererIndex, 2u);
    EXPECT_EQ(empty.GetSystems()[1].atlasIndex, 1);
    // Probeset records stay behind when a scene is appended, unlike its terrain records.
    EXPECT_TRUE(empty.GetProbesetRecords().empty());

    // The second copy lands behind 3 renderers, 2 systems and 2 atlases, so renderer positions
    // grow by 3 and system and atlas positions by 2. Its second system thus goes from renderer 2
    // to 5 and from atlas 1 to 3.
    empty.AppendScene(10, other);
    ASSERT_EQ(empty.GetSceneRanges().size(), 2u);
    EXPECT_EQ(empty.GetSceneRanges()[1].first, 2);
    EXPECT_EQ(empty.GetRenderers()[5].systemId, 3);
    EXPECT_EQ(empty.GetSystems()[3].rendererIndex, 5u);
    EXPECT_EQ(empty.GetSystems()[3].atlasIndex, 3);
    EXPECT_EQ(empty.GetSystemAtlases()[2].firstSystemId, 2);
    EXPECT_EQ(empty.GetTerrainChunkRecords()[1].firstSystemId, 3);
    // The first position of a repeated renderer is the first scene's.
    EXPECT_EQ(empty.GetRenderer(40), &empty.GetRenderers()[0]);
    EXPECT_TRUE(empty.AreIndicesValid());
}

TEST(EnlightenSceneMapping, RemovingAScenesRangeAnswersTheAtlasShift)
{
    EnlightenSceneMapping scene;
    FillTestMapping(scene, {{{40}, 0, 1}, {{41}, 1, 2}}, 2);
    AddTerrain(scene, 1, 1, 1);
    EnlightenSceneMapping later;
    FillTestMapping(later, {{{50, 51}, 0, 3}}, 1);
    AddTerrain(later, 0, 1, 1);

    EnlightenSceneMapping mapping;
    // Added directly, since it belongs to no scene range; it must outlive the removal of both
    // ranges.
    AddProbeset(mapping, 70);
    mapping.AppendScene(1, scene);
    mapping.AppendScene(2, later);
    // The argument is a position in the range list, not a scene handle. Scene 1 held atlases 0 and
    // 1, so indices from 2 up drop by 2, and the later scene's atlas 2 becomes 0.
    const LightmapIndexShift shift = mapping.RemoveSceneRange(0);
    EXPECT_EQ(shift.start, 2u);
    EXPECT_EQ(shift.amount, -2);
    ASSERT_EQ(mapping.GetSystems().size(), 1u);
    EXPECT_EQ(mapping.GetSystems()[0].atlasIndex, 0);
    EXPECT_EQ(mapping.GetSystems()[0].rendererIndex, 0u);
    EXPECT_EQ(mapping.GetRenderers()[1].systemId, 0);
    EXPECT_EQ(mapping.GetSystemAtlases()[0].firstSystemId, 0);
    ASSERT_EQ(mapping.GetTerrainChunkRecords().size(), 1u);
    EXPECT_EQ(mapping.GetTerrainChunkRecords()[0].firstSystemId, 0);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    EXPECT_EQ(mapping.GetSceneRanges()[0].first, 0);
    EXPECT_EQ(mapping.GetRenderer(40), nullptr);
    EXPECT_NE(mapping.GetRenderer(51), nullptr);
    EXPECT_EQ(mapping.GetProbesetRecords().size(), 1u);
    EXPECT_TRUE(mapping.AreIndicesValid());

    // The last range: nothing behind it moves.
    const LightmapIndexShift last = mapping.RemoveSceneRange(0);
    // The shift of a removal that moves nothing has the highest possible start and a zero amount.
    EXPECT_EQ(last.start, 0xFFFFFFFFu);
    EXPECT_EQ(last.amount, 0);
    EXPECT_TRUE(mapping.GetSystems().empty());
    EXPECT_TRUE(mapping.GetRenderers().empty());
    EXPECT_EQ(mapping.GetProbesetRecords().size(), 1u);
    // With no range left, the call changes nothing and answers a zero amount.
    EXPECT_EQ(mapping.RemoveSceneRange(0).amount, 0);
}

TEST(EnlightenSceneMapping, ShiftLeavesMarkersAndLowerIndices)
{
    // Indices from 5 up drop by 3, so 5 becomes 2, while the two highest 16-bit values stay
    // although they lie above the start.
    const LightmapIndexShift shift{5, -3};
    const struct
    {
        uint16_t in, out;
    } rows[] = {{1, 1}, {4, 4}, {5, 2}, {6, 3}, {0xFFFE, 0xFFFE}, {0xFFFF, 0xFFFF}};
    for (const auto& row : rows)
        EXPECT_EQ(shift.Apply(row.in), row.out) << row.in;
    EXPECT_EQ(LightmapIndexShift().Apply(7), 7);
}

TEST(EnlightenSceneMapping, IndexCheckRefusesRecordsNamingMissingElements)
{
    // Each case breaks one reference in a mapping of two systems, two renderers and two atlases,
    // where index 2 is already one too far. The overflow rows need wider arithmetic: in 32 bits
    // 0xFFFFFFFF + 1 and 0x10000 * 0x10000 both wrap to 0 and would look in range.
    const struct
    {
        const char* label;
        void (*damage)(EnlightenSceneMapping&);
    } cases[] = {
        {"renderer system", [](EnlightenSceneMapping& m) { m.GetRenderers()[0].systemId = 2; }},
        {"negative system", [](EnlightenSceneMapping& m) { m.GetRenderers()[0].systemId = -1; }},
        {"renderer run", [](EnlightenSceneMapping& m) { m.GetSystems()[1].rendererSize = 3; }},
        {"renderer run overflow", [](EnlightenSceneMapping& m) { m.GetSystems()[1].rendererIndex = 0xFFFFFFFFu; }},
        {"atlas", [](EnlightenSceneMapping& m) { m.GetSystems()[0].atlasIndex = 2; }},
        {"atlas first system", [](EnlightenSceneMapping& m) { m.GetSystemAtlases()[0].firstSystemId = 5; }},
        {"terrain chunks", [](EnlightenSceneMapping& m) { m.GetTerrainChunkRecords().push_back({1, 0x10000, 0x10000}); }},
    };
    for (const auto& c : cases)
    {
        // A fresh mapping for each case, found valid before the damage, ties the refusal to that
        // one change.
        EnlightenSceneMapping mapping;
        FillTestMapping(mapping, {{{1}, 0, 1}, {{2}, 1, 2}}, 2);
        EXPECT_TRUE(mapping.AreIndicesValid());
        c.damage(mapping);
        EXPECT_FALSE(mapping.AreIndicesValid()) << c.label;
    }
}
