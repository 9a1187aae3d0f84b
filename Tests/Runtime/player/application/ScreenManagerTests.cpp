/*
 * Tests the screen manager's resolution requests, orientation, cursor, sleep timeout and blit
 * texture, both in the base class and in the iPhone version. A resolution request is held until
 * ApplyPendingResolution, and the recording subclass notes what is then applied before passing it
 * on. Most tests use a manager of their own; the one for the launch steps works on the global
 * manager, which it creates and releases itself.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/textures/LowerResBlitTexture.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
struct AppliedResolution
{
    int32_t width, height;
    bool fullscreen;
    int32_t refreshRate;
    // Lets a test compare a whole applied resolution in one check, refresh rate included.
    bool operator==(const AppliedResolution& o) const
    {
        return width == o.width && height == o.height && fullscreen == o.fullscreen && refreshRate == o.refreshRate;
    }
};

// The platform screen manager with a recording of what it was asked to apply.
class RecordingScreenManager : public ScreenManagerIPhone
{
public:
    bool ApplyResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override
    {
        applied.push_back({width, height, fullscreen, refreshRate});
        // Passes the call on after recording it, so the real implementation still takes effect and
        // its answer is returned.
        return ScreenManagerIPhone::ApplyResolution(width, height, fullscreen, refreshRate);
    }
    // Only records; unlike ApplyResolution it does not pass the call on.
    void SetShowCursor(bool show) override { shownCursor.push_back(show); }
    std::vector<AppliedResolution> applied;
    std::vector<bool> shownCursor;
};
} // namespace

TEST(ScreenManager, PendingRequestAppliesOnceWithCurrentValuesForUnsetFields)
{
    RecordingScreenManager screen;
    screen.SetScreenSize(1024, 768, 3);
    // Here -1 stands for a value left unset. The width is filled from the current 1024, the height
    // is the requested 600, and the other two come out as windowed and 60.
    screen.RequestResolution(-1, 600, -1, -1);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    // The first call used the request up, so there is nothing left to apply.
    EXPECT_FALSE(screen.ApplyPendingResolution());
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0], (AppliedResolution{1024, 600, false, 60}));
}

TEST(ScreenManager, OnlyTheLaterOfTwoRequestsIsApplied)
{
    RecordingScreenManager screen;
    screen.SetScreenSize(1024, 768, 3);
    screen.RequestResolution(800, 600, 1, 30);
    // Replaces the earlier request as a whole rather than merging with it: the unset refresh rate
    // becomes 60, not the 30 asked for before.
    screen.RequestResolution(640, 480, 0, -1);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0], (AppliedResolution{640, 480, false, 60}));
}

TEST(ScreenManager, RequestedSizeFollowsTheOrientation)
{
    RecordingScreenManager screen;
    screen.SetScreenSize(768, 1024, 1);
    screen.RequestOrientation(1);
    screen.RequestResolution(1024, 768, -1, -1);
    // The getters answer with the requested size before it has been applied. The 1024 by 768
    // request reads as 768 by 1024 in orientation 1 and as 1024 by 768 in orientation 4.
    EXPECT_EQ(screen.GetWidth(), 768);
    EXPECT_EQ(screen.GetHeight(), 1024);
    screen.RequestOrientation(4);
    EXPECT_EQ(screen.GetWidth(), 1024);
    EXPECT_EQ(screen.GetHeight(), 768);
}

TEST(ScreenManager, ShellSizeReportSetsOrientationAndRenderSize)
{
    struct Case
    {
        int32_t requestedOrientation;  // 0: none
        int32_t requestWidth, requestHeight;  // -1: no request
        int32_t width, height, orientation;
        // The answer is what SetScreenSize returns; the other values are read from the getters
        // afterwards.
        int32_t answer, renderWidth, renderHeight, deviceOrientation, requestedAfter;
    };
    // A wide report turns orientation 1 into 3 and 2 into 4; a tall one turns 3 into 2 and 4 into
    // 1. A fixed request follows the corrected value, as in the fifth row, where 1 becomes 2,
    // while a request of 5 stays 5.
    const Case cases[] = {
        // The report's orientation is corrected to its shape; without a
        // request the render size is the reported one.
        {0, -1, -1, 1024, 768, 1, 3, 1024, 768, 3, 3},
        {0, -1, -1, 1024, 768, 2, 4, 1024, 768, 4, 4},
        {0, -1, -1, 768, 1024, 3, 2, 768, 1024, 2, 2},
        {0, -1, -1, 768, 1024, 4, 1, 768, 1024, 1, 1},
        {1, -1, -1, 640, 1136, 3, 2, 640, 1136, 2, 2},
        // A landscape request under auto-rotation turns with a portrait report.
        {5, 1136, 640, 640, 1136, 1, 1, 640, 1136, 1, 5},
        {5, 1136, 640, 1136, 640, 3, 3, 1136, 640, 3, 5},
        // A report without orientation records it and the size, nothing else.
        {1, -1, -1, 1024, 768, 0, 0, 1024, 768, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " o " << c.orientation << " requested " << c.requestedOrientation);
        // A new manager for each case, since requests and reports would otherwise carry over into
        // the next.
        ScreenManagerIPhone screen;
        // Without a request the call is left out altogether, so the manager keeps its own starting
        // value.
        if (c.requestedOrientation != 0)
            screen.RequestOrientation(c.requestedOrientation);
        if (c.requestWidth != -1)
            screen.RequestResolution(c.requestWidth, c.requestHeight, -1, -1);
        EXPECT_EQ(screen.SetScreenSize(c.width, c.height, c.orientation), c.answer);
        EXPECT_EQ(screen.GetWidth(), c.renderWidth);
        EXPECT_EQ(screen.GetHeight(), c.renderHeight);
        EXPECT_EQ(screen.GetCurrentOrientation(), c.deviceOrientation);
        EXPECT_EQ(screen.GetRequestedOrientation(), c.requestedAfter);
    }
}

TEST(ScreenManager, AutorotationMaskAndCursorSetting)
{
    RecordingScreenManager screen;
    for (int32_t bit : {1, 2, 4, 8})
        screen.SetAllowedAutorotation(bit, true);
    screen.SetAllowedAutorotation(8, false);
    // The four bits add up to 15, and taking 8 away again leaves 7, so each call changes its own
    // bit and keeps the others.
    EXPECT_EQ(screen.GetAllowedAutorotationMask(), 7);

    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.IsCursorInsideWindow());
    // Moving the cursor into the window asks for it to be shown exactly once.
    EXPECT_EQ(screen.shownCursor, std::vector<bool>{true});
    EXPECT_TRUE(screen.GetShowCursor());

    ScreenManager& base = screen;
    base.SetSleepTimeout(-1);
    EXPECT_EQ(base.GetSleepTimeout(), -1);
    // A timeout of -1 switches the idle timer off.
    EXPECT_FALSE(screen.IsIdleTimerEnabled());
    base.SetSleepTimeout(30);
    // The timeout does not have to read back as it was set: 30 gives 15 here.
    EXPECT_EQ(base.GetSleepTimeout(), 15);
}

namespace
{
// The base's own answers, under a platform that only reports a size.
class BareScreenManager : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 480; }
};

std::string s_Printed;
bool RecordConsole(int, const char* format, va_list arguments)
{
    // Longer text is cut to fit and still ends in a null, so a message to be compared in full has
    // to stay below 256 characters.
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    s_Printed += buffer;
    return false;
}
} // namespace

TEST(ScreenManager, TheBaseKeepsItsOrientationAndTheDeviceRefusesADirectChange)
{
    BareScreenManager bare;
    EXPECT_EQ(bare.GetScreenOrientation(), 1);
    EXPECT_EQ(bare.GetRequestedOrientation(), 0);
    bare.SetScreenOrientation(3);
    EXPECT_EQ(bare.GetScreenOrientation(), 3);
    bare.SetSleepTimeout(30);
    // The base ignores the new timeout and stays at -1, although it did store the orientation set
    // above.
    EXPECT_EQ(bare.GetSleepTimeout(), -1);

    ScreenManagerIPhone device;
    device.SetScreenSize(480, 320, 3);
    ScreenManager& base = device;
    s_Printed.clear();
    // The hook is in place for a single call and the previous one is put back before the checks,
    // so only that call's output is compared.
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&RecordConsole);
    base.SetScreenOrientation(1);
    SetConsolePrintHook(previous);
    EXPECT_EQ(s_Printed, "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    // The refused change leaves the orientation from the size report, 3, as it was.
    EXPECT_EQ(base.GetScreenOrientation(), 3);
}

TEST(ScreenManager, LaunchStepsTakeThePlayerSettingsChoices)
{
    // The launch steps work on the global manager, so it has to exist before they are called.
    InitScreenManager();
    ScopedManager<PlayerSettings> settings;
    settings->Reset();
    // Takes bit 8 out of the mask; the other three directions are still allowed after Reset.
    settings->allowedAutorotateToLandscapeRight = false;
    SetGameManager(kPlayerSettingsIndex, settings.Get());
    ApplyAutorotationSettings();
    EXPECT_EQ(GetScreenManager().GetAllowedAutorotationMask(), 1 | 2 | 4);

    // Each pair is the default orientation passed in and the request it leads to. The mapping is
    // not a plain offset: 2 gives 4 and 3 gives 3. The value 7 ends up at 3 as well.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {7, 3}};
    for (const auto& c : cases)
    {
        RequestDefaultOrientation(c.first);
        EXPECT_EQ(GetScreenManager().GetRequestedOrientation(), c.second) << c.first;
    }
    // The table must let go of the settings before the scoped object that owns them goes away at
    // the end of the test.
    SetGameManager(kPlayerSettingsIndex, nullptr);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}

// Shutdown destroys every object before the screen manager goes: the
// manager must not destroy its blit texture a second time, nor make another.
TEST(ScreenManager, TheBlitTextureIsMadeOnceHiddenAndNotDestroyedTwice)
{
    // Covers both orders: the texture destroyed before its manager, and the manager deleted while
    // the texture still exists.
    for (bool destroyedFirst : {true, false})
    {
        ScreenManager* manager = new RecordingScreenManager();
        LowerResBlitTexture* texture = manager->GetLowerResBlitTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(manager->GetLowerResBlitTexture(), texture);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        dynamic_array<Object*> textures(kMemTempAlloc);
        FindObjectsOfType(TypeOf<LowerResBlitTexture>(), textures);
        // Counts textures in the whole process, so it would also notice a second one made by the
        // repeated call above.
        EXPECT_EQ(textures.size(), 1u);
        // Taken while the texture is alive, because its pointer must not be used once it has been
        // destroyed.
        const InstanceID id = texture->GetInstanceID();
        if (destroyedFirst)
        {
            DestroyObject(texture);
            // Once its texture is gone the manager answers null; it neither hands out the old
            // pointer nor makes a replacement.
            EXPECT_EQ(manager->GetLowerResBlitTexture(), nullptr);
        }
        delete manager;
        // Looked up by ID, which works in both orders: either the texture was already gone, or
        // deleting the manager destroyed it.
        EXPECT_EQ(FindObjectByInstanceID(id, true), nullptr) << destroyedFirst;
    }
}
