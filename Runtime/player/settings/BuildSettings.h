#pragma once
// What the running build is: its scenes in build order, the graphics APIs to
// try, a few facts other parts consult, the engine version that wrote the
// data and the hashes that let bundle loading refuse foreign builds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

struct TypeRecord;

// {native class, hash}; the class is stored as its persistent class ID
// ("Type*", four bytes), -1 for none.
struct RuntimeClassHashPair
{
    const TypeRecord* first = nullptr;
    Hash128 second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ScriptHashPair
{
    Hash128 first;
    Hash128 second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredHash128 key{first};
        StoredHash128 value{second};
        transfer.Transfer(key, "first");
        transfer.Transfer(value, "second");
    }
};

class BuildSettings : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(BuildSettings, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(BuildSettings)
public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);
    ~BuildSettings() override;

    void AwakeAfterLoad(int mode) override;

    // "" for an index outside the scene list.
    std::string GetLevelName(int32_t buildIndex) const;
    // Build index of the first scene whose name (no "/" in the argument) or
    // path matches, ASCII case-insensitively; -1 when none does.
    int32_t FindSceneBuildIndex(std::string_view nameOrPath) const;
    // The all-zero hash when nothing is stored for the key.
    Hash128 GetRuntimeClassHash(const TypeRecord* type) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    int32_t GetSceneCount() const { return static_cast<int32_t>(scenes.size()); }

    std::vector<std::string> scenes;
    std::vector<std::string> preloadedPlugins;
    std::vector<std::string> enabledVRDevices;
    bool isEmbedded = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    std::string m_Version = "1.6.0";
    std::string m_AuthToken;
    StoredMap<RuntimeClassHashPair> runtimeClassHashes;
    StoredMap<ScriptHashPair> scriptHashes;
    std::vector<int32_t> m_GraphicsAPIs;

    // Not stored: "level<i>" for every scene.
    std::vector<std::string> levelNames;

private:
    // Refuses data older than the oldest layout this player reads.
    void CheckVersionAfterRead();
    void SortHashesAfterRead();
};

BuildSettings* GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

// Too-old build settings end the process; tests replace the ending so they
// can observe it. Null restores the default (exit with the status).
typedef void (*IncompatibleBuildExitFunction)(int status);
void SetIncompatibleBuildExitFunction(IncompatibleBuildExitFunction function);

bool PathStartsWithFolder(std::string_view path, std::string_view prefix);
std::string GetSceneShortPath(std::string_view path);
std::string MakeSceneAssetPath(std::string_view name);
