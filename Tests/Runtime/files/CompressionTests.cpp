/*
 * Covers the compressor and decompressor factories and the LZ4 and LZMA codecs behind them. Sizes
 * travel both ways: the caller passes in the input available and the room for output, and the
 * codec writes back what it consumed and produced. Round trips over generated data are followed by
 * truncated, corrupted or oversized input that has to be refused. Streaming also needs a context,
 * which is created first, passed to each call and released at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Runtime/files/Compression.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/common/LogCapture.h"

using namespace archive_fixtures;

namespace
{
// Hands the object back with the same memory label the factory was given. Held in a unique_ptr, a
// decompressor is also freed when an ASSERT leaves the test early.
struct DecompressorDeleter
{
    void operator()(IDecompressor* d) const { DestroyDecompressor(d, kMemFile); }
};
typedef std::unique_ptr<IDecompressor, DecompressorDeleter> DecompressorPtr;
}

TEST(Compression, FactoriesMapKindsAndReportUnsupportedOnes)
{
    LogCapture log;
    // Kind 0 gives null without a message, while the unsupported kinds below give null and log an
    // error.
    EXPECT_EQ(CreateCompressor(0, kMemFile), nullptr);
    EXPECT_EQ(CreateDecompressor(0, kMemFile), nullptr);
    EXPECT_TRUE(log.Messages().empty());

    // Kind 3 can be decoded but not produced: the compressor is refused here, yet the table below
    // gets a decompressor for the same number.
    EXPECT_EQ(CreateCompressor(3, kMemFile), nullptr);
    EXPECT_TRUE(log.Contains("Compressing this format (3) is not supported on this platform."));
    EXPECT_EQ(CreateDecompressor(4, kMemFile), nullptr);
    EXPECT_TRUE(log.Contains("Decompressing this format (4) is not supported on this platform."));

    ICompressor* lz4 = CreateCompressor(2, kMemFile);
    ASSERT_NE(lz4, nullptr);
    EXPECT_EQ(lz4->GetCompressionType(), kCompressionLz4);
    // The bound for 1000 bytes is 1000 + 3 + 16 = 1019, as the division rounds down.
    EXPECT_EQ(lz4->GetMaxCompressedSize(1000), 1000u + 1000u / 255 + 16);
    // One byte more than the largest input LZ4 takes (0x7E000000); a bound of 0 reports that.
    EXPECT_EQ(lz4->GetMaxCompressedSize(0x7E000001), 0u);
    DestroyCompressor(lz4, kMemFile);

    const struct { uint32_t kind; CompressionKind type; } table[] = {{1, kCompressionLzma}, {2, kCompressionLz4}, {3, kCompressionLz4}};
    for (const auto& row : table)
    {
        DecompressorPtr d(CreateDecompressor(row.kind, kMemFile));
        ASSERT_NE(d, nullptr) << row.kind;
        EXPECT_EQ(d->GetCompressionType(), row.type) << row.kind;
    }
}

TEST(Compression, HighCompressionDataDecodesWithKindThree)
{
    const std::string data = CompressibleBytes(50000, 1);
    std::string stored = EncodeLz4(data, true);
    DecompressorPtr d(CreateDecompressor(3, kMemFile));
    std::string out(data.size(), '\0');
    uint32_t in = uint32_t(stored.size());
    uint32_t produced = uint32_t(out.size());
    ASSERT_TRUE(d->Decompress(stored.data(), &in, out.data(), &produced));
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);
}

TEST(Compression, Lz4OfIncompressibleDataDoesNotFitTheSourceSize)
{
    // Random bytes offer hardly any repeats, and LZ4 adds token and length bytes to literals, so
    // the result needs more than the 4096 bytes provided.
    const std::string data = RandomBytes(4096, 7);
    Lz4Compressor compressor;
    // Exactly the source's size on the heap, so any overflow is caught.
    std::unique_ptr<char[]> destination(new char[data.size()]);
    uint32_t size = uint32_t(data.size());
    EXPECT_FALSE(compressor.Compress(data.data(), uint32_t(data.size()), destination.get(), &size, 1));
    // The size went in as the room available, 4096, and is set to 0 on failure, so it cannot be
    // mistaken for a result length.
    EXPECT_EQ(size, 0u);
}

TEST(Compression, Lz4DecoderRefusesCorruptInputWithinItsBuffers)
{
    const std::string data = CompressibleBytes(10000, 2);
    std::string stored = EncodeLz4(data);
    stored[stored.size() / 2] ^= 0x5A;
    stored.resize(stored.size() - 3);
    Lz4Decompressor d;
    // The output has room for 100 of the 10000 bytes. Even if the altered byte happened to decode,
    // the data could not fit. The exact heap size lets a memory checker catch a write past the
    // end.
    std::unique_ptr<char[]> out(new char[100]);
    uint32_t in = uint32_t(stored.size());
    uint32_t produced = 100;
    EXPECT_FALSE(d.Decompress(stored.data(), &in, out.get(), &produced));
}

TEST(Compression, LzmaOneShotReportsConsumedAndProduced)
{
    const std::string data = CompressibleBytes(100000, 3);
    const std::string stored = EncodeLzma(data);
    LzmaDecompressor d;
    std::string out(data.size(), '\0');
    uint32_t in = uint32_t(stored.size());
    uint32_t produced = uint32_t(out.size());
    ASSERT_TRUE(d.Decompress(stored.data(), &in, out.data(), &produced));
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);
    EXPECT_LE(in, stored.size());

    // LZMA properties take five bytes, so four cannot even describe the stream.
    uint32_t tooShort = 4;
    EXPECT_FALSE(d.Decompress(stored.data(), &tooShort, out.data(), &produced));
    // Garbage properties are refused, not decoded.
    const std::string bad(32, '\xFF');
    uint32_t badIn = uint32_t(bad.size());
    produced = uint32_t(out.size());
    EXPECT_FALSE(d.Decompress(bad.data(), &badIn, out.data(), &produced));
}

TEST(Compression, LzmaStreamNeedsThePropertiesInOneCallThenDecodesInPieces)
{
    const std::string data = CompressibleBytes(70000, 4);
    const std::string stored = EncodeLzma(data);
    LzmaDecompressor d;
    void* context = nullptr;
    ASSERT_TRUE(d.CreateStreamContext(&context));
    char out[64];
    uint32_t in = 3;
    uint32_t produced = sizeof(out);
    // The refused call must leave the context usable, since the loop below starts again from byte
    // 0 with the same one.
    EXPECT_FALSE(d.DecompressStream(context, stored.data(), &in, out, &produced, false));

    std::string result;
    size_t position = 0;
    while (result.size() < data.size())
    {
        // Small, uneven input pieces; the first holds the properties.
        uint32_t available = uint32_t(std::min<size_t>(stored.size() - position, position == 0 ? 5 + 7 : 13));
        uint32_t made = sizeof(out);
        // Worked out before the call, because the call overwrites the number of bytes offered with
        // the number consumed.
        const bool last = position + available == stored.size();
        // When the input has run out, null and a size of 0 are passed, and the call can still
        // deliver output that did not fit the 64-byte buffer before.
        ASSERT_TRUE(d.DecompressStream(context, available > 0 ? stored.data() + position : nullptr, &available, out, &made, last));
        // No input taken and no output made means no progress; without this exit a stalled decoder
        // would keep the loop running forever. The comparison after the loop then fails the test.
        if (available == 0 && made == 0)
            break;
        // Advances by the bytes consumed, not by those offered: the decoder can leave input behind
        // when the output buffer is full.
        position += available;
        result.append(out, made);
    }
    EXPECT_EQ(result, data);
    // Resetting gives a fresh stream over the same context.
    ASSERT_TRUE(d.CreateStreamContext(&context));
    uint32_t all = uint32_t(stored.size());
    std::string again(data.size(), '\0');
    uint32_t made = uint32_t(again.size());
    ASSERT_TRUE(d.DecompressStream(context, stored.data(), &all, again.data(), &made, true));
    EXPECT_EQ(made, data.size());
    EXPECT_EQ(again, data);
    d.ReleaseStreamContext(context);
}

TEST(Compression, LzmaStreamRefusesAHugeDictionary)
{
    // Properties: lc/lp/pb byte, then a 4 GiB - 1 dictionary.
    const char properties[] = {0x5D, '\xFF', '\xFF', '\xFF', '\xFF', 0, 0, 0};
    LzmaDecompressor d;
    void* context = nullptr;
    ASSERT_TRUE(d.CreateStreamContext(&context));
    LogCapture log;
    char out[16];
    // The first property byte is valid, 0x5D = 93 = (2 * 5 + 0) * 9 + 3, which gives pb 2, lp 0
    // and lc 3. That leaves the dictionary size as the reason for the refusal.
    uint32_t in = sizeof(properties);
    uint32_t produced = sizeof(out);
    // The dictionary size arrives with the first input, so creating the context succeeds and it is
    // this call that fails.
    EXPECT_FALSE(d.DecompressStream(context, properties, &in, out, &produced, false));
    EXPECT_FALSE(log.Messages().empty());
    d.ReleaseStreamContext(context);
}
