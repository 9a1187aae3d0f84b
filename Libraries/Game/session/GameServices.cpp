#include "Libraries/Game/session/GameServices.h"

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"

namespace Game
{
namespace
{
GameServices g_Services;

[[noreturn]] void MissingService(const char* what)
{
    Raise(GameErrorKind::InvalidOperation, std::string("The game's ") + what + " is not installed");
}
} // namespace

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
} // namespace Game
