/*
 * Tests the list of quality levels: its exact stored bytes, its defaults, the repair of bad
 * values, the user preference that overrides the stored level, and the upgrade of version 4 data.
 * The fixture points the preference store at a temporary folder through an environment variable
 * and then reloads it, so the order of steps in SetUp and TearDown matters. Applying a level goes
 * through replaceable function targets, which lets a test record a value instead of changing
 * engine state. A last test fills manager slots with an object of another class and checks that
 * the typed accessors answer null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
// At namespace scope because the lambda that writes it may not capture anything. The value -1
// means that the target has not been called.
int32_t s_MaximumLOD = -1;

// The preference store lives in a temporary data folder, never the user's.
class QualitySettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array rather
        // than a pointer to a literal.
        char pattern[] = "/tmp/norva-quality-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // A later setenv may invalidate the pointer from getenv, so the value is copied first.
        // Whether the variable existed is kept separately, since unset and empty are different
        // states.
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        setenv("XDG_DATA_HOME", m_Folder.c_str(), 1);
        SetApplicationBundle((m_Folder + "/bundle").c_str(), "com.norva.quality-tests");
        // Comes after the environment and bundle are set, so that the store is read from the
        // temporary folder.
        PlayerPrefs::ReloadFromDisk();
    }
    void TearDown() override
    {
        // Runs while the environment still names the temporary folder, which is removed only after
        // the variable has been put back.
        PlayerPrefs::ReloadFromDisk();
        SetApplicationBundle(nullptr, nullptr);
        if (m_HadPrevious)
            setenv("XDG_DATA_HOME", m_Previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(m_Folder);
        // Drops any target function a test has installed, so later tests do not call into it.
        SetQualityLevelTargets(QualityLevelTargets());
    }

    std::string m_Folder;
    std::string m_Previous;
    bool m_HadPrevious = false;
};

// A version-4 file: the current index, the levels and the old per-platform defaults.
struct Version4Layout
{
    int32_t m_CurrentQuality = 0;
    std::vector<QualitySetting> m_QualitySettings;
    // Differs from m_CurrentQuality, so the upgrade test can tell which of the two fields supplied
    // the resulting index.
    int32_t m_DefaultMobileQuality = 1;
    int32_t m_StrippedMaximumLODLevel = 3;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version ends up in the type tree built from this layout, and it is what makes the
        // converting read treat the data as old.
        transfer.SetVersion(4);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality");
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
};
} // namespace

TEST_F(QualitySettingsTest, GoldenByteLayoutOfOneDefaultLevel)
{
    ScopedManager<QualitySettings> settings;
    settings->GetLevels().assign(1, QualitySetting());
    settings->SetCurrentIndexForLoad(0);

    // Spells out the stored form by hand. A reordered field, a changed level default or different
    // padding all show up as a byte difference, which a round trip alone would not reveal.
    ByteBuilder expected;
    // The current index, then the number of levels.
    expected.Int(0).Int(1);
    expected.String("Fastest").Int(0).Int(0).Int(0).Int(1).Int(1);
    expected.Float(15.0f).Float(3.0f).Float(1.0f / 3.0f).Float(1.0f / 15.0f).Float(0.2f).Float(7.0f / 15.0f);
    expected.Int(1).Int(1).Int(0).Int(0);
    expected.Bool(false).Bool(false).Bool(false).Bool(false).Align();
    expected.Int(0).Float(0.3f).Int(0).Int(4).Int(2).Int(4);
    expected.Int(0);
    EXPECT_EQ(WriteValue(*settings), expected.Get());
}

TEST_F(QualitySettingsTest, DefaultLevelsRoundTrip)
{
    ScopedManager<QualitySettings> source;
    source->Reset();
    // Reset selects the last of its six levels.
    EXPECT_EQ(source->GetCurrentIndex(), 5);
    // Changes one level in the middle, to show that values stay with their own level.
    source->GetLevels()[3].antiAliasing = 4;
    source->SetStrippedMaximumLODLevel(2);
    const Bytes written = WriteValue(*source);

    ScopedManager<QualitySettings> copy;
    ReadValueWith<BinaryReadTransfer>(written, *copy);
    ASSERT_EQ(copy->GetLevels().size(), 6u);
    EXPECT_EQ(copy->GetLevels()[0].name, "Fastest");
    EXPECT_EQ(copy->GetLevels()[5].name, "Fantastic");
    EXPECT_EQ(copy->GetLevels()[5].particleRaycastBudget, 4096);
    EXPECT_EQ(copy->GetLevels()[3].antiAliasing, 4);
    EXPECT_EQ(copy->GetCurrentIndex(), 5);
    EXPECT_EQ(copy->GetStrippedMaximumLODLevel(), 2);
    EXPECT_EQ(WriteValue(*copy), written);
}

TEST_F(QualitySettingsTest, PreferenceOverridesTheStoredLevelWithinRange)
{
    struct Case
    {
        bool hasPreference;
        int32_t preference;
        int32_t expected;
    };
    // With six levels, a preference of 9 is clamped to 5 and -2 to 0, while 1 is taken as it is.
    // Without a preference the stored index 3 stays, and that row's 0 is never written.
    const Case cases[] = {{false, 0, 3}, {true, 9, 5}, {true, -2, 0}, {true, 1, 1}};
    for (const Case& c : cases)
    {
        // Removes the previous row's value; otherwise a row without a preference could still find
        // one.
        PlayerPrefs::DeleteKey("NorvaGraphicsQuality");
        if (c.hasPreference)
            PlayerPrefs::SetInt("NorvaGraphicsQuality", c.preference);
        ScopedManager<QualitySettings> settings;
        settings->Reset();
        settings->SetCurrentIndexForLoad(3);
        settings->AwakeAfterLoad(3);
        EXPECT_EQ(settings->GetCurrentIndex(), c.expected) << c.preference;
    }
}

TEST_F(QualitySettingsTest, CheckConsistencyClampsEveryLevel)
{
    struct Case
    {
        int32_t antiAliasing, cascades, blendWeights;
        float lodBias;
        int32_t expectedAntiAliasing, expectedCascades, expectedBlendWeights;
    };
    // Anti-aliasing drops to the nearest of 0, 2, 4 and 8: 3 gives 2, 5 gives 4, 16 gives 8 and 1
    // gives 0. Cascades and blend weights end at 1, 2 or 4: 3 gives 2, 0 gives 1 and 9 gives 4.
    const Case cases[] = {
        {3, 3, 3, 0.0f, 2, 2, 2},
        {5, 0, 0, -1.0f, 4, 1, 1},
        {16, 9, 9, 0.01f, 8, 4, 4},
        {1, 2, 4, 1.5f, 0, 2, 4},
    };
    ScopedManager<QualitySettings> settings;
    for (const Case& c : cases)
    {
        QualitySetting level;
        level.antiAliasing = c.antiAliasing;
        level.shadowCascades = c.cascades;
        level.blendWeights = c.blendWeights;
        level.lodBias = c.lodBias;
        settings->GetLevels().push_back(level);
    }
    // Far beyond the four levels added above; the check brings it back to the last one, index 3.
    settings->SetCurrentIndexForLoad(40);
    settings->CheckConsistency();
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const QualitySetting& level = settings->GetLevels()[i];
        EXPECT_EQ(level.antiAliasing, cases[i].expectedAntiAliasing) << i;
        EXPECT_EQ(level.shadowCascades, cases[i].expectedCascades) << i;
        EXPECT_EQ(level.blendWeights, cases[i].expectedBlendWeights) << i;
        // The bias has a floor of 0.01, so 0, -1 and 0.01 all end there and 1.5 is kept.
        EXPECT_FLOAT_EQ(level.lodBias, cases[i].lodBias > 0.01f ? cases[i].lodBias : 0.01f) << i;
    }
    EXPECT_EQ(settings->GetCurrentIndex(), 3);
}

TEST_F(QualitySettingsTest, AnEmptyListGetsTheLevelGoodBeforeAnyUse)
{
    ScopedManager<QualitySettings> settings;
    settings->GetLevels().clear();
    // Awakening adds a level to the empty list, so that GetCurrent has an element to return.
    settings->AwakeAfterLoad(3);
    ASSERT_EQ(settings->GetLevels().size(), 1u);
    EXPECT_EQ(settings->GetCurrent().name, "Good");
    // A negative distance is stored as 0.
    settings->SetCurrentShadowDistance(-5.0f);
    EXPECT_EQ(settings->GetCurrentShadowDistance(), 0.0f);
}

TEST_F(QualitySettingsTest, StrippedLevelRaisesTheAppliedMaximumLOD)
{
    QualityLevelTargets targets;
    targets.setMaximumLODLevel = [](int32_t level) { s_MaximumLOD = level; };
    SetQualityLevelTargets(targets);
    ScopedManager<QualitySettings> settings;
    settings->Reset();
    settings->SetStrippedMaximumLODLevel(2);
    // Cleared after the setup calls, so the value checked below can come only from
    // ApplyCurrentLevel.
    s_MaximumLOD = -1;
    settings->ApplyCurrentLevel();
    EXPECT_EQ(s_MaximumLOD, 2);
}

TEST_F(QualitySettingsTest, Version4DataNamesSixLevelsAndTakesTheMobileDefault)
{
    // Only a list of exactly six levels gets the built-in names. With five, the stored names must
    // remain, so both counts are tried.
    for (size_t count : {size_t(6), size_t(5)})
    {
        Version4Layout old;
        old.m_QualitySettings.resize(count);
        for (size_t i = 0; i < count; ++i)
            old.m_QualitySettings[i].name = "stored" + std::to_string(i);
        const TypeTree stored = BuildTypeTree(old, "QualitySettings");

        ScopedManager<QualitySettings> settings;
        ConvertValue(WriteValue(old), stored, *settings, "QualitySettings");
        ASSERT_EQ(settings->GetLevels().size(), count);
        EXPECT_EQ(settings->GetLevels()[0].name, count == 6 ? "Fastest" : "stored0");
        EXPECT_EQ(settings->GetLevels()[count - 1].name, count == 6 ? "Fantastic" : "stored4");
        // The 1 comes from m_DefaultMobileQuality; the stored current index was 0.
        EXPECT_EQ(settings->GetCurrentIndex(), 1);
        EXPECT_EQ(settings->GetStrippedMaximumLODLevel(), 3);
    }
}

namespace
{
// Content can put any class at a manager's index: the accessors answer null
// for a slot that holds another class instead of handing out a wrong object.
TEST(ManagerAccessors, ASlotHoldingAnotherClassAnswersNull)
{
    // PlayerSettings is the wrong class for each of the three slots below, so one object serves
    // all rows.
    Object* stranger = Object::Produce(TypeOf<PlayerSettings>(), kInstanceIDNone, kMemManager, kCreateOnMainThread);
    struct Row
    {
        int index;
        bool (*answersNull)();
    };
    // Where a manager has two accessors, both must refuse the object.
    const Row rows[] = {
        {kQualitySettingsIndex, [] { return GetQualitySettings() == nullptr && GetQualitySettingsPtr() == nullptr; }},
        {kBuildSettingsIndex, [] { return GetBuildSettings() == nullptr && GetBuildSettingsPtr() == nullptr; }},
        {kTagManagerIndex, [] { return GetTagManager() == nullptr; }},
    };
    for (const Row& row : rows)
    {
        Object* previous = GetGameManagerPtr(row.index);
        SetGameManager(row.index, stranger);
        EXPECT_TRUE(row.answersNull()) << "index " << row.index;
        // Put back before the next row, so no slot still points to the stranger when it is
        // destroyed.
        SetGameManager(row.index, previous);
    }
    DestroyObject(stranger);
}
} // namespace
