/*
 * Stores what the game remembers of a level under preference keys, grades scores into stars and
 * builds the worlds in their order of play. A record turns its number and world into a key stem;
 * getters and setters add a suffix and go to the preferences, so the const setters change stored
 * state and not the object. Grades run backwards: 0 is three stars, 3 is none. A catalogue holds
 * nine records that share one spawn table and theme, and each lookup by number builds a new one.
 * NextOfCurrent needs SceneLoader's current level to be selected first.
 */
#include "Libraries/Game/session/LevelRecord.h"

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBase.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
namespace L = GameLiterals;

namespace
{
// Indexed by world number: entry 0 is padding that keeps world 1 at index 1, and ScoreFactor's
// range check never lets it be read. The display names below are laid out the same way, so both
// tables must reach index kWorldCount.
constexpr int32_t kFactors[11] = {1, 8, 15, 1, 2, 4, 10, 30, 60, 100, 6};
const char* const kWorldDisplayNames[11] = {"", "Spark Plains", "Drift Bay", "Lessons", "Meadow", "Canyon", "Glacier", "Reef", "Ember", "Nebula", "Summit"};
// Level names start at index 0, unlike the world tables, so level n is found at n - 1.
const char* const kWorldOneLevels[9] = {"First Light", "Second Wind", "Third Rail", "Fourth Wall", "Fifth Gear", "Sixth Sense", "Seventh Wave", "Eighth Note", "Ninth Hour"};
const char* const kWorldThreeLevels[9] = {"Push", "Turn", "Both", "Timing", "Coins", "Targets", "Hazards", "Stuns", "Graduation"};

// An empty value deletes the key, so having no time is told by the missing entry and not by a
// special number. StoreName does the same for names.
void StoreTime(const std::string& key, std::optional<float> value)
{
    if (value)
        Prefs().SetFloat(key, *value);
    else
        Prefs().DeleteKey(key);
}

void StoreName(const std::string& key, const std::optional<std::string>& value)
{
    if (value)
        Prefs().SetString(key, *value);
    else
        Prefs().DeleteKey(key);
}
} // namespace

LevelRecord::LevelRecord(int32_t level, int32_t levelSeed, int32_t pieces, std::shared_ptr<WorldSpawnTables> table,
                         std::shared_ptr<WorldTheme> levelTheme, int32_t levelWorld)
    : levelNumber(level), seed(levelSeed), pieceCount(pieces), spawnTable(std::move(table)), theme(std::move(levelTheme)), world(levelWorld)
{
}

// Both the number and the world go into the stem, so level 2 of world 3 and level 3 of world 2
// keep separate entries. Changing the format would leave saved progress behind under the old keys.
std::string LevelRecord::LevelKey() const
{
    return L::kLevelKeyPrefix + std::to_string(levelNumber) + L::kKeySeparator + WorldEnumText(world);
}

// Has its own prefix and puts the world before the number, the reverse of LevelKey; a change to
// one key does not carry over to the other.
std::string LevelRecord::PlayCountKey() const
{
    return L::kPlayCountPrefix + WorldEnumText(world) + L::kKeySeparator + std::to_string(levelNumber);
}

std::string LevelRecord::WorldName(int32_t world)
{
    if (world < 1 || world > kWorldCount)
        Raise(GameErrorKind::General, "No world named for number " + std::to_string(world));
    return kWorldDisplayNames[world];
}

// Worlds 1 and 3 have named levels, the others are numbered: world 1 level 3 gives "Spark Plains -
// Third Rail", world 5 level 4 gives "Canyon - Level 4". A level outside 1 to 9 raises in the two
// named worlds, as the name tables end there.
std::string LevelRecord::GetTitle() const
{
    std::string levelName;
    if (world == 1 || world == 3)
    {
        if (levelNumber < 1 || levelNumber > 9)
            Raise(GameErrorKind::General, "No level name for level " + std::to_string(levelNumber));
        levelName = (world == 1 ? kWorldOneLevels : kWorldThreeLevels)[levelNumber - 1];
    }
    else
    {
        levelName = "Level " + std::to_string(levelNumber);
    }
    return GetWorldName() + " - " + levelName;
}

std::string LevelRecord::ToString() const
{
    return "Level seed " + std::to_string(seed) + ", pieces " + std::to_string(pieceCount) + ", table " +
           (spawnTable ? spawnTable->tableName : std::string("none")) + ", theme " + (theme ? theme->ToString() : std::string("none")) +
           ", world " + WorldEnumText(world) + ".";
}

bool LevelRecord::HasHandMadeCourse(int32_t world, int32_t level)
{
    return (world == 1 && (level == 1 || level == 2)) || (world == 3 && level >= 1 && level <= 8);
}

std::shared_ptr<CourseBase> LevelRecord::CreateCourse(int32_t world, int32_t level)
{
    return CourseFactory::CreateCourse(world, level);
}

// If the factory answers null, nothing is kept and the next call asks it again.
std::shared_ptr<CourseBase> LevelRecord::GetCourse()
{
    if (!m_Course)
        m_Course = CreateCourse(world, levelNumber);
    return m_Course;
}

int32_t LevelRecord::GetPlayCount() const { return GetIntCreated(PlayCountKey(), 0); }
void LevelRecord::SetPlayCount(int32_t value) const { Prefs().SetInt(PlayCountKey(), value); }
int32_t LevelRecord::GetBestScore() const { return GetIntCreated(LevelKey() + L::kBestScoreSuffix, 0); }

// An equal or lower score writes nothing, so the best score can only rise through this method.
void LevelRecord::RaiseBestScore(int32_t score) const
{
    if (GetBestScore() < score)
        Prefs().SetInt(LevelKey() + L::kBestScoreSuffix, score);
}

// A world outside the table scores with factor 1 instead of raising, so the star marks can be
// computed for any number.
int32_t LevelRecord::ScoreFactor(int32_t world)
{
    return world >= 1 && world <= kWorldCount ? kFactors[world] : 1;
}

// The base marks 875, 725 and 525 are multiplied by the world's factor; world 6 has its own bases.
// World 5 with factor 4 asks 3500, 2900 and 2100; world 6 with factor 10 asks 9750, 8450 and 6250.
int32_t LevelRecord::ThreeStarScore(int32_t world)
{
    if (world == 3)
        return -10000;
    return SaturatingMultiply(ScoreFactor(world), world == 6 ? 975 : 875);
}

int32_t LevelRecord::TwoStarScore(int32_t world)
{
    return SaturatingMultiply(ScoreFactor(world), world == 6 ? 845 : 725);
}

int32_t LevelRecord::OneStarScore(int32_t world)
{
    // World 4 has a fixed mark instead of its factor's 2 × 525 = 1050, while its two higher marks
    // still use the factor.
    if (world == 4)
        return 450;
    return SaturatingMultiply(ScoreFactor(world), world == 6 ? 625 : 525);
}

// The highest mark must be tested first. World 3's three-star mark lies below its other two, so
// from -10000 up a score there takes grade 0 before the lower marks are looked at.
int32_t LevelRecord::GradeOfScore(int32_t world, int32_t score)
{
    if (score >= ThreeStarScore(world))
        return 0;
    if (score >= TwoStarScore(world))
        return 1;
    if (score >= OneStarScore(world))
        return 2;
    return 3;
}

std::string LevelRecord::StarNeedText(int32_t world, int32_t total, bool nextLocked)
{
    // World 1 has factor 8 and a two-star mark of 5800: a total of 5799 is grade 2, so the target
    // is 5800, one point is missing and the text uses the singular "1 more point earns a second
    // star".
    const int32_t grade = GradeOfScore(world, total);
    if (grade == 0)
        return std::string();
    const int32_t target = grade == 3 ? OneStarScore(world) : grade == 2 ? TwoStarScore(world) : ThreeStarScore(world);
    const char* star = grade == 3 ? "a star" : grade == 2 ? "a second star" : "the third star";
    const int32_t missing = SaturatingAdd(target, -total);
    std::string text = "Total " + std::to_string(total) + ": " + std::to_string(missing) + (missing == 1 ? " more point earns " : " more points earn ") + star;
    if (nextLocked)
        text += " and open the next level";
    return text + "; pickups add points";
}

std::string LevelRecord::StarScoresText(int32_t world)
{
    // The lessons' three stars ask for no total at all.
    if (ThreeStarScore(world) < OneStarScore(world))
        return "Every finished lesson earns three stars";
    return "1 star " + std::to_string(OneStarScore(world)) + " \u00b7 2 stars " + std::to_string(TwoStarScore(world)) + " \u00b7 3 stars " +
           std::to_string(ThreeStarScore(world));
}

// Takes the better of two sources: the grade the best score earns and the star count stored under
// its own key. With a score worth grade 2 and two stored stars, 3 - 2 = 1 and the answer is min(2,
// 1) = 1.
int32_t LevelRecord::GetGrade() const
{
    const std::string gradeKey = LevelKey() + L::kGradeSuffix;
    const int32_t scoreGrade = GradeOfScore(world, GetBestScore());
    if (!Prefs().HasKey(gradeKey))
        return scoreGrade;
    const int32_t stars = Prefs().GetInt(gradeKey, 0);
    // Stored stars count up while grades count down, hence the subtraction. A count outside 0 to 3
    // becomes grade 3, the worst, which leaves the decision to the score.
    const int32_t storedGrade = stars >= 0 && stars <= 3 ? 3 - stars : 3;
    return std::min(scoreGrade, storedGrade);
}

std::optional<float> LevelRecord::GetLocalBestTime() const { return StoredTime(LevelKey() + L::kBestTimeSuffix); }

void LevelRecord::SetLocalBestTimeIfLower(std::optional<float> time) const
{
    // A time that is no time is never booked; a damaged stored one reads as
    // none, so the round's own takes its place.
    if (time && !IsSaneTime(*time))
        return;
    const std::optional<float> stored = GetLocalBestTime();
    // The comparison is strict, so a tied time leaves the stored one in place.
    if (time && stored && *time < *stored)
    {
        Prefs().SetFloat(LevelKey() + L::kBestTimeSuffix, *time);
        return;
    }
    // Reached without a stored time, where the first sane time is booked whatever its length. An
    // empty time raises here, but changes nothing when a time is already stored.
    if (!stored)
    {
        if (!time)
            Raise(GameErrorKind::InvalidOperation, "Nullable object must have a value");
        Prefs().SetFloat(LevelKey() + L::kBestTimeSuffix, *time);
    }
}

std::optional<std::string> LevelRecord::GetLocalBestName() const { return StoredName(LevelKey() + L::kBestNameSuffix); }
void LevelRecord::SetLocalBestName(const std::string& name) const { Prefs().SetString(LevelKey() + L::kBestNameSuffix, name); }
// The board entries hang on the best-time key plus a further suffix, so renaming kBestTimeSuffix
// would move the board times and names along with the local best.
std::optional<float> LevelRecord::GetBoard1Time() const { return StoredTime(LevelKey() + L::kBestTimeSuffix + L::kBoard1TimeSuffix); }
std::optional<float> LevelRecord::GetBoard2Time() const { return StoredTime(LevelKey() + L::kBestTimeSuffix + L::kBoard2TimeSuffix); }
void LevelRecord::SetBoard1Time(std::optional<float> time) const { StoreTime(LevelKey() + L::kBestTimeSuffix + L::kBoard1TimeSuffix, time); }
void LevelRecord::SetBoard2Time(std::optional<float> time) const { StoreTime(LevelKey() + L::kBestTimeSuffix + L::kBoard2TimeSuffix, time); }
std::optional<std::string> LevelRecord::GetBoard1Name() const { return StoredName(LevelKey() + L::kBestTimeSuffix + L::kBoard1NameSuffix); }
std::optional<std::string> LevelRecord::GetBoard2Name() const { return StoredName(LevelKey() + L::kBestTimeSuffix + L::kBoard2NameSuffix); }
void LevelRecord::SetBoard1Name(const std::optional<std::string>& name) const { StoreName(LevelKey() + L::kBestTimeSuffix + L::kBoard1NameSuffix, name); }
void LevelRecord::SetBoard2Name(const std::optional<std::string>& name) const { StoreName(LevelKey() + L::kBestTimeSuffix + L::kBoard2NameSuffix, name); }
bool LevelRecord::IsSubmitPending() const { return GetIntCreated(LevelKey() + L::kPendingUploadSuffix, 0) == 1; }
void LevelRecord::SetSubmitPending(bool pending) const { Prefs().SetInt(LevelKey() + L::kPendingUploadSuffix, pending ? 1 : 0); }
// Only a stored 1 counts as unlocked, though the setter takes any number; the intro flag below
// follows the same rule.
bool LevelRecord::IsUnlocked() const { return GetIntCreated(LevelKey() + L::kUnlockedSuffix, 0) == 1; }
void LevelRecord::SetUnlocked(int32_t value) const { Prefs().SetInt(LevelKey() + L::kUnlockedSuffix, value); }
bool LevelRecord::IsIntroPlayed() const { return GetIntCreated(LevelKey() + L::kIntroPlayedSuffix, 0) == 1; }
void LevelRecord::SetIntroPlayed(int32_t value) const { Prefs().SetInt(LevelKey() + L::kIntroPlayedSuffix, value); }

// ---- the world catalogue ---------------------------------------------------

WorldCatalog::WorldCatalog(int32_t world, std::shared_ptr<WorldSpawnTables> table, std::shared_ptr<WorldTheme> worldTheme)
    : number(world), spawnTable(std::move(table)), theme(std::move(worldTheme))
{
    // Uses the members rather than the constructor's parameters, because table and worldTheme have
    // been moved from by now.
    for (int32_t i = 1; i <= 9; ++i)
        levels.push_back(CreateLevel(i, spawnTable, theme, number));
}

// Seed and piece count depend on the number alone: level 3 has seed 768 and 23 pieces in every
// world, so worlds differ by the table and theme passed in.
std::shared_ptr<LevelRecord> WorldCatalog::CreateLevel(int32_t n, std::shared_ptr<WorldSpawnTables> table, std::shared_ptr<WorldTheme> theme, int32_t world)
{
    // n × 256 as the shift it is, wrapping rather than overflowing.
    const int32_t seed = int32_t(uint32_t(n) << 8);
    return std::make_shared<LevelRecord>(n, seed, SaturatingAdd(n, 20), std::move(table), std::move(theme), world);
}

// Levels 1 to 9 are shared with the catalogue, while each call for level 10 or later makes a new
// record. A course cached on such a record is gone with it, but its stored progress is found again
// by key.
std::shared_ptr<LevelRecord> WorldCatalog::GetLevel(int32_t n) const
{
    if (n < 1)
        Raise(GameErrorKind::IndexOutOfRange, "Index was out of range: level " + std::to_string(n));
    if (size_t(n) > levels.size())
        return CreateLevel(n, spawnTable, theme, number);
    return levels[size_t(n - 1)];
}

// The world's text follows the prefix with no level number, so unlocking a world and unlocking one
// of its levels are separate entries.
bool WorldCatalog::IsUnlocked() const
{
    return GetIntCreated(std::string(L::kLevelKeyPrefix) + WorldEnumText(number) + L::kUnlockedSuffix, 0) == 1;
}

void WorldCatalog::SetUnlocked(int32_t value) const
{
    Prefs().SetInt(std::string(L::kLevelKeyPrefix) + WorldEnumText(number) + L::kUnlockedSuffix, value);
}

std::shared_ptr<WorldCatalog> WorldCatalog::ByNumber(int32_t world)
{
    // Maps the world to its theme preset, with index 0 as padding again. Some worlds share one: 1
    // and 2 use preset 1, 3 and 4 use preset 4, 9 and 10 use preset 9.
    static constexpr int32_t kPresets[11] = {0, 1, 1, 4, 4, 5, 6, 7, 8, 9, 9};
    if (world < 1 || world > kWorldCount)
        Raise(GameErrorKind::General, "No world " + WorldEnumText(world));
    return std::make_shared<WorldCatalog>(world, WorldSpawnTables::TableOfWorld(world), WorldTheme::Preset(kPresets[world]));
}

std::shared_ptr<WorldCatalog> WorldCatalog::ByName(const std::string& name)
{
    for (int32_t world = 1; world <= kWorldCount; ++world)
        if (name == L::kWorldNames[world])
            return ByNumber(world);
    Raise(GameErrorKind::General, "No world " + name);
}

// Play runs through worlds 3, 4, 5, 6, 2, 7, 8 and 9, moving on after level 9. World 9 does not
// end: its level 9 leads to 10, then 11 and so on.
std::shared_ptr<LevelRecord> WorldCatalog::NextLevel(const LevelRecord& level, const WorldCatalog* currentWorld)
{
    auto inCurrent = [&](int32_t n) {
        if (!currentWorld)
            Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
        return currentWorld->GetLevel(n);
    };
    // Steps inside the catalogue passed in and does not look at level.world, so the caller must
    // pass the catalogue the level belongs to.
    if (level.levelNumber < 9)
        return inCurrent(level.levelNumber + 1);
    switch (level.world)
    {
    case 2: return ByNumber(7)->GetLevel(1);
    case 3: return ByNumber(4)->GetLevel(1);
    case 4: return ByNumber(5)->GetLevel(1);
    case 5: return ByNumber(6)->GetLevel(1);
    case 6: return ByNumber(2)->GetLevel(1);
    case 7: return ByNumber(8)->GetLevel(1);
    case 8: return ByNumber(9)->GetLevel(1);
    case 9: return inCurrent(SaturatingAdd(level.levelNumber, 1));
    // Worlds 1 and 10 have no successor of their own and lead to the start of world 3.
    default: return ByNumber(3)->GetLevel(1);
    }
}

std::shared_ptr<LevelRecord> WorldCatalog::NextOfCurrent()
{
    if (!SceneLoader::currentLevel)
        Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
    return NextLevel(*SceneLoader::currentLevel, SceneLoader::currentWorld.get());
}

// Uses the scene loader's world even though the level is passed in; with no world selected this
// raises for levels below 9 and throughout world 9.
void WorldCatalog::UnlockNext(const LevelRecord& level)
{
    NextLevel(level, SceneLoader::currentWorld.get())->SetUnlocked(1);
}

// Grades are read from the preferences on the new catalogue's records, so the answer is current.
// Levels past the ninth do not count.
bool WorldCatalog::IsComplete(int32_t world)
{
    const std::shared_ptr<WorldCatalog> catalog = ByNumber(world);
    for (const std::shared_ptr<LevelRecord>& level : catalog->levels)
        if (level->GetGrade() != 0)
            return false;
    return true;
}
} // namespace Game
