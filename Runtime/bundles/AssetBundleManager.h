#pragma once
// The one registry of loaded asset bundles. It answers which loaded bundle
// carries a name or a scene, orders the objects a load needs so that bundle
// assets come with their preload objects (scripts first, then file by file
// in stored order), and names the objects pending asset requests still
// need. Readers and writers may be on different threads: lookups take the
// read lock, registration and removal the write lock.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/SharedConstString.h"
#include "Runtime/files/LightweightReadWriteLock.h"

class AssetBundle;
class AssetBundleRequestOperation;

class AssetBundleManager
{
public:
    enum PreloadMode
    {
        kPreloadAll = 0,
        kPreloadScriptsOnly = 1,
    };

    AssetBundleManager();
    ~AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // Main thread.
    void AddBundle(AssetBundle& bundle);
    // Erases only the entries that name this bundle.
    void RemoveBundle(AssetBundle* bundle);

    // The caller holds the read lock.
    AssetBundle* FindBundleByName(const char* name) const;
    AssetBundle* FindSceneBundle(const std::string& scene, std::string& path) const;
    // Takes the read lock: the stored scene path and the scene's file inside
    // the bundle's archive.
    bool GetSceneArchivePath(const std::string& scene, std::string& bundlePath, std::string& sceneFile);

    // Replaces the list by the objects to load in load order, completed by
    // the preload data of the bundles (the given one, then those named) that
    // hold them.
    void CollectPreloadObjects(AssetBundle* bundle, const std::vector<SharedConstString>& dependencies, int mode, std::vector<InstanceID>& list);
    // The objects of the finished requests in the request set, ascending.
    void CollectRequestObjects(std::vector<InstanceID>& out);
    // CollectPreloadObjects for the bundle registered under bundleID; warns
    // and leaves the list when it is gone.
    void PrepareRequestObjects(InstanceID bundleID, int mode, std::vector<InstanceID>& list);

    void AddRequest(AssetBundleRequestOperation* request);
    void RemoveRequest(AssetBundleRequestOperation* request);

    LightweightReadWriteLock& GetLock() { return m_Lock; }

private:
    void ExpandPreloadObjects(AssetBundle* bundle, const std::vector<SharedConstString>& dependencies, const std::vector<InstanceID>& ids,
                              std::unordered_set<InstanceID>& visited, std::vector<InstanceID>& order, int depth);
    AssetBundle* FindBundleContainingAsset(AssetBundle* bundle, const std::vector<SharedConstString>& dependencies, InstanceID asset,
                                           std::vector<InstanceID>& preload);

    // Non-scene bundles by name, sorted by strcmp of the names.
    std::vector<std::pair<std::string, AssetBundle*>> m_Names;
    std::unordered_set<AssetBundleRequestOperation*> m_Requests;
    std::unordered_map<std::string, AssetBundle*> m_ScenePaths;
    std::unordered_map<std::string, AssetBundle*> m_SceneNames;
    LightweightReadWriteLock m_Lock;
};

// Made in the runtime-initialisation pass; null before and after.
AssetBundleManager* GetAssetBundleManager();
void CreateAssetBundleManager();
void DestroyAssetBundleManager();

// Removes the bundle from the manager, destroys it (with every object loaded
// from it when unloadAllObjects), closes its files, unmounts its archive and
// lets its data folder go. Main thread.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllObjects);
