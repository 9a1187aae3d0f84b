/*
 * Runs the frame presentation functions against a null device that counts begun frames, presents
 * and recovery attempts. The fixture puts this device in place through a replaced factory and
 * supplies render and display-count callbacks, so a test steers the device through m_Device and
 * reads the outcome from counters and from one event list. The device, the services and the two
 * flags for a waiting frame and a present after resize are shared state, which SetUp prepares and
 * TearDown undoes. Most tests call RenderFrame or PresentIfPending directly; the screen size test
 * goes through PlayerLoop and needs InstallLoop first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Has to match the logged text exactly. The recovery test only checks that this text is absent, so
// it would still pass after a change of wording; the lost-device test, which counts it, would not.
const char kDeviceLost[] = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

// Written by both the device and the camera callback, so a single list shows the order of
// rendering and presenting.
std::vector<std::string> s_FramePresentationEvents;

// A null device whose validity, recovery and present decision a test sets.
class PresentationTestDevice : public NullGfxDevice
{
public:
    int GetPresentDecision() override { return presentsAtFrameEnd; }
    void BeginFrame() override
    {
        ++beginFrames;
        NullGfxDevice::BeginFrame();
    }
    void PresentFrameImpl() override
    {
        ++presents;
        s_FramePresentationEvents.push_back("present");
    }
    // The base call stands first in the condition so that it runs in both modes. The answer is
    // true only when the base agrees and graphicsJobs is off.
    bool AfterRenderFrame() override
    {
        s_FramePresentationEvents.push_back("after render");
        return NullGfxDevice::AfterRenderFrame() && !graphicsJobs;
    }
    bool IsValidState() override { return valid; }
    // One attempt settles the state: valid takes the value of recovers, so a later IsValidState
    // agrees with the answer given here.
    bool HandleInvalidState() override
    {
        ++recoveryAttempts;
        valid = recovers;
        return recovers;
    }

    int presentsAtFrameEnd = 1;
    bool valid = true;
    bool recovers = false;
    bool graphicsJobs = false;
    int beginFrames = 0;
    int presents = 0;
    int recoveryAttempts = 0;
};

std::vector<int> s_RenderedDisplays;
int s_DisplayCountReads = 0;
bool s_ScreenSizeChanged = false;

class FramePresentationTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        s_RenderedDisplays.clear();
        s_FramePresentationEvents.clear();
        s_DisplayCountReads = 0;
        s_ScreenSizeChanged = false;
        SetSelectedGraphicsAPIProvider([] { return 0; });
        // Provider and factory must be in place before InitializeGfxDevice, because the unchecked
        // cast below relies on the created device being a PresentationTestDevice.
        SetGfxDeviceFactory(kGfxRendererNull, []() -> GfxDevice* { return new PresentationTestDevice(); });
        m_Device = static_cast<PresentationTestDevice*>(InitializeGfxDevice(0));
        ASSERT_NE(m_Device, nullptr);
        SetFrameAwaitingPresent(false);
        SetPresentAfterResize(false);

        FramePresentationServices services = {};
        // The callbacks capture nothing, which is why what they record lives in file-level
        // variables that SetUp clears.
        services.renderCamerasOfDisplay = [](int display) {
            s_RenderedDisplays.push_back(display);
            s_FramePresentationEvents.push_back("display " + std::to_string(display));
        };
        services.displayCount = [] {
            ++s_DisplayCountReads;
            // Two displays are reported although one is expected to render, so that there is a
            // second one to pass over.
            return 2;
        };
        SetFramePresentationServices(&services);
    }
    void TearDown() override
    {
        SetFramePresentationServices(nullptr);
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxRendererNull, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        SetFrameAwaitingPresent(false);
        SetPresentAfterResize(false);
        PlayerTest::TearDown();
    }

    void InstallLoop()
    {
        RegisterPlayerLoopSlots();
        PlayerLoopServices services = {};
        InstallPlayerLoopPresentationServices(services);
        // Set after the presentation services are installed, so that the test's own hook is the
        // one in the table.
        services.consumeScreenSizeChange = [] {
            const bool changed = s_ScreenSizeChanged;
            // Reading clears the flag, so one change is reported to one caller only.
            s_ScreenSizeChanged = false;
            return changed;
        };
        SetPlayerLoopServices(&services);
    }

    PresentationTestDevice* m_Device = nullptr;
};
}

TEST_F(FramePresentationTest, ALostDeviceSkipsEveryFrameWithOneMessage)
{
    m_Device->valid = false;
    // Set beforehand so that the last check can show that a skipped frame leaves a waiting frame
    // waiting.
    SetFrameAwaitingPresent(true);
    LogCapture log;
    RenderFrame(true);
    RenderFrame(true);
    // Two skipped frames give two messages: one for each frame, not one for the whole loss.
    EXPECT_EQ(log.Count(kDeviceLost), 2u);
    EXPECT_EQ(m_Device->beginFrames, 0);
    EXPECT_EQ(m_Device->presents, 0);
    EXPECT_TRUE(s_RenderedDisplays.empty());
    EXPECT_TRUE(IsFrameAwaitingPresent());
}

TEST_F(FramePresentationTest, ADeviceThatRecoversRendersNormally)
{
    m_Device->valid = false;
    m_Device->recovers = true;
    LogCapture log;
    RenderFrame(true);
    EXPECT_FALSE(log.Contains(kDeviceLost));
    // The first attempt makes the device valid again, and the same RenderFrame call goes on to
    // begin and present its frame.
    EXPECT_EQ(m_Device->recoveryAttempts, 1);
    EXPECT_EQ(m_Device->beginFrames, 1);
    EXPECT_EQ(m_Device->presents, 1);
    EXPECT_FALSE(IsFrameAwaitingPresent());
}

TEST_F(FramePresentationTest, OnlyDisplayZeroRendersAndTheCountIsReadAfterEveryDisplay)
{
    // With false the frame is rendered but not presented; it stays marked as awaiting its present.
    RenderFrame(false);
    EXPECT_EQ(s_RenderedDisplays, std::vector<int>({0}));
    // With two displays the count is read three times: once before display 0 and once after each
    // of the displays 0 and 1, even though display 1 renders nothing.
    EXPECT_EQ(s_DisplayCountReads, 3);
    EXPECT_TRUE(IsFrameAwaitingPresent());
    EXPECT_EQ(m_Device->presents, 0);
}

TEST_F(FramePresentationTest, PresentIfPendingFollowsTheModeAndTheResizeRequest)
{
    struct Case
    {
        int mode;
        bool afterResize;
        int presents;
    };
    // Mode 1 presents with or without a resize request, mode 0 only with one. Modes 2 and -1
    // present nothing, and for 2 that holds even with a request.
    const Case kCases[] = {{1, false, 1}, {1, true, 1}, {0, false, 0}, {0, true, 1}, {2, true, 0}, {-1, false, 0}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", after resize " << c.afterResize);
        m_Device->presents = 0;
        SetPresentAfterResize(c.afterResize);
        PresentIfPending(c.mode);
        EXPECT_EQ(m_Device->presents, c.presents);
        // The resize request is used up in each case, also by mode 2, which presents nothing.
        EXPECT_FALSE(ShouldPresentAfterResize());
    }
}

// Presents counted after each frame of the player loop, for a device that
// presents at frame end and for one that presents at the next frame begin;
// the screen size changes during the first frame.
TEST_F(FramePresentationTest, AScreenSizeChangePresentsTheNextFrameAtItsEnd)
{
    struct Case
    {
        int presentsAtFrameEnd;
        std::vector<int> presentsAfterFrame;
    };
    // A device with 1 presents once a frame. With 0, the first frame is left waiting (0), the
    // second is presented at its own end because of the size change (1), the third finds nothing
    // waiting when it begins (still 1), and the fourth presents the third (2).
    const Case kCases[] = {{1, {1, 2, 3, 4}}, {0, {0, 1, 1, 2}}};
    InstallLoop();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.presentsAtFrameEnd);
        m_Device->presentsAtFrameEnd = c.presentsAtFrameEnd;
        m_Device->presents = 0;
        // Both rows start without a waiting frame, so the counts come from this row's frames
        // alone.
        SetFrameAwaitingPresent(false);
        s_ScreenSizeChanged = true;
        std::vector<int> presents;
        std::vector<bool> afterResize;
        for (size_t frame = 0; frame < c.presentsAfterFrame.size(); ++frame)
        {
            FakeClock::s_Now += 0.02;
            PlayerLoop();
            presents.push_back(m_Device->presents);
            afterResize.push_back(ShouldPresentAfterResize());
        }
        EXPECT_EQ(presents, c.presentsAfterFrame);
        // The change is noticed after the present of its own frame.
        EXPECT_EQ(afterResize, std::vector<bool>({true, false, false, false}));
    }
}

TEST_F(FramePresentationTest, DynamicGeometryMovesOnAfterTheDisplaysRenderedWhenTheDeviceAsks)
{
    DynamicVBO& vbo = m_Device->GetDynamicVBO();
    for (const bool graphicsJobs : {false, true})
    {
        m_Device->graphicsJobs = graphicsJobs;
        s_FramePresentationEvents.clear();
        m_Device->BeginFrame();
        DynamicVBOChunkHandle handle;
        // The chunk is taken after BeginFrame and released before rendering, so the handle's
        // validity afterwards tells whether the buffer moved on during RenderFrame.
        ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
        vbo.ReleaseChunk(handle, 3, 3);
        RenderFrame(true);
        EXPECT_EQ(s_FramePresentationEvents, std::vector<std::string>({"display 0", "after render", "present"}));
        // Without graphics jobs AfterRenderFrame answers true, the buffer moves on and the old
        // handle goes stale. With them it answers false and the handle stays valid.
        EXPECT_EQ(vbo.IsHandleValid(handle), graphicsJobs) << graphicsJobs;
    }
}
