#pragma once
// What the shell asks of the platform it runs on, as four small interfaces:
// the window system (screens, the main window and its view), the GL
// provider (the rendering context and the present), the event source
// (lifecycle, touches, keys, sensors and controllers) and the clock that
// paces the frames. The SDL2 backend and the headless backend in
// Platform/Shell implement them; the shell's logic in Classes/ sees only
// these.
#include <cstddef>
#include <cstdint>

#include "Runtime/shell/GameControllerInput.h"
#include "Runtime/shell/TouchTable.h"

// A screen as the window system reports it. Sizes in points.
struct ShellScreen
{
    uintptr_t id = 0;  // stable for as long as the screen is connected; 0 is none
    int32_t pointWidth = 0;
    int32_t pointHeight = 0;
    float scale = 1.0f;  // pixels per point
};

class ShellWindowing
{
public:
    virtual ~ShellWindowing() = default;
    // Connected screens in the platform's order; screen 0 is the main screen,
    // the one the main window is on.
    virtual size_t GetScreenCount() const = 0;
    virtual ShellScreen GetScreen(size_t index) const = 0;
    // The main window's content in points; it is what the game view covers.
    virtual void GetMainViewSize(int32_t& pointWidth, int32_t& pointHeight) const = 0;
    // Changes the main view's size (turning the device turns the view's
    // bounds); the platform reports the new size as an event.
    virtual void SetMainViewSize(int32_t pointWidth, int32_t pointHeight) = 0;
    virtual void ShowMainWindow() = 0;
    // The system's screen saver: off while the game asks the screen never to
    // sleep. Platforms without one ignore it.
    virtual void SetScreenSaverEnabled(bool) {}
};

class ShellGLProvider
{
public:
    virtual ~ShellGLProvider() = default;
    // Creates the main rendering context for OpenGL ES 2 or 3, makes it
    // current and installs it as the engine's GL context platform. False
    // when this API's context cannot be made (nothing is left behind).
    virtual bool CreateContext(int api) = 0;
    virtual void DestroyContext() = 0;
    virtual void* GetProcAddress(const char* name) = 0;
    // True when the main display's on-screen framebuffer is the window's own
    // (framebuffer 0); false when the shell makes it (a headless screen).
    virtual bool RendersToWindow() const = 0;
    // Shows the window's back buffer; nothing to do without a window.
    virtual bool PresentWindow() = 0;
    // Whether finished frames can be shown from a thread of the shell's own
    // (PresentTextureLater); false where the caller copies and presents.
    virtual bool PresentsLater() const { return false; }
    // Hands a frame's colour texture, rendered in the current context, to be
    // scaled into the window and shown while the caller goes on; false when
    // nothing was handed over. The texture must stay unchanged until
    // WaitForPresent returns.
    virtual bool PresentTextureLater(uint32_t, int32_t, int32_t, int32_t, int32_t) { return false; }
    // True when the window's own framebuffer has the depth and stencil
    // buffers the engine draws with, so a frame of the window's size is drawn
    // straight into it; false where frames are drawn off screen and copied.
    virtual bool DrawsIntoWindow() const { return false; }
    // Hands the window's back buffer, drawn in the current context, to be
    // shown while the caller goes on; false when nothing was handed over.
    // Nothing may draw into the back buffer until WaitForPresent returns.
    virtual bool PresentWindowLater() { return false; }
    // Returns once every frame handed over is shown.
    virtual void WaitForPresent() {}
};

// Where the event source delivers. Touch locations are in the main view's points.
class ShellEventSink
{
public:
    virtual ~ShellEventSink() = default;
    // The user closed the window or the system asks the program to end.
    virtual void OnTerminateRequested() = 0;
    virtual void OnFocusChanged(bool focused) = 0;
    virtual void OnMainViewResized(int32_t pointWidth, int32_t pointHeight) = 0;
    // The changed touches of one event and every touch live after it.
    virtual void OnTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouchHandle* live, size_t liveCount) = 0;
    // A key of the engine's key table (Runtime/player/input/KeyNames.h).
    virtual void OnKey(int32_t keyCode, bool pressed) = 0;
    // Units of gravity, in the device's frame.
    virtual void OnAcceleration(float x, float y, float z, double timestamp) = 0;
    // The pause (menu) button of the controller at this index of the connected list.
    virtual void OnControllerPaused(size_t index) = 0;
    virtual void OnScreensChanged() = 0;
};

class ShellEventSource
{
public:
    virtual ~ShellEventSource() = default;
    // Delivers what happened since the last call. frame is the number of the
    // frame about to run (the scripted source delivers by it).
    virtual void PollEvents(uint32_t frame, ShellEventSink& sink) = 0;
    // The connected controllers now, in the platform's order.
    virtual size_t GetGamepads(GamepadState* controllers, size_t capacity) = 0;
    virtual bool HasAccelerometer() const = 0;
    // Samples at about this rate reach OnAcceleration while enabled.
    virtual void SetAccelerometerEnabled(bool enabled, float frequency) = 0;
};

class ShellClock
{
public:
    virtual ~ShellClock() = default;
    // Seconds since the clock was made.
    virtual double Now() const = 0;
    // Waits for the next frame; frames are interval 60ths of a second apart.
    virtual void WaitForNextFrame(int interval) = 0;
};

struct ShellPlatform
{
    ShellWindowing* windowing = nullptr;
    ShellGLProvider* gl = nullptr;
    ShellEventSource* events = nullptr;
    ShellClock* clock = nullptr;
};

// A backend that is window system, GL provider and event source at once.
class ShellBackend : public ShellWindowing, public ShellGLProvider, public ShellEventSource
{
public:
    ShellPlatform Platform(ShellClock* clock)
    {
        ShellPlatform platform;
        platform.windowing = this;
        platform.gl = this;
        platform.events = this;
        platform.clock = clock;
        return platform;
    }
};
