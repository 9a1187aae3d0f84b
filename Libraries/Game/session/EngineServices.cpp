/*
 * Connects the game's model to the engine's script API in both directions. InstallEngineServices
 * hands four adapters to InstallGameServices and a resource reader to the level text loader, so
 * that model code calling Prefs, EngineRandom, Log or Scenes ends up in the engine. Errors travel
 * the other way: RunModel catches a GameError, and RaiseAsManaged picks the managed exception from
 * its kind. The model's side works in UTF-8 std::string, the engine's in managed strings, and each
 * adapter converts at the border.
 */
#include "Libraries/Game/session/EngineServices.h"

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/LevelTextLoader.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
trx::String* Text(const std::string& text)
{
    return trx::String::FromUtf8(text);
}

// Keeps no copy of any value: each read asks the engine's store, so a change a script makes
// directly through PlayerPrefs is seen at the next read.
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

// The engine's generator is shared with scripts: a seed set here changes what they draw too, and
// their draws move the model's sequence on.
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
class EngineSceneHost final : public SceneHost
{
public:
    void LoadScene(const std::string& name) override { NorvaEngine::SceneManager::LoadScene(Text(name)); }
    void SetTimeScale(float scale) override { NorvaEngine::Time::set_timeScale(scale); }
    void UnloadUnusedAssets() override { NorvaEngine::Resources::UnloadUnusedAssets(); }
};
} // namespace

void InstallEngineServices()
{
    // GameServices holds plain pointers, so the adapters are function statics that outlive this
    // call. A second call installs the same objects again, and the log keeps its record of
    // subjects already warned about.
    static EnginePrefStore prefs;
    static EngineRandomSource random;
    static EngineLog log;
    // Replaces GameLog's default of true: without the switch, Detail lines are dropped.
    log.showDetails = HasPlayerSwitch("-verbose");
    static EngineSceneHost scenes;
    InstallGameServices(GameServices{&prefs, &random, &log, &scenes});
    // Level files are text assets of the resources; another class at the
    // path is the invalid-cast error.
    InstallLevelTextSource([](const std::string& path) -> std::optional<std::string> {
        NorvaEngine::Object* loaded = NorvaEngine::Resources::Load(Text(path));
        auto* asset = NorvaEngine::CastTo<NorvaEngine::TextAsset>(loaded);
        // A path without an asset answers nullopt rather than raising, which keeps a missing level
        // file distinct from one whose text is empty.
        if (!NorvaEngine::Object::op_Implicit(asset))
            return std::nullopt;
        return trx::ToUtf8(asset->get_text());
    });
}

// No case needs a break because each raise leaves the function. The message pointer belongs to the
// error, which RunModel's catch block keeps alive during the call.
void RaiseAsManaged(const GameError& error)
{
    const char* message = error.what();
    switch (error.Kind())
    {
    case GameErrorKind::General: trx::Raise(trx::CreateEngineException(message));
    case GameErrorKind::NotImplemented: trx::RaiseException("System", "NotImplementedException", message);
    case GameErrorKind::NullReference: trx::RaiseException("System", "NullReferenceException", message);
    case GameErrorKind::IndexOutOfRange: trx::RaiseException("System", "IndexOutOfRangeException", message);
    case GameErrorKind::Format: trx::RaiseException("System", "FormatException", message);
    case GameErrorKind::Argument: trx::RaiseArgumentException(message);
    case GameErrorKind::InvalidOperation: trx::RaiseInvalidOperationException(message);
    case GameErrorKind::NotSupported: trx::RaiseException("System", "NotSupportedException", message);
    case GameErrorKind::Overflow: trx::RaiseException("System", "OverflowException", message);
    // The class library here has no stream exceptions: a truncated binary
    // form reaches scripts as the engine's exception with its message.
    case GameErrorKind::EndOfStream: break;
    }
    // Also takes any kind that has no case above, so the function keeps its promise never to
    // return.
    trx::Raise(trx::CreateEngineException(message));
}
int DeleteGameData()
{
    int deleted = 0;
    // Prefixes are cleared one after another, so a key that matches two of them is gone by the
    // second pass and is counted once.
    for (const char* prefix : GameLiterals::kGameKeyPrefixes)
        deleted += NorvaEngine::PlayerPrefs::DeleteKeysWithPrefix(Text(prefix));
    return deleted;
}
} // namespace Game
