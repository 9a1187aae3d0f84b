// Threaded command stream: ring waiting and wrapping, growth, streaming of
// large blocks, and the guards for requests that could never be served.
// Every wait between the two test threads is bounded by construction.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Tests/common/LogCapture.h"

namespace
{
    struct WaitLog
    {
        std::atomic<int> sleeps{0};
        std::atomic<int> wakes{0};
        std::atomic<bool> totalsGrew{true};
    };

    void RecordWait(void* data, bool waiting, double total, double previous)
    {
        WaitLog* log = static_cast<WaitLog*>(data);
        if (waiting)
        {
            log->sleeps.fetch_add(1);
            return;
        }
        if (total < previous)
            log->totalsGrew = false;
        log->wakes.fetch_add(1);
    }
}

TEST(ThreadedCommandStream, AWriterFacingAFullRingWaitsForTheReader)
{
    const uint32_t kCapacity = 256;
    ThreadedCommandStream stream(ThreadedCommandStream::kModeRing, kCapacity);
    ASSERT_NE(stream.GetBuffer(), nullptr);
    WaitLog writerWaits;
    stream.SetWriterWaitCallback(RecordWait, &writerWaits);

    std::atomic<bool> extraWritten{false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < kCapacity / 4; ++i)
            stream.WriteValue<uint32_t>(i);
        stream.WriteSubmitData();
        // The ring is full: this one has to wait until the reader frees room.
        stream.WriteValue<uint32_t>(0xC0FFEEu);
        extraWritten = true;
        stream.WriteSubmitData();
    });

    // The writer announces its sleep before it blocks; nothing was read yet.
    while (writerWaits.sleeps.load() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(extraWritten.load());
    EXPECT_EQ(stream.GetWriterPosition(), kCapacity);

    for (uint32_t i = 0; i < kCapacity / 4; ++i)
    {
        uint32_t value = 0;
        ASSERT_TRUE(stream.ReadValue(value));
        EXPECT_EQ(value, i);
        if (i == 0)
            stream.ReadReleaseData();
    }
    uint32_t extra = 0;
    ASSERT_TRUE(stream.ReadValue(extra));
    EXPECT_EQ(extra, 0xC0FFEEu);
    stream.ReadReleaseData();
    writer.join();
    EXPECT_TRUE(extraWritten.load());
    EXPECT_GE(writerWaits.wakes.load(), 1);
    EXPECT_TRUE(writerWaits.totalsGrew.load());
    EXPECT_GE(stream.GetTotalWriterWaitTime(), 0.0);
    // The extra value went to the start of the next lap.
    EXPECT_EQ(stream.GetReaderPosition(), kCapacity + 4);
}

TEST(ThreadedCommandStream, WriterAndReaderWrapAtTheSamePlace)
{
    ThreadedCommandStream stream(ThreadedCommandStream::kModeRing, 64);
    struct Record { uint32_t size; uint32_t alignment; };
    // Sizes and alignments chosen so that the laps end at different offsets.
    const Record records[] = {{24, 8}, {24, 8}, {24, 8}, {10, 1}, {16, 16}, {40, 4}, {3, 1}, {64, 64}, {33, 2}, {8, 8}};
    uint8_t pattern = 1;
    for (const Record& record : records)
    {
        uint8_t* target = static_cast<uint8_t*>(stream.GetWritePointer(record.size, record.alignment));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(target) % record.alignment, 0u);
        std::memset(target, pattern, record.size);
        stream.WriteSubmitData();

        const uint8_t* source = static_cast<const uint8_t*>(stream.GetReadPointer(record.size, record.alignment));
        ASSERT_EQ(source, target) << "record of " << record.size;
        for (uint32_t i = 0; i < record.size; ++i)
            ASSERT_EQ(source[i], pattern);
        stream.ReadReleaseData();
        EXPECT_EQ(stream.GetReadOffset(), stream.GetWriteOffset());
        EXPECT_EQ(stream.GetReaderPosition(), stream.GetWriterPosition());
        ++pattern;
    }
    // 24 + 24 fill the first lap to 48; the third record starts lap two at 0.
    EXPECT_GT(stream.GetWriterPosition(), 3u * 64u);
}

TEST(ThreadedCommandStream, AGrowableStreamGrowsByAStepOrByTheRequest)
{
    ThreadedCommandStream stream(ThreadedCommandStream::kModeGrowable, 1024);
    ASSERT_EQ(stream.GetCapacity(), 1024u);
    ASSERT_NE(stream.GetWritePointer(1014, 1), nullptr);
    EXPECT_EQ(stream.GetCurrentSize(), 1014u);

    // Ten bytes beyond the capacity: one growth step.
    ASSERT_NE(stream.GetWritePointer(20, 1), nullptr);
    EXPECT_EQ(stream.GetCapacity(), 1024u + 8192u);

    // A request larger than the step grows by the request.
    uint32_t before = stream.GetCapacity();
    uint8_t* big = static_cast<uint8_t*>(stream.GetWritePointer(20000, 1));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(stream.GetCapacity(), before + 20000u);
    std::memset(big, 0x5A, 20000);

    // An aligned start past the capacity must still get all its bytes.
    ASSERT_NE(stream.GetWritePointer(stream.GetCapacity() - stream.GetCurrentSize() - 1, 1), nullptr);
    uint8_t* aligned = static_cast<uint8_t*>(stream.GetWritePointer(9000, 64));
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_LE(stream.GetCurrentSize(), stream.GetCapacity());
    std::memset(aligned, 0x33, 9000);
    EXPECT_EQ(aligned + 9000, stream.GetBuffer() + stream.GetCurrentSize());
}

namespace
{
    // Parses the streamed layout: size, then per chunk the padded bytes and
    // the marker.
    std::vector<uint32_t> StreamedChunkSizes(const uint8_t* data, uint32_t length, uint32_t chunkSize, uint32_t unit)
    {
        std::vector<uint32_t> chunks;
        uint32_t total;
        std::memcpy(&total, data, 4);
        uint32_t offset = 4;
        while (total > 0 && offset < length)
        {
            uint32_t chunk = total < chunkSize ? total : chunkSize;
            offset = (offset + unit - 1) / unit * unit;
            offset += (chunk + unit - 1) / unit * unit;
            uint32_t marker = 0;
            std::memcpy(&marker, data + offset, 4);
            if (marker != ThreadedCommandStream::kStreamingMarker)
                break;
            offset += 4;
            chunks.push_back(chunk);
            total -= chunk;
        }
        return chunks;
    }
}

TEST(ThreadedCommandStream, StreamingWritesMarkedChunksAndReadsThemBack)
{
    const uint32_t kChunk = 64;
    const uint32_t kSize = kChunk * 3 + kChunk / 2;
    std::vector<uint8_t> block(kSize);
    for (uint32_t i = 0; i < kSize; ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 1);

    ThreadedCommandStream recording(ThreadedCommandStream::kModeGrowable, 0);
    ASSERT_TRUE(recording.WriteStreamingData(block.data(), kSize, 16, kChunk));
    std::vector<uint32_t> chunks = StreamedChunkSizes(recording.GetBuffer(), recording.GetCurrentSize(), kChunk, 16);
    EXPECT_EQ(chunks, (std::vector<uint32_t>{kChunk, kChunk, kChunk, kChunk / 2}));

    // Replay through a read-only view of the recording.
    std::vector<uint8_t> copy(recording.GetBuffer(), recording.GetBuffer() + recording.GetCurrentSize());
    ThreadedCommandStream replay;
    replay.CreateReadOnly(copy.data(), static_cast<uint32_t>(copy.size()));
    std::vector<uint8_t> out(kSize);
    ASSERT_TRUE(replay.ReadStreamingData(out.data(), kSize, 16, kChunk));
    EXPECT_EQ(out, block);

    // Reading on past the end is refused; destroying the view leaves the
    // caller's memory alone.
    LogCapture capture;
    uint32_t more = 0;
    EXPECT_FALSE(replay.ReadValue(more));
    EXPECT_TRUE(capture.Contains("runs past the"));
    replay.Destroy();
    copy[0] = 1;
    EXPECT_EQ(replay.GetBuffer(), nullptr);
}

TEST(ThreadedCommandStream, ABlockLargerThanTheRingStreamsWhileItIsRead)
{
    const uint32_t kCapacity = 256;
    const uint32_t kSize = 5000;
    ThreadedCommandStream stream(ThreadedCommandStream::kModeRing, kCapacity);
    std::vector<uint8_t> block(kSize);
    for (uint32_t i = 0; i < kSize; ++i)
        block[i] = static_cast<uint8_t>(i ^ (i >> 8));
    const uint32_t chunk = stream.GetMaxStreamingChunk();

    // The whole block can only pass if the reader consumes chunks while the
    // writer is still producing them.
    bool written = false;
    std::thread writer([&] { written = stream.WriteStreamingData(block.data(), kSize, 8, chunk); });
    std::vector<uint8_t> out(kSize);
    EXPECT_TRUE(stream.ReadStreamingData(out.data(), kSize, 8, chunk));
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(out, block);
}

TEST(ThreadedCommandStream, ManyRecordsPassThroughASmallRing)
{
    const int kRecords = 20000;
    ThreadedCommandStream stream(ThreadedCommandStream::kModeRing, 128);
    std::thread writer([&] {
        for (int i = 0; i < kRecords; ++i)
        {
            uint32_t size = 4 + static_cast<uint32_t>(i % 5) * 4;
            uint32_t* words = static_cast<uint32_t*>(stream.GetWritePointer(size, 4));
            for (uint32_t w = 0; w < size / 4; ++w)
                words[w] = static_cast<uint32_t>(i);
            if (i % 3 == 0)
                stream.WriteSubmitData();
        }
        stream.WriteSubmitData();
    });
    int mismatches = 0;
    for (int i = 0; i < kRecords; ++i)
    {
        uint32_t size = 4 + static_cast<uint32_t>(i % 5) * 4;
        const uint32_t* words = static_cast<const uint32_t*>(stream.GetReadPointer(size, 4));
        for (uint32_t w = 0; w < size / 4; ++w)
            mismatches += words[w] != static_cast<uint32_t>(i);
        if (i % 2 == 0)
            stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    writer.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(ThreadedCommandStream, RequestsThatCanNeverBeServedFailWithAnError)
{
    LogCapture capture;
    ThreadedCommandStream ring(ThreadedCommandStream::kModeRing, 64);
    // Larger than the whole ring: no amount of reading could make room.
    EXPECT_EQ(ring.GetWritePointer(65, 1), nullptr);
    EXPECT_TRUE(capture.Contains("a write of 65 bytes can never fit in a ring of 64 bytes"));
    EXPECT_EQ(ring.GetWriteOffset(), 0u);
    // The ring still works afterwards.
    EXPECT_TRUE(ring.WriteValue<uint32_t>(7));
    ring.WriteSubmitData();
    uint32_t value = 0;
    EXPECT_TRUE(ring.ReadValue(value));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(ring.GetReadPointer(65, 1), nullptr);

    ThreadedCommandStream empty;
    EXPECT_EQ(empty.GetMode(), ThreadedCommandStream::kModeReadOnly);
    EXPECT_EQ(empty.GetWritePointer(4, 4), nullptr);
    EXPECT_FALSE(empty.Create(7, 64));
    EXPECT_FALSE(empty.Create(ThreadedCommandStream::kModeRing, 0));

    ThreadedCommandStream growable(ThreadedCommandStream::kModeGrowable, 64);
    EXPECT_EQ(growable.GetWritePointer(4, 3), nullptr);
    EXPECT_TRUE(capture.Contains("alignment 3 is not a power of two"));
}
