/*
 * Links a platform event source to the engine's accelerometer and gamepad input. The source set
 * here serves both the gamepad query and the start and stop calls, which share the flags below.
 * Samples given to AccelerometerHandler are turned to the view's content orientation, then queued
 * for the engine.
 */
#include "Classes/Sensors.h"

#include "Classes/NorvaAppController.h"
#include "Classes/ShellPlatform.h"
#include "Classes/UI/NorvaView.h"
#include "Runtime/shell/AccelerationInput.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/GameControllerInput.h"

namespace
{
ShellEventSource* s_Source = nullptr;
bool s_MotionManager = false;
bool s_AccelerometerRunning = false;

size_t ConnectedGamepads(GamepadState* controllers, size_t capacity)
{
    return s_Source != nullptr ? s_Source->GetGamepads(controllers, capacity) : 0;
}

int32_t ContentOrientation()
{
    const NorvaView* view = GetNorvaView();
    return view != nullptr ? view->contentOrientation() : 0;
}
} // namespace

void SetSensorEventSource(ShellEventSource* source)
{
    s_Source = source;
    SetConnectedGamepadsQuery(source != nullptr ? &ConnectedGamepads : nullptr);
}

void StartMotionSensors()
{
    // Once: a second call finds the manager and starts nothing new.
    if (s_MotionManager)
        return;
    // Set before the checks, so a start that finds no accelerometer or a rate of zero or less
    // still counts; trying again needs StopMotionSensors first.
    s_MotionManager = true;
    if (s_Source == nullptr || !s_Source->HasAccelerometer())
        return;
    const int32_t frequency = NorvaAccelerometerFrequency();
    if (frequency <= 0)
        return;
    s_Source->SetAccelerometerEnabled(true, float(frequency));
    s_AccelerometerRunning = true;
}

void StopMotionSensors()
{
    if (!s_MotionManager)
        return;
    if (s_AccelerometerRunning && s_Source != nullptr)
        s_Source->SetAccelerometerEnabled(false, 0.0f);
    // Cleared even when the source is gone, so a later start begins afresh.
    s_AccelerometerRunning = false;
    s_MotionManager = false;
}

void SampleMotionSensors()
{
}

bool IsGyroAvailable()
{
    return false;
}

bool IsCompassAvailable()
{
    return false;
}

bool IsAccelerometerRunning()
{
    return s_AccelerometerRunning;
}

void AccelerometerHandler(float x, float y, float z, double timestamp)
{
    // The orientation is read for each sample, so a turned view affects the very next one; without
    // a view it is 0.
    const Vector3f turned = RotateAccelerationToOrientation(Vector3f(x, y, z), ContentOrientation());
    NorvaQueueAcceleration(turned.x, turned.y, turned.z, timestamp);
}
