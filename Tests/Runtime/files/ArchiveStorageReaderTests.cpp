#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

using namespace archive_fixtures;

class ArchiveStorageReaderTest : public FilesTest
{
protected:
    void TearDown() override
    {
        if (m_Reader != nullptr)
        {
            m_Reader->CloseFile();
            m_Reader->Release();
        }
        FilesTest::TearDown();
    }

    ArchiveReadResult Open(const std::string& bytes)
    {
        const std::string path = Path("archive" + std::to_string(m_Count++));
        WriteFile(path, bytes);
        if (m_Reader != nullptr)
        {
            m_Reader->CloseFile();
            m_Reader->Release();
        }
        m_Reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        return m_Reader->OpenArchive(path.c_str(), 0);
    }

    std::string Read(uint64_t position, uint64_t size, bool* ok = nullptr)
    {
        std::string out(size, '\0');
        uint64_t got = 0;
        const bool result = m_Reader->Read(position, size, out.data(), &got);
        if (ok != nullptr)
            *ok = result;
        out.resize(got);
        return out;
    }

    ArchiveStorageReader* m_Reader = nullptr;
    int m_Count = 0;
};

TEST_F(ArchiveStorageReaderTest, ReadAcrossChunksOfEveryKind)
{
    const std::string a = CompressibleBytes(40000, 1);
    const std::string b = CompressibleBytes(30000, 2);
    const std::string c = RandomBytes(20000, 3);
    const std::string d = CompressibleBytes(25000, 4);
    Block raw{c, 2};
    raw.stored = c; // kind 2 with equal sizes: stored as it is
    const std::string all = a + b + c + d;
    const std::vector<Block> blocks = {{a, 2}, {b, 1}, raw, {d, 3}};
    for (uint32_t infoKind : {0u, 2u})
    {
        ArchiveOptions options;
        options.blocksInfoKind = infoKind;
        options.flags = infoKind == 0 ? 0xC0 : 0x40;
        ASSERT_EQ(Open(BuildArchive(blocks, {{"x", 0, all.size(), 0}}, options)), kArchiveReadOk);
        ASSERT_EQ(m_Reader->GetNodes().size(), 1u);
        EXPECT_EQ(Read(39000, 2000), all.substr(39000, 2000));
        EXPECT_EQ(Read(0, all.size()), all);
        EXPECT_EQ(Read(all.size() - 5, 100), all.substr(all.size() - 5));
        bool ok = true;
        EXPECT_EQ(Read(all.size(), 0, &ok), "");
        EXPECT_FALSE(ok);
    }
}

TEST_F(ArchiveStorageReaderTest, ArchiveWithoutBlocksFailsEveryRead)
{
    ASSERT_EQ(Open(BuildArchive({}, {})), kArchiveReadOk);
    bool ok = true;
    Read(0, 1, &ok);
    EXPECT_FALSE(ok);
}

// Openers that share a failed opening all hear of the failure; once the
// last of them has closed, the next opening tries the file again.
TEST_F(ArchiveStorageReaderTest, AFailedOpeningAnswersEveryOpenerUntilClosed)
{
    const std::string data = CompressibleBytes(1000, 5);
    const std::string archive = BuildArchive({{data, 0}}, {{"x", 0, data.size(), 0}});
    ASSERT_EQ(Open(archive), kArchiveReadOk);
    m_Reader->CloseFile();
    const std::string path = Path("archive0");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    {
        LogCapture log;
        EXPECT_FALSE(m_Reader->OpenFile());
        EXPECT_FALSE(m_Reader->OpenFile());
        EXPECT_TRUE(log.Contains("Unable to open archive file"));
        bool ok = true;
        EXPECT_EQ(Read(0, 10, &ok), "");
        EXPECT_FALSE(ok);
    }
    m_Reader->CloseFile();
    m_Reader->CloseFile();
    WriteFile(path, archive);
    ASSERT_TRUE(m_Reader->OpenFile());
    EXPECT_EQ(Read(0, 10), data.substr(0, 10));
}

TEST_F(ArchiveStorageReaderTest, TwoThreadsOnOneChunkDecodeItOnce)
{
    const std::string data = CompressibleBytes(1 << 20, 5);
    ASSERT_EQ(Open(BuildArchive({{data, 2}}, {{"x", 0, data.size(), 0}})), kArchiveReadOk);
    std::atomic<int> ready{0};
    std::string results[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
    {
        threads[t] = std::thread([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            results[t].resize(1000);
            uint64_t got = 0;
            m_Reader->Read(uint64_t(t) * 5000, 1000, results[t].data(), &got);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(m_Reader->GetChunkDecodeCount(), 1u);
    EXPECT_EQ(results[0], data.substr(0, 1000));
    EXPECT_EQ(results[1], data.substr(5000, 1000));
}

TEST_F(ArchiveStorageReaderTest, StreamedLzmaBlockReadsForwardAndRestartsBackward)
{
    const std::string data = CompressibleBytes(300000, 6);
    ASSERT_EQ(Open(BuildArchive({{data, 1, true}}, {{"x", 0, data.size(), 0}})), kArchiveReadOk);
    EXPECT_TRUE(m_Reader->HasStreamedCompressedBlocks());
    EXPECT_EQ(Read(200000, 5000), data.substr(200000, 5000));
    EXPECT_EQ(Read(205000, 70000), data.substr(205000, 70000));
    // Behind the current window: decoded again from the start of the stream.
    EXPECT_EQ(Read(100, 100000), data.substr(100, 100000));
    EXPECT_EQ(Read(299990, 10), data.substr(299990));
}

TEST_F(ArchiveStorageReaderTest, LegacyArchivesServeTheirDirectoryAndFiles)
{
    const std::vector<std::pair<std::string, std::string>> files = {{"level0", CompressibleBytes(90000, 7)}, {"a.png", "png-bytes"}};
    for (bool lzma : {false, true})
    {
        ASSERT_EQ(Open(BuildLegacyStreamArchive(lzma, files)), kArchiveReadOk) << lzma;
        if (lzma)
        {
            EXPECT_FALSE(m_Reader->IsDirectoryLoaded());
            // A short first read cannot complete the directory; the next one does.
            EXPECT_EQ(Read(0, 6).size(), 6u);
            EXPECT_FALSE(m_Reader->IsDirectoryLoaded());
            Read(6, 100);
        }
        ASSERT_TRUE(m_Reader->IsDirectoryLoaded());
        ASSERT_EQ(m_Reader->GetNodes().size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const ArchiveNode& node = m_Reader->GetNodes()[i];
            EXPECT_EQ(node.name, files[i].first.c_str());
            EXPECT_EQ(Read(node.offset, node.size), files[i].second);
        }
    }
}

TEST_F(ArchiveStorageReaderTest, LegacyArchiveVersionFiveOnly)
{
    const std::vector<std::string> blocks = {"first block|", "second"};
    ASSERT_EQ(Open(BuildLegacyArchive(blocks, {{"a", 0, 12, 4}, {"b", 12, 6, 0}})), kArchiveReadOk);
    ASSERT_EQ(m_Reader->GetNodes().size(), 2u);
    EXPECT_EQ(Read(6, 12), "block|second");
    LogCapture log;
    EXPECT_EQ(Open(BuildLegacyArchive(blocks, {}, 4)), kArchiveReadInvalid);
}

TEST_F(ArchiveStorageReaderTest, BadArchivesFailWithAMessage)
{
    const std::string data = CompressibleBytes(5000, 8);
    Block corrupt{data, 2};
    corrupt.stored = EncodeLz4(data);
    corrupt.stored.resize(corrupt.stored.size() - 10);
    Block bomb{std::string(), 1};
    bomb.stored = EncodeLzma(std::string(1 << 20, '\0'));
    bomb.declaredSize = 0xFFFFFF00u;
    Block lz4Bomb{std::string(), 2};
    lz4Bomb.stored = EncodeLz4(std::string(1000, '\0'));
    lz4Bomb.declaredSize = 0x7FFFFF00u;
    Block unknownKind{data, 5};
    unknownKind.stored = data.substr(0, 100);

    const struct
    {
        const char* name;
        Block block;
        const char* message;
    } table[] = {
        {"corrupt lz4", corrupt, "Failed to decompress archive block 0"},
        {"lzma bomb", bomb, "beyond what can be decoded"},
        {"lz4 bomb", lz4Bomb, "beyond what can be decoded"},
        {"unknown kind", unknownKind, "Decompressing this format (5) is not supported on this platform."},
    };
    for (const auto& row : table)
    {
        LogCapture log;
        ASSERT_EQ(Open(BuildArchive({row.block}, {})), kArchiveReadOk) << row.name;
        bool ok = true;
        EXPECT_EQ(Read(0, 100, &ok), "") << row.name;
        EXPECT_FALSE(ok) << row.name;
        EXPECT_TRUE(log.Contains(row.message)) << row.name;
    }
}

namespace
{
size_t ResidentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (statm != nullptr)
    {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}
}

TEST_F(ArchiveStorageReaderTest, LargeLzmaChunkIsDecodedOnlyAsFarAsItIsRead)
{
    // A chunk that claims 512 MiB (within the block limit and a thousand
    // times its stored size) and a dictionary as large: bytes that would make
    // every reader decode it whole. Reads stay within its first 8 MiB.
    Block bomb{std::string(), 1};
    bomb.stored = EncodeLzma(std::string(8 << 20, '\0'));
    const uint32_t dictionary = 512u << 20;
    std::memcpy(&bomb.stored[1], &dictionary, 4);
    bomb.declaredSize = 512u << 20;
    bomb.stored += RandomBytes(bomb.declaredSize / 1000 - bomb.stored.size(), 12);
    ASSERT_EQ(Open(BuildArchive({bomb}, {})), kArchiveReadOk);
    const size_t before = ResidentBytes();
    std::vector<std::thread> readers;
    std::atomic<int> zeros{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&, i] {
            char byte = 1;
            uint64_t got = 0;
            if (m_Reader->Read(uint64_t(i) * 100000, 1, &byte, &got) && got == 1 && byte == 0)
                ++zeros;
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(zeros.load(), 4);
    // One reading: memory may shrink between two.
    const size_t after = ResidentBytes();
    EXPECT_LT(after - std::min(before, after), size_t(64) << 20);
}

// A large chunk led by padding with its files at the end: a serialized file
// reads its header, then objects before and after one another. Every such
// backward read used to decode the chunk again from its first byte.
TEST_F(ArchiveStorageReaderTest, ReadsBackInALargeLzmaChunkDecodeItFromItsStartOnce)
{
    const std::string files = CompressibleBytes(256 << 10, 21) + RandomBytes(64 << 10, 22);
    const std::string data = std::string(24 << 20, '\0') + files;
    ASSERT_EQ(Open(BuildArchive({{data, 1}}, {{"x", 0, data.size(), 0}})), kArchiveReadOk);
    const uint64_t base = data.size() - files.size();
    const uint64_t positions[] = {base, base + 200000, base + 40, base + 310000, base + 1000, 17, base + 70000, base + 5, data.size() - 3};
    for (int pass = 0; pass < 3; ++pass)
        for (const uint64_t position : positions)
        {
            SCOPED_TRACE(position);
            const uint64_t size = std::min<uint64_t>(3000, data.size() - position);
            ASSERT_EQ(Read(position, size), data.substr(position, size));
        }
    EXPECT_EQ(m_Reader->GetWindowedChunkStartCount(), 1u);
}

namespace
{
// The window store's budget as it was, once a test that sets it ends.
struct WindowStoreBudgetScope
{
    uint64_t saved = GetArchiveWindowStoreBudget();
    ~WindowStoreBudgetScope() { SetArchiveWindowStoreBudget(saved); }
};

// 8 MiB: one random 64 KiB block, a window's worth, 128 times over.
std::string RepeatedRandomBlock(uint32_t seed)
{
    const std::string block = RandomBytes(64 << 10, seed);
    std::string data;
    for (int i = 0; i < 128; ++i)
        data += block;
    return data;
}
} // namespace

// A chunk of one random 64 KiB block repeated: LZMA packs it to almost
// nothing, yet no window of it packs with LZ4, so the windows the decoder
// passes on its way to the far end fill any store. Reads going back and
// forth between its two ends still start the decoder once: the windows they
// read stay, the ones only passed do not push them out.
TEST_F(ArchiveStorageReaderTest, ReadsBackAndForthInAChunkOfRepeatedRandomBytesDecodeItOnce)
{
    const WindowStoreBudgetScope scope;
    SetArchiveWindowStoreBudget(1 << 20);
    const std::string data = RepeatedRandomBlock(41);
    ASSERT_EQ(Open(BuildArchive({{data, 1}}, {{"x", 0, data.size(), 0}})), kArchiveReadOk);
    for (int i = 0; i < 10; ++i)
    {
        const uint64_t position = i % 2 == 0 ? 100 + uint64_t(i) : data.size() - 5000 - uint64_t(i);
        SCOPED_TRACE(position);
        ASSERT_EQ(Read(position, 2000), data.substr(position, 2000));
    }
    EXPECT_EQ(m_Reader->GetWindowedChunkStartCount(), 1u);
}

// The same chunk read whole backward, a window at a time, with a store of 16
// windows: every read lands behind the decoder. Each start from the chunk's
// first byte leaves the windows just before the one read stored, so the
// decoder starts once per store's worth of windows (once per read before).
TEST_F(ArchiveStorageReaderTest, ReadingAChunkBackwardStartsTheDecoderOncePerStoresWorthOfWindows)
{
    const WindowStoreBudgetScope scope;
    SetArchiveWindowStoreBudget(1 << 20);
    const std::string data = RepeatedRandomBlock(42);
    ASSERT_EQ(Open(BuildArchive({{data, 1}}, {{"x", 0, data.size(), 0}})), kArchiveReadOk);
    for (uint64_t end = data.size(); end > 0; end -= 64 << 10)
    {
        SCOPED_TRACE(end);
        ASSERT_EQ(Read(end - (64 << 10), 64 << 10), data.substr(end - (64 << 10), 64 << 10));
    }
    // 128 windows, at least 7 passed ones stored before each one read.
    EXPECT_LE(m_Reader->GetWindowedChunkStartCount(), 20u);
    EXPECT_LE(GetArchiveWindowStoreBytes(), uint64_t(1) << 20);
}

// Windows that do not fit the store are dropped and decoded again when read:
// slower, never wrong.
TEST_F(ArchiveStorageReaderTest, WindowsBeyondTheStoreBudgetAreDecodedAgain)
{
    const WindowStoreBudgetScope scope;
    SetArchiveWindowStoreBudget(300 << 10);
    const std::string data = RandomBytes(5 << 20, 31);
    ASSERT_EQ(Open(BuildArchive({{data, 1}}, {{"x", 0, data.size(), 0}})), kArchiveReadOk);
    const uint64_t positions[] = {data.size() - 100000, 10, 3 << 20, data.size() - 99000, 65530, 20};
    for (const uint64_t position : positions)
    {
        SCOPED_TRACE(position);
        ASSERT_EQ(Read(position, 20000), data.substr(position, 20000));
    }
    EXPECT_GT(m_Reader->GetWindowedChunkStartCount(), 1u);
    EXPECT_LE(m_Reader->GetWindowedChunkStartCount(), 6u);
}

// Two readers of chunks that do not pack share the one budget: what their
// stores hold together stays within it, and both read right.
TEST_F(ArchiveStorageReaderTest, TwoReadersStoreWindowsWithinOneBudget)
{
    struct BudgetScope
    {
        uint64_t saved = GetArchiveWindowStoreBudget();
        ~BudgetScope() { SetArchiveWindowStoreBudget(saved); }
    } scope;
    constexpr uint64_t kBudget = 300 << 10;
    SetArchiveWindowStoreBudget(kBudget);
    const std::string data = RandomBytes(5 << 20, 32);
    const std::string archive = BuildArchive({{data, 1}}, {{"x", 0, data.size(), 0}});
    const std::string otherPath = Path("other");
    WriteFile(otherPath, archive);
    ArchiveStorageReader* other = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(other->OpenArchive(otherPath.c_str(), 0), kArchiveReadOk);
    ASSERT_EQ(Open(archive), kArchiveReadOk);
    const uint64_t positions[] = {data.size() - 100000, 10, 3 << 20, 65530};
    for (const uint64_t position : positions)
    {
        SCOPED_TRACE(position);
        ASSERT_EQ(Read(position, 20000), data.substr(position, 20000));
        std::string out(20000, '\0');
        uint64_t got = 0;
        ASSERT_TRUE(other->Read(position, out.size(), &out[0], &got));
        EXPECT_EQ(out, data.substr(position, 20000));
        EXPECT_LE(GetArchiveWindowStoreBytes(), kBudget);
    }
    EXPECT_GT(GetArchiveWindowStoreBytes(), kBudget / 2);
    other->CloseFile();
    other->Release();
}

// A few kilobytes that claim 512 MiB, as a chunk and as a stream: reading
// such a block backwards would decode it again from its start each time, so
// it is refused however it is read.
TEST_F(ArchiveStorageReaderTest, LzmaBlocksClaimingFarMoreThanTheirBytesAreRefused)
{
    const std::string zeros(8 << 20, '\0');
    const std::string stream = EncodeLzma(zeros);
    for (const bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed);
        Block bomb{std::string(), 1, streamed};
        bomb.stored = stream;
        bomb.declaredSize = 512u << 20;
        ASSERT_EQ(Open(BuildArchive({bomb}, {{"x", 0, bomb.declaredSize, 0}})), kArchiveReadOk);
        LogCapture log;
        for (int step = 0; step < 8; ++step)
        {
            bool ok = true;
            EXPECT_EQ(Read(bomb.declaredSize - 1 - uint64_t(step) * 4096, 1, &ok), "");
            EXPECT_FALSE(ok);
        }
        EXPECT_EQ(log.Count("beyond what can be decoded"), 1u);

        // A small block decodes cheaply whatever its ratio.
        const std::string small(1 << 20, '\0');
        Block fair{small, 1, streamed};
        ASSERT_EQ(Open(BuildArchive({fair}, {{"x", 0, small.size(), 0}})), kArchiveReadOk);
        EXPECT_EQ(Read(small.size() - 10, 10), std::string(10, '\0'));
        EXPECT_EQ(Read(5, 10), std::string(10, '\0'));
    }
}

TEST_F(ArchiveStorageReaderTest, InvalidMetadataIsRefused)
{
    const std::string data = CompressibleBytes(1000, 9);
    ArchiveOptions noTotal;
    noTotal.flags = 0xC0;
    noTotal.writeTotalSize = false;
    const struct
    {
        const char* name;
        std::string bytes;
        ArchiveReadResult result;
    } table[] = {
        {"blocks info at the end without a total size", BuildArchive({{data, 0}}, {}, noTotal), kArchiveReadNeedMore},
        {"node beyond the data", BuildArchive({{data, 0}}, {{"x", 500, 501, 0}}), kArchiveReadInvalid},
        {"node range wrapping around", BuildArchive({{data, 0}}, {{"x", 1, UINT64_MAX, 0}}), kArchiveReadInvalid},
        {"cut short", BuildArchive({{data, 0}}, {{"x", 0, 10, 0}}).substr(0, 50), kArchiveReadNeedMore},
        {"not an archive", std::string("hello world, this is text"), kArchiveReadInvalid},
        {"empty block", BuildArchive({{data, 0}, {std::string(), 0}}, {}), kArchiveReadInvalid},
        {"node name longer than any name", BuildArchive({{data, 0}}, {{std::string(2000, 'n'), 0, 10, 0}}), kArchiveReadInvalid},
    };
    for (const auto& row : table)
    {
        LogCapture log;
        EXPECT_EQ(Open(row.bytes), row.result) << row.name;
        EXPECT_FALSE(log.Messages().empty()) << row.name;
    }
    m_Reader->Release();
    m_Reader = nullptr;
}

TEST_F(ArchiveStorageReaderTest, LzmaBlocksInfoIsRead)
{
    const std::string data = CompressibleBytes(3000, 10);
    ArchiveOptions options;
    options.blocksInfoKind = 1;
    ASSERT_EQ(Open(BuildArchive({{data, 2}}, {{"x", 0, data.size(), 0}}, options)), kArchiveReadOk);
    EXPECT_EQ(Read(0, data.size()), data);
}

TEST_F(ArchiveStorageReaderTest, BlocksInfoLargerThanTheArchiveCanHoldIsRefusedUndecoded)
{
    // About 70 KB that claim 50 million empty blocks: 500 MB once decoded.
    ArchiveOptions options;
    options.blocksInfoKind = 1;
    options.storedBlocksInfo = EncodeLzma(std::string(1 << 20, '\0'));
    options.storedBlocksInfo += RandomBytes(70652 - options.storedBlocksInfo.size(), 11);
    options.declaredBlocksInfoSize = 20 + 10 * 50000000u;
    const std::string archive = BuildArchive({}, {}, options);
    ASSERT_LT(archive.size(), 71000u);
    LogCapture log;
    const size_t before = ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open(archive), kArchiveReadInvalid);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), size_t(10) << 20);
    EXPECT_TRUE(log.Contains("cannot belong to an archive of"));
}

TEST_F(ArchiveStorageReaderTest, LegacyDirectoryWithAnEndlessNameIsGivenUp)
{
    // A few hundred bytes decoding to 1 MiB (as much as a block of that size
    // may claim): one name that never ends.
    std::string plain;
    PutU32(plain, 1);
    plain += std::string((1 << 20) - 64, 'n');
    const std::string archive = BuildLegacyStreamArchiveOf(true, plain);
    ASSERT_LT(archive.size(), 2000u);
    ASSERT_EQ(Open(archive), kArchiveReadOk);
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t position = 0; position < plain.size(); position += 65536)
        Read(position, 65536);
    // Generous for sanitizer builds; parsing the collection again on every
    // read took well over a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(m_Reader->IsDirectoryLoaded());
    EXPECT_EQ(log.Count("Archive directory is invalid"), 1u);
}
