/*
 * Each poll turns controller snapshots into key states and joystick axes in the input manager.
 * Keys and axes belonging to one joystick are written while its controller is visited, but the
 * joystick-independent button keys are first gathered in a static table and written after the last
 * controller. Pause requests arrive between polls as flags, which the next poll that covers their
 * controller reports as button 0 and then clears.
 */
#include "Runtime/shell/GameControllerInput.h"

#include "Runtime/core/utility/Format.h"
#include "Runtime/player/input/InputManager.h"

namespace
{
// More than any device connects at once; later ones have no joystick number anyway.
constexpr size_t kMaxPolledControllers = 16;

struct AggregateButton
{
    int32_t keyCode;
    bool pressed;
};

AggregateButton s_AggregateButtons[kAggregateJoystickButtonCount];
bool s_AggregateTableBuilt = false;
bool s_PauseFlags[kPausableControllerCount];
ConnectedGamepadsQuery s_Query = nullptr;

void BuildAggregateTable()
{
    // Key codes are looked up on the first poll and kept; later polls reset only the pressed
    // flags.
    if (s_AggregateTableBuilt)
        return;
    for (int b = 0; b < kAggregateJoystickButtonCount; ++b)
        s_AggregateButtons[b] = {StringToKey(Format("joystick button %d", b)), false};
    s_AggregateTableBuilt = true;
}

void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed)
{
    // Joysticks past the named ones have no key. Code 0 means "no button" to
    // every axis, so it must never read as held.
    const int32_t code = StringToKey(Format("joystick %d button %d", int(joystick), int(button)));
    if (code != 0)
        SetPlatformKeyState(code, pressed);
    // Or-ing keeps a button held when joystick 1 presses it and joystick 2 does not; plain
    // assignment would let the last controller decide. The button indexes the table, so it must
    // stay below kAggregateJoystickButtonCount.
    s_AggregateButtons[button].pressed |= pressed;
}

void ReportControllerButton(int32_t joystick, int32_t button, const GamepadButtonState& input)
{
    ReportAggregatedJoystickButton(joystick, button, input.pressed);
    // The axis shares the button's number and is all or nothing: a trigger value of 0.2 gives 1.0.
    // It follows value, while the keys follow pressed.
    SetPlatformJoystickAxis(joystick, button, input.value != 0.0f ? 1.0f : 0.0f);
}

void ReportControllerVector(int32_t joystick, int32_t firstAxis, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        SetPlatformJoystickAxis(joystick, firstAxis + i, values[i]);
}

void ReportCommonButtons(int32_t j, const GamepadState& g)
{
    ReportControllerButton(j, 4, g.dpadUp);
    ReportControllerButton(j, 5, g.dpadRight);
    ReportControllerButton(j, 6, g.dpadDown);
    ReportControllerButton(j, 7, g.dpadLeft);
    ReportControllerButton(j, 14, g.buttonA);
    ReportControllerButton(j, 13, g.buttonB);
    ReportControllerButton(j, 12, g.buttonY);
    ReportControllerButton(j, 15, g.buttonX);
    ReportControllerButton(j, 8, g.leftShoulder);
    ReportControllerButton(j, 9, g.rightShoulder);
}
}

void SetConnectedGamepadsQuery(ConnectedGamepadsQuery query)
{
    s_Query = query;
}

void NotifyControllerPaused(size_t index)
{
    if (index < kPausableControllerCount)
        s_PauseFlags[index] = !s_PauseFlags[index];
}

void PollGameControllers(const GamepadState* controllers, size_t count)
{
    BuildAggregateTable();
    for (AggregateButton& button : s_AggregateButtons)
        button.pressed = false;

    // A null list skips the loop, yet the shared keys are still written below, all as released.
    for (size_t i = 0; controllers != nullptr && i < count; ++i)
    {
        const GamepadState& c = controllers[i];
        const int32_t j = static_cast<int32_t>(i + 1);
        if (c.hasExtendedGamepad)
        {
            SetPlatformJoystickAxis(j, 0, c.leftThumbstick.x);
            // Vertical axes are reported with the opposite sign: a stick y of 0.5 becomes -0.5.
            SetPlatformJoystickAxis(j, 1, -c.leftThumbstick.y);
            SetPlatformJoystickAxis(j, 2, c.rightThumbstick.x);
            SetPlatformJoystickAxis(j, 3, -c.rightThumbstick.y);
            ReportCommonButtons(j, c);
            ReportControllerButton(j, 10, c.leftTrigger);
            ReportControllerButton(j, 11, c.rightTrigger);
        }
        else if (c.hasGamepad)
        {
            SetPlatformJoystickAxis(j, 0, c.dpad.x);
            SetPlatformJoystickAxis(j, 1, -c.dpad.y);
            ReportCommonButtons(j, c);
        }
        // Motion is independent of the gamepad kind and fills axes 15 to 27: three vectors of
        // three, then the four attitude components.
        if (c.hasMotion)
        {
            // Axis 15 is button X's too; the gravity value, written last, stands.
            const float gravity[3] = {c.gravity.x, c.gravity.y, c.gravity.z};
            const float acceleration[3] = {c.userAcceleration.x, c.userAcceleration.y, c.userAcceleration.z};
            const float rotation[3] = {c.rotationRate.x, c.rotationRate.y, c.rotationRate.z};
            ReportControllerVector(j, 15, gravity, 3);
            ReportControllerVector(j, 18, acceleration, 3);
            ReportControllerVector(j, 21, rotation, 3);
            ReportControllerVector(j, 24, c.attitude, 4);
        }
        const bool paused = i < kPausableControllerCount && s_PauseFlags[i];
        ReportAggregatedJoystickButton(j, 0, paused);
        // Clearing after the report makes a pause last one poll; the next one reports button 0
        // released unless a new request came.
        if (i < kPausableControllerCount)
            s_PauseFlags[i] = false;
    }

    for (const AggregateButton& button : s_AggregateButtons)
        SetPlatformKeyState(button.keyCode, button.pressed);
}

void PollConnectedGameControllers()
{
    GamepadState controllers[kMaxPolledControllers] = {};
    const size_t reported = s_Query != nullptr ? s_Query(controllers, kMaxPolledControllers) : 0;
    // The query may answer more than the array holds: 20 connected controllers are polled as 16.
    PollGameControllers(controllers, reported < kMaxPolledControllers ? reported : kMaxPolledControllers);
}
