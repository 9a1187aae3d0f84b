// The GL buffer pool: reuse by size, recycling behind fences, eviction, and
// the buffers' upload paths. llvmpipe fences are signalled at once, so the
// "still in flight" cases run on a fence source the test controls.
#include <cstring>
#include <set>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
// Drives the buffer pool through whole frames and checks which buffer each request gets, what
// waits on the GPU and which GL calls result. The fence double numbers its fences from 1 and
// treats those up to a watermark as signalled, so a test decides when the GPU has finished. A
// typical test acquires a buffer, marks it used to tie it to the current frame, releases it and
// ends frames until the pool offers it again or deletes it. The pool goes on using the layer and
// the fence source, so both are declared ahead of it and outlive it.
class FakeFences : public GpuFenceSourceGLES
{
public:
    explicit FakeFences(bool supported) : m_Supported(supported) {}
    bool IsSupported() const override { return m_Supported; }
    uint64_t Insert() override { return ++m_Next; }
    // SignalAll completes the fences inserted so far, and one inserted afterwards is in flight
    // again. With the mark at 0, even the first fence, number 1, is unsignalled.
    bool IsSignalled(uint64_t fence) override { return fence <= m_SignalledUpTo; }
    void Delete(uint64_t fence) override { m_Deleted.insert(fence); }
    void SignalAll() { m_SignalledUpTo = m_Next; }
    size_t DeletedCount() const { return m_Deleted.size(); }

private:
    bool m_Supported;
    uint64_t m_Next = 0;
    uint64_t m_SignalledUpTo = 0;
    std::set<uint64_t> m_Deleted;
};

using DataBufferPool = GLTest;

TEST_F(DataBufferPool, ReuseStaysWithinHalfAgainTheRequestedSize)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    FakeFences fences(true);
    DataBufferPoolGLES pool(gl.layer, &fences);
    DataBufferGLES* small = pool.Acquire(1400, kDataBufferDynamicVertex, false);
    DataBufferGLES* large = pool.Acquire(1500, kDataBufferDynamicVertex, false);
    pool.Release(large);
    DataBufferGLES* fresh = pool.Acquire(1000, kDataBufferDynamicVertex, false);
    EXPECT_NE(large, fresh) << "1500 is not below 1.5 x 1000";
    EXPECT_EQ(1000, fresh->GetSize());
    pool.Release(small);
    DataBufferGLES* reused = pool.Acquire(1000, kDataBufferDynamicVertex, false);
    EXPECT_EQ(small, reused) << "1400 < 1500 fits";
    EXPECT_EQ(1400, reused->GetSize()) << "a reused buffer keeps its size";
    EXPECT_EQ(1u, pool.GetFreeCount()) << "the 1500-byte buffer stays free";
    DataBufferGLES* otherUsage = pool.Acquire(1500, kDataBufferStaticIndex, false);
    EXPECT_NE(large, otherUsage) << "free buffers serve their own usage only";
    pool.Release(fresh);
    pool.Release(reused);
    pool.Release(otherUsage);
}

TEST_F(DataBufferPool, ABufferInFlightWaitsForItsFrameFence)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    FakeFences fences(true);
    DataBufferPoolGLES pool(gl.layer, &fences);
    DataBufferGLES* buffer = pool.Acquire(256, kDataBufferConstant, false);
    // Without this mark the release would put the buffer straight on the free list; marked, it
    // waits as pending.
    buffer->MarkUsed();
    pool.Release(buffer);
    EXPECT_EQ(1u, pool.GetPendingCount());
    pool.EndFrame();
    EXPECT_EQ(1u, pool.GetPendingCount()) << "the GPU has not finished the frame";
    DataBufferGLES* other = pool.Acquire(256, kDataBufferConstant, false);
    EXPECT_NE(buffer, other);
    fences.SignalAll();
    // SignalAll reached the fences inserted before it. A fence inserted by this call gets a higher
    // number and stays unsignalled, which is why a single deletion is expected below.
    pool.EndFrame();
    EXPECT_EQ(0u, pool.GetPendingCount());
    EXPECT_EQ(4u, pool.GetCompletedFrame());
    EXPECT_EQ(buffer, pool.Acquire(256, kDataBufferConstant, false));
    EXPECT_EQ(1u, fences.DeletedCount());
    pool.Release(buffer);
    pool.Release(other);
}

TEST_F(DataBufferPool, WithoutFencesAFrameCountsAsDoneOneFrameLater)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    FakeFences fences(false);
    DataBufferPoolGLES pool(gl.layer, &fences);
    while (pool.GetCurrentFrame() < 10)
        pool.EndFrame();
    DataBufferGLES* buffer = pool.Acquire(64, kDataBufferStaticVertex, false);
    buffer->MarkUsed();
    EXPECT_EQ(10u, buffer->GetLastUseFrame());
    while (pool.GetCompletedFrame() < 9)
    {
        EXPECT_TRUE(buffer->IsInUse()) << "completed frame " << pool.GetCompletedFrame();
        pool.EndFrame();
    }
    // Last use 10 is above completed frame 9, so the buffer still counts as in use; it becomes
    // idle once the completed frame reaches 10.
    EXPECT_TRUE(buffer->IsInUse());
    pool.EndFrame();
    EXPECT_EQ(10u, pool.GetCompletedFrame());
    EXPECT_FALSE(buffer->IsInUse());
    pool.Release(buffer);
}

TEST_F(DataBufferPool, EvictionWeighsIdleFramesAndSize)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    FakeFences fences(false);
    DataBufferPoolGLES pool(gl.layer, &fences);
    while (pool.GetCurrentFrame() < 12)
        pool.EndFrame();
    DataBufferGLES* exact = pool.Acquire(6000, kDataBufferDynamicIndex, false);
    DataBufferGLES* smaller = pool.Acquire(5999, kDataBufferDynamicIndex, false);
    // A buffer acquired without clearing has no storage yet. Specifying it here creates the GL
    // objects whose deletion is counted later.
    exact->SpecifyStorage(6000, nullptr);
    smaller->SpecifyStorage(5999, nullptr);
    // Both get last use frame 12, so their ages stay equal, 70 - 12 = 58 at the end, and one byte
    // of size decides which is evicted.
    exact->MarkUsed();
    smaller->MarkUsed();
    pool.Release(exact);
    pool.Release(smaller);
    while (pool.GetCurrentFrame() < 69)
        pool.EndFrame();
    EXPECT_EQ(2u, pool.GetFreeCount()) << "age 48 at frame 60 keeps both";
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    pool.EndFrame(); // frame 70: age 58, bonus 1.0 for 6000 bytes, 0.99983 for 5999
    EXPECT_EQ(1u, pool.GetFreeCount());
    EXPECT_EQ(1u, recorder.Count("glDeleteBuffers")) << "the evicted buffer's GL object goes too";
    recorder.Detach();
    EXPECT_EQ(smaller, pool.Acquire(5999, kDataBufferDynamicIndex, false));
    pool.Release(smaller);
}

// A stretch of frames the GPU finished late leaves many buffers of one size;
// once it keeps up, drawing reuses the one freed last, so the others sit idle
// and are deleted instead of taking turns for ever.
TEST_F(DataBufferPool, BuffersLeftByFenceLagAgeOutWhileDrawingGoesOn)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    FakeFences fences(true);
    DataBufferPoolGLES pool(gl.layer, &fences);
    const auto drawFrame = [&pool]() {
        DataBufferGLES* buffer = pool.Acquire(1024, kDataBufferStreamVertex, false);
        buffer->MarkUsed();
        pool.Release(buffer);
        pool.EndFrame();
    };
    // No fence is signalled in this loop, so each release goes to pending and the next Acquire has
    // to create another buffer: 20 frames, 20 buffers.
    for (int frame = 0; frame < 20; ++frame)
        drawFrame();
    EXPECT_EQ(20u, pool.GetPendingCount()) << "no frame finished yet";
    for (int frame = 0; frame < 100; ++frame)
    {
        // Signalled ahead of the frame, so a fence inserted while this frame ends is still open.
        // Some buffer is therefore normally in flight, and the final bound leaves room for that.
        fences.SignalAll();
        drawFrame();
    }
    // Were the 20 or so buffers reused in turn, each would sit idle for about 20 frames, well
    // below the age of 48 that the eviction test still keeps, and the count would stay near 20.
    EXPECT_LE(pool.GetFreeCount() + pool.GetPendingCount(), 3u);
}

TEST_F(DataBufferPool, ClearForgetsBuffersWithoutAGLCall)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    FakeFences fences(true);
    DataBufferPoolGLES pool(gl.layer, &fences);
    // Asking for cleared contents gives the buffers storage, and so GL names to look at
    // afterwards.
    DataBufferGLES* pending = pool.Acquire(128, kDataBufferStreamVertex, true);
    DataBufferGLES* idle = pool.Acquire(128, kDataBufferStreamVertex, true);
    pending->MarkUsed();
    pool.Release(pending);
    pool.Release(idle);
    const GLuint names[2] = {pending->GetBuffer(), idle->GetBuffer()};
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    pool.Clear();
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    EXPECT_EQ(0u, pool.GetPendingCount() + pool.GetFreeCount());
    recorder.Detach();
    // Clear made no GL call, so the two GL objects still exist and the test deletes them itself.
    GLuint first = names[0], second = names[1];
    gl.layer.DeleteBuffer(first);
    gl.layer.DeleteBuffer(second);
}

TEST_F(DataBufferPool, AFreshBufferUploadedWholeTakesOneBufferDataCall)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    DataBufferPoolGLES pool(gl.layer);
    DataBufferGLES* buffer = pool.Acquire(16, kDataBufferStaticVertex, false);
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    buffer->Upload(0, 16, data);
    const std::vector<GLRecordedCall> uploads = recorder.CallsTo("glBufferData");
    ASSERT_EQ(1u, uploads.size()) << recorder.Describe();
    // Arguments 1 and 2 of glBufferData are the size and the data pointer. A null pointer would
    // mean storage allocated first and filled by a second call.
    EXPECT_EQ(16, uploads[0].Int(1));
    EXPECT_NE(0, uploads[0].Int(2)) << "with the data";
    EXPECT_EQ(0u, recorder.Count("glBufferSubData"));
    // Filling fresh storage whole does not count as a write: the write frame stays 0 until the
    // partial upload below.
    EXPECT_EQ(0u, buffer->GetWriteFrame());

    recorder.Clear();
    {
        LogCapture log;
        // 8 + 16 = 24 runs past the 16-byte buffer, so the upload is refused ahead of any GL call.
        // The next one ends at 8 + 8 = 16, exactly the size, and goes through.
        buffer->Upload(8, 16, data);
        EXPECT_TRUE(log.Contains("does not fit"));
    }
    EXPECT_EQ(0u, recorder.Count());
    buffer->Upload(8, 8, data);
    EXPECT_EQ(1u, recorder.Count("glBufferSubData"));
    EXPECT_EQ(pool.GetCurrentFrame(), buffer->GetWriteFrame());
    recorder.Detach();
    pool.Release(buffer);
}

TEST_F(DataBufferPool, AnInvalidUsageIsReportedAndNeverReachesGL)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    DataBufferPoolGLES pool(gl.layer);
    LogCapture log;
    ConsoleCapture console;
    GLCallRecorder recorder;
    // Attached ahead of Acquire, so the count of zero also covers the clear that Acquire is asked
    // for.
    recorder.Attach(gl.layer);
    DataBufferGLES* buffer = pool.Acquire(64, 12, true);
    EXPECT_EQ(0u, console.Text().find("ERROR: Invalid DataBufferGLES usage: 12\n"));
    EXPECT_EQ(static_cast<GLenum>(GL_DYNAMIC_DRAW), buffer->GetUsageHint());
    buffer->Upload(0, 64, nullptr);
    EXPECT_EQ(nullptr, buffer->Map(0, 64, GL_MAP_WRITE_BIT));
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    EXPECT_FALSE(log.Messages().empty());
    recorder.Detach();
    pool.Release(buffer); // not poolable: destroyed
    EXPECT_EQ(0u, pool.GetFreeCount());
}

TEST_F(DataBufferPool, ClearingZeroesEveryByte)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    DataBufferPoolGLES pool(gl.layer);
    // 1001 is 4 x 250 + 1, so a clear that worked in whole four-byte words would miss the last
    // byte.
    DataBufferGLES* buffer = pool.Acquire(1001, kDataBufferCompute, false);
    std::vector<uint8_t> garbage(1001, 0xAB);
    buffer->Upload(0, 1001, garbage.data());
    pool.Release(buffer);
    DataBufferGLES* cleared = pool.Acquire(1001, kDataBufferCompute, true);
    // Fresh storage might happen to read as zero; the count below means something because this is
    // the buffer that held 0xAB.
    ASSERT_EQ(buffer, cleared);
    const auto* bytes = static_cast<const uint8_t*>(cleared->Map(0, 1001, GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, bytes);
    size_t nonZero = 0;
    for (size_t i = 0; i < 1001; ++i)
        nonZero += bytes[i] != 0;
    cleared->Unmap();
    EXPECT_EQ(0u, nonZero);
    pool.Release(cleared);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}
TEST_F(DataBufferPool, ClearingAReusedBufferWithoutStorageGivesItStorageFirst)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    DataBufferPoolGLES pool(gl.layer);
    DataBufferGLES* buffer = pool.Acquire(64, kDataBufferConstant, false);
    // The case needs a pooled buffer without a GL object; if it had storage here, the second
    // Acquire would have nothing to create.
    ASSERT_FALSE(buffer->HasStorage());
    pool.Release(buffer);
    DataBufferGLES* cleared = pool.Acquire(64, kDataBufferConstant, true);
    ASSERT_EQ(buffer, cleared);
    EXPECT_TRUE(cleared->HasStorage());
    EXPECT_NE(0u, cleared->GetBuffer());
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
    pool.Release(cleared);
}
} // namespace
