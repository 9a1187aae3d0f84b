/*
 * Checks how FileAccessor and File pair opens with closes, retry a failed open and keep their
 * position. A mounted handler that refuses opens and counts calls shows what the accessors ask of
 * a handler, while files on disk cover reading and writing. The counting handlers live on the
 * stack, so each test unmounts its own before returning.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/MemoryFileSystem.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Counts opens and closes; opens never succeed.
class RefusingHandler : public MemoryFileSystem
{
public:
    RefusingHandler() : MemoryFileSystem("refuse:") {}
    bool Open(FileEntry&, FileOpenMode, uint32_t) override
    {
        ++opens;
        return false;
    }
    bool Close(FileEntry& entry) override
    {
        ++closes;
        return MemoryFileSystem::Close(entry);
    }
    int opens = 0;
    int closes = 0;
};
}

class FileAccessorTest : public FilesTest
{
};

TEST_F(FileAccessorTest, CloseOfANeverOpenedAccessorAsksNoHandler)
{
    RefusingHandler handler;
    GetFileSystem()->Mount(&handler);
    {
        // The inner scope runs the accessor's destructor before the count is checked again, so a
        // close made on destruction would be noticed too.
        FileAccessor accessor;
        accessor.entry.SetPath("refuse:/x");
        EXPECT_TRUE(accessor.Close());
        EXPECT_EQ(handler.closes, 0);
    }
    EXPECT_EQ(handler.closes, 0);
    {
        FileAccessor accessor;
        // The count is read after the accessor is gone: the failed open and the destructor
        // together must give exactly one close.
        EXPECT_FALSE(accessor.Open("refuse:/x", kFileOpenRead));
    }
    // A failed open still hands the entry back to its handler.
    EXPECT_EQ(handler.closes, 1);
    GetFileSystem()->Unmount(&handler);
}

TEST_F(FileAccessorTest, RetryOptionMakesFiveAttempts)
{
    RefusingHandler handler;
    GetFileSystem()->Mount(&handler);
    File file;
    EXPECT_FALSE(file.Open("refuse:/x", kFileOpenRead, kFileOpenRetry));
    // The first try is included: one attempt plus four retries.
    EXPECT_EQ(handler.opens, 5);
    EXPECT_FALSE(file.IsOpen());
    handler.opens = 0;
    EXPECT_FALSE(file.Open("refuse:/x", kFileOpenRead, 0));
    EXPECT_EQ(handler.opens, 1);
    GetFileSystem()->Unmount(&handler);
}

TEST_F(FileAccessorTest, FileCountsItsPosition)
{
    WriteFile(Path("f"), "0123456789");
    File file;
    ASSERT_TRUE(file.Open(Path("f"), kFileOpenRead));
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
    // ReadAt moves the position as well. From offset 8 only 2 of the 4 bytes exist, so the
    // position becomes 8 + 2 = 10.
    EXPECT_EQ(file.ReadAt(8, buffer, 4), 2u);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());

    File writer;
    ASSERT_TRUE(writer.Open("out", kFileOpenWrite)); // relative to the current directory
    EXPECT_TRUE(writer.Write("abc", 3));
    writer.Close();
    EXPECT_EQ(ReadFile(Path("out")), "abc");
}
