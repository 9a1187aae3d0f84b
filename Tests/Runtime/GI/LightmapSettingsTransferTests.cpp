/*
 * Checks the stored form of LightmapSettings: its byte layout, its type tree, reading it back
 * through different readers, upgrading older versions, and refusing bad mappings on awakening.
 * Tests write an object to bytes, read them into a second object and compare the two, while the
 * Older structs write data under chosen version numbers for the upgrade rules to work on. Reading
 * and validating are separate steps: a read takes the mapping's values as stored, and
 * AwakeAfterLoad then clears what can't be used and logs it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "Platform/LightingKit/GeoRuntime.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/GI/GITestSupport.h"
#include "Tests/Runtime/camera/TypeTreeListing.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Older stored data: the fields whose upgrades depend on the versions.
struct OlderGISettings
{
    // The defaults are the current form, version 2 with an environment mode and no m_DynamicEnv.
    // The upgrade test overrides them case by case.
    int version = 2;
    bool storeDynamicEnv = false;
    bool dynamicEnv = true;
    uint32_t environment = 0;
    bool baked = false;
    bool realtime = true;

    // The type name goes into the type tree, so the nested struct is listed as GISettings in spite
    // of its C++ name.
    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // Either the environment mode or m_DynamicEnv is written, never both, so a reader can't
        // take the answer from the other field.
        if (!storeDynamicEnv)
            transfer.Transfer(environment, "m_EnvironmentLightingMode");
        transfer.Transfer(baked, "m_EnableBakedLightmaps");
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        if (storeDynamicEnv)
            transfer.Transfer(dynamicEnv, "m_DynamicEnv");
        // The bools leave the size off a 4-byte boundary: 4 + 1 + 1 = 6 bytes with the environment
        // mode are padded to 8, and three bools alone to 4.
        transfer.Align();
    }
};

// Stores only the fields that the upgrade rules act on. Mode 2 is written in every case, so a
// different mode after reading is the work of an upgrade.
struct OlderLightmapSettings
{
    int version = 7;
    int32_t mode = 2;
    OlderGISettings gi;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(mode, "m_LightmapsMode");
        transfer.Transfer(gi, "m_GISettings");
    }
};

// Gives fields unlike values, such as 1.5, 2.5, 1.25 and 0.75 for the four floats, so that a value
// dropped or read into its neighbour's place shows up in the comparison.
void Populate(LightmapSettings& settings)
{
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    // Two systems on two atlases: renderers 101 and 102 form system 0 on atlas 0, and 103 forms
    // system 1 on atlas 1. Both atlases start with a size of 16.
    FillTestMapping(mapping, {{{101, 102}, 0, 1}, {{103}, 1, 2}}, 2);
    mapping.GetRenderers()[1].dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 0.0625f);
    mapping.GetSystems()[1].atlasOffsetX = 8;
    mapping.GetSystems()[1].atlasOffsetY = 4;
    mapping.GetProbesetRecords().push_back(StoredProbesetHash{TestHash(77)});
    mapping.GetTerrainChunkRecords().push_back(EnlightenTerrainChunksInformation{1, 1, 1});
    settings.SetLightProbesReference(PPtr<StoredLightProbes>(55));
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    // No textures with these IDs are created; the comparison goes by instance ID and never needs
    // the objects.
    lightmaps.push_back(LightmapData{PPtr<Texture2D>(61), PPtr<Texture2D>(62)});
    settings.SetLightmaps(lightmaps);
    settings.SetLightmapsMode(2);
    GISettings& gi = settings.GetGISettings();
    gi.m_BounceScale = 1.5f;
    gi.m_IndirectOutputScale = 2.5f;
    gi.m_AlbedoBoost = 1.25f;
    gi.m_TemporalCoherenceThreshold = 0.75f;
    gi.m_EnvironmentLightingMode = 1;
    gi.m_EnableRealtimeLightmaps = false;
    settings.SetRuntimeCPUUsage(50);
}

// Compares the lists record by record. Each size is asserted first because the loop indexes both
// lists by the length of the first.
void ExpectEqualMappings(const EnlightenSceneMapping& a, const EnlightenSceneMapping& b)
{
    // A failed ASSERT leaves only this function, so the caller goes on to compare the remaining
    // settings.
    ASSERT_EQ(a.GetRenderers().size(), b.GetRenderers().size());
    for (size_t i = 0; i < a.GetRenderers().size(); ++i)
    {
        const EnlightenRendererInformation &x = a.GetRenderers()[i], &y = b.GetRenderers()[i];
        EXPECT_EQ(x.renderer.GetInstanceID(), y.renderer.GetInstanceID());
        EXPECT_EQ(x.dynamicLightmapSTInSystem, y.dynamicLightmapSTInSystem);
        EXPECT_EQ(x.systemId, y.systemId);
        EXPECT_EQ(x.instanceHash, y.instanceHash);
    }
    ASSERT_EQ(a.GetSystems().size(), b.GetSystems().size());
    for (size_t i = 0; i < a.GetSystems().size(); ++i)
    {
        const EnlightenSystemInformation &x = a.GetSystems()[i], &y = b.GetSystems()[i];
        EXPECT_EQ(x.rendererIndex, y.rendererIndex);
        EXPECT_EQ(x.rendererSize, y.rendererSize);
        EXPECT_EQ(x.atlasIndex, y.atlasIndex);
        EXPECT_EQ(x.atlasOffsetX, y.atlasOffsetX);
        EXPECT_EQ(x.atlasOffsetY, y.atlasOffsetY);
        EXPECT_EQ(x.inputSystemHash, y.inputSystemHash);
        EXPECT_EQ(x.radiositySystemHash, y.radiositySystemHash);
    }
    ASSERT_EQ(a.GetProbesetRecords().size(), b.GetProbesetRecords().size());
    for (size_t i = 0; i < a.GetProbesetRecords().size(); ++i)
        EXPECT_EQ(a.GetProbesetRecords()[i].hash, b.GetProbesetRecords()[i].hash);
    ASSERT_EQ(a.GetSystemAtlases().size(), b.GetSystemAtlases().size());
    for (size_t i = 0; i < a.GetSystemAtlases().size(); ++i)
    {
        EXPECT_EQ(a.GetSystemAtlases()[i].atlasSize, b.GetSystemAtlases()[i].atlasSize);
        EXPECT_EQ(a.GetSystemAtlases()[i].atlasHash, b.GetSystemAtlases()[i].atlasHash);
        EXPECT_EQ(a.GetSystemAtlases()[i].firstSystemId, b.GetSystemAtlases()[i].firstSystemId);
    }
    ASSERT_EQ(a.GetTerrainChunkRecords().size(), b.GetTerrainChunkRecords().size());
    for (size_t i = 0; i < a.GetTerrainChunkRecords().size(); ++i)
    {
        EXPECT_EQ(a.GetTerrainChunkRecords()[i].firstSystemId, b.GetTerrainChunkRecords()[i].firstSystemId);
        EXPECT_EQ(a.GetTerrainChunkRecords()[i].numChunksInX, b.GetTerrainChunkRecords()[i].numChunksInX);
    }
}

// Covers what the stored form should carry unchanged. The environment mode is left out because
// writing may change it, so tests check it on their own.
void ExpectEqualSettings(LightmapSettings& a, LightmapSettings& b)
{
    ExpectEqualMappings(a.GetEnlightenSceneMapping(), b.GetEnlightenSceneMapping());
    EXPECT_EQ(a.GetLightProbesReference().GetInstanceID(), b.GetLightProbesReference().GetInstanceID());
    ASSERT_EQ(a.GetLightmaps().size(), b.GetLightmaps().size());
    for (size_t i = 0; i < a.GetLightmaps().size(); ++i)
    {
        EXPECT_EQ(a.GetLightmaps()[i].m_Lightmap.GetInstanceID(), b.GetLightmaps()[i].m_Lightmap.GetInstanceID());
        EXPECT_EQ(a.GetLightmaps()[i].m_IndirectLightmap.GetInstanceID(), b.GetLightmaps()[i].m_IndirectLightmap.GetInstanceID());
    }
    EXPECT_EQ(a.GetLightmapsMode(), b.GetLightmapsMode());
    const GISettings &x = a.GetGISettings(), &y = b.GetGISettings();
    EXPECT_EQ(x.m_BounceScale, y.m_BounceScale);
    EXPECT_EQ(x.m_IndirectOutputScale, y.m_IndirectOutputScale);
    EXPECT_EQ(x.m_AlbedoBoost, y.m_AlbedoBoost);
    EXPECT_EQ(x.m_TemporalCoherenceThreshold, y.m_TemporalCoherenceThreshold);
    EXPECT_EQ(x.m_EnableBakedLightmaps, y.m_EnableBakedLightmaps);
    EXPECT_EQ(x.m_EnableRealtimeLightmaps, y.m_EnableRealtimeLightmaps);
    EXPECT_EQ(a.GetRuntimeCPUUsage(), b.GetRuntimeCPUUsage());
}
} // namespace

TEST(LightmapSettingsTransfer, EmptyFormIs68Bytes)
{
    ScopedManager<LightmapSettings> settings;
    settings->SetRuntimeCPUUsage(40);
    const Bytes bytes = WriteObjectBytes(*settings);
    // The sum is 20 bytes for five empty mapping lists, 12 for the light probes reference, 4 for
    // the lightmap count, 4 for the mode, 22 for the GI settings, 2 of padding and 4 for the CPU
    // usage: 68.
    ASSERT_EQ(bytes.size(), 68u);
    // Each empty list is stored as just its count, so the first five words are all 0.
    for (size_t at = 0; at < 20; at += 4)
        EXPECT_EQ(ReadU32(bytes, at), 0u) << at;
    EXPECT_EQ(ReadU32(bytes, 32), 0u);  // no lightmaps
    EXPECT_EQ(ReadU32(bytes, 36), 1u);  // mode "Directional"
    float bounce;
    std::memcpy(&bounce, &bytes[40], 4);
    EXPECT_EQ(bounce, 1.0f);
    EXPECT_EQ(bytes[60], 1);  // baked on
    EXPECT_EQ(bytes[61], 1);  // realtime on
    // The two bytes after the bools are padding, which has to be written as zeros for the CPU
    // usage to start at 64.
    EXPECT_EQ(bytes[62] | bytes[63], 0);
    EXPECT_EQ(ReadU32(bytes, 64), 40u);
}

TEST(LightmapSettingsTransfer, TypeTreeListsTheStoredForm)
{
    ScopedManager<LightmapSettings> settings;
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().version, 7);
    const std::vector<std::string> lines = ListTypeTree(tree);
    // Lines are compared as a whole and begin with depth, name, type and byte size, so a moved,
    // renamed or resized field no longer matches.
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // The 48 bytes are a 12-byte reference, a 16-byte vector, a 4-byte system index and a 16-byte
    // hash.
    EXPECT_TRUE(has("4 data EnlightenRendererInformation 48 0"));
    EXPECT_TRUE(has("5 dynamicLightmapSTInSystem Vector4f 16 200000"));
    // Five 4-byte numbers and two 16-byte hashes make 52.
    EXPECT_TRUE(has("4 data EnlightenSystemInformation 52 0"));
    EXPECT_TRUE(has("4 data EnlightenSystemAtlasInformation 24 0"));
    EXPECT_TRUE(has("4 data EnlightenTerrainChunksInformation 12 0"));
    EXPECT_TRUE(has("1 m_LightProbes PPtr<LightProbes> 12 0"));
    EXPECT_TRUE(has("3 data LightmapData 24 0"));
    EXPECT_TRUE(has("1 m_LightmapsMode int 4 4000"));
    // 16 bytes of values before the environment mode, 4 for the mode and two bools make 22; the
    // padding after them is not counted in the size.
    EXPECT_TRUE(has("1 m_GISettings GISettings 22 8000"));
    EXPECT_TRUE(has("2 m_EnableRealtimeLightmaps bool 1 4000"));
    EXPECT_TRUE(has("4 data Hash128 16 0"));
    // The GI settings carry a version of their own, 2, apart from the 7 at the root, so either can
    // trigger its upgrades alone.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (std::string(child.Name()) == "m_GISettings")
            EXPECT_EQ(child.GetNode().version, 2);
    }
}

TEST(LightmapSettingsTransfer, BakedEnvironmentWithoutBakedLightmapsIsStoredRealtime)
{
    for (bool baked : {false, true})
    {
        ScopedManager<LightmapSettings> settings;
        settings->GetGISettings().m_EnvironmentLightingMode = 1;
        settings->GetGISettings().m_EnableBakedLightmaps = baked;
        const Bytes bytes = WriteObjectBytes(*settings);
        // Offset 56 is the environment mode, 16 bytes into the GI settings that start at 40. Mode
        // 1 is written as 0 when baked lightmaps are off.
        EXPECT_EQ(ReadU32(bytes, 56), baked ? 1u : 0u) << baked;
        // The change is made to the stored value only; writing must leave the object in memory at
        // mode 1.
        EXPECT_EQ(settings->GetGISettings().m_EnvironmentLightingMode, 1u);
    }
}

TEST(LightmapSettingsTransfer, EveryReaderGivesTheWrittenObject)
{
    ScopedManager<LightmapSettings> source;
    Populate(*source);
    const Bytes bytes = WriteObjectBytes(*source);
    TypeTree tree = ObjectTypeTree(*source, sizeof(LightmapSettings));
    // The swap runs on a copy, since the readers below still need the original bytes. It must
    // leave hashes as they are, because they are stored as a run of bytes and not as larger
    // numbers.
    Bytes swapped = bytes;
    SwapStoredValues(tree.Root(), swapped, 0);
    // The first renderer's instance hash lies at 4 + 12 + 16 + 4 in both forms.
    EXPECT_TRUE(std::equal(bytes.begin() + 36, bytes.begin() + 52, swapped.begin() + 36));
    // Without this check, a swap that did nothing would also pass the comparison of the hash
    // bytes.
    EXPECT_NE(bytes, swapped);
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        SCOPED_TRACE(int(reader));
        ScopedManager<LightmapSettings> copy;
        ReadStoredForm(reader, bytes, tree, *copy);
        ExpectEqualSettings(*source, *copy);
        // Mode 1 survives the trip because Populate leaves baked lightmaps on; with them off it
        // would have been stored as 0.
        EXPECT_EQ(copy->GetGISettings().m_EnvironmentLightingMode, 1u);
        // The lookup by renderer has to answer for the copy too, though the test makes no
        // BuildRendererLookup call on it.
        for (const EnlightenRendererInformation& renderer : copy->GetEnlightenSceneMapping().GetRenderers())
            EXPECT_NE(copy->GetEnlightenSceneMapping().GetRenderer(renderer.renderer.GetInstanceID()), nullptr);
        // Scene ranges are not part of the stored form; they are set up as scenes are loaded.
        EXPECT_TRUE(copy->GetLightmapSceneRanges().empty());
    }
}

TEST(LightmapSettingsTransfer, OlderVersionsAreUpgraded)
{
    // The versions and the two dynamic environment flags describe what is stored; mode, realtime
    // and environment are what the reader should end up with.
    struct Case
    {
        const char* label;
        int version, giVersion;
        bool storeDynamicEnv, dynamicEnv;
        int32_t mode;
        bool realtime;
        uint32_t environment;
    };
    // Stored are mode 2, realtime on, baked off and, without m_DynamicEnv, environment 1. Settings
    // at version 3 or 1 turn mode 2 into 1, and version 1 also gives realtime off and baked on.
    // For GI version 1, m_DynamicEnv decides: false gives environment 1, true gives 0. If it is
    // absent it counts as true, so the last case ends at 0 in spite of the stored 1.
    const Case cases[] = {
        {"current", 7, 2, false, false, 2, true, 1},
        {"v3 mode", 3, 2, false, false, 1, true, 1},
        {"v1 lightmaps", 1, 2, false, false, 1, false, 1},
        {"gi v1 static env", 7, 1, true, false, 2, true, 1},
        {"gi v1 dynamic env", 7, 1, true, true, 2, true, 0},
        {"gi v1 without it", 7, 1, false, false, 2, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        OlderLightmapSettings old;
        old.version = c.version;
        old.gi.version = c.giVersion;
        old.gi.storeDynamicEnv = c.storeDynamicEnv;
        old.gi.dynamicEnv = c.dynamicEnv;
        old.gi.environment = 1;
        old.gi.baked = false;
        const Bytes bytes = WriteValue(old);
        // The tree is built from the same value as the bytes, so the conversion learns from it
        // which fields and versions were stored.
        const TypeTree stored = BuildTypeTree(old, "LightmapSettings");
        ScopedManager<LightmapSettings> settings;
        ConvertValue(bytes, stored, *settings, "LightmapSettings");
        EXPECT_EQ(settings->GetLightmapsMode(), c.mode);
        EXPECT_EQ(settings->GetGISettings().m_EnableRealtimeLightmaps, c.realtime);
        // Baked was stored as false, so only the version 1 case, where the upgrade switches it on,
        // gives true.
        EXPECT_EQ(settings->GetGISettings().m_EnableBakedLightmaps, c.version <= 1);
        EXPECT_EQ(settings->GetGISettings().m_EnvironmentLightingMode, c.environment);
    }
}

TEST(LightmapSettingsTransfer, ADamagedMappingIsRefusedWhenAwakened)
{
    ScopedManager<LightmapSettings> source;
    Populate(*source);
    // The mapping has two atlases, so 9 points past the list. Writing does not check it, which
    // lets the bad index reach the stored bytes.
    source->GetEnlightenSceneMapping().GetSystems()[1].atlasIndex = 9;
    const Bytes bytes = WriteObjectBytes(*source);
    ScopedManager<LightmapSettings> copy;
    ReadObjectBytes<BinaryReadTransfer>(bytes, *copy);
    // As read, the indices are taken as stored.
    EXPECT_EQ(copy->GetEnlightenSceneMapping().GetSystems().size(), 2u);
    LogCapture log;
    copy->AwakeAfterLoad(0);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].message.find("GI scene mapping"), std::string::npos);
    // One bad index costs the whole mapping, including system 0, whose indices were fine. The
    // lightmaps lie outside the mapping, so the single entry stays.
    EXPECT_TRUE(copy->GetEnlightenSceneMapping().GetSystems().empty());
    EXPECT_TRUE(copy->GetEnlightenSceneMapping().GetRenderers().empty());
    EXPECT_EQ(copy->GetLightmaps().size(), 1u);
}

// A stored atlas size outside 1..kMaxAtlasSize (the one bound of atlases and
// outputs) is refused as the mapping is read, by one table of sizes: one
// line names the atlas, and it keeps no size, so no texture is made for it;
// sizes within the bound read without a word.
TEST(LightmapSettingsTransfer, AtlasSizesPastTheBoundAreRefusedWhenAwakened)
{
    // The pair at kMaxAtlasSize and kMaxAtlasSize + 1 pins the upper edge, and 1 and 0 the lower.
    // The INT32 extremes and -5 show that the check also holds for negative and very large values.
    const struct
    {
        int32_t stored;
        int32_t kept;
    } rows[] = {{1, 1},  {32, 32}, {Enlighten::kMaxAtlasSize, Enlighten::kMaxAtlasSize}, {Enlighten::kMaxAtlasSize + 1, 0}, {8192, 0},
                {65536, 0}, {0, 0},  {-5, 0}, {INT32_MAX, 0}, {INT32_MIN, 0}};
    for (const auto& row : rows)
    {
        ScopedManager<LightmapSettings> source;
        Populate(*source);
        // Only atlas 1 is changed; atlas 0 keeps its 16 and shows below that a refusal doesn't
        // spread to its neighbour.
        source->GetEnlightenSceneMapping().GetSystemAtlases()[1].atlasSize = row.stored;
        const Bytes bytes = WriteObjectBytes(*source);
        ScopedManager<LightmapSettings> copy;
        ReadObjectBytes<BinaryReadTransfer>(bytes, *copy);
        LogCapture log;
        copy->AwakeAfterLoad(0);
        const EnlightenSceneMapping& mapping = copy->GetEnlightenSceneMapping();
        ASSERT_EQ(mapping.GetSystemAtlases().size(), 2u) << row.stored;
        EXPECT_EQ(mapping.GetSystemAtlases()[1].atlasSize, row.kept) << row.stored;
        EXPECT_EQ(mapping.GetSystemAtlases()[0].atlasSize, source->GetEnlightenSceneMapping().GetSystemAtlases()[0].atlasSize) << row.stored;
        // A bad size costs less than a bad index: the mapping is kept with both systems, and just
        // the one atlas loses its size.
        EXPECT_EQ(mapping.GetSystems().size(), 2u) << row.stored << ": the systems stay";
        // Worked out from the stored size and not from the kept one, because the row {0, 0} has
        // the same size before and after; there only the log line tells that it was refused.
        const bool refused = row.stored < 1 || row.stored > Enlighten::kMaxAtlasSize;
        ASSERT_EQ(log.Messages().size(), refused ? 1u : 0u) << row.stored;
        if (refused)
            EXPECT_EQ(log.Count("The GI atlas " + Hash128ToString(mapping.GetSystemAtlases()[1].atlasHash) + " of the lightmap settings in '" +
                                "<memory>' is " + std::to_string(row.stored) + " texels wide, outside 1.." + std::to_string(Enlighten::kMaxAtlasSize) +
                                "; its systems get no realtime lightmap."),
                      1u);
    }
}
