/*
 * Checks the stores that keep a player's progress in the preferences, and the time and week rules
 * of the clock code. The ProgressModel tests work on the fixture's prefs and log: they plant or
 * read raw keys there and compare them with what the stores' static calls return, which tells a
 * read that writes its default from one that does not. Steps within a test build on what earlier
 * steps stored, so their order matters. The GameClock tests use no fixture and run plain values,
 * odd ones included, through static functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Tests/Libraries/Game/GameModelTestSupport.h"

namespace Game
{
namespace
{
using ProgressModel = GameModelTest;
namespace L = GameLiterals;

TEST_F(ProgressModel, FreshInstallWritesEveryOptionKey)
{
    int musicCalls = 0;
    // Hooked up before the first read, because reading an absent option stores its default and
    // that write already notifies.
    OptionFlags::musicOptionChanged() = [&](bool) { ++musicCalls; };
    const bool defaults[] = {true, true, true, true, false, true};
    for (int32_t i = 0; i < int32_t(GameOption::Count); ++i)
        EXPECT_EQ(OptionFlags::Get(GameOption(i)), defaults[i]) << i;
    for (const char* key : {L::kVibrationKey, L::kSoundKey, L::kMusicKey, L::kGhostKey, L::kClassicCameraKey, L::kCameraFramingKey})
        EXPECT_TRUE(prefs.HasKey(key)) << key;
    // The loop above read Music once while its key was absent, which gives this one call.
    EXPECT_EQ(musicCalls, 1);
    // The sound option leaves the playlist alone; the music option switches it.
    OptionFlags::Set(GameOption::Sound, false);
    EXPECT_EQ(musicCalls, 1);
    OptionFlags::Set(GameOption::Music, false);
    EXPECT_EQ(musicCalls, 2);
    OptionFlags::Set(GameOption::ClassicCamera, true);
    // The classic camera drives the framing key: on writes 0, off writes 1. Line by line below,
    // the reverse does not hold, as turning framing off leaves the classic camera off.
    EXPECT_EQ(prefs.GetInt(L::kCameraFramingKey, -1), 0);
    OptionFlags::Set(GameOption::ClassicCamera, false);
    EXPECT_EQ(prefs.GetInt(L::kCameraFramingKey, -1), 1);
    OptionFlags::Set(GameOption::CameraFraming, false);
    EXPECT_FALSE(OptionFlags::Get(GameOption::ClassicCamera));
}

TEST_F(ProgressModel, ADamagedOptionReadsAsItsDefault)
{
    // An option is stored as 0 or 1, so 2 counts as damage: the read gives the default and logs a
    // warning.
    prefs.SetInt(L::kVibrationKey, 2);
    EXPECT_TRUE(OptionFlags::Get(GameOption::Vibration));
    EXPECT_EQ(log.warnings.size(), 1u);
    prefs.SetString(L::kGhostKey, "x"); // another type: damaged too
    EXPECT_TRUE(OptionFlags::Get(GameOption::Ghost));
    EXPECT_EQ(log.warnings.size(), 2u);
    // This option's default is false, so the case shows that damage falls back to the option's own
    // default and not simply to true.
    prefs.SetInt(L::kClassicCameraKey, -7);
    EXPECT_FALSE(OptionFlags::Get(GameOption::ClassicCamera));
    // The counter hands out its value first and then steps, starting from 0.
    EXPECT_EQ(OptionFlags::NextNumber(), 0);
    EXPECT_EQ(OptionFlags::NextNumber(), 1);
    EXPECT_EQ(OptionFlags::WorldPoints(), 1); // no course started: world 0, factor 1
}

TEST_F(ProgressModel, PlayerTypes)
{
    EXPECT_EQ(PlayerType::Current()->id, 1);
    EXPECT_EQ(prefs.GetInt(L::kPlayerTypeKey, -1), 1);
    // Ids run from 1 to 6. Values outside that range read as type 1, yet the stored number is left
    // as it was; only an absent key gets the default written, as above.
    for (int32_t stored : {0, 7, -1})
    {
        prefs.SetInt(L::kPlayerTypeKey, stored);
        EXPECT_EQ(PlayerType::Current()->id, 1) << stored;
        EXPECT_EQ(prefs.GetInt(L::kPlayerTypeKey, 99), stored);
    }
    EXPECT_EQ(PlayerType::ByIndex(6), nullptr);
    EXPECT_EQ(PlayerType::ByIndex(-1), nullptr);
    // Indices start at 0 and ids at 1, so index 5 is id 6 and index 6 is already past the end.
    EXPECT_EQ(PlayerType::ByIndex(5)->id, 6);
    EXPECT_TRUE(PlayerType::SameType(PlayerType::OfId(4).get(), PlayerType::OfId(4).get()));
    EXPECT_FALSE(PlayerType::SameType(PlayerType::OfId(1).get(), PlayerType::OfId(3).get()));
    EXPECT_FALSE(PlayerType::OfId(1)->requiredWorld.has_value());
    EXPECT_EQ(*PlayerType::OfId(6)->requiredWorld, 8);
    EXPECT_EQ(PlayerType::OfId(2)->Summary().substr(0, 18), "Push 1.1, turn 1.7");
    // Select changes the session's default theme but not the stored type: the key still holds -1
    // from the loop's last pass, which reads as type 1.
    PlayerType::Select(*PlayerType::OfId(5));
    EXPECT_EQ(SessionDefaults::DefaultTheme()->name, WorldTheme::Preset(1)->name);
    EXPECT_EQ(PlayerType::Current()->id, 1);
}

TEST_F(ProgressModel, UpgradesAreClamped)
{
    EXPECT_FLOAT_EQ(UpgradeStore::SpeedFactor(), 1.2f);
    EXPECT_FLOAT_EQ(UpgradeStore::HitFactor(), 14.0f / 15.0f);
    struct Case
    {
        // Levels are kept within 0 to 10, and NaN, which compares false with both bounds, must end
        // up as 0.
        float set, stored;
    } cases[] = {{12, 10}, {-3, 0}, {0, 0}, {5.5f, 5.5f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
    {
        UpgradeStore::SetLevel(2, c.set);
        EXPECT_EQ(UpgradeStore::GetLevel(2), c.stored) << c.set;
    }
    UpgradeStore::SetLevel(0, 9.9f);
    // 9.9 + 0.3 would be 10.2, so adding clamps just as setting does.
    UpgradeStore::AddToLevel(0, 0.3f);
    EXPECT_EQ(UpgradeStore::GetLevel(0), 10.0f);
    // Upgrades have indices 0 to 4. The key count is taken before index 5 is read and raised, so
    // neither call may create a key.
    const size_t keys = prefs.values.size();
    EXPECT_EQ(UpgradeStore::GetLevel(5), 0.0f);
    UpgradeStore::AddToLevel(5, 1);
    EXPECT_EQ(prefs.values.size(), keys);
    // The out-of-range rewards 7 and -1 have the same effect as reward 2: upgrade 3 gains 0.3.
    for (int32_t index : {7, -1, 2})
    {
        const float before = UpgradeStore::GetLevel(3);
        RewardTable::Grant(index);
        EXPECT_FLOAT_EQ(UpgradeStore::GetLevel(3), before + 0.3f) << index;
    }
    EXPECT_NE(UpgradeStore::Describe().find("Speed 1.9"), std::string::npos);
    // An entry's action runs only when asked.
    TextAction entry = RewardTable::EntryFor(3);
    const float turn = UpgradeStore::GetLevel(0);
    EXPECT_EQ(entry.text, RewardTable::TextOfReward(3));
    EXPECT_EQ(UpgradeStore::GetLevel(0), turn);
    // Upgrade 0 stood at its cap of 10, where a gain of 0.3 would not show, so it is lowered
    // before the action runs.
    UpgradeStore::SetLevel(0, 1.0f);
    entry.action();
    EXPECT_FLOAT_EQ(UpgradeStore::GetLevel(0), 1.3f);
    EXPECT_EQ(UpgradeIndices::All(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(ProgressModel, ExperienceCarriesOver)
{
    struct Case
    {
        // A level-up needs more than the threshold: 8000 stays at level 1, while 8001 pays 8000
        // and keeps 1. 30000 pays 27000 for three level-ups and keeps 3000. A negative amount adds
        // nothing, and -1 in the last row means that just the bounds are checked.
        int32_t add, level, experience;
    } cases[] = {{8000, 1, 8000}, {8001, 2, 1}, {30000, 4, 3000}, {-5, 1, 0}, {std::numeric_limits<int32_t>::max(), -1, -1}};
    for (const Case& c : cases)
    {
        // Without stored keys each case starts again at level 1 with no experience.
        prefs.values.clear();
        EXPECT_EQ(ExperienceStore::ExperienceNeeded(), 8000);
        ExperienceStore::AddExperience(c.add);
        if (c.level < 0)
        {
            // A huge amount pays many level-ups and never wraps negative.
            EXPECT_GT(ExperienceStore::GetLevel(), 1);
            EXPECT_GE(ExperienceStore::GetExperience(), 0);
            continue;
        }
        EXPECT_EQ(ExperienceStore::GetLevel(), c.level) << c.add;
        EXPECT_EQ(ExperienceStore::GetExperience(), c.experience) << c.add;
    }
    prefs.values.clear();
    ExperienceStore::SetLevel(5);
    // SetLevel raises the level but does not lower it, so 5 stays.
    ExperienceStore::SetLevel(3);
    EXPECT_EQ(ExperienceStore::GetLevel(), 5);
    // Ten below the maximum, so adding 100 would overflow a plain 32-bit sum.
    prefs.SetInt(L::kExperienceKey, std::numeric_limits<int32_t>::max() - 10);
    ExperienceStore::AddExperience(100); // saturates, then levels up
    EXPECT_GE(ExperienceStore::GetExperience(), 0);
}

TEST_F(ProgressModel, AStoredLevelBelowOneIsReadAsLevelOne)
{
    for (const int32_t stored : {0, -1000000, std::numeric_limits<int32_t>::min()})
    {
        prefs.values.clear();
        log.warnings.clear();
        prefs.SetInt(L::kPlayerLevelKey, stored);
        ExperienceStore::AddExperience(100);
        EXPECT_EQ(ExperienceStore::GetLevel(), 1) << stored;
        EXPECT_EQ(ExperienceStore::GetExperience(), 100) << stored;
        EXPECT_EQ(ExperienceStore::ExperienceNeeded(), 8000) << stored;
        // Several of the calls above depend on the level, yet the damage is reported once and not
        // at each use.
        EXPECT_EQ(log.warnings.size(), 1u) << stored;
    }
}

TEST_F(ProgressModel, BestScoreAndIntPref)
{
    EXPECT_EQ(BestScoreStore::GetBest(), 0);
    // Unlike an option, a best score that is read while absent is not written.
    EXPECT_FALSE(prefs.HasKey(L::kBestScoreKey));
    BestScoreStore::SetBestIfHigher(40);
    BestScoreStore::SetBestIfHigher(10);
    EXPECT_EQ(BestScoreStore::GetBest(), 40);
    EXPECT_EQ(BestScoreStore::GetSavedText(), L::kOverlayOpacityNames[2]);
    BestScoreStore::SetSavedText("Faint");
    EXPECT_EQ(BestScoreStore::GetSavedText(), "Faint");
    IntPref rounds(L::kRoundsPlayedKey, 0);
    // Constructing an IntPref touches nothing; its first Get stores the default.
    EXPECT_FALSE(prefs.HasKey(L::kRoundsPlayedKey));
    EXPECT_EQ(rounds.Get(), 0);
    EXPECT_TRUE(prefs.HasKey(L::kRoundsPlayedKey));
    rounds.Set(rounds.Get() + 1);
    // A second object on the same key sees the new value, so the number lives in the preferences
    // and not in the object.
    EXPECT_EQ(IntPref(L::kRoundsPlayedKey, 0).Get(), 1);
    EXPECT_EQ(IntPref().Key(), L::kIntPrefDefaultKey);
}

TEST(GameClock, TimeTexts)
{
    struct Case
    {
        // Hundredths are cut, not rounded: 59.999 stays 59.99 and does not turn into a minute.
        // Minutes appear from 60 on, large values stop at 99:59.99, negative ones show 0.00 and
        // NaN shows dashes.
        float seconds;
        const char* text;
    } cases[] = {
        {59.999f, "59.99"}, {60.0f, "1:00.00"}, {61.5f, "1:01.50"}, {0.0f, "0.00"}, {12.05f, "12.05"},
        {1e10f, "99:59.99"}, {-3.0f, "0.00"}, {std::numeric_limits<float>::infinity(), "99:59.99"},
        {std::numeric_limits<float>::quiet_NaN(), "--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameClock::TimeToText(c.seconds), c.text) << c.seconds;
}

TEST(GameClock, TimeBonus)
{
    struct Case
    {
        // With factor 2 the gains fit 75 points for each whole second below 30: 12.2 leaves 17, so
        // 1275, and NaN counts as 0 seconds, so 30 * 75 = 2250. A finished round earns 0, and a
        // huge time stops at the lowest int instead of overflowing.
        float shown;
        int32_t factor;
        bool finished;
        int32_t bonus;
    } cases[] = {{12.2f, 2, false, 1275}, {31.0f, 2, false, 0}, {40.0f, 2, false, -300}, {30.0f, 2, false, 0},
                 {12.2f, 2, true, 0},     {1e30f, 100, false, std::numeric_limits<int32_t>::min()}, {std::nanf(""), 2, false, 2250}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeBonusRule::TimeBonus(c.shown, c.factor, c.finished), c.bonus) << c.shown;
}

TEST(GameClock, WeekNumbers)
{
    // The count starts at 0 in 2016 and steps on day 7, as dividing the day by 7 would give. It
    // runs on over the new year, so 2017 begins at 52.
    EXPECT_EQ(WeeklyLevelSource::WeekNumberOf(2016, 1), 0);
    EXPECT_EQ(WeeklyLevelSource::WeekNumberOf(2016, 7), 1);
    EXPECT_EQ(WeeklyLevelSource::WeekNumberOf(2017, 1), 52);
    LocalDate today = LocalDate::Now();
    EXPECT_GE(today.dayOfYear, 1);
    EXPECT_LE(today.dayOfYear, 366);
    EXPECT_EQ(WeeklyLevelSource::WeekNumber(), WeeklyLevelSource::WeekNumberOf(today.year, today.dayOfYear));
}
} // namespace
} // namespace Game
