/*
 * Keeps the game view's bounds, the engine's screen size and the main display's surface in step,
 * and carries the view controllers' appearance and layout calls to listeners. A layout reports the
 * pixel size to the engine at once but only marks the surface as outdated; DidRotate or
 * RecreateGLESSurfaceIfNeeded rebuilds it afterwards. Once the engine has started, a rebuild also
 * runs a frame with presenting suppressed, unless the engine is paused. Controllers of a nonzero
 * kind hold that orientation, while kind 0 follows the application's orientation or the view's
 * shape. Their calls travel as named notifications, which registration binds to listener methods.
 */
#include "Classes/UI/NorvaView.h"

#include "Classes/NorvaAppController.h"
#include "Classes/Norva/DisplayManager.h"
#include "Classes/Norva/GlesHelper.h"
#include "Classes/NotificationCenter.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellDiagnostics.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/player/application/EngineEntryPoints.h"

namespace
{
void PostViewControllerNotification(const char* name)
{
    // The object sent along is whatever GetRootViewController returns, not necessarily the
    // controller whose method posted the notification.
    NotificationCenter::Default().Post(name, GetRootViewController());
}

// Returns the render delegate only if it declares the given method bit, so one null test at the
// call covers a missing controller, a missing delegate and an unanswered method.
RenderPluginDelegate* AnsweringDelegate(uint32_t method)
{
    NorvaAppController* controller = NorvaAppController::Get();
    RenderPluginDelegate* delegate = controller != nullptr ? controller->renderDelegate.get() : nullptr;
    return delegate != nullptr && (delegate->ImplementedMethods() & method) != 0 ? delegate : nullptr;
}
} // namespace

NorvaView::NorvaView(double width, double height, double scaleFactor) : m_ContentScaleFactor(scaleFactor)
{
    m_Geometry.width = width;
    m_Geometry.height = height;
    // Records the starting size as the surface size, so a first layout with unchanged bounds does
    // not ask for a rebuild.
    OnUpdateSurfaceSize(width, height);
}

void NorvaView::SetBoundsSize(double width, double height)
{
    m_Geometry.width = width;
    m_Geometry.height = height;
    LayoutSubviews();
}

void NorvaView::OnUpdateSurfaceSize(double width, double height)
{
    m_SurfaceSize[0] = width;
    m_SurfaceSize[1] = height;
    // Fractions are cut off, not rounded: 100.5 points at scale 1.5 is 150.75 and becomes 150
    // pixels. Sizes must not be negative, as the conversion is to an unsigned type.
    const uint32_t pixelWidth = uint32_t(width * m_ContentScaleFactor);
    const uint32_t pixelHeight = uint32_t(height * m_ContentScaleFactor);
    // The engine is given the view's orientation and its answer replaces it.
    m_CurOrientation = NorvaSetScreenSize(int32_t(pixelWidth), int32_t(pixelHeight), m_CurOrientation);
}

void NorvaView::LayoutSubviews()
{
    // Compared before OnUpdateSurfaceSize overwrites m_SurfaceSize; afterwards the two would
    // always match and no rebuild would be requested.
    if (m_Geometry.width != m_SurfaceSize[0] || m_Geometry.height != m_SurfaceSize[1])
        m_RecreateView = true;
    OnUpdateSurfaceSize(m_Geometry.width, m_Geometry.height);
}

void NorvaView::WillRotateToOrientation(int32_t to, int32_t from)
{
    to = ClampOrientation(to);
    from = ClampOrientation(from);
    // With a known start, the turn between the two orientations is applied to the view's own
    // orientation, which need not equal from.
    if (from == kOrientationUnknown)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(from, to));
}

void NorvaView::DidRotate()
{
    // A turn that left the bounds alone keeps the existing surface.
    if (!m_RecreateView)
        return;
    RecreateGLESSurface();
    NorvaAppController* controller = NorvaAppController::Get();
    // Any frame run inside RecreateGLESSurface had presenting suppressed; this one runs after that
    // flag is cleared.
    if (controller != nullptr && GetShellState().engineStarted && !NorvaIsPaused())
        controller->RunShellFrame();
}

void NorvaView::RecreateGLESSurfaceIfNeeded()
{
    int32_t width = 0, height = 0;
    NorvaGetRenderingResolution(&width, &height);
    const int32_t samples = QueryAntiAliasing(0);
    const int32_t srgb = QueryColorSpaceLinear() ? 1 : 0;
    NorvaAppController* controller = NorvaAppController::Get();
    DisplayConnection* display = controller != nullptr ? controller->mainDisplay() : nullptr;
    const NorvaDisplaySurfaceBase* surface = display != nullptr ? display->surface() : nullptr;
    // The surface is kept only if every property still matches what the engine asks for. Sample
    // counts are ignored where MSAA is unsupported, so a request for 4 samples there does not
    // cause a rebuild at each check.
    if (!m_RecreateView && surface != nullptr && int32_t(surface->targetW) == width && int32_t(surface->targetH) == height &&
        surface->disableDepthAndStencil == (QueryDisableDepthAndStencil() ? 1 : 0) &&
        (!IsMSAASupported() || surface->msaaSamples == samples) && surface->srgb == srgb)
        return;
    RecreateGLESSurface();
}

void NorvaView::RecreateGLESSurface()
{
    ShellState& state = GetShellState();
    NorvaAppController* controller = NorvaAppController::Get();
    DisplayConnection* display = controller != nullptr ? controller->mainDisplay() : nullptr;
    // Until graphics are ready nothing is built, and the call only clears the rebuild flag.
    if (state.graphicsReady && display != nullptr)
    {
        int32_t width = 0, height = 0;
        NorvaGetRenderingResolution(&width, &height);
        RenderingSurfaceParams params = {QueryAntiAliasing(0), width, height, QueryColorSpaceLinear() ? 1 : 0,
                                         QueryDisableDepthAndStencil() ? 1 : 0, 0};
        // The delegate gets the parameters by pointer before they are used, so it can still change
        // them.
        if (RenderPluginDelegate* delegate = AnsweringDelegate(kRenderPluginBeforeSurfaceRecreate))
            delegate->onBeforeMainDisplaySurfaceRecreate(&params);
        display->RecreateSurface(params);
        // The rebuild can replace both buffers, so the engine is pointed at the current ones
        // before another frame is drawn.
        NorvaSetBackBufferSurfaces(display->surface()->engineColorBuffer, display->surface()->engineDepthBuffer);
        if (RenderPluginDelegate* delegate = AnsweringDelegate(kRenderPluginAfterSurfaceRecreate))
            delegate->onAfterMainDisplaySurfaceRecreate();
        if (state.engineStarted)
        {
            // Draws into the new surface without showing the result; the flag is lowered again
            // even when a paused engine skips the frame.
            state.presentSuppressed = true;
            if (!NorvaIsPaused())
                controller->RunShellFrame();
            state.presentSuppressed = false;
        }
    }
    m_RecreateView = false;
}

// The four touch handlers make the same call with no phase argument, so the phase has to come from
// the touches themselves.
void NorvaView::TouchesBegan(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount)
{
    ProcessTouches(changed, count, all, allCount);
}

void NorvaView::TouchesMoved(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount)
{
    ProcessTouches(changed, count, all, allCount);
}

void NorvaView::TouchesEnded(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount)
{
    ProcessTouches(changed, count, all, allCount);
}

void NorvaView::TouchesCancelled(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount)
{
    ProcessTouches(changed, count, all, allCount);
}

// ---- View controllers ------------------------------------------------------------

uint32_t NorvaViewController::supportedInterfaceOrientations() const
{
    if (m_Kind != 0)
        return OrientationMaskBit(m_Kind);
    // Reported but not fatal: the mask is still built from the enabled orientations.
    if (!NorvaShouldAutorotate())
        ReportShellProgrammingError("NorvaDefaultViewController should be used only if norva is set to autorotate");
    uint32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
        if (NorvaIsOrientationEnabled(orientation))
            mask |= OrientationMaskBit(orientation);
    return mask;
}

int32_t NorvaViewController::interfaceOrientation() const
{
    if (m_Kind != 0)
        return m_Kind;
    // The autorotating controller shows the device's orientation, which on
    // this platform follows the shape of the window.
    NorvaAppController* controller = NorvaAppController::Get();
    if (controller != nullptr && controller->interfaceOrientation() != kOrientationUnknown)
        return controller->interfaceOrientation();
    // Reached only while the application has no orientation. A controller not yet attached to a
    // view judges by the game view's shape, and a square or missing view gives portrait.
    const NorvaView* view = m_View != nullptr ? m_View : GetNorvaView();
    if (view != nullptr && view->boundsWidth() > view->boundsHeight())
        return kOrientationLandscapeRight;
    return kOrientationPortrait;
}

void NorvaViewController::viewWillAppear()
{
    if (m_Kind != 0)
    {
        // The orientation is updated before the notification goes out, so listeners already find
        // the new one.
        if (NorvaAppController* controller = NorvaAppController::Get())
            controller->UpdateAppOrientation(m_Kind);
    }
    PostViewControllerNotification("kNorvaViewWillAppear");
}

void NorvaViewController::viewDidAppear()
{
    PostViewControllerNotification("kNorvaViewDidAppear");
}

void NorvaViewController::viewWillDisappear()
{
    PostViewControllerNotification("kNorvaViewWillDisappear");
}

void NorvaViewController::viewDidDisappear()
{
    PostViewControllerNotification("kNorvaViewDidDisappear");
}

void NorvaViewController::viewDidLayoutSubviews()
{
    PostViewControllerNotification("kNorvaViewDidLayoutSubviews");
}

int32_t ViewControllerOrientation(const NorvaViewController& controller)
{
    const int32_t orientation = controller.interfaceOrientation();
    // Only values above 4 are replaced; lower ones pass through unchanged.
    return orientation > 4 ? kOrientationPortrait : orientation;
}

NorvaViewControllerListener::~NorvaViewControllerListener()
{
    // Keeps the notification center from calling a listener that no longer exists.
    UnregisterViewControllerListener(this);
}

void RegisterViewControllerListener(NorvaViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    // Each row ties a method bit to a notification name and the member function to call; a new
    // listener method needs its own row.
    static const NotificationBinding<NorvaViewControllerListener> kBindings[] = {
        {kListenerViewDidLayoutSubviews, "kNorvaViewDidLayoutSubviews", &NorvaViewControllerListener::viewDidLayoutSubviews},
        {kListenerViewDidDisappear, "kNorvaViewDidDisappear", &NorvaViewControllerListener::viewDidDisappear},
        {kListenerViewWillDisappear, "kNorvaViewWillDisappear", &NorvaViewControllerListener::viewWillDisappear},
        {kListenerViewDidAppear, "kNorvaViewDidAppear", &NorvaViewControllerListener::viewDidAppear},
        {kListenerViewWillAppear, "kNorvaViewWillAppear", &NorvaViewControllerListener::viewWillAppear},
        {kListenerInterfaceWillChangeOrientation, "kNorvaInterfaceWillChangeOrientation", &NorvaViewControllerListener::interfaceWillChangeOrientation},
        {kListenerInterfaceDidChangeOrientation, "kNorvaInterfaceDidChangeOrientation", &NorvaViewControllerListener::interfaceDidChangeOrientation},
    };
    // The method bits are read at registration, so a listener must know by then which methods it
    // answers.
    ObserveAnsweredNotifications(listener, listener->ImplementedMethods(), kBindings);
}

void UnregisterViewControllerListener(NorvaViewControllerListener* listener)
{
    NotificationCenter::Default().RemoveObserver(listener);
}
