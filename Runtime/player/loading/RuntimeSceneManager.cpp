/*
 * Keeps the list of runtime scenes and carries each one through loading, integration, activation
 * and unloading. A load creates the scene, lists it at once in the kLoading state and queues a
 * background operation; integration is bracketed by BeginSceneIntegration and EndSceneIntegration,
 * which mark it loaded and make it active if no scene is. Two lists own references: m_Scenes holds
 * the one from creation, m_LoadingScenes a second one until the load ends or is abandoned, while
 * m_ActiveScene and m_IntegratingScenes only borrow. Each scene stores its level managers by
 * instance ID, and the active scene's are installed in the global manager table. Scripts hear of
 * loads, unloads and active scene changes through global callbacks registered by the constructor.
 */
#include "Runtime/player/loading/RuntimeSceneManager.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loading/UnloadUnusedAssets.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"

namespace
{
// Created by GetRuntimeSceneManager and cleared by DestroyRuntimeSceneManager before the object is
// deleted, so the free functions below have to cope with null during teardown.
RuntimeSceneManager* s_RuntimeSceneManager = nullptr;

// Installed as a transform lookup. Reads the pointer directly instead of calling
// GetRuntimeSceneManager, so a lookup can't create the manager as a side effect.
NorvaScene* ActiveSceneForTransforms()
{
    return s_RuntimeSceneManager != nullptr ? s_RuntimeSceneManager->GetActiveScene() : nullptr;
}

NorvaScene* IntegratingSceneForTransforms()
{
    return s_RuntimeSceneManager != nullptr ? s_RuntimeSceneManager->GetIntegratingScene() : nullptr;
}

// Level managers are known to their scenes by ID only, so they are reported as roots here for the
// unused asset pass. This covers the scenes that aren't active too, whose managers aren't in the
// global table.
void MarkLevelManagersOfAllScenes(UnusedAssetMarker& marker)
{
    if (s_RuntimeSceneManager == nullptr)
        return;
    for (NorvaScene* scene : s_RuntimeSceneManager->GetScenes())
    {
        for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
            MarkInstanceID(scene->GetLevelManagerID(slot), marker);
    }
}

// What the managed side receives for a scene: a value holding its handle.
struct ManagedSceneValue
{
    int32_t handle;
};

// Calls a static method of the scripts' scene manager class; nothing when
// the managed runtime does not know it.
void CallManagedSceneManager(const char* methodName, const ManagedSceneValue* first, const ManagedSceneValue* second, const int32_t* loadMode)
{
    // The arguments are added in a fixed order, first scene, optional second scene, optional mode,
    // which has to match the parameters of the managed method. The caller's values are locals that
    // outlive the Invoke below.
    ScriptingClassPtr klass = GetManagedClassByName(kEngineAssembly, "NorvaEngine.SceneManagement", "SceneManager");
    ScriptingMethodPtr method = FindManagedMethod(klass, methodName, -1);
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.AddStruct(first);
    if (second != nullptr)
        invocation.AddStruct(second);
    if (loadMode != nullptr)
        invocation.AddInt(*loadMode);
    invocation.Invoke();
}

void NotifyScriptsSceneLoaded(int32_t handle, AwakeAfterLoadQueue& /*queue*/, int32_t loadMode)
{
    const ManagedSceneValue scene{handle};
    // Scripts know two modes: the first scene replaced nothing, as a single load.
    const int32_t scriptMode = loadMode == kSceneLoadAdditive ? kSceneLoadAdditive : kSceneLoadSingle;
    CallManagedSceneManager("Internal_SceneLoaded", &scene, nullptr, &scriptMode);
}

void NotifyScriptsSceneUnloaded(int32_t handle)
{
    const ManagedSceneValue scene{handle};
    CallManagedSceneManager("Internal_SceneUnloaded", &scene, nullptr, nullptr);
}

void NotifyScriptsActiveSceneChanged(NorvaScene* previous, NorvaScene* next)
{
    // A missing scene is passed as handle 0. That happens for the previous scene at the first
    // activation and after ReleaseLoadedScenes has cleared the active one.
    const ManagedSceneValue from{previous != nullptr ? previous->GetHandle() : 0};
    const ManagedSceneValue to{next != nullptr ? next->GetHandle() : 0};
    CallManagedSceneManager("Internal_ActiveSceneChanged", &from, &to, nullptr);
}

// Folds only A to Z, by adding 32: 'T' (84) becomes 't' (116). Other bytes, such as those of
// accented letters in UTF-8, must match exactly.
bool EqualsIgnoringASCIICase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}


// Destroys the managers a scene refers to and empties its slots. When another scene is to take
// over, install that scene's managers first: then only table entries still pointing at the old
// managers are cleared here.
void DestroyLevelManagers(NorvaScene& scene)
{
    for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
    {
        const InstanceID id = scene.GetLevelManagerID(slot);
        // The slot is emptied before the object goes, so the scene doesn't name a manager that is
        // being destroyed.
        scene.SetLevelManagerID(slot, kInstanceIDNone);
        if (id == kInstanceIDNone)
            continue;
        if (Object* manager = FindObjectByInstanceID(id, true))
        {
            // The table holds plain pointers, so an entry for this manager must be cleared before
            // the destruction below or it would dangle.
            for (int index = kOcclusionCullingSettingsIndex; index < kGameManagerCount; ++index)
            {
                if (GetGameManagerPtr(index) == manager)
                    SetGameManager(index, nullptr);
            }
            DestroyObjectChecked(manager);
        }
    }
}

// Unlinks the roots without destroying their game objects. The loop ends because each removal
// changes what GetFirstRootTransform returns.
void DetachRoots(NorvaScene& scene)
{
    while (Transform* root = scene.GetFirstRootTransform())
        scene.RemoveRootTransform(*root);
}
}

// Fills the scene's slots from the managers waiting in the load queue, then creates defaults for
// the types that weren't there. Slot n stands for the global manager index
// kOcclusionCullingSettingsIndex + n. With an empty queue, as CreateInitialScene passes, every
// slot whose type has a factory is tried with a default.
void AssignLevelManagers(NorvaScene& scene, AwakeAfterLoadQueue& queue)
{
    for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
        scene.SetLevelManagerID(slot, kInstanceIDNone);
    const TypeRecord* levelManagerType = TypeOf<LevelGameManager>();
    const dynamic_array<AwakeItem>& managers = queue.GetBucketItems(0);
    for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
    {
        const TypeRecord* type = GetGameManagerTable().types[kOcclusionCullingSettingsIndex + slot];
        if (type == nullptr)
            continue;
        for (const AwakeItem& item : managers)
        {
            // The type must match exactly; an object of a derived type doesn't fill the slot.
            if (item.type != type || item.object == nullptr)
                continue;
            // The first match takes the slot and later ones are only reported, so three loaded
            // managers of one type give two errors and the first stays.
            if (scene.GetLevelManagerID(slot) == kInstanceIDNone)
            {
                if (item.object->IsDerivedFrom(levelManagerType))
                    scene.SetLevelManagerID(slot, item.instanceID);
            }
            else
            {
                ErrorString(std::string("Multiple managers are loaded of type: ") + type->name);
            }
        }
        // Reached when nothing loaded fitted. A type without a factory can't be produced, so its
        // slot stays at kInstanceIDNone.
        if (scene.GetLevelManagerID(slot) == kInstanceIDNone && type->factory != nullptr)
        {
            Object* manager = Object::Produce(type, kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
            if (manager == nullptr)
                continue;
            // A produced manager has no serialized data, so Reset gives it its values before it is
            // awakened as a loaded one would be.
            manager->Reset();
            manager->AwakeAfterLoad(0);
            manager->SetName(type->name);
            scene.SetLevelManagerID(slot, manager->GetInstanceID());
        }
    }
}

// Slots without a live manager are skipped, which leaves the previous scene's entry in the global
// table until DestroyLevelManagers clears it.
void InstallLevelManagers(NorvaScene& scene)
{
    for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
    {
        if (Object* manager = GetSceneLevelManager(scene, kOcclusionCullingSettingsIndex + slot))
            SetGameManager(kOcclusionCullingSettingsIndex + slot, manager);
    }
}

// Takes a global manager index, not a slot. kOcclusionCullingSettingsIndex gives slot 0 and
// anything lower a negative slot, which returns null, as does an index past the last slot.
Object* GetSceneLevelManager(NorvaScene& scene, int index)
{
    const int slot = index - kOcclusionCullingSettingsIndex;
    if (slot < 0 || slot >= NorvaScene::kLevelManagerCount)
        return nullptr;
    const InstanceID id = scene.GetLevelManagerID(slot);
    return id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
}

RuntimeSceneManager::RuntimeSceneManager()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Register(&NotifyScriptsSceneLoaded);
    callbacks.sceneUnloaded.Register(&NotifyScriptsSceneUnloaded);
    callbacks.activeSceneChanged.Register(&NotifyScriptsActiveSceneChanged);
    callbacks.collectUnusedAssetRoots.Register(&MarkLevelManagersOfAllScenes);
}

// The callbacks are unregistered before the lists are cleared, so nothing released below can reach
// them. Each must be the same function the constructor registered.
RuntimeSceneManager::~RuntimeSceneManager()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Unregister(&NotifyScriptsSceneLoaded);
    callbacks.sceneUnloaded.Unregister(&NotifyScriptsSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&NotifyScriptsActiveSceneChanged);
    callbacks.collectUnusedAssetRoots.Unregister(&MarkLevelManagersOfAllScenes);
    ClearLoadingScenes();
    ClearScenes();
}

NorvaScene* RuntimeSceneManager::FindSceneByHandle(int32_t handle) const
{
    for (NorvaScene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return nullptr;
}

// Turns a name or a build index into the files to load. The name is searched only when buildIndex
// is exactly -1; otherwise the index alone decides. On failure it logs an error, resets the target
// and returns false.
bool RuntimeSceneManager::ResolveSceneToLoad(const std::string& name, int32_t buildIndex, SceneLoadTarget& target)
{
    target = SceneLoadTarget();
    BuildSettings* build = GetBuildSettingsPtr();
    const int32_t sceneCount = build != nullptr ? build->GetSceneCount() : 0;
    int32_t index = buildIndex;
    if (buildIndex == -1)
    {
        // A scene of a loaded asset bundle wins over the build list.
        std::string bundlePath;
        std::string bundleFile;
        PersistentManager* persistent = GetPersistentManagerPtr();
        // The bundle must also have its file known to the persistent manager; otherwise the search
        // goes on to the build list. A bundle scene leaves the target's build index at its
        // default.
        if (!name.empty() && FindAssetBundleScene(name, bundlePath, bundleFile) && persistent != nullptr &&
            persistent->GetFileIndex(bundleFile, false) != -1)
        {
            target.path = bundlePath;
            target.fileName = bundleFile;
            target.sharedAssetsPath = bundleFile + ".sharedAssets";
            return true;
        }
        // A name with a slash is compared with the whole path, extension included. Without one,
        // only the file name counts: "town" matches "Assets/Levels/Town.scene", and the first
        // match in build order wins if two folders hold the same name.
        const bool byPath = name.find('/') != std::string::npos;
        for (int32_t i = 0; i < sceneCount && !name.empty(); ++i)
        {
            const std::string& path = build->scenes[size_t(i)];
            if (EqualsIgnoringASCIICase(byPath ? path : DeletePathNameExtension(GetLastPathNameComponent(path)), name))
            {
                index = i;
                break;
            }
        }
    }
    // A failed search leaves index at -1, so it fails this range check just as an index past the
    // end does, and the target stays empty for the error below.
    if (index >= 0 && index < sceneCount)
    {
        target.buildIndex = index;
        target.path = build->scenes[size_t(index)];
        // File names follow the build index: scene 3 is read from "level3" and its shared assets
        // from "sharedassets3.assets".
        target.fileName = "level" + std::to_string(index);
    }
    if (target.path.empty() && target.fileName.empty())
    {
        char message[512];
        if (buildIndex >= 0)
            snprintf(message, sizeof(message),
                     "Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\n"
                     "To add a scene to the build settings use the menu File->Build Settings...",
                     buildIndex);
        else if (!name.empty())
            snprintf(message, sizeof(message),
                     "Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\n"
                     "To add a scene to the build settings use the menu File->Build Settings...",
                     name.c_str());
        else
            snprintf(message, sizeof(message), "Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
        ErrorString(message);
        target = SceneLoadTarget();
        return false;
    }
    target.sharedAssetsPath = "sharedassets" + std::to_string(target.buildIndex) + ".assets";
    return true;
}

// Returns null when the scene can't be resolved, and in that case nothing has been created or
// queued.
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const std::string& name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame)
{
    SceneLoadTarget target;
    if (!ResolveSceneToLoad(name, buildIndex, target))
        return nullptr;
    return LoadScene(target.path, target.fileName, target.sharedAssetsPath, NorvaGUID(), target.buildIndex,
                     additive ? kSceneLoadAdditive : kSceneLoadSingle, mustCompleteNextFrame);
}

// The scene joins m_Scenes before any of it is loaded, so it can be found by handle while in the
// kLoading state. The list takes over the reference from Create; outScene receives a borrowed
// pointer.
LoadSceneOperation* RuntimeSceneManager::LoadScene(const std::string& path, const std::string& fileName, const std::string& sharedAssetsPath,
                                                   const NorvaGUID& guid, int32_t buildIndex, int32_t loadMode, bool mustCompleteNextFrame,
                                                   NorvaScene** outScene)
{
    NorvaScene* scene = NorvaScene::Create(path, sharedAssetsPath, guid, buildIndex);
    m_Scenes.push_back(scene);
    LoadSceneOperation* operation = nullptr;
    QueueSceneLoad(scene, fileName, loadMode, mustCompleteNextFrame, &operation);
    if (outScene != nullptr)
        *outScene = scene;
    return operation;
}

NorvaScene* RuntimeSceneManager::LoadSceneSync(const std::string& path, const std::string& fileName, const std::string& sharedAssetsPath,
                                               const NorvaGUID& guid, int32_t buildIndex, int32_t loadMode)
{
    NorvaScene* scene = nullptr;
    LoadSceneOperation* operation = LoadScene(path, fileName, sharedAssetsPath, guid, buildIndex, loadMode, false, &scene);
    // Waits for everything queued, not just this load, so unrelated operations finish here too.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (operation == nullptr)
        return scene;
    // A failed load has already let its scene go.
    const bool failed = operation->HasFailed();
    // The result was read above because this may be the last reference to the operation. The
    // returned scene isn't retained for the caller; m_Scenes owns it.
    operation->Release();
    return failed ? nullptr : scene;
}

// Puts the scene into its loading state, adds the second reference for m_LoadingScenes and hands
// the operation to the preload manager.
void RuntimeSceneManager::QueueSceneLoad(NorvaScene* scene, const std::string& fileName, int32_t loadMode, bool mustCompleteNextFrame,
                                         LoadSceneOperation** outOperation)
{
    LoadSceneOperation* operation = NORVA_NEW(LoadSceneOperation, kAsyncOperationLabel)(scene, fileName, loadMode, mustCompleteNextFrame);
    // State and list are set before AddToQueue, so the operation finds them in place. kLoading is
    // also what makes ReleaseLoadedScenes keep this scene when it drops the others.
    scene->SetLoadingState(NorvaScene::kLoading);
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    GetPreloadManager().AddToQueue(operation);
    if (loadMode == kSceneLoadSingle)
    {
        // Runs behind the load, so it sees the new scene in place.
        UnloadUnusedAssetsOperation* unload = UnloadUnusedAssetsOperation::Create();
        // Only the local reference is dropped; the pass itself stays queued.
        unload->Release();
    }
    *outOperation = operation;
}

// Makes an empty loaded scene without going through the preload queue. The order matters:
// SetActiveScene refuses a scene that isn't kLoaded, and it installs the managers that
// AssignLevelManagers has just provided.
NorvaScene* RuntimeSceneManager::CreateInitialScene()
{
    NorvaScene* scene = NorvaScene::Create(std::string(), std::string(), NorvaGUID(), -1);
    m_Scenes.push_back(scene);
    AwakeAfterLoadQueue empty(kMemTempAlloc);
    AssignLevelManagers(*scene, empty);
    scene->SetLoadingState(NorvaScene::kLoaded);
    SetActiveScene(scene);
    return scene;
}

// Falls back to the scene being integrated when none is active, as during the first load, so that
// objects coming in then still have a scene to belong to.
NorvaScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

// Integrations can nest; the innermost one, pushed last, is the answer.
NorvaScene* RuntimeSceneManager::GetIntegratingScene() const
{
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

// Returns false and notifies no one when the scene is null, not fully loaded or already active.
// Otherwise the new scene and its managers are in place before the callback runs, so listeners see
// the finished switch.
bool RuntimeSceneManager::SetActiveScene(NorvaScene* scene)
{
    if (scene == nullptr || scene->GetLoadingState() != NorvaScene::kLoaded || scene == m_ActiveScene)
        return false;
    NorvaScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    InstallLevelManagers(*scene);
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous, scene);
    return true;
}

// Appends to the list without clearing it. Scenes still loading or unloading are included; only
// kNotLoaded ones are left out.
void RuntimeSceneManager::GetScenesInState(std::vector<NorvaScene*>& list) const
{
    for (NorvaScene* scene : m_Scenes)
    {
        if (scene->GetLoadingState() != NorvaScene::kNotLoaded)
            list.push_back(scene);
    }
}

// Pushes a borrowed pointer; m_Scenes and m_LoadingScenes keep the scene alive. Each call needs a
// matching EndSceneIntegration.
void RuntimeSceneManager::BeginSceneIntegration(NorvaScene* scene)
{
    m_IntegratingScenes.push_back(scene);
}

// Finishes the scene on top of the stack, so calls must nest strictly: the last one begun is the
// first one ended.
void RuntimeSceneManager::EndSceneIntegration(NorvaScene* /*scene*/)
{
    if (m_IntegratingScenes.empty())
        return;
    NorvaScene* scene = m_IntegratingScenes.back();
    // Must come before SetActiveScene below, which rejects a scene in another state.
    scene->SetLoadingState(NorvaScene::kLoaded);
    auto loading = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene);
    if (loading != m_LoadingScenes.end())
    {
        m_LoadingScenes.erase(loading);
        scene->Release();
    }
    m_IntegratingScenes.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

// Gives up a load: drops the loading reference, then the one held by m_Scenes. RemoveFromScenes
// comes last because its release may free the scene.
void RuntimeSceneManager::AbandonSceneLoad(NorvaScene* scene)
{
    auto loading = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene);
    if (loading != m_LoadingScenes.end())
    {
        m_LoadingScenes.erase(loading);
        scene->Release();
    }
    scene->SetLoadingState(NorvaScene::kNotLoaded);
    RemoveFromScenes(scene);
}

// Lets go of all scenes except those in the kLoading state, making room for a scene that replaces
// them. Root game objects are detached, not destroyed, and the active scene becomes null so that
// the next EndSceneIntegration can activate its own.
void RuntimeSceneManager::ReleaseLoadedScenes()
{
    // All unload notifications go out first, while every scene is still listed and has its roots
    // and managers.
    for (NorvaScene* scene : m_Scenes)
    {
        if (scene->GetLoadingState() == NorvaScene::kLoaded)
            GetGlobalCallbacks().sceneUnloaded.Invoke(scene->GetHandle());
    }
    std::vector<NorvaScene*> kept;
    std::vector<NorvaScene*> dropped;
    for (NorvaScene* scene : m_Scenes)
        (scene->GetLoadingState() == NorvaScene::kLoading ? kept : dropped).push_back(scene);
    // The list is reduced before anything is destroyed, so code run by the destruction no longer
    // finds the dropped scenes.
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
    for (NorvaScene* scene : dropped)
    {
        if (scene->GetLoadingState() == NorvaScene::kLoaded)
        {
            DestroyLevelManagers(*scene);
            DetachRoots(*scene);
        }
        scene->Release();
    }
}

// Null and unlisted scenes are refused, as are those still loading or already unloading.
bool RuntimeSceneManager::CanUnloadScene(NorvaScene* scene) const
{
    if (scene == nullptr || std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    switch (scene->GetLoadingState())
    {
        case NorvaScene::kNotLoaded:
            return true;
        case NorvaScene::kLoaded:
        {
            // The count includes the scene itself, so unloading needs at least one other loaded
            // scene. With one loaded and one still loading the count is 1 and the request is
            // refused with a warning.
            int loaded = 0;
            for (NorvaScene* other : m_Scenes)
                loaded += other->GetLoadingState() == NorvaScene::kLoaded ? 1 : 0;
            if (loaded > 1)
                return true;
            char message[512];
            snprintf(message, sizeof(message),
                     "Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                     "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                     scene->GetPath().c_str(), scene->GetBuildIndex());
            WarningString(message);
            return false;
        }
        default:
            return false;
    }
}

// The teardown shared by unloading and merging: hands over the active role, destroys the roots,
// tells the listeners, then destroys the level managers. It doesn't remove the scene from
// m_Scenes; callers do that afterwards with RemoveFromScenes.
void RuntimeSceneManager::RunUnloadSteps(NorvaScene* scene)
{
    if (scene == m_ActiveScene)
    {
        // Scripts hear of the change with the scene going away as the previous one.
        for (NorvaScene* other : m_Scenes)
        {
            if (other != scene && other->GetLoadingState() == NorvaScene::kLoaded)
            {
                // Installs the other scene's managers in the global table before this scene's are
                // destroyed further down.
                SetActiveScene(other);
                break;
            }
        }
        // Still true when no other loaded scene was found; the active scene is then cleared
        // without a callback.
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
    }
    // Roots from the back; a root that survives its destruction is detached
    // so the walk always ends.
    while (Transform* root = scene->GetFirstRootTransform())
    {
        // The last root is looked up afresh in every round, since destroying one object may add or
        // remove other roots.
        Transform* last = root;
        while (Transform* next = NorvaScene::GetNextRootTransform(*last))
            last = next;
        // The ID is taken beforehand because the transform may be gone after the destruction; it
        // is used to look the object up again instead of the old pointer.
        const InstanceID transformID = last->GetInstanceID();
        if (GameObject* gameObject = last->GetGameObjectPtr())
            DestroyObjectChecked(gameObject);
        Object* survivor = FindObjectByInstanceID(transformID, true);
        // A survivor that has moved to another scene is left alone there.
        if (survivor != nullptr && survivor->Is<Transform>() && static_cast<Transform*>(survivor)->GetScene() == scene)
            scene->RemoveRootTransform(*static_cast<Transform*>(survivor));
    }
    GetGlobalCallbacks().sceneUnloaded.Invoke(scene->GetHandle());
    DestroyLevelManagers(*scene);
    scene->SetLoadingState(NorvaScene::kNotLoaded);
}

// Drops the list's reference, which may free the scene, so callers mustn't touch it afterwards
// unless they hold their own. Does nothing for an unlisted scene and sends no active scene
// callback.
void RuntimeSceneManager::RemoveFromScenes(NorvaScene* scene)
{
    auto found = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (found == m_Scenes.end())
        return;
    m_Scenes.erase(found);
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    scene->Release();
}

bool RuntimeSceneManager::UnloadScene(NorvaScene* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    // Set before the steps run, so a nested UnloadScene for the same scene is turned away by
    // CanUnloadScene.
    scene->SetLoadingState(NorvaScene::kUnloading);
    RunUnloadSteps(scene);
    RemoveFromScenes(scene);
    return true;
}

// Moves the roots of source to destination and then unloads source. CanUnloadScene isn't asked
// here.
void RuntimeSceneManager::MergeScenes(NorvaScene* source, NorvaScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    // Collected first, because removing a root changes the links the walk follows.
    std::vector<Transform*> roots;
    for (Transform* root = source->GetFirstRootTransform(); root != nullptr; root = NorvaScene::GetNextRootTransform(*root))
        roots.push_back(root);
    // Added in reverse so they keep their order at the front.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    {
        // For roots A, B and a destination holding X, B goes in first and then A, giving A, B, X.
        // Moving them all out also keeps RunUnloadSteps from destroying them with the source.
        source->RemoveRootTransform(**it);
        destination->AddRootTransform(**it);
    }
    source->SetLoadingState(NorvaScene::kUnloading);
    RunUnloadSteps(source);
    RemoveFromScenes(source);
}

void RuntimeSceneManager::UnloadLoadingScenes()
{
    std::vector<NorvaScene*> loading;
    // Swapped out so the member is already empty while the steps below run callbacks.
    loading.swap(m_LoadingScenes);
    for (NorvaScene* scene : loading)
    {
        scene->Release();
        // If the scene is no longer listed, the release above may have freed it, so here the
        // pointer is only compared. If it is listed, m_Scenes still holds a reference and the
        // scene can be used.
        if (std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
            continue;
        RunUnloadSteps(scene);
        RemoveFromScenes(scene);
    }
}

void RuntimeSceneManager::ClearLoadingScenes()
{
    std::vector<NorvaScene*> loading;
    loading.swap(m_LoadingScenes);
    for (NorvaScene* scene : loading)
        scene->Release();
}

// Used at teardown: the roots are detached because their game objects may outlive the scene. No
// unload callbacks are sent.
void RuntimeSceneManager::ClearScenes()
{
    std::vector<NorvaScene*> scenes;
    scenes.swap(m_Scenes);
    m_ActiveScene = nullptr;
    for (NorvaScene* scene : scenes)
    {
        DetachRoots(*scene);
        scene->Release();
    }
}

// Keeps a root game object across scene changes by taking it out of its scene, so RunUnloadSteps
// doesn't meet it among the roots. A component stands for its game object; children, null and
// other object types are refused with a warning.
bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        gameObject = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Norva::Component>())
        gameObject = static_cast<Norva::Component*>(object)->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    // Stored by ID, so the object may be destroyed later without leaving a dangling pointer;
    // CollectDontDestroyOnLoadClosure drops such entries.
    m_DontDestroyOnLoad.push_back(gameObject->GetInstanceID());
    if (transform != nullptr)
    {
        if (NorvaScene* scene = transform->GetScene())
            scene->RemoveRootTransform(*transform);
    }
    return true;
}

// Replaces the set with what CollectReferencedObjects reaches from the kept objects, and prunes
// entries whose object no longer exists.
void RuntimeSceneManager::CollectDontDestroyOnLoadClosure(std::unordered_set<InstanceID>& set)
{
    set.clear();
    for (size_t i = 0; i < m_DontDestroyOnLoad.size();)
    {
        Object* object = FindObjectByInstanceID(m_DontDestroyOnLoad[i], true);
        if (object == nullptr)
        {
            // The last entry fills the gap and i stays put so that it is checked next. With 7, 8,
            // 9 and 7 gone, the list becomes 9, 8 and 9 is looked at in the same position.
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
            continue;
        }
        std::set<InstanceID> reached;
        CollectReferencedObjects(*object, reached);
        set.insert(reached.begin(), reached.end());
        ++i;
    }
}

RuntimeSceneManager& GetRuntimeSceneManager()
{
    if (s_RuntimeSceneManager == nullptr)
    {
        s_RuntimeSceneManager = NORVA_NEW(RuntimeSceneManager, kMemSceneManager)();
        // Installed only once the pointer is set, so transforms can find their scene from here on.
        SetTransformSceneLookups(&ActiveSceneForTransforms, &IntegratingSceneForTransforms);
    }
    return *s_RuntimeSceneManager;
}

RuntimeSceneManager* GetRuntimeSceneManagerPtr()
{
    return s_RuntimeSceneManager;
}

// Clears the pointer and the transform lookups before deleting, so code run by the destructor
// finds no manager instead of a half-destroyed one. A later GetRuntimeSceneManager creates a new
// one.
void DestroyRuntimeSceneManager()
{
    if (s_RuntimeSceneManager == nullptr)
        return;
    RuntimeSceneManager* manager = s_RuntimeSceneManager;
    s_RuntimeSceneManager = nullptr;
    SetTransformSceneLookups(nullptr, nullptr);
    NORVA_DELETE(manager, kMemSceneManager);
}
