/*
 * Drives scene loading, scene unloading and unused-asset collection against small probe objects
 * that can hold a reference. The base fixture saves the global manager table, blanks part of it
 * for the test, and afterwards destroys the preload and scene managers before restoring it. A
 * derived fixture adds a fake managed runtime and native hooks that write into one event list, so
 * the order of notifications can be compared as a whole. Results are read back from scene lists,
 * instance ID lookups, captured logs and captured console text. Much of this state is
 * process-wide, so a test that installs a hook, seam or manager has to put the old one back.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IAudio.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/settings/ResourceManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/loading/UnloadUnusedAssets.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/player/FakeManagedRuntime.h"

// An asset that may reference another object.
class SceneProbeAsset : public NamedObject
{
    NORVA_DECLARE_OBJECT(SceneProbeAsset, NamedObject)
    NORVA_DECLARE_TRANSFER(SceneProbeAsset)
public:
    SceneProbeAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // The collection tests count on this reference being followed from one asset to the next, so
    // an asset reached through another asset stays loaded.
    PPtr<Object> m_Ref;
};

// A component holding a reference, as a scene object would.
class SceneProbeHolder : public Norva::Component
{
    NORVA_DECLARE_OBJECT(SceneProbeHolder, Norva::Component)
    NORVA_DECLARE_TRANSFER(SceneProbeHolder)
public:
    SceneProbeHolder(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    PPtr<Object> m_Ref;
};

// Adds no data of its own. It gives the render settings slot of the manager table a concrete type,
// so that level managers can be matched, rejected as duplicates or created by default.
class SceneProbeRenderSettings : public LevelGameManager
{
    NORVA_DECLARE_OBJECT(SceneProbeRenderSettings, LevelGameManager)
public:
    SceneProbeRenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

NORVA_IMPLEMENT_OBJECT(SceneProbeAsset)
NORVA_IMPLEMENT_OBJECT_FACTORY(SceneProbeAsset)
NORVA_IMPLEMENT_OBJECT(SceneProbeHolder)
NORVA_IMPLEMENT_OBJECT_FACTORY(SceneProbeHolder)
NORVA_IMPLEMENT_OBJECT(SceneProbeRenderSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(SceneProbeRenderSettings)

template<class TransferFunction>
void SceneProbeAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ref, "m_Ref");
}
NORVA_IMPLEMENT_TRANSFER(SceneProbeAsset)

template<class TransferFunction>
void SceneProbeHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ref, "m_Ref");
}
NORVA_IMPLEMENT_TRANSFER(SceneProbeHolder)

namespace
{
void RegisterSceneProbes()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<SceneProbeAsset>(2201, "SceneProbeAsset", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<SceneProbeHolder>(2202, "SceneProbeHolder", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<SceneProbeRenderSettings>(2203, "SceneProbeRenderSettings", ""));
}
// A namespace-scope object, so it receives the function during static initialization and no test
// has to register the probe types itself.
NativeClassRegistrar s_SceneProbeRegistrar(&RegisterSceneProbes);

// Tests that need build settings call MakeBuild; the others run without them, and m_Build then
// stays null.
class RuntimeSceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A copy of the whole table by value, because tests overwrite its entries freely and
        // TearDown assigns everything back in one step.
        m_SavedTable = GetGameManagerTable();
        // From this index up to kGameManagerCount the table has no types during a test. A test
        // that needs one of these managers has to set its type first, as the render settings and
        // resources tests do.
        for (int index = kOcclusionCullingSettingsIndex; index < kGameManagerCount; ++index)
            GetGameManagerTable().types[index] = nullptr;
    }
    void TearDown() override
    {
        // The load queue goes before the scene manager whose requests fill it.
        DestroyPreloadManager();
        DestroyRuntimeSceneManager();
        if (m_Build != nullptr)
            DestroyObjectChecked(m_Build);
        GetGameManagerTable() = m_SavedTable;
    }
    // The position in the list becomes the build index: with {"Menu", "Level"}, Level has index 1.
    // Call it at most once per test, since m_Build holds a single object and TearDown destroys
    // just that one.
    void MakeBuild(std::initializer_list<const char*> scenes)
    {
        m_Build = static_cast<BuildSettings*>(Object::Produce(TypeOf<BuildSettings>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        for (const char* scene : scenes)
            m_Build->scenes.push_back(scene);
        SetGameManager(kBuildSettingsIndex, m_Build);
    }
    GameManagerTable m_SavedTable;
    BuildSettings* m_Build = nullptr;
};
}

// Covers the three ways a request can miss. Index 3 is one past the three listed scenes, whose
// indices run from 0 to 2. An empty name with a negative index identifies nothing. "Scenes/Level"
// is a partial path, which matches neither the bare name "Level" nor the full path
// "Assets/Scenes/Level.scene".
TEST_F(RuntimeSceneManagerTest, UnknownScenesAreReportedAndLoadNothing)
{
    MakeBuild({"Assets/Scenes/Menu.scene", "Assets/Scenes/Level.scene", "Assets/Other/Boss.scene"});
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    struct Case
    {
        const char* name;
        int32_t buildIndex;
        const char* error;
    };
    const Case cases[] = {
        {"", 3, "Scene with build index: 3 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -2, "Cannot load scene: Invalid scene name (empty string) and invalid build index -2"},
        {"Scenes/Level", -1, "Scene 'Scenes/Level' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
    };
    for (const Case& c : cases)
    {
        // Created anew for each case, so a message logged by an earlier case cannot satisfy a
        // later check.
        LogCapture log;
        EXPECT_EQ(manager.LoadSceneAsync(c.name, c.buildIndex, false, false), nullptr) << c.error;
        EXPECT_TRUE(log.Contains(c.error)) << c.error;
    }
    // A refused request must leave no trace: no half-made scene in the manager and no operation in
    // the queue.
    EXPECT_EQ(manager.GetSceneCount(), 0);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

// An index of -1 means the name decides. A scene can be named by its bare file name without
// extension or by its full path, and case is ignored in both forms.
TEST_F(RuntimeSceneManagerTest, NamesResolveIgnoringCase)
{
    MakeBuild({"Assets/Scenes/Menu.scene", "Assets/Scenes/Level.scene"});
    SceneLoadTarget target;
    ASSERT_TRUE(RuntimeSceneManager::ResolveSceneToLoad("LEVEL", -1, target));
    EXPECT_EQ(target.buildIndex, 1);
    // The file names derive from the build index and not from the scene name: "LEVEL" matches the
    // second entry, index 1, which gives level1 and sharedassets1.assets.
    EXPECT_EQ(target.fileName, "level1");
    EXPECT_EQ(target.sharedAssetsPath, "sharedassets1.assets");
    ASSERT_TRUE(RuntimeSceneManager::ResolveSceneToLoad("assets/scenes/menu.scene", -1, target));
    EXPECT_EQ(target.buildIndex, 0);
}

TEST_F(RuntimeSceneManagerTest, SingleLoadQueuesTheUnusedAssetUnloadAndAdditiveDoesNot)
{
    MakeBuild({"Assets/A.scene", "Assets/B.scene"});
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    LoadSceneOperation* additive = manager.LoadSceneAsync("B", -1, true, false);
    ASSERT_NE(additive, nullptr);
    // Creator's reference plus the queue's.
    EXPECT_EQ(additive->GetRefCount(), 2);
    LoadSceneOperation* single = manager.LoadSceneAsync("A", -1, false, false);
    ASSERT_NE(single, nullptr);
    // The scenes are registered as loading at the time of the request, before any queued operation
    // has run.
    EXPECT_EQ(manager.GetLoadingScenes().size(), 2u);
    EXPECT_EQ(manager.GetLoadingScenes()[0]->GetLoadingState(), NorvaScene::kLoading);
    // Stopping drops what never started: the two loads and one unused-asset
    // unload, which only the single load queued.
    GetPreloadManager().Stop();
    // Stopping gives up the queue's reference, so each count drops from 2 to 1. The remaining
    // reference belongs to the caller, who must release it.
    EXPECT_EQ(additive->GetRefCount(), 1);
    EXPECT_EQ(single->GetRefCount(), 1);
    additive->Release();
    single->Release();
    // Stopping the queue deals with the operations; the scenes registered for them are cleared by
    // this separate call.
    manager.UnloadLoadingScenes();
    EXPECT_EQ(manager.GetSceneCount(), 0);
}

// A refusal has three visible effects: UnloadScene returns false, the reason is logged, and the
// scene stays in the manager. The message shows build index -1 because the initial scene does not
// come from a build list.
TEST_F(RuntimeSceneManagerTest, TheLastLoadedSceneCannotBeUnloaded)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    NorvaScene* initial = manager.CreateInitialScene();
    EXPECT_EQ(manager.GetActiveScene(), initial);
    LogCapture log;
    EXPECT_FALSE(manager.UnloadScene(initial));
    EXPECT_TRUE(log.Contains("Unloading the last loaded scene (build index: -1), is not supported. Please use "
                             "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene."));
    EXPECT_EQ(manager.GetSceneCount(), 1);
}

TEST_F(RuntimeSceneManagerTest, DontDestroyOnLoadTakesOnlyRoots)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    NorvaScene* scene = manager.CreateInitialScene();
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    // Parenting makes the child a non-root, which is the condition the refusal below depends on.
    ASSERT_TRUE(child->GetTransform()->SetParent(root->GetTransform()));
    EXPECT_EQ(root->GetTransform()->GetScene(), scene);
    {
        LogCapture log;
        EXPECT_FALSE(manager.DontDestroyOnLoad(child));
        EXPECT_TRUE(log.Contains("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    }
    // Both a component and its GameObject are accepted, and each call adds its own entry, hence a
    // list of two for a single root.
    EXPECT_TRUE(manager.DontDestroyOnLoad(root->GetTransform()));
    EXPECT_TRUE(manager.DontDestroyOnLoad(root));
    EXPECT_EQ(manager.GetDontDestroyOnLoadList().size(), 2u);
    // Being kept across loads takes the hierarchy out of its scene: the transform no longer has
    // one, and the scene's root count falls to 0.
    EXPECT_EQ(root->GetTransform()->GetScene(), nullptr);
    EXPECT_EQ(scene->GetRootCount(), 0u);
    DestroyObjectChecked(root);
    std::unordered_set<InstanceID> closure;
    // With the root destroyed, the closure must come out empty, and the list must hold no stale
    // entries afterwards.
    manager.CollectDontDestroyOnLoadClosure(closure);
    EXPECT_TRUE(closure.empty());
    EXPECT_TRUE(manager.GetDontDestroyOnLoadList().empty());
}

TEST_F(RuntimeSceneManagerTest, SecondRenderSettingsIsReportedAndIgnored)
{
    // SetUp blanked this type, so without this line the queued objects would have no slot to be
    // matched against.
    GetGameManagerTable().types[kRenderSettingsIndex] = TypeOf<SceneProbeRenderSettings>();
    Object* first = Object::Produce(TypeOf<SceneProbeRenderSettings>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    Object* second = Object::Produce(TypeOf<SceneProbeRenderSettings>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // The order of adding matters: the first manager of a type takes the slot, and the second is
    // reported and left unassigned.
    queue.Add(*first);
    queue.Add(*second);
    NorvaScene scene;
    LogCapture log;
    AssignLevelManagers(scene, queue);
    EXPECT_TRUE(log.Contains("Multiple managers are loaded of type: SceneProbeRenderSettings"));
    // A scene counts its level managers from kOcclusionCullingSettingsIndex, so the global index
    // is shifted down here. GetSceneLevelManager further down takes the global index unshifted.
    EXPECT_EQ(scene.GetLevelManagerID(kRenderSettingsIndex - kOcclusionCullingSettingsIndex), first->GetInstanceID());

    // A scene without one gets a default manager named after its class.
    AwakeAfterLoadQueue empty(kMemTempAlloc);
    NorvaScene other;
    AssignLevelManagers(other, empty);
    Object* made = GetSceneLevelManager(other, kRenderSettingsIndex);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, first);
    // The stack scenes are not relied on to destroy their managers; the test destroys the default
    // one and both probes itself.
    DestroyObjectChecked(made);
    DestroyObjectChecked(second);
    DestroyObjectChecked(first);
}

// --- unused assets ---

namespace
{
// Shared by the recording hook and the tests that count reports. It grows with every print, so it
// has to be cleared before each capture.
std::string s_Console;

// Appends each formatted print to s_Console without a separator, so a report printed in pieces can
// be searched as one string. A single print is cut to 1023 characters by the buffer.
bool SceneManagerRecordConsole(int, const char* format, va_list arguments)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    s_Console += buffer;
    return true;
}

// The collection's console lines.
std::string CollectAndCaptureConsole()
{
    s_Console.clear();
    // The earlier hook is put back after the collection, so later prints no longer land in
    // s_Console.
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&SceneManagerRecordConsole);
    CollectUnusedAssets();
    SetConsolePrintHook(previous);
    return s_Console;
}
}

// Four assets cover the outcomes: kept is referenced by a scene component, chained only by kept,
// dropped by nothing, and flagged survives through its hide flags alone. The first collection
// therefore unloads exactly one.
TEST_F(RuntimeSceneManagerTest, UnusedAssetsAreUnloadedOnceAndReported)
{
    SceneProbeAsset* kept = static_cast<SceneProbeAsset*>(Object::Produce(TypeOf<SceneProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    SceneProbeAsset* chained = static_cast<SceneProbeAsset*>(Object::Produce(TypeOf<SceneProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    SceneProbeAsset* dropped = static_cast<SceneProbeAsset*>(Object::Produce(TypeOf<SceneProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    SceneProbeAsset* flagged = static_cast<SceneProbeAsset*>(Object::Produce(TypeOf<SceneProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    flagged->SetHideFlags(32);
    kept->m_Ref = chained;
    GameObject* holderObject = CreateGameObject("Holder", "Transform", "SceneProbeHolder", nullptr);
    SceneProbeHolder* holder = holderObject->QueryComponent<SceneProbeHolder>();
    ASSERT_NE(holder, nullptr);
    holder->m_Ref = kept;
    // The IDs are read before collecting, because the pointer to an unloaded asset must not be
    // used afterwards; existence is then checked by ID.
    const InstanceID keptID = kept->GetInstanceID(), chainedID = chained->GetInstanceID(), droppedID = dropped->GetInstanceID();

    {
        const std::string out = CollectAndCaptureConsole();
        EXPECT_NE(out.find("Unloading 1 unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos) << out;
        EXPECT_NE(out.find("\nTotal: "), std::string::npos) << out;
        EXPECT_NE(out.find("DeleteObjects: "), std::string::npos) << out;
    }
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(keptID));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(chainedID));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(droppedID));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(flagged->GetInstanceID()));

    // A second pass with nothing changed must find nothing, which shows that the dropped asset is
    // neither counted nor unloaded twice.
    const std::string second = CollectAndCaptureConsole();
    EXPECT_NE(second.find("Unloading 0 unused Assets"), std::string::npos) << second;

    // Once the holder lets go, the chain goes with the next collection.
    holder->m_Ref = PPtr<Object>();
    // Clearing one reference frees two assets in the same pass: kept loses its holder, and chained
    // loses kept, its sole referrer. The flagged asset still does not count.
    EXPECT_NE(CollectAndCaptureConsole().find("Unloading 2 unused Assets"), std::string::npos);
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(keptID));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(chainedID));
    DestroyObjectChecked(flagged);
    DestroyObjectChecked(holderObject);
}

TEST_F(RuntimeSceneManagerTest, AssetsOnlyTheResourcesTableNamesAreUnloaded)
{
    // The resources table is a leaf: kept itself, but it keeps nothing.
    GetGameManagerTable().types[kResourceManagerIndex] = TypeOf<ResourceManager>();
    ResourceManager* resources =
        static_cast<ResourceManager*>(Object::Produce(TypeOf<ResourceManager>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    SetGameManager(kResourceManagerIndex, resources);
    SceneProbeAsset* listed = static_cast<SceneProbeAsset*>(Object::Produce(TypeOf<SceneProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    // The asset is named twice by the table, once under a path and once as a dependency. Neither
    // entry may keep it loaded.
    resources->GetContainer().emplace("textures/hero", PPtr<Object>(listed));
    ResourceManager_Dependency dependency;
    dependency.m_Object = PPtr<Object>(listed);
    resources->GetDependentAssets() = {dependency};
    const InstanceID listedID = listed->GetInstanceID();

    const std::string out = CollectAndCaptureConsole();
    EXPECT_NE(out.find("Unloading 1 unused Assets"), std::string::npos) << out;
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(listedID));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(resources->GetInstanceID()));
    // The slot is emptied before the object is destroyed, so it does not point at a dead manager
    // in between.
    SetGameManager(kResourceManagerIndex, nullptr);
    DestroyObjectChecked(resources);
}

// The additive load of B runs first, on top of the initial scene, and must produce no collection
// report. The single load of A then produces exactly one.
TEST_F(RuntimeSceneManagerTest, OnlyASingleLoadIsFollowedByACollection)
{
    MakeBuild({"Assets/A.scene", "Assets/B.scene"});
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateInitialScene();
    struct Case
    {
        const char* scene;
        bool additive;
        size_t collections;
    };
    for (const Case& c : {Case{"B", true, 0}, Case{"A", false, 1}})
    {
        SCOPED_TRACE(c.scene);
        LogCapture quiet;
        // Text left from the previous round would otherwise be counted again.
        s_Console.clear();
        const ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&SceneManagerRecordConsole);
        LoadSceneOperation* operation = manager.LoadSceneAsync(c.scene, -1, c.additive, false);
        ASSERT_NE(operation, nullptr);
        // Waits for the load and for the collection queued behind it, so the report is already in
        // s_Console when the hook is restored on the next line.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        SetConsolePrintHook(previous);
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
        size_t collections = 0;
        // Counts reports by their fixed phrase. Each search restarts one character past the
        // previous match, so no match is found twice and the loop ends at npos.
        for (size_t at = s_Console.find("unused Assets to reduce memory usage"); at != std::string::npos;
             at = s_Console.find("unused Assets to reduce memory usage", at + 1))
            ++collections;
        EXPECT_EQ(collections, c.collections) << s_Console;
    }
}

// The initial scene holds doomed, while survivor is moved out of it beforehand and references
// held. After the load, doomed must be gone with its scene, and held must still exist because
// survivor refers to it.
TEST_F(RuntimeSceneManagerTest, SingleLoadReplacesTheLoadedScenesAndKeepsSurvivors)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    NorvaScene* initial = manager.CreateInitialScene();
    GameObject* doomed = CreateGameObject("Doomed", "Transform", nullptr);
    GameObject* survivor = CreateGameObject("Survivor", "Transform", "SceneProbeHolder", nullptr);
    SceneProbeAsset* held = static_cast<SceneProbeAsset*>(Object::Produce(TypeOf<SceneProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    survivor->QueryComponent<SceneProbeHolder>()->m_Ref = held;
    ASSERT_TRUE(manager.DontDestroyOnLoad(survivor));
    const InstanceID doomedID = doomed->GetInstanceID(), heldID = held->GetInstanceID();

    LogCapture log;
    const ConsolePrintHook previous = GetConsolePrintHook();
    // Discards the console output of the load, since this test reads none of it.
    SetConsolePrintHook([](int, const char*, va_list) { return true; });
    // No level_missing file is set up by the test. The call still returns a scene in the loaded
    // state, so what is checked is which scenes and objects remain, not loaded content.
    NorvaScene* loaded = manager.LoadSceneSync("Assets/Next.scene", "level_missing", "", NorvaGUID(), 1, kSceneLoadSingle);
    SetConsolePrintHook(previous);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, initial);
    EXPECT_EQ(manager.GetScenes(), std::vector<NorvaScene*>{loaded});
    EXPECT_EQ(manager.GetActiveScene(), loaded);
    EXPECT_EQ(loaded->GetLoadingState(), NorvaScene::kLoaded);
    EXPECT_TRUE(manager.GetLoadingScenes().empty());
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(doomedID));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(heldID));
    // This bit of the survivor's hide flags must be clear once the load has finished.
    EXPECT_EQ(survivor->GetHideFlags() & 4u, 0u);
    DestroyObjectChecked(survivor);
    DestroyObjectChecked(held);
}

// --- what the loading tells its neighbours ---

namespace
{
// An alias for the fake runtime's own call list, not a second vector. Native hooks and managed
// calls thus append to the same sequence, which lets a test compare their order relative to each
// other.
std::vector<std::string>& s_SceneManagerEvents = FakeManagedRuntime::calls;

class RecordingAudio : public IAudio
{
public:
    void OnSceneLoading() override { s_SceneManagerEvents.push_back("audio"); }
};

void RecordKeyboardHide()
{
    s_SceneManagerEvents.push_back("keyboard");
}

void RecordPreviousSceneObjectsUnloaded()
{
    s_SceneManagerEvents.push_back("list 3");
}

// Builds on the base fixture: its SetUp runs first, its TearDown last, and the hooks live in
// between.
class SceneNotificationTest : public RuntimeSceneManagerTest
{
protected:
    void SetUp() override
    {
        RuntimeSceneManagerTest::SetUp();
        FakeManagedRuntime::Install();
        // Scripts are notified only while this class is listed; clearing the list makes the
        // managed calls stop, which the additive test uses.
        FakeManagedRuntime::classes = {"NorvaEngine.dll:NorvaEngine.SceneManagement.SceneManager"};
        m_PreviousAudio = GetIAudio();
        // The registered pointer refers to a fixture member, so TearDown must replace it before
        // the fixture is destroyed.
        SetIAudio(&m_Audio);
        SetKeyboardHideFunction(&RecordKeyboardHide);
        GetGlobalCallbacks().previousSceneObjectsUnloaded.Register(&RecordPreviousSceneObjectsUnloaded);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().previousSceneObjectsUnloaded.Unregister(&RecordPreviousSceneObjectsUnloaded);
        SetKeyboardHideFunction(nullptr);
        SetIAudio(m_PreviousAudio);
        FakeManagedRuntime::Uninstall();
        RuntimeSceneManagerTest::TearDown();
    }
    RecordingAudio m_Audio;
    IAudio* m_PreviousAudio = nullptr;
};

// Builds the text the fake runtime records for a call. Method "Internal_SceneLoaded" with
// arguments "scene 7, 0" gives the class name followed by "::Internal_SceneLoaded(scene 7, 0)".
std::string SceneCall(const char* method, const std::string& arguments)
{
    return std::string("NorvaEngine.dll:NorvaEngine.SceneManagement.SceneManager::") + method + "(" + arguments + ")";
}
}

TEST_F(SceneNotificationTest, SingleLoadTearsDownInOrderAndTellsScripts)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    NorvaScene* initial = manager.CreateInitialScene();
    // Read now because the single load releases the initial scene, and its handle is still needed
    // for the expected list.
    const int32_t initialHandle = initial->GetHandle();
    // Drops anything recorded while the initial scene was created, so the comparison starts at the
    // load itself.
    s_SceneManagerEvents.clear();

    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook([](int, const char*, va_list) { return true; });
    LogCapture log;
    NorvaScene* loaded = manager.LoadSceneSync("Assets/Next.scene", "level_missing", "", NorvaGUID(), 1, kSceneLoadSingle);
    SetConsolePrintHook(previous);
    ASSERT_NE(loaded, nullptr);
    const std::string handle = std::to_string(loaded->GetHandle());
    // The previous scenes are released (and scripts told) before list 3.
    const std::vector<std::string> expected = {
        "keyboard",
        "audio",
        SceneCall("Internal_SceneUnloaded", "scene " + std::to_string(initialHandle)),
        "list 3",
        SceneCall("Internal_SceneLoaded", "scene " + handle + ", 0"),
        SceneCall("Internal_ActiveSceneChanged", "scene 0, scene " + handle),
    };
    // The whole list is compared, so an extra, missing or reordered event fails. The 0 after the
    // loaded scene's handle goes with a single load; an additive one passes 1. The active scene
    // change names scene 0 as the previous one, because the initial scene was already released by
    // then.
    EXPECT_EQ(s_SceneManagerEvents, expected);
}

// An additive load tears nothing down, so the keyboard, audio and list 3 events must be absent,
// and the active scene stays as it was until it is set explicitly.
TEST_F(SceneNotificationTest, AdditiveLoadActivationAndUnloadTellScripts)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    NorvaScene* initial = manager.CreateInitialScene();
    const std::string initialHandle = std::to_string(initial->GetHandle());
    s_SceneManagerEvents.clear();
    NorvaScene* added = manager.LoadSceneSync("Assets/Extra.scene", "level_missing", "", NorvaGUID(), 1, kSceneLoadAdditive);
    ASSERT_NE(added, nullptr);
    const std::string addedHandle = std::to_string(added->GetHandle());
    EXPECT_EQ(manager.GetActiveScene(), initial);
    // Activating the new scene first means that unloading the initial one raises no further active
    // scene change, just the unload event.
    EXPECT_TRUE(manager.SetActiveScene(added));
    EXPECT_TRUE(manager.UnloadScene(initial));
    const std::vector<std::string> expected = {
        SceneCall("Internal_SceneLoaded", "scene " + addedHandle + ", 1"),
        SceneCall("Internal_ActiveSceneChanged", "scene " + initialHandle + ", scene " + addedHandle),
        SceneCall("Internal_SceneUnloaded", "scene " + initialHandle),
    };
    EXPECT_EQ(s_SceneManagerEvents, expected);

    // Without the managed class nothing is called, and nothing breaks.
    FakeManagedRuntime::classes.clear();
    // Emptied again so that the final check sees only what the third load and its activation
    // record.
    s_SceneManagerEvents.clear();
    NorvaScene* third = manager.LoadSceneSync("Assets/Third.scene", "level_missing", "", NorvaGUID(), 1, kSceneLoadAdditive);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(manager.SetActiveScene(third));
    EXPECT_TRUE(s_SceneManagerEvents.empty());
}

namespace
{
// The IDs that ReportNeededByBundles hands out. The variable outlives a single test, so a test
// that fills it must clear it.
std::vector<InstanceID> s_NeededByBundles;
// Leaves the list exactly as it was given.
void NoPreloadCompletion(std::vector<InstanceID>&, const std::vector<std::string>&) {}
// Appends to the caller's list and keeps what is already in it.
void ReportNeededByBundles(std::vector<InstanceID>& out)
{
    out.insert(out.end(), s_NeededByBundles.begin(), s_NeededByBundles.end());
}
// Compares the name exactly, including case, and leaves both outputs untouched on a miss. The
// resolve test uses this: "bundled" misses here although the build list would match it.
bool FindBundledScene(const std::string& name, std::string& path, std::string& fileName)
{
    if (name != "Bundled")
        return false;
    path = "Assets/Bundles/Bundled.scene";
    fileName = "archive:/cab-1234/bundled";
    return true;
}
const AssetBundleLoadingSeam kFakeBundles = {&NoPreloadCompletion, &ReportNeededByBundles, &FindBundledScene};

// Nothing refers to the new asset, so it is open to collection until the caller arranges for
// something to hold it.
SceneProbeAsset* MakeProbeAsset()
{
    return static_cast<SceneProbeAsset*>(Object::Produce(TypeOf<SceneProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}
}

// Here the change of active scene is reported before the unload and carries the old scene's real
// handle. This differs from a single load, where the old scene is already released and scene 0 is
// reported.
TEST_F(SceneNotificationTest, UnloadingTheActiveSceneReportsItAsThePreviousOne)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    NorvaScene* initial = manager.CreateInitialScene();
    const std::string initialHandle = std::to_string(initial->GetHandle());
    NorvaScene* added = manager.LoadSceneSync("Assets/Extra.scene", "level_missing", "", NorvaGUID(), 1, kSceneLoadAdditive);
    ASSERT_NE(added, nullptr);
    const std::string addedHandle = std::to_string(added->GetHandle());
    // Cleared after the additive load, so its own event is not part of the comparison.
    s_SceneManagerEvents.clear();
    EXPECT_TRUE(manager.UnloadScene(initial));
    EXPECT_EQ(manager.GetActiveScene(), added);
    const std::vector<std::string> expected = {
        SceneCall("Internal_ActiveSceneChanged", "scene " + initialHandle + ", scene " + addedHandle),
        SceneCall("Internal_SceneUnloaded", "scene " + initialHandle),
    };
    EXPECT_EQ(s_SceneManagerEvents, expected);
}

TEST_F(RuntimeSceneManagerTest, BundledScenesResolveOnlyWhenTheirFileIsKnown)
{
    // The build list holds a scene with the same bare name as the bundled one, so the resolved
    // file name reveals which source answered.
    MakeBuild({"Assets/Scenes/Bundled.scene"});
    SetAssetBundleLoadingSeam(&kFakeBundles);
    // Put back after the inner scope, when the local persistent manager has already been
    // destroyed.
    PersistentManager* previous = GetPersistentManagerPtr();
    {
        PathNamePersistentManager persistent;
        SceneLoadTarget target;
        // The bundle is loaded but its scene file is unknown: the build list answers.
        ASSERT_TRUE(RuntimeSceneManager::ResolveSceneToLoad("Bundled", -1, target));
        EXPECT_EQ(target.fileName, "level0");

        // This call makes the scene file known to the persistent manager, and that alone moves the
        // answer for "Bundled" from level0 to the archive path.
        persistent.GetFileIndex("archive:/cab-1234/bundled", true);
        // In lower case the bundle lookup misses, so the build list, which ignores case, still
        // answers with index 0.
        ASSERT_TRUE(RuntimeSceneManager::ResolveSceneToLoad("bundled", -1, target) && target.buildIndex == 0);
        ASSERT_TRUE(RuntimeSceneManager::ResolveSceneToLoad("Bundled", -1, target));
        EXPECT_EQ(target.path, "Assets/Bundles/Bundled.scene");
        EXPECT_EQ(target.fileName, "archive:/cab-1234/bundled");
        // For a bundled scene the shared assets path is the file name plus ".sharedAssets", not a
        // name built from an index. The build index must return to -1, although the previous
        // lookup left 0 in the same target.
        EXPECT_EQ(target.sharedAssetsPath, "archive:/cab-1234/bundled.sharedAssets");
        EXPECT_EQ(target.buildIndex, -1);
    }
    SetPersistentManager(previous);
    SetAssetBundleLoadingSeam(nullptr);
}

TEST_F(RuntimeSceneManagerTest, ManagedHeapAndLoadingBundlesKeepAssets)
{
    FakeManagedRuntime::Install();
    SetAssetBundleLoadingSeam(&kFakeBundles);
    // A script object reached through a scene component holds `fieldHeld`
    // in a managed field; `wrapped` has a live managed wrapper; a loading
    // bundle needs `bundleHeld`; `orphan` is a script object nobody holds.
    SceneProbeAsset* fieldHeld = MakeProbeAsset();
    SceneProbeAsset* wrapped = MakeProbeAsset();
    SceneProbeAsset* bundleHeld = MakeProbeAsset();
    Object* script = Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    Object* orphan = Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    // Held by nothing, kept by its flags.
    Object* flagged = Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    flagged->SetHideFlags(32);
    GameObject* holderObject = CreateGameObject("Holder", "Transform", "SceneProbeHolder", nullptr);
    holderObject->QueryComponent<SceneProbeHolder>()->m_Ref = script;
    const InstanceID fieldHeldID = fieldHeld->GetInstanceID(), orphanID = orphan->GetInstanceID();
    // Keyed by the script object's ID: while script is reachable, the IDs listed here count as
    // held by its managed fields.
    FakeManagedRuntime::scriptReferences[script->GetInstanceID()] = {fieldHeldID};
    FakeManagedRuntime::liveWrappers = {wrapped->GetInstanceID()};
    s_NeededByBundles = {bundleHeld->GetInstanceID()};

    // Of the six objects, script is held by the scene component, fieldHeld by script, wrapped by
    // its wrapper, bundleHeld by the bundle and flagged by its flags. That leaves orphan as the
    // one to unload.
    EXPECT_NE(CollectAndCaptureConsole().find("Unloading 1 unused Assets"), std::string::npos);
    // The managed side must be told about exactly the object that is being unloaded, and about
    // none of the survivors.
    EXPECT_EQ(FakeManagedRuntime::beforeUnload, std::vector<InstanceID>{orphanID});
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(orphanID));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(fieldHeldID));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(wrapped->GetInstanceID()));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(bundleHeld->GetInstanceID()));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(script->GetInstanceID()));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(flagged->GetInstanceID()));

    // The field is cleared: the next collection takes the asset.
    FakeManagedRuntime::scriptReferences.clear();
    // The wrapper and bundle entries are still in place, so clearing the field releases fieldHeld
    // and nothing else.
    EXPECT_NE(CollectAndCaptureConsole().find("Unloading 1 unused Assets"), std::string::npos);
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(fieldHeldID));

    s_NeededByBundles.clear();
    SetAssetBundleLoadingSeam(nullptr);
    FakeManagedRuntime::Uninstall();
    DestroyObjectChecked(holderObject);
    // The component merely referred to script, so destroying the holder does not stand in for
    // destroying it. The fieldHeld and orphan objects are absent here because the collections
    // already removed them.
    DestroyObjectChecked(script);
    DestroyObjectChecked(flagged);
    DestroyObjectChecked(wrapped);
    DestroyObjectChecked(bundleHeld);
}

TEST_F(RuntimeSceneManagerTest, ABundleSeamIsCopiedAndItsEmptyEntriesKeepTheStandIn)
{
    MakeBuild({"Assets/Scenes/Bundled.scene"});
    {
        // Value initialization leaves the other two entries null. The struct goes out of scope
        // right after being set, so the later calls work only if the seam was copied and not kept
        // by pointer.
        AssetBundleLoadingSeam partial = {};
        partial.findSceneByName = &FindBundledScene;
        SetAssetBundleLoadingSeam(&partial);
    }
    PersistentManager* previous = GetPersistentManagerPtr();
    {
        PathNamePersistentManager persistent;
        persistent.GetFileIndex("archive:/cab-1234/bundled", true);
        SceneLoadTarget target;
        ASSERT_TRUE(RuntimeSceneManager::ResolveSceneToLoad("Bundled", -1, target));
        EXPECT_EQ(target.fileName, "archive:/cab-1234/bundled");

        std::vector<InstanceID> needed;
        // With a null entry the default applies and adds no IDs.
        CollectIDsNeededByLoadingBundles(needed);
        EXPECT_TRUE(needed.empty());
        std::vector<InstanceID> list = {-424242};
        // The default completion leaves the list unchanged even when a bundle name is passed along
        // with it.
        CompleteAndOrderPreloadList(list, {"characters"});
        EXPECT_EQ(list, std::vector<InstanceID>{-424242});
    }
    SetPersistentManager(previous);
    SetAssetBundleLoadingSeam(nullptr);
}
