// Loading the global managers from the global data file. The manager classes
// of this runtime are not in the test build, so the table's expected classes
// are pointed at a test manager for the duration of each test.
#include <gtest/gtest.h>

#include "Runtime/core/object/GameManagerLoading.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Tests/Runtime/serialize/LoadingTestFixture.h"

namespace
{
const int kRequired[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex, kGraphicsSettingsIndex, kQualitySettingsIndex,
                         kRuntimeInitializeOnLoadManagerIndex};

class GameManagerLoadingTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        m_Saved = GetGameManagerTable();
        for (int index : kRequired)
            GetGameManagerTable().types[index] = TypeOf<LoadTestManager>();
    }
    void TearDown() override
    {
        for (int index = 0; index < kGameManagerCount; ++index)
            if (Object* manager = GetGameManager(index); manager != nullptr && manager != m_Saved.managers[index])
                DestroyAfterTest(manager->GetInstanceID());
        LoadingTest::TearDown();
        GetGameManagerTable() = m_Saved;
    }
    // Managers at local IDs index + 1; the index given gets a value object instead.
    void WriteGlobalManagers(int wrongIndex)
    {
        SerializedFileWriter writer;
        for (int index : kRequired)
        {
            Object* object = index == wrongIndex ? static_cast<Object*>(MakeValue(index)) : static_cast<Object*>(Make<LoadTestManager>());
            ASSERT_TRUE(writer.AddObject(*object, index + 1));
        }
        ASSERT_TRUE(writer.WriteToFile(Path("globalgamemanagers").c_str()));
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
        EXPECT_EQ(manager->GetInstanceID(), m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", index + 1));
    }
}

TEST_F(GameManagerLoadingTest, AWrongClassStopsWithTheFormattedText)
{
    WriteGlobalManagers(kInputManagerIndex);
    EXPECT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"),
              "Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform "
              "support versions.");
    EXPECT_EQ(GetGameManager(kInputManagerIndex), nullptr);
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", kInputManagerIndex + 1));
}

TEST_F(GameManagerLoadingTest, MissingPreloadDataIsReported)
{
    WriteGlobalManagers(-1);
    SerializedFileWriter assets;
    ASSERT_TRUE(assets.AddObject(*MakeValue(1), 1));
    ASSERT_TRUE(assets.WriteToFile(Path("globalgamemanagers.assets").c_str()));
    // Index 13 is left out of the mask; it has no class in this build anyway.
    EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", ~(1u << kNetworkManagerIndex)),
              "PreloadData is missing. It should always be there.");
    EXPECT_NE(GetGameManager(kPlayerSettingsIndex), nullptr);
    EXPECT_EQ(GetGameManager(kNetworkManagerIndex), nullptr);
    EXPECT_EQ(GetGameManager(kNavMeshProjectSettingsIndex), nullptr);
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", 1));
}
