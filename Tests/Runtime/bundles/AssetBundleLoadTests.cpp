// Loading bundle archives written by our writers, and the manager that
// registers the loaded bundles, orders preload lists and unloads them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/bundles/AssetBundleLoadOperation.h"
#include "Runtime/bundles/AssetBundleManager.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/ArchiveStorageWriter.h"
#include "Runtime/files/AssetBundleFileSystem.h"
#include "Runtime/files/Compression.h"
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Tests/Runtime/bundles/BundleTestSupport.h"
#include "Tests/Runtime/player/DataFolderTest.h"
#include "Tests/common/LogCapture.h"

namespace
{
typedef AssetBundleLoadFromAsyncOperation Load;

// Each test gets a data folder of its own and a fresh bundle manager. Objects made through Make
// are remembered by ID and destroyed at the end; bundles and assets that come out of an archive
// are not, so a test has to unload or destroy those itself.
class AssetBundleLoadTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        CreateAssetBundleManager();
    }
    // Goes backwards through the setup: the objects go first, while the managers they may be
    // registered with still exist, and the data folder goes last.
    void TearDown() override
    {
        // IDs are kept instead of pointers because a test may have destroyed an object already.
        // The lookup then finds nothing and the entry is skipped.
        for (InstanceID id : m_Made)
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObject(object);
        DestroyAssetBundleManager();
        DestroyPreloadManager();
        DestroyAssetBundleFileSystem();
        DataFolderTest::TearDown();
    }

    template<class T>
    T* Make()
    {
        Object* object = Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
        m_Made.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // A bundle archive of one serialized file, node "CAB-<tag>": the bundle
    // at local ID 1 names the text asset at local ID 2 as "assets/<tag>.txt".
    std::string WriteBundle(const std::string& tag, uint32_t compatibility = 1, uint32_t nodeFlags = kNodeSerializedFile)
    {
        // The bytes are kept in a member as they were before compression, so that a test can
        // compute the checksum the loader will compare with.
        m_FileBytes = WriteBundleSerializedFile(Path(tag + ".serialized"), tag, compatibility);
        EXPECT_FALSE(m_FileBytes.empty());
        const std::string archive = Path(tag + ".bundle");
        ArchiveStorageWriter writer;
        uint32_t checksum = 0;
        // Each step needs the one before it, so the chain stops at the first failure. The path is
        // returned even then, and the load that follows fails as well.
        EXPECT_TRUE(writer.Open(archive.c_str()) && writer.BeginBlock(false, kCompressionLz4, 1, 0x20000) &&
                    writer.AddData(m_FileBytes.data(), m_FileBytes.size()) &&
                    writer.AddNode(("CAB-" + tag).c_str(), nodeFlags, 0, m_FileBytes.size()) && writer.Finish(&checksum));
        return archive;
    }

    // The main-thread step of a load run at once.
    Load* LoadNow(const std::string& archive, const std::string& name, uint32_t crc = 0)
    {
        Load* load = NORVA_NEW(Load, kAsyncOperationLabel)(name);
        load->SetExpectedCrc(crc);
        // If opening fails, the load already holds its result and the second step is left out.
        // Callers get the load in both cases and have to look at its result code.
        if (load->OpenArchive(archive.c_str(), 0) == 0)
            load->LoadBundleFiles();
        return load;
    }
    // A load that was made by hand and not run by the preload manager still holds two references,
    // and both are dropped here. Loads from StartAssetBundleLoadFromFile are released once by
    // their tests, after the manager has completed them.
    static void Done(Load* load)
    {
        load->Release();
        load->Release();
    }
    AssetBundle* BundleOf(const Load* load)
    {
        // The bundle is looked up anew on each call, so a failed load or an unloaded bundle gives
        // null instead of a stale pointer. The load itself must still be alive, so this comes
        // before Done.
        Object* object = FindObjectByInstanceID(load->GetBundleID(), true);
        return object != nullptr && object->Is<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
    }

    std::vector<InstanceID> m_Made;
    std::string m_FileBytes;
};
} // namespace

TEST(AssetBundleLoadMessageTest, EveryResultCodeHasItsMessage)
{
    // The position in the array is the result code, so a new code needs its text at the matching
    // place and a higher bound in the loop below.
    const char* expected[] = {
        "",
        "Cancelled loading AssetBundle 'b'.",
        "AssetBundle 'b' has invalid crc!",
        "Failed to initialize cache for the AssetBundle 'b'.",
        "The 'b' file is not a valid AssetBundle.",
        "The AssetBundle 'b' can't be loaded because it doesn't have serialized data.",
        "The AssetBundle 'b' can't be loaded because it was not built with the right version or build target.",
        "The AssetBundle 'b' can't be loaded because another AssetBundle with the same files is already loaded.",
        "Failed to read data for the AssetBundle 'b'.",
        "Failed to decompress data for the AssetBundle 'b'.",
        "The AssetBundle 'b' can't be loaded because of internal error.",
    };
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(Load::GetResultMessage(code, "b"), expected[code]) << code;
}

TEST_F(AssetBundleLoadTest, BundleLoadsRegistersAndUnloadsWithItsObjects)
{
    const std::string archive = WriteBundle("one");
    Load* load = LoadNow(archive, "one.bundle");
    EXPECT_EQ(load->GetResultCode(), 0);
    // Done only once the preload manager completes it.
    EXPECT_FALSE(load->IsDone());
    AssetBundle* bundle = BundleOf(load);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    {
        // The lock is held just for the lookup. It must be gone before the unloading further down,
        // which takes the bundle out of the same table.
        ReadLockScope lock(GetAssetBundleManager()->GetLock());
        EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("one"), bundle);
    }
    // The archive is mounted under the name of its node, and the node's file lies below it, so
    // "CAB-one" appears twice.
    const std::string file = "archive:/CAB-one/CAB-one";
    EXPECT_TRUE(m_Manager->IsStreamLoaded(file));

    // An asset request loads the asset through the bundle's preload data.
    const InstanceID textID = bundle->m_Container.begin()->second.asset.GetInstanceID();
    AssetBundleRequestOperation* request = NORVA_NEW(AssetBundleRequestOperation, kAsyncOperationLabel)(bundle->GetInstanceID(), std::vector<InstanceID>{textID});
    request->LoadAllNow();
    ASSERT_EQ(request->GetLoadedObjects().size(), 1u);
    Object* text = FindObjectByInstanceID(textID, true);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetName(), "text-one");
    request->Release();

    // With true, the objects loaded from the bundle go as well. The load operation stays alive
    // until the end of the test, because its bundle ID is needed to show that the bundle is gone.
    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(FindObjectByInstanceID(textID, true), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(load->GetBundleID(), true), nullptr);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(file));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    {
        ReadLockScope lock(GetAssetBundleManager()->GetLock());
        EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("one"), nullptr);
    }
    // The files are free again: the same bundle loads once more.
    Load* again = LoadNow(archive, "one.bundle");
    EXPECT_EQ(again->GetResultCode(), 0);
    ASSERT_NE(BundleOf(again), nullptr);
    UnloadAssetBundle(*BundleOf(again), false);
    Done(again);
    Done(load);
}

TEST_F(AssetBundleLoadTest, UnloadingWithoutObjectsKeepsThemAlive)
{
    Load* load = LoadNow(WriteBundle("keep"), "keep.bundle");
    AssetBundle* bundle = BundleOf(load);
    ASSERT_NE(bundle, nullptr);
    const InstanceID textID = bundle->m_Container.begin()->second.asset.GetInstanceID();
    Object* text = LoadObjectByInstanceID(textID);
    ASSERT_NE(text, nullptr);
    UnloadAssetBundle(*bundle, false);
    // The same object is still found under the same ID; it was not destroyed and made again.
    EXPECT_EQ(FindObjectByInstanceID(textID, true), text);
    // The asset came from the archive and not from Make, so TearDown does not know it. With its
    // bundle gone, the test is the one to destroy it.
    DestroyObject(text);
    Done(load);
}

TEST_F(AssetBundleLoadTest, SameFilesLoadedTwiceFailWithCodeSeven)
{
    const std::string archive = WriteBundle("twice");
    Load* first = LoadNow(archive, "first");
    ASSERT_NE(BundleOf(first), nullptr);
    // The second load has another name but the same archive. The clash is found by the files
    // inside, "CAB-twice", and not by the name of the load.
    Load* second = LoadNow(archive, "second");
    EXPECT_EQ(second->GetResultCode(), Load::kResultAlreadyLoaded);
    EXPECT_EQ(second->GetResultText(), "The AssetBundle 'second' can't be loaded because another AssetBundle with the same files is already loaded.");
    EXPECT_EQ(second->GetBundleID(), kInstanceIDNone);
    {
        LogCapture capture;
        second->ReportError();
        EXPECT_TRUE(capture.Contains("another AssetBundle with the same files"));
    }
    // The failed second load has left the first bundle registered, so it can still be found and
    // unloaded in the normal way.
    UnloadAssetBundle(*BundleOf(first), true);
    Done(second);
    Done(first);
}

TEST_F(AssetBundleLoadTest, ArchiveWithoutSerializedFileFailsWithCodeFive)
{
    // Node flags of 0 leave out kNodeSerializedFile. The archive holds the same kind of bytes as
    // the other bundles, but no node is marked as one to load objects from.
    Load* load = LoadNow(WriteBundle("plain", 1, 0), "plain");
    EXPECT_EQ(load->GetResultCode(), Load::kResultNoSerializedData);
    EXPECT_EQ(load->GetResultText(), "The AssetBundle 'plain' can't be loaded because it doesn't have serialized data.");
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    Done(load);
}

TEST_F(AssetBundleLoadTest, CrcIsCheckedOverTheUncompressedData)
{
    const std::string archive = WriteBundle("crc");
    // Computed over the bytes before LZ4 compression, so the checksum does not depend on how the
    // archive was packed.
    const uint32_t crc = ComputeCRC32(m_FileBytes.data(), m_FileBytes.size());
    Load* wrong = NORVA_NEW(Load, kAsyncOperationLabel)("crc.bundle");
    // Flipping one bit gives a value that is sure to differ. The zero that LoadNow passes by
    // default is no expected checksum: bundles load with it whatever their data.
    wrong->SetExpectedCrc(crc ^ 1u);
    // The mismatch is found while the archive is being opened, before any main-thread step, and
    // the storage is dropped at once.
    EXPECT_EQ(wrong->OpenArchive(archive.c_str(), 0), -1);
    EXPECT_EQ(wrong->GetResultCode(), Load::kResultInvalidCrc);
    EXPECT_EQ(wrong->GetResultText(), Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle 'crc.bundle'", crc ^ 1u, crc));
    EXPECT_EQ(wrong->GetArchiveStorage(), nullptr);
    // Later failures keep the first code and text.
    wrong->SetResult(Load::kResultReadFailed);
    EXPECT_EQ(wrong->GetResultCode(), Load::kResultInvalidCrc);
    // A load that has failed refuses the second step, so calling it after a failed open does no
    // more than return false.
    EXPECT_FALSE(wrong->LoadBundleFiles());
    Done(wrong);

    Load* right = LoadNow(archive, "crc.bundle", crc);
    EXPECT_EQ(right->GetResultCode(), 0);
    ASSERT_NE(BundleOf(right), nullptr);
    UnloadAssetBundle(*BundleOf(right), true);
    Done(right);
}

TEST_F(AssetBundleLoadTest, ABundleBuiltForAnotherRuntimeFailsWithItsObjectsGone)
{
    // The 0 is the runtime compatibility written into the bundle; WriteBundle's default of 1 is
    // what the loading tests above use.
    Load* load = LoadNow(WriteBundle("old", 0), "old.bundle");
    EXPECT_EQ(load->GetResultCode(), Load::kResultIncompatible);
    EXPECT_EQ(load->GetResultText(), "The AssetBundle 'old.bundle' could not be loaded because it is not compatible with this newer version of the Norva runtime. "
                                     "Rebuild the AssetBundle to fix this error.");
    // The version is known only after the bundle object has been read, so by then the file is open
    // and the archive mounted. Both have to be undone on this failure.
    EXPECT_FALSE(m_Manager->IsStreamLoaded("archive:/CAB-old/CAB-old"));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    Done(load);

    // Without the checks the same bundle loads.
    Load* unchecked = NORVA_NEW(Load, kAsyncOperationLabel)("old.bundle");
    // Set before the archive is opened, so that it holds for the whole load. The archive on disk
    // is the one refused above.
    unchecked->DisableCompatibilityChecks();
    ASSERT_EQ(unchecked->OpenArchive(Path("old.bundle").c_str(), 0), 0);
    EXPECT_TRUE(unchecked->LoadBundleFiles());
    ASSERT_NE(BundleOf(unchecked), nullptr);
    UnloadAssetBundle(*BundleOf(unchecked), true);
    Done(unchecked);
}

TEST_F(AssetBundleLoadTest, AResultSetBeforeTheMainThreadStepReleasesTheArchive)
{
    Load* load = NORVA_NEW(Load, kAsyncOperationLabel)("early");
    ASSERT_EQ(load->OpenArchive(WriteBundle("early").c_str(), 0), 0);
    // Stands for a cancel that arrives between the opening of the archive and the main-thread
    // step.
    load->SetResult(Load::kResultCancelled);
    // A load with a failure result is done at once, while a successful one waits for the preload
    // manager to complete it.
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(load->LoadBundleFiles());
    // By the time the step has returned false the archive is released and nothing is mounted, so a
    // cancelled load does not keep the bundle's files taken.
    EXPECT_EQ(load->GetArchiveStorage(), nullptr);
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    // Code 1 is not reported.
    LogCapture capture;
    load->ReportError();
    EXPECT_TRUE(capture.Messages().empty());
    Done(load);
}

TEST_F(AssetBundleLoadTest, FileStarterQueuesTheLoadAndReportsAMissingFile)
{
    const std::string archive = WriteBundle("queued");
    Load* load = StartAssetBundleLoadFromFile(archive, 0);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(load->IsDone());
    ASSERT_NE(BundleOf(load), nullptr);
    UnloadAssetBundle(*BundleOf(load), true);
    // One release is enough here, as the preload manager ran this load and has finished with it.
    load->Release();

    // The capture begins before the load is started, so the message counts whether it is logged at
    // the start or during the wait.
    LogCapture capture;
    Load* missing = StartAssetBundleLoadFromFile(Path("missing.bundle"), 0);
    // A file that cannot be opened fails inside the starter: the load is done, with its code set,
    // before the queue is waited for. Callers get a load object all the same and never null.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->GetResultCode(), Load::kResultReadFailed);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(capture.Contains("Failed to read data for the AssetBundle '" + Path("missing.bundle") + "'."));
    missing->Release();
}

// --- the manager ---

class AssetBundleManagerTest : public AssetBundleLoadTest
{
protected:
    // Makes a bundle of scenes in memory, with no archive behind it. The scene paths are the
    // container's keys and their asset entries stay empty. The bundle is not registered yet; the
    // order in which tests add it matters.
    AssetBundle* SceneBundle(const char* name, std::initializer_list<const char*> scenes)
    {
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->SetName(name);
        bundle->m_IsStreamedSceneAssetBundle = true;
        for (const char* scene : scenes)
            bundle->m_Container.emplace(scene, AssetInfo());
        return bundle;
    }
    // Takes the read lock for the one lookup, so that tests can add and remove bundles between
    // calls without holding it. The path is written when a bundle is found and left alone
    // otherwise.
    AssetBundle* FindScene(const std::string& scene, std::string& path)
    {
        ReadLockScope lock(GetAssetBundleManager()->GetLock());
        return GetAssetBundleManager()->FindSceneBundle(scene, path);
    }
};

TEST_F(AssetBundleManagerTest, ASceneKeepsItsFirstBundleAndRemovalErasesOnlyOwnEntries)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    AssetBundle* first = SceneBundle("first", {"Assets/Levels/Forest.norva", "Assets/Levels/Cave.norva"});
    AssetBundle* second = SceneBundle("second", {"Assets/Levels/Forest.norva"});
    manager.AddBundle(*first);
    {
        LogCapture capture;
        // Both bundles name Forest. The scene stays with the bundle added first, and the second
        // one gets an error in the log instead of replacing it.
        manager.AddBundle(*second);
        EXPECT_TRUE(capture.Contains("Scene 'Assets/Levels/Forest.norva' from AssetBundle 'second' is already registered with another AssetBundle 'first'."));
    }
    std::string path;
    EXPECT_EQ(FindScene("Forest", path), first);
    // The second bundle's removal leaves the first one's scene in place.
    manager.RemoveBundle(second);
    EXPECT_EQ(FindScene("Forest", path), first);
    // The owner's removal takes out its scenes under the short name as well as under the path:
    // Forest is asked for by the one, Cave by the other.
    manager.RemoveBundle(first);
    EXPECT_EQ(FindScene("Forest", path), nullptr);
    EXPECT_EQ(FindScene("Assets/Levels/Cave.norva", path), nullptr);
}

TEST_F(AssetBundleManagerTest, SceneLookupsByShortNameAndPath)
{
    AssetBundle* bundle = SceneBundle("levels", {"Assets/Levels/Forest.norva", "Assets/Other/FOREST.norva"});
    GetAssetBundleManager()->AddBundle(*bundle);
    // A marker value, so that a lookup that finds nothing can be seen to leave the caller's path
    // untouched.
    std::string path = "unchanged";
    // The short name table compares exactly.
    EXPECT_EQ(FindScene("forest", path), nullptr);
    EXPECT_EQ(path, "unchanged");
    // A found bundle's container is scanned ignoring case, first key first.
    EXPECT_EQ(FindScene("Forest", path), bundle);
    EXPECT_EQ(path, "Assets/Levels/Forest.norva");
    // The extension and the leading "Assets/" may each be left out, also together. The answer is
    // the full key in all four cases.
    const struct
    {
        const char* scene;
        const char* path;
    } found[] = {
        {"Assets/Levels/Forest.norva", "Assets/Levels/Forest.norva"},
        {"Assets/Levels/Forest", "Assets/Levels/Forest.norva"},
        {"Levels/Forest.norva", "Assets/Levels/Forest.norva"},
        {"Levels/Forest", "Assets/Levels/Forest.norva"},
    };
    for (const auto& c : found)
    {
        // The four cases expect the same path, so a value left over from the case before would let
        // a failed lookup pass.
        path.clear();
        EXPECT_EQ(FindScene(c.scene, path), bundle) << c.scene;
        EXPECT_EQ(path, c.path) << c.scene;
    }
    EXPECT_EQ(FindScene("Assets/Levels/Desert", path), nullptr);
    GetAssetBundleManager()->RemoveBundle(bundle);
}

TEST_F(AssetBundleManagerTest, NamesAreReplacedAndRemovedOnlyByTheirBundle)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    AssetBundle* a = Make<AssetBundle>();
    AssetBundle* b = Make<AssetBundle>();
    AssetBundle* other = Make<AssetBundle>();
    a->m_AssetBundleName.Assign("shared", kMemString);
    b->m_AssetBundleName.Assign("shared", kMemString);
    other->m_AssetBundleName.Assign("alpha", kMemString);
    manager.AddBundle(*a);
    manager.AddBundle(*other);
    // For names the bundle added last wins, the opposite of the rule for scenes. That makes the
    // removal of the replaced bundle the delicate case: it may erase the name only if the name
    // still points to it.
    manager.AddBundle(*b);
    {
        ReadLockScope lock(manager.GetLock());
        EXPECT_EQ(manager.FindBundleByName("shared"), b);
        EXPECT_EQ(manager.FindBundleByName("alpha"), other);
        EXPECT_EQ(manager.FindBundleByName("Shared"), nullptr);
    }
    // The replaced bundle's removal leaves the name with the bundle it names.
    manager.RemoveBundle(a);
    // Null is accepted and changes nothing, as the lookup after it shows.
    manager.RemoveBundle(nullptr);
    {
        ReadLockScope lock(manager.GetLock());
        EXPECT_EQ(manager.FindBundleByName("shared"), b);
    }
    manager.RemoveBundle(b);
    manager.RemoveBundle(other);
    // Taken after the last removal and held to the end of the test, since RemoveBundle changes the
    // table this lock guards.
    ReadLockScope lock(manager.GetLock());
    EXPECT_EQ(manager.FindBundleByName("shared"), nullptr);
    EXPECT_EQ(manager.FindBundleByName("alpha"), nullptr);
}

TEST_F(AssetBundleManagerTest, PreloadOrderPutsScriptsFirstThenFileAndLocalID)
{
    // IDs mapped to places in two files, and a script record in memory.
    // "b.assets" gets the lower file index: it is named first.
    const InstanceID b5 = m_Manager->GetInstanceIDFromPathAndLocalID("b.assets", 5);
    const InstanceID a9 = m_Manager->GetInstanceIDFromPathAndLocalID("a.assets", 9);
    const InstanceID a2 = m_Manager->GetInstanceIDFromPathAndLocalID("a.assets", 2);
    const InstanceID b1 = m_Manager->GetInstanceIDFromPathAndLocalID("b.assets", 1);
    ASSERT_LT(m_Manager->GetFileIndex("b.assets", false), m_Manager->GetFileIndex("a.assets", false));
    ManagedScript* script = Make<ManagedScript>();
    std::vector<InstanceID> list{b5, a9, script->GetInstanceID(), a2, b1};
    // With no bundle and no dependencies named, nothing is added to the list and the call shows
    // the ordering alone.
    GetAssetBundleManager()->CollectPreloadObjects(nullptr, {}, AssetBundleManager::kPreloadAll, list);
    // The script was made in memory and belongs to no file, yet it comes first. Then b.assets with
    // its IDs 1 and 5, then a.assets with 2 and 9: the file index counts, not the file name.
    EXPECT_EQ(list, (std::vector<InstanceID>{script->GetInstanceID(), b1, b5, a2, a9}));
    // Scene loads order their lists this way too, with no bundle named.
    std::vector<InstanceID> scene{a9, b5, script->GetInstanceID()};
    CompleteAndOrderPreloadList(scene, {});
    EXPECT_EQ(scene, (std::vector<InstanceID>{script->GetInstanceID(), b5, a9}));

    std::vector<InstanceID> scripts{b5, script->GetInstanceID()};
    // The same call with the scripts-only choice drops what is not a script, so b5 disappears from
    // the list.
    GetAssetBundleManager()->CollectPreloadObjects(nullptr, {}, AssetBundleManager::kPreloadScriptsOnly, scripts);
    EXPECT_EQ(scripts, (std::vector<InstanceID>{script->GetInstanceID()}));
}

TEST_F(AssetBundleManagerTest, PreloadDataOfNamedBundlesJoinsTheList)
{
    // Here a.assets is named first and gets the lower index, so its objects come before those of
    // b.assets in the lists below.
    const InstanceID asset = m_Manager->GetInstanceIDFromPathAndLocalID("a.assets", 3);
    const InstanceID needed = m_Manager->GetInstanceIDFromPathAndLocalID("a.assets", 1);
    const InstanceID deeper = m_Manager->GetInstanceIDFromPathAndLocalID("b.assets", 1);
    AssetBundle* holder = Make<AssetBundle>();
    holder->m_AssetBundleName.Assign("holder", kMemString);
    holder->m_Dependencies.resize(1);
    // Dependencies are held as bundle names. They are resolved through the names registered with
    // the manager, so "deep" must be added there before lists are built.
    holder->m_Dependencies[0].Assign("deep", kMemString);
    holder->m_PreloadTable.push_back(PPtr<Object>(asset));
    holder->m_PreloadTable.push_back(PPtr<Object>(needed));
    AssetInfo info;
    // The entry covers two places of the preload table, the asset itself and the object it needs.
    info.preloadSize = 2;
    info.asset.SetInstanceID(asset);
    holder->m_Container.emplace("assets/thing", info);
    // The container was filled by hand, so the lookup from an asset to its entry has to be built
    // afterwards. Without this step the bundle would not be found to hold the asset.
    holder->RebuildAssetLookup();
    AssetBundle* deep = Make<AssetBundle>();
    deep->m_AssetBundleName.Assign("deep", kMemString);
    deep->m_PreloadTable.push_back(PPtr<Object>(deeper));
    // The variable is used again for the second bundle. The first container holds its own copy, so
    // its entry does not change.
    info.asset.SetInstanceID(needed);
    info.preloadSize = 1;
    deep->m_Container.emplace("assets/needed", info);
    deep->RebuildAssetLookup();
    GetAssetBundleManager()->AddBundle(*holder);
    GetAssetBundleManager()->AddBundle(*deep);

    // Through the seam scene loading uses: the names of the bundles only.
    std::vector<InstanceID> list{asset};
    CompleteAndOrderPreloadList(list, {"holder"});
    // The asset leads through holder's entry to needed, and needed leads through deep's entry to
    // deeper, although the caller named holder alone. The objects are then ordered as usual, local
    // IDs 1 and 3 of a.assets before 1 of b.assets, and the asset that was there already is not
    // listed twice.
    EXPECT_EQ(list, (std::vector<InstanceID>{needed, asset, deeper}));

    // A request's list through the bundle's own dependencies.
    std::vector<InstanceID> request{asset};
    // Here the bundle is given by its instance ID and the dependencies are read from it, where the
    // call above was given names. The result has to be the same.
    GetAssetBundleManager()->PrepareRequestObjects(holder->GetInstanceID(), AssetBundleManager::kPreloadAll, request);
    EXPECT_EQ(request, (std::vector<InstanceID>{needed, asset, deeper}));
    GetAssetBundleManager()->RemoveBundle(holder);
    GetAssetBundleManager()->RemoveBundle(deep);
}

TEST_F(AssetBundleManagerTest, GoneBundlesAreReported)
{
    std::vector<InstanceID> list{12};
    {
        LogCapture capture;
        // No bundle stands behind 0 or the negative ID. Each call logs the message once and
        // returns with the list as it was, so a request for a bundle that has gone does not lose
        // its objects.
        GetAssetBundleManager()->PrepareRequestObjects(0, AssetBundleManager::kPreloadAll, list);
        GetAssetBundleManager()->PrepareRequestObjects(-987654, AssetBundleManager::kPreloadAll, list);
        EXPECT_EQ(capture.Count("Asset bundle was already unloaded."), 2u);
    }
    EXPECT_EQ(list, (std::vector<InstanceID>{12}));

    // A bundle without its archive has been unloaded already.
    AssetBundle* bundle = Make<AssetBundle>();
    bundle->m_AssetBundleName.Assign("gone", kMemString);
    GetAssetBundleManager()->AddBundle(*bundle);
    {
        LogCapture capture;
        // The bundle was made in memory and has no archive storage, which is how a bundle already
        // unloaded looks. The error is logged, but the name is still taken out of the manager, as
        // the lookup below shows.
        UnloadAssetBundle(*bundle, true);
        EXPECT_TRUE(capture.Contains("Resource file has already been unloaded."));
    }
    ReadLockScope lock(GetAssetBundleManager()->GetLock());
    EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("gone"), nullptr);
}

TEST_F(AssetBundleManagerTest, ASceneOfALoadedBundleIsFoundInItsArchive)
{
    const std::string archive = WriteBundle("scenes");
    // The archive is opened by hand, without a load operation, because the bundle needs no more
    // than the storage with its list of nodes.
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->OpenArchive(archive.c_str(), 0), kArchiveReadOk);
    reader->CloseFile();
    AssetBundle* bundle = SceneBundle("scenes", {"Assets/Levels/Forest.norva"});
    // The reader passes to the bundle here, so the test does not free it.
    bundle->TakeArchiveStorage(reader);
    GetAssetBundleManager()->AddBundle(*bundle);
    // Through the seam scene loading asks.
    std::string path, file;
    ASSERT_TRUE(FindAssetBundleScene("Forest", path, file));
    EXPECT_EQ(path, "Assets/Levels/Forest.norva");
    // The file name is put together from the archive's first node and the scene's short name. The
    // archive itself has no BuildPlayer-Forest node, so finding the scene does not prove that its
    // file exists.
    EXPECT_EQ(file, "archive:/CAB-scenes/BuildPlayer-Forest");
    EXPECT_FALSE(FindAssetBundleScene("Desert", path, file));
    GetAssetBundleManager()->RemoveBundle(bundle);
    // The bundle object and its archive still exist at this point. Being registered with the
    // manager is what makes the scene available.
    EXPECT_FALSE(FindAssetBundleScene("Forest", path, file));
}
