#pragma once
// The part of a loaded scene that the transform tree needs: its list of root
// transforms. The scene manager of the player runtime owns the scenes and
// answers which scene new roots join.
#include <cstddef>

class Transform;

// Membership of a transform in a scene's root list.
struct SceneRootLink
{
    SceneRootLink* next = nullptr;
    SceneRootLink** previousNext = nullptr;
    Transform* owner = nullptr;

    bool IsListed() const { return previousNext != nullptr; }
};

class NorvaScene
{
public:
    NorvaScene() = default;
    ~NorvaScene();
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

private:
    SceneRootLink* m_FirstRoot = nullptr;
};

// Answers of the runtime scene manager; null while it has no scene.
typedef NorvaScene* SceneLookupFunction();
void SetTransformSceneLookups(SceneLookupFunction* activeScene, SceneLookupFunction* mostRecentlyAddedScene);
NorvaScene* GetActiveSceneForTransforms();
NorvaScene* GetMostRecentlyAddedSceneForTransforms();
