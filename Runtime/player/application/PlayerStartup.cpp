/*
 * Brings the engine up in two stages, loads the first scene, and later takes everything down.
 * PlayerInitEngineNoGraphics must come first: it creates the persistent manager, the types and the
 * settings that PlayerInitEngineGraphics and the scene load build on. PlayerLoadFirstScene keeps
 * its operation in a file-level pointer until DidFirstSceneLoad or a quit releases it.
 * PlayerCleanup asks PlayerPrepareQuit whether the quit stands, and then CleanupEngine destroys
 * objects before the registries, modules and graphics state they rely on.
 */
#include "Runtime/player/application/PlayerStartup.h"

#include <string>

#include "Runtime/Managed/AwakeOrderTable.h"
#include "Runtime/bundles/BackgroundJobQueue.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IAudio.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/application/StaticModules.h"
#include "Runtime/GfxDevice/Screenshot.h"
#include "Runtime/player/loading/GameManagerLoading.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/GUID.h"
#include "Runtime/files/CaseFolding.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/files/AsyncReadManager.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/ShaderValueLookup.h"
#include "Platform/Trevix/Gc.h"

namespace
{
constexpr const char* kGlobalManagersFile = "globalgamemanagers";
constexpr const char* kGlobalManagersAssetsFile = "globalgamemanagers.assets";
constexpr const char* kPlayerDataArchiveFile = "data.norva3d";
// A mask, not a value to compare with: flags of 6 (binary 110) contain it, flags of 3 (binary 011)
// do not.
constexpr uint32_t kHideFlagDontSave = 4;

// Set by InitializeEngineGraphics and cleared by CleanupEngineGraphics, so graphics can be set up
// again after a cleanup.
bool s_EngineGraphicsInitialized = false;
// Not cleared on cleanup: a second InitializeEngine runs the modules' initialize callbacks again
// but doesn't register the modules twice.
bool s_ModulesRegistered = false;
// Keeps the outcome after the operation has been released, so DidFirstSceneLoad can go on
// answering.
bool s_FirstSceneLoaded = false;
// The first scene's load while it runs asynchronously; one reference held.
LoadSceneOperation* s_FirstSceneOperation = nullptr;

bool IsKeptThroughShutdown(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagDontSave) != 0;
}

bool IsRootGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.GetTransform();
    // An object without a transform has no parent that could take it along, so it counts as a root
    // and is destroyed by itself.
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Instance IDs rather than pointers: destroying one object may take others
// with it, and those must then be skipped instead of touched.
void CollectInstanceIDs(const TypeRecord* type, dynamic_array<InstanceID>& out)
{
    out.clear();
    FindObjectIDsOfType(type, out, true);
}

Object* FindLiveObject(InstanceID id)
{
    return FindObjectByInstanceID(id, true);
}

// Steps 2 and 3 of the teardown: the scene roots, with their hierarchies.
void DestroyRootGameObjects(bool includeDontSave)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectInstanceIDs(TypeOf<GameObject>(), ids);
    for (InstanceID id : ids)
    {
        Object* object = FindLiveObject(id);
        // An object that an earlier step of this loop took with it is no longer found. Persistent
        // objects are left for the later sweeps over all objects.
        if (object == nullptr || object->IsPersistent())
            continue;
        if (!includeDontSave && IsKeptThroughShutdown(*object))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        // Children are passed over because they go with their root. The cast above holds since the
        // IDs were collected for the GameObject type.
        if (IsRootGameObject(*gameObject))
            DestroyObjectChecked(gameObject);
    }
}

// The caller must hold the ObjectCreationLock, as each object is destroyed through the unlocked
// call. The IDs are collected once at the start, so an object created by a destructor during the
// loop is not visited.
template<class Predicate>
void DestroyObjectsWhere(Predicate predicate)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectInstanceIDs(TypeOf<Object>(), ids);
    for (InstanceID id : ids)
    {
        Object* object = FindLiveObject(id);
        if (object != nullptr && predicate(*object))
            DestroyObjectUnlocked(object);
    }
}
}

bool InitializeEngine()
{
    Thread::RecordMainThreadID();
    CreateBatchDeleteThread();
    // A test process registers its types before the engine starts.
    if (!TypeRegistry::AreTypesInitialized())
    {
        // All classes must be registered before InitializeAllTypes numbers them, and the message
        // handler table below is set up from the finished types.
        RegisterNativeClasses();
        InitializeAllTypes();
    }
    CreateAsyncReadManager();
    GetMessageHandlerTable().Setup(TypeOf<Object>());
    FillGameManagerTypes();

    ModuleCallbacks& modules = GetModuleCallbacks();
    if (!s_ModulesRegistered)
    {
        // The modules are registered once per process, and afterRegistration runs when all of them
        // are in place, ahead of the first initialize callback.
        s_ModulesRegistered = true;
        RegisterStaticModules();
        modules.afterRegistration.Invoke();
    }
    modules.initialize.Invoke();

    InitScreenManager();
    TypeRegistry::InitializeClasses();
    RegisterPlayerLoopSlots();
    // Objects made before the first scene loads need a scene to belong to.
    GetRuntimeSceneManager().CreateInitialScene();
    return true;
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundlePath)
{
    // Building a std::string from a null pointer is undefined, so null is turned into an empty
    // string first.
    const std::string data = dataFolder != nullptr ? dataFolder : "";
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    FileSystem::SetCurrentDirectory(data.c_str());
    CreatePersistentManager();
    PersistentManager& persistent = GetPersistentManager();
    persistent.SetDataFolder(data);
    persistent.SetPathRemap("library/norva default resources", AppendPathName(bundle, "Data/norva default resources"));
    // Both remap keys are lower case: ToLower makes "resources/norva_builtin_extra" the key, while
    // the target path keeps its capital R.
    persistent.SetPathRemap(ToLower(std::string("Resources/norva_builtin_extra")), "Resources/norva_builtin_extra");

    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Sized by the native classes, which are all registered by now; the
    // managers loaded next are the first objects it orders.
    CreateAwakeOrderTable();

    // Mounted ahead of the existence check and the load below, which are the first to ask for the
    // player's data files.
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->MountPlayerDataArchive(data.c_str(), AppendPathName(data, kPlayerDataArchiveFile).c_str());

    if (!FileExists(AppendPathName(data, kGlobalManagersFile)))
    {
        PrintConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }

    const std::string error = LoadGlobalManagersNoGraphics(kGlobalManagersFile);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }

    // Raised after the settings are loaded, so subscribers can read them.
    GetGlobalCallbacks().initializedEngineNoGraphics.Invoke();
    return true;
}

bool InitializeEngineGraphics()
{
    // A repeated call reports success without creating anything again or raising the callback a
    // second time.
    if (s_EngineGraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", GetNorvaVersionText());

    CreateJobSystem();
    GetBackgroundJobQueue().Start();

    // The global shader state has to exist before the shaders below are created;
    // CleanupEngineGraphics destroys it after releasing the default shader.
    GlobalShaderState::Create();
    TypeRegistry::PostInitializeClasses();
    GetMessageHandlerTable().Initialize();
    InitializeBuiltinResources();
    // Shaders that cannot be built fall back to the error shader's runtime
    // form, so it must exist before any other shader loads.
    GetErrorShader();
    WarmupPreloadedShaders();

    // Set before the callback, so a subscriber that asks IsEngineGraphicsInitialized gets true and
    // one that calls InitializeEngineGraphics returns at once.
    s_EngineGraphicsInitialized = true;
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }

    // An empty text means the GPU will do. The check comes before the remaining managers and
    // preload data are loaded, so an unsupported device costs no further loading.
    const std::string unsupported = GetGraphicsRequirementsError(GetGraphicsCaps());
    if (!unsupported.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }

    const std::string error = LoadGlobalManagersAndPreloadData(kGlobalManagersFile, kGlobalManagersAssetsFile, 0xFFFFFFFFu);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }

    // The managers just loaded include the time manager the values come from.
    Lumicode::SetBuiltinTimeValues();
    GetGlobalCallbacks().managerAssetsLoaded.Invoke();
    return true;
}

// With asynchronous set, returns the running operation, and the caller polls DidFirstSceneLoad.
// Otherwise it waits, calling whileLoading in between, and returns null. Null also means that no
// load could be started, so the outcome must be taken from DidFirstSceneLoad.
LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous, void (*whileLoading)())
{
    GetGlobalCallbacks().firstSceneStart.Invoke();

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.ClearLoadingScenes();
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);

    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings or listed scenes the path is empty, but the load still goes ahead,
    // since the files to read are named separately.
    const std::string path = build != nullptr && !build->scenes.empty() ? build->scenes[0] : std::string();
    constexpr int32_t kFirstSceneBuildIndex = 0;
    s_FirstSceneLoaded = false;
    // An operation left from an earlier call is released before the pointer is overwritten;
    // otherwise its reference would leak.
    if (s_FirstSceneOperation != nullptr)
    {
        s_FirstSceneOperation->Release();
        s_FirstSceneOperation = nullptr;
    }
    LoadSceneOperation* operation =
        scenes.LoadScene(path, "level0", "sharedassets0.assets", NorvaGUID(), kFirstSceneBuildIndex, kSceneLoadFirstScene, false);
    if (operation == nullptr)
        return nullptr;
    // This reference belongs to s_FirstSceneOperation, in addition to the one that came with
    // LoadScene.
    operation->Retain();
    s_FirstSceneOperation = operation;
    if (asynchronous)
        return operation;
    GetPreloadManager().WaitForAllAsyncOperationsToComplete(whileLoading);
    // Called for its effect: it records the outcome and gives up the file-level reference. The
    // Release that follows gives up the one from LoadScene, which an asynchronous caller receives
    // instead.
    DidFirstSceneLoad();
    operation->Release();
    return nullptr;
}

// Meant to be polled: false while the load runs, then the recorded outcome on each later call. The
// first call after completion also releases the operation.
bool DidFirstSceneLoad()
{
    if (s_FirstSceneOperation != nullptr && s_FirstSceneOperation->IsDone())
    {
        // A scene file that cannot be read still leaves an (empty) scene
        // behind; a damaged shared-assets file leaves none.
        s_FirstSceneLoaded = !s_FirstSceneOperation->HasFailed() && !s_FirstSceneOperation->WasSceneFileUnreadable();
        s_FirstSceneOperation->Release();
        s_FirstSceneOperation = nullptr;
    }
    return s_FirstSceneLoaded;
}

void PlayerAfterSceneLoad()
{
    GetGlobalCallbacks().sceneLoadFinished.Invoke();

    if (IsGfxDeviceCreated())
        GetGfxDevice().InvalidateState();
    ClearLogOnceSet();

    // The objects the load replaced may be the last holders of managed
    // state; collecting now keeps that cost out of the frames that follow.
    if (trx::IsCollectorInitialized())
        trx::CollectGarbage();
    // The entry is null until a service table with it has been installed, so it is tested before
    // the call.
    if (GetPlayerLoopServices().prepareRenderersForFrame != nullptr)
        GetPlayerLoopServices().prepareRenderersForFrame();

    if (Object* physics = GetGameManagerPtr(kPhysicsManagerIndex))
        physics->AwakeAfterLoad(0);

    // Calls that were put off until loading completes run here, after the physics manager has been
    // awakened.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(DelayedCallManager::kAfterLoadingCompleted);

    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplyCurrentLevel();
}

// Returns true when the shutdown may go on. False means that the quit was withdrawn and the player
// keeps running, which can't happen with force. Without player settings there is nothing to ask or
// stop, so it agrees at once.
bool PlayerPrepareQuit(bool force)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;

    InputManager* input = GetInputManager();
    if (input != nullptr)
        input->RequestQuit();

    MessageData noArgument;
    SendMessageToAllActiveGameObjects(Messages::kOnApplicationQuit, noArgument);

    // Read again after OnApplicationQuit, because a script may have withdrawn the request while
    // handling it. In that case force false returns here, before audio and loading are stopped,
    // and force true carries on. Without an input manager the request counts as standing.
    const bool stillRequested = input == nullptr || input->IsQuitRequested() || input->IsUnloadRequested();
    if (!force && !stillRequested)
        return false;

    if (IAudio* audio = GetIAudio())
        audio->OnPlayerShutdown();

    // The networking managers end their sessions while the scripts can
    // still hear of it.
    for (int index : {int(kNetworkManagerIndex), int(kMasterServerInterfaceIndex)})
        if (Object* manager = GetGameManagerPtr(index))
            static_cast<GameManager*>(manager)->OnQuit();

    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetCursorInsideWindow(false);
        screen->SetAllowCursorLock(false);
    }

    // Loading stops first, so that nothing is still filling the scenes unloaded below.
    GetPreloadManager().Stop();
    if (s_FirstSceneOperation != nullptr)
    {
        s_FirstSceneOperation->Release();
        s_FirstSceneOperation = nullptr;
    }
    GetRuntimeSceneManager().UnloadLoadingScenes();
    return true;
}

bool PlayerCleanup(bool force)
{
    // Sets the state directly instead of through SetPlayerPause, so no pause event is raised and
    // the audio is not touched. A refused quit puts the state back to 0.
    SetPlayerPauseState(2);
    if (!PlayerPrepareQuit(force))
    {
        SetPlayerPauseState(0);
        return false;
    }

    GetGlobalCallbacks().applicationQuit.Invoke();

    DestroyPreloadManager();
    // Saved after the quit message and the applicationQuit callbacks, so preferences written by
    // either still reach storage.
    PlayerPrefs::Sync();
    // The scripting runtime, the job system and the persistent manager outlive this call:
    // destroying objects may still need them, and DestroyAllObjects takes the managers out of
    // their files through the persistent manager.
    CleanupEngine();
    DestroyRuntimeSceneManager();
    RunStopScriptingPhase();
    DestroyJobSystem();
    ShutdownPlatformInput();
    CleanupPersistentManager();
    return true;
}

void CleanupEngine()
{
    // Finishes outstanding GPU commands before the objects whose resources they may use are
    // destroyed.
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishCommands();

    DestroyAllObjects();
    // The awake order table, message handlers and class registrations go after the objects, whose
    // destruction may still consult them.
    DestroyAwakeOrderTable();

    GetMessageHandlerTable().Clear();
    TypeRegistry::CleanupClasses();
    GetModuleCallbacks().cleanup.Invoke();

    CleanupEngineGraphics();

    ShutdownBatchDeleteThread();
    GetBackgroundJobQueue().Stop();
    ReleaseScreenManager();
}

void CleanupEngineGraphics()
{
    // Does nothing when graphics never came up or are already gone, so a player that failed in the
    // first stage can still be cleaned up.
    if (!s_EngineGraphicsInitialized)
        return;
    GetBuiltinResourceManager().DestroyAllResources();
    Shader::ReleaseDefaultRuntimeShader();
    GlobalShaderState::Destroy();
    s_EngineGraphicsInitialized = false;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineGraphicsInitialized;
}

// Works from the outside in: scene hierarchies, remaining ordinary objects, managers, then
// whatever is left.
void DestroyAllObjects()
{
    GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Invoke();

    // Ordinary roots go first, while the objects flagged to be kept still exist; the second pass
    // takes those too.
    DestroyRootGameObjects(false);
    DestroyRootGameObjects(true);

    {
        ObjectCreationLock lock;
        // The text module's cached generators hold fonts and meshes: they go
        // while those still exist, as do the pooled render textures.
        TextRendering::DestroyTextRenderingModule();
        if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->DestroyAllTemporaries();
        const TypeRecord* managerType = TypeOf<GameManager>();
        // Spares both the managers and the flagged objects. The callback that follows therefore
        // still finds the flagged ones alive, and the second sweep then spares only managers.
        DestroyObjectsWhere([managerType](const Object& object) { return !IsKeptThroughShutdown(object) && !object.IsDerivedFrom(managerType); });

        GetGlobalCallbacks().shutdownAfterSceneObjectsDestroyed.Invoke();
        DestroyObjectsWhere([managerType](const Object& object) { return !object.IsDerivedFrom(managerType); });
    }

    // Each manager leaves its file before the creation lock is taken to
    // destroy it: the persistent manager's locks come first, as on the
    // loading thread.
    PersistentManager* persistent = GetPersistentManagerPtr();
    // Runs from the highest index down to 1; a table of three would visit 2, then 1. Index 0 is
    // left out and falls to the final sweep.
    for (int index = kGameManagerCount - 1; index >= 1; --index)
    {
        Object* manager = GetGameManagerPtr(index);
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        DestroyObject(manager);
        // Empties the slot, so that GetGameManagerPtr no longer hands out the destroyed manager to
        // those destroyed after it.
        SetGameManager(index, nullptr);
    }

    ObjectCreationLock lock;
    // The player settings outlive the other managers, but the table must not
    // keep pointing at them once they are gone.
    Object* playerSettings = GetGameManagerPtr(kPlayerSettingsIndex);
    // Accepts every object, and so takes what the earlier passes spared. Afterwards playerSettings
    // is only compared with null, not followed.
    DestroyObjectsWhere([](const Object&) { return true; });
    if (playerSettings != nullptr)
        SetGameManager(kPlayerSettingsIndex, nullptr);

    // Materials a destructor made meanwhile drop their built property values.
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Material>(), materials, false);
    for (Object* material : materials)
        static_cast<Material*>(material)->DropCachedProperties();
    WaitForScreenshotEncoder();
}

void PlayerSleepStep()
{
    Thread::Sleep(0.01);
}
