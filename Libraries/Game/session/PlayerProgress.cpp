/*
 * Keeps the player's options, name, chosen player type, upgrades, experience and best score in the
 * preferences, and defines the fixed player types and rewards. Reads check what they find: several
 * write a default on first use, and damaged values are replaced, clamped or read as the default.
 * Rewards end in UpgradeStore, whose SetLevel bounds what is written, and gained experience passes
 * through a loop that spends it on level-ups. Nothing is cached between calls, so two readers see
 * the same stored state.
 */
#include "Libraries/Game/session/PlayerProgress.h"

#include <algorithm>
#include <cmath>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
namespace L = GameLiterals;

bool OptionFlags::roundFinished = false;
int32_t OptionFlags::nextNumber = 0;
bool OptionFlags::unlockPending = false;
// The listener lives in a function-local static, so it exists from the first call on, even during
// start-up. It is returned by reference for the caller to assign.
std::function<void(bool)>& OptionFlags::musicOptionChanged()
{
    static std::function<void(bool)> changed;
    return changed;
}

namespace
{
struct OptionSpec
{
    const char* key;
    bool defaultOn;
};
// The enum value is the index, so the rows must stand in GameOption's order; the assertion below
// checks their number, not their order. The two camera rows have opposite defaults, matching the
// pairing in Set.
constexpr OptionSpec kOptions[] = {
    {L::kVibrationKey, true}, {L::kSoundKey, true},         {L::kMusicKey, true},
    {L::kGhostKey, true},     {L::kClassicCameraKey, false}, {L::kCameraFramingKey, true},
};
static_assert(std::size(kOptions) == size_t(GameOption::Count), "one key per option");
} // namespace

// A missing option is stored through Set, so a first read also has Set's effects: the music
// listener is called and the camera pairing is written. A damaged value is left in the store, and
// the warning returns at each read.
bool OptionFlags::Get(GameOption option)
{
    const OptionSpec& spec = kOptions[size_t(option)];
    if (!Prefs().HasKey(spec.key))
        Set(option, spec.defaultOn);
    // -1 answers a value stored with another type: damaged like a 2.
    const int32_t stored = Prefs().GetInt(spec.key, -1);
    if (stored == 0 || stored == 1)
        return stored == 1;
    Log().LogWarning(std::string("The stored option ") + spec.key + " is neither 0 nor 1; reading it as its default");
    return spec.defaultOn;
}

void OptionFlags::Set(GameOption option, bool on)
{
    Prefs().SetInt(kOptions[size_t(option)].key, on ? 1 : 0);
    // The music option switches the playlist, as a player reads its label;
    // the sound option is read where each effect plays.
    if (option == GameOption::Music && musicOptionChanged())
        musicOptionChanged()(on);
    // Choosing the classic camera writes the opposite to camera framing. Setting the framing
    // option does not write back, which ends the recursion after one step.
    if (option == GameOption::ClassicCamera)
        Set(GameOption::CameraFraming, !on);
}

// Follows the world the session is in: 15 in world 2, 100 in world 9.
int32_t OptionFlags::WorldPoints()
{
    return GameSession::Instance().WorldFactor();
}

std::string PlayerName::Get()
{
    if (!Prefs().HasKey(L::kPlayerNameKey))
        Prefs().SetString(L::kPlayerNameKey, "AAA");
    return StoredName(L::kPlayerNameKey).value_or(std::string());
}

void PlayerName::Set(const std::string& name)
{
    Prefs().SetString(L::kPlayerNameKey, name);
}

// ---- player types ----------------------------------------------------------

std::shared_ptr<PlayerType> PlayerType::OfId(int32_t id)
{
    struct Row
    {
        float push, turn;
        Color color;
        int32_t requiredWorld; // 0: none
        const char* prefab;
        const char* name;
        const char* description;
    };
    static const Row kRows[6] = {
        {1.0f, 2.0f, {0.9490196f, 0.4039216f, 0.13333334f, 1}, 0, L::kPlayerPreviewA, "Scout", "The all-rounder."},
        {1.1f, 1.7f, {0, 0.53333336f, 0.3254902f, 1}, 4, L::kPlayerPreviewB, "Glider", "Pushes a little harder."},
        {0.9f, 2.2f, {1, 0.92156863f, 0.015686275f, 1}, 5, L::kPlayerPreviewA, "Brute", "Turns on the spot."},
        {1.2f, 1.5f, {0, 1, 1, 1}, 6, L::kPlayerPreviewB, "Dart", "Fast but slow to turn."},
        {0.8f, 2.5f, {1, 0, 0, 1}, 7, L::kPlayerPreviewA, "Comet", "Spins like a top."},
        {1.33f, 1.1f, {0.5f, 0.5f, 0.5f, 1}, 8, L::kPlayerPreviewB, "Titan", "Raw power."},
    };
    if (id < 1 || id > 6)
        return nullptr;
    const Row& row = kRows[id - 1];
    auto type = std::make_shared<PlayerType>();
    type->pushFactor = row.push;
    type->turnFactor = row.turn;
    type->index = id - 1;
    type->prefabName = row.prefab;
    type->color = row.color;
    type->id = id;
    type->description = row.description;
    type->displayName = row.name;
    // Type 1 needs no world, so its requiredWorld stays as the object was created.
    if (row.requiredWorld != 0)
        type->requiredWorld = row.requiredWorld;
    return type;
}

std::vector<std::shared_ptr<PlayerType>> PlayerType::All()
{
    std::vector<std::shared_ptr<PlayerType>> types;
    for (int32_t id = 1; id <= 6; ++id)
        types.push_back(OfId(id));
    return types;
}

std::shared_ptr<PlayerType> PlayerType::ByIndex(int32_t index)
{
    // The name table counts from 1 like the ids, hence index + 1. A bad index is logged as its
    // number and answers null.
    const std::string name = index >= 0 && index < 6 ? L::kPlayerTypeNames[index + 1] : std::to_string(index);
    Log().Detail("Player type " + name);
    return index >= 0 && index < 6 ? OfId(index + 1) : nullptr;
}

// Does not answer null: a stored id without a type falls back to type 1, while the stored id stays
// as it is.
std::shared_ptr<PlayerType> PlayerType::Selected()
{
    const int32_t id = GetIntCreated(L::kPlayerTypeKey, 1);
    std::shared_ptr<PlayerType> type = OfId(id);
    return type ? type : OfId(1);
}

std::shared_ptr<PlayerType> PlayerType::Current()
{
    return Selected();
}

void PlayerType::Select(const PlayerType& type)
{
    Prefs().SetInt(L::kPlayerTypeKey, type.id);
}

bool PlayerType::SameType(const PlayerType* a, const PlayerType* b)
{
    return a && b && a->index == b->index && a->color == b->color;
}

std::string PlayerType::Summary() const
{
    return "Push " + FormatInvariantFloat(pushFactor) + ", turn " + FormatInvariantFloat(turnFactor) + ". " + description;
}

// Defined beside the player types it resets.
std::shared_ptr<WorldTheme> SessionDefaults::DefaultTheme()
{
    // This writes the stored selection, so even a caller who just wants the theme replaces the
    // player's choice.
    PlayerType::Select(*PlayerType::OfId(1));
    return WorldTheme::Preset(1);
}

// ---- upgrades and rewards --------------------------------------------------

namespace
{
std::string UpgradeKey(int32_t k)
{
    return L::kUpgradeKeyPrefix + std::to_string(k);
}
} // namespace

// An unknown slot reads 0, whereas a valid one never written is stored and read as 1.
float UpgradeStore::GetLevel(int32_t k)
{
    if (k < 0 || k >= kLevelCount)
        return 0.0f;
    if (!Prefs().HasKey(UpgradeKey(k)))
        SetLevel(k, 1.0f);
    // Writes keep levels in [0, 10]; a stored value that is not (another
    // type, NaN, a damaged number) reads as the default or the nearest end.
    const float stored = Prefs().GetFloat(UpgradeKey(k), 1.0f);
    return std::isnan(stored) ? 1.0f : std::clamp(stored, 0.0f, 10.0f);
}

// Adding 0.3 to a level of 9.8 gives 10.1, which is stored as 10. Unknown slots are ignored, so no
// stray keys are written.
void UpgradeStore::SetLevel(int32_t k, float value)
{
    if (k < 0 || k >= kLevelCount)
        return;
    float v = std::min(value, 10.0f);
    if (!(v > 0.0f)) // NaN stores 0 too
        v = 0.0f;
    Prefs().SetFloat(UpgradeKey(k), v);
}

void UpgradeStore::AddToLevel(int32_t k, float amount)
{
    if (k < 0 || k >= kLevelCount)
        return;
    SetLevel(k, GetLevel(k) + amount);
}

std::string UpgradeStore::Describe()
{
    // The slot numbers tie the labels to the store and must agree with the reward table: 0 turn, 1
    // armour, 2 push, 3 speed, 4 luck.
    return "Speed " + FormatInvariantFloat(GetLevel(3)) + ", push " + FormatInvariantFloat(GetLevel(2)) + ", armour " +
           FormatInvariantFloat(GetLevel(1)) + ", turn " + FormatInvariantFloat(GetLevel(0)) + ", luck " + FormatInvariantFloat(GetLevel(4));
}

// Rewards repeat every five: index 7 gives 7 % 5 = 2, the speed slot 3. In C++ the remainder of a
// negative index can be negative, and that takes entry 2. TextOfReward folds the index in the same
// way, so both must change together or the text names another upgrade.
int32_t RewardTable::LevelOfReward(int32_t index)
{
    static constexpr int32_t kLevels[5] = {1, 2, 3, 0, 4};
    const int32_t r = index % 5;
    return r < 0 ? kLevels[2] : kLevels[r];
}

std::string RewardTable::TextOfReward(int32_t index)
{
    static const char* const kTexts[5] = {"Armour +0.3", "Push +0.3", "Speed +0.3", "Turn +0.3", "Luck +0.3"};
    const int32_t r = index % 5;
    return r < 0 ? kTexts[2] : kTexts[r];
}

// Nothing is granted yet. The slot is captured by value, so the action can run after this call has
// returned, and each run adds another 0.3.
TextAction RewardTable::EntryFor(int32_t index)
{
    const int32_t level = LevelOfReward(index);
    return TextAction{TextOfReward(index), [level] { UpgradeStore::AddToLevel(level, 0.3f); }};
}

std::string RewardTable::Grant(int32_t index)
{
    TextAction entry = EntryFor(index);
    entry.action();
    return entry.text;
}

// ---- experience ------------------------------------------------------------

int32_t ExperienceStore::GetLevel()
{
    // A damaged store's level below the first is put right where it is read:
    // the need for the next level and the level-ups count from level 1.
    const int32_t level = GetIntCreated(L::kPlayerLevelKey, 1);
    if (level >= 1)
        return level;
    Log().LogWarning("The stored player level " + std::to_string(level) + " is below 1; it is level 1 again");
    Prefs().SetInt(L::kPlayerLevelKey, 1);
    return 1;
}

// A lower value is ignored, so the level cannot be reduced through this method.
void ExperienceStore::SetLevel(int32_t value)
{
    if (GetLevel() > value)
        return;
    Prefs().SetInt(L::kPlayerLevelKey, value);
}

int32_t ExperienceStore::GetExperience() { return GetIntCreated(L::kExperienceKey, 0); }
void ExperienceStore::SetExperience(int32_t value) { Prefs().SetInt(L::kExperienceKey, value); }

// Level 1 needs 8000, level 2 needs 9000. The need must be exceeded, not just met, before
// AddExperience raises the level.
int32_t ExperienceStore::ExperienceNeeded()
{
    return SaturatingAdd(SaturatingMultiply(GetLevel(), 1000), 7000);
}

void ExperienceStore::LevelUp()
{
    SetLevel(SaturatingAdd(GetLevel(), 1));
}

// Spends a large gain over several levels. From level 1 with nothing stored, 20000 exceeds 8000
// and leaves 12000 at level 2; that exceeds 9000 and leaves 3000 at level 3, which is stored as it
// is below 10000. A negative amount counts as 0.
void ExperienceStore::AddExperience(int32_t amount)
{
    int32_t a = std::max(amount, 0);
    for (;;)
    {
        // Sums stop at the int32 limit instead of wrapping to a negative.
        const int32_t experience = SaturatingAdd(a, GetExperience());
        SetExperience(experience);
        const int32_t needed = ExperienceNeeded();
        if (experience <= needed)
            return;
        const int32_t excess = SaturatingAdd(experience, needed == INT32_MIN ? INT32_MAX : -needed);
        if (excess < 1)
            return;
        const int32_t levelBefore = GetLevel();
        LevelUp();
        // The next turn adds the stored experience to the excess again, so it must be zero by then
        // or the same points would count twice.
        SetExperience(0);
        a = excess;
        if (GetLevel() == levelBefore) // the level can rise no further
            return;
    }
}

// ---- the best score --------------------------------------------------------

int32_t BestScoreStore::GetBest() { return Prefs().GetInt(L::kBestScoreKey, 0); }

// With nothing stored the best reads as 0, so a negative first score is not kept.
void BestScoreStore::SetBestIfHigher(int32_t value)
{
    if (value < GetBest())
        return;
    Prefs().SetInt(L::kBestScoreKey, value);
}

std::string BestScoreStore::GetSavedText()
{
    return Prefs().GetString(L::kSavedTextKey, L::kOverlayOpacityNames[2]);
}

void BestScoreStore::SetSavedText(const std::string& text)
{
    Log().Log("Saved text: " + text);
    Prefs().SetString(L::kSavedTextKey, text);
}
} // namespace Game
