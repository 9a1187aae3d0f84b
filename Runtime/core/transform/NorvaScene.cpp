/*
 * Keeps the root transforms of a scene in a linked list whose links live inside the transforms, so
 * adding and removing allocate nothing and need no search. Each listed transform also records its
 * scene, and the two are changed together. Which scene is active or newest is asked through two
 * registered functions, with null as the answer until they are set.
 */
#include "Runtime/core/transform/NorvaScene.h"

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/PathNameUtility.h"

namespace
{
SceneLookupFunction* s_ActiveScene = nullptr;
SceneLookupFunction* s_MostRecentlyAddedScene = nullptr;

}

NorvaScene::~NorvaScene()
{
    // Each removal moves m_FirstRoot on, which ends the loop, and clears the transform's record so
    // that it doesn't point to a destroyed scene.
    while (m_FirstRoot != nullptr)
        RemoveRootTransform(*m_FirstRoot->owner);
}

NorvaScene* NorvaScene::Create(const std::string& path, const std::string& sharedAssetsPath, const NorvaGUID& guid, int32_t buildIndex)
{
    NorvaScene* scene = NORVA_NEW(NorvaScene, kMemSceneManager)();
    {
        // The lock covers only the handle allocation.
        ObjectCreationLock lock;
        scene->m_Handle = AllocateRuntimeInstanceID();
    }
    scene->m_Path = path;
    scene->m_Name = DeletePathNameExtension(GetLastPathNameComponent(path));
    scene->m_SharedAssetsPath = sharedAssetsPath;
    scene->m_GUID = guid;
    scene->m_BuildIndex = buildIndex;
    return scene;
}

void NorvaScene::Release()
{
    ThreadSharedObject::Release(kMemSceneManager);
}

void NorvaScene::AddRootTransform(Transform& transform)
{
    SceneRootLink& link = transform.GetSceneLinkInternal();
    // A transform listed in another scene is skipped too; it must be removed there first.
    if (link.IsListed())
        return;
    link.owner = &transform;
    link.next = m_FirstRoot;
    // previousNext holds the address of the pointer that leads here, either m_FirstRoot or the
    // preceding link's next, so removal treats the front like any other place.
    link.previousNext = &m_FirstRoot;
    if (m_FirstRoot != nullptr)
        m_FirstRoot->previousNext = &link.next;
    m_FirstRoot = &link;
    transform.SetSceneRecordInternal(this);
}

void NorvaScene::RemoveRootTransform(Transform& transform)
{
    SceneRootLink& link = transform.GetSceneLinkInternal();
    if (link.IsListed())
    {
        *link.previousNext = link.next;
        if (link.next != nullptr)
            link.next->previousNext = link.previousNext;
        link.next = nullptr;
        link.previousNext = nullptr;
    }
    transform.SetSceneRecordInternal(nullptr);
}

Transform* NorvaScene::GetFirstRootTransform() const
{
    return m_FirstRoot != nullptr ? m_FirstRoot->owner : nullptr;
}

Transform* NorvaScene::GetNextRootTransform(const Transform& transform)
{
    // Removing a transform clears its next link, so a loop that removes roots must fetch the next
    // one beforehand.
    const SceneRootLink* next = const_cast<Transform&>(transform).GetSceneLinkInternal().next;
    return next != nullptr ? next->owner : nullptr;
}

size_t NorvaScene::GetRootCount() const
{
    size_t count = 0;
    for (const SceneRootLink* link = m_FirstRoot; link != nullptr; link = link->next)
        ++count;
    return count;
}

void SetTransformSceneLookups(SceneLookupFunction* activeScene, SceneLookupFunction* mostRecentlyAddedScene)
{
    s_ActiveScene = activeScene;
    s_MostRecentlyAddedScene = mostRecentlyAddedScene;
}

NorvaScene* GetActiveSceneForTransforms()
{
    return s_ActiveScene != nullptr ? s_ActiveScene() : nullptr;
}

NorvaScene* GetMostRecentlyAddedSceneForTransforms()
{
    return s_MostRecentlyAddedScene != nullptr ? s_MostRecentlyAddedScene() : nullptr;
}
