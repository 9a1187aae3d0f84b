#pragma once
// A run-time scene: the files it was loaded from, its four per-scene managers
// and its list of root transforms. Scenes are shared by reference count (the
// scene manager's lists and a load in flight each hold one); the scene
// manager of the player runtime owns them and answers which scene new roots
// join.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/GUID.h"
#include "Runtime/core/utility/ThreadSharedObject.h"

class Transform;

// Membership of a transform in a scene's root list.
struct SceneRootLink
{
    SceneRootLink* next = nullptr;
    SceneRootLink** previousNext = nullptr;
    Transform* owner = nullptr;

    bool IsListed() const { return previousNext != nullptr; }
};

class NorvaScene : public ThreadSharedObject
{
public:
    enum LoadingState
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int kLevelManagerCount = 4;

    // A scene on the stack or in a test keeps the default handle 0; the scene
    // manager makes its scenes with Create.
    NorvaScene() = default;
    ~NorvaScene() override;
    // Made under the scene-manager label with a new run-time handle; the
    // caller holds the first reference.
    static NorvaScene* Create(const std::string& path, const std::string& sharedAssetsPath, const NorvaGUID& guid, int32_t buildIndex);
    // Drops one reference; the last one frees the scene.
    void Release();
    NorvaScene(const NorvaScene&) = delete;
    NorvaScene& operator=(const NorvaScene&) = delete;

    // Links the transform at the front and records this scene in it; nothing
    // when the transform is listed already.
    void AddRootTransform(Transform& transform);
    // Unlinks a listed transform and always clears its recorded scene.
    void RemoveRootTransform(Transform& transform);

    // Front to back (most recently added first).
    Transform* GetFirstRootTransform() const;
    static Transform* GetNextRootTransform(const Transform& transform);
    size_t GetRootCount() const;

    int32_t GetHandle() const { return m_Handle; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const NorvaGUID& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetLoadingState() const { return m_LoadingState; }
    void SetLoadingState(int32_t state) { m_LoadingState = state; }
    InstanceID GetLevelManagerID(int slot) const { return m_LevelManagers[slot]; }
    void SetLevelManagerID(int slot, InstanceID id) { m_LevelManagers[slot] = id; }

private:
    int32_t m_Handle = 0;
    std::string m_Path;
    std::string m_Name;
    std::string m_SharedAssetsPath;
    NorvaGUID m_GUID;
    int32_t m_BuildIndex = -1;
    int32_t m_LoadingState = kNotLoaded;
    InstanceID m_LevelManagers[kLevelManagerCount] = {};
    SceneRootLink* m_FirstRoot = nullptr;
};

// Answers of the runtime scene manager; null while it has no scene.
typedef NorvaScene* SceneLookupFunction();
void SetTransformSceneLookups(SceneLookupFunction* activeScene, SceneLookupFunction* mostRecentlyAddedScene);
NorvaScene* GetActiveSceneForTransforms();
NorvaScene* GetMostRecentlyAddedSceneForTransforms();
