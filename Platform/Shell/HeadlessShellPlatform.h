#pragma once
// The shell's platform without a window: one virtual screen of a chosen size,
// an OpenGL ES context on Mesa's surfaceless EGL platform (the display's
// on-screen framebuffer is then one of the shell's own), and the events of a
// scripted tape delivered by frame number. Its on-screen keyboard covers the
// lower two fifths of the view; the tape's text and keys type into it.
#include <vector>

#include "Classes/ShellPlatform.h"
#include "Platform/Shell/EventTape.h"
#include "Platform/Shell/LiveTouches.h"
#include "Runtime/shell/KeyboardController.h"

class HeadlessShellPlatform : public ShellBackend, public KeyboardTextInput
{
public:
    HeadlessShellPlatform(int32_t width, int32_t height, std::vector<TapeEvent> tape);
    ~HeadlessShellPlatform() override;

    // ShellWindowing
    size_t GetScreenCount() const override { return 1; }
    ShellScreen GetScreen(size_t index) const override;
    void GetMainViewSize(int32_t& pointWidth, int32_t& pointHeight) const override;
    void SetMainViewSize(int32_t pointWidth, int32_t pointHeight) override;
    void ShowMainWindow() override {}

    // ShellGLProvider
    bool CreateContext(int api) override;
    void DestroyContext() override;
    void* GetProcAddress(const char* name) override;
    bool RendersToWindow() const override { return false; }
    bool PresentWindow() override { return true; }

    // ShellEventSource
    void PollEvents(uint32_t frame, ShellEventSink& sink) override;
    size_t GetGamepads(GamepadState* controllers, size_t capacity) override;
    bool HasAccelerometer() const override { return true; }
    void SetAccelerometerEnabled(bool enabled, float) override { m_AccelerometerEnabled = enabled; }

    // KeyboardTextInput
    void BeginTextInput() override;
    void EndTextInput() override;
    float ScreenDPI() const override;

    KeyboardController& Keyboard() { return m_Keyboard; }

private:
    void ApplyPadEvent(const TapeEvent& event, ShellEventSink& sink);
    // Return, Escape and Backspace go to an open keyboard; true when taken.
    bool KeyToKeyboard(const TapeEvent& event);

    int32_t m_Width;
    int32_t m_Height;
    std::vector<TapeEvent> m_Tape;
    size_t m_NextEvent = 0;
    bool m_HasContext = false;
    bool m_AccelerometerEnabled = false;
    LiveTouches m_Touches;
    struct Pad
    {
        bool connected = false;
        GamepadState state = {};
    };
    std::vector<Pad> m_Pads;
    KeyboardController m_Keyboard{*this};
    bool m_TextInput = false;
    bool m_KeyboardShowPending = false;
};
