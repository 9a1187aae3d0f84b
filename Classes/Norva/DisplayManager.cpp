/*
 * Keeps one connection per registered screen and rebuilds its surface record when the size, sample
 * count or depth setting differs from what the record holds. Surfaces appear on demand: the extent
 * queries call EnsureRendering, which makes the view, then the record through InitRendering, then
 * the buffers through RecreateSurface. Frames then start, end and present on the connections that
 * have a record. The record's api value, set once when it is made, picks the GLES, Metal or plain
 * branch from then on, destruction included. The free functions at the end go through the single
 * instance and accept that there is none.
 */
#include "Classes/Norva/DisplayManager.h"

#include <cmath>

#include "Classes/NorvaAppController.h"
#include "Classes/Norva/GlesHelper.h"
#include "Classes/Norva/MetalHelper.h"
#include "Classes/ShellDiagnostics.h"
#include "Classes/UI/NorvaView.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/shell/EngineShellServices.h"

namespace
{
// Owned here: Initialize creates it and Destroy deletes it. The free functions at the end read
// null as "no displays".
DisplayManager* s_Instance = nullptr;

bool IsGLES(int api)
{
    return api == 2 || api == 3;
}

bool IsMetal(int api)
{
    return api == 4;
}

// Rounds to the nearest pixel, halves away from zero: 562.5 becomes 563, where a plain cast would
// give 562.
int32_t ToPixels(double value)
{
    return int32_t(std::lround(value));
}

void DestroyEngineSurfaces(NorvaDisplaySurfaceBase& surface)
{
    DestroyRenderSurface(surface.engineColorBuffer);
    DestroyRenderSurface(surface.engineDepthBuffer);
    DestroyRenderSurface(surface.systemColorBuffer);
    DestroyRenderSurface(surface.systemDepthBuffer);
    // Null here is also a state that others test: on the plain path HasSystemBuffers and
    // RecreateSurface take a null engineColorBuffer to mean that the buffers must be built.
    surface.engineColorBuffer = surface.engineDepthBuffer = nullptr;
    surface.systemColorBuffer = surface.systemDepthBuffer = nullptr;
}

// Without a GL API the engine still gets surfaces of the right sizes.
void CreatePlainEngineSurfaces(NorvaDisplaySurfaceBase& surface)
{
    // The two fields are overwritten below, so the old surfaces have to go first. The system pair
    // stays null on this path.
    DestroyEngineSurfaces(surface);
    const DisplaySurfaceDescription rendering = {int32_t(surface.targetW), int32_t(surface.targetH), 1, surface.msaaSamples, 1};
    surface.engineColorBuffer = CreateDummyRenderSurface(nullptr, true, rendering);
    surface.engineDepthBuffer = CreateDummyRenderSurface(nullptr, false, rendering);
}
} // namespace

double ScreenPixelScale(const ShellScreen& screen)
{
    return std::isnan(screen.scale) ? 1.0 : double(screen.scale);
}

// ---- DisplayConnection -------------------------------------------------------

DisplayConnection::DisplayConnection(const ShellScreen& screen) : _screen(screen)
{
    // A 400 x 300 point screen at scale 2 starts as 800 x 600 pixels. Once there is a view, its
    // bounds replace these values.
    _screenSize[0] = double(screen.pointWidth) * ScreenPixelScale(screen);
    _screenSize[1] = double(screen.pointHeight) * ScreenPixelScale(screen);
}

DisplayConnection::~DisplayConnection()
{
    DestroySurface();
}

void DisplayConnection::DestroySurface()
{
    if (_surface == nullptr)
        return;
    // The record is deleted through its derived type. NorvaDisplaySurfaceBase has no virtual
    // destructor, so deleting a GLES or Metal record through the base pointer would be undefined
    // behaviour.
    if (IsGLES(_surface->api))
    {
        NorvaDisplaySurfaceGLES* gles = surfaceGLES();
        // GL names can be deleted only while their context is current. The scope outlives the
        // record deleted below, so its destructor must keep to its own members and not read the
        // surface.
        SurfaceContextScope scope(gles);
        DestroySystemRenderingSurfaceGLES(gles);
        DestroyRenderingSurfaceGLES(gles);
        DestroySharedDepthbufferGLES(gles);
        DestroyEngineRenderBuffersGLES(gles);
        delete gles;
    }
    else if (IsMetal(_surface->api))
    {
        NorvaDisplaySurfaceMTL* metal = surfaceMTL();
        DestroySystemRenderingSurfaceMTL(metal);
        DestroyRenderingSurfaceMTL(metal);
        DestroySharedDepthbufferMTL(metal);
        DestroyEngineRenderBuffersMTL(metal);
        delete metal;
    }
    else
    {
        DestroyEngineSurfaces(*_surface);
        delete _surface;
    }
    _surface = nullptr;
}

// Null without a record is an ordinary answer. A record of another API is reported and also gives
// null, so the static_cast is reached only with a matching record.
NorvaDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    if (_surface == nullptr)
        return nullptr;
    if (!IsGLES(_surface->api))
    {
        ReportShellProgrammingError("_surface->api != apiMetal");
        return nullptr;
    }
    return static_cast<NorvaDisplaySurfaceGLES*>(_surface);
}

NorvaDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (_surface == nullptr)
        return nullptr;
    if (!IsMetal(_surface->api))
    {
        ReportShellProgrammingError("_surface->api == apiMetal");
        return nullptr;
    }
    return static_cast<NorvaDisplaySurfaceMTL*>(_surface);
}

void DisplayConnection::CreateWithWindowAndView(NorvaView* view)
{
    _hasWindow = true;
    _view = view;
    if (view != nullptr)
    {
        // The rounding is done in points, before the scale: 100.4 points at scale 2 give 200
        // pixels, not 201.
        _screenSize[0] = view->contentScaleFactor() * std::round(view->boundsWidth());
        _screenSize[1] = view->contentScaleFactor() * std::round(view->boundsHeight());
    }
}

void DisplayConnection::CreateView(bool, bool showRightAway)
{
    DisplayManager* manager = DisplayManager::Instance();
    // A connection does not know whether it is the main one, so it asks the manager. The main
    // display gets its view from outside through CreateWithWindowAndView.
    if (manager != nullptr && manager->mainDisplay() == this)
    {
        ReportShellProgrammingError("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (_view != nullptr)
        return;
    // A screen other than the main one has no window of the platform: its
    // view draws into a framebuffer of the screen's size.
    _ownView = std::make_unique<NorvaView>(double(_screen.pointWidth), double(_screen.pointHeight), ScreenPixelScale(_screen));
    // _view points at the object that _ownView owns. The rest of the class uses _view, while
    // RendersToWindow takes a set _ownView as the sign that the display is not the platform's
    // window.
    CreateWithWindowAndView(_ownView.get());
    ShouldShowWindow(showRightAway);
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    _hasWindow = show;
}

bool DisplayConnection::RendersToWindow() const
{
    NorvaAppController* controller = NorvaAppController::Get();
    return controller != nullptr && _ownView == nullptr && _view != nullptr && controller->RendersToWindow();
}

void DisplayConnection::InitRendering()
{
    if (_surface != nullptr)
        return;
    NorvaAppController* controller = NorvaAppController::Get();
    // Without a controller the value is 0 and the plain branch is taken, so the other two branches
    // can use the controller without a null test.
    const int api = controller != nullptr ? controller->SelectedRenderingAPI() : 0;
    if (IsGLES(api))
    {
        NorvaDisplaySurfaceGLES* gles = new NorvaDisplaySurfaceGLES();
        gles->layer = _view;
        gles->context = controller->MainContext();
        gles->systemIsWindow = RendersToWindow();
        _surface = gles;
    }
    else if (IsMetal(api))
    {
        _surface = NewDisplaySurfaceMTL(controller->MetalDevice());
    }
    else
    {
        // The parentheses zero the whole record. Sizes of 0 and null buffers are what make the
        // first RecreateSurface see everything as changed.
        _surface = new NorvaDisplaySurfaceBase();
    }
    // surfaceGLES, surfaceMTL and DestroySurface choose their casts by this value, so it must
    // match the type allocated above and stay as it is for the record's life.
    _surface->api = api;
}

// Each API has its own sign of being built. GLES needs a flag, because a window's framebuffer is
// name 0 and looks the same as none; Metal goes by the drawable's width, the plain path by the
// engine's colour buffer.
bool DisplayConnection::HasSystemBuffers() const
{
    if (_surface == nullptr)
        return false;
    if (IsGLES(_surface->api))
        return static_cast<const NorvaDisplaySurfaceGLES*>(_surface)->systemBuilt;
    if (IsMetal(_surface->api))
        return static_cast<const NorvaDisplaySurfaceMTL*>(_surface)->layer->drawableWidth != 0;
    return _surface->engineColorBuffer != nullptr;
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    // Does nothing when the record exists; after it _surface can be dereferenced.
    InitRendering();
    if (_view != nullptr)
    {
        // The view's bounds are read again on every call, which is how a resized view reaches the
        // surface.
        const double scale = ScreenPixelScale(_screen);
        _screenSize[0] = _view->boundsWidth() * scale;
        _screenSize[1] = _view->boundsHeight() * scale;
    }
    NorvaDisplaySurfaceBase& s = *_surface;
    const uint32_t screenW = uint32_t(ToPixels(_screenSize[0]));
    const uint32_t screenH = uint32_t(ToPixels(_screenSize[1]));
    const uint32_t oldSystemW = s.systemW, oldSystemH = s.systemH;

    const bool systemChanged = screenW != s.systemW || screenH != s.systemH;
    // A requested size of 0 or less follows the screen, so the target counts as changed when it
    // did not match the old screen size. With a 1920 wide screen and a 1280 wide target, a request
    // of -1 compares 1280 with 1920 and rebuilds. If the screen itself changed size, systemChanged
    // covers it.
    const bool targetChanged = (params.renderW > 0 && uint32_t(params.renderW) != s.targetW) ||
                               (params.renderH > 0 && uint32_t(params.renderH) != s.targetH) ||
                               (params.renderW <= 0 && s.targetW != oldSystemW) || (params.renderH <= 0 && s.targetH != oldSystemH);
    // Without multisampling support the stored count is 0 whatever was asked. Were the support not
    // tested here, a request for 4 samples would differ from 0 on every call and rebuild each
    // time.
    const bool msaaChanged = IsMSAASupported() && params.msaaSampleCount != s.msaaSamples;
    const bool cacheChanged = params.useCVTextureCache != s.useCVTextureCache;
    const bool depthChanged = params.disableDepthAndStencil != s.disableDepthAndStencil;

    // The comparisons above needed the old values, so the record is overwritten only now. The
    // create functions below get no params: they take sizes and samples from the record, which
    // must be complete before they run.
    s.disableDepthAndStencil = params.disableDepthAndStencil;
    s.systemW = screenW;
    s.systemH = screenH;
    s.targetW = params.renderW > 0 ? uint32_t(params.renderW) : s.systemW;
    s.targetH = params.renderH > 0 ? uint32_t(params.renderH) : s.systemH;
    s.msaaSamples = IsMSAASupported() ? params.msaaSampleCount : 0;
    s.useCVTextureCache = params.useCVTextureCache;
    s.srgb = params.srgb;

    if (IsMetal(s.api))
    {
        NorvaDisplaySurfaceMTL* metal = surfaceMTL();
        // A drawable width of 0 means that the layer was never sized, so the system surface is
        // built even if no size changed.
        const bool rebuildSystem = systemChanged || metal->layer->drawableWidth == 0;
        const bool rebuildTarget = msaaChanged || cacheChanged || systemChanged || targetChanged;
        if (rebuildSystem)
            CreateSystemRenderingSurfaceMTL(metal);
        if (rebuildTarget || !metal->depthRB)
            CreateRenderingSurfaceMTL(metal);
        if (msaaChanged || depthChanged || systemChanged || targetChanged || !metal->depthRB)
            CreateSharedDepthbufferMTL(metal);
        if (rebuildTarget || rebuildSystem || s.engineColorBuffer == nullptr)
        {
            // The engine's buffers are made last, after the surfaces they stand for.
            DestroyEngineRenderBuffersMTL(metal);
            CreateEngineRenderBuffersMTL(metal);
        }
        return;
    }
    if (!IsGLES(s.api))
    {
        // The null test brings the buffers back after DestroyEngineSurfaces, when no size has
        // changed.
        if (systemChanged || targetChanged || msaaChanged || s.engineColorBuffer == nullptr)
            CreatePlainEngineSurfaces(s);
        return;
    }

    NorvaDisplaySurfaceGLES* gles = surfaceGLES();
    // Held to the end of the function, because all the objects made and deleted below belong to
    // the surface's context.
    SurfaceContextScope scope(gles);
    const bool rebuildSystem = systemChanged || !gles->systemBuilt;
    const bool rebuildTarget = msaaChanged || cacheChanged || systemChanged || targetChanged;
    // The order matters. CreateSystemRenderingSurfaceGLES sets the colour format that the
    // multisampled storage uses, and the depth buffer is attached to whichever framebuffer the
    // first two steps left for rendering.
    if (rebuildSystem)
        CreateSystemRenderingSurfaceGLES(gles);
    if (rebuildTarget)
        CreateRenderingSurfaceGLES(gles);
    if (msaaChanged || depthChanged || systemChanged || targetChanged)
        CreateSharedDepthbufferGLES(gles);
    // The engine's surfaces wrap the GL names made above and must follow them; kept from before,
    // they would refer to deleted names.
    if (rebuildTarget || rebuildSystem)
    {
        DestroyEngineRenderBuffersGLES(gles);
        CreateEngineRenderBuffersGLES(gles);
    }
}

void DisplayConnection::Present()
{
    if (_surface != nullptr && IsGLES(_surface->api))
    {
        NorvaDisplaySurfaceGLES* gles = surfaceGLES();
        SurfaceContextScope scope(gles);
        PreparePresentGLES(gles);
        // Called between preparing and showing: the frame is resolved by now, and
        // ReadSystemPixelsGLES can still make a copy that was put off.
        if (NorvaAppController* controller = NorvaAppController::Get())
            controller->BackBufferReady(*this);
        PresentGLES(gles);
    }
    else if (_surface != nullptr && IsMetal(_surface->api))
    {
        NorvaDisplaySurfaceMTL* metal = surfaceMTL();
        PreparePresentMTL(metal);
        if (NorvaAppController* controller = NorvaAppController::Get())
            controller->BackBufferReady(*this);
        PresentMTL(metal);
    }
    // A requested resolution is applied after the frame is shown, so no frame loses its buffers
    // halfway. Samples, sRGB and the depth setting carry over from the record.
    if (_needRecreateSurface && _surface != nullptr)
    {
        RenderingSurfaceParams params = {_surface->msaaSamples, int32_t(_requestedRenderingSize[0]), int32_t(_requestedRenderingSize[1]),
                                         _surface->srgb, _surface->disableDepthAndStencil, 0};
        RecreateSurface(params);
        _needRecreateSurface = false;
        // The request then reads back what was applied: on a 1920 x 1080 screen a request of -1 x
        // -1 becomes 1920 x 1080, and 1280 x 720 stays as it is.
        _requestedRenderingSize[0] = double(_surface->targetW);
        _requestedRenderingSize[1] = double(_surface->targetH);
    }
}

// Just stores the wish, and a later call replaces an earlier one. While there is no surface the
// request stays waiting, since Present tests for one.
void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    _requestedRenderingSize[0] = width;
    _requestedRenderingSize[1] = height;
    _needRecreateSurface = true;
}

void DisplayConnection::EnsureRendering()
{
    if (_view == nullptr)
        CreateView(true);
    if (_surface == nullptr || !HasSystemBuffers())
    {
        // No multisampling, and a target that follows the screen: -1 for both sizes makes the
        // target equal to the system size.
        const RenderingSurfaceParams params = {0, -1, -1, 0, QueryDisableDepthAndStencil() ? 1 : 0, 0};
        RecreateSurface(params);
    }
    // A Metal display takes its first drawable.
    if (_surface != nullptr && IsMetal(_surface->api) && !surfaceMTL()->drawable)
        StartFrameRenderingMTL(surfaceMTL());
    // OpenGL ES starts nothing per frame; the main context becomes current.
    if (_surface != nullptr && IsGLES(_surface->api))
    {
        // The context scope used while building lets the context go again if none was current
        // before, so it is made current explicitly here.
        if (NorvaAppController* controller = NorvaAppController::Get())
            controller->MakeMainContextCurrent();
    }
}

// ---- DisplayManager ------------------------------------------------------------

DisplayManager::DisplayManager(ShellWindowing& windowing) : _windowing(windowing)
{
    for (size_t i = 0; i < windowing.GetScreenCount(); ++i)
        registerScreen(windowing.GetScreen(i));
    // The first screen registered becomes the main display. With an empty screen list the pointer
    // stays null, so users of mainDisplay have to test it.
    if (!_displays.empty())
        _mainDisplay = _displays.front().get();
}

void DisplayManager::Initialize(ShellWindowing& windowing)
{
    if (s_Instance != nullptr)
    {
        ReportShellProgrammingError("[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Instance = new DisplayManager(windowing);
}

DisplayManager* DisplayManager::Instance()
{
    return s_Instance;
}

void DisplayManager::Destroy()
{
    // Destroys the connections and, through them, their surfaces. The GLES helpers free GL names
    // only while the GL functions are loaded, so this has to come before those are unloaded.
    delete s_Instance;
    s_Instance = nullptr;
}

void DisplayManager::registerScreen(const ShellScreen& screen)
{
    // An id of 0 stands for no screen. Known ids are skipped, so a screen reported twice keeps its
    // one connection and its surface.
    if (screen.id == 0 || display(screen.id) != nullptr)
        return;
    _displays.push_back(std::make_unique<DisplayConnection>(screen));
}

DisplayConnection* DisplayManager::display(uintptr_t screen) const
{
    for (const std::unique_ptr<DisplayConnection>& connection : _displays)
        if (connection->screen().id == screen)
            return connection.get();
    return nullptr;
}

bool DisplayManager::displayAvailable(uintptr_t screen) const
{
    return display(screen) != nullptr;
}

// Screens whose extents were never asked for may have no record and are passed over. The block
// must not add or remove displays, as that would invalidate the loop's iterators.
void DisplayManager::enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const
{
    for (const std::unique_ptr<DisplayConnection>& connection : _displays)
        if (connection->surface() != nullptr)
            block(*connection);
}

// The index counts the platform's list, not _displays. The two can differ once screens have come
// and gone, so the lookup goes through the id.
DisplayConnection* DisplayManager::displayAtScreenIndex(size_t index) const
{
    if (index >= _windowing.GetScreenCount())
        return nullptr;
    return display(_windowing.GetScreen(index).id);
}

void DisplayManager::startFrameRendering()
{
    // OpenGL ES surfaces need nothing at frame start; Metal takes each
    // display's next drawable.
    enumerateDisplaysWithBlock([](DisplayConnection& connection) {
        if (connection.surface() != nullptr && IsMetal(connection.surface()->api))
            StartFrameRenderingMTL(connection.surfaceMTL());
    });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplaysWithBlock([](DisplayConnection& connection) {
        if (connection.surface() != nullptr && IsMetal(connection.surface()->api))
            EndFrameRenderingMTL(connection.surfaceMTL());
    });
}

void DisplayManager::present()
{
    enumerateDisplaysWithBlock([](DisplayConnection& connection) { connection.Present(); });
}

void DisplayManager::screensChanged()
{
    for (size_t i = 0; i < _displays.size();)
    {
        const uintptr_t id = _displays[i]->screen().id;
        bool connected = false;
        for (size_t j = 0; j < _windowing.GetScreenCount() && !connected; ++j)
            connected = _windowing.GetScreen(j).id == id;
        // The main display is kept even when its screen is no longer listed. For others the index
        // stays put after a removal, because the next connection has moved into slot i.
        if (!connected && _displays[i].get() != _mainDisplay)
        {
            screenDidDisconnect(id);
            continue;
        }
        ++i;
    }
    for (size_t j = 0; j < _windowing.GetScreenCount(); ++j)
    {
        const ShellScreen screen = _windowing.GetScreen(j);
        if (display(screen.id) == nullptr)
            screenDidConnect(screen);
    }
}

void DisplayManager::screenDidConnect(const ShellScreen& screen)
{
    registerScreen(screen);
    updateDisplayListInNorva();
}

void DisplayManager::screenDidDisconnect(uintptr_t screen)
{
    for (auto it = _displays.begin(); it != _displays.end(); ++it)
    {
        if ((*it)->screen().id != screen)
            continue;
        // No camera may go on drawing into surfaces about to go.
        if (NorvaDisplaySurfaceBase* surface = (*it)->surface())
            DetachDisplaySurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
        // _mainDisplay does not own its connection, so it is cleared before the erase below
        // destroys the object.
        if (_mainDisplay == it->get())
            _mainDisplay = nullptr;
        // Frees the surface and the view with the connection. The iterator is invalid afterwards,
        // hence the break.
        _displays.erase(it);
        break;
    }
    updateDisplayListInNorva();
}

void DisplayManager::updateDisplayListInNorva()
{
    std::vector<const void*> screens;
    for (size_t i = 0; i < _windowing.GetScreenCount(); ++i)
    {
        // The engine is handed the screen's id in the form of a pointer; it is a key, not an
        // address to read. The list follows the platform's order and leaves out screens without a
        // connection.
        const uintptr_t id = _windowing.GetScreen(i).id;
        if (displayAvailable(id))
            screens.push_back(reinterpret_cast<const void*>(id));
    }
    NorvaUpdateDisplayList(screens.data(), int32_t(screens.size()));
}

// ---- The engine's questions ------------------------------------------------------

size_t DisplayCount()
{
    return s_Instance != nullptr ? s_Instance->displayCount() : 0;
}

bool DisplayAvailable(uintptr_t screen)
{
    return s_Instance != nullptr && s_Instance->displayAvailable(screen);
}

bool DisplaySystemExtents(uintptr_t screen, int32_t* width, int32_t* height)
{
    DisplayConnection* connection = s_Instance != nullptr ? s_Instance->display(screen) : nullptr;
    if (connection == nullptr)
        return false;
    // Asking for the size is not a passive query: it can create the view, the record and the
    // buffers. After it surface() is set, and when the function returns false the outputs were not
    // written.
    connection->EnsureRendering();
    *width = int32_t(connection->surface()->systemW);
    *height = int32_t(connection->surface()->systemH);
    return true;
}

bool DisplayRenderingExtents(uintptr_t screen, int32_t* width, int32_t* height)
{
    DisplayConnection* connection = s_Instance != nullptr ? s_Instance->display(screen) : nullptr;
    if (connection == nullptr)
        return false;
    // Same path as for the system extents, but with the size the engine renders at. It equals the
    // screen's until another resolution is requested and presented once.
    connection->EnsureRendering();
    *width = int32_t(connection->surface()->targetW);
    *height = int32_t(connection->surface()->targetH);
    return true;
}

void StartDisplayFrame()
{
    if (s_Instance != nullptr)
        s_Instance->startFrameRendering();
}

void EndDisplayFrame()
{
    if (s_Instance != nullptr)
        s_Instance->endFrameRendering();
}

void ShutdownDisplays()
{
    if (s_Instance == nullptr)
        return;
    // The frame left the main display's buffers as the device's target:
    // moving it to the device's own back buffer first lets them go as the
    // planned release they are, not as an active target pulled away.
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        SetRenderSurfacesForTarget(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface());
    }
    s_Instance->enumerateDisplaysWithBlock([](DisplayConnection& connection) {
        // Needs no null test, since the enumeration passes only connections that have a record.
        NorvaDisplaySurfaceBase* surface = connection.surface();
        if (surface->api == 2 || surface->api == 3)
        {
            // The GLES record has a fifth engine surface, resolvedColorBuffer, which
            // DestroyEngineSurfaces does not know. In both branches the record itself lives on
            // until its connection is destroyed.
            DestroyEngineRenderBuffersGLES(connection.surfaceGLES());
            return;
        }
        DestroyEngineSurfaces(*surface);
    });
}
