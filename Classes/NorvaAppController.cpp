/*
 * Runs the application's life around the engine: launch, activation, the main loop, input and
 * shutdown. The engine reaches the shell through plain functions that forward to the one current
 * controller, and the controller's constructor and destructor install and remove them. Launch
 * prepares the engine without graphics and builds view and display; the first activation posts
 * StartNorva, which a later loop turn runs to start graphics, load the first scene and create the
 * display link. From then on each turn runs posted work, waits for the clock and repaints. The
 * flags in the shared ShellState decide whether a focus change starts, pauses or resumes the
 * engine.
 */
#include "Classes/NorvaAppController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Classes/Norva/DisplayManager.h"
#include "Classes/Norva/GlesHelper.h"
#include "Classes/Norva/MetalHelper.h"
#include "Classes/Norva/ShellGL.h"
#include "Classes/NotificationCenter.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/Sensors.h"
#include "Classes/ShellDiagnostics.h"
#include "Classes/UI/NorvaView.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/GameControllerInput.h"
#include "Runtime/shell/MediaPlayback.h"
#include "Runtime/shell/OnScreenKeyboard.h"
#include "Runtime/shell/TouchTable.h"
#include "Runtime/shell/VideoPlayer.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/PlayerSettings.h"

const char* const kNorvaDidReceiveLocalNotification = "kNorvaDidReceiveLocalNotification";
const char* const kNorvaDidReceiveRemoteNotification = "kNorvaDidReceiveRemoteNotification";
const char* const kNorvaDidRegisterForRemoteNotificationsWithDeviceToken = "kNorvaDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kNorvaDidFailToRegisterForRemoteNotificationsWithError = "kNorvaDidFailToRegisterForRemoteNotificationsWithError";
const char* const kNorvaOnOpenURL = "kNorvaOnOpenURL";

namespace
{
// The background-fetch answer of a remote notification: no new data.
constexpr int32_t kBackgroundFetchNoData = 1;
// Controllers whose buttons may hold key touches.
constexpr size_t kKeyTouchControllers = 8;
// The input composition mode "on": the game is taking typed text.
constexpr int32_t kKeyTouchTypingMode = 1;
// Set by the constructor and cleared by the destructor. The forwarding functions below test it
// because the engine can call them when no controller exists.
NorvaAppController* s_Controller = nullptr;
ShellState s_ShellState;

// ---- What the engine reaches the shell through ------------------------------------

// The screen's idle timer is the platform's screen saver.
void EngineSetIdleTimerEnabled(bool enabled)
{
    if (s_Controller != nullptr && s_Controller->platform().windowing != nullptr)
        s_Controller->platform().windowing->SetScreenSaverEnabled(enabled);
}

// A desktop has no vibration motor and plays no system sounds: each kind
// of request is said once in an application's run, then dropped.
bool s_VibrationSaid = false;
bool s_SystemSoundSaid = false;

void PlayDesktopSystemSound(uint32_t sound)
{
    // The vibration request returns early, so it does not use up the single message kept for other
    // sounds.
    if (sound == kSystemSoundVibrate)
    {
        if (!s_VibrationSaid)
            PrintConsole("Handheld.Vibrate: this machine has no vibration motor, so the call does nothing\n");
        s_VibrationSaid = true;
        return;
    }
    if (!s_SystemSoundSaid)
        PrintConsole("System sound %u: this machine plays no system sounds, so the call does nothing\n", sound);
    s_SystemSoundSaid = true;
}

void EngineNotifyGfxInited()
{
    if (s_Controller != nullptr)
        s_Controller->CallbackGfxInited();
}

// With a controller the quit goes through its handler; without one nobody is left to ask, so the
// process ends here.
void EngineQuit()
{
    if (s_Controller != nullptr)
        s_Controller->NotifyAppQuit();
    else
        std::exit(0);
}

void EngineUnloaded()
{
    if (s_Controller != nullptr)
        s_Controller->NotifyAppUnloaded();
}

void EngineWhileFirstSceneLoads()
{
    if (s_Controller != nullptr)
        s_Controller->TurnSplashScreen(false);
}

int EngineSelectedAPI()
{
    return s_Controller != nullptr ? s_Controller->SelectedRenderingAPI() : 0;
}

int32_t EngineScreenCount()
{
    return s_Controller != nullptr ? int32_t(s_Controller->platform().windowing->GetScreenCount()) : 0;
}

bool EngineDisplayRenderingExtents(int32_t index, int32_t* width, int32_t* height)
{
    // The index is tested for being negative before the conversion to size_t, where -1 would
    // become a huge position. The extents are then looked up by the screen's id, not by its index.
    DisplayManager* manager = DisplayManager::Instance();
    DisplayConnection* display = manager != nullptr && index >= 0 ? manager->displayAtScreenIndex(size_t(index)) : nullptr;
    return display != nullptr && DisplayRenderingExtents(display->screen().id, width, height);
}

const char* EngineLaunchStoryboardName()
{
    // An empty name is reported as null. Otherwise the pointer leads into the controller's own
    // string and is good only while the controller lives.
    if (s_Controller == nullptr || s_Controller->info().launchStoryboardName.empty())
        return nullptr;
    return s_Controller->info().launchStoryboardName.c_str();
}

void EngineNotifyPresent(const NorvaFrameStats* stats)
{
    if (s_Controller != nullptr)
        s_Controller->CallbackPresent(stats);
}

void EngineWaitForPresent()
{
    if (s_Controller != nullptr && s_Controller->platform().gl != nullptr)
        s_Controller->platform().gl->WaitForPresent();
}

void EngineInitMainDisplayRendering()
{
    if (s_Controller != nullptr && s_Controller->mainDisplay() != nullptr)
        s_Controller->mainDisplay()->InitRendering();
}

uintptr_t EngineMainDisplayContext()
{
    return s_Controller != nullptr ? uintptr_t(s_Controller->MainContext()) : 0;
}

// Null without a controller, without a main display, or before the display has a surface. Callers
// fetch it afresh each time, because the surface and its buffers can be rebuilt between calls.
NorvaDisplaySurfaceBase* MainSurface()
{
    DisplayConnection* display = s_Controller != nullptr ? s_Controller->mainDisplay() : nullptr;
    return display != nullptr ? display->surface() : nullptr;
}

RenderSurfaceBase* EngineMainColorSurface()
{
    NorvaDisplaySurfaceBase* surface = MainSurface();
    return surface != nullptr ? surface->engineColorBuffer : nullptr;
}

RenderSurfaceBase* EngineMainDepthSurface()
{
    NorvaDisplaySurfaceBase* surface = MainSurface();
    return surface != nullptr ? surface->engineDepthBuffer : nullptr;
}

mtl::Device* EngineMetalDevice()
{
    return s_Controller != nullptr ? s_Controller->MetalDevice().get() : nullptr;
}

mtl::CommandQueue* EngineMainDisplayCommandQueue()
{
    NorvaDisplaySurfaceBase* surface = MainSurface();
    // Only the Metal record has a command queue, so the api value must be checked before the cast;
    // another kind of record would be read with the wrong layout.
    if (surface == nullptr || surface->api != 4)
        return nullptr;
    return static_cast<NorvaDisplaySurfaceMTL*>(surface)->commandQueue.get();
}

void EngineSetMainDisplayRenderTarget()
{
    SetRenderSurfacesForTarget(EngineMainColorSurface(), EngineMainDepthSurface());
}

void EnginePresentHook(bool beforePresent)
{
    if (s_Controller != nullptr)
        s_Controller->EnginePresentHook(beforePresent);
}

int32_t EngineDisplayCount()
{
    return int32_t(DisplayCount());
}

bool EngineIsDisplayRendered(int displayIndex)
{
    return NorvaIsDisplayRendered(displayIndex);
}

// ---- What the touch table asks of the views ---------------------------------------

PlatformViewHandle TouchMainView()
{
    // A handle of 0 stands for no view.
    NorvaView* view = GetNorvaView();
    return view != nullptr ? view->handle() : 0;
}

Vector2f TouchViewBounds(PlatformViewHandle handle)
{
    // A handle is the view's address as an integer, so it must come from a live NorvaView. Zero
    // asks for the main view, and the size is 0 by 0 when there is none.
    const NorvaView* view = handle != 0 ? reinterpret_cast<const NorvaView*>(handle) : GetNorvaView();
    if (view == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(view->boundsWidth()), float(view->boundsHeight()));
}

bool TouchOSVersionAtLeast(int, int)
{
    // Any version asked about counts as reached, so callers take their newest path.
    return true;
}

int32_t TouchForceCapability()
{
    return 1;  // unavailable
}

bool TouchMultipleTouchEnabled()
{
    const NorvaView* view = GetNorvaView();
    return view != nullptr && view->multipleTouchEnabled();
}
} // namespace

const float kStartupClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};

const OsVersionFlags& GetOsVersionFlags()
{
    static const OsVersionFlags flags;
    return flags;
}

ShellState& GetShellState()
{
    return s_ShellState;
}

void InitRenderingMetal()
{
    s_ShellState.multisamplingSupported = true;
}

NorvaView* GetNorvaView()
{
    return s_Controller != nullptr ? s_Controller->norvaView() : nullptr;
}

NorvaViewController* GetRootViewController()
{
    return s_Controller != nullptr ? s_Controller->rootViewController() : nullptr;
}

// Without settings the answer is 0, one of the two values for which WillResignActive pauses the
// engine.
int32_t NorvaBackgroundBehaviour()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

ShellMediaType MediaTypeForCode(int32_t code)
{
    return code == 1 ? kShellMediaVideo : code == 2 ? kShellMediaAudio : kShellMediaNone;
}

int32_t MediaAuthorizationStatus(int32_t code)
{
    // Codes other than 1 (video) and 2 (audio) are answered with 2. For a known code the status 3
    // maps to 1, so code 1 gives 1 and code 5 gives 2.
    if (MediaTypeForCode(code) == kShellMediaNone)
        return 2;
    // Without a capture device class to ask, the status reads as authorised (3).
    const int32_t status = 3;
    return status == 0 ? 0 : status == 3 ? 1 : 2;
}

NorvaAppController::NorvaAppController(const ShellPlatform& platform, const std::string& bundlePath, const ApplicationInfo& info)
    : m_Platform(platform), m_BundlePath(bundlePath), m_Info(info)
{
    // Set before the hooks are installed, since the hook functions find the controller through
    // this pointer.
    s_Controller = this;
    // The state is a process-wide global, so a new controller must clear what an earlier one left
    // in it.
    s_ShellState.Reset();
    m_KeyTouches.Configure(info.keyTouches);
    InstallEngineHooks();
}

NorvaAppController::~NorvaAppController()
{
    HideActivityIndicator();
    SplashScreen::Hide();
    RemoveMovieTextureFunctions();
    // The displays go while the GL context and the function table still exist, because taking down
    // a GLES surface needs both. The context follows, and the table goes last.
    DisplayManager::Destroy();
    if (IsShellGLLoaded())
    {
        if (m_Platform.gl != nullptr)
            m_Platform.gl->DestroyContext();
        UnloadShellGL();
    }
    RemoveEngineHooks();
    // The pointer is cleared only if it still names this controller; one built later keeps its
    // place.
    if (s_Controller == this)
        s_Controller = nullptr;
}

NorvaAppController* NorvaAppController::Get()
{
    return s_Controller;
}

void NorvaAppController::InstallEngineHooks()
{
    ShellCallbacks shell = {};
    shell.notifyGfxInited = &EngineNotifyGfxInited;
    shell.startMotionSensors = &StartMotionSensors;
    shell.sampleMotionSensors = &SampleMotionSensors;
    shell.keyboardShow = &KeyboardShow;
    shell.keyboardHide = &KeyboardHide;
    shell.shutdownDisplays = &ShutdownDisplays;
    shell.quit = &EngineQuit;
    shell.unload = &EngineUnloaded;
    shell.whileFirstSceneLoads = &EngineWhileFirstSceneLoads;
    SetShellCallbacks(&shell);

    // Starts empty, so a hook not assigned below is null.
    ShellEngineHooks hooks = {};
    hooks.selectedRenderingAPI = &EngineSelectedAPI;
    hooks.isGyroAvailable = &IsGyroAvailable;
    hooks.isHeadingAvailable = &IsCompassAvailable;
    hooks.screenCount = &EngineScreenCount;
    hooks.displayRenderingExtents = &EngineDisplayRenderingExtents;
    hooks.displaySystemExtentsOf = &DisplaySystemExtents;
    hooks.displayRenderingExtentsOf = &DisplayRenderingExtents;
    hooks.launchStoryboardName = &EngineLaunchStoryboardName;
    hooks.notifyPresent = &EngineNotifyPresent;
    hooks.waitForPresent = &EngineWaitForPresent;
    hooks.initMainDisplayRendering = &EngineInitMainDisplayRendering;
    hooks.mainDisplayGLESContext = &EngineMainDisplayContext;
    hooks.mainDisplayColorSurface = &EngineMainColorSurface;
    hooks.mainDisplayDepthSurface = &EngineMainDepthSurface;
    hooks.setMainDisplayRenderTarget = &EngineSetMainDisplayRenderTarget;
    SetShellEngineHooks(&hooks);
    SetSelectedGraphicsAPIProvider(&EngineSelectedAPI);
    MetalShellHooks metal = {};
    metal.metalDevice = &EngineMetalDevice;
    metal.mainDisplayCommandQueue = &EngineMainDisplayCommandQueue;
    metal.startDisplayFrame = &StartDisplayFrame;
    metal.endDisplayFrame = &EndDisplayFrame;
    SetMetalShellHooks(&metal);

    // This table is read, changed and written back, so that the fields the shell does not own keep
    // their values. The player loop services are handled the same way.
    FramePresentationServices presentation = GetFramePresentationServices();
    presentation.displayCount = &EngineDisplayCount;
    presentation.isDisplayRendered = &EngineIsDisplayRendered;
    // The leading :: is needed: inside this class the plain name finds the member function, which
    // does not fit a plain function pointer.
    presentation.presentHook = &::EnginePresentHook;
    SetFramePresentationServices(&presentation);

    PlayerLoopServices services = GetPlayerLoopServices();
    InstallShellPlayerLoopServices(services);
    SetPlayerLoopServices(&services);

    TouchHostServices touches = {};
    touches.getMainView = &TouchMainView;
    touches.getViewBoundsSize = &TouchViewBounds;
    touches.isOSVersionAtLeast = &TouchOSVersionAtLeast;
    touches.getForceTouchCapability = &TouchForceCapability;
    touches.isMultipleTouchEnabled = &TouchMultipleTouchEnabled;
    touches.getDeviceGeneration = []() { return static_cast<int32_t>(GetDeviceGeneration()); };
    SetTouchHostServices(&touches);

    SetSensorEventSource(m_Platform.events);

    ScreenManagerPlatformHooks screen;
    screen.setIdleTimerEnabled = &EngineSetIdleTimerEnabled;
    SetScreenManagerPlatformHooks(screen);
    // Lets a new controller say each message once more, since the flags outlive the controller.
    s_VibrationSaid = s_SystemSoundSaid = false;
    SetSystemSoundPlayer(&PlayDesktopSystemSound);
}

void NorvaAppController::RemoveEngineHooks()
{
    // Takes the hooks out in roughly the reverse order of their installation. In the two shared
    // tables only the shell's own fields are cleared.
    SetSystemSoundPlayer(nullptr);
    SetScreenManagerPlatformHooks(ScreenManagerPlatformHooks());
    SetSensorEventSource(nullptr);
    SetTouchHostServices(nullptr);
    PlayerLoopServices services = GetPlayerLoopServices();
    services.updateCursorInsideWindow = nullptr;
    services.consumeScreenSizeChange = nullptr;
    SetPlayerLoopServices(&services);
    FramePresentationServices presentation = GetFramePresentationServices();
    presentation.displayCount = nullptr;
    presentation.isDisplayRendered = nullptr;
    presentation.presentHook = nullptr;
    SetFramePresentationServices(&presentation);
    SetSelectedGraphicsAPIProvider(nullptr);
    SetMetalShellHooks(nullptr);
    SetShellEngineHooks(nullptr);
    SetShellCallbacks(nullptr);
}

// ---- Lifecycle --------------------------------------------------------------------

bool NorvaAppController::DidFinishLaunching(const LaunchOptions& options)
{
    PrintShellLifecycleLine("-> applicationDidFinishLaunching()");
    NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, this);
    // A notification the user launched the application from reaches the
    // engine as one that arrived while it ran.
    if (options.localNotification.has_value())
        NorvaReceiveLocalNotification(*options.localNotification);
    if (options.remoteNotification.has_value())
        NorvaReceiveRemoteNotification(*options.remoteNotification);
    // The first half of the engine's start, with no graphics device. The second half,
    // NorvaLaunchGraphics, waits for the first activation.
    NorvaLaunchWithoutGraphics(m_BundlePath.c_str());

    // The API is chosen before the view and the display surfaces are made, so that they can be
    // built to suit it.
    SelectRenderingAPI();
    m_Window = true;
    m_NorvaView = CreateNorvaView();

    DisplayManager::Initialize(*m_Platform.windowing);
    if (DisplayManager* manager = DisplayManager::Instance())
        m_MainDisplay = manager->mainDisplay();
    // The view must exist by now, because the main display is built around it. The controller
    // keeps owning the view and passes a plain pointer.
    if (m_MainDisplay != nullptr)
        m_MainDisplay->CreateWithWindowAndView(m_NorvaView.get());

    CreateUI();
    PreStartNorva();
    return true;
}

void NorvaAppController::DidBecomeActive()
{
    PrintShellLifecycleLine("-> applicationDidBecomeActive()");
    m_Active = true;
    RemoveSnapshotView();
    ShellState& state = s_ShellState;
    if (state.engineStarted)
    {
        // Resumes only a pause made by WillResignActive. If the game had paused itself before the
        // focus was lost, pausedBeforeResign is true and it stays paused.
        if (NorvaIsPaused() && !state.pausedBeforeResign)
        {
            NorvaWillResume();
            NorvaPause(0);
        }
        NorvaSetFocus(1);
    }
    else if (!state.firstActivationScheduled)
    {
        // Marked when posted, not when run, so that losing and regaining focus before the next
        // turn does not queue a second start.
        state.firstActivationScheduled = true;
        // Posted so that this activation completes first: rendering is marked as allowed and the
        // observers are told before the long first load begins.
        PostToMainQueue([this] { StartNorva(); });
    }
    // Also calls off a snapshot still waiting in the queue, since that work tests this flag when
    // it runs.
    state.renderingSuspended = false;
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, this);
}

void NorvaAppController::WillResignActive()
{
    PrintShellLifecycleLine("-> applicationWillResignActive()");
    m_Active = false;
    NotificationCenter::Default().Post(kApplicationWillResignActiveNotification, this);
    ShellState& state = s_ShellState;
    if (state.engineStarted)
    {
        NorvaSetFocus(0);
        // Read before NorvaPause(1) below; afterwards the shell's own pause would look like the
        // game's and DidBecomeActive would not resume.
        state.pausedBeforeResign = NorvaIsPaused();
        const int32_t behaviour = NorvaBackgroundBehaviour();
        // Behaviours 0 and 1 pause the engine; with any other value it runs on without focus.
        if (!state.pausedBeforeResign && (behaviour == 0 || behaviour == 1))
        {
            NorvaWillPause();
            // Draws one more frame between the warning and the pause, so that what the game
            // changes in answer to the warning can still be seen.
            Repaint();
            NorvaPause(1);
            // The snapshot shown while inactive: none on this platform.
            PostToMainQueue([this] {
                // Tested when the work runs, as the application may have become active again since
                // it was posted.
                if (s_ShellState.renderingSuspended)
                    CreateSnapshotView();
            });
        }
    }
    // Set after the last Repaint, and also when the engine has not started. OnTerminateRequested
    // reads it to tell whether the application has already resigned.
    state.renderingSuspended = true;
}

void NorvaAppController::DidEnterBackground()
{
    PrintShellLifecycleLine("-> applicationDidEnterBackground()");
    NotificationCenter::Default().Post(kApplicationDidEnterBackgroundNotification, this);
}

void NorvaAppController::WillEnterForeground()
{
    PrintShellLifecycleLine("-> applicationWillEnterForeground()");
    NotificationCenter::Default().Post(kApplicationWillEnterForegroundNotification, this);
    // Before the engine has started there is nothing to recreate for it, and the view may not
    // exist yet.
    if (s_ShellState.engineStarted && m_NorvaView != nullptr)
        m_NorvaView->RecreateGLESSurfaceIfNeeded();
}

void NorvaAppController::DidReceiveMemoryWarning()
{
    PrintShellLifecycleLine("WARNING -> applicationDidReceiveMemoryWarning()");
}

void NorvaAppController::WillTerminate()
{
    PrintShellLifecycleLine("-> applicationWillTerminate()");
    NotificationCenter::Default().Post(kApplicationWillTerminateNotification, this);
    NorvaShutdown();
    StopMotionSensors();
    // From here RunLoopTurn returns false, and StartNorva stops if the end came during its load.
    m_Ended = true;
}

// Runs from the main queue after the first activation. Its frames can themselves end the
// application or unload the engine, which is why the flags are tested again between the steps.
void NorvaAppController::StartNorva()
{
    ShellState& state = s_ShellState;
    if (state.engineStarted)
        ReportShellProgrammingError("[NorvaAppController startNorva:] called after Norva has been initialized");
    // Graphics come up first; the list of displays is handed to the engine after that.
    NorvaLaunchGraphics(0);
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->updateDisplayListInNorva();
    // The launch screen stays while the first scene loads, its indicator
    // turning, and turns once more when the load is done: however short the
    // load, the indicator is seen to move before the game's first frame.
    PresentSplashScreen();
    NorvaLoadFirstScene();
    TurnSplashScreen(true);
    if (m_Observer != nullptr)
        m_Observer->FirstSceneLoaded();
    if (m_Ended)
        return;
    ShowGameUI();
    // The engine may have quit or unloaded in the start-up's frames.
    if (m_Ended || m_EngineUnloaded)
        return;
    // Created last, because once the link exists RunLoopTurn stops polling events itself and
    // repaints through the link on each turn.
    CreateDisplayLink();
    // DidBecomeActive gave no focus on the first activation, because the engine had not started
    // then; this makes up for it.
    NorvaSetFocus(1);
}

// ---- Notifications --------------------------------------------------------------

void NorvaAppController::DidReceiveLocalNotification(const PlatformLocalNotification& notification)
{
    // Observers in the shell hear of it before the engine does. They get a pointer to the caller's
    // object, so one that needs it later must copy it.
    NotificationCenter::Default().Post(kNorvaDidReceiveLocalNotification, this, &notification);
    NorvaReceiveLocalNotification(notification);
}

void NorvaAppController::DidReceiveRemoteNotification(const PlatformValue& payload, const std::function<void(int32_t)>& completion)
{
    NotificationCenter::Default().Post(kNorvaDidReceiveRemoteNotification, this, &payload);
    NorvaReceiveRemoteNotification(payload);
    // Answered at once, after the engine has the payload; an empty completion is allowed.
    if (completion)
        completion(kBackgroundFetchNoData);
}

void NorvaAppController::DidRegisterForRemoteNotifications(const std::vector<uint8_t>& token)
{
    NotificationCenter::Default().Post(kNorvaDidRegisterForRemoteNotificationsWithDeviceToken, this, &token);
    NorvaRegisterDeviceToken(token);
}

void NorvaAppController::DidFailToRegisterForRemoteNotifications(const char* error)
{
    NotificationCenter::Default().Post(kNorvaDidFailToRegisterForRemoteNotificationsWithError, this, error);
    NorvaRemoteNotificationError(error);
}

bool NorvaAppController::OpenURL(const OpenURLInfo& request)
{
    NotificationCenter::Default().Post(kNorvaOnOpenURL, this, &request);
    return true;
}

void NorvaAppController::NotifyAppQuit()
{
    // Set before the handler runs, so a later terminate request does not send the application
    // through WillResignActive again.
    s_ShellState.renderingSuspended = true;
    if (!quitHandler)
        std::exit(0);
    quitHandler();
}

void NorvaAppController::NotifyAppUnloaded()
{
    // Once per process: the display link is gone for good.
    if (m_DisplayLinkDestroyedOnce)
        return;
    m_DisplayLinkDestroyedOnce = true;
    // With no root controller, a later resize changes only the view's bounds and reports no
    // rotation.
    m_RootController = nullptr;
    m_RootView = nullptr;
    DestroyDisplayLink();
    // Focus changes now skip the engine. The start does not run again either, because
    // firstActivationScheduled stays set.
    s_ShellState.engineStarted = false;
    m_EngineUnloaded = true;
}

bool NorvaAppController::paused() const
{
    return NorvaIsPaused();
}

void NorvaAppController::setPaused(bool paused)
{
    // A pause made here counts as the game's own: WillResignActive records it, and regaining focus
    // does not lift it.
    NorvaPause(paused ? 1 : 0);
}

void NorvaAppController::RemoveSnapshotView()
{
    // No snapshot is ever made on this platform, so none is left to remove.
}

// ---- Main run loop ------------------------------------------------------------------

void NorvaAppController::PostToMainQueue(std::function<void()> work)
{
    // The queue has no lock, so post from the thread that runs RunLoopTurn.
    m_MainQueue.push_back(std::move(work));
}

void NorvaAppController::PollEvents()
{
    if (m_Platform.events == nullptr)
        return;
    // The source calls back into this controller's On... handlers, so a focus change or a
    // terminate request can be handled in full before this call returns.
    m_Platform.events->PollEvents(m_Frame, *this);
    if (!m_KeyTouches.Empty())
    {
        GamepadState controllers[kKeyTouchControllers];
        const size_t count = m_Platform.events->GetGamepads(controllers, kKeyTouchControllers);
        // The count is capped at the array's size: if the source reports 10 controllers, only the
        // 8 that were stored are read.
        m_KeyTouches.OnGamepads(controllers, std::min(count, kKeyTouchControllers), KeyTouchEmitter());
    }
}

bool NorvaAppController::RunLoopTurn()
{
    if (m_Ended)
        return false;
    // Without a display link nothing else polls, so the turn does it, for instance before the
    // first activation.
    if (!m_DisplayLink)
        PollEvents();
    // Work posted while this turn runs waits for the next one.
    std::deque<std::function<void()>>& work = m_TurnQueue;
    // Swapping empties the main queue in one step. If item A posts item B, B lands in the main
    // queue and runs next turn, so work that keeps posting itself cannot hold up the turn.
    work.swap(m_MainQueue);
    while (!work.empty() && !m_Ended)
    {
        // Moved out and removed before it is called, so the queue no longer holds an item that is
        // running.
        std::function<void()> item = std::move(work.front());
        work.pop_front();
        item();
    }
    // Work an ending turn leaves is dropped with the turn.
    work.clear();
    // The media services' completions (movies opened off the main thread).
    if (!m_Ended)
    {
        // The size is passed on before the completions run, so a movie that has just opened is
        // laid out for the current bounds.
        if (m_NorvaView != nullptr)
            SetMovieScreenSize(m_NorvaView->boundsWidth(), m_NorvaView->boundsHeight());
        RunVideoMainQueue();
    }
    if (m_Ended)
        return false;
    // The wait comes before the repaint, so the clock sets the pace of the frames. Without a clock
    // the loop turns without waiting.
    if (m_Platform.clock != nullptr)
        m_Platform.clock->WaitForNextFrame(m_FrameInterval);
    if (m_DisplayLink)
        RepaintDisplayLink();
    return !m_Ended;
}

// ---- Events -------------------------------------------------------------------------

void NorvaAppController::OnTerminateRequested()
{
    // As the platform ends an application: it leaves the foreground first.
    if (!s_ShellState.renderingSuspended)
        WillResignActive();
    DidEnterBackground();
    WillTerminate();
}

void NorvaAppController::OnFocusChanged(bool focused)
{
    // A window that gains focus right after the launch activated the
    // application reports what already happened.
    if (focused == m_Active)
        return;
    if (focused)
        DidBecomeActive();
    else
    {
        // The keys held when the window lost focus never report their release.
        m_KeyTouches.CancelAll(KeyTouchEmitter());
        WillResignActive();
    }
}

void NorvaAppController::OnMainViewResized(int32_t pointWidth, int32_t pointHeight)
{
    if (m_NorvaView == nullptr)
        return;
    // A window that changes shape under the autorotating controller is the
    // device turning: a quarter turn between portrait and landscape, told
    // before the bounds change as the platform's rotation does.
    const bool wasPortrait = m_CurOrientation == kOrientationPortrait || m_CurOrientation == kOrientationPortraitUpsideDown;
    const bool wasLandscape = m_CurOrientation == kOrientationLandscapeRight || m_CurOrientation == kOrientationLandscapeLeft;
    // A square window counts as portrait: going from 1024x768 to 800x800 is a turn for a landscape
    // interface, but no turn for a portrait one.
    const bool landscapeShape = pointWidth > pointHeight;
    NorvaViewController* controller = m_RootController;
    // An orientation that is neither portrait nor landscape matches neither case, so the view is
    // only resized.
    if (controller != nullptr && controller->isAutorotating() && ((wasPortrait && landscapeShape) || (wasLandscape && !landscapeShape)))
    {
        const int32_t from = int32_t(m_CurOrientation);
        // Portrait turns by +90 degrees and landscape by -90. For example, a portrait 768x1024
        // window that becomes 1024x768 asks for the orientation a +90 degree turn leads to.
        const int32_t to = OrientationAfterTransform(from, MakeRotationTransform(wasPortrait ? M_PI / 2.0 : -M_PI / 2.0));
        // If the controller does not support the new orientation, the interface keeps its old one
        // and only the bounds change, at the end.
        if ((controller->supportedInterfaceOrientations() & OrientationMaskBit(to)) != 0)
        {
            InterfaceWillChangeOrientationTo(to);
            m_NorvaView->SetBoundsSize(double(pointWidth), double(pointHeight));
            InterfaceDidChangeOrientationFrom(from);
            return;
        }
    }
    m_NorvaView->SetBoundsSize(double(pointWidth), double(pointHeight));
}

void NorvaAppController::OnTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouchHandle* live, size_t liveCount)
{
    // An empty event must stop here, because the phase of the first touch is read next.
    if (m_NorvaView == nullptr || changedCount == 0)
        return;
    // A movie over the game view takes its touches.
    if (DeliverMovieTouch(changed[0].phase))
        return;
    // Kept so that an event made by a key can list the fingers still down; without them the touch
    // table would cancel those fingers.
    m_PlatformLive.assign(live, live + liveCount);
    // Copied because DeliverTouches fills in the view of each touch, while the platform's array is
    // const.
    std::vector<PlatformTouch> touches(changed, changed + changedCount);
    DeliverTouches(touches, live, liveCount);
}

// The list must not be empty and its touches must share one phase, since the first touch's phase
// picks the call for them all.
void NorvaAppController::DeliverTouches(std::vector<PlatformTouch>& touches, const PlatformTouchHandle* live, size_t liveCount)
{
    // The platform's touches are all in the game view.
    for (PlatformTouch& touch : touches)
        if (touch.view == 0)
            touch.view = m_NorvaView->handle();
    // The keys' touches are as live as the fingers', and the reverse: the
    // touch table cancels a live touch an event does not list.
    std::vector<PlatformTouchHandle> all(live, live + liveCount);
    m_KeyTouches.AppendLive(all);
    // For a platform event these handles are already in the list, so each is looked up first and
    // not entered twice. For a key event with fingers 1 and 2 down, this is what adds them.
    for (PlatformTouchHandle handle : m_PlatformLive)
        if (std::find(all.begin(), all.end(), handle) == all.end())
            all.push_back(handle);
    const size_t changedCount = touches.size();
    switch (touches[0].phase)
    {
        case kTouchBegan: m_NorvaView->TouchesBegan(touches.data(), changedCount, all.data(), all.size()); break;
        case kTouchEnded: m_NorvaView->TouchesEnded(touches.data(), changedCount, all.data(), all.size()); break;
        case kTouchCancelled: m_NorvaView->TouchesCancelled(touches.data(), changedCount, all.data(), all.size()); break;
        // Takes every remaining phase, so a touch that merely rests is also delivered as a move.
        default: m_NorvaView->TouchesMoved(touches.data(), changedCount, all.data(), all.size()); break;
    }
}

void NorvaAppController::EmitKeyTouch(PlatformTouchHandle handle, int32_t phase, float x, float y)
{
    if (m_NorvaView == nullptr)
        return;
    PlatformTouch touch = {};
    touch.touch = handle;
    touch.phase = phase;
    touch.type = kTouchDirect;
    touch.tapCount = 1;
    touch.timestamp = m_Platform.clock != nullptr ? m_Platform.clock->Now() : 0.0;
    touch.location = Vector2f(x, y);
    // The same point as the location, so a key's touch reports no movement of its own within one
    // event.
    touch.previousLocation = touch.location;
    touch.force = 1.0f;
    touch.maximumPossibleForce = 1.0f;
    std::vector<PlatformTouch> touches(1, touch);
    // An ending touch is still part of the event that ends it.
    const PlatformTouchHandle self[1] = {handle};
    // An ending touch is passed as live explicitly. For the other phases the count is 0, and the
    // key touches in the list come from AppendLive.
    const bool ending = phase == kTouchEnded || phase == kTouchCancelled;
    DeliverTouches(touches, self, ending ? 1 : 0);
}

KeyTouches::Emit NorvaAppController::KeyTouchEmitter()
{
    int32_t width = 0, height = 0;
    if (m_Platform.windowing != nullptr)
        m_Platform.windowing->GetMainViewSize(width, height);
    // Every use of the key touches goes through this function, and the arguments are evaluated
    // before the call, so the size is fresh whenever positions are worked out. Without windowing
    // it is 0 by 0.
    m_KeyTouches.SetViewSize(float(width), float(height));
    // The closure holds a bare pointer to the controller and must not be kept beyond its life.
    return [this](PlatformTouchHandle handle, int32_t phase, float x, float y) { EmitKeyTouch(handle, phase, x, y); };
}

void NorvaAppController::OnKey(int32_t keyCode, bool pressed)
{
    // The engine's key state is updated in every case; the typing test below affects only the
    // touches made from keys.
    NorvaSetKeyState(keyCode, pressed);
    // While the game takes typed text (its composition mode on), a key is a
    // letter, not a finger; a key let go still lets its finger go.
    const InputManager* input = GetInputManager();
    const bool typing = input != nullptr && input->GetIMECompositionMode() == kKeyTouchTypingMode;
    // A press while typing makes no touch, but a release always passes. A key pressed before a
    // text field opened can therefore still lift its finger.
    if (!m_KeyTouches.Empty() && (!pressed || !typing))
        m_KeyTouches.OnKey(keyCode, pressed, KeyTouchEmitter());
}

void NorvaAppController::OnAcceleration(float x, float y, float z, double timestamp)
{
    // Samples that arrive while the accelerometer is not running are dropped.
    if (IsAccelerometerRunning())
        AccelerometerHandler(x, y, z, timestamp);
}

void NorvaAppController::OnControllerPaused(size_t index)
{
    NotifyControllerPaused(index);
}

void NorvaAppController::OnScreensChanged()
{
    // The manager exists only after the launch has initialised it; a change of screens before that
    // is ignored.
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->screensChanged();
}
