#include "Libraries/Game/session/EngineServices.h"

#include "Libraries/Game/session/GameServices.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
trx::String* Text(const std::string& text)
{
    return trx::String::FromUtf8(text);
}

class EnginePrefStore final : public PrefStore
{
public:
    bool HasKey(const std::string& key) override { return NorvaEngine::PlayerPrefs::HasKey(Text(key)); }
    int32_t GetInt(const std::string& key, int32_t defaultValue) override { return NorvaEngine::PlayerPrefs::GetIntOr(Text(key), defaultValue); }
    float GetFloat(const std::string& key, float defaultValue) override { return NorvaEngine::PlayerPrefs::GetFloatOr(Text(key), defaultValue); }
    std::string GetString(const std::string& key, const std::string& defaultValue) override
    {
        return trx::ToUtf8(NorvaEngine::PlayerPrefs::GetStringOr(Text(key), Text(defaultValue)));
    }
    void SetInt(const std::string& key, int32_t value) override { NorvaEngine::PlayerPrefs::SetInt(Text(key), value); }
    void SetFloat(const std::string& key, float value) override { NorvaEngine::PlayerPrefs::SetFloat(Text(key), value); }
    void SetString(const std::string& key, const std::string& value) override { NorvaEngine::PlayerPrefs::SetString(Text(key), Text(value)); }
    void DeleteKey(const std::string& key) override { NorvaEngine::PlayerPrefs::DeleteKey(Text(key)); }
};

class EngineRandomSource final : public RandomSource
{
public:
    void SetSeed(int32_t seed) override { NorvaEngine::Random::set_seed(seed); }
    float Range(float min, float max) override { return NorvaEngine::Random::Range(min, max); }
};

class EngineLog final : public GameLog
{
public:
    void Log(const std::string& text) override { NorvaEngine::Debug::Log(Text(text)); }
    void LogWarning(const std::string& text) override { NorvaEngine::Debug::LogWarning(Text(text)); }
};
} // namespace

void InstallEngineServices()
{
    static EnginePrefStore prefs;
    static EngineRandomSource random;
    static EngineLog log;
    InstallGameServices(GameServices{&prefs, &random, &log});
}
} // namespace Game
