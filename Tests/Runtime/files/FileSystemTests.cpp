/*
 * Covers path handling in FileEntry, the choice of a handler for a path, mounting of the player
 * data archive and the read-write lock. A path goes to the most recently mounted handler that
 * accepts it, and to the local disk handler when none does. The archive works differently: it
 * replaces the root with a chain that has the disk behind it. Handlers are mounted by address, so
 * those on a test's stack are unmounted before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/HandlerChain.h"
#include "Runtime/files/LightweightReadWriteLock.h"
#include "Runtime/files/LocalFileSystem.h"
#include "Runtime/files/MemoryFileSystem.h"
#include "Tests/Runtime/files/FilesTestFixture.h"

namespace
{
// A memory file system under its own prefix stands in for any mounted handler.
class PrefixHandler : public MemoryFileSystem
{
public:
    explicit PrefixHandler(const char* prefix) : MemoryFileSystem(prefix) {}
};
}

class FileEntryTest : public FilesTest
{
};

TEST_F(FileEntryTest, LongPathKeepsItsFirst1039Characters)
{
    // The path has 1101 characters with its slash. The last 62 are dropped silently; the entry is
    // not refused.
    const std::string longPath = "/" + std::string(1100, 'a');
    FileEntry entry(longPath.c_str());
    EXPECT_EQ(std::string(entry.Path()), longPath.substr(0, 1039));
}

TEST_F(FileEntryTest, BackslashesAreStoredAsSlashes)
{
    FileEntry entry("dir\\sub\\file.txt");
    EXPECT_STREQ(entry.Path(), "dir/sub/file.txt");
}

TEST_F(FileEntryTest, NameIsTheLastComponent)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // A path that ends in a slash has an empty name, so callers cannot count on getting a folder's
    // name this way.
    const Case cases[] = {
        {"plain", "plain"},
        {"a/b/c.txt", "c.txt"},
        {"/root/", ""},
    };
    for (const Case& c : cases)
    {
        FileEntry entry(c.path);
        EXPECT_STREQ(entry.Name(), c.name) << c.path;
    }
    // Backslashes never survive SetPath, but Name still looks for them in a
    // path written directly into the buffer.
    FileEntry raw;
    std::snprintf(raw.path, sizeof(raw.path), "%s", "a\\b\\c");
    EXPECT_STREQ(raw.Name(), "c");
    std::snprintf(raw.path, sizeof(raw.path), "%s", "a/b\\c");
    // A backslash is looked for only when the path has no slash. Here the slash wins, and the
    // backslash stays part of the name.
    EXPECT_STREQ(raw.Name(), "b\\c");
}

TEST_F(FileEntryTest, CopyRebindsAndClearsOpenState)
{
    FileEntry entry(Path("x").c_str());
    // Set on the source only, to show that a copy takes the path but starts with no error and no
    // open file.
    entry.lastError = kFileErrorFailed;
    FileEntry copy(entry);
    EXPECT_STREQ(copy.Path(), entry.Path());
    EXPECT_EQ(copy.handler, entry.handler);
    EXPECT_EQ(copy.lastError, kFileErrorNone);
    EXPECT_EQ(copy.file, nullptr);
}

class FileSystemTest : public FilesTest
{
};

TEST_F(FileSystemTest, NothingMountedMeansTheLocalHandler)
{
    FileSystem* fs = GetFileSystem();
    // Prefixes such as "mem:" mean nothing until a handler for them is mounted; until then they
    // are ordinary names for the disk.
    for (const char* path : {"/etc/passwd", "relative", "mem:/x", "res:/y", ""})
        EXPECT_EQ(fs->HandlerFor(path), fs->LocalHandler()) << path;
}

TEST_F(FileSystemTest, LaterMountWinsAndUnmountRestoresTheEarlier)
{
    FileSystem* fs = GetFileSystem();
    PrefixHandler first("pack:");
    // Both handlers accept the same paths, so the mount order alone decides which one answers.
    PrefixHandler second("pack:");
    ASSERT_TRUE(fs->Mount(&first));
    EXPECT_EQ(fs->HandlerFor("pack:/a"), &first);
    ASSERT_TRUE(fs->Mount(&second));
    EXPECT_EQ(fs->HandlerFor("pack:/a"), &second);
    EXPECT_EQ(fs->HandlerFor("/other"), fs->LocalHandler());
    EXPECT_TRUE(fs->Unmount(&second));
    EXPECT_EQ(fs->HandlerFor("pack:/a"), &first);
    // Handlers are told apart by address and not by prefix: this second call fails and leaves the
    // first handler, which has the same prefix, in place.
    EXPECT_FALSE(fs->Unmount(&second));
    EXPECT_TRUE(fs->Unmount(&first));
    EXPECT_EQ(fs->HandlerFor("pack:/a"), fs->LocalHandler());
}

TEST_F(FileSystemTest, MountingTwiceGivesTrueThenFalse)
{
    FileSystem* fs = GetFileSystem();
    PrefixHandler handler("pack:");
    EXPECT_TRUE(fs->Mount(&handler));
    EXPECT_FALSE(fs->Mount(&handler));
    EXPECT_FALSE(fs->Mount(nullptr));
    EXPECT_TRUE(fs->Unmount(&handler));
    // Listed once: a single unmount removed it.
    EXPECT_FALSE(fs->Unmount(&handler));
}

TEST_F(FileSystemTest, MemoryFileSystemStaysMountedWhileAcquired)
{
    FileSystem* fs = GetFileSystem();
    const std::string relative = "mem:/a";
    // Not mounted: the local handler puts the current directory in front.
    EXPECT_EQ(std::string(fs->ToAbsolute(relative.c_str()).c_str()), m_Root + "/mem:/a");

    MemoryFileSystem* memory = fs->AcquireMemoryFileSystem();
    // Acquiring is counted. After two acquires and one release the file system is still mounted,
    // and the second release unmounts it.
    fs->AcquireMemoryFileSystem();
    fs->ReleaseMemoryFileSystem();
    EXPECT_EQ(fs->HandlerFor("mem:/a"), memory);
    // While mounted, the same string counts as absolute already and comes back unchanged.
    EXPECT_EQ(std::string(fs->ToAbsolute(relative.c_str()).c_str()), relative);
    fs->ReleaseMemoryFileSystem();
    EXPECT_EQ(fs->HandlerFor("mem:/a"), fs->LocalHandler());
}

TEST_F(FileSystemTest, MissingPlayerDataArchivePrintsNothingAndKeepsTheLocalRoot)
{
    FileSystem* fs = GetFileSystem();
    ConsoleCapture console;
    // The archive file was not created, which is a normal case: nothing is printed and the disk
    // stays the root.
    fs->MountPlayerDataArchive(m_Root.c_str(), Path("data.norva3d").c_str());
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(fs->Root(), fs->LocalHandler());
}

TEST_F(FileSystemTest, PlayerDataArchiveGoesInFrontOfTheDiskOnce)
{
    // Static, so that the factory lambda can reach it without capturing anything.
    static PrefixHandler* s_Made = nullptr;
    SetPlayerDataArchiveFactory([](const char*, const char*) -> FileSystemHandler* {
        s_Made = NORVA_NEW(PrefixHandler, kMemFile)("packed:");
        return s_Made;
    });
    // The factory ignores its arguments, so the content does not matter. The file itself must
    // exist, because a missing archive is passed over silently.
    WriteFile(Path("data.norva3d"), "x");
    WriteFile(Path("ondisk.txt"), "disk");
    FileSystem* fs = GetFileSystem();
    fs->MountPlayerDataArchive(m_Root.c_str(), Path("data.norva3d").c_str());
    // With an archive in front, even a path that only the disk can serve resolves to the chain,
    // and no longer to the local handler.
    EXPECT_EQ(fs->HandlerFor(Path("ondisk.txt").c_str()), fs->Root());
    EXPECT_STREQ(fs->Root()->Name(), "Chain");

    {
        ConsoleCapture console;
        // A second call changes nothing and only prints the message, so the archive is not put in
        // front twice.
        fs->MountPlayerDataArchive(m_Root.c_str(), Path("data.norva3d").c_str());
        EXPECT_EQ(console.Text(), "Player data archive is already mounted!\n");
    }

    // Through the chain, a file only the disk has exists and is no directory.
    FileEntry entry(Path("ondisk.txt").c_str());
    // The packed handler does not know this file, so the chain has to go on to the disk for
    // existence, kind and size alike.
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_EQ(entry.Size(), 4u);
    FileEntry folder(m_Root.c_str());
    EXPECT_TRUE(folder.IsDirectory());
    // The factory outlives this test's file system. Left set, it would let the next test install
    // an archive where it expects a failure.
    SetPlayerDataArchiveFactory(nullptr);
}

TEST_F(FileSystemTest, ArchiveThatCannotBeInstalledIsReported)
{
    WriteFile(Path("data.norva3d"), "x");
    ConsoleCapture console;
    // The file exists but no factory is set, so no handler can be made from it. Unlike a missing
    // file, this is reported, and the root stays as it was.
    GetFileSystem()->MountPlayerDataArchive(m_Root.c_str(), Path("data.norva3d").c_str());
    EXPECT_EQ(console.Text(), "Failed to install Player data archive: " + Path("data.norva3d") + "!\n");
    EXPECT_EQ(GetFileSystem()->Root(), GetFileSystem()->LocalHandler());
}

TEST(LightweightReadWriteLock, WritersExcludeReadersAndEachOther)
{
    LightweightReadWriteLock lock;
    // Two values a writer changes together; a reader must never see them differ.
    int a = 0;
    int b = 0;
    // Several readers may set this under a shared lock, so it is atomic. The two counters are
    // plain integers protected by the lock alone.
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&]() {
            for (int i = 0; i < 2000; ++i)
            {
                WriteLockScope scope(lock);
                ++a;
                ++b;
            }
        });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&]() {
            for (int i = 0; i < 2000; ++i)
            {
                ReadLockScope scope(lock);
                if (a != b)
                    torn = true;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(torn.load());
    // Three writers with 2000 rounds each give 6000; two writers inside together could lose an
    // increment and end lower.
    EXPECT_EQ(a, 6000);
    EXPECT_EQ(b, 6000);
}
