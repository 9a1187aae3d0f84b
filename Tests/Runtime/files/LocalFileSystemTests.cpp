/*
 * Exercises the file system against real files in the fixture's temporary folder. Most tests build
 * their input with the fixture's helpers or direct system calls, act through FileEntry,
 * FileAccessor or the global file system, and then look at the disk again. They pin down return
 * values and error codes, the treatment of links, special files and overlong paths, and the exact
 * messages printed or logged. Several reuse one accessor or entry across steps, so the order of
 * those steps is part of the test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/LocalFileSystem.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

class LocalFileSystemTest : public FilesTest
{
protected:
    // Usable only between SetUp and TearDown, since the fixture creates and destroys the file
    // system there.
    LocalFileSystemPosix& Local() { return *GetFileSystem()->LocalHandler(); }
};

TEST_F(LocalFileSystemTest, OpenModes)
{
    // The one file that exists beforehand. Its row shows that read-write mode keeps old content,
    // while the rows for missing files show which modes create one.
    WriteFile(Path("existing"), "abc");
    struct Case
    {
        const char* name;
        FileOpenMode mode;
        bool opens;
        FileError error;
        const char* contentAfterClose; // null: the file must not exist
    };
    const Case cases[] = {
        {"missing-read", kFileOpenRead, false, kFileErrorNotFound, nullptr},
        {"missing-readwrite", kFileOpenReadWrite, true, kFileErrorNone, ""},
        {"missing-write", kFileOpenWrite, true, kFileErrorNone, ""},
        {"missing-append", kFileOpenAppend, true, kFileErrorNone, ""},
        {"existing", kFileOpenReadWrite, true, kFileErrorNone, "abc"},
    };
    for (const Case& c : cases)
    {
        const std::string path = Path(c.name);
        {
            // The inner scope ends the accessor's life before the content is checked, so nothing
            // is left in a buffer.
            FileAccessor accessor;
            EXPECT_EQ(accessor.Open(path.c_str(), c.mode), c.opens) << c.name;
            EXPECT_EQ(accessor.entry.lastError, c.error) << c.name;
        }
        if (c.contentAfterClose == nullptr)
            EXPECT_FALSE(Exists(path)) << c.name;
        else
            EXPECT_EQ(ReadFile(path), c.contentAfterClose) << c.name;
    }
}

TEST_F(LocalFileSystemTest, AppendWritesAtTheEnd)
{
    WriteFile(Path("log"), "one");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("log").c_str(), kFileOpenAppend));
    uint64_t written = 0;
    ASSERT_TRUE(accessor.Write(3, "two", &written));
    accessor.Close();
    EXPECT_EQ(ReadFile(Path("log")), "onetwo");
}

TEST_F(LocalFileSystemTest, ReadAtTheEndFailsWhileReadAtSucceedsEmpty)
{
    WriteFile(Path("f"), "12345");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), kFileOpenRead));
    char buffer[8];
    // 99 is a marker: a later 0 proves that the call stored a count even though it read nothing.
    uint64_t count = 99;
    ASSERT_TRUE(accessor.Read(5, buffer, &count));
    EXPECT_EQ(count, 5u);
    count = 99;
    // Reaching the end makes Read return false with no error set. A caller therefore needs
    // lastError to tell the end of the file from a real failure.
    EXPECT_FALSE(accessor.Read(5, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(accessor.entry.lastError, kFileErrorNone);
    count = 99;
    // The positioned read reports the same end differently, as success with a count of 0, so a
    // loop on ReadAt must stop on the count.
    EXPECT_TRUE(accessor.ReadAt(5, 5, buffer, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(LocalFileSystemTest, SeekOrigins)
{
    WriteFile(Path("f"), "0123456789");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), kFileOpenRead));
    struct Case
    {
        int64_t offset;
        int origin;
        uint64_t position;
    };
    const Case cases[] = {
        {4, kSeekBegin, 4},
        {2, kSeekCurrent, 6},
        {-3, kSeekEnd, 7},
        {1, 7, 1}, // unknown origins seek from the start
    };
    // The seeks share one accessor, so a row may depend on the one before: 2 from the current
    // position gives 6 only because the first row left it at 4. Three back from the end of ten
    // bytes gives 7.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(accessor.Seek(c.offset, FileSeekOrigin(c.origin)));
        EXPECT_EQ(accessor.Position(), c.position) << c.origin;
    }
}

TEST_F(LocalFileSystemTest, ToAbsolute)
{
    struct Case
    {
        std::string path;
        std::string expected;
    };
    // The tilde is replaced by HOME as plain text with no separator added, so "~x" lands beside
    // the folder, not in it. A bare name is resolved against the engine's current directory, which
    // SetUp set to the same folder.
    const Case cases[] = {
        {"~/x", m_Root + "/x"},
        {"~x", m_Root + "x"},
        {"name", m_Root + "/name"},
        {"/abs/path", "/abs/path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Local().ToAbsolute(c.path.c_str()).c_str()), c.expected) << c.path;
}

TEST_F(LocalFileSystemTest, GetParentAndLastPathComponent)
{
    EngineString parent("untouched");
    // Backslashes separate parts too, and a trailing one does not count as an empty last part:
    // "dir\sub\" has the parent "dir".
    EXPECT_TRUE(Local().GetParent("dir\\sub\\", parent));
    EXPECT_STREQ(parent.c_str(), "dir");
    parent = "untouched";
    // Without a separator there is no parent. The call returns false and leaves the output alone,
    // so a caller must not take the old string for a result.
    EXPECT_FALSE(Local().GetParent("single", parent));
    EXPECT_STREQ(parent.c_str(), "untouched");
    EXPECT_STREQ(Local().LastPathComponent("single"), "single");
    EXPECT_STREQ(Local().LastPathComponent("a/b"), "b");
}

TEST_F(LocalFileSystemTest, DeletingALinkToADirectoryRemovesOnlyTheLink)
{
    mkdir(Path("target").c_str(), 0755);
    WriteFile(Path("target/keep.txt"), "keep");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    FileEntry link(Path("link").c_str());
    // The recursive flag is set on purpose: following the link here would empty the target folder.
    EXPECT_TRUE(link.Delete(true));
    EXPECT_FALSE(Exists(Path("link")));
    EXPECT_EQ(ReadFile(Path("target/keep.txt")), "keep");
}

TEST_F(LocalFileSystemTest, RecursiveDeleteRemovesATree)
{
    mkdir(Path("tree").c_str(), 0755);
    mkdir(Path("tree/sub").c_str(), 0755);
    WriteFile(Path("tree/sub/a"), "a");
    WriteFile(Path("tree/.hidden"), "h");
    FileEntry tree(Path("tree").c_str());
    // Without the recursive flag a folder with content is refused, and nothing inside it may be
    // lost on the way.
    EXPECT_FALSE(tree.Delete(false));
    EXPECT_TRUE(Exists(Path("tree/sub/a")));
    // The hidden file has to go as well, because rmdir accepts only an empty folder.
    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(Exists(Path("tree")));
}

TEST_F(LocalFileSystemTest, EnumerateFilters)
{
    mkdir(Path("list").c_str(), 0755);
    // A folder with a temporary file's ending, to show that the temp filter drops A.TMP but spares
    // directories. The capitals show that the ending is matched without regard to case.
    mkdir(Path("list/DIR.TMP").c_str(), 0755);
    for (const char* name : {".x", "CVS", "a~", "A.TMP", "keep.txt"})
        WriteFile(Path(std::string("list/") + name), "");
    struct Case
    {
        uint32_t filter;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, {".x", "A.TMP", "CVS", "DIR.TMP", "a~", "keep.txt"}},
        {kEnumerateDropSpecialNames, {"A.TMP", "DIR.TMP", "keep.txt"}},
        {kEnumerateDropTempFiles, {".x", "CVS", "DIR.TMP", "a~", "keep.txt"}},
        {kEnumerateDropHiddenFiles, {"A.TMP", "CVS", "DIR.TMP", "a~", "keep.txt"}},
        {kEnumerateDropVisibleDirectories, {".x", "A.TMP", "CVS", "a~", "keep.txt"}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<FileEntryInfo> items;
        ASSERT_TRUE(GetFileSystem()->Enumerate(Path("list").c_str(), items, false, c.filter));
        std::vector<std::string> names;
        for (const FileEntryInfo& item : items)
            names.push_back(std::string(item.path).substr(Path("list/").size()));
        // The order in which a folder lists its items is not fixed, so the names are sorted.
        // Comparison is by byte: the dot comes before capitals, and capitals before small letters,
        // which is why "a~" follows "DIR.TMP" in the expected lists.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << "filter " << c.filter;
    }
}

TEST_F(LocalFileSystemTest, RecursiveEnumerationListsNestedItems)
{
    mkdir(Path("r").c_str(), 0755);
    mkdir(Path("r/s").c_str(), 0755);
    WriteFile(Path("r/s/f"), "");
    dynamic_array<FileEntryInfo> items;
    ASSERT_TRUE(GetFileSystem()->Enumerate(Path("r").c_str(), items, true, 0));
    // The two items are the folder "s" and the file inside it. The starting folder itself is not
    // listed.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(GetFileSystem()->Enumerate(Path("missing").c_str(), items, true, 0));
}

TEST_F(LocalFileSystemTest, ReadingRefusesWhatIsNotARegularFile)
{
    // Opening a FIFO that nobody writes would block for ever.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    mkdir(Path("folder").c_str(), 0755);
    // A plain open for reading would succeed on a folder and on /dev/zero, and the latter never
    // ends. The type has to be checked, not just the result of the open.
    for (const std::string& path : {Path("fifo"), Path("folder"), std::string("/dev/zero")})
    {
        FileAccessor accessor;
        EXPECT_FALSE(accessor.Open(path.c_str(), kFileOpenRead)) << path;
        EXPECT_NE(accessor.entry.lastError, kFileErrorNone) << path;
    }
}

TEST_F(LocalFileSystemTest, ChildrenWhosePathsDoNotFitAreSkipped)
{
    // Folders of 1038 and 1039 characters: any child's path is longer than an
    // entry holds, and cut to fit it would name the folder itself.
    for (size_t length : {size_t(1038), size_t(1039)})
    {
        std::string folder = Path("long" + std::to_string(length));
        mkdir(folder.c_str(), 0755);
        while (folder.size() < length)
        {
            // Never leave a single character for the last part: that would be the "/" alone.
            const size_t left = length - folder.size() - 1;
            // Parts are at most 200 characters, below the usual limit of 255 for one name. With
            // 201 left, a part of 200 would leave one character, so 150 is taken and 51 remain: a
            // slash and 50 letters.
            const size_t part = left <= 200 ? left : (left - 200 >= 2 ? 200 : 150);
            folder += "/" + std::string(part, 'd');
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder.size();
        }
        ASSERT_EQ(folder.size(), length);
        // The child's path has 1040 or 1041 characters. The system still accepts that, so the
        // child really exists and only the engine's entry is too short for it.
        mkdir((folder + "/s").c_str(), 0755);
        LogCapture log;
        dynamic_array<FileEntryInfo> items;
        EXPECT_TRUE(GetFileSystem()->Enumerate(folder.c_str(), items, true, 0));
        EXPECT_EQ(items.size(), 0u);
        EXPECT_TRUE(log.Contains("is skipped"));
        // The folder's own path still fits, so the refusal below comes from its child.
        FileEntry entry(folder.c_str());
        // The child cannot be named, so the folder cannot be emptied.
        EXPECT_FALSE(entry.Delete(true));
        EXPECT_TRUE(Exists(folder + "/s"));
    }
}

TEST_F(LocalFileSystemTest, DeepTreesAreWalkedToABoundedDepth)
{
    std::string folder = Path("deep");
    // Creates "deep" and 69 folders below it.
    for (int level = 0; level < 70; ++level)
    {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        folder += "/d";
    }
    LogCapture log;
    dynamic_array<FileEntryInfo> items;
    EXPECT_TRUE(GetFileSystem()->Enumerate(Path("deep").c_str(), items, true, 0));
    // The walk stops after 64 of the 69 nested folders and still returns true, so only the log
    // shows that the listing is cut.
    EXPECT_EQ(items.size(), 64u);
    EXPECT_TRUE(log.Contains("deeper than 64 levels"));
    FileEntry deep(Path("deep").c_str());
    // Folders below the limit are not reached, so their parents are not empty and the delete has
    // to report failure.
    EXPECT_FALSE(deep.Delete(true));
}

TEST_F(LocalFileSystemTest, SetFlagsMapsToTheBackupMark)
{
    WriteFile(Path("f"), "x");
    const std::string path = Path("f");
    // Does two jobs: it finds out whether the folder's file system stores user attributes, and it
    // sets the mark that the next steps expect to find.
    if (!SetExcludedFromBackup(path.c_str(), true))
        GTEST_SKIP() << "user extended attributes are not supported here";
    FileEntry entry(path.c_str());
    // Clearing the temporary bit alone keeps the mark.
    EXPECT_TRUE(entry.SetFlags(kFileFlagTemporary, 0));
    EXPECT_TRUE(IsExcludedFromBackup(path.c_str()));
    // The first argument selects the bits to change and the second gives their new values, so this
    // clears kFileFlagDontBackup.
    EXPECT_TRUE(entry.SetFlags(kFileFlagDontBackup, 0));
    EXPECT_FALSE(IsExcludedFromBackup(path.c_str()));
    // Here both bits are selected and set, and together they bring the mark back although
    // kFileFlagDontBackup is not named.
    EXPECT_TRUE(entry.SetFlags(kFileFlagTemporary | kFileFlagAlwaysSetWithOthers, kFileFlagTemporary | kFileFlagAlwaysSetWithOthers));
    EXPECT_TRUE(IsExcludedFromBackup(path.c_str()));
}

TEST_F(LocalFileSystemTest, AvailableDiskSpace)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(GetFileSystem()->GetAvailableDiskSpace(m_Root.c_str(), &bytes));
    EXPECT_GT(bytes, 0u);
    // Started after the successful query, so the text compared below can only come from the
    // failing one.
    ConsoleCapture console;
    const std::string missing = Path("missing");
    EXPECT_FALSE(GetFileSystem()->GetAvailableDiskSpace(missing.c_str(), &bytes));
    EXPECT_EQ(console.Text(), "statvfs failed with errno=2; path was " + missing + "\n");
}

TEST_F(LocalFileSystemTest, ExclusiveLockIsSeenByOtherOpeners)
{
    WriteFile(Path("lock"), "");
    FileEntry entry(Path("lock").c_str());
    FileAccessor held;
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &held));
    // Both entries belong to one process. Classic fcntl record locks never conflict within a
    // process, so a check built on those alone would not see this lock.
    FileEntry other(Path("lock").c_str());
    EXPECT_TRUE(other.IsLocked());
    // The release goes through the entry of the accessor that took the lock.
    EXPECT_TRUE(held.entry.Lock(kFileLockRelease, nullptr));
    EXPECT_FALSE(other.IsLocked());
}

TEST_F(LocalFileSystemTest, DirectoryIsLockedWhenAChildIs)
{
    // The engine's current directory (the temporary folder) is not the
    // process's working directory: children must still be found.
    mkdir(Path("held").c_str(), 0755);
    WriteFile(Path("held/a"), "");
    // A second child that stays unlocked at first and is then the only one locked: one held file
    // is enough to make the folder count as locked.
    WriteFile(Path("held/b"), "");
    FileEntry folder(Path("held").c_str());
    EXPECT_FALSE(folder.IsLocked());
    FileEntry child(Path("held/b").c_str());
    FileAccessor held;
    // A shared lock is used here, so IsLocked has to notice more than exclusive ones.
    ASSERT_TRUE(child.Lock(kFileLockShared, &held));
    EXPECT_TRUE(folder.IsLocked());
    EXPECT_TRUE(held.entry.Lock(kFileLockRelease, nullptr));
    EXPECT_FALSE(folder.IsLocked());
}

TEST_F(LocalFileSystemTest, SetFileLengthAndSize)
{
    WriteFile(Path("f"), "0123456789");
    FileEntry entry(Path("f").c_str());
    EXPECT_EQ(entry.Size(), 10u);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileOpenReadWrite));
    EXPECT_TRUE(accessor.SetFileLength(4));
    // Bytes still buffered in the stream count, and a truncation cuts them too.
    uint64_t written = 0;
    // The file holds "0123" after the first cut, and these four bytes make it "0123wxyz", 8 bytes
    // in all.
    ASSERT_TRUE(accessor.WriteAt(4, 4, "wxyz", &written));
    EXPECT_EQ(accessor.Size(), 8u);
    // Cuts inside the bytes just written. Were they flushed only after the truncation, "yz" would
    // come back at close.
    EXPECT_TRUE(accessor.SetFileLength(6));
    accessor.Close();
    EXPECT_EQ(ReadFile(Path("f")), "0123wx");
}

TEST_F(LocalFileSystemTest, AnOpenFilesSizeIsThatOfTheFileItReads)
{
    WriteFile(Path("open"), "0123456789");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("open").c_str(), kFileOpenRead));
    // The path now names another, shorter file; the open one keeps its bytes.
    ASSERT_EQ(unlink(Path("open").c_str()), 0);
    WriteFile(Path("open"), "abc");
    // 3 would mean that the size was looked up by path. The unlinked file lives on until its last
    // descriptor is closed.
    EXPECT_EQ(accessor.Size(), 10u);
    char bytes[10];
    uint64_t read = 0;
    EXPECT_TRUE(accessor.ReadAt(0, 10, bytes, &read));
    EXPECT_EQ(read, 10u);
    accessor.Close();
}

TEST_F(LocalFileSystemTest, UserConfigFolderIsCreatedPrivate)
{
    ConsoleCapture console;
    // ".config" does not exist yet, so no folder is made by this call, but the path is returned
    // and the message printed all the same.
    const EngineString folder = Local().UserConfigPath();
    EXPECT_EQ(std::string(folder.c_str()), m_Root + "/.config/norva3d");
    EXPECT_EQ(console.Text(), "Creating user config folder: " + m_Root + "/.config/norva3d\n");
    // mkdir makes one level only: ".config" must exist first.
    mkdir(Path(".config").c_str(), 0755);
    Local().UserConfigPath();
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // Only the owner has access: 0700 gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(LocalFileSystemTest, ApplicationFoldersLiveUnderTheXdgHomes)
{
    LocalFileSystemPosix& local = Local();
    EXPECT_EQ(std::string(local.DataPath().c_str()), m_Root + "/bundle/Data");
    EXPECT_EQ(std::string(local.ManagedPath().c_str()), m_Root + "/bundle/Data/Managed");
    // The last parts come from the environment and the bundle identifier that SetUp passed in.
    // Library and Documents are subfolders of the data home's application folder, whereas the
    // cache folder has no further level.
    EXPECT_EQ(std::string(local.LibraryFolderPath().c_str()), m_Root + "/data/norva/org.norva.test/Library");
    EXPECT_EQ(std::string(DocumentsPath()), m_Root + "/data/norva/org.norva.test/Documents");
    EXPECT_EQ(std::string(local.CachesFolderPath().c_str()), m_Root + "/cache/norva/org.norva.test");
}
