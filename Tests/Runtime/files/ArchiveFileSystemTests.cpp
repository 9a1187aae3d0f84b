/*
 * Builds small archives and reads their entries back through the ordinary file system by path. A
 * reader holds an opened archive, a handler maps paths to the entries of its readers, and the
 * handler is mounted in the file system so that opening a path reaches it. The same chain is
 * tested for plain mounts, for the player data archive that covers a folder on disk, and for
 * bundles under their own path prefix. Readers are counted by reference, and tests that create
 * them must take them out of the handler before letting go.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/ArchiveFileSystem.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/AssetBundleFileSystem.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileAdapter.h"
#include "Runtime/files/MemoryFile.h"
#include "Runtime/files/MemoryFileData.h"
#include "Runtime/files/FileSystem.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

using namespace archive_fixtures;

namespace
{
// One stored block holding the named contents back to back.
std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>>& files, uint32_t kind = 2)
{
    std::string data;
    std::vector<Node> nodes;
    for (const auto& file : files)
    {
        // The offset is the length gathered so far, so the node must be recorded before its
        // content is appended. With "alpha" and "bravo!" the offsets are 0 and 5.
        nodes.push_back({file.first, data.size(), file.second.size(), 0});
        data += file.second;
    }
    return BuildArchive({{data, kind}}, nodes);
}

// Returns a marker text when the file cannot be opened, so a test can expect failure with the same
// comparison it uses for content.
std::string ReadAll(const char* path)
{
    FileAccessor accessor;
    if (!accessor.Open(path, kFileOpenRead))
        return "<cannot open>";
    std::string out(accessor.Size(), '\0');
    uint64_t got = 0;
    accessor.Read(out.size(), out.data(), &got);
    // Cut to what was actually read, so a short read shows up as a difference.
    out.resize(got);
    return out;
}
}

// Keeps the one handler a test creates and deletes it at the end. Tests that work through the
// player data or bundle functions leave the pointer null.
class ArchiveFileSystemTest : public FilesTest
{
protected:
    void TearDown() override
    {
        // The handler goes before the base fixture cleans up what lies beneath it.
        NORVA_DELETE(m_Handler, kMemFile);
        FilesTest::TearDown();
    }

    // Writes the archive to disk, opens it in a new handler and then mounts that handler. Call it
    // at most once per test, as a second call would overwrite the only pointer that teardown
    // deletes.
    ArchiveFileSystem* Mount(const std::string& archive, const char* prefix = "arc:/")
    {
        WriteFile(Path("test.norva"), archive);
        m_Handler = NORVA_NEW(ArchiveFileSystem, kMemFile)(prefix);
        EXPECT_TRUE(m_Handler->MountArchive(Path("test.norva").c_str(), nullptr));
        GetFileSystem()->Mount(m_Handler);
        return m_Handler;
    }

    ArchiveFileSystem* m_Handler = nullptr;
};

TEST_F(ArchiveFileSystemTest, NodesReadAsFilesWithTheirBounds)
{
    Mount(ArchiveOf({{"a.txt", "alpha"}, {"b.txt", "bravo!"}}));
    EXPECT_EQ(ReadAll("arc:/a.txt"), "alpha");
    EXPECT_EQ(ReadAll("arc:/b.txt"), "bravo!");
    EXPECT_EQ(ReadAll("arc:/missing"), "<cannot open>");
    // The path alone selects the handler, so size and existence are known without opening the
    // file.
    FileEntry unopened("arc:/b.txt");
    EXPECT_STREQ(unopened.handler->Name(), "Archive");
    EXPECT_EQ(unopened.Size(), 6u);
    EXPECT_TRUE(unopened.Exists());

    FileAccessor writing;
    EXPECT_FALSE(writing.Open("arc:/a.txt", kFileOpenWrite));

    FileAccessor a;
    ASSERT_TRUE(a.Open("arc:/a.txt", kFileOpenRead));
    // Seeking to the end of the five-byte node is refused, although reading at that same offset
    // succeeds with 0 bytes.
    EXPECT_FALSE(a.Seek(5, kSeekBegin));
    EXPECT_TRUE(a.Seek(4, kSeekBegin));
    char buffer[16];
    // Starts at a value that cannot be a correct result here, to show that an empty read writes 0.
    uint64_t got = 7;
    // At the end of a node that is not the last one: nothing, but no failure.
    EXPECT_TRUE(a.ReadAt(5, 4, buffer, &got));
    EXPECT_EQ(got, 0u);
    // One byte past the end is a failure, unlike the read exactly at the end.
    EXPECT_FALSE(a.ReadAt(6, 4, buffer, &got));
    FileAccessor b;
    ASSERT_TRUE(b.Open("arc:/b.txt", kFileOpenRead));
    // The last node ends where the archive data ends.
    EXPECT_FALSE(b.ReadAt(6, 4, buffer, &got));
}

TEST_F(ArchiveFileSystemTest, EnumerateListsOnlyTheDirectory)
{
    // "d-x" and "dx" begin with the same letter but lie outside the directory, and they sort on
    // either side of the "d/" names. Matching must therefore include the slash. The node "d"
    // itself is not listed either.
    Mount(ArchiveOf({{"d", ""}, {"d-x", "1"}, {"d/a", "2"}, {"d/b", ""}, {"d/b/c", "3"}, {"dx", "4"}}));
    FileEntry directory("arc:/d");
    dynamic_array<FileEntryInfo> recursive(kMemFile);
    ASSERT_TRUE(m_Handler->Enumerate(directory, recursive, true, nullptr, 0));
    std::vector<std::string> names;
    for (const FileEntryInfo& info : recursive)
        names.push_back(info.path);
    EXPECT_EQ(names, (std::vector<std::string>{"arc:/d/a", "arc:/d/b", "arc:/d/b/c"}));

    dynamic_array<FileEntryInfo> flat(kMemFile);
    ASSERT_TRUE(m_Handler->Enumerate(directory, flat, false, nullptr, 0));
    // Without recursion only "d/a" and "d/b" remain; "d/b/c" lies one level deeper.
    EXPECT_EQ(flat.size(), 2u);
    FileEntry missing("arc:/nothing");
    EXPECT_FALSE(m_Handler->Enumerate(missing, flat, false, nullptr, 0));
}

TEST_F(ArchiveFileSystemTest, SamePathMountsOnceAndLaterReadersWin)
{
    ArchiveFileSystem* handler = Mount(ArchiveOf({{"n", "mounted"}}), "arc:/");
    // The handler recognises the archive by its path and refuses to mount it twice.
    EXPECT_FALSE(handler->MountArchive(Path("test.norva").c_str(), nullptr));

    ArchiveStorageReader* readers[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string path = Path("added" + std::to_string(i) + ".norva");
        WriteFile(path, ArchiveOf({{"n", "added" + std::to_string(i)}}));
        readers[i] = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(readers[i]->OpenArchive(path.c_str(), 0), kArchiveReadOk);
        // The reader keeps what it learned about the archive after its file is closed; reading a
        // node opens the archive again.
        readers[i]->CloseFile();
        handler->AddReader(readers[i]);
    }
    EXPECT_EQ(ReadAll("arc:/n"), "added1");
    // Removing a reader whose key was taken over leaves the later one in place.
    handler->RemoveReader(readers[0]);
    EXPECT_EQ(ReadAll("arc:/n"), "added1");
    // Removing the reader that holds the key removes the name altogether; the entry of the archive
    // mounted first does not come back.
    handler->RemoveReader(readers[1]);
    EXPECT_FALSE(FileEntry("arc:/n").Exists());
    // The test still holds a reference to each reader and gives it up only after the handler has
    // let go of both.
    for (ArchiveStorageReader* reader : readers)
        reader->Release();
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveHidesTheDisk)
{
    // The factory must be set before mounting, which uses it to create the handler. It stays set
    // beyond this test unless cleared, hence the reset at the end.
    SetPlayerDataArchiveFactory(CreatePlayerDataArchiveHandler);
    WriteFile(Path("data.norva3d"), ArchiveOf({{"config.txt", "from archive"}}));
    WriteFile(Path("config.txt"), "from disk");
    WriteFile(Path("only-on-disk.txt"), "disk");
    FileSystem* fs = GetFileSystem();
    fs->MountPlayerDataArchive(m_Root.c_str(), Path("data.norva3d").c_str());
    // The archive entry wins over the disk file of the same path, while a name absent from the
    // archive falls through to the disk.
    EXPECT_EQ(ReadAll(Path("config.txt").c_str()), "from archive");
    EXPECT_EQ(ReadAll(Path("only-on-disk.txt").c_str()), "disk");
    {
        ConsoleCapture console;
        fs->MountPlayerDataArchive(m_Root.c_str(), Path("data.norva3d").c_str());
        EXPECT_EQ(console.Text(), "Player data archive is already mounted!\n");
    }
    SetPlayerDataArchiveFactory(nullptr);
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveServesOnlyItsOwnFolder)
{
    SetPlayerDataArchiveFactory(CreatePlayerDataArchiveHandler);
    const std::string data = Path("Data");
    // "DataX" begins with the name of the data folder, so a prefix test without a separator would
    // join "Data" and "X/notes.txt" into a path in the wrong folder.
    ASSERT_EQ(std::system(("mkdir -p '" + data + "' '" + Path("DataX") + "'").c_str()), 0);
    // Nodes that try to answer for paths outside the data folder.
    WriteFile(data + "/data.norva3d", ArchiveOf({{"level0", "archive"},
                                                  {"X/notes.txt", "archive"},
                                                  {"../outside.txt", "archive"},
                                                  {"./level0", "shadow"},
                                                  {"X/./notes.txt", "shadow"},
                                                  {"..\\..\\outside.txt", "archive"},
                                                  {m_Root.substr(1) + "/outside.txt", "archive"}}));
    // The disk files hold "disk" and the archive nodes other words, so the content read tells
    // which source answered.
    WriteFile(Path("DataX/notes.txt"), "disk");
    WriteFile(Path("outside.txt"), "disk");
    // Node names are checked while mounting, so the capture has to exist before that call.
    LogCapture log;
    GetFileSystem()->MountPlayerDataArchive(data.c_str(), (data + "/data.norva3d").c_str());
    for (const char* name : {"../outside.txt", "./level0", "X/./notes.txt", "..\\..\\outside.txt"})
        EXPECT_TRUE(log.Contains(std::string("Archive node '") + name + "' cannot name a file and is left out")) << name;
    ASSERT_NE(GetFileSystem()->PlayerDataArchive(), nullptr);
    EXPECT_EQ(ReadAll((data + "/level0").c_str()), "archive");
    // Repeated slashes and "." are resolved before the lookup, so this reaches "level0" and not
    // the left-out node "./level0".
    EXPECT_EQ(ReadAll((data + "//./level0").c_str()), "archive");
    EXPECT_EQ(ReadAll(Path("DataX/notes.txt").c_str()), "disk");
    // The ".." leads out of the data folder, so the archive must not answer even though the path
    // starts with that folder.
    EXPECT_EQ(ReadAll((data + "/../outside.txt").c_str()), "disk");
    EXPECT_EQ(ReadAll(Path("outside.txt").c_str()), "disk");
    EXPECT_EQ(ReadAll("/level0"), "<cannot open>");
    EXPECT_FALSE(FileEntry("/level0").Exists());
    SetPlayerDataArchiveFactory(nullptr);
}

TEST_F(ArchiveFileSystemTest, ReaderOverAMemoryFileReopensAfterItsFirstOpeningCloses)
{
    std::string bytes = ArchiveOf({{"a", "in memory"}});
    MemoryFileData* data = NORVA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, bytes.data(), bytes.size(), false);
    MemoryFile file(kMemFile, data, kFileOpenRead);
    // The file holds its own reference to the data, so the test can drop the one from creation at
    // once.
    MemoryFileData::Release(data, kMemFile);
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->Initialize(CreateFileAdapterEntry(kMemFile, &file, false), 0), kArchiveReadOk);
    m_Handler = NORVA_NEW(ArchiveFileSystem, kMemFile)("arc:/");
    m_Handler->AddReader(reader);
    GetFileSystem()->Mount(m_Handler);
    // The initial opening ends; every node file opens the archive again.
    reader->CloseFile();
    EXPECT_EQ(ReadAll("arc:/a"), "in memory");
    // The second read shows that reopening works repeatedly, not just once after the first close.
    EXPECT_EQ(ReadAll("arc:/a"), "in memory");
    // The memory file is a local variable, while the handler lives until teardown. The reader must
    // leave the handler and be released before the file goes out of scope.
    GetFileSystem()->Unmount(m_Handler);
    m_Handler->RemoveReader(reader);
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, BundleRedirectIsMountedWhileBundlesAreLoaded)
{
    WriteFile(Path("one.norva"), ArchiveOf({{"x", "one"}}));
    WriteFile(Path("two.norva"), ArchiveOf({{"y", "two"}}));
    AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
    EXPECT_EQ(ReadAll("archive:/B1/x"), "<cannot open>");
    EXPECT_FALSE(bundles->IsMounted());

    ArchiveStorageReader* readers[2];
    const char* files[2] = {"one.norva", "two.norva"};
    const char* prefixes[2] = {"B1/", "B2/"};
    for (int i = 0; i < 2; ++i)
    {
        readers[i] = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(readers[i]->OpenArchive(Path(files[i]).c_str(), 0), kArchiveReadOk);
        // The prefix becomes part of each node's path, so it is set before the archive is added:
        // "B1/" and "x" answer to "archive:/B1/x".
        readers[i]->SetMountPrefix(prefixes[i]);
        ASSERT_TRUE(bundles->AddArchive(readers[i]));
    }
    EXPECT_TRUE(bundles->IsMounted());
    {
        // The entry lives in its own block so that it is gone before the archives are removed.
        FileEntry entry("archive:/B1/x");
        EXPECT_STREQ(entry.handler->Name(), "Archive");
    }
    EXPECT_EQ(ReadAll("archive:/B1/x"), "one");
    EXPECT_EQ(ReadAll("archive:/B2/y"), "two");

    // The redirect stays mounted as long as one archive is left and goes away with the last.
    bundles->RemoveArchive(readers[0]);
    EXPECT_TRUE(bundles->IsMounted());
    bundles->RemoveArchive(readers[1]);
    EXPECT_FALSE(bundles->IsMounted());
    for (ArchiveStorageReader* reader : readers)
    {
        reader->CloseFile();
        reader->Release();
    }
    // Comes last, once both archives have been taken out and their readers released.
    DestroyAssetBundleFileSystem();
}
