#include "Runtime/player/loading/LoadSceneOperation.h"

#include <unordered_set>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/CallbackArray.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IAudio.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"
#include "Runtime/player/loading/PreloadData.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/loading/UnloadPreviousSceneObjects.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

namespace
{
constexpr uint32_t kDontUnloadHideFlag = 4;

AfterSceneLoadCallback* s_AfterSceneLoad = nullptr;
KeyboardHideFunction* s_KeyboardHide = nullptr;
CallbackArrayWith<const float*, const char*> s_SceneLoadTimingCallbacks;

bool DerivesFromClassID(const TypeRecord* type, int32_t classID)
{
    const TypeRecord* base = FindTypeByClassIDAny(classID);
    return type != nullptr && base != nullptr && type->IsDerivedFrom(base);
}

// Assets are integrated before activation; the scene's own objects wait for it.
bool IsSceneOwnObjectClass(const TypeRecord* type)
{
    static const int32_t kAssetClasses[] = {ClassID::Material, ClassID::Sprite, ClassID::AnimationClip, ClassID::Texture, ClassID::Mesh};
    for (int32_t classID : kAssetClasses)
    {
        if (DerivesFromClassID(type, classID))
            return false;
    }
    return true;
}

// The assets the shared-assets file asks to be loaded with it, from its
// PreloadData at local identifier 1. A missing or wrongly typed object
// there means an empty list.
void ReadPreloadList(PersistentManager& manager, const std::string& sharedAssetsPath, std::vector<InstanceID>& out)
{
    const InstanceID id = manager.GetInstanceIDFromPathAndLocalID(sharedAssetsPath, PreloadData::kSharedAssetsLocalID);
    if (id == kInstanceIDNone)
        return;
    Object* object = FindObjectByInstanceID(id, true);
    if (object == nullptr)
    {
        // Read without integrating: this is the preload thread, and the
        // main thread takes the object over with the rest of the file.
        LoadProgress ignored;
        manager.LoadObjects(&id, 1, ignored);
        object = FindObjectByInstanceID(id, true);
    }
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<PreloadData>()))
        return;
    const PreloadData& data = static_cast<const PreloadData&>(*object);
    out.reserve(data.m_Assets.size());
    for (const PPtr<Object>& asset : data.m_Assets)
    {
        if (asset.GetInstanceID() != kInstanceIDNone)
            out.push_back(asset.GetInstanceID());
    }
    CompleteAndOrderPreloadList(out, data.m_Dependencies);
}

void QueueAllLoadedObjects(PersistentManager& manager, LoadOperation& operation)
{
    std::vector<InstanceID> loaded;
    manager.GetQueuedInstanceIDs(loaded);
    operation.QueueForIntegration(loaded.data(), loaded.size());
}

// Only a missing file means a scene without shared assets; a file that is
// there but cannot be opened is damaged.
bool IsFileAbsent(PersistentManager& manager, const std::string& path)
{
    manager.Lock();
    const int32_t index = manager.GetFileIndex(path, true);
    const StreamRecord& record = manager.GetStream(index);
    const bool absent = index != -1 && record.stream == nullptr && record.openResult == 0;
    manager.Unlock();
    return absent;
}

// What the per-object read callback needs to publish the progress.
struct ProgressPublisher
{
    LoadSceneOperation* operation;
    const LoadProgress* progress;
};

// Textures, meshes and clips are handed to the main thread as soon as they are read.
void QueueForEarlyIntegration(Object* object, void* userData)
{
    if (object != nullptr)
        static_cast<LoadOperation*>(userData)->QueueLoadedObject(*object);
}

void PublishProgress(Object* /*object*/, void* userData)
{
    const ProgressPublisher& publisher = *static_cast<const ProgressPublisher*>(userData);
    const LoadProgress& progress = *publisher.progress;
    if (progress.total > 0.0f)
        publisher.operation->SetProgress(progress.done * progress.weight / progress.total);
}

// A stream nothing keeps open is closed once its objects are read.
void UnloadStreamUnlessKept(PersistentManager& manager, const std::string& path)
{
    if (!path.empty() && !manager.IsExternalStream(path))
        manager.UnloadStream(path, false);
}
}

void SetAfterSceneLoadCallback(AfterSceneLoadCallback* callback)
{
    s_AfterSceneLoad = callback;
}

void SetKeyboardHideFunction(KeyboardHideFunction* function)
{
    s_KeyboardHide = function;
}

bool RegisterSceneLoadTimingCallback(SceneLoadTimingCallback* callback)
{
    return s_SceneLoadTimingCallbacks.Register(callback);
}

void UnregisterSceneLoadTimingCallback(SceneLoadTimingCallback* callback)
{
    s_SceneLoadTimingCallbacks.Unregister(callback);
}

LoadSceneOperation::LoadSceneOperation(NorvaScene* scene, const std::string& sceneFileName, int32_t loadMode, bool mustCompleteNextFrame)
    : m_Scene(scene), m_SceneFileName(sceneFileName), m_AwakeQueue(NORVA_NEW(AwakeAfterLoadQueue, kMemSerialization)(kMemSerialization)),
      m_LoadMode(loadMode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    if (m_Scene != nullptr)
        m_Scene->Retain();
    SetDebugName(sceneFileName);
}

LoadSceneOperation::~LoadSceneOperation()
{
    NORVA_DELETE(m_AwakeQueue, kMemSerialization);
    // An operation thrown away before activation still gives its scene back.
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::Perform()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || m_Scene == nullptr)
    {
        SetProgress(0.9f);
        return;
    }
    const std::string sharedAssetsPath = m_Scene->GetSharedAssetsPath();
    bool hasSharedAssets = !sharedAssetsPath.empty() && manager->GetLoadErrorMessage(sharedAssetsPath).empty();
    if (!sharedAssetsPath.empty() && !hasSharedAssets && !IsFileAbsent(*manager, sharedAssetsPath))
    {
        // The scene's references into it would all come out null.
        ErrorString(manager->GetLoadErrorMessage(sharedAssetsPath) + " The scene '" + m_SceneFileName + "' is not loaded.");
        m_Failed = true;
        SetProgress(0.9f);
        return;
    }

    std::vector<InstanceID> preload;
    if (hasSharedAssets)
        ReadPreloadList(*manager, sharedAssetsPath, preload);

    const std::string error = manager->GetLoadErrorMessage(m_SceneFileName);
    if (!error.empty())
    {
        ErrorString(error);
        m_SceneFileUnreadable = true;
    }

    // The scene file's object list, without global managers (those come
    // from the global managers file only).
    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    std::vector<bool> sceneOwn;
    {
        manager->Lock();
        dynamic_array<int64_t> allIDs(kMemTempAlloc);
        dynamic_array<const TypeRecord*> allClasses(kMemTempAlloc);
        manager->GetLocalIDsAndClassesOfFile(m_SceneFileName, allIDs, allClasses);
        for (size_t i = 0; i < allIDs.size(); ++i)
        {
            if (DerivesFromClassID(allClasses[i], ClassID::GlobalGameManager))
                continue;
            localIDs.push_back(allIDs[i]);
            classes.push_back(allClasses[i]);
            sceneOwn.push_back(IsSceneOwnObjectClass(allClasses[i]));
        }
        manager->Unlock();
    }

    // Progress rises toward 0.9 as the objects are read.
    LoadProgress loadProgress;
    loadProgress.weight = 0.9f;
    loadProgress.total = float(localIDs.size() + preload.size());
    ProgressPublisher publisher = {this, &loadProgress};
    loadProgress.callbacks.push_back({&PublishProgress, &publisher});
    loadProgress.callbacks.push_back({&QueueForEarlyIntegration, this});

    if (!preload.empty())
    {
        manager->LoadObjects(preload.data(), int(preload.size()), loadProgress);
        std::vector<InstanceID>().swap(preload);
        QueueAllLoadedObjects(*manager, *this);
    }

    // The shared assets next, so that the scene's references find them.
    if (hasSharedAssets)
    {
        manager->Lock();
        dynamic_array<int64_t> assetIDs(kMemTempAlloc);
        dynamic_array<const TypeRecord*> assetClasses(kMemTempAlloc);
        manager->GetLocalIDsAndClassesOfFile(sharedAssetsPath, assetIDs, assetClasses);
        std::vector<InstanceID> assetInstanceIDs(assetIDs.size(), kInstanceIDNone);
        // Its objects are not counted in the progress total.
        LoadProgress assetProgress;
        assetProgress.callbacks.push_back({&QueueForEarlyIntegration, this});
        manager->LoadFileCompletely(sharedAssetsPath, assetIDs.data(), assetInstanceIDs.data(), int(assetIDs.size()), 0, assetProgress);
        QueueAllLoadedObjects(*manager, *this);
        manager->Unlock();
    }

    manager->Lock();
    m_InstanceIDs.assign(localIDs.size(), kInstanceIDNone);
    manager->LoadFileCompletely(m_SceneFileName, localIDs.data(), m_InstanceIDs.data(), int(localIDs.size()), PersistentManager::kLoadSceneMode,
                                loadProgress);
    std::vector<InstanceID> own;
    for (size_t i = 0; i < m_InstanceIDs.size(); ++i)
    {
        if (sceneOwn[i] && m_InstanceIDs[i] != kInstanceIDNone)
            own.push_back(m_InstanceIDs[i]);
    }
    manager->TakeQueuedObjects(own.data(), int(own.size()), *m_AwakeQueue);
    QueueAllLoadedObjects(*manager, *this);
    UnloadStreamUnlessKept(*manager, m_SceneFileName);
    if (hasSharedAssets)
        UnloadStreamUnlessKept(*manager, sharedAssetsPath);
    manager->Unlock();
    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    if (m_ActivationDelayed)
        return true;
    if (GetState() == kPerformed)
    {
        // Activation waits one more step after the queues first ran dry.
        m_ActivationDelayed = true;
        return false;
    }
    return true;
}

void LoadSceneOperation::RegisterAwakeQueue()
{
    m_AwakeQueue->RegisterObjectInstanceIDs();
}

void LoadSceneOperation::AwakenScene()
{
    // Damaged links (a child listed many times, a transform its own parent,
    // a loop of parents) are repaired before anything walks the trees: the
    // scene callbacks, the awakening with its hierarchy building and every
    // later destruction rely on each transform being entered once.
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    for (const AwakeItem& item : m_AwakeQueue->GetBucketItems(2))
    {
        Object* object = FindObjectByInstanceID(item.instanceID, true);
        if (object != nullptr && object->Is<Transform>())
            transforms.push_back(static_cast<Transform*>(object));
    }
    Transform::RepairLinksAfterLoad(transforms.data(), transforms.size());
    AssignLevelManagers(*m_Scene, *m_AwakeQueue);
    if (m_LoadMode != kSceneLoadAdditive)
        InstallLevelManagers(*m_Scene);
    GetGlobalCallbacks().sceneAboutToAwake.Invoke(m_Scene->GetHandle(), *m_AwakeQueue, m_LoadMode);
    // Stored values are repaired before anything uses them: a game object
    // whose stored component did not load drops that entry, a NaN or
    // out-of-range field is brought into range, each with its message.
    m_AwakeQueue->AwakeAll(3, true);
    GetGlobalCallbacks().sceneLoaded.Invoke(m_Scene->GetHandle(), *m_AwakeQueue, m_LoadMode);
}

void LoadSceneOperation::ActivateSingleMode()
{
    if (s_KeyboardHide != nullptr)
        s_KeyboardHide();
    RuntimeSceneManager& sceneManager = GetRuntimeSceneManager();

    // Everything the surviving objects reach is kept through the teardown.
    std::unordered_set<InstanceID> keep;
    sceneManager.CollectDontDestroyOnLoadClosure(keep);
    std::vector<InstanceID> flagged;
    for (InstanceID id : keep)
    {
        Object* object = FindObjectByInstanceID(id, true);
        if (object != nullptr && (object->GetHideFlags() & kDontUnloadHideFlag) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kDontUnloadHideFlag);
            flagged.push_back(id);
        }
    }

    if (IAudio* audio = GetIAudio())
        audio->OnSceneLoading();
    // Also releases the previous scenes.
    UnloadPreviousSceneObjects();

    for (InstanceID id : flagged)
    {
        if (Object* object = FindObjectByInstanceID(id, true))
            object->SetHideFlags(object->GetHideFlags() & ~kDontUnloadHideFlag);
    }

    RegisterAwakeQueue();
    AwakenScene();
    if (s_AfterSceneLoad != nullptr)
        s_AfterSceneLoad();

    if (m_LoadMode != kSceneLoadFirstScene)
    {
        MessageData data;
        data.SetInt(m_Scene->GetBuildIndex(), Messages::kOnLevelWasLoaded.parameterType);
        SendMessageToAllActiveGameObjects(Messages::kOnLevelWasLoaded, data);
    }
    GetGlobalCallbacks().singleSceneActivated.Invoke();
    if (TimeManager* timeManager = GetTimeManager())
        timeManager->MarkLevelLoaded();
}

void LoadSceneOperation::IntegrateMainThread()
{
    if (m_Scene == nullptr)
    {
        SetProgress(1.0f);
        return;
    }
    RuntimeSceneManager& sceneManager = GetRuntimeSceneManager();
    if (m_Failed)
    {
        // Nothing was read: the loaded scenes stay as they are.
        FreeIntegrationQueues();
        sceneManager.AbandonSceneLoad(m_Scene);
        m_Scene->Release();
        m_Scene = nullptr;
        SetProgress(1.0f);
        return;
    }
    sceneManager.BeginSceneIntegration(m_Scene);
    FreeIntegrationQueues();

    switch (m_LoadMode)
    {
        case kSceneLoadAdditive:
            RegisterAwakeQueue();
            AwakenScene();
            break;
        case kSceneLoadFirstScene:
            ActivateSingleMode();
            if (Object* physics = GetGameManager(kPhysicsManagerIndex))
                physics->AwakeAfterLoad(0);
            break;
        default:
            ActivateSingleMode();
            break;
    }

    sceneManager.EndSceneIntegration(m_Scene);
    m_Scene->Release();
    m_Scene = nullptr;
    NORVA_DELETE(m_AwakeQueue, kMemSerialization);
    m_AwakeQueue = NORVA_NEW(AwakeAfterLoadQueue, kMemSerialization)(kMemSerialization);
    SetProgress(1.0f);
}

void LoadSceneOperation::ReportTiming(float performMs, float finalMs, float integrateMs, float totalMs)
{
    const float timings[4] = {performMs, finalMs, integrateMs, totalMs};
    s_SceneLoadTimingCallbacks.Invoke(timings, GetDebugName());
}
