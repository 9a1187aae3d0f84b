#pragma once
// The shell's platform in an SDL2 window: the window is the main screen, its
// OpenGL ES context comes through SDL (GLX on X11 where the server offers
// the ES profile, EGL elsewhere), and SDL's events become the shell's: window focus
// and size, closing, the mouse and fingers as touches, keys of the engine's
// key table, game controllers and an accelerometer where one exists. The
// on-screen keyboard is SDL's text input: typed text goes into it, and
// Return, Escape and Backspace finish, cancel and delete while it is open;
// it is taken to cover the lower two fifths of the window.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/ShellPlatform.h"
#include "Platform/Shell/LiveTouches.h"
#include "Runtime/shell/KeyboardController.h"

union SDL_Event;

class SdlShellPlatform : public ShellBackend, public KeyboardTextInput
{
public:
    // A hidden window of that size in points; null with a message in error
    // when SDL or the window cannot start.
    static std::unique_ptr<SdlShellPlatform> Create(int32_t width, int32_t height, std::string& error);
    ~SdlShellPlatform() override;

    // ShellWindowing
    size_t GetScreenCount() const override { return 1; }
    ShellScreen GetScreen(size_t index) const override;
    void GetMainViewSize(int32_t& pointWidth, int32_t& pointHeight) const override;
    void SetMainViewSize(int32_t pointWidth, int32_t pointHeight) override;
    void ShowMainWindow() override;
    void SetScreenSaverEnabled(bool enabled) override;

    // ShellGLProvider
    bool CreateContext(int api) override;
    void DestroyContext() override;
    void* GetProcAddress(const char* name) override;
    bool RendersToWindow() const override { return true; }
    bool PresentWindow() override;
    // Frames are shown from a presenting thread with a context of its own
    // where the context has sync objects (OpenGL ES 3).
    bool PresentsLater() const override;
    bool PresentTextureLater(uint32_t texture, int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight) override;
    bool DrawsIntoWindow() const override;
    bool PresentWindowLater() override;
    void WaitForPresent() override;

    // ShellEventSource
    void PollEvents(uint32_t frame, ShellEventSink& sink) override;
    size_t GetGamepads(GamepadState* controllers, size_t capacity) override;
    bool HasAccelerometer() const override;
    void SetAccelerometerEnabled(bool enabled, float frequency) override;

    // KeyboardTextInput
    void BeginTextInput() override;
    void EndTextInput() override;
    float ScreenDPI() const override;

private:
    struct Window;
    bool KeyToKeyboard(const SDL_Event& event);
    explicit SdlShellPlatform(std::unique_ptr<Window> window);
    size_t ControllerIndex(int32_t instanceID) const;

    std::unique_ptr<Window> m_Window;
    LiveTouches m_Touches;
    std::map<int64_t, PlatformTouchHandle> m_FingerHandles;
    PlatformTouchHandle m_NextFingerHandle = 2;
    bool m_MouseDown = false;
    KeyboardController m_Keyboard{*this};
    bool m_TextInput = false;
    bool m_KeyboardShowPending = false;
};

// The engine key code of an SDL key, 0 for keys the engine's table lacks.
int32_t EngineKeyCodeForSdlKey(int32_t sdlKey);
