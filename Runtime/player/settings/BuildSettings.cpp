/*
 * Reads and writes the description of the build and answers look-ups by scene name, build index,
 * native class and script key. While reading, Transfer checks the version before it reaches the
 * hash tables and sorts those tables at the end; the hash look-ups search by halving and depend on
 * that sort. AwakeAfterLoad derives the level names from the scene list, so GetLevelName answers
 * an empty string until it has run. The free path functions ignore ASCII case and convert between
 * asset paths and short scene paths.
 */
#include "Runtime/player/settings/BuildSettings.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(BuildSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(BuildSettings)

namespace
{
const char kOldestReadableVersion[] = "5.0.0a1";

void ExitProcess(int status)
{
    std::exit(status);
}

IncompatibleBuildExitFunction s_ExitFunction = &ExitProcess;

// Changes only A to Z, whatever the locale; the bytes of multi-byte UTF-8 characters pass through
// and must match exactly.
char FoldASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (FoldASCII(a[i]) != FoldASCII(b[i]))
            return false;
    }
    return true;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// The scene's bare name: the last path component without its extension.
std::string SceneName(std::string_view path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

// Sorts by the key GetRuntimeClassHash searches with: the class ID, or -1 for no class. Equal keys
// are ordered by hash, so the result of the unstable std::sort does not depend on the stored
// order.
bool LessByKeyThenHash(const RuntimeClassHashPair& a, const RuntimeClassHashPair& b)
{
    const int32_t ka = a.first != nullptr ? a.first->classID : -1;
    const int32_t kb = b.first != nullptr ? b.first->classID : -1;
    if (ka != kb)
        return ka < kb;
    return a.second < b.second;
}
} // namespace

void SetIncompatibleBuildExitFunction(IncompatibleBuildExitFunction function)
{
    s_ExitFunction = function != nullptr ? function : &ExitProcess;
}

bool PathStartsWithFolder(std::string_view path, std::string_view prefix)
{
    if (path.size() < prefix.size() || !EqualsIgnoringCase(path.substr(0, prefix.size()), prefix))
        return false;
    // A match must end at a folder boundary: "Assets" accepts "Assets/One" but not
    // "AssetsOld/One". An empty prefix matches every path.
    return prefix.empty() || prefix.size() == path.size() || path[prefix.size()] == '/' || prefix.back() == '/';
}

std::string GetSceneShortPath(std::string_view path)
{
    std::string withoutExtension = DeletePathNameExtension(path);
    // For "Assets/Levels/One.norva" the extension goes first, then everything up to the first
    // slash, which leaves "Levels/One". A path outside Assets loses only its extension.
    if (PathStartsWithFolder(path, "Assets/"))
    {
        const size_t slash = withoutExtension.find('/');
        if (slash != std::string::npos)
            return withoutExtension.substr(slash + 1);
    }
    return withoutExtension;
}

// Adds just what is absent: "Levels/One" becomes "Assets/Levels/One.norva", while a full asset
// path comes back unchanged, its letter case included.
std::string MakeSceneAssetPath(std::string_view name)
{
    std::string result;
    if (!PathStartsWithFolder(name, "Assets/"))
        result = "Assets/";
    result.append(name);
    if (!EndsWithIgnoringCase(name, ".norva"))
        result += ".norva";
    return result;
}

template<class TransferFunction>
void RuntimeClassHashPair::Transfer(TransferFunction& transfer)
{
    StoredTypeID key{first != nullptr ? first->classID : -1};
    transfer.Transfer(key, "first");
    if constexpr (TransferFunction::kIsReading)
    {
        // A class this runtime lacks still gets a record, so its hash is kept.
        first = nullptr;
        if (key.classID != -1)
        {
            first = FindTypeByClassID(key.classID);
            if (first == nullptr)
                first = FindTypeByClassIDOrUnregistered(key.classID);
        }
    }
    StoredHash128 hash{second};
    transfer.Transfer(hash, "second");
}

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

BuildSettings::~BuildSettings() = default;

void BuildSettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Recomputed from the scene list on each load, so three scenes give "level0", "level1" and
    // "level2".
    levelNames.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        levelNames[i] = Format("level%d", int(i));
}

std::string BuildSettings::GetLevelName(int32_t buildIndex) const
{
    if (buildIndex < 0 || size_t(buildIndex) >= levelNames.size())
        return std::string();
    return levelNames[size_t(buildIndex)];
}

int32_t BuildSettings::FindSceneBuildIndex(std::string_view nameOrPath) const
{
    // Without a slash only bare names are compared. Two scenes with one name in different folders
    // answer the lower build index.
    if (nameOrPath.find('/') == std::string_view::npos)
    {
        for (size_t i = 0; i < scenes.size(); ++i)
        {
            if (EqualsIgnoringCase(nameOrPath, SceneName(scenes[i])))
                return int32_t(i);
        }
        return -1;
    }
    // Full paths are tried across the whole list before short ones, so an exact path wins even
    // over an earlier scene whose short path also matches.
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        if (EqualsIgnoringCase(nameOrPath, scenes[i]))
            return int32_t(i);
    }
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        if (EqualsIgnoringCase(nameOrPath, GetSceneShortPath(scenes[i])))
            return int32_t(i);
    }
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeRecord* type) const
{
    // The key must be formed as in LessByKeyThenHash, or the search would run against the sort
    // order.
    const int32_t key = type != nullptr ? type->classID : -1;
    auto it = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), key, [](const RuntimeClassHashPair& pair, int32_t k) {
        return (pair.first != nullptr ? pair.first->classID : -1) < k;
    });
    // lower_bound stops at the first key that is not smaller, which may belong to another class,
    // so the record itself is compared.
    if (it != runtimeClassHashes.end() && it->first == type)
        return it->second;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    auto it = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), key, [](const ScriptHashPair& pair, const Hash128& k) {
        return pair.first < k;
    });
    // The entry found is not less than the key; if the key is not less than the entry either, the
    // two are equal.
    if (it != scriptHashes.end() && !(key < it->first))
        return it->second;
    return Hash128();
}

void BuildSettings::CheckVersionAfterRead()
{
    // The comparison is strict, so data written by exactly the oldest readable version is
    // accepted.
    if (IsVersionLess(ParseVersion(m_Version.c_str()), ParseVersion(kOldestReadableVersion)))
    {
        ErrorString("Incompatible build settings.");
        // The default function does not return. A replacement may, and reading then carries on
        // with the fields after the version.
        s_ExitFunction(1);
    }
}

void BuildSettings::SortHashesAfterRead()
{
    std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), &LessByKeyThenHash);
    // Lookups search by halving, which only works on sorted keys; data written
    // out of order would otherwise answer wrong hashes.
    std::stable_sort(scriptHashes.begin(), scriptHashes.end(), [](const ScriptHashPair& a, const ScriptHashPair& b) {
        return a.first < b.first;
    });
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    // One body serves reading and writing, so the order of these calls is the stored layout;
    // moving a field changes both directions at once.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    // Placed as soon as the version is known, so the default exit comes before the hash tables are
    // read.
    if constexpr (TransferFunction::kIsReading)
        CheckVersionAfterRead();
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    if constexpr (TransferFunction::kIsReading)
        SortHashesAfterRead();
}

NORVA_IMPLEMENT_TRANSFER(BuildSettings)

BuildSettings* GetBuildSettings()
{
    // A slot holding another class answers null rather than a wrong object.
    Object* manager = GetGameManager(kBuildSettingsIndex);
    return manager != nullptr && manager->Is<BuildSettings>() ? static_cast<BuildSettings*>(manager) : nullptr;
}

BuildSettings* GetBuildSettingsPtr()
{
    // A slot holding another class answers null rather than a wrong object.
    Object* manager = GetGameManagerPtr(kBuildSettingsIndex);
    return manager != nullptr && manager->Is<BuildSettings>() ? static_cast<BuildSettings*>(manager) : nullptr;
}
