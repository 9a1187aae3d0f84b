/*
 * Runs the realtime GI manager over a scene that the fixture writes to disk. A mapping in
 * LightmapSettings names systems or probe sets, Store writes their data files,
 * UpdateFromSceneMapping loads them and Frames runs solves. The tests then read back counts, log
 * messages, atlas textures and the lights the kit knows. Settings managers, light list and probe
 * resolver are process-wide, so TearDown puts back or clears what a test installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/LightingKit/GeoPayloads.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugDrawing.h"
#include "Runtime/GI/Enlighten/GIInputRendering.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/NorvaGeoStream.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/LightingInputHashes.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/GI/GITestSupport.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
int s_ProbesChanged = 0;
// The resolver lambda captures nothing, so it reaches the probes on the test's own stack through
// this pointer. TearDown clears the resolver, after which the pointer is no longer followed.
LightProbes* s_Probes = nullptr;
void CountProbesChanged()
{
    ++s_ProbesChanged;
}

class EnlightenRuntimeManagerTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        InstallLightingKitHooks();
        SetGameManager(kLightmapSettingsIndex, m_Settings.Get());
        SetGameManager(kRenderSettingsIndex, m_Render.Get());
        // The 0.5 grey sky is the light the solves gather when a test adds none; it is why
        // textures and probes are compared with GIToLinear(0.5f).
        m_Render->SetAmbientLight(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1));
        // The list may exist already; the flag makes TearDown destroy it only if this test created
        // it.
        if (GetLightList() == nullptr)
        {
            CreateLightList();
            m_CreatedLightList = true;
        }
        s_ProbesChanged = 0;
        GetGlobalCallbacks().lightProbesChanged.Register(&CountProbesChanged);
    }
    void TearDown() override
    {
        // The runtime manager goes first, while the settings, light list and probe resolver it
        // works with are still in place.
        m_Manager.reset();
        GetGlobalCallbacks().lightProbesChanged.Unregister(&CountProbesChanged);
        for (SharedLightData* light : m_Lights)
        {
            // Taken out of the list before the reference is dropped, so the list keeps no pointer
            // to a released light. Tests must leave their lights in the list, as find's result is
            // erased directly.
            GetLightList()->erase(std::find(GetLightList()->begin(), GetLightList()->end(), light));
            light->Release(kMemRenderer);
        }
        if (m_CreatedLightList)
            DestroyLightList();
        SetLightProbesResolver(nullptr);
        SetGameManager(kLightmapSettingsIndex, m_SavedSettings);
        SetGameManager(kRenderSettingsIndex, m_SavedRender);
        FilesTest::TearDown();
    }

    std::string Folder() const { return Path("GI/scene"); }

    // Writes one data file where the manager will look for it. The name comes from hash and kind,
    // so storing the same pair again writes over the earlier file. The ASSERT macros need a void
    // function, and on failure they leave this helper, not the calling test.
    template<class WriteFunction>
    void Store(const Hash128& hash, const char* kind, WriteFunction write)
    {
        const std::string file = Folder() + "/" + GIDataFileName(hash, GIDataExtension(kind, -1));
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(file.c_str(), kFileOpenWrite));
        {
            NorvaGeoStream stream(accessor);
            ASSERT_TRUE(write(stream));
            ASSERT_TRUE(stream.Flush());
        }
        accessor.Close();
    }

    // The six files of a system of 8 x 8 upward points at height y.
    void StoreSystem(const EnlightenSystemInformation& system, uint32_t rgbTexel, int32_t atlasSize)
    {
        // One point per output texel, a quarter unit apart in x and z: texel (3, 2) sits at x
        // 0.75, z 0.5.
        std::vector<Geo::InputPoint> points;
        for (uint16_t y = 0; y < 8; ++y)
            for (uint16_t x = 0; x < 8; ++x)
            {
                Geo::InputPoint p;
                p.position[0] = float(x) * 0.25f;
                p.position[2] = float(y) * 0.25f;
                p.normal[1] = 1;
                p.texelX = x;
                p.texelY = y;
                points.push_back(p);
            }
        // A system has two hashes: the input hash names its files and the workspace, the radiosity
        // hash goes into the core and is what CreateGITexture is asked for.
        const Hash128 hash = system.inputSystemHash;
        const Geo::GeoGuid guid{system.radiositySystemHash.u64[0], system.radiositySystemHash.u64[1]};
        Geo::InputWorkspace workspace;
        workspace.m_Guid = Geo::GeoGuid{hash.u64[0], hash.u64[1]};
        Geo::RadSystemCore core;
        Geo::SetCoreGuid(core.m_Header, guid);
        Geo::ClusterAlbedoWorkspaceMaterialData albedo;
        Geo::ClusterMaterials materials;
        // One material, known by its renderer's instance hash.
        const Hash128 instance = m_Settings->GetEnlightenSceneMapping().GetRenderers()[system.rendererIndex].instanceHash;
        materials.clusterMaterials = {0};
        materials.materialGuids = {Geo::GeoGuid{instance.u64[0], instance.u64[1]}};
        ASSERT_TRUE(Geo::EncodeInputPoints(points, workspace) && Geo::EncodeRadSystemSizes({8, 8, atlasSize, atlasSize}, core) &&
                    Geo::EncodeClusterMaterials(materials, albedo));
        Geo::VisibilityData visibility;
        Store(hash, "iws", [&](Geo::IGeoStream& s) { return Geo::WriteInputWorkspace(s, workspace); });
        Store(hash, "vis", [&](Geo::IGeoStream& s) { return Geo::WriteVisibilityData(s, visibility); });
        Store(hash, "rsc", [&](Geo::IGeoStream& s) { return Geo::WriteRadSystemCore(s, core); });
        Store(hash, "caw", [&](Geo::IGeoStream& s) { return Geo::WriteClusterAlbedoWorkspaceMaterialData(s, albedo); });
        // One value for the whole 8 x 8 image, so a texel read back from the atlas tells which
        // system wrote it. The texture struct only points at this vector, which must live until
        // the file is written.
        std::vector<uint32_t> directions(64, rgbTexel);
        Geo::GeoRGBXTexture rgb;
        rgb.width = rgb.height = 8;
        rgb.texels = directions.data();
        Store(hash, "rgb", [&](Geo::IGeoStream& s) { return Geo::WriteRGBXTexture(s, rgb); });
        // Two sizes of 0 and no values make an empty grid. Write returns the number of elements
        // written, so 2 means both sizes went out.
        Store(hash, "ecm", [&](Geo::IGeoStream& s) {
            const int32_t sizes[2] = {0, 0};
            return s.Write(sizes, 4, 2) == 2;
        });
        // The blocks filled by the Encode calls are released by hand, after Store has written them
        // out.
        Geo::FreeDataBlock(workspace.m_InputWorkspacePrecomp);
        Geo::FreeDataBlock(core.m_RadiosityPrecomp);
        Geo::FreeDataBlock(albedo.m_ClusterMaterials);
        Geo::FreeDataBlock(albedo.m_MaterialGuids);
    }

    // Two systems side by side in one 16 x 16 atlas, their files stored.
    void TwoSystemsInOneAtlas()
    {
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        // Renderer 101 belongs to the system with hash TestHash(1), renderer 102 to the one with
        // TestHash(2). The offset of 8 set below puts their outputs at columns 0 to 7 and 8 to 15
        // of rows 0 to 7; rows 8 to 15 stay unused.
        FillTestMapping(mapping, {{{101}, 0, 1}, {{102}, 0, 2}}, 1);
        mapping.GetSystems()[1].atlasOffsetX = 8;
        StoreSystem(mapping.GetSystems()[0], 0x11223344u, 16);
        StoreSystem(mapping.GetSystems()[1], 0x55667788u, 16);
    }

    // Made on first use, so a test can change the settings beforehand; after m_Manager.reset() the
    // next call starts over with nothing loaded. The processor count is fixed so that worker
    // counts don't depend on the machine.
    EnlightenRuntimeManager& Manager()
    {
        if (m_Manager == nullptr)
        {
            m_Manager = std::make_unique<EnlightenRuntimeManager>();
            m_Manager->SetProcessorCount(4);
        }
        return *m_Manager;
    }

    // Runs frames and waits for the kit's last solve. Without a graphics
    // device the albedo of every new system is refused with an error, which
    // a quiet run keeps off the console.
    void Frames(int count, bool quiet = true)
    {
        std::unique_ptr<LogCapture> capture = quiet ? std::make_unique<LogCapture>() : nullptr;
        for (int i = 0; i < count; ++i)
        {
            Manager().Update();
            // Flushed in each round and not just at the end, so a frame finds the previous solve
            // finished and results don't depend on thread timing.
            if (Manager().GetUpdateManager() != nullptr)
                Manager().GetUpdateManager()->Flush();
        }
    }

    // The light goes into the global list and into m_Lights, from which TearDown removes and
    // releases it. Tests set further fields on the returned pointer before the next frame. Ids
    // count up from 5000, so the third light gets 5002.
    SharedLightData* AddLight(int32_t type, const ColorRGBAf& color)
    {
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = type;
        light->color = color;
        light->bakeType = kLightBakeRealtime;
        light->instanceID = InstanceID(5000 + int32_t(m_Lights.size()));
        light->Precalc();
        GetLightList()->push_back(light);
        m_Lights.push_back(light);
        return light;
    }

    // Read while the fixture is constructed, before SetUp installs its own managers, so that
    // TearDown can restore these two.
    Object* m_SavedSettings = GetGameManager(kLightmapSettingsIndex);
    Object* m_SavedRender = GetGameManager(kRenderSettingsIndex);
    ScopedManager<LightmapSettings> m_Settings;
    ScopedManager<RenderSettings> m_Render;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
    std::vector<SharedLightData*> m_Lights;
    bool m_CreatedLightList = false;
};

// Raw bytes, four per texel, row after row: texel (x, y) of a 16 wide atlas starts at byte (y * 16
// + x) * 4.
const uint8_t* Pixels(Texture2D* texture)
{
    return static_cast<const uint8_t*>(texture->GetTextureData()->GetData());
}
} // namespace

TEST_F(EnlightenRuntimeManagerTest, TwoSystemsShareTheirAtlasTexturesUntilBothAreGone)
{
    TwoSystemsInOneAtlas();
    LogCapture log;
    Manager().UpdateFromSceneMapping(Folder());
    // The message is indexed only when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
    EXPECT_EQ(Manager().GetSystemCount(), 2u);
    const AtlasTextureRecord* record = Manager().FindAtlasRecord(TestHash(1000));
    ASSERT_NE(record, nullptr);
    // Each system holds two references, so two systems make 4; a system alone in the atlas makes
    // 2.
    EXPECT_EQ(record->refCount.load(), 4);
    // Copied out, because the record is gone by the end of the test while the ids are still needed
    // to look for its textures.
    const uint32_t ids[3] = {record->textures[0], record->textures[1], record->textures[2]};
    const char* names[3] = {"Norva GI SystemTex RGBM", "Norva GI SystemTex RGBM", "Norva GI SystemTex Directionality"};
    for (int i = 0; i < 3; ++i)
    {
        Texture2D* texture = dynamic_cast<Texture2D*>(FindLiveObject(int32_t(ids[i])));
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), names[i]);
    }
    // Each system's "rgb" image lies in its own rectangle.
    Texture2D* directions = dynamic_cast<Texture2D*>(FindLiveObject(int32_t(ids[2])));
    uint32_t left = 0, right = 0;
    // Row 3 in both reads: column 2 lies in the left rectangle, and column 10 is column 2 of the
    // right one. The first read starts at byte (48 + 2) * 4 = 200.
    std::memcpy(&left, Pixels(directions) + (3 * 16 + 2) * 4, 4);
    std::memcpy(&right, Pixels(directions) + (3 * 16 + 10) * 4, 4);
    EXPECT_EQ(left, 0x11223344u);
    EXPECT_EQ(right, 0x55667788u);
    // Published as atlas 0's realtime lightmap.
    ASSERT_EQ(m_Settings->GetSharedData().GetDynamicLightmapCount(), 1u);

    // Nothing solved yet: the outputs are not ready.
    EXPECT_FALSE(Manager().AreOutputTexturesReady());
    {
        // Without a device each new system's albedo is refused once.
        LogCapture frame;
        Frames(1, false);
        EXPECT_EQ(frame.Count("Error: Global Illumination requires a graphics device to render albedo."), 2u);
    }
    // The flat sky reaches both systems' rectangles of the RGBM texture.
    Frames(2);
    Texture2D* rgbm = dynamic_cast<Texture2D*>(FindLiveObject(int32_t(ids[0])));
    for (int x : {1, 12})
    {
        const uint8_t* t = Pixels(rgbm) + (4 * 16 + x) * 4;
        // RGBM is colour times alpha times a range of 5: red 255 with alpha 51 gives 1.0 * 0.2 * 5
        // = 1.0. Red alone is enough because the sky is grey.
        const float value = float(t[0]) / 255.0f * float(t[3]) / 255.0f * 5.0f;
        EXPECT_NEAR(value, GIToLinear(0.5f), 0.02f) << x;
    }
    EXPECT_GE(Manager().GetSolveCount(), 3u);

    m_Settings->GetEnlightenSceneMapping().Clear();
    Manager().UpdateFromSceneMapping(std::string());
    EXPECT_EQ(Manager().GetSystemCount(), 0u);
    EXPECT_EQ(Manager().GetLoadedSystemCount(), 0u);
    Frames(1);
    EXPECT_EQ(Manager().FindAtlasRecord(TestHash(1000)), nullptr);
    for (uint32_t id : ids)
        EXPECT_EQ(FindLiveObject(int32_t(id)), nullptr);
}

TEST_F(EnlightenRuntimeManagerTest, AnOutputLeavingItsAtlasIsRefusedAndTheOthersAreAdded)
{
    // The second 8 x 8 system at offsets at and past the 16 x 16 atlas edge.
    struct Case
    {
        int32_t x, y;
        bool fits;
    };
    // An offset fits when it isn't negative and offset + 8 is at most 16: 8 ends exactly at the
    // edge, 9 would end at 17. One axis out of range is enough for a refusal.
    for (const Case& c : {Case{8, 8, true}, Case{9, 0, false}, Case{8, 9, false}, Case{-1, 0, false}, Case{0, 16, false}})
    {
        m_Manager.reset();
        TwoSystemsInOneAtlas();
        m_Settings->GetEnlightenSceneMapping().GetSystems()[1].atlasOffsetX = c.x;
        m_Settings->GetEnlightenSceneMapping().GetSystems()[1].atlasOffsetY = c.y;
        LogCapture log;
        Manager().UpdateFromSceneMapping(Folder());
        const std::string refusal = "Error adding Enlighten system " + Hash128ToString(TestHash(2)) + ": its 8x8 output at (" + std::to_string(c.x) +
                                    ", " + std::to_string(c.y) + ") does not fit its 16x16 atlas.";
        EXPECT_EQ(log.Count(refusal), c.fits ? 0u : 1u) << c.x << "," << c.y;
        // The total shows that nothing else was logged. It is checked before a frame runs, as
        // frames without a device log albedo errors.
        EXPECT_EQ(log.Messages().size(), c.fits ? 0u : 1u) << c.x << "," << c.y;
        EXPECT_EQ(Manager().GetSystemCount(), c.fits ? 2u : 1u);
        // The kit writes the systems that are left; nothing past the atlas.
        Frames(3);
        const AtlasTextureRecord* record = Manager().FindAtlasRecord(TestHash(1000));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->refCount.load(), c.fits ? 4 : 2);
    }
}

TEST_F(EnlightenRuntimeManagerTest, ATexelGridOfAnotherSizeThanTheRenderedAlbedoIsReportedOnce)
{
    // The 8 x 8 systems render their albedo at 16 x 16: a grid of the
    // output's size cannot be read by the dilation.
    TwoSystemsInOneAtlas();
    for (int32_t side : {8, 16})
    {
        m_Manager.reset();
        // Writes over the second system's empty grid: two sizes, then side * side floats, which is
        // 8 + 256 bytes for side 8.
        Store(TestHash(2), "ecm", [side](Geo::IGeoStream& s) {
            const int32_t sizes[2] = {side, side};
            const std::vector<float> values(size_t(side) * size_t(side), 1.0f);
            return s.Write(sizes, 4, 2) == 2 && s.Write(values.data(), 4, values.size()) == values.size();
        });
        LogCapture log;
        Manager().UpdateFromSceneMapping(Folder());
        // Two frames, so a message repeated per frame would be counted twice.
        Frames(2);
        EXPECT_EQ(log.Count("The texel identifier grid of Enlighten system " + Hash128ToString(TestHash(2)) +
                            " is 8x8, not the 16x16 its albedo is rendered at: it is not used."),
                  side == 8 ? 1u : 0u);
        EXPECT_EQ(Manager().GetSystemCount(), 2u);
    }
}

TEST_F(EnlightenRuntimeManagerTest, AStoredDirectionImageLargerThanItsOutputStaysInItsRectangle)
{
    TwoSystemsInOneAtlas();
    // The left system's "rgb" image is 16 x 16 for its 8 x 8 output.
    Store(TestHash(1), "rgb", [](Geo::IGeoStream& s) {
        // 256 texels, enough to cover the whole atlas if the image weren't cut to the output's
        // rectangle.
        std::vector<uint32_t> texels(256, 0xAAAAAAAAu);
        Geo::GeoRGBXTexture rgb;
        rgb.width = rgb.height = 16;
        rgb.texels = texels.data();
        return Geo::WriteRGBXTexture(s, rgb);
    });
    Manager().UpdateFromSceneMapping(Folder());
    const AtlasTextureRecord* record = Manager().FindAtlasRecord(TestHash(1000));
    ASSERT_NE(record, nullptr);
    Texture2D* directions = dynamic_cast<Texture2D*>(FindLiveObject(int32_t(record->textures[2])));
    ASSERT_NE(directions, nullptr);
    uint32_t inside = 0, right = 0, below = 0;
    // Texel (7, 7) is the last one of the left rectangle, (10, 3) belongs to the right system, and
    // (2, 12) lies below both, where no system writes and the texture keeps 0.
    std::memcpy(&inside, Pixels(directions) + (7 * 16 + 7) * 4, 4);
    std::memcpy(&right, Pixels(directions) + (3 * 16 + 10) * 4, 4);
    std::memcpy(&below, Pixels(directions) + (12 * 16 + 2) * 4, 4);
    EXPECT_EQ(inside, 0xAAAAAAAAu);
    EXPECT_EQ(right, 0x55667788u) << "the neighbour's directions are its own";
    EXPECT_EQ(below, 0u);
}

TEST_F(EnlightenRuntimeManagerTest, ReleasingAllKeepsARecordInUseWithItsTextures)
{
    TwoSystemsInOneAtlas();
    Manager().UpdateFromSceneMapping(Folder());
    const AtlasTextureRecord* record = Manager().FindAtlasRecord(TestHash(1000));
    ASSERT_NE(record, nullptr);
    const uint32_t id = record->textures[0];
    LogCapture log;
    // Both systems still reference the record, so the release is refused with one error. The same
    // record address and a live texture below show that it wasn't dropped.
    Manager().ReleaseAtlasRecords(true);
    EXPECT_EQ(log.Count("Attempting to release atlas texture that is in use. Cannot release texture."), 1u);
    EXPECT_EQ(Manager().FindAtlasRecord(TestHash(1000)), record);
    EXPECT_NE(FindLiveObject(int32_t(id)), nullptr);
}

TEST_F(EnlightenRuntimeManagerTest, TheSameMappingTwiceReadsNoFile)
{
    TwoSystemsInOneAtlas();
    Manager().UpdateFromSceneMapping(Folder());
    // With the files gone, loading them again would log failures, so the empty log shows that the
    // unchanged mapping was recognised without reading them.
    std::filesystem::remove_all(Folder());
    LogCapture log;
    Manager().UpdateFromSceneMapping(Folder());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(Manager().GetSystemCount(), 2u);
}

TEST_F(EnlightenRuntimeManagerTest, AMissingCoreIsReportedAndTheOthersAreAdded)
{
    TwoSystemsInOneAtlas();
    const Hash128 missing = TestHash(1);
    // Deletes one of the system's six files, under the name Store gave it; without it the system
    // is refused as a whole while its neighbour loads.
    std::filesystem::remove(Folder() + "/" + GIDataFileName(missing, GIDataExtension("rsc", -1)));
    LogCapture log;
    Manager().UpdateFromSceneMapping(Folder());
    const std::string hex = Hash128ToString(missing);
    EXPECT_TRUE(log.Contains("Failed loading Enlighten system data for hash: 0x" + hex));
    EXPECT_TRUE(log.Contains("Error adding Enlighten system data: " + hex + ". RadiosityData is missing."));
    EXPECT_EQ(Manager().GetSystemCount(), 1u);
}

TEST_F(EnlightenRuntimeManagerTest, RealtimeOffNeverSolves)
{
    TwoSystemsInOneAtlas();
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    Manager().UpdateFromSceneMapping(Folder());
    Frames(3);
    EXPECT_EQ(Manager().GetSolveCount(), 0u);
    EXPECT_EQ(Manager().GetUpdateManager()->GetSolveCount(), 0u);
    EXPECT_FALSE(Manager().GetUpdateManager()->IsWorkerThreadRunning());
}

TEST_F(EnlightenRuntimeManagerTest, MoreCPUShareRecreatesTheManagerWithoutReadingFiles)
{
    TwoSystemsInOneAtlas();
    Manager().UpdateFromSceneMapping(Folder());
    // The default share gives one worker of the fixture's 4 processors; the share of 100 set below
    // gives 4.
    EXPECT_EQ(Manager().GetWorkerCount(), 1);
    // From here on, reading a data file would fail, and the search for "Failed" at the end would
    // find the message.
    std::filesystem::remove_all(Folder());
    m_Settings->SetRuntimeCPUUsage(100);
    ConsoleCapture console;
    Frames(2, false);
    EXPECT_EQ(Manager().GetWorkerCount(), 4);
    EXPECT_EQ(Manager().GetSystemCount(), 2u);
    // Only a manager made afresh sets its worker threads up (the new one may
    // take the freed one's block, so its address tells nothing).
    const std::string text = console.Text();
    const std::string setUp = "Setting up 4 worker threads for Enlighten.\n";
    const size_t at = text.find(setUp);
    EXPECT_NE(at, std::string::npos) << text;
    // The search goes on behind the first hit, so the line must appear once. Had there been no
    // hit, at + 1 would wrap to 0 and the whole text be searched, which adds no second failure.
    EXPECT_EQ(text.find(setUp, at + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("Failed"), std::string::npos) << text;
}

TEST_F(EnlightenRuntimeManagerTest, ProbesOfTheSceneGetCoefficientsAndTheChangedEvent)
{
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    mapping.Clear();
    const Hash128 hash = TestHash(77);
    mapping.GetProbesetRecords().push_back(StoredProbesetHash{hash});
    Geo::RadProbeSetCore core;
    Geo::SetCoreGuid(core.m_Header, Geo::GeoGuid{hash.u64[0], hash.u64[1]});
    ASSERT_TRUE(Geo::EncodeProbeCount(4, core));
    Store(hash, "rpc", [&](Geo::IGeoStream& s) { return Geo::WriteRadProbeSetCore(s, core); });
    Geo::FreeDataBlock(core.m_ProbeSetPrecomp);
    Store(hash, "pos", [&](Geo::IGeoStream& s) {
        // A count, then one 16-byte element per probe holding x, y, z and 1: 4 + 4 * 16 = 68
        // bytes.
        const uint32_t count = 4;
        const float positions[16] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
        return s.Write(&count, 4, 1) == 1 && s.Write(positions, 16, 4) == 4;
    });
    LightProbes probes;
    for (int i = 0; i < 4; ++i)
        probes.positions.push_back(Vector3f(float(i), 0, 0));
    probes.probeSets.push_back(LightProbeSetEntry{hash, 0, 0});
    s_Probes = &probes;
    // The settings refer to the probes by id 12, which the resolver turns into the local object;
    // other ids give null.
    m_Settings->SetLightProbesReference(PPtr<StoredLightProbes>(12));
    SetLightProbesResolver([](InstanceID id) { return id == 12 ? s_Probes : nullptr; });

    Manager().UpdateFromSceneMapping(Folder());
    EXPECT_EQ(Manager().GetProbeSetCount(), 1u);
    ASSERT_EQ(Manager().GetProbeOutput().size(), 4u);
    // The probes point straight at the manager's output, not at a copy, so the pointer has to be
    // cleared when the manager goes.
    EXPECT_EQ(probes.realtime, &Manager().GetProbeOutput());
    const int before = s_ProbesChanged;
    Frames(3);
    EXPECT_GT(s_ProbesChanged, before);
    // 0.282095 is the constant first basis function of spherical harmonics, so the product is the
    // light averaged over directions, here that of the uniform sky.
    for (const SphericalHarmonicsL2& sh : Manager().GetProbeOutput())
        EXPECT_NEAR(sh.GetCoefficient(0, 0) * 0.282095f, GIToLinear(0.5f), 0.01f);
    // Destroyed here and not in TearDown, because probes is a local that must outlive the manager
    // attached to it.
    m_Manager.reset();
    EXPECT_EQ(probes.realtime, nullptr);
}

TEST_F(EnlightenRuntimeManagerTest, AnUnindexedProbeSetIsSkippedSilently)
{
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    mapping.Clear();
    const Hash128 hash = TestHash(78);
    mapping.GetProbesetRecords().push_back(StoredProbesetHash{hash});
    Geo::RadProbeSetCore core;
    // Both files hold a count of 0 and no light probes object lists the set, so the record yields
    // neither a probe set nor a message.
    ASSERT_TRUE(Geo::EncodeProbeCount(0, core));
    Store(hash, "rpc", [&](Geo::IGeoStream& s) { return Geo::WriteRadProbeSetCore(s, core); });
    Geo::FreeDataBlock(core.m_ProbeSetPrecomp);
    Store(hash, "pos", [&](Geo::IGeoStream& s) {
        const uint32_t count = 0;
        return s.Write(&count, 4, 1) == 1;
    });
    LogCapture log;
    Manager().UpdateFromSceneMapping(Folder());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(Manager().GetProbeSetCount(), 0u);
}

TEST_F(EnlightenRuntimeManagerTest, ALightChangeIsSentAsRemoveAndAddAndBounceZeroIsNeverSent)
{
    TwoSystemsInOneAtlas();
    Manager().UpdateFromSceneMapping(Folder());
    // Of the four lights, the directional and the point light enter the light set. The point
    // light's bounce of 0 keeps it from the kit, so the kit knows one.
    SharedLightData* light = AddLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1));
    SharedLightData* quiet = AddLight(kLightPoint, ColorRGBAf(1, 0, 0, 1));
    quiet->bounceIntensity = 0;
    // Area lights bake as 2 and stay out of the realtime set, as do mixed ones.
    AddLight(kLightArea, ColorRGBAf(1, 1, 0, 1));
    AddLight(kLightDirectional, ColorRGBAf(0, 0, 1, 1))->bakeType = kLightBakeMixed;
    Frames(1);
    Enlighten::CpuWorker& worker = Manager().GetUpdateManager()->GetWorker();
    ASSERT_EQ(Manager().GetLightSet().Size(), 2u);
    EXPECT_EQ(worker.GetLightCount(), 1u);
    std::vector<Hash128> oldHashes;
    for (const LightEntry& entry : Manager().GetLightSet().Entries())
        oldHashes.push_back(entry.hash);

    // Changed in place without telling the manager; the next frame has to notice it, and the
    // light's entry gets a new hash.
    light->color = ColorRGBAf(0, 1, 0, 1);
    Frames(1);
    // Still 1: had the old hash not been removed when the new one was added, the kit would hold 2.
    EXPECT_EQ(worker.GetLightCount(), 1u);
    ASSERT_EQ(Manager().GetLightSet().Size(), 2u);
    size_t kept = 0;
    for (const LightEntry& entry : Manager().GetLightSet().Entries())
    {
        const bool old = std::find(oldHashes.begin(), oldHashes.end(), entry.hash) != oldHashes.end();
        kept += old ? 1 : 0;
        const bool sent = worker.HasLight(Enlighten::GeoGuid{entry.hash.u64[0], entry.hash.u64[1]});
        EXPECT_EQ(sent, entry.instanceID == light->instanceID) << "only the changed light is known to the kit, under its new hash";
        if (entry.instanceID == light->instanceID)
            EXPECT_FALSE(old);
    }
    // The point light is the one that kept its hash.
    EXPECT_EQ(kept, 1u);
}

// The light record's own state decides: a light of an asset, or one whose
// game object is inactive though the light says it is enabled, stays out.
TEST_F(EnlightenRuntimeManagerTest, PersistentLightsAndLightsOfInactiveObjectsAreNotCollected)
{
    TwoSystemsInOneAtlas();
    Manager().UpdateFromSceneMapping(Folder());
    // The control light: a set of size 1 that holds its id shows that the two below were left out.
    const InstanceID shown = AddLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1))->instanceID;
    AddLight(kLightDirectional, ColorRGBAf(1, 0, 0, 1))->persistent = true;
    AddLight(kLightDirectional, ColorRGBAf(0, 1, 0, 1))->activeInHierarchy = false;
    Frames(1);
    ASSERT_EQ(Manager().GetLightSet().Size(), 1u);
    EXPECT_EQ(Manager().GetLightSet().Entries()[0].instanceID, shown);
}

TEST_F(EnlightenRuntimeManagerTest, DynamicEmissionNeedsTheRenderersSystemData)
{
    // Both renderers have ids of their own, but the mapping names just the first, so the second is
    // a renderer without a system.
    ScopedManager<MeshRenderer> inMapping, outside;
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    FillTestMapping(mapping, {{{inMapping->GetInstanceID()}, 0, 1}}, 1);
    StoreSystem(mapping.GetSystems()[0], 0, 16);
    // Before the rebuild nothing of the system is loaded.
    EXPECT_FALSE(Manager().UpdateDynamicEmission(*inMapping, ColorRGBAf(1, 0, 0, 1)));
    Manager().UpdateFromSceneMapping(Folder());
    EXPECT_TRUE(Manager().UpdateDynamicEmission(*inMapping, ColorRGBAf(1, 0, 0, 1)));
    EXPECT_FALSE(Manager().UpdateDynamicEmission(*outside, ColorRGBAf(1, 0, 0, 1)));
    EXPECT_TRUE(Manager().RequestRendererAlbedoUpdate(inMapping->GetInstanceID()));
    EXPECT_FALSE(Manager().RequestRendererAlbedoUpdate(outside->GetInstanceID()));
}

TEST_F(EnlightenRuntimeManagerTest, InspectionTexturesShowTheSystemsData)
{
    TwoSystemsInOneAtlas();
    Manager().UpdateFromSceneMapping(Folder());
    // The type 3 texture shows solved light, so frames must run before it is made.
    Frames(2);
    const Hash128 guid = m_Settings->GetEnlightenSceneMapping().GetSystems()[1].radiositySystemHash;
    for (int type : {0, 5, 6, 8})
        EXPECT_EQ(Manager().CreateGITexture(guid, type), nullptr) << type;
    EXPECT_EQ(Manager().CreateGITexture(TestHash(999), 3), nullptr);
    struct Case
    {
        int type;
        const char* name;
    };
    // The name carries the type and the size; type 7 is one row higher than the 8 x 8 output.
    const Case cases[] = {{1, "Norva GI textype:1 (8x8)"}, {3, "Norva GI textype:3 (8x8)"}, {4, "Norva GI textype:4 (8x8)"}, {7, "Norva GI textype:7 (8x9)"}};
    for (const Case& c : cases)
    {
        Texture2D* texture = Manager().CreateGITexture(guid, c.type);
        ASSERT_NE(texture, nullptr) << c.type;
        EXPECT_STREQ(texture->GetName(), c.name);
        if (c.type == 3)
        {
            // The second system's rectangle of output 0: the sky's light.
            const uint8_t* t = Pixels(texture);
            EXPECT_NEAR(float(t[0]) / 255.0f * float(t[3]) / 255.0f * 5.0f, GIToLinear(0.5f), 0.02f);
        }
        if (c.type == 7)
            EXPECT_EQ(Pixels(texture)[3], 255);
        DestroyObject(texture);
    }
}

TEST_F(EnlightenRuntimeManagerTest, ATerrainChunkGridIsShownWholeFromItsFirstChunk)
{
    // No terrain component exists here: the grid comes from a stored mapping,
    // its two chunks the two systems side by side.
    TwoSystemsInOneAtlas();
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 1;
    mapping.GetTerrainChunkRecords().push_back(terrain);
    Manager().UpdateFromSceneMapping(Folder());
    Frames(2);
    const Hash128 first = mapping.GetSystems()[0].radiositySystemHash;
    struct Case
    {
        int type;
        const char* name;
    };
    // Tiles side by side; the output rectangles share their edge texels.
    const Case cases[] = {{1, "Norva GI textype:1 (16x8)"}, {7, "Norva GI textype:7 (16x9)"}, {3, "Norva GI textype:3 (15x8)"}};
    for (const Case& c : cases)
    {
        Texture2D* texture = Manager().CreateGITexture(first, c.type);
        ASSERT_NE(texture, nullptr) << c.type;
        EXPECT_STREQ(texture->GetName(), c.name);
        DestroyObject(texture);
    }
    // The second chunk alone is an ordinary system.
    Texture2D* second = Manager().CreateGITexture(mapping.GetSystems()[1].radiositySystemHash, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Norva GI textype:1 (8x8)");
    DestroyObject(second);
    // A grid claiming more chunks than there are systems shows nothing.
    mapping.GetTerrainChunkRecords()[0].numChunksInX = 3;
    // The record was edited without a rebuild, so the grid must be read from the mapping at the
    // time of the call.
    for (int type : {1, 3})
        EXPECT_EQ(Manager().CreateGITexture(first, type), nullptr) << type;
}

TEST_F(EnlightenRuntimeManagerTest, TheDebugViewCyclesThroughTheMappingsRenderersAndIgnoresNone)
{
    TwoSystemsInOneAtlas();
    Manager().UpdateFromSceneMapping(Folder());
    GIDebugView view;
    UpdateGIDebugView(view, Manager());
    EXPECT_EQ(view.texture, nullptr);
    EXPECT_EQ(view.contentHash, Hash128());
    // Due at once: each update moves on by one renderer, wrapping around.
    view.cycling = 1;
    const EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    // The first step already goes to the second renderer, and the next one wraps to 101.
    const InstanceID expected[] = {102, 101, 102};
    for (InstanceID renderer : expected)
    {
        // Puts the switch time in the past before each step, so the test doesn't wait for the
        // clock.
        view.nextSwitchTime = -1.0;
        UpdateGIDebugView(view, Manager());
        EXPECT_EQ(view.renderer, renderer);
        const size_t system = renderer == 101 ? 0 : 1;
        EXPECT_EQ(view.systemGuid, mapping.GetSystems()[system].radiositySystemHash);
    }
    // Paused, it stays.
    view.cyclingPaused = 1;
    // The switch is due again, so it is the pause that keeps the view on 102.
    view.nextSwitchTime = -1.0;
    UpdateGIDebugView(view, Manager());
    EXPECT_EQ(view.renderer, 102);
}
