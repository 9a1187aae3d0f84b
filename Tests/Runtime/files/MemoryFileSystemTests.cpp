/*
 * Tests the in-memory file system behind "mem:" paths and the storage classes beneath it. The
 * fixture-based tests reach it through the same FileEntry and FileAccessor calls as disk files,
 * with Put and Get as shortcuts for whole contents. The others drive the single-block, multi-block
 * and ring-buffer data directly, including a refused allocation and a writer thread that blocks.
 * The last two wrap an in-memory file in an entry, so that code which takes entries can use it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileAdapter.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/MemoryFile.h"
#include "Runtime/files/MemoryFileData.h"
#include "Runtime/files/MemoryFileSystem.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/FailingLabel.h"

// Nests its own setup inside that of the base: the memory file system is acquired from the file
// system once that exists, and released before the base destroys it.
class MemoryFileSystemTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        m_Memory = GetFileSystem()->AcquireMemoryFileSystem();
    }
    void TearDown() override
    {
        GetFileSystem()->ReleaseMemoryFileSystem();
        FilesTest::TearDown();
    }

    // Replaces the whole content: writing "changed" over the longer "original" reads back as just
    // "changed". The chain stops at the first step that fails, so a refused open never leads to a
    // write.
    static bool Put(const char* path, const std::string& content)
    {
        FileAccessor accessor;
        uint64_t written = 0;
        return accessor.Open(path, kFileOpenWrite) && accessor.Write(content.size(), content.data(), &written) && accessor.Close();
    }
    // A file that cannot be opened gives a marker text, which keeps it apart from an empty file.
    static std::string Get(const char* path)
    {
        FileAccessor accessor;
        if (!accessor.Open(path, kFileOpenRead))
            return "<unopenable>";
        std::string content(size_t(accessor.Size()), '\0');
        uint64_t count = 0;
        accessor.ReadAt(0, content.size(), content.data(), &count);
        // Trims to what was really read, so a short read shows up as a shorter string rather than
        // as trailing zeros.
        content.resize(size_t(count));
        return content;
    }
    // Returns full paths with the prefix. A failed enumeration is not reported and looks like
    // whatever items were collected.
    std::vector<std::string> List(const char* path, bool recursive)
    {
        dynamic_array<FileEntryInfo> items;
        GetFileSystem()->Enumerate(path, items, recursive, 0);
        std::vector<std::string> names;
        for (const FileEntryInfo& item : items)
            names.push_back(item.path);
        return names;
    }

    MemoryFileSystem* m_Memory = nullptr;
};

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseAndListingsShowTheFirstName)
{
    ASSERT_TRUE(Put("mem:/Data/ReadMe.TXT", "hello"));
    EXPECT_EQ(Get("mem:/data/readme.txt"), "hello");
    ASSERT_TRUE(Put("mem:/DATA/README.txt", "again"));
    EXPECT_EQ(Get("mem:/Data/ReadMe.TXT"), "again");
    // One item, not two: the second write found the same file under another spelling and did not
    // rename it. The folder "Data" was never created on its own and is not listed.
    EXPECT_EQ(List("mem:/", true), std::vector<std::string>{"mem:/Data/ReadMe.TXT"});
}

TEST_F(MemoryFileSystemTest, ThePrefixMayOccurAnywhere)
{
    ASSERT_TRUE(Put("mem:/A/B", "x"));
    // The slash after the prefix is optional, one at the end is ignored, and text before the
    // prefix is dropped. All three spellings lead to the file stored as "mem:/A/B".
    for (const char* path : {"mem:a/b", "mem:/a/b/", "some/folder/mem:/A/B"})
    {
        FileEntry entry(path);
        EXPECT_EQ(entry.handler, m_Memory) << path;
        EXPECT_TRUE(entry.Exists()) << path;
    }
}

TEST_F(MemoryFileSystemTest, OpenRules)
{
    FileAccessor writer;
    FileAccessor second;
    FileAccessor reader;
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/f", kFileOpenRead));
    EXPECT_TRUE(writer.Open("mem:/f", kFileOpenWrite));
    // An open writer shuts out other writers and readers alike until it closes.
    EXPECT_FALSE(second.Open("mem:/f", kFileOpenReadWrite));
    EXPECT_FALSE(reader.Open("mem:/f", kFileOpenRead));
    FileEntry entry("mem:/f");
    EXPECT_TRUE(entry.IsLocked());
    writer.Close();
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_TRUE(reader.Open("mem:/f", kFileOpenRead));
}

TEST_F(MemoryFileSystemTest, TruncationKeepsTheLeadingBytes)
{
    std::string content(10000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 26);
    ASSERT_TRUE(Put("mem:/big", content));
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open("mem:/big", kFileOpenReadWrite));
        // With blocks of 8192 bytes the content takes two, and the cut at 9000 falls 808 bytes
        // into the second. That block has to survive with its leading part intact.
        EXPECT_TRUE(accessor.SetFileLength(9000));
        char byte;
        uint64_t count = 99;
        EXPECT_TRUE(accessor.ReadAt(9000, 1, &byte, &count));
        EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(Get("mem:/big"), content.substr(0, 9000));
}

TEST_F(MemoryFileSystemTest, TruncatingToZeroFreesEveryBlock)
{
    MultiBlocksMemoryFileData data(kMemFile);
    std::vector<char> bytes(20000, 'x');
    EXPECT_EQ(data.Write(0, bytes.size(), bytes.data()), bytes.size());
    // 20000 bytes need two full blocks of 8192 and part of a third.
    EXPECT_EQ(data.BlockCount(), 3u);
    data.SetSize(0);
    EXPECT_EQ(data.BlockCount(), 0u);
    EXPECT_EQ(data.Size(), 0u);
}

// Writes that start, end or both inside fresh blocks, across block edges and
// past gaps, then a size that grows past them: every byte never written reads
// as zero, the written ones as written.
TEST_F(MemoryFileSystemTest, BytesNeverWrittenReadAsZerosAroundPartialWrites)
{
    MultiBlocksMemoryFileData data(kMemFile);
    // A plain string that receives the same writes and serves as the expected content.
    std::string model;
    const struct
    {
        uint64_t position;
        size_t length;
        char fill;
    } writes[] = {{100, 3, 'a'}, {8000, 5000, 'b'}, {20000, 1, 'c'}, {16384, 8192, 'd'}, {40000, 10, 'e'}, {0, 50, 'f'}};
    for (const auto& write : writes)
    {
        const std::string bytes(write.length, write.fill);
        ASSERT_EQ(data.Write(write.position, bytes.size(), bytes.data()), bytes.size());
        // Growing with zeros first models the gap between the old end and the new write.
        if (model.size() < write.position + write.length)
            model.resize(size_t(write.position + write.length), '\0');
        model.replace(size_t(write.position), write.length, bytes);
    }
    // The last write ends at 40010. Growing beyond it needs no blocks, so the count below stays at
    // 4.
    data.SetSize(50000);
    model.resize(50000, '\0');
    // Filled with a byte that the model never holds, so a position that Read skips cannot pass for
    // a zero.
    std::string read(model.size(), '?');
    ASSERT_EQ(data.Read(0, read.size(), read.data()), read.size());
    EXPECT_TRUE(read == model);
    EXPECT_EQ(data.BlockCount(), 4u); // block 3 was never written
}

TEST_F(MemoryFileSystemTest, CopiesAreIndependentOnceWritten)
{
    // Writes to the source in one pass and to the copy in the other, since sharing bytes between
    // them could go wrong in either direction. The second pass also copies over a destination that
    // already exists.
    for (const char* written : {"mem:/src", "mem:/dst"})
    {
        ASSERT_TRUE(Put("mem:/src", "original"));
        FileEntry source("mem:/src");
        FileEntry destination("mem:/dst");
        ASSERT_TRUE(m_Memory->Copy(source, destination));
        ASSERT_TRUE(Put(written, "changed"));
        const char* other = std::strcmp(written, "mem:/src") == 0 ? "mem:/dst" : "mem:/src";
        EXPECT_EQ(Get(written), "changed");
        EXPECT_EQ(Get(other), "original") << written;
    }
}

TEST_F(MemoryFileSystemTest, NonRecursiveDeleteOfADirectory)
{
    FileEntry dir("mem:/dir");
    FileEntry sibling("mem:/dirx");
    ASSERT_TRUE(dir.CreateDirectory());
    ASSERT_TRUE(sibling.CreateFile());
    // A sibling whose name begins with the directory's name is no child.
    EXPECT_TRUE(dir.Delete(false));
    EXPECT_TRUE(sibling.Exists());

    ASSERT_TRUE(dir.CreateDirectory());
    ASSERT_TRUE(Put("mem:/dir/child", "c"));
    // The refusal must leave the child in place, as the next line checks.
    EXPECT_FALSE(dir.Delete(false));
    EXPECT_TRUE(FileEntry("mem:/dir/child").Exists());
    EXPECT_TRUE(dir.Delete(true));
    EXPECT_FALSE(FileEntry("mem:/dir/child").Exists());
    EXPECT_TRUE(sibling.Exists());
    FileEntry root("mem:/");
    // The root cannot be deleted, not even recursively.
    EXPECT_FALSE(root.Delete(true));
}

TEST_F(MemoryFileSystemTest, MovingADirectoryMovesItsTreeWithFlags)
{
    FileEntry dir("mem:/from");
    ASSERT_TRUE(dir.CreateDirectory());
    ASSERT_TRUE(Put("mem:/from/a", "A"));
    // The folder "sub" is only implied by this path and never created, yet the file below it has
    // to move along.
    ASSERT_TRUE(Put("mem:/from/sub/b", "B"));
    FileEntry a("mem:/from/a");
    ASSERT_TRUE(a.SetFlags(kFileFlag4, kFileFlag4));
    FileEntry to("mem:/to");
    ASSERT_TRUE(m_Memory->Move(dir, to));
    EXPECT_FALSE(dir.Exists());
    EXPECT_EQ(Get("mem:/to/a"), "A");
    EXPECT_EQ(Get("mem:/to/sub/b"), "B");
    FileEntry movedA("mem:/to/a");
    // The flag was set under the old name, so finding it here shows that the move carries flags as
    // well as content.
    EXPECT_TRUE(m_Memory->HasFileFlag4(movedA));
    EXPECT_TRUE(FileEntry("mem:/to").IsDirectory());
}

TEST_F(MemoryFileSystemTest, ReadingAtTheSizeGivesNothing)
{
    ASSERT_TRUE(Put("mem:/f", "abc"));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open("mem:/f", kFileOpenRead));
    char buffer[4];
    uint64_t count = 99;
    EXPECT_TRUE(accessor.ReadAt(3, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    // Writing through a read-only file is refused.
    uint64_t written = 0;
    EXPECT_FALSE(accessor.Write(1, "x", &written));
}

TEST_F(MemoryFileSystemTest, SeeksThatLeaveTheFileOrOverflowAreRefused)
{
    ASSERT_TRUE(Put("mem:/f", "abcdef"));
    struct Case
    {
        int64_t offset;
        FileSeekOrigin origin;
        bool accepted;
        uint64_t position;
    };
    // All rows start at position 3 of a 6-byte file. Targets from 0 to 6 are accepted, the end
    // included: -3 gives 0, while -4 would give -1. INT64_MAX added to 3 would overflow, so the
    // sum cannot simply be computed and then checked. A refused seek leaves the position at 3.
    const Case cases[] = {
        {INT64_MAX, kSeekCurrent, false, 3}, {INT64_MIN, kSeekEnd, false, 3}, {INT64_MIN, kSeekCurrent, false, 3},
        {-3, kSeekCurrent, true, 0},         {-4, kSeekCurrent, false, 3},    {2, kSeekEnd, true, 4},
        {6, kSeekBegin, true, 6},            {7, kSeekBegin, false, 3},
    };
    for (const Case& c : cases)
    {
        // A new accessor for each row, so that no seek depends on an earlier one.
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open("mem:/f", kFileOpenRead));
        ASSERT_TRUE(accessor.Seek(3, kSeekBegin));
        EXPECT_EQ(accessor.Seek(c.offset, c.origin), c.accepted) << c.offset << " from " << c.origin;
        EXPECT_EQ(accessor.Position(), c.position) << c.offset << " from " << c.origin;
    }
}

TEST(SingleBlockMemoryFileData, BorrowedBytesAreWrittenInPlaceUpToTheirCapacity)
{
    char bytes[8] = "abcdefg";
    SingleBlockMemoryFileData data(kMemFile, bytes, 8, false);
    // Only two of the four bytes fit between position 6 and the capacity of 8. The borrowed array
    // cannot grow, so the write is cut short and says so in its count.
    EXPECT_EQ(data.Write(6, 4, "WXYZ"), 2u);
    // Compares all eight bytes with memcmp, because the X has replaced the terminator and the
    // array is no longer a C string.
    EXPECT_EQ(std::memcmp(bytes, "abcdefWX", 8), 0);
    EXPECT_EQ(data.Write(8, 1, "Q"), 0u);
    EXPECT_EQ(data.Size(), 8u);
}

// A copy whose block table cannot have its room is no copy: never one that
// keeps the size and reads zeros where the bytes were.
TEST(MultiBlocksMemoryFileData, ACloneWithoutRoomForItsBlockTableIsRefused)
{
    // Blocks of 16 bytes turn 1600 bytes into 100 blocks. The table then needs 100 pointers, above
    // the limit of 64 set below, while the blocks themselves stay far under it.
    MultiBlocksMemoryFileData data(kMemFile, 16);
    std::string bytes;
    for (int i = 0; i < 100 * 16; ++i)
        bytes += char('a' + i % 26);
    ASSERT_EQ(data.Write(0, bytes.size(), bytes.data()), bytes.size());
    MemoryFileData* clone = nullptr;
    {
        // Tables past 64 blocks are refused; the blocks and the copy pass.
        FailingLabel refuse(kMemFile, 0, 64 * sizeof(uint8_t*));
        clone = data.Clone();
        // Proves that an allocation was refused. Otherwise a null clone could have some other
        // cause.
        EXPECT_GT(refuse.Refused(), 0u);
    }
    // Runs only if a clone came back after all. It then shows whether the bytes are wrong too,
    // before the final check fails.
    if (clone != nullptr)
    {
        std::string copied(bytes.size(), '\0');
        EXPECT_EQ(clone->Read(0, copied.size(), copied.data()), copied.size());
        EXPECT_TRUE(bytes == copied) << "a clone holds the bytes it claims";
        MemoryFileData::Release(clone, kMemFile);
    }
    EXPECT_EQ(nullptr, clone);
}

TEST(SingleBlockMemoryFileData, OwnedBufferGrows)
{
    // No bytes are passed in, so the object owns its buffer, and unlike the borrowed one it may
    // grow from 4 to 10.
    SingleBlockMemoryFileData data(kMemFile, nullptr, 4, false);
    EXPECT_EQ(data.Write(0, 10, "0123456789"), 10u);
    char out[10];
    EXPECT_EQ(data.Read(0, 10, out), 10u);
    EXPECT_EQ(std::memcmp(out, "0123456789", 10), 0);
    MemoryFileData* clone = data.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Size(), 10u);
    // The clone belongs to the caller and is released under the label it was created with.
    MemoryFileData::Release(clone, kMemFile);
}

TEST(RingBufferMemoryFileData, WriterBlocksUntilABlockIsDiscarded)
{
    RingBufferMemoryFileData ring(kMemFile);
    // Limits the ring to its four blocks, which is what makes a writer wait.
    ring.SetUnbounded(false);
    const uint64_t block = RingBufferMemoryFileData::kBlockSize;
    std::vector<uint8_t> bytes(block * 5);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    std::atomic<uint64_t> stored{0};
    // Write returns only once all five blocks are stored, so the counter stays 0 while the thread
    // waits.
    std::thread writer([&]() { stored = ring.Write(0, bytes.size(), bytes.data()); });
    // Four blocks fill up; the fifth waits for a free one.
    std::vector<uint8_t> first(block);
    EXPECT_EQ(ring.Read(0, block, first.data()), block);
    EXPECT_EQ(std::memcmp(first.data(), bytes.data(), block), 0);
    // Holds whatever the timing: reading does not free a block, so the fifth cannot be stored
    // before the discard below.
    EXPECT_EQ(stored.load(), 0u);
    ring.DiscardBefore(block);
    writer.join();
    EXPECT_EQ(stored.load(), bytes.size());
    // Discarded bytes are gone; the rest reads back.
    EXPECT_EQ(ring.Read(0, 1, first.data()), 0u);
    std::vector<uint8_t> last(block);
    // The fourth block was stored before the discard and must not be disturbed by the fifth, which
    // takes the space of the first.
    EXPECT_EQ(ring.Read(block * 3, block, last.data()), block);
    EXPECT_EQ(std::memcmp(last.data(), bytes.data() + block * 3, block), 0);
}

TEST(RingBufferMemoryFileData, DisablingWaitsReleasesABlockedWriter)
{
    RingBufferMemoryFileData ring(kMemFile);
    ring.SetUnbounded(false);
    std::vector<uint8_t> bytes(RingBufferMemoryFileData::kBlockSize * 5, 1);
    std::atomic<uint64_t> stored{0};
    std::thread writer([&]() { stored = ring.Write(0, bytes.size(), bytes.data()); });
    // Readers block until data is published; the fourth full block proves the writer is stuck.
    uint8_t byte;
    EXPECT_EQ(ring.Read(RingBufferMemoryFileData::kBlockSize * 4 - 1, 1, &byte), 1u);
    ring.SetWaitEnabled(false);
    writer.join();
    // The released writer reports a short count, four blocks of five, instead of claiming the
    // rest.
    EXPECT_EQ(stored.load(), RingBufferMemoryFileData::kBlockSize * 4);
}

TEST(RingBufferMemoryFileData, FinishWritingPublishesThePartialBlock)
{
    RingBufferMemoryFileData ring(kMemFile);
    std::string received;
    // The result is the same whichever thread runs first: five bytes do not fill a block, so the
    // reader gets them only once writing is finished.
    std::thread reader([&]() {
        char buffer[16] = {};
        // Asks for more than will ever arrive: gets what there is once writing ends.
        const uint64_t count = ring.Read(0, sizeof(buffer), buffer);
        received.assign(buffer, size_t(count));
    });
    EXPECT_EQ(ring.Write(0, 5, "tail!"), 5u);
    ring.FinishWriting();
    // The join comes before received is read, so the string needs no lock.
    reader.join();
    EXPECT_EQ(received, "tail!");
    // After the end of writing, further bytes are refused and the size stays at 5.
    EXPECT_EQ(ring.Write(0, 1, "x"), 0u);
    EXPECT_EQ(ring.Size(), 5u);
}

TEST(FileAdapter, AnEntryOverAFileTheCallerKeeps)
{
    MemoryFile file(kMemFile, nullptr, kFileOpenReadWrite);
    {
        FileAccessor accessor;
        // The last argument, false, leaves the file with the caller: when the accessor goes, the
        // file must still be open for the checks below.
        ASSERT_TRUE(accessor.Open(CreateFileAdapterEntry(kMemFile, &file, false), kFileOpenReadWrite));
        uint64_t written = 0;
        EXPECT_TRUE(accessor.WriteAt(3, 3, "abc", &written));
        EXPECT_EQ(written, 3u);
    }
    EXPECT_TRUE(file.IsOpen());
    // Writing three bytes at position 3 of an empty file makes it 6 long, gap included.
    EXPECT_EQ(file.Size(), 6u);
    FileAccessor again;
    // An entry made afresh over the same file sees the bytes written through the first.
    ASSERT_TRUE(again.Open(CreateFileAdapterEntry(kMemFile, &file, false), kFileOpenRead));
    char out[3];
    uint64_t count = 0;
    EXPECT_TRUE(again.ReadAt(3, 3, out, &count));
    EXPECT_EQ(std::string(out, 3), "abc");
}

TEST(FileAdapter, MemoryFileEntryReadsTheGivenBytes)
{
    char bytes[] = "payload";
    FileAccessor accessor;
    // The length is 7, so the array's terminator is not part of the file.
    ASSERT_TRUE(accessor.Open(MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, bytes, 7, false), kFileOpenRead));
    EXPECT_EQ(accessor.Size(), 7u);
    // Eight zeroed bytes for seven that are read: the last one stays zero and ends the string for
    // the comparison.
    char out[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(accessor.Read(7, out, &count));
    EXPECT_STREQ(out, "payload");
}
