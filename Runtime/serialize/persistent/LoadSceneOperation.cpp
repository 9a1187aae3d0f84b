/*
 * Splits a scene load between two threads. The loading thread opens and reads the file and leaves
 * the produced objects in m_Queue; Integrate then joins that thread and registers, awakens and
 * files the objects under the scene. The queue, the ID list and m_Loaded have no lock of their
 * own, so they may be used from outside only once the thread is done.
 */
#include "Runtime/serialize/persistent/LoadSceneOperation.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

LoadSceneOperation::LoadSceneOperation(const std::string& scenePath, NorvaScene& scene)
    : m_ScenePath(scenePath), m_Scene(scene), m_Queue(NORVA_NEW(AwakeAfterLoadQueue, kMemSerialization)(kMemSerialization)), m_LoadingDone(false),
      m_Loaded(false), m_ReadOffMainThread(false)
{
    m_Thread.SetName(kLoadingThreadName);
}

LoadSceneOperation::~LoadSceneOperation()
{
    // The loading thread writes to this object and its queue, so it must end before either goes
    // away.
    m_Thread.WaitForExit();
    NORVA_DELETE(m_Queue, kMemSerialization);
}

void LoadSceneOperation::Start()
{
    m_Thread.Run(&LoadingThreadMain, this);
}

void* LoadSceneOperation::LoadingThreadMain(void* self)
{
    static_cast<LoadSceneOperation*>(self)->LoadOnLoadingThread();
    return nullptr;
}

void LoadSceneOperation::LoadOnLoadingThread()
{
    m_ReadOffMainThread = !Thread::CurrentThreadIsMainThread();
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        // Set on this path too, or a caller polling IsLoadingDone would wait forever. m_Loaded
        // stays false.
        m_LoadingDone = true;
        return;
    }
    // Asking for the message opens the file as a side effect. A failure is logged here and shows
    // again as a nonzero result of LoadFileCompletely.
    const std::string error = manager->GetLoadErrorMessage(m_ScenePath);
    if (!error.empty())
        ErrorString(error);

    // Held from listing the objects until the queue is emptied, so no other load that takes this
    // mutex can mix its objects in.
    manager->Lock();
    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    manager->GetLocalIDsAndClassesOfFile(m_ScenePath, localIDs, classes);
    m_SceneInstanceIDs.assign(localIDs.size(), kInstanceIDNone);
    LoadProgress progress;
    progress.total = float(localIDs.size());
    m_Loaded = manager->LoadFileCompletely(m_ScenePath, localIDs.data(), m_SceneInstanceIDs.data(), int(localIDs.size()), PersistentManager::kLoadSceneMode,
                                           progress) == 0;
    // Everything this load produced, the scene's objects and the assets they
    // reference, waits in this operation's queue for the main thread.
    std::vector<InstanceID> queued;
    manager->GetQueuedInstanceIDs(queued);
    manager->TakeQueuedObjects(queued.data(), int(queued.size()), *m_Queue);
    manager->Unlock();
    m_LoadingDone = true;
}

bool LoadSceneOperation::Integrate()
{
    m_Thread.WaitForExit();
    // Has to come first: the loop below finds the objects by instance ID.
    m_Queue->RegisterObjectInstanceIDs();
    m_Queue->AwakeAll(3);

    for (InstanceID id : m_SceneInstanceIDs)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr)
            continue;
        if (object->Is<Transform>())
        {
            Transform* transform = static_cast<Transform*>(object);
            if (transform->GetParent() == nullptr)
                m_Scene.AddRootTransform(*transform);
        }
        for (int index = kOcclusionCullingSettingsIndex; index < kGameManagerCount; ++index)
        {
            const TypeRecord* expected = GetGameManagerTable().types[index];
            if (expected != nullptr && object->IsDerivedFrom(expected))
                SetGameManager(index, object);
        }
    }
    // An empty replacement keeps a second Integrate from awakening the same objects again and
    // leaves the destructor something to delete.
    NORVA_DELETE(m_Queue, kMemSerialization);
    m_Queue = NORVA_NEW(AwakeAfterLoadQueue, kMemSerialization)(kMemSerialization);
    return m_Loaded;
}
