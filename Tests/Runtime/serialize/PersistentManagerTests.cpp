// The persistent manager: instance IDs of file objects, references between
// files, on-demand and whole-file loading, and the errors of each.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/files/ArchiveFileSystem.h"
#include "Runtime/files/ArchiveStorageWriter.h"
#include "Runtime/files/AsyncReadManager.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/MemoryFileSystem.h"
#include "Runtime/serialize/files/SerializedFile.h"
#include "Tests/Runtime/serialize/LoadingTestFixture.h"
#include "Tests/Runtime/serialize/SerializeTestClasses.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Copies the file byte by byte through stream iterators. A file that cannot be opened yields an
// empty array rather than an error, so a bad path shows up only in what the caller does next.
dynamic_array<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dynamic_array<uint8_t> out(kMemTempAlloc);
    for (char c : bytes)
        out.push_back(uint8_t(c));
    return out;
}

void WriteAll(const std::string& path, const dynamic_array<uint8_t>& bytes)
{
    // An output stream opened this way truncates what is there, so writing a shorter array to the
    // same path really shortens the file. The test that cuts 20000 bytes off "assets" depends on
    // that.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}

class PersistentManagerTest : public LoadingTest
{
protected:
    // "assets": object 1 holds 5 and references object 2, which holds 6.
    bool WriteLinkedValues()
    {
        // The reference is set as a live pointer between two run-time objects. It ends up in the
        // file as a reference to local ID 2 because the second object is added to the same writer
        // under that number.
        LoadTestValue* first = MakeValue(5);
        LoadTestValue* second = MakeValue(6);
        first->m_Other = second;
        SerializedFileWriter writer;
        return writer.AddObject(*first, 1) && writer.AddObject(*second, 2) && writer.WriteToFile(Path("assets").c_str());
    }
};

TEST_F(PersistentManagerTest, FileObjectsGetEvenIDsAndReferencesResolveThroughTheFileTables)
{
    // IDs are handed out in steps of two in the order in which new pairs are first asked for: 2,
    // then 4, then 6 for "b". The local ID does not enter into the number, and asking again for a
    // known pair returns 2 without using up another.
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("a", 1), 2);
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("a", 7), 4);
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("a", 1), 2);
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("b", 1), 6);

    const int32_t a = m_Manager->GetFileIndex(std::string("a"), false);
    // File number 0 stands for the file that holds the reference, so local ID 7 gives the 4 mapped
    // above. Local ID 0 is the null reference and gives 0, even with a file number the file does
    // not have.
    EXPECT_EQ(m_Manager->LocalFileReferenceToInstanceID(a, SerializedObjectReference{0, 7}), 4);
    EXPECT_EQ(m_Manager->LocalFileReferenceToInstanceID(a, SerializedObjectReference{3, 0}), 0);
    // "a" was never opened: it has no external number 1.
    EXPECT_EQ(m_Manager->LocalFileReferenceToInstanceID(a, SerializedObjectReference{1, 7}), 0);

    // The path map is case-sensitive.
    EXPECT_NE(m_Manager->GetFileIndex(std::string("Library/Norva Default Resources"), true),
              m_Manager->GetFileIndex(std::string("library/norva default resources"), true));
}

TEST_F(PersistentManagerTest, ResolvingAReferenceLoadsTheObjectAndWhatItReferences)
{
    ASSERT_TRUE(WriteLinkedValues());

    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    // The object is registered for destruction by ID, before it is loaded; mapping a pair to an ID
    // creates no object. The conversion of the PPtr on the next line is what reads the file.
    DestroyAfterTest(id);
    LoadTestValue* loaded = PPtr<LoadTestValue>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Value, 5);
    EXPECT_TRUE(loaded->IsPersistent());
    // Resolving a PPtr also integrates the object, so nothing stays behind in the queue.
    // LoadFileCompletely differs: its objects wait there until they are integrated or taken.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);

    const InstanceID otherID = loaded->m_Other.GetInstanceID();
    DestroyAfterTest(otherID);
    // The reference read from the file carries the same ID that the path and local ID map to,
    // although the second object does not exist yet.
    EXPECT_EQ(otherID, m_Manager->GetInstanceIDFromPathAndLocalID("assets", 2));
    // A reference held as a PPtr is loaded when it is first resolved.
    EXPECT_EQ(LoadTestValue::s_AwakeLog.size(), 1u);
    LoadTestValue* other = PPtr<LoadTestValue>(otherID);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_Value, 6);
    EXPECT_EQ(LoadTestValue::s_AwakeLog.size(), 2u);

    // Detached with mode 1, the object can no longer be found in its file.
    m_Manager->MakeObjectUnpersistent(otherID, 1);
    dynamic_array<int64_t> ids(kMemTempAlloc);
    m_Manager->GetLocalIDsOfFile("assets", ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], 1);
    // The manager is locked around the lookup of a file's stream, here and in the last test, while
    // GetLocalIDsOfFile above is called without the lock.
    m_Manager->Lock();
    EXPECT_EQ(m_Manager->GetFileHoldingObject(m_Manager->GetFileIndex(std::string("assets"), false), 2), nullptr);
    m_Manager->Unlock();
}

// A clean-up runs under the creation lock, after the persistent manager's
// locks in the loading thread's order: it sees only what is loaded, and an
// object it references is not read from its file while another goes.
TEST_F(PersistentManagerTest, AnObjectsCleanUpFindsOnlyLoadedObjectsAndLoadsNothing)
{
    ASSERT_TRUE(WriteLinkedValues());

    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    const InstanceID otherID = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 2);
    LoadTestValue* loaded = PPtr<LoadTestValue>(id);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(LoadTestValue::s_AwakeLog.size(), 1u);

    // Both members are static and outlive this test. The log is emptied first, and the flag is
    // cleared right after the destruction so that later clean-ups do not resolve references too.
    LoadTestValue::s_ResolvedOnCleanup.clear();
    LoadTestValue::s_ResolveOtherOnCleanup = true;
    DestroyObject(loaded);
    LoadTestValue::s_ResolveOtherOnCleanup = false;
    // The clean-up records two lookups of the other object, and both must be null because that
    // object has not been loaded. The unchanged awake count then shows that neither lookup started
    // a load.
    EXPECT_EQ(LoadTestValue::s_ResolvedOnCleanup, (std::vector<Object*>{nullptr, nullptr}));
    EXPECT_EQ(LoadTestValue::s_AwakeLog.size(), 1u);
    EXPECT_EQ(FindObjectByInstanceID(otherID, true), nullptr);

    // Outside a clean-up the same reference loads its object as before.
    DestroyAfterTest(otherID);
    EXPECT_NE(static_cast<LoadTestValue*>(PPtr<LoadTestValue>(otherID)), nullptr);
    EXPECT_EQ(LoadTestValue::s_AwakeLog.size(), 2u);
}

TEST_F(PersistentManagerTest, SceneModeComputesIDsFromThePreallocatedRange)
{
    // Five pairs from another file use up IDs 2 to 10, so the scene's range has to start above IDs
    // already in use and not at the bottom.
    for (int64_t local = 1; local <= 5; ++local)
        m_Manager->GetInstanceIDFromPathAndLocalID("other", local);
    ASSERT_EQ(m_Manager->GetRemapper().GetHighestID(), 10u);

    SerializedFileWriter writer;
    const int64_t locals[] = {1, 2, 5};
    for (int64_t local : locals)
        ASSERT_TRUE(writer.AddObject(*MakeValue(int32_t(local * 10)), local));
    ASSERT_TRUE(writer.WriteToFile(Path("level").c_str()));

    InstanceID ids[3] = {};
    LoadProgress progress;
    float output = 0;
    progress.output = &output;
    progress.total = 3;
    ASSERT_EQ(m_Manager->LoadFileCompletely("level", locals, ids, 3, PersistentManager::kLoadSceneMode, progress), 0);
    // In scene mode the ID follows from the local ID: with 10 as the highest ID before the load,
    // it is 12 + 2 * local. Local IDs 1, 2 and 5 therefore give 14, 16 and 22. The unused local
    // IDs 3 and 4 leave a gap at 18 and 20, and the highest ID becomes that of the largest local
    // ID.
    EXPECT_EQ(ids[0], 14);
    EXPECT_EQ(ids[1], 16);
    EXPECT_EQ(ids[2], 22);
    EXPECT_EQ(m_Manager->GetRemapper().GetHighestID(), 22u);
    // The progress total was set to 3, one for each object, so the output reaches 1 once all three
    // are read.
    EXPECT_FLOAT_EQ(output, 1.0f);

    // The load only queues the objects. They are integrated before the loop looks them up, since
    // FindObjectByInstanceID reads nothing from a file.
    m_Manager->IntegrateAllQueuedObjects();
    for (int i = 0; i < 3; ++i)
    {
        DestroyAfterTest(ids[i]);
        LoadTestValue* object = static_cast<LoadTestValue*>(FindObjectByInstanceID(ids[i], true));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_Value, int32_t(locals[i] * 10));
        // Scene objects are not tied to their file after loading, unlike the object loaded through
        // a PPtr in the earlier test, which is persistent.
        EXPECT_FALSE(object->IsPersistent());
    }
    // The range ends with the load: the next new pair continues after it.
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("other", 99), 24);
}

TEST_F(PersistentManagerTest, SparseSceneDoesNotUseUpTheInstanceIDs)
{
    // One object whose local ID would reserve almost every positive ID.
    SerializedFileWriter writer;
    // By the rule of the scene test, starting with no IDs handed out, this local ID would become 2
    // + 2 * 1073741822 = 2147483646, the largest even 32-bit ID. Every later request would then
    // find nothing left.
    const int64_t locals[] = {1073741822};
    ASSERT_TRUE(writer.AddObject(*MakeValue(7), locals[0]));
    ASSERT_TRUE(writer.WriteToFile(Path("level0").c_str()));
    SerializedFileWriter shared;
    ASSERT_TRUE(shared.AddObject(*MakeValue(8), 1));
    ASSERT_TRUE(shared.WriteToFile(Path("sharedassets0.assets").c_str()));

    InstanceID ids[1] = {};
    LoadProgress progress;
    ASSERT_EQ(m_Manager->LoadFileCompletely("level0", locals, ids, 1, PersistentManager::kLoadSceneMode, progress), 0);
    m_Manager->IntegrateAllQueuedObjects();
    DestroyAfterTest(ids[0]);
    // A low highest ID shows that the single object got a mapped ID and that no range was reserved
    // for it. The bound is loose on purpose of the check: the exact number does not matter.
    EXPECT_LT(m_Manager->GetRemapper().GetHighestID(), 1000u);

    // The capture starts before the shared file's pair is mapped, because that is the step that
    // would report exhausted IDs.
    LogCapture log;
    const InstanceID sharedID = m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 1);
    DestroyAfterTest(sharedID);
    LoadTestValue* loaded = PPtr<LoadTestValue>(sharedID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Value, 8);
    EXPECT_FALSE(log.Contains("No instance IDs are left"));
}

TEST_F(PersistentManagerTest, HugeSceneLocalIDsFallBackToMappedIDs)
{
    SerializedFileWriter writer;
    // Twice 2^40 does not fit a 32-bit instance ID, so the computed scheme cannot serve this file.
    // The checks ask only for positive, distinct IDs, since the exact values are not part of the
    // rule.
    const int64_t locals[] = {1, int64_t(1) << 40};
    for (int64_t local : locals)
        ASSERT_TRUE(writer.AddObject(*MakeValue(1), local));
    ASSERT_TRUE(writer.WriteToFile(Path("level").c_str()));
    InstanceID ids[2] = {};
    LoadProgress progress;
    ASSERT_EQ(m_Manager->LoadFileCompletely("level", locals, ids, 2, PersistentManager::kLoadSceneMode, progress), 0);
    EXPECT_GT(ids[0], 0);
    EXPECT_GT(ids[1], 0);
    EXPECT_NE(ids[0], ids[1]);
    m_Manager->IntegrateAllQueuedObjects();
    DestroyAfterTest(ids[0]);
    DestroyAfterTest(ids[1]);
}

TEST_F(PersistentManagerTest, DereferencingWhileReadingIsRefused)
{
    LoadTestValue* first = MakeValue(1);
    LoadTestValue* second = MakeValue(2);
    first->m_Other = second;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*first, 1));
    ASSERT_TRUE(writer.AddObject(*second, 2));
    ASSERT_TRUE(writer.WriteToFile(Path("assets").c_str()));

    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    DestroyAfterTest(id);
    DestroyAfterTest(m_Manager->GetInstanceIDFromPathAndLocalID("assets", 2));
    LogCapture log;
    // The flag is static, so it is set just around the one load that should dereference while
    // reading, and cleared before the results are checked.
    LoadTestValue::s_DereferenceWhileReading = true;
    Object* loaded = PPtr<Object>(id);
    LoadTestValue::s_DereferenceWhileReading = false;
    // Only the nested dereference is refused. The object being read still loads, and the message
    // is the sign of the refusal.
    EXPECT_NE(loaded, nullptr);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading."));
}

TEST_F(PersistentManagerTest, UnknownClassIsReportedAndResolvesToNull)
{
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*MakeValue(1), 1));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    // The first type record's class ID follows the version text, the
    // platform, the type-tree flag and the type count.
    const size_t classAt = 20 + std::strlen("1.0.0f1") + 1 + 4 + 1 + 4;
    int32_t stored = 0;
    // The offset works out as 20 + 7 + 1 + 4 + 1 + 4 = 37, where 7 is the length of the version
    // text and the 1 after it its terminator. The check below stops the test if the layout moves,
    // so that the patch cannot hit unrelated bytes.
    std::memcpy(&stored, bytes.data() + classAt, 4);
    ASSERT_EQ(stored, LoadingTestClassID::LoadTestValue);
    const int32_t unknown = 3333;
    std::memcpy(bytes.data() + classAt, &unknown, 4);
    WriteAll(Path("assets"), bytes);

    LogCapture log;
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(m_Manager->GetInstanceIDFromPathAndLocalID("assets", 1))), nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 3333.\nThis could be caused by a class being stripped"));
    // A class that cannot be produced must not leave a half-made entry in the queue.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
}

TEST_F(PersistentManagerTest, LoadErrorMessageNamesNewerVersions)
{
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*MakeValue(1), 1));
    ASSERT_TRUE(writer.WriteToFile(Path("good").c_str()));
    dynamic_array<uint8_t> bytes = ReadAll(Path("good"));
    // This byte belongs to the stored file version, and 18 makes the version higher than the
    // supported one. The rest of the file stays valid, so the version alone decides the message.
    bytes[11] = 18;
    WriteAll(Path("newer"), bytes);

    // A loadable file gives an empty message. The other messages name the path as it was asked
    // for, not the full path on disk.
    EXPECT_EQ(m_Manager->GetLoadErrorMessage("good"), "");
    EXPECT_EQ(m_Manager->GetLoadErrorMessage("newer"),
              "Failed to load 'newer' because its serialized file version is higher than what this version of Norva supports.");
    EXPECT_EQ(m_Manager->GetLoadErrorMessage("missing"), "Unknown error occurred while loading 'missing'.");
    LoadProgress progress;
    // A file that cannot be opened returns 1, where a successful load returns 0, and no objects
    // are counted into the progress total.
    EXPECT_EQ(m_Manager->LoadFileCompletely("missing", nullptr, nullptr, -1, 0, progress), 1);
    EXPECT_EQ(progress.total, 0.0f);
}

TEST_F(PersistentManagerTest, ExternalPathsLeavingTheDataFolderAreRefused)
{
    LoadTestValue* outside = MakeValue(9);
    LoadTestValue* inside = MakeValue(1);
    inside->m_Other = outside;
    SerializedFileWriter writer;
    SerializedFileWriter::External external = {"../outside", {0, 0, 0, 0}, 0};
    const int32_t fileIndex = writer.AddExternal(external);
    // The outside object is never added to a writer. Mapping its instance ID to local ID 1 of the
    // external file is what lets m_Other be written as a reference into "../outside".
    writer.MapExternalObject(outside->GetInstanceID(), fileIndex, 1);
    ASSERT_TRUE(writer.AddObject(*inside, 1));
    ASSERT_TRUE(writer.WriteToFile(Path("assets").c_str()));

    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    DestroyAfterTest(id);
    LogCapture log;
    LoadTestValue* loaded = PPtr<LoadTestValue>(id);
    // The refusal concerns only the external file: the object holding the reference loads
    // normally, and its reference resolves to null.
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<Object*>(loaded->m_Other), nullptr);
    EXPECT_TRUE(log.Contains("Refusing to open the serialized file '../outside'"));
}

TEST_F(PersistentManagerTest, PathRemapsCompareWithoutCaseAndKeepTheFirstReplacement)
{
    SerializedFileWriter first;
    ASSERT_TRUE(first.AddObject(*MakeValue(1), 1));
    ASSERT_TRUE(first.WriteToFile(Path("first").c_str()));
    SerializedFileWriter second;
    ASSERT_TRUE(second.AddObject(*MakeValue(2), 1));
    ASSERT_TRUE(second.WriteToFile(Path("second").c_str()));

    // The two remaps and the request below spell the path in three ways that differ only in case.
    // They count as one path, so the second call changes nothing and the value read is 1 from
    // "first", not 2 from "second".
    m_Manager->SetPathRemap("Resources/extra", Path("first"));
    m_Manager->SetPathRemap("resources/EXTRA", Path("second"));
    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("resources/extra", 1);
    DestroyAfterTest(id);
    LoadTestValue* loaded = PPtr<LoadTestValue>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Value, 1);
}

TEST_F(PersistentManagerTest, UnloadingUnusedStreamsKeepsFilesWithRemovedObjects)
{
    for (const char* name : {"kept", "closed"})
    {
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*MakeValue(1), 1));
        ASSERT_TRUE(writer.WriteToFile(Path(name).c_str()));
    }
    const InstanceID kept = m_Manager->GetInstanceIDFromPathAndLocalID("kept", 1);
    const InstanceID closed = m_Manager->GetInstanceIDFromPathAndLocalID("closed", 1);
    // Both streams must be open before the unload, or finding "closed" not loaded afterwards would
    // prove nothing.
    ASSERT_NE(m_Manager->GetSerializedFile("kept"), nullptr);
    ASSERT_NE(m_Manager->GetSerializedFile("closed"), nullptr);
    // Detaching its object with mode 1 is the only difference between the two files, and it is
    // what keeps this stream open below. Neither object has been loaded at this point.
    m_Manager->MakeObjectUnpersistent(kept, 1);

    m_Manager->UnloadUnusedStreams();
    EXPECT_TRUE(m_Manager->IsStreamLoaded("kept"));
    EXPECT_FALSE(m_Manager->IsStreamLoaded("closed"));
    // Mappings outlive the file: resolving reopens it.
    LoadTestValue* reloaded = PPtr<LoadTestValue>(closed);
    DestroyAfterTest(closed);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_TRUE(m_Manager->IsStreamLoaded("closed"));
}

TEST_F(PersistentManagerTest, FilesReadTheSameFromDiskMemoryAndThePackedArchive)
{
    SerializedFileWriter writer;
    LoadTestValue* value = MakeValue(1234);
    value->SetName("packed and unpacked");
    ASSERT_TRUE(writer.AddObject(*value, 1));
    ASSERT_TRUE(writer.WriteToFile(Path("level0").c_str()));
    const dynamic_array<uint8_t> bytes = ReadAll(Path("level0"));

    // The memory file system has to be acquired before a "mem:/" path is opened, and it is
    // released only after the last read from it.
    GetFileSystem()->AcquireMemoryFileSystem();
    {
        // The inner scope destroys the accessor after writing, before the same path is opened for
        // reading.
        FileAccessor memory;
        uint64_t written = 0;
        ASSERT_TRUE(memory.Open("mem:/level0", kFileOpenWrite));
        ASSERT_TRUE(memory.Write(bytes.size(), bytes.data(), &written));
    }
    ArchiveStorageWriter archive;
    ASSERT_TRUE(archive.Open(Path("data.norva3d").c_str()));
    ASSERT_TRUE(archive.BeginBlock(false, 2, 1, 4096));
    ASSERT_TRUE(archive.AddData(bytes.data(), bytes.size()));
    // The node covers the whole block data from offset 0. Its name is appended to the mount root,
    // which gives "Data/level0" below; this test writes no such file to disk, so only the archive
    // can serve it.
    ASSERT_TRUE(archive.AddNode("level0", 4, 0, bytes.size()));
    ASSERT_TRUE(archive.Finish(nullptr));
    ArchiveFileSystem* packed = NORVA_NEW(ArchiveFileSystem, kMemFile)(Path("Data").c_str());
    ASSERT_TRUE(packed->MountArchive(Path("data.norva3d").c_str(), nullptr));
    GetFileSystem()->Mount(packed);
    // Blocks are read on the read thread, as in the player.
    CreateAsyncReadManager();

    for (const std::string& path : {Path("level0"), std::string("mem:/level0"), Path("Data/level0")})
    {
        SerializedFile* file = NORVA_NEW(SerializedFile, kMemSerialization)();
        ASSERT_EQ(file->Create(path.c_str(), ResourceImageGroup(), SerializedFile::kDefaultBlockSize, 0, 0, -1), 0) << path;
        LoadTestValue* read = Make<LoadTestValue>();
        file->ReadObject(1, 0, false, nullptr, nullptr, *read);
        EXPECT_EQ(read->m_Value, 1234) << path;
        EXPECT_STREQ(read->GetName(), "packed and unpacked") << path;
        file->Release();
    }
    // At least one open for each of the three paths shows that the reads went through the read
    // manager.
    EXPECT_GE(GetAsyncReadManager()->OpenCount(), 3u);
    // Teardown runs from the user down to the used: the read manager stops before the archive is
    // unmounted, and the archive is unmounted before it is deleted.
    DestroyAsyncReadManager();
    GetFileSystem()->Unmount(packed);
    NORVA_DELETE(packed, kMemFile);
    GetFileSystem()->ReleaseMemoryFileSystem();
}

// A file cut short after it was opened: the bytes that are gone are
// reported once, the read of an object that needed them says so, and a
// reference to that object finds nothing.
TEST_F(PersistentManagerTest, BytesLostAfterOpeningAreReportedAndTheReadFails)
{
    LoadTestValue* first = MakeValue(5);
    LoadTestValue* second = MakeValue(6);
    // Long enough to lie beyond the blocks the opening reads.
    second->SetName(std::string(60000, 'n').c_str());
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*first, 1));
    ASSERT_TRUE(writer.AddObject(*second, 2));
    ASSERT_TRUE(writer.WriteToFile(Path("assets").c_str()));

    // Loading the first object opens the file while it is still whole. The cut has to come after
    // this, or the opening itself would see the short file.
    const InstanceID firstID = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    DestroyAfterTest(firstID);
    LoadTestValue* loaded = PPtr<LoadTestValue>(firstID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Value, 5);

    dynamic_array<uint8_t> bytes = ReadAll(Path("assets"));
    // The last 20000 bytes lie within the 60000-character name of the second object, so the first
    // object's data stays intact.
    bytes.resize_uninitialized(bytes.size() - 20000);
    WriteAll(Path("assets"), bytes);
    m_Manager->Lock();
    SerializedFile* file = m_Manager->GetSerializedFile("assets");
    ASSERT_NE(file, nullptr);
    // This target has a run-time ID and no tie to the file, so the test destroys it by hand once
    // the lock is released.
    LoadTestValue* cut = ProduceTestObject<LoadTestValue>();
    {
        LogCapture log;
        EXPECT_FALSE(file->ReadObject(2, 0, false, nullptr, nullptr, *cut));
        // The count is exactly one, however many of the lost bytes the read asks for.
        EXPECT_EQ(log.Count("the file failed or changed after it was opened"), 1u);
        // The object read before the loss still reads.
        LoadTestValue* again = ProduceTestObject<LoadTestValue>();
        EXPECT_TRUE(file->ReadObject(1, 0, false, nullptr, nullptr, *again));
        EXPECT_EQ(again->m_Value, 5);
        DestroyObject(again);
    }
    m_Manager->Unlock();
    DestroyObject(cut);

    // Loaded through a reference, such an object is not loaded at all.
    const InstanceID secondID = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 2);
    EXPECT_EQ(static_cast<Object*>(PPtr<LoadTestValue>(secondID)), nullptr);
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
}

// The main thread takes finished objects out of the queue while the loading
// thread reads on. A reference the loading thread resolves after that must
// find the live object, never make a second object under its ID (which
// nothing would ever register or free).
TEST_F(PersistentManagerTest, AnObjectTakenWhileTheReadGoesOnIsNeverMadeTwice)
{
    LoadTestValue* value = MakeValue(9);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*value, 1));
    ASSERT_TRUE(writer.WriteToFile(Path("assets").c_str()));

    // The local ID goes in and the instance ID comes out. With mode 0 the object stays in the
    // queue after the load, which gives the test something to take.
    int64_t local = 1;
    InstanceID id = kInstanceIDNone;
    LoadProgress progress;
    ASSERT_EQ(m_Manager->LoadFileCompletely("assets", &local, &id, 1, 0, progress), 0);
    DestroyAfterTest(id);
    Object* taken = m_Manager->TakeCompletedQueuedObject(id);
    ASSERT_NE(taken, nullptr);
    // Taking the object also registers it: from here on it can be found by ID although the queue
    // no longer holds it.
    ASSERT_EQ(FindObjectByInstanceID(id, true), taken);

    // As the loading thread's lookup would run had it looked just before the take.
    m_Manager->Lock();
    const int32_t file = m_Manager->GetFileIndex(std::string("assets"), false);
    SerializedFile* stream = m_Manager->GetFileHoldingObject(file, 1);
    ASSERT_NE(stream, nullptr);
    // The ID already belongs to a live object, so producing it again returns null and queues
    // nothing. PreallocateObject, asked for the same ID, hands back the live object instead of
    // making a new one.
    EXPECT_EQ(m_Manager->ProduceObject(*stream, file, 1, id, false), nullptr);
    m_Manager->Unlock();
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
    EXPECT_EQ(m_Manager->PreallocateObject(id), taken);
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
}
