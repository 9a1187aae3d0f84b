/*
 * Covers the path name helpers, reading and writing whole files, making and listing folders,
 * copying, moving and the application folders. A move within the local file system is a rename,
 * while a move between handlers copies the data and then deletes the source. With the backup
 * option an existing destination is first moved aside, and it is moved back if the copy fails.
 * Tests of the copying kind keep the source or the destination in a memory file system, and the
 * fixture keeps "mem:" mounted for the length of each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/files/ApplicationDataPaths.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/files/MemoryFileSystem.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// A memory file system whose renames and deletes can be made to fail.
class FlakyHandler : public MemoryFileSystem
{
public:
    FlakyHandler() : MemoryFileSystem("flaky:") {}
    bool Move(FileEntry& source, FileEntry& destination) override
    {
        // The number of moves left is a budget. With 1, the first move succeeds and the next one
        // fails, leaving its error on the source entry. The default of 1000 is high enough that
        // nothing fails until a test lowers it.
        if (movesAllowed == 0)
        {
            source.lastError = kFileErrorFailed;
            return false;
        }
        --movesAllowed;
        return MemoryFileSystem::Move(source, destination);
    }
    bool Delete(FileEntry& entry, bool recursive) override
    {
        // Refuses only names that end in ".bak", so "flaky:/dst.bak" stays while "flaky:/dst" can
        // still be deleted.
        if (failDeletingBackup && std::string(entry.Path()).ends_with(".bak"))
            return false;
        return MemoryFileSystem::Delete(entry, recursive);
    }
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override
    {
        // Keeps the arguments of the latest call only; an earlier one is overwritten.
        flagsSetOn = entry.Path();
        flagsMask = mask;
        flagsValue = value;
        return MemoryFileSystem::SetFlags(entry, mask, value);
    }
    int movesAllowed = 1000;
    bool failDeletingBackup = false;
    std::string flagsSetOn;
    uint32_t flagsMask = 0;
    uint32_t flagsValue = 0;
};

// Writes a file and closes it on return, when the local accessor is destroyed. If the caller
// passes its own accessor, the file stays open for writing as long as that accessor does, which
// makes it unreadable for a copy.
bool PutMemory(const char* path, const std::string& content, FileAccessor* keepOpen = nullptr)
{
    FileAccessor local;
    FileAccessor& accessor = keepOpen != nullptr ? *keepOpen : local;
    uint64_t written = 0;
    return accessor.Open(path, kFileOpenWrite) && accessor.Write(content.size(), content.data(), &written);
}

// The marker text keeps a failed read apart from a file that is empty.
std::string GetContent(const char* path)
{
    EngineString text;
    return ReadTextFile(text, path) ? std::string(text.c_str(), text.size()) : "<unreadable>";
}
}

class FileUtilitiesTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // The file system exists only between the base SetUp and TearDown, so it is acquired after
        // the one and released before the other.
        GetFileSystem()->AcquireMemoryFileSystem();
    }
    void TearDown() override
    {
        GetFileSystem()->ReleaseMemoryFileSystem();
        FilesTest::TearDown();
    }
};

TEST(PathNameUtility, AppendAndStrip)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    // Exactly one slash ends up between two parts, however many of them bring their own. An empty
    // part adds no slash.
    const Case joins[] = {{"", "b", "b"}, {"a", "", "a"}, {"a/", "/b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a", "b", "a/b"}};
    for (const Case& c : joins)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.joined) << c.a << " + " << c.b;

    struct Parent
    {
        const char* path;
        const char* parent;
    };
    // Repeated slashes act as one separator and a trailing slash is ignored, so "a/b/" loses "b"
    // and not an empty component. The slash of the root is kept: the parent of "/name" is "/".
    const Parent parents[] = {{"name", ""}, {"/name", "/"}, {"a//b", "a"}, {"a/b/", "a"}, {"/a/b/c", "/a/b"}};
    for (const Parent& c : parents)
        EXPECT_EQ(DeleteLastPathNameComponent(c.path), c.parent) << c.path;
    EXPECT_EQ(AppendPathNameExtension("f", "bak"), "f.bak");
    // The dot belongs to the folder "a.b" and not to the last component, so there is no extension.
    EXPECT_EQ(GetPathNameExtension("a.b/c"), "");
    EXPECT_EQ(DeletePathNameExtension("dir/c.txt"), "dir/c");
}

TEST_F(FileUtilitiesTest, TextAndBytesRoundTrip)
{
    EXPECT_TRUE(WriteBytesToFile("hello", 5, Path("f")));
    EXPECT_EQ(GetContent(Path("f").c_str()), "hello");
    char middle[3] = {};
    // Offset 1 and length 3 select bytes 1 to 3 of "hello".
    EXPECT_TRUE(ReadFromFile(Path("f"), middle, 1, 3));
    EXPECT_EQ(std::string(middle, 3), "ell");
    EXPECT_EQ(GetFileLength(Path("f")), 5u);
    WriteFile(Path("empty"), "");
    // Starts with old text, because reading an empty file must clear it and still report success.
    EngineString text("stale");
    EXPECT_TRUE(ReadTextFile(text, Path("empty")));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(ReadTextFile(text, Path("missing")));
}

// Without a file system nothing can be made: the answer is false, at once.
TEST(FileUtilities, MakingFoldersWithoutAFileSystemFails)
{
    ASSERT_EQ(GetFileSystem(), nullptr);
    // Cutting components off an absolute path ends at "/", and off a relative one at an empty
    // string, so both ways of running out of parents are tried.
    EXPECT_FALSE(CreateDirectoryRecursive("/tmp/norva-no-file-system/a/b"));
    EXPECT_FALSE(CreateDirectoryRecursive("relative/a"));
    EXPECT_FALSE(CreateDirectoryRecursive("single"));
}

TEST_F(FileUtilitiesTest, ExistenceAndCreation)
{
    EXPECT_FALSE(PathExists(""));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c")));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
    EXPECT_FALSE(FileExists(Path("a/b/c")));
    EXPECT_TRUE(CreateFileIfMissing(Path("a/file")));
    EXPECT_TRUE(FileExists("a/file")); // relative to the current directory
    // A file already has this name. An existing path counts as success only if it is a folder, so
    // both calls fail.
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file")));
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("a/file")));
    // Deletes the folder with everything in it, including the nested folders made above.
    EXPECT_TRUE(DeletePath(Path("a")));
    EXPECT_FALSE(PathExists(Path("a")));
    // False here means that there was nothing to delete.
    EXPECT_FALSE(DeleteIfExists(Path("a"), true));
}

TEST_F(FileUtilitiesTest, FolderContentsNameModes)
{
    CreateDirectoryRecursive(Path("dir"));
    WriteFile(Path("dir/x"), "");
    struct Case
    {
        uint32_t mode;
        std::string prefix;
        std::string expected;
    };
    // Removing a prefix also removes the slash after it, so "dir/x" under "dir" becomes "x". A
    // prefix that does not match leaves the full path. The first row gives "dir/x" because the
    // test's root is the current directory.
    const Case cases[] = {
        {kFolderContentsRelativeToCurrentDirectory, "", "dir/x"},
        {kFolderContentsWithoutPrefix, Path("dir"), "x"},
        {kFolderContentsWithoutPrefix, "/elsewhere", Path("dir/x")},
        {kFolderContentsFullPaths, "", Path("dir/x")},
    };
    for (const Case& c : cases)
    {
        std::set<EngineString> out;
        EXPECT_TRUE(GetFolderContents(Path("dir"), out, c.mode, c.prefix));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(std::string(out.begin()->c_str()), c.expected) << c.mode;
    }
}

TEST_F(FileUtilitiesTest, CopyDirectoryAcrossHandlers)
{
    CreateDirectoryRecursive(Path("tree/sub"));
    WriteFile(Path("tree/a"), "A");
    // More than 65536 bytes, so a copy through a buffer of 64 KiB or less needs several rounds,
    // and a lost or repeated block would show.
    WriteFile(Path("tree/sub/b"), std::string(70000, 'b'));
    FileEntry source(Path("tree").c_str());
    FileEntry destination("mem:/copy");
    ASSERT_TRUE(CopyFileOrDirectory(source, destination, 0));
    EXPECT_EQ(GetContent("mem:/copy/a"), "A");
    EXPECT_EQ(GetContent("mem:/copy/sub/b"), std::string(70000, 'b'));
}

TEST_F(FileUtilitiesTest, MoveInsideTheLocalFileSystemIsARename)
{
    WriteFile(Path("old"), "data");
    WriteFile(Path("new"), "replaced");
    FileEntry source(Path("old").c_str());
    FileEntry destination(Path("new").c_str());
    // The backup option must leave no trace after success: the old content is replaced and no
    // ".bak" file stays behind.
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, kFileTransferReplaceWithBackup));
    EXPECT_EQ(ReadFile(Path("new")), "data");
    EXPECT_FALSE(Exists(Path("old")));
    EXPECT_FALSE(Exists(Path("new.bak")));
}

TEST_F(FileUtilitiesTest, MoveFromMemoryToDiskCopiesThenDeletes)
{
    ASSERT_TRUE(PutMemory("mem:/payload", "bytes"));
    FileEntry source("mem:/payload");
    FileEntry destination(Path("payload").c_str());
    // The two paths belong to different handlers, so no rename is possible. The source has to be
    // gone afterwards, otherwise the move was only a copy.
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, 0));
    EXPECT_EQ(ReadFile(Path("payload")), "bytes");
    EXPECT_FALSE(source.Exists());
}

TEST_F(FileUtilitiesTest, MoveWithBackupReplacesAndDropsTheBackup)
{
    ASSERT_TRUE(PutMemory("mem:/new", "new"));
    WriteFile(Path("target"), "old");
    FileEntry source("mem:/new");
    FileEntry destination(Path("target").c_str());
    // The target is renamed to "target.bak", the new data is copied in, and the backup is dropped
    // once it is no longer needed to undo a failure.
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, kFileTransferReplaceWithBackup));
    EXPECT_EQ(ReadFile(Path("target")), "new");
    EXPECT_FALSE(Exists(Path("target.bak")));
}

TEST_F(FileUtilitiesTest, FailedMoveRestoresTheBackup)
{
    // A memory file being written cannot be read, so the copy fails after the
    // destination was moved aside.
    FileAccessor writer;
    ASSERT_TRUE(PutMemory("mem:/busy", "new", &writer));
    WriteFile(Path("target"), "old");
    FileEntry source("mem:/busy");
    FileEntry destination(Path("target").c_str());
    LogCapture log;
    // The writer is still open during this call. Undoing the move renames "target.bak" back, which
    // is why the old content returns and no backup remains.
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, kFileTransferReplaceWithBackup));
    EXPECT_EQ(ReadFile(Path("target")), "old");
    EXPECT_FALSE(Exists(Path("target.bak")));
    // The source is deleted only after a successful copy, so a failed move keeps it.
    EXPECT_TRUE(source.Exists());
}

TEST_F(FileUtilitiesTest, MoveFailureMessages)
{
    struct Expected
    {
        std::string message;
        int mode;
    };
    struct Case
    {
        const char* name;
        // The source is being written, so copying it fails.
        bool sourceBusy;
        bool failDeletingBackup;
        bool result;
        std::vector<Expected> messages;
    };
    // In the first row the one allowed move makes the backup, the busy source then fails the copy,
    // and moving the backup back fails because the budget is 0. The last message names the backup,
    // which now holds the only copy of the old data. In the second row the copy works and only
    // deleting the backup fails, so the move still returns true.
    const Case cases[] = {
        {"copy fails and the backup cannot be moved back", true, false, false,
         {{"Unable to cleanup copied data after failed file move operation from 'mem:/src' to 'flaky:/dst'.", kLogModeError},
          {"Error while rolling data back after failed file move operation from 'mem:/src' to 'flaky:/dst'. Backup is located at 'flaky:/dst.bak'", kLogModeFatalError}}},
        {"backup cannot be deleted", false, true, true,
         {{"Unable to delete backup after file move operation from 'mem:/src' to 'flaky:/dst'.", kLogModeError}}},
    };
    for (const Case& c : cases)
    {
        // A new handler for each case starts with a full budget and no recorded flags.
        FlakyHandler flaky;
        ASSERT_TRUE(GetFileSystem()->Mount(&flaky));
        {
            // This scope ends the writer and both entries before the source is deleted and the
            // handler, which lives on the stack, is unmounted.
            FileAccessor writer;
            ASSERT_TRUE(PutMemory("mem:/src", "new", c.sourceBusy ? &writer : nullptr));
            ASSERT_TRUE(PutMemory("flaky:/dst", "old"));
            // Only the move of the destination to its backup succeeds.
            flaky.movesAllowed = 1;
            flaky.failDeletingBackup = c.failDeletingBackup;
            FileEntry source("mem:/src");
            FileEntry destination("flaky:/dst");
            LogCapture log;
            EXPECT_EQ(MoveFileOrDirectory(source, destination, kFileTransferReplaceWithBackup), c.result) << c.name;
            // Stops the test when the counts differ, since the loop uses the expected count to
            // index the logged messages.
            ASSERT_EQ(log.Messages().size(), c.messages.size()) << c.name;
            for (size_t i = 0; i < c.messages.size(); ++i)
            {
                EXPECT_EQ(log.Messages()[i].message, c.messages[i].message) << c.name;
                EXPECT_EQ(log.Messages()[i].mode, c.messages[i].mode) << c.name;
            }
            // The destination was kept aside flagged as temporary (values 1 and 2 set, 8 cleared).
            EXPECT_EQ(flaky.flagsSetOn, "flaky:/dst.bak") << c.name;
            // The mask names the bits to change and the value gives their new state, so
            // kFileFlagDontBackup, present in the mask alone, is cleared.
            EXPECT_EQ(flaky.flagsMask, uint32_t(kFileFlagTemporary | kFileFlagAlwaysSetWithOthers | kFileFlagDontBackup)) << c.name;
            EXPECT_EQ(flaky.flagsValue, uint32_t(kFileFlagTemporary | kFileFlagAlwaysSetWithOthers)) << c.name;
        }
        // The busy case keeps its source after the failed move, so it is removed here and the next
        // case starts without it.
        FileEntry("mem:/src").Delete(true);
        GetFileSystem()->Unmount(&flaky);
    }
}

TEST_F(FileUtilitiesTest, MovingADirectoryToAnotherHandler)
{
    CreateDirectoryRecursive(Path("dir/sub"));
    WriteFile(Path("dir/sub/f"), "f");
    FileEntry source(Path("dir").c_str());
    FileEntry destination("mem:/dir");
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, 0));
    EXPECT_EQ(GetContent("mem:/dir/sub/f"), "f");
    EXPECT_FALSE(Exists(Path("dir")));
    // Neither the folder itself nor a temporary name beside it may be left on the disk after the
    // move.
    EXPECT_FALSE(Exists(Path("dir.tmp")));
}

TEST_F(FileUtilitiesTest, TemporaryCacheDirectories)
{
    // With 0 as the second argument no folder is made, not even one named by the bare prefix, and
    // the empty result reports the failure.
    EXPECT_TRUE(CreateTemporaryCacheDirectory(Path("tmp-"), 0).empty());
    EXPECT_FALSE(Exists(Path("tmp-")));
    const EngineString made = CreateTemporaryCacheDirectory(Path("tmp-"), 3);
    // The name is the given prefix followed by 32 lowercase hexadecimal digits. The loop below
    // starts after the prefix, which may hold other characters.
    ASSERT_EQ(made.size(), Path("tmp-").size() + 32);
    EXPECT_TRUE(DirectoryExists(made.c_str()));
    for (size_t i = Path("tmp-").size(); i < made.size(); ++i)
        EXPECT_TRUE((made[i] >= '0' && made[i] <= '9') || (made[i] >= 'a' && made[i] <= 'f'));
}

TEST_F(FileUtilitiesTest, PersistentAndCacheFoldersAreCreated)
{
    // Asking for the path is what makes the folder: nothing in this test creates it beforehand,
    // and the same goes for the cache path below.
    const EngineString documents = GetPersistentDataPath();
    EXPECT_EQ(std::string(documents.c_str()), m_Root + "/data/norva/org.norva.test/Documents");
    EXPECT_TRUE(DirectoryExists(documents.c_str()));
    const EngineString caches = GetTemporaryCachePath();
    EXPECT_EQ(std::string(caches.c_str()), m_Root + "/cache/norva/org.norva.test");
    EXPECT_TRUE(DirectoryExists(caches.c_str()));
    EXPECT_STREQ(GetDefaultCacheName(), "Shared");
}
