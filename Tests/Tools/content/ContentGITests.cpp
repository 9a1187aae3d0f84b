// norva-content's GI step, through the executable: the baked-lightmap
// content's GI description becomes a scene mapping in the scene's lightmap
// settings and data files that the player's loaders read back, loose and
// packed; every scene the builder writes carries lightmap settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Platform/LightingKit/GeoPayloads.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/files/ArchiveFileSystem.h"
#include "Runtime/files/FileSystem.h"
#include "Tests/Runtime/files/FilesTestFixture.h"

namespace
{
// Runs the tool and returns its output and error text as one string, so a failed check can show
// both. The status is what pclose gives, 0 for a clean exit, or -1 when the pipe could not be
// opened.
std::string Run(const std::string& arguments, int& status)
{
    FILE* pipe = popen(("'" NORVA_CONTENT_TOOL "' " + arguments + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t read;
    while (pipe != nullptr && (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    status = pipe != nullptr ? pclose(pipe) : -1;
    return output;
}

// Builds the built-in resources, the lit shaders and one content folder into a bundle, in that
// order. A failed build is recorded with the tool's output but does not stop the test, because a
// fatal assertion cannot be used in a function that returns a value.
std::string Build(const std::string& bundle, const char* content, bool pack)
{
    int status = 0;
    const std::string source = NORVA_SOURCE_DIR "/Content/";
    const std::string output = Run("--out '" + bundle + "'" + (pack ? " --pack" : "") + " '" + source + "builtin' '" + source + "lit-shaders' '" +
                                       source + content + "'",
                                   status);
    EXPECT_EQ(status, 0) << output;
    return output;
}

// The objects of a built file as the dump shows them.
rapidjson::Document Dump(const std::string& path)
{
    // Run merges both output streams, so the parse depends on the tool printing nothing but the
    // JSON.
    int status = 0;
    rapidjson::Document document;
    document.Parse(Run("--dump '" + path + "'", status).c_str());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(document.IsObject() && document.HasMember("objects"));
    return document;
}

// Gives the first object of that class, or null when there is none. The pointer leads into the
// dump, so the document must outlive it.
const rapidjson::Value* FindObject(const rapidjson::Document& dump, const char* className)
{
    if (!dump.IsObject() || !dump.HasMember("objects"))
        return nullptr;
    for (const auto& object : dump["objects"].GetArray())
        if (std::string(object["class"].GetString()) == className)
            return &object;
    return nullptr;
}

// The dump stores a hash as sixteen fields, "bytes[0]" to "bytes[15]". They are written over the
// two 64-bit words in memory order, so bytes 0 to 7 make u64[0] and 8 to 15 make u64[1].
Hash128 HashOf(const rapidjson::Value& stored)
{
    Hash128 hash;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(hash.u64);
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(stored[("bytes[" + std::to_string(i) + "]").c_str()].GetInt());
    return hash;
}

class ContentGITest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        InstallLightingKitHooks();
    }
};
} // namespace

TEST_F(ContentGITest, EveryFileTheStepWroteLoadsBack)
{
    Build(Path("bundle"), "baked-lightmap", false);
    const rapidjson::Document level0 = Dump(Path("bundle/Data/level0"));
    const rapidjson::Value* settings = FindObject(level0, "LightmapSettings");
    ASSERT_NE(settings, nullptr);
    const rapidjson::Value& mapping = (*settings)["fields"]["m_EnlightenSceneMapping"];
    ASSERT_EQ(mapping["m_Systems"].Size(), 1u);
    ASSERT_EQ(mapping["m_Renderers"].Size(), 2u);
    // The atlas is 16 wide and a system's output 8, so two systems fit side by side: this one, and
    // the extra scene's at offset 8, checked at the end.
    EXPECT_EQ(mapping["m_SystemAtlases"][0]["atlasSize"].GetInt(), 16);
    EXPECT_EQ(mapping["m_Systems"][0]["rendererSize"].GetInt(), 2);
    // The input hash is what the loaders below are given to find the system's files. The radiosity
    // hash is only compared with the identifier inside the core.
    const Hash128 system = HashOf(mapping["m_Systems"][0]["inputSystemHash"]);
    const Hash128 radiosity = HashOf(mapping["m_Systems"][0]["radiositySystemHash"]);
    const std::string folder = Path("bundle/Data/Assets/Scenes/GI/Main");

    // Each loader fills a pointer that starts as null; the test owns the result and releases it at
    // the end.
    Geo::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(LoadInputWorkspace(workspace, folder, system, -1));
    std::vector<Geo::InputPoint> points;
    ASSERT_TRUE(Geo::DecodeInputPoints(*workspace, points));
    // The first floor covers every texel of the 8 x 8 output; its points lie
    // on it (x from -3.5 to -1.5, z 4), facing the camera's axis.
    ASSERT_EQ(points.size(), 64u);
    for (const Geo::InputPoint& point : points)
    {
        EXPECT_GE(point.position[0], -3.5f);
        EXPECT_LE(point.position[0], -1.5f);
        EXPECT_FLOAT_EQ(point.position[2], 4.0f);
        EXPECT_FLOAT_EQ(std::fabs(point.normal[2]), 1.0f);
        EXPECT_EQ(point.cluster, 0u);
    }
    // The identifiers in the data are compared with one half of a hash each: a with u64[0] here, b
    // with u64[1] for the core below.
    EXPECT_EQ(workspace->m_Guid.a, system.u64[0]);
    Geo::RadSystemCore* core = nullptr;
    ASSERT_TRUE(LoadRadSystemCore(core, folder, system, -1));
    Geo::RadSystemSizes sizes;
    ASSERT_TRUE(Geo::DecodeRadSystemSizes(*core, sizes));
    EXPECT_EQ(sizes.outputWidth, 8);
    EXPECT_EQ(sizes.textureHeight, 16);
    EXPECT_EQ(Geo::GetCoreGuid(core->m_Header).b, radiosity.u64[1]);
    Geo::ClusterAlbedoWorkspaceMaterialData* albedo = nullptr;
    ASSERT_TRUE(LoadClusterAlbedoWorkspaceMaterialData(albedo, folder, system, -1));
    Geo::ClusterMaterials materials;
    ASSERT_TRUE(Geo::DecodeClusterMaterials(*albedo, materials));
    // Both renderers have a cluster, although the 64 points all belong to cluster 0. The second
    // entry must carry the instance hash of the second renderer.
    EXPECT_EQ(materials.clusterMaterials.size(), 2u);
    EXPECT_EQ(materials.materialGuids[1].a, HashOf(mapping["m_Renderers"][1]["instanceHash"]).u64[0]);
    Geo::VisibilityData* visibility = nullptr;
    ASSERT_TRUE(LoadVisibilityData(visibility, folder, system, -1));
    Geo::PointVisibility seen;
    ASSERT_TRUE(Geo::DecodeVisibility(*visibility, seen));
    EXPECT_EQ(seen.pointCount, 64u);
    // A point counts as visible to itself.
    EXPECT_TRUE(seen.Visible(5, 5));
    EXPECT_FALSE(seen.Visible(5, 6));  // points of one plane do not light each other
    Geo::GeoRGBXTexture* rgb = nullptr;
    ASSERT_TRUE(LoadRGBXTexture(rgb, folder, system, -1));
    EXPECT_EQ(rgb->width, 8);
    // The texel identifiers at the albedo's rendered size, twice the
    // output's: each output texel's four name the renderer it shows.
    GIValueGrid* grid = nullptr;
    ASSERT_TRUE(LoadValueGrid(grid, folder, system, -1));
    ASSERT_EQ(grid->width, 16);
    ASSERT_EQ(grid->height, 16);
    // Each output texel covers a 2 x 2 block of the grid: d / 2 picks the row and d % 2 the
    // column. For texel x 3, y 2 and d 3 that is row 5, column 7, so index 5 * 16 + 7 = 87.
    for (const Geo::InputPoint& point : points)
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(grid->data[(2 * point.texelY + d / 2) * 16 + 2 * point.texelX + d % 2], float(point.cluster));

    ASSERT_EQ(mapping["m_Probesets"].Size(), 1u);
    // Probe data is stored under the probe set's own hash, not the system's.
    const Hash128 probeSet = HashOf(mapping["m_Probesets"][0]);
    Geo::RadProbeSetCore* probes = nullptr;
    ASSERT_TRUE(LoadRadProbeSetCore(probes, folder, probeSet, -1));
    uint32_t probeCount = 0;
    ASSERT_TRUE(Geo::DecodeProbeCount(*probes, probeCount));
    EXPECT_EQ(probeCount, 4u);
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(LoadProbeSetPositions(positions, folder, probeSet, -1));
    ASSERT_EQ(positions->positions.size(), 4u);
    EXPECT_EQ(positions->positions[3].values[1], 1.0f);

    Geo::Release(workspace);
    Geo::Release(core);
    Geo::Release(albedo);
    Geo::Release(visibility);
    Geo::Release(rgb);
    Geo::Release(probes);
    // The grid and the probe positions are not Geo payloads and have their own release functions.
    DestroyGIFloatBuffer(grid);
    ReleaseProbeSetPositions(positions);

    // The extra scene's system lies in its own scene folder, at its offset.
    const rapidjson::Document level1 = Dump(Path("bundle/Data/level1"));
    const rapidjson::Value* extra = FindObject(level1, "LightmapSettings");
    ASSERT_NE(extra, nullptr);
    const rapidjson::Value& extraSystem = (*extra)["fields"]["m_EnlightenSceneMapping"]["m_Systems"][0];
    EXPECT_EQ(extraSystem["atlasOffsetX"].GetInt(), 8);
    Geo::RadSystemCore* extraCore = nullptr;
    // Same loader, but with the other scene's folder and the hash from level1's own mapping.
    EXPECT_TRUE(LoadRadSystemCore(extraCore, Path("bundle/Data/Assets/Scenes/GI/Extra"), HashOf(extraSystem["inputSystemHash"]), -1));
    Geo::Release(extraCore);
}

// Builds the same content twice into one folder. The loose build comes first because its level0
// can be dumped as a plain file to learn the system's hash; the packed build then replaces it.
TEST_F(ContentGITest, PackedDataHoldsTheSameFiles)
{
    Build(Path("packed"), "baked-lightmap", false);
    const rapidjson::Document level0 = Dump(Path("packed/Data/level0"));
    const Hash128 system = HashOf((*FindObject(level0, "LightmapSettings"))["fields"]["m_EnlightenSceneMapping"]["m_Systems"][0]["inputSystemHash"]);
    Build(Path("packed"), "baked-lightmap", true);
    // With the loose files gone, the load below can only be served from the archive.
    ASSERT_FALSE(Exists(Path("packed/Data/Assets")));
    // The factory must be set before the mount, which needs it to open the archive.
    SetPlayerDataArchiveFactory(CreatePlayerDataArchiveHandler);
    GetFileSystem()->MountPlayerDataArchive(Path("packed/Data").c_str(), Path("packed/Data/data.norva3d").c_str());
    Geo::RadSystemCore* core = nullptr;
    // The path is the one a loose file would have; the mount on the Data folder leads it into the
    // archive.
    EXPECT_TRUE(LoadRadSystemCore(core, Path("packed/Data/Assets/Scenes/GI/Main"), system, -1));
    Geo::Release(core);
    // The factory is global, so it is cleared for the tests that follow.
    SetPlayerDataArchiveFactory(nullptr);
}

// This content has no baked lighting, so the settings object must be there with its lightmap and
// system lists empty, rather than be left out.
TEST_F(ContentGITest, EveryWrittenSceneCarriesLightmapSettings)
{
    Build(Path("lit"), "lit-mesh", false);
    const rapidjson::Document level0 = Dump(Path("lit/Data/level0"));
    const rapidjson::Value* settings = FindObject(level0, "LightmapSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ((*settings)["fields"]["m_Lightmaps"].Size(), 0u);
    EXPECT_EQ((*settings)["fields"]["m_EnlightenSceneMapping"]["m_Systems"].Size(), 0u);
}
