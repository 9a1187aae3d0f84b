#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <string>
#include <thread>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/ArchiveStorageConverter.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

using namespace archive_fixtures;

namespace
{
struct OutputListener : IArchiveStorageConverterListener
{
    std::string path;
    uint32_t kind = 2;
    bool refuseDirectory = false;
    int directories = 0;

    bool OnHeader(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutput(path.c_str(), kind, 128 * 1024);
    }
    bool OnDirectory(ArchiveStorageConverter&, ArchiveStorageReader&) override
    {
        ++directories;
        return !refuseDirectory;
    }
};

// Every node's bytes, read back through a reader.
std::vector<std::pair<std::string, std::string>> NodesOf(const std::string& path, std::vector<ArchiveBlock>* blocks = nullptr)
{
    std::vector<std::pair<std::string, std::string>> out;
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->OpenArchive(path.c_str(), 0) == kArchiveReadOk)
    {
        if (blocks != nullptr)
            *blocks = reader->GetBlocks();
        for (const ArchiveNode& node : reader->GetNodes())
        {
            std::string bytes(node.size, '\0');
            uint64_t got = 0;
            if (node.size > 0)
                reader->Read(node.offset, node.size, bytes.data(), &got);
            out.emplace_back(node.name.c_str(), bytes.substr(0, got));
        }
        reader->CloseFile();
    }
    reader->Release();
    return out;
}

// Overwrites the big-endian field of the given width at position at.
void SetField(std::string& bytes, size_t at, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * (width - 1 - i)));
}
}

class ArchiveStorageConverterTest : public FilesTest
{
protected:
    // Feeds the archive in pieces; the last Feed result, or -2 when Finish failed.
    int Convert(const std::string& archive, OutputListener& listener, bool threaded, size_t piece = 10000)
    {
        ArchiveStorageConverter converter(&listener, threaded);
        int result = 1;
        for (size_t at = 0; at < archive.size() && result >= 0; at += piece)
            result = converter.Feed(archive.data() + at, std::min(piece, archive.size() - at));
        if (result < 0)
            return result;
        uint32_t checksum = 1;
        return converter.Finish(&checksum) ? result : -2;
    }
};

TEST_F(ArchiveStorageConverterTest, CopiesOrReblocksByTargetKind)
{
    const std::string a = CompressibleBytes(300000, 1);
    const std::string b = CompressibleBytes(50000, 2);
    const std::vector<Node> nodes = {{"a", 0, a.size(), 4}, {"b", a.size(), b.size(), 0}};
    const std::vector<std::pair<std::string, std::string>> expected = {{"a", a}, {"b", b}};
    const std::string lz4 = BuildArchive({{a.substr(0, 131072), 2}, {a.substr(131072) + b, 3}}, nodes);
    const std::string lzmaChunks = BuildArchive({{a + b, 1}}, nodes);
    const std::string web = BuildLegacyStreamArchive(true, expected);

    const struct
    {
        const char* name;
        const std::string& archive;
        uint32_t kind;
        bool threaded;
        bool copied;
        uint16_t firstBlockFlags;
    } table[] = {
        {"lz4 chunks kept", lz4, 2, false, true, 2},
        {"web stream to lz4 chunks", web, 2, false, false, 2},
        {"web stream on a thread", web, 2, true, false, 2},
        {"lzma chunks to one stored stream", lzmaChunks, 0, false, false, 0x40},
    };
    for (const auto& row : table)
    {
        OutputListener listener;
        listener.path = Path(std::string(row.name) + ".out");
        listener.kind = row.kind;
        EXPECT_GE(Convert(row.archive, listener, row.threaded), 0) << row.name;
        const std::string output = ReadFile(listener.path);
        EXPECT_EQ(output == row.archive, row.copied) << row.name;
        std::vector<ArchiveBlock> blocks;
        auto got = NodesOf(listener.path, &blocks);
        if (row.archive == web)
        {
            // The legacy directory names its files after the directory bytes.
            ASSERT_EQ(got.size(), 2u) << row.name;
            EXPECT_EQ(got[0].second, a) << row.name;
            EXPECT_EQ(got[1].second, b) << row.name;
            EXPECT_EQ(blocks[0].uncompressedSize, 131072u) << row.name;
        }
        else
        {
            EXPECT_EQ(got, expected) << row.name;
        }
        ASSERT_FALSE(blocks.empty()) << row.name;
        EXPECT_EQ(blocks[0].flags, row.firstBlockFlags) << row.name;
        EXPECT_EQ(listener.directories, 1) << row.name;
    }
}

TEST_F(ArchiveStorageConverterTest, ShortDownloadIsParsedAtFinish)
{
    const std::string data = CompressibleBytes(5000, 3);
    const std::string archive = BuildArchive({{data, 2}}, {{"x", 0, data.size(), 0}});
    ASSERT_LT(archive.size(), 32768u);
    OutputListener listener;
    listener.path = Path("short.out");
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.Feed(archive.data(), 100), 1);
    EXPECT_EQ(converter.Feed(archive.data() + 100, archive.size() - 100), 1);
    EXPECT_EQ(converter.GetArchiveSize(), 0u);
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(ReadFile(listener.path), archive);
}

// Plain metadata whose header states too few bytes for it: the reader
// wants more after every byte the header promised has come. Fed seven bytes
// at a time it is read again only as the bytes held double and at the end,
// and it ends as it does fed whole.
TEST_F(ArchiveStorageConverterTest, MetadataLongerThanItsStatedSizeEndsAlikeWholeOrInPieces)
{
    const std::string data = CompressibleBytes(6000, 7);
    std::vector<Block> blocks;
    for (size_t at = 0; at < data.size(); at += 20)
        blocks.push_back({data.substr(at, 20), 0});
    std::string archive = BuildArchive(blocks, {{"x", 0, data.size(), 0}});
    SetField(archive, 22, 40, 4); // the stored blocks info's size, in the header
    int results[2] = {};
    for (const size_t piece : {archive.size(), size_t(7)})
    {
        OutputListener listener;
        listener.path = Path("understated-" + std::to_string(piece));
        results[piece == 7] = Convert(archive, listener, false, piece);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(ArchiveStorageConverterTest, RefusedDirectoryOrBadInputFails)
{
    const std::string data = CompressibleBytes(200000, 4);
    OutputListener refusing;
    refusing.path = Path("refused.out");
    refusing.refuseDirectory = true;
    EXPECT_LT(Convert(BuildArchive({{data, 2}}, {{"x", 0, data.size(), 0}}), refusing, false), 0);

    OutputListener listener;
    listener.path = Path("garbage.out");
    EXPECT_LT(Convert(std::string(100000, 'G'), listener, false), 0);
    OutputListener threaded;
    threaded.path = Path("garbage2.out");
    EXPECT_LT(Convert(std::string(100000, 'G'), threaded, true), 0);
}

TEST_F(ArchiveStorageConverterTest, ChunkedArchivesConvertWithoutAThreadWholeOrInPieces)
{
    std::vector<Block> lz4;
    std::vector<Block> lzma;
    std::string all;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const std::string chunk = CompressibleBytes(100000, 20 + i);
        lz4.push_back({chunk, 2});
        lzma.push_back({chunk, 1});
        all += chunk;
    }
    const std::vector<Node> nodes = {{"all", 0, all.size(), 4}};
    const struct
    {
        const char* name;
        std::string archive;
        size_t piece;
    } table[] = {
        {"lz4 whole", BuildArchive(lz4, nodes), 0},
        {"lz4 in pieces", BuildArchive(lz4, nodes), 50000},
        {"lzma whole", BuildArchive(lzma, nodes), 0},
        {"lzma in pieces", BuildArchive(lzma, nodes), 50000},
    };
    for (const auto& row : table)
    {
        OutputListener listener;
        listener.path = Path(std::string(row.name) + ".out");
        // A stored stream: every chunk is decoded and written again.
        listener.kind = 0;
        EXPECT_GE(Convert(row.archive, listener, false, row.piece == 0 ? row.archive.size() : row.piece), 0) << row.name;
        const auto got = NodesOf(listener.path);
        ASSERT_EQ(got.size(), 1u) << row.name;
        EXPECT_TRUE(got[0].second == all) << row.name;
    }
}

TEST_F(ArchiveStorageConverterTest, ThreadSleepsWhileWaitingForData)
{
    const std::string data = CompressibleBytes(200000, 5);
    const std::string archive = BuildArchive({{data, 2}}, {{"x", 0, data.size(), 0}});
    OutputListener listener;
    listener.path = Path("idle.out");
    ArchiveStorageConverter converter(&listener, true);
    EXPECT_EQ(converter.Feed(archive.data(), 58), 0);
    timespec begin = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &begin);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    timespec end = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    const double busy = double(end.tv_sec - begin.tv_sec) + double(end.tv_nsec - begin.tv_nsec) * 1e-9;
    EXPECT_LT(busy, 0.05);
    EXPECT_EQ(converter.GetProgress(), 0.0f);
    for (size_t at = 58; at < archive.size(); at += 30000)
        EXPECT_EQ(converter.Feed(archive.data() + at, std::min<size_t>(30000, archive.size() - at)), 0);
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(ReadFile(listener.path), archive);
    EXPECT_EQ(converter.GetProgress(), 1.0f);
}

// A download may carry bytes past the length its header declares, and a
// byte-for-byte copy keeps only that length: a copy is made only when the
// archive it keeps opens, otherwise the conversion fails.
TEST_F(ArchiveStorageConverterTest, CopyRefusedWhenTheDeclaredLengthDoesNotHoldTheArchive)
{
    // "NorvaFS" with empty version texts: total size at 14, blocks-info sizes at 22 and 26.
    constexpr size_t kTotalSizeAt = 14;
    constexpr size_t kStoredInfoSizeAt = 22;
    const std::string data = CompressibleBytes(3000, 6);
    const std::vector<Node> nodes = {{"first", 0, 1000, 4}, {"second", 1000, 2000, 0}};

    // The last name's NUL lies one byte past the blocks info and the length.
    ArchiveOptions atEnd;
    atEnd.flags = 0xC0;
    std::string directoryPastInfo = BuildArchive({{data, 2}}, nodes, atEnd);
    const uint64_t fullLength = directoryPastInfo.size();
    SetField(directoryPastInfo, kTotalSizeAt, fullLength - 1, 8);
    SetField(directoryPastInfo, kStoredInfoSizeAt, fullLength - 1 - 34 - EncodeLz4(data).size(), 4);

    // A blocks info that decodes larger than an archive of the declared length
    // may hold, followed by bytes that would make a longer archive hold it.
    ArchiveOptions bigInfo;
    bigInfo.flags = 0xC0;
    bigInfo.blocksInfoKind = 2;
    bigInfo.declaredBlocksInfoSize = 100000;
    bigInfo.storedBlocksInfo = EncodeLz4(std::string(100000, '\0'));
    const std::string infoTooLarge = BuildArchive({}, {}, bigInfo) + std::string(4096, 'T');

    // A stored legacy archive whose directory runs past its stated block and length.
    std::string rawDirectoryPastLength = BuildLegacyStreamArchive(false, {{"a", "xyz"}}, 2);
    const uint32_t rawHeaderSize = 53;
    ASSERT_EQ(rawDirectoryPastLength.size(), rawHeaderSize + 17u);
    SetField(rawDirectoryPastLength, 41, 10, 4);
    SetField(rawDirectoryPastLength, 49, rawHeaderSize + 10, 4);

    // A declared length that ends inside the blocks.
    std::string lengthBeforeBlocks = BuildArchive({{data, 2}}, nodes);
    SetField(lengthBeforeBlocks, kTotalSizeAt, lengthBeforeBlocks.size() - 1, 8);

    const struct
    {
        const char* name;
        const std::string& download;
        uint64_t declaredLength;
        uint32_t kind;
    } table[] = {
        {"directory past its blocks info", directoryPastInfo, fullLength - 1, 2},
        {"blocks info too large for the length", infoTooLarge, infoTooLarge.size() - 4096, 2},
        {"legacy directory past the length", rawDirectoryPastLength, rawHeaderSize + 10, 0},
        {"length before the blocks", lengthBeforeBlocks, lengthBeforeBlocks.size() - 1, 2},
    };
    for (const auto& row : table)
    {
        // What a copy would keep does not open.
        const std::string kept = Path(std::string(row.name) + ".kept");
        WriteFile(kept, row.download.substr(0, row.declaredLength));
        ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_NE(reader->OpenArchive(kept.c_str(), 0), kArchiveReadOk) << row.name;
        reader->Release();

        for (const bool threaded : {false, true})
        {
            OutputListener listener;
            listener.path = Path(std::string(row.name) + ".out");
            listener.kind = row.kind;
            EXPECT_LT(Convert(row.download, listener, threaded), 0) << row.name << (threaded ? " threaded" : "");
        }
    }
}

// Downloads whose header states a length they need not have: the blocks info
// is measured against the bytes that arrived, and a header that would make
// the download pile up before its metadata can be read is refused.
TEST_F(ArchiveStorageConverterTest, ADeclaredLengthCannotMakeTheMetadataUnbounded)
{
    // About 70 KB whose blocks info claims 50 million blocks (500 MB once
    // decoded), in an archive said to be 1 TiB long.
    ArchiveOptions bomb;
    bomb.blocksInfoKind = 1;
    bomb.storedBlocksInfo = EncodeLzma(std::string(1 << 20, '\0'));
    bomb.storedBlocksInfo += RandomBytes(70600 - bomb.storedBlocksInfo.size(), 11);
    bomb.declaredBlocksInfoSize = 20 + 10 * 50000000u;
    bomb.declaredTotalSize = uint64_t(1) << 40;
    // The blocks info at the end of a 1 TiB archive.
    ArchiveOptions atEnd;
    atEnd.flags = 0xC0;
    atEnd.declaredTotalSize = uint64_t(1) << 40;
    const std::string data = CompressibleBytes(1000, 6);
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } table[] = {
        {"blocks info", BuildArchive({}, {}, bomb), "cannot belong to an archive of"},
        {"metadata at the end", BuildArchive({{data, 0}}, {}, atEnd), "more than a download may hold"},
    };
    for (const auto& row : table)
    {
        for (const bool threaded : {false, true})
        {
            OutputListener listener;
            listener.path = Path(std::string(row.name) + (threaded ? ".threaded" : ".out"));
            LogCapture log;
            EXPECT_LT(Convert(row.bytes, listener, threaded), 0) << row.name;
            EXPECT_TRUE(log.Contains(row.message)) << row.name << threaded;
            // The refusal names what arrived, not the length the header claims.
            if (std::string(row.name) == "blocks info")
                EXPECT_FALSE(log.Contains("1099511627776")) << threaded;
        }
    }
}
