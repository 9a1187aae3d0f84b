// Constant-buffer cache: entries by name and size, compare-before-copy,
// bindings and uploads into pooled buffers the GPU is not reading.
#include <cstring>

#include "Runtime/GfxDevice/opengles/ConstantBufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
class ConstantBufferCache : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        gl = std::make_unique<TestGLLayer>();
        ASSERT_TRUE(gl->initialized);
        pool = std::make_unique<DataBufferPoolGLES>(gl->layer);
        cache = std::make_unique<ConstantBufferCacheGLES>(*pool);
    }
    // Torn down in reverse order of creation: the cache refers to the pool, and the pool to the GL
    // layer.
    void TearDown() override
    {
        cache.reset();
        pool.reset();
        gl.reset();
    }
    std::unique_ptr<TestGLLayer> gl;
    std::unique_ptr<DataBufferPoolGLES> pool;
    std::unique_ptr<ConstantBufferCacheGLES> cache;
};

TEST_F(ConstantBufferCache, NameAndSizeTogetherIdentifyAnEntry)
{
    uint8_t data[128];
    // Bytes run from 1 to 128, so none is zero and the copied entry cannot be mistaken for a
    // zeroed one.
    for (int i = 0; i < 128; ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    cache->Set(5, 64, nullptr);
    cache->Set(5, 128, data);
    ASSERT_EQ(2u, cache->GetCount());
    // Find returns the entry's index in order of creation. A binding of -1 asks for no binding
    // point, so the entry still reports -1 below.
    EXPECT_EQ(0u, cache->Find(5, -1, 64));
    EXPECT_EQ(1u, cache->Find(5, -1, 128));
    EXPECT_EQ(ConstantBufferCacheGLES::kNotFound, cache->Find(6, -1, 64));
    EXPECT_EQ(0, cache->GetData(0)[63]) << "made zeroed";
    EXPECT_EQ(128, cache->GetData(1)[127]);
    EXPECT_EQ(-1, cache->GetBinding(0));
    EXPECT_TRUE(cache->IsDirty(0));

    // Pairs whose name and size would share one packed 32-bit key stay apart.
    cache->Set(0x10005, 64, nullptr);
    // With the size in the upper 16 bits, both pairs would add up to 0x410005: 64 * 0x10000 +
    // 0x10005 and 65 * 0x10000 + 5.
    cache->Set(5, 65, data);
    EXPECT_EQ(4u, cache->GetCount());
    EXPECT_EQ(2u, cache->Find(0x10005, -1, 64));
    EXPECT_EQ(3u, cache->Find(5, -1, 65));
}

TEST_F(ConstantBufferCache, EqualWritesLeaveTheEntryClean)
{
    cache->Set(9, 16, nullptr);
    const uint32_t index = cache->Find(9, 2, 16);
    // A new entry starts dirty, so it is uploaded once to have a clean state to compare with.
    cache->Upload();
    EXPECT_FALSE(cache->IsDirty(index));
    const float value = 2.5f;
    cache->Write(index, 4, &value, 4);
    EXPECT_TRUE(cache->IsDirty(index));
    cache->Upload();
    cache->Write(index, 4, &value, 4);
    EXPECT_FALSE(cache->IsDirty(index));
    // Bytes 4 to 11 already hold 2.5 and the zero from creation, so this wider write changes
    // nothing either.
    const float pair[2] = {2.5f, 0.0f};
    cache->Write(index, 4, pair, 8);
    EXPECT_FALSE(cache->IsDirty(index));

    LogCapture log;
    // 12 + 8 = 20 runs past the 16 bytes, and the next write starts before them. Both are refused
    // with a line and leave the entry clean.
    cache->Write(index, 12, pair, 8);
    cache->Write(index, -4, pair, 4);
    EXPECT_EQ(2u, log.Count("is outside its 16 bytes"));
    EXPECT_FALSE(cache->IsDirty(index));
}

TEST_F(ConstantBufferCache, UploadBindsOnlyEntriesWithABindingPoint)
{
    cache->Set(1, 32, nullptr);
    cache->Set(2, 32, nullptr);
    cache->Find(2, 5, 32);
    // Drops the binding point 5 that Find had just recorded. The upload still fills both buffers
    // but binds neither.
    cache->ResetBindings();
    GLCallRecorder recorder;
    recorder.Attach(gl->layer);
    cache->Upload();
    EXPECT_EQ(2u, recorder.Count("glBufferData")) << recorder.Describe();
    EXPECT_EQ(0u, recorder.Count("glBindBufferBase"));

    recorder.Clear();
    // Asking again with a binding point is enough to have the buffer bound, even though its data
    // is clean.
    cache->Find(2, 5, 32);
    cache->Upload();
    EXPECT_EQ(0u, recorder.Count("glBufferData") + recorder.Count("glBufferSubData")) << "nothing changed";
    const std::vector<GLRecordedCall> binds = recorder.CallsTo("glBindBufferBase");
    ASSERT_EQ(1u, binds.size());
    EXPECT_EQ(GL_UNIFORM_BUFFER, binds[0].Int(0));
    EXPECT_EQ(5, binds[0].Int(1));
    EXPECT_EQ(static_cast<int64_t>(cache->GetBuffer(1)->GetBuffer()), binds[0].Int(2));
}

TEST_F(ConstantBufferCache, AnEntryTheGPUStillReadsIsUploadedIntoAnotherBuffer)
{
    cache->Set(3, 64, nullptr);
    const uint32_t index = cache->Find(3, 0, 64);
    cache->Upload();
    // Marks the uploaded buffers as read by the GPU, so the next change must not overwrite them in
    // place.
    cache->MarkUsed();
    const DataBufferGLES* drawnWith = cache->GetBuffer(index);
    ASSERT_TRUE(drawnWith->IsInUse());
    const uint32_t value = 7;
    cache->Write(index, 0, &value, 4);
    cache->Upload();
    EXPECT_NE(drawnWith, cache->GetBuffer(index));
    EXPECT_EQ(1u, pool->GetPendingCount()) << "the buffer in flight went back to the pool";

    LogCapture log;
    // An entry of size zero is refused, and the count stays at the one made above.
    cache->Set(4, 0, nullptr);
    EXPECT_TRUE(log.Contains("refused"));
    EXPECT_EQ(1u, cache->GetCount());
}
} // namespace
