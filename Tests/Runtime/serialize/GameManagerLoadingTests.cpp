// Loading the global managers from the global data file. The manager classes
// of this runtime are not in the test build, so the table's expected classes
// are pointed at a test manager for the duration of each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/loading/GameManagerLoading.h"
#include "Runtime/player/loading/PreloadData.h"
#include "Tests/Runtime/serialize/LoadingTestFixture.h"

namespace
{
// Loads the global managers, and in some tests the preload data, from small files that each test
// writes for itself, and checks the returned text, where an empty string means success. SetUp
// copies the process-wide manager table and changes its expected classes; TearDown puts the copy
// back. A manager with table index i is written at local ID i + 1, and the tests use the same rule
// to find the loaded objects again. Objects made for writing have IDs of their own, so a loaded
// copy is looked up by file path and local ID.
const int kRequired[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex, kGraphicsSettingsIndex, kQualitySettingsIndex,
                         kRuntimeInitializeOnLoadManagerIndex};

class GameManagerLoadingTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        // Copied before the types are changed below, or the original table could not be restored.
        m_Saved = GetGameManagerTable();
        for (int index : kRequired)
            GetGameManagerTable().types[index] = TypeOf<LoadTestManager>();
        // Not among the required managers; the mask test needs an extra one that may be left out.
        GetGameManagerTable().types[kNetworkManagerIndex] = TypeOf<LoadTestManager>();
    }
    void TearDown() override
    {
        // Picks out managers that the test put into the table, not those saved in SetUp. It has to
        // run before the table is restored, because afterwards they could no longer be found
        // through it.
        for (int index = 0; index < kGameManagerCount; ++index)
            if (Object* manager = GetGameManager(index); manager != nullptr && manager != m_Saved.managers[index])
                DestroyAfterTest(manager->GetInstanceID());
        LoadingTest::TearDown();
        GetGameManagerTable() = m_Saved;
    }
    // Managers at local IDs index + 1, the network manager's among them;
    // the index given gets a value object instead.
    void WriteGlobalManagers(int wrongIndex)
    {
        SerializedFileWriter writer;
        std::vector<int> indices(std::begin(kRequired), std::end(kRequired));
        indices.push_back(kNetworkManagerIndex);
        // InputManager, for example, has index 1 and is written at local ID 2.
        for (int index : indices)
        {
            // The casts give both branches the common type Object*, which the conditional operator
            // needs. A wrongIndex of -1 matches no entry, so each object is then a manager.
            Object* object = index == wrongIndex ? static_cast<Object*>(MakeValue(index)) : static_cast<Object*>(Make<LoadTestManager>());
            ASSERT_TRUE(writer.AddObject(*object, index + 1));
        }
        ASSERT_TRUE(writer.WriteToFile(Path("globalgamemanagers").c_str()));
    }
    // globalgamemanagers.assets: PreloadData at 1 listing local ID 5 of
    // "level0", which holds a value object of 44 there.
    void WriteAssetsWithPreloadList()
    {
        LoadTestValue* listed = MakeValue(44);
        SerializedFileWriter level;
        ASSERT_TRUE(level.AddObject(*listed, 5));
        ASSERT_TRUE(level.WriteToFile(Path("level0").c_str()));

        PreloadData* preload = Make<PreloadData>();
        preload->m_Assets.push_back(PPtr<Object>(listed->GetInstanceID()));
        SerializedFileWriter assets;
        SerializedFileWriter::External external = {"level0", {0, 0, 0, 0}, 0};
        // Tells the writer that this object lives in level0 at local ID 5. Set up before the
        // preload object is added, so that its reference can be written as one to the other file.
        assets.MapExternalObject(listed->GetInstanceID(), assets.AddExternal(external), 5);
        ASSERT_TRUE(assets.AddObject(*preload, 1));
        ASSERT_TRUE(assets.WriteToFile(Path("globalgamemanagers.assets").c_str()));
    }
    // Concerns the copies that loading created; the objects used for writing carry different IDs.
    void DestroyLoadedAssets()
    {
        DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", 1));
        DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 5));
    }

    GameManagerTable m_Saved;
};
}

TEST_F(GameManagerLoadingTest, LoadsTheRequiredManagers)
{
    WriteGlobalManagers(-1);
    EXPECT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"), "");
    for (int index : kRequired)
    {
        SCOPED_TRACE(index);
        Object* manager = GetGameManager(index);
        ASSERT_NE(manager, nullptr);
        // Shows that the manager came from the file at its own local ID and is not one that was in
        // the table before.
        EXPECT_EQ(manager->GetInstanceID(), m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", index + 1));
    }
}

TEST_F(GameManagerLoadingTest, AWrongClassStopsWithTheFormattedText)
{
    WriteGlobalManagers(kInputManagerIndex);
    EXPECT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"),
              "Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform "
              "support versions.");
    // An object of the wrong class is loaded but not entered in the table.
    EXPECT_EQ(GetGameManager(kInputManagerIndex), nullptr);
    // TearDown looks for managers through the table and would miss the rejected object, so it is
    // handed over by its ID.
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", kInputManagerIndex + 1));
}

TEST_F(GameManagerLoadingTest, MissingPreloadDataIsReported)
{
    WriteGlobalManagers(-1);
    SerializedFileWriter assets;
    // An object does exist at local ID 1, where PreloadData is expected, but it has another class;
    // that counts as missing too.
    ASSERT_TRUE(assets.AddObject(*MakeValue(1), 1));
    ASSERT_TRUE(assets.WriteToFile(Path("globalgamemanagers.assets").c_str()));
    EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", ~0u),
              "PreloadData is missing. It should always be there.");
    // The required managers are already in place when the preload data is found missing, while the
    // NavMesh settings have not been loaded.
    EXPECT_NE(GetGameManager(kPlayerSettingsIndex), nullptr);
    EXPECT_EQ(GetGameManager(kNavMeshProjectSettingsIndex), nullptr);
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", 1));
}

TEST_F(GameManagerLoadingTest, TheMaskChoosesTheManagersLoaded)
{
    WriteGlobalManagers(-1);
    WriteAssetsWithPreloadList();
    struct Case
    {
        uint32_t mask;
        bool networkManagerLoaded;
    };
    // The pass without the network manager must come first: once loaded it stays in the table, and
    // the check for its absence would then fail. The first mask has each bit set except the one at
    // kNetworkManagerIndex, the second has them all.
    for (const Case& c : {Case{~(1u << kNetworkManagerIndex), false}, Case{~0u, true}})
    {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", c.mask), "");
        EXPECT_NE(GetGameManager(kPlayerSettingsIndex), nullptr);
        EXPECT_EQ(GetGameManager(kNetworkManagerIndex) != nullptr, c.networkManagerLoaded);
    }
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", kNetworkManagerIndex + 1));
    DestroyLoadedAssets();
}

TEST_F(GameManagerLoadingTest, ThePreloadListIsLoadedWithTheManagerAssets)
{
    WriteGlobalManagers(-1);
    WriteAssetsWithPreloadList();
    const InstanceID listed = m_Manager->GetInstanceIDFromPathAndLocalID("level0", 5);
    // Without this check, finding the object after the load would prove nothing, as it might have
    // been in memory before.
    ASSERT_EQ(FindObjectByInstanceID(listed, true), nullptr);

    EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", ~0u), "");
    // In memory without anyone asking for it by reference.
    Object* object = FindObjectByInstanceID(listed, true);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->Is<LoadTestValue>());
    EXPECT_EQ(static_cast<LoadTestValue*>(object)->m_Value, 44);
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", kNetworkManagerIndex + 1));
    DestroyLoadedAssets();
}

TEST_F(GameManagerLoadingTest, AnAssetsFileThatCannotBeReadAgainIsReported)
{
    WriteGlobalManagers(-1);
    WriteAssetsWithPreloadList();
    // The first load has to succeed, since it brings in the preload data that the second call
    // still finds.
    ASSERT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", ~0u), "");
    // The preload data stays in memory while its file is gone.
    m_Manager->UnloadStream("globalgamemanagers.assets", false);
    // With the stream unloaded and the file gone, the second call cannot read the assets again.
    ASSERT_TRUE(std::filesystem::remove(Path("globalgamemanagers.assets")));
    // The text differs from that for missing preload data, because that object is still in memory
    // and the failure comes from loading the file.
    EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", ~0u),
              "PlayerInitEngineGraphics: Loading game manager assets failed");
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", kNetworkManagerIndex + 1));
    DestroyLoadedAssets();
}
