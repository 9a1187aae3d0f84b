// The view-handling half of the application controller: the game view, the
// root view controllers and the moves between them, the launch screen around
// start-up.
#include "Classes/NorvaAppController.h"

#include <chrono>
#include "Classes/Norva/DisplayManager.h"
#include "Classes/Norva/GlesHelper.h"
#include "Classes/Norva/ShellGL.h"
#include "Classes/ShellDiagnostics.h"
#include "Classes/UI/NorvaView.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Runtime/shell/KeyboardController.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/player/application/EngineEntryPoints.h"

namespace
{
// Without a window system or a connected screen this gives a default ShellScreen (id 0, no size,
// scale 1), so callers can use the result unchecked.
ShellScreen MainScreen(const ShellPlatform& platform)
{
    if (platform.windowing == nullptr || platform.windowing->GetScreenCount() == 0)
        return ShellScreen();
    return platform.windowing->GetScreen(0);
}

// Every other value, kOrientationUnknown included, answers false and so counts as landscape where
// the caller has only two cases.
bool IsPortraitOrientation(int32_t orientation)
{
    return orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
}

// The orientation the engine asks for; where it asks for none yet, the one
// the view's shape shows.
int32_t RequestedOrientationOrShape(const NorvaView* view)
{
    const int32_t requested = ClampOrientation(NorvaRequestedOrientation());
    if (requested != kOrientationUnknown)
        return requested;
    // A square or missing view counts as portrait and an 800 by 600 one as landscape right, so the
    // result is never kOrientationUnknown, which CreateRootViewControllerForOrientation refuses.
    return view != nullptr && view->boundsWidth() > view->boundsHeight() ? kOrientationLandscapeRight : kOrientationPortrait;
}

// A monotonic clock: setting the system time cannot stretch or cut short the interval that
// TurnSplashScreen measures.
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

std::unique_ptr<NorvaView> NorvaAppController::CreateNorvaView()
{
    // Stays 0 by 0 when there is no window system; the view is made all the same.
    int32_t width = 0, height = 0;
    if (m_Platform.windowing != nullptr)
        m_Platform.windowing->GetMainViewSize(width, height);
    return std::make_unique<NorvaView>(double(width), double(height), ScreenPixelScale(MainScreen(m_Platform)));
}

// Makes the controller for one fixed orientation on first use and returns the same one afterwards.
// The application controller owns it, so the caller must not delete it; null means the orientation
// was refused.
NorvaViewController* NorvaAppController::CreateRootViewControllerForOrientation(int32_t orientation)
{
    if (orientation == kOrientationUnknown)
    {
        ReportShellProgrammingError("Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (orientation < 1 || orientation > 4)
    {
        ReportShellProgrammingError("bad UIInterfaceOrientation provided");
        return nullptr;
    }
    // The orientation is the index, which the range check above keeps within 1 to 4. Slot 0
    // belongs to the autorotating controller made in CreateRootViewController.
    std::unique_ptr<NorvaViewController>& slot = m_ViewControllerForOrientation[orientation];
    if (slot == nullptr)
        slot = std::make_unique<NorvaViewController>(orientation);
    return slot.get();
}

// Picks the autorotating controller (kind 0) or the fixed one for the requested orientation. It
// only chooses: the caller attaches the view and makes the controller the root.
NorvaViewController* NorvaAppController::CreateRootViewController()
{
    NorvaViewController* controller;
    if (NorvaShouldAutorotate())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0] = std::make_unique<NorvaViewController>(0);
        controller = m_ViewControllerForOrientation[0].get();
    }
    else
    {
        controller = CreateRootViewControllerForOrientation(RequestedOrientationOrShape(m_NorvaView.get()));
    }
    // Gives the application its first orientation. With none set, an autorotating controller
    // answers from the view's shape and a fixed one with its own kind; later calls leave the
    // current orientation alone.
    if (m_CurOrientation == kOrientationUnknown && controller != nullptr)
        UpdateAppOrientation(ClampOrientation(controller->interfaceOrientation()));
    return controller;
}

void NorvaAppController::WillStartWithViewController(NorvaViewController* controller)
{
    if (m_NorvaView != nullptr)
        m_NorvaView->setContentScaleFactor(ScreenPixelScale(MainScreen(m_Platform)));
    // Set before the controller receives it; WillTransitionToViewController hands this same view
    // on at each later change of controller.
    m_RootView = m_NorvaView.get();
    if (controller != nullptr)
        controller->setView(m_RootView);
}

void NorvaAppController::WillTransitionToViewController(NorvaViewController* to, NorvaViewController* from)
{
    // Detach before attach: when both are the same controller, the opposite order would leave it
    // without a view.
    if (from != nullptr)
        from->setView(nullptr);
    if (to != nullptr)
        to->setView(m_RootView);
}

// Makes a controller the root in a fixed order: the old one is told it will disappear, the view
// moves over, the new one is told it will appear, the view is laid out, and only then come the
// "did" calls. Passing the current root again skips the appear and disappear calls but still lays
// out the view.
void NorvaAppController::TransitionToViewController(NorvaViewController* controller)
{
    if (controller == nullptr)
        return;
    NorvaViewController* previous = m_RootController;
    if (previous != nullptr && previous != controller)
        previous->viewWillDisappear();
    WillTransitionToViewController(controller, previous);
    m_RootController = controller;
    // For a fixed controller this also updates the application's orientation, so it must come
    // before the bounds are changed below.
    if (previous != controller)
        controller->viewWillAppear();
    // A controller that holds one orientation turns the device: the view's
    // bounds swap when their shape does not fit it.
    if (!controller->isAutorotating() && m_RootView != nullptr)
    {
        const double width = m_RootView->boundsWidth(), height = m_RootView->boundsHeight();
        const bool portrait = IsPortraitOrientation(controller->kind());
        // A portrait controller on a 1280 by 720 view turns it to 720 by 1280. A square view fits
        // both shapes and is left as it is.
        if ((portrait && width > height) || (!portrait && height > width))
        {
            if (m_Platform.windowing != nullptr)
                m_Platform.windowing->SetMainViewSize(int32_t(height), int32_t(width));
            // The view takes its new bounds here without waiting for the window's resize event.
            // SetBoundsSize does its own layout, which is why only the other branches call
            // LayoutSubviews.
            m_RootView->SetBoundsSize(height, width);
        }
        else
            m_RootView->LayoutSubviews();
    }
    else if (m_RootView != nullptr)
        m_RootView->LayoutSubviews();
    controller->viewDidLayoutSubviews();
    if (previous != controller)
    {
        if (previous != nullptr)
            previous->viewDidDisappear();
        controller->viewDidAppear();
    }
}

// First half of a turn; InterfaceDidChangeOrientationFrom must follow, because it ends the
// keyboard's reorientation and lets the view rebuild its surface.
void NorvaAppController::InterfaceWillChangeOrientationTo(int32_t orientation)
{
    // Read before it is overwritten: the view needs both ends of the turn to work out its own
    // orientation.
    const int32_t old = int32_t(m_CurOrientation);
    m_CurOrientation = orientation;
    // The keyboard's hide and show around the turn are not the user's.
    if (KeyboardController* keyboard = GetInstalledKeyboardController())
        keyboard->StartReorientation();
    if (m_NorvaView != nullptr)
        m_NorvaView->WillRotateToOrientation(orientation, old);
    if (SplashScreen* splash = SplashScreen::Instance())
        splash->WillRotate(orientation);
}

void NorvaAppController::InterfaceDidChangeOrientationFrom(int32_t)
{
    if (m_NorvaView != nullptr)
        m_NorvaView->DidRotate();
    if (SplashScreen* splash = SplashScreen::Instance())
    {
        // The view has already had its chance to rebuild the surface, which would lose the
        // picture, so the splash is drawn again after that.
        splash->DidRotate();
        PresentSplashScreen();
    }
    if (KeyboardController* keyboard = GetInstalledKeyboardController())
        keyboard->FinishReorientation();
}

// Sets the orientation outright, without the keyboard and splash steps of a full turn.
void NorvaAppController::UpdateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (m_NorvaView == nullptr)
        return;
    // An unknown starting orientation makes the view adopt the new one directly instead of adding
    // a turn to the one it has.
    m_NorvaView->WillRotateToOrientation(orientation, kOrientationUnknown);
    m_NorvaView->DidRotate();
}

void NorvaAppController::OrientInterface(int32_t orientation)
{
    NorvaViewController* autorotating = m_ViewControllerForOrientation[0].get();
    // The same orientation is no work under a fixed controller. Under the autorotating one the
    // call goes on, since that controller still has to be replaced by the fixed one.
    if (orientation == m_CurOrientation && (m_RootController == nullptr || m_RootController != autorotating))
        return;
    // Rendering is finished first because the turn can replace the surface. Before the engine has
    // started there is none to finish.
    if (GetShellState().engineStarted)
        NorvaFinishRendering();
    const int32_t old = int32_t(m_CurOrientation);
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
}

void NorvaAppController::CheckOrientationRequest()
{
    if (NorvaShouldAutorotate())
    {
        NorvaViewController* autorotating = m_ViewControllerForOrientation[0].get();
        // Switches only when the autorotating controller is not yet the root, so repeated calls
        // cause no further transitions.
        if (autorotating == nullptr || m_RootController != autorotating)
            TransitionToViewController(CreateRootViewController());
        return;
    }
    OrientNorva(RequestedOrientationOrShape(m_NorvaView.get()));
}

// Builds the start-up interface. The view and the window must exist beforehand; a missing one is
// reported and the method carries on, which is why the later steps still test for null.
void NorvaAppController::CreateUI()
{
    if (m_NorvaView == nullptr)
        ReportShellProgrammingError("_norvaView should be inited at this point");
    if (!m_Window)
        ReportShellProgrammingError("_window should be inited at this point");
    // The controller is chosen before it is given the view, and WillStartWithViewController then
    // attaches it. No appear calls are made here; ShowGameUI makes them.
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController);
    if (m_RootView == nullptr)
        ReportShellProgrammingError("_rootView  should be inited at this point");
    if (m_RootController == nullptr)
        ReportShellProgrammingError("_rootController should be inited at this point");
    if (m_Platform.windowing != nullptr)
        m_Platform.windowing->ShowMainWindow();

    const ShellScreen screen = MainScreen(m_Platform);
    LaunchScreenDevice device;
    device.idiom = 2;  // neither phone nor pad: a desktop window
    // The splash is laid out for the view's bounds in points, with the screen's size only as a
    // substitute when there is no view.
    device.width = m_NorvaView != nullptr ? m_NorvaView->boundsWidth() : double(screen.pointWidth);
    device.height = m_NorvaView != nullptr ? m_NorvaView->boundsHeight() : double(screen.pointHeight);
    device.scale = ScreenPixelScale(screen);
    SplashScreen::Show(m_BundlePath, m_Info.supportedInterfaceOrientations,
                       m_Info.launchStoryboardName.empty() ? nullptr : m_Info.launchStoryboardName.c_str(), device,
                       m_RootController != nullptr ? ViewControllerOrientation(*m_RootController) : kOrientationPortrait);
    ShowActivityIndicator(m_Info.activityIndicatorStyle);
}

// Composes the splash picture in memory at the surface's size, uploads it to a temporary texture,
// copies that into the rendering framebuffer and presents it. It returns quietly while any of the
// pieces it needs is absent, so it can be called at any stage of start-up.
void NorvaAppController::PresentSplashScreen()
{
    SplashScreen* splash = SplashScreen::Instance();
    DisplayConnection* display = m_MainDisplay;
    if (splash == nullptr || display == nullptr || display->surface() == nullptr || !IsShellGLLoaded())
        return;
    // The picture goes through a texture and a framebuffer copy, which the
    // first OpenGL ES level lacks: there, and on Metal, the start-up colour
    // stays.
    if (display->surface()->api != 3)
        return;
    NorvaDisplaySurfaceGLES* surface = display->surfaceGLES();
    if (surface == nullptr || !surface->systemBuilt || surface->targetW == 0 || surface->targetH == 0)
        return;
    dynamic_array<uint8_t> picture(kMemTempAlloc);
    const int width = int(surface->targetW), height = int(surface->targetH);
    if (!splash->ComposePicture(width, height, ScreenPixelScale(MainScreen(m_Platform)), picture))
        return;
    // Stamped only once a picture exists, so an attempt that returned earlier does not delay the
    // next one in TurnSplashScreen.
    m_SplashPresentedAt = SteadyNanoseconds();
    {
        SurfaceContextScope scope(surface);
        const ShellGLFunctions& gl = ShellGL();
        // The device keeps its own record of the bound texture: it finds
        // its binding as it left it.
        GLint boundTexture = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
        GLuint texture = 0, framebuffer = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture
        // would be incomplete under it.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        gl.glGenFramebuffers(1, &framebuffer);
        // Index 1 is the read framebuffer and 0 the draw framebuffer, as in the movie code.
        NorvaBindFramebuffer(1, framebuffer);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        NorvaBindFramebuffer(0, GetRenderingFramebufferGLES(surface));
        // A scissor box left enabled would clip the copy to part of the surface.
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Both rectangles are the same, so pixels are copied one to one and the picture's first
        // row lands at y 0, GL's bottom row.
        gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        NorvaBindFramebuffer(1, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
        gl.glDeleteTextures(1, &texture);
    }
    display->Present();
}

void NorvaAppController::TurnSplashScreen(bool force)
{
    // Twelve steps a second: 83,333,333 ns. A call 50 ms after the last picture returns at once,
    // one after 90 ms draws again, and force skips the wait.
    constexpr int64_t kSpokeNanoseconds = 1000000000 / 12;
    const int64_t now = SteadyNanoseconds();
    if (!force && now - m_SplashPresentedAt < kSpokeNanoseconds)
        return;
    PresentSplashScreen();
}

bool NorvaAppController::HasLaunchArtwork() const
{
    SplashScreen* splash = SplashScreen::Instance();
    return splash != nullptr && splash->HasArtwork();
}

// Hands over from the launch screen to the running game: the splash goes, the surface is rebuilt,
// one frame runs with presenting suppressed, and the next is presented.
void NorvaAppController::ShowGameUI()
{
    HideActivityIndicator();
    SplashScreen::Hide();
    // engineStarted is normally still false here, so the rebuild runs no frame of its own; the
    // first one is run below.
    if (m_NorvaView != nullptr)
        m_NorvaView->RecreateGLESSurface();
    if (m_RootController != nullptr)
    {
        m_RootController->viewWillAppear();
        m_RootController->viewDidAppear();
    }

    ShellState& state = GetShellState();
    state.engineStarted = true;
    // Must be cleared again after the frame, or the one that follows would be suppressed too.
    state.presentSuppressed = true;
    if (!NorvaIsPaused())
        RunShellFrame();
    state.presentSuppressed = false;

    // The first presented frame.
    ++m_Frame;
    // Handling events can end the application, hence the test of m_Ended before repainting.
    PollEvents();
    if (!m_Ended)
        Repaint();
}
