/*
 * Drives the launch, pause, frame and shutdown entry points with recording callbacks in place of
 * the engine's phases and the shell. Most callbacks append a short line to one shared event list,
 * and the tests compare that list to check both what was called and in which order. The entry
 * points remember across calls what they have already done, so the fixture resets those latches,
 * the pause state and the list before each test. A test that needs a different answer installs its
 * own table over the fixture's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/player/loop/ApplicationNotifications.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/textures/LowerResBlitTexture.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"

namespace
{
// File-level state, because the lambdas in the tables capture nothing and can reach only globals.
std::vector<std::string> s_Events;
std::vector<int32_t> s_GraphicsAPIs;
int32_t s_DefaultOrientation = 0;
bool s_SplashFinished = true;
bool s_QuitRequested = false;

// The returned pointer leads into the vector itself and holds only until a test assigns a new
// list.
const int32_t* GraphicsAPIs(int* count)
{
    *count = static_cast<int>(s_GraphicsAPIs.size());
    return s_GraphicsAPIs.data();
}

// A working table in which every phase not set here stays null; tests copy it and add or replace
// the phases they are about.
EngineEntryPhases RecordingPhases()
{
    EngineEntryPhases phases = {};
    phases.getGraphicsAPIs = &GraphicsAPIs;
    phases.startScripting = [](const char* managedFolder, int argc, const char* const* argv) {
        s_Events.push_back(std::string("scripting:") + managedFolder + ":" + std::to_string(argc) + ":" + argv[0]);
        return true;
    };
    phases.playerInitEngineNoGraphics = [](const char* dataFolder, const char* bundlePath) {
        s_Events.push_back(std::string("init:") + dataFolder + ":" + bundlePath);
        return true;
    };
    phases.getDefaultScreenOrientation = [] { return s_DefaultOrientation; };
    phases.requestOrientation = [](int32_t orientation) { s_Events.push_back("orientation:" + std::to_string(orientation)); };
    phases.isSplashSequenceFinished = [] { return s_SplashFinished; };
    phases.initPlatformInput = [] { s_Events.push_back("initInput"); };
    phases.publishTouches = [] { s_Events.push_back("touches"); };
    phases.syncPlayerPrefs = [] { s_Events.push_back("syncPrefs"); };
    phases.isQuitRequested = [] { return s_QuitRequested; };
    phases.playerCleanup = [](bool force) { s_Events.push_back(force ? "cleanup:force" : "cleanup"); };
    return phases;
}

ShellCallbacks RecordingShell()
{
    ShellCallbacks shell = {};
    shell.sampleMotionSensors = [] { s_Events.push_back("sensors"); };
    shell.quit = [] { s_Events.push_back("quit"); };
    shell.shutdownDisplays = [] { s_Events.push_back("displays"); };
    return shell;
}

class EngineEntryPointsTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        s_Events.clear();
        s_GraphicsAPIs.clear();
        s_SplashFinished = true;
        s_QuitRequested = false;
        ResetEntryPointLatchesForTesting();
        SetPlayerPauseState(0);
        const EngineEntryPhases phases = RecordingPhases();
        SetEngineEntryPhases(&phases);
        const ShellCallbacks shell = RecordingShell();
        SetShellCallbacks(&shell);
    }

    void TearDown() override
    {
        // Recorders are removed before the base class tears down, so nothing it does can reach
        // them.
        ResetEntryPointLatchesForTesting();
        SetPlayerPauseState(0);
        SetEngineEntryPhases(nullptr);
        SetShellCallbacks(nullptr);
        PlayerTest::TearDown();
    }
};

typedef std::vector<std::string> Events;
}

TEST_F(EngineEntryPointsTest, PreferredRenderingAPIsMapTheBuildSettingsList)
{
    struct Case
    {
        std::vector<int32_t> stored;
        int capacity;
        std::vector<int> expected;
    };
    // 16, 11 and 8 become 4, 3 and 2 in the stored order, and an empty list gives the fallback 2.
    // With {5, 16} and room for one, the answer is 2 and not the 4 that 16 stands for elsewhere.
    const Case cases[] = {
        {{16, 11}, 3, {4, 3}},
        {{8, 11, 16}, 3, {2, 3, 4}},
        {{1, 2}, 3, {2}},
        {{}, 3, {2}},
        {{5, 16}, 1, {2}},
        {{16, 11, 8}, 0, {}},  // no room even for the fallback
    };
    for (const Case& c : cases)
    {
        s_GraphicsAPIs = c.stored;
        // One slot more than the largest capacity, filled with -1, so the check of out[count]
        // catches a write past the reported count.
        int out[4] = {-1, -1, -1, -1};
        const int count = NorvaPreferredRenderingAPIs(c.capacity, out);
        EXPECT_EQ(std::vector<int>(out, out + count), c.expected);
        EXPECT_EQ(out[count], -1);
    }
    // The list still holds the last case's three entries, so the 0 comes from the null array and
    // not from an empty list.
    EXPECT_EQ(NorvaPreferredRenderingAPIs(3, nullptr), 0);
}

TEST_F(EngineEntryPointsTest, LaunchDerivesTheFoldersAndRequestsTheDefaultOrientation)
{
    struct Case
    {
        int32_t defaultOrientation;
        const char* request;  // null: none
    };
    // The setting is translated, not passed through: 2 asks for 4, while 3 stays 3. A value
    // outside the table, such as 7, makes no request, but the launch goes on.
    const Case cases[] = {{0, "orientation:1"}, {1, "orientation:2"}, {2, "orientation:4"}, {3, "orientation:3"},
                          {4, "orientation:5"}, {7, nullptr}};
    for (const Case& c : cases)
    {
        s_Events.clear();
        s_DefaultOrientation = c.defaultOrientation;
        NorvaLaunchWithoutGraphics("/apps/Game.app");
        Events expected = {"scripting:/apps/Game.app/Data/Managed:1:", "init:/apps/Game.app/Data:/apps/Game.app"};
        if (c.request != nullptr)
            expected.push_back(c.request);
        EXPECT_EQ(s_Events, expected) << c.defaultOrientation;
    }
}

// The player's launch step makes the screen's blit texture after the device
// and before the engine's graphics start.
TEST_F(EngineEntryPointsTest, TheGraphicsLaunchMakesTheScreensBlitTextureBeforeTheEngineGraphics)
{
    InitScreenManager();
    EngineEntryPhases player = {};
    InstallPlayerEntryPhases(player);
    EngineEntryPhases phases = RecordingPhases();
    phases.initializeGfxDevice = [] { return true; };
    // Only this step is the player's real one; the others stay recorders, so no actual graphics
    // device is needed.
    phases.createLowerResBlitTexture = player.createLowerResBlitTexture;
    phases.playerInitEngineGraphics = [] {
        dynamic_array<Object*> textures(kMemTempAlloc);
        // Counts the textures at the moment the engine graphics start. One found here means the
        // blit texture was made earlier in the launch; made later, the event would read
        // "graphics:0".
        FindObjectsOfType(TypeOf<LowerResBlitTexture>(), textures);
        s_Events.push_back("graphics:" + std::to_string(textures.size()));
        return true;
    };
    SetEngineEntryPhases(&phases);
    NorvaLaunchGraphics(0);
    EXPECT_EQ(s_Events, (Events{"graphics:1", "initInput"}));
    const LowerResBlitTexture* texture = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    ReleaseScreenManager();
}

namespace
{
void LaunchWithFailingScripting()
{
    EngineEntryPhases phases = RecordingPhases();
    phases.startScripting = [](const char*, int, const char* const*) { return false; };
    SetEngineEntryPhases(&phases);
    NorvaLaunchWithoutGraphics("/apps/Game.app");
}

void LaunchGraphicsWithoutDevice()
{
    EngineEntryPhases phases = RecordingPhases();
    phases.initializeGfxDevice = [] { return false; };
    SetEngineEntryPhases(&phases);
    NorvaLaunchGraphics(0);
}

void LaunchGraphicsWithFailingInit()
{
    // The device phase is left null and the launch is expected to pass over it, so the failure
    // comes from the engine graphics step and gives its own message.
    EngineEntryPhases phases = RecordingPhases();
    phases.playerInitEngineGraphics = [] { return false; };
    SetEngineEntryPhases(&phases);
    NorvaLaunchGraphics(0);
}
}

TEST_F(EngineEntryPointsTest, StartupFailuresEndTheProcessWithTheirLine)
{
    // This style runs the test binary anew for each expected exit instead of only forking, which
    // matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text is matched against what the child process writes to stderr, so it has to change
    // together with the messages.
    EXPECT_EXIT(LaunchWithFailingScripting(), testing::ExitedWithCode(1), "   engine intialization failed");
    EXPECT_EXIT(LaunchGraphicsWithoutDevice(), testing::ExitedWithCode(1), "   gfx device intialization failed");
    EXPECT_EXIT(LaunchGraphicsWithFailingInit(), testing::ExitedWithCode(1), "   gfx intialization failed");
}

TEST_F(EngineEntryPointsTest, PauseTellsScriptsOnceAndAtTheRightTime)
{
    GameObject* gameObject = AddGameObject("listener");
    AddComponentByClassID(*gameObject, PlayerTestClassID::PauseReceiver);

    // Without a shell pause the scripts hear it at once.
    NorvaPause(1);
    EXPECT_TRUE(NorvaIsPaused());
    EXPECT_EQ(PauseReceiver::s_Received, (std::vector<bool>{true}));
    NorvaPause(0);
    EXPECT_FALSE(NorvaIsPaused());
    EXPECT_EQ(PauseReceiver::s_Received, (std::vector<bool>{true, false}));

    // After NorvaWillPause the next frame begin delivers it.
    PauseReceiver::s_Received.clear();
    NorvaWillPause();
    NorvaPause(1);
    EXPECT_TRUE(PauseReceiver::s_Received.empty());
    // Stands for the next frame begin: the pause was held back until here, and the list was still
    // empty after NorvaPause.
    DeliverPendingApplicationNotifications();
    EXPECT_EQ(PauseReceiver::s_Received, (std::vector<bool>{true}));

    // Any non-zero value pauses; only 1 reads as "paused" to scripts.
    PauseReceiver::s_Received.clear();
    NorvaPause(0);
    NorvaPause(5);
    EXPECT_TRUE(NorvaIsPaused());
    EXPECT_EQ(GetPlayerPauseState(), 2);
    // The first false comes from the resume, the second from NorvaPause(5), which pauses the
    // player with state 2.
    EXPECT_EQ(PauseReceiver::s_Received, (std::vector<bool>{false, false}));
    // One sync for each of the five NorvaPause calls, resumes included; NorvaWillPause adds none.
    EXPECT_EQ(std::count(s_Events.begin(), s_Events.end(), "syncPrefs"), 5);
}

TEST_F(EngineEntryPointsTest, PauseFunctionsOffTheMainThreadOnlyWarn)
{
    testing::internal::CaptureStdout();
    // Prints nothing on the main thread, so the single warning captured below is the worker's. The
    // join makes sure it has been written before the output is read.
    NorvaCheckMainThread();
    std::thread worker([] { NorvaCheckMainThread(); });
    worker.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Calling NorvaPause functions should be done on the main thread!");
}

TEST_F(EngineEntryPointsTest, FrameBeginWaitsForRunningStateAndSplash)
{
    // Two separate reasons to do nothing: a pause state other than 0, then an unfinished splash.
    // Neither may use up the one-time input setup, which is expected in the first frame that runs.
    SetPlayerPauseState(2);
    NorvaFrameBegin();
    SetPlayerPauseState(0);
    s_SplashFinished = false;
    NorvaFrameBegin();
    EXPECT_TRUE(s_Events.empty());

    s_SplashFinished = true;
    NorvaFrameBegin();
    NorvaFrameBegin();
    EXPECT_EQ(s_Events, (Events{"initInput", "sensors", "touches", "sensors", "touches"}));
}

TEST_F(EngineEntryPointsTest, QuitRequestShutsDownOnceAfterTheFrame)
{
    GetPlayerLoopCallbacks().slots[50] = [] {
        s_Events.push_back("update");
        // The quit is asked for in the middle of the frame, yet the later slot still runs:
        // shutdown waits for the end of the frame, then cleans up, closes the displays and tells
        // the shell to quit, in that order.
        s_QuitRequested = true;
    };
    GetPlayerLoopCallbacks().slots[97] = [] { s_Events.push_back("frameEnd"); };
    NorvaRunFrame();
    EXPECT_EQ(s_Events, (Events{"update", "frameEnd", "cleanup:force", "displays", "quit"}));

    // The termination path calls in again; the engine is not cleaned up twice.
    s_Events.clear();
    NorvaShutdown();
    EXPECT_TRUE(s_Events.empty());
}
