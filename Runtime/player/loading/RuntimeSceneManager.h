#pragma once
// The list of run-time scenes, the active one, the game objects that survive
// single-mode loads, and the entry points that turn a scene name or build
// index into a scene load through the preload manager. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/GUID.h"

class AwakeAfterLoadQueue;
class LoadSceneOperation;
class NorvaScene;
class Object;

enum SceneLoadMode
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

// What a scene name or build index resolves to.
struct SceneLoadTarget
{
    std::string path;
    std::string fileName;
    std::string sharedAssetsPath;
    int32_t buildIndex = -1;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual NorvaScene* FindSceneByHandle(int32_t handle) const;
    virtual void MergeScenes(NorvaScene* source, NorvaScene* destination);

    // The scripts' entry: null (one logged error) when the scene is unknown.
    // The caller owns the first reference of the answer.
    LoadSceneOperation* LoadSceneAsync(const std::string& name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame);
    // Creates the scene and queues its load; the caller owns the first
    // reference of the operation. `outScene` may be null.
    LoadSceneOperation* LoadScene(const std::string& path, const std::string& fileName, const std::string& sharedAssetsPath,
                                  const NorvaGUID& guid, int32_t buildIndex, int32_t loadMode, bool mustCompleteNextFrame,
                                  NorvaScene** outScene = nullptr);
    // Loads and waits for every queued operation; answers the scene, or null
    // when the load failed (its shared-assets file is damaged).
    NorvaScene* LoadSceneSync(const std::string& path, const std::string& fileName, const std::string& sharedAssetsPath,
                              const NorvaGUID& guid, int32_t buildIndex, int32_t loadMode);
    // The empty scene that start-up makes active before the first load.
    NorvaScene* CreateInitialScene();

    // False (logged) when the name or index names no scene of the build.
    static bool ResolveSceneToLoad(const std::string& name, int32_t buildIndex, SceneLoadTarget& target);

    NorvaScene* GetActiveScene() const;
    bool SetActiveScene(NorvaScene* scene);
    // The scene whose activation is running, or null.
    NorvaScene* GetIntegratingScene() const;
    void GetScenesInState(std::vector<NorvaScene*>& list) const;
    const std::vector<NorvaScene*>& GetScenes() const { return m_Scenes; }
    const std::vector<NorvaScene*>& GetLoadingScenes() const { return m_LoadingScenes; }
    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }

    void BeginSceneIntegration(NorvaScene* scene);
    void EndSceneIntegration(NorvaScene* scene);
    // A load that read nothing: the scene leaves the lists without being
    // activated, and the loaded scenes stay as they are.
    void AbandonSceneLoad(NorvaScene* scene);

    // Single-mode teardown: forgets every loaded scene, keeps those loading.
    void ReleaseLoadedScenes();
    bool CanUnloadScene(NorvaScene* scene) const;
    // False when the scene may not be unloaded.
    bool UnloadScene(NorvaScene* scene);
    // At quit, after the preload manager stopped.
    void UnloadLoadingScenes();
    // Start-up, before the first load: forgets the scenes whose load is
    // pending (their loads are not cancelled).
    void ClearLoadingScenes();
    // Forgets every scene without unloading anything (start-up begins from
    // an empty list; also the last step of the manager's life).
    void ClearScenes();

    bool DontDestroyOnLoad(Object* object);
    const std::vector<InstanceID>& GetDontDestroyOnLoadList() const { return m_DontDestroyOnLoad; }
    void CollectDontDestroyOnLoadClosure(std::unordered_set<InstanceID>& set);

private:
    void QueueSceneLoad(NorvaScene* scene, const std::string& fileName, int32_t loadMode, bool mustCompleteNextFrame,
                        LoadSceneOperation** outOperation);
    void RunUnloadSteps(NorvaScene* scene);
    void RemoveFromScenes(NorvaScene* scene);

    std::vector<NorvaScene*> m_Scenes;
    std::vector<NorvaScene*> m_LoadingScenes;
    NorvaScene* m_ActiveScene = nullptr;
    std::vector<NorvaScene*> m_IntegratingScenes;
    std::vector<InstanceID> m_DontDestroyOnLoad;
};

// The scene's four level managers from the first bucket of its awake queue;
// missing ones are made with default settings.
void AssignLevelManagers(NorvaScene& scene, AwakeAfterLoadQueue& queue);
// Makes the scene's existing level managers the current ones.
void InstallLevelManagers(NorvaScene& scene);
// The manager of GameManagerTable index 24 to 27, or null.
Object* GetSceneLevelManager(NorvaScene& scene, int index);

// Created on first use.
RuntimeSceneManager& GetRuntimeSceneManager();
RuntimeSceneManager* GetRuntimeSceneManagerPtr();
// Frees the manager (its scenes are forgotten); the next getter makes a new one.
void DestroyRuntimeSceneManager();
