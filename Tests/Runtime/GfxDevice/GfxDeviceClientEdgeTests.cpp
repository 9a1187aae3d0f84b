// Edge cases of the recording client and the worker: stream forms of bulk
// data, unknown commands, bad buffer writes, fences, ownership nesting,
// state deduplication and frame pacing.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Platform/Metal/MetalKit.h"
#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/GfxDevice/GfxCommandIds.h"
#include "Runtime/GfxDevice/ThreadedResources.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"
#include "Tests/common/LogCapture.h"

// Writes the fence counters of client and worker directly, so that tests can start next to the
// 32-bit wrap instead of inserting billions of fences.
class GfxDeviceClientTestAccess
{
public:
    static void SetFenceCounter(GfxDeviceClient& client, uint32_t value) { client.m_CPUFence = value; }
    static void SetPassedFence(GfxDeviceWorker& worker, uint32_t value) { worker.m_PassedFence.store(value); }
};

namespace
{
// The mock with the data pointer of the last 2D upload kept.
class UploadMockDevice : public MockGfxDevice
{
public:
    UploadMockDevice() : MockGfxDevice(kGfxRendererMetal) {}
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags,
                         int unusedValue, int colorSpace) override
    {
        // Only the address is kept, to tell later whether the data came from the ring or from the
        // caller. The contents are checked here, during the call, because the memory may be reused
        // afterwards.
        lastUpload = data;
        lastUploadMatches = data != nullptr && dataSize > 0 && data[0] == 0x5A && data[dataSize - 1] == 0xA5;
        MockGfxDevice::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags, unusedValue, colorSpace);
    }
    void SetTextureName(TextureID texture, const char* name) override { KeepName("texture", name); MockGfxDevice::SetTextureName(texture, name); }
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override
    {
        // A null object is recorded under another word, so a name that arrives without its real
        // object fails the comparison in the test.
        KeepName(surface != nullptr ? "surface" : "no surface", name);
        MockGfxDevice::SetRenderSurfaceName(surface, name);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override
    {
        KeepName(buffer != nullptr ? "buffer" : "no buffer", name);
        MockGfxDevice::SetBufferName(buffer, name);
    }
    void SetGpuProgramName(GpuProgram* program, const char* name) override { KeepName("program", name); MockGfxDevice::SetGpuProgramName(program, name); }
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues) override
    {
        switchThread = std::this_thread::get_id();
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            switchedPrograms[stage] = programs[stage];
            // Cleared first, so a stage that gets no values ends up empty instead of keeping those
            // of the previous switch.
            switchedValues[stage].clear();
            if (stageValues != nullptr && stageValues[stage] != nullptr)
                switchedValues[stage].assign(stageValues[stage], stageValues[stage] + 32);
        }
        MockGfxDevice::SetShadersThreadable(programs, params, stageValues);
    }
    // A command that hands out an object autoreleased, and the next one,
    // which sees whether the pool of the first has ended.
    void BlendBarrier() override
    {
        poolDepth = mtl::AutoreleasePool::Depth();
        auto object = std::make_shared<int>(7);
        // The weak pointer does not keep the object alive. Once this function returns, the
        // autorelease pool is the only owner, so the pointer expires when that pool ends.
        autoreleased = object;
        mtl::Autorelease(object);
        MockGfxDevice::BlendBarrier();
    }
    void SetWireframe(bool on) override
    {
        releasedBeforeNextCommand = autoreleased.expired();
        MockGfxDevice::SetWireframe(on);
    }
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override
    {
        const int32_t at = sheet.FindFloat(1);
        // A negative result means that the sheet has no such float; otherwise it is a byte offset
        // into the sheet's values.
        if (at >= 0)
            std::memcpy(&appliedFloat, sheet.GetValueBytes().data() + at, 4);
        MockGfxDevice::ApplyShaderProperties(sheet);
    }
    float appliedFloat = 0.0f;
    size_t poolDepth = 0;
    std::weak_ptr<int> autoreleased;
    bool releasedBeforeNextCommand = false;
    std::thread::id switchThread;
    GpuProgram* switchedPrograms[kShaderTypeCount] = {};
    std::vector<uint8_t> switchedValues[kShaderTypeCount];
    // Notes the name together with the thread that delivered it. The text is copied into a string,
    // so it outlives the command data it was read from.
    void KeepName(const char* what, const char* name)
    {
        names.push_back(std::string(what) + "=" + name);
        nameThreads.push_back(std::this_thread::get_id());
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        declarationThreads.push_back(std::this_thread::get_id());
        MockGfxDevice::GetVertexDeclaration(channels);
        // Gives one of two fixed objects, chosen by the first channel's dimension, so a test can
        // tell by address which layout a draw was given. The base class is called only so that the
        // call is logged.
        return channels.channels[0].dimension == 3 ? &positions : &others;
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channelMask) override
    {
        drawnDeclarations.push_back(declaration);
        MockGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    VertexDeclaration positions;
    VertexDeclaration others;
    std::vector<std::thread::id> declarationThreads;
    std::vector<VertexDeclaration*> drawnDeclarations;
    const uint8_t* lastUpload = nullptr;
    bool lastUploadMatches = false;
    std::vector<std::string> names;
    std::vector<std::thread::id> nameThreads;
};

GfxDevice* CreateUploadMock() { return new UploadMockDevice(); }

// Runs a real render thread on top of the mock. Calls on m_Client are recorded on the test's
// thread and replayed on the other one, so a test calls FinishCommands before it looks at the
// mock.
class ThreadedClientFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The factory has to be in place before the client is created, since the client obtains
        // its real device through it.
        SetGfxDeviceFactory(kGfxRendererMetal, CreateUploadMock);
        LogCapture quiet;
        m_Client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateThreaded));
        ASSERT_NE(m_Client, nullptr);
        m_Mock = static_cast<UploadMockDevice*>(m_Client->GetRealDevice());
        // Drains the commands of the start-up before clearing the log. Otherwise the render thread
        // could still add to it, and tests that compare the whole log would see those calls.
        m_Client->FinishCommands();
        m_Mock->ClearCalls();
    }
    void TearDown() override
    {
        delete m_Client;
        // The factory is global, so it is taken out again for the tests that follow.
        SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
    }
    GfxDeviceClient* m_Client = nullptr;
    UploadMockDevice* m_Mock = nullptr;
};

// A worker replaying a stream on the calling thread.
struct DirectWorker
{
    // The worker keeps the address of the stream, so the stream has to stay declared before it: it
    // is then built first and destroyed last.
    DirectWorker() : stream(ThreadedCommandStream::kModeRing, 1 << 16), worker(&stream)
    {
        mock = new MockGfxDevice(kGfxRendererMetal);
        worker.Start(mock, false);
    }
    template<class T>
    void Write(const T& value) { stream.WriteValue(value); }
    void Replay()
    {
        // Written data has to be submitted before the reader may see it. Both ends are on this
        // thread, so nobody else could submit it while the worker reads.
        stream.WriteSubmitData();
        // Replays a single command, so a test writes one complete command for each call of Replay.
        worker.ReplayCommand(stream);
    }
    ThreadedCommandStream stream;
    GfxDeviceWorker worker;
    MockGfxDevice* mock;
};
} // namespace

// An unknown id is reported and then becomes the last command itself. That is why each message
// names the id before it, starting with 10001, the value of kGfxCmdInvalidateState.
TEST(GfxDeviceWorker, UnknownCommandsAreReportedWithThePreviousOne)
{
    DirectWorker w;
    LogCapture log;
    w.Write<uint32_t>(kGfxCmdInvalidateState);
    w.Replay();
    w.Write<uint32_t>(10000);
    w.Replay();
    EXPECT_EQ(w.worker.GetLastCommand(), 10000u);
    w.Write<uint32_t>(10181);
    w.Replay();
    w.Write<uint32_t>(10002);
    w.Replay();
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10000 (Last command: 10001)"));
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10181 (Last command: 10000)"));
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10002 (Last command: 10181)"));
    EXPECT_EQ(w.worker.GetLastCommand(), 10002u);
}

TEST(GfxDeviceWorker, BufferWritePastTheEndIsRefused)
{
    DirectWorker w;
    VertexBuffer* real = w.mock->CreateVertexBuffer();
    w.mock->UpdateBuffer(real, 0, 0, 16, nullptr, 0);
    ThreadedVertexBuffer proxy;
    // Commands carry the client's proxy, and the worker follows its real pointer to the 16-byte
    // buffer of the mock.
    proxy.real = real;
    const uint8_t bytes[16] = {1, 2, 3};
    struct Case
    {
        uint64_t offset;
        // The buffer has 16 bytes: 16 from offset 0 just fill it, while 16 from offset 1 would end
        // at byte 17.
        uint64_t size;
        bool accepted;
    } cases[] = {{0, 16, true}, {1, 16, false}, {17, 0, false}, {0, 17, false}, {~0ull, 2, false}};
    for (const Case& c : cases)
    {
        w.mock->ClearCalls();
        LogCapture log;
        w.Write<uint32_t>(kGfxCmdEndBufferWrite);
        w.Write<GfxBuffer*>(&proxy);
        w.Write<uint64_t>(c.offset);
        w.Write<uint64_t>(c.size);
        // Inline data takes whole 4-byte units in the stream, so the size is rounded up: 16 stays
        // 16, and 13 would become 16.
        const uint32_t padded = static_cast<uint32_t>((std::min<uint64_t>(c.size, 16) + 3) & ~3ull);
        if (c.size <= 16)
            std::memcpy(w.stream.GetWritePointer(padded, 4), bytes, c.size);
        else
            std::memset(w.stream.GetWritePointer(20, 4), 0, 20);
        w.Replay();
        EXPECT_EQ(w.mock->CountCalls("BeginBufferWrite"), c.accepted ? 1u : 0u) << c.offset << "+" << c.size;
        EXPECT_EQ(log.Contains("Illegal offset/size in BeginBufferWrite()"), !c.accepted) << c.offset << "+" << c.size;
        if (!c.accepted)
            break; // the refused record's block is left unread, as the replay does
    }
    w.mock->DeleteBuffer(real);
}

// Both commands are submitted before the loop starts, so the second one is there to be read and is
// skipped only because of the quit.
TEST(GfxDeviceWorker, QuitEndsTheLoopBeforeLaterCommands)
{
    DirectWorker w;
    w.Write<uint32_t>(kGfxCmdQuit);
    w.Write<uint32_t>(kGfxCmdInvalidateState);
    w.stream.WriteSubmitData();
    w.worker.RunCommandLoop();
    EXPECT_TRUE(w.worker.IsQuitting());
    EXPECT_EQ(w.mock->CountCalls("InvalidateState"), 0u);
}

TEST(GfxDeviceWorker, FenceCounterSkipsZero)
{
    DirectWorker w;
    // Adding one to 0xFFFFFFFF gives 0. The worker must go on to 1, because 0 is the answer of a
    // client that has no render thread and so no fences.
    GfxDeviceClientTestAccess::SetPassedFence(w.worker, 0xFFFFFFFFu);
    w.Write<uint32_t>(kGfxCmdInsertCPUFence);
    w.Replay();
    EXPECT_EQ(w.worker.GetPassedFence(), 1u);
}

TEST_F(ThreadedClientFixture, BulkDataOfHalfTheRingGoesInlineAndMoreIsStreamed)
{
    // The limit is inclusive: exactly half the ring is still copied into it, and one byte more
    // takes the streamed way.
    for (size_t size : {size_t(GfxDeviceClient::kRingSize / 2), size_t(GfxDeviceClient::kRingSize / 2 + 1)})
    {
        std::vector<uint8_t> data(size, 0);
        data.front() = 0x5A;
        data.back() = 0xA5;
        // The ninth argument holds the upload flags. With 0 the data is copied, so the caller's
        // vector may go once the commands have finished.
        m_Client->UploadTexture2D(TextureID(50), kTexDim2D, data.data(), data.size(), 16, 16, 4, 1, 0, 0, 0);
        m_Client->FinishCommands();
        const uint8_t* ring = m_Client->GetCommandStream()->GetBuffer();
        // An address within the ring shows that the device read the pixels in place; streamed data
        // arrives from memory elsewhere.
        const bool inRing = m_Mock->lastUpload >= ring && m_Mock->lastUpload < ring + GfxDeviceClient::kRingSize;
        EXPECT_EQ(inRing, size == GfxDeviceClient::kRingSize / 2) << size;
        EXPECT_TRUE(m_Mock->lastUploadMatches) << size;
    }
    // By reference: the caller's memory itself.
    std::vector<uint8_t> data(64, 0);
    data.front() = 0x5A;
    data.back() = 0xA5;
    // Upload flag 1 passes the caller's pointer through without a copy. The memory must therefore
    // stay valid and unchanged until the render thread has used it, here until FinishCommands
    // returns.
    m_Client->UploadTexture2D(TextureID(51), kTexDim2D, data.data(), data.size(), 4, 4, 4, 1, 1, 0, 0);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->lastUpload, data.data());
}

TEST_F(ThreadedClientFixture, FencesWrapPastZeroAndFutureFencesAreRefused)
{
    // Client and worker count fences separately and agree only if they start from the same value,
    // so both are set. This is possible here because SetUp has drained the queue.
    GfxDeviceClientTestAccess::SetFenceCounter(*m_Client, 0xFFFFFFFEu);
    GfxDeviceClientTestAccess::SetPassedFence(*m_Client->GetWorker(), 0xFFFFFFFEu);
    // Asking for the next fence does not use it up: the insertion that follows returns the same
    // number.
    EXPECT_EQ(m_Client->GetNextCPUFence(), 0xFFFFFFFFu);
    EXPECT_EQ(m_Client->InsertCPUFence(), 0xFFFFFFFFu);
    EXPECT_EQ(m_Client->GetNextCPUFence(), 1u);
    const uint32_t fence = m_Client->InsertCPUFence();
    EXPECT_EQ(fence, 1u);
    m_Client->WaitOnCPUFence(fence);
    EXPECT_EQ(m_Client->GetWorker()->GetPassedFence(), 1u);

    LogCapture log;
    // Fence 5 is ahead of the last one inserted, which was 1. No command in the queue would ever
    // reach it, so the wait is refused with a message instead of blocking.
    m_Client->WaitOnCPUFence(5);
    EXPECT_TRUE(log.Contains("CPU fence is invalid or very old!"));
}

TEST_F(ThreadedClientFixture, NestedOwnershipHandsTheContextOverOnce)
{
    m_Client->AcquireThreadOwnership();
    // The second acquire only deepens the nesting. Recording resumes after the matching second
    // release, not after the first.
    m_Client->AcquireThreadOwnership();
    EXPECT_FALSE(m_Client->IsRecordingCommands());
    m_Client->SetViewport(RectInt(0, 0, 8, 8)); // straight to the device
    m_Client->ReleaseThreadOwnership();
    EXPECT_FALSE(m_Client->IsRecordingCommands());
    m_Client->ReleaseThreadOwnership();
    EXPECT_TRUE(m_Client->IsRecordingCommands());
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CountCalls("AcquireThreadOwnership"), 2u); // main thread once, render thread once
    EXPECT_EQ(m_Mock->CountCalls("ReleaseThreadOwnership"), 2u);
    // The viewport was set while the main thread held the context, so it reached the device once
    // and was not recorded as well.
    EXPECT_EQ(m_Mock->CountCalls("SetViewport"), 1u);
}

TEST_F(ThreadedClientFixture, StateDescriptionsAreCreatedOnce)
{
    GfxBlendState blend;
    blend.flags = 9;
    DeviceBlendState* first = m_Client->CreateBlendState(blend);
    // An equal description gives back the same object without a new command, so the device sees
    // two creations for three requests.
    EXPECT_EQ(m_Client->CreateBlendState(blend), first);
    blend.flags = 10;
    EXPECT_NE(m_Client->CreateBlendState(blend), first);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CountCalls("CreateBlendState"), 2u);
    // The client hands out its own wrapper at once and the render thread fills in the real object
    // later, so this may be read only after FinishCommands.
    EXPECT_NE(reinterpret_cast<const ClientBlendState*>(first)->real, nullptr);
}

TEST_F(ThreadedClientFixture, VertexDeclarationsAreHandedOutAtOnceAndMadeWhereTheyAreDrawn)
{
    VertexChannelsInfo positionLayout = {};
    // Dimension 3 in channel 0 is what makes the mock answer with its positions object. The colour
    // layout leaves that channel at 0 and gets the other one.
    positionLayout.channels[0].dimension = 3;
    VertexChannelsInfo colorLayout = {};
    colorLayout.channels[2].dimension = 4;
    VertexDeclaration* position = m_Client->GetVertexDeclaration(positionLayout);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(m_Client->GetVertexDeclaration(positionLayout), position);
    VertexDeclaration* color = m_Client->GetVertexDeclaration(colorLayout);
    EXPECT_NE(color, position);
    m_Client->FinishCommands();
    // Asking never waits for the render thread nor reaches the device.
    EXPECT_EQ(m_Mock->CountCalls("GetVertexDeclaration"), 0u);

    VertexBuffer* buffer = m_Client->CreateVertexBuffer();
    const VertexStreamSource stream = {buffer, 12};
    DrawBuffersRange range = {};
    // The repeated declaration shows that the real one is kept after its first draw, and the null
    // one that a draw without a declaration passes through as null.
    for (VertexDeclaration* declaration : {position, position, color, static_cast<VertexDeclaration*>(nullptr)})
        m_Client->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->drawnDeclarations,
              (std::vector<VertexDeclaration*>{&m_Mock->positions, &m_Mock->positions, &m_Mock->others, nullptr}));
    // Once per layout, on the render thread.
    ASSERT_EQ(m_Mock->declarationThreads.size(), 2u);
    for (std::thread::id thread : m_Mock->declarationThreads)
        EXPECT_NE(thread, std::this_thread::get_id());
    m_Client->DeleteBuffer(buffer);
    m_Client->FinishCommands();
}

TEST_F(ThreadedClientFixture, DebugNamesReachTheRealObjectsOnTheRenderThread)
{
    VertexBuffer* buffer = m_Client->CreateVertexBuffer();
    RenderSurfaceHandle surface = m_Client->CreateRenderColorSurface(TextureID(60), 8, 8, 1, 1, kTexDim2D, 0, 0);
    // With the terminator the names take 1, 4, 5 and 27 bytes, so they cover a name that fills its
    // 4-byte unit exactly as well as names that need padding.
    m_Client->SetTextureName(TextureID(60), "");
    m_Client->SetRenderSurfaceName(surface, "abc");
    m_Client->SetBufferName(buffer, "four");
    // A null program still has its name delivered; the command does not depend on a real object
    // being there.
    m_Client->SetGpuProgramName(nullptr, "a name longer than one unit");
    // A later command still reads from its own place.
    m_Client->SetSRGBWrite(true);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->names, (std::vector<std::string>{"texture=", "surface=abc", "buffer=four", "program=a name longer than one unit"}));
    for (std::thread::id thread : m_Mock->nameThreads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(m_Mock->CountCalls("SetSRGBWrite"), 1u);
    m_Client->DestroyRenderSurface(surface);
    m_Client->DeleteBuffer(buffer);
    m_Client->FinishCommands();
}

TEST(GfxDeviceWorker, DebugNamesCarryTheirLengthWithTheTerminator)
{
    // An empty name: n = 1 and one 4-byte unit holding the zero; a name
    // after a pointer has 4 bytes of padding before it.
    DirectWorker w;
    w.Write<uint32_t>(kGfxCmdSetTextureName);
    w.Write<uint32_t>(61);
    // The count includes the terminator, so even an empty name has 1 and is followed by one unit
    // of data.
    w.Write<uint32_t>(1);
    w.Write<uint32_t>(0);
    w.Replay();
    w.Write<uint32_t>(kGfxCmdSetGpuProgramName);
    w.Write<const void*>(nullptr);
    w.Write<uint32_t>(4);
    w.Write<uint32_t>(0);
    // In little-endian memory the lowest byte comes first, giving a, b, c and the terminating
    // zero: the 4 bytes announced above.
    w.Write<uint32_t>(0x00636261); // "abc"
    w.Replay();
    // A plain command at the end shows that both names were read to their exact length. One unit
    // too many or too few would make the worker take the wrong word as the command.
    w.Write<uint32_t>(kGfxCmdSetSRGBWrite);
    w.Write<uint32_t>(1);
    w.Replay();
    EXPECT_EQ(w.mock->CallLog(), (std::vector<std::string>{"SetTextureName(id:61, ptr)", "SetGpuProgramName(null, ptr)", "SetSRGBWrite(true)"}));
}

TEST_F(ThreadedClientFixture, WholeBufferWriteAndEmptyWrite)
{
    VertexBuffer* vb = m_Client->CreateVertexBuffer();
    // Null data only sets the size, so the buffer has 64 bytes before the first write begins.
    m_Client->UpdateBuffer(vb, 0, 0, 64, nullptr, 0);
    // A size of zero asks for everything from the offset to the end, which is why the device later
    // sees a write of 64 bytes. The pointer is staging memory: the real buffer is written when the
    // render thread replays the end of the write.
    uint8_t* staging = static_cast<uint8_t*>(m_Client->BeginBufferWrite(vb, 0, 0));
    ASSERT_NE(staging, nullptr);
    std::memset(staging, 7, 64);
    m_Client->EndBufferWrite(vb, 64);
    ASSERT_NE(m_Client->BeginBufferWrite(vb, 0, 0), nullptr);
    // Ending with zero bytes sends nothing, so the device sees one begin and one end for the two
    // writes made here.
    m_Client->EndBufferWrite(vb, 0);
    m_Client->FinishCommands();
    const std::vector<std::string> log = m_Mock->CallLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "BeginBufferWrite(ptr, 0, 64)"), 1);
    EXPECT_EQ(m_Mock->CountCalls("EndBufferWrite"), 1u);
    m_Client->DeleteBuffer(vb);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CountCalls("DeleteBuffer"), 1u);
}

TEST_F(ThreadedClientFixture, FramesEndOnceAndPresentsPaceTheNextFrame)
{
    m_Client->BeginFrame();
    m_Client->EndFrame();
    // A frame that has already ended is not ended again: of the four calls in this test three
    // reach the device. Presents are not filtered that way, and all three arrive.
    m_Client->EndFrame();
    m_Client->PresentFrame(0);
    m_Client->PresentFrame(0);
    // Only the first present signals: this frame waits for one signal.
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->PresentFrame(0);
    // Waits for the signal of the present just above. If that present had not signalled, the test
    // would hang here.
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CountCalls("EndFrame"), 3u);
    EXPECT_EQ(m_Mock->CountCalls("PresentFrame"), 3u);
    EXPECT_EQ(m_Mock->CountCalls("BeginFrame"), 3u);
}

TEST_F(ThreadedClientFixture, SurfacesGetTheirRealRecordsOnTheRenderThread)
{
    // The handle is returned before the device has made its surface, so the platform record is
    // looked up only after FinishCommands.
    RenderSurfaceHandle surface = m_Client->CreateRenderColorSurface(TextureID(300), 8, 8, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(surface, nullptr);
    m_Client->FinishCommands();
    EXPECT_NE(m_Client->GetPlatformSurface(surface), nullptr);
    EXPECT_EQ(surface->flags & kSurfaceCreateNoTexture, 0u);
    m_Client->DestroyRenderSurface(surface);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CountCalls("DeallocRenderSurface"), 1u);
}

// The render thread creates the surface from its description at the time of
// the request, not from the record the main thread goes on changing (an
// activation takes the record's load and store actions meanwhile).
TEST_F(ThreadedClientFixture, ASurfaceIsMadeFromItsDescriptionAtTheRequest)
{
    RenderSurfaceHandle surface = m_Client->CreateRenderColorSurface(TextureID(301), 8, 4, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(surface, nullptr);
    // The store action is remembered and then both actions are changed on the client's record. The
    // real surface must show the values from the time of the call: load action 0 and the
    // remembered store action.
    const uint8_t requestedStore = surface->storeAction;
    surface->loadAction = kGfxRTLoadActionDontCare;
    surface->storeAction = uint8_t(requestedStore + 1);
    m_Client->FinishCommands();
    const RenderSurfaceBase* real = m_Client->GetPlatformSurface(surface);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->width, 8);
    EXPECT_EQ(real->height, 4);
    EXPECT_EQ(real->loadAction, 0);
    EXPECT_EQ(real->storeAction, requestedStore);
    m_Client->DestroyRenderSurface(surface);
    m_Client->FinishCommands();
}

TEST(GfxDeviceClient, WithoutARenderThreadCallsGoStraightToTheDevice)
{
    SetGfxDeviceFactory(kGfxRendererMetal, CreateUploadMock);
    GfxDevice* device = nullptr;
    {
        LogCapture quiet;
        // Without the threaded flag the client has no stream and no worker, and the mode becomes
        // 2.
        device = CreateGfxDeviceClient(kGfxRendererMetal, 0);
    }
    ASSERT_NE(device, nullptr);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(device);
    EXPECT_EQ(GetClientMode(), 2);
    EXPECT_EQ(client->GetCommandStream(), nullptr);
    EXPECT_EQ(client->InsertCPUFence(), 0u);
    EXPECT_EQ(client->GetNextCPUFence(), 0u);
    // There is no render thread to wait for, so any fence number returns at once.
    client->WaitOnCPUFence(3);
    MockGfxDevice* mock = static_cast<MockGfxDevice*>(client->GetRealDevice());
    mock->ClearCalls();
    VertexBuffer* vb = client->CreateVertexBuffer();
    client->DeleteBuffer(vb);
    client->SetViewport(RectInt(1, 2, 3, 4));
    // The log is complete without FinishCommands because each call ran on the device before it
    // returned.
    EXPECT_EQ(mock->CallLog(), (std::vector<std::string>{"CreateVertexBuffer()", "DeleteBuffer(ptr)", "SetViewport({1,2,3,4})"}));
    // A program the device refused is no program; constant-buffer cells are
    // made and freed on the calling thread.
    const uint8_t code[4] = {1, 2, 3, 4};
    EXPECT_FALSE(client->CreateComputeProgram(code, sizeof(code)).IsValid());
    const uint32_t sizes[2] = {16, 32};
    ConstantBufferHandle buffers[2];
    client->CreateComputeConstantBuffers(2, sizes, buffers);
    EXPECT_NE(buffers[1].object, nullptr);
    // Destroying also clears the caller's handles, so they no longer point at freed cells. Both
    // buffers go to the device in one call.
    client->DestroyComputeConstantBuffers(2, buffers);
    EXPECT_EQ(buffers[1].object, nullptr);
    EXPECT_EQ(mock->CountCalls("DestroyComputeConstantBuffers"), 1u);
    delete device;
    SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
}

TEST(GfxDeviceClient, MissingRealDeviceGivesNoClient)
{
    // Without a factory no real device can be made. Creation must then return null and leave the
    // client mode at 0, even though a render thread was asked for.
    SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
    LogCapture quiet;
    EXPECT_EQ(CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateThreaded), nullptr);
    EXPECT_EQ(GetClientMode(), 0);
}

TEST_F(ThreadedClientFixture, DisplayListHoldingATextureUploadIsNotKept)
{
    ASSERT_TRUE(m_Client->BeginRecording());
    const uint8_t pixels[16] = {0x5A, 0, 0, 0xA5};
    // Only the first 4 bytes of the array are sent, which is one pixel.
    m_Client->UploadTexture2D(TextureID(60), kTexDim2D, pixels, 4, 1, 1, 4, 1, 0, 0, 0);
    // Starts with a pointer that is not null, so the check below proves that EndRecording itself
    // sets it to null when it refuses to keep the list.
    ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(1);
    EXPECT_FALSE(m_Client->EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CountCalls("UploadTexture2D"), 1u); // run once all the same
}

TEST_F(ThreadedClientFixture, NestedDisplayListsReturnToTheMainStream)
{
    ThreadedDisplayList* inner = nullptr;
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetViewport(RectInt(1, 1, 1, 1));
    ASSERT_TRUE(m_Client->EndRecording(&inner));
    ThreadedDisplayList* middle = nullptr;
    ASSERT_TRUE(m_Client->BeginRecording());
    // Calling a list while another is being recorded stores the call rather than the commands, so
    // the lists nest three deep when the outer one is replayed.
    inner->Call(*m_Client);
    ASSERT_TRUE(m_Client->EndRecording(&middle));
    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(m_Client->BeginRecording());
    middle->Call(*m_Client);
    ASSERT_TRUE(m_Client->EndRecording(&outer));
    m_Client->FinishCommands();
    // EndRecording also runs what was recorded, so each of the three lists has already set the
    // viewport once. Those calls are cleared away before the replay under test.
    m_Mock->ClearCalls();

    outer->Call(*m_Client);
    // Recorded after the call in the ring itself. It runs only if the worker finds its way back
    // from three nested lists to the main stream.
    m_Client->InvalidateState();
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CallNames(), (std::vector<std::string>{"SetViewport", "InvalidateState", "FinishCommands"}));
    EXPECT_EQ(m_Client->GetWorker()->GetNestingDepth(), 0);
    EXPECT_TRUE(m_Client->GetWorker()->IsReadingMainStream());
    // Each list is referenced by the caller alone once the replays are done.
    EXPECT_EQ(inner->GetRefCount(), 2); // the caller's and the middle list's recorded call
    EXPECT_EQ(outer->GetRefCount(), 1);
    outer->Release(kMemGfxDevice);
    middle->Release(kMemGfxDevice);
    inner->Release(kMemGfxDevice);
}

TEST_F(ThreadedClientFixture, WaitingCallsInsideARecordingUseTheRing)
{
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetViewport(RectInt(2, 2, 2, 2));
    // Calls that wait for the render thread cannot sit in a list that has not been submitted, or
    // the wait would not end. They go into the ring and so overtake the viewport recorded before
    // them.
    m_Client->FinishCommands();
    uint8_t pixels[4 * 4 * 4] = {};
    m_Client->CaptureScreenshot(0, 0, 4, 4, pixels);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list));
    m_Client->FinishCommands();
    // The viewport runs when the recording ends, after the first FinishCommands and the screenshot
    // and before the second FinishCommands.
    EXPECT_EQ(m_Mock->CallNames(), (std::vector<std::string>{"FinishCommands", "CaptureScreenshot", "SetViewport", "FinishCommands"}));
    list->Release(kMemGfxDevice);
}

TEST(GfxDeviceClient, DisplayListWithoutARenderThreadRunsOnTheCallingThread)
{
    SetGfxDeviceFactory(kGfxRendererMetal, CreateUploadMock);
    GfxDeviceClient* client = nullptr;
    {
        LogCapture quiet;
        client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererMetal, 0));
    }
    ASSERT_NE(client, nullptr);
    MockGfxDevice* mock = static_cast<MockGfxDevice*>(client->GetRealDevice());
    mock->ClearCalls();
    ASSERT_TRUE(client->BeginRecording());
    client->SetViewport(RectInt(3, 3, 3, 3));
    client->FinishCommands();
    // The viewport is held back in the list although there is no render thread, while
    // FinishCommands goes straight through.
    EXPECT_EQ(mock->CallNames(), (std::vector<std::string>{"FinishCommands"}));
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list));
    list->Call(*client);
    // The viewport appears twice: once from EndRecording, which runs the fresh list, and once from
    // the explicit call.
    EXPECT_EQ(mock->CallLog(), (std::vector<std::string>{"FinishCommands()", "SetViewport({3,3,3,3})", "SetViewport({3,3,3,3})"}));
    for (const MockGfxCall& call : mock->Calls())
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    list->Release(kMemGfxDevice);
    delete client;
    SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
}

TEST_F(ThreadedClientFixture, CallsWithoutACommandRunAfterEverythingRecordedBefore)
{
    m_Client->SetViewport(RectInt(5, 5, 5, 5));
    m_Client->DrawNullGeometry(kPrimitivePoints, 3, 1);
    m_Client->CopyTexture(TextureID(1), TextureID(2));
    m_Client->AddSetPassCall();
    m_Client->BeginFrameStats();
    m_Client->EndFrameStats();
    m_Client->FinishCommands();
    std::vector<std::string> names = m_Mock->CallNames();
    // The hand-overs of the context around these calls are dropped from the list, because only the
    // order of the calls themselves matters here.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n == "AcquireThreadOwnership" || n == "ReleaseThreadOwnership"; }),
                names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SetViewport", "DrawNullGeometry", "CopyTexture", "AddSetPassCall", "BeginFrameStats", "EndFrameStats",
                                               "FinishCommands"}));
}

TEST_F(ThreadedClientFixture, RenderTargetsAreTrackedWithTheirUsage)
{
    RenderSurfaceHandle color = m_Client->CreateRenderColorSurface(TextureID(310), 16, 16, 1, 1, kTexDim2D, 0, 0);
    // The depth surface is 8 by 8 and the colour surface 16 by 16, a mismatch made on purpose for
    // the message checked below.
    RenderSurfaceHandle depth = m_Client->CreateRenderDepthSurface(TextureID(311), 8, 8, 1, kTexDim2D, 1, 0);
    RenderSurfaceSetup setup;
    setup.colorCount = 1;
    setup.color[0] = m_Client->GetBackBufferColorSurface();
    setup.depth = depth;
    {
        LogCapture log;
        m_Client->SetRenderTargets(setup); // a back buffer may pair with any depth
        setup.color[0] = color;
        m_Client->SetRenderTargets(setup);
        // One message for two calls: the back buffer's pairing stays silent and only the second
        // setup is reported. The targets are set all the same, as the checks after it show.
        EXPECT_EQ(log.Count("Dimensions of color surface does not match dimensions of depth surface"), 1u);
    }
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Client->GetActiveRenderDepthSurface(), depth);
    // The width follows the colour surface, which has 16, and not the smaller depth surface.
    EXPECT_EQ(m_Client->GetCurrentTargetWidth(), 16);

    m_Client->BeginFrameStats();
    // Clears colour alone, so only the colour surface changes its mark and depth keeps none.
    m_Client->Clear(kGfxClearColor, ColorRGBAf(), 1, 0);
    EXPECT_EQ(static_cast<ClientSurface*>(color)->usageMark, kSurfaceUsageCleared);
    EXPECT_EQ(static_cast<ClientSurface*>(depth)->usageMark, kSurfaceUsageNone);
    // Drawing marks the bound depth surface as drawn, even though no vertices are sent between
    // begin and end.
    m_Client->ImmediateBegin(kPrimitiveTriangles, nullptr);
    m_Client->ImmediateEnd();
    EXPECT_EQ(static_cast<ClientSurface*>(depth)->usageMark, kSurfaceUsageDrawn);
    setup.color[0] = m_Client->GetBackBufferColorSurface();
    setup.depth = m_Client->GetBackBufferDepthSurface();
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(static_cast<ClientSurface*>(color)->usageMark, kSurfaceUsageSwitchedAway);
    EXPECT_EQ(static_cast<ClientSurface*>(depth)->usageMark, kSurfaceUsageSwitchedAway);
    // Announces that this surface's contents will be wanted again, which takes back the mark set
    // by switching away from it.
    m_Client->MarkRestoreExpected(color);
    EXPECT_EQ(static_cast<ClientSurface*>(color)->usageMark, kSurfaceUsageNone);
    m_Client->EndFrameStats();
    m_Client->DestroyRenderSurface(color);
    m_Client->DestroyRenderSurface(depth);
    m_Client->FinishCommands();
}

namespace
{
// One stage's value stream: a vector of four floats, no constant buffers,
// no textures, the end word (32 bytes).
void AppendVectorValues(std::vector<uint8_t>& out, float first)
{
    const float vector[4] = {first, first + 1, first + 2, first + 3};
    // The header holds 0 in its low half and 1 in its high half. With it the stream has 4 + 16 +
    // 12 = 32 bytes.
    const uint32_t header = 0u | (1u << 16);
    const uint32_t tail[3] = {kValueSectionEnd, 0, kValueBufferEnd};
    // Appends at the end, so that the streams of several stages lie directly behind each other in
    // one buffer, as SetShadersMainThread expects them.
    const size_t at = out.size();
    out.resize(at + 32);
    std::memcpy(out.data() + at, &header, 4);
    std::memcpy(out.data() + at + 4, vector, 16);
    std::memcpy(out.data() + at + 20, tail, 12);
}
} // namespace

TEST_F(ThreadedClientFixture, ProgramSwitchesAreRecordedWithACopyOfTheirValues)
{
    InitBuiltinShaderParamNames();
    GpuProgramParameters params;
    params.AddVectorParam("_Tint", 0, 0, 0, 4, -1, nullptr);
    params.MakeReady();
    GpuProgram vertex, fragment;
    // The first stage has no program and takes no room in the value stream. The vertex values are
    // therefore bytes 0 to 31 and the fragment values bytes 32 to 63.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &vertex, &fragment};
    const GpuProgramParameters* stageParams[kShaderTypeCount] = {nullptr, &params, &params};
    std::vector<uint8_t> values;
    AppendVectorValues(values, 1.0f);
    AppendVectorValues(values, 10.0f);
    // Kept for the comparison, since the original buffer is overwritten right after the call.
    const std::vector<uint8_t> sent = values;

    m_Client->SetShadersMainThread(programs, stageParams, values.data());
    // The caller's buffer is reused at once; the switch keeps its own copy.
    std::fill(values.begin(), values.end(), uint8_t(0xEE));
    EXPECT_TRUE(m_Client->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(m_Client->IsShaderActive(kShaderFragment));
    EXPECT_FALSE(m_Client->IsShaderActive(kShaderGeometry));
    m_Client->FinishCommands();

    // No hand-over of the context and no question to the device.
    EXPECT_EQ(m_Mock->CallNames(), (std::vector<std::string>{"SetShadersThreadable", "FinishCommands"}));
    EXPECT_NE(m_Mock->switchThread, std::this_thread::get_id());
    EXPECT_EQ(m_Mock->switchedPrograms[kShaderVertex], &vertex);
    EXPECT_EQ(m_Mock->switchedPrograms[kShaderFragment], &fragment);
    EXPECT_EQ(m_Mock->switchedValues[kShaderVertex], std::vector<uint8_t>(sent.begin(), sent.begin() + 32));
    EXPECT_EQ(m_Mock->switchedValues[kShaderFragment], std::vector<uint8_t>(sent.begin() + 32, sent.end()));
    EXPECT_TRUE(m_Mock->switchedValues[kShaderGeometry].empty());

    // Values that do not match the parameters are refused, the programs still switch.
    const uint32_t bad[2] = {5u | (1u << 16), kValueSectionEnd};
    LogCapture log;
    m_Client->SetShadersMainThread(programs, stageParams, reinterpret_cast<const uint8_t*>(bad));
    m_Client->FinishCommands();
    EXPECT_TRUE(log.Contains("a program's values do not match its parameters"));
    EXPECT_EQ(m_Mock->switchedPrograms[kShaderVertex], &vertex);
    EXPECT_TRUE(m_Mock->switchedValues[kShaderVertex].empty());
}

TEST_F(ThreadedClientFixture, TheFirstChunkOfARunIsDrawn)
{
    // The first chunk a process takes has id 0 (frame 0, index 0).
    DynamicVBO& dynamic = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(dynamic.GetChunk(12, 3, 0, kPrimitiveTriangles, chunk));
    // Set by hand, because chunks taken earlier in the process may have used up that first id.
    // Zero has to count as a usable id and not as an empty handle.
    chunk.id = 0;
    // Three vertices of 12 bytes each are 36 bytes, the whole space reserved.
    std::memset(chunk.vbPtr, 0, 36);
    dynamic.ReleaseChunk(chunk, 3, 0);
    dynamic.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->drawnDeclarations.size(), 1u);
}

TEST_F(ThreadedClientFixture, EveryCommandRunsInAnAutoreleasePoolOfItsOwn)
{
    // The first command leaves an autoreleased object behind, and the second looks whether it is
    // gone. The order matters, since the check is made inside the second command.
    m_Client->BlendBarrier();
    m_Client->SetWireframe(true);
    m_Client->FinishCommands();
    // A depth of 1 means that the command's pool is not nested in another one on the render
    // thread.
    EXPECT_EQ(m_Mock->poolDepth, 1u);
    EXPECT_TRUE(m_Mock->releasedBeforeNextCommand);
}

TEST_F(ThreadedClientFixture, SharedSheetsReachTheRenderThreadWithAReferenceOfTheirOwn)
{
    // One way of sharing a sheet: where its memory comes from, whether it holds a value, how many
    // times the device should apply it and whether the context must change threads for that.
    struct Case
    {
        MemoryLabel label;
        bool filled;
        size_t applied;
        bool handsOverTheContext;
    };
    const Case cases[] = {
        {kMemShader, true, 1, false},
        {kMemShader, false, 0, false}, // an empty sheet is not sent
        // Temporary memory belongs to the calling thread: applied while it waits.
        {kMemTempAlloc, true, 1, true},
    };
    for (const Case& c : cases)
    {
        m_Mock->ClearCalls();
        ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, c.label)(c.label);
        if (c.filled)
            sheet->SetFloat(1, 2.0f);
        m_Client->ApplySharedShaderProperties(*sheet);
        // Needed before the checks: until the queue is drained the render thread may still hold
        // its reference, and the count could be 2.
        m_Client->FinishCommands();
        EXPECT_EQ(m_Mock->CountCalls("ApplySharedShaderProperties"), c.applied);
        EXPECT_EQ(m_Mock->CountCalls("AcquireThreadOwnership") != 0, c.handsOverTheContext);
        EXPECT_EQ(sheet->GetRefCount(), 1); // the render thread let its reference go
        sheet->Release(c.label);
    }
}

TEST_F(ThreadedClientFixture, LocalSheetsReachTheRenderThreadAsACopy)
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    sheet->SetFloat(1, 2.0f);
    m_Client->ApplyShaderProperties(*sheet);
    sheet->SetFloat(1, 3.0f); // the caller's sheet changes at once
    // The caller lets the sheet go before the commands have finished, so the render thread can
    // rely only on its own copy.
    sheet->Release(kMemShader);
    ShaderPropertySheet* empty = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    m_Client->ApplyShaderProperties(*empty);
    empty->Release(kMemShader);
    m_Client->FinishCommands();
    size_t applied = 0;
    for (const MockGfxCall& call : m_Mock->Calls())
        if (call.name == "ApplyShaderProperties")
        {
            ++applied;
            EXPECT_NE(call.thread, std::this_thread::get_id());
        }
    EXPECT_EQ(applied, 1u); // the empty sheet sends nothing
    // The value from the time of the call, not the 3.0 set just after it.
    EXPECT_EQ(m_Mock->appliedFloat, 2.0f);
    EXPECT_EQ(m_Mock->CountCalls("AcquireThreadOwnership"), 0u);
}

TEST_F(ThreadedClientFixture, DisplayListsThatMakeOrFreeComputeObjectsAreNotKept)
{
    const uint8_t code[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t sizes[1] = {16};
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything and get the code
        // and sizes as arguments.
        void (*run)(GfxDeviceClient& client, const uint8_t* code, const uint32_t* sizes);
    } cases[] = {
        {"buffer data", [](GfxDeviceClient& c, const uint8_t* code, const uint32_t*) { c.SetComputeBufferData(ComputeBufferID(5), code, 8); }},
        {"program", [](GfxDeviceClient& c, const uint8_t* code, const uint32_t*) {
             ComputeProgramHandle program = c.CreateComputeProgram(code, 8);
             c.DestroyComputeProgram(program);
         }},
        {"constant buffers", [](GfxDeviceClient& c, const uint8_t*, const uint32_t* sizes) {
             ConstantBufferHandle buffers[1];
             c.CreateComputeConstantBuffers(1, sizes, buffers);
             c.DestroyComputeConstantBuffers(1, buffers);
         }},
    };
    for (const Case& c : cases)
    {
        // Each case records a list of its own. Replaying a creation or a release would repeat it
        // on the same object, so EndRecording must refuse to keep such a list.
        ASSERT_TRUE(m_Client->BeginRecording());
        c.run(*m_Client, code, sizes);
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(1);
        EXPECT_FALSE(m_Client->EndRecording(&list)) << c.name;
        EXPECT_EQ(list, nullptr) << c.name;
    }
    // Objects made outside a list and freed inside one are freed once.
    ComputeProgramHandle program = m_Client->CreateComputeProgram(code, sizeof(code));
    ConstantBufferHandle buffers[1];
    m_Client->CreateComputeConstantBuffers(1, sizes, buffers);
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->DestroyComputeProgram(program);
    m_Client->DestroyComputeConstantBuffers(1, buffers);
    ThreadedDisplayList* list = nullptr;
    EXPECT_FALSE(m_Client->EndRecording(&list));
    m_Client->FinishCommands();
    // Counts the whole test: one destruction from the case in the loop and one from the object
    // made outside the list.
    EXPECT_EQ(m_Mock->CountCalls("DestroyComputeProgram"), 2u);
    EXPECT_EQ(m_Mock->CountCalls("DestroyComputeConstantBuffers"), 2u);
}

TEST(GfxDeviceWorker, ComputeCommandsHandTheDeviceAtMostSixteenEntriesOfAKind)
{
    DirectWorker w;
    LogCapture log;
    w.Write<uint32_t>(kGfxCmdUpdateComputeResources);
    w.Write<uint32_t>(0);
    w.Write<uint32_t>(0);
    // Seventeen entries of four words each go into the third of the four lists, one more than the
    // device may be handed.
    w.Write<uint32_t>(17);
    for (uint32_t i = 0; i < 17; ++i)
    {
        for (uint32_t word : {i + 1, i, ~0u, ~0u})
            w.Write<uint32_t>(word);
    }
    w.Write<uint32_t>(0);
    w.Replay();
    // Creation stands alone per buffer, so a longer list goes in groups.
    ClientConstantBufferCell cells[17];
    w.Write<uint32_t>(kGfxCmdCreateComputeConstantBuffers);
    w.Write<uint32_t>(17);
    for (ClientConstantBufferCell& cell : cells)
        w.Write<ClientConstantBufferCell*>(&cell);
    w.Replay();
    // Runs properly only if the worker also read the seventeenth entry it did not pass on;
    // otherwise the next command would start in the middle of the data.
    w.Write<uint32_t>(kGfxCmdInvalidateState);
    w.Replay();
    EXPECT_TRUE(log.Contains("GfxDevice: a compute dispatch binds more than 16 resources of one kind; the render thread takes 16"));
    EXPECT_EQ(w.mock->CallLog(), (std::vector<std::string>{"UpdateComputeResources(0, ptr, 0, ptr, 16, ptr, 0, ptr)", "CreateComputeConstantBuffers(16, ptr, ptr)",
                                                           "CreateComputeConstantBuffers(1, ptr, ptr)", "InvalidateState()"}));
}

TEST_F(ThreadedClientFixture, NativePointersOfNoBufferAnswerAtOnce)
{
    // With no buffer there is nothing to ask the device, so the answer is null and the context
    // stays with the render thread.
    EXPECT_EQ(m_Client->GetNativeComputeBufferPointer(ComputeBufferID()), nullptr);
    EXPECT_EQ(m_Client->GetNativeVertexBufferPointer(nullptr), nullptr);
    EXPECT_EQ(m_Client->GetNativeIndexBufferPointer(nullptr), nullptr);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->CountCalls("AcquireThreadOwnership"), 0u);
    // A real buffer is asked for with the API context handed over and back.
    m_Client->GetNativeComputeBufferPointer(ComputeBufferID(5));
    m_Client->FinishCommands();
    // One acquire by the calling thread and one by the render thread when it takes the context
    // back.
    EXPECT_EQ(m_Mock->CountCalls("AcquireThreadOwnership"), 2u);
    EXPECT_EQ(m_Mock->CountCalls("GetNativeComputeBufferPointer"), 1u);
}
