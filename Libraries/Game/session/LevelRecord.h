#pragma once
// One playable level and everything the game remembers of it, read from
// and written to the preferences on every call (two records of one level
// see the same values), and the world catalogue: ten worlds of nine levels,
// the order of levels and world completion.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Libraries/Game/session/WorldData.h"

namespace Game
{
class CourseBase;

class LevelRecord
{
public:
    LevelRecord(int32_t level, int32_t levelSeed, int32_t pieces, std::shared_ptr<WorldSpawnTables> table,
                std::shared_ptr<WorldTheme> levelTheme, int32_t levelWorld);

    int32_t levelNumber;
    int32_t seed;
    int32_t pieceCount;
    std::shared_ptr<WorldSpawnTables> spawnTable;
    std::shared_ptr<WorldTheme> theme;
    int32_t world;

    std::string LevelKey() const;
    std::string PlayCountKey() const;
    std::string GetTitle() const;
    std::string GetWorldName() const { return WorldName(world); }
    // A debug text of the descriptor.
    std::string ToString() const;
    static std::string WorldName(int32_t world);

    // A hand-made course exists for world 1 levels 1-2 and world 3 levels 1-8.
    static bool HasHandMadeCourse(int32_t world, int32_t level);
    bool HasCourse() const { return HasHandMadeCourse(world, levelNumber); }
    // A new course object of a level (null for a level without one).
    static std::shared_ptr<CourseBase> CreateCourse(int32_t world, int32_t level);
    // This level's course, made on the first request and kept until ClearCourse.
    std::shared_ptr<CourseBase> GetCourse();
    void ClearCourse() { m_Course.reset(); }

    int32_t GetPlayCount() const;
    void SetPlayCount(int32_t value) const;
    int32_t GetBestScore() const;
    void RaiseBestScore(int32_t score) const;
    int32_t GetGrade() const;
    bool IsPassed() const { return GetGrade() <= 2; }
    int32_t GetThreeStarScore() const { return ThreeStarScore(world); }
    int32_t GetTwoStarScore() const { return TwoStarScore(world); }
    int32_t GetOneStarScore() const { return OneStarScore(world); }
    static int32_t ScoreFactor(int32_t world);
    static int32_t ThreeStarScore(int32_t world);
    static int32_t TwoStarScore(int32_t world);
    static int32_t OneStarScore(int32_t world);
    static int32_t GradeOfScore(int32_t world, int32_t score);
    // What a round's total lacks for its next star in the world, as the
    // results tell the player; empty when it earned all three.
    static std::string StarNeedText(int32_t world, int32_t total, bool nextLocked);
    // The total each star of the world asks, as the results show them.
    static std::string StarScoresText(int32_t world);

    std::optional<float> GetLocalBestTime() const;
    void SetLocalBestTimeIfLower(std::optional<float> time) const;
    std::optional<std::string> GetLocalBestName() const;
    void SetLocalBestName(const std::string& name) const;
    std::optional<float> GetBoard1Time() const;
    std::optional<float> GetBoard2Time() const;
    void SetBoard1Time(std::optional<float> time) const;
    void SetBoard2Time(std::optional<float> time) const;
    std::optional<std::string> GetBoard1Name() const;
    std::optional<std::string> GetBoard2Name() const;
    void SetBoard1Name(const std::optional<std::string>& name) const;
    void SetBoard2Name(const std::optional<std::string>& name) const;
    bool IsSubmitPending() const;
    void SetSubmitPending(bool pending) const;
    bool IsUnlocked() const;
    void SetUnlocked(int32_t value) const;
    bool IsIntroPlayed() const;
    void SetIntroPlayed(int32_t value) const;

private:
    std::shared_ptr<CourseBase> m_Course;
};

class WorldCatalog
{
public:
    WorldCatalog(int32_t world, std::shared_ptr<WorldSpawnTables> table, std::shared_ptr<WorldTheme> worldTheme);

    int32_t number;
    std::shared_ptr<WorldSpawnTables> spawnTable;
    std::shared_ptr<WorldTheme> theme;
    std::vector<std::shared_ptr<LevelRecord>> levels;

    // Levels past the list are made on request and not kept; n < 1 raises
    // IndexOutOfRange.
    std::shared_ptr<LevelRecord> GetLevel(int32_t n) const;
    bool IsUnlocked() const;
    void SetUnlocked(int32_t value) const;

    static std::shared_ptr<LevelRecord> CreateLevel(int32_t n, std::shared_ptr<WorldSpawnTables> table, std::shared_ptr<WorldTheme> theme, int32_t world);
    // Raises NorvaException outside 1..10.
    static std::shared_ptr<WorldCatalog> ByNumber(int32_t world);
    static std::shared_ptr<WorldCatalog> ByName(const std::string& name);
    // The level after this one; levels below 9 continue in the current
    // world (currentWorld null is a NullReference).
    static std::shared_ptr<LevelRecord> NextLevel(const LevelRecord& level, const WorldCatalog* currentWorld);
    // The same after the scene loader's current level, in its current world.
    static std::shared_ptr<LevelRecord> NextOfCurrent();
    // Unlocks the level after this one.
    static void UnlockNext(const LevelRecord& level);
    static bool IsComplete(int32_t world);
    static bool HasCompletionReward(int32_t world) { return world != 1 && world != 2 && world != 9; }
};
} // namespace Game
