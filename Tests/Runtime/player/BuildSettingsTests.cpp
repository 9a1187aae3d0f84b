/*
 * Checks how BuildSettings is written, read back and queried. Reading is what refuses data of too
 * old a version, so those tests write one object and read the bytes into another. The fixture
 * replaces the exit function with RecordExit, which turns a refusal into a value in s_ExitStatus
 * instead of the end of the process; -1 there means no exit was asked for.
 */
#include <gtest/gtest.h>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/player/BuildSettings.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
int s_ExitStatus = -1;
// Unlike a real exit this returns, so the caller runs on after a refusal and the object can still
// be inspected.
void RecordExit(int status)
{
    s_ExitStatus = status;
}

class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_ExitStatus = -1;
        SetIncompatibleBuildExitFunction(&RecordExit);
    }
    void TearDown() override { SetIncompatibleBuildExitFunction(nullptr); }
};

// Stored data that carries nothing but the scene list.
struct ScenesOnlyLayout
{
    std::vector<std::string> scenes = {"Assets/A.norva"};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scenes, "scenes");
    }
};
} // namespace

TEST_F(BuildSettingsTest, GoldenByteLayout)
{
    ScopedManager<BuildSettings> settings;
    settings->scenes = {"Assets/A.norva"};
    settings->m_Version = "5.0.0a1";
    settings->runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::GameObject), Hash128(0x0102030405060708ull, 0x1112131415161718ull)});
    settings->m_GraphicsAPIs = {11};

    // Each 64-bit half is stored low byte first, so 0x0102030405060708 starts with 8 and the
    // second half with 0x18.
    const uint8_t hashBytes[16] = {8, 7, 6, 5, 4, 3, 2, 1, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11};
    ByteBuilder expected;
    expected.Int(1).String("Assets/A.norva").Int(0).Int(0);
    // The test sets none of these, so they pin the defaults of a new object as well as their
    // order.
    expected.Bool(false).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(false).Align();
    expected.String("5.0.0a1").String("");
    // The type is written as its class ID, as a pointer would mean nothing to a later run.
    expected.Int(1).Int(ClassID::GameObject).Raw(hashBytes, 16);
    expected.Int(0);
    expected.Int(1).Int(11);
    EXPECT_EQ(WriteValue(*settings), expected.Get());
}

TEST_F(BuildSettingsTest, RoundTripsAndSortsHashesAfterReading)
{
    ScopedManager<BuildSettings> source;
    source->scenes = {"Assets/Scenes/Menu.norva", "Assets/Levels/Menu.norva"};
    source->preloadedPlugins = {"plugin"};
    source->hasSoftShadows = false;
    source->m_Version = "5.4.1f1";
    source->m_AuthToken = "token";
    source->runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::Transform), Hash128(2, 2)});
    // An entry without a type, added second, must survive and come first after the sort.
    source->runtimeClassHashes.push_back(RuntimeClassHashPair{nullptr, Hash128(9, 9)});
    source->runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::GameObject), Hash128(1, 1)});
    // Out of key order: lookups must still find each key.
    source->scriptHashes.push_back(ScriptHashPair{Hash128(5, 0), Hash128(50, 0)});
    source->scriptHashes.push_back(ScriptHashPair{Hash128(3, 0), Hash128(30, 0)});
    source->m_GraphicsAPIs = {16, 11, 8};
    const Bytes written = WriteValue(*source);

    ScopedManager<BuildSettings> copy;
    ReadValueWith<BinaryReadTransfer>(written, *copy);
    EXPECT_EQ(s_ExitStatus, -1);
    EXPECT_EQ(copy->scenes, source->scenes);
    EXPECT_EQ(copy->preloadedPlugins, source->preloadedPlugins);
    EXPECT_FALSE(copy->hasSoftShadows);
    EXPECT_EQ(copy->m_AuthToken, "token");
    EXPECT_EQ(copy->m_GraphicsAPIs, source->m_GraphicsAPIs);
    ASSERT_EQ(copy->runtimeClassHashes.size(), 3u);
    EXPECT_EQ(copy->runtimeClassHashes[0].first, nullptr);
    EXPECT_EQ(copy->GetRuntimeClassHash(FindTypeByClassID(ClassID::Transform)), Hash128(2, 2));
    EXPECT_EQ(copy->GetRuntimeClassHash(FindTypeByClassID(ClassID::GameObject)), Hash128(1, 1));
    EXPECT_EQ(copy->GetRuntimeClassHash(FindTypeByClassID(ClassID::Behaviour)), Hash128());
    EXPECT_EQ(copy->GetScriptHash(Hash128(3, 0)), Hash128(30, 0));
    EXPECT_EQ(copy->GetScriptHash(Hash128(5, 0)), Hash128(50, 0));
    // 4 lies between the two stored keys, so a search that settled for a neighbour would return
    // its hash instead of the default one.
    EXPECT_EQ(copy->GetScriptHash(Hash128(4, 0)), Hash128());
}

TEST_F(BuildSettingsTest, RefusesDataOlderThanTheOldestReadableVersion)
{
    struct Case
    {
        const char* version;
        bool refused;
    };
    const Case cases[] = {{"5.0.0a1", false}, {"5.0.0", false}, {"5.0.0b2", false}, {"4.7.2f1", true}, {"1.6.0", true}};
    for (const Case& c : cases)
    {
        ScopedManager<BuildSettings> source;
        source->m_Version = c.version;
        const Bytes written = WriteValue(*source);
        // SetUp runs once per test, not per case: without this, 1.6.0 would pass on the status
        // left by 4.7.2f1.
        s_ExitStatus = -1;
        LogCapture log;
        ScopedManager<BuildSettings> copy;
        ReadValueWith<BinaryReadTransfer>(written, *copy);
        EXPECT_EQ(s_ExitStatus, c.refused ? 1 : -1) << c.version;
        EXPECT_EQ(log.Contains("Incompatible build settings."), c.refused) << c.version;
    }
}

TEST_F(BuildSettingsTest, DataWithoutAVersionIsRefused)
{
    ScenesOnlyLayout old;
    // The tree describes data with a scene list and nothing else, so the conversion fills in the
    // scenes but finds no version, which leads to the refusal.
    const TypeTree stored = BuildTypeTree(old, "BuildSettings");
    LogCapture log;
    ScopedManager<BuildSettings> settings;
    ConvertValue(WriteValue(old), stored, *settings, "BuildSettings");
    EXPECT_EQ(settings->scenes, old.scenes);
    EXPECT_EQ(s_ExitStatus, 1);
    EXPECT_TRUE(log.Contains("Incompatible build settings."));
}

TEST_F(BuildSettingsTest, FindsScenesByNameAndPath)
{
    ScopedManager<BuildSettings> settings;
    settings->scenes = {"Assets/Scenes/Menu.norva", "Assets/Levels/Menu.norva"};
    // Case is ignored, and a scene is found by bare name, by short path or by full path. "menu"
    // fits both scenes and the first wins, giving 0; "Menu.norva" is neither a bare name nor a
    // full path, giving -1.
    const std::pair<const char*, int32_t> cases[] = {
        {"menu", 0}, {"Levels/Menu", 1}, {"assets/levels/menu.NORVA", 1}, {"Menu.norva", -1}, {"Scenes/Menu", 0}, {"Other", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings->FindSceneBuildIndex(c.first), c.second) << c.first;
}

TEST_F(BuildSettingsTest, LevelNamesFollowTheSceneList)
{
    ScopedManager<BuildSettings> settings;
    settings->scenes = {"a", "b", "c"};
    settings->AwakeAfterLoad(3);
    EXPECT_EQ(settings->GetLevelName(0), "level0");
    EXPECT_EQ(settings->GetLevelName(2), "level2");
    EXPECT_EQ(settings->GetLevelName(-1), "");
    EXPECT_EQ(settings->GetLevelName(3), "");
}

TEST(BuildSettingsPaths, SceneAssetPathsAndVersions)
{
    EXPECT_EQ(MakeSceneAssetPath("Scenes/Main"), "Assets/Scenes/Main.norva");
    EXPECT_EQ(MakeSceneAssetPath("assets/Main.NORVA"), "assets/Main.NORVA");
    // The prefix only counts with its slash: AssetsX is another folder, so Assets/ is still added.
    EXPECT_EQ(MakeSceneAssetPath("AssetsX/Main"), "Assets/AssetsX/Main.norva");
    EXPECT_EQ(GetSceneShortPath("Assets/Levels/Menu.norva"), "Levels/Menu");
    EXPECT_EQ(GetSceneShortPath("Other/Menu.norva"), "Other/Menu");

    const VersionRecord v = ParseVersion("5.3.2p4");
    // The p becomes release type 3. The extra parentheses keep the macro from splitting its
    // arguments at the commas in the braces.
    EXPECT_EQ((std::vector<int32_t>{v.major, v.minor, v.fix, v.releaseType, v.patch}), (std::vector<int32_t>{5, 3, 2, 3, 4}));
    LogCapture log;
    const VersionRecord bad = ParseVersion("5-1");
    // The 5 was read before the bad separator and is kept.
    EXPECT_EQ(bad.major, 5);
    EXPECT_TRUE(log.Contains("Invalid version provided - separator (.) or end of string expected, got -"));
}
