// Scene loads of files written with our own writer: what a damaged
// shared-assets file does, how progress rises while objects are read, which
// streams stay open, and what start-up learns of its first scene.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/application/PlayerStartup.h"
#include "Runtime/player/loading/PreloadData.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/player/DataFolderTest.h"

// An object that samples the progress of the load reading it.
class ProgressProbe : public NamedObject
{
    // The probe is a registered object class of its own, so it can be written into level0 and is
    // made again by the load like any scene object. Its Transfer runs for both directions; only
    // the reading one takes a sample.
    NORVA_DECLARE_OBJECT(ProgressProbe, NamedObject)
    NORVA_DECLARE_TRANSFER(ProgressProbe)
public:
    ProgressProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int32_t m_Value = 0;

    // Set by a test once LoadScene has returned its operation and cleared before that operation is
    // released. It is atomic because the main thread writes it while the loading thread reads it;
    // null means that nothing is sampled.
    static std::atomic<LoadSceneOperation*> s_Operation;
    // There is no lock here: the loading thread appends while a load runs, and the test looks at
    // the samples only after it has waited for that load to complete.
    static std::vector<float> s_Samples;
};

std::atomic<LoadSceneOperation*> ProgressProbe::s_Operation{nullptr};
std::vector<float> ProgressProbe::s_Samples;

NORVA_IMPLEMENT_OBJECT(ProgressProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(ProgressProbe)

template<class TransferFunction>
void ProgressProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    // Reads happen on the loading thread, one object after another.
    if constexpr (TransferFunction::kIsReading)
    {
        // The pointer is loaded once into a local, so the null check and the call use the same
        // value even if the main thread clears the field in between.
        if (LoadSceneOperation* operation = s_Operation.load())
            s_Samples.push_back(operation->GetProgress());
    }
}
NORVA_IMPLEMENT_TRANSFER(ProgressProbe)

// An object whose read, on the loading thread, waits (a bounded time) for
// the main thread to have integrated an object read before it.
class IntegrationProbe : public NamedObject
{
    NORVA_DECLARE_OBJECT(IntegrationProbe, NamedObject)
    NORVA_DECLARE_TRANSFER(IntegrationProbe)
public:
    IntegrationProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Holds kInstanceIDNone unless a test wants the wait. With that value a read returns at once
    // and leaves s_Seen as it was.
    static std::atomic<InstanceID> s_Watched;
    // -1 not read yet, 1 the watched object was registered while the load
    // was still reading, 0 it was not within the wait.
    static std::atomic<int> s_Seen;
};

std::atomic<InstanceID> IntegrationProbe::s_Watched{kInstanceIDNone};
std::atomic<int> IntegrationProbe::s_Seen{-1};

NORVA_IMPLEMENT_OBJECT(IntegrationProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(IntegrationProbe)

template<class TransferFunction>
void IntegrationProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        const InstanceID id = s_Watched.load();
        // The lookup can return an object that the main thread has not registered yet, which is
        // why registration is asked for separately in the loop below. If nothing is found, s_Seen
        // stays at -1, and a test can tell "not there at all" from "not integrated in time".
        Object* watched = id != kInstanceIDNone ? FindObjectByInstanceID(id, true) : nullptr;
        if (watched == nullptr)
            return;
        // The wait blocks the loading thread, so it has to end by itself. Ten seconds is less than
        // the 30 seconds the test's own loop allows, so when the object is never integrated the
        // load still finishes and the test sees 0 instead of running out of time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!IsObjectStillRegistered(id, watched) && std::chrono::steady_clock::now() < deadline)
            Thread::Sleep(0.001);
        // Registration is checked once more rather than derived from the clock, so an object
        // registered just as the deadline passes still counts as seen.
        s_Seen = IsObjectStillRegistered(id, watched) ? 1 : 0;
    }
}
NORVA_IMPLEMENT_TRANSFER(IntegrationProbe)

namespace
{
void RegisterProgressProbe()
{
    // Each probe class needs a type number of its own: these two differ from each other and from
    // 2211, which PreloadDataTests.cpp gives to its probe.
    TypeRegistry::RegisterType(MakeTypeDescriptor<ProgressProbe>(2231, "ProgressProbe", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<IntegrationProbe>(2232, "IntegrationProbe", ""));
}
// A static object passes the function on during static initialisation, so no test has to register
// the probe classes itself.
NativeClassRegistrar s_ProgressProbeRegistrar(&RegisterProgressProbe);

class LoadSceneOperationTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The table is global to the process and is changed just below. The copy is taken first so
        // that TearDown can put the old entries back for later tests.
        m_SavedTable = GetGameManagerTable();
        // The scene files written here hold game objects, transforms and probes but no manager
        // objects, so the table's entries from this index to its end are emptied for the length of
        // a test.
        for (int index = kOcclusionCullingSettingsIndex; index < kGameManagerCount; ++index)
            GetGameManagerTable().types[index] = nullptr;
        // The statics outlive a test. Samples left from an earlier load would spoil the count of
        // exactly one sample for each probe.
        ProgressProbe::s_Operation = nullptr;
        ProgressProbe::s_Samples.clear();
    }
    void TearDown() override
    {
        // Cleared first, so that no probe read during the shutdown below samples an operation. The
        // preload manager then goes before the scenes, so that no load is still at work on a scene
        // whose objects are being destroyed.
        ProgressProbe::s_Operation = nullptr;
        DestroyPreloadManager();
        if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        {
            for (NorvaScene* scene : scenes->GetScenes())
            {
                // The first root is asked for anew each time because the list changes with every
                // pass. Taking the root out before its game object is destroyed guarantees that
                // the loop advances.
                while (Transform* root = scene->GetFirstRootTransform())
                {
                    scene->RemoveRootTransform(*root);
                    DestroyObjectChecked(root->GetGameObjectPtr());
                }
            }
        }
        DestroyRuntimeSceneManager();
        for (const char* file : {"sharedassets0.assets", "level0"})
        {
            std::set<InstanceID> loaded;
            // The IDs are collected before anything is destroyed. Each is looked up again when its
            // turn comes, because destroying one object can take another with it, as a game object
            // takes its transform.
            m_Manager->GetLoadedInstanceIDsOfFile(file, loaded);
            for (InstanceID id : loaded)
            {
                if (Object* object = FindObjectByInstanceID(id, true))
                    DestroyObjectChecked(object);
            }
        }
        // Scene objects outside the hierarchy are not persistent: found by class.
        dynamic_array<InstanceID> probes(kMemTempAlloc);
        FindObjectIDsOfType(TypeOf<ProgressProbe>(), probes, true);
        for (InstanceID id : probes)
            DestroyObjectChecked(FindObjectByInstanceID(id, true));
        // Restored after the last object is destroyed and before the base fixture ends, mirroring
        // the order in SetUp.
        GetGameManagerTable() = m_SavedTable;
        DataFolderTest::TearDown();
    }

    // level0: one game object and `probes` probe objects; sharedassets0:
    // an empty preload list.
    void WriteScene(int probes)
    {
        // The list goes to local identifier 1 of the shared-assets file, the place where the scene
        // load looks for it. The object is destroyed after writing, so what a test finds later was
        // made by the load.
        PreloadData* preload = static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        SerializedFileWriter shared;
        ASSERT_TRUE(shared.AddObject(*preload, 1));
        ASSERT_TRUE(shared.WriteToFile(Path("sharedassets0.assets").c_str()));
        DestroyObjectChecked(preload);

        GameObject* root = CreateGameObject("Root", "Transform", nullptr);
        std::vector<Object*> made;
        SerializedFileWriter level;
        ASSERT_TRUE(level.AddObject(*root, 1));
        ASSERT_TRUE(level.AddObject(*root->GetTransform(), 2));
        for (int i = 0; i < probes; ++i)
        {
            made.push_back(Object::Produce(TypeOf<ProgressProbe>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
            // Identifiers 1 and 2 belong to the root and its transform, so the probes start at 10:
            // with 200 probes they take 10 to 209. The ASSERT macros can only be used in functions
            // returning void, which is why the writing helpers return nothing.
            ASSERT_TRUE(level.AddObject(*made.back(), 10 + i));
        }
        ASSERT_TRUE(level.WriteToFile(Path("level0").c_str()));
        DestroyObjectChecked(root);
        for (Object* object : made)
            DestroyObjectChecked(object);
    }

    // Works on the file WriteScene has just written, so it must be called after it and before the
    // load. Any word other than "truncated" and "garbage" removes the file; the tests pass
    // "missing" for that.
    void DamageSharedAssets(const char* how)
    {
        const std::string path = Path("sharedassets0.assets");
        if (std::string(how) == "truncated")
        {
            struct stat info;
            ASSERT_EQ(stat(path.c_str(), &info), 0);
            // Integer division keeps the first half, rounded down: of 4,097 bytes 2,048 stay. The
            // beginning is still a real header, unlike in the garbage case.
            ASSERT_EQ(truncate(path.c_str(), info.st_size / 2), 0);
        }
        else if (std::string(how) == "garbage")
        {
            // Opening with "wb" empties the file first, so nothing of the serialized data is left
            // behind the text. The size written includes the terminating zero of the array.
            FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            const char text[] = "this is not a serialized file, only text that is long enough to be read as a header";
            std::fwrite(text, 1, sizeof(text), file);
            std::fclose(file);
        }
        else
        {
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
    }

    NorvaScene* LoadLevel0(int32_t mode)
    {
        LogCapture quiet;
        return GetRuntimeSceneManager().LoadSceneSync("Assets/Main.scene", "level0", "sharedassets0.assets", NorvaGUID(), 0, mode);
    }

    GameManagerTable m_SavedTable;
};
} // namespace

TEST_F(LoadSceneOperationTest, OnlyAMissingSharedAssetsFileMeansNone)
{
    struct Case
    {
        const char* damage;
        // Whether the load is expected to succeed. The log checks use its opposite, so a case that
        // loads must also stay silent about the file.
        bool loads;
    };
    for (const Case& c : {Case{"missing", true}, Case{"truncated", false}, Case{"garbage", false}})
    {
        SCOPED_TRACE(c.damage);
        // Each case gets a fresh fixture by hand. The framework has already run SetUp before the
        // first case and runs TearDown after the last, so the calls stay paired: three cases make
        // four of each.
        TearDown();
        SetUp();
        WriteScene(0);
        DamageSharedAssets(c.damage);
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        // The initial scene is what the failing cases compare against: it must still be the one
        // open and active scene. In the case that loads, single mode replaces it.
        NorvaScene* initial = scenes.CreateInitialScene();
        // Capturing starts only after the files are written and the initial scene exists, so the
        // messages checked below come from the load itself.
        LogCapture log;
        NorvaScene* scene = GetRuntimeSceneManager().LoadSceneSync("Assets/Main.scene", "level0", "sharedassets0.assets", NorvaGUID(), 0,
                                                                   kSceneLoadSingle);
        EXPECT_EQ(scene != nullptr, c.loads);
        EXPECT_EQ(log.Contains("sharedassets0.assets"), !c.loads);
        EXPECT_EQ(log.Contains("The scene 'level0' is not loaded."), !c.loads);
        if (c.loads)
        {
            EXPECT_EQ(scenes.GetScenes(), std::vector<NorvaScene*>{scene});
            EXPECT_EQ(scene->GetRootCount(), 1u);
        }
        else
        {
            // The scene that was there stays, and nothing of level0 was read.
            EXPECT_EQ(scenes.GetScenes(), std::vector<NorvaScene*>{initial});
            EXPECT_EQ(scenes.GetActiveScene(), initial);
            EXPECT_TRUE(scenes.GetLoadingScenes().empty());
            // Local identifier 1 of level0 is the root game object. The original was destroyed
            // after writing, so an object under this ID could only have come from the load.
            EXPECT_EQ(FindObjectByInstanceID(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1), true), nullptr);
        }
    }
}

TEST_F(LoadSceneOperationTest, ProgressRisesWhileObjectsAreReadAndStreamsCloseAfter)
{
    WriteScene(200);
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    LogCapture quiet;
    NorvaScene* scene = nullptr;
    LoadSceneOperation* operation =
        scenes.LoadScene("Assets/Main.scene", "level0", "sharedassets0.assets", NorvaGUID(), 0, kSceneLoadAdditive, false, &scene);
    ASSERT_NE(operation, nullptr);
    // Has to be in place before the first probe is read. LoadScene only queues the load, and the
    // reading gets going once the wait on the next line drives the manager, so all 200 reads find
    // the pointer.
    ProgressProbe::s_Operation = operation;
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    ProgressProbe::s_Operation = nullptr;

    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    // An ASSERT, because the comparison loop only means something with one sample per probe.
    ASSERT_EQ(ProgressProbe::s_Samples.size(), 200u);
    size_t inside = 0;
    // Starts at 1 to compare each sample with the one before it: 200 samples give 199 pairs. Equal
    // neighbours are accepted, a fall is not.
    for (size_t i = 1; i < ProgressProbe::s_Samples.size(); ++i)
    {
        EXPECT_GE(ProgressProbe::s_Samples[i], ProgressProbe::s_Samples[i - 1]);
        inside += ProgressProbe::s_Samples[i] > 0.0f && ProgressProbe::s_Samples[i] < 0.9f ? 1 : 0;
    }
    // Rising alone would also hold for a load that stays at 0 and jumps at the end. More than 100
    // of the 199 counted samples must therefore lie strictly between 0 and 0.9.
    EXPECT_GT(inside, 100u);
    // Read completely: neither file is kept open.
    EXPECT_FALSE(m_Manager->IsStreamLoaded("level0"));
    EXPECT_FALSE(m_Manager->IsStreamLoaded("sharedassets0.assets"));
    EXPECT_EQ(scene->GetLoadingState(), NorvaScene::kLoaded);
    // The operation's reference belongs to the caller and is given back only after the last check
    // that uses the pointer.
    operation->Release();
}

// A mesh of the shared assets is taken over by the main thread's slices
// while the scene file is still being read; the scene's own objects wait
// for the end of the read.
TEST_F(LoadSceneOperationTest, MeshesAreIntegratedWhileTheSceneIsStillRead)
{
    {
        PreloadData* preload = static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        mesh->Reset();
        SerializedFileWriter shared;
        ASSERT_TRUE(shared.AddObject(*preload, 1));
        ASSERT_TRUE(shared.AddObject(*mesh, 2));
        ASSERT_TRUE(shared.WriteToFile(Path("sharedassets0.assets").c_str()));
        DestroyObjectChecked(preload);
        DestroyObjectChecked(mesh);
        GameObject* root = CreateGameObject("Root", "Transform", nullptr);
        Object* probe = Object::Produce(TypeOf<IntegrationProbe>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
        SerializedFileWriter level;
        ASSERT_TRUE(level.AddObject(*root, 1));
        ASSERT_TRUE(level.AddObject(*root->GetTransform(), 2));
        // The probe sits in level0 and the mesh in the shared-assets file. The test relies on the
        // shared assets being read first: when the probe is read, the mesh exists already and only
        // its registration by the main thread is open.
        ASSERT_TRUE(level.AddObject(*probe, 10));
        ASSERT_TRUE(level.WriteToFile(Path("level0").c_str()));
        DestroyObjectChecked(root);
        DestroyObjectChecked(probe);
    }
    // The ID depends on the file's path and the local identifier alone, so it can be asked for
    // before the load and is the one the loaded mesh will carry.
    const InstanceID meshID = m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2);
    IntegrationProbe::s_Watched = meshID;
    IntegrationProbe::s_Seen = -1;
    LogCapture quiet;
    LoadSceneOperation* operation =
        GetRuntimeSceneManager().LoadScene("Assets/Main.scene", "level0", "sharedassets0.assets", NorvaGUID(), 0, kSceneLoadAdditive, false, nullptr);
    ASSERT_NE(operation, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The main thread steps the manager itself instead of waiting for everything, because the
    // probe blocks the loading thread until one of these slices has registered the mesh. The
    // deadline ends the loop if the load does not finish.
    while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        // No step flags and a budget of 4 milliseconds, like an ordinary frame. The sleep that
        // follows leaves the loading thread time to read on.
        GetPreloadManager().UpdatePreloadingSingleStep(0, 4);
        Thread::Sleep(0.001);
    }
    IntegrationProbe::s_Watched = kInstanceIDNone;
    EXPECT_TRUE(operation->IsDone());
    // The value 1 excludes both other outcomes: -1, when the probe was not read or did not find
    // the mesh, and 0, when the mesh was registered too late.
    EXPECT_EQ(IntegrationProbe::s_Seen.load(), 1);
    EXPECT_NE(dynamic_cast<Mesh*>(FindObjectByInstanceID(meshID, true)), nullptr);
    operation->Release();
    dynamic_array<InstanceID> probes(kMemTempAlloc);
    // TearDown searches by class for ProgressProbe only, so this test removes its own probes. They
    // hang on no game object and are not reached through the scene's roots.
    FindObjectIDsOfType(TypeOf<IntegrationProbe>(), probes, true);
    for (InstanceID id : probes)
        DestroyObjectChecked(FindObjectByInstanceID(id, true));
}

TEST_F(LoadSceneOperationTest, StartUpLearnsWhetherItsFirstSceneLoaded)
{
    struct Case
    {
        bool asynchronous;
        // Null leaves the files intact; other values go to DamageSharedAssets.
        const char* damage;
        bool loaded;
    };
    const Case cases[] = {{false, nullptr, true}, {true, nullptr, true}, {false, "truncated", false}, {true, "garbage", false}};
    for (const Case& c : cases)
    {
        // The trace names the failing case, for example "true garbage" for an asynchronous start
        // with a garbage file.
        SCOPED_TRACE(testing::Message() << c.asynchronous << " " << (c.damage != nullptr ? c.damage : "intact"));
        TearDown();
        SetUp();
        WriteScene(0);
        if (c.damage != nullptr)
            DamageSharedAssets(c.damage);
        GetRuntimeSceneManager().CreateInitialScene();
        LogCapture quiet;
        LoadSceneOperation* operation = PlayerLoadFirstScene(c.asynchronous);
        if (c.asynchronous)
        {
            ASSERT_NE(operation, nullptr);
            // The load is only queued at this point and no step has been run, so start-up must not
            // yet report success.
            EXPECT_FALSE(DidFirstSceneLoad());
            // The number of steps is limited, so a load that hangs fails at the ASSERT below
            // instead of blocking the test run.
            for (int step = 0; step < 10000 && !operation->IsDone(); ++step)
            {
                GetPreloadManager().UpdatePreloadingSingleStep(PreloadManager::kStepIgnoreActivation, PreloadManager::kUnlimitedBudgetMs);
                Thread::Sleep(0.001);
            }
            ASSERT_TRUE(operation->IsDone());
            operation->Release();
        }
        // A failed load also ends with IsDone() true, so being done says nothing about success.
        // For {true, "garbage"} the loop finishes normally and this still has to be false.
        EXPECT_EQ(DidFirstSceneLoad(), c.loaded);
    }
}

namespace
{
// level0 written from live objects whose transform links are damaged on
// purpose before writing and put right again before the originals go.
enum class Damage
{
    kRepeatedChild,  // the root lists its one child 300 times
    kSelfChild,      // a transform that is its own father and only child
    kSelfChildren,   // ... listing itself 20,000 times
    kParentLoop,     // two transforms each the other's father and child
};

struct HostileLinksCase
{
    Damage damage;
    const char* name;
    // The exact message the load must log for this damage, counted once per load.
    const char* expected;
    // Roots expected after loading. A transform that was its own father becomes a root beside the
    // other one, which makes 2; in the other two cases one transform ends up below the other,
    // which makes 1.
    size_t roots;
};

class HostileLinksTest : public LoadSceneOperationTest
{
protected:
    void WriteHostileScene(Damage damage)
    {
        PreloadData* preload = static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        SerializedFileWriter shared;
        ASSERT_TRUE(shared.AddObject(*preload, 1));
        ASSERT_TRUE(shared.WriteToFile(Path("sharedassets0.assets").c_str()));
        DestroyObjectChecked(preload);

        GameObject* a = CreateGameObject("A", "Transform", nullptr);
        GameObject* b = CreateGameObject("B", "Transform", nullptr);
        Transform* ta = a->GetTransform();
        Transform* tb = b->GetTransform();
        switch (damage)
        {
            case Damage::kRepeatedChild:
                // SetParent makes a correct link first, so B's father is right and only A's list
                // is wrong. The list already holds B once and is then filled up to 300 entries,
                // all of them B.
                tb->SetParent(ta);
                ta->GetChildrenInternal().resize_filled(300, tb);
                break;
            case Damage::kSelfChild:
            case Damage::kSelfChildren:
                ta->SetParentInternal(ta);
                // The father link and the child list are written separately, so both sides have to
                // be set to build the damage. B is not touched and stays an ordinary root.
                ta->GetChildrenInternal().resize_filled(damage == Damage::kSelfChild ? 1 : 20000, ta);
                break;
            case Damage::kParentLoop:
                // A's father is B and B's father is A, with matching child lists. Neither has an
                // end to climb to, so the file contains no root at all.
                ta->SetParentInternal(tb);
                tb->SetParentInternal(ta);
                ta->GetChildrenInternal().push_back(tb);
                tb->GetChildrenInternal().push_back(ta);
                break;
        }
        // All four objects are written while the links are still damaged; the repair below must
        // not move ahead of this. A gets identifiers 1 and 2, B gets 3 and 4.
        SerializedFileWriter level;
        ASSERT_TRUE(level.AddObject(*a, 1));
        ASSERT_TRUE(level.AddObject(*ta, 2));
        ASSERT_TRUE(level.AddObject(*b, 3));
        ASSERT_TRUE(level.AddObject(*tb, 4));
        ASSERT_TRUE(level.WriteToFile(Path("level0").c_str()));

        if (damage == Damage::kRepeatedChild)
        {
            // One entry is kept, because B really is A's child here and the list has to agree with
            // that before A is destroyed.
            ta->GetChildrenInternal().resize_filled(1, tb);
        }
        else
        {
            ta->SetParentInternal(nullptr);
            // Only the loop gave B a wrong father. In the two self-child cases B gets back the
            // father it already has, so the line changes nothing.
            tb->SetParentInternal(damage == Damage::kParentLoop ? nullptr : tb->GetParent());
            ta->GetChildrenInternal().clear();
            if (damage == Damage::kParentLoop)
                tb->GetChildrenInternal().clear();
        }
        // Read before A goes. In the repeated-child case B is destroyed together with A, and the
        // pointer b could not be used afterwards; the ID can still be looked up.
        const InstanceID childID = b->GetInstanceID();
        DestroyObjectChecked(a);
        DestroyObjectChecked(FindObjectByInstanceID(childID, true));
    }

    // The originals are gone: every transform there is came from level0.
    static std::vector<Transform*> LoadedTransforms()
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        FindObjectIDsOfType(TypeOf<Transform>(), ids, true);
        std::vector<Transform*> transforms;
        for (InstanceID id : ids)
            transforms.push_back(static_cast<Transform*>(FindObjectByInstanceID(id, true)));
        return transforms;
    }
};

// Whatever the damage, the loaded links form a tree that agrees with its
// hierarchy: each child listed once by its own father, no transform its own
// ancestor, every node of a tree in its root's hierarchy.
void ExpectSoundTree(const std::vector<Transform*>& transforms)
{
    for (Transform* t : transforms)
    {
        std::set<Transform*> seen;
        for (Transform* child : t->GetChildrenInternal())
        {
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->GetParent(), t);
            // The set is new for each father, and a second insert of the same child fails. A list
            // that still had 300 entries for one child would fail here 299 times.
            EXPECT_TRUE(seen.insert(child).second);
        }
        size_t steps = 0;
        Transform* top = t;
        // The climb is bounded because a loop of fathers would never end. With 2 transforms at
        // most 3 steps are taken, while a real tree of 2 needs no more than 1; whoever is still
        // below a father after that is caught by the ASSERT.
        while (top->GetParent() != nullptr && steps++ <= transforms.size())
            top = top->GetParent();
        ASSERT_EQ(top->GetParent(), nullptr);
        const TransformAccess access = t->GetTransformAccess();
        ASSERT_NE(access.hierarchy, nullptr);
        EXPECT_EQ(access.hierarchy, top->GetTransformAccess().hierarchy);
        // Entry 0 counts the nodes of the whole hierarchy and is compared with a fresh count from
        // the root, so a node left out or entered twice shows up.
        EXPECT_EQ(access.hierarchy->deepChildCount[0], top->CountNodesDeep());
        EXPECT_EQ(access.hierarchy->transforms[access.index], t);
    }
}
} // namespace

// Before the repair a child listed 300 times was freed twice when its scene
// was destroyed, and a transform listing itself 20,000 times as its own
// child took gigabytes to build its hierarchy.
TEST_F(HostileLinksTest, DamagedTransformLinksLoadAsASoundTree)
{
    const HostileLinksCase cases[] = {
        {Damage::kRepeatedChild, "repeated child",
         "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent", 1},
        {Damage::kSelfChild, "own parent and child", "CheckConsistency: Transform is its own parent; it becomes a root", 2},
        {Damage::kSelfChildren, "own parent, 20,000 times its child", "CheckConsistency: Transform is its own parent; it becomes a root", 2},
        {Damage::kParentLoop, "loop of parents", "CheckConsistency: Transform parents form a loop", 1},
    };
    for (const HostileLinksCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteHostileScene(c.damage);
        GetRuntimeSceneManager().CreateInitialScene();
        LogCapture log;
        NorvaScene* scene = GetRuntimeSceneManager().LoadSceneSync("Assets/Main.scene", "level0", "sharedassets0.assets", NorvaGUID(), 0,
                                                                   kSceneLoadSingle);
        ASSERT_NE(scene, nullptr);
        // Exactly one message per load, whatever the number of bad links: the list of 20,000
        // entries must not log 20,000 times.
        EXPECT_EQ(log.Count(c.expected), 1u);
        const std::vector<Transform*> transforms = LoadedTransforms();
        // Repairing must not lose an object: A's and B's transforms are both there, even when one
        // listed the other 300 times.
        ASSERT_EQ(transforms.size(), 2u);
        ExpectSoundTree(transforms);
        EXPECT_EQ(scene->GetRootCount(), c.roots);
    }
}
