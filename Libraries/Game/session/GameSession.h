#pragma once
// The play state of the game: the course that was started (spawn table,
// theme, mode, world), the flags of how the last round ended, grading and
// finish bookkeeping over the current level, and the scene loader's
// selection of world and level with the saved world. Scene loads are left
// to the behaviours that call this; the model only decides.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Libraries/Game/session/LevelRecord.h"

namespace Game
{
enum GameMode : int32_t
{
    kModeWeekly = 0,
    kModeDaily = 1,
    kModeLevel = 2,
    kModeEndless = 3,
    kModeCrafted = 4,
    // Asked of the scene loader: crafted when the level has a hand-made course, else level.
    kModeChoose = 5,
};

class GameSession
{
public:
    static GameSession& Instance();
    // Forgets the instance and the flags (a test starts from a fresh process state).
    static void ResetForTests();

    std::shared_ptr<WorldSpawnTables> spawnTable;
    std::shared_ptr<WorldTheme> theme;
    int32_t mode = 0;
    int32_t world = 0;

    static bool newBest;
    static bool beatBoard1;
    static bool beatBoard2;
    static bool roundOver;

    // Checks before it changes anything: a failed start leaves the session
    // as it was.
    void StartLevel(int32_t level, std::shared_ptr<WorldTheme> courseTheme, int32_t courseMode, int32_t courseWorld, int32_t seed, Euler startRotation);
    void StartLevelInWorld(int32_t courseWorld, int32_t level);
    // Seeded by the day of the year of the device's local date (1..366).
    void StartDailyCourse();
    void StartDailyCourse(int32_t dayOfYear);
    static int32_t NextWorld(int32_t world);

    int32_t WorldFactor() const { return LevelRecord::ScoreFactor(world); }
    // The course's base seed, kept by the seeded random source.
    static int32_t BaseSeed();
    static void SetBaseSeed(int32_t seed);
    static std::shared_ptr<LevelRecord> CurrentLevel();
    static int32_t CurrentLevelNumber();
    static std::optional<float> LocalBestTime();
    static std::optional<std::string> LocalBestName();
    // The name stored as the current level's local best holder.
    static void SetLevelPlayerName(const std::string& name);
    static int32_t Grade(int32_t score);
    static void RecordFinish(const std::optional<std::string>& name, float time);
    static void RaiseLevelMaximum(int32_t value);
    // Null when no course was started.
    std::optional<std::string> CourseKey() const;
};

struct SceneLoader
{
    static std::shared_ptr<WorldCatalog> currentWorld;
    static std::shared_ptr<LevelRecord> currentLevel;

    static int32_t GetSavedWorld();
    static void SaveWorld(int32_t world);
    static std::shared_ptr<WorldCatalog> GetWorld(int32_t world) { return WorldCatalog::ByNumber(world); }
    static void SelectWorld(int32_t world) { currentWorld = GetWorld(world); }
    // Selects the level and starts it in the session; mode 5 chooses 4 or 2.
    static void StartLevel(const std::shared_ptr<LevelRecord>& level, int32_t mode);
    // The day's course started, with world 4's first level as the current
    // level it is flown on (what reads the level finds one): every way into
    // the daily course starts it so.
    static void StartDailyCourse();
    // The next level made current, its world saved and started; answers it.
    static std::shared_ptr<LevelRecord> PlayNextLevel();
    static void UnlockNextLevel();
    // The week's level in world 10, mode 0, through a reload of the play scene.
    static void PlayWeeklyLevel();
    static void PlayWorldNine();
    // World 3 plays at once (ReloadPlayScene); others open the entry scene.
    static void LoadEntryScene();
    // Time stopped, the intermediate scene, the seeded state rewound, unused
    // assets freed, the play scene, the state rewound again, time running.
    static void ReloadPlayScene();
};
} // namespace Game
