/*
 * Checks that LightmapSettings keeps its lightmaps, GI scene mapping, light probes and shared
 * snapshot consistent while scenes load, merge, unload and take over as the active one. The
 * fixture puts its own manager into the global manager table, because static entry points such as
 * OnSceneLoaded and OnSceneUnloaded are given no manager, and restores the saved ones afterwards.
 * Renderers hold plain indices into the manager's merged lists, so the scene tests work through
 * offsets: what a renderer held, plus or minus the entries added or removed before it. The
 * snapshot tests follow reference counts instead, which decide whether a change copies the shared
 * data or writes it in place.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/LightmapSnapshot.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/core/object/IEnlighten.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/GI/GITestSupport.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Fills the list with copies of one entry. With the default kInstanceIDNone the entries still
// count towards sizes, ranges and the limit, so tests of that arithmetic need no texture objects.
dynamic_array<LightmapData> Lightmaps(size_t count, InstanceID texture = kInstanceIDNone)
{
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    LightmapData lightmap;
    lightmap.m_Lightmap = PPtr<Texture2D>(texture);
    lightmaps.resize_filled(count, lightmap);
    return lightmaps;
}

// GoogleTest constructs a new fixture for each test, so lightmaps, ranges and reference counts
// start afresh. The manager table and the probes resolver outlive the fixture, which is why
// TearDown has to put them back.
class LightmapSettingsTest : public testing::Test
{
protected:
    void SetUp() override { SetGameManager(kLightmapSettingsIndex, m_Manager.Get()); }
    void TearDown() override
    {
        // Both slots are restored whether or not the test changed them. The table must stop
        // pointing at m_Manager and m_PlayerSettings here, because the fixture's members are
        // destroyed right after TearDown.
        SetGameManager(kLightmapSettingsIndex, m_SavedManager);
        SetGameManager(kPlayerSettingsIndex, m_SavedPlayerSettings);
        SetLightProbesResolver(nullptr);
    }
    // Player settings are installed only by tests that call this. A second call changes the value
    // in the same object, so a test can switch color space halfway through.
    void UseColorSpace(int32_t colorSpace)
    {
        m_PlayerSettings->m_ActiveColorSpace = colorSpace;
        SetGameManager(kPlayerSettingsIndex, m_PlayerSettings.Get());
    }

    // Read by the member initializers, which run before SetUp, so these hold what was in the table
    // before the test's manager went in.
    Object* m_SavedManager = GetGameManager(kLightmapSettingsIndex);
    Object* m_SavedPlayerSettings = GetGameManager(kPlayerSettingsIndex);
    ScopedManager<LightmapSettings> m_Manager;
    ScopedManager<PlayerSettings> m_PlayerSettings;
};
} // namespace

TEST_F(LightmapSettingsTest, DefaultsAndReset)
{
    LightmapSettings& settings = *m_Manager;
    EXPECT_EQ(settings.GetLightmapsMode(), 1);
    EXPECT_EQ(settings.GetRuntimeCPUUsage(), 25);
    EXPECT_TRUE(settings.GetGISettings().m_EnableBakedLightmaps);
    // A realtime environment is reported in two cases: mode 0, or baked lightmaps switched off.
    // Mode 1 gives false while baking is on and true again once it is off, as the next lines step
    // through.
    EXPECT_TRUE(settings.GetGISettings().UsesRealtimeEnvironment());
    settings.GetGISettings().m_EnvironmentLightingMode = 1;
    EXPECT_FALSE(settings.GetGISettings().UsesRealtimeEnvironment());
    settings.GetGISettings().m_EnableBakedLightmaps = false;
    EXPECT_TRUE(settings.GetGISettings().UsesRealtimeEnvironment());
    settings.SetRuntimeCPUUsage(80);
    settings.SetLightmapsMode(2);
    settings.Reset();
    EXPECT_EQ(settings.GetRuntimeCPUUsage(), 25);
    EXPECT_EQ(settings.GetGISettings().m_EnvironmentLightingMode, 0u);
    // Reset brings back the CPU usage of 25 and environment mode 0 but leaves the lightmaps mode
    // alone, so the 2 set above survives.
    EXPECT_EQ(settings.GetLightmapsMode(), 2);
    EXPECT_EQ(GetLightmapSettings(), &settings);
    EXPECT_EQ(GetGISettings(), &settings.GetGISettings());
}

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLightmapLimit)
{
    LightmapSettings& settings = *m_Manager;
    // 65530 + 3 = 65533 reaches the limit exactly and is accepted. The empty append in between
    // records no range, so scene 2 ends up with a single range that starts at 65530.
    settings.AppendLightmaps(1, Lightmaps(65530));
    settings.AppendLightmaps(2, Lightmaps(0));
    settings.AppendLightmaps(2, Lightmaps(3));
    EXPECT_EQ(settings.GetLightmaps().size(), 65533u);
    ASSERT_EQ(settings.GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(settings.GetLightmapSceneRanges()[1].first, 65530);
    EXPECT_EQ(settings.GetSharedData().GetLightmapCount(), 65533u);

    ScopedManager<LightmapSettings> other;
    other->AppendLightmaps(1, Lightmaps(65530));
    LogCapture log;
    // 65530 + 4 = 65534 is one too many. The append is refused as a whole: none of the four
    // entries is added and scene 2 gets no range.
    other->AppendLightmaps(2, Lightmaps(4));
    EXPECT_TRUE(log.Contains("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    EXPECT_EQ(other->GetLightmaps().size(), 65530u);
    EXPECT_EQ(other->GetLightmapSceneRanges().size(), 1u);
}

TEST_F(LightmapSettingsTest, TextureIDsNameTheLightmapsOrTheBlackTexture)
{
    ScopedManager<Texture2D> texture;
    LightmapSettings& settings = *m_Manager;
    dynamic_array<LightmapData> lightmaps = Lightmaps(2);
    lightmaps[0].m_Lightmap = PPtr<Texture2D>(texture->GetInstanceID());
    // No texture is created for this ID, so the reference leads nowhere. Entry 0 leaves its
    // indirect texture unset instead; both cases must end in the black texture's ID.
    lightmaps[1].m_IndirectLightmap = PPtr<Texture2D>(987654);
    settings.SetLightmaps(lightmaps);
    const SharedLightmapSettingsData& data = settings.GetSharedData();
    ASSERT_EQ(data.GetLightmapCount(), 2u);
    EXPECT_EQ(data.GetLightmapTextureIDs()[0].lightmap, texture->GetTextureID());
    EXPECT_EQ(data.GetLightmapTextureIDs()[0].indirectLightmap, GetBuiltinBlackTextureID());
    EXPECT_EQ(data.GetLightmapTextureIDs()[1].indirectLightmap, GetBuiltinBlackTextureID());
}

TEST_F(LightmapSettingsTest, AHeldSnapshotKeepsItsViewThroughChanges)
{
    LightmapSettings& settings = *m_Manager;
    settings.SetLightmaps(Lightmaps(2));
    SharedLightmapSettingsData* held = settings.AcquireSharedData();
    // One reference belongs to the settings and one to this test. While the count is above 1, a
    // change has to go to a new copy.
    EXPECT_EQ(held->GetRefCount(), 2);
    // The first change parts the settings from the held data. From then on the settings own an
    // unshared copy, which the mode and the dynamic textures are written to as well.
    settings.AppendLightmaps(3, Lightmaps(1));
    settings.SetLightmapsMode(0);
    const DynamicLightmapTextures atlas = {{TextureID(5), TextureID(6), TextureID(7)}};
    settings.SetDynamicLightmapTextures(&atlas, 1);
    EXPECT_EQ(held->GetLightmapCount(), 2u);
    EXPECT_EQ(held->GetLightmapsMode(), 1);
    EXPECT_EQ(held->GetDynamicLightmapCount(), 0u);
    SharedLightmapSettingsData& current = settings.GetSharedData();
    EXPECT_NE(&current, held);
    // Both counts are 1 now: the settings dropped their reference to the old data when they moved
    // to the copy, so the test is the last holder of the old one.
    EXPECT_EQ(current.GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(current.GetLightmapCount(), 3u);
    EXPECT_EQ(current.GetLightmapsMode(), 0);
    ASSERT_EQ(current.GetDynamicLightmapCount(), 1u);
    EXPECT_EQ(current.GetDynamicLightmapTextures()[0].textures[2], TextureID(7));
    // This gives up the reference from AcquireSharedData, the last one left, so held must not be
    // used below.
    held->Release(kMemDefault);
    // Unshared changes write the snapshot in place.
    settings.UpdateLightmapTextureIDs();
    EXPECT_EQ(&settings.GetSharedData(), &current);
}

TEST_F(LightmapSettingsTest, RenderLoopSnapshotTakesOneReferenceAndTheDecodeValues)
{
    UseColorSpace(0);
    LightmapSettings& settings = *m_Manager;
    settings.GetGISettings().m_IndirectOutputScale = 0.25f;
    {
        // The inner scope ends the snapshot's life, so the count can be seen to go from 2 back to
        // 1.
        const LightmapSnapshot snapshot;
        ASSERT_EQ(snapshot.GetData(), &settings.GetSharedData());
        EXPECT_EQ(snapshot.GetData()->GetRefCount(), 2);
        EXPECT_EQ(snapshot.GetLightmapDecode(), Vector4f(1, 1, 0, 0));
        // The second component is 1 / 2.2 = 0.4545 in color space 0 and becomes 1 in color space
        // 1.
        EXPECT_EQ(snapshot.GetDynamicLightmapDecode(), Vector4f(5, 0.45454547f, 0, 0));
        EXPECT_EQ(snapshot.GetIndirectOutputScale(), 0.25f);
    }
    EXPECT_EQ(settings.GetSharedData().GetRefCount(), 1);
    UseColorSpace(1);
    EXPECT_EQ(LightmapSettings::GetDynamicLightmapDecodeValues(), Vector4f(5, 1, 0, 0));

    // An RGBM lightmap first decodes as RGBM.
    ScopedManager<Texture2D> texture;
    texture->SetUsageMode(2);
    settings.SetLightmaps(Lightmaps(1, texture->GetInstanceID()));
    EXPECT_EQ(settings.GetLightmapDecodeValues(), GetTextureDecodeValues(2, texture->GetStoredColorSpace() != 0));
    // With an empty slot the snapshot has no data to refer to and falls back to the plain decode
    // values (1, 1, 0, 0). TearDown fills the slot again.
    SetGameManager(kLightmapSettingsIndex, nullptr);
    const LightmapSnapshot none;
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.GetLightmapDecode(), Vector4f(1, 1, 0, 0));
}

TEST_F(LightmapSettingsTest, MergingMovesLoadedRendererIndicesPastTheManagers)
{
    LightmapSettings& manager = *m_Manager;
    manager.SetLightmapsMode(0);
    // These five lightmaps and the one system with one atlas below are the offsets the loaded
    // scene is moved by.
    manager.AppendLightmaps(1, Lightmaps(5));
    FillTestMapping(manager.GetEnlightenSceneMapping(), {{{1}, 0, 1}}, 1);
    // Gives the system already present to scene 1, so the merged scene's range comes second in the
    // list.
    manager.GetEnlightenSceneMapping().SetSingleSceneRange(1);

    ScopedManager<LightmapSettings> loaded;
    loaded->SetLightmapsMode(2);
    loaded->SetLightmaps(Lightmaps(3));
    ScopedManager<MeshRenderer> lit, plain;
    FillTestMapping(loaded->GetEnlightenSceneMapping(), {{{lit->GetInstanceID()}, 0, 2}}, 1);
    lit->SetLightmapIndex(2);
    lit->SetRealtimeLightmapIndex(0);
    // 0xFFFF and 0xFFFE stand for no lightmap entry here, so adding an offset to them would wrap
    // or give a false index; they have to come through unchanged.
    plain->SetLightmapIndex(0xFFFF);
    plain->SetRealtimeLightmapIndex(0xFFFE);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // One renderer is queued before the loaded settings and one after, so the result can't depend
    // on the settings coming first.
    queue.Add(*lit);
    queue.Add(*loaded);
    queue.Add(*plain);

    LogCapture log;
    LightmapSettings::OnSceneLoaded(2, queue, kSceneLoadAdditive);
    EXPECT_TRUE(log.Contains("The loaded level has a different lightmaps mode than the current one. Current: Non-Directional. Loaded: Directional "
                             "Specular. Will use: Non-Directional."));
    EXPECT_EQ(manager.GetLightmapsMode(), 0);
    // The manager's entries come first: lightmap 2 + 5 = 7, realtime atlas 0 + 1 = 1, and in the
    // mapping below system 0 + 1 = 1.
    EXPECT_EQ(lit->GetLightmapIndex(), 7);
    EXPECT_EQ(lit->GetRealtimeLightmapIndex(), 1);
    EXPECT_EQ(plain->GetLightmapIndex(), 0xFFFF);
    EXPECT_EQ(plain->GetRealtimeLightmapIndex(), 0xFFFE);
    EXPECT_EQ(manager.GetLightmaps().size(), 8u);
    const EnlightenSceneMapping& mapping = manager.GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.GetSceneRanges().size(), 2u);
    EXPECT_EQ(mapping.GetSceneRanges()[1].scene, 2);
    ASSERT_NE(mapping.GetRenderer(lit->GetInstanceID()), nullptr);
    EXPECT_EQ(mapping.GetRenderer(lit->GetInstanceID())->systemId, 1);

    // Unloading the scene appended last moves nobody.
    LightmapSettings::OnSceneUnloaded(2);
    // The last three of eight lightmaps go. No range follows them, so no index has to move, and
    // even the unloaded scene's own renderer keeps its 7.
    EXPECT_EQ(manager.GetLightmaps().size(), 5u);
    EXPECT_EQ(lit->GetLightmapIndex(), 7);
    EXPECT_EQ(mapping.GetSystems().size(), 1u);
}

TEST_F(LightmapSettingsTest, LightmapsPastTheLimitMoveNoRendererIndex)
{
    LightmapSettings& manager = *m_Manager;
    manager.AppendLightmaps(1, Lightmaps(65530));
    ScopedManager<LightmapSettings> loaded;
    loaded->SetLightmaps(Lightmaps(4));
    ScopedManager<MeshRenderer> renderer;
    renderer->SetLightmapIndex(2);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(*renderer);
    LogCapture log;
    // 65530 + 4 passes the limit, so the append is refused. The renderer has to keep 2, since
    // moving it to 65532 would point past the end of the list.
    manager.MergeLoadedScene(2, queue);
    EXPECT_TRUE(log.Contains("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    EXPECT_EQ(renderer->GetLightmapIndex(), 2);
    EXPECT_EQ(manager.GetLightmaps().size(), 65530u);
}

TEST_F(LightmapSettingsTest, UnloadingAnEarlierSceneMovesLaterIndicesDown)
{
    LightmapSettings& manager = *m_Manager;
    // The ranges are scene 1 at 0..1, scene 2 at 2..4 and scene 3 at 5..6, so the indices 6 and 1
    // lie on either side of the scene to be unloaded.
    manager.AppendLightmaps(1, Lightmaps(2));
    manager.AppendLightmaps(2, Lightmaps(3));
    manager.AppendLightmaps(3, Lightmaps(2));
    ScopedManager<MeshRenderer> later, earlier, unlit;
    later->SetLightmapIndex(6);
    earlier->SetLightmapIndex(1);
    unlit->SetLightmapIndex(0xFFFE);
    LightmapSettings::OnSceneUnloaded(2);
    // Scene 2 held three lightmaps, so 6 becomes 3 and the start of scene 3's range goes from 5 to
    // 2. Index 1 lies before the gap and stays.
    EXPECT_EQ(later->GetLightmapIndex(), 3);
    EXPECT_EQ(earlier->GetLightmapIndex(), 1);
    EXPECT_EQ(unlit->GetLightmapIndex(), 0xFFFE);
    ASSERT_EQ(manager.GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(manager.GetLightmapSceneRanges()[1].first, 2);
    EXPECT_EQ(manager.GetLightmaps().size(), 4u);
    // A scene without ranges changes nothing.
    LightmapSettings::OnSceneUnloaded(9);
    EXPECT_EQ(later->GetLightmapIndex(), 3);
}

TEST_F(LightmapSettingsTest, OnlyUnloadingASceneWithGISystemsRebuildsGI)
{
    // Counts the rebuilds the unloads ask the GI module for.
    struct CountingGI : IEnlighten
    {
        bool UpdateDynamicEmission(Renderer&, const ColorRGBAf&) override { return false; }
        void UpdateFromSceneMapping(const std::string&) override { ++rebuilds; }
        int rebuilds = 0;
    } gi;
    IEnlighten* saved = GetIEnlighten();
    SetIEnlighten(&gi);
    LightmapSettings& manager = *m_Manager;
    FillTestMapping(manager.GetEnlightenSceneMapping(), {{{1}, 0, 1}}, 1);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // The queue is empty, but the single load still assigns what the manager already holds, here
    // one GI system, to scene 4. Scene 5 then adds lightmaps alone.
    LightmapSettings::OnSceneLoaded(4, queue, kSceneLoadSingle);
    manager.AppendLightmaps(5, Lightmaps(2));
    // An additive scene with lightmaps but no GI systems.
    LightmapSettings::OnSceneUnloaded(5);
    EXPECT_EQ(gi.rebuilds, 0);
    LightmapSettings::OnSceneUnloaded(4);
    EXPECT_EQ(gi.rebuilds, 1);
    // gi lives on the stack, so the module pointer has to be put back before the test returns. The
    // checks above are EXPECTs, which don't leave the function on failure, so this line is
    // reached.
    SetIEnlighten(saved);
}

TEST_F(LightmapSettingsTest, SingleLoadMakesTheManagerOwnEverything)
{
    LightmapSettings& manager = *m_Manager;
    manager.SetLightmaps(Lightmaps(2));
    FillTestMapping(manager.GetEnlightenSceneMapping(), {{{1}, 0, 1}, {{2}, 0, 2}}, 1);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings::OnSceneLoaded(4, queue, kSceneLoadSingle);
    ASSERT_EQ(manager.GetLightmapSceneRanges().size(), 1u);
    // SetLightmaps and FillTestMapping named no scene; the load puts both lightmaps and both
    // systems into one range for scene 4. Unloading that scene therefore empties the manager.
    EXPECT_EQ(manager.GetLightmapSceneRanges()[0].count, 2);
    ASSERT_EQ(manager.GetEnlightenSceneMapping().GetSceneRanges().size(), 1u);
    EXPECT_EQ(manager.GetEnlightenSceneMapping().GetSceneRanges()[0].count, 2);
    LightmapSettings::OnSceneUnloaded(4);
    EXPECT_TRUE(manager.GetLightmaps().empty());
    EXPECT_TRUE(manager.GetEnlightenSceneMapping().GetSystems().empty());
}

TEST_F(LightmapSettingsTest, ActiveSceneChangeHandsTheStateOver)
{
    // A scene's manager slots are counted from kOcclusionCullingSettingsIndex, so the table index
    // has to be made relative to it.
    const int slot = kLightmapSettingsIndex - kOcclusionCullingSettingsIndex;
    ScopedManager<LightmapSettings> next;
    next->SetLightmapsMode(0);
    next->SetRuntimeCPUUsage(60);
    LightmapSettings& previous = *m_Manager;
    previous.AppendLightmaps(1, Lightmaps(2));
    FillTestMapping(previous.GetEnlightenSceneMapping(), {{{31}, 0, 1}}, 1);
    previous.SetLightProbesReference(PPtr<StoredLightProbes>(44));
    const DynamicLightmapTextures atlas = {{TextureID(5), TextureID(6), TextureID(7)}};
    previous.SetDynamicLightmapTextures(&atlas, 1);
    NorvaScene from, to;
    from.SetLevelManagerID(slot, previous.GetInstanceID());
    to.SetLevelManagerID(slot, next->GetInstanceID());

    // Without a previous scene there is nothing to hand over, and the new manager stays empty.
    LightmapSettings::OnActiveSceneChanged(nullptr, &to);
    EXPECT_TRUE(next->GetLightmaps().empty());
    LightmapSettings::OnActiveSceneChanged(&from, &to);
    EXPECT_EQ(next->GetLightmaps().size(), 2u);
    EXPECT_EQ(next->GetLightmapSceneRanges().size(), 1u);
    EXPECT_NE(next->GetEnlightenSceneMapping().GetRenderer(31), nullptr);
    EXPECT_EQ(next->GetLightProbesReference().GetInstanceID(), 44);
    EXPECT_EQ(next->GetSharedData().GetLightmapCount(), 2u);
    EXPECT_EQ(next->GetSharedData().GetDynamicLightmapCount(), 1u);
    // Mode and CPU usage belong to each scene's own settings: next keeps its 0 and 60 while
    // lightmaps, ranges, mapping, probes and dynamic textures come from the previous manager.
    EXPECT_EQ(next->GetLightmapsMode(), 0);
    EXPECT_EQ(next->GetRuntimeCPUUsage(), 60);
}

TEST_F(LightmapSettingsTest, SceneLightProbesAreTheSettingsOnes)
{
    // Static so that the resolver lambda can use it without a capture. It also outlives the test,
    // which is why its positions are cleared at both ends.
    static LightProbes s_Probes;
    s_Probes.positions.clear();
    LightmapSettings& settings = *m_Manager;
    EXPECT_EQ(GetSceneLightProbes(), nullptr);
    settings.SetLightProbesReference(PPtr<StoredLightProbes>(12));
    // The reference is set, but no resolver is installed yet, so it can't be turned into probes.
    EXPECT_EQ(settings.GetLightProbes(), nullptr);
    SetLightProbesResolver([](InstanceID id) { return id == 12 ? &s_Probes : nullptr; });
    EXPECT_EQ(GetSceneLightProbes(), &s_Probes);
    EXPECT_FALSE(settings.HasLightProbes());
    s_Probes.positions.push_back(Vector3f(0, 0, 0));
    // One position is enough for HasLightProbes, while HasLightProbeData stays false because
    // positions alone are not probe data.
    EXPECT_TRUE(settings.HasLightProbes());
    EXPECT_FALSE(settings.HasLightProbeData());

    // A merged scene's probes with probes in them replace the manager's.
    ScopedManager<LightmapSettings> loaded;
    loaded->SetLightProbesReference(PPtr<StoredLightProbes>(12));
    settings.SetLightProbesReference(PPtr<StoredLightProbes>());
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    settings.MergeLoadedScene(3, queue);
    EXPECT_EQ(settings.GetLightProbesReference().GetInstanceID(), 12);
    s_Probes.positions.clear();
}
