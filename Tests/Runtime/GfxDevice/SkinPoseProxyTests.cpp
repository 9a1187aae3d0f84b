// Skin pose buffers through the recording client: a proxy at once, whose
// real buffer the device makes, fills, uses and deletes in order with the
// other commands (on the render thread when there is one).
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ThreadedResources.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"
#include "Tests/common/LogCapture.h"

namespace
{
class RealPose : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return bones; }
    int bones = 0;
    // Despite its name this is element 15 of the last matrix uploaded, not of the first; an upload
    // of no bones leaves 0.
    float firstValue = 0.0f;
};

// A device that skins on the GPU, noting what reached it and on which thread.
class SkinningMockDevice : public MockGfxDevice
{
public:
    SkinningMockDevice() : MockGfxDevice(kGfxRendererMetal) {}
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        Note();
        // The pointer stays in made after the buffer is deleted, so a test may compare it later
        // but must read its fields before the delete.
        made.push_back(new RealPose());
        return made.back();
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* bones, int count) override
    {
        Note();
        RealPose* real = static_cast<RealPose*>(pose);
        real->bones = count;
        // For three bones this reads bones[2].m_Data[15]. The test on count keeps an empty upload
        // from indexing bones[-1].
        real->firstValue = count > 0 ? bones[count - 1].m_Data[15] : 0.0f;
    }
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* second, GPUSkinPoseBuffer* pose, VertexBuffer* destination, int vertexCount, int boneCount,
                   int layout, bool last) override
    {
        Note();
        skinnedWith = pose;
        skinnedSource = source.buffer;
        skinnedDestination = destination;
        skinnedCounts = {vertexCount, boneCount, layout, last ? 1 : 0};
        (void)second;
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override
    {
        Note();
        deleted.push_back(pose);
        delete static_cast<RealPose*>(pose);
    }
    // Runs on whichever thread executes the command. The lock covers the thread list alone; the
    // other fields are plain, so the test reads them after FinishCommands has returned.
    void Note()
    {
        std::lock_guard<std::mutex> guard(lock);
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::vector<RealPose*> made;
    std::vector<GPUSkinPoseBuffer*> deleted;
    GPUSkinPoseBuffer* skinnedWith = nullptr;
    VertexBuffer* skinnedSource = nullptr;
    VertexBuffer* skinnedDestination = nullptr;
    std::vector<int> skinnedCounts;
};

GfxDevice* CreateSkinningMock() { return new SkinningMockDevice(); }

// The parameter is the flag word handed to CreateGfxDeviceClient, so one test body runs both
// without and with a render thread.
class SkinPoseProxyTest : public testing::TestWithParam<uint32_t>
{
protected:
    void SetUp() override
    {
        // The factory has to be in place before the client is created: the cast of GetRealDevice
        // below holds because the client's device came from CreateSkinningMock.
        SetGfxDeviceFactory(kGfxRendererMetal, CreateSkinningMock);
        LogCapture quiet;
        m_Client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererMetal, GetParam()));
        ASSERT_NE(m_Client, nullptr);
        m_Mock = static_cast<SkinningMockDevice*>(m_Client->GetRealDevice());
    }
    void TearDown() override
    {
        delete m_Client;
        SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
    }
    GfxDeviceClient* m_Client = nullptr;
    SkinningMockDevice* m_Mock = nullptr;
};
} // namespace

TEST_P(SkinPoseProxyTest, TheRealBufferIsMadeFilledUsedAndDeletedInOrder)
{
    GPUSkinPoseBuffer* pose = m_Client->CreateGPUSkinPoseBuffer();
    ASSERT_NE(pose, nullptr);
    std::vector<Matrix4x4f> bones(3);
    for (size_t i = 0; i < bones.size(); ++i)
        bones[i].SetIdentity();
    // An identity matrix has 1 in element 15, so a 7 in the mock proves that this matrix arrived,
    // and that it was the last of the three.
    bones[2].m_Data[15] = 7.0f;
    m_Client->UpdateSkinPoseBuffer(pose, bones.data(), 3);
    // The count is the proxy's own at once; the caller's matrices may change.
    EXPECT_EQ(pose->GetBoneCount(), 3);
    // Overwrites the caller's matrix while the upload may still be queued. Had the client kept the
    // pointer instead of the values, the render thread could read 0 here and the check for 7 below
    // would fail.
    bones[2].m_Data[15] = 0.0f;

    VertexBuffer* source = m_Client->CreateVertexBuffer();
    VertexBuffer* destination = m_Client->CreateVertexBuffer();
    VertexStreamSource stream;
    stream.buffer = source;
    stream.stride = 32;
    m_Client->SkinOnGPU(stream, nullptr, pose, destination, 12, 3, 2, true);
    // Waits for the queued commands. In threaded mode the mock's fields are written on the render
    // thread, and reading them earlier would be a race.
    m_Client->FinishCommands();

    ASSERT_EQ(m_Mock->made.size(), 1u);
    RealPose* real = m_Mock->made[0];
    EXPECT_EQ(real->bones, 3);
    EXPECT_EQ(real->firstValue, 7.0f);
    EXPECT_EQ(m_Mock->skinnedWith, real);
    // The device must be given its own vertex buffers, not the objects the client handed to the
    // caller.
    EXPECT_NE(m_Mock->skinnedSource, source);
    EXPECT_NE(m_Mock->skinnedSource, nullptr);
    EXPECT_NE(m_Mock->skinnedDestination, destination);
    EXPECT_EQ(m_Mock->skinnedCounts, (std::vector<int>{12, 3, 2, 1}));

    m_Client->DeleteGPUSkinPoseBuffer(pose);
    m_Client->DeleteBuffer(source);
    m_Client->DeleteBuffer(destination);
    m_Client->FinishCommands();
    ASSERT_EQ(m_Mock->deleted.size(), 1u);
    EXPECT_EQ(m_Mock->deleted[0], static_cast<GPUSkinPoseBuffer*>(real));
    // Create, update, skin and delete each noted a thread id. With parameter 0 those ids equal the
    // test's own thread; with the threaded flag none may.
    const bool threaded = GetParam() != 0;
    for (std::thread::id id : m_Mock->threads)
        EXPECT_EQ(id != std::this_thread::get_id(), threaded);
}

INSTANTIATE_TEST_SUITE_P(Modes, SkinPoseProxyTest, testing::Values(0u, static_cast<uint32_t>(kGfxCreateThreaded)),
                         [](const testing::TestParamInfo<uint32_t>& info) { return info.param == 0 ? std::string("Direct") : std::string("Threaded"); });
