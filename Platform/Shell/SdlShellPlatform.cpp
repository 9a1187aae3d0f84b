/*
 * Runs the shell in an SDL window. Create starts SDL and opens the hidden window, CreateContext
 * then makes the GL context and, from OpenGL ES 3 on, a second context for a presenting thread,
 * and PollEvents translates SDL's queue into sink calls and keyboard edits. Frames are either
 * swapped on the calling thread or handed over with a fence, one at a time. The nested Window
 * struct owns the SDL objects, while s_WindowContext lets the engine's GL context callbacks reach
 * the window. The presenting thread has to end before the contexts it uses are deleted.
 */
#include "Platform/Shell/SdlShellPlatform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Platform/Shell/PresentingThread.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/input/KeyNames.h"
#include "Runtime/shell/TouchTable.h"

namespace
{
constexpr uintptr_t kWindowScreenID = 1;
constexpr PlatformTouchHandle kMouseTouch = 1;
// Triggers are buttons too: pressed past a tenth of their travel.
constexpr float kTriggerPressed = 0.1f;

// SDL's axis runs from -32768 to 32767, so the lowest reading divides to just under -1 and the
// clamp brings it back to -1.
float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const float value = float(SDL_GameControllerGetAxis(controller, axis)) / 32767.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

GamepadButtonState Button(SDL_GameController* controller, SDL_GameControllerButton button)
{
    const bool pressed = SDL_GameControllerGetButton(controller, button) != 0;
    return GamepadButtonState{pressed, pressed ? 1.0f : 0.0f};
}

// Keeps the analogue travel as the value beside the pressed flag. A reading of 3277 gives just
// over 0.1 and counts as pressed, 3276 doesn't; negative readings become 0.
GamepadButtonState Trigger(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const float value = std::max(0.0f, AxisValue(controller, axis));
    return GamepadButtonState{value > kTriggerPressed, value};
}

// The window's context as the engine's GL context platform, through SDL,
// whichever of GLX and EGL SDL made it with.
struct WindowContext
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};
// Holds copies of the window's handles for the callbacks below, which take no object.
// CreateContext fills it before the engine's master context is made and DestroyContext empties it;
// it owns nothing.
WindowContext s_WindowContext;

GLNativeContext SdlToNative(SDL_GLContext context)
{
    return context == nullptr ? kGLNoNativeContext : reinterpret_cast<GLNativeContext>(context);
}

// Accepts just the window's own context: a stale or foreign handle returns false without touching
// SDL, and so does any call while no context exists.
bool MakeWindowContextCurrent(GLNativeContext context)
{
    if (s_WindowContext.context == nullptr || context != SdlToNative(s_WindowContext.context))
        return false;
    if (SDL_GL_MakeCurrent(s_WindowContext.window, s_WindowContext.context) != 0)
    {
        ErrorString(Format("SDL could not make the window's GL context current: %s", SDL_GetError()));
        return false;
    }
    return true;
}

// The first callback ignores the requested API version and makes no new context: it returns the
// one CreateContext has already made, or none when that can't be made current.
const GLContextPlatform kWindowContextPlatform = {
    [](int) { return MakeWindowContextCurrent(SdlToNative(s_WindowContext.context)) ? SdlToNative(s_WindowContext.context) : kGLNoNativeContext; },
    &MakeWindowContextCurrent,
    []() { return SdlToNative(SDL_GL_GetCurrentContext()); },
    []() {
        if (s_WindowContext.window != nullptr)
            SDL_GL_MakeCurrent(s_WindowContext.window, nullptr);
    },
    []() { return static_cast<int>(GetDeviceGeneration()); }};

// What the presenting thread and the hand-over call; loaded once, they serve
// every context of the window.
struct PresentGL
{
    PFNGLFENCESYNCPROC fenceSync = nullptr;
    PFNGLFLUSHPROC flush = nullptr;
    PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCPROC deleteSync = nullptr;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    PFNGLGETERRORPROC getError = nullptr;

    // Stops at the first missing entry point. StartPresenter then gives up, and frames are
    // presented on the calling thread.
    bool Load()
    {
        auto load = [](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(SDL_GL_GetProcAddress(name));
            return entry != nullptr;
        };
        return load(fenceSync, "glFenceSync") && load(flush, "glFlush") && load(clientWaitSync, "glClientWaitSync") &&
               load(deleteSync, "glDeleteSync") && load(genFramebuffers, "glGenFramebuffers") &&
               load(deleteFramebuffers, "glDeleteFramebuffers") && load(bindFramebuffer, "glBindFramebuffer") &&
               load(framebufferTexture2D, "glFramebufferTexture2D") && load(blitFramebuffer, "glBlitFramebuffer") &&
               load(getError, "glGetError");
    }
};
} // namespace

// Owns the SDL objects and SDL's own lifetime. The presenting thread works with presentContext and
// presentReadFramebuffer; errors come back from it through the atomic presentError, as no lock
// guards the members here.
struct SdlShellPlatform::Window
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_Sensor* accelerometer = nullptr;
    std::vector<SDL_GameController*> controllers;
    // The presenting thread's context shares the main context's objects and
    // is current on the window in that thread alone.
    SDL_GLContext presentContext = nullptr;
    PresentGL presentGL;
    GLuint presentReadFramebuffer = 0;
    // The window's framebuffer has the engine's depth and stencil buffers.
    bool windowDepth = false;
    // The first GL error of the presenting thread, logged from the main thread.
    std::atomic<uint32_t> presentError{0};
    bool presentErrorReported = false;
    std::unique_ptr<PresentingThread> presenter;

    bool StartPresenter();
    void StopPresenter();
    void PresentOnThread(const PresentJob& job);
    // Hands a frame over with a fence after what the current context drew.
    bool HandOver(PresentJob job);
    void ReportPresentError();

    // The presenter stops first because it draws with the window and its own context. Controllers,
    // sensor, context and window follow while SDL is still up, and SDL_Quit comes last. Null
    // members are skipped, so a half-built Window from a failed Create is cleaned up the same way.
    ~Window()
    {
        StopPresenter();
        for (SDL_GameController* controller : controllers)
            SDL_GameControllerClose(controller);
        if (accelerometer != nullptr)
            SDL_SensorClose(accelerometer);
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// Makes the second context and starts the thread on it; on failure presenter stays null and frames
// are presented on the calling thread. The main context must be current on entry, since the new
// one shares objects with whichever is current.
bool SdlShellPlatform::Window::StartPresenter()
{
    if (!presentGL.Load())
        return false;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    presentContext = SDL_GL_CreateContext(window);
    // Switched off again so that a main context made later doesn't try to share with another one.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Making a context makes it current; the main context stays this thread's.
    SDL_GL_MakeCurrent(window, context);
    if (presentContext == nullptr)
        return false;
    // A GL context is current per thread, so the binding, the swap interval and the framebuffer
    // are set up on the new thread. Framebuffer objects aren't shared between contexts, unlike
    // textures, so this one has to be made here.
    presenter = std::make_unique<PresentingThread>(
        [this]() {
            if (SDL_GL_MakeCurrent(window, presentContext) != 0)
                return false;
            SDL_GL_SetSwapInterval(0);
            presentGL.genFramebuffers(1, &presentReadFramebuffer);
            return true;
        },
        [this](const PresentJob& job) { PresentOnThread(job); },
        [this]() {
            // Runs on the presenting thread too: the framebuffer belongs to its context, and the
            // context has to be released there before StopPresenter deletes it.
            presentGL.deleteFramebuffers(1, &presentReadFramebuffer);
            presentReadFramebuffer = 0;
            SDL_GL_MakeCurrent(window, nullptr);
        });
    if (presenter->Start())
        return true;
    presenter.reset();
    SDL_GL_DeleteContext(presentContext);
    presentContext = nullptr;
    return false;
}

// Resetting the presenter shows a job still waiting and joins the thread; after that no thread
// uses the context. With nothing started, both steps do nothing.
void SdlShellPlatform::Window::StopPresenter()
{
    presenter.reset();
    if (presentContext != nullptr)
        SDL_GL_DeleteContext(presentContext);
    presentContext = nullptr;
}

void SdlShellPlatform::Window::PresentOnThread(const PresentJob& job)
{
    const PresentGL& gl = presentGL;
    if (job.fence != nullptr)
    {
        // Bounded, so a wedged driver costs a frame and never a hang.
        const GLuint64 kWaitNanoseconds = 1000000000ull;
        gl.clientWaitSync(static_cast<GLsync>(job.fence), GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        gl.deleteSync(static_cast<GLsync>(job.fence));
    }
    // Without a texture the frame was drawn into the window's back buffer
    // itself and is only shown.
    if (job.texture != 0)
    {
        // Attached every time: a texture name can come back for a new texture.
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, presentReadFramebuffer);
        gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, job.texture, 0);
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool sameSize = job.width == job.windowWidth && job.height == job.windowHeight;
        gl.blitFramebuffer(0, 0, job.width, job.height, 0, 0, job.windowWidth, job.windowHeight, GL_COLOR_BUFFER_BIT,
                           sameSize ? GL_NEAREST : GL_LINEAR);
    }
    const GLenum error = gl.getError();
    if (error != GL_NO_ERROR)
    {
        uint32_t none = 0;
        // Stores the error just while the slot still holds 0, so the first one survives later ones
        // until the main thread reads it.
        presentError.compare_exchange_strong(none, error);
    }
    SDL_GL_SwapWindow(window);
}

void SdlShellPlatform::Window::ReportPresentError()
{
    const uint32_t error = presentError.load();
    if (error == 0 || presentErrorReported)
        return;
    presentErrorReported = true;
    ErrorString(Format("The window's presenting thread could not show a frame: GL error 0x%04x", error));
}

// Translates an SDL key to the engine's key code, with 0 for keys that have none; PollEvents drops
// those. Runs that are contiguous on both sides map by offset, the rest one by one. SDLK_F5 gives
// 282 + 4 = 286 and SDLK_KP_7 gives 257 + 6 = 263.
int32_t EngineKeyCodeForSdlKey(int32_t sdlKey)
{
    // Below 128 the two tables agree wherever the engine names the key.
    if (sdlKey > 0 && sdlKey < 128)
        return KeyToString(sdlKey).empty() ? 0 : sdlKey;
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return 282 + (sdlKey - SDLK_F1);
    // SDL numbers F13 apart from F12, so this run needs its own base although the engine's codes
    // continue: F12 is 293 and F13 is 294.
    if (sdlKey >= SDLK_F13 && sdlKey <= SDLK_F15)
        return 294 + (sdlKey - SDLK_F13);
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return 257 + (sdlKey - SDLK_KP_1);
    switch (sdlKey)
    {
        case SDLK_KP_0: return 256;
        case SDLK_KP_PERIOD: return 266;
        case SDLK_KP_DIVIDE: return 267;
        case SDLK_KP_MULTIPLY: return 268;
        case SDLK_KP_MINUS: return 269;
        case SDLK_KP_PLUS: return 270;
        case SDLK_KP_ENTER: return 271;
        case SDLK_KP_EQUALS: return 272;
        case SDLK_UP: return 273;
        case SDLK_DOWN: return 274;
        case SDLK_RIGHT: return 275;
        case SDLK_LEFT: return 276;
        case SDLK_INSERT: return 277;
        case SDLK_HOME: return 278;
        case SDLK_END: return 279;
        case SDLK_PAGEUP: return 280;
        case SDLK_PAGEDOWN: return 281;
        case SDLK_NUMLOCKCLEAR: return 300;
        case SDLK_CAPSLOCK: return 301;
        case SDLK_SCROLLLOCK: return 302;
        case SDLK_RSHIFT: return 303;
        case SDLK_LSHIFT: return 304;
        case SDLK_RCTRL: return 305;
        case SDLK_LCTRL: return 306;
        case SDLK_RALT: return 307;
        case SDLK_LALT: return 308;
        case SDLK_LGUI: return 311;
        case SDLK_RGUI: return 312;
        case SDLK_MODE: return 313;
        case SDLK_HELP: return 315;
        case SDLK_PRINTSCREEN: return 316;
        case SDLK_SYSREQ: return 317;
        case SDLK_PAUSE: return 19;
        case SDLK_MENU: return 319;
        case SDLK_POWER: return 320;
        case SDLK_UNDO: return 322;
        default: return 0;
    }
}

// Returns null with a message in error when SDL or the window fails. The window has no GL context
// yet; CreateContext makes it.
std::unique_ptr<SdlShellPlatform> SdlShellPlatform::Create(int32_t width, int32_t height, std::string& error)
{
    // On X11 SDL makes the OpenGL ES context through GLX where the server
    // can (Mesa's GLX hands software-rendered frames over in shared memory,
    // twice as fast as EGL's copy through the socket), through EGL
    // otherwise.
    // The player's own stop-signal handling stays in charge of SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL would otherwise turn mouse events into finger events and the reverse, and PollEvents,
    // which handles both kinds, could deliver one press as two touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The screen saver is the desktop's business; inhibiting it goes over
    // D-Bus, which SDL never tears down.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Made before SDL_Init so that the early returns below run its destructor, which closes what
    // was opened and quits SDL.
    auto window = std::make_unique<Window>();
    LimitRasteriserThreads(RasteriserUse::kWindow);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0)
    {
        error = Format("SDL could not start: %s", SDL_GetError());
        return nullptr;
    }
    window->window = SDL_CreateWindow("Norva", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window->window == nullptr)
    {
        error = Format("SDL could not open a window: %s", SDL_GetError());
        return nullptr;
    }
    // Keys arrive as keys; text input (an input method over D-Bus) is the
    // on-screen keyboard's, which starts it when it needs it.
    SDL_StopTextInput();
    // A desktop without a touch screen points with its mouse; with one, the
    // player's fingers are the pointer.
    SetMousePresent(SDL_GetNumTouchDevices() == 0);
    return std::unique_ptr<SdlShellPlatform>(new SdlShellPlatform(std::move(window)));
}

SdlShellPlatform::SdlShellPlatform(std::unique_ptr<Window> window) : m_Window(std::move(window))
{
    if (GetInstalledKeyboardController() == nullptr)
        InstallKeyboardController(&m_Keyboard);
}

SdlShellPlatform::~SdlShellPlatform()
{
    if (GetInstalledKeyboardController() == &m_Keyboard)
        InstallKeyboardController(nullptr);
    DestroyContext();
}

void SdlShellPlatform::BeginTextInput()
{
    SDL_StartTextInput();
    m_TextInput = true;
    m_KeyboardShowPending = true;
}

void SdlShellPlatform::EndTextInput()
{
    SDL_StopTextInput();
    // Text events still in SDL's queue are ignored once this is false.
    m_TextInput = false;
    m_KeyboardShowPending = false;
    m_Keyboard.KeyboardWillHide();
}

float SdlShellPlatform::ScreenDPI() const
{
    return QueryScreenDPI();
}

// Takes Return, keypad Enter, Escape and Backspace while text input is on. Releases are taken
// without an edit, and repeated presses edit again, so holding Backspace goes on deleting.
bool SdlShellPlatform::KeyToKeyboard(const SDL_Event& event)
{
    if (!m_TextInput)
        return false;
    const SDL_Keycode key = event.key.keysym.sym;
    if (key != SDLK_RETURN && key != SDLK_KP_ENTER && key != SDLK_ESCAPE && key != SDLK_BACKSPACE)
        return false;
    if (event.type != SDL_KEYDOWN)
        return true;
    if (key == SDLK_ESCAPE)
        m_Keyboard.TextInputCancel();
    else if (key == SDLK_BACKSPACE)
        m_Keyboard.DeleteBackward();
    else
        m_Keyboard.Return();
    return true;
}

ShellScreen SdlShellPlatform::GetScreen(size_t index) const
{
    ShellScreen screen;
    if (index != 0)
        return screen;
    int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(m_Window->window, &width, &height);
    SDL_GL_GetDrawableSize(m_Window->window, &pixelWidth, &pixelHeight);
    screen.id = kWindowScreenID;
    screen.pointWidth = width;
    screen.pointHeight = height;
    // Pixels per point: a window 800 points wide with a 1600-pixel drawable has scale 2. A zero
    // width falls back to 1 and avoids the division.
    screen.scale = width > 0 && pixelWidth > 0 ? float(pixelWidth) / float(width) : 1.0f;
    return screen;
}

void SdlShellPlatform::GetMainViewSize(int32_t& pointWidth, int32_t& pointHeight) const
{
    int width = 0, height = 0;
    SDL_GetWindowSize(m_Window->window, &width, &height);
    pointWidth = width;
    pointHeight = height;
}

void SdlShellPlatform::SetMainViewSize(int32_t pointWidth, int32_t pointHeight)
{
    SDL_SetWindowSize(m_Window->window, pointWidth, pointHeight);
}

void SdlShellPlatform::SetScreenSaverEnabled(bool enabled)
{
    if (enabled == (SDL_IsScreenSaverEnabled() == SDL_TRUE))
        return;
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void SdlShellPlatform::ShowMainWindow()
{
    SDL_ShowWindow(m_Window->window);
    SDL_RaiseWindow(m_Window->window);
}

// Replaces any earlier context. The order matters: attributes are read when a context is created,
// s_WindowContext and the platform table must be in place before the master graphics context, and
// the presenter comes last because it shares the finished main context.
bool SdlShellPlatform::CreateContext(int api)
{
    DestroyContext();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A frame of the window's size is drawn straight into the window, with
    // the window's depth and stencil buffers: no copy of each frame. Where
    // the window system has none, frames are drawn off screen and copied.
    m_Window->windowDepth = false;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    m_Window->context = SDL_GL_CreateContext(m_Window->window);
    if (m_Window->context == nullptr)
    {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        m_Window->context = SDL_GL_CreateContext(m_Window->window);
    }
    if (m_Window->context == nullptr)
        return false;
    int depthBits = 0, stencilBits = 0;
    // The context obtained may differ from what was asked for, so the actual sizes are read back,
    // which needs it current.
    SDL_GL_MakeCurrent(m_Window->window, m_Window->context);
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) == 0 && SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits) == 0)
        m_Window->windowDepth = depthBits >= 24 && stencilBits >= 8;
    // The shell paces its frames; the swap must not wait as well.
    SDL_GL_SetSwapInterval(0);
    s_WindowContext = WindowContext{m_Window->window, m_Window->context};
    SetGLContextPlatform(&kWindowContextPlatform);
    if (!CreateMasterGraphicsContext(api))
    {
        DestroyContext();
        return false;
    }
    // OpenGL ES 2 has no sync objects to hand a frame over with; its frames
    // are presented on this thread.
    if (api >= 3)
        m_Window->StartPresenter();
    return true;
}

// Undoes CreateContext: the presenter stops while the main context still exists, then the engine
// loses the platform table before the handles behind it go away. The context is released from this
// thread before it is deleted. Without a context it returns at once, so repeated calls are fine.
void SdlShellPlatform::DestroyContext()
{
    if (m_Window->context == nullptr)
        return;
    m_Window->StopPresenter();
    SetGLContextPlatform(nullptr);
    s_WindowContext = WindowContext();
    SDL_GL_MakeCurrent(m_Window->window, nullptr);
    SDL_GL_DeleteContext(m_Window->context);
    m_Window->context = nullptr;
}

void* SdlShellPlatform::GetProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

bool SdlShellPlatform::PresentWindow()
{
    // The presenting thread may be in the middle of a swap on the same window, so it has to be
    // idle before this one.
    WaitForPresent();
    SDL_GL_SwapWindow(m_Window->window);
    return true;
}

bool SdlShellPlatform::PresentsLater() const
{
    return m_Window->presenter != nullptr;
}

// Takes the job by value to add its fence. Submit blocks until the previous frame is shown, so the
// caller gets ahead by one frame at most. False without a presenter, and the frame is then left
// for the caller to present.
bool SdlShellPlatform::Window::HandOver(PresentJob job)
{
    if (presenter == nullptr)
        return false;
    // The fence covers commands issued so far in the current context, so the frame's drawing has
    // to be finished before the hand-over.
    job.fence = presentGL.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The presenting thread waits on the fence; it must reach the rasteriser.
    presentGL.flush();
    presenter->Submit(job);
    ReportPresentError();
    return true;
}

bool SdlShellPlatform::PresentTextureLater(uint32_t texture, int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight)
{
    // Texture 0 is refused because a job with it means that the frame is already in the window's
    // back buffer.
    return texture != 0 && m_Window->HandOver(PresentJob{texture, width, height, windowWidth, windowHeight, nullptr});
}

bool SdlShellPlatform::DrawsIntoWindow() const
{
    return m_Window->windowDepth;
}

bool SdlShellPlatform::PresentWindowLater()
{
    // An empty job carries no texture, so the presenting thread skips the copy and swaps.
    return m_Window->HandOver(PresentJob{});
}

void SdlShellPlatform::WaitForPresent()
{
    if (m_Window->presenter == nullptr)
        return;
    m_Window->presenter->Wait();
    m_Window->ReportPresentError();
}

// Looks a controller up by SDL's instance ID, which stays with a device while it is connected. The
// list's size means not found, so callers compare before using the result.
size_t SdlShellPlatform::ControllerIndex(int32_t instanceID) const
{
    for (size_t i = 0; i < m_Window->controllers.size(); ++i)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_Window->controllers[i])) == instanceID)
            return i;
    return m_Window->controllers.size();
}

// Drains SDL's queue into the sink and ignores the frame number. A pending keyboard is reported
// first: in a window 600 high it takes 240, with its top at 360.
void SdlShellPlatform::PollEvents(uint32_t, ShellEventSink& sink)
{
    if (m_KeyboardShowPending)
    {
        m_KeyboardShowPending = false;
        int width = 0, height = 0;
        SDL_GetWindowSize(m_Window->window, &width, &height);
        const double keyboardHeight = double(height) * 0.4;
        m_Keyboard.KeyboardDidShow(KeyboardRect{0.0, double(height) - keyboardHeight, double(width), keyboardHeight});
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        const double timestamp = double(event.common.timestamp) / 1000.0;
        switch (event.type)
        {
            // A request to quit ends the call at once; events behind it stay in SDL's queue for
            // the next call.
            case SDL_QUIT: sink.OnTerminateRequested(); return;
            case SDL_WINDOWEVENT:
                switch (event.window.event)
                {
                    case SDL_WINDOWEVENT_CLOSE: sink.OnTerminateRequested(); return;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: sink.OnFocusChanged(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: sink.OnFocusChanged(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: sink.OnMainViewResized(event.window.data1, event.window.data2); break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // The left button acts as one finger with a fixed handle. SDL_TOUCH_MOUSEID marks
                // mouse events made from touches, which the finger cases already deliver.
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                {
                    m_MouseDown = true;
                    m_Touches.Deliver(kMouseTouch, kTouchBegan, float(event.button.x), float(event.button.y), event.button.clicks, timestamp, sink);
                }
                break;
            case SDL_MOUSEMOTION:
                if (m_MouseDown && event.motion.which != SDL_TOUCH_MOUSEID)
                    m_Touches.Deliver(kMouseTouch, kTouchMoved, float(event.motion.x), float(event.motion.y), 1, timestamp, sink);
                break;
            case SDL_MOUSEBUTTONUP:
                // A release whose press wasn't seen is ignored, so the shell gets no end without a
                // beginning.
                if (m_MouseDown && event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                {
                    m_MouseDown = false;
                    m_Touches.Deliver(kMouseTouch, kTouchEnded, float(event.button.x), float(event.button.y), event.button.clicks, timestamp, sink);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
            {
                int width = 0, height = 0;
                SDL_GetWindowSize(m_Window->window, &width, &height);
                const int64_t finger = int64_t(event.tfinger.fingerId);
                auto handle = m_FingerHandles.find(finger);
                // A finger gets a new handle when it goes down and loses it when it lifts. Motion
                // or a lift without a known start is dropped.
                if (handle == m_FingerHandles.end())
                {
                    if (event.type != SDL_FINGERDOWN)
                        break;
                    handle = m_FingerHandles.emplace(finger, m_NextFingerHandle++).first;
                }
                const int32_t phase = event.type == SDL_FINGERDOWN ? kTouchBegan : event.type == SDL_FINGERUP ? kTouchEnded : kTouchMoved;
                // SDL gives finger positions as fractions of the window: 0.25 across a window 800
                // wide is x = 200.
                m_Touches.Deliver(handle->second, phase, event.tfinger.x * float(width), event.tfinger.y * float(height), 1, timestamp, sink);
                if (phase == kTouchEnded)
                    m_FingerHandles.erase(handle);
                break;
            }
            case SDL_TEXTINPUT:
                if (m_TextInput)
                    m_Keyboard.InsertText(event.text.text);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The keyboard has first refusal, ahead of the repeat filter, which keeps repeats
                // out of the key state but lets them edit text.
                if (KeyToKeyboard(event))
                    break;
                if (event.key.repeat == 0)
                {
                    if (const int32_t code = EngineKeyCodeForSdlKey(event.key.keysym.sym))
                        sink.OnKey(code, event.type == SDL_KEYDOWN);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // Here which is a device index, while the other controller events carry an
                // instance ID. A device that doesn't open stays out of the list.
                if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
                    m_Window->controllers.push_back(controller);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
            {
                const size_t index = ControllerIndex(event.cdevice.which);
                if (index < m_Window->controllers.size())
                {
                    SDL_GameControllerClose(m_Window->controllers[index]);
                    m_Window->controllers.erase(m_Window->controllers.begin() + ptrdiff_t(index));
                }
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
                // Start is reported as a pause event, with the controller's place in the list that
                // GetGamepads also follows; unknown controllers are skipped.
                if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                {
                    const size_t index = ControllerIndex(event.cbutton.which);
                    if (index < m_Window->controllers.size())
                        sink.OnControllerPaused(index);
                }
                break;
            case SDL_SENSORUPDATE:
                if (m_Window->accelerometer != nullptr && event.sensor.which == SDL_SensorGetInstanceID(m_Window->accelerometer))
                {
                    // At rest SDL reads gravity pointing up; the engine's
                    // units of gravity point down.
                    const float* data = event.sensor.data;
                    // A device lying flat reads about +9.8 on z from SDL, which becomes -1 here.
                    sink.OnAcceleration(-data[0] / SDL_STANDARD_GRAVITY, -data[1] / SDL_STANDARD_GRAVITY, -data[2] / SDL_STANDARD_GRAVITY, timestamp);
                }
                break;
            default: break;
        }
    }
}

// Reads the state SDL holds at the time of the call and fills the array in list order. Controllers
// past capacity are left out.
size_t SdlShellPlatform::GetGamepads(GamepadState* controllers, size_t capacity)
{
    size_t count = 0;
    for (SDL_GameController* controller : m_Window->controllers)
    {
        if (count >= capacity)
            break;
        GamepadState& state = controllers[count++];
        state = GamepadState();
        state.hasExtendedGamepad = true;
        // Up is positive on the shell's side, down on SDL's.
        state.leftThumbstick = Vector2f(AxisValue(controller, SDL_CONTROLLER_AXIS_LEFTX), -AxisValue(controller, SDL_CONTROLLER_AXIS_LEFTY));
        state.rightThumbstick = Vector2f(AxisValue(controller, SDL_CONTROLLER_AXIS_RIGHTX), -AxisValue(controller, SDL_CONTROLLER_AXIS_RIGHTY));
        state.dpadUp = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_UP);
        state.dpadRight = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        state.dpadDown = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        state.dpadLeft = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        state.dpad = Vector2f((state.dpadRight.pressed ? 1.0f : 0.0f) - (state.dpadLeft.pressed ? 1.0f : 0.0f),
                              (state.dpadUp.pressed ? 1.0f : 0.0f) - (state.dpadDown.pressed ? 1.0f : 0.0f));
        state.buttonA = Button(controller, SDL_CONTROLLER_BUTTON_A);
        state.buttonB = Button(controller, SDL_CONTROLLER_BUTTON_B);
        state.buttonX = Button(controller, SDL_CONTROLLER_BUTTON_X);
        state.buttonY = Button(controller, SDL_CONTROLLER_BUTTON_Y);
        state.leftShoulder = Button(controller, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        state.rightShoulder = Button(controller, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        state.leftTrigger = Trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        state.rightTrigger = Trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    }
    return count;
}

bool SdlShellPlatform::HasAccelerometer() const
{
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
            return true;
    return false;
}

void SdlShellPlatform::SetAccelerometerEnabled(bool enabled, float)
{
    if (!enabled)
    {
        if (m_Window->accelerometer != nullptr)
            SDL_SensorClose(m_Window->accelerometer);
        m_Window->accelerometer = nullptr;
        return;
    }
    // Opens the first accelerometer that works; the null test ends the loop after success and
    // makes enabling twice harmless. Its readings arrive in PollEvents as SDL_SENSORUPDATE.
    for (int i = 0; i < SDL_NumSensors() && m_Window->accelerometer == nullptr; ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
            m_Window->accelerometer = SDL_SensorOpen(i);
}
