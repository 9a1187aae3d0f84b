/*
 * Checks how a graphics device is chosen, created, driven through frames and torn down. A provider
 * hook supplies the selected API number and a factory slot per renderer supplies the creation
 * function; InitializeGfxDevice brings the two together. Threading mode, provider, factory slots
 * and player loop slot 60 are process-wide, so tests that set them reset them before they end,
 * after the device is destroyed. The frame tests keep one order: begin the frame, fill, release
 * and draw a chunk, advance dynamic geometry, end the frame, present.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/common/LogCapture.h"
#include "Runtime/player/plugins/NativePluginTable.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Puts the threading mode back on scope exit and parses a bare program name, so that switches from
// a test's last command line are not left for later tests.
struct ThreadingModeScope
{
    // Captured when the scope is constructed, so the scope has to be declared before the test
    // first changes the mode.
    GfxThreadingMode saved = GetGfxThreadingMode();
    ~ThreadingModeScope()
    {
        SetGfxThreadingMode(saved);
        const char* none[] = {"test"};
        ParseCommandLine(1, none);
    }
};
} // namespace

// Position on the command line does not decide the winner: -force-gfx-mt followed by
// -force-gfx-direct gives direct, while the ST switch followed by -force-gfx-mt gives
// non-threaded. The upper-case row also shows that matching ignores case.
TEST(GfxDeviceSetup, FirstThreadingSwitchFoundWins)
{
    ThreadingModeScope scope;
    struct Case { std::vector<const char*> args; GfxThreadingMode mode; };
    const Case cases[] = {
        {{"app", "-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingModeDirect},
        {{"app", "-FORCE-GFX-ST", "-force-gfx-mt"}, kGfxThreadingModeNonThreaded},
        {{"app", "-force-gfx-mt"}, kGfxThreadingModeThreaded},
        {{"app"}, kGfxThreadingModeAuto},
    };
    for (const Case& c : cases)
    {
        // The last case has no switch and expects auto, so a mode left over from the case before
        // must not survive into it.
        SetGfxThreadingMode(kGfxThreadingModeAuto);
        ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        ParseGfxDeviceCommandLine();
        EXPECT_EQ(c.mode, GetGfxThreadingMode()) << c.args.size();
    }
}

TEST(GfxDeviceSetup, RendererForSelectedAPI)
{
    EXPECT_EQ(kGfxRendererOpenGLES20, GetRendererForSelectedAPI(2));
    EXPECT_EQ(kGfxRendererOpenGLES3x, GetRendererForSelectedAPI(3));
    EXPECT_EQ(kGfxRendererMetal, GetRendererForSelectedAPI(4));
    // Numbers without a renderer of their own fall back to the null renderer. The tests below use
    // 5 to ask for it.
    EXPECT_EQ(kGfxRendererNull, GetRendererForSelectedAPI(5));
    EXPECT_EQ(kGfxRendererNull, GetRendererForSelectedAPI(0));
}

// The two flags are decided separately. In auto mode the threaded flag needs more than one core
// and an interactive run: Metal with 1 core gives 0, with 4 cores T, with 4 cores in batch mode 0.
// Forcing threaded sets it even on 1 core. The direct flag comes from direct mode or from a
// renderer that cannot sit behind a render thread, and direct mode still follows the core count,
// so 1 core gives D and 4 cores give T | D.
TEST(GfxDeviceSetup, CreationFlagsFollowTheThreadingRules)
{
    struct Case { GfxThreadingMode mode; int cores; bool interactive; GfxRendererType renderer; uint32_t flags; };
    const uint32_t T = kGfxCreateThreaded, D = kGfxCreateDirect;
    const Case cases[] = {
        {kGfxThreadingModeAuto, 1, true, kGfxRendererMetal, 0},             // client, no render thread
        {kGfxThreadingModeThreaded, 1, true, kGfxRendererMetal, T},         // client with a render thread
        {kGfxThreadingModeAuto, 4, true, kGfxRendererMetal, T},
        {kGfxThreadingModeAuto, 4, false, kGfxRendererMetal, 0},            // batch mode
        {kGfxThreadingModeThreaded, 4, false, kGfxRendererMetal, T},
        {kGfxThreadingModeNonThreaded, 4, true, kGfxRendererMetal, 0},
        {kGfxThreadingModeDirect, 1, true, kGfxRendererMetal, D},           // no client at all
        {kGfxThreadingModeDirect, 4, true, kGfxRendererMetal, T | D},
        {kGfxThreadingModeThreaded, 4, true, kGfxRendererOpenGLES3x, T | D}, // GLES always direct
        {kGfxThreadingModeAuto, 1, true, kGfxRendererOpenGLES20, D},
        {kGfxThreadingModeAuto, 4, true, kGfxRendererNull, T | D},
    };
    for (const Case& c : cases)
    {
        const uint32_t flags = ComputeGfxDeviceCreationFlags(0, c.mode, c.cores, c.interactive, c.renderer);
        // One assertion serves all rows, so the inputs are printed to tell which row failed.
        EXPECT_EQ(c.flags, flags) << c.mode << " " << c.cores << " " << c.interactive << " " << c.renderer;
        EXPECT_EQ((flags & kGfxCreateDirect) != 0, (c.flags & kGfxCreateDirect) != 0);
    }
    // The two renderers that answer false are ones that carry D above even though their mode is
    // not direct.
    EXPECT_TRUE(RendererSupportsRenderThread(kGfxRendererMetal));
    EXPECT_FALSE(RendererSupportsRenderThread(kGfxRendererOpenGLES3x));
    EXPECT_FALSE(RendererSupportsRenderThread(kGfxRendererNull));
}

namespace
{
// Global because the hook signature has no context argument through which a test could pass its
// own buffer.
std::string gConsoleText;

bool RecordConsole(int, const char* format, va_list arguments)
{
    // vsnprintf cuts longer output at 511 characters plus the terminator, so a long message is
    // recorded short instead of overrunning the buffer.
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    gConsoleText += text;
    return false;
}
} // namespace

// The device layer only answers null: the launch step prints the failure and
// ends the process (see the engine entry point tests).
TEST(GfxDeviceSetup, UnknownAPIAsksForTheNullRendererWhichHasNoFactory)
{
    // API number 5 maps to the null renderer. Its factory slot has to be empty here, which relies
    // on tests that fill the slot clearing it again.
    SetSelectedGraphicsAPIProvider([]() { return 5; });
    gConsoleText.clear();
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(RecordConsole);
    EXPECT_EQ(nullptr, InitializeGfxDevice(0));
    SetConsolePrintHook(previous);
    EXPECT_EQ("", gConsoleText);
    EXPECT_FALSE(IsGfxDeviceCreated());
    SetSelectedGraphicsAPIProvider(nullptr);
}

TEST(GfxDeviceSetup, NullDeviceRunsHeadlessWhenInstalledForTypeFour)
{
    SetSelectedGraphicsAPIProvider([]() { return 5; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    // The provider and the factory must both be in place before this call; with the same API
    // number and no factory the result is null, as the test above shows.
    ASSERT_NE(nullptr, InitializeGfxDevice(0));
    ASSERT_TRUE(IsGfxDeviceCreated());
    GfxDevice& device = GetGfxDevice();
    EXPECT_EQ(kGfxRendererNull, device.GetRenderer());
    // The null renderer runs direct, with no client device in front, so both accessors return the
    // same object.
    EXPECT_EQ(&device, &GetRealGfxDevice());
    // Initialization hooks the per-frame update into slot 60, which is why the test empties that
    // slot at its end.
    EXPECT_TRUE(GetPlayerLoopCallbacks().slots[60] == GfxDeviceFrameUpdate);

    // A frame of dynamic geometry goes through the device like on a GPU.
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    DynamicVBOChunkHandle handle;
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Three vertices of 12 bytes make 36 bytes of vertex memory, the size cleared below, and the
    // three indices form one triangle.
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
    std::memset(handle.vbPtr, 0, 36);
    handle.ibPtr[0] = 0; handle.ibPtr[1] = 1; handle.ibPtr[2] = 2;
    vbo.ReleaseChunk(handle, 3, 3);
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(1u, device.GetFrameStats().m_Draw.drawCalls);
    EXPECT_EQ(1u, device.GetFrameStats().m_Draw.triangles);
    // Without graphics jobs the per-frame sync leaves dynamic geometry alone;
    // the step after the frame's rendering moves it on.
    GfxDeviceFrameUpdate();
    EXPECT_TRUE(vbo.IsHandleValid(handle));
    // A true answer leaves advancing the dynamic geometry to the caller. That step falls between
    // the two validity checks on the handle.
    ASSERT_TRUE(device.AfterRenderFrame());
    AdvanceDynamicGeometryFrame(device);
    device.EndFrame();
    device.PresentFrame(0);
    EXPECT_FALSE(vbo.IsHandleValid(handle)) << "the frame's chunks end with the frame";

    // The device and vbo references dangle after this call, so checks through them have to come
    // earlier.
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    SetGfxDeviceFactory(kGfxRendererNull, nullptr);
    SetSelectedGraphicsAPIProvider(nullptr);
    SetPlayerLoopSlot(60, nullptr);
}

// A direct device's dynamic geometry starts a new frame after every frame:
// over thousands of frames its buffers and chunk records stay bounded and
// chunks of earlier frames stop being valid.
TEST(GfxDeviceSetup, DirectDeviceFramesKeepDynamicGeometryBounded)
{
    SetSelectedGraphicsAPIProvider([]() { return 5; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    ASSERT_NE(nullptr, InitializeGfxDevice(0));
    GfxDevice& device = GetGfxDevice();
    // The buffer counts exist on the concrete type. The cast is unchecked and holds only while the
    // null device hands out a GenericDynamicVBO.
    GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(device.GetDynamicVBO());
    std::vector<DynamicVBOChunkHandle> handles;
    // Without the advance step, 3000 frames of 36 vertex bytes would add up to 108000 bytes and
    // 3000 chunk records. The limits after the loop do not depend on the frame count.
    for (int frame = 0; frame < 3000; ++frame)
    {
        device.BeginFrame();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
        vbo.ReleaseChunk(handle, 3, 3);
        vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
        handles.push_back(handle);
        if (device.AfterRenderFrame())
            AdvanceDynamicGeometryFrame(device);
        device.EndFrame();
        device.PresentFrame(0);
        GfxDeviceFrameUpdate();
    }
    EXPECT_LE(vbo.GetVertexBufferCount(), 2u);
    EXPECT_LE(vbo.GetIndexBufferCount(), 2u);
    EXPECT_EQ(0, handles.back().GetIndex()) << "each frame's first chunk record is record 0";
    // This is the handle of frame 2997, two before the last. Record 0 is reused from frame to
    // frame, so the index alone cannot tell an old handle from a current one.
    EXPECT_FALSE(vbo.IsHandleValid(handles[handles.size() - 3]));
    DestroyGfxDevice();
    SetGfxDeviceFactory(kGfxRendererNull, nullptr);
    SetSelectedGraphicsAPIProvider(nullptr);
    SetPlayerLoopSlot(60, nullptr);
}

TEST(GfxDeviceSetup, WithoutAClientTheRealDeviceIsTheMainOneAndAnyThreadOwnsIt)
{
    ScopedMockMainDevice device(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device.Get());
    EXPECT_EQ(device.Get(), &GetRealGfxDevice());
    EXPECT_EQ(device.Get(), &GetRealGfxDeviceForResources());
    bool ownerOnOtherThread = false;
    // No render thread owns the device when there is no client, so even a thread that has just
    // started counts as an owner.
    std::thread t([&]() { ownerOnOtherThread = IsRealGfxDeviceThreadOwner(); });
    // The join also orders the thread's plain write to the flag before the read below.
    t.join();
    EXPECT_TRUE(ownerOnOtherThread);
    SetPlayerLoopSlot(60, nullptr);
}

TEST(GfxDeviceSetup, DestroyOnMissingDevicesDoesNothing)
{
    // Stops here if an earlier test left a device behind, since the calls below would then act on
    // that device instead of on nothing.
    ASSERT_FALSE(IsGfxDeviceCreated());
    DestroyGfxDevice();
    DestroyRealGfxDevice();
    SyncMainDeviceAsyncTasks();
    GfxDeviceFrameUpdate();
    EXPECT_FALSE(IsGfxDeviceCreated());
}

// A render event issued through the device reaches the plug-ins of the one
// native plug-in table.
TEST(GfxDeviceSetup, RenderEventsThroughTheDeviceReachThePluginTable)
{
    // Static storage lets the capture-less lambda below reach the list. It also outlives one run
    // of the test, hence the clear.
    static std::vector<int32_t> heard;
    heard.clear();
    ResetNativePluginTableForTesting();
    NativePluginRecord record;
    record.renderEvent = [](int32_t eventID) { heard.push_back(eventID); };
    AddNativePlugin(record);
    {
        // The inner scope destroys the device before the plug-in table is reset and the result is
        // compared.
        ScopedMockMainDevice device;
        ASSERT_NE(device.Get(), nullptr);
        GetGfxDevice().SendEventToPlugins(9);
    }
    ResetNativePluginTableForTesting();
    // Comparing the whole list catches a doubled delivery as well as a lost one.
    EXPECT_EQ(heard, std::vector<int32_t>{9});
}
