#pragma once
// The application controller: owns the main view, the root view controller,
// the main display and the display link, turns every platform lifecycle
// event into engine calls in a fixed order, and drives one engine frame per
// display-link tick. Its rendering half is NorvaAppControllerRendering.cpp,
// its view-handling half UI/NorvaAppControllerViewHandling.cpp.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ApplicationInfo.h"
#include "Classes/KeyTouches.h"
#include "Classes/ShellPlatform.h"
#include "Runtime/shell/Notifications.h"
#include "Runtime/GfxDevice/opengles/GLTypesGLES.h"

namespace mtl
{
class Device;
}

class DisplayConnection;
class NorvaView;
class NorvaViewController;
class RenderPluginDelegate;
struct NorvaFrameStats;

// Which system versions the device satisfies; every one on this platform.
struct OsVersionFlags
{
    bool atLeast7_0 = true, atLeast8_0 = true, atLeast8_1 = true, atLeast8_2 = true, atLeast8_3 = true;
    bool atLeast9_0 = true, atLeast9_1 = true, atLeast10_0 = true;
};
const OsVersionFlags& GetOsVersionFlags();

// The shell's process-wide flags, all false at start.
struct ShellState
{
    bool engineStarted = false;
    bool graphicsReady = false;
    bool pausedBeforeResign = false;
    // Read by the device's present too, which a threaded device runs on its
    // render thread.
    std::atomic<bool> presentSuppressed{false};
    std::atomic<bool> renderingSuspended{false};
    bool firstActivationScheduled = false;
    // Whether display surfaces honour sample counts: set when graphics come
    // up, by the GL extension check or on Metal.
    bool multisamplingSupported = false;

    void Reset()
    {
        engineStarted = graphicsReady = pausedBeforeResign = firstActivationScheduled = multisamplingSupported = false;
        presentSuppressed = false;
        renderingSuspended = false;
    }
};
ShellState& GetShellState();
// Graphics came up on Metal: its display surfaces honour sample counts.
void InitRenderingMetal();

// Watches the frames the controller runs (the player's screenshots, event
// tape and frame count hang on it). Frames are numbered from 1 by the ticks
// of the display link; the presented frame that ends the start-up is 1.
class ShellFrameObserver
{
public:
    virtual ~ShellFrameObserver() = default;
    // Before the engine's frame begin of every frame the shell runs.
    virtual void WillRunFrame(uint32_t) {}
    // The frame's touches are published; the player loop has not run.
    virtual void DidBeginFrame(uint32_t) {}
    // The main display's image is resolved and on its on-screen buffer,
    // about to be shown.
    virtual void BackBufferReady(uint32_t, DisplayConnection&) {}
    // The first scene's load has returned; the observer may end the
    // application (the start stops there).
    virtual void FirstSceneLoaded() {}
};

// The names the application posts as notifications arrive.
extern const char* const kNorvaDidReceiveLocalNotification;
extern const char* const kNorvaDidReceiveRemoteNotification;
extern const char* const kNorvaDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kNorvaDidFailToRegisterForRemoteNotificationsWithError;
extern const char* const kNorvaOnOpenURL;

class NorvaAppController : public ShellEventSink
{
public:
    NorvaAppController(const ShellPlatform& platform, const std::string& bundlePath, const ApplicationInfo& info);
    ~NorvaAppController() override;
    NorvaAppController(const NorvaAppController&) = delete;
    NorvaAppController& operator=(const NorvaAppController&) = delete;

    // The application delegate (null before one exists and after it is gone).
    static NorvaAppController* Get();

    // What the application was launched with: a notification the user opened it from.
    struct LaunchOptions
    {
        std::optional<PlatformLocalNotification> localNotification;
        std::optional<PlatformValue> remoteNotification;
    };
    // The user information of "kNorvaOnOpenURL": each part, or nothing where
    // the request has none.
    struct OpenURLInfo
    {
        std::optional<std::string> url;
        std::optional<std::string> sourceApplication;
        std::optional<PlatformValue> annotation;
    };

    // ---- Lifecycle -------------------------------------------------------------
    bool WillFinishLaunching() { return true; }
    bool DidFinishLaunching(const LaunchOptions& options = LaunchOptions());
    void DidBecomeActive();
    void WillResignActive();
    void DidEnterBackground();
    void WillEnterForeground();
    void DidReceiveMemoryWarning();
    void WillTerminate();
    int32_t SupportedInterfaceOrientationsForWindow() const { return 30; }
    // Hooks for subclasses.
    virtual void ShouldAttachRenderDelegate() {}
    virtual void PreStartNorva() {}
    void StartNorva();

    // ---- Notifications: posted to the notification centre (the value as
    // its user information), then handed to the engine ---------------------------
    void DidReceiveLocalNotification(const PlatformLocalNotification& notification);
    // The completion, when given, hears 1 (no new data).
    void DidReceiveRemoteNotification(const PlatformValue& payload, const std::function<void(int32_t)>& completion = nullptr);
    void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& token);
    // Null for an error without a description.
    void DidFailToRegisterForRemoteNotifications(const char* error);
    // Posted only; answers true.
    bool OpenURL(const OpenURLInfo& request);

    // After the engine shut itself down at a script's quit or unload request.
    void NotifyAppQuit();
    void NotifyAppUnloaded();

    // Called when the engine quits; without one the process ends with status 0.
    std::function<void()> quitHandler;
    std::shared_ptr<RenderPluginDelegate> renderDelegate;
    bool paused() const;
    void setPaused(bool paused);

    // ---- Main run loop ---------------------------------------------------------
    // Work posted for the next turn of the run loop.
    void PostToMainQueue(std::function<void()> work);
    // One turn: events, queued work, then a display-link tick when the link
    // exists (waiting for it on the clock). False once the application ended.
    bool RunLoopTurn();
    bool HasEnded() const { return m_Ended; }
    // The application ends (the run loop's owner stops turning it).
    void EndApplication() { m_Ended = true; }
    bool IsEngineUnloaded() const { return m_EngineUnloaded; }
    uint32_t CurrentFrame() const { return m_Frame; }
    void SetFrameObserver(ShellFrameObserver* observer) { m_Observer = observer; }

    // ---- Rendering -------------------------------------------------------------
    void SelectRenderingAPI();
    int RenderingAPI() const;
    int SelectedRenderingAPI() const { return m_RenderingAPI; }
    GLNativeContext MainContext() const { return m_MainContext; }
    // The Metal device of the Metal choice; null otherwise.
    const std::shared_ptr<mtl::Device>& MetalDevice() const { return m_MetalDevice; }
    void MakeMainContextCurrent();
    bool RendersToWindow() const;
    bool PresentWindow();
    void CreateDisplayLink();
    void DestroyDisplayLink();
    bool HasDisplayLink() const { return m_DisplayLink; }
    void RepaintDisplayLink();
    void Repaint();
    void RunShellFrame();
    void CallbackGfxInited();
    void CallbackPresent(const NorvaFrameStats* stats);
    void CallbackFramerateChange(int32_t rate);
    int32_t FrameInterval() const { return m_FrameInterval; }
    bool IsInputPumpEnabled() const { return m_InputPump; }
    // The engine presented a frame; without a device that draws (none reported
    // it), the shell shows the start-up colour through its own present.
    void EnginePresentHook(bool beforePresent);
    void BackBufferReady(DisplayConnection& display);
    // While the engine is paused, a presented movie is drawn over the game
    // view and shown (UI/NorvaAppControllerMovie.cpp).
    void RepaintMovie();

    // ---- View handling -----------------------------------------------------------
    NorvaView* norvaView() const { return m_NorvaView.get(); }
    NorvaView* rootView() const { return m_RootView; }
    NorvaViewController* rootViewController() const { return m_RootController; }
    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    int32_t interfaceOrientation() const { return int32_t(m_CurOrientation); }
    std::unique_ptr<NorvaView> CreateNorvaView();
    NorvaViewController* CreateRootViewControllerForOrientation(int32_t orientation);
    NorvaViewController* CreateRootViewController();
    void WillStartWithViewController(NorvaViewController* controller);
    void WillTransitionToViewController(NorvaViewController* to, NorvaViewController* from);
    void TransitionToViewController(NorvaViewController* controller);
    void InterfaceWillChangeOrientationTo(int32_t orientation);
    void InterfaceDidChangeOrientationFrom(int32_t orientation);
    void UpdateAppOrientation(int32_t orientation);
    void OrientInterface(int32_t orientation);
    void OrientNorva(int32_t orientation) { OrientInterface(orientation); }
    void CheckOrientationRequest();
    NorvaViewController* TopMostController() const { return m_RootController; }
    // No snapshot on this platform: the window keeps its last frame.
    void* CreateSnapshotView() { return nullptr; }
    void CreateUI();
    // Draws and presents the launch screen once graphics are up, before the
    // first frame (the observer sees it as frame 0); again when it turns.
    void PresentSplashScreen();
    // While the first scene loads: the launch screen again, its activity
    // indicator a spoke on, as often as the indicator turns (a spoke every
    // twelfth of a second); always when force is set.
    void TurnSplashScreen(bool force);
    // The launch screen has an image or an activity indicator to show.
    bool HasLaunchArtwork() const;
    void ShowGameUI();

    const ShellPlatform& platform() const { return m_Platform; }
    const std::string& bundlePath() const { return m_BundlePath; }
    const ApplicationInfo& info() const { return m_Info; }

    // ---- ShellEventSink ------------------------------------------------------------
    void OnTerminateRequested() override;
    void OnFocusChanged(bool focused) override;
    void OnMainViewResized(int32_t pointWidth, int32_t pointHeight) override;
    void OnTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouchHandle* live, size_t liveCount) override;
    void OnKey(int32_t keyCode, bool pressed) override;
    void OnAcceleration(float x, float y, float z, double timestamp) override;
    void OnControllerPaused(size_t index) override;
    void OnScreensChanged() override;

private:
    void InstallEngineHooks();
    void InstallMovieTextureFunctions();
    void RemoveMovieTextureFunctions();
    void RemoveEngineHooks();
    void PollEvents();
    void RemoveSnapshotView();
    // Touches of this event, with the live platform and key touches.
    void DeliverTouches(std::vector<PlatformTouch>& touches, const PlatformTouchHandle* live, size_t liveCount);
    void EmitKeyTouch(PlatformTouchHandle handle, int32_t phase, float x, float y);
    KeyTouches::Emit KeyTouchEmitter();

    ShellPlatform m_Platform;
    std::string m_BundlePath;
    ApplicationInfo m_Info;
    KeyTouches m_KeyTouches;
    // The platform's touches live after its last event.
    std::vector<PlatformTouchHandle> m_PlatformLive;

    std::unique_ptr<NorvaView> m_NorvaView;
    bool m_DisplayLink = false;
    bool m_DisplayLinkPaused = false;
    bool m_Window = false;
    NorvaView* m_RootView = nullptr;
    NorvaViewController* m_RootController = nullptr;
    DisplayConnection* m_MainDisplay = nullptr;
    std::unique_ptr<NorvaViewController> m_ViewControllerForOrientation[5];
    int64_t m_CurOrientation = 0;

    int m_RenderingAPI = 0;
    bool m_RenderingAPISelected = false;
    GLNativeContext m_MainContext = kGLNoNativeContext;
    std::shared_ptr<mtl::Device> m_MetalDevice;
    int32_t m_FrameInterval = 1;
    bool m_InputPump = false;
    // Set by the device's present, which a threaded device runs on its
    // render thread.
    std::atomic<bool> m_DevicePresented{false};

    std::deque<std::function<void()>> m_MainQueue;
    // The work a turn runs, kept between turns: a deque made afresh
    // allocates even when nothing was posted.
    std::deque<std::function<void()>> m_TurnQueue;
    // The application is in the foreground: a focus report that says so
    // again is not another activation.
    bool m_Active = false;
    bool m_Ended = false;
    bool m_EngineUnloaded = false;
    bool m_DisplayLinkDestroyedOnce = false;
    uint32_t m_Frame = 0;
    // The frames whose presents are on their way, oldest first: a device
    // that presents from its render thread does so after the main thread
    // has gone on to the next frame, so a present is told the frame that
    // issued it, not the one running.
    std::mutex m_PresentingLock;
    std::deque<uint32_t> m_PresentingFrames;
    uint32_t m_PresentedFrame = 0;
    // When the launch screen was last presented: steady-clock nanoseconds.
    int64_t m_SplashPresentedAt = 0;
    ShellFrameObserver* m_Observer = nullptr;
    // The read framebuffer the movie's frames are copied from.
    uint32_t m_MovieReadFramebuffer = 0;
};

// Free functions of the shell that other parts reach it through.
NorvaView* GetNorvaView();
NorvaViewController* GetRootViewController();
// The colour the shell shows while nothing draws: opaque black.
extern const float kStartupClearColor[4];
// The display-link interval for a frame rate: 1 below a rate of 1, else
// 60 / rate truncated, and at least 1.
int32_t FrameIntervalForRate(int32_t rate);
// The engine's target frame rate as the display link's rate: 30 at 0 or
// less, 60 above 60.
int32_t NorvaTargetFrameRate();
// "iosAppInBackgroundBehavior" of the player settings; 0 without them.
int32_t NorvaBackgroundBehaviour();

// Capture authorisation for camera capture: media code 1 video, 2 audio,
// anything else none. Answers 0 not determined, 1 authorised, 2 refused (and
// 2 for no media type); this platform has no capture-authorisation service,
// so every media type counts as authorised.
enum ShellMediaType : int32_t
{
    kShellMediaNone = 0,
    kShellMediaVideo = 1,
    kShellMediaAudio = 2,
};
ShellMediaType MediaTypeForCode(int32_t code);
int32_t MediaAuthorizationStatus(int32_t code);
