/*
 * Checks the rules that tie stored progress, the level catalog, the running session and the seeded
 * random numbers together. Most cases plant values in the fixture's preference store, start a
 * level through SceneLoader, and then read the session, the store or the recorded scene requests
 * and warnings. Starting a level also sets the seed in SeededRandom, so session and generator have
 * to be looked at as one. The current level, the session flags and the generator are static, which
 * makes the order of calls inside a case matter. The last two cases run without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Tests/Libraries/Game/GameModelTestSupport.h"

namespace Game
{
namespace
{
using SessionModel = GameModelTest;

TEST_F(SessionModel, GradesFollowTheWorldThresholds)
{
    struct Case
    {
        // Grades count down: 0 is three stars and 3 is none. A threshold belongs to the better
        // grade, so in world 4 a total of 450 gives 2 and 449 gives 3. World 3 still gives 0 at
        // -500 but 3 at -10001.
        int32_t world, bestScore, grade;
    } cases[] = {
        {3, -500, 0}, {3, -10001, 3}, {3, 0, 0}, {4, 450, 2}, {4, 449, 3}, {4, 1750, 0}, {4, 1450, 1},
        {6, 9750, 0}, {6, 9749, 1}, {6, 8450, 1}, {6, 6250, 2}, {9, 87500, 0}, {9, 87499, 1}, {10, 3150, 2},
    };
    for (const Case& c : cases)
    {
        auto level = WorldCatalog::ByNumber(c.world)->GetLevel(2);
        // A fresh level already reads a best score of 0, so only a positive score needs storing.
        if (c.bestScore > 0)
            level->RaiseBestScore(c.bestScore);
        EXPECT_EQ(LevelRecord::GradeOfScore(c.world, c.bestScore), c.grade) << c.world << " " << c.bestScore;
        // The stored best is not written for a negative score and would be graded as 0, so
        // negative rows are checked through GradeOfScore alone.
        if (c.bestScore >= 0)
        {
            EXPECT_EQ(level->GetGrade(), LevelRecord::GradeOfScore(c.world, std::max(c.bestScore, 0))) << c.world;
        }
        // The cases share level 2 of their world, and a best score only rises. Without the
        // clearing, the row with 449 would still read the 450 stored by the row before it.
        prefs.values.clear();
    }
    // GameSession::Grade takes no world; it grades by the current level's world, so a level of
    // world 3 is selected first.
    SceneLoader::currentLevel = WorldCatalog::ByNumber(3)->GetLevel(1);
    EXPECT_EQ(GameSession::Grade(-500), 0);
    EXPECT_EQ(GameSession::Grade(-10001), 3);
    EXPECT_EQ(LevelRecord::ScoreFactor(0), 1);
    EXPECT_EQ(LevelRecord::ScoreFactor(11), 1);
}

TEST_F(SessionModel, TheResultsTellWhatTheNextStarNeeds)
{
    // Meadow's clean first run: 336 of the 450 a star needs.
    EXPECT_EQ(LevelRecord::StarNeedText(4, 336, true), "Total 336: 114 more points earn a star and open the next level; pickups add points");
    // The gap is counted from the real total, below zero as well: 450 + 150 = 600. With the last
    // argument false, the words about opening the next level are left out.
    EXPECT_EQ(LevelRecord::StarNeedText(4, -150, false), "Total -150: 600 more points earn a star; pickups add points");
    // A total of exactly 450 already has its star, so the text goes on to the next goal: 1450 -
    // 450 = 1000.
    EXPECT_EQ(LevelRecord::StarNeedText(4, 450, false), "Total 450: 1000 more points earn a second star; pickups add points");
    // A gap of one has its own wording, "1 more point earns" in place of "points earn".
    EXPECT_EQ(LevelRecord::StarNeedText(4, 1749, false), "Total 1749: 1 more point earns the third star; pickups add points");
    EXPECT_EQ(LevelRecord::StarNeedText(4, 1750, false), "");
    EXPECT_EQ(LevelRecord::StarNeedText(3, -500, true), ""); // the lessons give three stars to any total
}

TEST_F(SessionModel, TheResultsShowWhatEachStarAsks)
{
    EXPECT_EQ(LevelRecord::StarScoresText(4), "1 star 450 \u00b7 2 stars 1450 \u00b7 3 stars 1750");
    // These are the totals at which world 6 changes grade in the cases above, 6250 to grade 2,
    // 8450 to 1 and 9750 to 0, so the text and the grading must change together.
    EXPECT_EQ(LevelRecord::StarScoresText(6), "1 star 6250 \u00b7 2 stars 8450 \u00b7 3 stars 9750");
    EXPECT_EQ(LevelRecord::StarScoresText(3), "Every finished lesson earns three stars");
}

TEST_F(SessionModel, StoredGradeCanOnlyImprove)
{
    auto level = WorldCatalog::ByNumber(5)->GetLevel(1);
    // The stored number counts stars while GetGrade counts down, so 3 in the store reads as grade
    // 0. The better of the stored grade and the score's grade is returned.
    prefs.SetInt(level->LevelKey() + GameLiterals::kGradeSuffix, 3);
    EXPECT_EQ(level->GetGrade(), 0); // three stars stored, best score 0
    prefs.SetInt(level->LevelKey() + GameLiterals::kGradeSuffix, 7);
    EXPECT_EQ(level->GetGrade(), 3); // no star: the score grade stands
    // With the 7 still counting for nothing, the score alone lifts the grade: 2100 in world 5
    // gives 2.
    level->RaiseBestScore(2100);
    EXPECT_EQ(level->GetGrade(), 2);
}

TEST_F(SessionModel, NextLevelOrder)
{
    struct Case
    {
        // Level 9 leads to level 1 of another world, and not in number order: 6 goes to 2, 2 to 7,
        // 1 and 10 to 3. World 9 is the exception and goes on to its own level 10.
        int32_t world, level, currentWorld, nextWorld, nextLevel;
    } cases[] = {
        {4, 9, 4, 5, 1}, {6, 9, 6, 2, 1}, {1, 9, 1, 3, 1}, {9, 9, 9, 9, 10}, {5, 3, 7, 7, 4}, {2, 9, 2, 7, 1}, {10, 9, 10, 3, 1}, {3, 9, 3, 4, 1},
    };
    for (const Case& c : cases)
    {
        auto current = WorldCatalog::ByNumber(c.currentWorld);
        // The selected world decides, not the level's own: level 3 of world 5 with world 7
        // selected leads to level 4 of world 7.
        auto next = WorldCatalog::NextLevel(*WorldCatalog::ByNumber(c.world)->GetLevel(c.level), current.get());
        EXPECT_EQ(next->world, c.nextWorld) << c.world << " " << c.level;
        EXPECT_EQ(next->levelNumber, c.nextLevel) << c.world << " " << c.level;
    }
    auto ten = WorldCatalog::ByNumber(4)->GetLevel(10);
    // The seed is 256 times the level number, 10 * 256 = 2560; the seeds 512, 768 and 1024 further
    // down follow the same rule.
    EXPECT_EQ(ten->seed, 2560);
    EXPECT_EQ(ten->pieceCount, 30);
    EXPECT_THROW(WorldCatalog::ByNumber(4)->GetLevel(0), GameError);
    EXPECT_THROW(WorldCatalog::NextLevel(*WorldCatalog::ByNumber(4)->GetLevel(3), nullptr), GameError); // no world selected
}

TEST_F(SessionModel, WorldCompletion)
{
    // World 3 is complete before anything is played, since a best score of 0 already earns three
    // stars there.
    EXPECT_TRUE(WorldCatalog::IsComplete(3));
    EXPECT_FALSE(WorldCatalog::IsComplete(4));
    auto four = WorldCatalog::ByNumber(4);
    // 1750 is world 4's three-star total. The scores are raised through these records while
    // IsComplete gets only the world number, so it has to find them in the store.
    for (auto& level : four->levels)
        level->RaiseBestScore(1750);
    EXPECT_TRUE(WorldCatalog::IsComplete(4));
    EXPECT_TRUE(WorldCatalog::HasCompletionReward(3));
    EXPECT_FALSE(WorldCatalog::HasCompletionReward(9));
}

TEST_F(SessionModel, SavedWorldCodes)
{
    // Reading from an empty store answers world 3 and also writes its code 0. The default of -5 in
    // the next check would show up if the key had not been made.
    EXPECT_EQ(SceneLoader::GetSavedWorld(), 3);
    EXPECT_EQ(prefs.GetInt(GameLiterals::kSavedWorldKey, -5), 0);
    struct Case
    {
        // The store holds a code and not the world number: world 10 is kept as 101 and world 1 as
        // 35. World 0 is written as -1 and reads back as world 3.
        int32_t world, code, readBack;
    } cases[] = {{10, 101, 10}, {3, 0, 3}, {1, 35, 1}, {2, 36, 2}, {9, 60, 9}, {0, -1, 3}};
    for (const Case& c : cases)
    {
        SceneLoader::SaveWorld(c.world);
        EXPECT_EQ(prefs.GetInt(GameLiterals::kSavedWorldKey, -5), c.code) << c.world;
        EXPECT_EQ(SceneLoader::GetSavedWorld(), c.readBack) << c.world;
    }
    log.warnings.clear();
    // 37 belongs to no world, so the read falls back to world 3 with one warning. The warnings are
    // cleared first so that only this read is counted.
    prefs.SetInt(GameLiterals::kSavedWorldKey, 37);
    EXPECT_EQ(SceneLoader::GetSavedWorld(), 3);
    EXPECT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(prefs.GetInt(GameLiterals::kSavedWorldKey, -5), 37); // left as stored
    // World order is not number order: the answer is true for 6 and 1 as well as for 2 and 7.
    // Turning a pair round turns the answer, as 0 and 3 show.
    EXPECT_TRUE(WorldOrderCode::IsLaterWorld(6, 1));
    EXPECT_TRUE(WorldOrderCode::IsLaterWorld(2, 7));
    EXPECT_TRUE(WorldOrderCode::IsLaterWorld(0, 3));
    EXPECT_FALSE(WorldOrderCode::IsLaterWorld(3, 0));
}

TEST_F(SessionModel, SpawnTables)
{
    // The second argument changes the table: with 1, world 7 ends in (7, 2, 0.3) and lacks the row
    // (7, 4, 0.5); with 2, that row comes first and a kind 0 row closes the list.
    auto seven = WorldSpawnTables::ForWorld(7, 1);
    EXPECT_EQ(seven->entries.back(), SpawnEntry(7, 2, 0.3f));
    for (const SpawnEntry& row : seven->entries)
        EXPECT_FALSE(row == SpawnEntry(7, 4, 0.5f));
    EXPECT_EQ(WorldSpawnTables::ForWorld(7, 2)->entries.front(), SpawnEntry(7, 4, 0.5f));
    for (int32_t world : {6, 7})
        EXPECT_EQ(WorldSpawnTables::ForWorld(world, 2)->entries.back(), SpawnEntry(0, 2, 0.1f)) << world;
    EXPECT_EQ(WorldSpawnTables::ForWorld(4, 1)->entries.size(), 7u); // has its own kind 0: nothing added
    for (int32_t world : {0, 11})
    {
        // Cleared on each pass, because each unknown world has to give exactly one warning of its
        // own.
        log.warnings.clear();
        auto fallback = WorldSpawnTables::ForWorld(world, 1);
        EXPECT_EQ(fallback->entries, WorldSpawnTables::ForWorld(4, 1)->entries);
        EXPECT_EQ(log.warnings.size(), 1u);
    }
    auto one = WorldSpawnTables::ForWorld(1, 1);
    EXPECT_EQ(*one->FindByKind(12), SpawnEntry(12, 1, 0.02f));
    const size_t rows = one->entries.size();
    // Kind 12 has two rows here. The first is taken out and the new one goes in behind the other,
    // so the row count stays the same and FindByKind, which returns the first match, still answers
    // with an old row.
    one->AddOrReplace(SpawnEntry(12, 3, 0.5f));
    EXPECT_EQ(one->entries.size(), rows);
    EXPECT_EQ(*one->FindByKind(12), SpawnEntry(12, 1, 0.02f)); // the second kind-12 row is now first
    // Each call gives a new table, so the change made to this one cannot reach another caller's.
    EXPECT_NE(WorldSpawnTables::ForWorld(1, 1), WorldSpawnTables::ForWorld(1, 1));
    std::vector<int32_t> order = ElementKindTable::SpawnOrder();
    std::vector<int32_t> sorted = order;
    // Sorted, the spawn order must read 0, 1, 2 and so on, so no kind is missing. A kind listed
    // twice would push a later one off its index.
    std::sort(sorted.begin(), sorted.end());
    for (int32_t kind = 0; kind < kElementKindCount; ++kind)
        EXPECT_EQ(sorted[size_t(kind)], kind);
    // Kind 4 has no collectible name and raises instead of giving an empty text; kind 6 has one.
    EXPECT_THROW(ElementKindTable::CollectibleName(4), GameError);
    EXPECT_FALSE(ElementKindTable::CollectibleName(6).empty());
}

TEST_F(SessionModel, ThemesAndOrientation)
{
    EXPECT_EQ(WorldTheme::ForWorld(10)->name, WorldTheme::Preset(3)->name);
    EXPECT_EQ(WorldTheme::ForWorld(3)->name, WorldTheme::Preset(3)->name);
    EXPECT_EQ(WorldTheme::ForWorld(5)->color.a, 0.0f);
    // An unknown world raises here, while the spawn tables fall back to world 4 for the same
    // number.
    EXPECT_THROW(WorldTheme::ForWorld(0), GameError);
    struct Case
    {
        int32_t world, level;
        // World and level decide the angle together: level 6 is turned to 225 in world 5 but stays
        // at -90 in world 4, and world 5's level 10 is at -90 as well.
        float angle;
    } cases[] = {{5, 6, 225}, {4, 6, -90}, {5, 10, -90}, {1, 0, -90}, {2, 5, -45}, {2, 9, 90}, {3, 8, -90}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelOrientation::AngleFor(c.world, c.level).z, c.angle) << c.world << " " << c.level;
    EXPECT_EQ(LevelOrientation::levelRotation.z, -90.0f);
}

TEST_F(SessionModel, StartingAndChoosingLevels)
{
    SceneLoader::SaveWorld(1);
    SceneLoader::StartLevel(WorldCatalog::ByNumber(1)->GetLevel(2), kModeChoose);
    // Choose is only a request: the session turns it into crafted for world 1 and into the plain
    // level mode for world 2, whereas daily is kept as asked.
    EXPECT_EQ(GameSession::Instance().mode, kModeCrafted);
    EXPECT_EQ(SeededRandom::seed, 512);
    EXPECT_EQ(GameSession::Instance().world, 1);
    SceneLoader::SaveWorld(2);
    SceneLoader::StartLevel(WorldCatalog::ByNumber(2)->GetLevel(2), kModeChoose);
    EXPECT_EQ(GameSession::Instance().mode, kModeLevel);
    SceneLoader::StartLevel(WorldCatalog::ByNumber(2)->GetLevel(2), kModeDaily);
    EXPECT_EQ(GameSession::Instance().mode, kModeDaily);
    // Unlocking the next level only in level and crafted modes.
    SceneLoader::UnlockNextLevel();
    EXPECT_FALSE(WorldCatalog::ByNumber(2)->GetLevel(3)->IsUnlocked());
    SceneLoader::StartLevel(WorldCatalog::ByNumber(2)->GetLevel(2), kModeLevel);
    SceneLoader::UnlockNextLevel();
    EXPECT_TRUE(WorldCatalog::ByNumber(2)->GetLevel(3)->IsUnlocked());
    // Next level: saved, selected and started in its own world.
    auto next = SceneLoader::PlayNextLevel();
    // From level 2 of world 2 play moves to level 3, so the seed becomes 3 * 256 = 768.
    EXPECT_EQ(next->levelNumber, 3);
    EXPECT_EQ(SceneLoader::GetSavedWorld(), 2);
    EXPECT_EQ(SeededRandom::seed, 768);
    EXPECT_EQ(GameSession::NextWorld(8), 9);
    EXPECT_EQ(GameSession::NextWorld(0), 9);
    EXPECT_EQ(GameSession::NextWorld(4), 5);
}

// The menu makes the session before any level can be chosen: only asking
// for the level without one warns.
TEST_F(SessionModel, AFreshSessionWarnsOnlyWhenItsLevelIsAskedForBeforeOneIsChosen)
{
    // The current level is static, so it is emptied to make sure that none is chosen when the
    // session is asked for.
    SceneLoader::currentLevel.reset();
    GameSession::Instance();
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_EQ(GameSession::CurrentLevel()->world, 4);
    EXPECT_EQ(log.warnings, (std::vector<std::string>{"No level was chosen; playing world 4 level 1"}));
}

TEST_F(SessionModel, AFailedStartChangesNothing)
{
    GameSession& session = GameSession::Instance();
    session.StartLevelInWorld(4, 1);
    // Both flags are raised first, because a start that got partway before failing would show by
    // having lowered them.
    GameSession::newBest = GameSession::roundOver = true;
    auto tableBefore = session.spawnTable;
    // The missing spawn table must be noticed before the first write: world 2 and seed 99 differ
    // from the running world and seed, so a partial start would be seen in either.
    EXPECT_THROW(session.StartLevel(2, nullptr, kModeLevel, 5, 99, Euler{}), GameError);
    EXPECT_EQ(session.spawnTable, tableBefore);
    EXPECT_EQ(session.world, 4);
    EXPECT_NE(SeededRandom::seed, 99);
    EXPECT_TRUE(GameSession::newBest);
    // A start that succeeds does what the failed one must not: it lowers both flags and sets the
    // seed.
    session.StartDailyCourse(65);
    EXPECT_FALSE(GameSession::newBest || GameSession::roundOver);
    EXPECT_EQ(SeededRandom::seed, 65);
    // A daily course's ghost key is made of the prefix, the seed, "Daily" and the spawn table's
    // name, so a ghost is tied to both seed and table.
    EXPECT_EQ(*session.CourseKey(), std::string(GameLiterals::kGhostKeyPrefix) + "65.Daily." + session.spawnTable->tableName);
}

TEST_F(SessionModel, RecordFinishKeepsTheBetterTime)
{
    SceneLoader::currentLevel = WorldCatalog::ByNumber(4)->GetLevel(1);
    auto level = SceneLoader::currentLevel;
    level->SetBoard1Time(20.0f);
    // 25 s is slower than board 1's 20 s. Board 2 has no time, and an empty board counts as
    // beaten.
    GameSession::RecordFinish(std::string("ABC"), 25.0f);
    EXPECT_FALSE(GameSession::beatBoard1);
    EXPECT_TRUE(GameSession::beatBoard2);
    EXPECT_TRUE(GameSession::newBest);
    EXPECT_EQ(*level->GetLocalBestTime(), 25.0f);
    EXPECT_EQ(*level->GetLocalBestName(), "ABC");
    // Lowered by hand, so that the next check tells whether the equal time raised it again.
    GameSession::newBest = false;
    GameSession::RecordFinish(std::nullopt, 25.0f); // equal: not a new best
    EXPECT_FALSE(GameSession::newBest);
    // 19 s is under both the board's 20 s and the stored 25 s. Without a given name, the best is
    // booked under "AAA".
    GameSession::RecordFinish(std::nullopt, 19.0f);
    EXPECT_TRUE(GameSession::beatBoard1);
    EXPECT_EQ(*level->GetLocalBestTime(), 19.0f);
    EXPECT_EQ(*level->GetLocalBestName(), "AAA");
    level->SetBoard1Time(std::nullopt);
    EXPECT_FALSE(level->GetBoard1Time().has_value());
    level->SetBoard2Name(std::nullopt);
    EXPECT_FALSE(level->GetBoard2Name().has_value());
}

TEST_F(SessionModel, AFreshLevelCreatesItsCounters)
{
    auto level = WorldCatalog::ByNumber(4)->GetLevel(1);
    EXPECT_EQ(level->GetPlayCount(), 0);
    EXPECT_EQ(level->GetBestScore(), 0);
    EXPECT_FALSE(level->GetLocalBestTime().has_value());
    EXPECT_FALSE(level->IsUnlocked());
    // The reads above wrote these keys: asking for a counter that is not there stores it, so a
    // getter here is not free of side effects.
    EXPECT_TRUE(prefs.HasKey(level->PlayCountKey()));
    EXPECT_TRUE(prefs.HasKey(level->LevelKey() + GameLiterals::kBestScoreSuffix));
    level->RaiseBestScore(100);
    level->RaiseBestScore(50);
    EXPECT_EQ(level->GetBestScore(), 100);
    // A value stored with another type reads as the default.
    prefs.SetString(level->LevelKey() + GameLiterals::kUnlockedSuffix, "1");
    EXPECT_FALSE(level->IsUnlocked());
    EXPECT_EQ(level->GetTitle(), "Meadow - Level 1");
    // GetLevel hands out level 10 of world 3 without complaint; only asking for its title raises.
    EXPECT_THROW(WorldCatalog::ByNumber(3)->GetLevel(10)->GetTitle(), GameError);
    EXPECT_TRUE(WorldCatalog::ByNumber(3)->GetLevel(8)->HasCourse());
    EXPECT_FALSE(WorldCatalog::ByNumber(3)->GetLevel(9)->HasCourse());
}

TEST_F(SessionModel, SeededRandomReplays)
{
    auto draw = [] {
        std::vector<bool> answers;
        for (int i = 0; i < 20; ++i)
            answers.push_back(SeededRandom::SeededChance(0.5f));
        return answers;
    };
    SeededRandom::SetSeed(256);
    SeededRandom::Reset();
    std::vector<bool> first = draw();
    // Reset goes back to the seed's starting state, so the same twenty draws come again in the
    // same order.
    SeededRandom::Reset();
    EXPECT_EQ(draw(), first);
    // A failing chance still moves the state; unseeded draws never do.
    SeededRandom::Reset();
    const int32_t before = SeededRandom::state;
    SeededRandom::SeededChance(0.0f);
    EXPECT_NE(SeededRandom::state, before);
    const int32_t after = SeededRandom::state;
    SeededRandom::Chance(false, 0.5f);
    SeededRandom::Range(true, 0, 1);
    EXPECT_EQ(SeededRandom::state, after);
    // A chance outside 0 to 1 raises before any draw is made; the state check below holds the
    // failed calls to that.
    EXPECT_THROW(SeededRandom::Chance(true, 1.5f), GameError);
    EXPECT_THROW(SeededRandom::Chance(false, -0.1f), GameError);
    EXPECT_EQ(SeededRandom::state, after);
    EXPECT_THROW(SeededRandom::Range(false, 0, 1), GameError);
    EXPECT_TRUE(SeededRandom::Chance(true, 1.0f));
    // The time chance seeds the engine generator from the game time in
    // hundredths, rounded up, and a time beyond the int range stops at its end.
    random.seeds.clear();
    // Read again after the draws above, so that the comparison at the end covers the time and
    // plain draws alone.
    const int32_t state = SeededRandom::state;
    SeededRandom::TimeChance(0.5f, 1.234f);
    SeededRandom::TimeChance(0.5f, 1e30f);
    SeededRandom::TimeChance(0.5f, std::nanf(""));
    SeededRandom::PlainChance(0.5f);
    // 1.234 s is 123.4 hundredths and rounds up to 124; 1e30 stops at the largest int and a NaN
    // counts as 0. There are three seeds for four calls because PlainChance does not reseed.
    EXPECT_EQ(random.seeds, (std::vector<int32_t>{124, std::numeric_limits<int32_t>::max(), 0}));
    EXPECT_EQ(SeededRandom::state, state);
}

TEST_F(SessionModel, ReloadingThePlaySceneRewindsTheSeededState)
{
    SceneLoader::SaveWorld(5);
    SceneLoader::StartLevel(WorldCatalog::ByNumber(5)->GetLevel(4), kModeLevel);
    // Moves the state away from the seed; without a draw the rewind could not be told from doing
    // nothing.
    SeededRandom::SeededChance(0.5f);
    GameSession::roundOver = true;
    SceneLoader::ReloadPlayScene();
    // The order is the point: time stops before the scenes are swapped and runs again only when
    // the play scene has been requested.
    const std::vector<std::string> reload = {"time 0", std::string("load ") + GameLiterals::kIntermediateScene, "unload",
                                             std::string("load ") + GameLiterals::kPlayScene, "time 1"};
    EXPECT_EQ(scenes.requests, reload);
    // Level 4's seed, 4 * 256 = 1024, is the state itself after a rewind.
    EXPECT_EQ(SeededRandom::state, 1024);
    EXPECT_FALSE(GameSession::roundOver);
    // Worlds other than 3 open the entry scene and leave time alone; world 3
    // levels play at once.
    scenes.requests.clear();
    SceneLoader::LoadEntryScene();
    EXPECT_EQ(scenes.requests, std::vector<std::string>{std::string("load ") + GameLiterals::kEntryScene});
    scenes.requests.clear();
    SceneLoader::StartLevel(WorldCatalog::ByNumber(3)->GetLevel(9), kModeChoose);
    SceneLoader::LoadEntryScene();
    EXPECT_EQ(scenes.requests, reload);
    // The next level is started and its entry scene requested.
    scenes.requests.clear();
    SceneLoader::PlayNextLevel();
    EXPECT_EQ(scenes.requests, std::vector<std::string>{std::string("load ") + GameLiterals::kEntryScene}); // 3-9 leads to 4-1
    EXPECT_EQ(SceneLoader::currentLevel->world, 4);
    EXPECT_EQ(GameSession::Instance().world, 4);
}

TEST_F(SessionModel, WeeklyLevelAndWorldNine)
{
    auto week = WeeklyLevelSource::WeeklyLevelOfWeek(570);
    EXPECT_EQ(week->levelNumber, 570);
    // The week number serves as level number and seed alike, without the factor of 256 that
    // catalog levels have.
    EXPECT_EQ(week->seed, 570);
    EXPECT_EQ(week->pieceCount, 26);
    EXPECT_EQ(week->world, 10);
    EXPECT_EQ(week->spawnTable->tableName, GameLiterals::kSpawnTableNames[10]);
    EXPECT_EQ(week->theme->name, WorldTheme::WeeklyPreset()->name);
    // Each call makes a new record, so weekly levels must be compared by their values and not by
    // identity.
    EXPECT_NE(WeeklyLevelSource::WeeklyLevel(), WeeklyLevelSource::WeeklyLevel());
    SceneLoader::PlayWeeklyLevel();
    const int32_t thisWeek = WeeklyLevelSource::WeekNumber();
    EXPECT_EQ(prefs.GetInt(GameLiterals::kSavedWorldKey, -5), 101);
    EXPECT_EQ(GameSession::Instance().mode, kModeWeekly);
    EXPECT_EQ(GameSession::Instance().world, 10);
    EXPECT_EQ(GameSession::CurrentLevelNumber(), thisWeek);
    EXPECT_EQ(GameSession::BaseSeed(), thisWeek);
    // "time 1" ends the play scene's reload sequence, so the weekly level starts at once, while
    // world nine below stops at the entry scene.
    EXPECT_EQ(scenes.requests.back(), "time 1");
    scenes.requests.clear();
    SceneLoader::PlayWorldNine();
    EXPECT_EQ(GameSession::Instance().mode, kModeLevel);
    EXPECT_EQ(GameSession::Instance().world, 9);
    EXPECT_EQ(SceneLoader::currentWorld->number, 9);
    EXPECT_EQ(scenes.requests, std::vector<std::string>{std::string("load ") + GameLiterals::kEntryScene});
}

TEST_F(SessionModel, CurrentLevelQueriesAndUnlocks)
{
    EXPECT_FALSE(GameSession::LocalBestTime().has_value()); // world 4 level 1 stands in
    EXPECT_FALSE(GameSession::LocalBestName().has_value());
    // World and level are set by hand and must agree, since the next level is worked out from
    // both.
    SceneLoader::currentWorld = WorldCatalog::ByNumber(6);
    SceneLoader::currentLevel = SceneLoader::currentWorld->GetLevel(2);
    GameSession::SetLevelPlayerName("ZED");
    SceneLoader::currentLevel->SetLocalBestTimeIfLower(33.5f);
    EXPECT_EQ(*GameSession::LocalBestName(), "ZED");
    EXPECT_EQ(*GameSession::LocalBestTime(), 33.5f);
    EXPECT_EQ(WorldCatalog::NextOfCurrent()->levelNumber, 3);
    WorldCatalog::UnlockNext(*SceneLoader::currentLevel);
    // Looked up afresh, so the unlock must have reached the store and not just one level object.
    EXPECT_TRUE(WorldCatalog::ByNumber(6)->GetLevel(3)->IsUnlocked());
    GameSession::SetBaseSeed(77);
    EXPECT_EQ(SeededRandom::seed, 77);
    EXPECT_NE(SceneLoader::currentLevel->ToString().find(GameLiterals::kSpawnTableNames[6]), std::string::npos);
}

TEST_F(SessionModel, StoredValuesOfTheWrongTypeReadAsNothingOrTheDefault)
{
    auto level = WorldCatalog::ByNumber(4)->GetLevel(1);
    // A best time that is no float must not pass for a perfect 0 s.
    prefs.SetString(level->LevelKey() + GameLiterals::kBestTimeSuffix, "12.5");
    EXPECT_FALSE(level->GetLocalBestTime().has_value());
    // A NaN has the right type and still is no time, so checking the type alone is not enough.
    prefs.SetFloat(level->LevelKey() + GameLiterals::kBestTimeSuffix + GameLiterals::kBoard1TimeSuffix, std::nanf(""));
    EXPECT_FALSE(level->GetBoard1Time().has_value());
    prefs.SetFloat(GameLiterals::kSavedWorldKey, 4.0f);
    EXPECT_EQ(SceneLoader::GetSavedWorld(), 3);
    // Text that looks like a number is not converted: the level reads as 1, not 9.
    prefs.SetString(GameLiterals::kPlayerLevelKey, "9");
    EXPECT_EQ(ExperienceStore::GetLevel(), 1);
    prefs.SetString(std::string(GameLiterals::kUpgradeKeyPrefix) + "3", "x");
    EXPECT_FLOAT_EQ(UpgradeStore::SpeedFactor(), 1.2f);
    // The type is right but the value is huge, so here the level is held at 10 and does not fall
    // back to a default.
    prefs.SetFloat(std::string(GameLiterals::kUpgradeKeyPrefix) + "1", 1e30f);
    EXPECT_FLOAT_EQ(UpgradeStore::GetLevel(1), 10.0f);
    prefs.SetFloat(GameLiterals::kPlayerTypeKey, 3.0f);
    EXPECT_EQ(PlayerType::Current()->id, 1);
}

TEST(GameServices, AServiceNobodyInstalledRaises)
{
    // The installed services are global. The earlier set is kept and put back at the end, or the
    // tests that follow would run without any.
    GameServices previous = InstallGameServices(GameServices{});
    EXPECT_THROW(Prefs(), GameError);
    EXPECT_THROW(SceneLoader::ReloadPlayScene(), GameError);
    InstallGameServices(previous);
}

TEST(SubtractiveRandom, FirstDrawsOfKnownSeeds)
{
    // The class library's generator: seed 0 starts 1559595546, 1755192844.
    SubtractiveRandom zero(0);
    EXPECT_EQ(zero.Next(), 1559595546);
    EXPECT_EQ(zero.Next(), 1755192844);
    // The smallest int32 has no positive counterpart, so a generator that takes the seed's
    // absolute value needs its own case for it.
    SubtractiveRandom extreme(std::numeric_limits<int32_t>::min());
    for (int i = 0; i < 100; ++i)
    {
        const int32_t v = extreme.Next();
        // Draws run from 0 up to, but not including, the largest int32.
        EXPECT_GE(v, 0);
        EXPECT_LT(v, std::numeric_limits<int32_t>::max());
    }
}
} // namespace
} // namespace Game
