#pragma once
// What the game's model asks of the engine: the preference store, the
// engine's one global random generator and the log. The running game
// installs the engine's script API behind them (EngineServices.cpp); tests
// install their own. A service nobody installed raises at first use rather
// than answering as if it had worked.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace Game
{
class PrefStore
{
public:
    virtual ~PrefStore() = default;
    virtual bool HasKey(const std::string& key) = 0;
    // A missing key, or one holding another type, answers the default.
    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    // Raise (GameError or the engine's preference exception) when the
    // store refuses the value.
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
};

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void SetSeed(int32_t seed) = 0;
    // A float from min to max, both ends included.
    virtual float Range(float min, float max) = 0;
};

// The scene changes of the scene loader and the time scale around them.
class SceneHost
{
public:
    virtual ~SceneHost() = default;
    // Replaces the open scenes after the current frame.
    virtual void LoadScene(const std::string& name) = 0;
    virtual void SetTimeScale(float scale) = 0;
    virtual void UnloadUnusedAssets() = 0;
};

class GameLog
{
public:
    virtual ~GameLog() = default;
    virtual void Log(const std::string& text) = 0;
    virtual void LogWarning(const std::string& text) = 0;
    // A line only a developer wants (one per course piece, music clip or
    // score popup): logged while details are shown, which the engine's log
    // leaves to the player's "-verbose" switch.
    void Detail(const std::string& text)
    {
        if (showDetails)
            Log(text);
    }
    // A warning said once per subject (a damaged stored key, say) while this
    // log lives: a stored value is read at every label refresh, and its
    // damage is news once. Past a few hundred subjects the warnings stop
    // rather than the record growing.
    void WarnOnce(const std::string& subject, const std::string& text);
    bool showDetails = true;

private:
    std::set<std::string> m_WarnedSubjects;
};

struct GameServices
{
    PrefStore* prefs = nullptr;
    RandomSource* random = nullptr;
    GameLog* log = nullptr;
    SceneHost* scenes = nullptr;
};

// The installed services; Install replaces them and answers the old ones.
GameServices InstallGameServices(const GameServices& services);
PrefStore& Prefs();
RandomSource& EngineRandom();
GameLog& Log();
SceneHost& Scenes();

// An integer preference that stores its default on first read.
class IntPref
{
public:
    // Under the counters' own fixed key until Init names another.
    IntPref();
    IntPref(std::string key, int32_t defaultValue) { Init(std::move(key), defaultValue); }
    void Init(std::string key, int32_t defaultValue)
    {
        m_Key = std::move(key);
        m_Default = defaultValue;
    }
    int32_t Get() const;
    void Set(int32_t value) const;
    const std::string& Key() const { return m_Key; }

private:
    std::string m_Key;
    int32_t m_Default = 0;
};

// Reads of stored values that create the key with its default when it is
// missing, the rule most of the game's integer preferences follow. A value
// stored with another type reads as the default too (and stays as stored).
int32_t GetIntCreated(const std::string& key, int32_t defaultValue);
float GetFloatCreated(const std::string& key, float defaultValue);

// The sane forms of the stored values the game computes with and sends. A
// time is a finite number of seconds from 0 up to kMaxStoredTime: no round
// runs that long, and a negative or huge one would pass for a record (and be
// sent as one). A name keeps at most kMaxNameLength characters and no control
// characters, as the name entry makes it. Every stored time and name is read
// through StoredTime and StoredName, and every time written or sent passes
// IsSaneTime, so a damaged save reads as no time or a cleaned name (with one
// warning per key) wherever the player meets it.
inline constexpr float kMaxStoredTime = 1.0e7f;
inline constexpr size_t kMaxNameLength = 32;
bool IsSaneTime(double seconds);
std::string CleanName(const std::string& name);
// No time when the key is missing, holds another type, or a time that is not
// sane.
std::optional<float> StoredTime(const std::string& key);
// Nothing when the key is missing; the cleaned text otherwise.
std::optional<std::string> StoredName(const std::string& key);
} // namespace Game
