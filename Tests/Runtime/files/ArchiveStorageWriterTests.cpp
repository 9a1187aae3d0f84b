/*
 * Drives the archive writer through its public calls and checks the blocks, header, log messages
 * and files that result. The order of calls is Open, BeginBlock, AddData in pieces, AddNode for
 * named ranges of that data, then Finish. AddNode is also used with no block begun, so the tests
 * of range checks add nodes without writing data. The random round trip reopens finished files
 * with ArchiveStorageReader and compares bytes, tying the two classes to one format.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/ArchiveStorageWriter.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

using namespace archive_fixtures;

class ArchiveStorageWriterTest : public FilesTest
{
};

// LZ4 is requested, but random bytes do not shrink, so every block must come out with equal sizes
// and flags 0. 300 KiB in chunks of 128 KiB gives 131072 + 131072 + 45056 = 307200 bytes.
TEST_F(ArchiveStorageWriterTest, IncompressibleChunksAreStoredRaw)
{
    const std::string data = RandomBytes(300 * 1024, 11);
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("a.norva").c_str()));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 128 * 1024));
    // Uneven pieces exercise both the in-place and the buffered paths.
    ASSERT_TRUE(writer.AddData(data.data(), 1000));
    // Starts 1000 bytes into the first chunk: 130072 bytes complete it, 131072 fill the second and
    // 45056 remain for Finish to write as a short last block.
    ASSERT_TRUE(writer.AddData(data.data() + 1000, data.size() - 1000));
    ASSERT_TRUE(writer.AddNode("all", 0, 0, data.size()));
    // Starts at 1 so that the 0 expected below proves Finish wrote the value.
    uint32_t checksum = 1;
    ASSERT_TRUE(writer.Finish(&checksum));
    EXPECT_EQ(checksum, 0u);

    const std::vector<ArchiveBlock>& blocks = writer.GetBlocksInfo().blocks;
    ASSERT_EQ(blocks.size(), 3u);
    const uint32_t sizes[] = {131072, 131072, 45056};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(blocks[i].uncompressedSize, sizes[i]);
        EXPECT_EQ(blocks[i].compressedSize, sizes[i]);
        EXPECT_EQ(blocks[i].flags, 0);
    }
    EXPECT_EQ(writer.GetHeader().flags, 0xC0u);
    EXPECT_EQ(ReadFile(Path("a.norva")).size(), writer.GetHeader().totalSize);
}

TEST_F(ArchiveStorageWriterTest, NodeChecksAndCallingOrder)
{
    LogCapture log;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("b.norva").c_str()));
    EXPECT_FALSE(writer.AddData("x", 1));
    EXPECT_TRUE(log.Contains("BeginBlock must be called before adding any data to the archive '" + Path("b.norva") + "'!"));

    EXPECT_TRUE(writer.AddNode("a", 0, 0, 100));
    EXPECT_TRUE(writer.AddNode("touching", 0, 100, 10));
    // The range at 500 is free, so only the repeated name can cause this refusal.
    EXPECT_FALSE(writer.AddNode("a", 0, 500, 1));
    EXPECT_TRUE(log.Contains("Node 'a' already exists in the archive"));
    // An empty node still counts as overlapping when it lies strictly inside another: 0 < 50 and
    // 50 < 100.
    EXPECT_FALSE(writer.AddNode("inside", 0, 50, 0));
    EXPECT_TRUE(log.Contains("Node 'inside' overlaps with existing node 'a' in the archive"));
    // The end wraps around to 1, so comparing it with the accepted nodes would show no overlap;
    // the overflow needs its own check.
    EXPECT_FALSE(writer.AddNode("wraps", 0, UINT64_MAX, 2));
}

TEST_F(ArchiveStorageWriterTest, StreamedLz4BlockIsRefused)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("c.norva").c_str()));
    EXPECT_FALSE(writer.BeginBlock(true, kCompressionLz4, 1, 0));
    // The refused call above must leave the writer usable, since this block begins without
    // reopening the file.
    ASSERT_TRUE(writer.BeginBlock(true, kCompressionNone, 1, 0xFFFFFFFFu));
    ASSERT_TRUE(writer.AddData("hello", 5));
    ASSERT_TRUE(writer.AddNode("a", 0, 0, 2));
    ASSERT_TRUE(writer.AddNode("b", 0, 2, 3));
    ASSERT_TRUE(writer.Finish(nullptr));
    ASSERT_EQ(writer.GetBlocksInfo().blocks.size(), 1u);
    // A raw chunk reports flags 0 in the first test; streaming a raw block changes that to 0x40.
    EXPECT_EQ(writer.GetBlocksInfo().blocks[0].flags, 0x40);
}

TEST_F(ArchiveStorageWriterTest, UnwritablePathIsReported)
{
    LogCapture log;
    ArchiveStorageWriter writer;
    const std::string path = Path("missing/folder/x.norva");
    EXPECT_FALSE(writer.Open(path.c_str()));
    EXPECT_TRUE(log.Contains("Unable to open archive file for writing: '" + path + "'"));
}

// Random node sets and layouts written and read back must give the same bytes.
TEST_F(ArchiveStorageWriterTest, RoundTripOfRandomArchives)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced
    // by its number.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 24; ++round)
    {
        const int layout = round % 3; // 0: stored chunks, 1: LZ4 chunks, 2: streamed raw
        const size_t size = 1 + rng() % 200000;
        const std::string data = (rng() % 2) != 0 ? CompressibleBytes(size, rng()) : RandomBytes(size, rng());
        // Powers of two from 1 KiB to 32 KiB. Pieces of up to 70000 bytes can therefore span
        // several chunks or fill only part of one.
        const uint32_t chunk = 1024u << (rng() % 6);
        const std::string path = Path("round" + std::to_string(round) + ".norva");

        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str()));
        if (layout == 2)
            ASSERT_TRUE(writer.BeginBlock(true, kCompressionNone, 1, 0xFFFFFFFFu));
        else
            ASSERT_TRUE(writer.BeginBlock(false, layout == 0 ? kCompressionNone : kCompressionLz4, 1, chunk));
        size_t fed = 0;
        while (fed < data.size())
        {
            const size_t piece = std::min<size_t>(data.size() - fed, 1 + rng() % 70000);
            ASSERT_TRUE(writer.AddData(data.data() + fed, piece));
            fed += piece;
        }
        // Cut the data into consecutive nodes of random sizes.
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        for (uint64_t at = 0; at < data.size();)
        {
            const uint64_t length = std::min<uint64_t>(data.size() - at, rng() % 50000);
            ranges.emplace_back(at, length);
            ASSERT_TRUE(writer.AddNode(("n/" + std::to_string(ranges.size())).c_str(), 0, at, length));
            // An empty node still moves on by one byte, which then belongs to no node: after an
            // empty node at 500 the next starts at 501.
            at += length == 0 ? 1 : length;
        }
        ASSERT_TRUE(writer.Finish(nullptr));

        ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(reader->OpenArchive(path.c_str(), 0), kArchiveReadOk) << round;
        // Nodes must come back in the order they were added, since they are matched to the ranges
        // by index.
        ASSERT_EQ(reader->GetNodes().size(), ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            const ArchiveNode& node = reader->GetNodes()[i];
            EXPECT_EQ(node.offset, ranges[i].first);
            ASSERT_EQ(node.size, ranges[i].second);
            if (node.size == 0)
                continue;
            std::string got(node.size, '\0');
            uint64_t read = 0;
            ASSERT_TRUE(reader->Read(node.offset, node.size, got.data(), &read));
            ASSERT_EQ(read, node.size);
            ASSERT_EQ(got, data.substr(node.offset, node.size)) << "round " << round << " node " << i;
        }
        reader->CloseFile();
        reader->Release();
    }
}

// Nodes are refused exactly when their range overlaps an accepted one (each
// starts before the other ends), empty nodes included.
TEST_F(ArchiveStorageWriterTest, OverlapsMatchTheRangeRuleForRandomNodes)
{
    std::mt19937 rng(7);
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("overlaps.norva").c_str()));
    std::vector<std::pair<uint64_t, uint64_t>> accepted;
    for (int i = 0; i < 3000; ++i)
    {
        // Only 400 offsets for 3000 nodes, so collisions are frequent and both outcomes get
        // exercised.
        const uint64_t offset = rng() % 400;
        // Many empty nodes, and ranges from tiny to wide.
        const uint64_t size = (rng() % 3) == 0 ? 0 : 1 + rng() % ((rng() % 4) == 0 ? 60 : 4);
        bool overlaps = false;
        // Ends are exclusive. Against a node at 10 of size 5, an empty node at 12 overlaps, while
        // one at 10 or 15 does not; two empty nodes may share an offset.
        for (const auto& node : accepted)
            overlaps = overlaps || (node.first < offset + size && offset < node.first + node.second);
        // Names are unique, leaving the range as the only ground for refusal.
        const bool added = writer.AddNode(("n" + std::to_string(i)).c_str(), 0, offset, size);
        ASSERT_EQ(added, !overlaps) << "node " << i << " at " << offset << " size " << size;
        if (added)
            accepted.emplace_back(offset, size);
    }
}

TEST_F(ArchiveStorageWriterTest, ManyNodesAreCheckedWithoutComparingEachPair)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("many.norva").c_str()));
    const uint32_t count = 100000;
    const auto begin = std::chrono::steady_clock::now();
    // Backwards, then one node overlapping only the node added last.
    for (uint32_t i = count; i-- > 0;)
        ASSERT_TRUE(writer.AddNode(("n" + std::to_string(i)).c_str(), 0, uint64_t(i) * 10, 10));
    // The last node added covers 0 to 9, so offset 5 falls inside it.
    EXPECT_FALSE(writer.AddNode("late", 0, 5, 1));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Comparing every pair takes billions of steps here: minutes, where the
    // logarithmic check takes about a second even on a loaded machine.
    EXPECT_LT(seconds, 30.0);
}
