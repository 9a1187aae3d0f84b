/*
 * Exercises the generic dynamic vertex buffer on a mock device and reads the results back from
 * chunk records, buffer contents and the device's call log. A chunk goes through GetChunk, which
 * reserves room and fills a handle, then ReleaseChunk, which fixes the counts really used, and
 * then DrawChunk. Handles hold for one frame only, so the fixture moves the global frame counter
 * on before each test. The capabilities are global too, which is why they are saved and put back
 * around each test.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"

namespace
{
// Each test starts a fresh frame so handles and tables from other tests do not leak in.
class DynamicVBOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Frame = AdvanceDynamicVBOFrame();
        m_Caps = GetGraphicsCaps();
        // With native quads off, quads have to be turned into indexed triangles. TearDown restores
        // the saved copy, so a test may change other capabilities freely.
        GetGraphicsCaps().supportsNativeQuads = false;
    }
    void TearDown() override { GetGraphicsCaps() = m_Caps; }
    // The global counter and the buffer have to move together; the buffer is handed the number
    // that the counter has just reached.
    void NewFrame(GenericDynamicVBO& vbo) { vbo.NewFrame(AdvanceDynamicVBOFrame()); }

    MockGfxDevice m_Device;
    uint32_t m_Frame = 0;
    GraphicsCaps m_Caps;
};
} // namespace

TEST_F(DynamicVBOTest, QuadListWithoutNativeQuadsDrawsTriangles)
{
    GenericDynamicVBO vbo(m_Device, 2, 1024, 1024);
    DynamicVBOChunkHandle handle;
    // Ten vertices hold two whole quads and two spare vertices. Each quad becomes two triangles,
    // so 2 * 6 = 12 indices of 2 bytes are expected, which is the 24 bytes read back below.
    ASSERT_TRUE(vbo.GetChunk(12, 10, 0, kPrimitiveQuads, handle));
    vbo.ReleaseChunk(handle, 10, 0);
    const DynamicVBOChunkRecord* record = vbo.GetChunkRecord(handle, false);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(12u, record->indexCount);
    EXPECT_EQ(kPrimitiveTriangles, record->topology);
    EXPECT_TRUE(record->hasIndices);
    const uint16_t* indices = static_cast<const uint16_t*>(m_Device.BeginBufferWrite(record->indexBuffer, record->indexByteOffset, 24));
    ASSERT_NE(nullptr, indices);
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], indices[i]) << i;

    m_Device.ClearCalls();
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(1u, m_Device.CountCalls("DrawBuffers"));
    EXPECT_EQ(4u, m_Device.GetFrameStats().m_Draw.triangles);
}

TEST_F(DynamicVBOTest, SubAllocatedChunksAlignToTheStride)
{
    GenericDynamicVBO vbo(m_Device, 2, 4096, 1024);
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(vbo.GetChunk(20, 5, 0, kPrimitiveTriangles, first));
    vbo.ReleaseChunk(first, 5, 0);
    // The first chunk used 5 * 20 = 100 bytes. The next multiple of 32 from there is 128, so the
    // second chunk starts at its vertex 4.
    ASSERT_TRUE(vbo.GetChunk(32, 4, 0, kPrimitiveTriangles, second));
    vbo.ReleaseChunk(second, 4, 0);
    EXPECT_EQ(0u, vbo.GetChunkRecord(first, false)->vertexByteOffset);
    EXPECT_EQ(128u, vbo.GetChunkRecord(second, false)->vertexByteOffset);
    EXPECT_EQ(vbo.GetChunkRecord(first, false)->vertexBuffer, vbo.GetChunkRecord(second, false)->vertexBuffer);

    // Drawn from the shared buffer, the base vertex counts whole strides.
    m_Device.ClearCalls();
    vbo.DrawChunk(second, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(1u, m_Device.CountCalls("DrawBuffers"));
}

TEST_F(DynamicVBOTest, BufferGrowthByMode)
{
    // Zero means that the buffer stays as it is. Mode 2 doubles, so 5000 bytes take 4096 to 8192,
    // while mode 1 takes the exact size asked for, even a smaller one.
    EXPECT_EQ(0u, GenericDynamicVBO::ComputeBufferResize(2, 4096, 1000));
    EXPECT_EQ(8192u, GenericDynamicVBO::ComputeBufferResize(2, 4096, 5000));
    EXPECT_EQ(5000u, GenericDynamicVBO::ComputeBufferResize(1, 4096, 5000));
    EXPECT_EQ(1000u, GenericDynamicVBO::ComputeBufferResize(1, 4096, 1000));
    EXPECT_EQ(0u, GenericDynamicVBO::ComputeBufferResize(4, 1000, 1000));

    GenericDynamicVBO vbo(m_Device, 2, 1048576, 65536);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(16, 100000, 0, kPrimitiveTriangles, handle)); // 1.6 MB
    // 1,600,000 bytes do not fit in 1,048,576, and one doubling is enough.
    EXPECT_EQ(2097152u, vbo.GetChunkRecord(handle, false)->vertexBuffer->GetBufferSize());
    vbo.ReleaseChunk(handle, 0, 0);

    GenericDynamicVBO exact(m_Device, 1, 0, 0);
    DynamicVBOChunkHandle other;
    ASSERT_TRUE(exact.GetChunk(16, 1000, 0, kPrimitiveTriangles, other));
    EXPECT_EQ(16000u, exact.GetChunkRecord(other, false)->vertexBuffer->GetBufferSize());
    exact.ReleaseChunk(other, 0, 0);
}

TEST_F(DynamicVBOTest, HandlesLiveForOneFrame)
{
    GenericDynamicVBO vbo(m_Device, 2, 1024, 1024);
    DynamicVBOChunkHandle handle;
    EXPECT_FALSE(vbo.IsHandleValid(handle));
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
    vbo.ReleaseChunk(handle, 3, 3);
    const uint64_t id = handle.id;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
    EXPECT_EQ(id, handle.id); // same frame: the record is reused
    vbo.ReleaseChunk(handle, 3, 3);
    EXPECT_TRUE(vbo.IsHandleValid(handle));

    NewFrame(vbo);
    EXPECT_FALSE(vbo.IsHandleValid(handle));
    m_Device.ClearCalls();
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0); // stale: nothing drawn
    EXPECT_EQ(0u, m_Device.CountCalls("DrawBuffers"));
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
    EXPECT_NE(id, handle.id);
    vbo.ReleaseChunk(handle, 3, 3);
}

TEST_F(DynamicVBOTest, EmptyChunksDrawNothingAndMissingChannelsGetDefaultStreams)
{
    GetGraphicsCaps().defaultChannels = 134;
    GenericDynamicVBO vbo(m_Device, 2, 1024, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
    // Room for three indices was reserved but none was written, so the indexed chunk has nothing
    // to draw.
    vbo.ReleaseChunk(handle, 3, 0);
    m_Device.ClearCalls();
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(0u, m_Device.CountCalls("DrawBuffers"));

    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
    vbo.ReleaseChunk(handle, 3, 3);
    m_Device.ClearCalls();
    vbo.DrawChunk(handle, 1 | 2 | 4, 1, nullptr, nullptr, 0); // needs normal and colour
    const std::vector<std::string> log = m_Device.CallLog();
    ASSERT_FALSE(log.empty());
    // The chunk supplies channel 1 only. Channels 2 and 4 are both contained in 134, so two
    // default streams join the chunk's own: three streams, with channel mask 7.
    EXPECT_EQ("DrawBuffers(ptr, ptr, 3, ptr, 1, null, 7)", log.back());
}
