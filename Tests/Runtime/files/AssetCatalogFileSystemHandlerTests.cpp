/*
 * Runs the "res:" handler through FileEntry and FileAccessor against a real folder on disk. The
 * fixture lays out bundle/DataAssets with one ten-byte asset, and puts a second file two levels
 * above it so that a lookup escaping the folder would have something to find. The tests cover the
 * accepted spellings of a name, the read-only rules and the refused names.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Runtime/files/AssetCatalogFileSystemHandler.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

class AssetCatalogTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        mkdir(Path("bundle").c_str(), 0755);
        mkdir(Path("bundle/DataAssets").c_str(), 0755);
        WriteFile(Path("bundle/DataAssets/levels"), "0123456789");
        WriteFile(Path("secret"), "outside");
        m_Handler = new AssetCatalogFileSystemHandler("res:");
        GetFileSystem()->Mount(m_Handler);
    }
    void TearDown() override
    {
        // The file system was given the raw pointer, so the handler is taken out of it before the
        // delete. The base TearDown comes last because Unmount still needs the file system.
        GetFileSystem()->Unmount(m_Handler);
        delete m_Handler;
        FilesTest::TearDown();
    }
    AssetCatalogFileSystemHandler* m_Handler = nullptr;
};

TEST_F(AssetCatalogTest, NamesWithAndWithoutSlashMeanTheSameAsset)
{
    for (const char* path : {"res:/levels", "res:levels", "res://levels"})
    {
        FileEntry entry(path);
        EXPECT_EQ(entry.handler, m_Handler) << path;
        EXPECT_TRUE(entry.Exists()) << path;
        EXPECT_EQ(entry.Size(), 10u) << path;
    }
    FileEntry missing("res:/nothing");
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.Size(), 0u);
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open("res:/nothing", kFileOpenRead));
}

TEST_F(AssetCatalogTest, ReadOnlyAccess)
{
    for (FileOpenMode mode : {kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend})
    {
        FileAccessor accessor;
        EXPECT_FALSE(accessor.Open("res:/levels", mode)) << mode;
    }
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open("res:/levels", kFileOpenRead));
    char buffer[4];
    uint64_t count = 0;
    EXPECT_TRUE(accessor.Read(4, buffer, &count));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Reading past the end is a success with a count of 0, so callers must look at the count and
    // not at the result alone.
    EXPECT_TRUE(accessor.ReadAt(20, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(accessor.Seek(0, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 10u);
    // Position 10, just after the last byte, is the highest one allowed; 11 is refused.
    EXPECT_FALSE(accessor.Seek(11, kSeekBegin));
    // An offset from the end counts backwards: 10 - 3 = 7.
    EXPECT_TRUE(accessor.Seek(3, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 7u);
    uint64_t written = 0;
    EXPECT_FALSE(accessor.Write(1, "x", &written));
    EXPECT_TRUE(accessor.Close());
}

TEST_F(AssetCatalogTest, NamesCannotLeaveTheCatalogFolder)
{
    LogCapture log;
    // From bundle/DataAssets, "../../secret" reaches the file written in SetUp, so it would open
    // if the name were simply joined to the folder.
    for (const char* path : {"res:/../secret", "res:/../../secret", "res:/sub/levels", "res:..", "res:/"})
    {
        FileEntry entry(path);
        EXPECT_FALSE(entry.Exists()) << path;
        FileAccessor accessor;
        EXPECT_FALSE(accessor.Open(path, kFileOpenRead)) << path;
    }
    EXPECT_TRUE(log.Contains("is not a plain name"));
}
