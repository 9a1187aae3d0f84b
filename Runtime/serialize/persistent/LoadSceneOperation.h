#pragma once
// Loads one scene file: its objects (and what they reference) are produced
// and read on the "NorvaPreload" thread while the loading mutex is held;
// registration, awakening, the scene's root list and its managers happen
// on the main thread afterwards. The scene manager of the player runtime
// drives it; until that exists, callers start and integrate it themselves.
#include <atomic>
#include <string>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/threads/Thread.h"

class AwakeAfterLoadQueue;
class NorvaScene;

class LoadSceneOperation
{
public:
    LoadSceneOperation(const std::string& scenePath, NorvaScene& scene);
    ~LoadSceneOperation();
    LoadSceneOperation(const LoadSceneOperation&) = delete;
    LoadSceneOperation& operator=(const LoadSceneOperation&) = delete;

    // Starts the loading thread.
    void Start();
    bool IsLoadingDone() const { return m_LoadingDone.load(); }
    // Main thread: waits for the loading thread, then registers and awakens
    // the loaded objects and lists the scene's root transforms. False when
    // the scene file could not be loaded.
    bool Integrate();

    // Instance IDs of the scene file's objects, in file order.
    const std::vector<InstanceID>& GetSceneInstanceIDs() const { return m_SceneInstanceIDs; }
    // Whether the read ran on a thread other than the main thread.
    bool WasReadOffMainThread() const { return m_ReadOffMainThread; }

    static constexpr const char* kLoadingThreadName = "NorvaPreload";

private:
    static void* LoadingThreadMain(void* self);
    void LoadOnLoadingThread();

    std::string m_ScenePath;
    NorvaScene& m_Scene;
    Thread m_Thread;
    AwakeAfterLoadQueue* m_Queue;
    std::vector<InstanceID> m_SceneInstanceIDs;
    std::atomic<bool> m_LoadingDone;
    bool m_Loaded;
    bool m_ReadOffMainThread;
};
