#pragma once
// Connected game controllers, reported once per frame to the input manager
// as joystick buttons and joystick axes. The shell describes each controller
// as a GamepadState; the mapping to buttons and axes lives here.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"

struct GamepadButtonState
{
    bool pressed;
    float value;
};

struct GamepadState
{
    // An extended gamepad is reported in preference to a plain one.
    bool hasExtendedGamepad;
    bool hasGamepad;
    bool hasMotion;

    Vector2f leftThumbstick;   // extended only
    Vector2f rightThumbstick;  // extended only
    Vector2f dpad;             // the plain gamepad's axes
    GamepadButtonState dpadUp, dpadRight, dpadDown, dpadLeft;
    GamepadButtonState buttonA, buttonB, buttonX, buttonY;
    GamepadButtonState leftShoulder, rightShoulder;
    GamepadButtonState leftTrigger, rightTrigger;  // extended only

    Vector3f gravity;
    Vector3f userAcceleration;
    Vector3f rotationRate;
    float attitude[4];  // x, y, z, w
};

constexpr int kAggregateJoystickButtonCount = 17;
constexpr int kPausableControllerCount = 4;

// Fills controllers with the connected ones, in the platform's order, and
// answers how many (the frame reports at most capacity of them).
typedef size_t (*ConnectedGamepadsQuery)(GamepadState* controllers, size_t capacity);
// Null: no controller framework, so no controller is ever reported.
void SetConnectedGamepadsQuery(ConnectedGamepadsQuery query);

// The controller at that index of the connected list asked to pause; a
// second press before the next poll cancels the first.
void NotifyControllerPaused(size_t index);

// One frame's report of the given controllers; joystick number = index + 1.
void PollGameControllers(const GamepadState* controllers, size_t count);
// The same for the controllers the installed query answers.
void PollConnectedGameControllers();
