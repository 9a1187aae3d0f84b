/*
 * Turns the choice of a level into the state of a round, and the end of a round into records.
 * SceneLoader keeps the selected world and level; its start methods pass the matching theme, mode,
 * world and seed to the single GameSession, and the paths that load a scene do so after that state
 * is set. CurrentLevel leads back from the session to the selected record, where best times, names
 * and scores are kept. The result flags, the seed and the level rotation are statics outside the
 * session object, so StartLevel has to reset them for each course.
 */
#include "Libraries/Game/session/GameSession.h"

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/PlayerProgress.h"

namespace Game
{
namespace
{
std::unique_ptr<GameSession> g_Session;
constexpr const char* kNoLevel = "No level was chosen; playing world 4 level 1";
} // namespace

// StartLevel clears these four for a new course. RecordFinish only raises the first three and
// never lowers them, so they hold for the round until the next start.
bool GameSession::newBest = false;
bool GameSession::beatBoard1 = false;
bool GameSession::beatBoard2 = false;
bool GameSession::roundOver = false;
std::shared_ptr<WorldCatalog> SceneLoader::currentWorld;
std::shared_ptr<LevelRecord> SceneLoader::currentLevel;

GameSession& GameSession::Instance()
{
    if (!g_Session)
    {
        // CurrentLevel always yields a record, so the default course of an
        // empty selection is never needed here; nor is asking for it, which
        // would warn on every start, before any level could be chosen.
        g_Session = std::make_unique<GameSession>();
    }
    return *g_Session;
}

void GameSession::ResetForTests()
{
    // References from an earlier Instance call dangle after this; the next call makes a new
    // session. The statics below live outside that object and need their own reset.
    g_Session.reset();
    newBest = beatBoard1 = beatBoard2 = roundOver = false;
    SceneLoader::currentWorld.reset();
    SceneLoader::currentLevel.reset();
    SeededRandom::seed = SeededRandom::state = 10;
    LevelOrientation::levelRotation = Euler{0, 0, -90};
}

void GameSession::StartLevel(int32_t level, std::shared_ptr<WorldTheme> courseTheme, int32_t courseMode, int32_t courseWorld, int32_t seed, Euler startRotation)
{
    std::shared_ptr<WorldSpawnTables> table = WorldSpawnTables::ForWorld(courseWorld, level);
    // Checked before anything is assigned, so a failed start leaves the previous course, its flags
    // and its seed as they were.
    if (!table || !courseTheme)
        Raise(GameErrorKind::General, "A course needs a spawn table and a theme");
    spawnTable = std::move(table);
    theme = std::move(courseTheme);
    mode = courseMode;
    world = courseWorld;
    SeededRandom::SetSeed(seed);
    roundOver = false;
    newBest = false;
    beatBoard1 = false;
    beatBoard2 = false;
    LevelOrientation::levelRotation = startRotation;
}

void GameSession::StartLevelInWorld(int32_t courseWorld, int32_t level)
{
    // Keeps the mode the session already has and uses seed 1 every time. A caller that wants
    // another mode sets it afterwards, as PlayWorldNine does.
    StartLevel(level, WorldTheme::ForWorld(courseWorld), mode, courseWorld, 1, LevelOrientation::AngleFor(courseWorld, level));
}

void GameSession::StartDailyCourse()
{
    StartDailyCourse(LocalDate::Now().dayOfYear);
}

// The day number is the seed: each start on day 32 uses seed 32, whatever the year, always with
// world 4, level 1 and no start rotation.
void GameSession::StartDailyCourse(int32_t dayOfYear)
{
    StartLevel(1, WorldTheme::Preset(4), kModeDaily, 4, dayOfYear, Euler{0, 0, 0});
}

// Worlds 4 to 7 step up by one, so 7 gives 8; every other number, 8 and 9 included, gives 9.
int32_t GameSession::NextWorld(int32_t world)
{
    return world >= 4 && world <= 7 ? world + 1 : 9;
}

// The fallback record is not stored as the selection, so each call made while nothing is selected
// logs both lines again.
std::shared_ptr<LevelRecord> GameSession::CurrentLevel()
{
    if (SceneLoader::currentLevel)
        return SceneLoader::currentLevel;
    Log().Log(kNoLevel);
    Log().LogWarning(kNoLevel);
    return WorldCatalog::ByNumber(4)->GetLevel(1);
}

int32_t GameSession::CurrentLevelNumber()
{
    std::shared_ptr<LevelRecord> level = CurrentLevel();
    return level ? level->levelNumber : -1;
}

int32_t GameSession::BaseSeed()
{
    return SeededRandom::seed;
}

void GameSession::SetBaseSeed(int32_t seed)
{
    SeededRandom::SetSeed(seed);
}

std::optional<float> GameSession::LocalBestTime()
{
    std::shared_ptr<LevelRecord> level = CurrentLevel();
    return level ? level->GetLocalBestTime() : std::nullopt;
}

std::optional<std::string> GameSession::LocalBestName()
{
    std::shared_ptr<LevelRecord> level = CurrentLevel();
    return level ? level->GetLocalBestName() : std::nullopt;
}

void GameSession::SetLevelPlayerName(const std::string& name)
{
    if (std::shared_ptr<LevelRecord> level = CurrentLevel())
        level->SetLocalBestName(name);
}

int32_t GameSession::Grade(int32_t score)
{
    std::shared_ptr<LevelRecord> level = CurrentLevel();
    return level ? LevelRecord::GradeOfScore(level->world, score) : 3;
}

// The three comparisons are independent, and a missing time counts as beaten while a tie does not.
// With board 1 at 42, no board 2 time and a local best of 40, a finish in 41 sets both board flags
// but not newBest.
void GameSession::RecordFinish(const std::optional<std::string>& name, float time)
{
    std::shared_ptr<LevelRecord> level = CurrentLevel();
    if (!level)
        return;
    const std::optional<float> board1 = level->GetBoard1Time();
    if (!board1 || time < *board1)
        beatBoard1 = true;
    const std::optional<float> board2 = level->GetBoard2Time();
    if (!board2 || time < *board2)
        beatBoard2 = true;
    const std::optional<float> best = level->GetLocalBestTime();
    // A time that is not lower ends here, so the old best keeps its name as well as its time.
    if (best && !(time < *best))
        return;
    newBest = true;
    // Only an absent name falls back to the player's saved one; a name that is present but empty
    // is used as given.
    SetLevelPlayerName(name ? *name : PlayerName::Get());
    level->SetLocalBestTimeIfLower(time);
}

void GameSession::RaiseLevelMaximum(int32_t value)
{
    if (std::shared_ptr<LevelRecord> level = CurrentLevel())
        level->RaiseBestScore(value);
    else
        Log().LogWarning("No current level for the score " + std::to_string(value));
}

// The key joins seed, mode and spawn table name, so runs share it only when all three agree. The
// seed is read at the time of the call, so a later SetSeed changes the answer.
std::optional<std::string> GameSession::CourseKey() const
{
    if (!spawnTable)
        return std::nullopt;
    const char* modeName = mode >= 0 && mode < 5 ? GameLiterals::kGameModeNames[mode] : "";
    // A mode outside 0 to 4, or one with an empty name, is written as its number: mode 7 becomes
    // "7".
    const std::string modeText = *modeName ? std::string(modeName) : std::to_string(mode);
    return GameLiterals::kGhostKeyPrefix + std::to_string(SeededRandom::seed) + GameLiterals::kKeySeparator + modeText +
           GameLiterals::kKeySeparator + spawnTable->tableName;
}

// ---- the scene loader's selection ------------------------------------------

int32_t SceneLoader::GetSavedWorld()
{
    // The store holds a code from WorldOrderCode, not the world number. A missing key is created
    // with code 0.
    return WorldOrderCode::WorldOfCode(GetIntCreated(GameLiterals::kSavedWorldKey, 0));
}

void SceneLoader::SaveWorld(int32_t world)
{
    Prefs().SetInt(GameLiterals::kSavedWorldKey, WorldOrderCode::CodeOfWorld(world));
}

void SceneLoader::StartLevel(const std::shared_ptr<LevelRecord>& level, int32_t mode)
{
    if (!level)
        Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
    SelectWorld(level->world);
    currentLevel = level;
    // kModeChoose is settled here, before the session sees it: crafted when the level has a course
    // of its own, the plain level mode otherwise.
    if (mode == kModeChoose)
        mode = level->HasCourse() ? kModeCrafted : kModeLevel;
    const int32_t saved = GetSavedWorld();
    // Theme and seed come from the level, but the spawn table and the rotation come from the saved
    // world.
    GameSession::Instance().StartLevel(level->levelNumber, WorldTheme::ForWorld(level->world), mode, saved, level->seed,
                                       LevelOrientation::AngleFor(saved, level->levelNumber));
}

void SceneLoader::StartDailyCourse()
{
    // Selects a record first, so that CurrentLevel has one. The second start then replaces the
    // mode, seed, theme and rotation; in the other order the daily seed and mode would be lost.
    StartLevel(WorldCatalog::ByNumber(4)->GetLevel(1), kModeLevel);
    GameSession::Instance().StartDailyCourse();
}

std::shared_ptr<LevelRecord> SceneLoader::PlayNextLevel()
{
    if (!currentLevel)
        Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
    std::shared_ptr<LevelRecord> next = WorldCatalog::NextLevel(*currentLevel, currentWorld.get());
    Log().Log("Next level: " + WorldEnumText(next->world) + " " + std::to_string(next->levelNumber));
    currentLevel = next;
    SelectWorld(next->world);
    // Must come before GetSavedWorld below, which supplies the theme, spawn table and rotation of
    // the next level.
    SaveWorld(next->world);
    const int32_t mode = next->HasCourse() ? kModeCrafted : kModeLevel;
    const int32_t saved = GetSavedWorld();
    GameSession::Instance().StartLevel(next->levelNumber, WorldTheme::ForWorld(saved), mode, saved, next->seed,
                                       LevelOrientation::AngleFor(saved, next->levelNumber));
    LoadEntryScene();
    return next;
}

void SceneLoader::PlayWeeklyLevel()
{
    // Written first because StartLevel reads the saved world back for the spawn table and
    // rotation.
    SaveWorld(10);
    StartLevel(WeeklyLevelSource::WeeklyLevel(), kModeWeekly);
    ReloadPlayScene();
}

void SceneLoader::PlayWorldNine()
{
    currentWorld = GetWorld(9);
    currentLevel = currentWorld->GetLevel(1);
    GameSession& session = GameSession::Instance();
    session.StartLevelInWorld(9, 1);
    // Set after the start, which carried over the mode of the previous round.
    session.mode = kModeLevel;
    LoadEntryScene();
}

void SceneLoader::LoadEntryScene()
{
    // World 3 goes straight to the play scene; the others pass through the entry scene.
    if (GameSession::CurrentLevel()->world == 3)
        ReloadPlayScene();
    else
        Scenes().LoadScene(GameLiterals::kEntryScene);
}

// Sets no course: the session keeps its spawn table, theme, mode and world, so the same level is
// played again. Time stands at scale 0 from the first step until the last one puts it back to 1.
void SceneLoader::ReloadPlayScene()
{
    SceneHost& scenes = Scenes();
    scenes.SetTimeScale(0.0f);
    GameSession::roundOver = false;
    scenes.LoadScene(GameLiterals::kIntermediateScene);
    SeededRandom::Reset();
    // A hand-made course is walked from its start again in the new scene.
    if (SceneLoader::currentLevel)
        SceneLoader::currentLevel->ClearCourse();
    scenes.UnloadUnusedAssets();
    scenes.LoadScene(GameLiterals::kPlayScene);
    SeededRandom::Reset();
    scenes.SetTimeScale(1.0f);
}

void SceneLoader::UnlockNextLevel()
{
    const int32_t mode = GameSession::Instance().mode;
    // Daily and weekly rounds leave here, before the world check, so they unlock nothing and need
    // no selected world.
    if (mode != kModeLevel && mode != kModeCrafted)
        return;
    if (!currentWorld)
        Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
    WorldCatalog::UnlockNext(*GameSession::CurrentLevel());
}
} // namespace Game
