// The application controller over a window system of the test's making: the
// lifecycle order and its lines, the start scheduled once, resign and
// activation, closing, the frame interval, the suppressed first present
// (with a real OpenGL ES context on the headless backend), and events
// reaching the engine's touch table and acceleration.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Classes/NorvaAppController.h"
#include "Classes/NotificationCenter.h"
#include "Classes/UI/NorvaView.h"
#include "Platform/Shell/HeadlessShellPlatform.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/shell/AccelerationInput.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/OnScreenKeyboard.h"
#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The order log the tests compare against. It is static because the phase hooks are lambdas
// without captures and can reach nothing else.
std::vector<std::string> s_Events;
// Read by the isQuitRequested hook; a test raises it before or after the start to choose the frame
// in which the quit is noticed.
bool s_QuitRequested = false;

// What the getDefaultScreenOrientation hook answers. With 4 the start ends in an autorotating view
// controller, which the fixed-orientation test relies on.
int32_t s_DefaultOrientation = 4;

// Builds a phase table in which some hooks only log their name and others do real work: the
// orientation hooks drive the real screen manager, and the input and touch hooks are the engine's
// own functions. Phases not set here stay null from the empty initializer.
EngineEntryPhases RecordingPhases()
{
    EngineEntryPhases phases = {};
    phases.playerInitEngineNoGraphics = [](const char*, const char*) {
        s_Events.push_back("init");
        return true;
    };
    // Automatic rotation among all four orientations, as the player settings
    // ask by default.
    phases.applyAutorotationSettings = [] { GetScreenManager().SetAllowedAutorotation(15, true); };
    phases.getDefaultScreenOrientation = [] { return s_DefaultOrientation; };
    phases.requestOrientation = [](int32_t orientation) { GetScreenManager().RequestOrientation(orientation); };
    // Reports success without creating a device, so the start goes on to the first scene although
    // nothing can draw.
    phases.initializeGfxDevice = [] {
        s_Events.push_back("gfx");
        return true;
    };
    phases.playerLoadFirstScene = [] { s_Events.push_back("firstScene"); };
    phases.initPlatformInput = &InitPlatformInput;
    phases.publishTouches = &PublishTouches;
    phases.setPlayerFocus = [](bool focused) { s_Events.push_back(focused ? "focus:1" : "focus:0"); };
    phases.syncPlayerPrefs = [] { s_Events.push_back("syncPrefs"); };
    phases.isQuitRequested = [] { return s_QuitRequested; };
    phases.playerCleanup = [](bool) { s_Events.push_back("cleanup"); };
    return phases;
}

// Notes which frames ran and which reached the screen. A frame found in run but not in presented
// was run without being shown.
class FrameLog : public ShellFrameObserver
{
public:
    std::vector<uint32_t> run;
    std::vector<uint32_t> presented;
    // Runs parallel to presented: entry i tells whether the frame presented[i] was wholly opaque
    // black.
    std::vector<bool> presentedStartupColor;

    void WillRunFrame(uint32_t frame) override { run.push_back(frame); }
    void BackBufferReady(uint32_t frame, DisplayConnection& display) override
    {
        presented.push_back(frame);
        NorvaDisplaySurfaceBase* surface = display.surface();
        std::vector<uint8_t> pixels(size_t(surface->systemW) * surface->systemH * 4);
        // Begins as the result of the read, so a failed read counts as not the start-up colour.
        // The loop condition tests the flag too and stops at the first pixel that is not 0, 0, 0,
        // 255.
        bool startup = ReadSystemPixelsGLES(display.surfaceGLES(), pixels.data());
        for (size_t i = 0; startup && i < pixels.size(); i += 4)
            startup = pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 && pixels[i + 3] == 255;
        presentedStartupColor.push_back(startup);
    }
};

// Holds the fake window system, event source and clock that a controller runs on. SetUp makes no
// controller, so a test can still change settings, view size or default orientation before it
// calls Make or Start.
class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellProcessState();
        s_Events.clear();
        s_QuitRequested = false;
        s_DefaultOrientation = 4;
        // The orientation hooks call GetScreenManager, so the manager has to exist before a
        // controller runs them.
        InitScreenManager();
        const EngineEntryPhases phases = RecordingPhases();
        SetEngineEntryPhases(&phases);
        // The platform holds plain pointers to fixture members, which therefore have to outlive
        // the controller.
        m_Platform.windowing = &m_Windowing;
        m_Platform.events = &m_Events;
        m_Platform.clock = &m_Clock;
    }

    void TearDown() override
    {
        // The controller goes first, while the fakes, the player settings and the screen manager
        // it works with still exist.
        m_Controller.reset();
        if (m_Settings != nullptr)
        {
            // Taken out of the manager table before it is destroyed, so that the table never holds
            // a pointer to a dead object.
            SetGameManager(kPlayerSettingsIndex, nullptr);
            DestroyObject(m_Settings);
        }
        ReleaseScreenManager();
        // Touch slots and acceleration are kept outside the fixture and would otherwise carry over
        // into the next test.
        ResetTouchSlots();
        ClearAcceleration();
        ResetShellProcessState();
    }

    // The assignment builds the new controller before it destroys an old one, so a test that needs
    // several in turn resets m_Controller in between. m_Frames is not cleared here and keeps
    // adding up across controllers.
    NorvaAppController& Make()
    {
        m_Controller = std::make_unique<NorvaAppController>(m_Platform, "/bundle", ApplicationInfo());
        m_Controller->SetFrameObserver(&m_Frames);
        return *m_Controller;
    }

    // Launches, activates and runs the start.
    NorvaAppController& Start()
    {
        NorvaAppController& controller = Make();
        LogCapture quiet;
        // Swallows the lifecycle lines. gtest allows one stdout capture at a time, so this one is
        // closed before returning and a test can then open its own.
        testing::internal::CaptureStdout();
        controller.DidFinishLaunching();
        controller.DidBecomeActive();
        // Activation only schedules the start; this turn carries it out. Frames 0, 1 and 2 have
        // run when it returns, which is why tests schedule their own events under 3.
        controller.RunLoopTurn();
        testing::internal::GetCapturedStdout();
        return controller;
    }

    // Creates and registers the player settings on first use and returns the same object
    // afterwards. Call it before Start when a value has to be in place at launch; a test that
    // never calls it runs without registered settings.
    PlayerSettings& Settings()
    {
        if (m_Settings == nullptr)
        {
            m_Settings = static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateOnMainThread));
            m_Settings->Reset();
            SetGameManager(kPlayerSettingsIndex, m_Settings);
        }
        return *m_Settings;
    }

    size_t CountEvents(const std::string& name) const { return size_t(std::count(s_Events.begin(), s_Events.end(), name)); }

    FakeWindowing m_Windowing;
    FakeEvents m_Events;
    NoWaitClock m_Clock;
    ShellPlatform m_Platform;
    FrameLog m_Frames;
    std::unique_ptr<NorvaAppController> m_Controller;
    PlayerSettings* m_Settings = nullptr;
};

// The screen's sleep timeout switches the platform's screen saver, and a
// vibration, which this machine cannot do, is said once per run.
TEST_F(ControllerTest, TheIdleTimerIsTheScreenSaverAndVibrationIsSaidOnce)
{
    // Making the controller is enough to connect the sleep timeout to the window system; no launch
    // is needed.
    Make();
    InitScreenManager();
    GetScreenManager().SetSleepTimeout(-1);
    GetScreenManager().SetSleepTimeout(30);
    // A timeout of -1 switches the screen saver off and 30 switches it on, hence false and then
    // true.
    EXPECT_EQ(m_Windowing.screenSaver, (std::vector<bool>{false, true}));

    testing::internal::CaptureStderr();
    Vibrate();
    Vibrate();
    PlaySystemSound(1000);
    const std::string said = testing::internal::GetCapturedStderr();
    // Two Vibrate calls leave one line, while the sound has a line of its own that carries its
    // number.
    EXPECT_EQ(said, "Handheld.Vibrate: this machine has no vibration motor, so the call does nothing\n"
                    "System sound 1000: this machine plays no system sounds, so the call does nothing\n");
    m_Controller.reset();
    // With the controller gone the timeout no longer reaches the window system, so the record
    // keeps its two entries.
    GetScreenManager().SetSleepTimeout(-1);
    EXPECT_EQ(m_Windowing.screenSaver.size(), 2u);
}

// Every notification is posted under its name with its value, then reaches
// the engine; one the application was launched from reaches it at launch.
TEST_F(ControllerTest, NotificationsArePostedThenHandedToTheEngine)
{
    // The received notifications, the token and the error are held outside the controller, so the
    // counts below need a clean start here and a reset at the end.
    ResetNotificationsForTesting();
    NorvaAppController& controller = Make();
    std::vector<std::pair<std::string, const void*>> posted;
    // Listed in the order in which the calls below are made, because posted is later compared with
    // this array index by index.
    const char* const names[] = {kNorvaDidReceiveLocalNotification, kNorvaDidReceiveRemoteNotification, kNorvaDidRegisterForRemoteNotificationsWithDeviceToken,
                                 kNorvaDidFailToRegisterForRemoteNotificationsWithError, kNorvaOnOpenURL};
    // All five observers are registered under the address of posted, so one RemoveObserver call
    // ends them. That has to happen before posted goes out of scope, since the lambdas hold a
    // reference to it.
    for (const char* name : names)
        NotificationCenter::Default().AddObserver(&posted, name, [&posted](const ShellNotification& n) { posted.emplace_back(n.name, n.userInfo); });

    NorvaAppController::LaunchOptions launch;
    launch.remoteNotification = PlatformValue::Dictionary();
    launch.remoteNotification->Set("aps", PlatformValue::Dictionary());
    {
        LogCapture quiet;
        testing::internal::CaptureStdout();
        controller.DidFinishLaunching(launch);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(ReceivedRemoteNotifications().size(), 1u);
    // The launch notification goes into the engine's list without being posted: one is received,
    // yet no observer has heard anything.
    EXPECT_TRUE(posted.empty());

    PlatformLocalNotification local;
    local.alertBody = "wake";
    controller.DidReceiveLocalNotification(local);
    PlatformValue payload = PlatformValue::Dictionary();
    // Starts at -1, a value the handler is not expected to report, so a completion handler that
    // never ran would show up as a failure against 1.
    int32_t fetched = -1;
    controller.DidReceiveRemoteNotification(payload, [&fetched](int32_t result) { fetched = result; });
    const std::vector<uint8_t> token = {1, 2, 3};
    controller.DidRegisterForRemoteNotifications(token);
    controller.DidFailToRegisterForRemoteNotifications("offline");
    NorvaAppController::OpenURLInfo request;
    request.url = "norva://level/3";
    EXPECT_TRUE(controller.OpenURL(request));

    ASSERT_EQ(posted.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(posted[i].first, names[i]);
    // For these three the observers get the address of the caller's own object, not of a copy.
    // What userInfo points to depends on the name, so the later entries are cast to a C string and
    // to OpenURLInfo.
    EXPECT_EQ(posted[0].second, &local);
    EXPECT_EQ(posted[1].second, &payload);
    EXPECT_EQ(posted[2].second, &token);
    EXPECT_EQ(std::string(static_cast<const char*>(posted[3].second)), "offline");
    EXPECT_EQ(static_cast<const NorvaAppController::OpenURLInfo*>(posted[4].second)->url, "norva://level/3");
    EXPECT_FALSE(static_cast<const NorvaAppController::OpenURLInfo*>(posted[4].second)->sourceApplication.has_value());
    EXPECT_EQ(fetched, 1);
    ASSERT_EQ(ReceivedLocalNotifications().size(), 1u);
    // One from the launch options and one from the call above.
    EXPECT_EQ(ReceivedRemoteNotifications().size(), 2u);
    ASSERT_NE(RemoteNotificationDeviceToken(), nullptr);
    EXPECT_EQ(*RemoteNotificationDeviceToken(), token);
    EXPECT_EQ(RemoteNotificationRegistrationError(), "offline");
    NotificationCenter::Default().RemoveObserver(&posted);
    ResetNotificationsForTesting();
}

TEST_F(ControllerTest, AFocusReportOfTheCurrentStateIsNoNewActivation)
{
    NorvaAppController& controller = Make();
    LogCapture quiet;
    testing::internal::CaptureStdout();
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    // The application is already active, so this report adds no line; the same goes for the second
    // false below. The calls before the check therefore leave four lines.
    controller.OnFocusChanged(true);
    controller.RunLoopTurn();
    controller.OnFocusChanged(false);
    controller.OnFocusChanged(false);
    controller.OnFocusChanged(true);
    EXPECT_EQ("-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\n-> applicationWillResignActive()\n"
              "-> applicationDidBecomeActive()\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(ControllerTest, LaunchAndActivationPrintTheirLinesAndStartTheEngineOnce)
{
    NorvaAppController& controller = Make();
    LogCapture quiet;
    testing::internal::CaptureStdout();
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    controller.DidBecomeActive();
    // Launch has run the first phase at once. The second activation prints its line again but must
    // not schedule a second start.
    EXPECT_EQ(std::vector<std::string>{"init"}, s_Events) << "the start waits for the next turn of the run loop";
    controller.RunLoopTurn();
    EXPECT_EQ("-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\n-> applicationDidBecomeActive()\n",
              testing::internal::GetCapturedStdout());

    // The player gets focus only after the first scene is loaded, even though the activation came
    // before the start.
    EXPECT_EQ((std::vector<std::string>{"init", "gfx", "firstScene", "focus:1"}), s_Events);
    EXPECT_TRUE(GetShellState().engineStarted);
    EXPECT_TRUE(controller.HasDisplayLink());
    EXPECT_EQ(1, m_Windowing.shown);
    // The start-up's unpresented frame, its presented frame 1, then the tick of frame 2.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), m_Frames.run);
    // The interval counts refreshes of a 60 a second display: 60 / 30 gives 2.
    EXPECT_EQ(2, controller.FrameInterval()) << "the engine's target frame rate stays -1: 30 frames a second";

    controller.RunLoopTurn();
    // Another turn goes on with frames and does not load the first scene again.
    EXPECT_EQ(1u, CountEvents("firstScene"));
    EXPECT_EQ(3u, controller.CurrentFrame());
}

TEST_F(ControllerTest, ResignRunsOneLastFrameAndPausesOnlyForBackgroundBehaviourZeroOrOne)
{
    // Expected result for one background behaviour: how many frames the resign still runs, and
    // whether it pauses the player.
    struct Case
    {
        int32_t behaviour;
        size_t lastFrames;
        bool paused;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 1, true}, Case{-1, 0, false}, Case{2, 0, false}})
    {
        SCOPED_TRACE(c.behaviour);
        // Set before Start so the controller sees the value from launch on. The same settings
        // object serves all four cases.
        Settings().iosAppInBackgroundBehavior = c.behaviour;
        NorvaAppController& controller = Start();
        // m_Frames adds up over the cases, so frames are counted from here. Clearing s_Events
        // likewise makes front() the first event of the resign itself.
        const size_t framesBefore = m_Frames.run.size();
        s_Events.clear();
        testing::internal::CaptureStdout();
        controller.WillResignActive();
        EXPECT_EQ("-> applicationWillResignActive()\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.lastFrames, m_Frames.run.size() - framesBefore);
        EXPECT_EQ(c.paused, NorvaIsPaused());
        EXPECT_EQ("focus:0", s_Events.front());
        // Preferences are written out only in the cases that pause; the loss of focus is reported
        // in all of them, as the first event.
        EXPECT_EQ(c.paused ? 1u : 0u, CountEvents("syncPrefs"));
        EXPECT_TRUE(GetShellState().renderingSuspended);

        // Suspended: the display link repaints nothing.
        controller.RunLoopTurn();
        EXPECT_EQ(c.lastFrames, m_Frames.run.size() - framesBefore);

        testing::internal::CaptureStdout();
        controller.DidBecomeActive();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(NorvaIsPaused()) << "the shell undoes the pause it made";
        EXPECT_EQ("focus:1", s_Events.back());
        // The controller ends before the entry point latches and the pause state are put back;
        // both outlive it and would otherwise leak into the next case.
        m_Controller.reset();
        ResetEntryPointLatchesForTesting();
        SetPlayerPauseState(0);
    }
}

TEST_F(ControllerTest, APauseThePlayerHadBeforeResigningStaysOnActivation)
{
    NorvaAppController& controller = Start();
    // Paused by the player before the resign, so this is not a pause of the shell's making and
    // activation must leave it alone. Focus still comes back.
    NorvaPause(1);
    testing::internal::CaptureStdout();
    controller.WillResignActive();
    controller.DidBecomeActive();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(NorvaIsPaused());
    EXPECT_EQ("focus:1", s_Events.back());
}

TEST_F(ControllerTest, ClosingLeavesTheForegroundThenTerminatesInTheShutdownOrder)
{
    NorvaAppController& controller = Start();
    s_Events.clear();
    // Scheduled under 3, so the request arrives in the first turn after Start. That single turn
    // prints the three lifecycle lines, cleans up and returns false to end the run loop.
    m_Events.scheduled.emplace(3, [](ShellEventSink& sink) { sink.OnTerminateRequested(); });
    testing::internal::CaptureStdout();
    EXPECT_FALSE(controller.RunLoopTurn());
    EXPECT_EQ("-> applicationWillResignActive()\n-> applicationDidEnterBackground()\n-> applicationWillTerminate()\n",
              testing::internal::GetCapturedStdout());
    ASSERT_FALSE(s_Events.empty());
    EXPECT_EQ("focus:0", s_Events.front());
    EXPECT_EQ("cleanup", s_Events.back());
    EXPECT_TRUE(controller.HasEnded());
}

TEST_F(ControllerTest, AQuitWithoutHandlerEndsTheProcessWithStatusZero)
{
    // In this style gtest starts the test program afresh for the child process instead of only
    // forking, which matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NorvaAppController& controller = Make();
    // Runs in a child process, so the exit does not touch this one and the same controller can be
    // used again below. It has to come before quitHandler is set, which would replace the exit.
    EXPECT_EXIT(controller.NotifyAppQuit(), testing::ExitedWithCode(0), "");
    bool handled = false;
    controller.quitHandler = [&handled] { handled = true; };
    controller.NotifyAppQuit();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(GetShellState().renderingSuspended);
}

TEST_F(ControllerTest, AQuitRequestedInAFrameShutsDownAfterThatFrame)
{
    NorvaAppController& controller = Start();
    bool quit = false;
    controller.quitHandler = [&quit] { quit = true; };
    // Raised only after Start; raised earlier, the quit would already be noticed in the start-up
    // frames, as in the next test.
    s_QuitRequested = true;
    controller.RunLoopTurn();
    EXPECT_TRUE(quit);
    EXPECT_EQ(1u, CountEvents("cleanup"));
}

TEST_F(ControllerTest, AQuitInTheStartUpFramesEndsTheStartThere)
{
    bool quit = false;
    NorvaAppController& controller = Make();
    // Ends the application from inside the handler, while the start is still on the stack, so the
    // start has to notice that and stop.
    controller.quitHandler = [&] {
        quit = true;
        controller.EndApplication();
    };
    s_QuitRequested = true;
    LogCapture quiet;
    testing::internal::CaptureStdout();
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    EXPECT_FALSE(controller.RunLoopTurn());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(quit);
    EXPECT_EQ("cleanup", s_Events.back()) << "no focus reaches an engine that has shut down";
    EXPECT_FALSE(controller.HasDisplayLink());
    // The quit is seen in frame 0, so frames 1 and 2 of a normal start never run and no display
    // link is made.
    EXPECT_EQ((std::vector<uint32_t>{0}), m_Frames.run);
}

TEST_F(ControllerTest, WithoutAnOrientationRequestTheViewsShapeChoosesTheController)
{
    // A stored default orientation outside 0-4 asks for nothing.
    s_DefaultOrientation = 7;
    LogCapture log;
    NorvaAppController& controller = Start();
    ASSERT_NE(nullptr, controller.rootViewController());
    // The default view is 320 x 480, taller than it is wide, which gives kind 1.
    EXPECT_EQ(1, controller.rootViewController()->kind()) << "a portrait-shaped view";
    EXPECT_FALSE(log.Contains("Bad UIInterfaceOrientation provided"));
}

TEST_F(ControllerTest, FrameIntervalFollowsTheTargetRate)
{
    struct Case
    {
        int32_t rate;
        int32_t interval;
    };
    // The display link's rate: 30 for a target of 0 or less, 60 above 60.
    auto rateFor = [](int32_t target) { return target <= 0 ? 30 : target > 60 ? 60 : target; };
    // The target becomes a rate first and then an interval: 0 turns into 30 and gives 2, 61 is
    // held to 60 and gives 1, 20 gives 60 / 20 = 3, and 45 gives 1 because a fraction of a refresh
    // is not kept.
    for (const Case& c : {Case{0, 2}, Case{-1, 2}, Case{45, 1}, Case{61, 1}, Case{20, 3}, Case{30, 2}, Case{60, 1}})
        EXPECT_EQ(c.interval, FrameIntervalForRate(rateFor(c.rate))) << c.rate;
    EXPECT_EQ(30, NorvaTargetFrameRate());
    // A rate of 0 passed in directly gives 1 and causes no division by zero.
    EXPECT_EQ(1, FrameIntervalForRate(0));

    NorvaAppController& controller = Make();
    controller.CallbackFramerateChange(45);
    EXPECT_EQ(1, controller.FrameInterval());
    // At 45 the pump depends on the machine, since it needs more than one processor; at 20 it is
    // off whatever the count.
    EXPECT_EQ(GetProcessorCount() > 1, controller.IsInputPumpEnabled());
    controller.CallbackFramerateChange(20);
    EXPECT_FALSE(controller.IsInputPumpEnabled());
}

TEST_F(ControllerTest, TheShellWiresThePointerAndScreenSizeStepsOfTheFrame)
{
    // Registers the player loop's steps before the start, so that the turns below run the pointer
    // and screen size steps.
    RegisterPlayerLoopSlots();
    NorvaAppController& controller = Start();
    GetScreenManager().RequestResolution(-1, 600, -1, -1);
    // Lowered by hand, so that finding it raised after the turn proves that the frame applied the
    // resize.
    SetPresentAfterResize(false);
    controller.RunLoopTurn();
    EXPECT_FALSE(GetScreenManager().IsResolutionRequestPending()) << "applied at the frame's end";
    EXPECT_TRUE(ShouldPresentAfterResize());

    InputManager* input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemManager, kCreateOnMainThread));
    input->Reset();
    SetGameManager(kInputManagerIndex, input);
    // The view is 320 x 480, so (10, 10) lies inside and an x of -5 lies left of it. Going from
    // true to false shows that the answer is worked out again in each frame.
    for (const bool inside : {true, false})
    {
        input->SetMousePosition(inside ? Vector2f(10.0f, 10.0f) : Vector2f(-5.0f, 10.0f));
        controller.RunLoopTurn();
        EXPECT_EQ(inside, GetScreenManager().IsCursorInsideWindow());
    }
    // Unregistered first, then destroyed, so that no later lookup finds a dead input manager.
    SetGameManager(kInputManagerIndex, nullptr);
    DestroyObject(input);
}

TEST_F(ControllerTest, TouchesOfTheEventSourceArePublishedInTheirFrame)
{
    NorvaAppController& controller = Start();
    PlatformTouch touch = {};
    touch.touch = 7;
    touch.phase = kTouchBegan;
    touch.tapCount = 1;
    touch.location = touch.previousLocation = Vector2f(10.0f, 20.0f);
    // The touch is captured by value and travels with the scheduled event. The second pair of
    // arguments lists the handles of touches still alive, here the same single touch.
    m_Events.scheduled.emplace(3, [touch](ShellEventSink& sink) {
        const PlatformTouchHandle live = touch.touch;
        sink.OnTouches(&touch, 1, &live, 1);
    });
    controller.RunLoopTurn();
    ASSERT_EQ(1u, GetTouchSlotCount());
    NorvaEngine::Touch record;
    ASSERT_TRUE(GetTouchRecord(0, record));
    EXPECT_EQ(kTouchBegan, record.phase);
    // 320 x 480 points at scale 1: the top-left origin turns to the bottom-left.
    EXPECT_FLOAT_EQ(10.0f, record.position.x);
    // The height is 480, so a y of 20 from the top becomes 480 - 20 = 460 from the bottom;
    // rawPosition keeps the 20.
    EXPECT_FLOAT_EQ(460.0f, record.position.y);
    EXPECT_FLOAT_EQ(20.0f, record.rawPosition.y);
}

TEST_F(ControllerTest, AccelerationTurnsWithTheContentOrientation)
{
    Settings().accelerometerFrequency = 60;
    m_Events.accelerometer = true;
    // View and screen both become landscape before Start, because the start picks the content
    // orientation from the view's shape.
    m_Windowing.viewWidth = 480;
    m_Windowing.viewHeight = 320;
    m_Windowing.screens[0] = ShellScreen{1, 480, 320, 1.0f};
    NorvaAppController& controller = Start();
    EXPECT_TRUE(m_Events.accelerometerEnabled);
    ASSERT_EQ(3, controller.norvaView()->contentOrientation()) << "a landscape-shaped view shows landscape";
    // In orientation 3 the axes turn by a quarter: x becomes -y, so -0.9 gives 0.9, and y becomes
    // the old x, 0.1. The z axis points out of the screen and stays at -0.2.
    controller.OnAcceleration(0.1f, -0.9f, -0.2f, 0.0);
    const Vector3f acceleration = GetAcceleration();
    EXPECT_FLOAT_EQ(0.9f, acceleration.x);
    EXPECT_FLOAT_EQ(0.1f, acceleration.y);
    EXPECT_FLOAT_EQ(-0.2f, acceleration.z);
}

// Logs the names it hears. All five methods are overridden, but the mask from ImplementedMethods
// decides which notifications it is registered for, so the mask alone sets listeners apart.
class RecordingListener : public NorvaViewControllerListener
{
public:
    explicit RecordingListener(uint32_t methods) : m_Methods(methods) {}
    uint32_t ImplementedMethods() const override { return m_Methods; }
    void viewDidLayoutSubviews(const ShellNotification& n) override { names.push_back(n.name); }
    void viewDidDisappear(const ShellNotification& n) override { names.push_back(n.name); }
    void viewWillDisappear(const ShellNotification& n) override { names.push_back(n.name); }
    void viewDidAppear(const ShellNotification& n) override { names.push_back(n.name); }
    void viewWillAppear(const ShellNotification& n) override { names.push_back(n.name); }
    std::vector<std::string> names;

private:
    uint32_t m_Methods;
};

TEST_F(ControllerTest, AWindowThatChangesShapeTurnsTheAutorotatingInterface)
{
    NorvaAppController& controller = Start();
    ASSERT_EQ(1, controller.interfaceOrientation());
    // Wider than tall, so the interface goes from 1 to 3; 320 x 400 below brings it back to 1, and
    // 300 x 400 has the same shape and changes nothing.
    controller.OnMainViewResized(480, 320);
    EXPECT_EQ(3, controller.interfaceOrientation());
    EXPECT_EQ(3, controller.norvaView()->contentOrientation());
    EXPECT_EQ(3, NorvaRequestedOrientation()) << "the screen manager's current orientation, asked for automatic rotation";
    EXPECT_EQ(480, GetScreenManager().GetWidth());
    controller.OnMainViewResized(320, 400);
    EXPECT_EQ(1, controller.interfaceOrientation());
    controller.OnMainViewResized(300, 400);
    EXPECT_EQ(1, controller.interfaceOrientation()) << "the same shape is no turn";
}

TEST_F(ControllerTest, ListenersHearOnlyTheNotificationsTheyAnswerTo)
{
    RecordingListener onlyAppear(kListenerViewDidAppear);
    RegisterViewControllerListener(&onlyAppear);
    EXPECT_EQ(1u, NotificationCenter::Default().CountObservers("kNorvaViewDidAppear"));
    EXPECT_EQ(0u, NotificationCenter::Default().CountObservers("kNorvaViewWillAppear"));
    // Every bit is set, so this listener answers to all five. It lives on the heap so that the
    // test can end it early.
    auto all = std::make_unique<RecordingListener>(~0u);
    RegisterViewControllerListener(all.get());
    m_Windowing.viewWidth = 480;
    m_Windowing.viewHeight = 320;
    NorvaAppController& controller = Start();
    // Cleared after Start, so that the lists hold only what the orientation request causes.
    all->names.clear();
    onlyAppear.names.clear();
    GetScreenManager().RequestOrientation(4);
    controller.CheckOrientationRequest();
    // Both will-notifications come first, then the layout, and only then the two
    // did-notifications: the leaving and the arriving controller overlap instead of following one
    // another.
    EXPECT_EQ((std::vector<std::string>{"kNorvaViewWillDisappear", "kNorvaViewWillAppear", "kNorvaViewDidLayoutSubviews",
                                        "kNorvaViewDidDisappear", "kNorvaViewDidAppear"}),
              all->names);
    EXPECT_EQ(std::vector<std::string>{"kNorvaViewDidAppear"}, onlyAppear.names);
    UnregisterViewControllerListener(&onlyAppear);
    EXPECT_EQ(1u, NotificationCenter::Default().CountObservers("kNorvaViewDidAppear"));
    // Destroying the listener takes it off the notification centre by itself: the count goes from
    // 1 to 0 without an unregister call.
    all.reset();
    EXPECT_EQ(0u, NotificationCenter::Default().CountObservers("kNorvaViewDidAppear"));
    // The conditional covers the whole comparison, so codes 1 and 2 expect 1, and codes 0 and 3
    // expect 2.
    for (int32_t code : {0, 1, 2, 3})
        EXPECT_EQ(code == 1 || code == 2 ? 1 : 2, MediaAuthorizationStatus(code)) << code;
}

TEST_F(ControllerTest, AFixedOrientationTurnsAViewOfTheOtherShape)
{
    m_Windowing.viewWidth = 480;
    m_Windowing.viewHeight = 320;
    NorvaAppController& controller = Start();
    // Kept to compare addresses: the request below must put another controller in its place, and
    // this pointer is not followed after that.
    NorvaViewController* autorotating = controller.rootViewController();
    ASSERT_NE(nullptr, autorotating);
    EXPECT_TRUE(autorotating->isAutorotating());
    EXPECT_EQ(3, controller.interfaceOrientation());

    GetScreenManager().RequestOrientation(1);
    controller.CheckOrientationRequest();
    ASSERT_NE(autorotating, controller.rootViewController());
    EXPECT_EQ(1, controller.rootViewController()->kind());
    EXPECT_EQ(1, controller.interfaceOrientation());
    // The 480 x 320 window swaps its sides, and the view's bounds and the screen manager's width
    // follow.
    EXPECT_EQ(320, m_Windowing.viewWidth) << "the window turns to portrait";
    EXPECT_EQ(480, m_Windowing.viewHeight);
    EXPECT_EQ(320.0, controller.norvaView()->boundsWidth());
    EXPECT_EQ(1, controller.norvaView()->contentOrientation());
    EXPECT_EQ(320, GetScreenManager().GetWidth());

    // Asked again for the orientation in force: nothing changes.
    NorvaViewController* fixed = controller.rootViewController();
    // Nothing was requested since the last check, so the same controller object must still be in
    // place.
    controller.CheckOrientationRequest();
    EXPECT_EQ(fixed, controller.rootViewController());
    // The mask is one bit per orientation: 1 shifted left by 1 is 2. A fixed controller supports
    // its own bit and no other.
    EXPECT_EQ(2u, OrientationMaskBit(1));
    EXPECT_EQ(OrientationMaskBit(1), fixed->supportedInterfaceOrientations());
}

// With a real OpenGL ES context: a present that arrives while the start-up
// frame runs is dropped; the next frames show the start-up colour, since no
// device draws yet.
TEST_F(ControllerTest, TheFirstPresentAfterTheStartIsSuppressed)
{
    HeadlessShellPlatform headless(64, 32, {});
    // Replaces the fakes wired in SetUp with a platform that has a real context, so
    // BackBufferReady can read actual pixels.
    m_Platform = headless.Platform(&m_Clock);
    // Makes the player loop itself call for a present in every frame, including the start-up
    // frame, whose present is the one to be dropped.
    SetPlayerLoopSlot(85, &PresentFrame);
    LogCapture quiet;
    Start();
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), m_Frames.run);
    // Frame 0 ran but is missing here, which is the suppressed present; frames 1 and 2 were shown.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), m_Frames.presented);
    EXPECT_EQ((std::vector<bool>{true, true}), m_Frames.presentedStartupColor);
    // headless is local to this test and ends before TearDown runs, so the controller using it has
    // to go first.
    m_Controller.reset();
}
} // namespace
