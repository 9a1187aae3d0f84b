#pragma once
// Displays: every connected screen is a DisplayConnection that owns the
// screen's view and one rendering surface record shared with the engine.
// The process-wide DisplayManager keeps them in the platform's screen order,
// follows screens coming and going, tells the engine which displays exist
// and starts, ends and presents frames on all of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/ShellPlatform.h"

struct RenderSurfaceBase;
class NorvaView;
struct NorvaDisplaySurfaceGLES;
struct NorvaDisplaySurfaceMTL;

// One display's rendering surface, shared by shell and engine; the field
// order is the engine's interface.
struct NorvaDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    RenderSurfaceBase* systemColorBuffer;
    RenderSurfaceBase* systemDepthBuffer;
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    void* cvPixelBuffer;
    uint32_t targetW;
    uint32_t targetH;
    uint32_t systemW;
    uint32_t systemH;
    int32_t msaaSamples;
    int32_t useCVTextureCache;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t allowScreenshot;
    int32_t api;
};

// The six values that ask for a rebuild; a rendering size of 0 or less is
// the screen's pixel size.
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    int32_t renderW;
    int32_t renderH;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useCVTextureCache;
};

// Pixels per point of a screen; a scale that is not a number is 1.
double ScreenPixelScale(const ShellScreen& screen);

class DisplayConnection
{
public:
    explicit DisplayConnection(const ShellScreen& screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main screen's display takes the controller's window and view.
    void CreateWithWindowAndView(NorvaView* view);
    // Other screens make their own view.
    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    // Once: the API's surface record.
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    void Present();
    // Takes effect at the next present.
    void RequestRenderingResolution(double width, double height);

    const ShellScreen& screen() const { return _screen; }
    NorvaView* view() const { return _view; }
    double screenWidth() const { return _screenSize[0]; }
    double screenHeight() const { return _screenSize[1]; }
    double requestedRenderingWidth() const { return _requestedRenderingSize[0]; }
    double requestedRenderingHeight() const { return _requestedRenderingSize[1]; }
    NorvaDisplaySurfaceBase* surface() const { return _surface; }
    NorvaDisplaySurfaceGLES* surfaceGLES() const;
    NorvaDisplaySurfaceMTL* surfaceMTL() const;
    // Whether the surface has its on-screen buffers.
    bool HasSystemBuffers() const;
    // Builds the view and surface where they are missing, then starts a
    // frame on the surface (the engine asked for the display's extents).
    void EnsureRendering();
    // Whether this display's on-screen buffer is the platform window's own.
    bool RendersToWindow() const;

private:
    void DestroySurface();

    bool _needRecreateSurface = false;
    double _requestedRenderingSize[2] = {-1.0, -1.0};
    ShellScreen _screen;
    bool _hasWindow = false;
    NorvaView* _view = nullptr;
    std::unique_ptr<NorvaView> _ownView;
    double _screenSize[2] = {0.0, 0.0};
    NorvaDisplaySurfaceBase* _surface = nullptr;
};

class DisplayManager
{
public:
    // Creates the instance over the window system's screens; a second call
    // is a programming error and makes no second instance.
    static void Initialize(ShellWindowing& windowing);
    static DisplayManager* Instance();
    static void Destroy();

    DisplayConnection* display(uintptr_t screen) const;
    bool displayAvailable(uintptr_t screen) const;
    size_t displayCount() const { return _displays.size(); }
    DisplayConnection* mainDisplay() const { return _mainDisplay; }
    // Every display with a surface, in screen order.
    void enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const;
    // The display at this index of the platform's screen list, or null.
    DisplayConnection* displayAtScreenIndex(size_t index) const;

    void startFrameRendering();
    void endFrameRendering();
    void present();

    // The window system reports its screens anew: new ones are registered,
    // gone ones removed, and the engine is told.
    void screensChanged();
    void screenDidConnect(const ShellScreen& screen);
    void screenDidDisconnect(uintptr_t screen);
    void updateDisplayListInNorva();

private:
    explicit DisplayManager(ShellWindowing& windowing);
    void registerScreen(const ShellScreen& screen);

    ShellWindowing& _windowing;
    std::vector<std::unique_ptr<DisplayConnection>> _displays;  // in the order screens were registered
    DisplayConnection* _mainDisplay = nullptr;
};

// The engine's questions, answered for the display of a screen.
size_t DisplayCount();
bool DisplayAvailable(uintptr_t screen);
bool DisplaySystemExtents(uintptr_t screen, int32_t* width, int32_t* height);
bool DisplayRenderingExtents(uintptr_t screen, int32_t* width, int32_t* height);
void StartDisplayFrame();
void EndDisplayFrame();
// For every display with a surface, its engine render surfaces are destroyed.
void ShutdownDisplays();
