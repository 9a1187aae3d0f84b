/*
 * Connects the platform shell with the engine in both directions. Calls from the shell are turned
 * into calls on the graphics device, screen manager and input, while calls from the engine go out
 * through a table of hooks the shell installs. A second table, the seam, comes from the OpenGL ES
 * device and gives access to its framebuffers. Both tables are copied into static storage and may
 * have empty entries, so each use tests its entry and has a fallback. Until the hooks are set, the
 * selected rendering API reads as 0, which steers several branches here and in the display surface
 * code.
 */
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/shell/GameCenter.h"
#include "Runtime/player/settings/PlayerSettings.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/shell/AccelerationInput.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/player/loop/ApplicationNotifications.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/input/KeyNames.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/application/ScreenManager.h"

namespace
{
ShellEngineHooks s_Hooks = {};
GLESDeviceShellSeam s_GLESSeam = {};
// Kept apart from the table because an installed seam may still lack single entries: the flag says
// a device has registered, the entries say what it offers.
bool s_HasGLESSeam = false;
DisplayListRebuildFunction s_DisplayListRebuild = nullptr;
// Limits the warning in NorvaUpdateDisplayList to one until a function is installed or cleared
// again.
bool s_DisplayListMissingReported = false;
// Static storage, so the pointers NorvaDisplayRenderingSize gives out stay valid. A later query
// for the same display overwrites the record they point to.
NorvaDisplayRecord s_DisplayRecords[kNorvaDisplayRecordCount] = {};

constexpr GLenum kGLExtensions = 0x1F03;
constexpr GLenum kGLNumExtensions = 0x821D;
constexpr GLenum kGLFramebuffer = 0x8D40;
constexpr GLenum kGLDrawFramebuffer = 0x8CA9;
constexpr GLenum kGLReadFramebuffer = 0x8CA8;

// The few GL entry points the border needs while no OpenGL ES device exists.
struct DirectGL
{
    const GLubyte*(GL_APIENTRY* getString)(GLenum) = nullptr;
    const GLubyte*(GL_APIENTRY* getStringi)(GLenum, GLuint) = nullptr;
    void(GL_APIENTRY* getIntegerv)(GLenum, GLint*) = nullptr;
    void(GL_APIENTRY* bindFramebuffer)(GLenum, GLuint) = nullptr;
};

// The entry points are looked up on the first call and kept for the process. One that could not be
// found is null, so callers test before use.
const DirectGL& GetDirectGL()
{
    static const DirectGL gl = [] {
        DirectGL loaded;
        loaded.getString = reinterpret_cast<decltype(loaded.getString)>(GetGLProcAddress("glGetString", kGfxLevelES3));
        loaded.getStringi = reinterpret_cast<decltype(loaded.getStringi)>(GetGLProcAddress("glGetStringi", kGfxLevelES3));
        loaded.getIntegerv = reinterpret_cast<decltype(loaded.getIntegerv)>(GetGLProcAddress("glGetIntegerv", kGfxLevelES3));
        loaded.bindFramebuffer = reinterpret_cast<decltype(loaded.bindFramebuffer)>(GetGLProcAddress("glBindFramebuffer", kGfxLevelES3));
        return loaded;
    }();
    return gl;
}

} // namespace

bool ExtensionStringHasName(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const char* at = std::strstr(list, name);
    if (at == nullptr)
        return false;
    // The match must end where the name ends: "GL_OES_depth" is not taken from "GL_OES_depth24",
    // because a "2" follows it.
    const char after = at[std::strlen(name)];
    return after == '\0' || after == ' ';
}

namespace
{
// Asks the GL context current on the calling thread. API 2 gives its extensions as one
// space-separated string; otherwise they are fetched one by one by index.
bool HasExtensionOfCurrentContext(const char* name)
{
    const DirectGL& gl = GetDirectGL();
    if (GetSelectedRenderingAPI() == 2)
        return gl.getString != nullptr && ExtensionStringHasName(reinterpret_cast<const char*>(gl.getString(kGLExtensions)), name);
    if (gl.getIntegerv == nullptr || gl.getStringi == nullptr)
        return false;
    // Starting at 0 means a query that writes nothing leaves the loop without a pass, and the
    // answer is false.
    GLint count = 0;
    gl.getIntegerv(kGLNumExtensions, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* extension = gl.getStringi(kGLExtensions, GLuint(i));
        if (extension != nullptr && std::strcmp(reinterpret_cast<const char*>(extension), name) == 0)
            return true;
    }
    return false;
}

ScreenManagerIPhone* GetPlatformScreenManager()
{
    // Null both when no screen manager exists yet and when it is of another type; the callers test
    // for it.
    return dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
}

// A GL device that cannot reach the shell's framebuffers would draw into
// nothing: say so once instead of showing a black screen.
bool RequireGLESSeamForGLDevice()
{
    // Without a device nothing is wrong yet, so the answer is false with no message. The renderer
    // may be asked only once a device exists.
    if (s_HasGLESSeam || !IsGfxDeviceCreated())
        return s_HasGLESSeam;
    const GfxRendererType renderer = GetGfxDevice().GetRenderer();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
        LogMessageOnce("The OpenGL ES device installed no framebuffer services for the shell's display surfaces", kLogModeError, 0);
    return false;
}

void UpdateCursorInsideWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const InputManager* input = GetInputManager();
    if (screen == nullptr || input == nullptr)
        return;
    const Vector2f& position = input->GetMousePosition();
    // The far edges count as inside: in a window 100 wide, x = 100 is inside and x = 100.5 is not.
    const bool inside = position.x >= 0.0f && position.x <= float(screen->GetWidth()) && position.y >= 0.0f &&
                        position.y <= float(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

bool ConsumeScreenSizeChange()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->ApplyPendingResolution();
}
} // namespace

void SetShellEngineHooks(const ShellEngineHooks* hooks)
{
    // The table is copied, so the caller's own may go away afterwards. Null empties the entries,
    // which brings back the fallbacks.
    s_Hooks = hooks != nullptr ? *hooks : ShellEngineHooks{};
}

void SetGLESDeviceShellSeam(const GLESDeviceShellSeam* seam)
{
    s_HasGLESSeam = seam != nullptr;
    s_GLESSeam = seam != nullptr ? *seam : GLESDeviceShellSeam{};
}

bool HasGLESDeviceShellSeam()
{
    return s_HasGLESSeam;
}

// Installing or clearing the function also re-arms the warning, so a function that is taken away
// again is reported anew.
void SetDisplayListRebuildFunction(DisplayListRebuildFunction function)
{
    s_DisplayListRebuild = function;
    s_DisplayListMissingReported = false;
}

bool NorvaGLESHasExtension(const char* name)
{
    // The command-line switch comes before both sources, so it hides extensions whether the device
    // or the bare context would answer.
    if (name == nullptr || HasCommandLineArgument("no-extensions"))
        return false;
    if (s_HasGLESSeam && s_GLESSeam.hasExtension != nullptr)
        return s_GLESSeam.hasExtension(name);
    return HasExtensionOfCurrentContext(name);
}

void NorvaFinishRendering()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishCommands();
}

void NorvaRegisterGLESFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    // A missing seam makes this a no-op; under an OpenGL ES device the test also logs the error,
    // once.
    if (RequireGLESSeamForGLDevice() && s_GLESSeam.registerFramebuffer != nullptr)
        s_GLESSeam.registerFramebuffer(color, depth, framebuffer);
}

// Points the device at the shell's surfaces. The order matters: the context is taken first, then
// the back buffer is set, then the size, and the render target comes last because behind a
// recording client it is read back from the device's back buffer.
void NorvaSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // A render thread owns the API context: take it for the duration.
    const bool acquired = !IsRealGfxDeviceThreadOwner();
    if (acquired)
        device.AcquireThreadOwnership();

    // API 4 goes straight to the device and skips the seam test with its error message. A GL
    // device without the seam entry takes the same path as API 4.
    if (GetSelectedRenderingAPI() != 4 && RequireGLESSeamForGLDevice() && s_GLESSeam.setDefaultFramebuffer != nullptr)
        s_GLESSeam.setDefaultFramebuffer(color, depth);
    else
        device.SetBackBufferColorDepthSurface(color, depth);

    // With no colour surface there is no size to take, so the old one stays.
    if (color != nullptr)
        SetRenderingSize(color->width, color->height);

    SetRenderSurfacesForTarget(color, depth);

    // Given back only if it was taken above; a thread that owned the context on entry still owns
    // it on return.
    if (acquired)
        device.ReleaseThreadOwnership();
}

void SetRenderingSize(int32_t width, int32_t height)
{
    // The cameras below are told even when there is no platform screen manager to take the size.
    if (ScreenManagerIPhone* screen = GetPlatformScreenManager())
        screen->SetScreenResolution(width, height);
    // A resize or rotation: the screen's cameras keep square pixels square.
    GetCameraRegistry().OnScreenSizeChanged();
}

void NorvaBindFramebuffer(int kind, uint32_t framebuffer)
{
    // Three ways are tried in order: the device's own binding, the GL layer, and the bare GL entry
    // point. The first that is available does the work.
    if (s_HasGLESSeam && s_GLESSeam.bindFramebuffer != nullptr)
    {
        s_GLESSeam.bindFramebuffer(kind, framebuffer);
        return;
    }
    // A GL layer keeps a mirror of the bindings: it binds, so the mirror stays true.
    if (GLLayerGLES* layer = GLLayerGLES::GetCurrent(); layer != nullptr && layer->GetContext() != kGLNoNativeContext)
    {
        layer->BindFramebuffer(kind, framebuffer, layer->GetContext());
        return;
    }
    const DirectGL& gl = GetDirectGL();
    // Kind 1 binds for reading, 0 for drawing, and other values use the general target, which in
    // GL binds both.
    if (gl.bindFramebuffer != nullptr)
        gl.bindFramebuffer(kind == 1 ? kGLReadFramebuffer : kind == 0 ? kGLDrawFramebuffer : kGLFramebuffer, framebuffer);
}

void NorvaSetLogHook(ConsolePrintHook hook)
{
    SetConsolePrintHook(hook);
}

void NorvaGetRenderingResolution(int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    if (ScreenManagerIPhone* screen = GetPlatformScreenManager())
    {
        const ScreenResolution current = screen->GetCurrentResolution();
        // A requested size that is still pending wins over the current one, for each axis on its
        // own: requested 0 by 0 with a current 1334 by 750 gives 1334 by 750. Without a platform
        // screen manager both are 0.
        w = screen->GetRequestedWidth() > 0 ? screen->GetRequestedWidth() : current.width;
        h = screen->GetRequestedHeight() > 0 ? screen->GetRequestedHeight() : current.height;
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

namespace
{
// The shell reports its view's size before the screen manager exists; the
// device made at start-up still tells it.
std::atomic<int32_t> s_RecordedScreenWidth{0};
std::atomic<int32_t> s_RecordedScreenHeight{0};
} // namespace

// Answers the last size the shell reported, or 0 by 0 before the first report. It does not need a
// screen manager.
void NorvaGetRecordedScreenSize(int32_t* width, int32_t* height)
{
    if (width != nullptr)
        *width = s_RecordedScreenWidth.load();
    if (height != nullptr)
        *height = s_RecordedScreenHeight.load();
}

int32_t NorvaSetScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    // Recorded before the screen manager is looked up, so a size reported too early for it is not
    // lost.
    s_RecordedScreenWidth.store(width);
    s_RecordedScreenHeight.store(height);
    ScreenManagerIPhone* screen = GetPlatformScreenManager();
    // With no manager to choose an orientation, the caller gets its own back unchanged.
    if (screen == nullptr)
        return orientation;
    // The density comes from the device's generation table.
    screen->SetDPI(QueryScreenDPI());
    return screen->SetScreenSize(width, height, orientation);
}

bool NorvaIsOrientationEnabled(int32_t orientation)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // The range test also guards the shift below, which would be undefined for an orientation of
    // 0.
    if (screen == nullptr || orientation < 1 || orientation > 4)
        return false;
    // Orientation n is bit n - 1 of the mask, so orientation 3 tests 1 << 2, which is 4.
    return (screen->GetAllowedAutorotationMask() & (1 << (orientation - 1))) != 0;
}

int32_t NorvaRequestedOrientation()
{
    return GetRequestedOrientation();
}

bool NorvaShouldAutorotate()
{
    return IsAutorotationRequested();
}

void NorvaUpdateDisplayList(const void* const* screens, int32_t count)
{
    // Requested before the test below, so the engine learns of the change even when there is no
    // function to rebuild the list.
    RequestDisplaysChangedNotification();
    if (s_DisplayListRebuild == nullptr)
    {
        // Said once while the function is missing, with where it comes
        // from: the shell reports its displays again whenever they change.
        if (!s_DisplayListMissingReported)
        {
            s_DisplayListMissingReported = true;
            WarningString("Displays: the script API's display list is not available, so scripts see no displays");
        }
        return;
    }
    // A negative count is passed on as an empty list.
    s_DisplayListRebuild(screens, count < 0 ? 0 : count);
}

const char* NorvaLaunchStoryboardName()
{
    return s_Hooks.launchStoryboardName != nullptr ? s_Hooks.launchStoryboardName() : nullptr;
}

void NorvaSetJoystickPosition(int32_t joystick, int32_t axis, float value)
{
    SetPlatformJoystickAxis(joystick, axis, value);
}

void NorvaSetKeyState(int32_t code, bool pressed)
{
    SetPlatformKeyState(code, pressed);
}

int32_t NorvaKeyCodeFromName(const char* name)
{
    return StringToKey(name);
}

void NorvaQueueAcceleration(float x, float y, float z, double timestamp)
{
    AddAccelerationSample(x, y, z, timestamp);
}

// Without the hook the answer is 0, which matches none of the numbers the callers test for (2, 3
// and 4).
int GetSelectedRenderingAPI()
{
    return s_Hooks.selectedRenderingAPI != nullptr ? s_Hooks.selectedRenderingAPI() : 0;
}

bool NorvaIsGyroAvailable()
{
    return s_Hooks.isGyroAvailable != nullptr && s_Hooks.isGyroAvailable();
}

bool NorvaIsHeadingAvailable()
{
    return s_Hooks.isHeadingAvailable != nullptr && s_Hooks.isHeadingAvailable();
}

bool NorvaIsDisplayRendered(int32_t displayIndex)
{
    return displayIndex == 0;
}

NorvaDisplayRecord* NorvaDisplayRenderingSize(int32_t displayIndex)
{
    const int32_t screens = s_Hooks.screenCount != nullptr ? s_Hooks.screenCount() : 0;
    // The index must fit both the record array and the number of screens. With no screenCount hook
    // there are 0 screens, so the answer is null for any index.
    if (displayIndex < 0 || displayIndex >= kNorvaDisplayRecordCount || displayIndex >= screens)
        return nullptr;
    NorvaDisplayRecord& record = s_DisplayRecords[displayIndex];
    int32_t width = 0, height = 0;
    // If the hook is missing or fails, the record keeps the size of the last successful query, or
    // 0 by 0 if there was none.
    if (s_Hooks.displayRenderingExtents != nullptr && s_Hooks.displayRenderingExtents(displayIndex, &width, &height))
    {
        record.width = width;
        record.height = height;
    }
    return &record;
}

namespace
{
bool AskDisplayExtents(bool (*hook)(uintptr_t, int32_t*, int32_t*), uintptr_t screen, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    const bool known = hook != nullptr && hook(screen, &w, &h);
    // The hook writes to locals, so a failed query gives the caller 0 even if the hook had already
    // stored something.
    if (width != nullptr)
        *width = known ? w : 0;
    if (height != nullptr)
        *height = known ? h : 0;
    return known;
}
} // namespace

bool NorvaDisplaySystemExtents(uintptr_t screen, int32_t* width, int32_t* height)
{
    return AskDisplayExtents(s_Hooks.displaySystemExtentsOf, screen, width, height);
}

bool NorvaDisplayRenderingExtents(uintptr_t screen, int32_t* width, int32_t* height)
{
    return AskDisplayExtents(s_Hooks.displayRenderingExtentsOf, screen, width, height);
}

// The position is ignored: the answer is display 0 at (0, 0), and a null output is skipped.
int32_t NorvaRelativeMouseAt(const Vector2f&, int32_t* outX, int32_t* outY)
{
    if (outX != nullptr)
        *outX = 0;
    if (outY != nullptr)
        *outY = 0;
    return 0;
}

void NotifyPresent(const NorvaFrameStats* stats)
{
    if (s_Hooks.notifyPresent != nullptr)
        s_Hooks.notifyPresent(stats);
}

void WaitForShellPresent()
{
    // Returns at once when no hook is installed, so a loop without a shell does not block here.
    if (s_Hooks.waitForPresent != nullptr)
        s_Hooks.waitForPresent();
}

void InitMainDisplayRendering()
{
    if (s_Hooks.initMainDisplayRendering != nullptr)
        s_Hooks.initMainDisplayRendering();
}

uintptr_t MainDisplayGLESContext()
{
    // Zero means there is no context to share; the two surface queries below answer null in the
    // same way.
    return s_Hooks.mainDisplayGLESContext != nullptr ? s_Hooks.mainDisplayGLESContext() : 0;
}

RenderSurfaceBase* MainDisplayColorSurface()
{
    return s_Hooks.mainDisplayColorSurface != nullptr ? s_Hooks.mainDisplayColorSurface() : nullptr;
}

RenderSurfaceBase* MainDisplayDepthSurface()
{
    return s_Hooks.mainDisplayDepthSurface != nullptr ? s_Hooks.mainDisplayDepthSurface() : nullptr;
}

void SetMainDisplayRenderTarget()
{
    if (s_Hooks.setMainDisplayRenderTarget != nullptr)
        s_Hooks.setMainDisplayRenderTarget();
}

// Fills in three entries and leaves the others in services as they are, so it can be combined with
// other installers.
void InstallShellPlayerLoopServices(PlayerLoopServices& services)
{
    services.updateCursorInsideWindow = &UpdateCursorInsideWindow;
    services.consumeScreenSizeChange = &ConsumeScreenSizeChange;
    services.drainGameCenterCallbackQueue = &DrainGameCenterCallbackQueue;
}

bool NorvaUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing settings count as yes here, unlike the accelerometer frequency below, where they
    // give 0.
    return settings == nullptr || settings->useOSAutorotation;
}

int32_t NorvaAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->accelerometerFrequency : 0;
}
