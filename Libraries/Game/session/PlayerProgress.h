#pragma once
// What the player carries between rounds, in the preferences: the on/off
// options, the player type, the name, the upgrade levels with their
// rewards, experience and player level, and the all-time best score.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Libraries/Game/session/WorldData.h"

namespace Game
{
enum class GameOption : int32_t
{
    Vibration,
    Sound,
    Music,
    Ghost,
    ClassicCamera,
    CameraFraming,
    Count,
};

struct OptionFlags
{
    static bool roundFinished;
    static int32_t nextNumber;
    static constexpr int32_t gridCellsX = 10;
    static constexpr int32_t gridCellsY = 10;
    static bool unlockPending;
    // Run by the music option's setter (the music controller listens). The
    // music's library sets it while the program starts, so it is built on
    // first use: a static object of its own could be constructed after that
    // assignment and drop it, depending on the order the objects link in.
    static std::function<void(bool)>& musicOptionChanged();

    // A missing key is first written with the default (through the setter);
    // a stored value other than 0 or 1, or one of another type, reads as
    // the default, with a warning, so one damaged preference can't stop play.
    static bool Get(GameOption option);
    static void Set(GameOption option, bool on);
    static int32_t NextNumber() { return nextNumber++; }
    // The point factor of the current world (the session's world factor, rounded up).
    static int32_t WorldPoints();
    static Color DarkTint() { return Color{9 / 255.0f, 46 / 255.0f, 67 / 255.0f, 1}; }
};

struct PlayerName
{
    // The stored name, created with the default on first read.
    static std::string Get();
    static void Set(const std::string& name);
};

class PlayerType
{
public:
    float pushFactor = 1;
    float turnFactor = 1;
    int32_t index = 0;
    std::string prefabName;
    Color color;
    int32_t id = 1;
    std::string description;
    std::string displayName;
    std::optional<int32_t> requiredWorld;

    // id 1..6; null for any other number.
    static std::shared_ptr<PlayerType> OfId(int32_t id);
    static std::vector<std::shared_ptr<PlayerType>> All();
    static std::shared_ptr<PlayerType> ByIndex(int32_t index);
    static std::shared_ptr<PlayerType> Selected();
    static std::shared_ptr<PlayerType> Current();
    static void Select(const PlayerType& type);
    static bool SameType(const PlayerType* a, const PlayerType* b);
    std::string Summary() const;
};

struct UpgradeStore
{
    static constexpr int32_t kLevelCount = 5;
    // Level k 0..4, created as 1.0; 0 for any other k (nothing stored).
    static float GetLevel(int32_t k);
    // Clamped to [0, 10]; any other k does nothing.
    static void SetLevel(int32_t k, float value);
    static void AddToLevel(int32_t k, float amount);
    static float SpeedFactor() { return GetLevel(3) / 10.0f * 2.0f + 1.0f; }
    static float HitFactor() { return GetLevel(1) / -15.0f + 1.0f; }
    static std::string Describe();
};

// A display text with the action it stands for (rewards, goals).
struct TextAction
{
    std::string text;
    std::function<void()> action;
};

struct RewardTable
{
    static TextAction EntryFor(int32_t index);
    // The upgrade level reward index raises (a negative remainder gives reward 2).
    static int32_t LevelOfReward(int32_t index);
    static std::string TextOfReward(int32_t index);
    // Raises the reward's level by 0.3; answers the reward's text.
    static std::string Grant(int32_t index);
};

struct ExperienceStore
{
    static int32_t GetLevel();
    static void SetLevel(int32_t value);
    static int32_t GetExperience();
    static void SetExperience(int32_t value);
    static int32_t ExperienceNeeded();
    static void AddExperience(int32_t amount);
    static void LevelUp();
};

struct UpgradeIndices
{
    static std::vector<int32_t> All() { return {0, 1, 2, 3, 4}; }
};

struct BestScoreStore
{
    static int32_t GetBest();
    static void SetBestIfHigher(int32_t value);
    static std::string GetSavedText();
    static void SetSavedText(const std::string& text);
};
} // namespace Game
