/*
 * Runs the shell without a window by replaying a tape of scripted events. PollEvents walks the
 * tape by frame number and turns entries into sink calls, on-screen keyboard edits or pad state,
 * which GetGamepads later copies out. The view size lives in two members shared by the screen
 * query, the size calls, the resize events and the keyboard's rectangle. CreateContext installs
 * the headless GL platform, and DestroyContext, also run by the destructor, takes it down.
 */
#include "Platform/Shell/HeadlessShellPlatform.h"

#include <EGL/egl.h>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Runtime/player/input/KeyNames.h"
#include "Runtime/shell/DeviceInfo.h"

namespace
{
constexpr uintptr_t kVirtualScreenID = 1;
// Frames are a thirtieth of a second apart at the engine's default rate.
constexpr double kTapeFrameSeconds = 1.0 / 30.0;

// Maps a tape button code to its field in the state. Pause has no field and gets null here;
// ApplyPadEvent handles it before it looks a button up.
GamepadButtonState* PadButton(GamepadState& state, int32_t button)
{
    switch (button)
    {
        case kTapePadA: return &state.buttonA;
        case kTapePadB: return &state.buttonB;
        case kTapePadX: return &state.buttonX;
        case kTapePadY: return &state.buttonY;
        case kTapePadUp: return &state.dpadUp;
        case kTapePadDown: return &state.dpadDown;
        case kTapePadLeft: return &state.dpadLeft;
        case kTapePadRight: return &state.dpadRight;
        case kTapePadLeftShoulder: return &state.leftShoulder;
        case kTapePadRightShoulder: return &state.rightShoulder;
        case kTapePadLeftTrigger: return &state.leftTrigger;
        case kTapePadRightTrigger: return &state.rightTrigger;
        default: return nullptr;
    }
}

// Shifts tape IDs up by one, so finger 0 becomes handle 1 and finger 127 becomes handle 128.
PlatformTouchHandle TouchHandle(int32_t id)
{
    return PlatformTouchHandle(id) + 1;
}
} // namespace

// The keyboard is installed just when no other controller is, so an earlier one keeps its place;
// the destructor uninstalls it under the matching check. The pad slots are allocated up front
// because tape events index them directly.
HeadlessShellPlatform::HeadlessShellPlatform(int32_t width, int32_t height, std::vector<TapeEvent> tape)
    : m_Width(width), m_Height(height), m_Tape(std::move(tape)), m_Pads(size_t(kMaximumTapePads))
{
    if (GetInstalledKeyboardController() == nullptr)
        InstallKeyboardController(&m_Keyboard);
}

HeadlessShellPlatform::~HeadlessShellPlatform()
{
    if (GetInstalledKeyboardController() == &m_Keyboard)
        InstallKeyboardController(nullptr);
    DestroyContext();
}

void HeadlessShellPlatform::BeginTextInput()
{
    m_TextInput = true;
    // The keyboard is reported as shown at the next PollEvents, not from inside this call.
    m_KeyboardShowPending = true;
}

void HeadlessShellPlatform::EndTextInput()
{
    m_TextInput = false;
    m_KeyboardShowPending = false;
    m_Keyboard.KeyboardWillHide();
}

float HeadlessShellPlatform::ScreenDPI() const
{
    return QueryScreenDPI();
}

bool HeadlessShellPlatform::KeyToKeyboard(const TapeEvent& event)
{
    if (!m_TextInput)
        return false;
    static const int32_t kReturn = StringToKey("return");
    static const int32_t kEscape = StringToKey("escape");
    static const int32_t kBackspace = StringToKey("backspace");
    if (event.index != kReturn && event.index != kEscape && event.index != kBackspace)
        return false;
    // While the keyboard is open a release is taken too, without a second edit.
    if (!event.pressed)
        return true;
    if (event.index == kReturn)
        m_Keyboard.Return();
    else if (event.index == kEscape)
        m_Keyboard.TextInputCancel();
    else
        m_Keyboard.DeleteBackward();
    return true;
}

ShellScreen HeadlessShellPlatform::GetScreen(size_t index) const
{
    ShellScreen screen;
    // Callers asking for another screen get a default ShellScreen rather than an error.
    if (index != 0)
        return screen;
    screen.id = kVirtualScreenID;
    screen.pointWidth = m_Width;
    screen.pointHeight = m_Height;
    screen.scale = 1.0f;
    return screen;
}

void HeadlessShellPlatform::GetMainViewSize(int32_t& pointWidth, int32_t& pointHeight) const
{
    pointWidth = m_Width;
    pointHeight = m_Height;
}

void HeadlessShellPlatform::SetMainViewSize(int32_t pointWidth, int32_t pointHeight)
{
    m_Width = pointWidth;
    m_Height = pointHeight;
}

// Any earlier context goes first. The headless platform has to be installed before the master
// context is made, and a failure takes it down again at once, since m_HasContext is still false
// and DestroyContext would skip it.
bool HeadlessShellPlatform::CreateContext(int api)
{
    DestroyContext();
    InstallHeadlessGLContextPlatform();
    if (!CreateMasterGraphicsContext(api))
    {
        ShutdownGLContextPlatform();
        return false;
    }
    m_HasContext = true;
    return true;
}

void HeadlessShellPlatform::DestroyContext()
{
    if (!m_HasContext)
        return;
    ShutdownGLContextPlatform();
    m_HasContext = false;
}

void* HeadlessShellPlatform::GetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void HeadlessShellPlatform::PollEvents(uint32_t frame, ShellEventSink& sink)
{
    if (m_KeyboardShowPending)
    {
        // The system keyboard is up: the lower two fifths of the view.
        m_KeyboardShowPending = false;
        const double height = double(m_Height) * 0.4;
        // At a height of 600 the keyboard is 240 high with its top at 360.
        m_Keyboard.KeyboardDidShow(KeyboardRect{0.0, double(m_Height) - height, double(m_Width), height});
    }
    // Takes entries due at this frame or before it, so events of skipped frames still arrive, in
    // tape order. m_NextEvent only moves forward, which delivers each entry once and relies on the
    // tape being sorted by frame.
    while (m_NextEvent < m_Tape.size() && m_Tape[m_NextEvent].frame <= frame)
    {
        const TapeEvent event = m_Tape[m_NextEvent++];
        switch (event.kind)
        {
            case TapeEventKind::Touch:
                // Time comes from the tape's frame stamp, not from a clock, so replays give equal
                // timestamps: an event of frame 30 is stamped 1.0 second.
                m_Touches.Deliver(TouchHandle(event.index), event.code, event.values[0], event.values[1], 1,
                                  double(event.frame) * kTapeFrameSeconds, sink);
                break;
            case TapeEventKind::Key:
                if (!KeyToKeyboard(event))
                    sink.OnKey(event.index, event.pressed);
                break;
            case TapeEventKind::Text:
                if (m_TextInput)
                    m_Keyboard.InsertText(event.text);
                break;
            case TapeEventKind::PadButton:
            case TapeEventKind::PadAxis:
            case TapeEventKind::PadDisconnect: ApplyPadEvent(event, sink); break;
            case TapeEventKind::Accel:
                if (m_AccelerometerEnabled)
                    sink.OnAcceleration(event.values[0], event.values[1], event.values[2], double(event.frame) * kTapeFrameSeconds);
                break;
            case TapeEventKind::Resign: sink.OnFocusChanged(false); break;
            case TapeEventKind::Activate: sink.OnFocusChanged(true); break;
            case TapeEventKind::Close: sink.OnTerminateRequested(); break;
            case TapeEventKind::Resize:
                m_Width = int32_t(event.values[0]);
                m_Height = int32_t(event.values[1]);
                sink.OnMainViewResized(m_Width, m_Height);
                break;
        }
    }
}

void HeadlessShellPlatform::ApplyPadEvent(const TapeEvent& event, ShellEventSink& sink)
{
    Pad& pad = m_Pads[size_t(event.index)];
    if (event.kind == TapeEventKind::PadDisconnect)
    {
        pad = Pad();
        return;
    }
    // The first button or axis event of a slot connects it with a fresh state; after a disconnect
    // the next such event does so again.
    if (!pad.connected)
    {
        pad.connected = true;
        pad.state = GamepadState();
        pad.state.hasExtendedGamepad = true;
    }
    if (event.kind == TapeEventKind::PadAxis)
    {
        const float value = event.values[0];
        switch (event.code)
        {
            case kTapePadLeftX: pad.state.leftThumbstick.x = value; break;
            case kTapePadLeftY: pad.state.leftThumbstick.y = value; break;
            case kTapePadRightX: pad.state.rightThumbstick.x = value; break;
            case kTapePadRightY: pad.state.rightThumbstick.y = value; break;
            default: break;
        }
        return;
    }
    if (event.code == kTapePadPause)
    {
        if (event.pressed)
        {
            // The platform's list holds connected pads only.
            size_t index = 0;
            // Counts the connected pads in front, the order GetGamepads fills: with slots 0 and 3
            // connected, a pause on slot 3 is reported as index 1.
            for (size_t i = 0; i < size_t(event.index); ++i)
                index += m_Pads[i].connected ? 1 : 0;
            sink.OnControllerPaused(index);
        }
        return;
    }
    if (GamepadButtonState* button = PadButton(pad.state, event.code))
    {
        button->pressed = event.pressed;
        button->value = event.pressed ? 1.0f : 0.0f;
    }
}

size_t HeadlessShellPlatform::GetGamepads(GamepadState* controllers, size_t capacity)
{
    size_t count = 0;
    for (const Pad& pad : m_Pads)
    {
        if (!pad.connected)
            continue;
        if (count < capacity)
            controllers[count] = pad.state;
        ++count;
    }
    return count < capacity ? count : capacity;
}
