/*
 * Keeps the tables of loaded bundles and answers from them which bundle holds an asset or scene
 * and what must be loaded with it; it also takes bundles apart. Ordinary bundles are filed by
 * name, scene bundles by scene path and short scene name. The tables hold plain pointers, so a
 * bundle must leave through RemoveBundle before it is destroyed, which UnloadAssetBundle does
 * first. m_Lock guards the tables; FindBundleByName and FindSceneBundle take no lock and rely on
 * their callers for it.
 */
#include "Runtime/bundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/bundles/AssetBundleLoadOperation.h"
#include "Runtime/bundles/StaticObjectHolder.h"
#include "Runtime/bundles/CachingManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/AssetBundleFileSystem.h"
#include "Runtime/files/CaseFolding.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/serialize/persistent/InstanceIDRemapper.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

namespace
{
// "Assets/Levels/Harbor.norva" gives "Harbor".
std::string ShortSceneName(const std::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ToLower(a) == ToLower(b);
}

// Erases the entry only while it names this bundle: a bundle registered
// later under the same key keeps its entry.
void EraseIfOwned(std::unordered_map<std::string, AssetBundle*>& table, const std::string& key, const AssetBundle* bundle)
{
    const auto found = table.find(key);
    if (found != table.end() && found->second == bundle)
        table.erase(found);
}

// Asks the live object first and otherwise the persistent manager's record, so the type is known
// without loading the object. An ID unknown to both counts as no script.
bool IsManagedScriptObject(InstanceID id)
{
    const TypeRecord* type = nullptr;
    if (const Object* object = FindObjectByInstanceID(id, true))
        type = object->GetTypeRecord();
    else if (PersistentManager* manager = GetPersistentManagerPtr())
        type = manager->GetObjectClassByInstanceID(id);
    return type != nullptr && type->classID == ClassID::ManagedScript;
}

std::vector<SharedConstString> ToSharedNames(const std::vector<std::string>& names)
{
    std::vector<SharedConstString> shared(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        shared[i].Assign(names[i].c_str(), kMemString);
    return shared;
}

// What scene loading and the unused-asset sweep ask of the manager.
void CompletePreloadList(std::vector<InstanceID>& list, const std::vector<std::string>& bundleNames)
{
    // There is no starting bundle here, so the named bundles are the only places searched. With no
    // names the list is merely put in load order, and without a manager it stays as it is.
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->CollectPreloadObjects(nullptr, ToSharedNames(bundleNames), AssetBundleManager::kPreloadAll, list);
}

void CollectLoadingBundleIDs(std::vector<InstanceID>& out)
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->CollectRequestObjects(out);
}

bool FindSceneByName(const std::string& name, std::string& path, std::string& fileName)
{
    AssetBundleManager* manager = GetAssetBundleManager();
    return manager != nullptr && manager->GetSceneArchivePath(name, path, fileName);
}

StaticObjectHolder<AssetBundleManager> s_Manager("AssetBundle", "AssetBundleManager", kMemManager, 16, StaticObjectHolder<AssetBundleManager>::kCreateInInitPass, 1);
} // namespace

AssetBundleManager* GetAssetBundleManager()
{
    return s_Manager.Get();
}

void CreateAssetBundleManager()
{
    s_Manager.Create();
}

void DestroyAssetBundleManager()
{
    s_Manager.Destroy();
}

AssetBundleManager::AssetBundleManager()
{
    // Static because its address is handed out and used long after the constructor has returned.
    static const AssetBundleLoadingSeam kSeam = {&CompletePreloadList, &CollectLoadingBundleIDs, &FindSceneByName};
    SetAssetBundleLoadingSeam(&kSeam);
}

// The bundles the tables name are not touched.
AssetBundleManager::~AssetBundleManager()
{
    // Takes the callbacks back, so loading code no longer calls into a manager that is going away.
    SetAssetBundleLoadingSeam(nullptr);
}

void AssetBundleManager::AddBundle(AssetBundle& bundle)
{
    WriteLockScope lock(m_Lock);
    if (!bundle.m_IsStreamedSceneAssetBundle)
    {
        const std::string name = bundle.m_AssetBundleName.c_str();
        // Finds the insertion place that keeps m_Names sorted byte-wise. FindBundleByName searches
        // with the same comparison, so the two must change together.
        const auto place = std::lower_bound(m_Names.begin(), m_Names.end(), name, [](const std::pair<std::string, AssetBundle*>& entry, const std::string& key) {
            return std::strcmp(entry.first.c_str(), key.c_str()) < 0;
        });
        // For names the bundle added last wins; for scene paths below, the first one keeps its
        // entry.
        if (place != m_Names.end() && place->first == name)
            place->second = &bundle;
        else
            m_Names.insert(place, {name, &bundle});
        return;
    }
    // The container keys of a scene bundle are its scene paths.
    for (const auto& entry : bundle.m_Container)
    {
        const auto inserted = m_ScenePaths.emplace(entry.first, &bundle);
        if (inserted.second)
        {
            // Also keeps an existing entry. With "Assets/A/Main.norva" in one bundle and
            // "Assets/B/Main.norva" in a later one, both paths are registered but "Main" still
            // finds the first bundle.
            m_SceneNames.emplace(ShortSceneName(entry.first), &bundle);
            continue;
        }
        // A failed emplace returns the entry in the way, which is how the warning can name the
        // bundle that holds the scene. A path repeated within one bundle's container ends here
        // too.
        WarningString(Format("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.", entry.first.c_str(), bundle.GetName(),
                             inserted.first->second->GetName()));
    }
}

void AssetBundleManager::RemoveBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    WriteLockScope lock(m_Lock);
    // The flag and the container keys choose the entries to erase, so neither may change between
    // AddBundle and this call, or pointers to the bundle would stay behind.
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        // Matches by pointer, not by name: a later bundle that took over the name keeps it, and
        // removing a bundle that was never added does nothing. CreateBundleObject depends on the
        // latter when it refuses a bundle before registering it.
        m_Names.erase(std::remove_if(m_Names.begin(), m_Names.end(), [bundle](const std::pair<std::string, AssetBundle*>& entry) { return entry.second == bundle; }),
                      m_Names.end());
        return;
    }
    for (const auto& entry : bundle->m_Container)
    {
        EraseIfOwned(m_ScenePaths, entry.first, bundle);
        EraseIfOwned(m_SceneNames, ShortSceneName(entry.first), bundle);
    }
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name) const
{
    // A null name is looked up as the empty one.
    const std::string key = name != nullptr ? name : "";
    const auto place = std::lower_bound(m_Names.begin(), m_Names.end(), key, [](const std::pair<std::string, AssetBundle*>& entry, const std::string& wanted) {
        return std::strcmp(entry.first.c_str(), wanted.c_str()) < 0;
    });
    // The search returns the first entry not below the key, which may be a different name or the
    // end.
    return place != m_Names.end() && place->first == key ? place->second : nullptr;
}

AssetBundle* AssetBundleManager::FindSceneBundle(const std::string& scene, std::string& path) const
{
    // Text without a slash is a short scene name, anything else a path.
    if (scene.find('/') == std::string::npos)
    {
        const auto found = m_SceneNames.find(scene);
        if (found == m_SceneNames.end())
            return nullptr;
        // The name table stores no path, so it is recovered from the container. Entries come in
        // key order, so if two scenes of the bundle share the short name, the lower path is taken.
        for (const auto& entry : found->second->m_Container)
        {
            if (EqualsIgnoringCase(ShortSceneName(entry.first), scene))
            {
                path = entry.first;
                break;
            }
        }
        return found->second;
    }
    // "Assets/" in front and ".norva" behind when either is missing.
    const auto found = m_ScenePaths.find(MakeSceneAssetPath(scene));
    if (found == m_ScenePaths.end())
        return nullptr;
    // Returns the stored key, so the caller gets the completed path even if it asked with a
    // shortened one.
    path = found->first;
    return found->second;
}

bool AssetBundleManager::GetSceneArchivePath(const std::string& scene, std::string& bundlePath, std::string& sceneFile)
{
    ReadLockScope lock(m_Lock);
    // A local result, so both output strings stay unchanged when the lookup fails.
    std::string path;
    AssetBundle* bundle = FindSceneBundle(scene, path);
    if (bundle == nullptr)
        return false;
    const ArchiveStorageReader* reader = bundle->GetArchiveStorage();
    // The archive folder is derived from the first node's name, so a directory with at least one
    // node is required.
    if (reader == nullptr || !reader->IsDirectoryLoaded() || reader->GetNodes().empty())
        return false;
    bundlePath = path;
    // With first node "BuildPlayer-Harbor" and path "Assets/Harbor.norva" this gives
    // "archive:/BuildPlayer-Harbor/BuildPlayer-Harbor".
    sceneFile = AppendPathName(GetBundleArchivePath(reader->GetNodes()[0].name.c_str()), "BuildPlayer-" + ShortSceneName(path));
    return true;
}

AssetBundle* AssetBundleManager::FindBundleContainingAsset(AssetBundle* bundle, const std::vector<SharedConstString>& dependencies, InstanceID asset,
                                                           std::vector<InstanceID>& preload)
{
    ReadLockScope lock(m_Lock);
    // The bundle itself goes before its dependencies, which are tried in list order. A miss adds
    // nothing to preload, so the same list can be passed on to the next candidate.
    if (bundle != nullptr && bundle->CollectPreloadData(asset, preload))
        return bundle;
    for (const SharedConstString& name : dependencies)
    {
        // A dependency that is not loaded is skipped without an error.
        AssetBundle* dependency = FindBundleByName(name.c_str());
        if (dependency != nullptr && dependency->CollectPreloadData(asset, preload))
            return dependency;
    }
    return nullptr;
}

void AssetBundleManager::ExpandPreloadObjects(AssetBundle* bundle, const std::vector<SharedConstString>& dependencies, const std::vector<InstanceID>& ids,
                                              std::unordered_set<InstanceID>& visited, std::vector<InstanceID>& order, int)
{
    // A work list instead of recursion: chains of preload data come from
    // bundle files and may be as long as they like.
    struct Work
    {
        AssetBundle* bundle;
        // The names that go with this item's bundle: objects preloaded from a dependency are
        // searched in that bundle and in its own dependencies, not in those of the bundle the walk
        // began with.
        std::vector<SharedConstString> dependencies;
        std::vector<InstanceID> ids;
    };
    std::vector<Work> pending;
    pending.push_back(Work{bundle, dependencies, ids});
    while (!pending.empty())
    {
        // Moved out before the pop, since the pushes below may reallocate the vector.
        Work work = std::move(pending.back());
        pending.pop_back();
        for (InstanceID id : work.ids)
        {
            // Marking an ID on first sight ends cycles and drops duplicates. Asked for A and B,
            // where A preloads C and A, the order becomes A, B, C and the second A is skipped.
            if (!visited.insert(id).second)
                continue;
            order.push_back(id);
            // An object already in memory stays in the list, but its preload data is not followed.
            if (FindObjectByInstanceID(id, true) != nullptr)
                continue;
            std::vector<InstanceID> preload;
            AssetBundle* holder = FindBundleContainingAsset(work.bundle, work.dependencies, id, preload);
            // The newest item is handled first, so the resulting order is no load order yet;
            // CollectPreloadObjects sorts it afterwards.
            if (holder != nullptr && !preload.empty())
                pending.push_back(Work{holder, holder->m_Dependencies, std::move(preload)});
        }
    }
}

void AssetBundleManager::CollectPreloadObjects(AssetBundle* bundle, const std::vector<SharedConstString>& dependencies, int mode, std::vector<InstanceID>& list)
{
    if (list.empty())
        return;
    std::vector<InstanceID> ids;
    // With nowhere to search, the IDs are taken as given, duplicates included.
    if (dependencies.empty() && bundle == nullptr)
    {
        ids = list;
    }
    else
    {
        std::unordered_set<InstanceID> visited;
        ExpandPreloadObjects(bundle, dependencies, list, visited, ids, 0);
    }

    struct Record
    {
        // First sort key: -1 for scripts and 0 for the rest, so scripts are loaded before the
        // objects that may use them.
        int32_t scriptFlag;
        int32_t fileIndex;
        int64_t localID;
        InstanceID id;
    };
    std::vector<Record> records;
    records.reserve(ids.size());
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (InstanceID id : ids)
    {
        const bool script = IsManagedScriptObject(id);
        if (mode == kPreloadScriptsOnly && !script)
            continue;
        SerializedFileLocalID place{0, 0};
        // An object without a stored place gets file 0 and local ID 0; resetting it here discards
        // anything a failed lookup wrote.
        if (persistent == nullptr || !persistent->InstanceIDToFileAndLocalID(id, place))
            place = SerializedFileLocalID{0, 0};
        records.push_back(Record{script ? -1 : 0, place.fileIndex, place.localID, id});
    }
    // Sorts by script flag, then file, then local ID, which keeps the objects of one file
    // together. A script at file 7, ID 3 comes before objects at file 2, ID 1 and file 2, ID 5.
    // The instance ID is no key, so records with equal places have no fixed order among
    // themselves.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.scriptFlag, a.fileIndex, a.localID) < std::tie(b.scriptFlag, b.fileIndex, b.localID);
    });
    list.clear();
    for (const Record& record : records)
        list.push_back(record.id);
}

void AssetBundleManager::AddRequest(AssetBundleRequestOperation* request)
{
    WriteLockScope lock(m_Lock);
    // Only the pointer is kept, with no reference taken; the request's destructor calls
    // RemoveRequest.
    m_Requests.insert(request);
}

void AssetBundleManager::RemoveRequest(AssetBundleRequestOperation* request)
{
    WriteLockScope lock(m_Lock);
    m_Requests.erase(request);
}

void AssetBundleManager::CollectRequestObjects(std::vector<InstanceID>& out)
{
    ReadLockScope lock(m_Lock);
    if (m_Requests.empty())
        return;
    // The set merges IDs shared by several requests and gives them in ascending order.
    std::set<InstanceID> ids;
    for (AssetBundleRequestOperation* request : m_Requests)
    {
        if (!request->IsDone())
            continue;
        ids.insert(request->GetRequestedIDs().begin(), request->GetRequestedIDs().end());
        ids.insert(request->GetPreloadIDs().begin(), request->GetPreloadIDs().end());
    }
    // Appends, so what the caller already collected stays in the list.
    out.insert(out.end(), ids.begin(), ids.end());
}

void AssetBundleManager::PrepareRequestObjects(InstanceID bundleID, int mode, std::vector<InstanceID>& list)
{
    Object* object = bundleID != 0 ? FindObjectByInstanceID(bundleID, true) : nullptr;
    if (object == nullptr)
    {
        // The list is left as it was, so the request goes on with its bare IDs.
        WarningString("Asset bundle was already unloaded.");
        return;
    }
    ReadLockScope lock(m_Lock);
    if (object->Is<AssetBundle>())
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(object);
        CollectPreloadObjects(bundle, bundle->m_Dependencies, mode, list);
    }
    else
    {
        // An object that is not a bundle offers no preload data, so the list is only filtered by
        // mode and sorted.
        CollectPreloadObjects(nullptr, {}, mode, list);
    }
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllObjects)
{
    // Comes first, so later lookups cannot return a bundle that is being taken apart.
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->RemoveBundle(&bundle);
    ArchiveStorageReader* reader = bundle.GetArchiveStorage();
    // Without a reader the file paths are unknown, so the call stops here and the bundle object
    // remains.
    if (reader == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    // Copied, because the bundle is destroyed before the folder is dealt with.
    const std::string dataFolder = bundle.GetDataFolder();
    const bool inCache = bundle.IsDataInCache();
    std::vector<std::string> files;
    if (!reader->GetNodes().empty())
    {
        // Built from the first node just as in LoadBundleFiles, so these are the paths under which
        // the streams were opened.
        const std::string prefix = GetBundleArchivePath(reader->GetNodes()[0].name.c_str());
        for (const ArchiveNode& node : reader->GetNodes())
            if ((node.flags & kNodeSerializedFile) != 0)
                files.push_back(AppendPathName(prefix, node.name.c_str()));
    }

    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr)
    {
        for (const std::string& path : files)
        {
            // When false, objects already loaded stay alive and only their tie to the file is
            // dropped below.
            if (unloadAllObjects)
            {
                std::set<InstanceID> ids;
                persistent->GetLoadedInstanceIDsOfFile(path, ids);
                // The bundle object can be stored in its own file, yet it is still needed here and
                // is destroyed separately further down.
                ids.erase(bundle.GetInstanceID());
                // Found first, so the persistent manager is never asked
                // while the creation lock is held.
                std::vector<std::pair<InstanceID, Object*>> objects;
                for (InstanceID id : ids)
                    if (Object* object = FindObjectByInstanceID(id, true))
                        objects.emplace_back(id, object);
                ObjectCreationLock lock;
                for (const auto& [id, object] : objects)
                    if (IsObjectStillRegistered(id, object))
                        DestroyObjectUnlocked(object);
            }
            // Has to follow the query above, which needs the link between file and instance IDs.
            persistent->ForgetFileInstanceIDs(path);
        }
    }

    // The reader leaves the bundle before the bundle goes.
    bundle.ReleaseArchiveStorage();
    // The reference passed in is dead after this line; what follows uses only the reader and the
    // copies.
    DestroyObjectByInstanceID(bundle.GetInstanceID());

    // Streams close after the objects are gone and before the archive they read from is unmounted.
    if (persistent != nullptr)
        for (const std::string& path : files)
            persistent->UnloadStream(path, true);
    GetAssetBundleFileSystem()->RemoveArchive(reader);
    // Drops the reference the bundle used to own. It comes after RemoveArchive, which still needs
    // the pointer.
    reader->Release();

    // A cached data folder stays and may be evicted again; a temporary one goes.
    if (dataFolder.empty())
        return;
    if (inCache)
    {
        GetCachingManager().UnlockFolder(dataFolder);
        return;
    }
    // Left until the streams are closed and the reader is released, since the archive may lie
    // inside this folder.
    DeletePath(dataFolder);
    if (GetFileSystem() != nullptr)
        GetFileSystem()->ReleaseMemoryFileSystem();
}
