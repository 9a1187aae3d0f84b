/*
 * Holds the single set of installed services and the reads of stored values built on it. Prefs,
 * EngineRandom, Log and Scenes each check their slot and raise InvalidOperation when it is empty,
 * so callers get a reference and need no null test. GetIntCreated and GetFloatCreated may write to
 * the store while reading; StoredTime and StoredName leave it as it is and filter what they find,
 * reporting damage through WarnOnce.
 */
#include "Libraries/Game/session/GameServices.h"

#include <cmath>
#include <limits>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"

namespace Game
{
namespace
{
// The pointers are not owned: whoever installs a service must keep it alive while it is installed.
GameServices g_Services;

[[noreturn]] void MissingService(const char* what)
{
    Raise(GameErrorKind::InvalidOperation, std::string("The game's ") + what + " is not installed");
}
} // namespace

// Replaces the whole set, so a slot left null in the argument uninstalls that service. Passing the
// answer back in restores the earlier set.
GameServices InstallGameServices(const GameServices& services)
{
    GameServices previous = g_Services;
    g_Services = services;
    return previous;
}

PrefStore& Prefs()
{
    if (!g_Services.prefs)
        MissingService("preference store");
    return *g_Services.prefs;
}

RandomSource& EngineRandom()
{
    if (!g_Services.random)
        MissingService("random generator");
    return *g_Services.random;
}

GameLog& Log()
{
    if (!g_Services.log)
        MissingService("log");
    return *g_Services.log;
}

SceneHost& Scenes()
{
    if (!g_Services.scenes)
        MissingService("scene host");
    return *g_Services.scenes;
}

IntPref::IntPref() : m_Key(GameLiterals::kIntPrefDefaultKey) {}

int32_t IntPref::Get() const
{
    return GetIntCreated(m_Key, m_Default);
}

void IntPref::Set(int32_t value) const
{
    Prefs().SetInt(m_Key, value);
}

int32_t GetIntCreated(const std::string& key, int32_t defaultValue)
{
    PrefStore& prefs = Prefs();
    // Only a missing key is written. One that holds another type passes this test, and GetInt then
    // answers the default without touching it.
    if (!prefs.HasKey(key))
        prefs.SetInt(key, defaultValue);
    return prefs.GetInt(key, defaultValue);
}

float GetFloatCreated(const std::string& key, float defaultValue)
{
    PrefStore& prefs = Prefs();
    if (!prefs.HasKey(key))
        prefs.SetFloat(key, defaultValue);
    return prefs.GetFloat(key, defaultValue);
}

void GameLog::WarnOnce(const std::string& subject, const std::string& text)
{
    constexpr size_t kMaxSubjects = 256;
    // The size is tested first: once 256 subjects are recorded, a 257th is neither stored nor
    // warned about. For a repeated subject, insert answers false.
    if (m_WarnedSubjects.size() >= kMaxSubjects || !m_WarnedSubjects.insert(subject).second)
        return;
    LogWarning(text);
}

// Both ends count as sane: 0 and exactly 10,000,000 seconds pass, while NaN, the infinities and
// negative times fail.
bool IsSaneTime(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= double(kMaxStoredTime);
}

std::string CleanName(const std::string& name)
{
    std::string clean;
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Control characters are dropped before counting, so a name of 32 letters with a tab among
        // them keeps all its letters.
        if (c < 0x20 || c == 0x7f)
            continue;
        // Count characters, not bytes: a continuation byte belongs to the one before.
        if ((c & 0xC0) != 0x80)
        {
            // The loop stops at the start of the 33rd character, not on reaching 32, so the
            // continuation bytes of the 32nd are still copied. Thirty-two two-byte letters give 64
            // whole bytes.
            if (characters == kMaxNameLength)
                break;
            ++characters;
        }
        clean += char(c);
    }
    return clean;
}

std::optional<float> StoredTime(const std::string& key)
{
    PrefStore& prefs = Prefs();
    if (!prefs.HasKey(key))
        return std::nullopt;
    // A value of another type answers the NaN default: no time either, as 0
    // would pass for a perfect run.
    const float value = prefs.GetFloat(key, std::numeric_limits<float>::quiet_NaN());
    if (IsSaneTime(value))
        return value;
    Log().WarnOnce(key, "The stored time " + key + " is not a time from 0 to " + std::to_string(int64_t(kMaxStoredTime)) +
                           " seconds; it is read as no time");
    return std::nullopt;
}

std::optional<std::string> StoredName(const std::string& key)
{
    PrefStore& prefs = Prefs();
    if (!prefs.HasKey(key))
        return std::nullopt;
    const std::string stored = prefs.GetString(key, std::string());
    std::string clean = CleanName(stored);
    // Cleaning only ever removes bytes, so comparing sizes is enough to tell whether anything
    // changed.
    if (clean.size() != stored.size())
        Log().WarnOnce(key, "The stored name " + key + " is longer than " + std::to_string(kMaxNameLength) +
                               " characters or holds control characters; it is read cleaned");
    return clean;
}
} // namespace Game
